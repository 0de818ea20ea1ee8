/*
 * Talks to the controller for its identity and turns the stored record into version, serial and
 * hardware texts and compatibility checks. Exchange sends one request frame with repeats switched
 * off; ConnectToDevice uses it for the connect answer and, unless fast, calls GetInfo, which
 * decodes the device-information record into the device state and has the logic copy section
 * DevInfo to the UI state. The text and predicate methods read the UI state, while the
 * product-name and application-type checks read the device state. The boot-target table maps a
 * boot loader's target to the application type and target it carries, and the update-file checks
 * compare against it.
 */
#include "Modules.Device.Module.h"

#include "Lib.Common.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"

#include <QStringList>
#include <array>

namespace {

constexpr std::uint8_t KConnectCode = 1;
constexpr std::uint8_t KDeviceInfoCode = 2;
// A connect answer carries type, target and both again after preamble, length and code.
constexpr std::size_t KMinConnectAnswer = 9;
// Preamble, length, code, the record without its last field, CRC.
constexpr std::size_t KMinDeviceInfoAnswer = 115;
// The record starts after the preamble, length and code bytes.
constexpr std::size_t KRecordStart = 3;

struct TBootTargetDevice {
    std::uint8_t Type;
    std::uint8_t Target;
};
// By boot target (TBootFirmwareTarget): the application the boot loader carries.
constexpr std::array<TBootTargetDevice, 8> KBootTargetDevices = {{
    {ftUnknown, 0},
    {ftGasEcu_DI, dftXET256_144p},
    {ftGasEcu_MPI, mftXET256_144p},
    {ftTester, tftProdXET256},
    {ftGasEcu_MPI, mftG128_48p_Tovel},
    {ftGasEcu_MPI, mftG128_48p_Brant},
    {ftGasEcu_MPI, mftXET256_112p},
    {ftGasEcu_DIESEL, dsftXET256_144p},
}};

// Turns numbers into the comma-separated list the checks report as supported, such as "1, 2, 3,
// 4".
QString JoinNumbers(const QList<int>& Values) {
    QStringList texts;
    for (int v : Values) {
        texts << QString::number(v);
    }
    return texts.join(QStringLiteral(", "));
}

// Restores the protocol's repeat defaults on every path out of an identity exchange.
class TSingleExchange {
public:
    // Switches off repeating a failed command and further reads for the duration of one exchange;
    // the destructor restores the protocol defaults, also on an early return or an exception.
    explicit TSingleExchange(TBaseProtocol* AProtocol) : FProtocol(AProtocol) {
        FProtocol->FRepeatCommandIfError = false;
        FProtocol->FRepeatReadCount = 0;
    }
    ~TSingleExchange() {
        FProtocol->RestoreDefaultRepeatCommandIfError();
        FProtocol->RestoreDefaultRepeatReadCount();
    }
    TSingleExchange(const TSingleExchange&) = delete;
    TSingleExchange& operator=(const TSingleExchange&) = delete;

private:
    TBaseProtocol* FProtocol;
};

}  // namespace

TModuleDevice::TModuleDevice(IManager* AManager, TGlobalUIState* ParentUIState,
                             TGlobalDevState* ParentDevState, TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    FDevState = TBaseDevState::Create<TDevStateDevice>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateDevice>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};
}

QString TModuleDevice::UpdaterFileExtension() const {
    std::lock_guard lock(FUpdaterFileExtensionLock);
    return FUpdaterFileExtension;
}

void TModuleDevice::SetUpdaterFileExtension(const QString& Value) {
    std::lock_guard lock(FUpdaterFileExtensionLock);
    FUpdaterFileExtension = Value;
}

// ------------------------------------------------------------------------------------------------
// identity frames

bool TModuleDevice::Exchange(std::uint8_t Code, TAnswerArray& Answer) {
    // Cleared first so a missing protocol or a failed exchange never leaves an older answer
    // behind.
    Answer.clear();
    if (!FProtocol) {
        return false;
    }
    TSingleExchange single(FProtocol);
    // A five-byte frame with the command code in the third byte and zeros after it.
    TCommandArray request = {FProtocol->FPreambPC, 5, Code, 0, 0};
    return FProtocol->SendAndReceive(request, Answer);
}

TAnswerArray TModuleDevice::ConnectToDevice(bool bFast) {
    TAnswerArray answer;
    // Anything shorter than nine bytes cannot hold both type and target pairs and counts as no
    // connection, returning an empty answer.
    if (!Exchange(KConnectCode, answer) || answer.size() < KMinConnectAnswer) {
        return {};
    }
    // The fast path skips reading the record; otherwise a failed record read also yields an empty
    // answer.
    if (!bFast && !GetInfo()) {
        return {};
    }
    return answer;
}

bool TModuleDevice::GetInfo() {
    TAnswerArray answer;
    if (!Exchange(KDeviceInfoCode, answer) || answer.size() < KMinDeviceInfoAnswer) {
        return false;
    }
    DecodeRecord(answer);
    if (FLogic) {
        // The record is decoded into the device state first and then copied on, so the UI state
        // shows consistent values.
        FLogic->CopyFromDevState(snDevInfo, {vcopyReadOnly, vcopyWriteOnly});
    }
    return true;
}

void TModuleDevice::DecodeRecord(const TAnswerArray& Answer) {
    // The state's variables are the record's fields in record order, back to back, each as wide as
    // its field; the last one (force master/slave) is missing from 115-byte frames.
    TVariable::TSectionLock lock("TModuleDevice.GetInfo");
    // The last two bytes (the CRC) are excluded. A 115-byte answer gives recordEnd 113, so offsets
    // 3 to 112 hold 110 bytes and the one-byte master/slave field, needing offset 114, is skipped
    // by the break; a 116-byte answer has recordEnd 114 and fills it.
    const std::size_t recordEnd = Answer.size() - 2;
    std::size_t offset = KRecordStart;
    for (TVariable* v : FDevState->Variables()) {
        const auto length = static_cast<std::size_t>(v->DataLength());
        if (offset + length > recordEnd) {
            break;
        }
        v->SetRawData(TRawData(Answer.begin() + static_cast<std::ptrdiff_t>(offset),
                               Answer.begin() + static_cast<std::ptrdiff_t>(offset + length)),
                      true);
        offset += length;
    }
    // 0xFF is outside 1..254, so IsTesterForceMasterSlave reports no forced role for records
    // without that field.
    if (Answer.size() < KMinDeviceInfoAnswer + 1) {
        // No forced role.
        FDevState->FTesterForceMasterSlave->SetRawData(TRawData{0xFF}, true);
    }
}

// ------------------------------------------------------------------------------------------------
// version texts

QString TModuleDevice::GetAppFirmwareVersion(TVersionAppFormatOption Option) {
    const int main = FUIState->FAppMainVersion->IntValue();
    const int major = main / 16;
    const int minor = main % 16;
    const QString mainText = FUIState->FAppMainVersion->Formatted();
    const QString release = FUIState->FAppReleaseVersion->Formatted();
    const QString revision = FUIState->FAppRevisionVersion->Formatted();
    switch (Option) {
        case foFull:
            return Format(QStringLiteral("%s%s r%s"), {mainText, release, revision});
        case foMainRelease:
            // Major and minor without a dot, plus the release letter: main 35 and release "B" give
            // "23B".
            return Format(QStringLiteral("%d%d%s"), {major, minor, release});
        case foMainVersion:
            return mainText;
        case foMain:
            return Format(QStringLiteral("%d%d"), {major, minor});
        case foMainVerRelease:
            return Format(QStringLiteral("%d.%d%s"), {major, minor, release});
    }
    return QStringLiteral("???");
}

QString TModuleDevice::GetBootFirmwareVersion(TVersionBootFormatOption Option) {
    const int main = FUIState->FBootMainVersion->IntValue();
    const int release = FUIState->FBootReleaseVersion->IntValue();
    const int revision = FUIState->FBootRevisionVersion->IntValue();
    switch (Option) {
        case bfoFull:
            return Format(QStringLiteral("%d.%d r%d"), {main, release, revision});
        case bfoVersion:
            return Format(QStringLiteral("%d.%d"), {main, release});
        case bfoMain:
            // Main and release run together: 1 and 4 give "14".
            return Format(QStringLiteral("%d%d"), {main, release});
    }
    return QStringLiteral("???");
}

QString TModuleDevice::GetFullFirmAppVer(int verType) {
    switch (verType) {
        case fitUnknown:
            return Translate(QStringLiteral("(not connected)"));
        case fitApplication:
            // Application texts join the design info, the full version, and the compilation date
            // and time, such as "…: 2.3B r5, 2019-03-05, …".
            return Format(
                QStringLiteral("%s: %s, %s, %s"),
                {GetAppDesignInfo(), GetAppFirmwareVersion(foFull),
                 FUIState->FAppDateCompilation->Formatted(), FUIState->FAppTimeCompilation->Formatted()});
        default:
            return QStringLiteral("???");
    }
}

QString TModuleDevice::GetFullFirmBootVer(int verType) {
    switch (verType) {
        case fitUnknown:
            return Translate(QStringLiteral("Bootloader:")) + QStringLiteral(" ") +
                   Translate(QStringLiteral("(not connected)"));
        case fitBootloader:
            return Translate(QStringLiteral("Bootloader:")) +
                   Format(QStringLiteral(" %s, %s, %s"),
                          {GetBootFirmwareVersion(bfoFull), FUIState->FBootDateCompilation->Formatted(),
                           FUIState->FBootTimeCompilation->Formatted()});
        default:
            return QStringLiteral("???");
    }
}

QString TModuleDevice::GetFullFirmInfo(int infoType) {
    const QString serialLabel = Translate(QStringLiteral("Serial number:"));
    const QString hardwareLabel = Translate(QStringLiteral("Hardware:"));
    const QString bar = QStringLiteral(" | ");
    if (infoType == fitUnknown) {
        const QString unknown = Translate(QStringLiteral("(unknown)"));
        return serialLabel + QStringLiteral(" ") + unknown + bar + hardwareLabel + QStringLiteral(" ") +
               unknown;
    }
    if (infoType != fitApplication && infoType != fitBootloader) {
        return QStringLiteral("???");
    }
    // Both firmware kinds produce the same text from the tester identity fields.
    TUIStateDevice* s = FUIState;
    const int day = s->FTesterProductionDay->IntValue();
    const int month = s->FTesterProductionMonth->IntValue();
    const int year = s->FTesterProductionYear->IntValue();
    // The serial part appends the product-name number, month and year as two digits each, in the
    // same order GetFullSN uses.
    return serialLabel +
           Format(QStringLiteral(" %s%.2d%.2d%.2d"),
                  {s->FTesterSerialNumber->Formatted(), s->FTesterProductName->IntValue(), month, year}) +
           bar + hardwareLabel +
           Format(
               QStringLiteral(" %s %s %s %.2d/%.2d/%.2d %d"),
               {s->FHardwarePCB->Formatted(), s->FTesterEmulatorType->Formatted(),
                s->FTesterHardwareCylinders->Formatted(), day, month, year, s->FTesterKitType->IntValue()});
}

QString TModuleDevice::GetFullFirmInfoExtd(int infoType) {
    const QString infoLabel = Translate(QStringLiteral("Info:"));
    if (infoType == fitUnknown) {
        return infoLabel + QStringLiteral(" ") + Translate(QStringLiteral("(unknown)"));
    }
    if (infoType != fitApplication && infoType != fitBootloader) {
        return QStringLiteral("???");
    }
    TUIStateDevice* s = FUIState;
    const QString block = QStringLiteral("%s, 0x%.2x, 0x%.2x, %d %d");
    // Module versions come first with the application blocks run together: the defaults 1, 7, 7,
    // 7, 7 give "1 7777".
    return infoLabel + QStringLiteral(" ") +
           Format(QStringLiteral("%d %d%d%d%d"),
                  {s->FBootModuleVersion->IntValue(), s->FAppMainModuleVersion->IntValue(),
                   s->FAppExt1ModuleVersion->IntValue(), s->FAppExt2ModuleVersion->IntValue(),
                   s->FAppExt3ModuleVersion->IntValue()}) +
           QStringLiteral(" | ") +
           Format(block,
                  {s->FAppDescription->StringValue(), s->FAppBitOptions->IntValue(),
                   s->FAppBitOptions2->IntValue(), s->FAppType->IntValue(), s->FAppTarget->IntValue()}) +
           QStringLiteral(" | ") +
           Format(block,
                  {s->FBootDescription->StringValue(), s->FBootBitOptions->IntValue(),
                   s->FBootBitOptions2->IntValue(), s->FBootType->IntValue(), s->FBootTarget->IntValue()});
}

QString TModuleDevice::GetAppDesignInfo() {
    TUIStateDevice* s = FUIState;
    const QString designator = TModuleCommon::GetDevAppDesignatorInt(
        s->FAppType->IntValue(), s->FAppTarget->IntValue(), s->FTesterProductName->IntValue());
    // Trimming removes the space left at an end when the product name or application-type text is
    // empty; spaces inside are kept.
    return (s->FTesterProductName->Formatted() + QStringLiteral(" ") + designator + QStringLiteral(" ") +
            s->FTesterApplicationType->Formatted())
        .trimmed();
}

QString TModuleDevice::GetAppFormCaption(bool bAppMode) {
    if (bAppMode) {
        return QStringLiteral("  |  ") + GetAppDesignInfo() + QStringLiteral(" - ") +
               GetAppFirmwareVersion(foFull) + QStringLiteral(" (") + GetBootFirmwareVersion(bfoFull) +
               QStringLiteral(")");
    }
    return QStringLiteral("  |  ") + Translate(QStringLiteral("GAS ECU")) + QStringLiteral(": ---");
}

QString TModuleDevice::GetFullSN(bool useSeparators) {
    TUIStateDevice* s = FUIState;
    // Treated as unsigned and cut to its last five digits: 123456 gives "23456"; with product 2,
    // month 3 and year 19 the result is "23456-02-0319".
    QString serial =
        Format(QStringLiteral("%.5u"), {static_cast<std::uint32_t>(s->FTesterSerialNumber->IntValue())});
    if (serial.size() > 5) {
        serial = serial.right(5);
    }
    const QString product =
        Format(QStringLiteral("%.2u"), {static_cast<unsigned>(s->FTesterProductName->IntValue())});
    const QString date =
        Format(QStringLiteral("%.2u%.2u"), {static_cast<unsigned>(s->FTesterProductionMonth->IntValue()),
                                            static_cast<unsigned>(s->FTesterProductionYear->IntValue())});
    const QString separator = useSeparators ? QStringLiteral("-") : QString();
    return serial + separator + product + separator + date;
}

QString TModuleDevice::GetConnectedDeviceInfoString() {
    return Format(QStringLiteral("%s %s"),
                  {Common ? Common->GetVerFileDescription() : QString(), GetAppFirmwareVersion(foFull)});
}

QString TModuleDevice::GetAppVerForMasterSlaveSync() {
    TUIStateDevice* s = FUIState;
    // Version, description and the four application module versions: for example "2.3B desc 7777".
    return Format(QStringLiteral("%s %s %d%d%d%d"),
                  {GetAppFirmwareVersion(foMainVerRelease), s->FAppDescription->StringValue(),
                   s->FAppMainModuleVersion->IntValue(), s->FAppExt1ModuleVersion->IntValue(),
                   s->FAppExt2ModuleVersion->IntValue(), s->FAppExt3ModuleVersion->IntValue()});
}

// Plausibility test on the read record. The release text is compared as a string after
// upper-casing, so a zero release (shown as "0") sorts below "A" and fails.
bool TModuleDevice::CheckAppInfoData() {
    TUIStateDevice* s = FUIState;
    return s->FAppType->IntValue() >= 2 && s->FAppTarget->IntValue() >= 1 &&
           s->FAppMainVersion->IntValue() >= 1 &&
           s->FAppReleaseVersion->Formatted().toUpper() >= QStringLiteral("A");
}

// ------------------------------------------------------------------------------------------------
// predicates

bool TModuleDevice::IsEmulatorDirectRL() {
    const int et = FUIState->FTesterEmulatorType->IntValue();
    return et == 5 || et == 6 || et == 10 || et == 11;
}

bool TModuleDevice::IsEmulatorIndirectRL() {
    const int et = FUIState->FTesterEmulatorType->IntValue();
    return et == 7 || et == 8;
}

bool TModuleDevice::IsEmulatorDirectR86() {
    return FUIState->FTesterEmulatorType->IntValue() == 9;
}

bool TModuleDevice::IsTesterForceMasterSlave() {
    const int role = FUIState->FTesterForceMasterSlave->IntValue();
    // Both 0 and 255 mean no forced role; 255 is what DecodeRecord stores when the record lacks
    // the field.
    return role >= 1 && role <= 254;
}

// ------------------------------------------------------------------------------------------------
// connect-answer checks

bool TModuleDevice::CheckFirmwareTypeValid(QString& Supported, std::uint8_t bConnectType) {
    QList<int> types;
    // Walks the types in enum order from ftUnknown to ftGasEcu_DIESEL; the boot loader is always
    // listed and accepted.
    for (int t = ftUnknown; t <= ftGasEcu_DIESEL; ++t) {
        if (t == ftBoot || FSupportedDevices.Contains(static_cast<TFirmwareType>(t))) {
            types << t;
        }
    }
    Supported = JoinNumbers(types);
    // The range test keeps a type byte beyond ftGasEcu_DIESEL from being cast into the set test.
    return bConnectType == ftBoot || (bConnectType <= ftGasEcu_DIESEL &&
                                      FSupportedDevices.Contains(static_cast<TFirmwareType>(bConnectType)));
}

bool TModuleDevice::CheckFirmwareTypeExpected(const TFirmwareTypes& Expected, QString& Supported,
                                              std::uint8_t bConnectType) {
    TFirmwareTypes expected = Expected;
    // An empty expectation falls back to every supported type plus the boot loader.
    if (expected.IsEmpty()) {
        expected = FSupportedDevices;
        expected.Include(ftBoot);
    }
    QList<int> types;
    for (int t = ftUnknown; t <= ftGasEcu_DIESEL; ++t) {
        if (expected.Contains(static_cast<TFirmwareType>(t))) {
            types << t;
        }
    }
    Supported = JoinNumbers(types);
    return bConnectType <= ftGasEcu_DIESEL && expected.Contains(static_cast<TFirmwareType>(bConnectType));
}

bool TModuleDevice::CheckFirmwareTargetValid(QString& Supported, std::uint8_t bConnectType,
                                             std::uint8_t bConnectTarget) {
    QList<int> targets;
    switch (bConnectType) {
        case ftBoot:
            // For a boot loader, the valid targets are the table indexes whose carried application
            // type is supported by this module.
            for (int bt = 0; bt < static_cast<int>(KBootTargetDevices.size()); ++bt) {
                const auto type =
                    static_cast<TFirmwareType>(KBootTargetDevices[static_cast<std::size_t>(bt)].Type);
                if (FSupportedDevices.Contains(type)) {
                    targets << bt;
                }
            }
            Supported = JoinNumbers(targets);
            return targets.contains(bConnectTarget);
        case ftGasEcu_DI:
        case ftTester:
            Supported = JoinNumbers({1});
            return bConnectTarget == 1;
        case ftGasEcu_MPI:
            Supported = JoinNumbers({1, 2, 3, 4});
            return bConnectTarget >= 1 && bConnectTarget <= 4;
        default:
            // Any type other than boot, DI, tester or MPI ends in EProgrammingError, so callers
            // must check the type first.
            throw EProgrammingError(QStringLiteral("CheckFirmwareTargetValid - should never happen"));
    }
}

bool TModuleDevice::CheckProductNameValid(QString& Supported) {
    Supported = QStringLiteral("2");
    // Reads the device state, which holds the freshly decoded record before it is copied on.
    return FDevState->FTesterProductName->IntValue() == PN_QUARN_ORVEX;
}

bool TModuleDevice::CheckApplicationTypeValid(QString& Supported) {
    Supported = QStringLiteral("1, 2, 3, 4, 5, 6, 7   ");
    const int type = FDevState->FTesterApplicationType->IntValue();
    return type >= 1 && type <= 7;
}

// ------------------------------------------------------------------------------------------------
// update files

std::uint8_t TModuleDevice::BootTargetDeviceType(int BootTarget) {
    // Targets outside 0..7 map to type 0 and target 0.
    return BootTarget >= 0 && BootTarget < static_cast<int>(KBootTargetDevices.size())
               ? KBootTargetDevices[static_cast<std::size_t>(BootTarget)].Type
               : 0;
}

std::uint8_t TModuleDevice::BootTargetDeviceTarget(int BootTarget) {
    return BootTarget >= 0 && BootTarget < static_cast<int>(KBootTargetDevices.size())
               ? KBootTargetDevices[static_cast<std::size_t>(BootTarget)].Target
               : 0;
}

QString TModuleDevice::UpdaterFileExtensionForBootTarget(int BootTarget) {
    if (BootTarget < 1 || BootTarget > 7) {
        return {};
    }
    // Boot targets 1 to 7 map to the letters a to g: target 1 gives "*.sua" and target 7 gives
    // "*.sug".
    return QStringLiteral("*.su") + QChar(QLatin1Char(static_cast<char>('a' + BootTarget - 1)));
}

int TModuleDevice::ConnectedBootTarget() {
    const int target = FUIState->FBootTarget->IntValue();
    // Values beyond the table fold to 0, the row with no application.
    return target > 7 ? 0 : target;
}

bool TModuleDevice::CheckCompatibleBootloader(std::uint8_t AppType, std::uint8_t AppTarget,
                                              std::uint8_t BitOptions1, std::uint8_t, QString& Info) {
    Info.clear();
    const int bootTarget = ConnectedBootTarget();
    // The update's type and target must equal those the connected boot loader carries according to
    // its table row.
    if (AppType != BootTargetDeviceType(bootTarget)) {
        Info = QStringLiteral("Incompatible AppType");
        return false;
    }
    if (AppTarget != BootTargetDeviceTarget(bootTarget)) {
        Info = QStringLiteral("Incompatible AppTarget");
        return false;
    }
    // Tester updates skip the hardware test.
    if (AppType == ftTester) {
        return true;
    }
    // The low two bits of the first option byte name the hardware: PCB 0 needs 3, PCB 1 needs 1,
    // and any other PCB accepts 0 or 2.
    const int hardware = BitOptions1 & 3;
    bool fits = false;
    switch (FUIState->FHardwarePCB->IntValue()) {
        case 0:
            fits = hardware == 3;
            break;
        case 1:
            fits = hardware == 1;
            break;
        default:
            fits = hardware == 0 || hardware == 2;
            break;
    }
    if (!fits) {
        Info = QStringLiteral("Incompatible HardwwareType");
    }
    return fits;
}

QString TModuleDevice::GetBootCompatibleAppDesignator(int prod) {
    const int bootTarget = ConnectedBootTarget();
    return TModuleCommon::GetDevAppDesignatorInt(BootTargetDeviceType(bootTarget),
                                                 BootTargetDeviceTarget(bootTarget), prod);
}

QString TModuleDevice::GetBootCompatibleHardwareString() {
    const int pcb = FUIState->FHardwarePCB->IntValue();
    int bitOptions = 0;
    // Maps PCB 0, 1 and 2 to the bit options CheckCompatibleBootloader accepts for them; other PCB
    // values only show their number, e.g. "[hw: 5]".
    switch (pcb) {
        case 0:
            bitOptions = 3;
            break;
        case 1:
            bitOptions = 1;
            break;
        case 2:
            bitOptions = 0;
            break;
        default:
            return Format(QStringLiteral("[hw: %d]"), {pcb});
    }
    return TModuleCommon::GetAppBitOptionsInfo(BootTargetDeviceType(ConnectedBootTarget()), bitOptions, 0,
                                               QStringLiteral("   "));
}
