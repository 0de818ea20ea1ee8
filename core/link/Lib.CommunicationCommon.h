#pragma once
// The switching communicator, through which the program reaches the controller: it holds the
// transports the platform created, keeps one of them current and forwards every operation of
// TCommunicator to it. It has no settings, lock or state of its own; each member keeps its own. A
// port choice is a member transport plus a device setting on it (TCommunicationPort).
//
// The composite adds no lock: switching the current transport happens while no exchange runs (the
// callers stop the polling thread first); the current pointer itself is atomic.

#include "CommunicatorBase.h"
#include "Lib.Types.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class TCommunicationPort;

class TCommunicatorOrvex : public TCommunicator {
public:
    // Members are not owned; they outlive the composite.
    explicit TCommunicatorOrvex(QObject* AOwner = nullptr);

    // Appends a member; the first one added becomes current. Raises ECommunicatorError for nullptr
    // and for a transport already added.
    void AddCommunicator(TCommunicator* Value);
    // Makes a member current. An open current transport is closed first (errors of that close are
    // ignored, so a switch to a member always succeeds); the new one is not opened.
    void SetCommunicator(TCommunicator* Value);
    // SetCommunicator with the port's transport, then its device setting on it.
    void SetPort(const TCommunicationPort& Value);

    TCommunicator* GetCurrentCommunicator() const {
        return FCurrentCommunicator.load(std::memory_order_acquire);
    }
    // The members in the order they were added.
    const std::vector<TCommunicator*>& GetCommunicatorList() const { return FCommunicatorList; }

    // Forwarded to the current transport; without one each raises "Communicator not assigned [name]".
    void SetBaudRate(TCommBaudRate Value) override;
    TCommBaudRate GetBaudRate() override;
    void SetByteSize(std::uint8_t Value) override;
    std::uint8_t GetByteSize() override;
    void SetForceConfigure(bool Value) override;
    bool GetForceConfigure() override;
    void SetParity(TCommParity Value) override;
    TCommParity GetParity() override;
    void SetStopBits(TCommStopBits Value) override;
    TCommStopBits GetStopBits() override;
    bool GetDebug() override;
    void SetDebug(bool Value) override;
    void SetThreadSafe(bool Value) override;
    bool GetThreadSafe() override;
    void SetLockingOptions(const TCommunicatorLockingOptions& Value) override;
    TCommunicatorLockingOptions* GetLockingOptions() override;
    void SetLockingStrategy(TCommunicatorLockingStrategy Value) override;
    TCommunicatorLockingStrategy GetLockingStrategy() override;
    void SetTimeouts(const TCommSerialTimeouts& Value) override;
    TCommSerialTimeouts* GetTimeouts() override;
    void SetUseTimeouts(bool Value) override;
    bool GetUseTimeouts() override;
    void SetCommDevice(const QString& Value) override;
    QString GetCommDevice() override;
    bool GetOpen() override;
    void Open() override;
    void Close() override;
    bool ReadData(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) override;
    bool WriteData(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) override;
    void AcquireLock() override;
    void ReleaseLock() override;
    QString FormatDeviceName(const QString& ADevice) override;
    bool ClearBuffer(TCommunicatorClearBuffer Option) override;
    bool ReadCommState() override;
    bool WriteCommState() override;
    QString GetDeviceName() override;

private:
    TCommunicator* Current(const char* Operation) const;

    std::atomic<TCommunicator*> FCurrentCommunicator{nullptr};
    std::vector<TCommunicator*> FCommunicatorList;
};

// One selectable port: the member transport that serves it, its device setting on that transport
// and the text shown to the user.
class TCommunicationPort {
public:
    TCommunicationPort(TCommunicator* ACom, const QString& APort, const QString& ADisp)
        : FCommunicator(ACom), FPortName(APort), FDisplayName(ADisp) {}

    TCommunicator* Communicator() const { return FCommunicator; }
    const QString& PortName() const { return FPortName; }
    const QString& DisplayName() const { return FDisplayName; }

    // The same transport object and the same port name; display names are not compared.
    bool IsSameAs(const TCommunicationPort* Other) const;
    std::unique_ptr<TCommunicationPort> MakeCopy() const;

private:
    TCommunicator* FCommunicator;  // not owned
    QString FPortName;
    QString FDisplayName;
};

// The ports offered to the user; the list owns them.
using TCommunicationPortList = std::vector<std::unique_ptr<TCommunicationPort>>;

// A port-selection action of a menu or button, kept free of widgets: the view turns it into its own
// menu entry and calls Execute when the user picks it. It owns its port.
class TComDeviceAction : public QObject {
public:
    explicit TComDeviceAction(std::unique_ptr<TCommunicationPort> ACommPort, QObject* AOwner = nullptr)
        : QObject(AOwner), CommPort(std::move(ACommPort)) {}

    // Calls OnExecute with this action as Sender; False when none is set.
    bool Execute();

    std::unique_ptr<TCommunicationPort> CommPort;
    QString Caption;
    QString Category;
    bool Checked = false;
    TNotifyEvent OnExecute;
};

// Port-selection actions, owned by the list.
using TCommunicationActionList = std::vector<std::unique_ptr<TComDeviceAction>>;
