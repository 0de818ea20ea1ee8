/*
 * Builds, sends and decodes controller command frames for a module. TModuleCommand holds the owner
 * module, the version and enable checks, the before and after hooks, and TransferFrame, which
 * sends through the module's protocol and records the last frames under a mutex. TDataCommand
 * groups variables into buckets by the version they appear from and frames them as preamble,
 * length, code, constant parameters, payload and two trailing bytes, then checks the echoed
 * constants and decodes the answer. A read copies its sections from the device state after
 * decoding; a write copies them to the device state before encoding. TReadWriteCommand pairs the
 * two, and TCustomCommand and TActionCommandBase send bytes the caller supplies.
 */
#include "Lib.ModuleCommands.h"

#include "Lib.DataState.h"
#include "Lib.Logging.h"

#include <algorithm>

namespace {

QObject* ModuleObject(IBaseModule* AModule) {
    // The command becomes a child of the module only when the module is a QObject; otherwise
    // dynamic_cast gives null and the command has no parent.
    return dynamic_cast<QObject*>(AModule);
}

const TVariableCopyOptions KCopyParamsAndReadings{vcopyReadOnly, vcopyWriteOnly};

QString AnswerLengthError(int Len, int J, int Expected) {
    return Format(QStringLiteral("[Answer]: %d, Offset: %d Expected: %d, Actual: %d"),
                  {Len, J, Expected, Len});
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TModuleCommand

TModuleCommand::TModuleCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode,
                               TCommandType AType)
    : QObject(ModuleObject(AModule)), FCommandType(AType), FOwnerModule(AModule), FCommandCode(ACommandCode) {
    setObjectName(AName);
}

TModuleCommand::~TModuleCommand() = default;

TBaseProtocol* TModuleCommand::Protocol() const {
    // Null when there is no owner module.
    return FOwnerModule ? FOwnerModule->GetProtocol() : nullptr;
}

TBaseProtocol* TModuleCommand::RequireProtocol() const {
    TBaseProtocol* protocol = Protocol();
    if (!protocol) {
        // Sending without a protocol is an error, unlike Protocol(), which returns null.
        throw ECommandException(QStringLiteral("No protocol for command %s"), {Name()});
    }
    return protocol;
}

std::uint8_t TModuleCommand::ModuleVersion() const {
    if (!FOwnerModule) {
        return 0;
    }
    // Clamped so the byte cast never wraps: 300 becomes 255 and -1 becomes 0.
    return static_cast<std::uint8_t>(std::clamp(FOwnerModule->GetModuleVersion(), 0, 255));
}

TAnswerArray TModuleCommand::LastAnswer() const {
    // A copy is returned under the lock, so a reader never sees a frame that TransferFrame is
    // half-way through replacing.
    std::lock_guard<std::mutex> lock(FLastFramesLock);
    return FLastAnswer;
}

TCommandArray TModuleCommand::LastCommand() const {
    std::lock_guard<std::mutex> lock(FLastFramesLock);
    return FLastCommand;
}

bool TModuleCommand::BeforeCommand() {
    bool canExecute = CheckCanExecute(false);
    if (FOnBeforeCommand) {
        FOnBeforeCommand(this, canExecute);
    }
    return canExecute;
}

void TModuleCommand::AfterCommand() {
    // The public hook runs first, then the internal one that TReadWriteCommand uses for its
    // follow-up.
    if (FOnAfterCommand) {
        FOnAfterCommand(this);
    }
    if (FInternalAfterExecute) {
        FInternalAfterExecute(this);
    }
}

TModuleCommand* TModuleCommand::CommandMinimumVersion(std::uint8_t Version) {
    // Returns this so that setup calls can be chained.
    SetMinimumVersion(Version);
    return this;
}

bool TModuleCommand::CheckModuleVersion(std::uint8_t MinVer) const {
    // The int version is compared with the byte. There is no owner means false.
    return FOwnerModule && FOwnerModule->GetModuleVersion() >= MinVer;
}

bool TModuleCommand::CheckCanExecute(bool bReturnTrueIfDisabled) const {
    // A missing or incompatible module always yields false, even when bReturnTrueIfDisabled is
    // set. Only a version that is too low or a disabled command falls through to the flag.
    if (!FOwnerModule || !FOwnerModule->GetModuleCompatible()) {
        return false;
    }
    if (CheckModuleVersion(MinimumVersion()) && Enabled()) {
        return true;
    }
    return bReturnTrueIfDisabled;
}

void TModuleCommand::RegisterSessionError(const QString& Msg) const {
    // Without a handler the message is dropped.
    if (!FOnRegisterError) {
        return;
    }
    const QString module = FOwnerModule ? FOwnerModule->GetModuleName() : QStringLiteral("Unknown module");
    FOnRegisterError(Format(QStringLiteral("[%s] %s: %s"), {module, Name(), Msg}));
}

bool TModuleCommand::SafeBeforeCommand() {
    try {
        return BeforeCommand();
    } catch (...) {
        // Any exception from the check or the hook is logged and treated as "cannot execute".
        LogDroppedException(lcModules(), "Before a command");
        return false;
    }
}

void TModuleCommand::SafeAfterCommand() {
    try {
        AfterCommand();
    } catch (...) {
        // A failing follow-up does not undo a completed exchange.
        LogDroppedException(lcModules(), "After a command");
    }
}

void TModuleCommand::CheckFrameLength(const TCommandArray& Command) const {
    // The size is checked before the length byte is written.
    if (Command.size() > static_cast<std::size_t>(KMaxFrameLength)) {
        throw ECommandException(QStringLiteral("Frame of %s is %d bytes long, more than %d"),
                                {Name(), static_cast<int>(Command.size()), KMaxFrameLength});
    }
}

bool TModuleCommand::TransferFrame(TCommandArray& Command, TAnswerArray& Answer) {
    TBaseProtocol* protocol = RequireProtocol();
    if (FOnBeforeActualReadWrite) {
        // The hook may still edit the frame before it is recorded and sent.
        FOnBeforeActualReadWrite(Command, this);
    }
    {
        std::lock_guard<std::mutex> lock(FLastFramesLock);
        // Stored before sending, so LastCommand shows the attempt even when the send throws.
        FLastCommand = Command;
    }
    Answer.clear();
    bool ok = false;
    try {
        ok = protocol->SendAndReceive(Command, Answer);
    } catch (...) {
        std::lock_guard<std::mutex> lock(FLastFramesLock);
        // A partial answer is recorded before the exception is rethrown.
        FLastAnswer = Answer;
        throw;
    }
    std::lock_guard<std::mutex> lock(FLastFramesLock);
    FLastCommand = Command;  // now with its CRC
    FLastAnswer = Answer;
    return ok;
}

// ------------------------------------------------------------------------------------------------
// TDataCommand

void TDataCommand::BeforePrepare(TCommandArray& Command, int& J) {
    if (FOnBeforePrepare) {
        FOnBeforePrepare(Command, J);
    }
}

// The default adds no payload; subclasses or FOnPrepare provide it.
void TDataCommand::Prepare(TCommandArray&, int&) {}

void TDataCommand::AfterPrepare(TCommandArray& Command, int& J) {
    if (FOnAfterPrepare) {
        FOnAfterPrepare(Command, J);
    }
}

void TDataCommand::BeforeDecode(TAnswerArray& Answer, int Len, int& J) {
    if (FOnBeforeDecode) {
        FOnBeforeDecode(Answer, Len, J);
    }
}

// The default accepts any answer.
bool TDataCommand::Decode(TAnswerArray&, int, int&) {
    return true;
}

void TDataCommand::AfterDecode(TAnswerArray& Answer, int Len, int& J) {
    if (FOnAfterDecode) {
        FOnAfterDecode(Answer, Len, J);
    }
}

void TDataCommand::AddVariableFromVersion(TVariable* Variable, std::uint8_t FromVer) {
    if (!Variable) {
        throw ECommandException(QStringLiteral("Variable passed to %s is nil"), {Name()});
    }
    const TSectionName section = SectionNameFromText(Variable->Section());
    if (section == snUnknown) {
        throw ECommandException(
            QStringLiteral("Cannot add variable with unknown section to command: Var = %s Command = %s"),
            {Variable->Name(), Name()});
    }
    if (section == snLocal) {
        throw ECommandException(
            QStringLiteral("Cannot add variable with local section to command: Var = %s Command = %s"),
            {Variable->Name(), Name()});
    }
    // Each variable goes into the bucket of its starting version. Duplicates are not checked here.
    FVariables[FromVer].push_back(Variable);
    // Read and write commands use the set of sections to copy between the UI and device states.
    FSections.Include(section);
}

TDataCommand* TDataCommand::FromVersion(std::uint8_t Ver) {
    // Every later AddVariable call uses this version until it is set again.
    FCurrendBuildingVersion = Ver;
    return this;
}

TDataCommand* TDataCommand::AddVariable(TVariable* Variable) {
    AddVariableFromVersion(Variable, FCurrendBuildingVersion);
    return this;
}

TDataCommand* TDataCommand::AddTransferable(ITransferable* Data) {
    if (!Data) {
        throw ECommandException(QStringLiteral("Transferable passed to %s is nil"), {Name()});
    }
    // The transferable adds its own variables by calling back into this command.
    Data->AddVariables(this);
    return this;
}

TDataCommand* TDataCommand::AddVariablesFromSection(TVariableList* Variables, TSectionName Section) {
    // The section's variables in list order, from the list's index rather than a scan of it.
    for (int i : Variables->SectionIndices(SectionNameToText(Section))) {
        TVariable* v = Variables->GetVariableByIndex(i);
        // Local variables are never sent.
        if (v->LocalVariable()) {
            continue;
        }
        auto* flag = dynamic_cast<TBoolVariable*>(v);
        if (flag && flag->Source()) {
            continue;  // a bit view travels in its flag's bytes
        }
        // The variable's own minimum version chooses the bucket, not FCurrendBuildingVersion.
        AddVariableFromVersion(v, v->MinimumVersion());
    }
    return this;
}

void TDataCommand::CheckRange(int Size, int StartIndex, int& Count) const {
    // A Count of -1 means up to the end. With Size 10 and StartIndex 4, -1 becomes 6, while a
    // Count of 7 throws because only 6 remain.
    if (Count == -1) {
        Count = Size - StartIndex;
    }
    if (StartIndex < 0 || Count < 0 || StartIndex > Size || Count > Size - StartIndex) {
        throw ECommandException(QStringLiteral("Range %d, %d outside the %d variables passed to %s"),
                                {StartIndex, Count, Size, Name()});
    }
}

bool TDataCommand::HasVariable(TVariable* Variable) const {
    if (!Variable) {
        return false;
    }
    for (const auto& [version, vars] : FVariables) {
        for (TVariable* v : vars) {
            // Matching is by name, not by pointer, across every version bucket.
            if (v->Name() == Variable->Name()) {
                return true;
            }
        }
    }
    return false;
}

TModuleVersionArray TDataCommand::KeysSorted() const {
    TModuleVersionArray keys;
    for (const auto& [version, vars] : FVariables) {
        keys.push_back(version);
    }
    return keys;
}

TVariables TDataCommand::VariablesSorted() const {
    TVariables all;
    for (const auto& [version, vars] : FVariables) {
        // The variables are concatenated bucket by bucket in the map's order, which is the order
        // Decode reads them in.
        all.insert(all.end(), vars.begin(), vars.end());
    }
    return all;
}

int TDataCommand::VariableCount() const {
    int count = 0;
    for (const auto& [version, vars] : FVariables) {
        count += static_cast<int>(vars.size());
    }
    return count;
}

int TDataCommand::DataBytesUpTo(std::uint8_t ForVersion) const {
    int bytes = 0;
    for (const auto& [version, vars] : FVariables) {
        // This early break takes the map to iterate in ascending version. With buckets 0 (4
        // bytes), 2 (2 bytes) and 5 (1 byte), version 3 gives 6 bytes.
        if (version > ForVersion) {
            break;
        }
        for (TVariable* v : vars) {
            bytes += v->DataLength();
        }
    }
    return bytes;
}

bool TDataCommand::Execute(bool bReturnTrueIfDisabled) {
    if (!SafeBeforeCommand()) {
        // With the flag set, a disabled command or a version that is too low still reports true,
        // but a missing or incompatible module reports false.
        return bReturnTrueIfDisabled ? CheckCanExecute(true) : false;
    }
    const bool ok = ExchangeAndDecode();
    if (ok) {
        // The after hooks run only for a successful exchange and decode.
        SafeAfterCommand();
    }
    return ok;
}

bool TDataCommand::ExchangeAndDecode() {
    // The frame layout is byte 0 preamble, byte 1 length, byte 2 code, payload from byte 3, and
    // two trailing bytes that the protocol fills.
    TCommandArray command(5, 0);
    command[0] = RequireProtocol()->FPreambPC;
    command[2] = CommandCode();
    int j = 3;
    BeforePrepare(command, j);

    const std::size_t constCount = FConstBeforeParameters.size();
    // This leaves room for the constants plus the two trailing bytes whatever BeforePrepare did.
    // With j at 3 and two constants the result is max(7, 7) = 7. If the hook moved j to 6 without
    // growing the frame, the result is max(7, 10) = 10.
    command.resize(std::max(command.size() + constCount, static_cast<std::size_t>(j) + constCount + 2));
    for (std::uint8_t b : FConstBeforeParameters) {
        command[static_cast<std::size_t>(j++)] = b;
    }
    if (FOnPrepare) {
        // A set FOnPrepare replaces Prepare entirely; the before and after hooks still run.
        FOnPrepare(command, j);
    } else {
        Prepare(command, j);
    }
    AfterPrepare(command, j);
    CheckFrameLength(command);
    // The length is written only after every prepare step and the size check, and it counts the
    // whole frame including the trailing bytes.
    command[1] = static_cast<std::uint8_t>(command.size());

    TAnswerArray answer;
    if (!TransferFrame(command, answer)) {
        return false;
    }

    const int len = static_cast<int>(answer.size());
    j = 3;
    // Write answers do not echo the constants, so only other command types check them.
    if (constCount > 0 && FCommandType != ctWrite) {
        // The protocol hands on only whole frames, so the answer has at least its 5 frame bytes.
        if (len < 5 + static_cast<int>(constCount)) {
            RegisterSessionError(AnswerLengthError(len, j, 5 + static_cast<int>(constCount)));
            return false;
        }
        // Each echoed byte must equal the constant sent, in order, starting at offset 3.
        for (std::size_t i = 0; i < constCount; ++i, ++j) {
            const std::uint8_t actual = answer[static_cast<std::size_t>(j)];
            if (actual != FConstBeforeParameters[i]) {
                RegisterSessionError(
                    Format(QStringLiteral("[ConstParam]: Index: %d, Expected: %d, Actual: %d"),
                           {static_cast<int>(i), FConstBeforeParameters[i], actual}));
                return false;
            }
        }
    }
    // j now points past the echoed constants, or at 3 when none were checked.
    BeforeDecode(answer, len, j);
    const bool result = FOnDecode ? FOnDecode(answer, len, j) : Decode(answer, len, j);
    // AfterDecode runs even when the decode failed.
    AfterDecode(answer, len, j);
    return result;
}

// ------------------------------------------------------------------------------------------------
// TReadCommand

TReadCommand::TReadCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode)
    : TDataCommand(AModule, AName, ACommandCode, ctRead) {}

void TReadCommand::AfterCommand() {
    if (ILogic* logic = Logic()) {
        // The decoded device values are copied into the UI sections before the base after hooks
        // run, so those hooks see fresh UI values.
        logic->CopySectionsFromDevState(FSections, KCopyParamsAndReadings);
    }
    TDataCommand::AfterCommand();
}

int TReadCommand::GetMinimumAnswerLength(std::uint8_t ForVersion) const {
    if (VariableCount() == 0) {
        throw ECommandException(QStringLiteral("no variables added to %s"), {Name()});
    }
    // With two constants and 6 data bytes up to the module version, the minimum is 13.
    return 5 + static_cast<int>(FConstBeforeParameters.size()) + DataBytesUpTo(ForVersion);
}

bool TReadCommand::Decode(TAnswerArray& Answer, int Len, int& J) {
    // Only the buckets up to the module's version are required.
    const int minimum = GetMinimumAnswerLength(ModuleVersion());
    if (Len < minimum) {
        RegisterSessionError(AnswerLengthError(Len, J, minimum));
        return false;
    }
    TVariable::TSectionLock lock("TReadCommand.Decode");
    // The variables are filled in bucket order. Newer buckets are still decoded when the answer
    // happens to contain them.
    for (TVariable* v : VariablesSorted()) {
        const int n = v->DataLength();
        // Data ends two bytes before the end of the answer. With Len 13, a 4-byte variable at J 5
        // ends at 9, which is within 11; the next one would end at 13 and stops the loop.
        if (J + n > Len - 2) {
            break;  // an older firmware's answer ends here; the newer variables keep their values
        }
        const auto from = Answer.begin() + J;
        v->SetRawData(TRawData(from, from + n), vcRawData, true);
        J += n;
    }
    return true;
}

// ------------------------------------------------------------------------------------------------
// TGetCommand

void TGetCommand::AddVariableFromVersion(TVariable* Variable, std::uint8_t FromVer) {
    // Get commands refuse Persistable variables. A null variable passes on to the base, which
    // throws.
    if (Variable && Variable->Persistable()) {
        throw ECommandException(
            QStringLiteral(
                "Attempting to add variable %s to get command %s, but it was created with CreateParam"),
            {Variable->Name(), Name()});
    }
    TReadCommand::AddVariableFromVersion(Variable, FromVer);
}

// ------------------------------------------------------------------------------------------------
// TWriteCommand

TWriteCommand::TWriteCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode,
                             TCommandType AType)
    : TDataCommand(AModule, AName, ACommandCode, AType) {}

bool TWriteCommand::BeforeCommand() {
    const bool canExecute = TDataCommand::BeforeCommand();
    if (canExecute) {
        if (ILogic* logic = Logic()) {
            // Only a command that can execute copies the UI sections into the device variables,
            // and this happens before Prepare encodes from them.
            logic->CopySectionsToDevState(FSections, KCopyParamsAndReadings);
        }
    }
    return canExecute;
}

void TWriteCommand::AddVariableFromVersion(TVariable* Variable, std::uint8_t FromVer) {
    // Write commands accept only Persistable variables.
    if (Variable && !Variable->Persistable()) {
        throw ECommandException(
            QStringLiteral(
                "Attempting to add variable %s to write command %s, but it was not created with CreateParam"),
            {Variable->Name(), Name()});
    }
    TDataCommand::AddVariableFromVersion(Variable, FromVer);
}

int TWriteCommand::GetCommandLength(std::uint8_t ForVersion) const {
    return 5 + static_cast<int>(FConstBeforeParameters.size()) + DataBytesUpTo(ForVersion);
}

void TWriteCommand::Prepare(TCommandArray& Command, int& J) {
    const std::uint8_t version = ModuleVersion();
    const int length = GetCommandLength(version);
    // Throws unless the constants and data together give at least 2 bytes. No constants and one
    // 1-byte variable give 6.
    if (length < 7) {
        throw ECommandException(QStringLiteral("No variable added to %s"), {Name()});
    }
    // Data written before the constant parameters (OnBeforePrepare) still leaves room for the data.
    Command.resize(static_cast<std::size_t>(std::max(length, J + DataBytesUpTo(version) + 2)));
    TVariable::TSectionLock lock("TWriteCommand.Prepare");
    for (const auto& [fromVersion, vars] : FVariables) {
        // Buckets above the module version are skipped, which matches DataBytesUpTo.
        if (!CheckModuleVersion(fromVersion)) {
            continue;
        }
        for (TVariable* v : vars) {
            const TRawData& raw = v->RawData();
            std::copy(raw.begin(), raw.end(), Command.begin() + J);
            J += static_cast<int>(raw.size());
        }
    }
}

bool TWriteCommand::Decode(TAnswerArray& Answer, int Len, int& J) {
    // At least 6 bytes are required, plus a status byte at J followed by two more bytes.
    if (Len < 6 || J > Len - 3) {
        RegisterSessionError(AnswerLengthError(Len, J, std::max(6, J + 3)));
        return false;
    }
    const std::uint8_t status = Answer[static_cast<std::size_t>(J)];
    ++J;
    if (status == KWriteAccepted) {
        return true;
    }
    if (status == KWriteAcceptedReadBack) {
        // The pair's AfterWrite sees this flag and reads the values back.
        SetSyncRequired(true);
        return true;
    }
    // A refused write never counts as written.
    RegisterSessionError(Format(QStringLiteral("[Status]: Offset: %d Expected: %d, Actual: %d"),
                                {J - 1, KWriteAccepted, status}));
    return false;
}

// ------------------------------------------------------------------------------------------------
// TReadWriteCommand

TReadWriteCommand::TReadWriteCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ReadCode,
                                     std::uint8_t WriteCode)
    : QObject(ModuleObject(AModule)) {
    // The pair's name and both command names are derived from AName.
    setObjectName(QStringLiteral("ReadWrite") + AName);
    FReadCommand = new TReadCommand(AModule, QStringLiteral("Read") + AName, ReadCode);
    FWriteCommand = new TWriteCommand(AModule, QStringLiteral("Write") + AName, WriteCode, ctWrite);
    // Without a module object to own them, the pair does.
    if (!FReadCommand->parent()) {
        FReadCommand->setParent(this);
        FWriteCommand->setParent(this);
    }
    // The internal hooks run after each command's public hook and capture this pair.
    FReadCommand->FInternalAfterExecute = [this](TModuleCommand* Sender) { AfterRead(Sender); };
    FWriteCommand->FInternalAfterExecute = [this](TModuleCommand* Sender) { AfterWrite(Sender); };
}

void TReadWriteCommand::AfterRead(TModuleCommand*) {
    if (FOnSendRead) {
        FOnSendRead(this);
    }
}

void TReadWriteCommand::AfterWrite(TModuleCommand*) {
    if (FOnSendWrite) {
        FOnSendWrite(this);
    }
    // The re-read resets the flag whatever its result.
    if (FWriteCommand->SyncRequired()) {
        Read(false);
    }
}

bool TReadWriteCommand::Read(bool bReturnTrueIfDisabled) {
    const bool result = FReadCommand->Execute(bReturnTrueIfDisabled);
    // Cleared even when the read fails, so a write's read-back request is consumed once.
    FWriteCommand->SetSyncRequired(false);
    return result;
}

bool TReadWriteCommand::Write(bool bReturnTrueIfDisabled) {
    return FWriteCommand->Execute(bReturnTrueIfDisabled);
}

TReadWriteCommand* TReadWriteCommand::FromVersion(std::uint8_t Ver) {
    // Every setup call goes to both commands, so their variable lists stay identical.
    FReadCommand->FromVersion(Ver);
    FWriteCommand->FromVersion(Ver);
    return this;
}

TReadWriteCommand* TReadWriteCommand::AddVariable(TVariable* Variable) {
    FReadCommand->AddVariable(Variable);
    FWriteCommand->AddVariable(Variable);
    return this;
}

TReadWriteCommand* TReadWriteCommand::AddTransferable(ITransferable* Data) {
    FReadCommand->AddTransferable(Data);
    FWriteCommand->AddTransferable(Data);
    return this;
}

TReadWriteCommand* TReadWriteCommand::AddVariablesFromSection(TVariableList* Variables,
                                                              TSectionName Section) {
    FReadCommand->AddVariablesFromSection(Variables, Section);
    FWriteCommand->AddVariablesFromSection(Variables, Section);
    return this;
}

void TReadWriteCommand::SetConstPrepareParameters(const std::vector<std::uint8_t>& AData) {
    FReadCommand->SetConstPrepareParameters(AData);
    FWriteCommand->SetConstPrepareParameters(AData);
}

TReadWriteCommand* TReadWriteCommand::CommandMinimumVersion(std::uint8_t Version) {
    FReadCommand->CommandMinimumVersion(Version);
    FWriteCommand->CommandMinimumVersion(Version);
    return this;
}

void TReadWriteCommand::SetEnabled(bool Value) {
    FReadCommand->SetEnabled(Value);
    FWriteCommand->SetEnabled(Value);
}

bool TReadWriteCommand::Enabled() const {
    // Enabled only while both commands are enabled.
    return FReadCommand->Enabled() && FWriteCommand->Enabled();
}

// ------------------------------------------------------------------------------------------------
// TCustomCommand

TCustomCommand::TCustomCommand(IBaseModule* AModule, const QString& AName, std::uint8_t ACommandCode)
    : TModuleCommand(AModule, AName, ACommandCode, ctRead) {}

bool TCustomCommand::Execute() {
    TAnswerArray answer;
    return Run({}, 0, answer);
}

bool TCustomCommand::Execute(const std::vector<std::uint8_t>& AData) {
    TAnswerArray answer;
    // The whole vector is sent.
    return Run(AData, AData.size(), answer);
}

bool TCustomCommand::Execute(const std::vector<std::uint8_t>& AData, std::uint8_t ADataLen) {
    // The byte-sized length limits this form to 255 bytes.
    TAnswerArray answer;
    return Run(AData, ADataLen, answer);
}

bool TCustomCommand::ExecuteWithAnswer(TAnswerArray& ResponseToCaller) {
    return Run({}, 0, ResponseToCaller);
}

bool TCustomCommand::ExecuteWithAnswer(const std::vector<std::uint8_t>& AData,
                                       TAnswerArray& ResponseToCaller) {
    return Run(AData, AData.size(), ResponseToCaller);
}

bool TCustomCommand::ExecuteWithAnswer(const std::vector<std::uint8_t>& AData, std::uint8_t ADataLen,
                                       TAnswerArray& ResponseToCaller) {
    return Run(AData, ADataLen, ResponseToCaller);
}

bool TCustomCommand::Run(const std::vector<std::uint8_t>& AData, std::size_t ADataLen,
                         TAnswerArray& ResponseToCaller) {
    // Unlike TDataCommand::Execute, there is no disabled-returns-true form.
    if (!SafeBeforeCommand()) {
        return false;
    }
    // Checked after the before hook has run, so a bad length throws only once the command could
    // execute.
    if (ADataLen > AData.size()) {
        throw ECommandException(QStringLiteral("Expected data length to send is higher than AData array: %s"),
                                {Name()});
    }
    // A set FOnPrepare cannot be combined with caller data.
    if (FOnPrepare && ADataLen > 0) {
        throw ECommandException(QStringLiteral("Cannot combine custom prepare and command data: %s"),
                                {Name()});
    }
    // The frame is 5 bytes plus the data. Its size is checked before it is filled, and the length
    // byte is known at once because nothing grows the frame afterwards.
    TCommandArray command(5 + ADataLen, 0);
    CheckFrameLength(command);
    command[0] = RequireProtocol()->FPreambPC;
    command[1] = static_cast<std::uint8_t>(command.size());
    command[2] = CommandCode();
    std::copy(AData.begin(), AData.begin() + static_cast<std::ptrdiff_t>(ADataLen), command.begin() + 3);

    TAnswerArray answer;
    const bool ok = TransferFrame(command, answer);
    // The caller receives the answer even when the exchange failed.
    ResponseToCaller = answer;
    if (ok) {
        if (FOnDecode) {
            int j = 3;
            // The decode hook starts after the code byte, and its result does not change the
            // return value.
            FOnDecode(answer, static_cast<int>(answer.size()), j);
        }
        SafeAfterCommand();
    }
    return ok;
}

// ------------------------------------------------------------------------------------------------
// TActionCommandBase

bool TActionCommandBase::ExecuteAction(std::uint8_t Action, const QString& ActionName,
                                       const std::vector<std::uint8_t>& AData, std::size_t ADataLen,
                                       const TPrepare& OnPrepare, const TDecode& OnDecode,
                                       TAnswerArray& ResponseToCaller) {
    if (!SafeBeforeCommand()) {
        return false;
    }
    if (ADataLen > AData.size()) {
        throw ECommandException(QStringLiteral("Expected data length to send is higher than AData array: %s"),
                                {Name()});
    }
    // One extra byte holds the action at offset 3, with the data from offset 4.
    TCommandArray command(6 + ADataLen, 0);
    CheckFrameLength(command);
    command[0] = RequireProtocol()->FPreambPC;
    command[2] = CommandCode();
    command[3] = Action;
    std::copy(AData.begin(), AData.begin() + static_cast<std::ptrdiff_t>(ADataLen), command.begin() + 4);
    int j = 4;
    if (OnPrepare) {
        if (ADataLen > 0) {
            throw ECommandException(QStringLiteral("Cannot combine custom prepare and action data: %s"),
                                    {Name()});
        }
        // OnPrepare may grow the frame, so the size is checked again before the length byte is
        // set.
        OnPrepare(command, j);
        CheckFrameLength(command);
    }
    command[1] = static_cast<std::uint8_t>(command.size());

    TAnswerArray answer;
    const bool ok = TransferFrame(command, answer);
    ResponseToCaller = answer;
    if (!ok) {
        return false;
    }
    // The protocol hands on only whole frames of at least 5 bytes; byte 3 is the echoed action.
    if (answer[3] != command[3]) {
        RegisterSessionError(Format(QStringLiteral("[ActionCode]: Action: %s, Expected: %d, Actual: %d"),
                                    {ActionName, command[3], answer[3]}));
        return false;
    }
    // Decoding starts after the echoed action byte.
    j = 4;
    bool result = true;
    if (OnDecode) {
        result = OnDecode(answer, static_cast<int>(answer.size()), j);
    }
    // The after hooks run only when the decode succeeded.
    if (result) {
        SafeAfterCommand();
    }
    return result;
}

void TActionCommandBase::RaiseDuplicateAction(const QString& ActionName) const {
    // Thrown by action registration when the same action is added twice.
    throw ECommandException(QStringLiteral("Action %s added twice to %s"), {ActionName, Name()});
}

void TActionCommandBase::RaiseNoHandlers(const QString& ActionName) const {
    // Thrown when an action is added with neither OnPrepare nor OnDecode.
    throw ECommandException(
        QStringLiteral("OnPrepare and OnDecode not assigned while adding action %s in %s"),
        {ActionName, Name()});
}
