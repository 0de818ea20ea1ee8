/*
 * Runs the port search as a hand-off between the main thread and the search thread. PrepareSearch
 * rebuilds the shared list under FSearchLock and resets the counters, and RunSearch then blocks in
 * the caller's dialog. Meanwhile each SearchPortThreadWorkStep takes the port at FSearchPortStep,
 * advances the index and connects through the manager. A step disables its own thread once a
 * connect reaches application or boot mode or once the list is used up; that is what lets the
 * dialog close. On cancel, FSearchCancelled keeps later steps from connecting, and RunSearch waits
 * for the running connect before it disables the thread.
 */
#include "Lib.PortFinder.h"

#include "App.Preferences.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>

// Set by the first finder constructed and cleared only by that same instance's destructor, so a
// later instance never takes its place.
TPortFinder* PortFinder = nullptr;

namespace {

// How long a cancelled search waits for the connect under way to end, and the pause between looks.
constexpr std::uint32_t CancelWaitMs = 20000;
constexpr std::uint32_t CancelPauseMs = 100;

}  // namespace

TPortFinder::TPortFinder(TOrvexManager* AManager, QObject* AOwner) : QObject(AOwner), FManager(AManager) {
    if (!PortFinder) {
        PortFinder = this;
    }
    // The finder is the thread's parent. The step handler captures this, which is why the
    // destructor waits for the thread before any member goes away.
    SearchPortThread = new TOrvexTimerThread(this);
    SearchPortThread->setObjectName(QStringLiteral("SearchPortThread"));
    SearchPortThread->SetDelayType(dtLikeTimer);
    SearchPortThread->SetInterval(30);
    // Each tick runs one step, and the step alone decides whether to try a port, finish the search
    // or do nothing.
    SearchPortThread->OnWorkStep = [this](QObject*) { SearchPortThreadWorkStep(); };
    // Without a manager the list stays empty until PrepareSearch lists the ports again.
    if (FManager) {
        ListCommPortsToFields(FManager);
    }
}

TPortFinder::~TPortFinder() {
    // The thread first: a step under way still reads the lists.
    SearchPortThread->WaitFor();
    if (PortFinder == this) {
        PortFinder = nullptr;
    }
}

// The no-ports flag reflects the raw listing, before any filtering, so a list that filtering later
// empties still counts as having ports. Without PlatformUtil, a manager or a communicator, the
// caller's list is left untouched and the flag follows its current contents.
void TPortFinder::ListCommPorts(TOrvexManager* Manager, TCommunicationPortList& CommPorts) {
    if (PlatformUtil && Manager && Manager->Communicator()) {
        PlatformUtil->ListCommunicationPorts(Manager->Communicator(), CommPorts);
    }
    FSearchPortNoComPorts.store(CommPorts.empty());
}

void TPortFinder::ListCommPortsToFields(TOrvexManager* Manager) {
    TCommunicationPortList ports;
    ListCommPorts(Manager, ports);
    // Filtering runs before the lock is taken, so only the move into the field holds FSearchLock.
    if (FSkipBluetoothPorts.load()) {
        FilterWirelessCommunicators(ports);
    }
    std::lock_guard lock(FSearchLock);
    FSearchCommPorts = std::move(ports);
}

void TPortFinder::FilterCommunicators(TCommunicationPortList& CommPorts, const QStringList& Filter) {
    // Ports without a communicator are always kept.
    std::erase_if(CommPorts, [&Filter](const std::unique_ptr<TCommunicationPort>& Port) {
        return Port->Communicator() && Filter.contains(Port->Communicator()->objectName());
    });
}

void TPortFinder::FilterWirelessCommunicators(TCommunicationPortList& CommPorts) {
    FilterCommunicators(
        CommPorts, {QStringLiteral("CommunicatorSerialBT"), QStringLiteral("CommunicatorSerialBTUnknown"),
                    QStringLiteral("CommunicatorBluetooth"), QStringLiteral("CommunicatorTcp")});
}

void TPortFinder::FilterAutoSearchCommunicators(TCommunicationPortList& CommPorts) {
    FilterCommunicators(
        CommPorts, {QStringLiteral("CommunicatorSerialBTUnknown"), QStringLiteral("CommunicatorBluetooth"),
                    QStringLiteral("CommunicatorTcp")});
}

// Only the found item moves. For [A, B, C] with APort matching C, rotate(begin, C, C+1) gives [C,
// A, B], and the others keep their order.
void TPortFinder::MovePortToStart(TCommunicationPortList& CommPorts, const TCommunicationPort* APort) {
    const auto found = std::find_if(
        CommPorts.begin(), CommPorts.end(),
        [APort](const std::unique_ptr<TCommunicationPort>& Port) { return Port->IsSameAs(APort); });
    if (found != CommPorts.end()) {
        std::rotate(CommPorts.begin(), found, found + 1);
    }
}

void TPortFinder::RemovePortFromSearch(TCommunicationPortList& CommPorts, const TCommunicationPort* APort) {
    // APort may be the list's own item: it is compared before anything is freed and never freed
    // a second time.
    const auto found = std::find_if(
        CommPorts.begin(), CommPorts.end(),
        [APort](const std::unique_ptr<TCommunicationPort>& Port) { return Port->IsSameAs(APort); });
    // Only the first match is removed; a later duplicate stays in the list.
    if (found != CommPorts.end()) {
        CommPorts.erase(found);
    }
}

bool TPortFinder::CommPortNameExists(TCommunicator* Communicator, const QString& PortName) {
    return PlatformUtil && PlatformUtil->ComPortNameExists(Communicator, PortName);
}

bool TPortFinder::SearchProgress(int& Max, int& Step, QString& PortName, QString& DisplayName) const {
    // While the thread is disabled it returns false and leaves every output as it was.
    if (!SearchPortInProgress()) {
        return false;
    }
    Max = FSearchPortMax.load();
    Step = FSearchPortStep.load();
    std::lock_guard lock(FSearchLock);
    PortName = FSearchCurrentPort ? FSearchCurrentPort->PortName() : QString();
    DisplayName = FSearchCurrentPortName;
    return true;
}

// Becomes true when the first step picks a port; PrepareSearch clears it.
bool TPortFinder::HasSearchCandidate() const {
    std::lock_guard lock(FSearchLock);
    return FSearchCurrentPort != nullptr;
}

void TPortFinder::FindGasEcuPort(const TSearchDialogExecutor& SearchDialog) {
    // A call while the thread is enabled, or one without a manager, does nothing at all.
    if (SearchPortInProgress() || !FManager) {
        return;
    }
    PrepareSearch();
    RunSearch(SearchDialog);
}

void TPortFinder::FindTesterPort(const TSearchDialogExecutor&) {}

void TPortFinder::PrepareSearch() {
    // The manager's atomic section covers the whole preparation. The scope guard leaves it on
    // every exit, including a throw from the listing.
    FManager->EnterAtomicSection(QStringLiteral("TPortFinder.PrepareSearch"), false);
    const auto leave = qScopeGuard(
        [this] { FManager->LeaveAtomicSection(QStringLiteral("TPortFinder.PrepareSearch"), false); });
    // The starting port is built with an empty display name. It serves only as the IsSameAs key
    // for reordering and as the port restored when nothing answers.
    auto start = std::make_unique<TCommunicationPort>(FManager->GetCurrentCommunicator(),
                                                      FManager->GetComPortDevice(), QString());
    ListCommPortsToFields(FManager);
    std::lock_guard lock(FSearchLock);
    FSearchOrigComDevice = std::move(start);
    // It is moved to the front before filtering. If the starting port uses a never-searched
    // transport, the filter then removes it like any other.
    MovePortToStart(FSearchCommPorts, FSearchOrigComDevice.get());
    FilterAutoSearchCommunicators(FSearchCommPorts);
    // Max is counted after filtering. For example, 5 listed ports of which 2 are Bluetooth or TCP
    // give Max 3.
    FSearchPortMax.store(static_cast<int>(FSearchCommPorts.size()));
    FSearchPortStep.store(0);
    FSearchCurrentPort.reset();
    FSearchCurrentPortName.clear();
}

void TPortFinder::RunSearch(const TSearchDialogExecutor& SearchDialog) {
    // PrepareSearch set this flag through ListCommPorts. With nothing listed, no dialog is shown
    // and the thread never starts.
    if (FSearchPortNoComPorts.load()) {
        return;
    }
    // It must be set before the dialog enables the thread, since a step throws on any other device
    // type.
    FSearchedDeviceType.store(sdtGasEcu);
    FSearchCancelled.store(false);
    // Without a dialog the search counts as cancelled. Any other result means a step disabled the
    // thread and the dialog closed by itself.
    const int result = SearchDialog ? SearchDialog() : mrCancel;
    if (result != mrCancel) {
        return;
    }
    // No further port is tried; going OFF-LINE closes the port, so a connect under way ends at its
    // next exchange. The thread is disabled once that connect has ended: disabling it first would
    // block the main thread, without handling events, for the whole connect.
    FSearchCancelled.store(true);
    FManager->OnOfflineModeChange(true);
    if (!WaitForConnectEnd(CancelWaitMs) && Common) {
        Common->ErrorMessage(::Translate(
            "Internal error - init communication cancel timeout.\r\nContact techical support.\r\n\r\n!!!NOTE: "
            "Application restart is recomended."));
    }
    SearchPortThread->SetEnabled(false);
    // Repeated once the thread is disabled, so the manager ends OFF-LINE whatever the last step
    // did.
    FManager->OnOfflineModeChange(true);
}

// Polls the manager's connect flag every CancelPauseMs. With the 20000 ms limit that is about 200
// polls before giving up. The tick difference is unsigned, so it counts forward from start.
bool TPortFinder::WaitForConnectEnd(std::uint32_t TimeoutMs) {
    const std::uint64_t start = TickCount64();
    while (FManager->GetInitCommunicationInProgress()) {
        if (TickCount64() - start >= TimeoutMs) {
            return false;
        }
        if (Common) {
            Common->Sleep(CancelPauseMs, 10, false);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(CancelPauseMs));
        }
    }
    return true;
}

void TPortFinder::SearchPortThreadWorkStep() {
    try {
        // No port is tried for any other type, sdtUnknown included: the throw goes to the catch
        // below.
        if (FSearchedDeviceType.load() != sdtGasEcu) {
            throw EProgrammingError(QStringLiteral("(1) Unknown searched device type:") +
                                    QString::number(static_cast<int>(FSearchedDeviceType.load())));
        }
        // After a cancel the step returns without disabling the thread; RunSearch does that once
        // the connect has ended.
        if (FSearchCancelled.load()) {
            return;
        }
        std::unique_ptr<TCommunicationPort> port;
        {
            // Picking the port and advancing the index happen under one lock, so SearchProgress
            // never pairs one port's name with another port's index. After the third pick, Step is
            // 3.
            std::lock_guard lock(FSearchLock);
            const int step = FSearchPortStep.load();
            // Both bounds apply: the index must be below the counted Max and below the list's
            // actual size.
            if (step < FSearchPortMax.load() && step < static_cast<int>(FSearchCommPorts.size())) {
                port = FSearchCommPorts[static_cast<std::size_t>(step)]->MakeCopy();
                FSearchPortStep.store(step + 1);
                FSearchCurrentPort = port->MakeCopy();
                FSearchCurrentPortName = port->DisplayName();
            }
        }
        if (port) {
            // Checked again after the pick, so a cancel that came while the lock was held still
            // starts no connect.
            if (FSearchCancelled.load()) {
                return;
            }
            FManager->SetCurrentCommunicator(port->Communicator());
            FManager->ConnectToDevice(port->PortName(), true, false, {}, false, false);
            if (!FManager->IsApplicationOrBootModeActive()) {
                return;  // the next step tries the next port
            }
        } else if (!FManager->IsApplicationOrBootModeActive()) {
            // Nothing answered: back to the starting port, remembered for the next start.
            std::unique_ptr<TCommunicationPort> start;
            {
                std::lock_guard lock(FSearchLock);
                if (FSearchOrigComDevice) {
                    start = FSearchOrigComDevice->MakeCopy();
                }
            }
            if (start) {
                // The settings are written only when this finder serves the global manager and a
                // configuration exists.
                if (FManager == OrvexManager && Config) {
                    StoreStartingPort(*start);
                }
                if (start->Communicator()) {
                    FManager->SetCurrentCommunicator(start->Communicator());
                }
                FManager->SetComPortDevice(start->PortName());
            }
        }
        // Reached after a connect that succeeded or after the last port; disabling the thread is
        // what lets the dialog close.
        SearchPortThread->SetEnabled(false);
    } catch (...) {
        // Any exception leaves the step here, is logged and dropped; the thread's enabled state
        // stays as it was.
        LogDroppedException(lcLink(), "port search step");
    }
}

void TPortFinder::StoreStartingPort(const TCommunicationPort& Start) {
    // The INI file belongs to the main thread. The connects of the search hand their stores over
    // the same way, so this one, queued after them, is the one that stays.
    auto store = [settings = QPointer<TConfigSectionSettings>(Config->Settings()), port = Start.PortName(),
                  communicator = Start.Communicator() ? Start.Communicator()->objectName() : QString()] {
        if (!settings) {
            return;
        }
        settings->StoreComPortNumber(port);
        if (!communicator.isEmpty()) {
            settings->StoreCommunicator(communicator);
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or when already on the main thread, the store runs at once.
    // Otherwise it is queued to the thread of the settings object.
    if (!app || QThread::currentThread() == app->thread()) {
        store();
    } else {
        QMetaObject::invokeMethod(Config->Settings(), store, Qt::QueuedConnection);
    }
}

void TPortFinder::UpdatePortsViewComponent(const TCommunicationPortList& AList) {
    // Without a view nothing changes, and the previous actions stay as they are.
    if (!FPortsViewComponent) {
        return;
    }
    // The old actions are freed before the rebuild. The platform receives the port list and the
    // new actions side by side, one action per port and in the same order.
    FChangeGasEcuPortActions.clear();
    TCommunicator* current = FManager ? FManager->GetCurrentCommunicator() : nullptr;
    const QString device = FManager ? FManager->GetComPortDevice() : QString();
    for (const auto& port : AList) {
        auto action = std::make_unique<TComDeviceAction>(port->MakeCopy());
        action->Category = QStringLiteral("Connection");
        action->Caption = port->DisplayName();
        // Checked only when both the transport object and the device name match the manager's
        // current ones; the same name on another transport stays unchecked.
        action->Checked = port->Communicator() == current && port->PortName() == device;
        // Reads the handler when run, so wiring it after the menu was built works too.
        action->OnExecute = [this](QObject* Sender) {
            if (FOnChangeGasEcuPort) {
                FOnChangeGasEcuPort(Sender);
            }
        };
        FChangeGasEcuPortActions.push_back(std::move(action));
    }
    if (PlatformUtil) {
        PlatformUtil->UpdatePortsViewComponent(FPortsViewComponent, AList, FChangeGasEcuPortActions);
    }
}
