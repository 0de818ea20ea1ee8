/*
 * Draws a two-state switch as a rounded track in the state's colour, with a light knob on the
 * state's side (right for On, left for Off) carrying that state's caption. KnobRect sizes the knob
 * from the current caption, and paintEvent draws it there. mouseReleaseEvent decides from the
 * clicked half and AlwaysToggle whether to flip the state, then calls SetState and emits
 * StateChanged.
 */
#include "AdvSmoothSlider.h"

#include "AdvStyler.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TAdvSmoothSlider::TAdvSmoothSlider(QWidget* AParent) : QWidget(AParent) {
    setCursor(Qt::PointingHandCursor);
    resize(120, 24);
}

void TAdvSmoothSlider::SetState(int Value) {
    // Any value other than ssOn becomes ssOff; for example, 5 gives ssOff.
    FState = Value == ssOn ? ssOn : ssOff;
    update();
}

void TAdvSmoothSlider::SetCaptionOn(const QString& Value) {
    FCaptionOn = Value;
    update();
}

void TAdvSmoothSlider::SetCaptionOff(const QString& Value) {
    FCaptionOff = Value;
    update();
}

QRectF TAdvSmoothSlider::KnobRect() const {
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half of the track, or as much of it as the caption needs (leaving the other state a strip).
    const QString caption = FState == ssOn ? FCaptionOn : FCaptionOff;
    const qreal need = fontMetrics().horizontalAdvance(caption) + track.height() / 2 + 4;
    // The knob is at least half the track and at most the track width minus its height, unless
    // that limit falls below half. For example, a 120×24 widget gives a 119×23 track; a caption
    // 100 px wide needs 115.5 px and is held to 96.
    const qreal width =
        std::clamp(need, track.width() / 2, std::max(track.width() / 2, track.width() - track.height()));
    return {FState == ssOn ? track.right() - width : track.left(), track.top(), width, track.height()};
}

void TAdvSmoothSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    p.setPen(QColor(128, 128, 128));
    // A disabled switch shows a flat grey track whatever its state.
    p.setBrush(isEnabled() ? ColorToQColor(FState == ssOn ? ColorOn : ColorOff) : QColor(220, 220, 220));
    p.drawRoundedRect(track, radius, radius);
    // The knob stands on the state's side and carries its caption.
    const QRectF knob = KnobRect();
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(knob, radius, radius);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(knob, Qt::AlignCenter, FState == ssOn ? FCaptionOn : FCaptionOff);
}

void TAdvSmoothSlider::mouseReleaseEvent(QMouseEvent* Event) {
    // A release outside the widget is ignored, so dragging off it cancels the click.
    if (Event->button() != Qt::LeftButton || !rect().contains(Event->position().toPoint())) {
        return;
    }
    // Without AlwaysToggle only the free half moves the knob there.
    const bool onHalf = Event->position().x() >= width() / 2.0;
    const int next = FState == ssOn ? ssOff : ssOn;
    // A click on the half where the knob already stands is ignored; for example, when the switch
    // is Off (knob on the left), a click on the right half gives onHalf true against FState ==
    // ssOn false, so it toggles.
    if (!FAlwaysToggle && onHalf == (FState == ssOn)) {
        return;
    }
    SetState(next);
    // The signal is emitted after SetState so receivers reading State() see the new value.
    emit StateChanged(FState);
}
