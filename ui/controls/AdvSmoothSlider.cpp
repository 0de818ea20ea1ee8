#include "AdvSmoothSlider.h"

#include "AdvStyler.h"

#include <QMouseEvent>
#include <QPainter>

TAdvSmoothSlider::TAdvSmoothSlider(QWidget* AParent) : QWidget(AParent) {
    setCursor(Qt::PointingHandCursor);
    resize(120, 24);
}

void TAdvSmoothSlider::SetState(int Value) {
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

void TAdvSmoothSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    p.setPen(QColor(128, 128, 128));
    p.setBrush(isEnabled() ? ColorToQColor(FState == ssOn ? ColorOn : ColorOff) : QColor(220, 220, 220));
    p.drawRoundedRect(track, radius, radius);
    // The knob stands on the state's half and carries its caption.
    const qreal half = track.width() / 2;
    const QRectF knob(FState == ssOn ? track.left() + half : track.left(), track.top(), half, track.height());
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(knob, radius, radius);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(knob, Qt::AlignCenter, FState == ssOn ? FCaptionOn : FCaptionOff);
}

void TAdvSmoothSlider::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton || !rect().contains(Event->position().toPoint())) {
        return;
    }
    // Without AlwaysToggle only the free half moves the knob there.
    const bool onHalf = Event->position().x() >= width() / 2.0;
    const int next = FState == ssOn ? ssOff : ssOn;
    if (!FAlwaysToggle && onHalf == (FState == ssOn)) {
        return;
    }
    SetState(next);
    emit StateChanged(FState);
}
