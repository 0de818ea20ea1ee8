#pragma once
// The OBD module ("OBD"): the program module of the controller's OBD firmware block, a child of the
// main module. It owns the OBD states, registers the OBD commands (codes 160 to 173), reads
// everything after a connect and runs one polling step per cycle: live data, auto-clear state, debug
// data, the controller's change notices, the automatic reading of trouble codes and the report texts.
//
//   160 Session             161 DoAction (action byte), and with the constant byte 16/17/18 the car
//   162 ReadingsStd              information and the two debug sections
//   163 ReadingsPids        164 ReadingsAutoClear        165/166 Config     167/168 Allows
//   169 ErrorsTables        170/171 OsaTablesB1 (bank byte 0), OsaTablesB2 (bank byte 1)
//   172/173 OsaRanges
//
// Threads: TimerThreadWorkStep runs on the polling thread inside the manager section; the steps
// after a connect and the user's actions on the main thread while polling is stopped. The report
// texts are built on the polling thread and read by the pages under a small lock of their own.

#include "Lib.BaseModule.h"
#include "Modules.OBD.Data.h"
#include "Modules.Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

class TModuleOBD : public TBaseModule {
public:
    // Create through TBaseModule::Create<TModuleOBD>.
    TModuleOBD(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
               TBaseProtocol* AProtocol, const QString& AName);

    // --- TBaseModule steps
    void AddRecorderVariables(TVariableRecList* RecList) override;
    void CopyExtraFromDevState() override;
    void SetStandardSettings(const TSectionNames& Sections) override;
    void SetNeutralModuleState() override;
    void WriteAllParameters(const TDataTransferOptions& DataOptions) override;
    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;
    void GetAllParameters() override;
    void GetParametersDependingOnThreadOpts() override;
    void TimerThreadWorkStep() override;

    // --- groups of commands; each stops at its first failure
    bool GetAllReadings();
    bool ReadAllConfigs();
    bool WriteAllConfigs();
    // Ranges, then bank 2 and bank 1; a disabled command counts as done.
    bool ReadAllOsa();
    // Ranges, then bank 1 and bank 2; a disabled command counts as done.
    bool WriteAllOsa();

    // Asked by the controller's main timer; consumes the request raised after reading everything.
    bool ShouldPerformSoftAutoConnect();

    // --- trouble codes and freeze frame
    // Starts one of the actions doACT_OBD_CLEAR_ERRORS .. doACT_OBD_READ_ALL_ERRORS (any other is
    // an EProgrammingError); a busy controller gets one more try after 600 ms. Main thread.
    bool StartReadingOrClearingErrors(TObdDoAction Action);
    // The reports: a date line, then what the state bytes and tables of the UI state tell.
    static void DisplayCurrentDate(QStringList& Lines);
    void DisplayOBDTroubleCodesTable(QStringList& Lines);
    void DisplayOBDFreezeFrameTable(QStringList& Lines);
    void DisplayOBDClearErrorsInfo(QStringList& TroubleCodesLines, QStringList& FreezeFrameLines);

    // --- the car's controllers and PIDs (UI state)
    static int CalculateNumberOfPIDsOrAllows(std::span<const std::uint8_t> Bytes);
    // 0x7E0 + Number for 0..7, else 0.
    static int ConvertNumberToCANid(int Number);
    // 0..7 for the reply identifiers 0x7E8..0x7EF; EProgrammingError "Unhandled CAN 11 id [%d]".
    static int ConvertCANidToNumber(int Identifier);
    QString GetConnectedOBDAddres();
    QString GetTempOBDAddres(int I);
    QString GetTempPidsCount(int I);
    QString FormatOBDType();
    QString FormatOBDAddressing();
    // Which detected controller is the connected one; -1 for none.
    int GetConnectedControllerIdx();
    // The setting that chooses a controller under the actual protocol, and detected controller
    // Idx's value for it; nullptr and 255 without a protocol group.
    int GetCanIdOrAddrForConfig(int Idx, TByteVariable*& Setting);
    // Makes the controller connect only to detected controller Idx; the write is the caller's.
    void SetConnectOnlyToSelected(int Idx);
    QString GetConnectOnlyToSelectedAddressString();
    static bool CheckPids0108ForTrims(std::uint8_t Byte);
    bool IsTrimsAvailable();
    bool GetTempIsTrimsAvailable(int I);
    bool TwoBanksPresent();
    bool ObdConnectedAndTwoBanksPresent();
    // The car's wide-band sensors (current type: PID 34 or 38; voltage type: PID 24 or 28).
    bool CheckPidsForUegoCurrent() const;
    bool CheckPidsForUegoVoltage() const;
    // The two local wide-band readings follow the sensor type in OBDUegoType.
    void RefreshLocalUegoVariables();
    bool CanUseRpmToDetermineDivider(bool bRequireOnline);

    // --- auto-clear
    bool ValidateOBDAutoClearType(TVariable* Variable, QString& OldValue, QString& NewValue,
                                  QString& AvailableFrom);
    bool ValidateOBDAutoClearIgnition(TVariable* Variable, QString& OldValue, QString& NewValue,
                                      QString& AvailableFrom);
    int GetACECodesCount();
    bool ACEClearedAnySelectedCode();
    bool ACEClearedAnySavedCode();
    // Names of OBDAutoConnectType and OBDAutoClearErrorsType values (untranslated; empty outside).
    static QString AutoConnectTypeName(int Value);
    static QString AutoClearTypeName(int Value);

    // --- OSA adaptation (UI state)
    // The shown names of TOBDAdaptType values (untranslated; empty outside).
    static QString AdaptTypeName(int Value);
    // The value validator of OBDAdaptType: RTFT control needs module version 4, and a
    // direct-injection engine cannot use the two table types.
    bool ValidateOBDAdaptType(TVariable* Variable, QString& OldValue, QString& NewValue,
                              QString& AvailableFrom);
    bool IsOsaControlStft();
    bool IsOsaControlRtft();
    bool IsOsaMinTengActive();

    // --- the debug report (main thread, from the UI state)
    void PrepareFullDebugInfo();
    void PrepareFullDebugInfo(const QDateTime& Now);
    // The two bitmap lines of PIDs FromPid..ToPid (32 of them) and their table.
    void DecodePIDsAndAllows(int FromPid, int ToPid, QStringList& List);
    // The table alone: one row per PID with its supported and allowed marks.
    void DecodePIDsAndAllows(int FromPid, int ToPid, std::span<const std::uint8_t> Pids,
                             std::span<const std::uint8_t> Allows, QStringList& List);
    const QStringList& OBDInfoStringList() const { return FOBDInfoStringList; }

    // --- the reports as single texts, refreshed at the end of every polling step
    QString OBDTroubleCodesText() const;
    QString OBDFreezeFrameText() const;
    // Set by the pages: the reports are rebuilt in the next step.
    void SetRefreshMemosRequired() { FRefreshMemosRequired.store(true); }

    TDevStateOBD* DevState() const { return FDevState; }
    TUIStateOBD* UIState() const { return FUIState; }

    // Tells the data recorder to refresh its channels (a resumed or broken OBD connection);
    // installed by the start-up.
    std::function<void()> FOnDataRecorderRefreshRequired;

    ORVEX_COMMAND_FIELD(FGetSession, TGetCommand);
    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TObdDoAction>);
    ORVEX_COMMAND_FIELD(FGetDoAction_GetCarFullInfo, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_GetDebugLiveCmdTable, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetDoAction_GetDebugOthers, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsStd, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsPids, TGetCommand);
    ORVEX_COMMAND_FIELD(FGetReadingsAutoClear, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteConfig, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteAllows, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FGetErrorsTables, TGetCommand);
    ORVEX_COMMAND_FIELD(FReadWriteOsaTablesB1, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteOsaTablesB2, TReadWriteCommand);
    ORVEX_COMMAND_FIELD(FReadWriteOsaRanges, TReadWriteCommand);

    std::array<TGetCommand*, 3> FReadingsCommands{};      // ReadingsStd, ReadingsPids, ReadingsAutoClear
    std::array<TReadWriteCommand*, 2> FConfigCommands{};  // Config, Allows

private:
    void RegisterCommands();
    void InstallVariableHooks();
    bool DecodeDetectProtocolAction(TObdDoAction Action, TAnswerArray& Answer, int Len, int& J);
    bool ModuleVersionAtLeast(double Version);
    bool OptionSet(TTimerThreadOption Option);
    void RecorderRefreshRequired();
    void ResetACEIndicators();
    void UpdateReportLists();

    void UpdateLocalPidsCounts();
    void CopyUegoVariable(TDoubleOBDVariable* Source, TDoubleOBDVariable* Target, TOBDPID Pid);
    void SelectedAddrToString(TVariable* Variable, QString& Formatted);
    void UpdateACEIndicatorTimersAndFlags();
    bool ModuleVersionBelow(double Version);

    // --- OSA adaptation
    void SetStandardOsaRanges();
    void ClearInvalidOsaTablesAfterAutoSave(QObject* Sender);
    void ValidateOsaTablesMaxCorr(QObject* Sender);

    TDevStateOBD* FDevState = nullptr;
    TUIStateOBD* FUIState = nullptr;

    // Auto-clear indicator timers (tick counts, 0 = never set); polling thread.
    std::uint32_t FACEtimerInProgress = 0;
    std::uint32_t FACEtimerNotice = 0;
    std::uint32_t FACEtimerNote = 0;
    std::uint32_t FACEtimerWarning = 0;
    std::uint32_t FACEtimerCleared = 0;
    std::uint32_t FACEtimerError = 0;

    std::atomic<bool> FShouldCheckUEGO{false};
    std::atomic<bool> FOBDAutoDetectedUego{false};
    std::atomic<bool> FShouldAutoConnectToOBD{false};
    std::atomic<bool> FRefreshMemosRequired{false};
    // 64-bit ticks: the 3 s spacing of the automatic reads survives a 32-bit tick wrap.
    std::uint64_t FNextAutoReadErrors = 0;

    QStringList FOBDInfoStringList;        // main thread
    QStringList FOBDTroubleCodesTextList;  // polling thread
    QStringList FOBDFreezeFrameTextList;   // polling thread
    mutable std::mutex FTextsLock;         // leaf lock over the two texts
    QString FOBDTroubleCodesText;
    QString FOBDFreezeFrameText;
};
