/*
 * Lays out and drives the page for emulation output 2. The constructor passes eot2 and four panel
 * names to the base class, then CreateEcn builds the ECN panel's widgets and FormCreate embeds the
 * EPP and EOC controls and binds the emulation and OBD variables to widgets, which it finds by the
 * names CreateEcn gave them. The remaining overrides are view callbacks that forward to the
 * embedded controls and the chart. FormCreate returns before creating FCtlEmulEpp and FCtlEmulEoc
 * when the module or the binder is missing, so later callbacks test those pointers before using
 * them.
 */
#include "Win.PageEmulFuncInOut2.h"

#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "ResizeHelper.h"
#include "UpDown.h"
#include "Win.CtlEmulEoc.h"
#include "Win.CtlEmulEpp.h"
#include "Win.CtlEmulLinear.h"
#include "Win.CtlRealInOutChart.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Object names of the EPP control's two status indicators. PrepareControls keeps the resize helper
// away from them, and UpdateControlSize re-centres them in their parents instead.
constexpr const char* KEppIndicators[] = {"StIEmulOut2Active", "StIEppRelayPin"};

// Looks the module up again on every call, so it tracks the current manager state; it answers null
// when there is no manager or no emulation module.
TModuleEmul* Emul() {
    return OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
}

}  // namespace

// CreateEcn has to run before FormCreate, because FormCreate binds to "LblEcnCaption",
// "EdtEcnValue" and the two check boxes by name, and those widgets exist only after CreateEcn.
TPageEmulFuncInOut2::TPageEmulFuncInOut2(QObject* AOwner, bool AutoCreateView)
    : TPageEmulFuncInOut(AOwner, AutoCreateView, eot2, QStringLiteral("PageEmulFuncInOut2"),
                         {QStringLiteral("PnlInOut2Eln"), QStringLiteral("PnlInOut2Epp"),
                          QStringLiteral("PnlInOut2Ecn"), QStringLiteral("PnlInOut2Eoc")}) {
    CreateEcn();
    FormCreate();
}

void TPageEmulFuncInOut2::CreateEcn() {
    // The ECN panel is one of the four panels named in the base-class call above.
    QWidget* ecn = Control(QStringLiteral("PnlInOut2Ecn"));
    const char* notes[] = {
        "Only for cars with dual injection system (DI + MPI) - VAG.",
        "This emulation requires active OBD Auto-Clear.",
        "This emulation requires cutting wires of pressure sensor for INDIRECT injectors (MPI)."};
    // Three note labels stacked 22 px apart, with tops 8, 30 and 52, named LblEcnNote1 to
    // LblEcnNote3; the caption below starts at 80.
    for (int i = 0; i < 3; ++i) {
        Add<QLabel>(ecn, QStringLiteral("LblEcnNote%1").arg(i + 1), 8, 8 + 22 * i, 720, 18)
            ->setText(QString::fromLatin1(notes[i]));
    }
    // Only bold here; its text is set by the FEmulEcnValue binding in FormCreate, which rebuilds
    // it on every value change.
    auto* caption = Add<QLabel>(ecn, QStringLiteral("LblEcnCaption"), 8, 80, 720, 24);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    auto* options = Add<TAdvGroupBox>(ecn, QStringLiteral("GrBEcnOptions"), 8, 110, 420, 120);
    options->setTitle(QStringLiteral("Options"));
    Add<QLabel>(options, QStringLiteral("LblEcnValue"), 8, 26, 80, 18)->setText(QStringLiteral("Voltage"));
    // Read-only, so the value changes only through the up-down arrows beside it; FormCreate binds
    // it as formatted text.
    auto* edit = Add<QLineEdit>(options, QStringLiteral("EdtEcnValue"), 90, 22, 56, 24);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    auto* arrows = Add<TUpDown>(options, QStringLiteral("UpdEcnValue"), 148, 22, 18, 24);
    // The lambda keeps the arrows pointer so it can read the modifier keys at click time, which
    // decide the step size in UpdEcnValueClick.
    arrows->OnClick = [this, arrows](QObject*, TUDBtnType Button) {
        UpdEcnValueClick(Button, arrows->ClickModifiers());
    };
    Add<QLabel>(options, QStringLiteral("LblEcnValueUnit"), 170, 26, 40, 18)->setText(QStringLiteral("[V]"));
    // Bound in FormCreate to the OBD module's FOBDLimitedPendingAutoClear, and only when that
    // module exists.
    Add<QCheckBox>(options, QStringLiteral("ChBLimitedPendingAutoClearOBD"), 8, 56, 400, 22)
        ->setText(QStringLiteral("Prevent frequent clearing of pending OBD errors"));
    // UpdateGUIToHardware enables or disables this box according to the controller version.
    auto* force = Add<QCheckBox>(options, QStringLiteral("ChBEmulForceEcn"), 8, 84, 400, 22);
    force->setText(QStringLiteral("Force emulation on petrol"));
    force->setToolTip(QStringLiteral(
        "Force ECN emulation while working on petrol, but only when PC software is connected"));
}

void TPageEmulFuncInOut2::FormCreate() {
    // The base class's shared setup runs first, so it happens even when the emulation module or
    // binder is missing.
    FormCreateCommon(2, 4);
    TModuleEmul* module = Emul();
    // Leaving here keeps FCtlEmulEpp and FCtlEmulEoc null, and the later callbacks check for that.
    if (!module || !Binder) {
        return;
    }
    TUIStateEmul* s = module->UIState();
    const QString name = objectName();
    // Both control names are prefixed with this page's object name.
    FCtlEmulEpp = new TCtlEmulEpp(this, name + QStringLiteral("_CtlEmulEpp"));
    FCtlEmulEoc = new TCtlEmulEoc(this, name + QStringLiteral("_CtlEmulEoc"));
    // Each control's emulation panel is placed into the matching base-class panel, "PnlInOut2Epp"
    // or "PnlInOut2Eoc".
    Embed(FCtlEmulEpp->PnlEmulation(), QStringLiteral("PnlInOut2Epp"), true);
    Embed(FCtlEmulEoc->PnlEmulation(), QStringLiteral("PnlInOut2Eoc"), true);
    // EPP drives output 2 from inputs 2 and 4: their chart means nothing then.
    QWidget* chart = Control(QStringLiteral("PnlEmulationRealTimeChart"));
    // One handler for two bindings: a change of output 2's emulation type or of the EPP type
    // recomputes whether the chart is shown. It is hidden while EPP is active unless the module is
    // in debug mode.
    const TVariableChangeEvent eppChart = [chart](const TVariableChange&) {
        TModuleEmul* emul = Emul();
        chart->setVisible(!emul->UIState()->IsEppActive() || emul->Debug());
    };
    Binder->BindReadOnly(s->FEmulationTypes[eot2], chart, eppChart);
    Binder->BindReadOnly(s->FEmulEppType, FCtlRealInOutChart, eppChart);
    auto* caption = Control<QLabel>(QStringLiteral("LblEcnCaption"));
    // Rebuilds the caption on every value change: the translated title, ": ", the formatted value,
    // then the translated unit of the variable in square brackets.
    Binder->BindReadOnly(s->FEmulEcnValue, caption, [caption](const TVariableChange& Change) {
        caption->setText(::Translate("ECN - low pressure emulation (VAG-DUAL)") + QStringLiteral(": ") +
                         Change.Variable->Formatted() + QStringLiteral(" [") +
                         ::Translate(Change.Variable->VarUnit()) + QStringLiteral("]"));
    });
    Binder->Bind(s->FEmulEcnValue, Control(QStringLiteral("EdtEcnValue")), QStringLiteral("Text"),
                 {boReadOnly, boFormatted});
    Binder->Bind(s->FEmulForceEcn, Control(QStringLiteral("ChBEmulForceEcn")), QStringLiteral("Checked"),
                 {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
    // OrvexManager is non-null here, because Emul() returned a module. Without an OBD module the
    // check box stays unbound.
    if (auto* obd = OrvexManager->FindModule<TModuleOBD>()) {
        Binder->Bind(obd->UIState()->FOBDLimitedPendingAutoClear,
                     Control(QStringLiteral("ChBLimitedPendingAutoClearOBD")), QStringLiteral("Checked"),
                     {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
    }
}

void TPageEmulFuncInOut2::UpdEcnValueClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    if (TModuleEmul* module = Emul()) {
        // Going by the declaration's comment, 0 and 5 are the bounds and 0.01 and 0.1 the plain
        // and Shift steps. Modifiers decides which step applies; without a module the click does
        // nothing.
        TBindingUtils::UpDownClick(module->UIState()->FEmulEcnValue, Button, 0, 5, 0.01, 0.1, 0, Modifiers);
    }
}

void TPageEmulFuncInOut2::PrepareControls(TResizeHelper* AHelper) {
    // The base class prepares its controls first; the EPP indicators are handled only when the EPP
    // control was created.
    TPageEmulFuncInOut::PrepareControls(AHelper);
    if (!AHelper || !FCtlEmulEpp) {
        return;
    }
    for (const char* name : KEppIndicators) {
        // The indicators are left out of the helper's own scaling; UpdateControlSize centres them
        // after each resize.
        AHelper->AddIgnoredControl(FCtlEmulEpp->Control(QLatin1String(name)), true, false);
    }
}

void TPageEmulFuncInOut2::UpdateControlSize(QWidget* AControl) {
    if (!FCtlEmulEpp) {
        return;
    }
    for (const char* name : KEppIndicators) {
        QWidget* indicator = FCtlEmulEpp->Control(QLatin1String(name));
        // A null AControl means a full relayout, so both indicators are centred; otherwise only
        // the indicator whose parent was resized is centred.
        if (!AControl || AControl == indicator->parentWidget()) {
            TCommonUi::CenterControlInParent(indicator, true);
        }
    }
}

void TPageEmulFuncInOut2::RetranslateUI() {
    if (FCtlEmulEoc) {
        FCtlEmulEoc->RetranslateUI();
    }
    // The EOC control is retranslated only if FormCreate created it; the chart is retranslated in
    // either case.
    FCtlRealInOutChart->RetranslateUI();
}

void TPageEmulFuncInOut2::UpdateCyclicValues() {
    if (FCtlEmulEoc) {
        FCtlEmulEoc->UpdateCyclicValues();
    }
    // The linear-emulation control and the chart are refreshed every cycle; the EOC control only
    // if it exists.
    FCtlEmulationLinear->UpdateCyclicValues();
    FCtlRealInOutChart->UpdateCyclicValues();
}

void TPageEmulFuncInOut2::UpdateGUIToHardware() {
    TModuleEmul* module = Emul();
    if (!module) {
        return;
    }
    QWidget* force = Control(QStringLiteral("ChBEmulForceEcn"));
    TByteVariable* version = module->VersionVariable();
    // The force box is enabled with no manager, in offline mode, or when the module's version is 3
    // or more. Example: online with version 2 gives false, so the box is disabled with the text
    // from RequireVer("5.1A r3").
    const bool enabled =
        !OrvexManager || OrvexManager->IsOffLineModeActive() || (version && version->IntValue() >= 3);
    if (CommonUi && Common) {
        CommonUi->EnableControls(
            force, enabled, false,
            enabled ? QStringLiteral("*") : Common->RequireVer(QStringLiteral("5.1A r3")));
    }
}

void TPageEmulFuncInOut2::UpdateUI(bool ViewActive) {
    if (ViewActive) {
        // While the page is hidden, no chart values are pulled.
        FCtlRealInOutChart->UpdateCyclicValues();
    }
}
