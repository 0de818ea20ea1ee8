#pragma once
// The program's shared vocabulary: its exception family, the enumerations of the framework and
// the small value types that nearly every unit uses.

#include "Lib.Enum.h"
#include "Lib.Rtl.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// A broken internal contract. The message carries a marker: "$$$$  " (two blanks) before a plain
// message, "$$$$ " (one blank) before a formatted one.
class EProgrammingError : public Exception {
public:
    explicit EProgrammingError(const QString& Msg);
    EProgrammingError(const QString& Msg, std::initializer_list<TVarRec> Args);
    EProgrammingError(const QString& Msg, const TVarRecs& Args);
};

// The descendants only tell the source of the error.
class ECommandException : public EProgrammingError {
public:
    using EProgrammingError::EProgrammingError;
};
class EAutoSaveError : public EProgrammingError {
public:
    using EProgrammingError::EProgrammingError;
};
class EVariableError : public EProgrammingError {
public:
    using EProgrammingError::EProgrammingError;
};
class EViewChangingError : public EProgrammingError {
public:
    using EProgrammingError::EProgrammingError;
};
class EEventEngineProblem : public EProgrammingError {
public:
    using EProgrammingError::EProgrammingError;
};
class EDataException : public EProgrammingError {
public:
    using EProgrammingError::EProgrammingError;
};

// Carries a text on a list entry (the serial-port listing).
class TStringObject {
public:
    explicit TStringObject(const QString& AName) : Name(AName) {}
    QString Name;
};

using TCommandArray = std::vector<std::uint8_t>;  // one request frame
using TAnswerArray = std::vector<std::uint8_t>;   // one answer frame
using TBooleanArray = std::vector<bool>;
using TColorArray = std::vector<TColor>;
using TStringArray = std::vector<QString>;
using TIntegerArray = std::vector<std::int32_t>;
using TIntegerIndexArray = std::vector<std::int32_t>;
using TWordArray = std::vector<std::uint16_t>;

class QObject;
class QMenu;
class QAction;
// Delphi's TNotifyEvent.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMenuItemProcRef = std::function<void(QAction*)>;
// Delphi's TObjectProcedure and TGetBooleanEvent: parameterless procedure and Boolean query.
using TObjectProcedure = std::function<void()>;
using TGetBooleanEvent = std::function<bool()>;

ORVEX_ENUM(TInitErrorCode, iecUnknown, iecIntegrity, iecUnsupportedType, iecUnexpectedType,
           iecUnsupportedTarget, iecUnsupportedProduct, iecUnsupportedApplication);
ORVEX_ENUM(TRecVariablesType, UNKNOWN_VARIABLES, RECORDER_BUFFER_VARIABLES, RECORDER_ALL_VARIABLES);
ORVEX_ENUM(TUIFlag, uiDirect, uiOBD, uiEmul, uiAnalogOutput, uiDebugVarsEx, uiAnalogSens, uiDeviceUnlocked);
ORVEX_ENUM(TDataTransferOption, dtoSettings, dtoConfig, dtoModel, dtoMaps, dtoCorrsMaps, dtoCorrsMaps1,
           dtoCorrsMaps2, dtoCorrsMaps3, dtoCorrsMaps4, dtoCorrsMaps5, dtoCorrsMaps6, dtoCorrsMaps7,
           dtoCorrsMaps8, dtoCorrsMaps9, dtoCorrsMaps10, dtoCorrsMaps11, dtoCorrsMaps12, dtoConfigDI,
           dtoEngineManualDI, dtoEmul, dtoOBD);
ORVEX_ENUM(TBaudRateType, BR_UNKNOWN, BR_9600, BR_19200, BR_38400, BR_57600, BR_115200);
ORVEX_ENUM(TSetBaudRateAction, andClosePort, andReopenPort);
ORVEX_ENUM(TSetBaudRateUsage, useStandardRate, useTestFastRate);
ORVEX_ENUM(TProductInfoElement, piSoftVer, piFirmAppVer, piFirmBootVer, piFirmInfo, piFirmInfoExtd);
// One line of the product information (status page, settings-file header) and its colour.
struct TProductInfoRec {
    QString Text;
    TColor Color = clWindowText;
};
// By TProductInfoElement.
using TProductInfoArray = std::array<TProductInfoRec, 5>;
ORVEX_ENUM(TFileSortOrder, soUnsorted, soAscending, soDescending);
ORVEX_ENUM(TCorrType, ctPsys, ctTgas, ctRpms, ctPcol, ctTred, ctTeng, ctPsysInt, ctUniver1, ctUniver2);
ORVEX_ENUM(TCloseButtonType, cbtClose, cbtShowMap, cbtShowModel);
ORVEX_ENUM(TRecorderSyncParam, rspPageRecorder, rspCalibrationRecorder, rspVariables, rspVisible, rspPosition,
           rspMiddle, rspZoom);
ORVEX_ENUM(TLastChanceAction, lcaConnecting, lcaAppClosing, lcaSoftUpdate);
ORVEX_ENUM(TLinearChartVerticalType, lcvtRaising, lcvtFalling, lcvtOpen);
ORVEX_ENUM(TRealAnalogChartDisplayMode, dmDigitals, dmLabels);
ORVEX_ENUM(TEmulationValidResult, evrValid, evrUnknown0, evrUnsupportedType, evrUnavailable, evrInvalid);
ORVEX_ENUM(TStatusTextFlag, stOk, stError, stNewLine, stInfo, stBlankLine, stWarning);
ORVEX_ENUM(TWarningNotifyType, wntConstColor, wntBlink);
ORVEX_ENUM(TWarningBlinkState, wbsColor1, wbsColor2, wbsNotify);
ORVEX_ENUM(TMsgDefaultButton, mbDefButton1, mbDefButton2, mbDefButton3);

// One problem found while identifying the controller: the connect answer's bytes 3 to 6, the
// identity record's application and boot-loader type and target, what this program supports (as
// text) and the offending value (as a decimal number).
struct TInitErrorFrame {
    QString Port;  // the communicator's device name
    TInitErrorCode Code = iecUnknown;
    bool IsIntegrityError = false;
    std::uint8_t FirmwareType = 0;
    std::uint8_t FirmwareTarget = 0;
    std::uint8_t FirmwareTypeRepeted = 0;
    std::uint8_t FirmwareTargetRepeted = 0;
    std::uint8_t FirmwareAppTypeInfo = 0;
    std::uint8_t FirmwareAppTargetInfo = 0;
    std::uint8_t FirmwareBootTypeInfo = 0;
    std::uint8_t FirmwareBootTargetInfo = 0;
    QString SoftwareString;
    QString FirmwareString;
};

using TUIFlags = std::array<bool, TEnumTraits<TUIFlag>::Count>;
using TDataTransferOptions = TSet<TDataTransferOption>;
using TRecorderSyncParams = TSet<TRecorderSyncParam>;
using TStatusTextFlags = TSet<TStatusTextFlag>;

// The recorder's channel layout: entry k names the variable shown on channel k + 1.
using TOrderArray = std::array<QString, 16>;
// One colour per recorder channel.
using TRecorderColorArray = std::array<TColor, 16>;

// The state one recorder view hands to the others.
struct TRecorderSyncData {
    QObject* Sender = nullptr;
    TOrderArray Order;
    std::array<bool, 16> Visible{};
    TRecorderSyncParams Params;
    std::int32_t Position = 0;
};
