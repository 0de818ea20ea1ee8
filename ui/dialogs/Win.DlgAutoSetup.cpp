/*
 * Runs the dialog that starts or resumes an Auto-Setup, an Auto-Calibration or both on the
 * controller, follows it while the controller reports it busy, and then offers to close it or
 * close it and show the map or the model. Step changes reach RefreshStep straight from bound Tarvo
 * variables. State changes only set FUpdateInfoRequired, which the main tick in UpdateCyclicValues
 * turns into a RefreshInfo call, next to the ticker animation and the elapsed time. RefreshInfo
 * picks texts and buttons from the work type and the FStarted, FFinished and FCancelled flags, and
 * it ends a started run once the work type is back to zero. Every operation that talks to the
 * controller runs inside Bracket. FinishProcedure clears the timer-thread short exit that Start
 * and Continue set, and FormClose runs it at most once per showing, guarded by FClosed.
 */
#include "Win.DlgAutoSetup.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "W7TaskBarList.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <array>

namespace {

// Serves as both the dialog's object name and the binding category: MakeBindings registers under
// it and FormShow forces that category's binding events.
const QString KCategory = QStringLiteral("DlgAutoSetup");
const QString KCrLf = QStringLiteral("\r\n");
// One ticker step. The back-and-forth cycle traced in UpdateCyclicValues has 16 steps, so one
// sweep out and back takes 16 × 300 = 4800 ms.
constexpr std::uint32_t KTickerStepMs = 300;

// The controller's texts by value; an unlisted value is "Unrecognized ..." with the value.
constexpr std::array<const char*, 10> KAutoSetupStates = {
    "Preparing...",
    "Checking injectors count...",
    "Reducer temperature - WAITING... (>50C.deg)",
    "Checking RPM...",
    "Waiting for idle...",
    "Checking injection system type...",
    "Preparing Auto-Calibration...",
    "(Auto-Calibration phase)",
    "Finished.",
    "Aborted!",
};

// Indexed by the calibration state reading. It is shown alone while the work type is 1, and under
// the Auto-Setup line while work type 4 is in setup state 6 or 7.
constexpr std::array<const char*, 20> KCalibrationStates = {
    "Initializing...",
    "Waiting for complete switch to petrol...",
    "Checking errors...",
    "Checking gas injectors connection...",
    "Reducer temperature - WAITING... (>50C.deg)",
    "Setting idle model point...",
    "Stabilization of time on petrol...",
    "Waiting for stable time on petrol...",
    "Switching to gas...",
    "Waiting for complete switch to gas...",
    "Stabilization of time on gas...",
    "Waiting for stable time on gas...",
    "Making model corrections...",
    "Checking nozzles size...",
    "Checking conditions for next step...",
    "Checking petrol time differences...",
    "Switching to petrol after model modification...",
    "Calibration aborted!",
    "Calibration finished.",
    "Calibration error!",
};

// StatusText never reaches index 0 outside application mode, because a zero there means a
// disconnected device. RefreshInfo reads 1 as finished and 2 as the calibration error, which it
// then explains from the calibration status.
constexpr std::array<const char*, 3> KAutoSetupStatuses = {"Waiting...", "OK", "Error!"};

// RefreshInfo reads 1 as finished and 3 to 6 as the named errors under an "Auto-Calibration
// error." heading. Any other value is shown as a bare red status line.
constexpr std::array<const char*, 7> KCalibrationStatuses = {
    "Waiting...",
    "OK",
    "Error!",
    "Nozzles are too big.",
    "Nozzles are too small.",
    "Gas pressure is too low.",
    "Invalid vacuum value or Valvetronic engine (please check proper option).",
};

// A negative or too-large Value is never used as an index. Outside application mode it reads as a
// disconnected device. Otherwise the value is appended: 12 on the 10-entry setup-state table gives
// "Unrecognized Auto-Setup state (12)".
template <std::size_t N>
QString TableText(const std::array<const char*, N>& Table, int Value, const char* Unrecognized,
                  bool ApplicationMode) {
    if (Value >= 0 && Value < int(N)) {
        return ::Translate(Table[std::size_t(Value)]);
    }
    if (!ApplicationMode) {
        return ::Translate("Device disconnected");
    }
    return ::Translate(Unrecognized) + Format(QStringLiteral(" (%d)"), {Value});
}

// Only a zero status outside application mode raises Disconnected, which RefreshInfo turns into
// blockerClose. An out-of-range status outside application mode gets the same text from TableText
// but leaves the flag false.
template <std::size_t N>
QString StatusText(const std::array<const char*, N>& Table, int Value, const char* Unrecognized,
                   bool ApplicationMode, bool& Disconnected) {
    Disconnected = false;
    if (Value == 0 && !ApplicationMode) {
        Disconnected = true;
        return ::Translate("Device disconnected");
    }
    return TableText(Table, Value, Unrecognized, ApplicationMode);
}

// Reads the value under a TVariable::TSectionLock named for this dialog. A null variable reads as
// 0, which RefreshInfo treats like an idle work type.
int IntOf(TVariable* Variable) {
    TVariable::TSectionLock lock("DlgAutoSetup");
    return Variable ? Variable->IntValue() : 0;
}

// Returns the widget it was given, so each child can be built, named and placed in one initializer
// expression. A child's parent must already be built, and members initialize in declaration order,
// so this works only while parents are declared before their children.
template <class W>
W* Named(W* Widget, const char* Name, int X, int Y, int Width, int Height) {
    Widget->setObjectName(QLatin1String(Name));
    Widget->setGeometry(X, Y, Width, Height);
    return Widget;
}

}  // namespace

// --- texts

QString TDlgAutoSetup::AutoSetupStateText(int Value, bool ApplicationMode) {
    return TableText(KAutoSetupStates, Value, "Unrecognized Auto-Setup state", ApplicationMode);
}

QString TDlgAutoSetup::CalibrationStateText(int Value, bool ApplicationMode) {
    return TableText(KCalibrationStates, Value, "Unrecognized Auto-Calibration state", ApplicationMode);
}

QString TDlgAutoSetup::AutoSetupStatusText(int Value, bool ApplicationMode, bool& Disconnected) {
    return StatusText(KAutoSetupStatuses, Value, "Unrecognized Auto-Setup status", ApplicationMode,
                      Disconnected);
}

QString TDlgAutoSetup::CalibrationStatusText(int Value, bool ApplicationMode, bool& Disconnected) {
    return StatusText(KCalibrationStatuses, Value, "Unrecognized Auto-Calibration status", ApplicationMode,
                      Disconnected);
}

// Turns the raw readings into a step and a maximum for the bar, the step label and the percent.
void TDlgAutoSetup::StepInfo(TAutoSetupType Type, const TStepReadings& R, int& Step, int& Max) {
    switch (Type) {
        case astAutoSetup:
            Max = R.AutoSetupMaxStep;
            Step = R.AutoSetupStep;
            break;
        case astAutoCalibration:
            Max = R.CalibrationMaxStep;
            Step = R.CalibrationStep;
            break;
        // Both phases count toward the total. Example: setup max 6, calibration max 10, setup step
        // 6, setup state 7 and calibration step 3 give Step 9 of Max 16.
        case astAutoSetupWithAutoCalibration:
            Max = R.AutoSetupMaxStep + R.CalibrationMaxStep;
            Step = R.AutoSetupStep;
            // The calibration phase of the setup.
            if (R.AutoSetupState == 6 || R.AutoSetupState == 7) {
                Step += R.CalibrationStep;
            }
            break;
        // Any other type gives step 0 of 1, including astNone and the three continue types, which
        // ActAutoSetupContinueExecute converts before any run starts.
        default:
            Max = 1;
            Step = 0;
            break;
    }
}

// A zero Max returns "0%" before the division can fail. Integer division truncates, so step 9 of
// 16 gives 900 / 16 = 56%.
QString TDlgAutoSetup::PercentText(int Step, int Max) {
    if (Max == 0) {
        return QStringLiteral("0%");
    }
    return Format(QStringLiteral("%d%%"), {Step * 100 / Max});
}

// Minutes do not wrap at the hour: 125400 ms gives "02:05" and 3725000 ms gives "62:05".
QString TDlgAutoSetup::ElapsedText(std::uint32_t Ms) {
    const std::uint32_t seconds = Ms / 1000;
    return Format(QStringLiteral("%.02d:%.02d"), {int(seconds / 60), int(seconds % 60)});
}

// --- creation

TDlgAutoSetup::TDlgAutoSetup(QWidget* Parent)
    : QDialog(Parent),
      PnlDialog(Named(new QFrame(this), "PnlDialog", 0, 0, 460, 270)),
      LblInfo(Named(new QLabel(::Translate("Preparing..."), PnlDialog), "LblInfo", 10, 10, 440, 90)),
      PnlProgress(Named(new QFrame(PnlDialog), "PnlProgress", 10, 104, 440, 56)),
      LblStatus(Named(new QLabel(::Translate("Please wait"), PnlProgress), "LblStatus", 0, 0, 300, 20)),
      PnlTicker(Named(new QFrame(PnlProgress), "PnlTicker", 300, 0, 40, 20)),
      LblTicker(Named(new QLabel(QStringLiteral("..."), PnlTicker), "LblTicker", 0, 0, 12, 20)),
      LblStep(Named(new QLabel(::Translate("Step 1 of X"), PnlProgress), "LblStep", 340, 0, 100, 20)),
      PrBSetupStep(Named(new QProgressBar(PnlProgress), "PrBSetupStep", 0, 26, 440, 22)),
      PnlElapsedTime(Named(new QFrame(PnlDialog), "PnlElapsedTime", 10, 164, 300, 22)),
      LblElapsedTime(
          Named(new QLabel(::Translate("Elapsed time:"), PnlElapsedTime), "LblElapsedTime", 0, 0, 300, 22)),
      PnlPercent(Named(new QFrame(PnlDialog), "PnlPercent", 350, 164, 100, 22)),
      LblPercent(Named(new QLabel(QStringLiteral("0%"), PnlPercent), "LblPercent", 0, 0, 100, 22)),
      BtnClose(Named(new QPushButton(::Translate("Close"), PnlDialog), "BtnClose", 360, 196, 90, 28)),
      BtnCancel(Named(new QPushButton(::Translate("Cancel"), PnlDialog), "BtnCancel", 360, 196, 90, 28)),
      BtBNext(Named(new QPushButton(::Translate("Next"), PnlDialog), "BtBNext", 260, 196, 90, 28)),
      PnlCloseButtons(Named(new QFrame(this), "PnlCloseButtons", 0, 270, 460, 44)),
      BtBCloseShowMap(Named(new QPushButton(::Translate("Close and show Map"), PnlCloseButtons),
                            "BtBCloseShowMap", 10, 8, 215, 28)),
      BtBCloseShowModel(Named(new QPushButton(::Translate("Close and show Model"), PnlCloseButtons),
                              "BtBCloseShowModel", 235, 8, 215, 28)),
      ActAutoSetupStart(new QAction(QStringLiteral("Start"), this)),
      ActAutoSetupContinue(new QAction(QStringLiteral("Continue Auto-Setup"), this)),
      ActAutoSetupCancel(new QAction(QStringLiteral("Cancel"), this)),
      ActAutoSetupClose(new QAction(QStringLiteral("Close"), this)),
      ActAutoSetupFinished(new QAction(QStringLiteral("Finish"), this)),
      TbLSetupStep(new TW7TaskBarList(this)),
      MnuDialog(new QMenuBar(this)),
      MnIDialogClose(MnuDialog->addAction(QStringLiteral("Close"))) {
    setObjectName(KCategory);
    setWindowTitle(::Translate("Auto-Setup"));
    ActAutoSetupStart->setObjectName(QStringLiteral("ActAutoSetupStart"));
    ActAutoSetupContinue->setObjectName(QStringLiteral("ActAutoSetupContinue"));
    ActAutoSetupCancel->setObjectName(QStringLiteral("ActAutoSetupCancel"));
    ActAutoSetupClose->setObjectName(QStringLiteral("ActAutoSetupClose"));
    ActAutoSetupFinished->setObjectName(QStringLiteral("ActAutoSetupFinished"));
    // FTarvo stays null when there is no manager or no such module. MakeBindings, Readings,
    // RefreshInfo and every operation check it before use.
    FTarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    FormCreate();
}

// FormClose returns at once if the dialog was already closed, so destroying an open dialog still
// ends a started run. Unbinding stops the binder from calling RefreshStep on a destroyed dialog.
TDlgAutoSetup::~TDlgAutoSetup() {
    FormClose();
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TDlgAutoSetup::FormCreate() {
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    resize(460, 314);
    QFont bold = LblInfo->font();
    bold.setBold(true);
    bold.setPointSize(12);
    LblInfo->setFont(bold);
    LblInfo->setAlignment(Qt::AlignCenter);
    LblInfo->setWordWrap(true);
    LblTicker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PrBSetupStep->setTextVisible(false);
    QFont nextFont = BtBNext->font();
    nextFont.setBold(true);
    BtBNext->setFont(nextFont);
    // The progress, elapsed-time and percent panels stay hidden until RefreshInfo sees the
    // controller busy.
    BtBNext->hide();
    PnlProgress->hide();
    PnlElapsedTime->hide();
    PnlPercent->hide();

    connect(ActAutoSetupStart, &QAction::triggered, this, [this] { ActAutoSetupStartExecute(); });
    connect(ActAutoSetupContinue, &QAction::triggered, this, [this] { ActAutoSetupContinueExecute(); });
    connect(ActAutoSetupCancel, &QAction::triggered, this, [this] { ActAutoSetupCancelExecute(); });
    connect(ActAutoSetupClose, &QAction::triggered, this, [this] { ActAutoSetupCloseExecute(); });
    connect(ActAutoSetupFinished, &QAction::triggered, this,
            [this] { ActAutoSetupFinishedExecute(nullptr); });
    // The buttons only trigger their actions, so ShowAction, which sets the action and the button
    // together, decides what the user can run.
    connect(BtnCancel, &QPushButton::clicked, ActAutoSetupCancel, &QAction::trigger);
    connect(BtnClose, &QPushButton::clicked, ActAutoSetupClose, &QAction::trigger);
    connect(BtBCloseShowMap, &QPushButton::clicked, this, [this] { BtBCloseShowMapClick(); });
    connect(BtBCloseShowModel, &QPushButton::clicked, this, [this] { BtBCloseShowModelClick(); });
    // Next behaves exactly like "Close and show Model".
    connect(BtBNext, &QPushButton::clicked, this, [this] { BtBCloseShowModelClick(); });
    ShowAction(ActAutoSetupClose, BtnClose, false);

    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnuDialog->setVisible(false);
    MnIDialogClose->setObjectName(QStringLiteral("MnIDialogClose"));
    // The menu bar is hidden, but adding the item to the dialog keeps Esc working. Esc reaches the
    // overridden reject, which clicks whichever button is the current cancel button.
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(MnIDialogClose);
    connect(MnIDialogClose, &QAction::triggered, this, &TDlgAutoSetup::reject);
    // The main window's shortcuts are added only when the switcher is a TViewSwitcher.
    if (auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher)) {
        TVclCommon::AddMainWindowShortCuts(this, switcher->ActionList(), MnuDialog);
    }

    // This is the full height, including the close-buttons panel: 314, so the dialog starts at 460
    // × 270. RefreshInfo restores 314 once a run has finished.
    FOriginalClientHeight = height();
    FCloseButtonType = cbtClose;
    FPreventClose = false;
    PnlCloseButtons->hide();
    // The dialog sizes itself to what it shows: the user does not resize it.
    setFixedSize(width(), FOriginalClientHeight - PnlCloseButtons->height());
    // The width of "..." in the ticker's font. DrawTicker never makes the label narrower than
    // this, and RetranslateUI measures it again.
    FTickerWidth = LblTicker->fontMetrics().horizontalAdvance(LblTicker->text());
    FCancelled = false;
    SetInProgress(false);
    FStarted = false;
    FFinished = false;
    // All flags are false at this point, so this shows only the "Preparing for ..." text. It runs
    // before the bindings exist.
    RefreshInfo();
    MakeBindings();
}

// Without a binder or the Tarvo module, nothing is bound and the dialog changes only through
// direct calls and the cyclic tick.
void TDlgAutoSetup::MakeBindings() {
    if (!Binder || !FTarvo) {
        return;
    }
    TUIStateTarvo* t = FTarvo->UIState();
    const TVariableChangeEvent step = [this](const TVariableChange&) { RefreshStep(); };
    // Each of the four step variables is bound to the bar, the step label and the percent label,
    // and every binding carries the same RefreshStep callback.
    for (TVariable* variable :
         std::initializer_list<TVariable*>{t->FSessionAutoSetupMaxStep, t->FRealAutoSetupStep,
                                           t->FSessionCalibrationMaxStep, t->FRealCalibrationStep}) {
        Binder->BindReadOnly(variable, PrBSetupStep, step, KCategory);
        Binder->BindReadOnly(variable, LblStep, step, KCategory);
        Binder->BindReadOnly(variable, LblPercent, step, KCategory);
    }
    // The state readings only ask for the next cyclic refresh.
    for (TVariable* variable : std::initializer_list<TVariable*>{t->FRealWorkType, t->FRealAutoSetupState,
                                                                 t->FRealCalibrationState}) {
        Binder->BindReadOnly(
            variable, LblStatus, [this](const TVariableChange&) { FUpdateInfoRequired = true; }, KCategory);
    }
}

// Takes a snapshot of the five readings StepInfo needs. All of them stay 0 without the Tarvo
// module.
TDlgAutoSetup::TStepReadings TDlgAutoSetup::Readings() const {
    TStepReadings r;
    if (FTarvo) {
        TUIStateTarvo* t = FTarvo->UIState();
        r.AutoSetupMaxStep = IntOf(t->FSessionAutoSetupMaxStep);
        r.AutoSetupStep = IntOf(t->FRealAutoSetupStep);
        r.AutoSetupState = IntOf(t->FRealAutoSetupState);
        r.CalibrationMaxStep = IntOf(t->FSessionCalibrationMaxStep);
        r.CalibrationStep = IntOf(t->FRealCalibrationStep);
    }
    return r;
}

bool TDlgAutoSetup::ApplicationMode() const {
    return OrvexManager && OrvexManager->IsApplicationModeActive();
}

// The bar's maximum is never negative and its value never exceeds that maximum. The step label and
// the percent use the unclamped numbers.
void TDlgAutoSetup::RefreshStep() {
    int step = 0;
    int max = 0;
    StepInfo(FAutoSetupType, Readings(), step, max);
    const int workType = FTarvo ? IntOf(FTarvo->UIState()->FRealWorkType) : 0;
    PrBSetupStep->setMaximum(std::max(max, 0));
    // Once the run has finished and the controller is idle, the bar is full whatever the step
    // readings say.
    PrBSetupStep->setValue(workType == 0 && FFinished ? PrBSetupStep->maximum()
                                                      : std::min(step, PrBSetupStep->maximum()));
    // The taskbar progress copies the bar after clamping, so both always show the same position.
    TbLSetupStep->SetProgressMax(PrBSetupStep->maximum());
    TbLSetupStep->SetProgressPos(PrBSetupStep->value());
    LblStep->setText(Format(::Translate("Step %d of %d"), {step, max}));
    LblPercent->setText(PercentText(step, max));
}

// --- state

void TDlgAutoSetup::SetInProgress(bool Value) {
    // The running state is kept as a nonzero next-tick time, and the first ticker step is due 300
    // ms from now.
    FTickerNextTime = Value ? TickCount() + KTickerStepMs : 0;
    // Zero means "not in progress": a tick count that lands on it moves one on.
    if (Value && FTickerNextTime == 0) {
        FTickerNextTime = 1;
    }
}

// FInfoRed records the colour choice. Non-red text takes the default palette's colour rather than
// the label's current one, so an earlier red is undone.
void TDlgAutoSetup::SetInfo(const QString& Text, bool Red) {
    LblInfo->setText(Text);
    FInfoRed = Red;
    QPalette palette = LblInfo->palette();
    palette.setColor(QPalette::WindowText,
                     Red ? ColorToQColor(clRed) : QPalette().color(QPalette::WindowText));
    LblInfo->setPalette(palette);
}

// reject clicks the button stored here, as long as it is visible and enabled.
void TDlgAutoSetup::SetCancelButton(QPushButton* Button) {
    FCancelButton = Button;
}

// Visibility and enablement always change together, so a hidden button or action can never be
// triggered.
void TDlgAutoSetup::ShowAction(QAction* Action, QPushButton* Button, bool Show) {
    Action->setVisible(Show);
    Action->setEnabled(Show);
    Button->setVisible(Show);
    Button->setEnabled(Show);
}

// The label grows from the right edge in eighths of the free width. With a 40-pixel panel, a
// 12-pixel "..." and position 4, it is 12 + 28 × 4 / 8 = 26 wide at x 14.
void TDlgAutoSetup::DrawTicker() {
    LblTicker->resize(FTickerWidth + (PnlTicker->width() - FTickerWidth) * FTickerPos / 8,
                      LblTicker->height());
    LblTicker->move(PnlTicker->width() - LblTicker->width(), 0);
}

// This call is skipped entirely while blockerUpdate is set, that is, after offline mode was seen
// and until the next FormShow.
void TDlgAutoSetup::RefreshInfo() {
    if (blockerUpdate) {
        return;
    }
    const bool app = ApplicationMode();
    TUIStateTarvo* t = FTarvo ? FTarvo->UIState() : nullptr;
    const int workType = t ? IntOf(t->FRealWorkType) : 0;
    const int setupState = t ? IntOf(t->FRealAutoSetupState) : 0;
    const int calState = t ? IntOf(t->FRealCalibrationState) : 0;
    const int setupStatus = t ? IntOf(t->FRealAutoSetupStatus) : 0;
    const int calStatus = t ? IntOf(t->FRealCalibrationStatus) : 0;
    const QString autoSetup = ::Translate("Auto-Setup");
    const QString autoCalibration = ::Translate("Auto-Calibration");

    // Any nonzero work type counts as the controller running a procedure.
    if (workType != 0) {
        // A: the controller is busy.
        if (workType != 1 && workType != 2 && workType != 4) {
            LblStatus->setText(::Translate("Unrecognized work type") + QStringLiteral(" (") +
                               (t ? t->FRealWorkType->Formatted() : QString::number(workType)) +
                               QLatin1Char(')'));
            return;
        }
        // A disconnection was recorded earlier, so the dialog closes without asking and the
        // manager is asked to refresh communication.
        if (blockerClose) {
            ActAutoSetupCloseExecute();
            if (OrvexManager) {
                OrvexManager->SetRefreshCommunicationRequired();
            }
            return;
        }
        // Setup states 6 and 7 are the calibration phase of a setup, as in StepInfo.
        const bool calibrationPhase = setupState == 6 || setupState == 7;
        // Work type 2 shows the setup state, or one "Auto-Config" line during its calibration
        // phase. Work type 1 shows the calibration state. Type 4 shows the setup state, with the
        // calibration state under it during that phase.
        if (workType == 2) {
            SetInfo(autoSetup + KCrLf +
                        (calibrationPhase ? ::Translate("Auto-Config in progress...")
                                          : AutoSetupStateText(setupState, app)),
                    false);
            LblStatus->setText(::Translate("Auto-Setup in progress"));
        } else if (workType == 1) {
            SetInfo(autoCalibration + KCrLf + CalibrationStateText(calState, app), false);
            LblStatus->setText(::Translate("Auto-Calibration in progress"));
        } else if (calibrationPhase) {
            SetInfo(autoSetup + KCrLf + AutoSetupStateText(setupState, app) + KCrLf +
                        CalibrationStateText(calState, app),
                    false);
            LblStatus->setText(::Translate("Auto-Calibration in progress"));
        } else {
            SetInfo(autoSetup + KCrLf + AutoSetupStateText(setupState, app), false);
            LblStatus->setText(::Translate("Auto-Setup in progress"));
        }
        // While the controller is busy, Cancel is the only way out and Esc runs it.
        ShowAction(ActAutoSetupCancel, BtnCancel, true);
        SetCancelButton(BtnCancel);
        ShowAction(ActAutoSetupClose, BtnClose, false);
        PnlProgress->show();
        PnlElapsedTime->show();
        PnlPercent->show();
        DrawTicker();
        return;
    }

    // B: normal work.
    bool disconnected = false;
    // Nothing has started yet: the Start action is still pending from FormShow or was refused.
    if (!FStarted && !FFinished && !FCancelled) {
        SetInfo(FAutoSetupType == astAutoCalibration ? ::Translate("Preparing for Auto-Calibration...")
                                                     : ::Translate("Preparing for Auto-Setup..."),
                false);
    } else if (FCancelled) {
        SetInfo(FAutoSetupType == astAutoCalibration ? ::Translate("Auto-Calibration cancelled.")
                                                     : ::Translate("Auto-Setup cancelled."),
                true);
        TbLSetupStep->SetProgressState(psPaused);
    } else if (FAutoSetupType == astAutoSetup || FAutoSetupType == astAutoSetupWithAutoCalibration) {
        // For setup types, status 1 is success. Status 2 is explained from the calibration status.
        // Any other status is shown red on its own, and a zero status outside application mode
        // also counts as a disconnection.
        if (setupStatus == 1) {
            SetInfo(::Translate("Auto-Setup finished.") + KCrLf +
                        ::Translate("Now drive in specific RPM range for collecting map points"),
                    false);
        } else if (setupStatus == 2) {
            SetInfo(::Translate("Auto-Setup calibration error.") + KCrLf +
                        CalibrationStatusText(calStatus, app, disconnected),
                    true);
            TbLSetupStep->SetProgressState(psError);
        } else {
            SetInfo(AutoSetupStatusText(setupStatus, app, disconnected), true);
            TbLSetupStep->SetProgressState(psError);
        }
    } else if (FAutoSetupType == astAutoCalibration) {
        if (calStatus == 1) {
            SetInfo(::Translate("Auto-Calibration finished.") + KCrLf +
                        ::Translate("Now drive in specific RPM range for collecting map points"),
                    false);
        } else if (calStatus >= 3 && calStatus <= 6) {
            SetInfo(::Translate("Auto-Calibration error.") + KCrLf +
                        CalibrationStatusText(calStatus, app, disconnected),
                    true);
            TbLSetupStep->SetProgressState(psError);
        } else {
            SetInfo(CalibrationStatusText(calStatus, app, disconnected), true);
            TbLSetupStep->SetProgressState(psError);
        }
    }
    // A disconnection found here does not close the dialog now. The flag acts in the busy branch
    // above on a later refresh.
    if (disconnected) {
        blockerClose = true;
    }
    // The buttons from the flags as they stand now; the finish step below changes them only at the
    // next refresh.
    if (FFinished || FCancelled) {
        ShowAction(ActAutoSetupClose, BtnClose, true);
        SetCancelButton(BtBNext);
        if (!BtBNext->isDefault()) {
            BtBNext->setFocus();
        }
        BtBNext->setDefault(true);
        ShowAction(ActAutoSetupCancel, BtnCancel, false);
        // The "Close and show Map" and "Close and show Model" buttons appear only after a finished
        // run, and only when the host has not hidden them.
        if (FFinished && !FHideButtonsPanel) {
            setFixedSize(width(), FOriginalClientHeight);
            PnlCloseButtons->show();
        }
    } else {
        ShowAction(ActAutoSetupClose, BtnClose, false);
        ShowAction(ActAutoSetupCancel, BtnCancel, true);
        SetCancelButton(BtnCancel);
    }
    // Next follows the Close button's visibility, so it appears only after a finish or a cancel.
    BtBNext->setVisible(BtnClose->isVisible());
    if (BtBNext->isVisible()) {
        BtBNext->setFocus();
    }
    // With the controller idle, the ticker restarts from its first position and the progress
    // panels are hidden. The elapsed time stays visible with its last value.
    FTickerPos = 0;
    PnlProgress->hide();
    PnlPercent->hide();
    if (FFinished) {
        PrBSetupStep->setValue(PrBSetupStep->maximum());
    }
    // Only the idle branch reaches this point, so a run that was started and is no longer reported
    // busy is finished here.
    if (FStarted) {
        ActAutoSetupFinishedExecute(nullptr);
    }
}

// --- the cyclic update

void TDlgAutoSetup::UpdateCyclicValues() {
    // Called on each main tick. After offline mode is seen, blockerUpdate stops this method and
    // RefreshInfo until FormShow clears it, and the dialog closes without asking because Close
    // first clears the running state.
    if (blockerUpdate) {
        return;
    }
    if (OrvexManager && OrvexManager->IsOffLineModeActive()) {
        blockerUpdate = true;
        ActAutoSetupCloseExecute();
        return;
    }
    if (InProgress()) {
        const std::uint32_t now = TickCount();
        // Position runs 0 up to 8, then 7 down to 0, then 1 up again. The ends are each shown for
        // one step, and the direction flips there.
        if (now >= FTickerNextTime) {
            if (FTickerPosInc) {
                if (FTickerPos >= 8) {
                    FTickerPosInc = false;
                    FTickerPos = 7;
                } else {
                    ++FTickerPos;
                }
            } else if (FTickerPos <= 0) {
                FTickerPosInc = true;
                FTickerPos = 1;
            } else {
                --FTickerPos;
            }
            FTickerNextTime = now + KTickerStepMs;
            // Zero would read as "not in progress", so a sum that wraps to zero is moved on by
            // one.
            if (FTickerNextTime == 0) {
                FTickerNextTime = 1;
            }
            DrawTicker();
        }
        // Unsigned subtraction gives the right duration even if the tick count wrapped once since
        // the start.
        LblElapsedTime->setText(::Translate("Elapsed time:") + QLatin1Char(' ') +
                                ElapsedText(now - FSetupStartTime));
    }
    // State changes from the bindings are handled here, at most once per tick.
    if (FUpdateInfoRequired) {
        FUpdateInfoRequired = false;
        RefreshInfo();
    }
}

// --- the operations

void TDlgAutoSetup::Bracket(const char* Name, const std::function<void()>& Body) {
    // The controller reports which timers it stopped through these two flags. The guard hands the
    // flags back to restore exactly those timers, even when Body returns early.
    bool mainTimer = false;
    bool threadTimer = false;
    TOrvexController* controller = OrvexController;
    const QString name = QString::fromLatin1(Name);
    if (controller) {
        controller->StopTimersHourglass(mainTimer, threadTimer, name);
    }
    const auto restore = qScopeGuard([&] {
        if (controller) {
            controller->RestoreTimersHourglass(mainTimer, threadTimer, name);
        }
    });
    Body();
}

void TDlgAutoSetup::ActAutoSetupStartExecute() {
    // Start needs application mode, no running procedure, a chosen type and the Tarvo module.
    // Otherwise it only beeps.
    if (!ApplicationMode() || InProgress() || FAutoSetupType == astNone || !FTarvo) {
        Common->WarningBeep(QStringLiteral("ActAutoSetupStartExecute"), false);
        return;
    }
    Bracket("ActAutoSetupStartExecute", [this] {
        // The parameters are copied into the module before the configuration is written, so the
        // written configuration includes them.
        FTarvo->AutoCalibrationParams().Assign(FAutoCalibrationParams);
        // Nothing starts on settings the controller did not take.
        const auto failed = [](const char* Step) {
            Common->ErrorMessage(::Translate("Auto-Setup has not been started") + QStringLiteral(": ") +
                                 ::Translate(Step));
        };
        // Each failure returns through the same message with its step named, and leaves the flags
        // and taskbar as they were.
        if (!FTarvo->WriteAllConfigs()) {
            return failed("Writing the configuration failed");
        }
        if (!FTarvo->FReadWriteDiagnostic->Write()) {
            return failed("Writing the car and workshop details failed");
        }
        if (OrvexLogic) {
            OrvexLogic->ForceRefreshUI();
        }
        TTarvoDoAction action;
        switch (FAutoSetupType) {
            case astAutoSetup:
                action = doACT_Tarvo_autoSetup_START;
                break;
            case astAutoCalibration:
                action = doACT_Tarvo_autoCalibration_START;
                break;
            case astAutoSetupWithAutoCalibration:
                action = doACT_Tarvo_autoSetupWithAutoCalibration_START;
                break;
            default:
                return;
        }
        TbLSetupStep->SetProgressState(psNormal);
        TbLSetupStep->SetProgressActive(true);
        // The short exit is set before the start is sent and cleared again only if the controller
        // refuses it. After a successful start, FinishProcedure clears it.
        OrvexManager->SetTimerThreadShortExit(true);
        if (!FTarvo->FDoAction->Execute(action)) {
            OrvexManager->SetTimerThreadShortExit(false);
            TbLSetupStep->SetProgressActive(false);
            return failed("The controller did not accept the start");
        }
        // The elapsed time and the ticker count from this point. FStarted makes a later idle
        // refresh finish the run.
        FCancelled = false;
        SetInProgress(true);
        FSetupStartTime = TickCount();
        FTickerPos = 0;
        FTickerPosInc = true;
        FStarted = true;
        FFinished = false;
        // The first reading is taken only after a short pause, then RefreshInfo shows the state it
        // finds.
        Common->Sleep(100, 50, false);
        FTarvo->GetAllReadings();
        RefreshInfo();
    });
}

void TDlgAutoSetup::ActAutoSetupContinueExecute() {
    // Continue follows a procedure the controller is already running: it sends no start and writes
    // no configuration, it only resumes tracking.
    const bool continueType = FAutoSetupType == astContinueAutoSetup ||
                              FAutoSetupType == astContinueAutoCalibration ||
                              FAutoSetupType == astContinueAutoSetupWithAutoCalibration;
    // Unlike Start, Continue requires the dialog to be in its running state already, as FormShow
    // finds it when it picks Continue.
    if (!ApplicationMode() || !InProgress() || !continueType || !FTarvo) {
        Common->WarningBeep(QStringLiteral("ActAutoSetupContinueExecute"), false);
        return;
    }
    Bracket("ActAutoSetupContinueExecute", [this] {
        // Only the three continue types pass the guard, so the default case is the combined one.
        switch (FAutoSetupType) {
            case astContinueAutoSetup:
                FAutoSetupType = astAutoSetup;
                break;
            case astContinueAutoCalibration:
                FAutoSetupType = astAutoCalibration;
                break;
            default:
                FAutoSetupType = astAutoSetupWithAutoCalibration;
                break;
        }
        if (OrvexLogic) {
            OrvexLogic->ForceRefreshUI();
        }
        TbLSetupStep->SetProgressState(psNormal);
        TbLSetupStep->SetProgressActive(true);
        OrvexManager->SetTimerThreadShortExit(true);
        FCancelled = false;
        SetInProgress(true);
        FSetupStartTime = TickCount();
        FTickerPos = 0;
        FTickerPosInc = true;
        FStarted = true;
        FFinished = false;
        FTarvo->GetAllReadings();
        RefreshInfo();
    });
}

// The result tells FormCloseQuery whether closing may go on. Refused means the call did nothing,
// KeptOpen means the user said no, StopFailed means the controller did not confirm all three
// steps, NothingRunning means the controller was already idle, and Cancelled means the run was
// stopped and finished.
TDlgAutoSetup::TCancelResult TDlgAutoSetup::ActAutoSetupCancelExecute() {
    if (!ApplicationMode() || !InProgress() || !FTarvo) {
        Common->WarningBeep(
            QStringLiteral(
                "ActAutoSetupCancelExecute: (not OrvexManager.IsApplicationModeActive) or (not InProgress)"),
            false);
        return TCancelResult::Refused;
    }
    // For any type other than the three running types, the call beeps and is refused without
    // asking.
    QString question;
    if (FAutoSetupType == astAutoSetup || FAutoSetupType == astAutoSetupWithAutoCalibration) {
        question = ::Translate("Are you sure you want to cancel Auto-Setup procedure?");
    } else if (FAutoSetupType == astAutoCalibration) {
        question = ::Translate("Are you sure you want to cancel Auto-Calibration procedure?");
    } else {
        Common->WarningBeep(QStringLiteral("ActAutoSetupCancelExecute"), false);
        return TCancelResult::Refused;
    }
    // FPreventClose keeps the answer so FormCloseQuery can read it. It is set again below if
    // stopping fails.
    FPreventClose = !Common->YesNoQuestion(question);
    if (FPreventClose) {
        return TCancelResult::KeptOpen;
    }
    // The result stays NothingRunning unless the controller still runs a procedure. In that case
    // the flags are untouched and the next idle refresh finishes the run.
    TCancelResult result = TCancelResult::NothingRunning;
    Bracket("ActAutoSetupCancelExecute", [this, &result] {
        // The readings are refreshed after a short pause, so the stop action matches what the
        // controller runs right now.
        Common->Sleep(100, 50, false);
        FTarvo->GetAllReadings();
        TTarvoDoAction stop;
        if (FTarvo->WorkTypeAutoSetupActive() || FTarvo->WorkTypeAutoSetupWithCalibrationActive()) {
            stop = doACT_Tarvo_autoSetup_STOP;
        } else if (FTarvo->WorkTypeCalibrationActive()) {
            stop = doACT_Tarvo_autoCalibration_STOP;
        } else {
            return;  // the controller runs nothing any more: the next refresh ends the run
        }
        // "Cancelled" only once the controller took all three: otherwise it may still run on gas
        // with its emulators cut, and the user can try again.
        const bool stopped = FTarvo->FDoAction->Execute(stop) &&
                             FTarvo->SwitchFuel(doACT_Tarvo_toPetrolImmediately, false) &&
                             FTarvo->FDoAction->Execute(doACT_Tarvo_setGasEmulatorState, {0xFF});
        if (!stopped) {
            result = TCancelResult::StopFailed;
            FPreventClose = true;
            Common->ErrorMessage(::Translate("The controller did not confirm the end of the procedure") +
                                 QStringLiteral(".") + KCrLf + KCrLf + ::Translate("Please try again."));
            return;
        }
        // After the stop is confirmed, the readings are taken again so FinishProcedure and the
        // next refresh see the controller idle.
        Common->Sleep(100, 50, false);
        FTarvo->GetAllReadings();
        FCancelled = true;
        SetInProgress(false);
        // A non-null sender makes the finish run inside this bracket instead of opening a second
        // one.
        ActAutoSetupFinishedExecute(this);
        result = TCancelResult::Cancelled;
    });
    // The cancelled text and buttons come with the next tick's RefreshInfo.
    if (result == TCancelResult::Cancelled) {
        FUpdateInfoRequired = true;
    }
    return result;
}

void TDlgAutoSetup::ActAutoSetupFinishedExecute(QObject* Sender) {
    // Runs at most once per run: only a started run is finished, and finishing clears FStarted.
    if (!FStarted) {
        return;
    }
    const auto finish = [this] {
        FStarted = false;
        FFinished = true;
        FinishProcedure();
    };
    if (Sender) {
        finish();  // inside the caller's bracket
    } else {
        Bracket("ActAutoSetupFinishedExecute", finish);
    }
}

// Reads the parameters the procedure produced, refreshes the interface and clears the short exit
// that Start or Continue set.
void TDlgAutoSetup::FinishProcedure() {
    SetInProgress(false);
    if (FTarvo) {
        FTarvo->ReadParametersAfterAutoSetup();
    }
    if (OrvexLogic) {
        OrvexLogic->ForceRefreshUI();
    }
    if (OrvexManager) {
        OrvexManager->SetTimerThreadShortExit(false);
    }
}

// The running state is cleared first, so done skips FormCloseQuery and closing never asks the
// cancel question.
void TDlgAutoSetup::ActAutoSetupCloseExecute() {
    SetInProgress(false);
    done(QDialog::Rejected);
}

// FCloseButtonType records which close button was used, and the dialog then closes through the
// common path.
void TDlgAutoSetup::BtBCloseShowMapClick() {
    FCloseButtonType = cbtShowMap;
    ActAutoSetupCloseExecute();
}

void TDlgAutoSetup::BtBCloseShowModelClick() {
    FCloseButtonType = cbtShowModel;
    ActAutoSetupCloseExecute();
}

// --- showing and closing

void TDlgAutoSetup::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TDlgAutoSetup::FormShow() {
    // A new showing may close and update again, which undoes the latches from the last one.
    blockerUpdate = false;
    FClosed = false;
    // After the dialog is on screen.
    if (InProgress()) {
        // The chosen action runs from the event loop after the show has finished. A dialog already
        // in its running state resumes tracking instead of starting.
        QTimer::singleShot(0, this, [this] { ActAutoSetupContinue->trigger(); });
    } else {
        QTimer::singleShot(0, this, [this] { ActAutoSetupStart->trigger(); });
    }
    // FActive keeps the registration with the switcher paired: one activation here and one
    // deactivation in FormClose.
    if (ViewSwitcher && !FActive) {
        FActive = true;
        ViewSwitcher->UpdateActiveView(this, true);
    }
    // Forcing this category's events fills the step display from the current readings without
    // waiting for a change.
    if (Binder) {
        Binder->ForceBindingEvents(KCategory);
    }
}

// Closing is allowed when nothing runs. Otherwise the user is asked to cancel: a user's no or a
// failed stop keeps the dialog open, while a cancel, an already idle controller, or a refusal
// without a prior "no" lets it close.
bool TDlgAutoSetup::FormCloseQuery() {
    if (!InProgress()) {
        return true;
    }
    const TCancelResult result = ActAutoSetupCancelExecute();
    return result != TCancelResult::StopFailed && !FPreventClose;
}

void TDlgAutoSetup::reject() {
    // Esc runs the button that is the cancel button now.
    if (FCancelButton && FCancelButton->isVisible() && FCancelButton->isEnabled()) {
        FCancelButton->click();
        return;
    }
    QDialog::reject();
}

void TDlgAutoSetup::closeEvent(QCloseEvent* Event) {
    // The title bar's close: the same question as Cancel while a procedure runs.
    if (!FClosed && !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    // FormClose runs before the base class closes the dialog, so a started run is finished even
    // when the window is closed from its title bar.
    FormClose();
    // Straight to the base: the reject above would run the cancel button.
    QDialog::done(QDialog::Rejected);
    Event->accept();
}

void TDlgAutoSetup::done(int Result) {
    // Closing while running asks the same question as Cancel. An already closed dialog skips the
    // question.
    if (!FClosed && InProgress() && !FormCloseQuery()) {
        return;
    }
    FormClose();
    QDialog::done(Result);
}

void TDlgAutoSetup::FormClose() {
    // Later calls from done, closeEvent or the destructor return here until FormShow clears the
    // flag.
    if (FClosed) {
        return;
    }
    FClosed = true;
    // A run still marked as started is finished in its own bracket, so the short exit and the
    // parameter read are never left pending.
    if (FStarted) {
        Bracket("FormClose", [this] {
            FStarted = false;
            FinishProcedure();
        });
    }
    // The taskbar progress is switched off on every close path, including a cancel and a refusal.
    TbLSetupStep->SetProgressActive(false);
    if (ViewSwitcher && FActive) {
        FActive = false;
        ViewSwitcher->UpdateActiveView(this, false);
    }
}

// --- view operations

void TDlgAutoSetup::UpdateControlColors() {
    // Without styles the panel keeps its default background.
    if (!Styles) {
        return;
    }
    QPalette palette = PnlDialog->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomDialogColor()));
    PnlDialog->setPalette(palette);
    PnlDialog->setAutoFillBackground(true);
}

// The ticker width is measured again because the text or font may change, and RefreshInfo rebuilds
// the translated texts.
void TDlgAutoSetup::RetranslateUI() {
    FTickerWidth = LblTicker->fontMetrics().horizontalAdvance(LblTicker->text());
    RefreshInfo();
}

void TDlgAutoSetup::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    // The thread options are requested only while the view is active and released when it is not,
    // keyed by this dialog.
    if (ViewActive) {
        OrvexManager->RequestThreadOptions(this, TThreadOptions{optRealVarsAsAcAv});
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}
