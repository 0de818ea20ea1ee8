#pragma once
// The device side of the program as the start-up wires it, for the fuzz targets: the composite
// communicator with the in-memory controller of FuzzLink.h, six protocols reporting to the real
// connection manager, the logic, the two global states and the real modules (identity, main, DI,
// OBD, emulation, boot loader) with their parents, version variables and the hooks they have on each
// other. Protocols repeat nothing and sleep nowhere, so a silent line costs nothing.
//
// Header only: each target is one program. Made once per program and kept to its end.

#include "FuzzLink.h"
#include "Lib.BaseModule.h"
#include "Lib.Common.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.DataState.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Protocols.h"
#include "Modules.Boot.Module.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"

#include <memory>
#include <vector>

struct TFuzzProgram {
    TFuzzProgram() {
        Comm.AddCommunicator(&Transport);
        Logic.SetManager(&Manager);
        Manager.SetCommunicator(&Comm, true);
        Manager.SetGlobalDevState(&DevState);
        Logic.SetGlobalUIState(&UIState);
        Manager.SetLogic(&Logic);
        Conversions.SetLogic(&Logic);
        for (TOrvexProtocol* p : Protocols()) {
            p->FRepeatReadCount = 0;
            p->FRepeatReadPause = 0;
            p->FRepeatCommandIfError = false;
            Manager.WireProtocol(p);
        }
        TOrvexManager* m = &Manager;
        Device = TBaseModule::Create<TModuleDevice>(m, &UIState, &DevState, &DeviceProtocol,
                                                    QStringLiteral("DevGasECU"));
        Device->SetUpdaterFileExtension(QStringLiteral("*.sua"));
        Device->FSupportedDevices = {ftGasEcu_DI, ftGasEcu_MPI};
        TDevStateDevice* ui = Device->UIState();
        Tarvo = TBaseModule::Create<TModuleTarvo>(m, &UIState, &DevState, &TarvoProtocol,
                                                  QStringLiteral("Tarvo"));
        Tarvo->SetVersionVariable(ui->FAppMainModuleVersion);
        DI = TBaseModule::Create<TModuleDI>(m, &UIState, &DevState, &DIProtocol, QStringLiteral("DI"));
        DI->SetParent(Tarvo);
        DI->SetVersionVariable(ui->FAppExt1ModuleVersion);
        OBD = TBaseModule::Create<TModuleOBD>(m, &UIState, &DevState, &OBDProtocol, QStringLiteral("OBD"));
        OBD->SetParent(Tarvo);
        OBD->SetVersionVariable(ui->FAppExt2ModuleVersion);
        Emul =
            TBaseModule::Create<TModuleEmul>(m, &UIState, &DevState, &EmulProtocol, QStringLiteral("EMUL"));
        Emul->SetParent(Tarvo);
        Emul->SetVersionVariable(ui->FAppExt3ModuleVersion);
        Boot =
            TBaseModule::Create<TModuleBoot>(m, &UIState, &DevState, &BootProtocol, QStringLiteral("BOOT"));
        Boot->FModuleDevice = Device;
        Boot->SetVersionVariable(ui->FBootModuleVersion);
        Boot->FMainAppModule = Tarvo;
        Manager.MergeVariables(&UIState);
        UIState.PrepareTranslatableStrings();
        Manager.InitMainModules(Device, Boot, Tarvo);
        Manager.ModulesCreated();
        Manager.FOnReconfigure = [m](TAnswerArray& Answer, const TFirmwareTypes& ToFirmware) {
            m->ReconfigureGasEcu(Answer, ToFirmware);
        };
        TModuleTarvo* tarvo = Tarvo;
        TModuleDI* di = DI;
        Emul->FOnSelectEzpRef = [tarvo] { tarvo->PrepareCorrsMapsForEzpRef(); };
        Emul->FOnDisableEzpRef = [tarvo] { tarvo->DisableEzpRefMapCorrs(); };
        Tarvo->FOnCheckIfCanDetectIgnSeqDI = [di] { return di->CanDetectIgnitionSequence(); };
        Emul->FOnAddHardwareFlags = [tarvo](TVariableRecList* RecList) {
            tarvo->AddEmulRecorderFlags(RecList);
        };
    }

    std::vector<TOrvexProtocol*> Protocols() {
        return {&DeviceProtocol, &TarvoProtocol, &DIProtocol, &OBDProtocol, &EmulProtocol, &BootProtocol};
    }

    // Formats and colours the variables, as the views and the binder do.
    static void Format(const TVariables& Variables) {
        TVariable::TSectionLock lock;
        for (TVariable* v : Variables) {
            (void)v->Formatted();
            (void)v->GetValueAsString();
            (void)v->GetColor(0x123456);
        }
    }

    TCommon Common;
    TModuleCommon Conversions;
    TFuzzTransport Transport;
    TCommunicatorOrvex Comm;
    TGlobalDevState DevState;
    TGlobalUIState UIState;
    TOrvexLogic Logic;
    TOrvexProtocol DeviceProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol TarvoProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol DIProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol OBDProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol EmulProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexProtocol BootProtocol{&Comm, 0x77, 0x66, 0xEE, 7};
    TOrvexManager Manager;
    TModuleDevice* Device = nullptr;
    TModuleTarvo* Tarvo = nullptr;
    TModuleDI* DI = nullptr;
    TModuleOBD* OBD = nullptr;
    TModuleEmul* Emul = nullptr;
    TModuleBoot* Boot = nullptr;
};
