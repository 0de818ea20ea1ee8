/*
 * Gives the platform object's base behaviour. The first instance created becomes the global
 * PlatformUtil, and operations that need the operating system answer a neutral value or raise
 * EProgrammingError. Baud rates map both ways through one fixed table. Port listing and port
 * lookup recurse through the members of a TCommunicatorOrvex, with Bluetooth members answering
 * from their devices. PrepareCommunicator lets the virtual AddPlatformCommunicators fill a new
 * composite and then configures every member. A counter of open message boxes gates
 * CanShowMessageBox, and CopyPublishedProperties copies properties between objects through Qt's
 * meta-object system.
 */
#include "Lib.PlatformUtil.h"

#include "CommunicatorBluetooth.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <QMetaProperty>
#include <QVariant>

TPlatformUtil* PlatformUtil = nullptr;

TPlatformUtil::TPlatformUtil(QObject* Parent) : QObject(Parent) {
    // A later instance does not replace the first registered one.
    if (!PlatformUtil) {
        PlatformUtil = this;
    }
}

TPlatformUtil::~TPlatformUtil() {
    // Destroying an instance that was never registered leaves the global untouched.
    if (PlatformUtil == this) {
        PlatformUtil = nullptr;
    }
}

void TPlatformUtil::ReconfigureMainForm(IOrvexMainForm*, QObject*) {}
void TPlatformUtil::PlayBeep(int) {}
void TPlatformUtil::WarningBeep(const QString&, bool) {}
void TPlatformUtil::Beep(int, int) {}
QObject* TPlatformUtil::MessageBoxParent() {
    return nullptr;
}

int TPlatformUtil::MessageBoxPos(const QString&, const QString&, TMsgDlgType, const TMsgDlgButtons&,
                                 std::uint8_t, int, int) {
    // mrNone reports that no button was chosen.
    return mrNone;
}

int TPlatformUtil::ExecuteTaskDialog(const QString&, const QString&, const QString&, const QString&, bool&,
                                     const TCommonButtons&, int, TTaskDialogIcon,
                                     const TTaskDialogButtonClickEvent&) {
    throw EProgrammingError(QStringLiteral("Missing ExecuteTaskDialog implementation"));
}

QString TPlatformUtil::GetVolumeLabel(const QString&) {
    return QStringLiteral("0");
}
std::uint32_t TPlatformUtil::GetVolumeSerialNumber(const QString&) {
    return 0;
}
QString TPlatformUtil::GetVolumeSerialNumberStr(const QString&) {
    return QStringLiteral("0");
}
std::uint32_t TPlatformUtil::GetSystemVolumeSerialNumber() {
    return 0;
}
QString TPlatformUtil::GetSystemVolumeSerialNumberStr() {
    return QStringLiteral("0");
}
QString TPlatformUtil::GetLoggedUsername() {
    return QStringLiteral(" ");
}
QString TPlatformUtil::GetThisPcName() {
    return QStringLiteral(" ");
}
QString TPlatformUtil::GetCpuSerialNumber() {
    return QStringLiteral(" ");
}
QString TPlatformUtil::GetMotherboardSerialNumber() {
    return QStringLiteral(" ");
}
QString TPlatformUtil::GetHardDiscSerialNumber() {
    return QStringLiteral(" ");
}
QString TPlatformUtil::GetHardwareSerialNumber(const QString&, const QString&, bool) {
    return QStringLiteral(" ");
}
QString TPlatformUtil::GetNativeCpuInfo() {
    return QStringLiteral(" ");
}
void TPlatformUtil::InitGnuGettextIgnores() {}

namespace {
struct TBaudRatePair {
    TBaudRateType Type;
    TCommBaudRate Rate;
};
// Used in both directions by a linear search: a rate missing here reads as BR_UNKNOWN, and a type
// missing here throws before SetBaudRate runs.
constexpr TBaudRatePair BaudRates[] = {
    {BR_9600, commBR9600},   {BR_19200, commBR19200},   {BR_38400, commBR38400},
    {BR_57600, commBR57600}, {BR_115200, commBR115200},
};
// The tag is a dynamic Qt property. A dialog that never had it set reads as 0, because toInt on an
// invalid QVariant gives 0.
const char* const TaskDialogTagProperty = "tag";
}  // namespace

// A null dialog reads as 0, and setting a tag on a null dialog does nothing.
int TaskDialogTag(const QObject* Dialog) {
    return Dialog ? Dialog->property(TaskDialogTagProperty).toInt() : 0;
}

void SetTaskDialogTag(QObject* Dialog, int Value) {
    if (Dialog) {
        Dialog->setProperty(TaskDialogTagProperty, Value);
    }
}

// For example, a communicator at commBR38400 yields BR_38400, while any rate not in the table
// yields BR_UNKNOWN.
TBaudRateType TPlatformUtil::GetCommunicatorBaudRate(TCommunicator* Communicator) {
    const TCommBaudRate rate = Communicator->GetBaudRate();
    for (const TBaudRatePair& pair : BaudRates) {
        if (pair.Rate == rate) {
            return pair.Type;
        }
    }
    return BR_UNKNOWN;
}

void TPlatformUtil::SetCommunicatorBaudRate(TCommunicator* Communicator, TBaudRateType BaudRate) {
    for (const TBaudRatePair& pair : BaudRates) {
        if (pair.Type == BaudRate) {
            Communicator->SetBaudRate(pair.Rate);
            return;
        }
    }
    throw EProgrammingError(QStringLiteral("Unknown BaudRateType"));
}

bool TPlatformUtil::ComPortNameExists(TCommunicator* Communicator, const QString& PortName) {
    // The composite check comes first, so nested composites recurse. For a Bluetooth member the
    // port name is a device address, looked up among its known devices.
    if (auto* composite = dynamic_cast<TCommunicatorOrvex*>(Communicator)) {
        for (TCommunicator* member : composite->GetCommunicatorList()) {
            if (ComPortNameExists(member, PortName)) {
                return true;
            }
        }
    } else if (auto* bluetooth = dynamic_cast<TCommunicatorBluetooth*>(Communicator)) {
        return bluetooth->FindDeviceByAddress(PortName).has_value();
    }
    return false;
}

void TPlatformUtil::ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts) {
    if (auto* composite = dynamic_cast<TCommunicatorOrvex*>(Communicator)) {
        for (TCommunicator* member : composite->GetCommunicatorList()) {
            ListCommunicationPorts(member, CommPorts);
        }
    } else if (auto* bluetooth = dynamic_cast<TCommunicatorBluetooth*>(Communicator)) {
        for (const TBluetoothDevice& device : bluetooth->GetPairedDevices()) {
            // Each paired device becomes one port whose name is its address, shown as "Name
            // (Address)". The port keeps the Bluetooth member itself, so a selection reaches that
            // transport.
            CommPorts.push_back(std::make_unique<TCommunicationPort>(
                Communicator, device.Address,
                Format(QStringLiteral("%s (%s)"), {device.Name, device.Address})));
        }
    }
}

void TPlatformUtil::AddPlatformCommunicators(TCommunicatorOrvex*, bool) {}

void TPlatformUtil::UpdatePortsViewComponent(QObject*, const TCommunicationPortList&,
                                             const TCommunicationActionList&) {
    throw EProgrammingError(
        QStringLiteral("\"UpdatePortsViewComponent\" - not implemented for this platform"));
}

TCommunicatorOrvex* TPlatformUtil::PrepareCommunicator(bool Tester) {
    // The composite is created with this object as its parent. It is filled by the virtual
    // AddPlatformCommunicators, so the base, which adds nothing, returns an empty composite.
    auto* composite = new TCommunicatorOrvex(this);
    AddPlatformCommunicators(composite, Tester);
    // Only members present after AddPlatformCommunicators get these settings: 38400 baud, 8 data
    // bits, no parity, one stop bit, forced configuration, time-outs on and thread safety.
    for (TCommunicator* member : composite->GetCommunicatorList()) {
        member->SetBaudRate(commBR38400);
        member->SetByteSize(8);
        member->SetForceConfigure(true);
        member->SetParity(commNoParity);
        member->SetStopBits(commOneStopBit);
        TCommSerialTimeouts* timeouts = member->GetTimeouts();
        timeouts->SetIntervalTimeout(100);
        timeouts->SetReadMultiplier(50);
        timeouts->SetReadConstant(200);
        timeouts->SetWriteMultiplier(50);
        timeouts->SetWriteConstant(50);
        member->SetUseTimeouts(true);
        member->SetThreadSafe(true);
        TCommunicatorLockingOptions* locking = member->GetLockingOptions();
        locking->SetManualOpenLock(false);
        locking->SetManualOpenUnlock(false);
        locking->SetManualCloseLock(false);
        locking->SetManualCloseUnlock(false);
        // Only the read lock and unlock and the write unlock are manual; open, close and the write
        // lock stay automatic.
        locking->SetManualReadLock(true);
        locking->SetManualReadUnlock(true);
        locking->SetManualWriteLock(false);
        locking->SetManualWriteUnlock(true);
        member->SetLockingStrategy(lsReadDataWithControl);
    }
    return composite;
}

void TPlatformUtil::BeforeShowMessageBox() {
    // Callers must pair each Before with an After, or the count stays above zero and
    // CanShowMessageBox keeps refusing.
    ++FMessageCount;
}
void TPlatformUtil::AfterHideMessageBox() {
    --FMessageCount;
}

bool TPlatformUtil::CanShowMessageBox(const QString&) {
    // Example: with one box open and the allowance set, the call returns true and clears the
    // allowance, so the following call returns false.
    if (FMessageCount != 0 && !FAllowNextMessageOverOthers) {
        return false;
    }
    // The allowance is also consumed when no box is open, so it applies only to the very next
    // granted box.
    FAllowNextMessageOverOthers = false;
    return true;
}

namespace {
// Only invalid or null values and empty strings, string lists or byte arrays count as empty. A
// numeric 0 or false is not empty and is still copied.
bool IsEmptyValue(const QVariant& Value) {
    if (!Value.isValid() || Value.isNull()) {
        return true;
    }
    switch (Value.metaType().id()) {
        case QMetaType::QString:
            return Value.toString().isEmpty();
        case QMetaType::QStringList:
            return Value.toStringList().isEmpty();
        case QMetaType::QByteArray:
            return Value.toByteArray().isEmpty();
        default:
            return false;
    }
}
}  // namespace

void CopyPublishedProperties(QObject* Source, QObject* Target, const QStringList& Exclude) {
    if (!Source || !Target) {
        return;
    }
    const QMetaObject* source = Source->metaObject();
    const QMetaObject* target = Target->metaObject();
    // The indices include inherited properties from 0, which is why objectName, QObject's own
    // property, has to be excluded by name.
    for (int i = 0; i < source->propertyCount(); ++i) {
        const QMetaProperty property = source->property(i);
        const QString name = QString::fromLatin1(property.name());
        if (name == QLatin1String("objectName") || Exclude.contains(name)) {
            continue;
        }
        if (!property.isReadable() || !property.isWritable() || !property.isDesignable()) {
            continue;
        }
        // The target property is found by name, so Source and Target may be different classes, and
        // a name missing on the target is skipped.
        const int targetIndex = target->indexOfProperty(property.name());
        if (targetIndex < 0 || !target->property(targetIndex).isWritable()) {
            continue;
        }
        try {
            const QVariant value = property.read(Source);
            if (!IsEmptyValue(value)) {
                target->property(targetIndex).write(Target, value);
            }
        } catch (...) {
            // One property that cannot be copied does not stop the others.
        }
    }
}
