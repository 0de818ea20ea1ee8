#include "Lib.OrvexManager.h"

#include "App.Preferences.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.DataState.h"
#include "Lib.Logging.h"
#include "Lib.MessageQueue.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Translate.h"
#include "Modules.Device.Module.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

TOrvexManager* OrvexManager = nullptr;

namespace {

// The program's communicator debug level: no trace is ever written.
constexpr TCommunicatorDebugLevel KCommunicatorDebugLevel = DBG_NONE;
// The autosave writes this long after the last change.
constexpr std::uint32_t KAutoSaveDelayMs = 500;
// After a failed connect the polling thread pauses this long before it tries again.
constexpr auto KReconnectPause = std::chrono::milliseconds(500);
constexpr auto KReconnectPauseLook = std::chrono::milliseconds(10);
// WritePendingSettings gives the polling thread this long to write the queue, looking this often.
constexpr std::uint32_t KWritePendingWaitMs = 1000;
constexpr auto KWritePendingLook = std::chrono::milliseconds(100);
// The user sees at most this many error texts at once.
constexpr int KShownErrors = 5;

// Prefers the common services' beep and falls back to the platform's; with neither created the
// warning is silent.
void WarningBeep(const QString& Caller) {
    if (Common) {
        Common->WarningBeep(Caller, false);
    } else if (PlatformUtil) {
        PlatformUtil->WarningBeep(Caller, false);
    }
}

// The first Count texts joined by CR LF.
QString FirstTexts(const QStringList& Texts, int Count) {
    // mid clamps Count to the list size, so a shorter list is joined whole, and an empty list
    // gives an empty string.
    return Texts.mid(0, Count).join(QStringLiteral("\r\n"));
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TKeptEdits

void TKeptEdits::Keep(TVariable* Variable, const TRawData& Bytes) {
    // The mark goes on before the lookup, and a variable kept twice only has its bytes replaced,
    // so the list holds at most one entry per variable.
    Variable->SetHeldForWrite(true);
    auto it = std::find_if(FEdits.begin(), FEdits.end(),
                           [Variable](const TKeptEdit& e) { return e.Variable == Variable; });
    if (it != FEdits.end()) {
        it->RawData = Bytes;
    } else {
        FEdits.push_back({Variable, Bytes});
    }
}

// Other is emptied before any Keep runs; each moved edit goes through Keep, so an edit for a
// variable already kept here takes Other's bytes.
void TKeptEdits::TakeFrom(TKeptEdits& Other) {
    std::vector<TKeptEdit> edits;
    edits.swap(Other.FEdits);
    for (const TKeptEdit& edit : edits) {
        Keep(edit.Variable, edit.RawData);
    }
}

// Take leaves each variable's held-for-write mark set: KeepEditsOffLine clears it, while
// QueueKeptEdits keeps the edit again in the awaiting list.
std::vector<TKeptEdit> TKeptEdits::Take() {
    std::vector<TKeptEdit> edits;
    edits.swap(FEdits);
    return edits;
}

// Only a kept variable loses its held-for-write mark; releasing one that is not in the list
// changes nothing.
void TKeptEdits::Release(TVariable* Variable) {
    const auto it = std::find_if(FEdits.begin(), FEdits.end(),
                                 [Variable](const TKeptEdit& e) { return e.Variable == Variable; });
    if (it != FEdits.end()) {
        it->Variable->SetHeldForWrite(false);
        FEdits.erase(it);
    }
}

// ------------------------------------------------------------------------------------------------
// TOrvexManager

TOrvexManager::TOrvexManager(QObject* AOwner) : QObject(AOwner), TimerThread(new TOrvexTimerThread(this)) {
    // Each timer step runs TimerThreadWorkStep, with an interval of 1 and a normal sleep in
    // between.
    TimerThread->SetInterval(1);
    TimerThread->SetDelayType(dtNormalSleep);
    TimerThread->OnWorkStep = [this](QObject*) { TimerThreadWorkStep(); };
    // The options polled when no requester asks for more; FThreadOptions holds these joined with
    // every RequestThreadOptions request (see ApplyThreadOptions).
    FDirectThreadOptions = TThreadOptions{optRealVarsStd,      optEmulatorsState, optDIRealVars4cyl,
                                          optDIReadingsErrors, optObdRealVarsStd, optEmulRealVarsStd};
    FThreadOptions.store(FDirectThreadOptions);
    // Only the first manager becomes the program-wide OrvexManager, and ComPortChangePort stores
    // the chosen port in the configuration only for that one.
    if (!OrvexManager) {
        OrvexManager = this;
    }
}

TOrvexManager::~TOrvexManager() {
    // The worker may run a step that uses the manager: it ends before anything else goes.
    TimerThread->WaitFor();
    // A later manager leaves the program-wide pointer alone when it goes.
    if (OrvexManager == this) {
        OrvexManager = nullptr;
    }
}

// Every port operation goes through here, so each throws EProgrammingError while no communicator
// is set.
TCommunicator& TOrvexManager::Comm() const {
    if (!FCommunicator) {
        throw EProgrammingError(QStringLiteral("Communicator cannot be nil"));
    }
    return *FCommunicator;
}

// Throws instead of returning null: connecting, timer switching and dropping kept edits all need
// the logic.
ILogic& TOrvexManager::RequireLogic() const {
    if (!FLogic) {
        throw EProgrammingError(QStringLiteral("Logic not assigned in manager"));
    }
    return *FLogic;
}

// True on the thread the manager's QObject lives on, taken as the main thread; the polling worker
// gets false.
bool TOrvexManager::IsMainThread() const {
    return QThread::currentThread() == thread();
}

// Without a message queue the message is dropped.
void TOrvexManager::Publish(QObject* Sender, const QString& MessageName) {
    if (MessageQueue) {
        MessageQueue->Publish(Sender, MessageName);
    }
}

// ------------------------------------------------------------------------------------------------
// communicator and port

void TOrvexManager::SetCommunicator(TCommunicator* c, bool EnableDebug) {
    if (!c) {
        throw EProgrammingError(QStringLiteral("Communicator cannot be nil"));
    }
    FCommunicator = c;
    // With EnableDebug false the communicator's debug setting is left as it is; with true it
    // follows the program's level, which turns it off.
    if (EnableDebug) {
        FCommunicator->SetDebug(KCommunicatorDebugLevel != DBG_NONE);
    }
}

void TOrvexManager::ComPortClearRxBuffer() {
    Comm().ClearBuffer(cbRxOnly);
}

void TOrvexManager::ComPortOpen() {
    Comm().Open();
}

void TOrvexManager::ComPortClose() {
    Comm().Close();
}

bool TOrvexManager::ComPortIsOpen() {
    return Comm().GetOpen();
}

QString TOrvexManager::GetComPortDevice() {
    return Comm().GetCommDevice();
}

void TOrvexManager::SetComPortDevice(const QString& Value) {
    Comm().SetCommDevice(Value);
}

int TOrvexManager::GetComPortDeviceNumber() {
    // QString::toInt gives 0 for a device name that is not a plain number, such as a device path.
    return GetComPortDevice().toInt();
}

QString TOrvexManager::GetCommunicatorDeviceName() {
    return Comm().GetDeviceName();
}

TCommunicator* TOrvexManager::GetCurrentCommunicator() {
    // A composite communicator answers with the member in use; any other communicator is itself
    // the current one.
    if (auto* composite = dynamic_cast<TCommunicatorOrvex*>(FCommunicator)) {
        return composite->GetCurrentCommunicator();
    }
    return FCommunicator;
}

void TOrvexManager::SetCurrentCommunicator(TCommunicator* Value) {
    // Does nothing when the communicator is not a composite.
    if (auto* composite = dynamic_cast<TCommunicatorOrvex*>(FCommunicator)) {
        composite->SetCommunicator(Value);
    }
}

void TOrvexManager::SetCurrentCommunicatorByName(const QString& Value) {
    auto* composite = dynamic_cast<TCommunicatorOrvex*>(FCommunicator);
    if (!composite) {
        return;
    }
    // The first member whose object name matches is chosen; with no match the current member
    // stays.
    for (TCommunicator* member : composite->GetCommunicatorList()) {
        if (member->objectName() == Value) {
            composite->SetCommunicator(member);
            return;
        }
    }
}

bool TOrvexManager::ComPortChangePort(const QString& ComDev, bool AutoOpen) {
    // Only the program-wide manager with a configuration remembers the choice; the communicator
    // name is stored only when there is a current one with a non-empty name.
    if (OrvexManager == this && Config) {
        TCommunicator* current = GetCurrentCommunicator();
        const QString communicator = current ? current->objectName() : QString();
        // The INI file belongs to the main thread: a reconnect of the polling thread hands the
        // store over (dropped when the configuration is gone by then).
        auto store = [settings = QPointer<TConfigSectionSettings>(Config->Settings()), communicator, ComDev] {
            if (!settings) {
                return;
            }
            if (!communicator.isEmpty()) {
                settings->StoreCommunicator(communicator);
            }
            settings->StoreComPortNumber(ComDev);
        };
        if (IsMainThread()) {
            store();
        } else {
            // Queued to the settings object's thread; the port change below does not wait for the
            // store.
            QMetaObject::invokeMethod(Config->Settings(), store, Qt::QueuedConnection);
        }
    }
    if (FOnChangeMainPort) {
        FOnChangeMainPort();
    }
    // Taken after the store and the callback, so neither of them runs under the manager section;
    // the polling step reaches this through its reconnect while already holding the section on the
    // same thread.
    std::lock_guard section(FAtomicSection);
    try {
        TCommunicator& comm = Comm();
        // A port that was open is reopened on the new device even when AutoOpen is false; a closed
        // one stays closed.
        const bool open = AutoOpen || comm.GetOpen();
        comm.SetCommDevice(ComDev);
        if (open) {
            comm.Open();
        }
        // A success clears the reason of an earlier failure, so DisplayInitErrors does not show a
        // stale port error.
        SetLastPortError(QString());
        return true;
    } catch (const ECommunicatorError& e) {
        // The answer stays false; the reason and its remedy wait for the user's error report.
        SetLastPortError(e.Remedy().isEmpty() ? e.Message()
                                              : e.Message() + QStringLiteral("\r\n\r\n") + e.Remedy());
        LogDroppedException(lcLink(), "Changing the port");
        return false;
    } catch (const std::exception& e) {
        // Any other standard exception also answers false, with its what() text as the reason;
        // exceptions not derived from std::exception pass through to the caller.
        SetLastPortError(QString::fromUtf8(e.what()));
        LogDroppedException(lcLink(), "Changing the port");
        return false;
    }
}

void TOrvexManager::SetLastPortError(const QString& Text) {
    std::lock_guard lock(FReportLock);
    FLastPortError = Text;
}

QString TOrvexManager::LastPortError() const {
    std::lock_guard lock(FReportLock);
    return FLastPortError;
}

TPlatformUtil& TOrvexManager::Platform() {
    if (!PlatformUtil) {
        throw EProgrammingError(QStringLiteral("Platform services not created"));
    }
    return *PlatformUtil;
}

TBaudRateType TOrvexManager::GetComPortBaudRate() {
    return Platform().GetCommunicatorBaudRate(&Comm());
}

void TOrvexManager::SetComPortBaudRate(TBaudRateType Value) {
    Platform().SetCommunicatorBaudRate(&Comm(), Value);
}

QString TOrvexManager::FormatComBaudRateAsString(TBaudRateType BaudRate, bool FastSafeAsString) {
    if (FastSafeAsString) {
        // FBaudRateSafeDefault is checked first: for an application type without a listed fast
        // rate GetBaudRateFastDefault returns FBaudRateSafeDefault, so that rate reads STANDARD
        // and never FAST.
        if (BaudRate == FBaudRateSafeDefault) {
            return ::Translate("STANDARD");
        }
        if (BaudRate == GetBaudRateFastDefault()) {
            return ::Translate("FAST");
        }
    }
    switch (BaudRate) {
        case BR_9600:
            return QStringLiteral("9600");
        case BR_19200:
            return QStringLiteral("19200");
        case BR_38400:
            return QStringLiteral("38400");
        case BR_57600:
            return QStringLiteral("57600");
        case BR_115200:
            return QStringLiteral("115200");
        default:
            return QStringLiteral("???");
    }
}

TBaudRateType TOrvexManager::GetBaudRateFastDefault() {
    // Chosen by the application type ReconfigureGasEcu stored at the last connect; a type not
    // listed falls back to FBaudRateSafeDefault.
    switch (FSoftwareApplicationType.load()) {
        case AT_DI_M48_std:
        case AT_MPI_M48_std:
        case AT_MPI_M32M32_basic:
        case AT_MPI_M32M32_obd:
        case AT_MPI_M32M32_expert:
        case AT_DIESEL_M48_std:
            return BR_115200;
        case AT_MPI_S24_std:
        case AT_MPI_M32_eco:
            return BR_57600;
        default:
            return FBaudRateSafeDefault;
    }
}

void TOrvexManager::OnOfflineModeChange(bool OfflineActive) {
    // The recorder follows the link only while its autostart is on: it stops when OFF-LINE begins
    // and starts again (argument false) when OFF-LINE ends.
    if (FOnRecorderIsAutostartActive && FOnRecorderIsAutostartActive()) {
        if (OfflineActive) {
            if (FOnRecorderStopRecording) {
                FOnRecorderStopRecording();
            }
        } else if (FOnRecorderStartRecording) {
            FOnRecorderStartRecording(false);
        }
    }
    FOffLineMode.store(OfflineActive);
    // Entering OFF-LINE clears both modes, closes the port and resets the failure count, so the
    // polling step has no reconnect pause pending; the unwritten edits are then held OFF-LINE.
    if (OfflineActive) {
        FBootloaderMode.store(false);
        FApplicationMode.store(false);
        ComPortClose();
        FInitCommunicationErrorCount.store(0);
        KeepEditsOffLine();
    }
    FRestoringCommunicationByThread.store(false);
}

void TOrvexManager::KeepEditsOffLine() {
    // Under the variables section, so no edit is queued, kept or released while the lists are
    // merged.
    TVariable::TSectionLock lock("TOrvexManager.KeepEditsOffLine");
    // Awaiting, carried and deferred edits, in that order; all three lists are left empty.
    std::vector<TKeptEdit> edits = TakeKeptEdits();
    // Changes the controller refused (or never got from the queue) are given up with the link too.
    const TVariables unwritten = UnwrittenChanges();
    FRefusedChanges.clear();
    // The unwritten changes are collected before FRefusedChanges is cleared; a variable already
    // among the kept edits keeps its kept bytes, the others take their current UI bytes.
    for (TVariable* variable : unwritten) {
        if (std::none_of(edits.begin(), edits.end(),
                         [variable](const TKeptEdit& e) { return e.Variable == variable; })) {
            edits.push_back({variable, variable->RawData()});
        }
    }
    // With nothing to hold, the unwritten-changes reason and the held-OFF-LINE flag stay as they
    // were.
    if (edits.empty()) {
        return;
    }
    // Held OFF-LINE as an OFF-LINE edit is: in the device state, so what the page shows after the
    // refresh is the user's value, and a settings file saved now holds it.
    for (const TKeptEdit& edit : edits) {
        // The held-for-write mark goes since no write follows; the UI value is set to the edit's
        // bytes before the dirty mark is cleared, so the change is reported first.
        edit.Variable->SetHeldForWrite(false);
        edit.Variable->SetRawData(edit.RawData, vcRawData, true);
        edit.Variable->SetDirty(false);  // held OFF-LINE, no longer to be written
        // Matched by name in the global device state; without one, or without a variable of that
        // name, only the UI side holds the edit.
        if (TVariable* device = FDevState ? FDevState->GetVariableByName(edit.Variable->Name()) : nullptr) {
            // The device-state copy also takes the global data section, nested inside the
            // variables section.
            TGlobal::TSectionLock data("TOrvexManager.KeepEditsOffLine");
            device->SetRawData(edit.RawData, vcCopyData, true);
        }
    }
    // RunConnect clears the held-OFF-LINE flag again at the next connect.
    FUnwrittenChanges.store(ucKeptOffLine);
    FChangesHeldOffLine.store(true);
}

bool TOrvexManager::GetTimerThreadEnabled() {
    return TimerThread->Enabled();
}

void TOrvexManager::SetTimerThreadEnabled(bool Value) {
    // Screen locking is touched only when the preference asks for it and platform services exist;
    // the preference is read once, before the switch.
    const bool preventScreenLock = Config && Config->Preferences()->PreventScreenLock() && PlatformUtil;
    if (Value) {
        ILogic& logic = RequireLogic();
        // Enabling while the UI state is still marked modified and writes are still queued is
        // reported with each queued command's code, name and source variable, listed under the
        // variables section; polling is switched on anyway.
        if (logic.IsUIStateModified() && QueuedSettingsWritePending()) {
            QString text = QStringLiteral("Internal error - illegal autosave state   -enable\r\n");
            {
                TVariable::TSectionLock lock("TOrvexManager.SetTimerThreadEnabled");
                text += Format(QStringLiteral("command count:   %d"),
                               {static_cast<int>(FPendingSettingsWriteList.size())}) +
                        QStringLiteral("\r\n");
                for (const auto& entry : FPendingSettingsWriteList) {
                    text += Format(QStringLiteral("code: 0x%.2x,  name: %s  source: %s "),
                                   {entry->Command->WriteCommand()->CommandCode(),
                                    entry->Command->WriteCommand()->Name(), entry->Source->Name()}) +
                            QStringLiteral("\r\n");
                }
            }
            text += QStringLiteral("\r\nContact with technical support");
            if (Common) {
                Common->ErrorMessage(text);
            }
        }
        // Whatever was reported, polling starts with the UI state marked unmodified.
        logic.SetUIStateModified(false);
        if (preventScreenLock) {
            PlatformUtil->PreventScreenLocking();
        }
    } else {
        // The queue is drained before the thread is switched off: WritePendingSettings waits for
        // the still-running polling thread to write it, which a stopped thread would never do.
        WritePendingSettings();
        if (preventScreenLock) {
            PlatformUtil->AllowScreenLocking();
        }
    }
    // Switched last, after the drain or the check above.
    TimerThread->SetEnabled(Value);
}

void TOrvexManager::WritePendingSettings() {
    // It sleeps while it waits; called from the polling thread it would wait for writes only that
    // thread makes.
    if (!IsMainThread()) {
        throw EProgrammingError(QStringLiteral("Must be called from main thread"));
    }
    // The polling thread keeps running and writes the queue when it is due.
    const std::uint64_t start = TickCount64();
    // At most about 1000 ms, looking every 100 ms, and it stops early when application mode ends.
    // Example: a queue the polling thread writes 250 ms after the call ends the wait at the check
    // 300 ms in.
    while (IsApplicationModeActive() && QueuedSettingsWritePending() &&
           TickCount64() - start < KWritePendingWaitMs) {
        std::this_thread::sleep_for(KWritePendingLook);
    }
    // A queue still pending after the wait, with application mode still on, is reported to the
    // user; a lost link is not.
    if (IsApplicationModeActive() && QueuedSettingsWritePending() && Common) {
        Common->ErrorMessage(QStringLiteral(
            "Internal error - illegal autosave state   -disable\r\nContact with technical support"));
    }
}

// ------------------------------------------------------------------------------------------------
// polling

void TOrvexManager::TimerThreadWorkStep() {
    try {
        {
            // The manager section covers the link work (reconnect, module steps, recorder sample)
            // and keeps ComPortChangePort and users of EnterAtomicSection out meanwhile.
            std::lock_guard section(FAtomicSection);
            if (FOffLineMode.load()) {
                // Returning here leaves the whole step, so no autosave runs OFF-LINE and the queue
                // waits.
                return;
            }
            // A reconnect is tried when neither mode is active or the hardware restarted; only the
            // first case counts as the thread restoring a lost link. RunConnect empties the write
            // queue, so the changed UI variables of every queued command are carried first.
            if (!IsApplicationOrBootModeActive() || FHardwareRestarted.load()) {
                if (!FHardwareRestarted.load()) {
                    FRestoringCommunicationByThread.store(true);
                }
                // What the user changed and was not written yet goes out after the connect.
                CarryPendingWrites(PendingSettingsWriteCommands());
                // The restart mark is cleared whether the connect returns or throws; a throw then
                // ends the step through the outer catch.
                try {
                    // The current port, values kept, from the thread, any firmware, with the
                    // product checks, not fast.
                    ConnectToDevice(Comm().GetCommDevice(), false, true, {}, false, false);
                } catch (...) {
                    SetHardwareRestarted(false);
                    throw;
                }
                SetHardwareRestarted(false);
                // Carried edits are queued again only when IsApplicationConnected says so;
                // otherwise they stay carried for a later connect or for OFF-LINE.
                if (IsApplicationConnected()) {
                    ReplayCarriedWrites();
                }
                // A failed attempt (RunConnect raised the count) makes the step wait up to 500 ms
                // before the next try, checking every 10 ms whether polling was switched off or
                // the thread is to finish.
                if (FInitCommunicationErrorCount.load() > 0) {
                    // Still inside the manager section: nothing else talks to a port that failed.
                    // Cut short when the thread is being stopped: the main thread waits for the step.
                    const auto until = std::chrono::steady_clock::now() + KReconnectPause;
                    while (std::chrono::steady_clock::now() < until && TimerThread->Enabled() &&
                           !TimerThread->ShouldFinish()) {
                        std::this_thread::sleep_for(KReconnectPauseLook);
                    }
                }
            }
            // This return also skips the autosave, so the queue is not written in boot mode or
            // after a failed reconnect.
            if (IsBootloaderModeActive() || !IsApplicationModeActive()) {
                return;  // the firmware updater drives the boot loader itself
            }
            // Reached only in application mode, whether this step reconnected or not.
            FRestoringCommunicationByThread.store(false);
            for (TBaseModule* module : FModuleList) {
                // Checked before each module, so a skip request stops the rest of the list for
                // this step.
                if (TimerThreadSkipExecute()) {
                    break;
                }
                // Modules not marked compatible at the last connect are passed over.
                if (module->ModuleCompatible()) {
                    module->TimerThreadWorkStep();
                }
            }
            // One recorder sample per step, after all module steps, unless the thread is to
            // finish.
            if (!TimerThread->ShouldFinish() && FOnRecorderIsRecording && FOnRecorderIsRecording() &&
                FOnRecorderAddSample) {
                FOnRecorderAddSample();
            }
            if (IsApplicationConnected()) {
                // Set only when IsApplicationConnected holds; CanUpdateWarningsAfterThread
                // consumes it.
                FThreadLoopPerformed.store(true);
            }
        }
        // Never under the manager section: the main thread queues changes under the variables
        // section alone and must not wait for the device work.
        TVariable::TSectionLock lock("TOrvexManager.TimerThreadWorkStep:AutoSave");
        // 0 is idle and 1 is a write in progress, so only a real due tick counts; the signed
        // difference keeps the test right across a tick wrap. Example: due 0xFFFFFF00 and tick
        // 0x00000010 give a difference of 272, so the write is due.
        const std::uint32_t due = FPendingSettingsWriteTime.load();
        if (due > 1 && static_cast<std::int32_t>(TickCount() - due) >= 0) {
            // Runs with the variables section held, so changes from the main thread wait until the
            // whole autosave ends.
            TimerThreadAutoSave();
        }
    } catch (...) {
        // The loop goes on; the next step starts from the link's state as it is.
        LogDroppedException(lcPolling(), "Polling step");
    }
}

void TOrvexManager::TimerThreadAutoSave() {
    // Tells OnWriteToDevice that an autosave runs, so it leaves the queue alone; the guard below
    // clears the mark however this method ends.
    FAutoSaveInProgress.store(true);
    struct TFinally {
        TOrvexManager* M;
        ~TFinally() { M->FAutoSaveInProgress.store(false); }
    } final{this};

    std::vector<std::unique_ptr<TPendingSettingsWrite>> taken;
    // The queue is swapped out: writes queued while these run land in a fresh list and are
    // scheduled at the end.
    taken.swap(FPendingSettingsWriteList);
    // 1 marks a write in progress for QueuedSettingsWritePending and keeps the polling step from
    // starting another autosave.
    FPendingSettingsWriteTime.store(1);
    FWritingSettingsToDevice.store(true);
    // While the taken writes run, QueueWrite's duplicate search starts this many entries into the
    // new queue; reset to 0 afterwards.
    FPendingSettingsWriteHead = static_cast<int>(taken.size());
    bool allWritten = true;
    // The user's bytes each write carries, taken before the first write copies the UI state to the
    // device state (which clears the changed marks of whole sections): a change stays pending until
    // the controller has accepted it.
    std::vector<std::vector<TKeptEdit>> changes;
    changes.reserve(taken.size());
    for (const auto& entry : taken) {
        // One list of variable and bytes per taken write, in the same order, so changes[i] belongs
        // to taken[i].
        changes.push_back(ChangedUIVariablesOf(entry->Command));
    }
    try {
        for (std::size_t i = 0; i < taken.size(); ++i) {
            bool written = false;
            // A write that throws is logged and then handled like any failed write below.
            try {
                written = taken[i]->Command->Write(false);
            } catch (...) {
                LogDroppedException(lcPolling(), "Autosave write");
                written = false;
            }
            if (written) {
                continue;
            }
            allWritten = false;
            // Refusal and loss are told apart by whether application mode is still on after the
            // failed write.
            if (!IsApplicationModeActive()) {
                // No answer at all ends application mode (the protocol's verdict): the link is
                // gone, and this write and those after it wait for the reconnect.
                for (std::size_t k = i; k < taken.size(); ++k) {
                    for (const TKeptEdit& edit : changes[k]) {
                        FAwaitingWrite.Release(edit.Variable);
                        FCarriedWrites.Keep(edit.Variable, edit.RawData);
                    }
                }
                break;
            }
            // A refusal is a session error of its own and is not repeated; the change stays
            // marked, so reads do not replace the user's value.
            for (const TKeptEdit& edit : changes[i]) {
                // Released from awaiting so a reconnect does not queue it again; listed once in
                // FRefusedChanges however many writes touch it, until a later write of its command
                // or a connect clears it.
                FAwaitingWrite.Release(edit.Variable);
                edit.Variable->SetDirty(true);
                if (std::find(FRefusedChanges.begin(), FRefusedChanges.end(), edit.Variable) ==
                    FRefusedChanges.end()) {
                    FRefusedChanges.push_back(edit.Variable);
                }
            }
        }
    } catch (...) {
        LogDroppedException(lcPolling(), "Autosave");
        allWritten = false;
    }
    // The taken entries are destroyed here: a refused write is not queued again.
    taken.clear();
    FPendingSettingsWriteHead = 0;
    FWritingSettingsToDevice.store(false);
    FPendingSettingsWriteTime.store(0);
    // A refused or lost write leaves the user's change marked as not saved.
    if (allWritten && FLogic) {
        FLogic->SetUIStateModified(false);
    }
    // Writes queued during this autosave get a fresh due tick 500 ms from now instead of staying
    // idle.
    if (!FPendingSettingsWriteList.empty()) {
        FPendingSettingsWriteTime.store(DueTick());
    }
    // The handlers are copied under their lock and called outside it, so a handler may add or
    // remove handlers.
    std::vector<TAfterAutoSaveEvent> handlers;
    {
        std::lock_guard lock(FAfterAutoSaveLock);
        handlers = FAfterAutoSaveHandlers;
    }
    for (const TAfterAutoSaveEvent& handler : handlers) {
        handler(this);
    }
}

std::uint32_t TOrvexManager::DueTick() {
    // 0 and 1 mean idle and writing: a due tick that wraps onto them moves on.
    const std::uint32_t due = TickCount() + KAutoSaveDelayMs;
    return due > 1 ? due : 2;
}

// Searches every module's internal UI states by name, in module order; the first match wins, and a
// variable without a UI counterpart gives nullptr.
TVariable* TOrvexManager::UIVariableOf(TVariable* Variable) const {
    for (TBaseModule* module : FModuleList) {
        for (TBaseDevState* state : module->InternalUIStates()) {
            if (TVariable* v = state->GetVariableByName(Variable->Name())) {
                return v;
            }
        }
    }
    return nullptr;
}

// The write command's variables are mapped to their UI counterparts; only those marked dirty or
// held for write are returned, each with its current UI bytes.
std::vector<TKeptEdit> TOrvexManager::ChangedUIVariablesOf(TReadWriteCommand* Command) const {
    std::vector<TKeptEdit> changed;
    for (TVariable* variable : Command->WriteCommand()->VariablesSorted()) {
        TVariable* ui = UIVariableOf(variable);
        if (ui && (ui->Dirty() || ui->HeldForWrite())) {
            changed.push_back({ui, ui->RawData()});
        }
    }
    return changed;
}

void TOrvexManager::CarryPendingWrites(const std::vector<TReadWriteCommand*>& Commands) {
    TVariable::TSectionLock lock("TOrvexManager.CarryPendingWrites");
    // A changed variable is kept once in the carried list however many queued commands carry it,
    // with the bytes seen last.
    for (TReadWriteCommand* command : Commands) {
        for (const TKeptEdit& edit : ChangedUIVariablesOf(command)) {
            FCarriedWrites.Keep(edit.Variable, edit.RawData);
        }
    }
}

// Takes the carried list whole; an edit whose command cannot execute now is reverted by
// QueueKeptEdits.
void TOrvexManager::ReplayCarriedWrites() {
    TVariable::TSectionLock lock("TOrvexManager.ReplayCarriedWrites");
    // The connect read the controller's values into the device state; the user's bytes go out.
    QueueKeptEdits(FCarriedWrites.Take());
}

void TOrvexManager::QueueKeptEdits(std::vector<TKeptEdit> Edits) {
    TVariables dropped;
    for (const TKeptEdit& edit : Edits) {
        TVariable* variable = edit.Variable;
        // Reported as a change (bindings, the logic); the write is queued here whatever the logic
        // decides, since the change was authorised when it was made.
        variable->SetRawData(edit.RawData, vcRawData, true);
        // Marked dirty again so reads keep the user's value until the write is done, as for a
        // refused change.
        variable->SetDirty(true);
        // QueueWrite answers whether the command can execute now; only such edits await their
        // write, the rest are reverted together below. A variable no command carries makes
        // QueueWrite throw.
        if (QueueWrite(variable)) {
            FAwaitingWrite.Keep(variable, edit.RawData);
        } else {
            dropped.push_back(variable);
        }
    }
    if (!dropped.empty()) {
        ForgetDroppedEdits(dropped, ucDropped);
    }
}

// Every kept edit is taken and reverted; Why becomes the unwritten-changes reason.
void TOrvexManager::DropKeptEdits(TUnwrittenChanges Why) {
    TVariable::TSectionLock lock("TOrvexManager.DropKeptEdits");
    TVariables dropped;
    for (const TKeptEdit& edit : TakeKeptEdits()) {
        dropped.push_back(edit.Variable);
    }
    if (!dropped.empty()) {
        ForgetDroppedEdits(dropped, Why);
    }
}

void TOrvexManager::ForgetDroppedEdits(const TVariables& Variables, TUnwrittenChanges Why) {
    ILogic& logic = RequireLogic();
    // A later write of the same command copies the whole section: the controller's values go with
    // it, not the dropped change.
    logic.RevertToDevState(Variables);
    // The gas map or OSA tables a dropped change marked invalid are not cleared on a controller
    // that never got it (the marks cannot tell which change set them: they stay while another
    // change is still to be written).
    if (!HasKeptEdits() && FPendingSettingsWriteList.empty()) {
        logic.ForgetInvalidations();
    }
    // Stored even when the invalidations stay, replacing any earlier reason.
    FUnwrittenChanges.store(Why);
}

std::vector<TKeptEdit> TOrvexManager::TakeKeptEdits() {
    // Awaiting edits come first, then carried, then deferred; a variable in more than one list
    // appears more than once.
    std::vector<TKeptEdit> edits = FAwaitingWrite.Take();
    for (TKeptEdits* kept : {&FCarriedWrites, &FDeferredUserEdits}) {
        for (TKeptEdit& edit : kept->Take()) {
            edits.push_back(std::move(edit));
        }
    }
    return edits;
}

TVariables TOrvexManager::UnwrittenChanges() const {
    TVariable::TSectionLock lock("TOrvexManager.UnwrittenChanges");
    // Refused, and still on the page as the user's (a refresh from the device state takes a change
    // back and clears its mark).
    TVariables changed;
    for (TVariable* variable : FRefusedChanges) {
        if (variable->Dirty()) {
            changed.push_back(variable);
        }
    }
    // Queued, and never written.
    for (const auto& entry : FPendingSettingsWriteList) {
        for (const TKeptEdit& edit : ChangedUIVariablesOf(entry->Command)) {
            // Deduplicated against both parts, so a variable refused and queued again is listed
            // once.
            if (std::find(changed.begin(), changed.end(), edit.Variable) == changed.end()) {
                changed.push_back(edit.Variable);
            }
        }
    }
    return changed;
}

bool TOrvexManager::HasKeptEdits() const {
    return !FCarriedWrites.Empty() || !FDeferredUserEdits.Empty() || !FAwaitingWrite.Empty();
}

// Serves as the controller's identity: a thread reconnect that reads different bytes drops the
// kept edits. Without a device module the identity is empty.
TRawData TOrvexManager::IdentityBytes() const {
    TRawData bytes;
    if (!FDeviceModule) {
        return bytes;
    }
    TVariable::TSectionLock lock("TOrvexManager.IdentityBytes");
    // Every device-module variable's raw bytes, appended in list order.
    for (TVariable* variable : FDeviceModule->DevState()->Variables()) {
        const TRawData& raw = variable->RawData();
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    return bytes;
}

// The name and flag arguments are ignored; each Enter must be paired with a Leave on the same
// thread, as the lock_guard uses of this section are.
void TOrvexManager::EnterAtomicSection(const QString&, bool) {
    FAtomicSection.lock();
}

void TOrvexManager::LeaveAtomicSection(const QString&, bool) {
    FAtomicSection.unlock();
}

// ------------------------------------------------------------------------------------------------
// modules

void TOrvexManager::AddModule(IBaseModule* AModule) {
    // Called from the module's base constructor: the cast reaches the base, which is complete.
    auto* module = dynamic_cast<TBaseModule*>(AModule);
    if (!module) {
        throw EProgrammingError(QStringLiteral("Module is not a TBaseModule"));
    }
    FModuleList.push_back(module);
    // The module gets the logic assigned at this moment; SetLogic later gives the logic the module
    // list but does not pass the logic to modules already added.
    module->SetLogic(FLogic);
}

TBaseModule* TOrvexManager::FindModule(const QString& AName) const {
    // Searched from the end, so of two modules with the same object name the one added later is
    // found.
    for (auto it = FModuleList.rbegin(); it != FModuleList.rend(); ++it) {
        if ((*it)->objectName() == AName) {
            return *it;
        }
    }
    return nullptr;
}

IBaseModule* TOrvexManager::GetModuleByName(const QString& AName) {
    return FindModule(AName);
}

void TOrvexManager::InitMainModules(TModuleDevice* Device, TBaseModule* BootModule, TBaseModule* AppModule) {
    // Stored as given; without a device module RunConnect gets an empty answer and never connects.
    FDeviceModule = Device;
    FBootloaderModule = BootModule;
    FApplicationModule = AppModule;
}

void TOrvexManager::ModulesCreated() {
    // Meant to run once after all modules exist: a second call finds the hooks assigned and
    // throws.
    for (TBaseModule* module : FModuleList) {
        for (TReadWriteCommand* command : module->ReadWriteCommands()) {
            // Every read-write command is listed in module order; QueueWrite and DeferUserEdit
            // search this list for the command carrying a variable.
            FReadWriteCommandList.push_back(command);
            if (command->FOnSendRead) {
                throw EProgrammingError(QStringLiteral("OnSendRead already assigned for %s in module %s"),
                                        {command->Name(), module->objectName()});
            }
            if (command->FOnSendWrite) {
                throw EProgrammingError(QStringLiteral("OnSendWrite already assigned for %s in module %s"),
                                        {command->Name(), module->objectName()});
            }
            command->FOnSendRead = [this](TReadWriteCommand* Sender) { OnReadFromDevice(Sender); };
            command->FOnSendWrite = [this](TReadWriteCommand* Sender) { OnWriteToDevice(Sender); };
        }
        // Every command, read-write or not, reports its errors as session errors; a data command
        // without variables is rejected here.
        for (TModuleCommand* command : module->AllCommands()) {
            auto* data = dynamic_cast<TDataCommand*>(command);
            if (data && data->VariableCount() == 0) {
                throw ECommandException(QStringLiteral("Command %s does not have variables"),
                                        {command->Name()});
            }
            command->FOnRegisterError = [this](const QString& Error) { RegisterSessionCommandError(Error); };
            // The check before each frame is wired only when the main timer's state can be asked;
            // otherwise commands get no such hook.
            if (FOnCheckTimerEnabled) {
                command->FOnBeforeActualReadWrite = [this](const TCommandArray& Frame,
                                                           TModuleCommand* Sender) {
                    OnBeforeActualReadWrite(Frame, Sender);
                };
            }
        }
    }
}

void TOrvexManager::SetGlobalDevState(TGlobalDevState* DevState) {
    // Assigned once; a second assignment throws.
    if (FDevState) {
        throw EProgrammingError(QStringLiteral("Dev state in OrvexManager already assigned"));
    }
    FDevState = DevState;
}

void TOrvexManager::MergeVariables(TGlobalUIState* UIState) {
    if (!FDevState) {
        throw EProgrammingError(QStringLiteral("Dev state in OrvexManager not assigned"));
    }
    // Two passes: every module's UI states merge with devStateOnly true first, then all merge
    // again with false, so the second pass sees the first finished for every module.
    for (bool devStateOnly : {true, false}) {
        for (TBaseModule* module : FModuleList) {
            for (TBaseDevState* state : module->InternalUIStates()) {
                state->Merge(devStateOnly);
            }
        }
    }
    // The UI state's events are synchronised with the device state last, after all merges.
    UIState->SyncEvents(FDevState);
}

void TOrvexManager::SetLogic(ILogic* Value) {
    // A null logic clears the pointer without telling any logic of the module list.
    FLogic = Value;
    if (FLogic) {
        FLogic->SetModuleList(&FModuleList);
    }
}

void TOrvexManager::TopModuleCompatibleLost(TBaseModule* AModule) {
    // Only a module without a parent can end a mode; child modules and null are ignored.
    if (!AModule || AModule->Parent()) {
        return;
    }
    if (AModule == FBootloaderModule) {
        FBootloaderMode.store(false);
    }
    if (AModule == FApplicationModule) {
        FApplicationMode.store(false);
    }
}

// A child module, or a module other than the boot and application modules, reads as not
// compatible.
bool TOrvexManager::TopModuleGetCompatible(TBaseModule* AModule) {
    if (!AModule || AModule->Parent()) {
        return false;
    }
    if (AModule == FBootloaderModule) {
        return FBootloaderMode.load();
    }
    if (AModule == FApplicationModule) {
        return FApplicationMode.load();
    }
    return false;
}

// ------------------------------------------------------------------------------------------------
// flags

void TOrvexManager::SetInitCommunicationInProgress(bool Value) {
    FInitCommunicationInProgress.store(Value);
    // Delivered only on the main thread; during the polling thread's connect the messages wait in
    // the queue.
    if (MessageQueue && IsMainThread()) {
        MessageQueue->DispatchIfMainThread();
    }
}

bool TOrvexManager::ApplyThreadOptions() {
    // Called with the options lock held. The polled set is the direct options joined with every
    // requester's; the exchange reports whether it changed.
    TThreadOptions polled = FDirectThreadOptions;
    for (const auto& [requester, options] : FThreadOptionRequests) {
        polled = polled + options;
    }
    return FThreadOptions.exchange(polled) != polled;
}

// The message goes out after the lock is released: the options lock stays a leaf.
void TOrvexManager::SetThreadOptions(const TThreadOptions& Value) {
    bool changed = false;
    {
        std::lock_guard lock(FThreadOptionsLock);
        FDirectThreadOptions = Value;
        changed = ApplyThreadOptions();
    }
    if (changed) {
        Publish(this, QStringLiteral("THREAD_OPTIONS_CHANGED"));
    }
}

void TOrvexManager::ChangeThreadOptions(const TThreadOptions& Add, const TThreadOptions& Remove) {
    bool changed = false;
    {
        std::lock_guard lock(FThreadOptionsLock);
        // A removal touches only the direct options: an option some requester still asks for stays
        // polled, since ApplyThreadOptions joins the requests back in.
        FDirectThreadOptions = (FDirectThreadOptions + Add) - Remove;
        changed = ApplyThreadOptions();
    }
    if (changed) {
        Publish(this, QStringLiteral("THREAD_OPTIONS_CHANGED"));
    }
}

void TOrvexManager::RequestThreadOptions(const void* Requester, const TThreadOptions& Options) {
    bool changed = false;
    {
        std::lock_guard lock(FThreadOptionsLock);
        const auto it = std::find_if(FThreadOptionRequests.begin(), FThreadOptionRequests.end(),
                                     [Requester](const auto& Entry) { return Entry.first == Requester; });
        // One entry per requester: a second request replaces the first instead of adding to it.
        if (it != FThreadOptionRequests.end()) {
            it->second = Options;
        } else {
            FThreadOptionRequests.emplace_back(Requester, Options);
        }
        changed = ApplyThreadOptions();
    }
    if (changed) {
        Publish(this, QStringLiteral("THREAD_OPTIONS_CHANGED"));
    }
}

void TOrvexManager::ReleaseThreadOptions(const void* Requester) {
    bool changed = false;
    {
        std::lock_guard lock(FThreadOptionsLock);
        // Releasing a requester that never asked changes nothing and publishes nothing.
        std::erase_if(FThreadOptionRequests,
                      [Requester](const auto& Entry) { return Entry.first == Requester; });
        changed = ApplyThreadOptions();
    }
    if (changed) {
        Publish(this, QStringLiteral("THREAD_OPTIONS_CHANGED"));
    }
}

TThreadOptions TOrvexManager::RequestedThreadOptions(const void* Requester) const {
    std::lock_guard lock(FThreadOptionsLock);
    const auto it = std::find_if(FThreadOptionRequests.begin(), FThreadOptionRequests.end(),
                                 [Requester](const auto& Entry) { return Entry.first == Requester; });
    // An unknown requester gets an empty option set.
    return it != FThreadOptionRequests.end() ? it->second : TThreadOptions();
}

void TOrvexManager::SetHardwareRestarted(bool Value) {
    FHardwareRestarted.store(Value);
    // Published for both values, so listeners also learn when the restart mark is cleared.
    Publish(this, QStringLiteral("HARDWARE_RESTARTED"));
}

void TOrvexManager::SetWritingSettingsToDevice(bool Value) {
    FWritingSettingsToDevice.store(Value);
    if (MessageQueue) {
        // Unlike SetInitCommunicationInProgress, delivery is asked for on whatever thread stores
        // the flag.
        MessageQueue->DispatchNow();
    }
}

bool TOrvexManager::CanUpdateWarningsAfterThread() {
    // The flag is consumed even when OFF-LINE makes the answer true anyway; without a step that
    // set it since the last call the answer is false unless OFF-LINE.
    const bool performed = FThreadLoopPerformed.exchange(false);
    return performed || FOffLineMode.load();
}

// ------------------------------------------------------------------------------------------------
// pending writes

bool TOrvexManager::GetPendingSettingsWrite() {
    // Kept edits count as pending too: they wait for a reconnect or for OFF-LINE.
    if (QueuedSettingsWritePending()) {
        return true;
    }
    TVariable::TSectionLock lock("TOrvexManager.GetPendingSettingsWrite");
    return HasKeptEdits();
}

bool TOrvexManager::QueuedSettingsWritePending() {
    // Read without the lock first: a running autosave has swapped the queue out, so the list alone
    // would look empty.
    if (FPendingSettingsWriteTime.load() == 1 || FWritingSettingsToDevice.load()) {
        return true;
    }
    TVariable::TSectionLock lock("TOrvexManager.QueuedSettingsWritePending");
    return !FPendingSettingsWriteList.empty();
}

// A copy of the command pointers, usable after the section is released.
std::vector<TReadWriteCommand*> TOrvexManager::PendingSettingsWriteCommands() const {
    TVariable::TSectionLock lock("TOrvexManager.PendingSettingsWriteCommands");
    std::vector<TReadWriteCommand*> commands;
    for (const auto& entry : FPendingSettingsWriteList) {
        commands.push_back(entry->Command);
    }
    return commands;
}

void TOrvexManager::AddPendingSettingsWrite(TVariable* ASource) {
    TVariable::TSectionLock lock("TOrvexManager.AddPendingSettingsWrite");
    // Checked inside the section: a connect ends by clearing the flag and then taking the deferred
    // edits under this section, so an edit is either deferred before that or queued normally.
    if (FInitCommunicationInProgress.load()) {
        // The connect's own changes (standard values, reconfiguration) are never writes, nor are
        // changes while the flag was raised by someone else than a connect.
        const std::thread::id connecting = FConnectingThread.load();
        if (connecting != std::thread::id() && connecting != std::this_thread::get_id()) {
            DeferUserEdit(ASource);
        }
        return;
    }
    if (!IsApplicationModeActive() && !FOffLineMode.load() && TimerThread->Enabled()) {
        // Between two connect attempts of the polling thread: written once the link is back.
        DeferUserEdit(ASource);
        // Moved at once to the carried list, which is queued after the next reconnect that
        // IsApplicationConnected accepts, and held on OFF-LINE.
        FCarriedWrites.TakeFrom(FDeferredUserEdits);
        return;
    }
    // Connected, OFF-LINE, or with polling off: queued now; QueueWrite throws EAutoSaveError for a
    // variable no read-write command carries.
    QueueWrite(ASource);
}

bool TOrvexManager::QueueWrite(TVariable* ASource) {
    // The first listed command whose write part holds the variable is used.
    auto found =
        std::find_if(FReadWriteCommandList.begin(), FReadWriteCommandList.end(),
                     [ASource](TReadWriteCommand* c) { return c->WriteCommand()->HasVariable(ASource); });
    if (found == FReadWriteCommandList.end()) {
        throw EAutoSaveError(QStringLiteral("ReadWrite Command for %s not found"), {ASource->Name()});
    }
    TReadWriteCommand* command = *found;
    // A command that cannot execute now is not queued, yet the due tick still restarts, and false
    // tells QueueKeptEdits to drop the edit.
    const bool canExecute = command->WriteCommand()->CheckCanExecute(false);
    if (canExecute) {
        const auto from =
            FPendingSettingsWriteList.begin() +
            std::min<std::ptrdiff_t>(FPendingSettingsWriteHead,
                                     static_cast<std::ptrdiff_t>(FPendingSettingsWriteList.size()));
        // A command already queued is not added twice: its first source stays, and its single
        // write copies the whole section. Example: changes 300 ms apart to two variables of one
        // command leave one entry, due 500 ms after the second change.
        const bool queued = std::any_of(from, FPendingSettingsWriteList.end(),
                                        [command](const auto& p) { return p->Command == command; });
        if (!queued) {
            FPendingSettingsWriteList.push_back(std::make_unique<TPendingSettingsWrite>(ASource, command));
        }
    }
    FPendingSettingsWriteTime.store(DueTick());
    return canExecute;
}

void TOrvexManager::DeferUserEdit(TVariable* ASource) {
    // The same lookup as QueueWrite, without queuing: an edit nothing can write is refused with
    // the same error before it is kept.
    const bool carried =
        std::any_of(FReadWriteCommandList.begin(), FReadWriteCommandList.end(),
                    [ASource](TReadWriteCommand* c) { return c->WriteCommand()->HasVariable(ASource); });
    if (!carried) {
        throw EAutoSaveError(QStringLiteral("ReadWrite Command for %s not found"), {ASource->Name()});
    }
    FDeferredUserEdits.Keep(ASource);
}

void TOrvexManager::ReplayDeferredUserEdits(bool Connected) {
    TVariable::TSectionLock lock("TOrvexManager.ReplayDeferredUserEdits");
    // ConnectToDevice calls this after lowering the init flag, and it runs under the variables
    // section, so edits arriving from now on take the normal path.
    if (Connected && IsApplicationModeActive()) {
        // The parameter reads left the edited variables alone: their writes go out now.
        QueueKeptEdits(FDeferredUserEdits.Take());
    } else {
        // The link is still down: the edits wait for it, or for OFF-LINE to hold them.
        FCarriedWrites.TakeFrom(FDeferredUserEdits);
    }
}

void TOrvexManager::AddAfterAutoSaveHandler(const TAfterAutoSaveEvent& Handler) {
    std::lock_guard lock(FAfterAutoSaveLock);
    // Handlers are compared for equality; adding one twice throws rather than calling it twice.
    if (std::find(FAfterAutoSaveHandlers.begin(), FAfterAutoSaveHandlers.end(), Handler) !=
        FAfterAutoSaveHandlers.end()) {
        throw EProgrammingError(QStringLiteral("AutoSave handler already added"));
    }
    FAfterAutoSaveHandlers.push_back(Handler);
}

void TOrvexManager::RemoveAfterAutoSaveHandler(const TAfterAutoSaveEvent& Handler) {
    std::lock_guard lock(FAfterAutoSaveLock);
    // Removing a handler that is absent does nothing.
    std::erase(FAfterAutoSaveHandlers, Handler);
}

// A read changes none of the manager's bookkeeping.
void TOrvexManager::OnReadFromDevice(TReadWriteCommand*) {}

void TOrvexManager::OnWriteToDevice(TReadWriteCommand* Sender) {
    TVariable::TSectionLock lock("TOrvexManager.OnWriteToDevice");
    // Looked at only while some edit awaits its write or was refused; each variable of the written
    // command releases its UI counterpart from both.
    if (!FAwaitingWrite.Empty() || !FRefusedChanges.empty()) {
        // The controller has the user's values: they follow it again (a read-back included).
        for (TVariable* variable : Sender->WriteCommand()->VariablesSorted()) {
            if (TVariable* ui = UIVariableOf(variable)) {
                FAwaitingWrite.Release(ui);
                std::erase(FRefusedChanges, ui);
            }
        }
    }
    // During the autosave the queue is swapped out, so there is nothing here to remove.
    if (FAutoSaveInProgress.load()) {
        return;
    }
    // A write made outside the autosave also satisfies the queued write of the same command: the
    // command's first queue entry is removed.
    auto it = std::find_if(FPendingSettingsWriteList.begin(), FPendingSettingsWriteList.end(),
                           [Sender](const auto& p) { return p->Command == Sender; });
    if (it != FPendingSettingsWriteList.end()) {
        FPendingSettingsWriteList.erase(it);
    }
}

void TOrvexManager::OnBeforeActualReadWrite(const TCommandArray& Command, TModuleCommand* Sender) {
    // Only main-thread frames outside a connect are checked: such a frame sent while the main
    // timer or the polling thread runs is reported, and still sent.
    if (!IsMainThread() || FInitCommunicationInProgress.load()) {
        return;
    }
    const bool mainTimer = FOnCheckTimerEnabled && FOnCheckTimerEnabled();
    const bool threadTimer = TimerThread->Enabled();
    if (!mainTimer && !threadTimer) {
        return;
    }
    QStringList bytes;
    // Example: a frame of bytes 1 and 255 is shown as [0x01, 0xff].
    for (std::uint8_t b : Command) {
        bytes << Format(QStringLiteral("0x%.2x"), {b});
    }
    const QString text =
        QStringLiteral("Internal error - illegal command thread\r\n") + Sender->Name() +
        QStringLiteral("\r\n") + Format(QStringLiteral("[%s]"), {bytes.join(QStringLiteral(", "))}) +
        QStringLiteral("\r\n") +
        Format(QStringLiteral("[tm: %d / tt: %d]"), {mainTimer ? 1 : 0, threadTimer ? 1 : 0}) +
        QStringLiteral("\r\n\r\nContact with technical support");
    if (Common) {
        Common->WarningMessage(text);
    }
}

// ------------------------------------------------------------------------------------------------
// connecting

void TOrvexManager::BeforeConnectOnCurrentPort() {
    // Leaving OFF-LINE first restarts an autostarted recorder and clears the restoring mark.
    OnOfflineModeChange(false);
}

void TOrvexManager::AfterConnectOnCurrentPort(bool Result) {
    FSessionCommunicationErrorsFound.store(false);
    FSearchBootloaderModeWarning.store(false);
    FRefreshCommunicationRequired.store(false);
    ClearInitErrorFrames();
    // A failed connect switches to OFF-LINE, which closes the port and holds any edits still
    // pending.
    if (!Result) {
        OnOfflineModeChange(true);
    }
}

bool TOrvexManager::ConnectToDeviceOnCurrentPort() {
    BeforeConnectOnCurrentPort();
    // Any firmware is accepted, and the product checks are skipped since the connect is on the
    // current port.
    ConnectToDevice(GetComPortDevice(), true, false, {}, true, false);
    // Succeeds in either mode.
    const bool result = IsBootloaderModeActive() || IsApplicationModeActive();
    AfterConnectOnCurrentPort(result);
    return result;
}

bool TOrvexManager::ConnectToAppOnCurrentPort() {
    BeforeConnectOnCurrentPort();
    // Only the firmware types the device module supports; without a device module the list is
    // empty.
    ConnectToDevice(GetComPortDevice(), true, false,
                    FDeviceModule ? FDeviceModule->FSupportedDevices : TFirmwareTypes{}, true, false);
    const bool result = IsApplicationModeActive();
    AfterConnectOnCurrentPort(result);
    return result;
}

bool TOrvexManager::ConnectToBootOnCurrentPort() {
    BeforeConnectOnCurrentPort();
    // Only the boot loader's firmware type is expected.
    ConnectToDevice(GetComPortDevice(), true, false, {ftBoot}, true, false);
    const bool result = IsBootloaderModeActive();
    AfterConnectOnCurrentPort(result);
    return result;
}

void TOrvexManager::ConnectToDevice(const QString& ComDev, bool ClearValues, bool FromThread,
                                    const TFirmwareTypes& ToFirmware, bool OnCurrentPort, bool Fast) {
    // The connecting thread is known before the flag is raised and forgotten after it is lowered,
    // so whoever sees the flag raised can tell the connect's own changes from others.
    std::thread::id none;
    // The thread id is claimed first with a compare-exchange, then the flag; a second connect from
    // any thread, or one started while the flag is raised by others, beeps and returns without
    // connecting.
    if (FInitCommunicationInProgress.load() ||
        !FConnectingThread.compare_exchange_strong(none, std::this_thread::get_id())) {
        WarningBeep(QStringLiteral("TOrvexManager --> ConnectToDevice -> InitCommunicationInProgress"));
        return;
    }
    bool idle = false;
    // The flag may have been raised between the check above and here; the claimed thread id is
    // given back before returning.
    if (!FInitCommunicationInProgress.compare_exchange_strong(idle, true)) {
        FConnectingThread.store(std::thread::id());
        WarningBeep(QStringLiteral("TOrvexManager --> ConnectToDevice -> InitCommunicationInProgress"));
        return;
    }
    // Stored again through the setter so that, on the main thread, queued messages are delivered.
    SetInitCommunicationInProgress(true);
    bool connected = false;
    try {
        // Lowers the flag, then forgets the thread, and clears the restart mark, on return or
        // exception, before the deferred edits are replayed.
        struct TFinally {
            TOrvexManager* M;
            ~TFinally() {
                M->SetInitCommunicationInProgress(false);
                M->FConnectingThread.store(std::thread::id());
                M->FHardwareRestarted.store(false);
            }
        } final{this};
        connected = RunConnect(ComDev, ClearValues, FromThread, ToFirmware, OnCurrentPort, Fast);
    } catch (...) {
        // An exception counts as not connected: deferred edits are carried, and the exception goes
        // on to the caller.
        ReplayDeferredUserEdits(false);
        throw;
    }
    ReplayDeferredUserEdits(connected);
}

bool TOrvexManager::RunConnect(const QString& ComDev, bool ClearValues, bool FromThread,
                               const TFirmwareTypes& ToFirmware, bool OnCurrentPort, bool Fast) {
    ILogic& logic = RequireLogic();
    // A fast connect on an open port keeps the port; otherwise the port is opened on ComDev, and a
    // failure there counts as a failed attempt.
    if (!(Fast && ComPortIsOpen()) && !ComPortChangePort(ComDev, true)) {
        ++FInitCommunicationErrorCount;
        ComPortClose();
        return false;
    }

    // A connect starts from no mode, an empty write queue and no enabled module.
    FBootloaderMode.store(false);
    FApplicationMode.store(false);
    {
        TVariable::TSectionLock lock("TOrvexManager.ConnectToDevice");
        // The queue and its due tick are cleared, and edits awaiting a write become carried ones:
        // queued again after a thread reconnect, dropped below for a user's connect.
        FPendingSettingsWriteList.clear();
        FPendingSettingsWriteTime.store(0);
        FCarriedWrites.TakeFrom(FAwaitingWrite);  // queued again after a connect that keeps them
    }
    if (!FromThread) {
        DropKeptEdits(ucDropped);  // a new session chosen by the user starts from its values
        // The queue is empty by now, so only refused changes still marked count here.
        if (!UnwrittenChanges().empty()) {
            // Changes the controller refused go with the old session too: the user is told.
            FUnwrittenChanges.store(ucNotWritten);
        }
    }
    {
        TVariable::TSectionLock lock("TOrvexManager.ConnectToDevice");
        FRefusedChanges.clear();  // the connect's reads replace them, or the user's session does
    }
    FChangesHeldOffLine.store(false);
    // The connect starts from clean UI variables and an empty session error list.
    logic.MarkUIStateVariablesClean();
    ClearSessionErrors();
    if (FInternalClearFastBaudRateBlockers) {
        FInternalClearFastBaudRateBlockers();
    }
    if (!Fast) {
        // A non-fast connect refreshes every variable until the end of RunConnect.
        logic.SetRefreshAllVariables(true);
    }
    if (ClearValues && !FromThread) {
        // Values are cleared only for a user's connect that asks for it; a thread reconnect keeps
        // them.
        logic.ClearDataState();
    }
    // All modules start disabled and incompatible; the reconfigure callback enables those the
    // answer calls for.
    for (TBaseModule* module : FModuleList) {
        module->SetEnabled(false);
        module->SetModuleCompatible(false);
    }

    // Without a device module the answer is empty and fails validation.
    TAnswerArray answer = FDeviceModule ? FDeviceModule->ConnectToDevice(Fast) : TAnswerArray{};
    // The product and application checks apply only when not connecting on the current port.
    if (ValidateConnectAnswer(answer, ToFirmware, !OnCurrentPort)) {
        if (!FOnReconfigure) {
            throw EProgrammingError(QStringLiteral("OnReconfigure not assigned in manager"));
        }
        // The callback, such as ReconfigureGasEcu, enables modules and sets the mode; a missing
        // callback is a programming error.
        FOnReconfigure(answer, ToFirmware);
        // An unknown boot target offers no update file.
        FDeviceModule->SetUpdaterFileExtension(TModuleDevice::UpdaterFileExtensionForBootTarget(
            FDeviceModule->DevState()->FBootTarget->IntValue()));
        // On the main thread, messages published while reconfiguring are delivered before the
        // parameters are read.
        if (MessageQueue && IsMainThread()) {
            MessageQueue->DispatchIfMainThread();
        }
        for (TBaseModule* module : FModuleList) {
            if (!module->Enabled()) {
                continue;
            }
            // A child becomes compatible only if its parent already is, so a parent must come
            // before its children in the module list.
            if (!module->Parent() || module->Parent()->GetModuleCompatible()) {
                module->SetModuleCompatible(true);
            }
            if (!Fast) {
                // Bytes 3 and 4 of the answer are the firmware type and target that validation
                // checked.
                module->ReconfigureCommands(answer[3], answer[4]);
                module->GetAllParameters();
            }
            // In boot mode the loop stops after the first enabled module.
            if (FBootloaderMode.load()) {
                // The boot loader: only the first enabled module is prepared.
                FSearchBootloaderModeWarning.store(true);
                break;
            }
        }
    }

    const bool connected = FApplicationMode.load() || FBootloaderMode.load();
    if (connected) {
        if (!Fast) {
            // Kept edits go only to the controller they were made for.
            const TRawData identity = IdentityBytes();
            // Only a thread reconnect compares, since a user's connect dropped the kept edits
            // already. Example: a different controller answering after the link was lost gives
            // other bytes, and the carried edits are reverted with the other-device reason.
            if (FromThread && identity != FConnectedIdentity) {
                DropKeptEdits(ucOtherDevice);
            }
            // Remembered after a user's connect too, so the next thread reconnect compares with
            // it; a fast connect keeps the earlier identity.
            FConnectedIdentity = identity;
        }
        // A success clears the failure count, so the polling step skips its reconnect pause.
        FInitCommunicationErrorCount.store(0);
        ClearInitErrorFrames();
        FRestoringCommunicationByThread.store(false);
        if (!Fast) {
            FRefreshCommunicationRequired.store(true);
        }
        // The connect's own changes do not count as user modifications; ReconfigureAfterConnect
        // runs after that.
        logic.SetUIStateModified(false);
        logic.ReconfigureAfterConnect();
    } else {
        // A failure closes the port; the polling step then pauses before its next try.
        ++FInitCommunicationErrorCount;
        ComPortClose();
    }
    // Lowered whatever the outcome, including a failed validation.
    logic.SetRefreshAllVariables(false);
    return connected;
}

bool TOrvexManager::ValidateConnectAnswer(TAnswerArray& ConnectAnswer, const TFirmwareTypes& ToFirmware,
                                          bool CheckPnAndAt) {
    // An answer shorter than seven bytes, or no device module, fails without an error frame.
    if (ConnectAnswer.size() < 7 || !FDeviceModule) {
        return false;
    }
    const std::uint8_t type = ConnectAnswer[3];
    const std::uint8_t target = ConnectAnswer[4];
    // Bytes 5 and 6 repeat the type and target; example: 3, 1, 3, 1 passes this test, while 3, 1,
    // 3, 2 is an integrity error.
    if (ConnectAnswer[5] != type || ConnectAnswer[6] != target) {
        AddInitErrorFrame(ConnectAnswer, iecIntegrity, QString(), 0);
        return false;
    }
    TDevStateDevice* record = FDeviceModule->DevState();
    const bool boot = type == ftBoot;
    // Compared with the type and target the device state holds for the boot loader or the
    // application, whichever the answer names; a zero type or target is an integrity error too.
    const int recordType = boot ? record->FBootType->IntValue() : record->FAppType->IntValue();
    const int recordTarget = boot ? record->FBootTarget->IntValue() : record->FAppTarget->IntValue();
    if (recordType != type || recordTarget != target || type == 0 || target == 0) {
        AddInitErrorFrame(ConnectAnswer, iecIntegrity, QString(), 0);
        return false;
    }
    QString supported;
    // Each check fills supported with the text shown as the software side of its error frame.
    if (!FDeviceModule->CheckFirmwareTypeValid(supported, type)) {
        AddInitErrorFrame(ConnectAnswer, iecUnsupportedType, supported, type);
        return false;
    }
    if (!FDeviceModule->CheckFirmwareTypeExpected(ToFirmware, supported, type)) {
        AddInitErrorFrame(ConnectAnswer, iecUnexpectedType, supported, type);
        return false;
    }
    if (!FDeviceModule->CheckFirmwareTargetValid(supported, type, target)) {
        AddInitErrorFrame(ConnectAnswer, iecUnsupportedTarget, supported, target);
        return false;
    }
    // Boot loader answers, and connects on the current port, skip the product and application
    // checks.
    if (!CheckPnAndAt || boot) {
        return true;
    }
    if (!FDeviceModule->CheckProductNameValid(supported)) {
        AddInitErrorFrame(ConnectAnswer, iecUnsupportedProduct, supported,
                          static_cast<std::uint8_t>(record->FTesterProductName->IntValue()));
        return false;
    }
    if (!FDeviceModule->CheckApplicationTypeValid(supported)) {
        AddInitErrorFrame(ConnectAnswer, iecUnsupportedApplication, supported,
                          static_cast<std::uint8_t>(record->FTesterApplicationType->IntValue()));
        return false;
    }
    return true;
}

void TOrvexManager::EnableModule(const QString& AName) {
    TBaseModule* module = FindModule(AName);
    if (!module) {
        throw EProgrammingError(QStringLiteral("Module %s not found. Implement module or check name"),
                                {AName});
    }
    module->SetEnabled(true);
}

void TOrvexManager::ReconfigureGasEcu(TAnswerArray& Answer, const TFirmwareTypes&) {
    // A shorter answer enables nothing, so no mode is set and the connect fails.
    if (Answer.size() < 5) {
        return;
    }
    const std::uint8_t type = Answer[3];
    const std::uint8_t target = Answer[4];
    // Without a device module the tester type reads as AT_PRODUCTION, which selects the basic
    // M32M32 variant.
    const int testerApplication =
        FDeviceModule ? FDeviceModule->DevState()->FTesterApplicationType->IntValue() : AT_PRODUCTION;
    // Only the obd and expert tester types select their own variant; any other type gives basic.
    auto m32m32 = [testerApplication] {
        switch (testerApplication) {
            case AT_MPI_M32M32_obd:
                return AT_MPI_M32M32_obd;
            case AT_MPI_M32M32_expert:
                return AT_MPI_M32M32_expert;
            default:
                return AT_MPI_M32M32_basic;
        }
    };

    struct TRow {
        bool Boot;
        TApplicationType Type;
        QStringList Modules;
    };
    std::optional<TRow> row;
    const QString tarvo = QStringLiteral("Tarvo");
    const QString di = QStringLiteral("DI");
    const QString obd = QStringLiteral("OBD");
    const QString emul = QStringLiteral("EMUL");
    // Boot rows enable only the BOOT module and set boot mode; application rows enable the listed
    // modules in order and set application mode.
    if (type == ftBoot) {
        // The boot loader numbers its targets apart from the MPI application.
        const QStringList boot{QStringLiteral("BOOT")};
        switch (target) {
            case 1:
                row = TRow{true, AT_DI_M48_std, boot};
                break;
            case 2:
                row = TRow{true, AT_MPI_M48_std, boot};
                break;
            case 4:
                row = TRow{true, AT_MPI_S24_std, boot};
                break;
            case 5:
                row = TRow{true, AT_MPI_M32_eco, boot};
                break;
            // Boot target 6 selects the M32M32 loader, while the MPI application names the same
            // hardware target 4.
            case 6:
                row = TRow{true, m32m32(), boot};
                break;
            default:
                break;
        }
    } else if (type == ftGasEcu_DI) {
        if (target == 1) {
            row = TRow{false, AT_DI_M48_std, {tarvo, di, obd, emul}};
        }
    } else if (type == ftGasEcu_MPI) {
        switch (target) {
            case 1:
                row = TRow{false, AT_MPI_M48_std, {tarvo, obd, emul}};
                break;
            case 2:
                row = TRow{false, AT_MPI_S24_std, {tarvo}};
                break;
            case 3:
                row = TRow{false, AT_MPI_M32_eco, {tarvo}};
                break;
            case 4: {
                const TApplicationType appType = m32m32();
                // The basic variant has no OBD module: its list is Tarvo and EMUL only.
                row = appType == AT_MPI_M32M32_basic ? TRow{false, appType, {tarvo, emul}}
                                                     : TRow{false, appType, {tarvo, obd, emul}};
                break;
            }
            default:
                break;
        }
    }
    // An unknown type or target leaves every module disabled and both modes off, so RunConnect
    // counts the connect as failed.
    if (!row) {
        return;
    }
    for (const QString& name : row->Modules) {
        // EnableModule throws for a name no module has.
        EnableModule(name);
    }
    // The application type stored here decides the rate GetBaudRateFastDefault gives.
    FSoftwareApplicationType.store(row->Type);
    (row->Boot ? FBootloaderMode : FApplicationMode).store(true);
}

// ------------------------------------------------------------------------------------------------
// init-error frames

void TOrvexManager::AddInitErrorFrame(TAnswerArray& Answer, TInitErrorCode Code, const QString& SoftString,
                                      std::uint8_t FirmByte) {
    TInitErrorFrame frame;
    frame.Port = FCommunicator ? FCommunicator->GetDeviceName() : QString();
    frame.Code = Code;
    frame.IsIntegrityError = Code == iecIntegrity;
    // Bytes past the end of a short answer read as 0.
    auto byteAt = [&Answer](std::size_t i) -> std::uint8_t { return i < Answer.size() ? Answer[i] : 0; };
    frame.FirmwareType = byteAt(3);
    frame.FirmwareTarget = byteAt(4);
    frame.FirmwareTypeRepeted = byteAt(5);
    frame.FirmwareTargetRepeted = byteAt(6);
    if (FDeviceModule) {
        TDevStateDevice* record = FDeviceModule->DevState();
        frame.FirmwareAppTypeInfo = static_cast<std::uint8_t>(record->FAppType->IntValue());
        frame.FirmwareAppTargetInfo = static_cast<std::uint8_t>(record->FAppTarget->IntValue());
        frame.FirmwareBootTypeInfo = static_cast<std::uint8_t>(record->FBootType->IntValue());
        frame.FirmwareBootTargetInfo = static_cast<std::uint8_t>(record->FBootTarget->IntValue());
    }
    frame.SoftwareString = SoftString;
    // The firmware side is the decimal value of FirmByte, 0 for the integrity errors, which pass
    // no byte.
    frame.FirmwareString = QString::number(FirmByte);
    // Any thread may add frames; they are added under the report lock.
    std::lock_guard lock(FReportLock);
    FInitErrorFrames.push_back(frame);
}

void TOrvexManager::ClearInitErrorFrames() {
    std::lock_guard lock(FReportLock);
    FInitErrorFrames.clear();
}

std::vector<TInitErrorFrame> TOrvexManager::InitErrorFrames() const {
    std::lock_guard lock(FReportLock);
    // A copy taken under the report lock.
    return FInitErrorFrames;
}

QString TOrvexManager::InitErrorFrameText(const TInitErrorFrame& Frame) {
    const int code = Frame.Code;
    // Shared by the product, type, target and application errors: software text first, firmware
    // byte second.
    const QString unsupported = QStringLiteral("  (Err: %d) (%s) %s\r\n *   (Software: %s | Firmware: %s)");
    switch (Frame.Code) {
        case iecIntegrity:
            return Format(QStringLiteral("  (Err: %d) (%s) %s [{%d/%d}, {%d/%d}, {%d/%d}, {%d/%d}]"),
                          {code, Frame.Port, ::Translate("Communication error"), Frame.FirmwareType,
                           Frame.FirmwareTarget, Frame.FirmwareTypeRepeted, Frame.FirmwareTargetRepeted,
                           Frame.FirmwareAppTypeInfo, Frame.FirmwareAppTargetInfo, Frame.FirmwareBootTypeInfo,
                           Frame.FirmwareBootTargetInfo});
        case iecUnexpectedType:
            return Format(QStringLiteral("  (Err: %d) (%s) %s (Expected: %s | Actual: %s)"),
                          {code, Frame.Port, ::Translate("Expected connection with different device."),
                           Frame.SoftwareString, Frame.FirmwareString});
        case iecUnsupportedProduct:
            return Format(unsupported, {code, Frame.Port, ::Translate("Incorrect product type in device."),
                                        Frame.SoftwareString, Frame.FirmwareString});
        case iecUnsupportedType:
        case iecUnsupportedTarget:
        case iecUnsupportedApplication:
            return Format(unsupported,
                          {code, Frame.Port,
                           ::Translate(
                               "Probably newer version of PC software is required for this device type."),
                           Frame.SoftwareString, Frame.FirmwareString}) +
                   QStringLiteral("\r\n") + QStringLiteral("      * ") +
                   ::Translate("If the problem persists, please contact software distributor.");
        default:
            // A code without a text gives an empty string.
            return {};
    }
}

int TOrvexManager::DisplayInitErrors() {
    const QString header = ::Translate("Initialization error(s)");
    const std::vector<TInitErrorFrame> frames = InitErrorFrames();
    // 2 is returned whenever no question is asked: several frames, none, or a single frame that is
    // not an integrity error.
    int result = 2;
    // Only a single integrity error asks whether to update, reconnect or go OFF-LINE, and the
    // answer is returned.
    if (frames.size() == 1 && frames[0].IsIntegrityError) {
        result = DisplayErrors(header, InitErrorFrameText(frames[0]));
    } else {
        QStringList texts;
        for (std::size_t i = 0; i < frames.size() && i < KShownErrors; ++i) {
            texts << InitErrorFrameText(frames[i]);
        }
        // A port that did not open leaves no frame: the user still learns why, and what to do.
        const QString portError = LastPortError();
        if (frames.empty() && !portError.isEmpty()) {
            texts << portError;
        }
        QString text = texts.join(QStringLiteral("\r\n"));
        // Example: seven frames show the first five and end with "(2 more...)".
        if (frames.size() > KShownErrors) {
            text = Format(QStringLiteral("%s\r\n\r\n(%d more...)"),
                          {text, static_cast<int>(frames.size()) - KShownErrors});
        }
        // Nothing is shown when there are no frames and no port error.
        if (!text.isEmpty() && Common) {
            Common->ErrorMessage(Format(QStringLiteral("%s: \r\n\r\n%s"), {header, text}));
        }
    }
    // The frames are cleared whichever way they were shown.
    ClearInitErrorFrames();
    return result;
}

int TOrvexManager::DisplaySessionCommandErrors() {
    QStringList saved;
    {
        // A snapshot under the lock; the dialog below runs without it, so other threads can keep
        // registering errors.
        std::lock_guard lock(FReportLock);
        saved = FSessionCommandErrors;
    }
    QString text = FirstTexts(saved, KShownErrors);
    if (saved.size() > KShownErrors) {
        text = Format(QStringLiteral("%s\r\n(%d more...)"),
                      {text, static_cast<int>(saved.size()) - KShownErrors});
    }
    // Returns 1 without a dialog when nothing was registered.
    if (text.isEmpty()) {
        return 1;
    }
    {
        // The shown errors are removed before the dialog. Example: eight saved errors show five
        // and "(3 more...)", and all eight are removed.
        std::lock_guard lock(FReportLock);
        // Errors registered meanwhile stay for the next time.
        FSessionCommandErrors = FSessionCommandErrors.mid(static_cast<int>(saved.size()));
    }
    const int result = DisplayErrors(::Translate("Communication error(s)"), text);
    // A suppressed question puts the saved errors back in front of any registered since, so they
    // are shown next time.
    if (result == TCommon::QuestionSuppressed) {
        std::lock_guard lock(FReportLock);
        FSessionCommandErrors = saved + FSessionCommandErrors;
    }
    return result;
}

int TOrvexManager::DisplayErrors(const QString& header, const QString& msg) {
    const QString text = Format(
        QStringLiteral("%s: \r\n\r\n%s\r\n\r\n\r\n%s\r\n\r\n%s\r\n%s\r\n%s\r\n\r\n%s\r\n\r\n%s"),
        {header, msg, ::Translate("This device responds incorrectly. Do you want to update the device?"),
         ::Translate("YES - show update firmware page"), ::Translate("NO - try to reconnect with device"),
         ::Translate("CANCEL - switch to OFF-LINE mode"),
         ::Translate("..Note that all settings read from device will be lost."),
         ::Translate("If the problem persists, please contact software distributor.")});
    // The question text is built first; without common services this throws instead of asking.
    if (!Common) {
        throw EProgrammingError(QStringLiteral("Common services not created"));
    }
    return Common->YesNoCancelQuestion(text);
}

// ------------------------------------------------------------------------------------------------
// session errors

void TOrvexManager::RegisterSessionCommandError(const QString& Error) {
    {
        std::lock_guard lock(FReportLock);
        FSessionCommandErrors << Error;
    }
    // Also sets the errors-found mark, outside the lock; the protocol's plain message hook adds
    // its text without setting the mark.
    FSessionCommunicationErrorsFound.store(true);
}

void TOrvexManager::OnManagerRegisterSessionCommandError(const QString& Msg) {
    std::lock_guard lock(FReportLock);
    FSessionCommandErrors << Msg;
}

void TOrvexManager::WireProtocol(TBaseProtocol* Protocol) {
    // Each protocol event is routed to the manager's handler of the same kind; the lambdas hold
    // the manager pointer, so the protocol must not call them once the manager is gone.
    Protocol->FOnManagerRegisterSessionCommandErrorFrame = [this] {
        OnManagerRegisterSessionCommandErrorFrame();
    };
    Protocol->FOnManagerRegisterSessionCommandWriteError = [this] {
        OnManagerRegisterSessionCommandWriteError();
    };
    Protocol->FOnManagerRegisterSessionCommandError = [this](const QString& Msg) {
        OnManagerRegisterSessionCommandError(Msg);
    };
    Protocol->FOnManagerRegisterSessionCommandCrcError = [this] {
        OnManagerRegisterSessionCommandCrcError();
    };
    Protocol->FOnManagerRegisterSessionCommandRepeat = [this] { OnManagerRegisterSessionCommandRepeat(); };
    Protocol->FOnManagerRegisterSessionRepeatRead = [this] { OnManagerRegisterReadRepeat(); };
}

void TOrvexManager::ClearSessionErrors() {
    {
        std::lock_guard lock(FReportLock);
        FSessionCommandErrors.clear();
    }
    // The counters and the errors-found mark are reset after the texts, each atomically.
    FSessionCommandErrorFrameCount.store(0);
    FSessionCommandWriteErrorCount.store(0);
    FSessionCommandRepeatCount.store(0);
    FSessionReadRepeatCount.store(0);
    FSessionCommandCrcErrorCount.store(0);
    FSessionCommunicationErrorsFound.store(false);
}

// A copy taken under the lock.
QStringList TOrvexManager::SessionCommandErrors() const {
    std::lock_guard lock(FReportLock);
    return FSessionCommandErrors;
}

int TOrvexManager::SessionCommandErrorsCount() const {
    std::lock_guard lock(FReportLock);
    return static_cast<int>(FSessionCommandErrors.size());
}
