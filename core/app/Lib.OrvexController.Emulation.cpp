// The choice of the DI engine type and of the emulation outputs and presets: firmware gates,
// wiring notes, the suggestions an engine brings, and the range and value choice of the universal
// corrections. Main thread; the settings reach the controller through the pending writes.

#include "App.Custom.h"
#include "Lib.Common.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.Presets.h"
#include "Modules.Tarvo.Module.h"

#include <cmath>
#include <initializer_list>

namespace {

// Handles the user's choice of DI engine type, of the two emulation outputs and their sub-types,
// and of the range and value types of the universal corrections. SelectDIEngineType gates the
// choice with firmware checks and warnings, applies it, runs the hint and emulator checks and
// writes the engine's suggested delay. It then goes output by output and offers to switch the
// emulator module to the engine's suggested emulation, throwing EProgrammingError when the edition
// does not offer a suggested code. Modules are found by name through the manager, and a missing
// module is skipped quietly. ModuleVersionBelow is the common firmware gate: it reports old
// firmware only in the active application mode, so selections made offline pass. The universal
// correction choices ask first, then reset only the curve's own section to standard settings.
template <class T>
T* ModuleOf(TOrvexManager* Manager, const char* Name) {
    // A null manager, or a module of another class under that name, gives null, so every caller
    // checks the result.
    return Manager ? dynamic_cast<T*>(Manager->GetModuleByName(QLatin1String(Name))) : nullptr;
}

const QString KCrLf = QStringLiteral("\r\n");

// A linear membership test over a short constant list; an empty list gives false.
bool In(int Value, std::initializer_list<int> Set) {
    for (int v : Set) {
        if (v == Value) {
            return true;
        }
    }
    return false;
}

// Engine types the DI firmware 4 (5) must know, and the spike-limiting and boxer types.
const std::initializer_list<int> KNeedsDI4 = {47, 48, 49, 56, 58, 60, 64};
const std::initializer_list<int> KNeedsDI5 = {28, 53, 62, 63};
const std::initializer_list<int> KSpikeLimiting = {66, 67, 68, 74};
const std::initializer_list<int> KBoxer = {54, 55};

// Translates a Latin-1 literal through the global Translate.
QString Tr(const char* Text) {
    return ::Translate(QString::fromLatin1(Text));
}

// The engine type's translated name.
QString EngineName(int Type) {
    return TDevStateDI::EngineTypeText(Type);
}

QString EngineRawName(int Type) {
    return QString::fromLatin1(TDevStateDI::EngineTypeCaption(Type));
}

// A suggested code the edition does not offer: the engine stays selected, the rest is skipped.
void CheckOffered(TCustomParamByte* Param, int Engine, const char* What, int Code, const QString& Name) {
    // A null parameter list or an available code returns at once. Otherwise the message names the
    // engine number and raw caption, then the item label, code and name, for example "Not
    // customized: ECW [3] [name]".
    if (!Param || Param->IsParamAvailable(static_cast<std::uint8_t>(Code))) {
        return;
    }
    throw EProgrammingError(
        QStringLiteral("PLEASE CONTACT TECHNICAL SUPPORT\r\n") +
        Format(QStringLiteral("Suggestion for: [%d] %s"), {Engine, EngineRawName(Engine)}) + KCrLf +
        Format(QStringLiteral("Not customized: %s [%d] [%s]"), {QString::fromLatin1(What), Code, Name}));
}

template <class T>
TCustomParamByte* OfferOf(T* TCustom::*Member) {
    // A pointer-to-member picks which TCustom list to consult; without Custom the result is null,
    // and CheckOffered lets a null list pass.
    return Custom ? static_cast<TCustomParamByte*>(Custom->*Member) : nullptr;
}

}  // namespace

// Returns false without a module, without a manager or outside the active application mode, so
// offline nothing is blocked. Otherwise it is true only when the module has a version variable and
// LessThan reports it below Version, with 0.001 passed as the tolerance.
bool TOrvexController::ModuleVersionBelow(TBaseModule* Module, double Version) {
    if (!Module || !FManager || !FManager->IsApplicationModeActive()) {
        return false;
    }
    TVariable* version = Module->VersionVariable();
    TVariable::TSectionLock lock;
    return version && version->LessThan(Version, 0.001);
}

// Sorts the new type into four groups: the configurable type asks for confirmation after a strong
// warning; the DI4 and DI5 groups require firmware; the spike-limiting group needs firmware 5 and
// a confirmation; the boxer group only warns about the wiring. A refusal or old firmware returns
// before the type is applied.
void TOrvexController::SelectDIEngineType(int NewValue) {
    auto* di = ModuleOf<TModuleDI>(FManager, "DI");
    if (!di) {
        return;
    }
    const QString name = EngineName(NewValue);
    const QString updateHead = Tr("Petrol injectors emulation type") + KCrLf;
    // For spike-limiting and boxer types the engine hint is not shown after the selection.
    bool hint = true;
    if (NewValue == ENGINE_configurable) {
        if (!Common->YesNoQuestion(
                name + KCrLf + KCrLf + Tr("This is an advanced mode of petrol injectors emulation.") + KCrLf +
                    Tr("Use it only if none of the predefined emulations are working.") + KCrLf + KCrLf +
                    Common->ForVeryAdvancedUsers() + KCrLf + Common->YouActivateOnYourOwnResp() + KCrLf +
                    KCrLf + Tr("!!! It is suggested to change parameters only when working on petrol !!!") +
                    KCrLf + KCrLf + Tr("Continue?"),
                QString(), true, true)) {
            return;
        }
    } else if (In(NewValue, KNeedsDI4) || In(NewValue, KNeedsDI5)) {
        // A type in KNeedsDI4 needs version 4; otherwise it is in KNeedsDI5 and needs 5. For
        // example, 53 is only in the DI5 list, so DI firmware below 5 stops the selection here.
        const bool four = In(NewValue, KNeedsDI4);
        if (ModuleVersionBelow(di, four ? 4 : 5)) {
            ShowUpdateOffer(updateHead + name + KCrLf + KCrLf +
                            MessageUpdateRequiredForThisOption(
                                four ? QStringLiteral("5.1B r1") : QStringLiteral("5.1B r2"), true));
            return;
        }
    } else if (In(NewValue, KSpikeLimiting)) {
        hint = false;
        if (ModuleVersionBelow(di, 5)) {
            ShowUpdateOffer(updateHead + Tr("Limiting high voltage spike") + KCrLf + name + KCrLf + KCrLf +
                            MessageUpdateRequiredForThisOption(QStringLiteral("5.1B r2"), true));
            return;
        }
        if (!Common->YesNoQuestion(
                name + KCrLf + KCrLf + Tr("You are enabling \"Limiting high voltage spike\" option.") +
                KCrLf + KCrLf + Common->ForVeryAdvancedUsers() + KCrLf + Common->YouActivateOnYourOwnResp() +
                KCrLf + KCrLf +
                Tr("Remember to check if the petrol consumption is not TOO LOW (<0.8 l/100km) when working on "
                   "gas") +
                QStringLiteral(".") + KCrLf +
                Tr("TOO LOW (<0.8 l/100km) petrol consumption may damage the petrol injectors") +
                QStringLiteral(".") + KCrLf + KCrLf +
                Tr("!!! It is suggested to change parameters only when working on petrol !!!") + KCrLf +
                KCrLf + Tr("Continue?"))) {
            return;
        }
    } else if (In(NewValue, KBoxer)) {
        hint = false;
        Common->WarningMessage(
            Tr("CAUTION") + QStringLiteral("!!!") + KCrLf +
            Tr("Boxer engine has a non-standard order of injections") + QStringLiteral(": [1 - 3 - 2 - 4]") +
            KCrLf + KCrLf +
            Tr("It is required to change the connection of the gas ECU harness wires with the injectors.") +
            KCrLf + Tr("Swap the wires from cylinder 2 and 4 with each other.") + KCrLf +
            Tr("After this connections swap the following ignition sequence should be detected") +
            QStringLiteral(": [1 - 3 - 4 - 2]") + KCrLf + KCrLf +
            Tr("IT IS REQUIRED TO SWAP BOTH, PETROL AND GAS, INJECTORS CHANNELS."));
    }

    // The type is applied first because the hint, emulator and cut-out checks below read the new
    // type from the module's UI state.
    di->SelectEngineType(static_cast<TDIEngineType>(NewValue));
    if (hint) {
        CheckAndNotifyEngineTypeHint();
    }
    CheckAndNotifyIfEngineTypeRequiresCoils();
    CheckAndNotifyIfEngineTypeRequiresR86();
    // The silent variant turns the cut-out option on, with no question, only when the DI module
    // says it is needed.
    CheckOptionCutoutUnexpectedInjsSilent();

    // EngineConfigSelected is read here as the config of the new type; its suggested delay is
    // written into the user delay under lock.
    TUIStateDI* ui = di->UIState();
    TEngineConfig* config = ui->EngineConfigSelected;
    {
        TVariable::TSectionLock lock;
        ui->FDIConfigUserEmulationDelay->SetIntValue(config->FSuggestedDelay);
        ui->FDIConfigUserEmulationDelay->Refresh(true);
    }
    // Without an emulator module the output suggestions are skipped, and the engine type stays
    // applied.
    auto* emul = ModuleOf<TModuleEmul>(FManager, "EMUL");
    if (!emul) {
        return;
    }
    TUIStateEmul* eui = emul->UIState();
    const QString question2 =
        KCrLf + KCrLf +
        Tr("The currently selected type of input/output emulation may not be appropriate or "
           "required for this car.") +
        KCrLf + KCrLf;
    // Builds one question per output: the translated output label, the current setting, a common
    // remark, and then either a request to disable or the proposal. A Yes answer means the
    // suggestion is applied.
    const auto ask = [&](const char* Output, const QString& Current, bool Disable, const QString& Proposal) {
        QString text =
            Tr(Output) + QStringLiteral(":") + KCrLf + QStringLiteral("   * ") + Current + question2;
        if (Disable) {
            text += Tr("It is suggested to DISABLE it.");
        } else {
            text += Tr("It is suggested to select the following input/output emulation") +
                    QStringLiteral(":") + KCrLf + QStringLiteral("   * ") + Proposal;
        }
        return Common->YesNoQuestion(text + KCrLf + KCrLf + Tr("Do you want to apply the suggestion?"));
    };
    // Reads one integer under its own lock, so each comparison below takes a separate snapshot.
    const auto current = [](TVariable* Variable) {
        TVariable::TSectionLock lock;
        return Variable->IntValue();
    };

    // Output 1.
    if (const int s = config->FSuggestedEmulOut1Type; s != EMU_Out1_UNKNOWN) {
        // An unknown suggestion skips output 1 entirely. Before anything is compared, the edition
        // must offer the emulation type and, for ECW or EZP, its sub-type too; otherwise the
        // exception leaves the method.
        CheckOffered(OfferOf(&TCustom::FCustomEmulation1), NewValue, "Emulation 1", s, Emulation1TypeName(s));
        const int ecw = config->FSuggestedEmulEcwType;
        const int ezp = config->FSuggestedEmulEzpAnalogType;
        if (s == EMU_Out1_ECW) {
            CheckOffered(OfferOf(&TCustom::FCustomEcwTypes), NewValue, "ECW", ecw, EcwTypeName(ecw));
        } else if (s == EMU_Out1_EZP_ANALOG) {
            CheckOffered(OfferOf(&TCustom::FCustomEzpTypes), NewValue, "EZP", ezp, EzpTypeName(ezp));
        }
        // changed compares the current output 1 type with the suggestion. For ECW and EZP a
        // different sub-type alone is enough to propose, for example when ECW is already chosen
        // but with another ECW type.
        const bool changed = current(eui->FEmulationTypes[eot1]) != s;
        bool propose = false;
        bool disable = false;
        QString proposal;
        const QString sName = ::Translate(Emulation1TypeName(s));
        if (s == EMU_Out1_ECW) {
            propose = changed || current(eui->FEmulEcwType) != ecw;
            proposal = QStringLiteral("%1:  %2").arg(sName, ::Translate(EcwTypeName(ecw)));
        } else if (s == EMU_Out1_EZP_ANALOG) {
            propose = changed || current(eui->FEmulEzpType) != ezp;
            proposal = QStringLiteral("%1:  %2").arg(sName, ::Translate(EzpTypeName(ezp)));
        } else if (s == EMU_Out1_DISABLED) {
            // A suggestion to disable is made only when output 1 is not already disabled, and the
            // question then asks to disable it.
            propose = changed;
            disable = true;
        } else {
            propose = changed;
            proposal = sName;
        }
        // On Yes the sub-type of the other kind is reset: choosing ECW disables EZP, choosing EZP
        // disables ECW, and any other type disables both.
        if (propose && ask("Emulation 1", emul->FormatEmulation1TypeString(true), disable, proposal)) {
            if (s == EMU_Out1_ECW) {
                SelectEmulation1(EMU_Out1_ECW);
                SelectEzpType(EZP_DISABLED);
                emul->SelectEcwType(ecw);
            } else if (s == EMU_Out1_EZP_ANALOG) {
                SelectEmulation1(EMU_Out1_EZP_ANALOG);
                emul->SelectEcwType(ECW_DISABLED);
                SelectEzpType(ezp);
            } else {
                SelectEmulation1(s);
                SelectEzpType(EZP_DISABLED);
                emul->SelectEcwType(ECW_DISABLED);
            }
        }
    }

    // Output 2.
    if (const int s = config->FSuggestedEmulOut2Type; s != EMU_Out2_UNKNOWN) {
        // Output 2 follows the same pattern, with EPP and EOC sub-types and an ECN voltage; only
        // EPP and EOC get an offer check for their sub-type.
        CheckOffered(OfferOf(&TCustom::FCustomEmulation2), NewValue, "Emulation 2", s, Emulation2TypeName(s));
        const int epp = config->FSuggestedEmulEppType;
        const int eoc = config->FSuggestedEmulEocType;
        const double ecn = config->FSuggestedEmulEcnValue;
        if (s == EMU_Out2_EPP) {
            CheckOffered(OfferOf(&TCustom::FCustomEppTypes), NewValue, "EPP", epp, EppTypeName(epp));
        } else if (s == EMU_Out2_EOC) {
            CheckOffered(OfferOf(&TCustom::FCustomEocTypes), NewValue, "EOC", eoc, EocTypeName(eoc));
        }
        const int now = current(eui->FEmulationTypes[eot2]);
        const bool changed = now != s;
        bool propose = false;
        bool disable = false;
        QString proposal;
        const QString sName = ::Translate(Emulation2TypeName(s));
        if (s == EMU_Out2_EPP) {
            propose = changed || current(eui->FEmulEppType) != epp;
            proposal = QStringLiteral("%1:  %2").arg(sName, ::Translate(EppTypeName(epp)));
        } else if (s == EMU_Out2_ECN) {
            double value = 0;
            {
                TVariable::TSectionLock lock;
                value = eui->FEmulEcnValue->DoubleValue();
            }
            // The ECN voltage counts as different only beyond 0.001. For example, a current 2.5
            // against a suggested 2.5005 does not trigger a proposal unless the type also differs.
            propose = changed || std::fabs(value - ecn) > 0.001;
            // The proposal shows the voltage with two decimals, so 2.5 appears as 2.50.
            proposal = Format(QStringLiteral("%s: %.2f [%s]"), {sName, ecn, Tr("V")});
        } else if (s == EMU_Out2_EOC) {
            propose = changed || current(eui->FEmulEocType) != eoc;
            proposal = QStringLiteral("%1:  %2").arg(sName, ::Translate(EocTypeName(eoc)));
        } else if (s == EMU_Out2_DISABLED) {
            // A fuel-level emulation in use is left alone.
            propose = changed && now != EMU_Out2_EPP;
            disable = true;
        } else {
            propose = changed;
            proposal = sName;
        }
        if (propose && ask("Emulation 2", emul->FormatEmulation2TypeString(true), disable, proposal)) {
            if (s == EMU_Out2_EPP) {
                SelectEmulation2(EMU_Out2_EPP);
                SelectEocType(EOC_DISABLED);
                emul->SelectEppType(epp);
            } else if (s == EMU_Out2_ECN) {
                SelectEmulation2(EMU_Out2_ECN);
                SelectEocType(EOC_DISABLED);
                emul->SelectEppType(EPP_TYPE_DISABLED);
                // Besides the type, ECN forces the emulator's ECN flag on and writes the suggested
                // voltage under lock.
                TVariable::TSectionLock lock;
                eui->FEmulForceEcn->SetEnabled(true);
                eui->FEmulEcnValue->SetDoubleValue(ecn);
            } else if (s == EMU_Out2_EOC) {
                SelectEmulation2(EMU_Out2_EOC);
                emul->SelectEppType(EPP_TYPE_DISABLED);
                SelectEocType(eoc);
            } else {
                SelectEmulation2(s);
                SelectEocType(EOC_DISABLED);
                emul->SelectEppType(EPP_TYPE_DISABLED);
            }
        }
    }
}

// The hint and the type are read in one locked snapshot; the name and hint are shown only when the
// hint is not empty.
void TOrvexController::CheckAndNotifyEngineTypeHint() {
    auto* di = ModuleOf<TModuleDI>(FManager, "DI");
    if (!di) {
        return;
    }
    QString hint;
    int type = 0;
    {
        TVariable::TSectionLock lock;
        hint = di->UIState()->FDIEngineType->VarHint();
        type = di->UIState()->FDIEngineType->IntValue();
    }
    if (!hint.isEmpty()) {
        Common->InformationMessage(EngineName(type) + KCrLf + KCrLf + hint);
    }
}

namespace {

// The engine type's recommended petrol-injector emulator is missing on the connected controller:
// the warning with the engine's raw name and the emulator type it has.
void WarnEngineTypeRequiresEmulator(int Type, int Emulator, const char* Recommended, const char* Missing) {
    Common->WarningMessage(Tr("Petrol injectors emulation type") + QStringLiteral(": ") + KCrLf +
                           EngineRawName(Type) + KCrLf + KCrLf + Tr(Recommended) + KCrLf + KCrLf +
                           QStringLiteral("!!! ") + Tr("CAUTION") + QStringLiteral("!!!") + KCrLf +
                           Tr(Missing) + Format(QStringLiteral(" [%d]"), {Emulator}));
}

}  // namespace

// Warns only when both modules exist and direct injection is connected, and only when the selected
// engine suggests the emulator (R86 or RL) but the gas ECU does not report having it. The warning
// shows the engine type and the ECU's tester emulator type, both read under lock.
void TOrvexController::CheckAndNotifyIfEngineTypeRequiresEmulator(bool R86) {
    auto* di = ModuleOf<TModuleDI>(FManager, "DI");
    auto* device = ModuleOf<TModuleDevice>(FManager, "DevGasECU");
    if (!di || !device || !FManager->IsDirectInjectionConnected()) {
        return;
    }
    const auto& selected = *di->UIState()->EngineConfigSelected;
    if (R86 ? (!selected.FSuggestedR86 || device->IsEmulatorDirectR86())
            : (!selected.FSuggestedRL || device->IsEmulatorDirectRL())) {
        return;
    }
    int type = 0;
    int emulator = 0;
    {
        TVariable::TSectionLock lock;
        type = di->UIState()->FDIEngineType->IntValue();
        emulator = device->UIState()->FTesterEmulatorType->IntValue();
    }
    if (R86) {
        WarnEngineTypeRequiresEmulator(
            type, emulator, ".For cars with this engine it is recommended to use gas ECU with R86 emulator.",
            ".Connected gas ECU does not have R86 emulator.");
    } else {
        WarnEngineTypeRequiresEmulator(
            type, emulator,
            "For cars with this engine it is recommended to use gas ECU with RL emulator (coils).",
            "Connected gas ECU does not have RL emulator.");
    }
}

void TOrvexController::CheckAndNotifyIfEngineTypeRequiresCoils() {
    CheckAndNotifyIfEngineTypeRequiresEmulator(false);
}

void TOrvexController::CheckAndNotifyIfEngineTypeRequiresR86() {
    CheckAndNotifyIfEngineTypeRequiresEmulator(true);
}

// Enables the cut-out option with no question whenever the DI module calls for it; an option that
// is already on is simply set again.
void TOrvexController::CheckOptionCutoutUnexpectedInjsSilent() {
    auto* di = ModuleOf<TModuleDI>(FManager, "DI");
    if (di && di->ShouldCheckAllowCutOutUnexpectedInjs()) {
        TVariable::TSectionLock lock;
        di->UIState()->FDIallowCutNextInjsOnW1->SetEnabled(true);
    }
}

// The asking counterpart returns when the option is already on, so the question appears only while
// it is off. The message always names the one fixed engine type given in the call, whatever type
// is selected.
void TOrvexController::CheckAndAskOptionCutoutUnexpectedInjs() {
    auto* di = ModuleOf<TModuleDI>(FManager, "DI");
    if (!di || !di->ShouldCheckAllowCutOutUnexpectedInjs()) {
        return;
    }
    {
        TVariable::TSectionLock lock;
        if (di->UIState()->FDIallowCutNextInjsOnW1->Enabled()) {
            return;
        }
    }
    if (Common->YesNoQuestion(Tr("Petrol injectors emulation type") + QStringLiteral(":") + KCrLf +
                              EngineRawName(ENGINE_SEAT_ATECA_20TSI_DUAL_140kW_190KM_DKZA_2018) + KCrLf +
                              KCrLf + Tr("Car with this engine requires enabling the following option:") +
                              KCrLf + QStringLiteral(" *   ") +
                              Tr("Cutout unexpected another injections in the cycle") + KCrLf + KCrLf +
                              Common->OptionCutoutUnexpectedInjsString(true) + KCrLf + KCrLf +
                              Tr("Do you want to enable this option?"))) {
        TVariable::TSectionLock lock;
        di->UIState()->FDIallowCutNextInjsOnW1->SetEnabled(true);
    }
}

// Returns false when the module is missing, when the user declines the EZPadv question, or when
// the emulator firmware is below 2 for HP OBD; the module is changed only when it returns true.
// Any information text is shown after the type is applied.
bool TOrvexController::SelectEmulation1(int Type) {
    auto* emul = ModuleOf<TModuleEmul>(FManager, "EMUL");
    if (!emul) {
        return false;
    }
    QString info;
    bool clearMaps = false;
    if (Type == EMU_Out1_EZP_ANALOG) {
        info =
            Tr("EZP - pump valve emulation") + KCrLf + KCrLf + QStringLiteral("!!!  ") +
            Tr("This emulation requires attaching an additional external emulator") + QStringLiteral(".") +
            KCrLf + KCrLf + QStringLiteral("!!!  ") + Tr("CAUTION") + QStringLiteral("!!!") + KCrLf +
            Tr("Remember to check if the petrol consumption is not TOO LOW (<0.8 l/100km) when working on gas") +
            QStringLiteral(".") + KCrLf +
            Tr("TOO LOW (<0.8 l/100km) petrol consumption may damage the petrol injectors") +
            QStringLiteral(".");
    } else if (Type == EMU_Out1_EZP_REFERENCE) {
        const QString text =
            Tr("EZPadv - advanced PV and HFP emulation") + KCrLf + KCrLf +
            Tr("This is an advanced mode of pump valve and high fuel pressure emulation.") + KCrLf +
            Tr("It takes advantage of two additional correction maps") +
            Format(QStringLiteral(": \"%s\", \"%s\"."), {Tr("EZP Pump"), Tr("EZP Press.")}) + KCrLf + KCrLf +
            Tr("Continuation will result in forcing inclusion of these maps and changing some of their settings.") +
            KCrLf + Tr("There will be no change to the pre-set ranges of both maps.") + KCrLf + KCrLf +
            Tr("To delete existing values of both correction maps, select option below.") + KCrLf + KCrLf +
            Common->YouActivateOnYourOwnResp() + KCrLf + KCrLf + Tr("Continue?");
        // clearMaps is set by the dialog's checkbox and is acted on only after the type is
        // applied.
        if (!Common->YesNoCheckboxQuestion(text, Tr("Clear values"), clearMaps)) {
            return false;
        }
    } else if (Type == EMU_Out1_HP_OBD) {
        const QString head = Tr("CWO - high fuel pressure from OBD") + KCrLf + KCrLf;
        if (ModuleVersionBelow(emul, 2)) {
            ShowUpdateOffer(head + MessageUpdateRequiredForThisOption(QStringLiteral("5.1A r2"), true));
            return false;
        }
        info = head +
               Tr("For cars with digital high pressure sensor, eg. Opel 1.4T/1.5T/1.6T, VAG 2.0TFSI.") +
               KCrLf + KCrLf +
               Tr("This emulation requires OBD connection and fuel rail pressure (high) reading.") + KCrLf +
               KCrLf +
               Tr("Please do not connect analog input and output wires (gray-orange and gray-green) to the "
                  "sensor.");
    }
    emul->SelectEmulation1(Type);
    // When the checkbox is ticked, the values of Tarvo correction entries 5 and 6 are reset under
    // lock; without the Tarvo module nothing is cleared.
    if (clearMaps) {
        if (auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo")) {
            TVariable::TSectionLock lock;
            tarvo->UIState()->FMapCorrs[5]->ResetCorrValues();
            tarvo->UIState()->FMapCorrs[6]->ResetCorrValues();
        }
    }
    if (!info.isEmpty()) {
        Common->InformationMessage(info);
    }
    return true;
}

// Follows the shape of SelectEmulation1 for output 2: EOC needs emulator firmware 7 and then shows
// information, ECN only shows information, and any other type is applied with no text.
bool TOrvexController::SelectEmulation2(int Type) {
    auto* emul = ModuleOf<TModuleEmul>(FManager, "EMUL");
    if (!emul) {
        return false;
    }
    QString info;
    if (Type == EMU_Out2_ECN) {
        info = Tr("ECN - low pressure emulation (VAG-DUAL)") + KCrLf + KCrLf +
               Tr("Only for cars with dual injection system (DI + MPI) - VAG.") + KCrLf + KCrLf +
               Tr("This emulation requires active OBD Auto-Clear.") + KCrLf + KCrLf +
               Tr("This emulation requires cutting wires of pressure sensor for INDIRECT injectors (MPI).");
    } else if (Type == EMU_Out2_EOC) {
        const QString head = Tr("EOC - inverted sensor emulation") + KCrLf + KCrLf;
        if (ModuleVersionBelow(emul, 7)) {
            ShowUpdateOffer(head + MessageUpdateRequiredForThisOption(QStringLiteral("5.1D r1"), true));
            return false;
        }
        const QString caution = Tr("CAUTION") + QStringLiteral("!!!") + KCrLf;
        info =
            head +
            Tr("For cars with dual high pressure sensor - raising and falling (inverted) signal, eg.") +
            QStringLiteral(" ALFA ROMEO / FIAT / JEEP / SUBARU") + KCrLf + KCrLf +
            Tr("In order to do high pressure emulation in those cars it is required to emulate two signals "
               "simultaneously") +
            QStringLiteral(".") + KCrLf +
            Tr("High fuel pressure sensor in those cars should have four pins") + QStringLiteral(".") +
            KCrLf + KCrLf + caution +
            Tr("In some cars the fourth pin may be fuel temperature signal, not the inverted rail pressure") +
            QStringLiteral(".") + KCrLf + Tr("In that case this signal should not be emulated") +
            QStringLiteral(".") + KCrLf + KCrLf + caution +
            Tr("Fuel pressure emulation at channel 1 is required for this mechanism to work properly") +
            QStringLiteral(".");
    }
    emul->SelectEmulation2(Type);
    if (!info.isEmpty()) {
        Common->InformationMessage(info);
    }
    return true;
}

// Manual EZP asks for confirmation. The four listed vehicle types need emulator firmware: the
// Mondeo type needs 5 and the other three need 4. It returns false when the user refuses or the
// firmware blocks the choice.
bool TOrvexController::SelectEzpType(int Type) {
    auto* emul = ModuleOf<TModuleEmul>(FManager, "EMUL");
    if (!emul) {
        return false;
    }
    const QString head = Tr("EZP - pump valve emulation");
    if (Type == EZP_MANUAL) {
        if (!Common->YesNoQuestion(
                Format(QStringLiteral("%s --> %s"), {head, ::Translate(EzpTypeName(EZP_MANUAL))}) + KCrLf +
                KCrLf + Tr("This is an advanced mode of pump valve and high fuel pressure emulation.") +
                KCrLf + KCrLf + Common->YouActivateOnYourOwnResp() + KCrLf + KCrLf + Tr("Continue?"))) {
            return false;
        }
    } else if (In(Type,
                  {EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018, EZP_HONDA_24_141kW_192KM_AVM_2014,
                   EZP_FORD_ESCAPE_20_EcoBoost_177kW_240KM_2017, EZP_OPEL_INSIGNIA_16T_125kW_170KM_2015})) {
        const bool five = Type == EZP_FORD_MONDEO_20_EcoBoost_177kW_240KM_2018;
        if (ModuleVersionBelow(emul, five ? 5 : 4)) {
            ShowUpdateOffer(head + KCrLf + ::Translate(EzpTypeName(Type)) + KCrLf + KCrLf +
                            MessageUpdateRequiredForThisOption(
                                five ? QStringLiteral("5.1B r2") : QStringLiteral("5.1B r1"), true));
            return false;
        }
    }
    emul->SelectEzpType(Type);
    return true;
}

// Always returns true; when there is no emulator module, nothing is selected.
bool TOrvexController::SelectEocType(int Type) {
    if (auto* emul = ModuleOf<TModuleEmul>(FManager, "EMUL")) {
        emul->SelectEocType(Type);
    }
    return true;
}

namespace {

// Asks before a universal correction loses its points; the curve's description heads the text.
bool AskResetCurve(TLinearCorrs* Curve) {
    // The current correction's description heads the question; without a current correction the
    // text begins with the blank lines.
    QString desc;
    {
        TVariable::TSectionLock lock;
        desc = Curve->FActualCorr ? Curve->FActualCorr->VarDesc() : QString();
    }
    return Common->YesNoQuestion(
        desc + KCrLf + KCrLf +
        Tr("Continuation will result in deleting all actual settings for this correction.") + KCrLf + KCrLf +
        Tr("Continue?"));
}

// Sets the curve's choice, then its own section (and no other) takes its standard points.
void SetCurveChoice(TModuleTarvo* Tarvo, TLinearCorrs* Curve, TVariable* Choice, int NewValue) {
    // Only the section of the curve's first point is reset, and only when that point has a range;
    // otherwise the choice changes and no standard settings are applied.
    TSectionNames sections;
    {
        TVariable::TSectionLock lock;
        Choice->SetIntValue(NewValue);
        if (TCorrectionPoint* first = Curve->GetCorrPoint(0); first && first->FRange) {
            sections.Include(SectionNameFromText(first->FRange->Section()));
        }
    }
    // SetStandardSettings runs after the section lock has been released.
    if (!sections.IsEmpty()) {
        Tarvo->SetStandardSettings(sections);
    }
}

}  // namespace

// An unchanged range type returns without asking; otherwise a No answer keeps the old choice and
// its points.
void TOrvexController::SelectCorrUniverRanges(TLinearCorrs* Curve, int NewValue) {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!Curve || !tarvo) {
        return;
    }
    {
        TVariable::TSectionLock lock;
        if (Curve->FRangeType->IntValue() == NewValue) {
            return;
        }
    }
    if (AskResetCurve(Curve)) {
        SetCurveChoice(tarvo, Curve, Curve->FRangeType, NewValue);
    }
}

// Works like SelectCorrUniverRanges, but for the curve's value type.
void TOrvexController::SelectCorrUniverValues(TLinearCorrs* Curve, int NewValue) {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!Curve || !tarvo) {
        return;
    }
    {
        TVariable::TSectionLock lock;
        if (Curve->FValueType->IntValue() == NewValue) {
            return;
        }
    }
    if (AskResetCurve(Curve)) {
        SetCurveChoice(tarvo, Curve, Curve->FValueType, NewValue);
    }
}
