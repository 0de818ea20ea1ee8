/*
 * Fills in the page of emulation output 1. The constructor hands the base five panel names
 * (linear, ECW, EZP, EZP reference and high pressure from OBD), which become notebook pages 3 to
 * 7. FormCreate runs the shared setup with inputs 1 and 3, then creates the four output-specific
 * forms and embeds each one into its panel. Those forms exist only when the emulation module was
 * found. The later view methods test one of the form pointers before using them, while the linear
 * editor and the chart, which the base creates, are used without a check.
 */
#include "Win.PageEmulFuncInOut1.h"

#include "AdvStyler.h"
#include "DigitalDisplay.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexManager.h"
#include "Lib.VclCommon.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "ResizeHelper.h"
#include "Win.CtlEmulEcw.h"
#include "Win.CtlEmulEzp.h"
#include "Win.CtlEmulEzpRef.h"
#include "Win.CtlEmulHpObd.h"
#include "Win.CtlEmulLinear.h"
#include "Win.CtlRealInOutChart.h"

namespace {

// The colour of the linear-emulation panel on a direct-injection controller ($D2FFFF).
constexpr TColor KDirectInjectionColor = 0xD2FFFF;

}  // namespace

TPageEmulFuncInOut1::TPageEmulFuncInOut1(QObject* AOwner, bool AutoCreateView)
    : TPageEmulFuncInOut(
          AOwner, AutoCreateView, eot1, QStringLiteral("PageEmulFuncInOut1"),
          {QStringLiteral("PnlInOut1Eln"), QStringLiteral("PnlInOut1Ecw"), QStringLiteral("PnlInOut1Ezp"),
           QStringLiteral("PnlInOut1EzpRef"), QStringLiteral("PnlInOut1HpObd")}) {
    FormCreate();
}

void TPageEmulFuncInOut1::FormCreate() {
    FormCreateCommon(1, 3);
    // Without the emulation module the four forms stay null.
    if (!OrvexManager || !OrvexManager->FindModule<TModuleEmul>()) {
        return;
    }
    const QString name = objectName();
    FCtlEmulEcw = new TCtlEmulEcw(this, name + QStringLiteral("_CtlEmulEcw"));
    FCtlEmulEzp = new TCtlEmulEzp(this, name + QStringLiteral("_CtlEmulEzp"));
    FCtlEmulEzpRef = new TCtlEmulEzpRef(this, name + QStringLiteral("_CtlEmulEzpRef"));
    FCtlEmulHpObd = new TCtlEmulHpObd(this, name + QStringLiteral("_CtlEmulHpObd"));
    Embed(FCtlEmulEcw->PnlEmulation(), QStringLiteral("PnlInOut1Ecw"), false);
    Embed(FCtlEmulEzp->PnlEmulation(), QStringLiteral("PnlInOut1Ezp"), false);
    Embed(FCtlEmulEzpRef->PnlEmulation(), QStringLiteral("PnlInOut1EzpRef"), false);
    Embed(FCtlEmulHpObd->PnlEmulation(), QStringLiteral("PnlInOut1HpObd"), false);
    // EZP emulations show the value labels with input 3; the others the digital displays.
    TUIStateEmul* s = OrvexManager->FindModule<TModuleEmul>()->UIState();
    if (Binder) {
        Binder->BindReadOnly(
            s->FEmulationTypes[eot1], FCtlRealInOutChart, [this](const TVariableChange& Change) {
                const int type = Change.Variable->IntValue();
                // Re-evaluated on every type change: switching from an EZP type to, for example,
                // ECW turns the chart back to digital displays.
                FCtlRealInOutChart->SetDisplayMode(
                    type == EMU_Out1_EZP_ANALOG || type == EMU_Out1_EZP_REFERENCE ? dmLabels : dmDigitals);
            });
    }
}

void TPageEmulFuncInOut1::PrepareControls(TResizeHelper* AHelper) {
    TPageEmulFuncInOut::PrepareControls(AHelper);
    if (!AHelper || !FCtlEmulEzpRef) {
        return;
    }
    // The EZP reference indicators and the OBD diesel pressure display are excluded from the
    // resize helper; UpdateControlSize positions them itself.
    for (const QString& name : TCtlEmulEzpRef::IndicatorNames()) {
        AHelper->AddIgnoredControl(FCtlEmulEzpRef->Control(name), true, false);
    }
    AHelper->AddIgnoredControl(FCtlEmulHpObd->Control(QStringLiteral("DgDOBDFuelRailPressureDiesel")), false,
                               false);
}

void TPageEmulFuncInOut1::UpdateControlSize(QWidget* AControl) {
    if (!FCtlEmulEzpRef) {
        return;
    }
    for (const QString& name : TCtlEmulEzpRef::IndicatorNames()) {
        QWidget* indicator = FCtlEmulEzpRef->Control(name);
        // A null AControl recentres every indicator; otherwise only the indicator whose parent is
        // the resized control is recentred.
        if (indicator && (!AControl || AControl == indicator->parentWidget())) {
            TCommonUi::CenterControlInParent(indicator, true);
        }
    }
    TVclCommon::ScaleDisplayControl(FCtlEmulHpObd->Control(QStringLiteral("DgDOBDFuelRailPressureDiesel")),
                                    FCtlEmulHpObd->Control(QStringLiteral("ShpOBD_FuelRailPressureDiesel")));
}

void TPageEmulFuncInOut1::RetranslateUI() {
    if (FCtlEmulEcw) {
        FCtlEmulEcw->RetranslateUI();
        FCtlEmulEzp->RetranslateUI();
    }
    FCtlRealInOutChart->RetranslateUI();
}

void TPageEmulFuncInOut1::UpdateCyclicValues() {
    if (FCtlEmulEcw) {
        FCtlEmulEcw->UpdateCyclicValues();
        FCtlEmulEzp->UpdateCyclicValues();
    }
    FCtlEmulationLinear->UpdateCyclicValues();
    FCtlRealInOutChart->UpdateCyclicValues();
    if (FCtlEmulHpObd) {
        FCtlEmulHpObd->UpdateCyclicValues();
    }
}

void TPageEmulFuncInOut1::UpdateGUIToHardware() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module || !FCtlEmulEzp) {
        return;
    }
    TByteVariable* version = module->VersionVariable();
    // Without a version variable the version counts as 0.
    const int ver = version ? version->IntValue() : 0;
    QWidget* disabling = FCtlEmulEzp->Control(QStringLiteral("PnlDisablingEzp"));
    // Shown only for old firmware, and only to the developers.
    disabling->setVisible(ver <= 3 && module->Debug());
    const bool offLine = OrvexManager->IsOffLineModeActive();
    if (CommonUi && Common) {
        // Worked through: version 2 shows the panel in debug mode but disables it unless offline,
        // with the hint asking for 5.1A r3. Version 3 shows the panel and enables it. Version 4
        // hides it but still enables it.
        const bool enabled = offLine || ver >= 3;
        CommonUi->EnableControls(
            disabling, enabled, false,
            enabled ? QStringLiteral("*") : Common->RequireVer(QStringLiteral("5.1A r3")));
    }
    FCtlEmulEzp->UpdateExternalEmulatorNotice();
    QWidget* eln = Control(QStringLiteral("PnlInOut1Eln"));
    const bool direct = OrvexManager->GetDirectInjection();
    if (direct) {
        QPalette palette = eln->palette();
        palette.setColor(eln->backgroundRole(), ColorToQColor(KDirectInjectionColor));
        eln->setPalette(palette);
    }
    // When the controller is not direct-injection, auto-fill is switched off, so a palette colour
    // set earlier is no longer painted.
    eln->setAutoFillBackground(direct);
    // The OBD output check box is enabled by comparing the module's version against 7.
    TBindingUtils::EnableControlsForVer(FCtlEmulHpObd->Control(QStringLiteral("ChBHpObdOutput")), module, 7);
}

void TPageEmulFuncInOut1::UpdateUI(bool ViewActive) {
    // Cyclic values are refreshed only while the view is active.
    if (ViewActive) {
        UpdateCyclicValues();
    }
}
