/*
 * Keeps a list of member transports with one of them current and passes each TCommunicator call
 * through Current, which raises when no member is current. Members join with AddCommunicator and
 * become current with SetCommunicator or SetPort, which close the previous one first. The port
 * value's comparison and copy and the action's Execute are also defined here.
 */
#include "Lib.CommunicationCommon.h"

#include <algorithm>

TCommunicatorOrvex::TCommunicatorOrvex(QObject* AOwner) : TCommunicator(AOwner) {}

// Every forwarded call goes through here, so a composite with no current member fails with the
// operation's name in the message instead of dereferencing null; for example, GetBaudRate then
// raises "Communicator not assigned [GetBaudRate]".
TCommunicator* TCommunicatorOrvex::Current(const char* Operation) const {
    TCommunicator* current = GetCurrentCommunicator();
    if (!current) {
        throw ECommunicatorError(Format(QStringLiteral("Communicator not assigned [%s]"), {Operation}));
    }
    return current;
}

void TCommunicatorOrvex::AddCommunicator(TCommunicator* Value) {
    if (!Value) {
        throw ECommunicatorError(QStringLiteral("nil communicator"));
    }
    // Duplicates are found by pointer identity, so two distinct transports with the same
    // objectName can both be added; the name only feeds the message.
    if (std::find(FCommunicatorList.begin(), FCommunicatorList.end(), Value) != FCommunicatorList.end()) {
        throw ECommunicatorError(
            Format(QStringLiteral("Communicator %s already added"), {Value->objectName()}));
    }
    FCommunicatorList.push_back(Value);
    // Only the first member added becomes current; later additions leave the current transport
    // unchanged.
    if (!GetCurrentCommunicator()) {
        FCurrentCommunicator.store(Value, std::memory_order_release);
    }
}

void TCommunicatorOrvex::SetCommunicator(TCommunicator* Value) {
    if (!Value) {
        throw ECommunicatorError(QStringLiteral("nil communicator"));
    }
    // A transport that was never added is refused even though it is a valid communicator, so the
    // current pointer always names a listed member.
    if (std::find(FCommunicatorList.begin(), FCommunicatorList.end(), Value) == FCommunicatorList.end()) {
        throw ECommunicatorError(Format(
            QStringLiteral("Communicator %s not assigned to this CommunicatorOrvex"), {Value->objectName()}));
    }
    // This also runs when Value is already current, so re-selecting an open current transport
    // closes it.
    if (TCommunicator* old = GetCurrentCommunicator()) {
        try {
            if (old->GetOpen()) {
                old->Close();
            }
        } catch (...) {
            // A transport that fails to close (a vanished device) must not block the switch.
        }
    }
    // The pointer is published only after the old transport has been closed or its close has
    // failed.
    FCurrentCommunicator.store(Value, std::memory_order_release);
}

void TCommunicatorOrvex::SetPort(const TCommunicationPort& Value) {
    // SetCommunicator raises for a null or foreign transport, so the device name is applied only
    // after a successful switch; the current transport is then the port's own.
    SetCommunicator(Value.Communicator());
    GetCurrentCommunicator()->SetCommDevice(Value.PortName());
}
void TCommunicatorOrvex::SetBaudRate(TCommBaudRate Value) {
    Current("SetBaudRate")->SetBaudRate(Value);
}
TCommBaudRate TCommunicatorOrvex::GetBaudRate() {
    return Current("GetBaudRate")->GetBaudRate();
}
void TCommunicatorOrvex::SetByteSize(std::uint8_t Value) {
    Current("SetByteSize")->SetByteSize(Value);
}
std::uint8_t TCommunicatorOrvex::GetByteSize() {
    return Current("GetByteSize")->GetByteSize();
}
void TCommunicatorOrvex::SetForceConfigure(bool Value) {
    Current("SetForceConfigure")->SetForceConfigure(Value);
}
bool TCommunicatorOrvex::GetForceConfigure() {
    return Current("GetForceConfigure")->GetForceConfigure();
}
void TCommunicatorOrvex::SetParity(TCommParity Value) {
    Current("SetParity")->SetParity(Value);
}
TCommParity TCommunicatorOrvex::GetParity() {
    return Current("GetParity")->GetParity();
}
void TCommunicatorOrvex::SetStopBits(TCommStopBits Value) {
    Current("SetStopBits")->SetStopBits(Value);
}
TCommStopBits TCommunicatorOrvex::GetStopBits() {
    return Current("GetStopBits")->GetStopBits();
}
bool TCommunicatorOrvex::GetDebug() {
    return Current("GetDebug")->GetDebug();
}
void TCommunicatorOrvex::SetDebug(bool Value) {
    Current("SetDebug")->SetDebug(Value);
}
void TCommunicatorOrvex::SetThreadSafe(bool Value) {
    Current("SetThreadSafe")->SetThreadSafe(Value);
}
bool TCommunicatorOrvex::GetThreadSafe() {
    return Current("GetThreadSafe")->GetThreadSafe();
}
void TCommunicatorOrvex::SetLockingOptions(const TCommunicatorLockingOptions& Value) {
    Current("SetLockingOptions")->SetLockingOptions(Value);
}
TCommunicatorLockingOptions* TCommunicatorOrvex::GetLockingOptions() {
    return Current("GetLockingOptions")->GetLockingOptions();
}
void TCommunicatorOrvex::SetLockingStrategy(TCommunicatorLockingStrategy Value) {
    Current("SetLockingStrategy")->SetLockingStrategy(Value);
}
TCommunicatorLockingStrategy TCommunicatorOrvex::GetLockingStrategy() {
    return Current("GetLockingStrategy")->GetLockingStrategy();
}
void TCommunicatorOrvex::SetTimeouts(const TCommSerialTimeouts& Value) {
    Current("SetTimeouts")->SetTimeouts(Value);
}
TCommSerialTimeouts* TCommunicatorOrvex::GetTimeouts() {
    return Current("GetTimeouts")->GetTimeouts();
}
void TCommunicatorOrvex::SetUseTimeouts(bool Value) {
    Current("SetUseTimeouts")->SetUseTimeouts(Value);
}
bool TCommunicatorOrvex::GetUseTimeouts() {
    return Current("GetUseTimeouts")->GetUseTimeouts();
}
void TCommunicatorOrvex::SetCommDevice(const QString& Value) {
    Current("SetCommDevice")->SetCommDevice(Value);
}
QString TCommunicatorOrvex::GetCommDevice() {
    return Current("GetCommDevice")->GetCommDevice();
}
// With no current member this raises rather than returning false.
bool TCommunicatorOrvex::GetOpen() {
    return Current("GetOpen")->GetOpen();
}
void TCommunicatorOrvex::Open() {
    Current("Open")->Open();
}
void TCommunicatorOrvex::Close() {
    Current("Close")->Close();
}
bool TCommunicatorOrvex::ReadData(std::span<std::uint8_t> Data, int Offset, int Length, int& ReadNum) {
    return Current("ReadData")->ReadData(Data, Offset, Length, ReadNum);
}
bool TCommunicatorOrvex::WriteData(std::span<const std::uint8_t> Data, int Length, int& WrittenNum) {
    return Current("WriteData")->WriteData(Data, Length, WrittenNum);
}
// The lock belongs to the current member, so an acquire and its release must reach the same
// transport; this holds only while no switch happens between them.
void TCommunicatorOrvex::AcquireLock() {
    Current("AcquireLock")->AcquireLock();
}
void TCommunicatorOrvex::ReleaseLock() {
    Current("ReleaseLock")->ReleaseLock();
}
QString TCommunicatorOrvex::FormatDeviceName(const QString& ADevice) {
    return Current("FormatDeviceName")->FormatDeviceName(ADevice);
}
bool TCommunicatorOrvex::ClearBuffer(TCommunicatorClearBuffer Option) {
    return Current("ClearBuffer")->ClearBuffer(Option);
}
bool TCommunicatorOrvex::ReadCommState() {
    return Current("ReadCommState")->ReadCommState();
}
bool TCommunicatorOrvex::WriteCommState() {
    return Current("WriteCommState")->WriteCommState();
}
QString TCommunicatorOrvex::GetDeviceName() {
    return Current("GetDeviceName")->GetDeviceName();
}

// A null Other gives false; transports are compared by pointer and names by exact QString
// equality.
bool TCommunicationPort::IsSameAs(const TCommunicationPort* Other) const {
    return Other && FCommunicator == Other->FCommunicator && FPortName == Other->FPortName;
}

// The copy shares the same unowned transport pointer and belongs to the caller.
std::unique_ptr<TCommunicationPort> TCommunicationPort::MakeCopy() const {
    return std::make_unique<TCommunicationPort>(FCommunicator, FPortName, FDisplayName);
}

// Without a handler nothing runs, and the false result lets the caller tell the action was not
// handled.
bool TComDeviceAction::Execute() {
    if (!OnExecute) {
        return false;
    }
    OnExecute(this);
    return true;
}
