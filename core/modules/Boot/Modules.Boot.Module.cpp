#include "Modules.Boot.Module.h"

#include "Lib.Rtl.h"
#include "Modules.Device.Module.h"

#include <QScopeGuard>

namespace {

constexpr std::uint8_t KSessionCode = 3;
constexpr std::uint8_t KDoActionCode = 4;
constexpr std::uint8_t KProgramChunkCode = 5;
constexpr std::uint8_t KFlashMassEraseCode = 6;
constexpr std::uint8_t KEepromFirstTimeFlagCode = 12;
constexpr std::uint8_t KEepromReadSpecialAreaCode = 13;
constexpr std::uint8_t KEepromWriteSpecialSectorCode = 15;
constexpr std::uint8_t KReadCommon1Code = 16;
constexpr std::uint8_t KWriteCommon1Code = 17;
constexpr std::uint8_t KReadCommon2Code = 18;
constexpr std::uint8_t KWriteCommon2Code = 19;
constexpr std::uint8_t KReadCommon3Code = 20;
constexpr std::uint8_t KWriteCommon3Code = 21;
// The sub-codes the common-area reads carry.
constexpr std::uint8_t KCommon1SubCode = 5;
constexpr std::uint8_t KCommon2SubCode = 7;
constexpr std::uint8_t KCommon3SubCode = 1;

// Preamble, length, code, status and CRC: the shortest answer that carries a status.
constexpr std::size_t KMinStatusAnswer = 6;
// A chunk's answer is read up to byte 5.
constexpr std::size_t KMinChunkAnswer = 8;
// The boot loader needs this long after a write before it reads the line again.
constexpr std::uint32_t KWriteCommandDelayMs = 500;
// Erasing the flash takes long; the answer may come after several seconds.
constexpr std::int32_t KMassEraseReadCount = 16;
constexpr std::int32_t KChunkReadCount = 4;
constexpr std::int32_t KFirstTimeFlagReadCount = 2;

// Restores the protocol's repeat settings and command delay on every path out of an operation.
class TProtocolSettings {
public:
    explicit TProtocolSettings(TBaseProtocol* AProtocol) : FProtocol(AProtocol) {}
    ~TProtocolSettings() {
        FProtocol->RestoreDefaultRepeatReadCount();
        FProtocol->RestoreDefaultRepeatCommandIfError();
        FProtocol->FCommandDelay = 0;
    }
    TProtocolSettings(const TProtocolSettings&) = delete;
    TProtocolSettings& operator=(const TProtocolSettings&) = delete;

private:
    TBaseProtocol* FProtocol;
};

}  // namespace

TModuleBoot::TModuleBoot(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                         TBaseProtocol* AProtocol, const QString& AName)
    : TBaseModule(AManager, ParentUIState, ParentDevState, AProtocol, AName) {
    FDevState = TBaseDevState::Create<TDevStateBoot>(this, ParentDevState, AManager, FLogic);
    FUIState = TBaseDevState::Create<TUIStateBoot>(this, ParentUIState, AManager, FLogic);
    FUIState->SetDevState(FDevState);
    const TGetBooleanEvent compatible = [this] { return ModuleCompatible(); };
    FDevState->SetGetModuleCompatible(compatible);
    FUIState->SetGetModuleCompatible(compatible);
    FInternalUIStates = {FUIState};

    RegisterGetCommand(QStringLiteral("Session"), KSessionCode)
        ->AddVariablesFromSection(FDevState, snBootSession);
    RegisterActionCommand<TBootDoAction>(QStringLiteral("DoAction"), KDoActionCode)
        ->AddSimpleResultActions({doACT_BOOT_resetECU, doACT_BOOT_goToApp, doACT_BOOT_changeBaudRate},
                                 KWriteAccepted);
}

void TModuleBoot::ReconfigureCommands(std::uint8_t, std::uint8_t) {
    EnableAllCommands();
}

void TModuleBoot::GetAllParameters() {
    if (ModuleCompatible()) {
        FGetSession->Execute();
    }
}

bool TModuleBoot::ChangeBaudRate(std::uint8_t BaudRate) {
    if (!ModuleCompatible()) {
        return false;
    }
    return FDoAction->Execute(doACT_BOOT_changeBaudRate, {BaudRate});
}

QString TModuleBoot::GetEmergencyActiveStatus() {
    return Format(QStringLiteral(" [E: %d, U: %d, C: %d]"), {FUIState->FEmergencyActive->Enabled() ? 1 : 0,
                                                             FUIState->FEmergencyAct_USER->Enabled() ? 1 : 0,
                                                             FUIState->FEmergencyAct_CRC->Enabled() ? 1 : 0});
}

bool TModuleBoot::IsEmergencyUser() {
    return FUIState->FEmergencyActive->Enabled() && FUIState->FEmergencyAct_USER->Enabled();
}

// ------------------------------------------------------------------------------------------------
// raw frames

bool TModuleBoot::Exchange(std::uint8_t Code, std::span<const std::uint8_t> Data, std::size_t MinAnswer,
                           TAnswerArray& Answer) {
    Answer.clear();
    if (!ModuleCompatible() || !FProtocol) {
        return false;
    }
    TCommandArray request;
    request.reserve(Data.size() + 5);
    request.push_back(FProtocol->FPreambPC);
    request.push_back(static_cast<std::uint8_t>(Data.size() + 5));
    request.push_back(Code);
    request.insert(request.end(), Data.begin(), Data.end());
    request.push_back(0);
    request.push_back(0);
    return FProtocol->SendAndReceive(request, Answer) && Answer.size() >= MinAnswer;
}

bool TModuleBoot::StatusExchange(std::uint8_t Code, std::span<const std::uint8_t> Data,
                                 std::uint8_t& Status) {
    Status = 0;
    TAnswerArray answer;
    if (!Exchange(Code, Data, KMinStatusAnswer, answer)) {
        return false;
    }
    Status = answer[3];
    return Status == 0;
}

bool TModuleBoot::ProgramS19(std::span<const std::uint8_t> Buffer, TAnswerArray& Answer, int Count) {
    if (Count < 0 || Count > KChunkSize || static_cast<std::size_t>(Count) > Buffer.size()) {
        throw EProgrammingError(QStringLiteral("Program chunk of %d bytes"), {Count});
    }
    if (!ModuleCompatible() || !FProtocol) {
        Answer.clear();
        return false;
    }
    std::array<std::uint8_t, KChunkSize> chunk{};
    std::copy_n(Buffer.begin(), Count, chunk.begin());
    TProtocolSettings restore(FProtocol);
    FProtocol->FRepeatReadCount = KChunkReadCount;
    FProtocol->FRepeatCommandIfError = false;
    return Exchange(KProgramChunkCode, chunk, KMinChunkAnswer, Answer);
}

bool TModuleBoot::FlashMassErase(std::uint8_t& Status) {
    Status = 0;
    if (!ModuleCompatible() || !FProtocol) {
        return false;
    }
    TProtocolSettings restore(FProtocol);
    FProtocol->FRepeatReadCount = KMassEraseReadCount;
    return StatusExchange(KFlashMassEraseCode, {}, Status);
}

bool TModuleBoot::EepromSetFirstTimeFlag(std::uint8_t& Status) {
    Status = 0;
    if (!ModuleCompatible() || !FProtocol) {
        return false;
    }
    TProtocolSettings restore(FProtocol);
    FProtocol->FRepeatReadCount = KFirstTimeFlagReadCount;
    return StatusExchange(KEepromFirstTimeFlagCode, {}, Status);
}

bool TModuleBoot::EepromReadSpecialArea() {
    std::uint8_t status = 0;
    return StatusExchange(KEepromReadSpecialAreaCode, {}, status);
}

bool TModuleBoot::EepromWriteSpecialSector(std::uint8_t Address, std::span<const std::uint8_t> Data) {
    if (Data.size() < 4 || !ModuleCompatible() || !FProtocol) {
        return false;
    }
    const std::array<std::uint8_t, 5> data = {Address, Data[0], Data[1], Data[2], Data[3]};
    TProtocolSettings restore(FProtocol);
    FProtocol->FCommandDelay = KWriteCommandDelayMs;
    std::uint8_t status = 0;
    return StatusExchange(KEepromWriteSpecialSectorCode, data, status);
}

std::vector<TVariable*> TModuleBoot::Common1Variables() const {
    TDevStateDevice* ui = FModuleDevice->UIState();
    return {ui->FTesterProductName, ui->FTesterKitType, ui->FTesterApplicationType,
            ui->FTesterHardwareCylinders, ui->FTesterEmulatorType};
}

std::vector<TVariable*> TModuleBoot::Common2Variables() const {
    TDevStateDevice* ui = FModuleDevice->UIState();
    return {ui->FTesterSerialNumber, ui->FTesterProductionYear, ui->FTesterProductionMonth,
            ui->FTesterProductionDay};
}

std::vector<TVariable*> TModuleBoot::Common3Variables() const {
    return {FModuleDevice->UIState()->FTesterForceMasterSlave};
}

bool TModuleBoot::ReadCommon(std::uint8_t Code, std::uint8_t SubCode,
                             const std::vector<TVariable*>& Variables) {
    if (!FModuleDevice) {
        return false;
    }
    std::size_t width = 0;
    for (TVariable* variable : Variables) {
        width += variable->RawData().size();
    }
    TAnswerArray answer;
    const std::array<std::uint8_t, 1> data = {SubCode};
    if (!Exchange(Code, data, 3 + width + 2, answer)) {
        return false;
    }
    {
        TVariable::TSectionLock lock;
        auto from = answer.begin() + 3;
        for (TVariable* variable : Variables) {
            const auto n = static_cast<std::ptrdiff_t>(variable->RawData().size());
            variable->SetRawData(TRawData(from, from + n), vcRawData, true);
            from += n;
        }
    }
    if (FLogic) {
        FLogic->CopyToDevState(snDevInfo, {vcopyReadOnly, vcopyWriteOnly});
    }
    return true;
}

bool TModuleBoot::WriteCommon(std::uint8_t Code, const std::vector<TVariable*>& Variables) {
    if (!FModuleDevice || !ModuleCompatible()) {
        return false;
    }
    if (FLogic) {
        FLogic->CopyToDevState(snDevInfo, {vcopyReadOnly, vcopyWriteOnly});
    }
    std::vector<std::uint8_t> data;
    {
        TVariable::TSectionLock lock;
        for (TVariable* variable : Variables) {
            data.insert(data.end(), variable->RawData().begin(), variable->RawData().end());
        }
    }
    TProtocolSettings restore(FProtocol);
    FProtocol->FCommandDelay = KWriteCommandDelayMs;
    std::uint8_t status = 0;
    return StatusExchange(Code, data, status);
}

bool TModuleBoot::FlashReadCommon1() {
    return FModuleDevice && ReadCommon(KReadCommon1Code, KCommon1SubCode, Common1Variables());
}

bool TModuleBoot::FlashWriteCommon1() {
    return FModuleDevice && WriteCommon(KWriteCommon1Code, Common1Variables());
}

bool TModuleBoot::FlashReadCommon2() {
    return FModuleDevice && ReadCommon(KReadCommon2Code, KCommon2SubCode, Common2Variables());
}

bool TModuleBoot::FlashWriteCommon2() {
    return FModuleDevice && WriteCommon(KWriteCommon2Code, Common2Variables());
}

bool TModuleBoot::FlashReadCommon3() {
    return FModuleDevice && ReadCommon(KReadCommon3Code, KCommon3SubCode, Common3Variables());
}

bool TModuleBoot::FlashWriteCommon3() {
    return FModuleDevice && WriteCommon(KWriteCommon3Code, Common3Variables());
}
