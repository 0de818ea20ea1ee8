/*
 * Three painted status controls: a lamp with a caption, a lamp whose fill colour follows a status
 * number, and a segmented ring that turns on a timer. Each setter stores its value and calls
 * update(), and paintEvent draws everything from the current size, font and colours.
 * TAdvSmoothMultiStatusIndicator only ever changes its look through SetFillColor, so it paints
 * exactly like a plain lamp. TAdvCircularProgress steps only while its timer runs, which showEvent
 * starts and hideEvent stops.
 */
#include "AdvSmoothStatusIndicator.h"

#include "AdvStyler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <numbers>

// ------------------------------------------------------------------------------------ indicator

TAdvSmoothStatusIndicator::TAdvSmoothStatusIndicator(QWidget* AParent) : QWidget(AParent) {}

void TAdvSmoothStatusIndicator::SetCaption(const QString& Value) {
    FCaption = Value;
    update();
}

void TAdvSmoothStatusIndicator::SetFillColor(TColor Value) {
    FFillColor = Value;
    update();
}

void TAdvSmoothStatusIndicator::SetFontColor(TColor Value) {
    FFontColor = Value;
    update();
}

QSize TAdvSmoothStatusIndicator::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // The height is the font's line plus 6 pixels, and the caption gets one extra height of width
    // as room for the rounded ends. For example, a 14 px font with a 60 px caption gives 80 x 20,
    // and an empty caption gives a 20 x 20 circle.
    const int h = fm.height() + 6;
    return {std::max(h, fm.horizontalAdvance(FCaption) + h), h};
}

void TAdvSmoothStatusIndicator::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 1 px rim pen is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (FFillColor != clNone && !r.isEmpty()) {
        // Half the shorter side makes the ends fully round: a circle for a square widget, a pill
        // otherwise.
        const qreal radius = std::min(r.width(), r.height()) / 2;
        const QColor base = StyleColor(FFillColor);
        // Lit from above: lighter at the top, the colour itself at the bottom, a darker rim.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, base.lighter(150));
        g.setColorAt(0.5, base);
        g.setColorAt(1, base.darker(115));
        p.setPen(QPen(base.darker(160), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, radius, radius);
        QColor gloss(255, 255, 255, 70);
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        // The shine spans the middle 76% of the width and runs from 6% to 45% of the height, a
        // translucent band across the upper part of the lamp.
        const QRectF shine =
            r.adjusted(r.width() * 0.12, r.height() * 0.06, -r.width() * 0.12, -r.height() * 0.55);
        p.drawRoundedRect(shine, shine.height() / 2, shine.height() / 2);
    }
    if (!FCaption.isEmpty()) {
        p.setFont(font());
        p.setPen(StyleColor(FFontColor));
        // A caption wider than the lamp goes on as many lines as it needs.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, FCaption);
    }
}

void TAdvSmoothStatusIndicator::mouseReleaseEvent(QMouseEvent* Event) {
    // The click counts only if the release happens inside the widget, so pressing and then
    // dragging off cancels it.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick) {
        OnClick(this);
    }
    QWidget::mouseReleaseEvent(Event);
}

// ------------------------------------------------------------------------------ multi-status

TAdvSmoothMultiStatusIndicator::TAdvSmoothMultiStatusIndicator(QWidget* AParent)
    : TAdvSmoothStatusIndicator(AParent), FStatuses{NoStatusColor, clGreen} {
    SetFillColor(NoStatusColor);
}

void TAdvSmoothMultiStatusIndicator::SetStatus(int Value) {
    FStatus = Value;
    // FStatus keeps an out-of-range value even while the fill falls back to grey. With the default
    // table {grey, green}, status 1 is green and status 5 is grey; if a later table has six
    // entries, SetStatuses brings entry 5 back.
    SetFillColor(Value >= 0 && Value < int(FStatuses.size()) ? FStatuses[std::size_t(Value)] : NoStatusColor);
}

void TAdvSmoothMultiStatusIndicator::SetStatuses(const std::vector<TColor>& Value) {
    FStatuses = Value;
    SetStatus(FStatus);
}

// ---------------------------------------------------------------------------- circular progress

TAdvCircularProgress::TAdvCircularProgress(QWidget* AParent) : QWidget(AParent), FTimer(new QTimer(this)) {
    FTimer->setInterval(150);
    connect(FTimer, &QTimer::timeout, this, &TAdvCircularProgress::Step);
}

int TAdvCircularProgress::Interval() const {
    return FTimer->interval();
}

void TAdvCircularProgress::SetInterval(int Value) {
    // Clamped to at least 1 ms.
    FTimer->setInterval(std::max(1, Value));
}

void TAdvCircularProgress::Step() {
    // Wraps from SegmentCount - 1 back to 0.
    FPosition = (FPosition + 1) % SegmentCount;
    update();
}

QSize TAdvCircularProgress::sizeHint() const {
    const int side = fontMetrics().height() * 2;
    return {side, side};
}

void TAdvCircularProgress::showEvent(QShowEvent* Event) {
    FTimer->start();
    QWidget::showEvent(Event);
}

void TAdvCircularProgress::hideEvent(QHideEvent* Event) {
    FTimer->stop();
    QWidget::hideEvent(Event);
}

void TAdvCircularProgress::paintEvent(QPaintEvent* /*Event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // Below 4 px there is no room for a visible segment.
    if (side < 4) {
        return;
    }
    const QPointF c = QRectF(rect()).center();
    const qreal outer = side / 2 - 1;
    const qreal inner = outer * 0.55;
    // Stroke width is 22% of the radius, but never thinner than 1.5 px.
    const qreal thickness = std::max<qreal>(1.5, outer * 0.22);
    for (int i = 0; i < SegmentCount; ++i) {
        // How many steps segment i lies behind the leading one. With FPosition 0, segment 11 is 1
        // behind and segment 10 is 2 behind, so both get the transition colour, while segment 1 is
        // 11 behind and stays inactive.
        const int behind = (FPosition - i + SegmentCount) % SegmentCount;
        const TColor color = behind == 0   ? ActiveSegmentColor
                             : behind <= 2 ? TransitionSegmentColor
                                           : InactiveSegmentColor;
        // Segment 0 sits at the top (-90°), and because Qt's y axis points down, the index runs
        // clockwise.
        const double angle = 2 * std::numbers::pi * i / SegmentCount - std::numbers::pi / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.setPen(QPen(StyleColor(color), thickness, Qt::SolidLine, Qt::RoundCap));
        // The outer end is pulled in by half the thickness so the round cap stays inside the
        // widget.
        p.drawLine(c + dir * inner, c + dir * (outer - thickness / 2));
    }
}
