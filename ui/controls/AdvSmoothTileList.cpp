/*
 * A column of painted tiles that split the widget's height into Rows equal slots. Mouse moves
 * update the hovered tile through SetHovered, which fires leave and enter. A left press records a
 * tile, and a release over the same enabled tile selects it and fires OnTileClick. paintEvent
 * picks each tile's fill and font from its state in FAppearance, and OnTileFill can change the
 * fill for that tile. Tiles past the row count get empty rectangles and are neither painted nor
 * hit.
 */
#include "AdvSmoothTileList.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TAdvSmoothTileList::TAdvSmoothTileList(QWidget* AParent) : QWidget(AParent) {
    setMouseTracking(true);
    // One fill is reused and changed step by step. The hover and selected fills keep the base
    // border and rounding, the large view shares the selected colours, and the disabled fill also
    // gets its own border.
    TGDIPFill fill;
    fill.Color = 0xF7F7F7;
    fill.ColorTo = 0xE0E0E0;
    fill.BorderColor = 0xA0A0A0;
    fill.Rounding = 4;
    FAppearance.SmallViewFill = fill;
    fill.Color = 0xFFF0E0;
    fill.ColorTo = 0xF0C080;
    FAppearance.SmallViewFillHover = fill;
    fill.Color = 0xF0D0A0;
    fill.ColorTo = 0xD09040;
    FAppearance.SmallViewFillSelected = fill;
    FAppearance.LargeViewFill = fill;
    fill.Color = 0xEEEEEE;
    fill.ColorTo = 0xEEEEEE;
    fill.BorderColor = 0xC0C0C0;
    FAppearance.SmallViewFillDisabled = fill;
    FAppearance.SmallViewFont = font();
    FAppearance.SmallViewFontSelected = font();
    FAppearance.SmallViewFontHover = font();
    FAppearance.LargeViewFont = font();
}

int TAdvSmoothTileList::AddTile(const QString& Text, int Tag) {
    FTiles.push_back({Text, Tag, true});
    update();
    return Count() - 1;
}

void TAdvSmoothTileList::Clear() {
    FTiles.clear();
    // Index fields are reset so none of them points past the emptied list.
    FSelected = -1;
    FHovered = -1;
    FPressed = -1;
    update();
}

void TAdvSmoothTileList::SetTileEnabled(int Index, bool Value) {
    // std::vector::at throws std::out_of_range for a bad index.
    FTiles.at(static_cast<std::size_t>(Index)).Enabled = Value;
    update();
}

void TAdvSmoothTileList::SetRows(int Value) {
    FRows = std::max(1, Value);
    update();
}

void TAdvSmoothTileList::SetTileMargin(int Value) {
    FTileMargin = std::max(0, Value);
    update();
}

void TAdvSmoothTileList::ClearSelection() {
    FSelected = -1;
    update();
}

TTileState TAdvSmoothTileList::TileState(int Index) const {
    // Disabled wins over hovered, and hovered over selected.
    if (!Tile(Index).Enabled) {
        return tsDisabled;
    }
    if (Index == FHovered) {
        return tsHovered;
    }
    return Index == FSelected ? tsSelected : tsNormal;
}

QRect TAdvSmoothTileList::TileRect(int Index) const {
    if (Index < 0 || Index >= Count() || Index >= FRows) {
        return {};
    }
    // Each row takes an equal share of the height; the margin stands between neighbours and, split
    // in two, at the list's edges.
    const int slot = height() / FRows;
    const int m = FTileMargin;
    // Example: height 100, three rows and margin 5 give slot 33; tile 1 then sits at y 35 with
    // height 28, and a 200 px wide list gives x 5 and width 190.
    return {m, Index * slot + m / 2, std::max(0, width() - 2 * m), std::max(0, slot - m)};
}

int TAdvSmoothTileList::TileAt(const QPoint& Pos) const {
    for (int i = 0; i < Count(); ++i) {
        if (TileRect(i).contains(Pos)) {
            return i;
        }
    }
    return -1;
}

void TAdvSmoothTileList::SetHovered(int Index) {
    if (Index == FHovered) {
        return;
    }
    const int left = FHovered;
    FHovered = Index;
    // The old tile's leave is reported before the new tile's enter; moving within the same tile
    // reports nothing.
    if (left >= 0 && OnTileLeave) {
        OnTileLeave(this, left);
    }
    if (Index >= 0 && OnTileEnter) {
        OnTileEnter(this, Index);
    }
    update();
}

void TAdvSmoothTileList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < Count(); ++i) {
        const QRect r = TileRect(i);
        if (r.isEmpty()) {
            continue;
        }
        const TTileState state = TileState(i);
        TGDIPFill fill;
        QFont font;
        switch (state) {
            case tsHovered:
                fill = FAppearance.SmallViewFillHover;
                font = FAppearance.SmallViewFontHover;
                break;
            case tsSelected:
                fill = FAppearance.SmallViewFillSelected;
                font = FAppearance.SmallViewFontSelected;
                break;
            case tsDisabled:
                fill = FAppearance.SmallViewFillDisabled;
                font = FAppearance.SmallViewFont;
                break;
            case tsMaximized:
                fill = FAppearance.LargeViewFill;
                font = FAppearance.LargeViewFont;
                break;
            case tsNormal:
                fill = FAppearance.SmallViewFill;
                font = FAppearance.SmallViewFont;
                break;
        }
        // The handler edits a copy, so its change lasts only for this paint.
        if (OnTileFill) {
            OnTileFill(this, i, state, fill);
        }
        fill.Fill(p, r);
        p.setFont(font);
        p.setPen(state == tsDisabled ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
        p.drawText(r.adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextWordWrap, Tile(i).Text);
    }
}

void TAdvSmoothTileList::mouseMoveEvent(QMouseEvent* Event) {
    SetHovered(TileAt(Event->position().toPoint()));
    QWidget::mouseMoveEvent(Event);
}

void TAdvSmoothTileList::mousePressEvent(QMouseEvent* Event) {
    // Only left presses are recorded, and a press off every tile records -1.
    FPressed = Event->button() == Qt::LeftButton ? TileAt(Event->position().toPoint()) : -1;
    QWidget::mousePressEvent(Event);
}

void TAdvSmoothTileList::mouseReleaseEvent(QMouseEvent* Event) {
    // FPressed is reset whatever the outcome, so a later release without a press cannot click.
    const int pressed = std::exchange(FPressed, -1);
    // A click needs the press and the release on the same enabled tile; dragging off the tile
    // cancels it.
    if (Event->button() != Qt::LeftButton || pressed < 0 || pressed != TileAt(Event->position().toPoint()) ||
        !Tile(pressed).Enabled) {
        QWidget::mouseReleaseEvent(Event);
        return;
    }
    FSelected = pressed;
    update();
    // The handler may clear the list or free it with its window: nothing of this object after it.
    if (OnTileClick) {
        OnTileClick(this, pressed);
    }
}

void TAdvSmoothTileList::leaveEvent(QEvent* Event) {
    SetHovered(-1);
    QWidget::leaveEvent(Event);
}
