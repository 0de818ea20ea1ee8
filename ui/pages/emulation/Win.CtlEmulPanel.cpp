/*
 * Base panel shared by the emulation type panels. The constructor builds the large caption, an
 * options group with type label and button, "Copy to manual" and a 1..255 track bar. It then binds
 * Differs, the output's emulation-type variable and TypeVariable so that any change runs
 * UpdatePanel. UpdatePanel chooses options or large caption from the type, the offered custom
 * types and debug mode, then calls the PanelUpdated hook. Add, AddLabel and AddStepper register
 * controls by name in FControls; BindManualOnly and AddRenaultGroup serve subclasses.
 * MakeCustomizedClick copies under the variable lock, selects the manual type, then calls
 * AfterCopyToManual.
 */
#include "Win.CtlEmulPanel.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvMenus.h"
#include "App.Custom.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
#include "UpDown.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace {

const QString KCrLf = QStringLiteral("\r\n");

}  // namespace

// UIState and Debug go through this lookup, so each of them throws EProgrammingError the same way
// when the module is missing.
TModuleEmul* TCtlEmulPanel::Module() {
    TModuleEmul* module = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    if (!module) {
        throw EProgrammingError(QStringLiteral("CtlEmulPanel: emulation module not created"));
    }
    return module;
}

TUIStateEmul* TCtlEmulPanel::UIState() {
    return Module()->UIState();
}

bool TCtlEmulPanel::Debug() {
    return Module()->Debug();
}

QLabel* TCtlEmulPanel::AddLabel(QWidget* Parent, const QString& Name, const QString& Text, int Left, int Top,
                                int Width) {
    auto* label = Add<QLabel>(Parent, Name, Left, Top, Width, 18);
    label->setText(Text);
    return label;
}

TCtlEmulPanel::TCtlEmulPanel(QWidget* AOwner, const QString& Name, TSpec ASpec)
    : QWidget(AOwner), FSpec(std::move(ASpec)) {
    setObjectName(Name);
    hide();
    FPnlEmulation = Add<QWidget>(this, QStringLiteral("PnlEmulation"), 0, 0, KWidth, KHeight);
    FLblLargeCaption = AddLabel(FPnlEmulation, FSpec.LargeCaption, QString(), 8, 8, KWidth - 16);
    // AddLabel always uses an 18 px height, so the geometry is set again to get 60 px for the
    // two-line caption.
    FLblLargeCaption->setGeometry(8, 8, KWidth - 16, 60);
    QFont large = FLblLargeCaption->font();
    large.setPointSize(14);
    large.setBold(true);
    FLblLargeCaption->setFont(large);
    FLblLargeCaption->setAlignment(Qt::AlignCenter);

    // The options group covers the whole panel at 0,0; UpdatePanel shows either it or the large
    // caption, never both.
    FPnlOptions = Add<QWidget>(FPnlEmulation, FSpec.OptionsName, 0, 0, KWidth, KHeight);
    FLblTypeCaption = AddLabel(FPnlOptions, QStringLiteral("Lbl") + FSpec.Tag + QStringLiteral("TypeCaption"),
                               QStringLiteral("Type"), 8, 10, 60);
    FTypeButton = Add<TAdvGlowButton>(
        FPnlOptions, QStringLiteral("AdvGwB") + FSpec.Tag + QStringLiteral("Type"), 70, 6, 180, 26);
    FLblTypeName = AddLabel(FPnlOptions, FSpec.TypeNameLabel, QString(), 260, 10, 300);
    // Without OrvexMenus the type button has no drop-down menu.
    if (OrvexMenus) {
        FTypeButton->SetDropDownMenu(OrvexMenus->Menu(FSpec.TypeMenu));
    }

    FPnlMakeCustomized =
        Add<QWidget>(FPnlEmulation, QStringLiteral("PnlMakeCustomized"), KWidth - 170, 4, 160, 30);
    auto* copy =
        Add<TAdvGlowButton>(FPnlMakeCustomized, QStringLiteral("AdvGwBMakeCustomized"), 0, 0, 160, 28);
    copy->SetCaption(QStringLiteral("Copy to manual"));
    copy->OnClick = [this](QObject*) { MakeCustomizedClick(); };

    FTrackBar = Add<QSlider>(FPnlEmulation, FSpec.TrackBarName, KWidth - 170, 36, 160, 22);
    FTrackBar->setOrientation(Qt::Horizontal);
    // A variable value of 0 is clamped to 1 when set below; the signal blocker stops that from
    // emitting valueChanged.
    FTrackBar->setRange(1, 255);

    // Without Binder nothing updates the panel, and the track-bar connection below is skipped too.
    if (!Binder) {
        return;
    }
    // One handler shared by three bindings, so a change of any of those variables re-runs the
    // whole update.
    const TVariableChangeEvent update = [this](const TVariableChange&) { UpdatePanel(); };
    Binder->BindReadOnly(FSpec.Differs, FLblLargeCaption, update);
    Binder->BindReadOnly(UIState()->FEmulationTypes[FSpec.Output], FLblTypeName, update);
    Binder->BindReadOnly(FSpec.TypeVariable, FPnlMakeCustomized, update);
    // The variable sets the position; a moved position selects that type through the module.
    Binder->BindReadOnly(FSpec.TypeVariable, FTrackBar, [this](const TVariableChange& Change) {
        // Blocks valueChanged so that a position set from the variable does not call SelectType
        // back.
        const QSignalBlocker block(FTrackBar);
        FTrackBar->setValue(Change.Variable->IntValue());
    });
    connect(FTrackBar, &QSlider::valueChanged, this, [this](int Value) {
        // Selects only on a real change and only when a callback is set.
        if (Value != FSpec.TypeVariable->IntValue() && FSpec.SelectType) {
            FSpec.SelectType(Value);
        }
    });
}

TCtlEmulPanel::~TCtlEmulPanel() {
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

QLineEdit* TCtlEmulPanel::AddStepper(QWidget* Parent, const QString& Edit, const QString& UpDown,
                                     TVariable* Variable, int Left, int Top, TBounds Bounds, double Delta,
                                     double DeltaBig, double SuperDelta, const QString& Reset) {
    // The edit is display only; the value changes through the arrows or the reset button. Arrows
    // sit at Left + 58 and reset at Left + 80, so Left 100 gives 158 and 180.
    auto* edit = Add<QLineEdit>(Parent, Edit, Left, Top, 56, 24);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    auto* arrows = Add<TUpDown>(Parent, UpDown, Left + 58, Top, 18, 24);
    arrows->OnClick = [Variable, Bounds, Delta, DeltaBig, SuperDelta, arrows](QObject*, TUDBtnType Button) {
        // Bounds are evaluated at click time, so limits that depend on other variables are
        // current.
        const auto [min, max] = Bounds();
        TBindingUtils::UpDownClick(Variable, Button, min, max, Delta, DeltaBig, SuperDelta,
                                   arrows->ClickModifiers());
    };
    if (Binder) {
        Binder->Bind(Variable, edit, QStringLiteral("Text"), {boReadOnly, boFormatted});
    }
    if (!Reset.isEmpty()) {
        auto* reset = Add<TAdvGlowButton>(Parent, Reset, Left + 80, Top, 24, 24);
        reset->SetCaption(QStringLiteral("x"));
        reset->setToolTip(QStringLiteral("Reset defaults"));
        reset->OnClick = [Variable](QObject*) {
            // The reset runs under the variable section lock.
            TVariable::TSectionLock lock("CtlEmulPanel");
            Variable->ResetDefault(true);
        };
    }
    return edit;
}

void TCtlEmulPanel::BindManualOnly(std::vector<QWidget*> Groups) {
    if (!Binder) {
        return;
    }
    for (QWidget* group : Groups) {
        // Each group gets its own binding: it is enabled while IsManual is nonzero, and the hint
        // text is translated again on each change.
        Binder->BindReadOnly(FSpec.IsManual, group, [group](const TVariableChange& Change) {
            // Without CommonUi the groups keep their enabled state.
            if (CommonUi) {
                CommonUi->EnableControls(group, Change.Variable->IntValue() != 0, false,
                                         ::Translate("Available with") + QStringLiteral(": ") +
                                             ::Translate("Manual - advanced emulation"));
            }
        });
    }
}

void TCtlEmulPanel::UpdatePanel() {
    const int type = FSpec.TypeVariable->IntValue();
    // The type comes from a byte variable, so the cast keeps 0..255 intact; a null CustomTypes
    // counts as not offered.
    const bool offered =
        FSpec.CustomTypes && FSpec.CustomTypes->IsParamAvailable(static_cast<std::uint8_t>(type));
    // Example with ManualType 2: active, type 2 and type 2 offered shows the options; type 1 shows
    // the large caption unless in debug mode.
    const bool options = (FSpec.IsActive() && type == FSpec.ManualType && offered) || Debug();
    FPnlOptions->setVisible(options);
    FLblLargeCaption->setText(FSpec.FormatType(true, true));
    FLblTypeName->setText(FSpec.FormatType(false, true));
    const TColor color = FSpec.CaptionColor();
    TBindingUtils::SetEmulationTypeCaptionColor(FLblLargeCaption, color);
    TBindingUtils::SetEmulationTypeCaptionColor(FLblTypeName, color);
    FLblLargeCaption->setVisible(!options);
    FTypeButton->SetCaption(FSpec.FormatType(false, false));
    // The copy button appears only in debug mode and never for types 1 and 2.
    FPnlMakeCustomized->setVisible(Debug() && (type == 0 || type >= 3));
    FTrackBar->setVisible(Debug());
    // The hook runs before the refresh below, so controls a subclass changes are refreshed as
    // well.
    PanelUpdated(options);
    if (CommonUi) {
        // Covers every descendant of PnlEmulation, including controls the subclasses add.
        for (QWidget* control : FPnlEmulation->findChildren<QWidget*>()) {
            CommonUi->RefreshDisabledControl(control);
        }
    }
}

void TCtlEmulPanel::MakeCustomizedClick() {
    // Lines are joined with CR LF pairs; the option list is added only when AnnounceOptions is
    // set.
    QString text = Format(QStringLiteral("%s - %s"), {::Translate(FSpec.MainName), ::Translate("Manual")}) +
                   KCrLf + KCrLf + ::Translate(FSpec.OverwriteText) + KCrLf + KCrLf;
    if (FSpec.AnnounceOptions) {
        text += ::Translate("The following options will be enabled") + QStringLiteral(": ") + KCrLf +
                Format(QStringLiteral("* %s"), {::Translate("Independent slow output")}) + KCrLf +
                Format(QStringLiteral("* %s"), {::Translate("Independent modulation")}) + KCrLf + KCrLf;
    }
    text += ::Translate("Continue?");
    // A missing Common behaves like answering No: nothing is copied.
    if (!Common || !Common->YesNoQuestion(text, QString(), true)) {
        return;
    }
    TUIStateEmul* s = UIState();
    {
        TVariable::TSectionLock lock("CtlEmulPanel");
        FSpec.Manual->CopyFrom(FSpec.Selected);
        if (FSpec.AnnounceOptions) {
            // These switches always act on output 1, whatever FSpec.Output is.
            s->FEmulSlowOutPoints[eot1]->FSlowOutIndependent->SetEnabled(true);
            s->FEmulModulationPoints[eot1]->FModulationIndependent->SetEnabled(true);
        }
    }
    // The type is selected after the copy, so the manual type starts with the copied values.
    FSpec.SelectType(FSpec.ManualType);
    if (FSpec.AnnounceOptions && EmulViewHelper) {
        EmulViewHelper->NotifyAfterCopyDoCustomized();
    }
    AfterCopyToManual();
}

void TCtlEmulPanel::AddRenaultGroup(QWidget* Parent, int Left, int Top, TBoolByteVariable* RenaultGroup) {
    const QString tag = FSpec.Tag;
    // Names are built from the tag: "Ecw" gives "GrBEcwRenaultGroup", "ChBEcwRenaultGroup",
    // "SpBEcwModulationNormal" and "SpBEcwModulationFast".
    auto* group = Add<TAdvGroupBox>(Parent, QStringLiteral("GrB") + tag + QStringLiteral("RenaultGroup"),
                                    Left, Top, 220, 60);
    auto* box =
        Add<QCheckBox>(group, QStringLiteral("ChB") + tag + QStringLiteral("RenaultGroup"), 8, 20, 130, 24);
    box->setText(QStringLiteral("\"Renault group\""));
    auto* low = Add<TAdvGlowButton>(group, QStringLiteral("SpB") + tag + QStringLiteral("ModulationNormal"),
                                    140, 20, 36, 26);
    low->SetCaption(QStringLiteral("LOW"));
    auto* high = Add<TAdvGlowButton>(group, QStringLiteral("SpB") + tag + QStringLiteral("ModulationFast"),
                                     178, 20, 38, 26);
    high->SetCaption(QStringLiteral("HIGH"));
    // Module() is looked up at click time, so a missing module throws then, not here.
    low->OnClick = [](QObject*) { Module()->SetModulationVariant(eot1, EMUL_MODULATION_NORMAL); };
    high->OnClick = [](QObject*) { Module()->SetModulationVariant(eot1, EMUL_MODULATION_FAST); };
    // Without Binder or the helper, LOW and HIGH still work, but the box, button visibility and
    // group visibility stay unbound.
    if (!Binder || !EmulViewHelper) {
        return;
    }
    TUIStateEmul* s = UIState();
    TEmulViewHelper* h = EmulViewHelper;
    // The variable sets the box without a click; a click goes to the helper.
    Binder->BindReadOnly(RenaultGroup, box, [box, low, high](const TVariableChange& Change) {
        // LOW and HIGH are visible only while the flag is nonzero.
        const bool on = Change.Variable->IntValue() != 0;
        box->setChecked(on);
        low->setVisible(on);
        high->setVisible(on);
    });
    // clicked fires only on user action, not on setChecked. Afterwards the box is refreshed
    // through the binder, so it follows the bound variable rather than the raw click.
    connect(box, &QCheckBox::clicked, this, [h, RenaultGroup, box](bool Checked) {
        h->ChBRenaultGroupChanged(Checked, RenaultGroup);
        if (Binder) {
            Binder->ForceUpdateControl(box);
        }
    });
    TModulationPoint* modulation = s->FEmulModulationPoints[eot1];
    // A change of either the percent or the time calls the same helper with both buttons.
    Binder->BindReadOnly(modulation->FModulationPercent, low, [h, low, high](const TVariableChange&) {
        h->Modulation1TimePercentChanged(low, high);
    });
    Binder->BindReadOnly(modulation->FModulationTime, high, [h, low, high](const TVariableChange&) {
        h->Modulation1TimePercentChanged(low, high);
    });
    TBoolByteVariable* manual = FSpec.IsManual;
    // Shared by three bindings; besides the helper call, it shows the group only while the manual
    // flag is enabled.
    const TVariableChangeEvent refresh = [h, manual, RenaultGroup, group](const TVariableChange&) {
        h->RenaultGroupOrModulationIndepChanged(manual, RenaultGroup, group);
        group->setVisible(manual->Enabled());
    };
    Binder->BindReadOnly(manual, group, refresh);
    Binder->BindReadOnly(
        RenaultGroup, FControls.value(QStringLiteral("Lbl") + tag + QStringLiteral("TypeCaption")), refresh);
    Binder->BindReadOnly(modulation->FModulationIndependent, this, refresh);
}
