#pragma once
// Controller commands. One command is one request-answer exchange with one firmware module of the
// controller, sent through that module's protocol:
//   request  0x77, n, code, constant parameters, data..., CRC high, CRC low
//   answer   0x66, L, code, echoed constant parameters, data..., CRC high, CRC low
// A data command lists its variables by the firmware version from which they are in the frame, so
// one declaration serves every firmware version: a read decodes the answer into the device state and
// copies the command's sections on to the UI state; a write copies them from the UI state into the
// device state, encodes them and checks the controller's status byte (0xA5 accepted, 0xA6 accepted
// and to be read back). Events around every step let modules build unusual frames.
//
// Commands run on the polling thread inside the manager section, or on the main thread while the
// polling thread is stopped; a command has no lock of its own. Decoding and encoding hold the
// variables section; the last frames are kept under a small lock of their own so a diagnostics page
// may read them from the main thread at any time.

#include "App.DataConfig.h"
#include "Lib.Enum.h"
#include "Lib.Interfaces.h"
#include "Lib.Protocols.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <mutex>
#include <type_traits>
#include <vector>

ORVEX_ENUM(TCommandType, ctRead, ctWrite, ctAction, ctWriteOnly);

class TModuleCommand;
class TDataCommand;
class TReadWriteCommand;

// The controller accepts a write with 0xA5; with 0xA6 it accepted and changed values itself.
inline constexpr std::uint8_t KWriteAccepted = 0xA5;
inline constexpr std::uint8_t KWriteAcceptedReadBack = 0xA6;
// The length byte of a frame covers the whole frame.
inline constexpr int KMaxFrameLength = 255;

using TCommandNotifyEvent = std::function<void(const TCommandArray& Command, TModuleCommand* Sender)>;
using TBeforeCommandEvent = std::function<void(TModuleCommand* Sender, bool& CanExecute)>;
// J is the next write position in the frame.
using TCommandPrepareEvent = std::function<void(TCommandArray& Command, int& J)>;
// Len is the answer's length, J the next read position.
using TCommandDecodeEvent = std::function<bool(TAnswerArray& Answer, int Len, int& J)>;
using TCommandAfterDecodeEvent = std::function<void(TAnswerArray& Answer, int Len, int& J)>;
using TCommandEvent = std::function<void(TModuleCommand* Sender)>;
using TSessionErrorEvent = std::function<void(const QString& Msg)>;
using TReadWriteEvent = std::function<void(TReadWriteCommand* Sender)>;

inline constexpr const char* IID_ITransferable = "{B0BED264-3BEC-4D66-BC9E-2ED9788D7816}";

// An object whose variables can be added to a data command (map points, correction points).
class ITransferable {
public:
    virtual ~ITransferable() = default;
    virtual void AddVariables(TDataCommand* Command) = 0;
};

// The base of every command. The QObject parent (the module) owns it; its objectName is the
// command's name.
class TModuleCommand : public QObject {
public:
    ~TModuleCommand() override;

    // --- virtual operations
    // CheckCanExecute(False), then OnBeforeCommand may change the verdict.
    virtual bool BeforeCommand();
    // OnAfterCommand, then the pair's internal step.
    virtual void AfterCommand();
    virtual QString DebugString() = 0;
    virtual QString DebugStringCSV() = 0;

    // --- other operations
    TModuleCommand* CommandMinimumVersion(std::uint8_t Version);
    // The module's firmware version is at least MinVer.
    bool CheckModuleVersion(std::uint8_t MinVer) const;
    // False for an incompatible module; otherwise true when the firmware knows the command and it
    // is enabled, else bReturnTrueIfDisabled.
    bool CheckCanExecute(bool bReturnTrueIfDisabled) const;
    // "[module] command: Msg" to OnRegisterError, when set.
    void RegisterSessionError(const QString& Msg) const;

    // --- properties
    QString Name() const { return objectName(); }
    IBaseModule* OwnerModule() const { return FOwnerModule; }
    ILogic* Logic() const { return FLogic; }
    void SetLogic(ILogic* Value) { FLogic = Value; }
    TCommandType CommandType() const { return FCommandType; }
    std::uint8_t CommandCode() const { return FCommandCode; }
    // The module's protocol; nullptr without a module.
    TBaseProtocol* Protocol() const;
    std::uint8_t MinimumVersion() const { return FMinimumVersion.load(); }
    void SetMinimumVersion(std::uint8_t Value) { FMinimumVersion.store(Value); }
    // Modules switch commands on and off after a connect, while the polling thread may run.
    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool Value) { FEnabled.store(Value); }
    // Copies of the last frames exchanged (the request with its CRC).
    TAnswerArray LastAnswer() const;
    TCommandArray LastCommand() const;

    // --- events, each called only when set
    TCommandNotifyEvent FOnBeforeActualReadWrite;
    TBeforeCommandEvent FOnBeforeCommand;
    TCommandPrepareEvent FOnBeforePrepare;
    TCommandPrepareEvent FOnPrepare;
    TCommandPrepareEvent FOnAfterPrepare;
    TCommandDecodeEvent FOnBeforeDecode;
    TCommandDecodeEvent FOnDecode;
    TCommandAfterDecodeEvent FOnAfterDecode;
    TCommandEvent FOnAfterCommand;
    TSessionErrorEvent FOnRegisterError;

protected:
    // The module is the QObject parent when it is a QObject.
    TModuleCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode, TCommandType AType);

    // The module's firmware version as a byte (0 without a module).
    std::uint8_t ModuleVersion() const;
    // The protocol, or ECommandException when the command has none.
    TBaseProtocol* RequireProtocol() const;
    // BeforeCommand with any exception counted as a refusal.
    bool SafeBeforeCommand();
    // AfterCommand with any exception swallowed.
    void SafeAfterCommand();
    // Raises ECommandException for a frame whose length byte could not hold its length; nothing
    // is sent then.
    void CheckFrameLength(const TCommandArray& Command) const;
    // OnBeforeActualReadWrite, the exchange through the protocol, the last frames. False when the
    // exchange failed (the protocol has reported it).
    bool TransferFrame(TCommandArray& Command, TAnswerArray& Answer);

    TCommandType FCommandType;

private:
    friend class TReadWriteCommand;

    IBaseModule* FOwnerModule;
    ILogic* FLogic = nullptr;
    std::atomic<std::uint8_t> FMinimumVersion{1};
    std::atomic<bool> FEnabled{true};
    std::uint8_t FCommandCode;
    TCommandEvent FInternalAfterExecute;
    mutable std::mutex FLastFramesLock;
    TAnswerArray FLastAnswer;
    TCommandArray FLastCommand;
};

// A command whose frame carries variables.
class TDataCommand : public TModuleCommand {
public:
    QString DebugString() override { return {}; }
    QString DebugStringCSV() override { return {}; }

    // --- virtual operations
    virtual void BeforePrepare(TCommandArray& Command, int& J);
    virtual void Prepare(TCommandArray& Command, int& J);
    virtual void AfterPrepare(TCommandArray& Command, int& J);
    // The handler's result is not used.
    virtual void BeforeDecode(TAnswerArray& Answer, int Len, int& J);
    virtual bool Decode(TAnswerArray& Answer, int Len, int& J);
    virtual void AfterDecode(TAnswerArray& Answer, int Len, int& J);
    // Files Variable under FromVer. Raises ECommandException for nullptr and for a variable of an
    // unknown or the local section.
    virtual void AddVariableFromVersion(TVariable* Variable, std::uint8_t FromVer);

    // --- declaring
    // The version under which AddVariable files the next variables.
    TDataCommand* FromVersion(std::uint8_t Ver);
    TDataCommand* AddVariable(TVariable* Variable);
    TDataCommand* AddTransferable(ITransferable* Data);
    // The section's variables in list order, each from its own MinimumVersion; local variables and
    // bit views are left out.
    TDataCommand* AddVariablesFromSection(TVariableList* Variables, TSectionName Section);
    // AddVariable for Count elements of Arr from StartIndex; Count -1 takes every element from
    // StartIndex on. A range outside Arr raises ECommandException.
    template <typename TArray>
    TDataCommand* AddVariableRange(const TArray& Arr, int StartIndex = 0, int Count = -1) {
        static_assert(std::is_convertible_v<decltype(*std::begin(Arr)), TVariable*>,
                      "AddVariableRange takes an array of variables");
        const int size = static_cast<int>(std::size(Arr));
        CheckRange(size, StartIndex, Count);
        auto it = std::begin(Arr);
        std::advance(it, StartIndex);
        for (int i = 0; i < Count; ++i, ++it) {
            AddVariable(*it);
        }
        return this;
    }
    void SetConstPrepareParameters(const std::vector<std::uint8_t>& AData) { FConstBeforeParameters = AData; }
    const std::vector<std::uint8_t>& ConstBeforeParameters() const { return FConstBeforeParameters; }

    // --- queries
    // A variable with the same Name is filed under some version.
    bool HasVariable(TVariable* Variable) const;
    TModuleVersionArray KeysSorted() const;
    // By ascending version, then in order of addition.
    TVariables VariablesSorted() const;
    int VariableCount() const;
    const TSectionNames& Sections() const { return FSections; }

    // Runs the command. A refusal (disabled, unknown to the firmware, stopped by OnBeforeCommand)
    // counts as done with bReturnTrueIfDisabled, except that an incompatible module always fails.
    bool Execute(bool bReturnTrueIfDisabled = false);

protected:
    using TModuleCommand::TModuleCommand;
    // Data bytes filed under the versions up to ForVersion.
    int DataBytesUpTo(std::uint8_t ForVersion) const;

    std::uint8_t FCurrendBuildingVersion = 1;
    TSectionNames FSections;
    std::map<std::uint8_t, TVariables> FVariables;  // the variables are not owned
    std::vector<std::uint8_t> FConstBeforeParameters;

private:
    void CheckRange(int Size, int StartIndex, int& Count) const;
    bool ExchangeAndDecode();
};

// Reads the command's variables from the controller into the device state.
class TReadCommand : public TDataCommand {
public:
    TReadCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode);

    // Copies the command's sections from the device state to the UI state first.
    void AfterCommand() override;
    // A short answer is a session error and decodes nothing; variables whose bytes would reach
    // into the CRC keep their values (an older firmware's answer).
    bool Decode(TAnswerArray& Answer, int Len, int& J) override;

    // 5 + constant parameters + the data bytes of every version up to ForVersion. Raises
    // ECommandException for a command without variables.
    int GetMinimumAnswerLength(std::uint8_t ForVersion) const;
};

// A read of values that are never written: refuses parameters.
class TGetCommand : public TReadCommand {
public:
    using TReadCommand::TReadCommand;
    void AddVariableFromVersion(TVariable* Variable, std::uint8_t FromVer) override;
};

// Writes the command's parameters to the controller.
class TWriteCommand : public TDataCommand {
public:
    // AType is ctWrite for the write of a read-write pair, ctWriteOnly otherwise.
    TWriteCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode, TCommandType AType);

    // When the command may run, the command's sections are copied from the UI state into the
    // device state, so the frame carries what the user sees.
    bool BeforeCommand() override;
    // Fills the frame with the variables the connected firmware knows. Raises ECommandException
    // "No variable added to %s" for a frame shorter than 7 bytes.
    void Prepare(TCommandArray& Command, int& J) override;
    // The status byte: 0xA5 accepted, 0xA6 accepted and SyncRequired set; any other status is a
    // refused write, reported as a session error.
    bool Decode(TAnswerArray& Answer, int Len, int& J) override;
    void AddVariableFromVersion(TVariable* Variable, std::uint8_t FromVer) override;

    // 5 + constant parameters + the data bytes of every version up to ForVersion.
    int GetCommandLength(std::uint8_t ForVersion) const;
    // The controller asked for a read-back; cleared by the next read of the pair.
    bool SyncRequired() const { return FSyncRequired.load(); }
    void SetSyncRequired(bool Value) { FSyncRequired.store(Value); }

private:
    std::atomic<bool> FSyncRequired{false};
};

// A read command and a write command of the same variables. The QObject parent (the module) owns
// the pair; the two commands are the module's components too.
class TReadWriteCommand : public QObject {
public:
    // Named "ReadWrite" + AName, with the read command "Read" + AName and the write command
    // "Write" + AName.
    TReadWriteCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ReadCode,
                      std::uint8_t WriteCode);

    // Executes the read command, then clears the write command's SyncRequired whatever the result.
    bool Read(bool bReturnTrueIfDisabled = false);
    // After a successful write: OnSendWrite, then the read-back when the controller asked for it.
    bool Write(bool bReturnTrueIfDisabled = false);

    // Applied to the read command, then to the write command.
    TReadWriteCommand* FromVersion(std::uint8_t Ver);
    TReadWriteCommand* AddVariable(TVariable* Variable);
    TReadWriteCommand* AddTransferable(ITransferable* Data);
    TReadWriteCommand* AddVariablesFromSection(TVariableList* Variables, TSectionName Section);
    void SetConstPrepareParameters(const std::vector<std::uint8_t>& AData);
    TReadWriteCommand* CommandMinimumVersion(std::uint8_t Version);
    void SetEnabled(bool Value);
    bool Enabled() const;

    QString Name() const { return objectName(); }
    TReadCommand* ReadCommand() const { return FReadCommand; }
    TWriteCommand* WriteCommand() const { return FWriteCommand; }
    TCommandArray LastWriteCommand() const { return FWriteCommand->LastCommand(); }
    TAnswerArray LastWriteAnswer() const { return FWriteCommand->LastAnswer(); }
    TCommandArray LastReadCommand() const { return FReadCommand->LastCommand(); }
    TAnswerArray LastReadAnswer() const { return FReadCommand->LastAnswer(); }

    TReadWriteEvent FOnSendRead;
    TReadWriteEvent FOnSendWrite;

private:
    void AfterRead(TModuleCommand* Sender);
    void AfterWrite(TModuleCommand* Sender);

    TReadCommand* FReadCommand;
    TWriteCommand* FWriteCommand;
};

// A frame of free bytes after the command code.
class TCustomCommand : public TModuleCommand {
public:
    TCustomCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode);

    QString DebugString() override { return {}; }
    QString DebugStringCSV() override { return {}; }

    bool Execute();
    bool Execute(const std::vector<std::uint8_t>& AData);
    bool Execute(const std::vector<std::uint8_t>& AData, std::uint8_t ADataLen);
    bool ExecuteWithAnswer(TAnswerArray& ResponseToCaller);
    bool ExecuteWithAnswer(const std::vector<std::uint8_t>& AData, TAnswerArray& ResponseToCaller);
    // Sends the first ADataLen bytes of AData. Raises ECommandException when ADataLen exceeds
    // AData, and when data is combined with an OnPrepare handler. OnDecode may look at the answer;
    // its result is ignored.
    bool ExecuteWithAnswer(const std::vector<std::uint8_t>& AData, std::uint8_t ADataLen,
                           TAnswerArray& ResponseToCaller);

private:
    bool Run(const std::vector<std::uint8_t>& AData, std::size_t ADataLen, TAnswerArray& ResponseToCaller);
};

// --- action commands: one command code, the action as the first parameter byte

template <typename T>
using TPreapreAction = std::function<void(T ActCode, TCommandArray& Command, int& J)>;
template <typename T>
using TDecodeAction = std::function<bool(T ActCode, TAnswerArray& Answer, int Len, int& J)>;

template <typename T>
struct TActionInfo {
    TPreapreAction<T> OnPrepare;
    TDecodeAction<T> OnDecode;
    bool SimpleResult = false;
    std::uint8_t SimpleResultConst = 0;
};

// The non-generic half of the action command: the frame and the echo check.
class TActionCommandBase : public TModuleCommand {
public:
    QString DebugString() override { return {}; }
    QString DebugStringCSV() override { return {}; }

protected:
    TActionCommandBase(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode)
        : TModuleCommand(AModule, AName, ACommandCode, ctAction) {}

    using TPrepare = std::function<void(TCommandArray& Command, int& J)>;
    using TDecode = std::function<bool(TAnswerArray& Answer, int Len, int& J)>;
    // Steps 1 to 9 of an action for the action byte Action, whose name the echo error shows.
    bool ExecuteAction(std::uint8_t Action, const QString& ActionName, const std::vector<std::uint8_t>& AData,
                       std::size_t ADataLen, const TPrepare& OnPrepare, const TDecode& OnDecode,
                       TAnswerArray& ResponseToCaller);
    void RaiseDuplicateAction(const QString& ActionName) const;
    void RaiseNoHandlers(const QString& ActionName) const;
};

// The action command of a module whose actions are the enumeration T. A disabled command, or one
// the firmware does not know, simply fails.
template <typename T>
class TModuleActionCommand : public TActionCommandBase {
public:
    TModuleActionCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode)
        : TActionCommandBase(AModule, AName, ACommandCode) {}

    static std::uint8_t CodeAsByte(T Code) { return static_cast<std::uint8_t>(Code); }
    static T ByteAsCode(std::uint8_t AByte) { return static_cast<T>(AByte); }

    bool Execute(T Param) {
        TAnswerArray answer;
        return ExecuteWithAnswer(Param, {}, 0, answer);
    }
    bool Execute(T Param, const std::vector<std::uint8_t>& AData) {
        TAnswerArray answer;
        return ExecuteWithAnswer(Param, AData, answer);
    }
    bool Execute(T Param, const std::vector<std::uint8_t>& AData, std::uint8_t ADataLen) {
        TAnswerArray answer;
        return ExecuteWithAnswer(Param, AData, ADataLen, answer);
    }
    bool ExecuteWithAnswer(T Param, TAnswerArray& ResponseToCaller) {
        return ExecuteWithAnswer(Param, {}, 0, ResponseToCaller);
    }
    bool ExecuteWithAnswer(T Param, const std::vector<std::uint8_t>& AData, TAnswerArray& ResponseToCaller) {
        return Run(Param, AData, AData.size(), ResponseToCaller);
    }
    // Sends the action byte and the first ADataLen bytes of AData, or what the action's OnPrepare
    // writes; the answer must echo the action byte. ECommandException when ADataLen exceeds AData
    // or data is combined with an OnPrepare handler.
    bool ExecuteWithAnswer(T Param, const std::vector<std::uint8_t>& AData, std::uint8_t ADataLen,
                           TAnswerArray& ResponseToCaller) {
        return Run(Param, AData, ADataLen, ResponseToCaller);
    }

    void AddSimpleResultAction(T Code, std::uint8_t Result) {
        AddCustomActionWithSimpleResult(Code, nullptr, Result);
    }
    void AddSimpleResultActions(std::initializer_list<T> Codes, std::uint8_t Result) {
        for (T code : Codes) {
            AddSimpleResultAction(code, Result);
        }
    }
    // At least one handler must be set (ECommandException otherwise).
    void AddCustomAction(T Code, const TPreapreAction<T>& OnPrepareEvt, const TDecodeAction<T>& OnDecodeEvt) {
        if (!OnPrepareEvt && !OnDecodeEvt) {
            RaiseNoHandlers(EnumName(Code));
        }
        AddAction(Code, TActionInfo<T>{OnPrepareEvt, OnDecodeEvt, false, 0});
    }
    void AddCustomActions(std::initializer_list<T> Codes, const TPreapreAction<T>& OnPrepareEvt,
                          const TDecodeAction<T>& OnDecodeEvt) {
        for (T code : Codes) {
            AddCustomAction(code, OnPrepareEvt, OnDecodeEvt);
        }
    }
    void AddCustomActionWithSimpleResult(T Code, const TPreapreAction<T>& OnPrepareEvt, std::uint8_t Result) {
        TDecodeAction<T> decode = [this](T ActCode, TAnswerArray& Answer, int Len, int& J) {
            return CheckResultDecode(ActCode, Answer, Len, J);
        };
        AddAction(Code, TActionInfo<T>{OnPrepareEvt, decode, true, Result});
    }

    // A simple-result answer is exactly 7 bytes and its byte J the expected result.
    bool CheckResultDecode(T ActCode, TAnswerArray& Answer, int Len, int& J) {
        if (Len != 7) {
            return false;
        }
        auto it = FActions.find(ActCode);
        const bool ok = it != FActions.end() && J >= 0 && J < Len &&
                        Answer[static_cast<std::size_t>(J)] == it->second.SimpleResultConst;
        ++J;
        return ok;
    }

    const std::map<T, TActionInfo<T>>& Actions() const { return FActions; }

private:
    bool Run(T Param, const std::vector<std::uint8_t>& AData, std::size_t ADataLen,
             TAnswerArray& ResponseToCaller) {
        TPrepare prepare;
        TDecode decode;
        auto it = FActions.find(Param);
        if (it != FActions.end()) {
            if (it->second.OnPrepare) {
                prepare = [&info = it->second, Param](TCommandArray& Command, int& J) {
                    info.OnPrepare(Param, Command, J);
                };
            }
            if (it->second.OnDecode) {
                decode = [&info = it->second, Param](TAnswerArray& Answer, int Len, int& J) {
                    return info.OnDecode(Param, Answer, Len, J);
                };
            }
        }
        return ExecuteAction(CodeAsByte(Param), EnumName(Param), AData, ADataLen, prepare, decode,
                             ResponseToCaller);
    }

    void AddAction(T Code, const TActionInfo<T>& Info) {
        if (!FActions.emplace(Code, Info).second) {
            RaiseDuplicateAction(EnumName(Code));
        }
    }

    std::map<T, TActionInfo<T>> FActions;
};
