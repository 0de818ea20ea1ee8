#pragma once
// What the OBD module holds: the device-side variable set TDevStateOBD, its UI-side copy TUIStateOBD,
// the two OBD reading kinds (a reading that knows whether the car supports its PID and whether the
// user allows it), the freeze-frame record and the connection-state model derived from the state
// bytes the controller reports.
//
// PID p (1..128) lives in byte (p-1) div 8 of the 16-byte supported and allow bitmaps, mask
// 0x80 shr ((p-1) mod 8), the OBD standard's order; flag i (1..48) in byte (i-1) div 8 of the six
// flag bytes, mask 1 shl ((i-1) mod 8).
//
// Threads: the device state is decoded on the polling thread (or on the main thread while polling is
// stopped); the UI copies are written by the copies and by the user. The predicates read single bytes
// without a lock and tolerate a value from the previous step; the plain flags the polling step and
// the main thread share are atomics.

#include "Lib.BaseDevState.h"
#include "Lib.ModuleCommands.h"
#include "Lib.Rtl.h"
#include "Lib.Variables.h"
#include "Modules.Types.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// The allow and supported-PID links of one OBD reading.
class TOBDParamLink {
public:
    // Links Owner to the two bitmap bytes: registers it as their dependant (once each) and finds
    // the bit views "OBD_alw_<pid>" and "OBD_pid_<pid>" in them. EVariableError when a view is
    // missing or has another mask than the PID's.
    void Init(TVariable* Owner, TBoolByteVariable* AllowsVar, TBoolByteVariable* PIDsVar, TOBDPID Pid);
    // The PID's bit is set in both bytes.
    bool IsParamAvailable() const;

    TBoolByteVariable* FAllowsVar = nullptr;
    TBoolByteVariable* FPIDsVar = nullptr;
    TBoolByteVariable* FAllowsBit = nullptr;
    TBoolByteVariable* FPIDsBit = nullptr;
    std::uint8_t FMask = 0;
};

// A real OBD reading.
class TDoubleOBDVariable : public TDoubleVariable, public TOBDParamLink {
public:
    TDoubleOBDVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit, int DataLength)
        : TDoubleVariable(AOwner, Name, VarUnit, DataLength) {}
    static TDoubleOBDVariable* Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                      int DataLength);
    static TDoubleOBDVariable* CreateLocal(TVariableList* AOwner, const QString& Name, const QString& VarUnit,
                                           int DataLength);
    // A reading with a default value: reset to it, never written or stored.
    static TDoubleOBDVariable* CreateReadingWithDefault(TVariableList* AOwner, const QString& Name,
                                                        double DefaultValue, const QString& VarUnit,
                                                        int DataLength);
    void Init(TBoolByteVariable* AllowsVar, TBoolByteVariable* PIDsVar, TOBDPID Pid) {
        TOBDParamLink::Init(this, AllowsVar, PIDsVar, Pid);
    }
};

// A two-byte integer OBD reading.
class TWordOBDVariable : public TWordVariable, public TOBDParamLink {
public:
    TWordOBDVariable(TVariableList* AOwner, const QString& Name, const QString& VarUnit)
        : TWordVariable(AOwner, Name, VarUnit) {}
    static TWordOBDVariable* Create(TVariableList* AOwner, const QString& Name, const QString& VarUnit);
    void Init(TBoolByteVariable* AllowsVar, TBoolByteVariable* PIDsVar, TOBDPID Pid) {
        TOBDParamLink::Init(this, AllowsVar, PIDsVar, Pid);
    }
};

class TDevStateOBD;

// One freeze frame: twelve variables named prefix + suffix, in frame order.
class TOBDFreezeFrame : public QObject, public ITransferable {
public:
    TOBDFreezeFrame(TDevStateOBD* AOwner, const QString& APrefix);
    void AddVariables(TDataCommand* Command) override;

    TWordVariable* FErrorCode = nullptr;
    TByteVariable* FFuelSysStatB1 = nullptr;
    TByteVariable* FFuelSysStatB2 = nullptr;
    TDoubleVariable* FLoad = nullptr;
    TDoubleVariable* FCoolantTemp = nullptr;
    TDoubleVariable* FStFtB1 = nullptr;
    TDoubleVariable* FLtFtB1 = nullptr;
    TDoubleVariable* FStFtB2 = nullptr;
    TDoubleVariable* FLtFtB2 = nullptr;
    TDoubleVariable* FMAP = nullptr;
    TWordVariable* FRPM = nullptr;
    TDoubleVariable* FSpeed = nullptr;
};

using TOBDFlagBoolArray = std::array<TBoolByteVariable*, 49>;  // by TOBDFlag
using TOBDPIDBoolArray = std::array<TBoolByteVariable*, 129>;  // by TOBDPID
using TOBDBitmapArray = std::array<TBoolByteVariable*, 16>;
using TObdControllerPidsArray = std::array<std::array<TByteVariable*, 4>, 3>;
using TOBDAdaptValueTableArray = std::array<std::array<TShortIntVariable*, 5>, 5>;  // [Tb][RPM]

class TDevStateOBD : public TBaseDevState {
public:
    // Create through TBaseDevState::Create<TDevStateOBD>.
    TDevStateOBD(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TBaseDevState(AOwner, AParent, AManager, ALogic) {}

    void TranslateVariables() override;
    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    // Accepts the flag, PID and allow views, which have no fields.
    void ReportMissingBitField(TBoolVariable* BitVariable, TBoolVariable* ByteVariable) override;

    // --- queries on this state
    bool IsOBDFlagActive(TOBDFlag Flag) const;
    // The car's supported bit, not the allow bit.
    bool IsOBDPidActive(TOBDPID Pid) const;
    bool IsCANprotocol() const;
    static bool IsCANprotocol(std::uint8_t Protocol);
    // "[%.02X] " of OBDerrorProtocolCode.
    QString FormatErrorProtocolCode() const;

    // --- the connection state from the state bytes; "compatible" is the module's answer
    bool OBDSystemConnecting() const;
    bool OBDSystemConnectingWait() const;
    bool OBDSystemConnected(bool RequireCompatible) const;
    bool OBDSystemSyncingWithMaster() const;
    bool OBDSystemDisconnecting() const;
    bool OBDSystemDisconnected() const;
    bool OBDSystemDetectingWait() const;
    bool OBDSystemDetecting() const;
    bool OBDSystemDelayConnect() const;
    bool OBDSystemConnectingErrors() const;
    bool OBDSystemClearingErrors() const;
    bool OBDSystemReadingTroubleCodes() const;
    bool OBDSystemReadingPendingTroubleCodes() const;
    bool OBDSystemReadingFreezeFrame() const;
    TOBDConnectionStatus OBDSystemConnectionStatus() const;

    // The fuel-trim rule: (raw - 128) * 100 / 128, scaled by OBDCorrectionsType, inverted by the
    // option bit.
    void FuelTrimRawToValue(TVariable* Variable, std::span<std::uint8_t> RawData);

    // --- texts and colours of the variables ("-----": no value)
    // An OBD reading: "-----" unless OBD is connected and the reading available. EVariableError
    // for a variable of another kind.
    void OBDDoubleValueToString(TVariable* Variable, QString& Formatted);
    void OBDWordValueToString(TVariable* Variable, QString& Formatted);
    // STFT + LTFT of a bank: "-----" unless connected and both trims available.
    void RtFtB1ToString(TVariable* Variable, QString& Formatted);
    void RtFtB2ToString(TVariable* Variable, QString& Formatted);
    void ProtocolToString(TVariable* Variable, QString& Formatted);
    void ClearErrorsStateToString(TVariable* Variable, QString& Formatted);
    void ReadErrorsStateToString(TVariable* Variable, QString& Formatted);
    void FuelSystemStatusToString(TVariable* Variable, QString& Formatted);
    void FuelSystemStatusToColor(TVariable* Variable, TColor& Color);
    void AutoClearStateToString(TVariable* Variable, QString& Formatted);
    // The name of a protocol value: "Unknown", "ISO9141" .. "CAN_29_250k", "OBD protocol [n]".
    static QString ProtocolText(int Protocol);
    // The state whose trouble-code flags the texts follow (the UI state; this state by default).
    void SetTroubleCodeFlagsState(TDevStateOBD* Value) { FTroubleCodeFlagsState = Value; }

    // --- plain state of the trouble-code reading (set on the UI state)
    std::atomic<bool> FMemOBDClearRequired{false};
    std::atomic<bool> FInternalReadErrorsStarted{false};
    std::atomic<bool> FInternalReadErrorsFinished{false};
    std::atomic<bool> FInternalClearErrorsStarted{false};
    std::atomic<bool> FInternalClearErrorsFinished{false};
    std::atomic<TOBDErrorCodesAction> FLastErrorCodesAction{obdUI_ACTION_UNKNOWN};

    // --- ObdSession
    TBoolByteVariable* FOBDSessionBits = nullptr;
    TBoolByteVariable* FIsOBDSimCompiled = nullptr;

    // --- ObdConfig
    TByteVariable* FOBDProtocol_EE = nullptr;
    TBoolByteVariable* FOBDConfig_1_EE = nullptr;
    TBoolByteVariable* FOBDConfig_2_EE = nullptr;
    TByteVariable* FOBDAdaptType = nullptr;
    TDoubleVariable* FOBDAdaptStFtBase_EE = nullptr;
    TByteVariable* FOBDAdaptStFtRange_EE = nullptr;
    TDoubleVariable* FOBDAdaptLtFtBaseB1_EE = nullptr;
    TDoubleVariable* FOBDAdaptLtFtBaseB2_EE = nullptr;
    TByteVariable* FOBDAdaptLtFtRange_EE = nullptr;
    TByteVariable* FOBDAdaptMaxCorr_EE = nullptr;
    TWordVariable* FOBDAdaptMinRPM_EE = nullptr;
    TDoubleVariable* FOBDAdaptMinTRed_EE = nullptr;
    TByteVariable* FOBDAutoClearErrorsType = nullptr;
    std::array<TWordVariable*, 21> FOBDACEUserTable{};  // 1..20
    TByteVariable* FOBDAddrOfContrKWP = nullptr;
    TByteVariable* FOBDIdOfContrCAN11 = nullptr;
    TByteVariable* FOBDAddrIdOfContrCAN29 = nullptr;
    TByteVariable* FOBDAutoConnectType = nullptr;
    TByteVariable* FOBDCorrectionsType = nullptr;
    TByteVariable* FOBDAdaptRatio = nullptr;
    TByteVariable* FOBDAdaptFTSampleCount = nullptr;
    TByteVariable* FOBDAdaptMinTeng = nullptr;
    TByteVariable* FOBDACEsaveErrorsMaxClear = nullptr;
    TByteVariable* FOBDHybridIdleTimeout = nullptr;
    TByteVariable* FOBDTengMonitorThreshold = nullptr;
    TBoolByteVariable* FOBDConfig_3_EE = nullptr;
    // bits of OBDConfig_1_EE
    TBoolByteVariable* FOBDConfig_1_EE_isAdaptationEnabled = nullptr;
    TBoolByteVariable* FOBDConfig_1_EE_isCorrectionsInverted = nullptr;
    TBoolByteVariable* FOBDConfig_1_EE_isAdaptControlLtFt = nullptr;
    TBoolByteVariable* FOBDConfig_1_EE_isSlaveListenMode = nullptr;
    TBoolByteVariable* FOBDConfig_1_EE_isMasterBroadcast = nullptr;
    TBoolByteVariable* FOBDConfig_1_EE_isNotUseDivCorrs = nullptr;
    // bits of OBDConfig_2_EE
    TBoolByteVariable* FOBDConnectToSelectedEcu = nullptr;
    TBoolByteVariable* FOBDIgnitionAutoClear = nullptr;
    TBoolByteVariable* FOBDLimitedPendingAutoClear = nullptr;
    TBoolByteVariable* FOBDIgnitionWithoutCodesAutoClear = nullptr;
    TBoolByteVariable* FOBDEngineHybrid = nullptr;
    TBoolByteVariable* FOBDTengMonitor = nullptr;
    TBoolByteVariable* FOBDForceReadCodes = nullptr;
    TBoolByteVariable* FOBDWaitIfError = nullptr;

    // --- ObdAllows and ObdReadingsPids
    TOBDBitmapArray FOBDAllows{};  // OBDAllows01to08 .. OBDAllows79to80
    TOBDPIDBoolArray FOBDAllowVariable{};
    TOBDBitmapArray FOBDPIDs{};  // OBDPIDs01to08 .. OBDPIDs79to80
    TOBDPIDBoolArray FOBDPIDVariable{};

    // --- ObdReadingsStd
    TBoolByteVariable* FOBDReadingsBits = nullptr;
    TBoolByteVariable* FOBDBitsInfoToSoft = nullptr;
    std::array<TBoolByteVariable*, 6> FOBDFlags{};  // OBDFlags1 .. OBDFlags6
    TOBDFlagBoolArray FOBDFlagVariable{};
    TByteVariable* FOBDactionMain = nullptr;
    TByteVariable* FOBDactionDetect = nullptr;
    TByteVariable* FOBDactionConnecting = nullptr;
    TByteVariable* FOBDactionConnected = nullptr;
    TByteVariable* FOBDstateClearErrors = nullptr;
    TByteVariable* FOBDstateReadTroubleCodes = nullptr;
    TByteVariable* FOBDstateReadPendingTroubleCodes = nullptr;
    TByteVariable* FOBDstateReadFreezeFrame = nullptr;
    TDoubleOBDVariable* FOBDStFtB1 = nullptr;
    TDoubleOBDVariable* FOBDLtFtB1 = nullptr;
    TDoubleOBDVariable* FOBDStFtB2 = nullptr;
    TDoubleOBDVariable* FOBDLtFtB2 = nullptr;
    TWordOBDVariable* FOBDRPM = nullptr;
    TDoubleOBDVariable* FOBDSpeed = nullptr;
    TDoubleOBDVariable* FOBDLoad = nullptr;
    TDoubleOBDVariable* FOBDCoolantTemp = nullptr;
    TDoubleOBDVariable* FOBDMAP = nullptr;
    TDoubleOBDVariable* FOBDTimingAdvance = nullptr;
    TDoubleOBDVariable* FOBDIntakeAirTemp = nullptr;
    TDoubleOBDVariable* FOBDMAF = nullptr;
    TDoubleOBDVariable* FOBDAbslThrottlePos = nullptr;
    TDoubleOBDVariable* FOBDLambda1B1 = nullptr;
    TDoubleOBDVariable* FOBDLambda2B1 = nullptr;
    TDoubleOBDVariable* FOBDLambda1B2 = nullptr;
    TDoubleOBDVariable* FOBDLambda2B2 = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOCurrent1Ratio = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOCurrent1 = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOCurrent5Ratio = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOCurrent5 = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOVoltage1Ratio = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOVoltage1 = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOVoltage5Ratio = nullptr;
    TDoubleOBDVariable* FOBDLambdaUEGOVoltage5 = nullptr;
    TDoubleOBDVariable* FOBDFuelPressure = nullptr;
    TDoubleOBDVariable* FOBDFuelRailPressureDiesel = nullptr;  // "OBDFuelPressureDiesel"
    TByteVariable* FOBDFuelSystemStatusB1 = nullptr;
    TByteVariable* FOBDFuelSystemStatusB2 = nullptr;
    TByteVariable* FOBDnumberOfTroubleCodes = nullptr;
    TWordOBDVariable* FOBDDistanceTraveledWithMILon = nullptr;
    TDoubleOBDVariable* FOBDEthanolFuelPerc = nullptr;
    TDoubleOBDVariable* FOBDFuelLevelInput = nullptr;
    TDoubleVariable* FOBDdelayConnectCounter = nullptr;
    TByteVariable* FOBDactualProtocol = nullptr;
    TByteVariable* FOBDnrOfInitErrors = nullptr;
    TByteVariable* FOBDnrOfSendControlFrameErrors = nullptr;
    TByteVariable* FOBDnrOfRecvControlFrameErrors = nullptr;
    TByteVariable* FOBDerrorProtocolCode = nullptr;
    TBoolByteVariable* FOBDAutoClrErrsFlags = nullptr;
    TBoolByteVariable* FOBDAutoClrErrsFlags2 = nullptr;
    // bits of OBDReadingsBits
    TBoolByteVariable* FIsOBDSimActive = nullptr;
    TBoolByteVariable* FIsOBDTestPIDsInActive = nullptr;
    TBoolByteVariable* FIsODBDelayedClearCodes = nullptr;
    TBoolByteVariable* FIsOBDhighPressIgnored = nullptr;
    TBoolByteVariable* FIsOBDhybridActive = nullptr;
    TBoolByteVariable* FIsOBDTengOvertemperatureSygnalized = nullptr;
    TBoolByteVariable* FIsOBDhighPressNotCleared = nullptr;
    TBoolByteVariable* FIsOBDhighPressNotCalcedYet = nullptr;
    // bits of OBDBitsInfoToSoft
    TBoolByteVariable* FIsOBDPidsChanged = nullptr;
    TBoolByteVariable* FIsOBDAllowsChanged = nullptr;
    TBoolByteVariable* FIsObdDefaultValues = nullptr;
    TBoolByteVariable* FIsObdAdaptChanged = nullptr;
    TBoolByteVariable* FIsObdConfigChanged = nullptr;

    // --- ObdReadingsAutoClear
    TBoolByteVariable* FOBDAutoClrErrsFlags_Backup = nullptr;
    TBoolByteVariable* FOBDAutoClrErrsFlags2_Backup = nullptr;
    TByteVariable* FOBDAutoClearErrorsState = nullptr;
    TByteVariable* FOBDAutoClearErrorsCountERR = nullptr;
    TByteVariable* FOBDAutoClearErrorsCountOK = nullptr;
    std::array<TByteVariable*, 21> FOBDACEcntUserTable{};  // 1..20
    std::array<TByteVariable*, 11> FOBDACEcntSaveTable{};  // 1..10
    std::array<TWordVariable*, 11> FOBDACESaveTable{};     // 1..10
    TByteVariable* FOBDAutoClearErrorsIgnWithoutCodesCount = nullptr;

    // --- ObdCarInfo
    TByteVariable* FOBDnumberOfControllers = nullptr;
    TByteVariable* FOBDaddressOfController_ISO_KWP = nullptr;
    TIntVariable* FOBDidOfController_CAN = nullptr;
    TByteVariable* FOBDaddressID29bit_CAN = nullptr;
    TObdControllerPidsArray FOBDTEMPavailablePIDs_00{};
    std::array<TByteVariable*, 3> FOBDTEMPaddressOfControllers_ISO_KWP{};
    std::array<TIntVariable*, 4> FOBDTEMPidOfControllers_CAN{};  // the fourth slot stays empty
    TByteVariable* FOBDDesignRequirements = nullptr;             // "OBDversion"
    TByteVariable* FOBDaddressing = nullptr;
    TByteVariable* FOBDkw1 = nullptr;
    TByteVariable* FOBDkw2 = nullptr;

    // --- ObdDebugLiveCmdTable and ObdDebugOthers
    TByteVariable* FOBDstateReadLiveVar = nullptr;
    TByteVariable* FOBDliveCounter = nullptr;
    std::array<TByteVariable*, 36> FOBDLiveCommandTable{};  // 1..35; element 1 is the size
    std::array<TByteVariable*, 4> FOBDonBoardTestInfo{};    // 1..3
    TByteVariable* FOBDnumberOfSendingErrors = nullptr;
    TByteVariable* FOBDnumberOfTransmissionTimeout = nullptr;
    TByteVariable* FOBDnrOfLastSentMODE = nullptr;
    TByteVariable* FOBDnrOfLastSentPID = nullptr;
    std::array<TByteVariable*, 6> FOBDhelpVar{};   // 1..5
    std::array<TByteVariable*, 3> FOBDLiveLEDs{};  // 1..2

    // --- ObdErrors
    std::array<TWordVariable*, 7> FOBDRecordedErrors{};
    std::array<TWordVariable*, 7> FOBDPendingErrors{};
    std::array<TOBDFreezeFrame*, 1> FOBDFreezeFrameTable{};

    // --- ObdAdaptValues and ObdAdaptRanges
    TOBDAdaptValueTableArray FOBDAdaptTableB1{};
    TOBDAdaptValueTableArray FOBDAdaptTableB2{};
    std::array<TDoubleVariable*, 5> FOBDAdaptRangeRpm{};
    std::array<TDoubleVariable*, 5> FOBDAdaptRangeTb{};

protected:
    void DeclareBitFields(TBitFieldTable& Fields) override;

private:
    void CreateSession();
    void CreateConfig();
    void CreateBitmaps();
    void CreateReadingsStd();
    void CreateReadingsAutoClear();
    void CreateCarInfo();
    void CreateDebug();
    void CreateErrors();
    void CreateAdaptation();
    // A trim with the fuel-trim rule, re-decoded whenever the corrections settings change.
    void SetupFuelTrimVariable(TVariable* Trim);
    void SetReadingTexts();
    void RtFtToString(TVariable* StFt, TVariable* LtFt, TVariable* Variable, QString& Formatted);
    // PID 03 (fuel system status) both supported and allowed.
    bool FuelStatusAvailable() const;
    TDevStateOBD* FTroubleCodeFlagsState = this;

protected:
    std::uint8_t StateByte(TByteVariable* Variable) const;
};

class TUIStateOBD : public TDevStateOBD {
public:
    TUIStateOBD(QObject* AOwner, TGlobalDevState* AParent, IManager* AManager, ILogic* ALogic)
        : TDevStateOBD(AOwner, AParent, AManager, ALogic) {}

    void TranslateVariables() override;
    void InitializeVariables() override;
    void AfterVariablesCreated() override;
    void Merge(bool DevStateOnly) override;

    TDevStateOBD* DevState() const { return FDevState; }
    void SetDevState(TDevStateOBD* Value) { FDevState = Value; }

    // --- the main action status line and the connection status panel
    // By LocalOBDActionMainStatus; Text is produced only when wanted (with its side effects: a
    // detected protocol is taken over on the main thread, a finished disconnect may reconnect).
    void OBDActionMainChange(bool WantText, QString& Text, TColor& Color);
    QString OBDActionDetectChanged();
    QString OBDActionConnectingChanged();
    // By OBDConnectionStatus; also sets the panel's warning image, progress and visibility.
    void OBDConnectionStatusChanged(QString& Caption, QString& Text, TColor& ColorTo, TColor& Color);
    // The auto-clear indicator texts.
    QString ACEinfoNoticeText();
    QString ACEinfoNoteText();
    QString ACEinfoWarningText();
    QString ACEinfoErrorText();

    std::atomic<bool> FOBDProtocolDetectionStarted{false};
    std::atomic<bool> FOBDReconnect{false};
    std::atomic<bool> FOBDConnectSilent{false};
    // Installed by the application controller; called with the UI state as sender.
    std::function<void(QObject* Sender)> FOnOBDConnectInvokeLater;

    // --- local presentation variables
    TByteVariable* FOBDConnectionStatus = nullptr;
    TBoolByteVariable* FLocalOBDConnectionStatusWarnImg = nullptr;
    TBoolByteVariable* FLocalOBDConnectionStatusProgress = nullptr;
    TBoolByteVariable* FLocalOBDConnectionStatusVisible = nullptr;
    TByteVariable* FLocalOBDConnectionStatusText = nullptr;
    TByteVariable* FLocalOBDConnectionStatusCaption = nullptr;
    TByteVariable* FLocalOBDConnectionStatusColor = nullptr;
    TByteVariable* FLocalOBDConnectionStatusColorTo = nullptr;
    TByteVariable* FLocalOBDActionMainStatus = nullptr;
    TByteVariable* FLocalOBDFuelSystemStatusB1Color = nullptr;
    TByteVariable* FLocalOBDFuelSystemStatusB2Color = nullptr;
    TBoolByteVariable* FOBDUegoType = nullptr;
    TByteVariable* FOBDExtraLiveDataType = nullptr;
    TBoolByteVariable* FLocalOBDAutoClrErrsActive = nullptr;
    TBoolByteVariable* FOBDACEinfoInProgress = nullptr;
    TBoolByteVariable* FOBDACEinfoNotice = nullptr;
    TBoolByteVariable* FOBDACEinfoNote = nullptr;
    TBoolByteVariable* FOBDACEinfoWarning = nullptr;
    TBoolByteVariable* FOBDACEinfoError = nullptr;
    TBoolByteVariable* FOBDACEinfoCleared = nullptr;
    TDoubleOBDVariable* FLocalOBDUegoRatio1 = nullptr;
    TDoubleOBDVariable* FLocalOBDUegoRatio5 = nullptr;
    TByteVariable* FLocalOBDPidsCount01_20 = nullptr;
    TByteVariable* FLocalOBDPidsCount21_80 = nullptr;
    TBoolByteVariable* FLocalOBDCarInfoChanged = nullptr;
    TStringVariable* FLocalOBDSelectedAddrString = nullptr;
    TBoolByteVariable* FLocalInvalidOsaTable = nullptr;
    TBoolByteVariable* FLocalInvalidOsaMaxCorr = nullptr;
    TSingleVariable* FLocalOBDRtFtB1 = nullptr;
    TSingleVariable* FLocalOBDRtFtB2 = nullptr;
    TBoolByteVariable* FLocalOBDAceFlagsByte1 = nullptr;
    TBoolByteVariable* FLocalOBDAceFlagsByte2 = nullptr;
    // bit views of the two auto-clear flag bytes
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsInProgress = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsNoCodes = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsNoTables = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsIgnition = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsReadErr = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsClearErr = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsOK = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsLimited = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsFoundCodes = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsIgnNoCodesClear = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsSaveCodesLimit = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsSaveCodesCntLimit = nullptr;
    TBoolByteVariable* FOBDErrFlag_isOBDautoClrErrsNumOfCodesChanged = nullptr;

protected:
    void DeclareBitFields(TBitFieldTable& Fields) override;

private:
    void ActionMainStatusToString(TVariable* Variable, QString& Formatted);
    void ActionMainStatusToColor(TVariable* Variable, TColor& Color);
    void ConnectionStatusCaptionToString(TVariable* Variable, QString& Formatted);
    void ConnectionStatusTextToString(TVariable* Variable, QString& Formatted);
    void ConnectionStatusToColor(TVariable* Variable, TColor& Color);
    void ConnectionStatusToColorTo(TVariable* Variable, TColor& Color);
    void LocalFuelSystemStatusToColor(TVariable* Variable, TColor& Color);
    void ACEinfoToString(TVariable* Variable, QString& Formatted);
    void SetAutoClearFlagTexts();
    QString DelayCounterText();

    TDevStateOBD* FDevState = nullptr;
};
