/*
 * Creates and describes the variables of an OBD module state: settings, the allow and
 * supported-PID bitmaps, live readings, car info, debug counters, trouble codes, a freeze frame
 * and adaptation tables, each placed in its own section. TOBDParamLink ties a reading to one byte
 * of each bitmap, and the value texts show "-----" unless the link is connected and both of that
 * PID's bits are set. InitializeVariables must create the settings and bitmaps before the readings
 * and freeze frame that look them up. AfterVariablesCreated and SetReadingTexts then register
 * dependents, so a change in a source byte re-renders its readings. TUIStateOBD adds local
 * variables whose texts and colours are derived from the state bytes.
 */
#include "Modules.OBD.Data.h"

#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"

#include <typeinfo>

namespace {

// Every conversion attached in this file comes from the shared ModuleCommon object. If it is not
// set yet, creation stops with EProgrammingError, so the module conversions must exist before
// InitializeVariables runs.
TModuleCommon& Conversions() {
    if (!ModuleCommon) {
        throw EProgrammingError(QStringLiteral("OBD variables need the module conversions"));
    }
    return *ModuleCommon;
}

// Turns a TModuleCommon member-function pointer into the handler object that the variables accept.
// It goes through Conversions(), so it throws when ModuleCommon is missing.
TRawValueConversion Conv(TModuleCommon::TConversionMethod Method) {
    return Conversions().Handler(Method);
}

QString PidName(int Pid) {
    // The stripped name becomes the suffix of the "OBD_alw_" and "OBD_pid_" view names.
    // CreateBitmaps builds those names and TOBDParamLink::Init looks them up, so both must use
    // this same function.
    return EnumName(static_cast<TOBDPID>(Pid)).mid(7);  // without "obdpid_"
}

QString FlagName(int Flag) {
    // This one flag gets a fixed short name instead of its stripped enum name. The name ends up in
    // "OBD_flg_isSynchroSlave" and in that flag's "*" description.
    if (Flag == obdflg_isSynchroWithMasterInListenMode) {
        return QStringLiteral("isSynchroSlave");
    }
    // For every other flag, the first seven characters of the enum name are dropped, just as
    // PidName does for PIDs.
    return EnumName(static_cast<TOBDFlag>(Flag)).mid(7);  // without "obdflg_"
}

// The first and last PID of each group of eight, as the bitmap bytes are named.
const char* const KBitmapByteSuffixes[16] = {"01to08", "09to10", "11to18", "19to20", "21to28", "29to30",
                                             "31to38", "39to40", "41to48", "49to50", "51to58", "59to60",
                                             "61to68", "69to70", "71to78", "79to80"};

// Default allow bitmap: PIDs 03, 05-08, 09-0D, 14, 15, 18, 19, 23, 24, 28, 34, 38.
const std::uint8_t KDefaultAllows[16] = {0x2F, 0xF8, 0x19, 0x80, 0x31, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// PIDs 1..8 map to byte 0, 9..16 to byte 1, and so on; PID 0 is placed in byte 0 as well. For
// example, PID 12 gives (12-1)/8 = 1, the "09to10" byte, and PID 128 gives 127/8 = 15, the last of
// the sixteen bytes.
int PidByteIndex(TOBDPID Pid) {
    return Pid == 0 ? 0 : (Pid - 1) / 8;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TOBDParamLink

void TOBDParamLink::Init(TVariable* Owner, TBoolByteVariable* AllowsVar, TBoolByteVariable* PIDsVar,
                         TOBDPID Pid) {
    // The link keeps the two bitmap bytes themselves. IsParamAvailable reads their raw bytes
    // directly and does not go through the per-PID views.
    FAllowsVar = AllowsVar;
    FPIDsVar = PIDsVar;
    // Bits run from the most significant bit down within each byte. PID 1 gets 0x80, PID 8 gets
    // 0x01, and PID 12 gets 0x80 >> 3 = 0x10. PID 0 gets mask 0, which IsParamAvailable treats as
    // never available. This must match the mask that CreateBitmaps gives the view.
    FMask = Pid == 0 ? 0 : static_cast<std::uint8_t>(0x80 >> ((Pid - 1) % 8));
    // Owner becomes a dependent of both bytes, so its text is redrawn when either bitmap byte
    // changes. The check stops a repeated Init from adding it a second time. A null byte is
    // skipped here, but the lookups below then throw.
    for (TBoolByteVariable* byte : {AllowsVar, PIDsVar}) {
        if (byte && !byte->HasDependentVariable(Owner)) {
            byte->AddDependentVariables({Owner});
        }
    }
    const QString name = PidName(Pid);
    // Looks up the view that CreateBitmaps made for this PID in the allow byte, by name. A missing
    // view, a view of another type, or a mask that differs from FMask raises EVariableError with
    // the owner's name. So the PID passed in must have been given a view in the same byte.
    FAllowsBit = AllowsVar ? dynamic_cast<TBoolByteVariable*>(
                                 AllowsVar->GetMaskedVariable(QStringLiteral("OBD_alw_") + name))
                           : nullptr;
    if (!FAllowsBit || FAllowsBit->Mask() != FMask) {
        throw EVariableError(QStringLiteral("ODB: wrong Allow for %s"), {Owner->Name()});
    }
    // The same lookup and mask check for the supported-PID byte. Both views are needed before Init
    // returns, so a reading bound to a PID outside the bitmaps fails during creation instead of at
    // display time.
    FPIDsBit =
        PIDsVar
            ? dynamic_cast<TBoolByteVariable*>(PIDsVar->GetMaskedVariable(QStringLiteral("OBD_pid_") + name))
            : nullptr;
    if (!FPIDsBit || FPIDsBit->Mask() != FMask) {
        throw EVariableError(QStringLiteral("OBD: wrong Pid for %s"), {Owner->Name()});
    }
}

bool TOBDParamLink::IsParamAvailable() const {
    // An unbound reading, or one bound to PID 0, is never available.
    if (!FAllowsVar || !FPIDsVar || FMask == 0) {
        return false;
    }
    // Both bits must be set in the current raw bytes. For example, with mask 0x10, an allow byte
    // of 0xF8 (bit set) and a supported byte of 0x00 give false: the PID is allowed but the
    // controller did not report it.
    return (FAllowsVar->GetRawByte(0) & FMask) != 0 && (FPIDsVar->GetRawByte(0) & FMask) != 0;
}

// ------------------------------------------------------------------------------------------------
// TDoubleOBDVariable, TWordOBDVariable

TDoubleOBDVariable* TDoubleOBDVariable::Create(TVariableList* AOwner, const QString& Name,
                                               const QString& VarUnit, int DataLength) {
    // A plain OBD reading with the given unit and raw length in bytes. It is not bound to any
    // bitmap until Init is called on it.
    return new TDoubleOBDVariable(AOwner, Name, VarUnit, DataLength);
}

TDoubleOBDVariable* TDoubleOBDVariable::CreateLocal(TVariableList* AOwner, const QString& Name,
                                                    const QString& VarUnit, int DataLength) {
    // The same reading marked local with SetLocalVariable. TUIStateOBD uses this for its two UEGO
    // ratio copies.
    auto* v = new TDoubleOBDVariable(AOwner, Name, VarUnit, DataLength);
    v->SetLocalVariable(true);
    return v;
}

TDoubleOBDVariable* TDoubleOBDVariable::CreateReadingWithDefault(TVariableList* AOwner, const QString& Name,
                                                                 double DefaultValue, const QString& VarUnit,
                                                                 int DataLength) {
    // Builds a double parameter whose default is also written as the current value. The value text
    // is formatted at once, so the reading shows the default before any raw data arrives. It is
    // marked read-only, so it is not edited as a setting.
    auto* v = new TDoubleOBDVariable(AOwner, Name, VarUnit, DataLength);
    v->MakeDoubleParam(DefaultValue);
    v->FDoubleValue = DefaultValue;
    v->MarkAsReadOnly();
    v->FormatValue();
    return v;
}

TWordOBDVariable* TWordOBDVariable::Create(TVariableList* AOwner, const QString& Name,
                                           const QString& VarUnit) {
    // The word counterpart of TDoubleOBDVariable::Create. Its text goes through
    // OBDWordValueToString, which formats IntValue().
    return new TWordOBDVariable(AOwner, Name, VarUnit);
}

// ------------------------------------------------------------------------------------------------
// TOBDFreezeFrame

TOBDFreezeFrame::TOBDFreezeFrame(TDevStateOBD* AOwner, const QString& APrefix) : QObject(AOwner) {
    // Each name is the owner's name for APrefix plus the suffix; with the prefix
    // "OBDFreezeFrame_0_", "Load" becomes the owner's "OBDFreezeFrame_0_Load". The variables
    // belong to the device state, and this QObject only keeps pointers to them.
    auto name = [AOwner, &APrefix](const char* Suffix) {
        return AOwner->VarName(APrefix + QString::fromLatin1(Suffix));
    };
    // The variables are created plain, without conversions. CreateErrors attaches the decode,
    // fuel-trim and fuel-status conversions after construction, matching the live readings.
    FErrorCode = TWordVariable::Create(AOwner, name("ErrorCode"));
    FFuelSysStatB1 = TByteVariable::Create(AOwner, name("FuelSysStatB1"));
    FFuelSysStatB2 = TByteVariable::Create(AOwner, name("FuelSysStatB2"));
    FLoad = TDoubleVariable::Create(AOwner, name("Load"), QStringLiteral("%"), 1);
    FCoolantTemp = TDoubleVariable::Create(AOwner, name("CoolantTemp"), QStringLiteral("C.deg"), 1);
    FStFtB1 = TDoubleVariable::Create(AOwner, name("StFtB1"), QStringLiteral("%"), 1);
    FLtFtB1 = TDoubleVariable::Create(AOwner, name("LtFtB1"), QStringLiteral("%"), 1);
    FStFtB2 = TDoubleVariable::Create(AOwner, name("StFtB2"), QStringLiteral("%"), 1);
    FLtFtB2 = TDoubleVariable::Create(AOwner, name("LtFtB2"), QStringLiteral("%"), 1);
    FMAP = TDoubleVariable::Create(AOwner, name("MAP"), QStringLiteral("bar"), 1);
    FRPM = TWordVariable::Create(AOwner, name("Rpm"), QStringLiteral("r/min"));
    FSpeed = TDoubleVariable::Create(AOwner, name("Speed"), QStringLiteral("km/h"), 1);
}

void TOBDFreezeFrame::AddVariables(TDataCommand* Command) {
    // Adds all twelve frame variables to Command, one by one in this order; reordering the list
    // reorders them inside the command.
    for (TVariable* v :
         std::initializer_list<TVariable*>{FErrorCode, FFuelSysStatB1, FFuelSysStatB2, FLoad, FCoolantTemp,
                                           FStFtB1, FLtFtB1, FStFtB2, FLtFtB2, FMAP, FRPM, FSpeed}) {
        Command->AddVariable(v);
    }
}

// ------------------------------------------------------------------------------------------------
// TDevStateOBD: creation

void TDevStateOBD::InitializeVariables() {
    // The base variables come first; everything below is added on top of them.
    TBaseDevState::InitializeVariables();
    // The settings and both bitmaps exist before the readings that are bound to them.
    CreateSession();
    // Settings come before the readings. SetupFuelTrimVariable needs FOBDCorrectionsType and looks
    // up the "OBDConfig_1_EE_isCorrectionsInverted" view by name, and both are created in
    // CreateConfig.
    CreateConfig();
    // The bitmaps must exist before CreateReadingsStd, because each reading's Init indexes
    // FOBDAllows and FOBDPIDs and looks up the per-PID views by name.
    CreateBitmaps();
    CreateReadingsStd();
    CreateReadingsAutoClear();
    CreateCarInfo();
    CreateDebug();
    // The freeze frame's fuel trims go through SetupFuelTrimVariable too, so this call also
    // depends on CreateConfig having run.
    CreateErrors();
    CreateAdaptation();
    // Last, because it sets texts on readings created above and walks the readings section to
    // attach the value conversions.
    SetReadingTexts();
}

void TDevStateOBD::CreateSession() {
    // The session byte and its view are created under module version 1.
    ModuleVersion(1);
    VariableSection(snObdSession);
    FOBDSessionBits = TBoolByteVariable::Create(this, VarName(QStringLiteral("OBDSessionBits")));
    // Only one bit of the session byte is given a named view.
    FOBDSessionBits->CreateMaskedVariables(this, {QStringLiteral("IsOBDSimCompiled")});
}

void TDevStateOBD::CreateConfig() {
    VariableSection(snObdConfig);
    ModuleVersion(1);
    // Byte settings with a default and an optional unit; when no unit is given, the unit is empty.
    auto byteParam = [this](const char* Name, int Default, const char* Unit = "") {
        return TByteVariable::CreateParam(this, VarName(QString::fromLatin1(Name)), Default,
                                          QString::fromLatin1(Unit));
    };
    // Double settings of Length raw bytes with a decode and an encode conversion. Both conversions
    // are taken from ModuleCommon through Conv, so this throws if it is missing.
    auto realParam = [this](const char* Name, double Default, const char* Unit, int Length,
                            TModuleCommon::TConversionMethod Decode,
                            TModuleCommon::TConversionMethod Encode) {
        TDoubleVariable* v = TDoubleVariable::CreateParam(this, VarName(QString::fromLatin1(Name)), Default,
                                                          QString::fromLatin1(Unit), Length);
        v->SetEvents(Conv(Decode), Conv(Encode));
        return v;
    };
    FOBDProtocol_EE = byteParam("OBDProtocol_EE", 4);
    FOBDConfig_1_EE = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("OBDConfig_1_EE")), 8);
    // The list has eight entries, one per position. The first and seventh entries are empty, so
    // those positions get no named view.
    FOBDConfig_1_EE->CreateMaskedVariables(this,
                                           {QString(), QStringLiteral("OBDConfig_1_EE_isAdaptationEnabled"),
                                            QStringLiteral("OBDConfig_1_EE_isCorrectionsInverted"),
                                            QStringLiteral("OBDConfig_1_EE_isAdaptControlLtFt"),
                                            QStringLiteral("OBDConfig_1_EE_isSlaveListenMode"),
                                            QStringLiteral("OBDConfig_1_EE_isMasterBroadcast"), QString(),
                                            QStringLiteral("OBDConfig_1_EE_isNotUseDivCorrs")});
    FOBDConfig_2_EE = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("OBDConfig_2_EE")), 0);
    // All eight positions of the second config byte have named views. These names must stay the
    // same as the fields that DeclareBitFields registers, such as FOBDConnectToSelectedEcu.
    FOBDConfig_2_EE->CreateMaskedVariables(
        this,
        {QStringLiteral("OBDConnectToSelectedEcu"), QStringLiteral("OBDIgnitionAutoClear"),
         QStringLiteral("OBDLimitedPendingAutoClear"), QStringLiteral("OBDIgnitionWithoutCodesAutoClear"),
         QStringLiteral("OBDEngineHybrid"), QStringLiteral("OBDTengMonitor"),
         QStringLiteral("OBDForceReadCodes"), QStringLiteral("OBDWaitIfError")});
    FOBDAdaptType = byteParam("OBDAdaptType", 4);
    FOBDAdaptType->PutVarDesc(QStringLiteral("OSA adaptation type"));
    // The base values go through the adaptation base conversions in both directions. The two LtFt
    // bases below use the same pair and also show no decimals.
    FOBDAdaptStFtBase_EE = realParam("OBDAdaptStFtBase_EE", 0, "", 1, &TModuleCommon::OBDAdaptBaseRawToValue,
                                     &TModuleCommon::OBDAdaptBaseValueToRaw);
    FOBDAdaptStFtRange_EE = byteParam("OBDAdaptStFtRange_EE", 4);
    // The range settings are byte parameters, but they still get decode and encode conversions, so
    // the value shown is not the raw byte.
    FOBDAdaptStFtRange_EE->SetEvents(Conv(&TModuleCommon::OBDAdaptRangeRawToValue),
                                     Conv(&TModuleCommon::OBDAdaptRangeValueToRaw));
    FOBDAdaptLtFtBaseB1_EE =
        realParam("OBDAdaptLtFtBaseB1_EE", 0, "", 1, &TModuleCommon::OBDAdaptBaseRawToValue,
                  &TModuleCommon::OBDAdaptBaseValueToRaw);
    FOBDAdaptLtFtBaseB1_EE->PutDisplayFormat(QStringLiteral("%.0f"));
    FOBDAdaptLtFtBaseB2_EE =
        realParam("OBDAdaptLtFtBaseB2_EE", 0, "", 1, &TModuleCommon::OBDAdaptBaseRawToValue,
                  &TModuleCommon::OBDAdaptBaseValueToRaw);
    FOBDAdaptLtFtBaseB2_EE->PutDisplayFormat(QStringLiteral("%.0f"));
    FOBDAdaptLtFtRange_EE = byteParam("OBDAdaptLtFtRange_EE", 4);
    FOBDAdaptLtFtRange_EE->SetEvents(Conv(&TModuleCommon::OBDAdaptRangeRawToValue),
                                     Conv(&TModuleCommon::OBDAdaptRangeValueToRaw));
    FOBDAdaptMaxCorr_EE = byteParam("OBDAdaptMaxCorr_EE", 15, "%");
    FOBDAdaptMinRPM_EE = TWordVariable::CreateParam(this, VarName(QStringLiteral("OBDAdaptMinRPM_EE")), 65535,
                                                    QStringLiteral("r/min"));
    // A two-byte setting decoded as a raw word divided by 100. The value is then displayed as a
    // whole number.
    FOBDAdaptMinTRed_EE = realParam("OBDAdaptMinTRed_EE", 65535, "C.deg", 2,
                                    &TModuleCommon::RawWordDiv100ToDoubleValueSignedDisabled,
                                    &TModuleCommon::ValueDoubleMul100ToRawWordSignedDisabled);
    FOBDAdaptMinTRed_EE->PutDisplayFormat(QStringLiteral("%.0f"));
    FOBDAutoClearErrorsType = byteParam("OBDAutoClearErrorsType", 0);
    FOBDAutoClearErrorsType->PutVarDesc(QStringLiteral("Auto-Clear"));
    // The table is filled from index 1 to 20, so slot 0 of FOBDACEUserTable is never set and names
    // run from "OBDACEUserTable1" to "OBDACEUserTable20".
    for (int i = 1; i <= 20; ++i) {
        FOBDACEUserTable[static_cast<std::size_t>(i)] =
            TWordVariable::CreateParam(this, VarNameF(QStringLiteral("OBDACEUserTable%d"), {i}), 0);
    }
    FOBDAddrOfContrKWP = byteParam("OBDAddrOfContrKWP", 0x10);
    FOBDIdOfContrCAN11 = byteParam("OBDIdOfContrCAN11", 0);
    FOBDAddrIdOfContrCAN29 = byteParam("OBDAddrIdOfContrCAN29", 0x10);
    FOBDAutoConnectType = byteParam("OBDAutoConnectType", 3);
    FOBDCorrectionsType = byteParam("OBDCorrectionsType", 1);
    // The settings created from here on fall under module version 4, and each later ModuleVersion
    // call opens the next group.
    ModuleVersion(4);
    FOBDAdaptRatio = byteParam("OBDAdaptRatio", 100, "%");
    FOBDAdaptFTSampleCount = byteParam("OBDAdaptFTSampleCount", 1);
    FOBDAdaptMinTeng = byteParam("OBDAdaptMinTeng", 255, "C.deg");
    ModuleVersion(5);
    FOBDACEsaveErrorsMaxClear = byteParam("OBDACEsaveErrorsMaxClear", 50);
    ModuleVersion(7);
    FOBDHybridIdleTimeout = byteParam("OBDHybridIdleTimeout", 5, "s");
    FOBDTengMonitorThreshold = byteParam("OBDTengMonitorThreshold", 100, "C.deg");
    FOBDConfig_3_EE = TBoolByteVariable::CreateParam(this, VarName(QStringLiteral("OBDConfig_3_EE")), 0);
    // Resets the version to 1 after the groups created under versions 4, 5 and 7.
    ModuleVersion(1);
}

void TDevStateOBD::CreateBitmaps() {
    // Both bitmaps and all their views are created under module version 1.
    ModuleVersion(1);
    // Each PID has a view in its byte; PID 0 a mask-0 view in the first.
    auto create = [this](TSectionName Section, const char* ByteName, const char* ViewFormat,
                         const std::uint8_t* Defaults, TOBDBitmapArray& Bytes, TOBDPIDBoolArray& Views) {
        // Each bitmap gets its own section: the allow bytes go in snObdAllows and the
        // supported-PID bytes in snObdReadingsPids.
        VariableSection(Section);
        // Sixteen bytes cover PIDs 1 to 128, eight per byte, and are named like "OBDAllows01to08".
        // When Defaults is given, the bytes are parameters with those defaults; otherwise they are
        // plain readings.
        for (int b = 0; b < 16; ++b) {
            const QString name = QString::fromLatin1(ByteName) + QString::fromLatin1(KBitmapByteSuffixes[b]);
            Bytes[static_cast<std::size_t>(b)] =
                Defaults ? TBoolByteVariable::CreateParam(this, VarName(name), int(Defaults[b]))
                         : TBoolByteVariable::Create(this, VarName(name));
        }
        // One view is made per TOBDPID value, with the same mask formula as TOBDParamLink::Init,
        // so Init's mask check succeeds. For example, PID 0x21 gives byte 4 and mask 0x80.
        // Views[p] is what IsOBDPidActive and FuelStatusAvailable read later.
        for (int p = 0; p < EnumCount<TOBDPID>(); ++p) {
            const auto pid = static_cast<TOBDPID>(p);
            const std::uint8_t mask = p == 0 ? 0 : static_cast<std::uint8_t>(0x80 >> ((p - 1) % 8));
            Views[static_cast<std::size_t>(p)] = TBoolByteVariable::CreateMasked(
                this, VarNameF(QString::fromLatin1(ViewFormat), {PidName(p)}), QString(),
                Bytes[static_cast<std::size_t>(PidByteIndex(pid))], mask);
        }
    };
    // The allow bitmap is a set of parameters with the default allow table.
    create(snObdAllows, "OBDAllows", "OBD_alw_%s", KDefaultAllows, FOBDAllows, FOBDAllowVariable);
    // Supported-PID bytes have no defaults; they only carry what the controller reports.
    create(snObdReadingsPids, "OBDPIDs", "OBD_pid_%s", nullptr, FOBDPIDs, FOBDPIDVariable);
}

void TDevStateOBD::CreateReadingsStd() {
    // The standard readings all fall under module version 1 except the two flag bytes at the end,
    // which use version 3.
    ModuleVersion(1);
    VariableSection(snObdReadingsStd);
    auto byteVar = [this](const char* Name) {
        return TByteVariable::Create(this, VarName(QString::fromLatin1(Name)));
    };
    // A null Decode marks a fuel trim: it gets FuelTrimRawToValue and the trim dependencies
    // instead of a ModuleCommon conversion. Every reading made here is then bound to its PID's
    // byte in both bitmaps.
    auto real = [this](const char* Name, const char* Unit, int Length, TOBDPID Pid,
                       TModuleCommon::TConversionMethod Decode) {
        TDoubleOBDVariable* v = TDoubleOBDVariable::Create(this, VarName(QString::fromLatin1(Name)),
                                                           QString::fromLatin1(Unit), Length);
        if (Decode) {
            v->SetOnRawToValue(Conv(Decode));
        } else {
            SetupFuelTrimVariable(v);
        }
        const auto byte = static_cast<std::size_t>(PidByteIndex(Pid));
        v->Init(FOBDAllows[byte], FOBDPIDs[byte], Pid);
        return v;
    };
    // Word readings always need a Decode; Conv with a null method pointer is not handled here.
    auto word = [this](const char* Name, const char* Unit, TOBDPID Pid,
                       TModuleCommon::TConversionMethod Decode) {
        TWordOBDVariable* v =
            TWordOBDVariable::Create(this, VarName(QString::fromLatin1(Name)), QString::fromLatin1(Unit));
        v->SetOnRawToValue(Conv(Decode));
        const auto byte = static_cast<std::size_t>(PidByteIndex(Pid));
        v->Init(FOBDAllows[byte], FOBDPIDs[byte], Pid);
        return v;
    };

    FOBDReadingsBits = TBoolByteVariable::Create(this, VarName(QStringLiteral("OBDReadingsBits")));
    // Eight named views cover the readings bits. "IsODBdelayedClearCodes" keeps its spelling,
    // which DeclareBitFields matches by hand.
    FOBDReadingsBits->CreateMaskedVariables(
        this, {QStringLiteral("IsOBDSimActive"), QStringLiteral("IsOBDTestPIDsInActive"),
               QStringLiteral("IsODBdelayedClearCodes"), QStringLiteral("IsOBDhighPressIgnored"),
               QStringLiteral("IsOBDhybridActive"), QStringLiteral("IsOBDTengOvertemperatureSygnalized"),
               QStringLiteral("IsOBDhighPressNotCleared"), QStringLiteral("IsOBDhighPressNotCalcedYet")});
    FOBDBitsInfoToSoft = TBoolByteVariable::Create(this, VarName(QStringLiteral("OBDBitsInfoToSoft")));
    // The info byte has views on five of its positions only.
    FOBDBitsInfoToSoft->CreateMaskedVariables(
        this, {QStringLiteral("IsOBDPidsChanged"), QStringLiteral("IsOBDAllowsChanged"),
               QStringLiteral("IsObdDefaultValues"), QStringLiteral("IsObdAdaptChanged"),
               QStringLiteral("IsObdConfigChanged")});
    // Six flag bytes are named OBDFlags1 to OBDFlags6, giving 48 bit positions for the flag views
    // below.
    for (int i = 0; i < 6; ++i) {
        FOBDFlags[static_cast<std::size_t>(i)] =
            TBoolByteVariable::Create(this, VarNameF(QStringLiteral("OBDFlags%d"), {i + 1}));
    }
    for (int f = 0; f < EnumCount<TOBDFlag>(); ++f) {
        // Unlike PID masks, flag bits run from the least significant bit up. Flag 1 gets byte 0
        // mask 0x01, flag 9 gets byte 1 mask 0x01, and flag 11 gets byte 1 mask 0x04. Flag 0 gets
        // mask 0 in byte 0.
        const int byte = f == 0 ? 0 : (f - 1) / 8;
        const std::uint8_t mask = f == 0 ? 0 : static_cast<std::uint8_t>(1 << ((f - 1) % 8));
        TBoolByteVariable* view =
            TBoolByteVariable::CreateMasked(this, VarName(QStringLiteral("OBD_flg_") + FlagName(f)),
                                            QString(), FOBDFlags[static_cast<std::size_t>(byte)], mask);
        // The description is the flag name with a leading "*", for example "*isSynchroSlave" for
        // the listen-mode flag.
        view->PutVarDesc(QStringLiteral("*") + FlagName(f));
        FOBDFlagVariable[static_cast<std::size_t>(f)] = view;
    }
    FOBDactionMain = byteVar("OBDactionMain");
    FOBDactionDetect = byteVar("OBDactionDetect");
    FOBDactionConnecting = byteVar("OBDactionConnecting");
    FOBDactionConnected = byteVar("OBDactionConnected");
    FOBDstateClearErrors = byteVar("OBDstateClearErrors");
    FOBDstateReadTroubleCodes = byteVar("OBDstateReadTroubleCodes");
    FOBDstateReadPendingTroubleCodes = byteVar("OBDstateReadPendingTroubleCodes");
    FOBDstateReadFreezeFrame = byteVar("OBDstateReadFreezeFrame");
    // The four trims pass nullptr, so they take the fuel-trim path. Their value then depends on
    // FOBDCorrectionsType and the inversion view, not only on the raw byte.
    FOBDStFtB1 = real("OBDStFtB1", "%", 1, obdpid_readShortTermFuelTrimBank1, nullptr);
    FOBDLtFtB1 = real("OBDLtFtB1", "%", 1, obdpid_readLongTermFuelTrimBank1, nullptr);
    FOBDStFtB2 = real("OBDStFtB2", "%", 1, obdpid_readShortTermFuelTrimBank2, nullptr);
    FOBDLtFtB2 = real("OBDLtFtB2", "%", 1, obdpid_readLongTermFuelTrimBank2, nullptr);
    FOBDRPM = word("OBDRPM", "r/min", obdpid_readEngineRPM, &TModuleCommon::OBDRPMRawToValue);
    FOBDSpeed = real("OBDSpeed", "km/h", 1, obdpid_readVehicleSpeed, &TModuleCommon::OBDSpeedRawToValue);
    FOBDLoad = real("OBDLoad", "%", 1, obdpid_readCalculatedEngineLoad, &TModuleCommon::OBDLoadRawToValue);
    // Coolant temperature is built as a read-only parameter with default 0, not through real(), so
    // it gets an encode conversion as well as a decode. It is bound to byte 0 by hand, which is
    // the byte PidByteIndex gives any PID from 1 to 8.
    FOBDCoolantTemp = TDoubleOBDVariable::CreateReadingWithDefault(
        this, VarName(QStringLiteral("OBDCoolantTemp")), 0, QStringLiteral("C.deg"), 1);
    FOBDCoolantTemp->SetEvents(Conv(&TModuleCommon::OBDCoolantTempRawToValue),
                               Conv(&TModuleCommon::OBDCoolantTempValueToRaw));
    FOBDCoolantTemp->PutDisplayFormat(QStringLiteral("%.0f"));
    FOBDCoolantTemp->Init(FOBDAllows[0], FOBDPIDs[0], obdpid_readEngineCoolantTemperature);
    FOBDMAP = real("OBDMAP", "bar", 1, obdpid_readIntakeManifoldPressure, &TModuleCommon::OBDMAPRawToValue);
    FOBDTimingAdvance = real("OBDTimingAdvance", "deg", 1, obdpid_readTimingAdvance,
                             &TModuleCommon::OBDTimingAdvanceRawToValue);
    FOBDIntakeAirTemp = real("OBDIntakeAirTemp", "C.deg", 1, obdpid_readIntakeAirTemperature,
                             &TModuleCommon::OBDIntakeAirTempRawToValue);
    FOBDMAF = real("OBDMAF", "g/sec", 2, obdpid_readMafAirFlow, &TModuleCommon::OBDMAFRawToValue);
    FOBDAbslThrottlePos = real("OBDAbslThrottlePos", "%", 1, obdpid_readAbsoluteThrottleSensorPosition,
                               &TModuleCommon::OBDAbslThrottlePosRawToValue);
    FOBDLambda1B1 = real("OBDLambda1B1", "V", 1, obdpid_readOxygenSensorVoltageBank1Sensor1,
                         &TModuleCommon::OBDLambdaRawToValue);
    FOBDLambda2B1 = real("OBDLambda2B1", "V", 1, obdpid_readOxygenSensorVoltageBank1Sensor2,
                         &TModuleCommon::OBDLambdaRawToValue);
    FOBDLambda1B2 = real("OBDLambda1B2", "V", 1, obdpid_readOxygenSensorVoltageBank2Sensor1,
                         &TModuleCommon::OBDLambdaRawToValue);
    FOBDLambda2B2 = real("OBDLambda2B2", "V", 1, obdpid_readOxygenSensorVoltageBank2Sensor2,
                         &TModuleCommon::OBDLambdaRawToValue);
    // The same ratio conversion serves all four UEGO ratio readings. Each UEGO PID feeds two
    // readings, a ratio and a current or voltage, which share that PID's two bits.
    const auto ratio = &TModuleCommon::OBDLambdaUEGOCurrentVoltageRatioRawToValue;
    FOBDLambdaUEGOCurrent1Ratio =
        real("OBDLambdaUEGOCurrent1Ratio", "lam", 2, obdpid_readOxygenSensorUEGOCurrent1, ratio);
    FOBDLambdaUEGOCurrent1 = real("OBDLambdaUEGOCurrent1", "mA", 2, obdpid_readOxygenSensorUEGOCurrent1,
                                  &TModuleCommon::OBDLambdaUEGOCurrentRawToValue);
    FOBDLambdaUEGOCurrent5Ratio =
        real("OBDLambdaUEGOCurrent5Ratio", "lam", 2, obdpid_readOxygenSensorUEGOCurrent5, ratio);
    FOBDLambdaUEGOCurrent5 = real("OBDLambdaUEGOCurrent5", "mA", 2, obdpid_readOxygenSensorUEGOCurrent5,
                                  &TModuleCommon::OBDLambdaUEGOCurrentRawToValue);
    FOBDLambdaUEGOVoltage1Ratio =
        real("OBDLambdaUEGOVoltage1Ratio", "lam", 2, obdpid_readOxygenSensorUEGOVoltage1, ratio);
    FOBDLambdaUEGOVoltage1 = real("OBDLambdaUEGOVoltage1", "V", 2, obdpid_readOxygenSensorUEGOVoltage1,
                                  &TModuleCommon::OBDLambdaUEGOVoltageRawToValue);
    FOBDLambdaUEGOVoltage5Ratio =
        real("OBDLambdaUEGOVoltage5Ratio", "lam", 2, obdpid_readOxygenSensorUEGOVoltage5, ratio);
    FOBDLambdaUEGOVoltage5 = real("OBDLambdaUEGOVoltage5", "V", 2, obdpid_readOxygenSensorUEGOVoltage5,
                                  &TModuleCommon::OBDLambdaUEGOVoltageRawToValue);
    FOBDFuelPressure =
        real("OBDFuelPressure", "bar", 1, obdpid_readFuelPressure, &TModuleCommon::OBDFuelPressureRawToValue);
    FOBDFuelRailPressureDiesel = real("OBDFuelPressureDiesel", "bar", 2, obdpid_readFuelRailPressureDiesel,
                                      &TModuleCommon::OBDFuelRailPressureDieselRawToValue);
    // The fuel statuses are plain bytes, not TOBDParamLink readings. Their availability comes from
    // FuelStatusAvailable through the PID views, and the dependencies below take the place of
    // Init.
    FOBDFuelSystemStatusB1 = byteVar("OBDFuelSystemStatusB1");
    FOBDFuelSystemStatusB2 = byteVar("OBDFuelSystemStatusB2");
    // The fuel statuses follow PID 03's supported and allow bits.
    FOBDPIDs[0]->AddDependentVariables({FOBDFuelSystemStatusB1, FOBDFuelSystemStatusB2});
    FOBDAllows[0]->AddDependentVariables({FOBDFuelSystemStatusB1, FOBDFuelSystemStatusB2});
    // The trouble-code count is a plain byte with no PID binding and no availability check.
    FOBDnumberOfTroubleCodes = byteVar("OBDnumberOfTroubleCodes");
    FOBDDistanceTraveledWithMILon =
        word("OBDDistanceTraveledWithMILon", "km", obdpid_readDistanceTraveledWithMILon,
             &TModuleCommon::OBDDistanceTraveledWithMILonRawToValue);
    FOBDEthanolFuelPerc = real("OBDEthanolFuelPerc", "%", 1, obdpid_readEthanolFuelPercent,
                               &TModuleCommon::OBDEthanolFuelPercRawToValue);
    FOBDFuelLevelInput = real("OBDFuelLevelInput", "%", 1, obdpid_readFuelLevelInput,
                              &TModuleCommon::OBDFuelLevelInputRawToValue);
    // A two-byte counter decoded by ModuleCommon and shown without decimals. DelayCounterText
    // formats it for the "Delay connect" texts.
    FOBDdelayConnectCounter =
        TDoubleVariable::Create(this, VarName(QStringLiteral("OBDdelayConnectCounter")), QString(), 2);
    FOBDdelayConnectCounter->SetOnRawToValue(Conv(&TModuleCommon::OBDdelayConnectCounterRawToValue));
    FOBDdelayConnectCounter->PutDisplayFormat(QStringLiteral("%.0f"));
    FOBDactualProtocol = byteVar("OBDactualProtocol");
    FOBDnrOfInitErrors = byteVar("OBDnrOfInitErrors");
    FOBDnrOfSendControlFrameErrors = byteVar("OBDnrOfSendControlFrameErrors");
    FOBDnrOfRecvControlFrameErrors = byteVar("OBDnrOfRecvControlFrameErrors");
    FOBDerrorProtocolCode = byteVar("OBDerrorProtocolCode");
    // The two auto-clear flag bytes fall under version 3. The version then goes back to 1.
    ModuleVersion(3);
    FOBDAutoClrErrsFlags = TBoolByteVariable::Create(this, VarName(QStringLiteral("OBDAutoClrErrsFlags")));
    FOBDAutoClrErrsFlags2 = TBoolByteVariable::Create(this, VarName(QStringLiteral("OBDAutoClrErrsFlags2")));
    ModuleVersion(1);
}

void TDevStateOBD::CreateReadingsAutoClear() {
    ModuleVersion(1);
    // The auto-clear counters and tables have their own section, separate from the live readings.
    VariableSection(snObdReadingsAutoClear);
    auto byteVar = [this](const QString& Name) { return TByteVariable::Create(this, VarName(Name)); };
    FOBDAutoClrErrsFlags_Backup =
        TBoolByteVariable::Create(this, VarName(QStringLiteral("OBDAutoClrErrsFlags_Backup")));
    FOBDAutoClrErrsFlags2_Backup =
        TBoolByteVariable::Create(this, VarName(QStringLiteral("OBDAutoClrErrsFlags2_Backup")));
    FOBDAutoClearErrorsState = byteVar(QStringLiteral("OBDAutoClearErrorsState"));
    FOBDAutoClearErrorsCountERR = byteVar(QStringLiteral("OBDAutoClearErrorsCountERR"));
    FOBDAutoClearErrorsCountOK = byteVar(QStringLiteral("OBDAutoClearErrorsCountOK"));
    // Indexes 1 to 20 are filled, mirroring FOBDACEUserTable, so slot 0 of FOBDACEcntUserTable
    // stays unset.
    for (int i = 1; i <= 20; ++i) {
        FOBDACEcntUserTable[static_cast<std::size_t>(i)] =
            byteVar(Format(QStringLiteral("OBDACEcntUserTable%d"), {i}));
    }
    // For each index in From..To, this creates a count byte and a save word. All count bytes of
    // one call are created before its words, so the order is cnt1-7, save1-7, the ignition
    // counter, cnt8-10, save8-10.
    auto saved = [this, &byteVar](int From, int To) {
        for (int i = From; i <= To; ++i) {
            FOBDACEcntSaveTable[static_cast<std::size_t>(i)] =
                byteVar(Format(QStringLiteral("OBDACEcntSaveTable%d"), {i}));
        }
        for (int i = From; i <= To; ++i) {
            FOBDACESaveTable[static_cast<std::size_t>(i)] =
                TWordVariable::Create(this, VarNameF(QStringLiteral("OBDACEsaveTable%d"), {i}));
        }
    };
    saved(1, 7);
    FOBDAutoClearErrorsIgnWithoutCodesCount =
        byteVar(QStringLiteral("OBDAutoClearErrorsIgnWithoutCodesCount"));
    ModuleVersion(5);
    // Entries 8 to 10 fall under version 5, so they come after the version-1 entries and the
    // ignition counter.
    saved(8, 10);
    ModuleVersion(1);
}

void TDevStateOBD::CreateCarInfo() {
    ModuleVersion(1);
    VariableSection(snObdCarInfo);
    // Two hex digits followed by "h"; a raw byte of 0x10 is shown as "10h".
    const QString hex = QStringLiteral("%.2xh");
    auto hexByte = [this, &hex](const QString& Name) {
        TByteVariable* v = TByteVariable::Create(this, VarName(Name));
        v->PutDisplayFormat(hex);
        return v;
    };
    // Read only, but 3 until the controller told otherwise.
    FOBDnumberOfControllers =
        TByteVariable::CreateParam(this, VarName(QStringLiteral("OBDnumberOfControllers")), 3);
    FOBDnumberOfControllers->MarkAsReadOnly();
    FOBDaddressOfController_ISO_KWP = hexByte(QStringLiteral("OBDaddressOfController_ISO_KWP"));
    FOBDidOfController_CAN = TIntVariable::Create(this, VarName(QStringLiteral("OBDidOfController_CAN")));
    FOBDaddressID29bit_CAN = TByteVariable::Create(this, VarName(QStringLiteral("OBDaddressID29bit_CAN")));
    // Three controllers with four bytes each, named "OBDTEMPavailablePIDs_00_[c][b]" with
    // zero-based indexes, all shown in hex.
    for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < 4; ++b) {
            FOBDTEMPavailablePIDs_00[static_cast<std::size_t>(c)][static_cast<std::size_t>(b)] =
                hexByte(Format(QStringLiteral("OBDTEMPavailablePIDs_00_[%d][%d]"), {c, b}));
        }
    }
    for (int c = 0; c < 3; ++c) {
        FOBDTEMPaddressOfControllers_ISO_KWP[static_cast<std::size_t>(c)] =
            hexByte(Format(QStringLiteral("OBDTEMPaddressOfControllers_ISO_KWP_[%d]"), {c}));
    }
    for (int c = 0; c < 3; ++c) {
        FOBDTEMPidOfControllers_CAN[static_cast<std::size_t>(c)] =
            TIntVariable::Create(this, VarNameF(QStringLiteral("OBDTEMPidOfControllers_CAN_[%d]"), {c}));
    }
    // The field is FOBDDesignRequirements, but the variable's name is "OBDversion", so lookups by
    // name must use the latter.
    FOBDDesignRequirements = TByteVariable::Create(this, VarName(QStringLiteral("OBDversion")));
    FOBDaddressing = TByteVariable::Create(this, VarName(QStringLiteral("OBDaddressing")));
    FOBDkw1 = hexByte(QStringLiteral("OBDkw1"));
    FOBDkw2 = hexByte(QStringLiteral("OBDkw2"));
}

void TDevStateOBD::CreateDebug() {
    ModuleVersion(1);
    VariableSection(snObdDebugLiveCmdTable);
    auto byteVar = [this](const QString& Name) { return TByteVariable::Create(this, VarName(Name)); };
    FOBDstateReadLiveVar = byteVar(QStringLiteral("OBDstateReadLiveVar"));
    FOBDliveCounter = byteVar(QStringLiteral("OBDliveCounter"));
    // The live command table runs from 1 to 35, so slot 0 stays unset. Entries show two hex digits
    // without the "h" of the car-info bytes.
    for (int i = 1; i <= 35; ++i) {
        TByteVariable* v = byteVar(Format(QStringLiteral("OBDLiveCommandTable_[%d]"), {i}));
        v->PutDisplayFormat(QStringLiteral("%.2x"));
        FOBDLiveCommandTable[static_cast<std::size_t>(i)] = v;
    }
    // The remaining debug variables go in a second section; their arrays are also filled from
    // index 1.
    VariableSection(snObdDebugOthers);
    for (int i = 1; i <= 3; ++i) {
        FOBDonBoardTestInfo[static_cast<std::size_t>(i)] =
            byteVar(Format(QStringLiteral("OBDonBoardTestInfo_[%d]"), {i}));
    }
    FOBDnumberOfSendingErrors = byteVar(QStringLiteral("OBDnumberOfSendingErrors"));
    FOBDnumberOfTransmissionTimeout = byteVar(QStringLiteral("OBDnumberOfTransmissionTimeout"));
    FOBDnrOfLastSentMODE = byteVar(QStringLiteral("OBDnrOfLastSentMODE"));
    FOBDnrOfLastSentPID = byteVar(QStringLiteral("OBDnrOfLastSentPID"));
    for (int i = 1; i <= 5; ++i) {
        FOBDhelpVar[static_cast<std::size_t>(i)] = byteVar(Format(QStringLiteral("OBDhelpVar%d"), {i}));
    }
    for (int i = 1; i <= 2; ++i) {
        FOBDLiveLEDs[static_cast<std::size_t>(i)] = byteVar(Format(QStringLiteral("OBDLiveLEDs_[%d]"), {i}));
    }
}

void TDevStateOBD::CreateErrors() {
    ModuleVersion(1);
    VariableSection(snObdErrors);
    // The recorded and pending error words use zero-based names, "OBDRecordedError_0" to "_6",
    // unlike most tables here.
    for (int i = 0; i < 7; ++i) {
        FOBDRecordedErrors[static_cast<std::size_t>(i)] =
            TWordVariable::Create(this, VarName(QStringLiteral("OBDRecordedError_") + QString::number(i)));
    }
    for (int i = 0; i < 7; ++i) {
        FOBDPendingErrors[static_cast<std::size_t>(i)] =
            TWordVariable::Create(this, VarName(QStringLiteral("OBDPendingError_") + QString::number(i)));
    }
    // Only slot 0 of FOBDFreezeFrameTable is created, with the prefix "OBDFreezeFrame_0_". The
    // frame's conversions below match those of the live readings.
    auto* frame = new TOBDFreezeFrame(this, QStringLiteral("OBDFreezeFrame_0_"));
    FOBDFreezeFrameTable[0] = frame;
    frame->FLoad->SetOnRawToValue(Conv(&TModuleCommon::OBDLoadRawToValue));
    frame->FCoolantTemp->SetOnRawToValue(Conv(&TModuleCommon::OBDCoolantTempRawToValue));
    frame->FCoolantTemp->PutDisplayFormat(QStringLiteral("%.0f"));
    // Frame trims go through the same setup as the live trims, so they also follow the corrections
    // type and the inversion setting.
    for (TDoubleVariable* trim : {frame->FStFtB1, frame->FLtFtB1, frame->FStFtB2, frame->FLtFtB2}) {
        SetupFuelTrimVariable(trim);
    }
    frame->FMAP->SetOnRawToValue(Conv(&TModuleCommon::OBDMAPRawToValue));
    frame->FRPM->SetOnRawToValue(Conv(&TModuleCommon::OBDRPMRawToValue));
    frame->FSpeed->SetOnRawToValue(Conv(&TModuleCommon::OBDSpeedRawToValue));
    // The frame's fuel statuses get only the text conversion. Unlike the live ones, they get no
    // colour and no dependency on the bitmaps.
    const TValueToStringConversion fuelStatus(this, &TDevStateOBD::FuelSystemStatusToString);
    frame->FFuelSysStatB1->SetOnValueToString(fuelStatus);
    frame->FFuelSysStatB2->SetOnValueToString(fuelStatus);
}

void TDevStateOBD::CreateAdaptation() {
    ModuleVersion(1);
    VariableSection(snObdAdaptValues);
    // Two 5x5 tables of signed percentage parameters, one per bank. For example, t=2, r=3 in bank
    // 1 gives "OBDAdaptTableB1_23".
    for (auto* table : {&FOBDAdaptTableB1, &FOBDAdaptTableB2}) {
        const QString format = table == &FOBDAdaptTableB1 ? QStringLiteral("OBDAdaptTableB1_%d%d")
                                                          : QStringLiteral("OBDAdaptTableB2_%d%d");
        for (int t = 0; t < 5; ++t) {
            for (int r = 0; r < 5; ++r) {
                (*table)[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)] =
                    TShortIntVariable::CreateParam(this, VarNameF(format, {t, r}), 0, QStringLiteral("%"));
            }
        }
    }
    VariableSection(snObdAdaptRanges);
    // Five RPM range points, each converted in both directions and shown as whole numbers.
    for (int i = 0; i < 5; ++i) {
        TDoubleVariable* v = TDoubleVariable::CreateParam(
            this, VarNameF(QStringLiteral("OBDAdaptRangeRpm_%d"), {i}), 0, QStringLiteral("r/min"), 1);
        v->SetEvents(Conv(&TModuleCommon::OBDAdaptRangeRpmRawToValue),
                     Conv(&TModuleCommon::OBDAdaptRangeRpmValueToRaw));
        v->PutDisplayFormat(QStringLiteral("%.0f"));
        FOBDAdaptRangeRpm[static_cast<std::size_t>(i)] = v;
    }
    // Five range points in ms, converted in both directions with the Tb conversions and shown in
    // their default format.
    for (int i = 0; i < 5; ++i) {
        TDoubleVariable* v = TDoubleVariable::CreateParam(
            this, VarNameF(QStringLiteral("OBDAdaptRangeTb_%d"), {i}), 0, QStringLiteral("ms"), 1);
        v->SetEvents(Conv(&TModuleCommon::OBDAdaptRangeTbRawToValue),
                     Conv(&TModuleCommon::OBDAdaptRangeTbValueToRaw));
        FOBDAdaptRangeTb[static_cast<std::size_t>(i)] = v;
    }
}

void TDevStateOBD::SetupFuelTrimVariable(TVariable* Trim) {
    // The trim is decoded by this object's FuelTrimRawToValue rather than by a ModuleCommon
    // handler, because the result depends on this state's settings.
    Trim->SetOnRawToValue(TRawValueConversion(this, &TDevStateOBD::FuelTrimRawToValue));
    // A change of corrections type refreshes the trim. The inversion view is looked up by name and
    // is skipped if it is absent, so this needs CreateConfig to have run first.
    FOBDCorrectionsType->AddDependentVariables({Trim});
    if (TVariable* inverted = GetVariableByName(QStringLiteral("OBDConfig_1_EE_isCorrectionsInverted"))) {
        inverted->AddDependentVariables({Trim});
    }
    // Refreshing the raw data is turned on, because the same stored raw byte gives a different
    // value after either setting changes.
    Trim->SetRefreshRawData(true);
}

void TDevStateOBD::FuelTrimRawToValue(TVariable* Variable, std::span<std::uint8_t> RawData) {
    // Raw 128 is 0%, 0 is -100% and 255 is about 99.2%. For example, raw 160 gives
    // (160-128)*100/128 = 25. Only the first raw byte is read.
    double v = (static_cast<double>(RawData[0]) - 128.0) * 100.0 / 128.0;
    // A missing FOBDCorrectionsType counts as type 1, which leaves the value as it is. Type 2
    // divides by four, so 25 becomes 6.25.
    switch (FOBDCorrectionsType ? FOBDCorrectionsType->IntValue() : 1) {
        case 2:
            v = v / 4;
            break;
        case 3:
            // Type 3 turns 25 into 75 and -25 into -75. A value of exactly 0 takes the second
            // branch and becomes -100.
            v = v > 0 ? 100 - v : -100 - v;
            break;
        default:
            break;
    }
    // Inversion is applied after the type mapping, so type 3 with 25 and inversion on gives -75.
    if (FOBDConfig_1_EE_isCorrectionsInverted && FOBDConfig_1_EE_isCorrectionsInverted->Enabled()) {
        v = -v;
    }
    Variable->SetDoubleValue(v);
}

void TDevStateOBD::DeclareBitFields(TBitFieldTable& Fields) {
    // Each bit-field member is registered with the base, after the base's own fields, under the
    // name the macro gives it.
    TBaseDevState::DeclareBitFields(Fields);
    ORVEX_BIT_FIELD(Fields, FIsOBDSimCompiled);
    ORVEX_BIT_FIELD(Fields, FOBDConfig_1_EE_isAdaptationEnabled);
    ORVEX_BIT_FIELD(Fields, FOBDConfig_1_EE_isCorrectionsInverted);
    ORVEX_BIT_FIELD(Fields, FOBDConfig_1_EE_isAdaptControlLtFt);
    ORVEX_BIT_FIELD(Fields, FOBDConfig_1_EE_isSlaveListenMode);
    ORVEX_BIT_FIELD(Fields, FOBDConfig_1_EE_isMasterBroadcast);
    ORVEX_BIT_FIELD(Fields, FOBDConfig_1_EE_isNotUseDivCorrs);
    ORVEX_BIT_FIELD(Fields, FOBDConnectToSelectedEcu);
    ORVEX_BIT_FIELD(Fields, FOBDIgnitionAutoClear);
    ORVEX_BIT_FIELD(Fields, FOBDLimitedPendingAutoClear);
    ORVEX_BIT_FIELD(Fields, FOBDIgnitionWithoutCodesAutoClear);
    ORVEX_BIT_FIELD(Fields, FOBDEngineHybrid);
    ORVEX_BIT_FIELD(Fields, FOBDTengMonitor);
    ORVEX_BIT_FIELD(Fields, FOBDForceReadCodes);
    ORVEX_BIT_FIELD(Fields, FOBDWaitIfError);
    ORVEX_BIT_FIELD(Fields, FIsOBDSimActive);
    ORVEX_BIT_FIELD(Fields, FIsOBDTestPIDsInActive);
    // The view is spelled "IsODBdelayedClearCodes"; the field keeps its own spelling.
    Fields.Add(QStringLiteral("FIsODBdelayedClearCodes"), FIsODBDelayedClearCodes);
    ORVEX_BIT_FIELD(Fields, FIsOBDhighPressIgnored);
    ORVEX_BIT_FIELD(Fields, FIsOBDhybridActive);
    ORVEX_BIT_FIELD(Fields, FIsOBDTengOvertemperatureSygnalized);
    ORVEX_BIT_FIELD(Fields, FIsOBDhighPressNotCleared);
    ORVEX_BIT_FIELD(Fields, FIsOBDhighPressNotCalcedYet);
    ORVEX_BIT_FIELD(Fields, FIsOBDPidsChanged);
    ORVEX_BIT_FIELD(Fields, FIsOBDAllowsChanged);
    ORVEX_BIT_FIELD(Fields, FIsObdDefaultValues);
    ORVEX_BIT_FIELD(Fields, FIsObdAdaptChanged);
    ORVEX_BIT_FIELD(Fields, FIsObdConfigChanged);
}

void TDevStateOBD::ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) {
    // The flag, PID and allow views are reached through the FOBDFlagVariable, FOBDPIDVariable and
    // FOBDAllowVariable arrays, not through bit-field members. Views whose names contain those
    // markers are not passed to the base report; all others are.
    const QString& name = BitVariable->Name();
    if (name.contains(QStringLiteral("OBD_flg")) || name.contains(QStringLiteral("OBD_pid")) ||
        name.contains(QStringLiteral("OBD_alw"))) {
        return;
    }
    TBaseDevState::ReportMissingBitField(BitVariable, ByteVariable);
}

void TDevStateOBD::AfterVariablesCreated() {
    // The base step runs first; the bit-field members used below are first dereferenced only after
    // it.
    TBaseDevState::AfterVariablesCreated();
    FOBDConfig_1_EE_isAdaptationEnabled->PutVarDesc(QStringLiteral("OSA*"));
    FOBDConfig_1_EE_isAdaptationEnabled->PutVarHint(QStringLiteral("OSA - OBD System Adaptation"));
    // A change of adaptation type refreshes the LtFt adaptation-control view.
    FOBDAdaptType->AddDependentVariables({FOBDConfig_1_EE_isAdaptControlLtFt});
    // Turning adaptation on or off refreshes the fuel statuses, coolant temperature, all UEGO and
    // lambda readings and the four trims listed here.
    FOBDConfig_1_EE_isAdaptationEnabled->AddDependentVariables(
        {FOBDFuelSystemStatusB1, FOBDFuelSystemStatusB2, FOBDCoolantTemp, FOBDLambdaUEGOCurrent1Ratio,
         FOBDLambdaUEGOCurrent1, FOBDLambdaUEGOCurrent5Ratio, FOBDLambdaUEGOCurrent5,
         FOBDLambdaUEGOVoltage1Ratio, FOBDLambdaUEGOVoltage1, FOBDLambdaUEGOVoltage5Ratio,
         FOBDLambdaUEGOVoltage5, FOBDStFtB1, FOBDStFtB2, FOBDLtFtB1, FOBDLtFtB2, FOBDLambda1B1, FOBDLambda1B2,
         FOBDLambda2B1, FOBDLambda2B2});
    // The coolant reading also follows the minimum engine temperature setting for adaptation.
    FOBDAdaptMinTeng->AddDependentVariables({FOBDCoolantTemp});
}

void TDevStateOBD::TranslateVariables() {
    // Base translations come first. This description is built from two separately translated parts
    // joined by " - ".
    TBaseDevState::TranslateVariables();
    FOBDIgnitionWithoutCodesAutoClear->PutVarDesc(Translate("Auto-Clear") + QStringLiteral(" - ") +
                                                  Translate("IGNITION"));
    // The hybrid hint needs Common, so without it the hint is left unset.
    if (Common) {
        FOBDEngineHybrid->PutVarHint(Common->OptionHybridHint(true));
    }
}

// ------------------------------------------------------------------------------------------------
// TDevStateOBD: queries

std::uint8_t TDevStateOBD::StateByte(TByteVariable* Variable) const {
    // A null variable reads as 0. With a compatible module, that makes a missing FOBDactionMain
    // look disconnected.
    return Variable ? Variable->GetRawByte(0) : 0;
}

bool TDevStateOBD::IsOBDFlagActive(TOBDFlag Flag) const {
    // Indexed by flag value. A null view counts as inactive; otherwise the view's bit decides.
    TBoolByteVariable* view = FOBDFlagVariable[Flag];
    return view && view->Enabled();
}

bool TDevStateOBD::IsOBDPidActive(TOBDPID Pid) const {
    // This reads the supported-PID view only. The allow bit is checked separately by
    // FuelStatusAvailable and TOBDParamLink.
    TBoolByteVariable* view = FOBDPIDVariable[Pid];
    return view && view->Enabled();
}

bool TDevStateOBD::IsCANprotocol() const {
    // Reads the configured protocol setting, not FOBDactualProtocol.
    return IsCANprotocol(StateByte(FOBDProtocol_EE));
}

bool TDevStateOBD::IsCANprotocol(std::uint8_t Protocol) {
    // Any protocol value between the two CAN enumerators, inclusive, counts as CAN.
    return Protocol >= prt_OBD_CAN_11bitID_500kbps && Protocol <= prt_OBD_CAN_29bitID_250kbps;
}

QString TDevStateOBD::FormatErrorProtocolCode() const {
    // A code of 0x1A gives "[1A] ". The trailing space lets callers put the message text straight
    // after it.
    return Format(QStringLiteral("[%.02X] "), {int(StateByte(FOBDerrorProtocolCode))});
}

bool TDevStateOBD::OBDSystemConnecting() const {
    // Action main values 2, 3 and 25 count as connecting. Value 25 is also OBDSystemDelayConnect,
    // which OBDSystemConnectionStatus checks first.
    if (!IsModuleCompatible()) {
        return false;
    }
    const int main = StateByte(FOBDactionMain);
    return main == 2 || main == 3 || main == 25;
}

bool TDevStateOBD::OBDSystemConnectingWait() const {
    // The wait case is connecting with the connecting sub-state at 2.
    return OBDSystemConnecting() && StateByte(FOBDactionConnecting) == 2;
}

bool TDevStateOBD::OBDSystemConnected(bool RequireCompatible) const {
    // With RequireCompatible false the compatibility check is skipped. The value-text conversions
    // use this form, while the state-text conversions pass true.
    if (RequireCompatible && !IsModuleCompatible()) {
        return false;
    }
    const int main = StateByte(FOBDactionMain);
    return main == 4 || main == 5;
}

bool TDevStateOBD::OBDSystemSyncingWithMaster() const {
    // Slave-listen mode only: connected, the listen-mode setting on, the sync flag not yet set,
    // and the connected sub-state at 1. OBDSystemConnectionStatus checks this after everything
    // else.
    return OBDSystemConnected(true) && FOBDConfig_1_EE_isSlaveListenMode->Enabled() &&
           !IsOBDFlagActive(obdflg_isSynchroWithMasterInListenMode) && StateByte(FOBDactionConnected) == 1;
}

bool TDevStateOBD::OBDSystemDisconnecting() const {
    // Action main values 6 to 14 count as disconnecting.
    const int main = StateByte(FOBDactionMain);
    return IsModuleCompatible() && main >= 6 && main <= 14;
}

bool TDevStateOBD::OBDSystemDisconnected() const {
    const int main = StateByte(FOBDactionMain);
    // Values 0, 1 and 15 to 23 count as disconnected. Values 2 to 5, 24 and 25 are the active
    // states and are excluded.
    return IsModuleCompatible() && (main <= 1 || (main >= 15 && main <= 23));
}

bool TDevStateOBD::OBDSystemDetectingWait() const {
    // Value 24 with the detect sub-state at 2. OBDSystemDetecting also includes 2, so the status
    // check asks for this case first.
    return IsModuleCompatible() && StateByte(FOBDactionMain) == 24 && StateByte(FOBDactionDetect) == 2;
}

bool TDevStateOBD::OBDSystemDetecting() const {
    const int detect = StateByte(FOBDactionDetect);
    // Value 24 with the detect sub-state from 2 to 7.
    return IsModuleCompatible() && StateByte(FOBDactionMain) == 24 && detect >= 2 && detect <= 7;
}

bool TDevStateOBD::OBDSystemDelayConnect() const {
    return IsModuleCompatible() && StateByte(FOBDactionMain) == 25;
}

bool TDevStateOBD::OBDSystemConnectingErrors() const {
    // Any one counter at or above its threshold is enough: four init errors, three send errors, or
    // two receive errors.
    return IsModuleCompatible() &&
           (StateByte(FOBDnrOfInitErrors) >= 4 || StateByte(FOBDnrOfSendControlFrameErrors) >= 3 ||
            StateByte(FOBDnrOfRecvControlFrameErrors) >= 2);
}

bool TDevStateOBD::OBDSystemClearingErrors() const {
    // Each of the four process checks below only looks at its own state byte being 2.
    return IsModuleCompatible() && StateByte(FOBDstateClearErrors) == 2;
}

bool TDevStateOBD::OBDSystemReadingTroubleCodes() const {
    return IsModuleCompatible() && StateByte(FOBDstateReadTroubleCodes) == 2;
}

bool TDevStateOBD::OBDSystemReadingPendingTroubleCodes() const {
    return IsModuleCompatible() && StateByte(FOBDstateReadPendingTroubleCodes) == 2;
}

bool TDevStateOBD::OBDSystemReadingFreezeFrame() const {
    return IsModuleCompatible() && StateByte(FOBDstateReadFreezeFrame) == 2;
}

TOBDConnectionStatus TDevStateOBD::OBDSystemConnectionStatus() const {
    // The first match wins, so the order matters. Main 25 gives DELAY_CONNECT, although
    // OBDSystemConnecting also holds for 25. Main 4 with the clear-errors state at 2 gives
    // CLEARING_ERRORS. Main 0 with five init errors gives CONNECTING_ERRORS, because that check
    // comes before DISCONNECTED.
    if (OBDSystemDisconnecting()) {
        return obdconn_DISCONNECTING;
    }
    if (OBDSystemDelayConnect()) {
        return obdconn_DELAY_CONNECT;
    }
    if (OBDSystemDetectingWait()) {
        return obdconn_DETECTING_WAIT;
    }
    if (OBDSystemDetecting()) {
        return obdconn_DETECTING;
    }
    if (OBDSystemConnectingWait()) {
        return obdconn_CONNECTING_WAIT;
    }
    if (OBDSystemConnecting()) {
        return obdconn_CONNECTING;
    }
    if (OBDSystemConnectingErrors()) {
        return obdconn_CONNECTING_ERRORS;
    }
    if (OBDSystemClearingErrors()) {
        return obdconn_CLEARING_ERRORS;
    }
    if (OBDSystemReadingTroubleCodes()) {
        return obdconn_READING_TROUBLE_CODES;
    }
    if (OBDSystemReadingPendingTroubleCodes()) {
        return obdconn_READING_PENDING_TROUBLE_CODES;
    }
    if (OBDSystemReadingFreezeFrame()) {
        return obdconn_READING_FREEZE_FRAME;
    }
    if (OBDSystemDisconnected()) {
        return obdconn_DISCONNECTED;
    }
    // Reached only for connected states with no process running, or for an incompatible module. If
    // it is not syncing either, the status is HIDDEN.
    if (OBDSystemSyncingWithMaster()) {
        return obdconn_SYNCING_WITH_MASTER;
    }
    return obdconn_HIDDEN;
}

// ------------------------------------------------------------------------------------------------
// TUIStateOBD

void TUIStateOBD::InitializeVariables() {
    // All device-state variables are created first. The local variables below refer to some of
    // them, such as FOBDactionMain and the address settings.
    TDevStateOBD::InitializeVariables();
    ModuleVersion(1);
    VariableSection(snLocal);
    auto byteLocal = [this](const char* Name) {
        return TByteVariable::CreateLocal(this, VarName(QString::fromLatin1(Name)));
    };
    auto boolLocal = [this](const char* Name) {
        return TBoolByteVariable::CreateLocal(this, VarName(QString::fromLatin1(Name)));
    };
    // The status byte is local. Its four text and colour dependents are derived from it through
    // OBDConnectionStatusChanged.
    FOBDConnectionStatus = byteLocal("OBDConnectionStatus");
    FLocalOBDConnectionStatusWarnImg = boolLocal("LocalOBDConnectionStatusWarnImg");
    FLocalOBDConnectionStatusProgress = boolLocal("LocalOBDConnectionStatusProgress");
    FLocalOBDConnectionStatusVisible = boolLocal("LocalOBDConnectionStatusVisible");
    FLocalOBDConnectionStatusText = byteLocal("LocalOBDConnectionStatusText");
    FLocalOBDConnectionStatusCaption = byteLocal("LocalOBDConnectionStatusCaption");
    FLocalOBDConnectionStatusColor = byteLocal("LocalOBDConnectionStatusColor");
    FLocalOBDConnectionStatusColorTo = byteLocal("LocalOBDConnectionStatusColorTo");
    FOBDConnectionStatus->AddDependentVariables(
        {FLocalOBDConnectionStatusText, FLocalOBDConnectionStatusCaption, FLocalOBDConnectionStatusColor,
         FLocalOBDConnectionStatusColorTo});
    FLocalOBDActionMainStatus = byteLocal("LocalOBDActionMainStatus");
    // The main status text is a local copy of action main that re-renders whenever the device byte
    // changes. OBDActionMainChange reads this copy, not FOBDactionMain.
    FOBDactionMain->AddDependentVariables({FLocalOBDActionMainStatus});
    FLocalOBDFuelSystemStatusB1Color = byteLocal("LocalOBDFuelSystemStatusB1Color");
    FLocalOBDFuelSystemStatusB2Color = byteLocal("LocalOBDFuelSystemStatusB2Color");
    FOBDFuelSystemStatusB1->AddDependentVariables({FLocalOBDFuelSystemStatusB1Color});
    FOBDFuelSystemStatusB2->AddDependentVariables({FLocalOBDFuelSystemStatusB2Color});
    // The UEGO type and the extra live-data choice are local bytes and bits of the UI state only.
    FOBDUegoType = boolLocal("OBDUegoType");
    // Which extra reading the live-data page shows (0..3: fuel rail pressure, fuel pressure,
    // ethanol, fuel level); a choice of this program only, never sent or stored.
    FOBDExtraLiveDataType = byteLocal("OBDExtraLiveDataType");
    FLocalOBDAutoClrErrsActive = boolLocal("LocalOBDAutoClrErrsActive");
    FLocalOBDAutoClrErrsActive->PutVarDesc(QStringLiteral("CLR*"));
    FLocalOBDAutoClrErrsActive->PutVarHint(QStringLiteral("Automatically clear OBD errors"));
    FOBDACEinfoInProgress = boolLocal("OBDACEinfoInProgress");
    FOBDACEinfoNotice = boolLocal("OBDACEinfoNotice");
    FOBDACEinfoNote = boolLocal("OBDACEinfoNote");
    FOBDACEinfoWarning = boolLocal("OBDACEinfoWarning");
    FOBDACEinfoError = boolLocal("OBDACEinfoError");
    FOBDACEinfoCleared = boolLocal("OBDACEinfoCleared");
    // Two local UEGO ratio readings with the ratio conversion. They are not bound with Init, so no
    // bitmap dependency is added for them here.
    for (auto* field : {&FLocalOBDUegoRatio1, &FLocalOBDUegoRatio5}) {
        *field = TDoubleOBDVariable::CreateLocal(
            this,
            VarName(field == &FLocalOBDUegoRatio1 ? QStringLiteral("LocalOBDUegoRatio1")
                                                  : QStringLiteral("LocalOBDUegoRatio5")),
            QStringLiteral("lam"), 2);
        (*field)->SetOnRawToValue(Conv(&TModuleCommon::OBDLambdaUEGOCurrentVoltageRatioRawToValue));
    }
    FLocalOBDPidsCount01_20 = byteLocal("LocalOBDPidsCount01_20");
    FLocalOBDPidsCount21_80 = byteLocal("LocalOBDPidsCount21_80");
    FLocalOBDCarInfoChanged = boolLocal("LocalOBDCarInfoChanged");
    // The selected-address text refreshes when any of the three controller address settings or the
    // protocol setting changes.
    FLocalOBDSelectedAddrString = TStringVariable::CreateLocal(
        this, VarName(QStringLiteral("LocalOBDSelectedAddrString")), QString(), QString(), 15);
    for (TVariable* setting :
         {static_cast<TVariable*>(FOBDAddrOfContrKWP), static_cast<TVariable*>(FOBDIdOfContrCAN11),
          static_cast<TVariable*>(FOBDAddrIdOfContrCAN29), static_cast<TVariable*>(FOBDProtocol_EE)}) {
        setting->AddDependentVariables({FLocalOBDSelectedAddrString});
    }
    FLocalInvalidOsaTable = boolLocal("LocalInvalidOsaTable");
    FLocalInvalidOsaMaxCorr = boolLocal("LocalInvalidOsaMaxCorr");
    FLocalOBDRtFtB1 =
        TSingleVariable::CreateLocal(this, VarName(QStringLiteral("LocalOBDRtFtB1")), QStringLiteral("%"));
    FLocalOBDRtFtB2 =
        TSingleVariable::CreateLocal(this, VarName(QStringLiteral("LocalOBDRtFtB2")), QStringLiteral("%"));
    // The two resulting trims get descriptions, hints, a one-decimal format and the shared pair
    // description " RTFT".
    const struct {
        TSingleVariable* Trim;
        const char* Desc;
        const char* Hint;
    } resulting[] = {{FLocalOBDRtFtB1, "RTFT B1", "Resulting term fuel trim (STFT + LTFT) - Bank 1"},
                     {FLocalOBDRtFtB2, "RTFT B2", "Resulting term fuel trim (STFT + LTFT) - Bank 2"}};
    for (const auto& r : resulting) {
        r.Trim->SetStrings(QString::fromLatin1(r.Desc), QString::fromLatin1(r.Hint), QString(), QString(),
                           QStringLiteral("%.1f"));
        r.Trim->PutDblDesc(QStringLiteral(" RTFT"));
    }
    FLocalOBDAceFlagsByte1 = boolLocal("LocalOBDAceFlagsByte1");
    // Auto-clear flag byte 1 has eight named views. DeclareBitFields in this class registers a
    // field for each of them.
    FLocalOBDAceFlagsByte1->CreateMaskedVariables(this,
                                                  {QStringLiteral("OBDErrFlag_isOBDautoClrErrsInProgress"),
                                                   QStringLiteral("OBDErrFlag_isOBDautoClrErrsNoCodes"),
                                                   QStringLiteral("OBDErrFlag_isOBDautoClrErrsNoTables"),
                                                   QStringLiteral("OBDErrFlag_isOBDautoClrErrsIgnition"),
                                                   QStringLiteral("OBDErrFlag_isOBDautoClrErrsReadErr"),
                                                   QStringLiteral("OBDErrFlag_isOBDautoClrErrsClearErr"),
                                                   QStringLiteral("OBDErrFlag_isOBDautoClrErrsOK"),
                                                   QStringLiteral("OBDErrFlag_isOBDautoClrErrsLimited")});
    FLocalOBDAceFlagsByte2 = boolLocal("LocalOBDAceFlagsByte2");
    // Byte 2 names five views, so 13 auto-clear flags in all, matching the 13 fields registered
    // below.
    FLocalOBDAceFlagsByte2->CreateMaskedVariables(
        this, {QStringLiteral("OBDErrFlag_isOBDautoClrErrsFoundCodes"),
               QStringLiteral("OBDErrFlag_isOBDautoClrErrsIgnNoCodesClear"),
               QStringLiteral("OBDErrFlag_isOBDautoClrErrsSaveCodesLimit"),
               QStringLiteral("OBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit"),
               QStringLiteral("OBDErrFlag_isOBDautoClrErrsNumOfCodesChanged")});
}

void TUIStateOBD::DeclareBitFields(TBitFieldTable& Fields) {
    // Adds the auto-clear flag fields on top of every device-state field.
    TDevStateOBD::DeclareBitFields(Fields);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsInProgress);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsNoCodes);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsNoTables);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsIgnition);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsReadErr);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsClearErr);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsOK);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsLimited);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsFoundCodes);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsIgnNoCodesClear);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsSaveCodesLimit);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit);
    ORVEX_BIT_FIELD(Fields, FOBDErrFlag_isOBDautoClrErrsNumOfCodesChanged);
}

void TUIStateOBD::AfterVariablesCreated() {
    // The device-state step runs first, so its descriptions and dependencies exist before the UI
    // ones are added.
    TDevStateOBD::AfterVariablesCreated();
    // The UI's own descriptions of the readings bits and the auto-clear bytes, as they stand.
    const struct {
        TBoolByteVariable* View;
        const char* Desc;
    } descriptions[] = {{FIsODBDelayedClearCodes, "*ClrDelayed"},
                        {FIsOBDhighPressIgnored, "*HighPressIgnored"},
                        {FIsOBDhighPressNotCleared, "*HighPressNotClr"},
                        {FIsOBDhighPressNotCalcedYet, "*HighPressNotCalcYet"},
                        {FIsOBDhybridActive, "*IsHybridActive"},
                        {FIsOBDTengOvertemperatureSygnalized, "*OvertemperatureSygnalized"},
                        {FLocalOBDAceFlagsByte1, "*ACE Flags1"},
                        {FLocalOBDAceFlagsByte2, "*ACE Flags2"}};
    // These descriptions replace any set earlier for the same views.
    for (const auto& d : descriptions) {
        d.View->PutVarDesc(QString::fromLatin1(d.Desc));
    }
    SetAutoClearFlagTexts();

    // The resulting trims show "-----" unless connected and both trims are available. They depend
    // on action main so the text changes when the link comes up or goes down.
    FLocalOBDRtFtB1->SetOnValueToString(TValueToStringConversion(this, &TUIStateOBD::RtFtB1ToString));
    FLocalOBDRtFtB2->SetOnValueToString(TValueToStringConversion(this, &TUIStateOBD::RtFtB2ToString));
    FOBDactionMain->AddDependentVariables({FLocalOBDRtFtB1, FLocalOBDRtFtB2});
    const TValueToStringConversion mainStatus(this, &TUIStateOBD::ActionMainStatusToString);
    // One conversion gives both the text and the colour of the main status; see
    // OBDActionMainChange.
    FLocalOBDActionMainStatus->SetOnValueToString(mainStatus);
    FLocalOBDActionMainStatus->SetOnValueToColor(
        TValueToColorConversion(this, &TUIStateOBD::ActionMainStatusToColor));
    // Shown as the main status line too (the global merge gives the twins of the live frame the
    // device state's texts again).
    for (TVariable* v : std::initializer_list<TVariable*>{FOBDactionDetect, FOBDactionConnecting,
                                                          FOBDactualProtocol, FOBDdelayConnectCounter}) {
        v->SetOnValueToString(mainStatus);
    }
    // The caption, text and two colours all come from one call of OBDConnectionStatusChanged, each
    // keeping only its own output.
    FLocalOBDConnectionStatusCaption->SetOnValueToString(
        TValueToStringConversion(this, &TUIStateOBD::ConnectionStatusCaptionToString));
    FLocalOBDConnectionStatusText->SetOnValueToString(
        TValueToStringConversion(this, &TUIStateOBD::ConnectionStatusTextToString));
    FLocalOBDConnectionStatusColor->SetOnValueToColor(
        TValueToColorConversion(this, &TUIStateOBD::ConnectionStatusToColor));
    FLocalOBDConnectionStatusColorTo->SetOnValueToColor(
        TValueToColorConversion(this, &TUIStateOBD::ConnectionStatusToColorTo));
    // The UI fuel colours start from clNone. The device-state conversion set in SetReadingTexts
    // instead keeps the incoming colour.
    const TValueToColorConversion fuelColor(this, &TUIStateOBD::LocalFuelSystemStatusToColor);
    FLocalOBDFuelSystemStatusB1Color->SetOnValueToColor(fuelColor);
    FLocalOBDFuelSystemStatusB2Color->SetOnValueToColor(fuelColor);
    const TValueToStringConversion aceInfo(this, &TUIStateOBD::ACEinfoToString);
    // One dispatcher serves the four indicators and chooses the text by comparing the variable
    // pointer.
    for (TVariable* v : {FOBDACEinfoNotice, FOBDACEinfoNote, FOBDACEinfoWarning, FOBDACEinfoError}) {
        v->SetOnValueToString(aceInfo);
    }
    // A lit indicator's text follows the flags (and the protocol code) while it stays lit.
    for (TVariable* source : std::initializer_list<TVariable*>{FLocalOBDAceFlagsByte1, FLocalOBDAceFlagsByte2,
                                                               FOBDerrorProtocolCode}) {
        source->AddDependentVariables(
            {FOBDACEinfoNotice, FOBDACEinfoNote, FOBDACEinfoWarning, FOBDACEinfoError});
    }
}

void TUIStateOBD::TranslateVariables() {
    // Nothing is added here beyond the device-state translations.
    TDevStateOBD::TranslateVariables();
}

void TUIStateOBD::Merge(bool DevStateOnly) {
    // Passes the device state held in FDevState and this UI state to the base merge.
    TBaseDevState::Merge(DevStateOnly, FDevState, this);
}

// ------------------------------------------------------------------------------------------------
// texts and colours

namespace {

// The text shown for any value that cannot be had.
const QString KNoValue = QStringLiteral("-----");

constexpr TColor KColorUnknown = RGBToColor(192, 192, 192);
constexpr TColor KColorIdle = RGBToColor(240, 240, 240);
constexpr TColor KColorConnecting = RGBToColor(170, 170, 0);
constexpr TColor KColorConnected = RGBToColor(242, 242, 0);
constexpr TColor KColorDetecting = RGBToColor(0, 191, 0);
constexpr TColor KColorNotSupported = RGBToColor(255, 110, 110);
constexpr TColor KColorOpenLoop = RGBToColor(0, 170, 170);
constexpr TColor KColorClosedLoop = RGBToColor(68, 255, 68);

// Open-loop and closed-loop fuel-system states have their colours; others leave the colour as it is.
void FuelSystemStateColor(int State, TColor& Color) {
    // Values 1, 4 and 8 get the open-loop colour, and 2, 16 and 18 the closed-loop colour, the
    // same codes FuelSystemStatusToString names.
    switch (State) {
        case 1:
        case 4:
        case 8:
            Color = KColorOpenLoop;
            break;
        case 2:
        case 16:
        case 18:
            Color = KColorClosedLoop;
            break;
        default:
            break;
    }
}

// Short wrapper so the tables below read Tr("...").
QString Tr(const char* Text) {
    return Translate(Text);
}

// The variable's display format applied to its value.
QString FormatWithDisplayFormat(TVariable* Variable, double Value) {
    // Formats the given double with the variable's display format, for example "%.1f" with 12.34
    // gives "12.3".
    return Format(Variable->DisplayFormat(), {Value});
}

// Marked noreturn, so callers use the cast pointer after their null check without another branch.
// The message carries the dynamic type name and the expected kind.
[[noreturn]] void RaiseUnsupportedReading(TVariable* Variable, const char* Kind) {
    throw EVariableError(QStringLiteral("Usupported OBDVariable type %s [%s]"),
                         {QString::fromLatin1(typeid(*Variable).name()), QString::fromLatin1(Kind)});
}

}  // namespace

// Each row sets a description, hint, display format, pair hint and pair description. An empty
// string leaves that property as it was, so rows with "" keep the formats set at creation.
void TDevStateOBD::SetReadingTexts() {
    const struct {
        TVariable* Variable;
        const char* Desc;
        const char* Hint;
        const char* DisplayFormat;
        const char* PairHint;
        const char* PairDesc;
    } texts[] = {
        {FOBDStFtB1, " STFT B1", "Short term fuel trim (STFT) - Bank 1", "%.1f",
         "<p>Short term fuel trim (STFT) - Bank 1 / Bank 2<br></p>GREEN - Closed loop<br>TEAL - Open "
         "loop<br>RED - "
         "Error",
         " STFT"},
        {FOBDLtFtB1, " LTFT B1", "Long term fuel trim (LTFT) - Bank 1", "%.1f",
         "<p>Long term fuel trim (LTFT) - Bank 1 / Bank 2<br></p>GREEN - Closed loop<br>TEAL - Open "
         "loop<br>RED - "
         "Error",
         " LTFT"},
        {FOBDStFtB2, " STFT B2", "Short term fuel trim (STFT) - Bank 2", "%.1f",
         "Short term fuel trim (STFT) - Bank 1 / Bank 2", " STFT B1/B2"},
        {FOBDLtFtB2, " LTFT B2", "Long term fuel trim (LTFT) - Bank 2", "%.1f",
         "Long term fuel trim (LTFT) - Bank 1 / Bank 2", " LTFT B1/B2"},
        {FOBDRPM, " RPM", "Engine revolutions per minute", "", "", ""},
        {FOBDSpeed, "Speed", "Vehicle speed", "%.0f", "", ""},
        {FOBDLoad, "Load", "Calculated engine load value", "", "", ""},
        {FOBDCoolantTemp, "Coolant Temperature", "Engine coolant temperature", "%.0f", "", ""},
        {FOBDMAP, " MAP", "Absolute intake manifold pressure (MAP)", "", "", ""},
        {FOBDTimingAdvance, "Timing Advance", "Relative ignition timing advance for #1 cylinder", "", "", ""},
        {FOBDIntakeAirTemp, "Intake Air Temperature (IAT)", "Intake Air Temperature (IAT)", "", "", ""},
        {FOBDMAF, "Mass Air Flow (MAF)", "Mass Air Flow (MAF)", "", "", ""},
        {FOBDAbslThrottlePos, "Throttle Position Sensor (TPS)", "Throttle Position Sensor (TPS)", "", "", ""},
        {FOBDLambda1B1, " Lambda1 B1", "Oxygen sensor voltage (Lambda1) - Bank 1", "", "", " Lam1"},
        {FOBDLambda2B1, " Lambda2 B1", "Oxygen sensor voltage (Lambda2) - Bank 1", "", "", " Lam2"},
        {FOBDLambda1B2, " Lambda1 B2", "Oxygen sensor voltage (Lambda1) - Bank 2", "",
         "Oxygen sensor voltage (Lambda1) - Bank 1 / Bank 2", " Lambda1 B1/B2"},
        {FOBDLambda2B2, " Lambda2 B2", "Oxygen sensor voltage (Lambda2) - Bank 2", "",
         "Oxygen sensor voltage (Lambda2) - Bank 1 / Bank 2", " Lambda2 B1/B2"},
        {FOBDLambdaUEGOCurrent1Ratio, " UEGO (lambda) B1",
         "Wide band oxygen sensor (current: lambda) - Bank 1", "",
         "Wide band oxygen sensor (current: lambda) - Bank 1 / Bank 2", " UEGO"},
        {FOBDLambdaUEGOCurrent1, " UEGO (current) B1", "Wide band oxygen sensor (current) - Bank 1", "",
         "Wide band oxygen sensor (current) - Bank 1 / Bank 2", " UEGO-I B1/B2"},
        {FOBDLambdaUEGOCurrent5Ratio, " UEGO (lambda) B2",
         "Wide band oxygen sensor (current: lambda) - Bank 2", "",
         "Wide band oxygen sensor (current: lambda) - Bank 1 / Bank 2", " UEGO B1/B2"},
        {FOBDLambdaUEGOCurrent5, " UEGO (current) B2", "Wide band oxygen sensor (current) - Bank 2", "",
         "Wide band oxygen sensor (current) - Bank 1 / Bank 2", " UEGO-I B1/B2"},
        {FOBDLambdaUEGOVoltage1Ratio, " UEGO (lambda) B1",
         "Wide band oxygen sensor (voltage: lambda) - Bank 1", "",
         "Wide band oxygen sensor (voltage: lambda) - Bank 1 / Bank 2", " UEGO"},
        {FOBDLambdaUEGOVoltage1, " UEGO (voltage) B1", "Wide band oxygen sensor (voltage) - Bank 1", "",
         "Wide band oxygen sensor (voltage) - Bank 1 / Bank 2", " UEGO-V B1/B2"},
        {FOBDLambdaUEGOVoltage5Ratio, " UEGO (lambda) B2",
         "Wide band oxygen sensor (voltage: lambda) - Bank 2", "",
         "Wide band oxygen sensor (voltage: lambda) - Bank 1 / Bank 2", " UEGO B1/B2"},
        {FOBDLambdaUEGOVoltage5, " UEGO (voltage) B2", "Wide band oxygen sensor (voltage) - Bank 2", "",
         "Wide band oxygen sensor (voltage) - Bank 1 / Bank 2", " UEGO-V B1/B2"},
        {FOBDFuelPressure, "Fuel press.", "Fuel pressure (low)", "", "", ""},
        {FOBDFuelRailPressureDiesel, "Rail press.", "Fuel rail pressure (high)", "", "", ""},
        {FOBDFuelSystemStatusB1, "Fuel status B1", "Fuel System Status - Bank 1", "", "", ""},
        {FOBDFuelSystemStatusB2, "Fuel status B2", "Fuel System Status - Bank 2", "", "", ""},
        {FOBDEthanolFuelPerc, "Ethanol", "Ethanol fuel percentage", "", "", ""},
        {FOBDFuelLevelInput, "Fuel level", "Fuel level input", "", "", ""},
    };
    for (const auto& t : texts) {
        const auto set = [](const char* Text, auto&& Setter) {
            // Only a non-empty text reaches the setter.
            if (*Text) {
                Setter(QString::fromUtf8(Text));
            }
        };
        set(t.Desc, [&](const QString& v) { t.Variable->PutVarDesc(v); });
        set(t.Hint, [&](const QString& v) { t.Variable->PutVarHint(v); });
        set(t.DisplayFormat, [&](const QString& v) { t.Variable->PutDisplayFormat(v); });
        set(t.PairHint, [&](const QString& v) { t.Variable->PutDblHint(v); });
        set(t.PairDesc, [&](const QString& v) { t.Variable->PutDblDesc(v); });
    }

    // Every OBD reading of the live frame shows "-----" while it cannot be had.
    for (TVariable* v : GetVariablesFromSection(SectionNameToText(snObdReadingsStd))) {
        // Only readings of the two OBD types get these value conversions. The plain bytes in the
        // same section keep their own conversions.
        if (dynamic_cast<TDoubleOBDVariable*>(v)) {
            v->SetOnValueToString(TValueToStringConversion(this, &TDevStateOBD::OBDDoubleValueToString));
        } else if (dynamic_cast<TWordOBDVariable*>(v)) {
            v->SetOnValueToString(TValueToStringConversion(this, &TDevStateOBD::OBDWordValueToString));
        }
    }
    const TValueToStringConversion protocol(this, &TDevStateOBD::ProtocolToString);
    // The detected protocol and the configured one are named the same way, through ProtocolText.
    FOBDactualProtocol->SetOnValueToString(protocol);
    FOBDProtocol_EE->SetOnValueToString(protocol);
    FOBDstateClearErrors->SetOnValueToString(
        TValueToStringConversion(this, &TDevStateOBD::ClearErrorsStateToString));
    const TValueToStringConversion readState(this, &TDevStateOBD::ReadErrorsStateToString);
    // The three read states share one text conversion, so they show the same wording for the same
    // value.
    for (TVariable* v :
         {FOBDstateReadTroubleCodes, FOBDstateReadPendingTroubleCodes, FOBDstateReadFreezeFrame}) {
        v->SetOnValueToString(readState);
    }
    const TValueToStringConversion fuelStatus(this, &TDevStateOBD::FuelSystemStatusToString);
    const TValueToColorConversion fuelColor(this, &TDevStateOBD::FuelSystemStatusToColor);
    // The fuel statuses get both a text and a colour, and both check that the link is connected
    // and the PID is available.
    for (TVariable* v : {FOBDFuelSystemStatusB1, FOBDFuelSystemStatusB2}) {
        v->SetOnValueToString(fuelStatus);
        v->SetOnValueToColor(fuelColor);
    }
    FOBDAutoClearErrorsState->SetOnValueToString(
        TValueToStringConversion(this, &TDevStateOBD::AutoClearStateToString));

    // Their texts depend on the connection: a reading that keeps its value is shown again when the
    // link comes up or goes down, not only when the value changes.
    TVariables connectionTexts;
    for (TVariable* v : GetVariablesFromSection(SectionNameToText(snObdReadingsStd))) {
        if (dynamic_cast<TDoubleOBDVariable*>(v) || dynamic_cast<TWordOBDVariable*>(v)) {
            connectionTexts.push_back(v);
        }
    }
    // Besides the OBD readings, the fuel statuses, the process states and the auto-clear state are
    // added, because each of their texts tests OBDSystemConnected.
    for (TVariable* v :
         {static_cast<TVariable*>(FOBDFuelSystemStatusB1), static_cast<TVariable*>(FOBDFuelSystemStatusB2),
          static_cast<TVariable*>(FOBDstateClearErrors), static_cast<TVariable*>(FOBDstateReadTroubleCodes),
          static_cast<TVariable*>(FOBDstateReadPendingTroubleCodes),
          static_cast<TVariable*>(FOBDstateReadFreezeFrame),
          static_cast<TVariable*>(FOBDAutoClearErrorsState)}) {
        connectionTexts.push_back(v);
    }
    // One dependency list on action main covers everything collected above.
    FOBDactionMain->AddDependentVariables(connectionTexts);
}

bool TDevStateOBD::FuelStatusAvailable() const {
    // The fuel status needs both the allow view and the supported view for that PID. A missing
    // allow view counts as not available.
    TBoolByteVariable* allowed = FOBDAllowVariable[obdpid_getFuelSystemStatus];
    return allowed && allowed->Enabled() && IsOBDPidActive(obdpid_getFuelSystemStatus);
}

void TDevStateOBD::OBDDoubleValueToString(TVariable* Variable, QString& Formatted) {
    // Throws EVariableError through RaiseUnsupportedReading if this conversion is attached to
    // another type.
    auto* reading = dynamic_cast<TDoubleOBDVariable*>(Variable);
    if (!reading) {
        RaiseUnsupportedReading(Variable, "TDoubleOBDVariable");
    }
    // Compatibility is not required here, only action main 4 or 5. Without a connection or without
    // both bits, the text is "-----".
    Formatted = OBDSystemConnected(false) && reading->IsParamAvailable()
                    ? FormatWithDisplayFormat(Variable, Variable->DoubleValue())
                    : KNoValue;
}

void TDevStateOBD::OBDWordValueToString(TVariable* Variable, QString& Formatted) {
    auto* reading = dynamic_cast<TWordOBDVariable*>(Variable);
    if (!reading) {
        RaiseUnsupportedReading(Variable, "TWordOBDVariable");
    }
    // The word version passes IntValue() to the display format instead of the double value.
    Formatted = OBDSystemConnected(false) && reading->IsParamAvailable()
                    ? Format(Variable->DisplayFormat(), {Variable->IntValue()})
                    : KNoValue;
}

void TDevStateOBD::RtFtToString(TVariable* StFt, TVariable* LtFt, TVariable* Variable, QString& Formatted) {
    auto* st = dynamic_cast<TDoubleOBDVariable*>(StFt);
    auto* lt = dynamic_cast<TDoubleOBDVariable*>(LtFt);
    // The combined trim is shown only when both trims are OBD readings with their bits set;
    // otherwise it is "-----".
    Formatted = OBDSystemConnected(false) && st && lt && st->IsParamAvailable() && lt->IsParamAvailable()
                    ? FormatWithDisplayFormat(Variable, Variable->DoubleValue())
                    : KNoValue;
}

void TDevStateOBD::RtFtB1ToString(TVariable* Variable, QString& Formatted) {
    RtFtToString(FOBDStFtB1, FOBDLtFtB1, Variable, Formatted);
}

void TDevStateOBD::RtFtB2ToString(TVariable* Variable, QString& Formatted) {
    RtFtToString(FOBDStFtB2, FOBDLtFtB2, Variable, Formatted);
}

QString TDevStateOBD::ProtocolText(int Protocol) {
    static const char* const names[] = {"ISO9141",     "KWP2000slow", "KWP2000fast", "CAN_11_500k",
                                        "CAN_29_500k", "CAN_11_250k", "CAN_29_250k"};
    // 0 gives the translated "Unknown". Values 1 to 7 use the fixed, untranslated names.
    if (Protocol == 0) {
        return Tr("Unknown");
    }
    if (Protocol >= 1 && Protocol <= 7) {
        return QString::fromLatin1(names[Protocol - 1]);
    }
    // Any other value, for example 9, gives the translated "OBD protocol" followed by " [9]".
    return Format(QStringLiteral("%s [%d]"), {Tr("OBD protocol"), Protocol});
}

void TDevStateOBD::ProtocolToString(TVariable* Variable, QString& Formatted) {
    Formatted = ProtocolText(Variable->IntValue());
}

void TDevStateOBD::ClearErrorsStateToString(TVariable* Variable, QString& Formatted) {
    // The start and finish flags are read from FTroubleCodeFlagsState, not from this object.
    // Without a connection, or before any internal clear has started or finished, the text stays
    // "-----".
    const TDevStateOBD* flags = FTroubleCodeFlagsState;
    Formatted = KNoValue;
    if (!OBDSystemConnected(true) ||
        !(flags->FInternalClearErrorsStarted.load() || flags->FInternalClearErrorsFinished.load())) {
        return;
    }
    // 2 means clearing; 3, 4 and 7 mean OK; 5 is an error; 6 is the ignition-only warning. Any
    // other value keeps "-----".
    switch (Variable->IntValue()) {
        case 2:
            Formatted = Tr("Clearing...");
            break;
        case 3:
        case 4:
        case 7:
            Formatted = Tr("OK");
            break;
        case 5:
            Formatted = Tr("Error");
            break;
        case 6:
            Formatted = Tr("Warning: Ignition only!");
            break;
        default:
            break;
    }
}

void TDevStateOBD::ReadErrorsStateToString(TVariable* Variable, QString& Formatted) {
    // Same gate as for clearing, using the read flags instead.
    const TDevStateOBD* flags = FTroubleCodeFlagsState;
    Formatted = KNoValue;
    if (!OBDSystemConnected(true) ||
        !(flags->FInternalReadErrorsStarted.load() || flags->FInternalReadErrorsFinished.load())) {
        return;
    }
    // 2 means reading; 3 and 4 mean OK; 5 and 6 mean error. Other values keep "-----".
    switch (Variable->IntValue()) {
        case 2:
            Formatted = Tr("Reading...");
            break;
        case 3:
        case 4:
            Formatted = Tr("OK");
            break;
        case 5:
        case 6:
            Formatted = Tr("Error");
            break;
        default:
            break;
    }
}

void TDevStateOBD::FuelSystemStatusToString(TVariable* Variable, QString& Formatted) {
    Formatted = KNoValue;
    // Without a connection, or without the PID both allowed and supported, the text is "-----".
    if (!OBDSystemConnected(false) || !FuelStatusAvailable()) {
        return;
    }
    // 0 also keeps "-----". Any code not listed, for example 3, gives "Unknown state".
    switch (Variable->IntValue()) {
        case 0:
            break;
        case 1:
            Formatted = Tr("Open loop");
            break;
        case 2:
            Formatted = Tr("Closed loop");
            break;
        case 4:
            Formatted = Tr("Open loop due to driving conditions");
            break;
        case 8:
            Formatted = Tr("Open loop due to detected system fault");
            break;
        case 16:
            Formatted = Tr("Closed loop but fault with at least one oxygen sensor");
            break;
        case 18:
            Formatted = Tr("Closed loop") + QStringLiteral(" / ") +
                        Tr("Closed loop but fault with at least one oxygen sensor");
            break;
        default:
            Formatted = Tr("Unknown state");
            break;
    }
}

void TDevStateOBD::FuelSystemStatusToColor(TVariable* Variable, TColor& Color) {
    // While disconnected the incoming colour is kept unchanged.
    if (!OBDSystemConnected(false)) {
        return;
    }
    // A PID the controller does not report is coloured as not supported, even if it is allowed.
    if (!IsOBDPidActive(obdpid_getFuelSystemStatus)) {
        Color = KColorNotSupported;
        return;
    }
    // A supported but not allowed PID keeps its colour. Otherwise the state code picks the
    // open-loop or closed-loop colour.
    if (!FuelStatusAvailable()) {
        return;
    }
    FuelSystemStateColor(Variable->IntValue(), Color);
}

void TDevStateOBD::AutoClearStateToString(TVariable* Variable, QString& Formatted) {
    static const char* const states[] = {"UNKNOWN",  "IDLE",      "WAITING",  "READING",
                                         "READING",  "CHECKING",  "CHECKING", "CLEARING",
                                         "CLEARING", "VERIFYING", "FINISHED"};
    // States 0 to 10 map into the table, so 4 gives "READING" and 6 gives "CHECKING", both
    // translated. Negative values, values above 10, or no compatible connection give "-----".
    const int state = Variable->IntValue();
    Formatted = OBDSystemConnected(true) && state >= 0 && state <= 10 ? Tr(states[state]) : KNoValue;
}

// ------------------------------------------------------------------------------------------------
// TUIStateOBD: texts

QString TUIStateOBD::DelayCounterText() {
    // With the "%.0f" set at creation, a counter of 7.6 shows as "8".
    return FormatWithDisplayFormat(FOBDdelayConnectCounter, FOBDdelayConnectCounter->DoubleValue());
}

QString TUIStateOBD::OBDActionDetectChanged() {
    // This also has a side effect. A detect state from 2 to 7 records that detection has started,
    // and state 8 uses that record once.
    if (!IsModuleCompatible()) {
        return Tr("Unknown state");
    }
    const int detect = StateByte(FOBDactionDetect);
    // The protocol text is built once, up front, and used by the detecting and detected cases.
    const QString protocol = ProtocolText(StateByte(FOBDactualProtocol));
    if (detect >= 2 && detect <= 7) {
        FOBDProtocolDetectionStarted.store(true);
    }
    switch (detect) {
        case 0:
            return Tr("Unknown state");
        case 1:
            return Tr("Idle");
        case 2:
            return QStringLiteral("* ") + Tr("Detecting...");
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return Format(QStringLiteral("%s (%s)..."), {Tr("Detecting"), protocol});
        case 8:
            // The exchange clears the flag, so the protocol write and callback are queued once per
            // detection run, however many times this text is rendered while the state stays at 8.
            if (FOBDProtocolDetectionStarted.exchange(false)) {
                // The detected protocol becomes the setting, written like any change of the user's:
                // on the main thread, never inside the copy of a reading that produced this text.
                const int detected = StateByte(FOBDactualProtocol);
                // A queued call runs later in this object's event loop. It sets FOBDProtocol_EE to
                // the detected value, then calls FOnOBDConnectInvokeLater if it is set.
                QMetaObject::invokeMethod(
                    this,
                    [this, detected] {
                        FOBDProtocol_EE->SetIntValue(detected);
                        if (FOnOBDConnectInvokeLater) {
                            FOnOBDConnectInvokeLater(this);
                        }
                    },
                    Qt::QueuedConnection);
            }
            return Format(QStringLiteral("%s (%s)"), {Tr("Detected"), protocol});
        case 9:
            return Tr("Not detected");
        case 10:
            return Tr("Cancelled");
        case 11:
            return Tr("Error");
        default:
            return QStringLiteral("UNHANDLED");
    }
}

QString TUIStateOBD::OBDActionConnectingChanged() {
    if (!IsModuleCompatible()) {
        return Tr("Unknown state");
    }
    const int connecting = StateByte(FOBDactionConnecting);
    // 0 and 1 give fixed texts, 2 a marked waiting text, 3 to 7 the protocol being tried, and 8 an
    // error; anything else gives "UNHANDLED".
    switch (connecting) {
        case 0:
            return Tr("Unknown state");
        case 1:
            return Tr("Idle");
        case 2:
            return QStringLiteral("* ") + Tr("Connecting...");
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return Format(QStringLiteral("%s (%s)..."),
                          {Tr("Connecting"), ProtocolText(StateByte(FOBDactualProtocol))});
        case 8:
            return Tr("Error");
        default:
            return QStringLiteral("UNHANDLED");
    }
}

void TUIStateOBD::OBDActionMainChange(bool WantText, QString& Text, TColor& Color) {
    // An incompatible module gets the unknown colour and text whether or not the text is wanted.
    if (!IsModuleCompatible()) {
        Text = Tr("Unknown state");
        Color = KColorUnknown;
        return;
    }
    // Reads the local copy of action main. Values above 25 get "UNHANDLED" and the unknown colour.
    const int main = StateByte(FLocalOBDActionMainStatus);
    if (main > 25) {
        Color = KColorUnknown;
        // WantText false skips every text call, so a colour-only request never triggers the
        // detection write or the reconnect below.
        if (WantText) {
            Text = QStringLiteral("UNHANDLED");
        }
        return;
    }
    switch (main) {
        case 0:
            Color = KColorUnknown;
            if (WantText) {
                Text = Tr("Unknown state");
            }
            break;
        case 1:
            Color = KColorIdle;
            if (WantText) {
                Text = OBDActionDetectChanged();
            }
            break;
        case 2:
        case 3:
            Color = KColorConnecting;
            if (WantText) {
                // State 3 shows the same connecting text as 2, with " *" added.
                Text = OBDActionConnectingChanged() + (main == 3 ? QStringLiteral(" *") : QString());
            }
            break;
        case 4:
        case 5:
            Color = KColorConnected;
            if (WantText) {
                Text = Format(QStringLiteral("%s (%s)"),
                              {Tr("Connected"), ProtocolText(StateByte(FOBDactualProtocol))});
            }
            break;
        case 15:
            Color = KColorIdle;
            if (WantText) {
                Text = Tr("Disconnected");
                // The exchange clears the reconnect request, so it fires once. The connect is
                // marked silent and the callback runs directly, not through a queued call.
                if (FOBDReconnect.exchange(false) && FOnOBDConnectInvokeLater) {
                    FOBDConnectSilent.store(true);
                    FOnOBDConnectInvokeLater(this);
                }
            }
            break;
        case 23:
            Color = KColorIdle;
            if (WantText) {
                Text = Tr("Unable to connect to OBD");
            }
            break;
        case 24:
            Color = KColorDetecting;
            if (WantText) {
                Text = OBDActionDetectChanged();
            }
            break;
        case 25:
            Color = KColorConnecting;
            if (WantText) {
                Text = Format(QStringLiteral("%s (%s)..."), {Tr("Delay connect"), DelayCounterText()});
            }
            break;
        default:
            Color = KColorIdle;
            if (WantText) {
                // The default covers 6 to 14 as disconnecting. Values 16 to 22 give "Disconnected
                // [n]...", for example "Disconnected [17]...".
                Text = main <= 14 ? Tr("Disconnecting...")
                                  : Format(QStringLiteral("%s [%d]..."), {Tr("Disconnected"), main});
            }
            break;
    }
}

void TUIStateOBD::ActionMainStatusToString(TVariable*, QString& Formatted) {
    // Only the text is kept; the colour computed alongside it is thrown away.
    TColor color = clNone;
    OBDActionMainChange(true, Formatted, color);
}

void TUIStateOBD::ActionMainStatusToColor(TVariable*, TColor& Color) {
    // The colour-only path; the text is not built.
    QString text;
    OBDActionMainChange(false, text, Color);
}

void TUIStateOBD::OBDConnectionStatusChanged(QString& Caption, QString& Text, TColor& ColorTo,
                                             TColor& Color) {
    Caption = Tr("OBD Status");
    // Progress and visibility are on unless a case turns them off; the warning image is off unless
    // a case turns it on.
    bool progress = true;
    bool visible = true;
    bool warning = false;
    const QString protocol = ProtocolText(StateByte(FOBDactualProtocol));
    // The switch reads the local status byte, which is expected to hold a TOBDConnectionStatus
    // value. An unlisted value falls to the hidden default.
    switch (StateByte(FOBDConnectionStatus)) {
        case obdconn_DISCONNECTING:
            Text = Tr("Disconnecting from OBD...");
            Color = KColorIdle;
            ColorTo = RGBToColor(250, 250, 250);
            break;
        case obdconn_DELAY_CONNECT:
            Text = Format(QStringLiteral("%s (%s)..."), {Tr("Delay connect"), DelayCounterText()});
            Color = ColorTo = RGBToColor(240, 240, 64);
            break;
        case obdconn_DETECTING_WAIT:
            Text = Tr("Detecting OBD protocol...");
            Color = ColorTo = RGBToColor(64, 240, 64);
            break;
        case obdconn_DETECTING:
            Text = Format(QStringLiteral("%s (%s)..."), {Tr("Detecting OBD protocol"), protocol});
            Color = ColorTo = RGBToColor(64, 240, 64);
            break;
        case obdconn_CONNECTING_WAIT:
        case obdconn_CONNECTING:
            Text = Format(QStringLiteral("%s (%s)..."), {Tr("Connecting to OBD"), protocol});
            Color = ColorTo = RGBToColor(240, 240, 0);
            break;
        case obdconn_CONNECTING_ERRORS:
            Caption = Tr("Error!");
            // The three counters are shown after the message, for example "[5/0/0]" for five init
            // errors.
            Text = Format(
                QStringLiteral("%s  [%d/%d/%d]"),
                {Tr("Unable to connect to OBD. Change the OBD protocol and/or check the wires to the OBD "
                    "connector."),
                 int(StateByte(FOBDnrOfInitErrors)), int(StateByte(FOBDnrOfSendControlFrameErrors)),
                 int(StateByte(FOBDnrOfRecvControlFrameErrors))});
            Color = RGBToColor(255, 191, 191);
            ColorTo = RGBToColor(240, 170, 170);
            progress = false;
            warning = true;
            break;
        case obdconn_CLEARING_ERRORS:
            Text = Tr("Clearing OBD errors...");
            Color = ColorTo = RGBToColor(255, 0, 255);
            break;
        case obdconn_READING_TROUBLE_CODES:
        case obdconn_READING_PENDING_TROUBLE_CODES:
        case obdconn_READING_FREEZE_FRAME:
            Text = Tr("Reading OBD trouble codes and freeze frame...");
            Color = ColorTo = RGBToColor(0, 255, 255);
            // An automatic reading goes on quietly.
            visible = !(FManager && FManager->GetThreadOptions().Contains(optOBDAutoReadErrors));
            break;
        case obdconn_DISCONNECTED:
            Text = Tr("No connection with OBD");
            Color = KColorIdle;
            ColorTo = RGBToColor(250, 250, 250);
            progress = false;
            warning = true;
            break;
        case obdconn_SYNCING_WITH_MASTER:
            Text = Format(QStringLiteral("%s (%s)..."),
                          {Tr("Waiting for synchronization with MASTER gas ECU"), protocol});
            Color = ColorTo = RGBToColor(240, 240, 0);
            break;
        default:
            Text = Tr("OBD Connection");
            Color = ColorTo = KColorUnknown;
            progress = false;
            visible = false;
            break;
    }
    // These three bits are written on every call. Each of the four conversions calls this
    // function, so they may be set several times per status change, always to the same values.
    FLocalOBDConnectionStatusWarnImg->SetEnabled(warning);
    FLocalOBDConnectionStatusProgress->SetEnabled(progress);
    FLocalOBDConnectionStatusVisible->SetEnabled(visible);
}

void TUIStateOBD::ConnectionStatusCaptionToString(TVariable*, QString& Formatted) {
    // Each of these four wrappers calls the full status function and keeps only one of its
    // outputs, with local dummies for the rest.
    QString text;
    TColor colorTo = clNone;
    TColor color = clNone;
    OBDConnectionStatusChanged(Formatted, text, colorTo, color);
}

void TUIStateOBD::ConnectionStatusTextToString(TVariable*, QString& Formatted) {
    QString caption;
    TColor colorTo = clNone;
    TColor color = clNone;
    OBDConnectionStatusChanged(caption, Formatted, colorTo, color);
}

void TUIStateOBD::ConnectionStatusToColor(TVariable*, TColor& Color) {
    QString caption;
    QString text;
    TColor colorTo = clNone;
    OBDConnectionStatusChanged(caption, text, colorTo, Color);
}

void TUIStateOBD::ConnectionStatusToColorTo(TVariable*, TColor& Color) {
    QString caption;
    QString text;
    TColor color = clNone;
    OBDConnectionStatusChanged(caption, text, Color, color);
}

void TUIStateOBD::LocalFuelSystemStatusToColor(TVariable* Variable, TColor& Color) {
    // Unlike FuelSystemStatusToColor, this starts from clNone, so a disconnected link or a
    // supported but not allowed PID gives no colour.
    Color = clNone;
    if (!OBDSystemConnected(false)) {
        return;
    }
    if (!IsOBDPidActive(obdpid_getFuelSystemStatus)) {
        Color = KColorNotSupported;
        return;
    }
    TBoolByteVariable* allowed = FOBDAllowVariable[obdpid_getFuelSystemStatus];
    // The allow view is read directly here, without FuelStatusAvailable's null check.
    if (!allowed->Enabled()) {
        return;
    }
    FuelSystemStateColor(Variable->IntValue(), Color);
}

QString TUIStateOBD::ACEinfoNoticeText() {
    // Shows "-----" unless the notice indicator is on. Even when it is on, with none of the four
    // flags set the text stays "-----".
    QString text = KNoValue;
    if (!FOBDACEinfoNotice->Enabled()) {
        return text;
    }
    // The last of the four that is set decides.
    if (FOBDErrFlag_isOBDautoClrErrsNoTables->Enabled()) {
        text = Tr("Detected presence of OBD trouble codes which are not selected for automatic clearing.");
    }
    if (FOBDErrFlag_isOBDautoClrErrsLimited->Enabled()) {
        text = Tr("Prevent frequent clearing of pending OBD errors") + QStringLiteral(".");
    }
    if (FOBDErrFlag_isOBDautoClrErrsSaveCodesLimit->Enabled()) {
        text = Tr("Number of new trouble codes exceeds maximum limit of codes possible to remember.");
    }
    if (FOBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit->Enabled()) {
        text = Tr("Reached limit of maximum clears of the additional trouble code.");
    }
    return text;
}

QString TUIStateOBD::ACEinfoNoteText() {
    // The note has one cause, and its text shows only while both the indicator and the
    // ignition-clear flag are set.
    return FOBDACEinfoNote->Enabled() && FOBDErrFlag_isOBDautoClrErrsIgnNoCodesClear->Enabled()
               ? Tr("Sent clear trouble codes command on ignition.")
               : KNoValue;
}

QString TUIStateOBD::ACEinfoWarningText() {
    // The warning text starts with the error protocol code, for example "[1A] Unable to ...".
    return FOBDACEinfoWarning->Enabled() && FOBDErrFlag_isOBDautoClrErrsIgnition->Enabled()
               ? FormatErrorProtocolCode() +
                     Tr("Unable to automatically clear OBD trouble codes. Turn off the engine, turn on only "
                        "the "
                        "ignition and wait min. 5-10 seconds before restarting the engine.")
               : KNoValue;
}

QString TUIStateOBD::ACEinfoErrorText() {
    QString text = KNoValue;
    if (!FOBDACEinfoError->Enabled()) {
        return text;
    }
    // When both flags are set, the clear error overrides the read error because it is tested last.
    // Both texts start with the error protocol code.
    if (FOBDErrFlag_isOBDautoClrErrsReadErr->Enabled()) {
        text = FormatErrorProtocolCode() + Tr("Error while reading OBD trouble codes!");
    }
    if (FOBDErrFlag_isOBDautoClrErrsClearErr->Enabled()) {
        text = FormatErrorProtocolCode() + Tr("Error while clearing OBD trouble codes!");
    }
    return text;
}

void TUIStateOBD::ACEinfoToString(TVariable* Variable, QString& Formatted) {
    // Any other variable leaves Formatted as it was passed in.
    if (Variable == FOBDACEinfoNotice) {
        Formatted = ACEinfoNoticeText();
    } else if (Variable == FOBDACEinfoNote) {
        Formatted = ACEinfoNoteText();
    } else if (Variable == FOBDACEinfoWarning) {
        Formatted = ACEinfoWarningText();
    } else if (Variable == FOBDACEinfoError) {
        Formatted = ACEinfoErrorText();
    }
}

void TUIStateOBD::SetAutoClearFlagTexts() {
    const struct {
        TBoolByteVariable* View;
        const char* Desc;
        const char* Hint;
    } flags[] = {
        {FOBDErrFlag_isOBDautoClrErrsInProgress, "*AClr. InProg", ""},
        {FOBDErrFlag_isOBDautoClrErrsNoCodes, "*AClr. NoCodes", ""},
        {FOBDErrFlag_isOBDautoClrErrsNoTables, "AClr. Unkn. code",
         "Detected presence of OBD trouble codes which are not selected for automatic clearing."},
        {FOBDErrFlag_isOBDautoClrErrsIgnition, "AClr. Ignition",
         "Unable to automatically clear OBD trouble codes. Turn off the engine, turn on only the ignition "
         "and wait "
         "min. 5-10 seconds before restarting the engine."},
        {FOBDErrFlag_isOBDautoClrErrsReadErr, "*AClr. ReadErr", "Error while reading OBD trouble codes!"},
        {FOBDErrFlag_isOBDautoClrErrsClearErr, "*AClr. ClearErr", "Error while clearing OBD trouble codes!"},
        {FOBDErrFlag_isOBDautoClrErrsOK, "AClr. Cleared", "OBD trouble codes has been cleared"},
        {FOBDErrFlag_isOBDautoClrErrsLimited, "AClr. Limited",
         "Prevent frequent clearing of pending OBD errors"},
        {FOBDErrFlag_isOBDautoClrErrsFoundCodes, "AClr. Detected",
         "Detected recorded or pending OBD trouble codes"},
        {FOBDErrFlag_isOBDautoClrErrsIgnNoCodesClear, "*AClr. IgnClr",
         "Sent clear trouble codes command on ignition."},
        {FOBDErrFlag_isOBDautoClrErrsSaveCodesLimit, "*AClr. AdvLimit",
         "Number of new trouble codes exceeds maximum limit of codes possible to remember."},
        {FOBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit, "AClr. Adv. max.",
         "Reached limit of maximum clears of the additional trouble code."},
        {FOBDErrFlag_isOBDautoClrErrsNumOfCodesChanged, "AClr. Changed",
         "Number of recorded or pending trouble codes has changed"},
    };
    // Every flag view gets its description; a view with an empty hint keeps any hint it already
    // had.
    for (const auto& f : flags) {
        f.View->PutVarDesc(QString::fromLatin1(f.Desc));
        if (*f.Hint) {
            f.View->PutVarHint(QString::fromLatin1(f.Hint));
        }
    }
}
