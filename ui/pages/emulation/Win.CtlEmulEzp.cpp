/*
 * Builds the EZP panel of output 1 on top of TCtlEmulPanel; EzpSpec sets AnnounceOptions to true.
 * The constructor adds: the options group (multiplier, offset, min. and max. voltage that bound
 * each other, and a debug-only interval); an input-type button whose menu is rebuilt on each
 * opening; the Renault group; the calculator; the switch-off timeout and delta edits; and a red
 * external-emulator notice. Through the binder, the switch-off values drive the type caption's
 * styling in DisablingParamsChanged. The input type updates the button and the calculator. The
 * manual flag and the Tarvo system state rerun UpdateInputTypeEnabled. eventFilter turns a
 * double-click on the caption into LblEzpTypeCaptionDblClick, which resets the switch-off values.
 */
#include "Win.CtlEmulEzp.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "App.Custom.h"
#include "App.CustomUi.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Common.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Win.EmulParamsCalculator.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

const QString KCrLf = QStringLiteral("\r\n");
// One colour serves both the tooltip lines and the caption font, so both show the modified state
// the same way.
constexpr TColor KModifiedColor = 0x000080;

// Throws like the other spec builders when the emulation module is missing.
TCtlEmulPanel::TSpec EzpSpec() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("CtlEmulEzp: emulation module not created"));
    }
    TUIStateEmul* s = module->UIState();
    TCtlEmulPanel::TSpec spec;
    spec.Tag = QStringLiteral("Ezp");
    spec.Output = eot1;
    spec.ManualType = EZP_MANUAL;
    spec.TypeVariable = s->FEmulEzpType;
    spec.Selected = s->FEmulEzpSelected;
    spec.Manual = s->FEmulEzpManual;
    spec.Differs = s->FEmulLocalEzpParamsDiffers;
    spec.IsManual = s->FLocalEmulIsEzpManual;
    spec.CustomTypes = Custom && Custom->FCustomEzpTypes ? Custom->FCustomEzpTypes->RawByteParam() : nullptr;
    // Only the analog EZP counts as active for this panel.
    spec.IsActive = [s] { return s->IsEzpAnalogActive(); };
    spec.FormatType = [module](bool Main, bool Break) { return module->FormatEzpTypeString(Main, Break); };
    spec.CaptionColor = [module] { return module->GetEzpCaptionColor(); };
    spec.SelectType = [module](int Type) { module->SelectEzpType(Type); };
    spec.TypeMenu = QStringLiteral("AdvPopMnDIEzpType");
    spec.TrackBarName = QStringLiteral("AdvTrEzpType");
    spec.OptionsName = QStringLiteral("PnlEzpOptions");
    spec.LargeCaption = QStringLiteral("LblActualEzpCaption");
    spec.TypeNameLabel = QStringLiteral("LblEzpTypeName");
    spec.MainName = "EZP - pump valve emulation";
    spec.OverwriteText = "All values of configurable pump valve emulation will be overwritten.";
    spec.AnnounceOptions = true;
    return spec;
}

bool IsDefault(TVariable* Variable) {
    return Variable->IsDefaultValue();
}

}  // namespace

TCtlEmulEzp::TCtlEmulEzp(QWidget* AOwner, const QString& Name) : TCtlEmulPanel(AOwner, Name, EzpSpec()) {
    TUIStateEmul* s = UIState();
    TEzp* selected = s->FEmulEzpSelected;
    auto* options = Add<TAdvGroupBox>(FPnlOptions, QStringLiteral("GrBEzpSelected"), 8, 36, 260, 190);
    options->setTitle(QStringLiteral("Options"));
    // Places the label 4 px below the stepper's top; for example, Top 20 puts the label at 24
    // beside a stepper at 20.
    const auto row = [&](const char* Label, const QString& Text, int Top) {
        AddLabel(options, QString::fromLatin1(Label), Text, 8, Top + 4, 110);
    };
    row("LblEzpMultiplier", QStringLiteral("Multiplier"), 20);
    AddStepper(
        options, QStringLiteral("EdtEzpMultiplier"), QStringLiteral("UpdEzpMultiplier"),
        selected->FMultiplier, 120, 20,
        [] {
            return std::pair{-50.0, 50.0};
        },
        0.01, 0.1, 1, QStringLiteral("AdvGwBEzpClearMult"));
    row("LblEzpOffset", QStringLiteral("Offset [V]"), 50);
    AddStepper(
        options, QStringLiteral("EdtEzpOffset"), QStringLiteral("UpdEzpOffset"), selected->FOffset, 120, 50,
        [] {
            return std::pair{-32.0, 32.0};
        },
        0.01, 0.1, 1, QStringLiteral("AdvGwBEzpClearOffset"));
    // Each voltage is bounded by the exact other one: bounds rounded to whole volts would let min
    // pass max, a setting that cannot work.
    row("LblEzpValMin", QStringLiteral("Min. voltage [V]"), 80);
    AddStepper(
        options, QStringLiteral("EdtEzpValMin"), QStringLiteral("UpdEzpValMin"), selected->FValueMin, 120, 80,
        [selected] {
            // Read again on each call, so the range follows the current maximum: with max. 4.20 V,
            // the min. accepts 0 .. 4.20.
            return std::pair{0.0, selected->FValueMax->DoubleValue()};
        },
        0.01, 0.1, 0);
    row("LblEzpValMax", QStringLiteral("Max. voltage [V]"), 110);
    AddStepper(
        options, QStringLiteral("EdtEzpValMax"), QStringLiteral("UpdEzpValMax"), selected->FValueMax, 120,
        110,
        [selected] {
            // The matching case: with min. 1.50 V, the max. accepts 1.50 .. 5.0.
            return std::pair{selected->FValueMin->DoubleValue(), 5.0};
        },
        0.01, 0.1, 0);
    auto* interval = Add<QWidget>(options, QStringLiteral("PnlEzpInterval"), 0, 138, 256, 30);
    AddLabel(interval, QStringLiteral("LblEzpInterval"), QStringLiteral("Interval [ms]"), 8, 6, 110);
    // Accepts 2 .. 255 ms. PanelUpdated shows this panel only when Debug() is true.
    AddStepper(
        interval, QStringLiteral("EdtEzpInterval"), QStringLiteral("UpdEzpInterval"), selected->FInterval,
        120, 2,
        [] {
            return std::pair{2.0, 255.0};
        },
        1, 10, 0);

    auto* inputType = Add<QWidget>(FPnlOptions, QStringLiteral("PnlEzpInputType"), 8, 230, 260, 34);
    AddLabel(inputType, QStringLiteral("LblEzpInputType"), QStringLiteral("Input type"), 8, 8, 90);
    auto* inputButton = Add<TAdvGlowButton>(inputType, QStringLiteral("AdvGwBEzpInputType"), 100, 4, 150, 26);
    // Owned by the panel. The menu is refilled on every aboutToShow, so the offer and the checked
    // item match the current state.
    FInputTypeMenu = new QMenu(this);
    FInputTypeMenu->setObjectName(QStringLiteral("AdvPopMnEzpInputType"));
    connect(FInputTypeMenu, &QMenu::aboutToShow, this, [this] { PopulateInputTypeMenu(); });
    inputButton->SetDropDownMenu(FInputTypeMenu);

    // Bound to FEmulRenaultGroupEZP. The next line looks the group up by name, so it must be
    // registered as "GrBEzpRenaultGroup".
    AddRenaultGroup(FPnlOptions, 276, 36, s->FEmulRenaultGroupEZP);
    Add<QWidget>(Control(QStringLiteral("GrBEzpRenaultGroup")), QStringLiteral("BvlEzpRenault"), 120, 16, 96,
                 2);
    FCalculator = new TEmulParamsCalculator(TEmulParamsCalculator::ckEzp, FPnlOptions, 276, 100);
    FControls.insert(QStringLiteral("GrBCalculator"), FCalculator->GrBCalculator());

    // The switch-off panel (top 268) and the notice (top 264) overlap.
    // UpdateExternalEmulatorNotice shows the notice only while this panel is not visible.
    auto* disabling = Add<QWidget>(FPnlEmulation, QStringLiteral("PnlDisablingEzp"), 8, 268, 600, 28);
    AddLabel(disabling, QStringLiteral("LblEzpTimeout"), QStringLiteral("Timeout [ms]"), 0, 6, 90);
    auto* timeout = Add<QLineEdit>(disabling, QStringLiteral("EdtEzpTimeout"), 92, 2, 56, 24);
    AddLabel(disabling, QStringLiteral("LblEzpDelta"), QStringLiteral("Voltage delta [mV]"), 160, 6, 120);
    auto* delta = Add<QLineEdit>(disabling, QStringLiteral("EdtEzpDelta"), 282, 2, 56, 24);
    auto* notice =
        AddLabel(FPnlEmulation, QStringLiteral("LblEzpExternalEmulatorRequired"), QString(), 8, 264, 720);
    notice->setGeometry(8, 264, 720, 34);
    notice->setStyleSheet(QStringLiteral("color: #FF0000;"));
    // Lets eventFilter catch double-clicks on the type caption.
    FLblTypeCaption->installEventFilter(this);

    if (Binder && BindingUtils) {
        const auto shown = BindingUtils->Handler(&TBindingUtils::EdtVariableChangedEx);
        // The two edits share one display handler but have different write handlers,
        // EdtControlChanged_0_2000 for the timeout and EdtControlChanged_0_1000 for the delta.
        Binder->BindReadWrite(s->FEmulEzpDisableTimeout, timeout, shown,
                              BindingUtils->Handler(&TBindingUtils::EdtControlChanged_0_2000),
                              QStringLiteral("OnChange"));
        Binder->BindReadWrite(s->FEmulEzpDisableVoltDelta, delta, shown,
                              BindingUtils->Handler(&TBindingUtils::EdtControlChanged_0_1000),
                              QStringLiteral("OnChange"));
        // A change to either value reruns DisablingParamsChanged, which always reads both values,
        // so the caption reflects the pair.
        const TVariableChangeEvent changed = [this](const TVariableChange&) { DisablingParamsChanged(); };
        Binder->BindReadOnly(s->FEmulEzpDisableTimeout, FLblTypeCaption, changed);
        Binder->BindReadOnly(s->FEmulEzpDisableVoltDelta, disabling, changed);
        // A new input type updates the button caption from the variable and tells the calculator;
        // the second binding adds the not-standard warning on the panel.
        Binder->BindReadOnly(selected->FInputType, inputButton, [this, inputButton](const TVariableChange&) {
            inputButton->SetCaption(UIState()->FEmulEzpSelected->GetInputTypeCaption());
            FCalculator->InputTypeChanged();
        });
        Binder->BindReadOnly(selected->FInputType, inputType,
                             BindingUtils->Handler(&TBindingUtils::PanelWarnParamNotStandard));
        // UpdateInputTypeEnabled depends on the manual flag and the Tarvo system state, so a
        // change to either reruns it.
        const TVariableChangeEvent enabled = [this](const TVariableChange&) { UpdateInputTypeEnabled(); };
        Binder->BindReadOnly(s->FLocalEmulIsEzpManual, FCalculator, enabled);
        if (auto* tarvo = OrvexManager->FindModule<TModuleTarvo>()) {
            Binder->BindReadOnly(tarvo->UIState()->FRealSystemState, interval, enabled);
        }
    }
    // The input-type panel is left out here because UpdateInputTypeEnabled handles its enabling.
    BindManualOnly({options, interval});
    RetranslateUI();
    UpdatePanel();
}

TCtlEmulEzp::~TCtlEmulEzp() = default;

void TCtlEmulEzp::PanelUpdated(bool OptionsVisible) {
    // Visibility and enabling are worked out again on every panel update, in this order.
    Control(QStringLiteral("PnlEzpInterval"))->setVisible(Debug());
    FCalculator->GrBCalculator()->setVisible(FSpec.TypeVariable->IntValue() == EZP_MANUAL && OptionsVisible);
    UpdateInputTypeEnabled();
    UpdateExternalEmulatorNotice();
}

void TCtlEmulEzp::PopulateInputTypeMenu() {
    FInputTypeMenu->clear();
    // Cleared first, so without an edition input-type offer the menu opens empty.
    if (!Custom || !Custom->FCustomEzpInputType) {
        return;
    }
    const int current = UIState()->FEmulEzpSelected->FInputType->IntValue();
    // Offers the three codes in this fixed order. AddItemIfPresent returns null for a code the
    // edition does not offer, and only items that exist get their check mark.
    for (int code : {EZP_INPUT_TYPE_IN3, EZP_INPUT_TYPE_PCOLX10, EZP_INPUT_TYPE_IN3_MULT_PCOL}) {
        QAction* item = CustomUi::AddItemIfPresent(*Custom->FCustomEzpInputType->RawByteParam(),
                                                   FInputTypeMenu, static_cast<std::uint8_t>(code),
                                                   [this, code](QObject*) { InputTypeClick(code); });
        if (item) {
            item->setChecked(code == current);
        }
    }
}

void TCtlEmulEzp::InputTypeClick(int Code) {
    struct TRequirement {
        int Code;
        double Version;
        const char* Caption;
        const char* Firmware;
    };
    constexpr TRequirement requirements[] = {
        {EZP_INPUT_TYPE_PCOLX10, 4, "MAP", "5.1B r1"},
        {EZP_INPUT_TYPE_IN3_MULT_PCOL, 5, "In3 * MAP", "5.1B r2"},
    };
    // Any other code changes nothing.
    if (Code != EZP_INPUT_TYPE_IN3 && Code != EZP_INPUT_TYPE_PCOLX10 &&
        Code != EZP_INPUT_TYPE_IN3_MULT_PCOL) {
        return;
    }
    TModuleEmul* module = Module();
    // A requirement blocks the choice only when it matches the code, application mode is active,
    // the version variable exists and is below the required version, with a tolerance of 0.001.
    // For example, MAP with version 3.9 gets the offer and a return, which keeps the type; with
    // 4.0 the code goes on to set it. In3 has no requirement.
    for (const TRequirement& r : requirements) {
        TByteVariable* version = module->VersionVariable();
        if (r.Code == Code && OrvexManager && OrvexManager->IsApplicationModeActive() && version &&
            version->LessThan(r.Version, 0.001)) {
            // Without OrvexController the blocked choice is still refused, but silently.
            if (OrvexController) {
                OrvexController->ShowUpdateOffer(::Translate("Input type") + KCrLf + ::Translate(r.Caption) +
                                                 KCrLf + KCrLf +
                                                 OrvexController->MessageUpdateRequiredForThisOption(
                                                     QString::fromLatin1(r.Firmware), true));
            }
            return;
        }
    }
    // The write happens under the section lock named for this panel.
    TVariable::TSectionLock lock("CtlEmulEzp");
    UIState()->FEmulEzpSelected->FInputType->SetIntValue(Code);
}

void TCtlEmulEzp::UpdateInputTypeEnabled() {
    QWidget* panel = Control(QStringLiteral("PnlEzpInputType"));
    // Without CommonUi the panel keeps its current enabled state.
    if (!CommonUi) {
        return;
    }
    // The panel's parent here is the options group's page: the manual flag decides editing.
    if (!UIState()->FLocalEmulIsEzpManual->Enabled()) {
        CommonUi->EnableControls(panel, false, false, QStringLiteral("*"));
        return;
    }
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    // Counts as offline when there is no manager. Editing is allowed offline, or when the Tarvo
    // module reports petrol or ignition. EnableControlsForVer then limits it further by module
    // version 4. Online without the Tarvo module, the panel is disabled and the message lists the
    // ignition and petrol-run states.
    const bool offLine = !OrvexManager || OrvexManager->IsOffLineModeActive();
    if (offLine || (tarvo && tarvo->SystemStatePetrolOrIgnition())) {
        CommonUi->EnableControls(panel, true, false, QStringLiteral("*"));
        TBindingUtils::EnableControlsForVer(panel, Module(), 4);
    } else {
        CommonUi->EnableControls(
            panel, false, false,
            TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_IGNITION, SS_RUN_PETROL}));
    }
}

void TCtlEmulEzp::DisablingParamsChanged() {
    TUIStateEmul* s = UIState();
    QStringList lines;
    // Each non-default value adds one line, rounded with %.0f; for example, a timeout of 1500
    // gives "Timeout = 1500 [ms]".
    if (!IsDefault(s->FEmulEzpDisableTimeout)) {
        lines << TBindingUtils::FormatModified(
            Format(QStringLiteral("%s = %.0f [%s]"),
                   {::Translate("Timeout"), s->FEmulEzpDisableTimeout->DoubleValue(), ::Translate("ms")}),
            KModifiedColor);
    }
    if (!IsDefault(s->FEmulEzpDisableVoltDelta)) {
        lines << TBindingUtils::FormatModified(
            Format(QStringLiteral("%s = %.0f [%s]"),
                   {::Translate("Voltage delta"), s->FEmulEzpDisableVoltDelta->DoubleValue(),
                    ::Translate("mV")}),
            KModifiedColor);
    }
    // When both values are at their defaults, the font marking, hand cursor and tooltip are all
    // removed.
    const bool modified = !lines.isEmpty();
    TBindingUtils::FontModified(FLblTypeCaption, modified, KModifiedColor);
    FLblTypeCaption->setCursor(modified ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FLblTypeCaption->setToolTip(modified ? lines.join(KCrLf) + KCrLf + KCrLf +
                                               ::Translate("Double-click to restore default values")
                                         : QString());
}

void TCtlEmulEzp::LblEzpTypeCaptionDblClick() {
    TUIStateEmul* s = UIState();
    // When both values are already defaults, no question is asked and nothing changes.
    if (IsDefault(s->FEmulEzpDisableTimeout) && IsDefault(s->FEmulEzpDisableVoltDelta)) {
        return;
    }
    const QString text = ::Translate("EZP advanced parameters") + KCrLf + KCrLf +
                         ::Translate("You do not have permissions to modify these parameters.") + KCrLf +
                         ::Translate("Continuation will result in setting default values of these options.") +
                         KCrLf + KCrLf + ::Translate("CAUTION") + QStringLiteral("!!! ") +
                         ::Translate("This operation cannot be reversed in this software.") + KCrLf + KCrLf +
                         ::Translate("Continue?");
    // Without Common this is treated like the answer No.
    if (!Common || !Common->YesNoQuestion(text, QString(), true)) {
        return;
    }
    TVariable::TSectionLock lock("CtlEmulEzp");
    // Both values are reset under one lock, so every binding sees the pair restored together.
    s->FEmulEzpDisableTimeout->ResetDefault(true);
    s->FEmulEzpDisableVoltDelta->ResetDefault(true);
}

bool TCtlEmulEzp::eventFilter(QObject* Watched, QEvent* Event) {
    // The double-click is consumed here; all other events go to the base class's filter.
    if (Watched == FLblTypeCaption && Event->type() == QEvent::MouseButtonDblClick) {
        LblEzpTypeCaptionDblClick();
        return true;
    }
    return TCtlEmulPanel::eventFilter(Watched, Event);
}

void TCtlEmulEzp::UpdateExternalEmulatorNotice() {
    // isVisibleTo checks against the emulation page, so the result holds even while the page
    // itself is hidden. The notice shows only when neither the switch-off panel nor "Copy to
    // manual" is visible on it.
    Control(QStringLiteral("LblEzpExternalEmulatorRequired"))
        ->setVisible(!Control(QStringLiteral("PnlDisablingEzp"))->isVisibleTo(FPnlEmulation) &&
                     !FPnlMakeCustomized->isVisibleTo(FPnlEmulation));
}

void TCtlEmulEzp::RetranslateUI() {
    // Two lines, each starting with "!!!  ". As on the other panels, the full stops are added
    // outside ::Translate.
    Control<QLabel>(QStringLiteral("LblEzpExternalEmulatorRequired"))
        ->setText(
            QStringLiteral("!!!  ") +
            ::Translate("This emulation requires attaching an additional external emulator") +
            QStringLiteral(".") + KCrLf + QStringLiteral("!!!  ") +
            ::Translate(
                "Remember to check if the petrol consumption is not TOO LOW (<0.8 l/100km) when working on gas") +
            QStringLiteral("."));
    FCalculator->RetranslateUI();
    // The Renault group's texts are updated only when the view helper exists; the three controls
    // are found by name.
    if (EmulViewHelper) {
        EmulViewHelper->RetranslateRenaultGroup(Control(QStringLiteral("ChBEzpRenaultGroup")),
                                                Control(QStringLiteral("SpBEzpModulationNormal")),
                                                Control(QStringLiteral("SpBEzpModulationFast")));
    }
}

void TCtlEmulEzp::UpdateCyclicValues() {
    // Only the calculator shows cyclic values on this panel.
    FCalculator->UpdateCyclicValues();
}
