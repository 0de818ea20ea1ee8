#pragma once
// The boot-loader module ("BOOT"): the program module that talks to the controller's boot loader,
// the resident program that runs instead of the application while firmware is replaced. It reads
// the boot loader's session flags, runs its actions (reset, start the application, change the line
// speed) and sends the raw frames that erase and program the flash and read and write the
// controller's production data:
//
//   request  0x77, n, code, data..., CRC        answer  0x66, L, code, status, data..., CRC
//
// Every raw operation answers false without sending while the module is not compatible (the
// controller runs its application). An answer too short for the bytes an operation reads is a failed
// exchange, never a read past its end. Program chunks are sent once: the frames carry no address,
// the boot loader keeps its own write position, so a chunk repeated after its answer was lost would
// be stored twice. The protocol's settings changed around an operation are restored on every path
// out of it.
//
// Threads: the program chunk runs on the firmware-update thread while nothing else uses the port;
// everything else on the main thread with the polling thread stopped.

#include "Lib.BaseModule.h"
#include "Lib.Interfaces.h"
#include "Modules.Boot.Data.h"
#include "Modules.Types.h"

#include <QString>
#include <cstdint>
#include <span>

class TModuleDevice;

class TModuleBoot : public TBaseModule, public IChangeBaudRateModule {
public:
    // Bytes of one program chunk.
    static constexpr int KChunkSize = 36;

    // Create through TBaseModule::Create<TModuleBoot>.
    TModuleBoot(IManager* AManager, TGlobalUIState* ParentUIState, TGlobalDevState* ParentDevState,
                TBaseProtocol* AProtocol, const QString& AName);

    void ReconfigureCommands(std::uint8_t FirmType, std::uint8_t FirmTarget) override;
    // Reads the session flags when compatible.
    void GetAllParameters() override;

    // BaudRate: a TBaudRateType ordinal (1 BR_9600 .. 5 BR_115200).
    bool ChangeBaudRate(std::uint8_t BaudRate) override;

    // " [E: %d, U: %d, C: %d]" with the three emergency flags of the UI state.
    QString GetEmergencyActiveStatus();
    bool IsEmergencyUser();

    // --- raw boot-loader frames
    // Programs one chunk: the first Count bytes of Buffer (Count <= 36 and <= Buffer's size, else
    // EProgrammingError), zero-filled to 36. True when a valid answer of at least 8 bytes came;
    // Answer holds it (byte 3 status, byte 4 non-zero: chunk rejected, byte 5 boot-loader state).
    bool ProgramS19(std::span<const std::uint8_t> Buffer, TAnswerArray& Answer, int Count);
    // Status: the answer's status byte, 0 when nothing was received.
    bool FlashMassErase(std::uint8_t& Status);
    bool EepromSetFirstTimeFlag(std::uint8_t& Status);
    bool EepromReadSpecialArea();
    // Sends Address and the first four bytes of Data; fewer than four bytes: false, nothing sent.
    bool EepromWriteSpecialSector(std::uint8_t Address, std::span<const std::uint8_t> Data);
    // The production data in the device module's UI state (DevInfo section).
    bool FlashReadCommon1();
    bool FlashWriteCommon1();
    bool FlashReadCommon2();
    bool FlashWriteCommon2();
    bool FlashReadCommon3();
    bool FlashWriteCommon3();

    TDevStateBoot* DevState() const { return FDevState; }
    TUIStateBoot* UIState() const { return FUIState; }

    // Set by the start-up.
    TModuleDevice* FModuleDevice = nullptr;
    IMainAppModule* FMainAppModule = nullptr;

    ORVEX_COMMAND_FIELD(FGetSession, TGetCommand);
    ORVEX_COMMAND_FIELD(FDoAction, TModuleActionCommand<TBootDoAction>);

private:
    // One exchange of a request without data beyond Data; Request gets length and CRC room. True
    // when a valid answer of at least MinAnswer bytes came.
    bool Exchange(std::uint8_t Code, std::span<const std::uint8_t> Data, std::size_t MinAnswer,
                  TAnswerArray& Answer);
    // An operation answered by a status byte: true for a valid answer with status 0.
    bool StatusExchange(std::uint8_t Code, std::span<const std::uint8_t> Data, std::uint8_t& Status);
    // Stores Answer[3..] into Variables (one raw field each, in order) and copies DevInfo on.
    bool ReadCommon(std::uint8_t Code, std::uint8_t SubCode, const std::vector<TVariable*>& Variables);
    bool WriteCommon(std::uint8_t Code, const std::vector<TVariable*>& Variables);
    std::vector<TVariable*> Common1Variables() const;
    std::vector<TVariable*> Common2Variables() const;
    std::vector<TVariable*> Common3Variables() const;

    TDevStateBoot* FDevState = nullptr;
    TUIStateBoot* FUIState = nullptr;
};
