/*
 * Paints a horizontal bar from scratch on every paint: the background first, then FillRect in
 * FillColor, then the value text twice under opposite clips so each part gets its own font and
 * colour. ValueToX maps values linearly onto the widget width after clamping them into the range.
 * FillStart and FillColor are virtual, and the indicator subclass uses them to fill from MidPoint
 * and to pick its colour by side. Setters store their value and schedule a repaint.
 */
#include "AdvSmoothProgressBar.h"

#include "AdvStyler.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>

TAdvSmoothProgressBar::TAdvSmoothProgressBar(QWidget* AParent) : QWidget(AParent) {
    resize(200, 20);
    // The progress font is a copy taken at construction, so a later setFont changes only the value
    // font.
    FProgressFont = font();
}

void TAdvSmoothProgressBar::SetMinimum(double Value) {
    FMinimum = Value;
    update();
}

void TAdvSmoothProgressBar::SetMaximum(double Value) {
    FMaximum = Value;
    update();
}

void TAdvSmoothProgressBar::SetPosition(double Value) {
    // A repaint is skipped when the position is unchanged, which helps when it is set often with
    // the same value.
    if (Value != FPosition) {
        FPosition = Value;
        update();
    }
}

void TAdvSmoothProgressBar::SetValueFormat(const QString& Value) {
    FValueFormat = Value;
    update();
}

void TAdvSmoothProgressBar::SetValueVisible(bool Value) {
    FValueVisible = Value;
    update();
}

void TAdvSmoothProgressBar::SetProgressColor(TColor Value) {
    FProgressColor = Value;
    update();
}

void TAdvSmoothProgressBar::SetBackgroundColor(TColor Value) {
    FBackgroundColor = Value;
    update();
}

void TAdvSmoothProgressBar::SetValueFontColor(TColor Value) {
    FValueFontColor = Value;
    update();
}

void TAdvSmoothProgressBar::SetProgressFontColor(TColor Value) {
    FProgressFontColor = Value;
    update();
}

void TAdvSmoothProgressBar::SetProgressFont(const QFont& Value) {
    FProgressFont = Value;
    update();
}

QString TAdvSmoothProgressBar::ValueText() const {
    try {
        // Format can throw for a format that does not suit one double; the fallback writes two
        // decimals.
        return Format(FValueFormat, {FPosition});
    } catch (const std::exception&) {
        return Format(QStringLiteral("%.02f"), {FPosition});
    }
}

int TAdvSmoothProgressBar::ValueToX(double Value) const {
    const double span = FMaximum - FMinimum;
    // An empty or inverted range maps every value to x 0, so the fill rectangle is empty.
    if (span <= 0) {
        return 0;
    }
    const double clamped = std::clamp(Value, FMinimum, FMaximum);
    // For example, range 0..100 on a 200 px bar puts 37 at x 74, and 150 clamps to 100, giving x
    // 200.
    return static_cast<int>(std::lround((clamped - FMinimum) / span * width()));
}

QRect TAdvSmoothProgressBar::FillRect() const {
    const int a = ValueToX(FillStart());
    const int b = ValueToX(FPosition);
    // min and abs let the fill run left of its start; for example, a start at x 100 and a position
    // at x 40 give a rectangle from x 40 that is 60 px wide.
    return QRect(std::min(a, b), 0, std::abs(b - a), height());
}

void TAdvSmoothProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(FBackgroundColor));
    const QRect fill = FillRect();
    p.fillRect(fill, ColorToQColor(FillColor()));
    if (!FValueVisible) {
        return;
    }
    const QString text = ValueText();
    // The text in the value font over the empty part, in the progress font over the filled part.
    p.save();
    // The first pass is clipped to everything outside the fill.
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(fill)));
    p.setFont(font());
    p.setPen(ColorToQColor(FValueFontColor));
    p.drawText(rect(), Qt::AlignCenter, text);
    // Restoring removes that clip before the second pass is clipped to the fill.
    p.restore();
    p.setClipRect(fill);
    p.setFont(FProgressFont);
    p.setPen(ColorToQColor(FProgressFontColor));
    p.drawText(rect(), Qt::AlignCenter, text);
}

TAdvSmoothProgressIndicator::TAdvSmoothProgressIndicator(QWidget* AParent) : TAdvSmoothProgressBar(AParent) {}

void TAdvSmoothProgressIndicator::SetMidPoint(double Value) {
    FMidPoint = Value;
    update();
}

void TAdvSmoothProgressIndicator::SetLeftColor(TColor Value) {
    FLeftColor = Value;
    update();
}

void TAdvSmoothProgressIndicator::SetRightColor(TColor Value) {
    FRightColor = Value;
    update();
}

double TAdvSmoothProgressIndicator::FillStart() const {
    return FMidPoint;
}

TColor TAdvSmoothProgressIndicator::FillColor() const {
    // A position exactly at the midpoint counts as the right side.
    return Position() >= FMidPoint ? FRightColor : FLeftColor;
}
