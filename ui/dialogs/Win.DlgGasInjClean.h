#pragma once
// "Cleaning gas injectors procedure": with the engine on gas and cleaning fluid in the gas line,
// the program drives the gas injectors one checked cylinder at a time for the time per cylinder,
// then pauses for the delay between cycles, and repeats until the user stops. It masks the gas
// emulators through the main module's gas-emulator action and keeps the gas valve closed when the
// pressure has dropped by more than 0.4 below the pressure at the start; finishing puts every
// emulator back on and the valve by the system state.
//
// One 100 ms timer steps the procedure, each step with the controller's timers stopped; the main
// tick redraws the status. Times are the program's 64-bit clock (Lib.Clock); an unset time is its
// own state. Made anew by the controller's modal dialog service on each opening. Main thread only.

#include "Lib.Interfaces.h"

#include <QDialog>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class TModuleTarvo;
class TOrvexController;
struct TVariableChange;

class TDlgGasInjClean : public QDialog, public IBaseView {
    Q_OBJECT
public:
    // LocalCleaningGasInjWorkState.
    enum TWorkState { wsIdle = 0, wsStarting = 1, wsStopping = 2, wsRunning = 3 };
    // The pressure drop (bar) below the start pressure that closes the valve at a cycle's end.
    static constexpr double KPsysDrop = 0.4;

    // Controller is used for the dialog's lifetime; ActionList (may be nullptr) lends the hidden
    // short-cut actions of the main window.
    TDlgGasInjClean(TOrvexController* Controller, QObject* ActionList, QWidget* Parent = nullptr);
    ~TDlgGasInjClean() override;

    // One step of the procedure (the timer's).
    void TimerCleaningGasInjectorsTimer();
    // The start button's click with the button's new state.
    void SpBStartStopCleaningClick();
    // While the procedure is on: asks whether to cancel it; true when the window may close.
    bool FormCloseQuery();
    std::uint32_t CycleCount() const { return FCycleCount; }
    bool TimerActive() const;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    // Scales the dialog's contents when the user resizes it, from the layout of its first show.
    TResizeHelper* ResizeHelperDlg;
    QWidget* PnlDialog;
    QSlider* TrBClearGasInjectorsCyl;
    QSlider* TrBClearGasInjectorsDelay;
    QLabel* LblCylTimeValue;
    QLabel* LblCycleDelayValue;
    QCheckBox* ChBCleaningCylinder[8];
    QToolButton* BtBSetAllCleaningCylinders;
    QToolButton* BtBResetAllCleaningCylinders;
    QPushButton* SpBStartStopCleaning;
    QLabel* LblStatus;
    QLabel* LblCyclesCount;
    QLabel* LblFluidInfo;
    QWidget* PnlProgress;
    QLabel* LblElapsedTimeCaption;
    QProgressBar* AdvPrbProgress;
    QLabel* LblProgress;
    QPushButton* BtnClose;
    QMenuBar* MnuDialog;
    QTimer* TimerCleaningGasInjectors;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    void done(int Result) override;

private:
    void BuildForm();
    void Bind();
    // Algorithms B: the flag changed.
    void ActiveChanged(const TVariableChange& Change);
    // Algorithms D.
    void Finish();
    void SendEmulatorMask(std::uint8_t Mask);
    bool Active() const;
    bool Authorized() const;
    int WorkState() const;
    void SetWorkState(int Value);
    // Cylinder N (1 .. 8) is active and checked.
    bool Selected(int Number) const;
    int Progress(std::uint64_t Now) const;
    QString StatusText(std::uint64_t Now) const;

    TOrvexController* FController;
    TModuleTarvo* FTarvo = nullptr;
    double FStartPsys = 0;
    std::optional<std::uint64_t> FStartTime;
    std::optional<std::uint64_t> FNextStepTime;
    std::optional<std::uint64_t> FCycleDelayStart;
    std::optional<std::uint64_t> FCylStartTime;
    std::uint32_t FCycleCount = 0;
    // Stopped by a lost right to act: the finish is owed once the right returns.
    bool FFinishOwed = false;
    bool FClosed = false;
};
