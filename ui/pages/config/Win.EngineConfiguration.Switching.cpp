// The configuration engine's switch-over page: the value menus of switching to gas and to petrol,
// the direct-injection petrol adding, the EZP switching options and the low-RPM EZP switch-off.

#include "AdvGlowButton.h"
#include "AdvSmoothSlider.h"
#include "AdvSmoothStatusIndicator.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Module.h"
#include "Win.EngineConfiguration.h"
#include "Win.EngineDrivenPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cmath>

namespace {

using EngineMenuValues::Join;
using EngineMenuValues::Range;

// Caption formats for whole numbers and one decimal, and the caption shown on a menu's first item
// when that item stands for "Disabled".
const QString KWhole = QStringLiteral("%.0f");
const QString KOne = QStringLiteral("%.1f");
const QString KDisabled = QStringLiteral("Disabled");

}  // namespace

// Builds the text of the EZP threshold label. With minimal pressure 0.8 and threshold 0.3 it gives
// "+0.8=1.1 [bar]", with "bar" translated.
QString TEngineConfiguration::EzpThresholdEquation(double MinimalPressure, double Threshold) {
    return Format(QStringLiteral("+%.1f=%.1f [%s]"),
                  {MinimalPressure, MinimalPressure + Threshold, ::Translate("bar")});
}

// Binds the switch-over page: value menus for the Tarvo, DI and emulation variables, their hints,
// the status indicators, and the EZP correction slider, equation label and fuel-pump indicator.
void TEngineConfiguration::DeclareSwitching() {
    TUIStateTarvo* t = FTarvo->UIState();
    TUIStateDI* di = FDi->UIState();
    TUIStateEmul* emul = FEmul->UIState();
    TBindingUtils& utils = *BindingUtils;
    const auto glow = [this](const char* Name) { return Ctl<TAdvGlowButton>(Name); };
    const auto any = [this](const char* Name) { return Ctl<QObject>(Name); };
    // A value menu with its hint binding.
    const auto menu = [&](TVariable* V, const char* Button, const std::vector<double>& Values,
                          const QString& Fraction, bool Disabled = false, double Factor = 1,
                          double GroupBy = 0, const QString& Prefix = QString(),
                          const QString& Whole = KWhole) {
        BindValueMenu(V, glow(Button), Values, Whole, Fraction, Disabled, Disabled ? KDisabled : QString(),
                      Factor, GroupBy, Prefix);
    };

    menu(t->FConfigSwitchingTemp, "GwBConfSwitchingTemp",
         {20, 25, 28, 30, 33, 35, 40, 45, 50, 55, 60, 65, 70}, KWhole);
    // Range(400, 1000, 50) gives 13 values from 400 to 1000, and Range(1100, 2000, 100) adds 10
    // more, for 23 items in all.
    menu(t->FConfigSwitchingRpm, "GwBConfSwitchingRpm", Join({Range(400, 1000, 50), Range(1100, 2000, 100)}),
         KWhole);
    // The first item, 255, carries the Disabled caption and the prefix "Switch if MAP". It is
    // followed by the 15 values 0.3 to 1.0 in steps of 0.05.
    menu(t->FConfigSwitchingUnloadPcol, "GwBSwitchingMaxPcol", Join({{255}, Range(0.3, 1.0, 0.05)}),
         QStringLiteral(" <%.2f"), true, 1, 0, QStringLiteral("Switch if MAP"), QStringLiteral(" <%.0f"));
    // The items are 0..5, then 10..90 in steps of 5, then 100..240 in steps of 20.
    menu(t->FConfigSwitchingDelay, "GwBConfSwitchingDelay",
         Join({Range(0, 5, 1), Range(10, 90, 5), Range(100, 240, 20)}), KWhole, false, 1, 60);
    menu(t->FConfigValveOpenTime, "GwBConfValveOpenTime", {0, 1000, 2000, 3000, 4000, 5000, 10000}, KWhole,
         false, 0.001);
    menu(t->FConfigCylinderSwitchTime, "GwBConfCylinderSwitchTime",
         Join({{0}, Range(100, 1000, 100), Range(2000, 5000, 1000)}), KOne, false, 0.001);
    // 0 cycles is the first item and shows "Disabled"; choosing it writes 255.
    menu(t->FConfigFuelOverlapCycles, "GwBConfFuelOverlapCycles", Range(0, 10, 1), KWhole, true);
    menu(t->FConfigFuelOverlapTime, "GwBConfFuelOverlapTime", Range(2, 8, 1), KWhole);
    // The first item, 65535, carries the Disabled caption. It is followed by 0 to 50 in steps of
    // 5, captioned after the prefix "Enable if Tred".
    menu(t->FConfigInjectorsHeatingTemp, "GwBConfInjectorsHeatingTemp", Join({{65535}, Range(0, 50, 5)}),
         QStringLiteral(" <%.0f"), true, 1, 0, QStringLiteral("Enable if Tred"), QStringLiteral(" <%.0f"));
    // 65535 again leads with the Disabled caption. The other items are 35, 40, 45 and 48, then
    // 50..60 one by one, then 65 and 70.
    menu(t->FConfigHotStartTemp, "GwBHotStartTempValue",
         Join({{65535, 35, 40, 45, 48}, Range(50, 60, 1), {65, 70}}), QStringLiteral(" >%.0f"), true, 1, 0,
         QStringLiteral("Enable if Tred"), QStringLiteral(" >%.0f"));
    menu(t->FConfigHotEngSwitchDelay, "GwBHotStartDelay", Range(0, 5000, 500), KOne, false, 0.001);
    menu(t->FConfigMinimalPressure, "GwBConfMinimalPressure", Range(0.4, 1.4, 0.1), KOne);
    menu(t->FConfigMinimalPressureDelay, "GwBConfMinimalPressureDelay",
         Join({Range(100, 1000, 100), Range(1500, 3000, 500)}), KOne, false, 0.001);
    menu(t->FConfigPetrolSeqReturnTime, "GwBConfPetrolSeqReturnTime",
         Join({{65535}, Range(100, 1000, 100), Range(2000, 5000, 1000)}), KOne, true, 0.001);
    menu(di->FDIConfigPetrolAddSwitchGasBase, "GwBDIAddPetrolSwitchToGasBase",
         Join({{255}, Range(10, 150, 10)}), KWhole, true, 10);
    menu(di->FDIConfigPetrolAddSwitchGasStep, "GwBDIAddPetrolSwitchToGasStep", Range(1, 10, 1), KWhole, false,
         10);
    // Hints are bound only for the buttons in this list, each to the same variable as its menu.
    for (const auto& [variable, button] : std::initializer_list<std::pair<TVariable*, const char*>>{
             {t->FConfigSwitchingTemp, "GwBConfSwitchingTemp"},
             {t->FConfigSwitchingRpm, "GwBConfSwitchingRpm"},
             {t->FConfigSwitchingDelay, "GwBConfSwitchingDelay"},
             {t->FConfigValveOpenTime, "GwBConfValveOpenTime"},
             {t->FConfigCylinderSwitchTime, "GwBConfCylinderSwitchTime"},
             {t->FConfigFuelOverlapCycles, "GwBConfFuelOverlapCycles"},
             {t->FConfigFuelOverlapTime, "GwBConfFuelOverlapTime"},
             {t->FConfigInjectorsHeatingTemp, "GwBConfInjectorsHeatingTemp"},
             {t->FConfigHotEngSwitchDelay, "GwBHotStartDelay"},
             {t->FConfigMinimalPressure, "GwBConfMinimalPressure"},
             {t->FConfigMinimalPressureDelay, "GwBConfMinimalPressureDelay"},
             {t->FConfigPetrolSeqReturnTime, "GwBConfPetrolSeqReturnTime"},
             {di->FDIConfigPetrolAddSwitchGasBase, "GwBDIAddPetrolSwitchToGasBase"},
             {di->FDIConfigPetrolAddSwitchGasStep, "GwBDIAddPetrolSwitchToGasStep"}}) {
        BindHint(variable, glow(button));
    }
    // The restoration factor's first item is captioned "Disabled" but is the plain value 0.
    BindValueMenu(emul->FEmulEzpOutCoeffForEnabledPump, glow("GwBEzpRestorationFactor"), Range(0, 60, 5),
                  QStringLiteral("-%.0f"), QStringLiteral("-%.0f"), false, KDisabled);
    // Items 0.1 to 0.6, with both the whole and the fraction format showing a leading "+".
    menu(emul->FEmulEzpMinPsysForDisabledPump, "GwBEzpLowPsysThreshold", Range(0.1, 0.6, 0.1),
         QStringLiteral("+%.1f"), false, 1, 0, QString(), QStringLiteral("+%.1f"));
    menu(emul->FEmulEzpDisableTimeoutV2, "GwBEzpSeqSwitchDelay", Range(100, 2000, 100), KOne, false, 0.001);
    // The first item, 65535, carries the Disabled caption. It is followed by 400 to 2000 in steps
    // of 25, 65 values.
    menu(emul->FEmulLowRpmDisableEmulation, "GwBEmulLowRpmDisableEmulationRpm",
         Join({{65535}, Range(400, 2000, 25)}), KWhole, true, 1, 500);
    menu(emul->FEmulLowRpmDisableEmulationHysteresis, "GwBEmulLowRpmDisableEmulationHysteresis",
         Range(25, 500, 25), KWhole);

    BindCheck(t->FOptionSwitchingTempAuto, Ctl<QCheckBox>("ChBConfSwitchingTempAuto"));
    BindHandler(t->FIsInjectorsHeatingProcessInProgress, any("StIGasInjHeating"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHandler(t->FRealHotEngStartOnGasCalled, any("StIIsHotStart"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHint(t->FRealHotEngStartOnGasCalled, any("PnlIsHotStart"));
    BindHandler(di->FDIIsPetrolAddingSwitchGas, any("StIGrBDIAddPetrolSwitchToGas"),
                Handler(&TBaseEngineOrvex::ProcessActiveStateChangedWithOffline));
    BindHandler(t->FLocalIsEzpCorrectionActive, any("AdvSldEzpSwitchCorr"), [](const TVariableChange& C) {
        if (auto* slider = qobject_cast<TAdvSmoothSlider*>(C.Control)) {
            slider->SetState(C.Variable->IntValue() != 0 ? TAdvSmoothSlider::ssOff : TAdvSmoothSlider::ssOn);
        }
    });
    // Bound to both the minimal pressure and the EZP threshold, so the equation label follows
    // whichever of them changes.
    const TVariableChangeEvent equation = [this](const TVariableChange& C) {
        EzpThresholdEquationChanged(C);
    };
    BindHandler(t->FConfigMinimalPressure, any("LblEzpLowPsysThresholdEquation"), equation);
    BindHandler(emul->FEmulEzpMinPsysForDisabledPump, any("LblEzpLowPsysThresholdEquation"), equation);
    TModuleEmul* emulModule = FEmul;
    // The panel is visible only under direct injection and only while analog EZP is not active.
    // Emulation type 0 is only the trigger that makes it re-evaluate.
    BindHandler(emul->FEmulationTypes[0], any("PnlEzpDisabled"), [emulModule](const TVariableChange& C) {
        if (auto* panel = qobject_cast<QWidget*>(C.Control)) {
            const bool di = OrvexManager && OrvexManager->GetDirectInjection();
            panel->setVisible(di && !emulModule->UIState()->IsEzpAnalogActive());
        }
    });
    // The indicator shows status -1 when no EZP is active. Otherwise it shows 1 or 0, depending on
    // whether 12 V output pin 1 is non-zero.
    const TVariableChangeEvent pump = [this](const TVariableChange& C) {
        auto* indicator = qobject_cast<TAdvSmoothMultiStatusIndicator*>(C.Control);
        if (!indicator) {
            return;
        }
        if (!FEmul->UIState()->IsAnyEzpActive()) {
            indicator->SetStatus(-1);
        } else {
            indicator->SetStatus(FTarvo->UIState()->FRealOut12VPin1->IntValue() != 0 ? 1 : 0);
        }
    };
    BindHandler(t->FRealOut12VPin1, any("StIEzpFuelPump"), pump);
    BindHandler(emul->FEmulationTypes[0], any("StIEzpFuelPump"), pump);
    BindEdit(emul->FEmulEzpDisableVoltDeltaV2, Ctl<QLineEdit>("EdtEzpSwitchDelta"),
             utils.Handler(&TBindingUtils::EdtControlChanged_0_2000));
    BindHandler(emul->FEmulLowRpmDisableActive, any("StIEmulLowRpmDisable"),
                Handler(&TBaseEngineOrvex::ProcessActiveChangedWithOffline));
}

// The slider reports its state changes through "OnStateChanged". Clicking the label runs the
// controller's linear correction action, or beeps when the action cannot run.
void TEngineConfiguration::AssignSwitchingHandlers() {
    SetClick(
        Ctl<QObject>("AdvSldEzpSwitchCorr"), [this](QObject* Sender) { EzpSwitchCorrStateChanged(Sender); },
        "OnStateChanged");
    SetClick(Ctl<QObject>("LblEzpSwitchCorr"), [](QObject* Sender) {
        TCommonUi::ExecuteActionOrBeep(TEngineDrivenPage::ControllerAction("ActLinearCorrUniver1"), Sender);
    });
}

// Acts only when the slider's state differs from the stored correction flag and a controller
// exists. Enabling also queues the correction action on the slider's window. The slider is then
// refreshed from its binding in every case past the cast.
void TEngineConfiguration::EzpSwitchCorrStateChanged(QObject* Sender) {
    auto* slider = qobject_cast<TAdvSmoothSlider*>(Sender);
    if (!slider) {
        return;
    }
    const int state = slider->State();
    if (state != FTarvo->UIState()->FLocalIsEzpCorrectionActive->IntValue() && OrvexController) {
        if (state == TAdvSmoothSlider::ssOff) {
            OrvexController->DisableEzpSwitchingCorr();
        } else {
            OrvexController->EnableEzpSwitchingCorr();
            // Later, on the window that shows the page (the main form).
            QWidget* form = slider->window();
            TCommonUi::InvokeLaterOrBeep(form, TEngineDrivenPage::ControllerAction("ActLinearCorrUniver1"));
        }
    }
    if (Binder) {
        Binder->ForceUpdateControl(slider);
    }
}

// Ignores which variable changed and reads both current values, so both bindings produce the same
// text.
void TEngineConfiguration::EzpThresholdEquationChanged(const TVariableChange& Change) {
    if (auto* label = qobject_cast<QLabel*>(Change.Control)) {
        label->setText(EzpThresholdEquation(FTarvo->UIState()->FConfigMinimalPressure->DoubleValue(),
                                            FEmul->UIState()->FEmulEzpMinPsysForDisabledPump->DoubleValue()));
    }
}
