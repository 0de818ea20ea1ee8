/*
 * Runs the gas-injector cleaning procedure. The Start/Stop button writes the active variable, and
 * ActiveChanged, bound to it, arms a 100 ms timer. Each timer step either waits or advances the
 * work state machine (starting, running, stopping, idle). While running, a step sends a one-bit
 * emulator mask for the next checked active cylinder and waits the cylinder time; after the last
 * cylinder it sends mask 0, waits the cycle delay and sets the gas valve from a pressure
 * comparison. Finish restores the emulators and the valve and goes idle, and UpdateCyclicValues
 * paints status, cycles, progress and elapsed time from this state.
 */
#include "Win.DlgGasInjClean.h"

#include "AdvStyler.h"
#include "App.Styles.h"
#include "ImageList.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "ResizeHelper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// The images module's picture (the theme's where it has one), drawn when the module is absent.
QIcon ActionPicture(TActionImage Index) {
    return Images ? Images->ActionsLarge()->Icon(Index) : TImages::DrawnActionImage(Index);
}

const QString KCategory = QStringLiteral("DlgGasInjClean");
// Timer period. Step spacing comes from FNextStepTime, so a step runs up to one period after it is
// due.
constexpr int KTimerMs = 100;
constexpr int KSliderStep = 100;

// Each read and write takes the section lock for just that one access.
int IntOf(TVariable* Variable) {
    TVariable::TSectionLock lock("DlgGasInjClean");
    return Variable->IntValue();
}

void SetIntOf(TVariable* Variable, int Value) {
    TVariable::TSectionLock lock("DlgGasInjClean");
    Variable->SetIntValue(Value);
}

QSlider* Slider(QWidget* Parent, const char* Name, int Min, int Max, int Position, const QRect& Bounds) {
    auto* slider = new QSlider(Qt::Horizontal, Parent);
    slider->setObjectName(QLatin1String(Name));
    slider->setRange(Min, Max);
    slider->setSingleStep(KSliderStep);
    slider->setPageStep(KSliderStep);
    slider->setTickInterval(KSliderStep);
    slider->setValue(Position);
    slider->setGeometry(Bounds);
    // A drag lands on the nearest step.
    QObject::connect(slider, &QSlider::valueChanged, slider, [slider](int Value) {
        // Rounds to the nearest multiple of 100: 1249 gives 1200 and 1250 gives 1300. Setting the
        // snapped value emits valueChanged again, which then finds nothing to change, so the
        // recursion stops.
        const int snapped = (Value + KSliderStep / 2) / KSliderStep * KSliderStep;
        if (snapped != Value) {
            slider->setValue(std::clamp(snapped, slider->minimum(), slider->maximum()));
        }
    });
    return slider;
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Bounds) {
    auto* label = new QLabel(Caption, Parent);
    // An empty name leaves the object name unset.
    if (*Name) {
        label->setObjectName(QLatin1String(Name));
    }
    label->setGeometry(Bounds);
    return label;
}

}  // namespace

TDlgGasInjClean::TDlgGasInjClean(TOrvexController* Controller, QObject* ActionList, QWidget* Parent)
    : QDialog(Parent),
      ResizeHelperDlg(new TResizeHelper(this)),
      PnlDialog(new QWidget(this)),
      TrBClearGasInjectorsCyl(nullptr),
      TrBClearGasInjectorsDelay(nullptr),
      LblCylTimeValue(nullptr),
      LblCycleDelayValue(nullptr),
      ChBCleaningCylinder{},
      BtBSetAllCleaningCylinders(nullptr),
      BtBResetAllCleaningCylinders(nullptr),
      SpBStartStopCleaning(nullptr),
      LblStatus(nullptr),
      LblCyclesCount(nullptr),
      LblFluidInfo(nullptr),
      PnlProgress(nullptr),
      LblElapsedTimeCaption(nullptr),
      AdvPrbProgress(nullptr),
      LblProgress(nullptr),
      BtnClose(nullptr),
      MnuDialog(new QMenuBar(this)),
      TimerCleaningGasInjectors(new QTimer(this)),
      FController(Controller) {
    // The main module comes from the manager; without it construction stops with an exception.
    FTarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!FTarvo) {
        throw EProgrammingError(QStringLiteral("DlgGasInjClean: no main module"));
    }
    setObjectName(KCategory);
    setWindowTitle(QStringLiteral("Cleaning gas injectors procedure"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // The form is built before Bind, at the end of the constructor, because the bindings need its
    // controls.
    BuildForm();

    // The menu only carries short-cuts: Esc and the main window's actions while the dialog is modal.
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnuDialog->setVisible(false);
    QAction* close = MnuDialog->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("MnIDialogClose"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(close);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    TVclCommon::AddMainWindowShortCuts(this, ActionList, MnuDialog);
    TimerCleaningGasInjectors->setObjectName(QStringLiteral("TimerCleaningGasInjectors"));
    TimerCleaningGasInjectors->setInterval(KTimerMs);
    // Each timeout runs one step of the procedure.
    connect(TimerCleaningGasInjectors, &QTimer::timeout, this, [this] { TimerCleaningGasInjectorsTimer(); });
    Bind();
}

TDlgGasInjClean::~TDlgGasInjClean() {
    // Stopped first, so no step runs while bindings and widgets are being removed.
    TimerCleaningGasInjectors->stop();
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TDlgGasInjClean::BuildForm() {
    resize(520, 356);
    // The layout to scale is the one complete at the first show, not the first polish's.
    ResizeHelperDlg->setObjectName(QStringLiteral("ResizeHelperDlg"));
    // With automatic form creation off, the helper scales nothing until showEvent hands it the
    // dialog.
    ResizeHelperDlg->SetAutoFormCreate(false);
    ResizeHelperDlg->OnAfterResize = [](QObject*) {
        if (CommonUi) {
            CommonUi->ResizeControlOverlays();
        }
    };
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    PnlDialog->setAutoFillBackground(true);
    PnlDialog->setGeometry(rect());
    auto* group = new QGroupBox(
        QStringLiteral("Cleaning gas injectors procedure (requires additional cleaning fluid)"), PnlDialog);
    group->setObjectName(QStringLiteral("GrBCleaningGasInjectors"));
    group->setGeometry(8, 8, 504, 300);

    Label(group, "LblCylTime", QStringLiteral("Delay between cylinders"), QRect(8, 22, 180, 20));
    // These are starting positions only; the bindings replace them with the variables' values.
    TrBClearGasInjectorsCyl =
        Slider(group, "TrBClearGasInjectorsCyl", 300, 3000, 300, QRect(190, 22, 200, 22));
    LblCylTimeValue = Label(group, "LblCylTimeValue", QString(), QRect(396, 22, 100, 20));
    Label(group, "LblCycleDelay", QStringLiteral("Delay between cycles"), QRect(8, 50, 180, 20));
    TrBClearGasInjectorsDelay =
        Slider(group, "TrBClearGasInjectorsDelay", 1000, 40000, 9000, QRect(190, 50, 200, 22));
    LblCycleDelayValue = Label(group, "LblCycleDelayValue", QString(), QRect(396, 50, 100, 20));

    for (int n = 1; n <= 8; ++n) {
        auto* box = new QCheckBox(QString::number(n), group);
        box->setObjectName(QStringLiteral("ChBCleaningCylinder%1").arg(n));
        // Tag holds the cylinder's bit, the same bit the emulator mask uses: cylinder 3 gives 4.
        box->setProperty("Tag", 1 << (n - 1));
        box->setGeometry(8 + (n - 1) * 44, 84, 42, 22);
        ChBCleaningCylinder[n - 1] = box;
    }
    BtBSetAllCleaningCylinders = new QToolButton(group);
    BtBSetAllCleaningCylinders->setObjectName(QStringLiteral("BtBSetAllCleaningCylinders"));
    BtBSetAllCleaningCylinders->setGeometry(364, 82, 28, 26);
    // The program's own pictures: a desktop without an icon theme has none to give.
    BtBSetAllCleaningCylinders->setIcon(ActionPicture(aiCheckAll));
    BtBSetAllCleaningCylinders->setToolTip(QStringLiteral("Check all"));
    BtBResetAllCleaningCylinders = new QToolButton(group);
    BtBResetAllCleaningCylinders->setObjectName(QStringLiteral("BtBResetAllCleaningCylinders"));
    BtBResetAllCleaningCylinders->setGeometry(396, 82, 28, 26);
    BtBResetAllCleaningCylinders->setIcon(ActionPicture(aiUncheckAll));
    BtBResetAllCleaningCylinders->setToolTip(QStringLiteral("Uncheck all"));
    // Checks or unchecks all eight boxes, hidden ones included; Selected still ignores inactive
    // cylinders.
    const auto checkAll = [this](bool Checked) {
        for (QCheckBox* box : ChBCleaningCylinder) {
            box->setChecked(Checked);
        }
    };
    connect(BtBSetAllCleaningCylinders, &QToolButton::clicked, this, [checkAll] { checkAll(true); });
    connect(BtBResetAllCleaningCylinders, &QToolButton::clicked, this, [checkAll] { checkAll(false); });

    SpBStartStopCleaning = new QPushButton(QStringLiteral("Start"), group);
    SpBStartStopCleaning->setObjectName(QStringLiteral("SpBStartStopCleaning"));
    // The button is checkable: a click flips the check first, and SpBStartStopCleaningClick reads
    // the flipped state as the wish.
    SpBStartStopCleaning->setCheckable(true);
    SpBStartStopCleaning->setGeometry(8, 118, 120, 32);
    connect(SpBStartStopCleaning, &QPushButton::clicked, this, [this] { SpBStartStopCleaningClick(); });

    LblStatus = Label(group, "LblStatus", QString(), QRect(140, 118, 356, 20));
    LblCyclesCount = Label(group, "LblCyclesCount", QString(), QRect(140, 140, 356, 20));
    LblFluidInfo = Label(group, "LblFluidInfo", QStringLiteral("Additional cleaning fluid required"),
                         QRect(8, 164, 488, 20));
    PnlProgress = new QWidget(group);
    PnlProgress->setObjectName(QStringLiteral("PnlProgress"));
    PnlProgress->setGeometry(8, 192, 488, 96);
    LblElapsedTimeCaption =
        Label(PnlProgress, "LblElapsedTimeCaption", QStringLiteral("Elapsed time:"), QRect(0, 0, 300, 20));
    AdvPrbProgress = new QProgressBar(PnlProgress);
    AdvPrbProgress->setObjectName(QStringLiteral("AdvPrbProgress"));
    AdvPrbProgress->setRange(0, 100);
    AdvPrbProgress->setValue(0);
    AdvPrbProgress->setTextVisible(false);
    AdvPrbProgress->setGeometry(0, 26, 420, 22);
    LblProgress = Label(PnlProgress, "LblProgress", QStringLiteral("(0%)"), QRect(426, 26, 62, 22));

    BtnClose = new QPushButton(QStringLiteral("Close"), PnlDialog);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(412, 316, 100, 30);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TDlgGasInjClean::Bind() {
    if (!Binder) {
        return;
    }
    TUIStateTarvo* ui = FTarvo->UIState();
    const std::pair<TVariable*, std::pair<QSlider*, QLabel*>> sliders[] = {
        {ui->FLocalCleaningGasInjCylTime, {TrBClearGasInjectorsCyl, LblCylTimeValue}},
        {ui->FLocalCleaningGasInjCycleDelay, {TrBClearGasInjectorsDelay, LblCycleDelayValue}}};
    // Each slider writes its variable, and its label shows the variable's formatted value followed
    // by its unit in brackets.
    for (const auto& [variable, controls] : sliders) {
        Binder->Bind(variable, controls.first, QStringLiteral("Position"), {boReadWrite, boIntValue},
                     QStringLiteral("OnChange"), KCategory);
        QLabel* label = controls.second;
        Binder->BindReadOnly(
            variable, label,
            [label](const TVariableChange& Change) {
                label->setText(Format(QStringLiteral("%s [%s]"),
                                      {Change.Variable->Formatted(), Change.Variable->VarUnit()}));
            },
            KCategory);
    }
    // The hidden helper: exactly the check boxes of active cylinders are shown.
    auto* helper = new QLabel(this);
    helper->setObjectName(QStringLiteral("LblCleaningCylindersCount"));
    helper->hide();
    // The hidden label is only something to bind to. A change of the cylinder count shows the
    // boxes of active cylinders and hides the others.
    Binder->BindReadOnly(
        ui->FConfigCylindersCount, helper,
        [this](const TVariableChange&) {
            for (int n = 1; n <= 8; ++n) {
                ChBCleaningCylinder[n - 1]->setVisible(OrvexLogic && OrvexLogic->IsActiveCylinder(n));
            }
        },
        KCategory);
    // The button's check follows the variable, so a start that is refused or undone elsewhere
    // leaves it unchecked.
    Binder->BindReadOnly(
        ui->FLocalActiveCleaningGasInjectors, SpBStartStopCleaning,
        [this](const TVariableChange& Change) {
            SpBStartStopCleaning->setChecked(Change.Variable->IntValue() != 0);
        },
        KCategory);
    Binder->BindReadOnly(
        ui->FLocalActiveCleaningGasInjectors, PnlDialog,
        [this](const TVariableChange& Change) { ActiveChanged(Change); }, KCategory);
}

// --- state

bool TDlgGasInjClean::Active() const {
    return IntOf(FTarvo->UIState()->FLocalActiveCleaningGasInjectors) != 0;
}

bool TDlgGasInjClean::Authorized() const {
    return OrvexLogic && OrvexLogic->AuthorizedAction();
}

int TDlgGasInjClean::WorkState() const {
    return IntOf(FTarvo->UIState()->FLocalCleaningGasInjWorkState);
}

void TDlgGasInjClean::SetWorkState(int Value) {
    SetIntOf(FTarvo->UIState()->FLocalCleaningGasInjWorkState, Value);
}

bool TDlgGasInjClean::TimerActive() const {
    return TimerCleaningGasInjectors->isActive();
}

// A cylinder outside 1 .. 8, unchecked, inactive, or checked while OrvexLogic is absent is not
// selected.
bool TDlgGasInjClean::Selected(int Number) const {
    return Number >= 1 && Number <= 8 && ChBCleaningCylinder[Number - 1]->isChecked() && OrvexLogic &&
           OrvexLogic->IsActiveCylinder(Number);
}

// --- Algorithms A and B

void TDlgGasInjClean::SpBStartStopCleaningClick() {
    // Both refusals below put the button back to the variable's state, undoing the click's toggle.
    const bool wanted = SpBStartStopCleaning->isChecked();
    if (!Authorized()) {
        SpBStartStopCleaning->setChecked(Active());
        if (Common) {
            Common->WarningBeep(QStringLiteral("SpBStartStopCleaningClick"), false);
        }
        return;
    }
    bool onGas = false;
    {
        TVariable::TSectionLock lock("DlgGasInjClean");
        onGas = FTarvo->SystemStateWorkingOnGas();
    }
    // Stopping is always allowed: a procedure that runs on must be stoppable whatever the fuel.
    if (wanted && !onGas) {
        SpBStartStopCleaning->setChecked(Active());
        if (Common) {
            Common->WarningMessage(::Translate("This mechanism requires working on gas"));
        }
        return;
    }
    // This write is the only effect here; ActiveChanged, bound to the variable, starts or stops
    // the procedure.
    SetIntOf(FTarvo->UIState()->FLocalActiveCleaningGasInjectors, wanted ? 1 : 0);
}

void TDlgGasInjClean::ActiveChanged(const TVariableChange& Change) {
    bool on = Change.Variable->IntValue() != 0;
    // A start without authorization is written back to 0, so the variable does not stay on while
    // unauthorized.
    if (on && !Authorized()) {
        SetIntOf(Change.Variable, 0);
        on = false;
    }
    if (on) {
        // Starting resets the cylinder number and all timing; the timer's first step completes the
        // start.
        SetWorkState(wsStarting);
        SetIntOf(FTarvo->UIState()->FLocalCleaningGasInjNumber, 0);
        TimerCleaningGasInjectors->start();
        FStartTime = TickCount64();
        FCycleDelayStart.reset();
        FCylStartTime.reset();
        FFinishOwed = false;
        SpBStartStopCleaning->setText(::Translate("Stop"));
    } else {
        // The idle state stays idle: only a running procedure is stopped.
        if (WorkState() != wsIdle) {
            // Stopping only marks the state; the next timer step calls Finish.
            SetWorkState(wsStopping);
        }
        SpBStartStopCleaning->setText(::Translate("Start"));
    }
    // Clearing the due time lets the next timer step act at once.
    FNextStepTime.reset();
}

// --- Algorithms C and D

void TDlgGasInjClean::SendEmulatorMask(std::uint8_t Mask) {
    // Bit n - 1 of the mask stands for cylinder n; 0 sets no bit.
    FTarvo->FDoAction->Execute(doACT_Tarvo_setGasEmulatorState, {Mask});
}

void TDlgGasInjClean::TimerCleaningGasInjectorsTimer() {
    // Lost authorization stops the timer and clears the active flag at once, without calling
    // Finish.
    if (!Authorized()) {
        TimerCleaningGasInjectors->stop();
        SetIntOf(FTarvo->UIState()->FLocalActiveCleaningGasInjectors, 0);
        // Left masked: the finish is owed until the right to act returns.
        FFinishOwed = WorkState() != wsIdle;
        if (Common) {
            Common->WarningBeep(QStringLiteral("TimerCleaningGasInjectorsTimer"), false);
        }
        return;
    }
    const std::uint64_t now = TickCount64();
    // The step is not due yet.
    if (FNextStepTime && now < *FNextStepTime) {
        return;
    }
    FNextStepTime.reset();
    // A set cycle-delay start means the period that just ended was a cycle delay, so one full
    // cycle is counted.
    if (FCycleDelayStart) {
        ++FCycleCount;
    }
    const QString caller = QStringLiteral("TimerCleaningGasInjectorsTimer");
    bool mainTimer = false;
    bool threadTimer = false;
    if (FController) {
        // The controller's timers are held during the step, and the scope guard restores them on
        // every way out of this function.
        FController->StopTimers(mainTimer, threadTimer, caller);
    }
    auto restore = qScopeGuard([&] {
        if (FController) {
            FController->RestoreTimers(mainTimer, threadTimer, caller);
        }
    });
    FCycleDelayStart.reset();
    TUIStateTarvo* ui = FTarvo->UIState();
    switch (WorkState()) {
        case wsStarting: {
            // The start step resets the counters, sends mask 0 and records the system pressure for
            // the comparison after each cycle.
            FCycleCount = 0;
            SetIntOf(ui->FLocalCleaningGasInjNumber, 0);
            SendEmulatorMask(0);
            SetWorkState(wsRunning);
            TVariable::TSectionLock lock("DlgGasInjClean");
            FStartPsys = ui->FRealPsys->DoubleValue();
            break;
        }
        case wsStopping:
            Finish();
            break;
        case wsRunning: {
            int number = IntOf(ui->FLocalCleaningGasInjNumber);
            // The next checked active cylinder after the current one, up to and with cylinder 8.
            do {
                ++number;
            } while (number <= 8 && !Selected(number));
            const bool found = number <= 8;
            if (!found) {
                number = 0;
            }
            SetIntOf(ui->FLocalCleaningGasInjNumber, number);
            std::uint8_t mask = 0;
            if (found) {
                FNextStepTime = now + std::uint64_t(IntOf(ui->FLocalCleaningGasInjCylTime));
                FCylStartTime = now;
                mask = static_cast<std::uint8_t>(1 << (number - 1));
            } else {
                FNextStepTime = now + std::uint64_t(IntOf(ui->FLocalCleaningGasInjCycleDelay));
                FCycleDelayStart = now;
                double psys = 0;
                {
                    TVariable::TSectionLock lock("DlgGasInjClean");
                    psys = ui->FRealPsys->DoubleValue();
                }
                // A pressure that cannot be compared counts as dropped: the valve closes.
                const bool dropped = !(psys >= FStartPsys - KPsysDrop);
                if (FController) {
                    // The valve gets false when the pressure fell more than KPsysDrop below the
                    // start pressure, and true otherwise.
                    FController->SetGasValveState(!dropped);
                }
            }
            SendEmulatorMask(mask);
            break;
        }
        default:
            break;
    }
}

void TDlgGasInjClean::Finish() {
    FFinishOwed = false;
    if (FController) {
        // All emulators are set back to true, and the valve is set from whether the system state
        // differs from SS_RUN_GAS; without a controller, only the work state and the timer change.
        FController->SetAllGasEmulatorState(true);
        int state = 0;
        {
            TVariable::TSectionLock lock("DlgGasInjClean");
            state = FTarvo->UIState()->FRealSystemState->IntValue();
        }
        FController->SetGasValveState(state != SS_RUN_GAS);
    }
    SetWorkState(wsIdle);
    TimerCleaningGasInjectors->stop();
}

// --- Algorithms E

int TDlgGasInjClean::Progress(std::uint64_t Now) const {
    // Progress is measured per cycle: the selected cylinders' times plus the cycle delay make up
    // the whole.
    if (WorkState() != wsRunning) {
        return 0;
    }
    TUIStateTarvo* ui = FTarvo->UIState();
    const int current = IntOf(ui->FLocalCleaningGasInjNumber);
    int count = 0;
    int below = 0;
    for (int n = 1; n <= 8; ++n) {
        if (Selected(n)) {
            ++count;
            // below counts the selected cylinders numbered lower than the current one.
            below += n < current ? 1 : 0;
        }
    }
    if (count == 0) {
        return 0;
    }
    const double cylTime = IntOf(ui->FLocalCleaningGasInjCylTime);
    const double cycle = count * cylTime;
    double done = 0;
    double whole = 0;
    if (FCycleDelayStart) {
        // Example: 4 selected, cylinder time 300 and delay 9000 give a whole of 1200 + 9000 =
        // 10200. At 4500 ms into the delay, done is 5700, so 56%.
        done = cycle + double(Now - *FCycleDelayStart);
        whole = cycle + (FNextStepTime ? double(*FNextStepTime) - double(*FCycleDelayStart) : 0);
    } else {
        // Same settings, at the third selected cylinder (two below) and 150 ms in: done is 2 * 300
        // + 150 = 750 of 10200, so 7%.
        done = below * cylTime + (FCylStartTime ? double(Now - *FCylStartTime) : 0);
        whole = IntOf(ui->FLocalCleaningGasInjCycleDelay) + cycle;
    }
    // A zero whole would divide by zero, so it reports 0.
    if (whole <= 0) {
        return 0;
    }
    return int(std::clamp<std::int64_t>(Round(done / whole * 100), 0, 100));
}

QString TDlgGasInjClean::StatusText(std::uint64_t Now) const {
    if (!Active()) {
        return ::Translate("Idle");
    }
    const int number = IntOf(FTarvo->UIState()->FLocalCleaningGasInjNumber);
    // Number 0, between cycles, or an inactive cylinder shows "Waiting:".
    QString text = number >= 1 && number <= 8 && OrvexLogic && OrvexLogic->IsActiveCylinder(number)
                       ? Format(QStringLiteral("%s: %d"), {::Translate("Current cylinder"), number})
                       : ::Translate("Waiting") + QStringLiteral(":");
    // The remaining wait is shown in seconds with one decimal: 2300 ms left gives "2.3".
    if (FNextStepTime && Now < *FNextStepTime) {
        text += QStringLiteral("   ") + Format(QStringLiteral("%.1f %s"),
                                               {double(*FNextStepTime - Now) / 1000.0, ::Translate("sec")});
    }
    return text;
}

void TDlgGasInjClean::UpdateCyclicValues() {
    const std::uint64_t now = TickCount64();
    // The right to act is back after a stop caused by its loss: the emulators and the valve go back.
    if (FFinishOwed && Authorized()) {
        Finish();
    }
    const bool on = Active();
    LblStatus->setText(Format(QStringLiteral("%s: %s"), {::Translate("Status"), StatusText(now)}));
    LblCyclesCount->setText(Format(QStringLiteral("%s: %d"), {::Translate("Cycles count"), FCycleCount}));
    if (on) {
        const int progress = Progress(now);
        AdvPrbProgress->setValue(progress);
        LblProgress->setText(Format(QStringLiteral("(%d %%)"), {progress}));
        // Elapsed time is measured from the start tick, with both ticks cut to 32 bits; without a
        // start tick it is measured from now.
        LblElapsedTimeCaption->setText(
            ::Translate("Elapsed time:") + QStringLiteral(" ") +
            TCommon::FormatElapsedTime(static_cast<std::uint32_t>(FStartTime.value_or(now)),
                                       static_cast<std::uint32_t>(now)));
    } else {
        AdvPrbProgress->setValue(0);
        LblProgress->setText(QStringLiteral("0%"));
        LblElapsedTimeCaption->setText(::Translate("Elapsed time:"));
    }
}

void TDlgGasInjClean::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    QPalette palette = PnlDialog->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomDialogColor()));
    PnlDialog->setPalette(palette);
}

// --- showing and closing

void TDlgGasInjClean::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // The resize helper gets its target once, at the first show, when the layout is complete.
    if (!ResizeHelperDlg->Target()) {
        ResizeHelperDlg->SetTarget(this);
    }
    // Every show starts with all eight boxes checked.
    for (QCheckBox* box : ChBCleaningCylinder) {
        box->setChecked(true);
    }
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, true);
    }
    UpdateGUIToHardware();
    if (Binder) {
        Binder->ForceBindingEvents(KCategory);
    }
}

bool TDlgGasInjClean::FormCloseQuery() {
    // With nothing to cancel or no way to ask, the close goes ahead.
    if (!Active() || !Common) {
        return true;
    }
    return Common->YesNoQuestion(::Translate("Cleaning gas injectors procedure is active") +
                                 QStringLiteral("\r\n\r\n") +
                                 ::Translate("Do you want to cancel it and close window?"));
}

void TDlgGasInjClean::closeEvent(QCloseEvent* Event) {
    if (!FormCloseQuery()) {
        // A "No" keeps the dialog open.
        Event->ignore();
        return;
    }
    // Asked once: the rejection that follows does not ask again.
    FClosed = true;
    QDialog::closeEvent(Event);
}

void TDlgGasInjClean::reject() {
    // Esc reaches this point directly and asks here; a close already asked in closeEvent is not
    // asked again.
    if (!FClosed && !FormCloseQuery()) {
        return;
    }
    QDialog::reject();
}

void TDlgGasInjClean::done(int Result) {
    FClosed = true;
    // Closing while active clears the flag and finishes at once, so the emulators and the valve
    // are restored before the dialog goes.
    if (Active()) {
        SetIntOf(FTarvo->UIState()->FLocalActiveCleaningGasInjectors, 0);
        Finish();
    }
    // The timer is stopped in every case, also when already idle.
    TimerCleaningGasInjectors->stop();
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, false);
    }
    QDialog::done(Result);
}
