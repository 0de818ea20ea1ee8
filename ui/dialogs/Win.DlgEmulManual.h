#pragma once
// "In/Out breaker": the manual mode of the controller's two analog emulation channels. The
// mechanic forces output 1 or 2 high (about 5 V) or low (about 0 V) to check the wiring against
// the car's sensors, while watching the car's engine controller through OBD (the parts shared with
// the cylinders breaker, TDlgBreakerBase).
//
// A click changes the emulation module's manual-mode variables (EmulManualOptions and the two
// levels), which reach the controller through the ordinary pending write of their command; while
// the dialog is active the polling thread reads that command every step. Closing puts the three
// variables back to their defaults, so the same write releases both channels. Made anew on each
// opening by the controller's modal dialog service. Main thread only.

#include "Win.DlgBreaker.h"

class TAdvSmoothStatusIndicator;
class TBoolByteVariable;
class TByteVariable;

class TDlgEmulManual : public TDlgBreakerBase {
    Q_OBJECT
public:
    // The controller's raw level 255, in volts: the high level's caption.
    static constexpr double KHighVolts = 4.98046875;
    static constexpr int KHighLevel = 255;
    static constexpr int KLowLevel = 0;

    TDlgEmulManual(TOrvexController* Controller, QObject* ActionList, QWidget* Parent = nullptr);
    ~TDlgEmulManual() override;

    // "~%.1f [%s]" of the level in volts and the translated unit.
    static QString LevelCaption(double Volts);

    // A click on a channel's (1 or 2) high or low indicator.
    void OutClick(int Channel, bool High);

    void UpdateGUIToHardware() override;
    void RetranslateUI() override;
    void UpdateControlSize(QWidget* AControl) override;
    // The relay lamps keep their square: the resize helper only moves them.
    void PrepareControls(TResizeHelper* AHelper) override;

    TAdvGroupBox* GrBOut1;
    TAdvGroupBox* GrBOut2;
    TAdvSmoothMultiStatusIndicator* StIOut1High;
    TAdvSmoothMultiStatusIndicator* StIOut1Low;
    TAdvSmoothMultiStatusIndicator* StIOut2High;
    TAdvSmoothMultiStatusIndicator* StIOut2Low;
    QLabel* LblOutput1Value;
    QLabel* LblOutput2Value;
    QWidget* PnlInput1;
    QWidget* PnlInput2;
    QWidget* PnlEmulOut1Active;
    QWidget* PnlEmulOut2Active;
    TAdvSmoothStatusIndicator* StIEmulOut1Active;
    TAdvSmoothStatusIndicator* StIEmulOut2Active;

protected:
    TTimerThreadOption DialogOption() const override { return optEmulManualMode; }
    void FormClose() override;
    void BreakerNoOBDChanged() override;

private:
    void BuildForm();
    void Bind();
    TAdvGroupBox* ChannelGroup(int Channel, const QRect& Bounds);
    TBoolByteVariable* ActOf(int Channel) const;
    TByteVariable* LevelOf(int Channel) const;
    void ShowChannel(int Channel);
};
