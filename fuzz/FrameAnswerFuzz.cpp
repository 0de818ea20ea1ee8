// The frame decoder and the commands' answer checks on arbitrary controller answers: a read with
// constant parameters and variables of two firmware versions, a write with its status byte and the
// read-back it may ask for, and a free-form command. The first input byte picks the module version
// and the commands; the rest are the answers (FuzzLink.h). Whatever comes back, a command reports
// success or failure and decodes only bytes of the answer: any crash, hang or sanitizer report is a
// finding.

#include "FakeModuleHost.h"
#include "FuzzLink.h"
#include "Lib.BaseModule.h"
#include "Lib.ModuleCommands.h"
#include "Lib.Variables.h"

#include <cstddef>
#include <cstdint>

namespace {

struct TTarget {
    TTarget() {
        Manager.AppMode = true;
        Protocol.FRepeatReadCount = 0;  // a silent line answers at once, no pause between attempts
        Protocol.FRepeatCommandIfError = true;
        Transport.Open();
        Module =
            TBaseModule::Create<TBaseModule>(&Manager, nullptr, nullptr, &Protocol, QStringLiteral("Tarvo"));
        Manager.AppModule = Module;
        Module->SetEnabled(true);
        Module->SetModuleCompatible(true);
        Module->SetVersionVariable(Version);

        auto* word = TWordVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Word")));
        auto* byte = TByteVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Byte")));
        auto* later =
            TWordVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Later")));
        Module->RegisterGetCommand(QStringLiteral("Probe"), 0x30, Get);
        Get->AddVariable(word)->AddVariable(byte)->FromVersion(2)->AddVariable(later);
        Get->SetConstPrepareParameters({0x01, 0x02});

        auto* a =
            TByteVariable::CreateParam(&Dev, SectionVarName(snTarvoDebugConfig, QStringLiteral("A")), 10);
        auto* b =
            TWordVariable::CreateParam(&Dev, SectionVarName(snTarvoDebugConfig, QStringLiteral("B")), 500);
        auto* c =
            TByteVariable::CreateParam(&Dev, SectionVarName(snTarvoDebugConfig, QStringLiteral("C")), 3);
        Module->RegisterReadWriteCommand(QStringLiteral("Config"), 0x07, 0x08, Config);
        Config->AddVariable(a)->AddVariable(b)->FromVersion(3)->AddVariable(c);

        Custom = new TCustomCommand(Module, QStringLiteral("Free"), 0x40);
        Module->RegisterCommand(Custom, false);
    }

    TVariableList Dev;
    TByteVariable* Version =
        TByteVariable::Create(&Dev, SectionVarName(snDevInfo, QStringLiteral("AppMainModuleVersion")));
    TFakeLogic Logic;
    TFakeManager Manager{&Logic};
    TFuzzTransport Transport;
    TOrvexProtocol Protocol{&Transport, 0x77, 0x66, 0xEE, 7};
    TBaseModule* Module = nullptr;
    TGetCommand* Get = nullptr;
    TReadWriteCommand* Config = nullptr;
    TCustomCommand* Custom = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TTarget* target = new TTarget;  // kept to the end: its commands belong to the module
    if (Size == 0) {
        return 0;
    }
    const std::uint8_t choice = Data[0];
    target->Transport.Answers = FuzzAnswers(Data + 1, Size - 1);
    TVariable::TSectionLock lock;
    target->Version->SetIntValue(1 + (choice & 0x03));
    if (choice & 0x04) {
        (void)target->Get->Execute();
    }
    if (choice & 0x08) {
        (void)target->Config->Read();
    }
    if (choice & 0x10) {
        (void)target->Config->Write();
    }
    if (choice & 0x20) {
        TAnswerArray answer;
        (void)target->Custom->ExecuteWithAnswer({0x01, 0x02, 0x03}, answer);
    }
    target->Manager.SessionErrors.clear();
    return 0;
}
