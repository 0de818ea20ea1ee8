#pragma once
// TPortFinder: finds the port on which the gas controller answers, and builds the port-selection
// actions of the ports menu. One instance, created by the start-up object after the manager.
//
// A search lists the ports of every transport of the manager's switching communicator, puts the
// port in use first, leaves out the ports never searched (unknown Bluetooth devices, the Bluetooth
// and network transports; all wireless ones when the preference "SkipBluetoothPorts" is set) and
// then tries one port per step of its own thread (a step starts every 30 ms, or at once after a
// longer one) until a connect leaves the manager in application or boot-loader mode. When no port
// answers, the starting port is made current again and stored in the settings.
//
// Threads: FindGasEcuPort runs on the main thread, which waits in the modal search dialog; the
// dialog's showing enables SearchPortThread, and the steps connect through the manager on that
// thread, exactly as the main thread would (the controller has stopped the polling thread). The
// preparation takes the manager section. The progress the dialog shows is read from any thread
// (SearchProgress). The ports to search, the starting port and the port being tried are guarded
// by a leaf lock; a step works on its own copy of the port it tries. The actions are main-thread data.

#include "Lib.CommunicationCommon.h"
#include "Lib.Enum.h"
#include "Lib.OrvexTimerThread.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TOrvexManager;

ORVEX_ENUM(TSearchedDeviceType, sdtUnknown, sdtGasEcu, sdtTester);

// Shows the search dialog modally and returns its modal result (mrCancel when the user cancelled).
// Its showing enables SearchPortThread; it closes itself once the thread is disabled.
using TSearchDialogExecutor = std::function<int()>;

class TPortFinder : public QObject {
public:
    // Becomes the program-wide finder when there is none; lists the ports of AManager once.
    explicit TPortFinder(TOrvexManager* AManager, QObject* AOwner = nullptr);
    // Stops the search thread (a step under way completes first), then frees the lists.
    ~TPortFinder() override;

    // CommPorts gets the ports of every member of the manager's communicator, from the platform.
    void ListCommPorts(TOrvexManager* Manager, TCommunicationPortList& CommPorts);
    // The ports to search := the listed ports, without the wireless ones when SkipBluetoothPorts.
    void ListCommPortsToFields(TOrvexManager* Manager);
    // Removes every port whose transport's name is one of Filter.
    static void FilterCommunicators(TCommunicationPortList& CommPorts, const QStringList& Filter);
    // "CommunicatorSerialBT", "CommunicatorSerialBTUnknown", "CommunicatorBluetooth", "CommunicatorTcp".
    static void FilterWirelessCommunicators(TCommunicationPortList& CommPorts);
    // "CommunicatorSerialBTUnknown", "CommunicatorBluetooth", "CommunicatorTcp": never searched.
    static void FilterAutoSearchCommunicators(TCommunicationPortList& CommPorts);
    // Moves the first port that IsSameAs APort to the front; nothing when there is none.
    static void MovePortToStart(TCommunicationPortList& CommPorts, const TCommunicationPort* APort);
    // Removes (and frees) the first port of the list that IsSameAs APort. APort may be that port
    // itself or a port the caller owns; the caller's own port is left to the caller.
    static void RemovePortFromSearch(TCommunicationPortList& CommPorts, const TCommunicationPort* APort);
    // Whether the platform knows a port of that name on the transport.
    static bool CommPortNameExists(TCommunicator* Communicator, const QString& PortName);

    bool SearchPortInProgress() const { return SearchPortThread->Enabled(); }
    bool SearchPortNoPorts() const { return FSearchPortNoComPorts.load(); }
    // The dialog's progress: true while the search runs; then the number of ports to try, the
    // index of the next one and the port being tried (its name and its display name).
    bool SearchProgress(int& Max, int& Step, QString& PortName, QString& DisplayName) const;
    TSearchedDeviceType SearchedDeviceType() const { return FSearchedDeviceType.load(); }
    // Whether a port has been tried since the last search was prepared (it stays after the search).
    bool HasSearchCandidate() const;
    // Set by the controller from the preference "SkipBluetoothPorts".
    void SetSkipBluetoothPorts(bool Value) { FSkipBluetoothPorts.store(Value); }
    bool SkipBluetoothPorts() const { return FSkipBluetoothPorts.load(); }

    // Main thread. When no search runs: prepares one and runs it with the dialog. Nothing (and no
    // dialog) when no port was listed. When the dialog is cancelled, no further port is tried, the
    // manager goes OFF-LINE (which cuts a connect under way short) and the finder waits, handling
    // events, until that connect has ended, at most 20000 ms; past that it shows "Internal error -
    // init communication cancel timeout..." and goes on. The manager is OFF-LINE afterwards.
    void FindGasEcuPort(const TSearchDialogExecutor& SearchDialog);
    // Finds nothing: no tester is searched for.
    void FindTesterPort(const TSearchDialogExecutor& SearchDialog);

    // When a ports view is set: one action per port of AList (category "Connection", captioned
    // with the port's display name, holding a copy of the port, checked when the port is the
    // manager's current transport and device, running FOnChangeGasEcuPort), then the platform
    // fills the view with AList and the actions.
    void UpdatePortsViewComponent(const TCommunicationPortList& AList);
    const TCommunicationActionList& ChangeGasEcuPortActions() const { return FChangeGasEcuPortActions; }

    // One search step (the search thread's handler); every exception is dropped.
    void SearchPortThreadWorkStep();

    // The search thread: like a timer at 30 ms, disabled until the dialog shows.
    TOrvexTimerThread* SearchPortThread;
    // The handler the port-selection actions run (the controller's port change).
    TNotifyEvent FOnChangeGasEcuPort;
    // The ports menu; nullptr for none.
    QObject* FPortsViewComponent = nullptr;

private:
    void PrepareSearch();
    void RunSearch(const TSearchDialogExecutor& SearchDialog);
    // Waits, handling events, until no connect is in progress or TimeoutMs passed; true when none is.
    bool WaitForConnectEnd(std::uint32_t TimeoutMs);
    // Stores the starting port and its transport in the settings, on the main thread.
    void StoreStartingPort(const TCommunicationPort& Start);

    TOrvexManager* FManager;
    std::atomic<int> FSearchPortMax{0};
    std::atomic<int> FSearchPortStep{0};
    std::atomic<TSearchedDeviceType> FSearchedDeviceType{sdtUnknown};
    std::atomic<bool> FSearchPortNoComPorts{false};
    std::atomic<bool> FSkipBluetoothPorts{false};
    std::atomic<bool> FSearchCancelled{false};
    TCommunicationActionList FChangeGasEcuPortActions;

    // Leaf lock: the ports to search, the starting port and the port being tried.
    mutable std::mutex FSearchLock;
    std::unique_ptr<TCommunicationPort> FSearchOrigComDevice;
    TCommunicationPortList FSearchCommPorts;
    std::unique_ptr<TCommunicationPort> FSearchCurrentPort;
    QString FSearchCurrentPortName;
};

// The program-wide finder: the first one created; cleared when that one is destroyed.
extern TPortFinder* PortFinder;
