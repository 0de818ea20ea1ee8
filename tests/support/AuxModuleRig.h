#pragma once
// An auxiliary controller module (DI, OBD, EMUL) under a main module, enabled, compatible, at
// module version 1, speaking to the simulated controller; its action errors reach the fake manager.

#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Lib.BaseModule.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"

#include <memory>

template <typename TModule>
struct TAuxModuleRig {
    explicit TAuxModuleRig(const QString& Name) {
        if (!ModuleCommon) {
            Conversions = std::make_unique<TModuleCommon>();
        }
        Tarvo =
            TBaseModule::Create<TBaseModule>(&Manager, nullptr, nullptr, nullptr, QStringLiteral("Tarvo"));
        Module = TBaseModule::Create<TModule>(&Manager, nullptr, nullptr, &Link.Protocol, Name);
        auto* version = TByteVariable::Create(&Versions, QStringLiteral("DevInfo:AppExtModuleVersion"));
        version->SetIntValue(1);
        Module->SetVersionVariable(version);
        Module->SetParent(Tarvo);
        Manager.AppModule = Tarvo;
        Manager.AppMode = true;
        for (TBaseModule* m : {Tarvo, static_cast<TBaseModule*>(Module)}) {
            m->SetEnabled(true);
            m->SetModuleCompatible(true);
        }
        Module->FDoAction->FOnRegisterError = [this](const QString& Msg) {
            Manager.RegisterSessionCommandError(Msg);
        };
    }

    std::unique_ptr<TModuleCommon> Conversions;  // unless another rig made them
    TControllerLink Link;
    TFakeLogic Logic;
    TFakeManager Manager{&Logic};
    TVariableList Versions;
    TBaseModule* Tarvo = nullptr;
    TModule* Module = nullptr;
};
