/*
 * Builds the EPP panel of output 2 on top of TCtlEmulPanel. EppSpec gives the base class the
 * variables, callbacks and control names; it leaves AnnounceOptions at TSpec's default. The
 * constructor adds the options group (the resistor button and three time steppers), two status
 * indicators and an instruction group. When Binder and BindingUtils exist, the resistor button is
 * bound to the edition's custom resistor types and the indicators to the Tarvo module's pin
 * states. Only the options group is made manual-only.
 */
#include "Win.CtlEmulEpp.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Custom.h"
#include "Lib.BindingUtils.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QLabel>

namespace {

// Works like EocSpec and throws the same way when the module is missing, but does not set
// AnnounceOptions.
TCtlEmulPanel::TSpec EppSpec() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("CtlEmulEpp: emulation module not created"));
    }
    TUIStateEmul* s = module->UIState();
    TCtlEmulPanel::TSpec spec;
    spec.Tag = QStringLiteral("Epp");
    spec.Output = eot2;
    spec.ManualType = EPP_TYPE_MANUAL;
    spec.TypeVariable = s->FEmulEppType;
    spec.Selected = s->FEmulEppSelected;
    spec.Manual = s->FEmulEppManual;
    spec.Differs = s->FEmulLocalEppParamsDiffers;
    spec.IsManual = s->FLocalEmulIsEppManual;
    spec.CustomTypes = Custom && Custom->FCustomEppTypes ? Custom->FCustomEppTypes->RawByteParam() : nullptr;
    spec.IsActive = [s] { return s->IsEppActive(); };
    spec.FormatType = [module](bool Main, bool Break) { return module->FormatEppTypeString(Main, Break); };
    spec.CaptionColor = [module] { return module->GetEppCaptionColor(); };
    spec.SelectType = [module](int Type) { module->SelectEppType(Type); };
    spec.TypeMenu = QStringLiteral("AdvPopMnDIEppType");
    spec.TrackBarName = QStringLiteral("AdvTrBEppType");
    spec.OptionsName = QStringLiteral("PnlEppOptions");
    spec.LargeCaption = QStringLiteral("LblActualEppCaption");
    spec.TypeNameLabel = QStringLiteral("LblEppTypeName");
    spec.MainName = "EPP - fuel level emulation";
    spec.OverwriteText = "All values of configurable fuel level emulation will be overwritten.";
    return spec;
}

}  // namespace

TCtlEmulEpp::TCtlEmulEpp(QWidget* AOwner, const QString& Name) : TCtlEmulPanel(AOwner, Name, EppSpec()) {
    TUIStateEmul* s = UIState();
    TEpp* selected = s->FEmulEppSelected;
    auto* options = Add<TAdvGroupBox>(FPnlOptions, QStringLiteral("GrBEppSelected"), 8, 36, 300, 160);
    options->setTitle(QStringLiteral("Options"));
    AddLabel(options, QStringLiteral("LblEppResistor"), QStringLiteral("Resistor"), 8, 24, 100);
    auto* resistor = Add<TAdvGlowButton>(options, QStringLiteral("GwBResistorType"), 110, 20, 170, 26);
    // Each row is 30 px below the last. For i = 0 the label sits at 58 and the stepper at 54; for
    // i = 2 they sit at 118 and 114. Names carry the suffix 1 .. 3 while FTimes is indexed 0 .. 2.
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        AddLabel(options, QStringLiteral("LblEppTime") + n, QStringLiteral("Time %1 [s]").arg(n), 8,
                 58 + 30 * i, 100);
        AddStepper(
            options, QStringLiteral("EdtEppTime") + n, QStringLiteral("UpdEppTime") + n,
            selected->FTimes[static_cast<std::size_t>(i)], 110, 54 + 30 * i,
            [] {
                // Every time accepts 0 .. 666 s, the same for all three rows.
                return std::pair{0.0, 666.0};
            },
            0.1, 1, 10, QStringLiteral("AdvGwBEppClearTime") + n);
    }
    // A separate panel to the right of the options group, so BindManualOnly, which gets only the
    // options group, leaves the indicators out.
    auto* indicators = Add<QWidget>(FPnlOptions, QStringLiteral("PnlEppIndicators"), 316, 36, 200, 80);
    AddLabel(indicators, QStringLiteral("LblEmulOut2Active"), QStringLiteral("Output 2"), 0, 10, 100);
    auto* out2 =
        Add<TAdvSmoothMultiStatusIndicator>(indicators, QStringLiteral("StIEmulOut2Active"), 110, 4, 30, 30);
    AddLabel(indicators, QStringLiteral("LblEppRelayPin"), QStringLiteral("Relay"), 0, 48, 100);
    auto* relay =
        Add<TAdvSmoothMultiStatusIndicator>(indicators, QStringLiteral("StIEppRelayPin"), 110, 42, 30, 30);

    auto* instruction =
        Add<TAdvGroupBox>(FPnlEmulation, QStringLiteral("GrBEppInstruction"), 8, 200, 720, 96);
    instruction->setTitle(QStringLiteral("Instruction"));
    auto* text = AddLabel(instruction, QStringLiteral("LblEppInstruction"), QString(), 8, 20, 704);
    // Given a 70 px height so the wrapped instruction fits inside the 96 px group.
    text->setGeometry(8, 20, 704, 70);
    text->setWordWrap(true);

    // Both Binder and BindingUtils are needed; without either, the resistor button and both
    // indicators stay unbound.
    if (Binder && BindingUtils) {
        // The resistor is bound only when the edition defines custom resistor types. One handler
        // updates the button when the variable changes, the other writes the variable when a menu
        // item is clicked.
        if (Custom && Custom->FCustomEppRType) {
            Binder->BindCustomParam(selected->FRType, Custom->FCustomEppRType->RawByteParam(), resistor,
                                    BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
                                    BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_MenuClicked));
        }
        // Without the Tarvo module both indicators stay unbound. When it exists they share one
        // handler: output 2 follows FRealOut12VPin2 and the relay follows FRealEppRelayPin.
        if (auto* tarvo = OrvexManager->FindModule<TModuleTarvo>()) {
            const auto pin = BindingUtils->Handler(&TBindingUtils::ProcessActiveStateChangedWithOffline);
            Binder->BindReadOnly(tarvo->UIState()->FRealOut12VPin2, out2, pin);
            Binder->BindReadOnly(tarvo->UIState()->FRealEppRelayPin, relay, pin);
        }
    }
    // Only the options group follows the manual-only rule; the indicators and the instruction are
    // left as they are.
    BindManualOnly({options});
    RetranslateUI();
    UpdatePanel();
}

// Sets only the instruction text. The constructor calls it once before UpdatePanel.
void TCtlEmulEpp::RetranslateUI() {
    Control<QLabel>(QStringLiteral("LblEppInstruction"))
        ->setText(::Translate(
            "After turning on the emulation, start the engine and leave it on idle gear for about 2 minutes. Then "
            "turn off the engine and leave it in this condition also for about 2 minutes. Restarting the engine "
            "should reset the petrol level display. Required +12Vign signal which disappears immediately after the "
            "engine was turned off. The +12Vign signal cannot disappear when starting the engine."));
}
