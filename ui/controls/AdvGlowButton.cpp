/*
 * A self-painted push button that fills its face with a gradient from an appearance set, can
 * mirror a QAction, can act as a grouped toggle that stays down, and can open a drop-down menu on
 * any click or, in split mode, only from its arrow strip. QAbstractButton's clicked signal runs
 * Clicked, which reads the arrow flag recorded at the press to choose between the menu and the
 * down-state and action. Mouse, key, wheel and focus events are also passed to the optional OnXxx
 * handlers. sizeHint, CaptionRect, CaptionFont and paintEvent share one geometry (3/2-pixel
 * margins, arrow strip, icon side), so a change to one must be matched in the others.
 */
#include "AdvGlowButton.h"

#include "ResizeHelper.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

// Hover attributes and enter/leave events feed FHot; StrongFocus lets the dotted focus frame in
// paintEvent appear. The face colours start from the office styler's defaults.
TAdvGlowButton::TAdvGlowButton(QWidget* AParent) : QAbstractButton(AParent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &TAdvGlowButton::Clicked);
    TAdvToolBarOfficeStyler defaults;
    FAppearance = defaults.GlowButtonAppearance;
    FAppearance.Normal = defaults.PageAppearance;  // a button on its own is never flat
    FAppearance.BorderColor = defaults.ToolBarBorderColor;
}

TAdvGlowButton::~TAdvGlowButton() = default;

void TAdvGlowButton::SetCaption(const QString& Value) {
    // Panels set their captions on every tick: the same text is no reason to redraw.
    if (Value == text()) {
        return;
    }
    setText(Value);
    // The caption width feeds sizeHint, so layouts must ask for it again.
    updateGeometry();
    update();
}

// Passing the current action again does nothing; a new action is mirrored at once; nullptr only
// detaches, so the button keeps the text, icon and state last copied from the action.
void TAdvGlowButton::SetAction(QAction* Value) {
    if (FAction == Value) {
        return;
    }
    disconnect(FActionChanged);
    disconnect(FActionDestroyed);
    FAction = Value;
    if (Value) {
        FActionChanged = connect(Value, &QAction::changed, this, &TAdvGlowButton::ActionChanged);
        ActionChanged();
    }
}

void TAdvGlowButton::ActionChanged() {
    if (!FAction) {
        return;
    }
    setText(FAction->text());
    setToolTip(FAction->toolTip());
    // An action without an icon leaves the button's own picture in place.
    if (!FAction->icon().isNull()) {
        setIcon(FAction->icon());
    }
    setEnabled(FAction->isEnabled());
    // setVisible is called only on a real change of visibility.
    if (FAction->isVisible() != isVisibleTo(parentWidget())) {
        setVisible(FAction->isVisible());
    }
    // The checked state is mirrored only for grouped buttons with a checkable action.
    if (FGroupIndex != 0 && FAction->isCheckable()) {
        SetDown(FAction->isChecked());
    }
    updateGeometry();
    update();
}

void TAdvGlowButton::SetDropDownMenu(QMenu* Value) {
    FDropDownMenu = Value;
    update();
}

void TAdvGlowButton::SetDropDownButton(bool Value) {
    FDropDownButton = Value;
    updateGeometry();
    update();
}

void TAdvGlowButton::SetDropDownSplit(bool Value) {
    FDropDownSplit = Value;
    update();
}

// The menu opens below the button's bottom-left corner, in screen coordinates.
void TAdvGlowButton::DoDropDown() {
    if (FDropDownMenu) {
        FDropDownMenu->popup(mapToGlobal(QPoint(0, height())));
    }
}

// Group 0 means ungrouped, so a button leaving its group is raised.
void TAdvGlowButton::SetGroupIndex(int Value) {
    FGroupIndex = Value;
    if (Value == 0) {
        SetDown(false);
    }
}

// Ungrouped buttons can be raised but never put down. Putting a button down raises every direct
// sibling glow button of the same group by writing FDown directly, without recursion. Example: A,
// B and C in group 1 with B down; A.SetDown(true) leaves only A down.
void TAdvGlowButton::SetDown(bool Value) {
    if (Value && FGroupIndex == 0) {
        return;  // only grouped buttons stay down
    }
    if (FDown == Value) {
        return;
    }
    FDown = Value;
    if (Value && parentWidget()) {
        const auto siblings = parentWidget()->findChildren<TAdvGlowButton*>(Qt::FindDirectChildrenOnly);
        for (TAdvGlowButton* b : siblings) {
            if (b != this && b->FGroupIndex == FGroupIndex && b->FDown) {
                b->FDown = false;
                b->update();
            }
        }
    }
    update();
}

// Returns true only when FDown was changed to the action's checked state; false when ungrouped,
// without an action, or already matching.
bool TAdvGlowButton::SyncDownWithAction() {
    if (FGroupIndex == 0 || !FAction || FAction->isChecked() == FDown) {
        return false;
    }
    SetDown(FAction->isChecked());
    return true;
}

void TAdvGlowButton::SetAppearance(const TGlowButtonAppearance& Value) {
    FAppearance = Value;
    update();
}

void TAdvGlowButton::SetRounded(bool Value) {
    FRounded = Value;
    update();
}

void TAdvGlowButton::SetLayout(TButtonLayout Value) {
    FLayout = Value;
    updateGeometry();
    update();
}

void TAdvGlowButton::SetPicture(const QIcon& Value) {
    setIcon(Value);
    updateGeometry();
    update();
}

void TAdvGlowButton::SetFontColor(TColor Value) {
    FFontColor = Value;
    update();
}

// The disabled colour wins; clDefault falls back to the appearance's text colour.
QColor TAdvGlowButton::CaptionColor() const {
    if (!isEnabled()) {
        return StyleColor(FAppearance.TextColorDisabled);
    }
    return StyleColor(FFontColor == clDefault ? FAppearance.TextColor : FFontColor);
}

// Three quarters of the font's line height, at least 10: height 16 gives 12, height 12 gives 10 (9
// is raised to 10). Zero without a drop-down mode.
int TAdvGlowButton::ArrowWidth() const {
    return FDropDownButton || FDropDownSplit ? std::max(10, fontMetrics().height() * 3 / 4) : 0;
}

bool TAdvGlowButton::InArrow(const QPoint& Pos) const {
    const int w = ArrowWidth();
    // The strip is at the bottom for blGlyphTop and at the right otherwise, plus two pixels; width
    // 80 with arrow 12 counts x ≥ 66.
    return w > 0 && (FLayout == blGlyphTop ? Pos.y() >= height() - w - 2 : Pos.x() >= width() - w - 2);
}

// The guard lets OnClick be skipped when the triggered action has destroyed the button.
void TAdvGlowButton::Clicked() {
    const QPointer<TAdvGlowButton> self(this);  // an action may free the form holding the button
    // The menu wins when there is one and the button is not split, or when the press began on the
    // arrow.
    const bool menu = FDropDownMenu && (!FDropDownSplit || FPressedOnArrow);
    if (menu) {
        DoDropDown();
    } else {
        if (FGroupIndex != 0) {
            // A down button with FAllowAllUp goes up; any other click puts it down.
            SetDown(FDown && FAllowAllUp ? false : true);
        }
        if (FAction) {
            FAction->trigger();
        }
    }
    if (self && OnClick) {
        OnClick(this);
    }
}

void TAdvGlowButton::mousePressEvent(QMouseEvent* Event) {
    // Recorded here because Clicked runs from the release, whose position may be elsewhere.
    FPressedOnArrow = InArrow(Event->position().toPoint());
    QAbstractButton::mousePressEvent(Event);
}

void TAdvGlowButton::mouseReleaseEvent(QMouseEvent* Event) {
    const QPointer<TAdvGlowButton> self(this);
    QAbstractButton::mouseReleaseEvent(Event);  // the click, when the release is on the button
    if (self && OnMouseUp) {
        const QPoint p = Event->position().toPoint();
        OnMouseUp(this, Event->button(), ShiftStateOf(Event->modifiers()), p.x(), p.y());
    }
}

void TAdvGlowButton::keyPressEvent(QKeyEvent* Event) {
    // Keys without a virtual-key code skip the handler; a handler that sets key to 0 consumes the
    // key.
    if (OnKeyDown) {
        TVirtualKey key = VirtualKeyOf(Event);
        if (key != 0) {
            OnKeyDown(this, key, ShiftStateOf(Event->modifiers()));
            if (key == 0) {
                Event->accept();
                return;
            }
        }
    }
    QAbstractButton::keyPressEvent(Event);
}

void TAdvGlowButton::wheelEvent(QWheelEvent* Event) {
    bool handled = false;
    if (OnMouseWheel) {
        OnMouseWheel(this, ShiftStateOf(Event->modifiers()), Event->angleDelta().y(),
                     Event->globalPosition().toPoint(), handled);
    }
    // The handler sets handled to stop Qt's default wheel handling.
    if (handled) {
        Event->accept();
    } else {
        QAbstractButton::wheelEvent(Event);
    }
}

void TAdvGlowButton::focusInEvent(QFocusEvent* Event) {
    QAbstractButton::focusInEvent(Event);
    if (OnEnter) {
        OnEnter(this);
    }
}

void TAdvGlowButton::enterEvent(QEnterEvent* Event) {
    // FHot selects the hot colours in paintEvent.
    FHot = true;
    update();
    QAbstractButton::enterEvent(Event);
}

void TAdvGlowButton::leaveEvent(QEvent* Event) {
    FHot = false;
    update();
    QAbstractButton::leaveEvent(Event);
}

void TAdvGlowButton::SetWordWrap(bool Value) {
    FWordWrap = Value;
    updateGeometry();
    update();
}

// One line is measured unless word wrap is on with blGlyphTop. Then each space is tried as the
// single break, keeping the narrowest wider line. Example: full 82, break giving 30 and 50 scores
// 50, break giving 60 and 20 scores 60, so 50. A space at index 0 is never a break.
int TAdvGlowButton::CaptionWidth() const {
    const QFontMetrics fm = fontMetrics();
    const QString caption = text();
    int best = fm.horizontalAdvance(caption);
    if (!FWordWrap || FLayout != blGlyphTop) {
        return best;
    }
    // The break between words that leaves the narrowest pair of lines.
    for (qsizetype at = caption.indexOf(QLatin1Char(' ')); at > 0;
         at = caption.indexOf(QLatin1Char(' '), at + 1)) {
        const int first = fm.horizontalAdvance(caption.left(at));
        const int second = fm.horizontalAdvance(caption.mid(at + 1));
        best = std::min(best, std::max(first, second));
    }
    return best;
}

// The arrow strip is cut from the right; with an icon the text starts after a 2-pixel gap, the
// icon side and 3 more, as in paintEvent.
QRect TAdvGlowButton::CaptionRect() const {
    QRect content = rect().adjusted(3, 2, -3, -2);
    content.setRight(content.right() - ArrowWidth());
    if (!icon().isNull()) {
        const int h = fontMetrics().height();
        const int side = std::min(content.height(), h + h / 4);
        content.setLeft(content.left() + 2 + side + 3);
    }
    return content;
}

// In the side-by-side layout the font shrinks so the caption fits in CaptionRect's width;
// blGlyphTop wraps instead.
QFont TAdvGlowButton::CaptionFont() const {
    if (FLayout == blGlyphTop || text().isEmpty()) {
        return font();
    }
    return TResizeHelper::WidthFittingFont(font(), text(), CaptionRect().width());
}

// Example, h = 16, no icon or arrow, side layout, caption 50 wide: 66 × 28. With blGlyphTop and an
// icon the height is 32 + 32 + arrow width.
QSize TAdvGlowButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int textWidth = CaptionWidth();
    const int h = fm.height();
    if (FLayout == blGlyphTop) {
        const int iconSide = icon().isNull() ? 0 : h * 2;
        return {std::max(textWidth, iconSide) + h + ArrowWidth() / 2, iconSide + h * 2 + ArrowWidth()};
    }
    const int iconSide = icon().isNull() ? 0 : h + h / 4;
    return {textWidth + iconSide + h + ArrowWidth(), h + h / 2 + 4};
}

// Layouts never shrink the button below its full hint.
QSize TAdvGlowButton::minimumSizeHint() const {
    return sizeHint();
}

void TAdvGlowButton::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel inset keeps the 1-pixel antialiased border on the pixel grid; the corner radius
    // is at most 4, height 18 gives 3.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = FRounded ? std::min<qreal>(4.0, height() / 6.0) : 0;

    const TGradientColors* fill = &FAppearance.Normal;
    TColor border = FAppearance.BorderColor;
    // Order: disabled, pressed, held down (FDown), hovered, else normal; pressed and held down
    // share the down border.
    if (!isEnabled()) {
        fill = &FAppearance.Disabled;
    } else if (isDown()) {
        fill = &FAppearance.Down;
        border = FAppearance.BorderColorDown;
    } else if (FDown) {
        fill = &FAppearance.Checked;
        border = FAppearance.BorderColorDown;
    } else if (FHot) {
        fill = &FAppearance.Hot;
        border = FAppearance.BorderColorHot;
    }
    PaintGradient(p, r, *fill, 255, 255, radius);
    if (border != clNone) {
        p.setPen(StyleColor(border));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius, radius);
    }

    // The arrow strip is cut from the content; the triangle is 2s wide and s tall, pointing down,
    // and split mode adds a divider line.
    const int arrow = ArrowWidth();
    QRect content = rect().adjusted(3, 2, -3, -2);
    if (arrow > 0) {
        QRect arrowRect;
        if (FLayout == blGlyphTop) {
            arrowRect = QRect(content.left(), content.bottom() - arrow + 1, content.width(), arrow);
            content.setBottom(arrowRect.top() - 1);
        } else {
            arrowRect = QRect(content.right() - arrow + 1, content.top(), arrow, content.height());
            content.setRight(arrowRect.left() - 1);
        }
        const QPointF c = QRectF(arrowRect).center();
        const qreal s = arrow / 4.0;
        QPainterPath tri;
        tri.moveTo(c.x() - s, c.y() - s / 2);
        tri.lineTo(c.x() + s, c.y() - s / 2);
        tri.lineTo(c.x(), c.y() + s / 2);
        tri.closeSubpath();
        p.fillPath(tri, CaptionColor());
        if (FDropDownSplit && border != clNone) {
            p.setPen(StyleColor(border));
            if (FLayout == blGlyphTop) {
                p.drawLine(arrowRect.left(), arrowRect.top(), arrowRect.right(), arrowRect.top());
            } else {
                p.drawLine(arrowRect.left(), arrowRect.top(), arrowRect.left(), arrowRect.bottom());
            }
        }
    }

    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const int h = fontMetrics().height();
    p.setFont(font());
    p.setPen(CaptionColor());
    if (FLayout == blGlyphTop) {
        QRect textRect = content;
        if (!icon().isNull()) {
            // A caption narrower than its single-line width wraps to two lines, so the icon
            // shrinks to leave them room, at most 2h.
            const int lines = CaptionWidth() < fontMetrics().horizontalAdvance(text()) ? 2 : 1;
            const int side = std::min(h * 2, std::max(0, content.height() - lines * h - 2));
            const QRect iconRect(content.center().x() - side / 2, content.top() + 1, side, side);
            icon().paint(&p, iconRect, Qt::AlignCenter, mode);
            textRect.setTop(iconRect.bottom() + 1);
        }
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text());
    } else {
        if (!icon().isNull()) {
            const int side = std::min(content.height(), h + h / 4);
            const QRect iconRect(content.left() + 2, content.center().y() - side / 2, side, side);
            icon().paint(&p, iconRect, Qt::AlignCenter, mode);
        }
        p.setFont(CaptionFont());
        p.drawText(CaptionRect(), (icon().isNull() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                   text());
    }
    // Dotted focus frame two pixels in from the edge.
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        p.setPen(QPen(CaptionColor(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}
