/*
 * Builds the EOC panel of output 2 on top of TCtlEmulPanel. EocSpec looks up the emulation module
 * and gives the base class the UI-state variables, callbacks and control names for this emulation.
 * The constructor then adds the multiplier and offset steppers, the parameters calculator, a red
 * notice about emulation 1, and the wrapped instruction text. The binder recomputes the notice's
 * visibility each time the output-1 emulation type changes. PanelUpdated shows the calculator only
 * for the manual type while the options are visible, and RetranslateUI and UpdateCyclicValues pass
 * work on to the calculator.
 */
#include "Win.CtlEmulEoc.h"

#include "AdvGroupBox.h"
#include "App.Custom.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Win.EmulParamsCalculator.h"

#include <QLabel>

namespace {

const QString KCrLf = QStringLiteral("\r\n");

// Called from the constructor's initializer list, so a missing emulation module throws before the
// base class builds any widget.
TCtlEmulPanel::TSpec EocSpec() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("CtlEmulEoc: emulation module not created"));
    }
    TUIStateEmul* s = module->UIState();
    TCtlEmulPanel::TSpec spec;
    spec.Tag = QStringLiteral("Eoc");
    spec.Output = eot2;
    spec.ManualType = EOC_MANUAL;
    spec.TypeVariable = s->FEmulEocType;
    spec.Selected = s->FEmulEocSelected;
    spec.Manual = s->FEmulEocManual;
    spec.Differs = s->FEmulLocalEocParamsDiffers;
    spec.IsManual = s->FLocalEmulIsEocManual;
    // Null when there is no edition object or it defines no custom EOC types.
    spec.CustomTypes = Custom && Custom->FCustomEocTypes ? Custom->FCustomEocTypes->RawByteParam() : nullptr;
    // These callbacks hold the module and the UI state as raw pointers and run later, so both have
    // to stay alive while the panel can call them.
    spec.IsActive = [s] { return s->IsEocActive(); };
    spec.FormatType = [module](bool Main, bool Break) { return module->FormatEocTypeString(Main, Break); };
    spec.CaptionColor = [module] { return module->GetEocCaptionColor(); };
    spec.SelectType = [module](int Type) { module->SelectEocType(Type); };
    spec.TypeMenu = QStringLiteral("AdvPopMnDIEocType");
    spec.TrackBarName = QStringLiteral("AdvTrEocType");
    spec.OptionsName = QStringLiteral("PnlEocOptions");
    spec.LargeCaption = QStringLiteral("LblActualEocCaption");
    spec.TypeNameLabel = QStringLiteral("LblEocTypeName");
    spec.MainName = "EOC - inverted sensor emulation";
    spec.OverwriteText = "All values of configurable inverted sensor emulation will be overwritten.";
    // As EPP: the copy switches nothing on, so nothing is announced or reported.
    spec.AnnounceOptions = false;
    return spec;
}

}  // namespace

// The order of steps matters: controls first, then bindings, then RetranslateUI, which
// dereferences FCalculator, so the calculator must already exist; UpdatePanel comes last, once
// every control is in place.
TCtlEmulEoc::TCtlEmulEoc(QWidget* AOwner, const QString& Name) : TCtlEmulPanel(AOwner, Name, EocSpec()) {
    TUIStateEmul* s = UIState();
    TEoc* selected = s->FEmulEocSelected;
    auto* options = Add<TAdvGroupBox>(FPnlOptions, QStringLiteral("GrBEocSelected"), 8, 36, 260, 90);
    options->setTitle(QStringLiteral("Options"));
    AddLabel(options, QStringLiteral("LblEocMultiplier"), QStringLiteral("Multiplier"), 8, 24, 110);
    AddStepper(
        options, QStringLiteral("EdtEocMultiplier"), QStringLiteral("UpdEocMultiplier"),
        selected->FMultiplier, 120, 20,
        [] {
            // These bounds are fixed and do not depend on any other value, unlike EZP's voltage
            // bounds.
            return std::pair{-50.0, 50.0};
        },
        0.01, 0.1, 1, QStringLiteral("AdvGwBEocClearMult"));
    AddLabel(options, QStringLiteral("LblEocOffset"), QStringLiteral("Offset [V]"), 8, 54, 110);
    AddStepper(
        options, QStringLiteral("EdtEocOffset"), QStringLiteral("UpdEocOffset"), selected->FOffset, 120, 50,
        [] {
            return std::pair{-32.0, 32.0};
        },
        0.01, 0.1, 1, QStringLiteral("AdvGwBEocClearOffset"));
    FCalculator = new TEmulParamsCalculator(TEmulParamsCalculator::ckEoc, FPnlOptions, 276, 36);
    // Registering the calculator's group box in FControls under this name lets name lookups reach
    // it, just like the controls created with Add.
    FControls.insert(QStringLiteral("GrBCalculator"), FCalculator->GrBCalculator());

    auto* channel1 =
        AddLabel(FPnlEmulation, QStringLiteral("LblEmulChannel1Disabled"), QString(), 8, 190, 400);
    channel1->setStyleSheet(QStringLiteral("color: #FF0000;"));
    auto* instruction = AddLabel(FPnlEmulation, QStringLiteral("LblEocInstruction"), QString(), 8, 214, 720);
    // AddLabel takes no height, so the label is given an 80 px height here; the wrapped three-line
    // instruction needs it.
    instruction->setGeometry(8, 214, 720, 80);
    instruction->setWordWrap(true);
    // With no binder the notice is never bound, and its visibility stays as created.
    if (Binder) {
        Binder->BindReadOnly(s->FEmulationTypes[eot1], channel1, [channel1](const TVariableChange&) {
            TUIStateEmul* ui = UIState();
            // The handler ignores the change it receives and reads the UI state again. The notice
            // shows only while output 1 runs none of linear emulation 1, ECW or any EZP.
            channel1->setVisible(!ui->IsLinearEmul1Active() && !ui->IsEcwActive() && !ui->IsAnyEzpActive());
        });
    }
    BindManualOnly({options});
    RetranslateUI();
    UpdatePanel();
}

void TCtlEmulEoc::PanelUpdated(bool OptionsVisible) {
    // For example, the manual type with the options hidden leaves the calculator hidden, and any
    // other type hides it whatever OptionsVisible is.
    FCalculator->GrBCalculator()->setVisible(FSpec.TypeVariable->IntValue() == EOC_MANUAL && OptionsVisible);
}

void TCtlEmulEoc::RetranslateUI() {
    const QString required =
        ::Translate("Fuel pressure emulation at channel 1 is required for this mechanism to work properly");
    auto* channel1 = Control<QLabel>(QStringLiteral("LblEmulChannel1Disabled"));
    // The printf-style "%s - %s" joins the two translated words as "Emulation 1 - disabled".
    channel1->setText(
        Format(QStringLiteral("%s - %s"), {::Translate("Emulation 1"), ::Translate("disabled")}));
    // The hint reuses the same sentence that ends the instruction's third bullet, translated only
    // once.
    channel1->setToolTip(required);
    // Three bullets joined by CRLF. The full stops and the car makes are added outside
    // ::Translate, so the translated strings contain neither.
    Control<QLabel>(QStringLiteral("LblEocInstruction"))
        ->setText(
            QStringLiteral("* ") +
            ::Translate(
                "For cars with dual high pressure sensor - raising and falling (inverted) signal, eg.") +
            QStringLiteral(" ALFA ROMEO / FIAT / JEEP / SUBARU") + QStringLiteral(".") + KCrLf +
            QStringLiteral("* ") +
            ::Translate("In order to do high pressure emulation in those cars it is required to emulate two "
                        "signals simultaneously") +
            QStringLiteral(".") + KCrLf + QStringLiteral("* ") + required + QStringLiteral("."));
    FCalculator->RetranslateUI();
}

void TCtlEmulEoc::UpdateCyclicValues() {
    // Only the calculator shows cyclic values on this panel.
    FCalculator->UpdateCyclicValues();
}
