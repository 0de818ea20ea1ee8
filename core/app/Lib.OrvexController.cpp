/*
 * Runs the main-thread side of the link to a gas ECU. A single tick timer drives start-up and then
 * the regular tick, which reads the manager's and logic's flags once and updates the recorder,
 * bindings, views and after-connect questions. The constructor installs callbacks in TOrvexManager
 * and the port finder and subscribes to the message queue; the destructor clears those callbacks
 * again. Connecting, changing port, going OFF-LINE and switching language stop both the main tick
 * and the polling thread, then restore them through scope guards. FTimerMainSemaphore lets only
 * one modal question from the tick be open at a time, because nested ticks keep running while it
 * is shown.
 */
#include "Lib.OrvexController.h"

#include "App.Preferences.h"
#include "Lib.BaseModule.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.Logging.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Updater.h"
#include "Lib.VclCommonCore.h"
#include "Modules.Boot.Module.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

// Global pointer set by the first controller constructed; only that same instance clears it in its
// destructor.
TOrvexController* OrvexController = nullptr;

namespace {
// The first tick after ProgramInit waits 100 ms. TimerMainProgramStart then sets the regular 50 ms
// interval.
constexpr int KFirstTickMs = 100;
constexpr int KTickMs = 50;
// More failed connects than this, with no mode reached, switch to OFF-LINE.
constexpr int KMaxFailedConnects = 5;
// The beep that helps collecting map points sounds at most this often.
constexpr int KRpmMapBeepMs = 500;
}  // namespace

// Wires the controller into the manager, port finder and queue. Every callback installed here
// captures this, which is why the destructor nulls them.
TOrvexController::TOrvexController(TOrvexManager* AManager, TOrvexLogic* ALogic, TBinder* ABinder,
                                   TPortFinder* AFinder, TConfig* AConfig, TMessageQueue* AQueue,
                                   QObject* AOwner)
    : QObject(AOwner),
      TimerMain(new QTimer(this)),
      TimerRpmMapBeep(new QTimer(this)),
      FManager(AManager),
      FLogic(ALogic),
      FBinder(ABinder),
      FConfig(AConfig),
      FQueue(AQueue) {
    setObjectName(QStringLiteral("OrvexController"));
    // Starts as unlocked. MarkGasEcuOffline therefore keeps the data for OFF-LINE work unless the
    // flag or FOnIsDeviceUnlocked says otherwise.
    FUIFlags[uiDeviceUnlocked] = true;
    // A second controller leaves the global pointing at the first.
    if (!OrvexController) {
        OrvexController = this;
    }
    TimerMain->setInterval(KTickMs);
    // One timer serves both phases: after ProgramInit sets FFirstTick, the first timeout runs the
    // start-up handler and each later one runs the regular tick.
    connect(TimerMain, &QTimer::timeout, this, [this] {
        if (FFirstTick) {
            TimerMainProgramStart();
        } else {
            TimerMainTimer();
        }
    });
    TimerRpmMapBeep->setInterval(KRpmMapBeepMs);
    connect(TimerRpmMapBeep, &QTimer::timeout, this, [this] { TimerRpmMapBeepTimer(); });
    // Seeds the atomic copy before the first tick; a missing config reads as false. TimerMainTimer
    // refreshes it every tick.
    FClearInvalidGasMapWanted.store(FConfig && FConfig->Preferences()->ClearInvalidGasMap());
    // The destructor removes an equal (object, method) pair, so both calls must name the same
    // handler.
    FManager->AddAfterAutoSaveHandler(
        TAfterAutoSaveEvent(this, &TOrvexController::ClearInvalidGasMapAfterAutoSave));
    // The manager calls back through these three hooks; they are reset to nullptr in the
    // destructor so it never calls into a destroyed controller.
    FManager->FOnCheckTimerEnabled = [this] { return IsMainTimerEnabled(); };
    FManager->FInternalClearFastBaudRateBlockers = [this] { ClearFastBaudRateBlockers(); };
    FManager->FOnChangeMainPort = [this] { BeforeChangePort(); };
    SetPortFinder(AFinder);
    if (FQueue) {
        // Watched handlers: dropped with the controller.
        FQueue->Subscribe(QStringLiteral("CONTROLLER_UPDATE"), true,
                          TMessageHandler(this, &TOrvexController::MessageControllerUpdate));
        FQueue->Subscribe(QStringLiteral("THREAD_OPTIONS_CHANGED"), false,
                          TMessageHandler(this, &TOrvexController::MessageThreadOptionsChanged));
        FQueue->Subscribe(QStringLiteral("HARDWARE_RESTARTED"), false,
                          TMessageHandler(this, &TOrvexController::MessageHardwareRestarted));
    }
}

// The handlers are virtual: the form part's versions run once it is made.
void TOrvexController::MessageControllerUpdate(const TMessageParams&) {
    OnUpdateController();
}

void TOrvexController::MessageThreadOptionsChanged(const TMessageParams&) {
    ThreadOptionsChanged();
}

void TOrvexController::MessageHardwareRestarted(const TMessageParams&) {
    HardwareResetDetected();
}

// The old finder's callback is cleared only when the finder actually changes. Passing the same
// finder again just reinstalls it, and passing nullptr leaves no callback anywhere.
void TOrvexController::SetPortFinder(TPortFinder* AFinder) {
    if (FPortFinder && FPortFinder != AFinder) {
        FPortFinder->FOnChangeGasEcuPort = nullptr;
    }
    FPortFinder = AFinder;
    if (FPortFinder) {
        // Acts only when the sender is a TComDeviceAction with a comm port; the port change then
        // uses that port's communicator and name.
        FPortFinder->FOnChangeGasEcuPort = [this](QObject* Sender) {
            auto* action = dynamic_cast<TComDeviceAction*>(Sender);
            if (action && action->CommPort) {
                ActGasEcuChangePortExecute(action->CommPort->Communicator(), action->CommPort->PortName());
            }
        };
    }
}

// Undoes the constructor's wiring. The tick is stopped first so no timeout runs into a
// half-torn-down controller.
TOrvexController::~TOrvexController() {
    TimerMain->stop();
    if (FManager) {
        FManager->RemoveAfterAutoSaveHandler(
            TAfterAutoSaveEvent(this, &TOrvexController::ClearInvalidGasMapAfterAutoSave));
        FManager->FOnCheckTimerEnabled = nullptr;
        FManager->FInternalClearFastBaudRateBlockers = nullptr;
        FManager->FOnChangeMainPort = nullptr;
    }
    if (FPortFinder) {
        FPortFinder->FOnChangeGasEcuPort = nullptr;
    }
    if (OrvexController == this) {
        OrvexController = nullptr;
    }
}

// --- timers

void TOrvexController::TimerMainStart() {
    TimerMain->start();
}

void TOrvexController::TimerMainStop() {
    TimerMain->stop();
}

// Enables the thread before clearing skip-execute. TimerThreadStop does the reverse: it sets skip
// first, then disables.
void TOrvexController::TimerThreadStart() {
    FManager->SetTimerThreadEnabled(true);
    FManager->SetTimerThreadSkipExecute(false);
}

void TOrvexController::TimerThreadStop() {
    FManager->SetTimerThreadSkipExecute(true);
    FManager->SetTimerThreadEnabled(false);
}

bool TOrvexController::IsMainTimerEnabled() const {
    return TimerMain->isActive();
}

// Records whether the tick was running so RestoreTimerMain can return it to that state.
void TOrvexController::StopTimerMain(bool& bMainTimer, const QString&) {
    bMainTimer = IsMainTimerEnabled();
    TimerMainStop();
}

void TOrvexController::StopTimerThread(bool& bThreadTimer, const QString&) {
    bThreadTimer = FManager->GetTimerThreadEnabled();
    TimerThreadStop();
}

// The thread stops before the main tick, and RestoreTimers restarts it after the main tick. Along
// these paths the polling thread only runs while the main tick does.
void TOrvexController::StopTimers(bool& bMainTimer, bool& bThreadTimer, const QString& sender) {
    StopTimerThread(bThreadTimer, sender);
    StopTimerMain(bMainTimer, sender);
}

void TOrvexController::RestoreTimerMain(bool bMainTimer, const QString&) {
    if (bMainTimer) {
        TimerMainStart();
    } else {
        TimerMainStop();
    }
}

// Skip-execute is always cleared, even when the thread is left disabled.
void TOrvexController::RestoreTimerThread(bool bThreadTimer, const QString&) {
    FManager->SetTimerThreadEnabled(bThreadTimer);
    FManager->SetTimerThreadSkipExecute(false);
}

void TOrvexController::RestoreTimers(bool bMainTimer, bool bThreadTimer, const QString& sender) {
    RestoreTimerMain(bMainTimer, sender);
    RestoreTimerThread(bThreadTimer, sender);
}

// --- baud rates

bool TOrvexController::DeviceSetSafeBaudRate(TSetBaudRateAction Action) {
    // A fast link is switched back with the controller's consent first; without an answer the port
    // still goes back to the safe rate below.
    const TBaudRateType safe = FManager->GetBaudRateSafeDefault();
    // Negotiation is needed only when the port is open at a rate other than the safe default. The
    // module used is the boot module in bootloader mode, otherwise a compatible Tarvo module.
    if (FManager->GetComPortBaudRate() != safe && FManager->ComPortIsOpen()) {
        IChangeBaudRateModule* module = nullptr;
        if (FManager->IsBootloaderModeActive()) {
            module = ModuleBoot();
        } else if (TModuleTarvo* tarvo = ModuleTarvo(); tarvo && tarvo->ModuleCompatible()) {
            module = tarvo;
        }
        // A successful negotiated change returns at once, so the port is neither closed nor
        // reopened.
        if (module && DoSetBaudRate(module, safe, Action)) {
            return true;
        }
    }
    // Fallback when there is no module, the port is closed or already safe, or the negotiation
    // failed: set the safe rate, then close so the next open uses it.
    FManager->SetComPortBaudRate(FManager->GetBaudRateSafeDefault());
    FManager->ComPortClose();
    // With andClosePort the result is always true, and the port is left closed.
    if (Action == andClosePort) {
        return true;
    }
    // No port chosen yet (a fresh install OFF-LINE): nothing to reopen.
    if (FManager->GetComPortDevice().isEmpty()) {
        return false;
    }
    // A port that vanished (unplugged during an update) fails the reopening; the callers report
    // their own error and reconnect, so it must not reach the event loop.
    try {
        FManager->ComPortOpen();
    } catch (const std::exception& e) {
        qCWarning(lcLink, "Reopening the port at the safe rate failed: %s", e.what());
        return false;
    }
    // The result is whether the reopened port is actually open.
    return FManager->ComPortIsOpen();
}

void TOrvexController::ReconfigureUpdateActions(bool) {}

// Queued, so the connection starts from the event loop after the current tick or dialog handler
// has returned, not nested inside it.
void TOrvexController::ConnectToDeviceLater() {
    QMetaObject::invokeMethod(
        this, [this] { ActGasEcuConnectExecute(); }, Qt::QueuedConnection);
}

// --- start-up and the tick

void TOrvexController::OrvexFormShow() {
    // FShown makes the start-up sequence run at most once per controller.
    if (FShown) {
        return;
    }
    FShown = true;
    RestoreWindowSizeFromConfig();
    FLogic->OnProgramStart();
    ProgramInit();
    AfterOrvexFormShow();
}

void TOrvexController::ProgramInit() {
    // The configured language is applied even when it is current already: the pages were made with
    // translation off and the other forms were translated as they were made; one pass translates the
    // pages and gives the texts made since (as a switch through another language and back would, at
    // a third of the cost).
    if (Common) {
        // Without a config the language is empty.
        const QString language = FConfig ? FConfig->Settings()->Language() : QString();
        if (language == Common->CurrentLanguage()) {
            Common->RetranslateComponents();
        }
        LanguageChange(language, false);
    }
    // When the check fails, the tick is stopped and the program ends, through FOnTerminate if set
    // or else QCoreApplication::exit(0). The rest of the start-up is skipped.
    if (!AnalyzeExeComponents()) {
        TimerMainStop();
        if (FOnTerminate) {
            FOnTerminate();
        } else {
            QCoreApplication::exit(0);
        }
        return;
    }
    // Selects the configured communicator and port before the port lists are refreshed below.
    if (FConfig) {
        FManager->SetCurrentCommunicatorByName(FConfig->Settings()->Communicator());
        FManager->ComPortChangePort(FConfig->Settings()->ComPortNumber(), false);
    }
    GasEcuPortExecute();
    // The recorder's views follow the settings, and views made from now on are synchronised.
    if (DataRecorder) {
        DataRecorder->SettingsChanged();
        DataRecorder->CurrentVariables()->SetChanged(false);
        DataRecorder->SetAutoSyncNewViews(true);
    }
    RefreshUIFlags();
    // Trace: with auto-connect on, MarkGasEcuOffline(false, false, false) unchecks OFF-LINE but
    // queues nothing. 100 ms later the first tick sees FOfflineChecked false and calls
    // ActGasEcuOfflineExecute(false), which queues the connection. With auto-connect off, OFF-LINE
    // stays checked and nothing connects.
    const bool autoConnect = FConfig && FConfig->Preferences()->GasEcuAutoConnect();
    MarkGasEcuOffline(!autoConnect, false, false);
    // The oscilloscope shows empty measurements until its first run.
    if (TModuleDI* di = ModuleDI()) {
        di->PrepareFakeOscilloscopeData();
    }
    // Arms the one-off start-up tick at the longer interval.
    FFirstTick = true;
    TimerMain->setInterval(KFirstTickMs);
    TimerMainStart();
    if (FQueue) {
        FQueue->TimerMessages->start();
    }
    CheckWebUpdaterPreferences();
    // Recorded only while still 0, so a second pass would not overwrite the startup time.
    if (Common && Common->TickCountStartup() == 0) {
        Common->SetTickCountStartup(static_cast<std::int32_t>(Common->GetMsFromProgramStart()));
        qCDebug(lcUi, "Started in %d ms", Common->TickCountStartup());
    }
}

void TOrvexController::TimerMainProgramStart() {
    FFirstTick = false;
    // Example: 100 ms becomes 50. The >= also resets any longer interval, while a shorter one is
    // left alone.
    if (TimerMain->interval() >= KFirstTickMs) {
        TimerMain->setInterval(KTickMs);
    }
    TimerMainProgramStartOnline();
}

void TOrvexController::TimerMainProgramStartOnline() {
    // Auto-connect: leaving OFF-LINE queues the first connection.
    if (!FOfflineChecked) {
        ActGasEcuOfflineExecute(false);
    }
}

void TOrvexController::TimerMainTimer() {
    // 1. Each flag read once; the requests are read and cleared.
    const bool offLine = FManager->IsOffLineModeActive();
    const bool appMode = FManager->IsApplicationModeActive();
    const bool bootMode = FManager->IsBootloaderModeActive();
    const bool updating = Updater && Updater->UpdateInProgress();
    const bool refresh = FManager->RefreshCommunicationRequired();
    const bool hardwareLock = FLogic->GetAndClearRefreshHardwareLock();
    const bool standardSettings = FLogic->GetAndClearRefreshStandardSettingsRequired();
    const bool updateUI = FLogic->GetAndClearUpdateUIRequired();
    const bool forceRefresh = FLogic->GetAndClearForceRefreshUIRequired();
    // The polling thread's autosave reads the preference through this copy.
    FClearInvalidGasMapWanted.store(FConfig && FConfig->Preferences()->ClearInvalidGasMap());

    // 2. Exhausted connection attempts; between two attempts of the polling thread, which parks
    // at once then (stopping it during an attempt would hold the window until the attempt ends).
    if (!appMode && !bootMode && !offLine && FManager->InitCommunicationErrorCount() > KMaxFailedConnects &&
        !FManager->GetInitCommunicationInProgress() && !FTimerMainSemaphore) {
        MarkGasEcuOffline(true, true, false);
        // Later ticks still run while the question is modal; the flag keeps them from stacking
        // another question.
        FTimerMainSemaphore = true;
        const int answer = Common->RetryCancelQuestion(UnableToConnectText() + TakeUnwrittenChangesNote() +
                                                       QStringLiteral("\r\n\r\n") +
                                                       ::Translate("Press Retry to reconnect."));
        FTimerMainSemaphore = false;
        if (answer == mrRetry) {
            ConnectToDeviceLater();
        }
    }

    // 3. User changes count as modifications only while the controller may be written to (also
    // while the link is being restored: they are written once it is back).
    FLogic->MonitorUIStateChanges(FLogic->AuthorizedAction() || FLogic->AuthorizedWhileLinkRestored());
    // 4.
    if (FManager->GetInitCommunicationInProgress()) {
        return;
    }
    // 5.
    UpdateRecordStartStopAction(DataRecorder && DataRecorder->Recording());
    // 6. OFF-LINE the values shown follow the recorder's tracker; the polling thread's requests
    // to the recorder (a stop on a full buffer, a refresh of its views) are served either way.
    if (DataRecorder) {
        if (FManager->IsOffLineModeActive()) {
            DataRecorder->UpdateTrackerData();
        } else {
            DataRecorder->HandleThreadRequests();
        }
    }
    // 7.
    if (TModuleDI* di = ModuleDI()) {
        // The RPM value is narrowed to 16 bits and the average is read as an integer before being
        // passed on.
        if (TModuleTarvo* tarvo = ModuleTarvo()) {
            TUIStateTarvo* ui = tarvo->UIState();
            di->UpdateTimeToSupplyGasFlag(static_cast<std::uint16_t>(ui->FRealRPM->IntValue()),
                                          static_cast<double>(ui->FRealAvgTg->IntValue()));
        }
    }
    // 8, 9.
    if (FBinder) {
        FBinder->ProcessBindingEvents(QString());
    }
    if (FOnActiveViewsUpdateCyclicValues) {
        FOnActiveViewsUpdateCyclicValues();
    }
    // 10.
    ShowCommunicationErrorsIfPresent();
    ShowUnwrittenChangesIfPresent();
    ShowBootloaderWarningIfPresent(bootMode);
    // 11, 12.
    if (bootMode) {
        if (refresh) {
            UpdateSoftwareToHardware(false);
            TranslateUI();
            if (FOnActiveViewsUpdateView) {
                FOnActiveViewsUpdateView();
            }
            FLogic->ForceRefreshUI();
        }
    }
    if (bootMode || updating) {
        return;
    }
    // 13 - 15. Standard settings bring their own texts (the customisation's names).
    if (standardSettings && !refresh) {
        TranslateUI();
        FLogic->ForceRefreshUI();
    }
    // A new application connection customises the program for the product, pushes the state and
    // redraws. It then arms the one-off after-connect flags that the steps below act on.
    if (refresh) {
        CustomizeApplication(ConnectedProductCode());
        UpdateSoftwareToHardware(true);
        if (FOnConnectedToApplication) {
            FOnConnectedToApplication();
        }
        if (FOnActiveViewsUpdateView) {
            FOnActiveViewsUpdateView();
        }
        FLogic->ForceRefreshUI();
        CheckForUnlockDevice();
        FShowUpgradeMessage = true;
        FShowAutoClearMessage = true;
        FShowPredefinedGasEcuInfo = true;
        FCheckVariablesAfterConnect = true;
        FCheckEmulationParamsAfterConnect = true;
        FFirmwareUpgradeAvailable = false;
    } else {
        // Without a refresh, a hardware lock pushes the state back; that or a forced request
        // refreshes the UI, and an update request only redraws the views.
        if (hardwareLock) {
            UpdateSoftwareToHardware(false);
        }
        if (hardwareLock || forceRefresh) {
            FLogic->ForceRefreshUI();
        }
        if (updateUI && FOnActiveViewsUpdateView) {
            FOnActiveViewsUpdateView();
        }
    }
    // 16, 17: the after-connect questions, one at a time.
    if (TakeWrongPanelDialogFlag()) {
        ShowWrongPanelDialogWarning();
    }
    if (FShowAutoClearMessage) {
        ShowAutoClearWarning();
    }
    // 18.
    if (FShowUpgradeMessage) {
        CheckFirmwareSoftwareUpgrade();
    }
    // 19.
    CheckVariablesAfterConnect();
    CheckEmulationsAfterConnect();
    // 20. A controller gone to sleep wakes up at the safe rate: the port is opened again at it,
    // with the polling thread stopped meanwhile, as for every rate change.
    if (TModuleTarvo* tarvo = ModuleTarvo(); tarvo && tarvo->TakeDetectedEnterToSleepFlag()) {
        bool mainTimer = false;
        bool threadTimer = false;
        StopTimers(mainTimer, threadTimer, QStringLiteral("TimerMainTimer /sleep"));
        // Both timers come back even if the rate change throws.
        auto restore = qScopeGuard(
            [&] { RestoreTimers(mainTimer, threadTimer, QStringLiteral("TimerMainTimer /sleep")); });
        DeviceSetSafeBaudRate(andReopenPort);
    }
    // 21.
    SoftAutoConnectToOBD();
    // 22.
    ShowPredefinedInfo();
}

// Found lazily as the first TModuleDI in the manager's list and cached. While none is found the
// search repeats on each call and the result is nullptr.
TModuleDI* TOrvexController::ModuleDI() {
    if (!FModuleDI) {
        for (TBaseModule* module : FManager->ModuleList()) {
            if (auto* di = dynamic_cast<TModuleDI*>(module)) {
                FModuleDI = di;
                break;
            }
        }
    }
    return FModuleDI;
}

TModuleTarvo* TOrvexController::ModuleTarvo() {
    if (!FModuleTarvo) {
        for (TBaseModule* module : FManager->ModuleList()) {
            if (auto* tarvo = dynamic_cast<TModuleTarvo*>(module)) {
                FModuleTarvo = tarvo;
                break;
            }
        }
    }
    return FModuleTarvo;
}

void TOrvexController::CheckVariablesAfterConnect() {
    RunAfterConnectChecks(FCheckVariablesAfterConnect, FOnCheckVariablesAfterConnect);
}

void TOrvexController::CheckEmulationsAfterConnect() {
    RunAfterConnectChecks(FCheckEmulationParamsAfterConnect, FOnCheckEmulationsAfterConnect);
}

// Runs the checks at most once per arming. It skips when nothing is pending, a question is open,
// no checks are set, or FOnCanCheckAfterConnect is missing or refuses. Pending is cleared before
// Checks runs, so a throwing check is not retried.
void TOrvexController::RunAfterConnectChecks(bool& Pending, const TObjectProcedure& Checks) {
    if (!Pending || FTimerMainSemaphore || !Checks || !FOnCanCheckAfterConnect ||
        !FOnCanCheckAfterConnect()) {
        return;
    }
    // Later ticks run inside the checks' questions.
    FTimerMainSemaphore = true;
    auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
    Pending = false;
    Checks();
}

// Stops the tick, the polling thread and the message timer before the close hook runs, so none of
// them fires during shutdown.
void TOrvexController::ProgramClose() {
    TimerMainStop();
    TimerThreadStop();
    if (FQueue) {
        FQueue->TimerMessages->stop();
    }
    AfterProgramClose();
}

// OFF-LINE only the form decides. With settings still pending a write, closing is refused with a
// beep and CloseWaitsForWrites takes over. Otherwise both the form and the current view must
// agree.
void TOrvexController::FormCloseQuery(QObject* Sender, bool& CanClose) {
    if (FManager->IsOffLineModeActive()) {
        CanClose = CanCloseForm(Sender);
    } else if (FManager->GetPendingSettingsWrite()) {
        CanClose = false;
        Common->WarningBeep(QStringLiteral("FormCloseQuery"), false);
        CloseWaitsForWrites(Sender);
    } else {
        CanClose = CanCloseForm(Sender) && CanChangeView();
    }
}

// --- language

void TOrvexController::PrepareLanguages() {
    if (Common) {
        Common->Translate(this);
    }
    FLanguageChangeInProgress = false;
    if (!Custom || Custom->FSupportedLanguages.IsEmpty()) {
        throw EProgrammingError(QStringLiteral("Supported languages set is empty"));
    }
    EnableLanguageActions(Custom->FSupportedLanguages);
}

// The guard undoes in reverse order, even on a throw: EndLanguageChange, clear the flag, then
// restore both timers.
void TOrvexController::LanguageChange(const QString& Lang, bool Validate) {
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimers(mainTimer, threadTimer, QStringLiteral("LanguageChange"));
    auto restore = qScopeGuard([&] {
        EndLanguageChange();
        FLanguageChangeInProgress = false;
        RestoreTimers(mainTimer, threadTimer, QStringLiteral("LanguageChange"));
    });
    BeginLanguageChange();
    FLanguageChangeInProgress = true;
    Common->SwitchLanguage(Lang);
    if (FConfig) {
        // Stores the short code of the language actually switched to, which may differ in form
        // from Lang.
        FConfig->Settings()->StoreLanguage(Common->LanguageShortCode());
    }
    ActLanguageSelectExecute();
    Common->LoadOBDErrorCodes();
    TranslateUI();
    if (FOnActiveViewsUpdateView) {
        FOnActiveViewsUpdateView();
    }
    FLogic->ForceRefreshUI();
    // Validate is false for the start-up call from ProgramInit.
    if (Validate) {
        Common->ValidateMoFiles();
    }
}

// --- ports

void TOrvexController::UpdatePortLists() {
    FCommPorts.clear();
    if (FPortFinder) {
        FPortFinder->ListCommPorts(FManager, FCommPorts);
    }
}

// Example captions: "Port: None" when no port was listed; otherwise the communicator's device
// name, with "(?)" added when the configured device is not among that communicator's ports.
void TOrvexController::UpdatePortActions() {
    QString caption;
    if (FCommPorts.empty()) {
        caption = ::Translate("Port:") + QStringLiteral(" ") + ::Translate("None");
    } else {
        caption = FManager->GetCommunicatorDeviceName();
        if (!TPortFinder::CommPortNameExists(FManager->GetCurrentCommunicator(),
                                             FManager->GetComPortDevice())) {
            caption += QStringLiteral("(?)");
        }
    }
    EnablePortActions(caption);
}

void TOrvexController::GasEcuPortExecute() {
    UpdatePortLists();
    UpdatePortActions();
    if (FPortFinder) {
        FPortFinder->UpdatePortsViewComponent(FCommPorts);
    }
}

// Forces binding events for the first variable named RealHardwareResetDetected found in any
// module's UI states, then stops. Without a binder nothing happens.
void TOrvexController::HardwareResetDetected() {
    if (!FBinder) {
        return;
    }
    for (TBaseModule* module : FManager->ModuleList()) {
        for (TBaseDevState* state : module->InternalUIStates()) {
            if (TVariable* flag = state->GetVariableByName(QStringLiteral("RealHardwareResetDetected"))) {
                FBinder->ForceBindingEvents(flag);
                return;
            }
        }
    }
}

// --- OFF-LINE

void TOrvexController::SetOfflineActionChecked(bool Checked) {
    // FOfflineChecked is the state the tick and ActGasEcuDisconnectExecute read; the hook only
    // mirrors it to the UI.
    FOfflineChecked = Checked;
    if (FOnSetOfflineActionChecked) {
        FOnSetOfflineActionChecked(Checked);
    }
}

void TOrvexController::StoreOfflineMode(bool Value) {
    if (FConfig) {
        FConfig->Settings()->StoreOfflineMode(Value);
    }
}

// Going on-line only notifies the manager and, with ThreadAndConnection, queues a connection.
// Going OFF-LINE stops the thread, optionally takes a final read, closes the port at the safe
// rate, resets the fast-rate state and redraws.
void TOrvexController::MarkGasEcuOffline(bool OffLine, bool ThreadAndConnection, bool FinalRead) {
    SetOfflineActionChecked(OffLine);
    FFirmwareUpgradeAvailable = false;
    if (!OffLine) {
        FManager->OnOfflineModeChange(false);
        if (ThreadAndConnection) {
            ConnectToDeviceLater();
        }
        return;
    }
    if (ThreadAndConnection) {
        TimerThreadStop();
    }
    if (FinalRead && FManager->IsApplicationModeActive()) {
        // The UI state keeps the latest values for the work OFF-LINE.
        FManager->SetInitCommunicationInProgress(true);
        try {
            FLogic->AllGetParametersDependingOnThreadOpts();
        } catch (...) {
            FManager->SetInitCommunicationInProgress(false);
            throw;
        }
        FManager->SetInitCommunicationInProgress(false);
    }
    DeviceSetSafeBaudRate(andClosePort);
    FManager->OnOfflineModeChange(true);
    ClearFastBaudRateBlockers();
    FTestFastCommunicationRate = BR_UNKNOWN;
    FTestFastUpdateRate = BR_UNKNOWN;
    // A locked controller's values are not kept for OFF-LINE work.
    if (!FUIFlags[uiDeviceUnlocked] || (FOnIsDeviceUnlocked && !FOnIsDeviceUnlocked())) {
        ClearDataStateOffLine();
    }
    UpdateSoftwareToHardware(false);
    FLogic->ForceRefreshUI();
    if (FOnActiveViewsUpdateView) {
        FOnActiveViewsUpdateView();
    }
    // FWasBluetooth is set by UpdateFastBaudRateBlockers; the warning is shown once per setting.
    if (FWasBluetooth) {
        FWasBluetooth = false;
        Common->ErrorMessage(::Translate("DISCONNECT BLUETOOTH INTERFACE FROM GAS ECU!!!"));
    }
}

// Matches the current communicator's object name against three fixed names. With no communicator
// the name is empty and the result is false.
bool TOrvexController::IsBluetoothCommunicatorSelected() {
    TCommunicator* current = FManager->GetCurrentCommunicator();
    const QString name = current ? current->objectName() : QString();
    return name == QLatin1String("CommunicatorSerialBT") ||
           name == QLatin1String("CommunicatorSerialBTUnknown") ||
           name == QLatin1String("CommunicatorBluetooth");
}

bool TOrvexController::UpdateFastBaudRateBlockers() {
    // Outside application and bootloader mode it returns false and leaves the blocker and
    // FWasBluetooth unchanged.
    if (!FManager->IsApplicationModeActive() && !FManager->IsBootloaderModeActive()) {
        return false;
    }
    const bool bluetooth = IsBluetoothCommunicatorSelected();
    FFastBaudRateBlocker.store(bluetooth);
    FWasBluetooth = bluetooth;
    return bluetooth;
}

void TOrvexController::ClearFastBaudRateBlockers() {
    FFastBaudRateBlocker.store(false);
}

bool TOrvexController::LastChanceForSavingOfflineSettings(TLastChanceAction) {
    // Here the last chance always allows going on.
    return true;
}

// Checked true goes OFF-LINE, stopping the thread and taking a final read. False unchecks OFF-LINE
// and queues a connection. If saving is refused, OFF-LINE stays checked.
void TOrvexController::ActGasEcuOfflineExecute(bool Checked) {
    if (LastChanceForSavingOfflineSettings(lcaConnecting)) {
        StoreOfflineMode(Checked);
        MarkGasEcuOffline(Checked, true, true);
    } else {
        SetOfflineActionChecked(true);
    }
}

void TOrvexController::ActGasEcuDisconnectExecute() {
    // Only acts when not already OFF-LINE.
    if (!FOfflineChecked) {
        SetOfflineActionChecked(true);
        ActGasEcuOfflineExecute(true);
    }
}

// --- connecting

QString TOrvexController::UnableToConnectText() const {
    QString text = ::Translate("Program is unable to connect with device. Switching to OFF-LINE mode.");
    // Why the port did not open, with what the user can do about it.
    const QString portError = FManager->LastPortError();
    // The port error is added only when the manager has one.
    if (!portError.isEmpty()) {
        text += QStringLiteral("\r\n\r\n") + portError;
    }
    return text;
}

void TOrvexController::ConnectToGasEcuFromMainThread(const QString& PortName) {
    if (FQueue) {
        // The guard leaves fast mode even when the connection throws.
        FQueue->EnterFastMode();
    }
    auto leave = qScopeGuard([this] {
        if (FQueue) {
            FQueue->ExitFastMode();
        }
    });
    // A named port connects there. An empty name uses the current port and clears the warnings
    // list.
    if (!PortName.isEmpty()) {
        FManager->ConnectToDevice(PortName, true, false, {}, false, false);
    } else {
        FManager->ConnectToDeviceOnCurrentPort();
        ClearWarningsList();
    }
}

// ThreadState tells the caller's restore guard whether to resume polling: true only in application
// mode. Bootloader mode keeps the thread off and turns on the search-bootloader warning.
void TOrvexController::AfterConnectAttempt(bool& ThreadState) {
    if (FManager->IsApplicationModeActive()) {
        StoreOfflineMode(false);
        ThreadState = true;
        ClearWarningsList();
    } else {
        ThreadState = false;
    }
    if (FManager->IsBootloaderModeActive()) {
        StoreOfflineMode(false);
        FManager->SetSearchBootloaderModeWarning(true);
        ClearWarningsList();
    }
}

// Enables the search thread, then runs a nested event loop that checks every 10 ms and quits once
// the search has ended; the result is always 1. It is only passed to FindGasEcuPort inside the
// FPortFinder check.
int TOrvexController::RunSearchWithoutDialog() {
    SearchDialogShow();
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (!FPortFinder->SearchPortInProgress()) {
            loop.quit();
        }
    });
    poll.start(10);
    loop.exec();
    return 1;
}

void TOrvexController::ActGasEcuConnectExecute() {
    if (!LastChanceForSavingOfflineSettings(lcaConnecting)) {
        return;
    }
    // A second request during a connection only beeps.
    if (FConnectingToGasEcu) {
        Common->WarningBeep(QStringLiteral("ActGasEcuConnectExecute / FConnectingToGasEcu"), false);
        return;
    }
    FConnectingToGasEcu = true;
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimers(mainTimer, threadTimer, QStringLiteral("ActGasEcuConnectExecute"));
    bool threadState = threadTimer;
    // The main tick is always restarted, whatever it was before. Example: started OFF-LINE with
    // the thread off, so threadTimer is false; reaching application mode makes threadState true,
    // and polling starts.
    auto restore = qScopeGuard([&] {
        FConnectingToGasEcu = false;
        RestoreTimers(true, threadState, QStringLiteral("ActGasEcuConnectExecute"));
    });
    FManager->OnOfflineModeChange(false);
    SetOfflineActionChecked(false);
    FFirmwareUpgradeAvailable = false;

    if (FPortFinder) {
        if (FOnSearchDialog) {
            FPortFinder->FindGasEcuPort(FOnSearchDialog);
        } else {
            FPortFinder->FindGasEcuPort([this] { return RunSearchWithoutDialog(); });
        }
    }

    // Connected: after a firmware upgrade the user may be asked to restore the settings file.
    if (FManager->IsApplicationModeActive() || FManager->IsBootloaderModeActive()) {
        AfterConnectAttempt(threadState);
        if (FManager->IsApplicationModeActive() && Updater && Updater->RestoreSettingsAfterUpgrade()) {
            RestoreSettingsFileAfterUpdateQuestion();
        }
        return;
    }
    // Failed: OFF-LINE with the thread left stopped and no final read. Init error frames take the
    // place of the retry question.
    MarkGasEcuOffline(true, false, false);
    if (!FManager->InitErrorFrames().empty()) {
        ShowInitErrors();
        return;
    }
    // With no ports at all the message says so instead of giving the port error.
    const QString first = (FPortFinder && FPortFinder->SearchPortNoPorts()
                               ? ::Translate("No COM ports found. Switching to OFF-LINE mode.")
                               : UnableToConnectText()) +
                          TakeUnwrittenChangesNote();
    if (Common->RetryCancelQuestion(first + QStringLiteral("\r\n\r\n") +
                                    ::Translate("Press Retry to reconnect.")) == mrRetry) {
        ConnectToDeviceLater();
    }
}

// Like ActGasEcuConnectExecute, but the port is named by the caller, the hourglass variants of
// stop and restore are used, and a failure only informs instead of offering a retry.
void TOrvexController::ActGasEcuChangePortExecute(TCommunicator* Transport, const QString& PortName) {
    // The attempt blocks the main thread: the window is drawn whole first, its port menu gone.
    UpdateMainForm();
    if (!LastChanceForSavingOfflineSettings(lcaConnecting)) {
        return;
    }
    FFirmwareUpgradeAvailable = false;
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, QStringLiteral("ActGasEcuChangePortExecute"));
    bool threadState = threadTimer;
    auto restore = qScopeGuard(
        [&] { RestoreTimersHourglass(true, threadState, QStringLiteral("ActGasEcuChangePortExecute")); });
    // Only unchecks OFF-LINE and notifies the manager; no connection is queued, because this
    // method connects directly below.
    MarkGasEcuOffline(false, false, false);
    if (Transport) {
        FManager->SetCurrentCommunicator(Transport);
    }
    ConnectToGasEcuFromMainThread(PortName);
    AfterConnectAttempt(threadState);
    if (!FManager->IsApplicationModeActive() && !FManager->IsBootloaderModeActive()) {
        MarkGasEcuOffline(true, false, false);
        if (!FManager->InitErrorFrames().empty()) {
            ShowInitErrors();
        } else {
            Common->InformationMessage(UnableToConnectText() + TakeUnwrittenChangesNote());
        }
    }
}

// --- errors

void TOrvexController::ShowCommunicationErrorsIfPresent() {
    if (!FManager->SessionCommunicationErrorsFound() || FTimerMainSemaphore || FCloseAfterWrites) {
        return;
    }
    FTimerMainSemaphore = true;
    auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
    // Polling stays stopped here; only the chosen action below decides what follows.
    TimerThreadStop();
    if (StatusOrUpdatePageActive() && FOnActiveViewsUpdateView) {
        FOnActiveViewsUpdateView();
    }
    const int result = FManager->DisplaySessionCommandErrors();
    // A suppressed question keeps the errors, so the next tick asks again.
    if (result == TCommon::QuestionSuppressed) {
        return;  // the errors stay; the next tick asks again
    }
    FManager->ClearSessionErrors();
    // The wait cursor stays on until the chosen action returns or throws.
    if (VclCommonCore) {
        VclCommonCore->BeginWaitCursor();
    }
    auto cursor = qScopeGuard([] {
        if (VclCommonCore) {
            VclCommonCore->EndWaitCursor();
        }
    });
    PerformActionAfterErrorsDetected(result);
    // No boot loader answered the way to the update: nothing is connected any more.
    if (result == mrYes) {
        TModuleBoot* boot = ModuleBoot();
        if (!boot || !boot->ModuleCompatible()) {
            MarkGasEcuOffline(true, true, false);
        }
    }
}

// Clears the logic's data state. Any recorded unwritten-changes kind other than ucNone is noted
// again as ucNotWritten, so the later message is the generic one.
void TOrvexController::ClearDataStateOffLine() {
    FLogic->ClearDataState();
    // The user's changes kept OFF-LINE went with the other values: all that stays true is that
    // they were not written.
    if (FManager->TakeUnwrittenChanges() != ucNone) {
        FManager->NoteUnwrittenChanges(ucNotWritten);
    }
    FManager->ForgetChangesHeldOffLine();
}

// Maps the recorded kind to its message; ucNone gives an empty string.
QString TOrvexController::TakeUnwrittenChangesText() {
    switch (FManager->TakeUnwrittenChanges()) {
        case ucKeptOffLine:
            return ::Translate(
                "Changes made on the pages were not written to the device. They are kept for OFF-LINE "
                "work.");
        case ucDropped:
            return ::Translate(
                "Changes made on the pages while the connection was lost were not written to the device.");
        case ucOtherDevice:
            return ::Translate(
                "Another device answered after the connection was lost. Changes made on the pages were "
                "not written to it.");
        case ucNotWritten:
            return UnwrittenChangesText();
        case ucNone:
            break;
    }
    return {};
}

QString TOrvexController::UnwrittenChangesText() {
    return ::Translate("Changes made on the pages were not written to the device.");
}

// Adds the blank-line separator only before a non-empty text, so callers can append the result
// unconditionally.
QString TOrvexController::TakeUnwrittenChangesNote() {
    const QString text = TakeUnwrittenChangesText();
    return text.isEmpty() ? text : QStringLiteral("\r\n\r\n") + text;
}

// Skipped while another question is open; the text is taken only when the method goes on to show
// it.
void TOrvexController::ShowUnwrittenChangesIfPresent() {
    if (FTimerMainSemaphore) {
        return;
    }
    const QString text = TakeUnwrittenChangesText();
    if (text.isEmpty()) {
        return;
    }
    FTimerMainSemaphore = true;
    auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
    Common->InformationMessage(text);
}

// Cancel goes OFF-LINE and clears the data. No does the same and then queues a reconnect. Yes
// opens the update page. Any other result does nothing.
void TOrvexController::PerformActionAfterErrorsDetected(int ModalResult) {
    switch (ModalResult) {
        case mrCancel:
            MarkGasEcuOffline(true, true, false);
            ClearDataStateOffLine();
            break;
        case mrYes:
            if (FOnShowUpdatePage) {
                FOnShowUpdatePage();
            }
            break;
        case mrNo:
            MarkGasEcuOffline(true, true, false);
            ClearDataStateOffLine();
            ConnectToDeviceLater();
            break;
        default:
            break;
    }
}

void TOrvexController::ShowInitErrors() {
    // The frames are cleared whatever the user chose.
    PerformActionAfterErrorsDetected(FManager->DisplayInitErrors());
    FManager->ClearInitErrorFrames();
}

// --- search dialog callbacks

bool TOrvexController::OnUpdateSearchDialog(int& Max, int& Step, QString& PortName, QString& Port) const {
    // Without a port finder there is no progress to report.
    return FPortFinder && FPortFinder->SearchProgress(Max, Step, PortName, Port);
}

void TOrvexController::OnCheckGasEcuInitStatus(bool& InitInProgress, bool& ApplicationMode) const {
    InitInProgress = FManager->GetInitCommunicationInProgress();
    ApplicationMode = FManager->IsApplicationModeActive();
}

void TOrvexController::SearchDialogShow() {
    if (FPortFinder) {
        FPortFinder->SearchPortThread->SetEnabled(true);
    }
}

// ------------------------------------------------------------------------------------------------
// product information

void TOrvexController::PrepareProductInfo(TProductInfoArray& Info) {
    // Without a manager there is no device and both modes count as off.
    PrepareProductInfo(Info, FManager ? FManager->DeviceModule() : nullptr,
                       FManager && FManager->IsBootloaderModeActive(),
                       FManager && FManager->IsApplicationModeActive());
}

void TOrvexController::PrepareProductInfo(TProductInfoArray& Info, TModuleDevice* Device, bool BootloaderMode,
                                          bool ApplicationMode) {
    // The software line is filled in every call, and the bootloader colour is reset to the normal
    // text colour before any mode may turn it red.
    Info[piSoftVer].Text = Common ? Format(QStringLiteral("%s, %s"), {Common->FormatProgramVersion(pfoFull),
                                                                      Common->GetVerInternalName()})
                                  : QString();
    Info[piFirmBootVer].Color = clWindowText;
    // Without a device the four firmware fields are emptied.
    if (!Device) {
        for (TProductInfoElement e : {piFirmAppVer, piFirmBootVer, piFirmInfo, piFirmInfoExtd}) {
            Info[e].Text.clear();
        }
        return;
    }
    // Bootloader mode shows "..." for the application version and the bootloader's details in red.
    // Without application mode and without valid application info, the unknown form is shown.
    // Otherwise the application's details are shown with the bootloader version.
    if (BootloaderMode) {
        Info[piFirmAppVer].Text = QStringLiteral("...");
        Info[piFirmBootVer].Color = clRed;
        Info[piFirmBootVer].Text = Device->GetFullFirmBootVer(fitBootloader);
        Info[piFirmInfo].Text = Device->GetFullFirmInfo(fitBootloader);
        Info[piFirmInfoExtd].Text = Device->GetFullFirmInfoExtd(fitBootloader);
    } else if (!ApplicationMode && !Device->CheckAppInfoData()) {
        Info[piFirmAppVer].Text = Device->GetFullFirmAppVer(fitUnknown);
        Info[piFirmBootVer].Text = Device->GetFullFirmBootVer(fitUnknown);
        Info[piFirmInfo].Text = Device->GetFullFirmInfo(fitUnknown);
        Info[piFirmInfoExtd].Text = Device->GetFullFirmInfoExtd(fitUnknown);
    } else {
        Info[piFirmAppVer].Text = Device->GetFullFirmAppVer(fitApplication);
        Info[piFirmBootVer].Text = Device->GetFullFirmBootVer(fitBootloader);
        Info[piFirmInfo].Text = Device->GetFullFirmInfo(fitApplication);
        Info[piFirmInfoExtd].Text = Device->GetFullFirmInfoExtd(fitApplication);
    }
}
