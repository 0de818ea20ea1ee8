/*
 * Lays out a grid from per-column widths and per-row heights, where a hidden row counts as zero.
 * Horizontal cell merges are kept per row, and painting, hints, cursors and clicks are handed to
 * callbacks. Each size change only marks the cached prefix offsets stale (GeometryChanged).
 * EnsureOffsets rebuilds them on the next query, so every geometry read goes through it first.
 */
#include "OrvexReadingsGrid.h"

#include "Lib.Logging.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

// Mouse tracking makes mouseMoveEvent fire without a pressed button, for the cell cursor and
// OnMouseMove.
TOrvexReadingsGrid::TOrvexReadingsGrid(QWidget* Parent) : QWidget(Parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
}

void TOrvexReadingsGrid::SetColCount(int Value) {
    // A negative count gives zero. New columns are 10 pixels wide; new rows get DefaultRowHeight,
    // are visible and have no merges.
    FColWidths.resize(static_cast<std::size_t>(std::max(0, Value)), 10);
    GeometryChanged();
}

void TOrvexReadingsGrid::SetRowCount(int Value) {
    const auto n = static_cast<std::size_t>(std::max(0, Value));
    FRowHeights.resize(n, DefaultRowHeight);
    FRowHidden.resize(n, false);
    FMerges.resize(n);
    GeometryChanged();
}

void TOrvexReadingsGrid::SetColWidth(int Col, int Width) {
    // at() throws std::out_of_range for a bad index. Offsets are invalidated only on a real
    // change.
    if (FColWidths.at(Col) != Width) {
        FColWidths.at(Col) = Width;
        GeometryChanged();
    }
}

// A hidden row reports 0 but keeps its stored height, so UnHideRow restores it.
int TOrvexReadingsGrid::RowHeight(int Row) const {
    return FRowHidden.at(Row) ? 0 : FRowHeights.at(Row);
}

void TOrvexReadingsGrid::SetRowHeight(int Row, int Height) {
    if (FRowHeights.at(Row) != Height) {
        FRowHeights.at(Row) = Height;
        GeometryChanged();
    }
}

void TOrvexReadingsGrid::HideRow(int Row) {
    if (!FRowHidden.at(Row)) {
        FRowHidden.at(Row) = true;
        GeometryChanged();
    }
}

void TOrvexReadingsGrid::UnHideRow(int Row) {
    if (FRowHidden.at(Row)) {
        FRowHidden.at(Row) = false;
        GeometryChanged();
    }
}

// The last offset is the sum of the visible heights; with no rows it is the single leading 0.
int TOrvexReadingsGrid::TotalRowHeight() const {
    EnsureOffsets();
    return FRowTop.back();
}

// Each row maps a range's first column to its span. With {2:3} (columns 2 to 4), MergeCells(3,
// row, 2) removes that range and stores {3:2}. A span of 1 or less only removes the ranges it
// overlaps.
void TOrvexReadingsGrid::MergeCells(int Col, int Row, int ColSpan) {
    auto& row = FMerges.at(Row);
    // A new range replaces the ranges it overlaps.
    for (auto it = row.begin(); it != row.end();) {
        if (it->first < Col + ColSpan && Col < it->first + it->second) {
            it = row.erase(it);
        } else {
            ++it;
        }
    }
    if (ColSpan > 1) {
        row[Col] = ColSpan;
    }
}

// upper_bound finds the first range starting after Col, so the one before it is the last starting
// at or before Col. With {2:3}, Col 4 gives 2 and Col 5 gives 5.
int TOrvexReadingsGrid::BaseCol(int Col, int Row) const {
    const auto& row = FMerges.at(Row);
    auto it = row.upper_bound(Col);
    if (it != row.begin()) {
        --it;
        if (Col < it->first + it->second) {
            return it->first;
        }
    }
    return Col;
}

// Only a range's first column reports its span; inner columns report 1.
int TOrvexReadingsGrid::ColSpan(int Col, int Row) const {
    const auto& row = FMerges.at(Row);
    const auto it = row.find(Col);
    return it == row.end() ? 1 : it->second;
}

// The span is clipped at ColCount. Right and Bottom are the next boundaries, so a hidden row's
// rect has zero height.
TGridRect TOrvexReadingsGrid::CellRect(int Col, int Row) const {
    EnsureOffsets();
    const int base = BaseCol(Col, Row);
    const int last = std::min(base + ColSpan(base, Row), ColCount());
    TGridRect r;
    r.Left = FColLeft.at(base);
    r.Right = FColLeft.at(std::max(last, base));
    r.Top = FRowTop.at(Row);
    r.Bottom = FRowTop.at(Row + 1);
    return r;
}

// With widths 10 and 20, FColLeft is {0,10,30}, and X = 10 falls in column 1. The raw column is
// returned, not the merge's first.
bool TOrvexReadingsGrid::MouseToCell(int X, int Y, int& Col, int& Row) const {
    EnsureOffsets();
    if (X < 0 || Y < 0 || X >= FColLeft.back() || Y >= FRowTop.back()) {
        return false;
    }
    // upper_bound finds the first offset beyond the point; zero-height rows are skipped by it.
    Col = static_cast<int>(std::upper_bound(FColLeft.begin(), FColLeft.end(), X) - FColLeft.begin()) - 1;
    Row = static_cast<int>(std::upper_bound(FRowTop.begin(), FRowTop.end(), Y) - FRowTop.begin()) - 1;
    return Col >= 0 && Col < ColCount() && Row >= 0 && Row < RowCount();
}

void TOrvexReadingsGrid::RepaintCell(int Col, int Row) {
    if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= ColCount() || RowHeight(Row) == 0) {
        return;
    }
    update(CellRect(Col, Row).ToQRect());
}

void TOrvexReadingsGrid::RepaintRow(int Row) {
    if (Row < 0 || Row >= RowCount() || RowHeight(Row) == 0) {
        return;
    }
    EnsureOffsets();
    // The rect covers the whole widget width, not just the columns.
    update(QRect(0, FRowTop.at(Row), width(), RowHeight(Row)));
}

// The count never drops below zero.
void TOrvexReadingsGrid::EndUpdate() {
    if (FUpdateCount > 0) {
        --FUpdateCount;
    }
}

void TOrvexReadingsGrid::GeometryChanged() {
    FOffsetsValid = false;
}

void TOrvexReadingsGrid::EnsureOffsets() const {
    if (FOffsetsValid) {
        return;
    }
    // Each array has one more entry than items, starting at 0, so item i spans [offset[i],
    // offset[i+1]).
    FColLeft.assign(FColWidths.size() + 1, 0);
    for (std::size_t c = 0; c < FColWidths.size(); ++c) {
        FColLeft[c + 1] = FColLeft[c] + FColWidths[c];
    }
    FRowTop.assign(FRowHeights.size() + 1, 0);
    for (std::size_t r = 0; r < FRowHeights.size(); ++r) {
        FRowTop[r + 1] = FRowTop[r] + (FRowHidden[r] ? 0 : FRowHeights[r]);
    }
    FOffsetsValid = true;
}

// FCanvas points at the painter only during this call, for the callbacks to draw with. Each cell's
// state is saved and restored around the callback. An exception is logged and dropped so the
// remaining cells still paint.
void TOrvexReadingsGrid::paintEvent(QPaintEvent* Event) {
    if (!OnDrawCell) {
        return;
    }
    EnsureOffsets();
    QPainter painter(this);
    FCanvas = &painter;
    const QRect dirty = Event->rect();
    for (int row = 0; row < RowCount(); ++row) {
        const int top = FRowTop[row];
        const int bottom = FRowTop[row + 1];
        // QRect's bottom is inclusive, hence top > bottom rather than >=.
        if (bottom == top || bottom <= dirty.top() || top > dirty.bottom()) {
            continue;
        }
        for (int col = 0; col < ColCount();) {
            const int span = std::min(ColSpan(col, row), ColCount() - col);
            const int left = FColLeft[col];
            const int right = FColLeft[col + span];
            if (right > dirty.left() && left <= dirty.right()) {
                // Right and bottom are pulled in by GridLineWidth, leaving that gap between cells.
                const TGridRect rect{left, top, right - GridLineWidth, bottom - GridLineWidth};
                painter.save();
                try {
                    OnDrawCell(col, row, rect, 0);
                } catch (...) {
                    LogDroppedException(lcUi(), "drawing a readings grid cell");
                }
                painter.restore();
            }
            col += span;
        }
    }
    FCanvas = nullptr;
}

// The tip is tied to the cell's rect, so Qt hides it once the mouse leaves that cell. An empty
// hint hides any tip, yet the event still counts as handled.
bool TOrvexReadingsGrid::event(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        int col = 0;
        int row = 0;
        QString hint;
        if (OnGridHint && MouseToCell(help->pos().x(), help->pos().y(), col, row)) {
            hint = OnGridHint(col, row);
        }
        if (hint.isEmpty()) {
            QToolTip::hideText();
            Event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), hint, this, CellRect(col, row).ToQRect());
        }
        return true;
    }
    return QWidget::event(Event);
}

void TOrvexReadingsGrid::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint p = Event->position().toPoint();
    int col = 0;
    int row = 0;
    // Outside every cell the cursor is left as it was.
    if (OnGetCellCursor && MouseToCell(p.x(), p.y(), col, row)) {
        setCursor(OnGetCellCursor(col, row));
    }
    if (OnMouseMove) {
        OnMouseMove(p.x(), p.y());
    }
}

void TOrvexReadingsGrid::mousePressEvent(QMouseEvent* Event) {
    const QPoint p = Event->position().toPoint();
    FPressCol = -1;
    FPressRow = -1;
    int col = 0;
    int row = 0;
    // Only a left press on a cell is recorded, as its range's first column; any other press clears
    // it.
    if (Event->button() == Qt::LeftButton && MouseToCell(p.x(), p.y(), col, row)) {
        FPressCol = BaseCol(col, row);
        FPressRow = row;
    }
    if (OnMouseDown) {
        OnMouseDown(Event->button(), p.x(), p.y());
    }
}

void TOrvexReadingsGrid::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint p = Event->position().toPoint();
    int col = 0;
    int row = 0;
    // A click is a left press and release on the same cell, reported at its range's first cell.
    if (Event->button() == Qt::LeftButton && FPressRow >= 0 && MouseToCell(p.x(), p.y(), col, row) &&
        row == FPressRow && BaseCol(col, row) == FPressCol && OnClickCell) {
        // The row is passed before the column.
        OnClickCell(row, FPressCol);
    }
    // Clearing here means a release without a new press is never a click.
    FPressCol = -1;
    FPressRow = -1;
}

void TOrvexReadingsGrid::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    if (OnMouseLeave) {
        OnMouseLeave();
    }
}

void TOrvexReadingsGrid::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (OnResize) {
        OnResize();
    }
}
