/*
 * Paints the box by hand: a window-colour fill unless transparent, the frame in its style and
 * colour with a gap cut for the caption, then the caption. The setters only store the value and
 * repaint.
 */
#include "AdvGroupBox.h"

#include "AdvStyler.h"

#include <QPainter>

TAdvGroupBox::TAdvGroupBox(QWidget* AParent) : QGroupBox(AParent) {}

void TAdvGroupBox::SetBorderColor(TColor Value) {
    FBorderColor = Value;
    update();
}

void TAdvGroupBox::SetBorderStyle(TBorderStyle Value) {
    FBorderStyle = Value;
    update();
}

void TAdvGroupBox::SetTransparent(bool Value) {
    FTransparent = Value;
    update();
}

QRect TAdvGroupBox::FrameRect() const {
    // The frame's top starts half a line down so its line runs through the caption's middle, e.g.
    // y 8 for a 16-pixel line; with no caption it is at y 0.
    const int top = title().isEmpty() ? 0 : fontMetrics().height() / 2;
    return rect().adjusted(0, top, -1, -1);
}

void TAdvGroupBox::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    if (!FTransparent) {
        p.fillRect(rect(), palette().color(QPalette::Window));
    }
    const QFontMetrics fm = fontMetrics();
    const QRect text =
        title().isEmpty() ? QRect() : QRect(8, 0, fm.horizontalAdvance(title()) + 4, fm.height());
    const QRect frame = FrameRect();
    if (FBorderStyle != bsNone && FBorderColor != clNone) {
        // The caption interrupts the top line(s).
        p.save();
        // The clip cuts the gap through both lines of a double border.
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(text)));
        p.setPen(StyleColor(FBorderColor));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame);
        if (FBorderStyle == bsDouble) {
            p.drawRect(frame.adjusted(2, 2, -2, -2));
        }
        p.restore();
    }
    if (!text.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(text, Qt::AlignCenter, title());
    }
}
