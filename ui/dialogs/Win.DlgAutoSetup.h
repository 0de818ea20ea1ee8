#pragma once
// "Auto-Setup": the modal dialog that runs one of the controller's automatic procedures (setup,
// calibration of the gas injectors, or setup followed by calibration) and follows it to its end,
// or re-attaches to a procedure the controller already runs. The controller does the work; the
// dialog writes the configuration and the Diagnostic section, sends the start or stop action and
// shows the controller's work type, state, status and steps as texts, a progress bar, a
// percentage, a ticker, the elapsed time and the launcher's progress, then reads the new
// parameters back when the procedure ends.
//
// Made through the view switcher by the auto-setup page for each run and freed after it closes;
// the main window's short-cuts (connect, OFF-LINE, add marker, fuel switch, debug) reach it through
// the view switcher's action list;
// while it exists it is a registered view, so the main tick (50 ms) drives UpdateCyclicValues.
// Start (or Continue) runs by itself once the dialog is on screen. Every device operation runs
// with the controller's timers stopped and the hourglass shown, restored also when it throws.
// Main thread only.

#include "Lib.Enum.h"
#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"
#include "Modules.Types.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class TModuleTarvo;
class TW7TaskBarList;

ORVEX_ENUM(TAutoSetupType, astNone, astAutoSetup, astAutoCalibration, astAutoSetupWithAutoCalibration,
           astContinueAutoSetup, astContinueAutoCalibration, astContinueAutoSetupWithAutoCalibration);

class TDlgAutoSetup : public QDialog, public IBaseView {
    Q_OBJECT
public:
    // The readings the step displays use.
    struct TStepReadings {
        int AutoSetupMaxStep = 0;
        int AutoSetupStep = 0;
        int AutoSetupState = 0;
        int CalibrationMaxStep = 0;
        int CalibrationStep = 0;
    };
    // What a cancel did.
    enum class TCancelResult { Refused, KeptOpen, NothingRunning, StopFailed, Cancelled };

    // --- the texts, as data (untranslated keys); ApplicationMode false reads "Device disconnected"
    // for an unlisted value, and for status 0 where Disconnected is then set.
    static QString AutoSetupStateText(int Value, bool ApplicationMode);
    static QString CalibrationStateText(int Value, bool ApplicationMode);
    static QString AutoSetupStatusText(int Value, bool ApplicationMode, bool& Disconnected);
    static QString CalibrationStatusText(int Value, bool ApplicationMode, bool& Disconnected);
    // Step and maximum of the procedure Type.
    static void StepInfo(TAutoSetupType Type, const TStepReadings& Readings, int& Step, int& Max);
    // "%d%%" of Step * 100 div Max (no clamp), "0%" for Max 0.
    static QString PercentText(int Step, int Max);
    // "%.02d:%.02d" of the whole seconds in Ms, the minutes not wrapped.
    static QString ElapsedText(std::uint32_t Ms);

    explicit TDlgAutoSetup(QWidget* Parent = nullptr);
    ~TDlgAutoSetup() override;

    // --- set by the opener before showing, read after closing
    TAutoSetupType FAutoSetupType = astNone;
    bool FHideButtonsPanel = false;
    TAutoCalibrationParams FAutoCalibrationParams;
    TCloseButtonType FCloseButtonType = cbtClose;

    // A procedure runs (the ticker's next step time is set).
    bool InProgress() const { return FTickerNextTime != 0; }
    void SetInProgress(bool Value);
    bool Cancelled() const { return FCancelled; }
    bool Finished() const { return FFinished; }
    bool Started() const { return FStarted; }

    // --- the actions and what the buttons run
    void ActAutoSetupStartExecute();
    void ActAutoSetupContinueExecute();
    TCancelResult ActAutoSetupCancelExecute();
    void ActAutoSetupCloseExecute();
    void ActAutoSetupFinishedExecute(QObject* Sender);
    void BtBCloseShowMapClick();
    void BtBCloseShowModelClick();

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    QFrame* PnlDialog;
    QLabel* LblInfo;
    QFrame* PnlProgress;
    QLabel* LblStatus;
    QFrame* PnlTicker;
    QLabel* LblTicker;
    QLabel* LblStep;
    QProgressBar* PrBSetupStep;
    QFrame* PnlElapsedTime;
    QLabel* LblElapsedTime;
    QFrame* PnlPercent;
    QLabel* LblPercent;
    QPushButton* BtnClose;
    QPushButton* BtnCancel;
    QPushButton* BtBNext;
    QFrame* PnlCloseButtons;
    QPushButton* BtBCloseShowMap;
    QPushButton* BtBCloseShowModel;
    QAction* ActAutoSetupStart;
    QAction* ActAutoSetupContinue;
    QAction* ActAutoSetupCancel;
    QAction* ActAutoSetupClose;
    QAction* ActAutoSetupFinished;
    TW7TaskBarList* TbLSetupStep;
    // Hidden: Esc (the cancel button's work) and the main window's short-cuts while modal.
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;

    // The button Esc runs now (BtnCancel while running, BtBNext when finished), or nullptr.
    QPushButton* CancelButton() const { return FCancelButton; }
    // The info text's colour: false the window text, true red.
    bool InfoInRed() const { return FInfoRed; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void done(int Result) override;
    void reject() override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void MakeBindings();
    void RefreshInfo();
    void RefreshStep();
    void DrawTicker();
    void SetInfo(const QString& Text, bool Red);
    void SetCancelButton(QPushButton* Button);
    void ShowAction(QAction* Action, QPushButton* Button, bool Show);
    void FinishProcedure();
    TStepReadings Readings() const;
    bool ApplicationMode() const;
    // Runs Body with the controller's timers stopped and the hourglass shown; both restored also
    // when Body throws.
    void Bracket(const char* Name, const std::function<void()>& Body);

    TModuleTarvo* FTarvo = nullptr;
    bool FPreventClose = false;
    bool FCancelled = false;
    bool FStarted = false;
    bool FFinished = false;
    std::uint32_t FSetupStartTime = 0;
    std::uint32_t FTickerNextTime = 0;
    int FTickerWidth = 0;
    int FTickerPos = 0;
    bool FTickerPosInc = true;
    bool FUpdateInfoRequired = false;
    int FOriginalClientHeight = 0;
    bool blockerUpdate = false;
    bool blockerClose = false;
    bool FClosed = false;
    bool FActive = false;
    bool FInfoRed = false;
    QPushButton* FCancelButton = nullptr;
};
