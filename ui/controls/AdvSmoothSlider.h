#pragma once
// TAdvSmoothSlider: a two-state switch (ssOn 0, ssOff 1) whose knob shows the caption of the
// current state; the knob covers half of the switch, more where its caption needs it. A click anywhere
// toggles it while AlwaysToggle is on (otherwise only a click on the half of the other state); a toggle by
// the user emits StateChanged with the new state, a programmatic SetState does not. Main thread only.

#include "Lib.Rtl.h"

#include <QWidget>

class TAdvSmoothSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int State READ State WRITE SetState)
    // By name, so the interface's translation reaches the states' captions.
    Q_PROPERTY(QString CaptionOn READ CaptionOn WRITE SetCaptionOn)
    Q_PROPERTY(QString CaptionOff READ CaptionOff WRITE SetCaptionOff)
public:
    enum TSliderState { ssOn = 0, ssOff = 1 };
    explicit TAdvSmoothSlider(QWidget* AParent = nullptr);

    int State() const { return FState; }
    void SetState(int Value);
    bool AlwaysToggle() const { return FAlwaysToggle; }
    void SetAlwaysToggle(bool Value) { FAlwaysToggle = Value; }
    QString CaptionOn() const { return FCaptionOn; }
    void SetCaptionOn(const QString& Value);
    QString CaptionOff() const { return FCaptionOff; }
    void SetCaptionOff(const QString& Value);
    TColor ColorOn = 0x32CD32;   // lime green (BGR)
    TColor ColorOff = 0xC0C0C0;  // silver
    // The knob, on the side of the current state.
    QRectF KnobRect() const;

signals:
    void StateChanged(int State);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    int FState = ssOff;
    QString FCaptionOn = QStringLiteral("Enabled");
    QString FCaptionOff = QStringLiteral("Disabled");
    bool FAlwaysToggle = false;
};
