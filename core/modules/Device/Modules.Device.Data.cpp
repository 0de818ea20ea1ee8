/*
 * Builds the device-identity state's variables and the handlers that turn their raw values into
 * display text. InitializeVariables creates one parameter per record field in record order, gives
 * most of them a formatter and links the two pairs whose text depends on another variable. The
 * free handlers read only their own variable; the two member handlers also read FAppType or
 * FTesterProductName of the same state. TUIStateDevice::Merge passes its linked device state to
 * the base merge.
 */
#include "Modules.Device.Data.h"

#include "Lib.Common.h"
#include "Modules.Common.h"

namespace {

// Keeps only the low eight bits of the integer value, which is what the byte-keyed text lookups
// below take.
std::uint8_t ByteOf(TVariable* Variable) {
    return static_cast<std::uint8_t>(Variable->IntValue());
}

void FormatDevType(TVariable* Variable, QString& Formatted) {
    Formatted = TModuleCommon::GetDevTypeString(ByteOf(Variable), false);
}

void FormatBootTarget(TVariable* Variable, QString& Formatted) {
    Formatted = TModuleCommon::GetBootTargetString(ByteOf(Variable), false);
}

// High nibble major, low nibble minor.
void FormatMainVersion(TVariable* Variable, QString& Formatted) {
    // For 0x23 (35) the text is 35 / 16 = 2 and 35 % 16 = 3, giving "2.3".
    const int value = Variable->IntValue();
    Formatted = Format(QStringLiteral("%d.%d"), {value / 16, value % 16});
}

// A character code, normally an upper-case letter.
void FormatRelease(TVariable* Variable, QString& Formatted) {
    const int value = Variable->IntValue();
    // A zero byte would give an unprintable character, so it is shown as "0"; 66 shows as "B".
    Formatted = value == 0 ? QStringLiteral("0") : QString(QChar::fromLatin1(static_cast<char>(value)));
}

// "Mar 05 2019" as "2019-03-05".
void FormatCompilationDate(TVariable* Variable, QString& Formatted) {
    // Only attached to string variables, so the downcast matches the variable it is called with.
    Formatted =
        TCommon::DecodeShortDate(static_cast<TStringVariable*>(Variable)->StringValue(), QStringLiteral("-"));
}

void FormatBitOptions(TVariable* Variable, QString& Formatted) {
    // Two lower-case hex digits: 10 shows as "0a".
    Formatted = Format(QStringLiteral("%.2x"), {Variable->IntValue()});
}

void FormatProductName(TVariable* Variable, QString& Formatted) {
    Formatted = TModuleCommon::GetTesterProductNameString(ByteOf(Variable), false);
}

void FormatKitType(TVariable* Variable, QString& Formatted) {
    Formatted = TModuleCommon::GetTesterKitTypeString(ByteOf(Variable), false);
}

void FormatHardwareCylinders(TVariable* Variable, QString& Formatted) {
    Formatted = TModuleCommon::GetTesterHardwareCylindersString(ByteOf(Variable), false);
}

void FormatEmulatorType(TVariable* Variable, QString& Formatted) {
    Formatted = TModuleCommon::GetTesterEmulatorTypeString(ByteOf(Variable), false);
}

void FormatSerialNumber(TVariable* Variable, QString& Formatted) {
    // Zero-padded to five digits: 42 shows as "00042".
    Formatted = Format(QStringLiteral("%.5d"), {Variable->IntValue()});
}

void FormatForceMasterSlave(TVariable* Variable, QString& Formatted) {
    Formatted = TModuleCommon::GetTesterForceMasterSlaveString(ByteOf(Variable), false);
}

}  // namespace

// The creation order below must stay the record's field order and widths, because
// TModuleDevice::DecodeRecord walks the state's variables in order and slices the record by each
// one's data length; inserting, dropping or reordering a variable shifts every field after it.
void TDevStateDevice::InitializeVariables() {
    TBaseDevState::InitializeVariables();
    ModuleVersion(1);
    VariableSection(snDevInfo);

    // Creates a byte parameter and attaches the formatter only when one is given; a null
    // conversion leaves the variable's default text.
    auto byteParam = [this](const char* Name, int Default, const TValueToStringConversion& Text) {
        TByteVariable* v = TByteVariable::CreateParam(this, VarName(QString::fromLatin1(Name)), Default);
        if (Text) {
            v->SetOnValueToString(Text);
        }
        return v;
    };
    auto textParam = [this](const char* Name, int Length) {
        return TStringVariable::CreateParam(this, VarName(QString::fromLatin1(Name)), QString(), QString(),
                                            Length);
    };
    // Flag bytes all show as two hex digits.
    auto flagsParam = [this](const char* Name) {
        TBoolByteVariable* v = TBoolByteVariable::CreateParam(this, VarName(QString::fromLatin1(Name)), 0);
        v->SetOnValueToString(&FormatBitOptions);
        return v;
    };

    FAppType = byteParam("AppType", 0, &FormatDevType);
    // A member handler, because the target text is chosen by the value of FAppType.
    FAppTarget = byteParam("AppTarget", 0, TValueToStringConversion(this, &TDevStateDevice::FormatAppTarget));
    FAppMainVersion = byteParam("AppMainVersion", 0, &FormatMainVersion);
    FAppReleaseVersion = byteParam("AppReleaseVersion", 0, &FormatRelease);
    FAppRevisionVersion = byteParam("AppRevisionVersion", 0, nullptr);
    FAppTimeCompilation = textParam("AppTimeCompilation", 8);
    FAppDateCompilation = textParam("AppDateCompilation", 11);
    FAppDateCompilation->SetOnValueToString(&FormatCompilationDate);
    FAppDescription = textParam("AppDescription", 20);
    FAppBitOptions = flagsParam("AppBitOptions");
    FAppBitOptions2 = flagsParam("AppBitOptions2");
    FBootType = byteParam("BootType", 0, &FormatDevType);
    FBootTarget = byteParam("BootTarget", 0, &FormatBootTarget);
    FBootMainVersion = byteParam("BootMainVersion", 0, nullptr);
    FBootReleaseVersion = byteParam("BootReleaseVersion", 0, nullptr);
    FBootRevisionVersion = byteParam("BootRevisionVersion", 0, nullptr);
    FBootTimeCompilation = textParam("BootTimeCompilation", 8);
    FBootDateCompilation = textParam("BootDateCompilation", 11);
    FBootDateCompilation->SetOnValueToString(&FormatCompilationDate);
    FBootDescription = textParam("BootDescription", 20);
    FBootBitOptions = flagsParam("BootBitOptions");
    FBootBitOptions2 = flagsParam("BootBitOptions2");
    FTesterProductName = byteParam("TesterProductName", 0, &FormatProductName);
    FTesterKitType = byteParam("TesterKitType", 0, &FormatKitType);
    FTesterApplicationType =
        byteParam("TesterApplicationType", 0,
                  TValueToStringConversion(this, &TDevStateDevice::FormatTesterApplicationType));
    FTesterHardwareCylinders = byteParam("TesterHardwareCylinders", 0, &FormatHardwareCylinders);
    FTesterEmulatorType = byteParam("TesterEmulatorType", 0, &FormatEmulatorType);
    FTesterSerialNumber = TIntVariable::CreateParam(this, VarName(QStringLiteral("TesterSerialNumber")), 0);
    FTesterSerialNumber->SetOnValueToString(&FormatSerialNumber);
    FTesterProductionYear = byteParam("TesterProductionYear", 0, nullptr);
    FTesterProductionMonth = byteParam("TesterProductionMonth", 0, nullptr);
    FTesterProductionDay = byteParam("TesterProductionDay", 0, nullptr);
    // These defaults stay in force until a record has been read.
    FBootModuleVersion = byteParam("BootModuleVersion", 1, nullptr);
    FAppMainModuleVersion = byteParam("AppMainModuleVersion", 7, nullptr);
    FAppExt1ModuleVersion = byteParam("AppExt1ModuleVersion", 7, nullptr);
    FAppExt2ModuleVersion = byteParam("AppExt2ModuleVersion", 7, nullptr);
    FAppExt3ModuleVersion = byteParam("AppExt3ModuleVersion", 7, nullptr);
    FHardwarePCB = byteParam("HardwarePCB", 2, nullptr);
    FTesterForceMasterSlave = byteParam("TesterForceMasterSlave", 0, &FormatForceMasterSlave);

    // The application-type text depends on the product name, the target text on the type.
    FTesterProductName->AddDependentVariables({FTesterApplicationType});
    FAppType->AddDependentVariables({FAppTarget});
}

void TDevStateDevice::FormatAppTarget(TVariable* Variable, QString& Formatted) {
    const std::uint8_t target = ByteOf(Variable);
    // A missing FAppType reads as 0; a type without its own table falls to the default branch,
    // which shows the raw number, so 5 under an unlisted type shows "?atr:Err[5]?".
    switch (FAppType ? FAppType->IntValue() : 0) {
        case ftGasEcu_DI:
            Formatted = TModuleCommon::GetDIAppTargetString(target, false);
            break;
        case ftGasEcu_MPI:
            Formatted = TModuleCommon::GetMPIAppTargetString(target, false);
            break;
        case ftTester:
            Formatted = TModuleCommon::GetTesterAppTargetString(target, false);
            break;
        case ftGasEcu_DIESEL:
            Formatted = TModuleCommon::GetDieselAppTargetString(target, false);
            break;
        default:
            Formatted = Format(QStringLiteral("?atr:Err[%d]?"), {Variable->IntValue()});
            break;
    }
}

void TDevStateDevice::FormatTesterApplicationType(TVariable* Variable, QString& Formatted) {
    // The application-type text is looked up per product name; without that variable the product
    // name reads as 0.
    const std::uint8_t productName = FTesterProductName ? ByteOf(FTesterProductName) : 0;
    Formatted = TModuleCommon::GetTesterApplicationTypeString(ByteOf(Variable), productName, false);
}

void TUIStateDevice::Merge(bool DevStateOnly) {
    // FDevState is the device state set through SetDevState; the base merge takes it together with
    // this UI state.
    TBaseDevState::Merge(DevStateOnly, FDevState, this);
}
