// The controller modules' answers through the real modules of a connected program: any data
// command of the main, DI, OBD, emulation or boot-loader module (its section decoded into the
// variables, which are then formatted and coloured), any of their actions with the answers they
// decode themselves (the OBD protocol detection, the section reads behind actions), and the
// module steps that build tables and buffers from controller bytes: the DI oscilloscope run into
// measurements and the predefined-settings write, the OBD trouble-code, freeze-frame and
// detected-controller tables, the readings steps with their sampled buffers, the main module's
// rotating map reads, and the boot loader's raw status, erase, program and reset answers.
//
// Input: byte 0 picks the module and the operation, bytes 1 and 3 the command (low and high byte
// of its index) or byte 1 the action, byte 2 the module version; the rest are the answers (FuzzLink.h,
// lengths in steps of two bytes). The program is connected once to a DI controller (or its boot loader, for
// the boot-loader operations) from fixed identity answers, and again whenever an input has cost it the
// session. Any crash, hang or sanitizer report is a finding.

// fuzz-runs: 500

#include "FuzzProgram.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

// The identity exchange of a DI controller (target 1) and of its boot loader: the connect answer,
// then the device-information record, as in the IdentityRecord seeds "di" (its target changed
// from 2 to 1, the one DI target) and "boot-loader" (its boot target changed from 3, a tester's,
// to 1, a DI controller's).
const std::uint8_t KDiIdentity[] = {
    0x85, 0x66, 0x09, 0x01, 0x02, 0x01, 0x02, 0x01, 0xc4, 0x6a, 0x00, 0xba, 0x66, 0x74, 0x02, 0x02,
    0x01, 0x53, 0x44, 0x01, 0x31, 0x32, 0x3a, 0x33, 0x34, 0x3a, 0x35, 0x36, 0x44, 0x65, 0x63, 0x20,
    0x32, 0x34, 0x20, 0x32, 0x30, 0x32, 0x30, 0x4d, 0x50, 0x49, 0x20, 0x61, 0x70, 0x70, 0x6c, 0x69,
    0x63, 0x61, 0x74, 0x69, 0x6f, 0x6e, 0x20, 0x20, 0x20, 0x20, 0x20, 0x03, 0x40, 0x01, 0x03, 0x02,
    0x05, 0x06, 0x30, 0x31, 0x3a, 0x30, 0x32, 0x3a, 0x30, 0x33, 0x46, 0x65, 0x62, 0x20, 0x30, 0x32,
    0x20, 0x32, 0x30, 0x31, 0x37, 0x42, 0x6f, 0x6f, 0x74, 0x20, 0x4d, 0x50, 0x49, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x11, 0x22, 0x02, 0x03, 0x01, 0x04, 0x09,
    0x01, 0x02, 0x03, 0x04, 0x15, 0x0b, 0x1e, 0x02, 0x06, 0x05, 0x04, 0x03, 0x02, 0xff, 0x5b, 0xd4};
const std::uint8_t KBootIdentity[] = {
    0x85, 0x66, 0x09, 0x01, 0x01, 0x01, 0x01, 0x01, 0x2d, 0xf4, 0x00, 0xba, 0x66, 0x74, 0x02, 0x03,
    0x01, 0x53, 0x44, 0x01, 0x31, 0x32, 0x3a, 0x33, 0x34, 0x3a, 0x35, 0x36, 0x44, 0x65, 0x63, 0x20,
    0x32, 0x34, 0x20, 0x32, 0x30, 0x32, 0x30, 0x4d, 0x50, 0x49, 0x20, 0x61, 0x70, 0x70, 0x6c, 0x69,
    0x63, 0x61, 0x74, 0x69, 0x6f, 0x6e, 0x20, 0x20, 0x20, 0x20, 0x20, 0x03, 0x40, 0x01, 0x01, 0x02,
    0x05, 0x06, 0x30, 0x31, 0x3a, 0x30, 0x32, 0x3a, 0x30, 0x33, 0x46, 0x65, 0x62, 0x20, 0x30, 0x32,
    0x20, 0x32, 0x30, 0x31, 0x37, 0x42, 0x6f, 0x6f, 0x74, 0x20, 0x4d, 0x50, 0x49, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x11, 0x22, 0x02, 0x03, 0x01, 0x04, 0x09,
    0x01, 0x02, 0x03, 0x04, 0x15, 0x0b, 0x1e, 0x02, 0x06, 0x05, 0x04, 0x03, 0x02, 0xff, 0x34, 0xa8};

template <typename T>
T Pick(std::uint8_t Byte) {
    return static_cast<T>(Byte % EnumCount<T>());
}

// Runs the action Byte picks of the module's action command; an action the module never sends
// has no handler (a programming error of the caller, not of the answer).
template <typename T>
void RunAction(TModuleActionCommand<T>* Command, std::uint8_t Byte) {
    try {
        TAnswerArray answer;
        (void)Command->ExecuteWithAnswer(Pick<T>(Byte), answer);
    } catch (const EProgrammingError&) {
    }
}

// Any registered command of Module: a data command executed and its variables formatted, a
// custom command run.
void RunCommand(TBaseModule* Module, std::size_t Index) {
    const auto& commands = Module->AllCommands();
    if (commands.empty()) {
        return;
    }
    TModuleCommand* command = commands[Index % commands.size()];
    if (auto* data = dynamic_cast<TDataCommand*>(command)) {
        (void)data->Execute();
        TFuzzProgram::Format(data->VariablesSorted());
    } else if (auto* custom = dynamic_cast<TCustomCommand*>(command)) {
        TAnswerArray answer;
        (void)custom->ExecuteWithAnswer(answer);
    }
}

struct TTarget {
    TTarget() {
        // A failed answer does not cost the module its compatibility here, so one connect serves
        // every input (the connect target covers how a session is lost).
        for (TOrvexProtocol* protocol : Program.Protocols()) {
            protocol->FSetDeviceCompatible = nullptr;
        }
    }
    TFuzzProgram Program;

    void Connect(bool Boot) {
        const std::uint8_t* identity = Boot ? KBootIdentity : KDiIdentity;
        const std::size_t size = Boot ? sizeof KBootIdentity : sizeof KDiIdentity;
        Program.Transport.Answers = FuzzAnswers(identity, size, 2);
        Program.Manager.ConnectToDevice(QStringLiteral("fuzz"), false, false, {}, true, false);
        Program.Transport.Answers.clear();
        Program.Manager.ClearSessionErrors();
    }

    // Connected in the mode the operation needs, with Module working.
    bool Ready(TBaseModule* Module, bool Boot) {
        const auto ready = [&] {
            return (Boot ? Program.Manager.IsBootloaderModeActive()
                         : Program.Manager.IsApplicationModeActive()) &&
                   Module->Enabled() && Module->ModuleCompatible();
        };
        if (!ready()) {
            Connect(Boot);
        }
        return ready();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget* target = new TTarget;  // kept to the end: the modules are the manager's children
    if (Size < 4) {
        return 0;
    }
    TFuzzProgram& p = target->Program;
    const std::uint8_t choice = Data[0];
    const std::uint8_t which = Data[1];
    TBaseModule* modules[] = {p.Tarvo, p.DI, p.OBD, p.Emul, p.Boot};
    TBaseModule* module = modules[(choice & 0x0F) % 5];
    const bool boot = module == p.Boot;
    if (!target->Ready(module, boot)) {
        return 0;
    }
    {
        TVariable::TSectionLock lock;
        module->VersionVariable()->SetIntValue(Data[2]);
    }
    p.Transport.Answers = FuzzAnswers(Data + 4, Size - 4, 2);
    const int operation = choice >> 4;
    if (operation < 8) {
        RunCommand(module, which | std::size_t(Data[3]) << 8);
    } else if (operation < 10) {
        if (module == p.Tarvo) {
            RunAction(p.Tarvo->FDoAction.Get(), which);
        } else if (module == p.DI) {
            RunAction(p.DI->FDoAction.Get(), which);
        } else if (module == p.OBD) {
            RunAction(p.OBD->FDoAction.Get(), which);
        } else if (module == p.Emul) {
            RunAction(p.Emul->FDoAction.Get(), which);
        } else {
            RunAction(p.Boot->FDoAction.Get(), which);
        }
    } else if (operation == 10) {
        module->GetAllParameters();
    } else if (operation == 11) {
        module->TimerThreadWorkStep();
    } else if (module == p.Tarvo) {
        (void)((which & 1) ? p.Tarvo->ReadRotatingMapGas() : p.Tarvo->ReadRotatingMapPetrol());
    } else if (module == p.DI) {
        if (which & 1) {
            (void)p.DI->FReadWriteDoAction_PredefinedSettingsId->Write();
        } else {
            QString status;
            (void)p.DI->StartOscilloscope(status);
            (void)p.DI->GetOscilloscopeData(true);
        }
    } else if (module == p.OBD) {
        // The reads and the clear of the trouble codes and the freeze frame.
        const int first = doACT_OBD_CLEAR_ERRORS;
        const int count = doACT_OBD_READ_ALL_ERRORS - first + 1;
        (void)p.OBD->StartReadingOrClearingErrors(static_cast<TObdDoAction>(first + which % count));
        QStringList codes, frame;
        p.OBD->DisplayOBDTroubleCodesTable(codes);
        p.OBD->DisplayOBDFreezeFrameTable(frame);
        p.OBD->DisplayOBDClearErrorsInfo(codes, frame);
        for (int i = 0; i < 16; ++i) {
            (void)p.OBD->GetTempOBDAddres(i);
            (void)p.OBD->GetTempPidsCount(i);
            (void)p.OBD->GetTempIsTrimsAvailable(i);
        }
        (void)p.OBD->GetConnectedOBDAddres();
    } else if (module == p.Emul) {
        (void)p.Emul->GetAllReadings();
    } else {
        std::uint8_t status = 0;
        TAnswerArray answer;
        const std::vector<std::uint8_t> chunk(TModuleBoot::KChunkSize, which);
        switch (which % 6) {
            case 0:
                (void)p.Boot->FlashMassErase(status);
                break;
            case 1:
                (void)p.Boot->ProgramS19(chunk, answer, TModuleBoot::KChunkSize);
                break;
            case 2:
                (void)p.Boot->EepromSetFirstTimeFlag(status);
                break;
            case 3:
                (void)p.Boot->EepromReadSpecialArea();
                break;
            case 4:
                (void)p.Boot->FlashReadCommon1();
                (void)p.Boot->FlashReadCommon2();
                (void)p.Boot->FlashReadCommon3();
                break;
            default:
                (void)p.Boot->GetEmergencyActiveStatus();
                break;
        }
    }
    p.Transport.Answers.clear();
    p.Manager.ClearSessionErrors();
    return 0;
}
