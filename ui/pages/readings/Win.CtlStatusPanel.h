#pragma once
// The status block beside every page: a strip with the controller's system state (a press
// switches the fuel), the driver-panel picture with the two error buttons on its left and the
// software-warning pictures on its right, and a strip with the connection status (double-click
// connects, right click opens PopMnConnection).
//
// The main instance is made by the start-up through the view switcher (CtlStatusPanel); the
// breaker dialogs make instances of their own, whose left clicks on the error buttons do nothing.
// Everything shown is read from the UI states and the mode queries of the manager, the firmware
// updater, the port finder and the controller's connection dialog; every click runs an action of
// the controller. The strips are refreshed by auto-published messages (each instance subscribes
// and unsubscribes its own handlers), the error buttons by the main tick. Ticks are the program's
// 64-bit clock (Lib.Clock). Main thread only.

#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QMenu;
class QToolButton;
class TAdvPanel;
class TAdvPanelStyler;
class TCtlDriverPanel;
class TMessageParams;
class TWarnings;
struct TVariableChange;

// The state strip's labels, in the order of the form.
enum TStateLabel {
    slOff,
    slSleep,
    slIgnition,
    slMalfunction,
    slRunPetrol,
    slRunWait,
    slRunGas,
    slRunGasAutoReturn,
    slUnknown,
    StateLabelCount
};

// The status strip's labels, in the order of the form.
enum TStatusLabel {
    stOffLine,
    stDisconnected,
    stReconnecting,
    stSearching,
    stInitializing,
    stSending,
    stConnected,
    stUpdate,
    stLocked,
    stBootloader,
    stPrepareBootloader,
    stPrepareApplication,
    stUpdating,
    StatusLabelCount
};

// What the state strip chooses from.
struct TSystemStateInputs {
    bool OffLine = false;
    bool AppMode = false;
    bool PreparingBootloader = false;
    bool Malfunction = false;
    int SystemState = 0;
    bool Sleep = false;
    bool AutoVerify = false;
    bool AutoReturn = false;
};

// What the status strip chooses from; Device is the base name of the communicator's device.
struct TStatusInputs {
    bool OffLine = false;
    bool DialogOpen = false;
    bool AppMode = false;
    bool BootMode = false;
    bool InitInProgress = false;
    bool PreparingBootloader = false;
    bool PreparingApplication = false;
    bool UpdateInProgress = false;
    bool Locked = false;
    bool WritingSettings = false;
    QString UpdateHint;  // ActPopupUpdate's hint
    bool PollingEnabled = false;
    bool HasCandidatePort = false;
    int FailedInits = 0;
    QString Device;
};

// The label chosen and the caption and hint it gets (empty: its own).
struct TStripChoice {
    int Label = 0;
    QString Caption;
    QString Hint;
};

// The software-warning blink: the colour the two side panels are painted in and the picture shown.
struct TWarningBlink {
    enum TPicture { wpKeep, wpNone, wpRed, wpBlue };
    struct TStep {
        bool StylerColors = false;  // the styler's own colours instead of Color
        TColor Color = clNone;
        TPicture Picture = wpKeep;
    };

    // One update: Count warnings to display, Changed the model's changed flag, UpdatesOnly when
    // they are just the software and firmware update offers.
    TStep Update(int Count, bool Changed, bool UpdatesOnly, TWarningNotifyType Type, std::uint64_t Now);

    TWarningBlinkState State = wbsColor1;
    std::uint64_t Counter = 0;
};

class TCtlStatusPanel : public QWidget, public IBaseView {
    Q_OBJECT
public:
    // The driver panel is made through the view switcher when there is one.
    explicit TCtlStatusPanel(QWidget* Parent = nullptr);
    ~TCtlStatusPanel() override;

    // First match of the state strip's rules; the unknown label's caption is "UNKNOWN: n".
    static TStripChoice ChooseStateLabel(const TSystemStateInputs& In);
    // First match of the status strip's rules, with the captions and hints set at run time.
    static TStripChoice ChooseStatusLabel(const TStatusInputs& In);
    // The inputs as the program's objects give them now.
    TSystemStateInputs CurrentStateInputs() const;
    TStatusInputs CurrentStatusInputs() const;

    QWidget* MainPanelSwitch() const { return FMainPanelSwitch; }
    QWidget* MainPanelSystemState() const { return FMainPanelSystemState; }
    QWidget* MainPanelStatus() const { return FMainPanelStatus; }
    QWidget* PnlBSwitch() const { return FPnlBSwitch; }
    TAdvPanel* MainAdvPanelStateMain() const { return FMainAdvPanelStateMain; }
    TAdvPanel* MainAdvPanelStateLeft() const { return FMainAdvPanelStateLeft; }
    TAdvPanel* MainAdvPanelStateRight() const { return FMainAdvPanelStateRight; }
    QLabel* StateLabel(int Index) const { return FStateLabels[Index]; }
    QLabel* StatusLabel(int Index) const { return FStatusLabels[Index]; }
    // The label shown now; nullptr before the first refresh.
    QLabel* VisibleStateLabel() const;
    QLabel* VisibleStatusLabel() const;
    QToolButton* SpBOBDTroubleCodesWarning() const { return FSpBOBDTroubleCodesWarning; }
    QToolButton* SpBDiagnosticCodesWarning() const { return FSpBDiagnosticCodesWarning; }
    QLabel* AdvPictureWarnRed() const { return FAdvPictureWarnRed; }
    QLabel* AdvPictureWarnBlue() const { return FAdvPictureWarnBlue; }
    QMenu* PopMnConnection() const { return FPopMnConnection; }
    TCtlDriverPanel* CtlDriverPanel() const { return FCtlDriverPanel; }

    TAdvPanelStyler* PanelStatusStyler() const;
    // To the left, right, main and middle panels, in this order.
    void SetPanelStatusStyler(TAdvPanelStyler* Value);
    TWarningNotifyType WarningNotifyType() const { return FWarningNotifyType; }
    void SetWarningNotifyType(TWarningNotifyType Value) { FWarningNotifyType = Value; }
    const TWarningBlink& WarningBlink() const { return FWarningBlink; }
    // The warnings shown; the controller's when none is set.
    void SetWarnings(TWarnings* Value);

    // The three message handlers and the main tick's duty.
    void UpdateStateLabels();
    void UpdateStatusLabels();
    void UpdateStatusPanelWarnings();
    void CheckErrorsWarning();
    bool FlashingOBDTroublesWarning() const { return FFlashingOBDTroublesWarning; }
    bool FlashingErrorsWarning() const { return FFlashingErrorsWarning; }

    // Clicks: a left click on a warning button acts only on the main instance, the right button
    // clears on every instance.
    void SpBOBDTroubleCodesWarningPress(Qt::MouseButton Button);
    void SpBDiagnosticCodesWarningPress(Qt::MouseButton Button);

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override;
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override { CheckErrorsWarning(); }
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildForm();
    void PreparePanel();
    void OnUpdateState(const TMessageParams&) { UpdateStateLabels(); }
    void OnUpdateStatus(const TMessageParams&) { UpdateStatusLabels(); }
    void OnUpdateStatusWarnings(const TMessageParams&) { UpdateStatusPanelWarnings(); }
    void ShowOnly(QLabel* const* Labels, int Count, int Chosen);
    void PaintWarningPanels(const TWarningBlink::TStep& Step);
    // Picture index for a flashing button (Tag keeps the index shown).
    void FlashButton(QToolButton* Button, bool Flashing, bool Steady, const char* WarningAction,
                     const char* PageAction, const char* PageName);
    void StatusLabelClick(int Label, bool Double);
    TWarnings* Warnings() const;
    bool IsMainInstance() const;

    // The host (the readings panel) may free the content first.
    QPointer<QWidget> FMainPanelSwitch;
    QWidget* FMainPanelSystemState = nullptr;
    TAdvPanel* FMainAdvPanelSwitch = nullptr;
    TAdvPanel* FMainAdvPanelStateLeft = nullptr;
    TAdvPanel* FMainAdvPanelStateMain = nullptr;
    TAdvPanel* FMainAdvPanelStateRight = nullptr;
    QWidget* FPnlBSwitch = nullptr;
    QWidget* FMainPanelStatus = nullptr;
    QLabel* FStateLabels[StateLabelCount] = {};
    QLabel* FStatusLabels[StatusLabelCount] = {};
    QToolButton* FSpBOBDTroubleCodesWarning = nullptr;
    QToolButton* FSpBDiagnosticCodesWarning = nullptr;
    QLabel* FAdvPictureWarnRed = nullptr;
    QLabel* FAdvPictureWarnBlue = nullptr;
    QMenu* FPopMnConnection = nullptr;
    TCtlDriverPanel* FCtlDriverPanel = nullptr;
    QPointer<TWarnings> FWarnings;

    bool FFlashingOBDTroublesWarning = false;
    bool FFlashingErrorsWarning = false;
    std::uint64_t FNextTimeErrorsWarning = 0;
    TWarningNotifyType FWarningNotifyType = wntConstColor;
    TWarningBlink FWarningBlink;
    // The warning panels show their styler's colours (as they do once the styler is set).
    bool FWarningPanelsOnStyler = false;
    bool FSubscribed = false;
    bool FDestroying = false;
};

// The main instance, made by the start-up; nullptr otherwise.
extern TCtlStatusPanel* CtlStatusPanel;
