/*
 * Connects application variables to Qt widgets through handlers with the TVariableChange
 * signature. "VariableChanged" style handlers copy a variable's state into a control, and
 * "ControlChanged" style handlers check a control's entry and write it back while a TVariable
 * section lock is held. The rest are enabling rules, status colouring and bind helpers that
 * register these handlers with the global Binder. Handler() wraps a member function in a
 * TVariableChangeEvent closure, and event filters installed on widgets call back into the instance
 * published through the global BindingUtils. Some state lives on the widgets themselves: the Tag
 * property and an accepted marker on edits, and named child filter objects that are looked up so
 * they are installed only once. FSignalizationControlOverrideHint marks the control whose legend
 * tooltip flag updates must leave alone.
 */
#include "Lib.BindingUtils.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Custom.h"
#include "App.ExtraHints.h"
#include "HTMLHint.h"
#include "Lib.BaseModule.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Common.h"
#include "Modules.Tarvo.Module.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>

// Set by the first TBindingUtils constructed and cleared only by that instance's destructor, so
// filters and click handlers test it for null before calling through it.
TBindingUtils* BindingUtils = nullptr;

namespace {

// Tag value that tells EdtVariableChangedEx to overwrite the edit's text even while it has focus;
// OnEditExit and RestoreRejectedEntry set it, and EdtVariableChangedEx sets the Tag back to 0 once
// it has written the text.
constexpr int KTagShowText = 85;
// Set on an EdtControlChanged edit once it has accepted a value (its Tag holds that value).
constexpr const char* KAcceptedProperty = "EdtControlChangedAccepted";
// Colours here are VCL TColor values, blue in the high byte (see RgbText), and are turned into Qt
// colours by ColorToQColor where they are painted.
constexpr TColor KOrange = 33023;
constexpr TColor KFuchsia = 0xFF00FF;
constexpr TColor KMedGray = 0xA4A0A0;  // clMedGray

// Tag is a dynamic property; on a widget where it was never set the invalid QVariant converts to
// 0.
int Tag(const QObject* Control) {
    return Control->property("Tag").toInt();
}

void SetTag(QObject* Control, int Value) {
    Control->setProperty("Tag", Value);
}

// Throws EProgrammingError when the handler was bound to anything but a QLineEdit; with a null
// control qobject_cast yields null and the message carries an empty name.
QLineEdit* Edit(const TVariableChange& AChange) {
    auto* edit = qobject_cast<QLineEdit*>(AChange.Control);
    if (!edit) {
        throw EProgrammingError(QStringLiteral("Edit handler bound to %s, which is not an edit"),
                                {AChange.Control ? AChange.Control->objectName() : QString()});
    }
    return edit;
}

// What is only the kind of widget named in the error message, e.g. "Combo", so a wrong binding
// reports which handler family was misused.
template <typename W>
W* Cast(const TVariableChange& AChange, const char* What) {
    auto* widget = qobject_cast<W*>(AChange.Control);
    if (!widget) {
        throw EProgrammingError(
            QStringLiteral("%s handler bound to %s of another class"),
            {QString::fromLatin1(What), AChange.Control ? AChange.Control->objectName() : QString()});
    }
    return widget;
}

// Throws EProgrammingError for variables that are not TBoolVariable, so every flag handler below
// fails loudly when bound to a plain variable.
TBoolVariable* Flag(TVariable* Variable) {
    auto* flag = dynamic_cast<TBoolVariable*>(Variable);
    if (!flag) {
        throw EProgrammingError(QStringLiteral("Variable %s is not a flag variable"), {Variable->Name()});
    }
    return flag;
}

// Used after text is set from code, so the user's next keystroke lands after the text rather than
// at the start.
void CaretToEnd(QLineEdit* Edit) {
    Edit->setCursorPosition(static_cast<int>(Edit->text().size()));
}

// The lock object lives exactly as long as the Write call, so every write to a variable from a
// control goes through the "BindingUtils" section.
template <typename Fn>
void WriteVariable(Fn&& Write) {
    TVariable::TSectionLock lock("BindingUtils");
    Write();
}

// The edit's leaving and its Enter and Escape keys: the next update shows the variable's text.
class TEditExitFilter : public QObject {
public:
    // Parented to the edit, so it is destroyed with it; the object name is what
    // EdtVariableChangedEx looks for to avoid installing a second filter.
    explicit TEditExitFilter(QLineEdit* Edit) : QObject(Edit) {
        setObjectName(QStringLiteral("EditExitFilter"));
    }

protected:
    // Always returns false, so focus and key events still reach the edit; Escape, Return and Enter
    // only add a forced refresh that replaces whatever text was being typed with the variable's
    // formatted value.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::FocusOut) {
            if (BindingUtils) {
                BindingUtils->OnEditExit(Watched);
            }
        } else if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && BindingUtils) {
                BindingUtils->OnEditExit(Watched);
            }
        }
        return false;
    }
};

}  // namespace

// Only the first instance becomes the global one; a later instance works when called directly but
// filters never reach it.
TBindingUtils::TBindingUtils(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("BindingUtils"));
    if (!BindingUtils) {
        BindingUtils = this;
    }
}

// Clears the global only if it points here, so destroying an unregistered instance leaves the
// registered one in place.
TBindingUtils::~TBindingUtils() {
    if (BindingUtils == this) {
        BindingUtils = nullptr;
    }
}

// The closure captures this as a raw pointer, so a handler obtained here must not be run after
// this object is destroyed.
TVariableChangeEvent TBindingUtils::Handler(THandler Method) {
    return [this, Method](const TVariableChange& AChange) { (this->*Method)(AChange); };
}

// --- edits

void TBindingUtils::EdtVariableChanged(const TVariableChange& AChange) {
    // Shows the variable's integer value in decimal, ignoring any formatting the variable
    // provides.
    TVclCommon::SafeSetTextEx(Edit(AChange), QString::number(AChange.Variable->IntValue()));
}

// Example: the user has typed "12" and a variable update arrives; the edit has focus and Tag 0, so
// "12" stays. On focus out OnEditExit sets Tag to KTagShowText and forces an update; this handler
// then passes the check, sets Tag to 0 and writes Formatted().
void TBindingUtils::EdtVariableChangedEx(const TVariableChange& AChange) {
    QLineEdit* edit = Edit(AChange);
    // The filter is installed on the first update rather than at bind time; the name lookup keeps
    // repeated updates from stacking filters.
    if (!edit->findChild<QObject*>(QStringLiteral("EditExitFilter"), Qt::FindDirectChildrenOnly)) {
        edit->installEventFilter(new TEditExitFilter(edit));
    }
    // The text the user is typing stays, unless the edit asked for the variable's text.
    if (edit->hasFocus() && Tag(edit) != KTagShowText) {
        return;
    }
    // Reset before the write so the next update that arrives while the user types again leaves the
    // text alone.
    SetTag(edit, 0);
    TVclCommon::SafeSetText(edit, AChange.Variable->Formatted());
}

// Sender is the edit being watched. Without a Binder the Tag stays at KTagShowText until the next
// regular update of the variable.
void TBindingUtils::OnEditExit(QObject* Sender) {
    SetTag(Sender, KTagShowText);
    if (Binder) {
        Binder->ForceUpdateControl(Sender);
    }
}

// Accepts integers 0..MaxVal inclusive. Example with MaxVal 255: "" becomes "0" and is accepted;
// "007" loses only one leading zero, becomes "07" and writes 7; "300" or "-5" is rejected, the
// edit is set back and a range warning is shown.
void TBindingUtils::EdtControlChanged(const TVariableChange& AChange, int MaxVal) {
    QLineEdit* edit = Edit(AChange);
    QString text = edit->text();
    if (text.isEmpty()) {
        text = QStringLiteral("0");
    } else if (text.size() > 1 && text.startsWith(QLatin1Char('0'))) {
        text.remove(0, 1);
    }
    std::int32_t value = 0;
    if (TCommon::TryStringToInt(text, value) && value >= 0 && value <= MaxVal) {
        // The text is rewritten, and the caret moved, only when the empty-to-"0" or leading-zero
        // step changed it, so ordinary typing keeps its caret position.
        if (edit->text() != text) {
            TVclCommon::SafeSetText(edit, text);
            CaretToEnd(edit);
        }
        // The Tag doubles as the last accepted value, which the rejection path below restores.
        SetTag(edit, value);
        edit->setProperty(KAcceptedProperty, true);
        // The variable is only set when its value differs from the entry.
        WriteVariable([&] {
            if (AChange.Variable->IntValue() != value) {
                AChange.Variable->SetIntValue(value);
            }
        });
        return;
    }
    // Back to the last accepted value; before any, the variable's own value.
    int restored = Tag(edit);
    if (!edit->property(KAcceptedProperty).toBool()) {
        // Lock held only around reading the variable's current value.
        TVariable::TSectionLock lock("BindingUtils.EdtControlChanged");
        restored = AChange.Variable->IntValue();
    }
    TVclCommon::SafeSetText(edit, QString::number(restored));
    CaretToEnd(edit);
    Common->WarningMessage(
        Format(QStringLiteral("%s: %d - %d"), {::Translate("Value must be between"), 0, MaxVal}));
}

namespace {

// A rejected entry: the edit shows the variable's value again and the user is told why.
void RestoreRejectedEntry(const TVariableChange& AChange, QLineEdit* Edit, const QString& Warning) {
    // KTagShowText lets an EdtVariableChangedEx display handler overwrite the focused edit when
    // Binder replays the binding events for this change; the variable itself is never written on
    // rejection.
    SetTag(Edit, KTagShowText);
    if (Binder) {
        Binder->ForceBindingEvents(AChange);
    }
    CaretToEnd(Edit);
    Common->WarningMessage(Warning);
}

}  // namespace

// Example with Min -10, Max 10, Default 0: "" or a lone "-" writes 0 through SetDoubleValue
// without a warning; "abc" warns about the format; "15" warns with the range; " -3 " is trimmed
// and writes -3. The edit's own text is not trimmed.
void TBindingUtils::EdtControlChangedEx(const TVariableChange& AChange, int Min, int Max, int Default) {
    QLineEdit* edit = Edit(AChange);
    const QString text = edit->text().trimmed();
    if (text.isEmpty() || text == QStringLiteral("-")) {
        WriteVariable([&] { AChange.Variable->SetDoubleValue(Default); });
        return;
    }
    const auto restore = [&](const QString& Warning) { RestoreRejectedEntry(AChange, edit, Warning); };
    std::int32_t value = 0;
    if (!TCommon::TryStringToInt(text, value)) {
        restore(::Translate("Incorrect value format"));
        return;
    }
    if (value < Min || value > Max) {
        restore(Format(QStringLiteral("%s: %d - %d"), {::Translate("Value must be between"), Min, Max}));
        return;
    }
    WriteVariable([&] { AChange.Variable->SetIntValue(value); });
}

// Same flow as EdtControlChangedEx with doubles: an empty entry or "-" writes Default, a
// non-number or a value outside Min..Max restores the edit and warns, anything else is written.
void TBindingUtils::EdtControlChangedExDouble(const TVariableChange& AChange, double Min, double Max,
                                              double Default) {
    QLineEdit* edit = Edit(AChange);
    const QString text = edit->text().trimmed();
    if (text.isEmpty() || text == QStringLiteral("-")) {
        WriteVariable([&] { AChange.Variable->SetDoubleValue(Default); });
        return;
    }
    const auto restore = [&](const QString& Warning) { RestoreRejectedEntry(AChange, edit, Warning); };
    double value = 0;
    // Parsing is left to TCommon; the trimmed text is what gets parsed.
    if (!TCommon::TryStringToFloatWithCommonSeparators(text, value)) {
        restore(::Translate("Incorrect value format"));
        return;
    }
    if (value < Min || value > Max) {
        // The range in the warning is printed with %f, so 0.5 and 10 appear as fixed-point
        // numbers.
        restore(Format(QStringLiteral("%s: %f - %f"), {::Translate("Value must be between"), Min, Max}));
        return;
    }
    WriteVariable([&] { AChange.Variable->SetDoubleValue(value); });
}

// --- choice controls

void TBindingUtils::ComboItemValue_VariableChanged(const TVariableChange& AChange) {
    // Selects the item whose item data equals the variable's value; with duplicate data the first
    // such item wins.
    auto* combo = Cast<QComboBox>(AChange, "Combo");
    const int value = AChange.Variable->IntValue();
    // Stays -1 when no item carries the value, which leaves the combo with no selection.
    int index = -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toInt() == value) {
            index = i;
            break;
        }
    }
    // setCurrentIndex is called only when the index actually differs.
    if (combo->currentIndex() != index) {
        combo->setCurrentIndex(index);
    }
}

// Writes the selected item's data as the integer value; an item without data gives 0.
void TBindingUtils::ComboItemValue_ComboChanged(const TVariableChange& AChange) {
    auto* combo = Cast<QComboBox>(AChange, "Combo");
    // No selection (-1) leaves the variable untouched.
    if (combo->currentIndex() < 0) {
        return;
    }
    const int value = combo->itemData(combo->currentIndex()).toInt();
    WriteVariable([&] { AChange.Variable->SetIntValue(value); });
}

// The variable counts from 1: value 1 selects the first item and value 0 gives index -1, no
// selection.
void TBindingUtils::ComboItemIndex_VariableChanged_OneBased(const TVariableChange& AChange) {
    Cast<QComboBox>(AChange, "Combo")->setCurrentIndex(AChange.Variable->IntValue() - 1);
}

void TBindingUtils::Checkbox_VariableChanged(const TVariableChange& AChange) {
    // Mirrors the flag's Enabled state into the check box; Flag throws if the variable is not a
    // flag.
    TCommonUi::SafeSetChecked(Cast<QCheckBox>(AChange, "Check box"), Flag(AChange.Variable)->Enabled());
}

void TBindingUtils::Checkbox_ControlChanged(const TVariableChange& AChange) {
    // The box's state is read before the lock is taken, and the flag is looked up and written
    // inside it.
    const bool checked = Cast<QCheckBox>(AChange, "Check box")->isChecked();
    WriteVariable([&] { Flag(AChange.Variable)->SetEnabled(checked); });
}

// The reminder appears only on the change from disabled to checked, judged against the flag's
// value before the write; the write happens in every case, whatever the message.
void TBindingUtils::Checkbox_NotifyUser(const TVariableChange& AChange) {
    const bool checked = Cast<QCheckBox>(AChange, "Check box")->isChecked();
    if (checked && !Flag(AChange.Variable)->Enabled()) {
        Common->InformationMessage(
            ::Translate("Please remember to inform car driver about ENABLING this option") +
            QStringLiteral("."));
    }
    WriteVariable([&] { Flag(AChange.Variable)->SetEnabled(checked); });
}

// Mirror of Checkbox_NotifyUser: the reminder appears only when an enabled flag is being
// unchecked.
void TBindingUtils::Checkbox_NotifyUserDisabled(const TVariableChange& AChange) {
    const bool checked = Cast<QCheckBox>(AChange, "Check box")->isChecked();
    if (!checked && Flag(AChange.Variable)->Enabled()) {
        Common->InformationMessage(
            ::Translate("Please remember to inform car driver about DISABLING this option") +
            QStringLiteral("."));
    }
    WriteVariable([&] { Flag(AChange.Variable)->SetEnabled(checked); });
}

// Requires a choice list in CustomParam and throws without one; the caption shows the selected
// choice's name.
void TBindingUtils::GlowButtonMenu_VariableChanged(const TVariableChange& AChange) {
    auto* button = Cast<TAdvGlowButton>(AChange, "Glow button");
    if (!AChange.CustomParam) {
        throw EProgrammingError(QStringLiteral("No choice list bound to %s"), {button->objectName()});
    }
    button->SetCaption(AChange.CustomParam->GetSelectedParamName());
    // clDefault: the button follows its parent's font.
    button->SetFontColor(AChange.CustomParam->IsSelectedAvailable() ? clDefault : clRed);
}

void TBindingUtils::GlowButtonMenu_MenuClicked(const TVariableChange& AChange) {
    // The change's Tag is written as the variable's integer value.
    WriteVariable([&] { AChange.Variable->SetIntValue(AChange.Tag); });
}

// --- status indicators

namespace {

bool ApplicationModeActive() {
    // False whenever no OrvexManager exists.
    return OrvexManager && OrvexManager->IsApplicationModeActive();
}

void ShowActiveState(TAdvSmoothMultiStatusIndicator* Indicator, int Status) {
    Indicator->SetStatus(Status);
}

void ShowActive(TAdvSmoothStatusIndicator* Indicator, const QString& Caption, TColor Fill) {
    Indicator->SetCaption(Caption);
    Indicator->SetFillColor(Fill);
    Indicator->SetFontColor(clBlack);
}

}  // namespace

// Status 1 for a positive value, 0 for zero or negative, whatever the application mode.
void TBindingUtils::ProcessActiveStateChangedWithOffline(const TVariableChange& AChange) {
    ShowActiveState(Cast<TAdvSmoothMultiStatusIndicator>(AChange, "Multi-status indicator"),
                    AChange.Variable->IntValue() > 0 ? 1 : 0);
}

// Example: mode inactive gives -1 whatever the value; mode active with value 3 gives 1, with value
// 0 gives 0.
void TBindingUtils::ProcessActiveStateChangedOnlyOnline(const TVariableChange& AChange) {
    auto* indicator = Cast<TAdvSmoothMultiStatusIndicator>(AChange, "Multi-status indicator");
    ShowActiveState(indicator, !ApplicationModeActive() ? -1 : AChange.Variable->IntValue() > 0 ? 1 : 0);
}

// Caption "1" on red for a positive value, "0" on KMedGray otherwise; font is black in both cases.
void TBindingUtils::ProcessActiveChangedWithOffline(const TVariableChange& AChange) {
    auto* indicator = Cast<TAdvSmoothStatusIndicator>(AChange, "Status indicator");
    if (AChange.Variable->IntValue() > 0) {
        ShowActive(indicator, QStringLiteral("1"), clRed);
    } else {
        ShowActive(indicator, QStringLiteral("0"), KMedGray);
    }
}

// Outside application mode the indicator shows "-" on KMedGray and the variable's value is not
// read.
void TBindingUtils::ProcessActiveChangedOnlyOnline(const TVariableChange& AChange) {
    if (!ApplicationModeActive()) {
        ShowActive(Cast<TAdvSmoothStatusIndicator>(AChange, "Status indicator"), QStringLiteral("-"),
                   KMedGray);
        return;
    }
    ProcessActiveChangedWithOffline(AChange);
}

// --- group boxes and panels

void TBindingUtils::AdvGroupBox_Signalize(TAdvGroupBox* GrB, bool bCondition) {
    // True gives a blue double border, false a gray single one.
    GrB->SetBorderColor(bCondition ? clBlue : clGray);
    GrB->SetBorderStyle(bCondition ? TAdvGroupBox::bsDouble : TAdvGroupBox::bsSingle);
}

void TBindingUtils::AdvGroupBox_ColorWhenEnabled(const TVariableChange& AChange) {
    // Highlights the group box while the flag is enabled; Flag throws for non-flag variables.
    AdvGroupBox_Signalize(Cast<TAdvGroupBox>(AChange, "Group box"), Flag(AChange.Variable)->Enabled());
}

void TBindingUtils::AdvGroupBox_ColorWhenNotDefault(const TVariableChange& AChange) {
    // Highlights while the variable holds anything but its default value.
    AdvGroupBox_Signalize(Cast<TAdvGroupBox>(AChange, "Group box"), !AChange.Variable->IsDefaultValue());
}

void TBindingUtils::AdvGroupBoxInfoOptionEnabled(const TVariableChange& AChange) {
    // Changes only the border colour, blue or silver; the border style is left as it was.
    Cast<TAdvGroupBox>(AChange, "Group box")
        ->SetBorderColor(Flag(AChange.Variable)->Enabled() ? clBlue : clSilver);
}

namespace {

// A warning panel in its colour while the condition holds, else see-through.
void SignalPanel(const TVariableChange& AChange, bool On, TColor Color) {
    // Any widget passes the cast, but both SetControlColor and SetControlTransparent throw for
    // widget types SetControlTransparent does not handle, so the panel must be one of those.
    auto* control = Cast<QWidget>(AChange, "Panel");
    if (On) {
        TBindingUtils::SetControlColor(control, Color);
    } else {
        TBindingUtils::SetControlTransparent(control, true);
    }
}

}  // namespace

// Orange while the flag is enabled; the next two handlers differ only in the condition and colour
// passed.
void TBindingUtils::PanelWarnOptionEnabled(const TVariableChange& AChange) {
    SignalPanel(AChange, Flag(AChange.Variable)->Enabled(), KOrange);
}

void TBindingUtils::PanelWarnOptionDisabled(const TVariableChange& AChange) {
    SignalPanel(AChange, !Flag(AChange.Variable)->Enabled(), KOrange);
}

// Uses KFuchsia rather than KOrange.
void TBindingUtils::PanelWarnAdaptationEnabled(const TVariableChange& AChange) {
    SignalPanel(AChange, Flag(AChange.Variable)->Enabled(), KFuchsia);
}

// Orange while the variable holds anything but its default value.
void TBindingUtils::PanelWarnParamNotStandard(const TVariableChange& AChange) {
    SignalPanel(AChange, !AChange.Variable->IsDefaultValue(), KOrange);
}

// Shows only the low 8 bits, most significant first. Example: 5 gives "0b00000101"; 0x1FF gives
// "0b11111111" because bit 8 is never read.
void TBindingUtils::DisplayIntValueAsBits(const TVariableChange& AChange) {
    const int v = AChange.Variable->IntValue();
    TVarRecs bits;
    for (int bit = 7; bit >= 0; --bit) {
        bits.push_back((v >> bit) & 1);
    }
    const QString text = Format(QStringLiteral("0b%d%d%d%d%d%d%d%d"), bits);
    // Labels get their text directly; any other widget goes through TVclCommon.
    if (auto* label = qobject_cast<QLabel*>(AChange.Control)) {
        label->setText(text);
    } else {
        TVclCommon::SafeSetTextEx(Cast<QWidget>(AChange, "Text"), text);
    }
}

// --- enabling rules

void TBindingUtils::DisableControlWhenOptionEnabled(const TVariableChange& AChange) {
    // The control is disabled while the flag is enabled, and the hint names the variable by its
    // VarDesc.
    CommonUi->EnableControls(Cast<QWidget>(AChange, "Control"), !Flag(AChange.Variable)->Enabled(), false,
                             ::Translate("Unavailable, because the following option is active") +
                                 QStringLiteral(": ") + AChange.Variable->VarDesc());
}

void TBindingUtils::DisableControlWhenOptionNotDisabled(const TVariableChange& AChange) {
    // The control is enabled only when RawDataContainsOnly(0xFF) holds for the variable.
    CommonUi->EnableControls(Cast<QWidget>(AChange, "Control"), AChange.Variable->RawDataContainsOnly(0xFF),
                             false,
                             ::Translate("Unavailable, because the following option is active") +
                                 QStringLiteral(": ") + AChange.Variable->VarDesc());
}

// Offline mode enables regardless of version; otherwise the module's version variable must be at
// least RequiredVer within 0.001, and a module without a version variable stays disabled. The hint
// shows the firmware version when OrvexLogic exists, otherwise the raw number.
void TBindingUtils::EnableControlsForVer(QWidget* AParent, TBaseModule* AModule, std::uint8_t RequiredVer) {
    const bool enable =
        (OrvexManager && OrvexManager->IsOffLineModeActive()) ||
        (AModule->VersionVariable() && AModule->VersionVariable()->GreatherOrEqual(RequiredVer, 0.001));
    const QString ver =
        OrvexLogic ? OrvexLogic->ModVerToFirmwareVer(RequiredVer) : QString::number(RequiredVer);
    CommonUi->EnableControls(AParent, enable, false, Common->RequireVer(ver));
}

// As EnableControlsForVer, but the version must equal RequiredVer within 0.001.
void TBindingUtils::EnableControlsForOneVer(QWidget* AParent, TBaseModule* AModule,
                                            std::uint8_t RequiredVer) {
    const bool enable =
        (OrvexManager && OrvexManager->IsOffLineModeActive()) ||
        (AModule->VersionVariable() && AModule->VersionVariable()->EqualTo(RequiredVer, 0.001));
    const QString ver =
        OrvexLogic ? OrvexLogic->ModVerToFirmwareVer(RequiredVer) : QString::number(RequiredVer);
    CommonUi->EnableControls(AParent, enable, false, Common->RequireSingleVer(ver));
}

// Example with States {SS_IGNITION, SS_RUN_PETROL}: a value equal to SS_IGNITION enables the
// control; any other value disables it unless offline mode is active. An empty list enables only
// in offline mode.
void TBindingUtils::EnableIfParentEnabled(const TVariableChange& AChange,
                                          const std::vector<TSystemState>& States) {
    auto* control = Cast<QWidget>(AChange, "Control");
    // A disabled parent leaves the control untouched, neither enabled nor given a hint.
    if (control->parentWidget() && !control->parentWidget()->isEnabled()) {
        return;
    }
    const int value = AChange.Variable->IntValue();
    bool enable = OrvexManager && OrvexManager->IsOffLineModeActive();
    for (TSystemState state : States) {
        enable = enable || value == static_cast<int>(state);
    }
    CommonUi->EnableControls(control, enable, false,
                             TModuleCommon::FormatAvailableWithSystemStatesMessage(States));
}

void TBindingUtils::EnableOnPetrolIfParentEnabled(const TVariableChange& AChange) {
    EnableIfParentEnabled(AChange, {SS_RUN_PETROL});
}

void TBindingUtils::EnableOnPetrolOrIgnitionIfParentEnabledActual(const TVariableChange& AChange) {
    EnableIfParentEnabled(AChange, {SS_IGNITION, SS_RUN_PETROL});
}

namespace {
// False when there is no manager or its application module is not a TModuleTarvo.
bool MainModuleAllows() {
    auto* tarvo = OrvexManager ? dynamic_cast<TModuleTarvo*>(OrvexManager->ApplicationModule()) : nullptr;
    return tarvo && tarvo->SystemStateNotWaitOrGasOrOffline();
}
}  // namespace

// The bound variable's value is not read: only the Tarvo module's system state decides, while the
// hint names ignition and petrol.
void TBindingUtils::EnableOnPetrolOrIgnitionIfParentEnabled(const TVariableChange& AChange) {
    auto* control = Cast<QWidget>(AChange, "Control");
    if (control->parentWidget() && !control->parentWidget()->isEnabled()) {
        return;
    }
    CommonUi->EnableControls(
        control, MainModuleAllows(), false,
        TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_IGNITION, SS_RUN_PETROL}));
}

void TBindingUtils::EnableDetectIgnitionSequenceControls(const TVariableChange& AChange) {
    // Same behaviour as EnableOnPetrolOrIgnitionIfParentEnabled.
    EnableOnPetrolOrIgnitionIfParentEnabled(AChange);
}

void TBindingUtils::EnableOnPetrolOrIgnitionIfParentEnabled_Simple(const TVariableChange& AChange) {
    // Plain setEnabled: no parent check and no hint.
    Cast<QWidget>(AChange, "Control")->setEnabled(MainModuleAllows());
}

// The OBD listen-mode flag is looked up on each call; without OrvexLogic, or when that variable is
// missing or not a flag, the control is enabled.
void TBindingUtils::OBDListenModeChanged(const TVariableChange& AChange) {
    TVariable* listen = OrvexLogic
                            ? OrvexLogic->ModuleUIVariable(QStringLiteral("OBD"),
                                                           QStringLiteral("OBDConfig_1_EE_isSlaveListenMode"))
                            : nullptr;
    auto* flag = dynamic_cast<TBoolVariable*>(listen);
    CommonUi->EnableControls(Cast<QWidget>(AChange, "Control"), !(flag && flag->Enabled()), false,
                             Common->UnavailableInObdSlaveListenModeString());
}

// --- predefined settings

void TBindingUtils::DisableOnPredefinedSettings(const TVariableChange& AChange) {
    // The hint is built only while predefined settings are active; otherwise LockControls gets an
    // empty hint.
    auto* control = Cast<QWidget>(AChange, "Control");
    const bool active = OrvexLogic && OrvexLogic->IsPredefinedSettingsActive();
    QString hint;
    if (active) {
        hint = ::Translate("Unavailable with predefined settings") + QStringLiteral("\r\n\r\n") +
               OrvexLogic->FormatConnectedPredefinedSettingsInfo();
        // A note is appended when the predefined settings were changed by the user.
        if (OrvexLogic->IsPredefinedSettingsuserMod()) {
            hint += QStringLiteral("\r\n\r\n") + ::Translate("These settings have been modified by user.");
        }
    }
    CommonUi->LockControls(control, active, hint);
}

void TBindingUtils::HideOnPredefinedSettings(const TVariableChange& AChange) {
    // Hidden while predefined settings are active; shown whenever OrvexLogic is absent.
    Cast<QWidget>(AChange, "Control")->setVisible(!(OrvexLogic && OrvexLogic->IsPredefinedSettingsActive()));
}

// --- operations called directly

void TBindingUtils::SetControlTransparent(QWidget* AControl, bool Value, bool) {
    // A transparent control shows its parent's background: it paints none of its own.
    if (qobject_cast<QLabel*>(AControl) || qobject_cast<QFrame*>(AControl) ||
        qobject_cast<QLineEdit*>(AControl) || qobject_cast<TAdvPanel*>(AControl) ||
        AControl->metaObject() == &QWidget::staticMetaObject) {
        // Handles labels, frames, line edits, TAdvPanel and a widget whose class is exactly
        // QWidget or has no meta-object of its own. Going transparent stops background fill and
        // resets the palette, which drops a colour set by SetControlColor; going opaque keeps the
        // palette.
        AControl->setAutoFillBackground(!Value);
        if (Value) {
            AControl->setPalette(QPalette());
        }
        return;
    }
    // Group boxes also get their own SetTransparent besides the fill and palette change.
    if (auto* box = qobject_cast<TAdvGroupBox*>(AControl)) {
        box->SetTransparent(Value);
        box->setAutoFillBackground(!Value);
        if (Value) {
            box->setPalette(QPalette());
        }
        return;
    }
    // Any other widget type throws, and that reaches callers through SetControlColor and
    // SignalPanel too.
    throw EProgrammingError(
        QStringLiteral("SetControlTransparent: Unhandled control type [%s: %s]"),
        {AControl->objectName(), QString::fromLatin1(AControl->metaObject()->className())});
}

namespace {

// The target's drag and mouse events go to its parent in place of its own handlers.
class TParentEventForwarder : public QObject {
public:
    // Used both as the object name and as the lookup key in TransparentForDragging.
    static constexpr const char* Name = "ParentEventForwarder";

    TParentEventForwarder(QWidget* Target, bool Mouse) : QObject(Target), FMouse(Mouse) {
        setObjectName(QLatin1String(Name));
    }

    // Returning true stops the target's own handling: drag enter and move are always taken over,
    // mouse press and move only when FMouse is set, and all other events pass through.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* target = static_cast<QWidget*>(Watched);
        switch (Event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                TVclCommon::ParentDragOver(target, static_cast<QDragMoveEvent*>(Event));
                return true;
            case QEvent::MouseButtonPress:
                if (FMouse) {
                    TVclCommon::ParentMouseDown(target, static_cast<QMouseEvent*>(Event));
                    return true;
                }
                break;
            case QEvent::MouseMove:
                if (FMouse) {
                    TVclCommon::ParentMouseMove(target, static_cast<QMouseEvent*>(Event));
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    // False for buttons, so their clicks still reach them while drags go to the parent.
    bool FMouse;
};

}  // namespace

void TBindingUtils::TransparentForDragging(QWidget* Target) {
    // One forwarder per target, however often it is asked for. Found by name: the class has no
    // meta-object of its own, so a search by type would take any child object for it.
    if (Target->findChild<QObject*>(QLatin1String(TParentEventForwarder::Name), Qt::FindDirectChildrenOnly)) {
        return;
    }
    // Buttons keep their own mouse handling; other widgets get mouse tracking so MouseMove arrives
    // even with no button pressed.
    const bool mouse = !qobject_cast<QAbstractButton*>(Target);
    // Drops must be accepted, or the drag events never reach the filter.
    Target->setAcceptDrops(true);
    if (mouse) {
        Target->setMouseTracking(true);
    }
    Target->installEventFilter(new TParentEventForwarder(Target, mouse));
}

// Order: opaque first, which also clears a group box's own transparency, then the background
// role's colour, then background fill so the colour is painted.
void TBindingUtils::SetControlColor(QWidget* AControl, TColor Value) {
    SetControlTransparent(AControl, false, true);
    QPalette palette = AControl->palette();
    palette.setColor(AControl->backgroundRole(), ColorToQColor(Value));
    AControl->setPalette(palette);
    AControl->setAutoFillBackground(true);
}

void TBindingUtils::SetEmulationTypeCaptionColor(QLabel* ALabel, TColor AColor) {
    // clNone means unmodified, so the label takes its parent's text colour.
    FontModified(ALabel, AColor != clNone, AColor);
}

// Sets only the foreground role: the given colour when modified, else the parent's colour for that
// role, or a default palette's colour when the label has no parent.
void TBindingUtils::FontModified(QLabel* Lbl, bool bModified, TColor color) {
    QPalette palette = Lbl->palette();
    const QPalette parent = Lbl->parentWidget() ? Lbl->parentWidget()->palette() : QPalette();
    palette.setColor(Lbl->foregroundRole(),
                     bModified ? ColorToQColor(color) : parent.color(Lbl->foregroundRole()));
    Lbl->setPalette(palette);
}

// Swaps the TColor's blue and red bytes into RGB and prints six hex digits. Example: 0x00FF0000
// becomes rgb 0x0000FF. Bits above the low 24 are dropped by the shifts and masks.
QString TBindingUtils::FormatModified(const QString& s, TColor color) {
    const std::uint32_t bgr = static_cast<std::uint32_t>(color);
    const std::uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    return Format(QStringLiteral("<FONT color=\"#%0.6x\">%s</FONT>"), {static_cast<int>(rgb), s});
}

// Takes the keyboard modifiers held at the moment of the call.
bool TBindingUtils::UpDownClick(TVariable* Variable, TUDBtnType Button, double AMin, double AMax,
                                double ADelta, double ADeltaBig, double ASuperDelta) {
    return UpDownClick(Variable, Button, AMin, AMax, ADelta, ADeltaBig, ASuperDelta,
                       QGuiApplication::queryKeyboardModifiers());
}

// Step: ADelta normally, ADeltaBig with Shift, ASuperDelta with Shift and Ctrl unless it is 0;
// Ctrl alone keeps ADelta. Example with max 10 and step 1: 9.5 becomes 10.5, is clamped to 10 with
// a beep, differs, so it is set and true is returned; at 10 the same click clamps back to 10 and
// returns false.
bool TBindingUtils::UpDownClick(TVariable* Variable, TUDBtnType Button, double AMin, double AMax,
                                double ADelta, double ADeltaBig, double ASuperDelta,
                                Qt::KeyboardModifiers Modifiers) {
    double step = ADelta;
    if (Modifiers.testFlag(Qt::ShiftModifier)) {
        step = Modifiers.testFlag(Qt::ControlModifier) && ASuperDelta != 0 ? ASuperDelta : ADeltaBig;
    }
    // Held over the whole read, adjust and write.
    TVariable::TSectionLock lock("BindingUtils.UpDownClick");
    double value = Variable->DoubleValue();
    if (Button == btNext) {
        value += step;
    } else if (Button == btPrev) {
        value -= step;
    } else {
        // Any button other than btNext or btPrev changes nothing.
        return false;
    }
    if (value < AMin) {
        value = AMin;
        Common->WarningBeep(QStringLiteral("UpdownClick"), false);
    } else if (value > AMax) {
        value = AMax;
        Common->WarningBeep(QStringLiteral("UpdownClick"), false);
    }
    // Changes under 0.001 are not written and report false.
    if (!Variable->Diffrent(value, 0.001)) {
        return false;
    }
    Variable->SetDoubleValue(value);
    return true;
}

// Keeps the two flags exclusive. A request for the current state does nothing, and disabling never
// asks. Enabling while Other is on asks first: No leaves both flags as they were, and Yes sets
// both within one lock.
void TBindingUtils::EnableAdaptation(bool bEnable, TBoolByteVariable* ToEnable, TBoolByteVariable* Other,
                                     const QString& AnOtherName) {
    if (bEnable == ToEnable->Enabled()) {
        return;
    }
    if (!bEnable) {
        WriteVariable([&] { ToEnable->SetEnabled(false); });
        return;
    }
    if (Other->Enabled()) {
        const QString text = ::Translate("Detected") + QStringLiteral(" \"") + AnOtherName +
                             QStringLiteral("\".") + QStringLiteral("\r\n") +
                             ::Translate("Continuation will result in disabling this feature.") +
                             QStringLiteral("\r\n\r\n") + ::Translate("Continue?");
        if (!Common->YesNoQuestion(text)) {
            return;
        }
    }
    WriteVariable([&] {
        ToEnable->SetEnabled(true);
        Other->SetEnabled(false);
    });
}

// --- OBD connection status

namespace {

// Null without OrvexLogic, without OrvexManager, or when no module named "OBD" exists; otherwise
// whatever ModuleUIVariable returns for the name.
TVariable* ObdVariable(const char* Name) {
    if (!OrvexLogic || !OrvexManager || !OrvexManager->GetModuleByName(QStringLiteral("OBD"))) {
        return nullptr;
    }
    return OrvexLogic->ModuleUIVariable(QStringLiteral("OBD"), QLatin1String(Name));
}

}  // namespace

// The status edit is bound whatever happens next; the protocol and main-action variables are bound
// to the same protocol button with their own handlers, and neither is bound unless both exist.
void TBindingUtils::BindObdConnectionControls(QWidget* EdtOBDStatus, QWidget* AdvGwBObdProtocol,
                                              const TVariableChangeEvent& OnProtocolChanged,
                                              const TVariableChangeEvent& OnConnectionChanged) {
    BindObdConnectionStatusEditControl(EdtOBDStatus);
    TVariable* protocol = ObdVariable("OBDProtocol_EE");
    TVariable* actionMain = ObdVariable("OBDactionMain");
    if (!Binder || !protocol || !actionMain) {
        return;
    }
    Binder->BindReadOnly(protocol, AdvGwBObdProtocol, OnProtocolChanged);
    Binder->BindReadOnly(actionMain, AdvGwBObdProtocol, OnConnectionChanged);
}

// The main status variable drives the edit's text and colour; the four others only call
// LocalOBDActionMainStatusRefresh, which refreshes the status variable, and any missing one is
// skipped.
void TBindingUtils::BindObdConnectionStatusEditControl(QWidget* EdtOBDStatus) {
    TVariable* status = ObdVariable("LocalOBDActionMainStatus");
    if (!Binder || !status) {
        return;
    }
    Binder->BindReadOnly(status, EdtOBDStatus, Handler(&TBindingUtils::LocalOBDActionMainStatusChanged));
    for (const char* name :
         {"OBDactionDetect", "OBDactionConnecting", "OBDactualProtocol", "OBDdelayConnectCounter"}) {
        if (TVariable* variable = ObdVariable(name)) {
            Binder->BindReadOnly(variable, EdtOBDStatus,
                                 Handler(&TBindingUtils::LocalOBDActionMainStatusRefresh));
        }
    }
}

// Text from Formatted, background from the variable's GetColor with clSilver passed in, and text
// forced black.
void TBindingUtils::LocalOBDActionMainStatusChanged(const TVariableChange& AChange) {
    QLineEdit* edit = Edit(AChange);
    TVclCommon::SafeSetText(edit, AChange.Variable->Formatted());
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ColorToQColor(AChange.Variable->GetColor(clSilver)));
    palette.setColor(QPalette::Text, Qt::black);
    edit->setPalette(palette);
}

// The change that arrives is ignored; only the status variable is refreshed.
void TBindingUtils::LocalOBDActionMainStatusRefresh(const TVariableChange&) {
    if (TVariable* status = ObdVariable("LocalOBDActionMainStatus")) {
        status->Refresh(true);
    }
}

// Needs at least three direct child widgets, in the order findChildren returns them: a smooth
// label, a QLabel used as the image and a circular progress; anything else throws. Nothing is
// bound when the text or caption variable is missing.
void TBindingUtils::BindObdConnectionStatusPanelControls(TAdvSmoothPanel* AdvPanelOBDStatus) {
    if (!Binder || !AdvPanelOBDStatus) {
        return;
    }
    const QList<QWidget*> children = AdvPanelOBDStatus->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (children.size() < 3 || !qobject_cast<TAdvSmoothLabel*>(children[0]) ||
        !qobject_cast<QLabel*>(children[1]) || !qobject_cast<TAdvCircularProgress*>(children[2])) {
        throw EProgrammingError(
            QStringLiteral("BindObdConnectionStatusPanelControls: [%s] needs a smooth label, "
                           "an image and a circular progress"),
            {AdvPanelOBDStatus->objectName()});
    }
    TVariable* text = ObdVariable("LocalOBDConnectionStatusText");
    TVariable* caption = ObdVariable("LocalOBDConnectionStatusCaption");
    if (!text || !caption) {
        return;  // no OBD module
    }
    Binder->BindReadOnly(text, children[0], Handler(&TBindingUtils::OBDConnectionStatusTextChanged));
    Binder->BindReadOnly(caption, AdvPanelOBDStatus,
                         Handler(&TBindingUtils::OBDConnectionStatusCaptionChanged));
    for (const char* name : {"LocalOBDConnectionStatusColor", "LocalOBDConnectionStatusColorTo"}) {
        Binder->BindReadOnly(ObdVariable(name), AdvPanelOBDStatus,
                             Handler(&TBindingUtils::OBDConnectionStatusColorsChanged));
    }
    // Each variable drives the Visible property of one widget as a read-only boolean; the last one
    // hides or shows the whole panel.
    const std::pair<const char*, QWidget*> visibility[] = {
        {"LocalOBDConnectionStatusWarnImg", children[1]},
        {"LocalOBDConnectionStatusProgress", children[2]},
        {"LocalOBDConnectionStatusVisible", AdvPanelOBDStatus}};
    for (const auto& [name, control] : visibility) {
        Binder->Bind(ObdVariable(name), control, QStringLiteral("Visible"), {boReadOnly, boBoolValue});
    }
    // These two variables only trigger OBDConnectionStatusRefresh on the panel.
    for (const char* name : {"OBDdelayConnectCounter", "OBDactualProtocol"}) {
        Binder->BindReadOnly(ObdVariable(name), AdvPanelOBDStatus,
                             Handler(&TBindingUtils::OBDConnectionStatusRefresh));
    }
}

void TBindingUtils::OBDConnectionStatusTextChanged(const TVariableChange& AChange) {
    Cast<TAdvSmoothLabel>(AChange, "Smooth label")->SetCaption(AChange.Variable->Formatted());
}

void TBindingUtils::OBDConnectionStatusCaptionChanged(const TVariableChange& AChange) {
    Cast<TAdvSmoothPanel>(AChange, "Smooth panel")->SetCaption(AChange.Variable->Formatted());
}

// Both colour variables are read whichever one changed: the first sets Color and ColorMirrorTo,
// the second ColorTo and ColorMirror.
void TBindingUtils::OBDConnectionStatusColorsChanged(const TVariableChange& AChange) {
    auto* panel = Cast<TAdvSmoothPanel>(AChange, "Smooth panel");
    TVariable* color = ObdVariable("LocalOBDConnectionStatusColor");
    TVariable* colorTo = ObdVariable("LocalOBDConnectionStatusColorTo");
    TGDIPFill fill = panel->Fill();
    fill.Color = fill.ColorMirrorTo = color->GetColor(clSilver);
    fill.ColorTo = fill.ColorMirror = colorTo->GetColor(clSilver);
    panel->SetFill(fill);
}

void TBindingUtils::OBDConnectionStatusRefresh(const TVariableChange&) {
    // Refreshes each of these five variables that exists; the change passed in is ignored.
    for (const char* name :
         {"OBDConnectionStatus", "LocalOBDConnectionStatusText", "LocalOBDConnectionStatusCaption",
          "LocalOBDConnectionStatusColor", "LocalOBDConnectionStatusColorTo"}) {
        if (TVariable* variable = ObdVariable(name)) {
            variable->Refresh(true);
        }
    }
}

// --- signalisation

namespace {

struct TSignalizationRow {
    const char* Module;
    // Variable name inside Module; UiVariable looks it up.
    const char* Name;
    // Colour reported for the control when this row is the first active one.
    TColor Color;
    // Text colour of this row in the legend.
    TColor TextColor;
    bool Direct;     // only on a direct-injection controller; legend prefix "[DIRECT] "
    bool AboveZero;  // the integer value above 0 rather than "enabled"
};

// In priority order; VCL colour values.
const TSignalizationRow KSignalizationRows[] = {
    {"Tarvo", "RealHardwareResetDetected", 15895743, clWhite, false, false},
    {"Tarvo", "RealHighCurrSrcTempModeInProg", 187, clWhite, true, false},
    {"Tarvo", "RealCutOffState", 15563057, clWhite, false, false},
    {"Tarvo", "RealWasGasMergeSuspicion", 255, clWhite, false, false},
    {"Tarvo", "RealWasMaxGasTime", 0xFF00FF, clWhite, false, false},
    {"Tarvo", "RealWasMinGasTime", 33023, clWhite, false, false},
    {"DI", "DICutSpikeTimeout", 17028, clWhite, true, true},
    {"DI", "DISpikeBeforeEndEdge", 0x800080, clWhite, true, true},
    {"DI", "DIShortGasTimeAfterW1", 0xFFFF00, clBlack, true, false},
};

TVariable* UiVariable(const char* Module, const char* Name) {
    if (!OrvexLogic || !OrvexManager || !OrvexManager->GetModuleByName(QLatin1String(Module))) {
        return nullptr;
    }
    return OrvexLogic->ModuleUIVariable(QLatin1String(Module), QLatin1String(Name));
}

// "#rrggbb" of a VCL colour (0x00BBGGRR).
QString RgbText(TColor Color) {
    // Keeps 24 bits and swaps the outer bytes. Example: 0x00112233 becomes "#332211", zero-padded
    // to six digits and upper-cased.
    const unsigned c = static_cast<unsigned>(Color) & 0xFFFFFFu;
    const unsigned rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

// The legend's mouse handling on a signalisation control.
class TSignalizationFilter : public QObject {
public:
    explicit TSignalizationFilter(QObject* Parent) : QObject(Parent) {
        setObjectName(QStringLiteral("SignalizationFilter"));
    }
    // A mouse press is passed on with its button, and only the right button is acted on; Leave
    // ends the legend. Returns false, so the control still handles both events.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* control = qobject_cast<QWidget*>(Watched);
        if (!control || !BindingUtils) {
            return false;
        }
        if (Event->type() == QEvent::MouseButtonPress) {
            BindingUtils->SignalizationControlMouseDown(control, static_cast<QMouseEvent*>(Event)->button());
        } else if (Event->type() == QEvent::Leave) {
            BindingUtils->SignalizationControlMouseExit(control);
        }
        return false;
    }
};

}  // namespace

// Walks the rows in priority order and reports only the first active one's colour and hint, or
// clNoColor and an empty hint when none is active. Example: with RealCutOffState and
// RealWasMaxGasTime both set, only RealCutOffState is reported. SetStatusProc runs while the lock
// is held.
void TBindingUtils::ProcessSignalizationFlags(const TSetStatusColorAndHint& SetStatusProc) {
    const bool direct = OrvexManager && OrvexManager->GetDirectInjection();
    TVariable::TSectionLock lock;
    for (const TSignalizationRow& row : KSignalizationRows) {
        // Rows for direct injection are skipped when the controller is not direct-injection, and
        // rows whose variable is missing are skipped too.
        if (row.Direct && !direct) {
            continue;
        }
        TVariable* variable = UiVariable(row.Module, row.Name);
        if (!variable) {
            continue;
        }
        const int value = variable->IntValue();
        // Rows marked AboveZero need a positive value; for the rest any non-zero value counts,
        // negatives included.
        bool active = row.AboveZero ? value > 0 : value != 0;
        // The first row is recognised by its address; it also counts as active when the manager
        // reports a hardware restart.
        if (&row == &KSignalizationRows[0]) {
            active = active || (OrvexManager && OrvexManager->GetHardwareRestarted());
        }
        if (active) {
            SetStatusProc(row.Color, variable->VarHint());
            return;
        }
    }
    SetStatusProc(clNoColor, QString());
}

void TBindingUtils::BindSignalization(QWidget* Control, const TVariableChangeEvent& Handler,
                                      bool bBindEvents) {
    if (!Binder) {
        return;
    }
    // Every table row is bound with the same handler, so any change re-evaluates the whole
    // priority list.
    for (const TSignalizationRow& row : KSignalizationRows) {
        if (TVariable* variable = UiVariable(row.Module, row.Name)) {
            Binder->BindReadOnly(variable, Control, Handler);
        }
    }
    // These two extra variables are bound with the same handler but, being outside the table,
    // never decide a colour themselves.
    for (const auto& [module, name] :
         {std::pair{"DI", "DILocalNoTimeToSupplyGas"}, std::pair{"Tarvo", "LocalIsHemiEcoModeDetected"}}) {
        if (TVariable* variable = UiVariable(module, name)) {
            Binder->BindReadOnly(variable, Control, Handler);
        }
    }
    // The filter and pointing cursor are added at most once per control, found again by the
    // filter's name.
    if (bBindEvents &&
        !Control->findChild<QObject*>(QStringLiteral("SignalizationFilter"), Qt::FindDirectChildrenOnly)) {
        Control->installEventFilter(new TSignalizationFilter(Control));
        Control->setCursor(Qt::PointingHandCursor);
    }
}

void TBindingUtils::SignalizationFlagChanged(const TVariableChange& AChange,
                                             const TApplySignalizationControlColor& ApplyProc) {
    // The control showing the legend is skipped, so flag updates do not overwrite its legend
    // tooltip until the mouse leaves it.
    auto* control = qobject_cast<QWidget*>(AChange.Control);
    if (!control || control == FSignalizationControlOverrideHint) {
        return;
    }
    // Example: an active hint "Cut off" gives the tooltip "Cut off", a blank line and then
    // "Right-click for more info"; with no active row the tooltip is only the right-click line.
    ProcessSignalizationFlags([&](TColor Color, const QString& Hint) {
        QString text = Hint;
        if (!text.isEmpty()) {
            text += QStringLiteral("\r\n\r\n");
        }
        control->setToolTip(text + ::Translate("Right-click for more info"));
        if (ApplyProc) {
            ApplyProc(control, Color);
        }
    });
}

void TBindingUtils::SignalizationFlagChanged_JustHint(const TVariableChange& AChange) {
    // Updates the tooltip and leaves the control's colour alone.
    SignalizationFlagChanged(AChange, nullptr);
}

void TBindingUtils::SignalizationFlagChanged_Universal(const TVariableChange& AChange) {
    // clNoColor makes the control transparent; any other colour paints it, so the control must be
    // a type SetControlTransparent handles.
    SignalizationFlagChanged(AChange, [](QWidget* Control, TColor Value) {
        if (Value == clNoColor) {
            SetControlTransparent(Control, true);
        } else {
            SetControlColor(Control, Value);
        }
    });
}

void TBindingUtils::SignalizationFlagChanged_MapModelChartSmoothLabel(const TVariableChange& AChange) {
    SignalizationFlagChanged(AChange, [](QWidget* Control, TColor Value) {
        auto* label = qobject_cast<TAdvSmoothLabel*>(Control);
        if (!label) {
            return;
        }
        TGDIPFill fill = label->Fill();
        // Both fill colours get the row colour; with no active row they get the fixed
        // TColor(10066329). Controls that are not smooth labels are left unpainted.
        fill.Color = fill.ColorTo = Value == clNoColor ? TColor(10066329) : Value;
        label->SetFill(fill);
    });
}

void TBindingUtils::SignalizationFlagChanged_PanelNoBkg(const TVariableChange& AChange) {
    // clNoColor copies the parent's background colour instead of going transparent; without a
    // parent the control's own Window colour is used.
    SignalizationFlagChanged(AChange, [](QWidget* Control, TColor Value) {
        if (Value != clNoColor) {
            SetControlColor(Control, Value);
            return;
        }
        QPalette palette = Control->palette();
        const QWidget* parent = Control->parentWidget();
        palette.setColor(Control->backgroundRole(), parent ? parent->palette().color(parent->backgroundRole())
                                                           : palette.color(QPalette::Window));
        Control->setPalette(palette);
    });
}

// Lists every row whether or not it is active or applies in the current mode; a row whose variable
// is missing shows only its "[DIRECT] " prefix, if any. Colours go through RgbText; the lock
// covers the VarHint reads.
QString TBindingUtils::SignalizationLegend() {
    QString html = QStringLiteral("<BODY bgcolor=\"clSilver\"><FONT size=\"11\"><B>") +
                   ::Translate("The meaning of colors that appear in this place") +
                   QStringLiteral(":</B></FONT>\r\n\r\n<HR COLOR=\"clBlack\">\r\n");
    TVariable::TSectionLock lock;
    for (const TSignalizationRow& row : KSignalizationRows) {
        TVariable* variable = UiVariable(row.Module, row.Name);
        const QString text = (row.Direct ? QStringLiteral("[DIRECT] ") : QString()) +
                             (variable ? variable->VarHint() : QString());
        html += QStringLiteral(
                    "<P indent=\"5\" bgcolor=\"%1\"><FONT size=\"10\" color=\"%2\"><B>%3</B></FONT><BR></P>")
                    .arg(RgbText(row.Color), RgbText(row.TextColor), text) +
                QStringLiteral("\r\n");
    }
    return html + QStringLiteral("</BODY>");
}

// Only the right button acts: the control becomes the override target, the hint is widened to 480
// and kept 60000 for this control, and the legend replaces its tooltip.
void TBindingUtils::SignalizationControlMouseDown(QWidget* Control, Qt::MouseButton Button) {
    if (Button != Qt::RightButton) {
        return;
    }
    FSignalizationControlOverrideHint = Control;
    THTMLHint* hint = ExtraHints ? ExtraHints->MainHTMLHint() : nullptr;
    if (hint) {
        hint->MaxWidth = 480;
        // The callback stays installed after the mouse leaves, but it only acts on the current
        // override control, so once that is cleared it does nothing.
        hint->OnShowHint = [this](QWidget* Shown, int& HideTimeout) {
            if (Shown && Shown == FSignalizationControlOverrideHint) {
                HideTimeout = 60000;
            }
        };
    }
    Control->setToolTip(SignalizationLegend());
    if (hint) {
        hint->ActivateHint(Control);
    }
}

// Only the control showing the legend ends it: the mark is cleared and the hint width goes back to
// 320.
void TBindingUtils::SignalizationControlMouseExit(QWidget* Control) {
    if (!Control || Control != FSignalizationControlOverrideHint) {
        return;
    }
    FSignalizationControlOverrideHint = nullptr;
    if (THTMLHint* hint = ExtraHints ? ExtraHints->MainHTMLHint() : nullptr) {
        hint->MaxWidth = 320;
    }
    if (Binder) {
        // Every row variable is bound to the same handler, so forcing the events of
        // RealCutOffState runs the control's signalisation handler again and brings back its
        // normal tooltip and colour.
        if (TVariable* cutOff = UiVariable("Tarvo", "RealCutOffState")) {
            Binder->ForceBindingEvents(cutOff, Control);
        }
    }
}

// --- the gas-injectors label

namespace {

// The label's double click restores the defaults.
class TInjectorsDblClickFilter : public QObject {
public:
    explicit TInjectorsDblClickFilter(QObject* Parent) : QObject(Parent) {
        setObjectName(QStringLiteral("InjectorsDblClick"));
    }
    // A double click runs the reset and is consumed; without a manager or a Tarvo module it passes
    // through.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::MouseButtonDblClick && OrvexManager) {
            if (auto* tarvo = OrvexManager->FindModule<TModuleTarvo>()) {
                TBindingUtils::GasInjectorsControlDblClick(tarvo);
                return true;
            }
        }
        return false;
    }
};

}  // namespace

void TBindingUtils::BindInjectorsControl(QLabel* AControl) {
    // Only LocalGasInjParamsChanged is bound; the handler reads all the other parameters itself.
    if (TVariable* changed = UiVariable("Tarvo", "LocalGasInjParamsChanged"); changed && Binder) {
        Binder->BindReadOnly(changed, AControl, Handler(&TBindingUtils::InjectorsControlChanged));
    }
}

// Builds an HTML hint listing injector settings that differ from the preset or their neutral
// values, sets Modified when any do and Red when acceleration correction is enabled. An empty
// result means nothing to report; the lock is held throughout.
QString TBindingUtils::InjectorsHint(TModuleTarvo* Tarvo, bool& Modified, bool& Red) {
    Modified = false;
    Red = false;
    TUIStateTarvo* ui = Tarvo->UIState();
    QStringList gas;
    QStringList petrol;
    // The format is wrapped in a blue FONT tag before the arguments are filled in, so each value
    // appears inside the blue markup.
    const auto modified = [&](QStringList& List, const QString& Fmt, const TVarRecs& Args) {
        List << Format(FormatModified(Fmt, clBlue), Args);
        Modified = true;
    };
    TVariable::TSectionLock lock;
    const TModuleTarvo::TGasInjectorData* preset =
        TModuleTarvo::GasInjectorData(ui->FConfigGasInjectors->IntValue());
    // An unknown injector type adds a red line and skips the preset comparisons, yet leaves
    // Modified false, so the hint can be non-empty with the label's font unchanged.
    if (!preset) {
        gas << Format(QStringLiteral("<b><FONT color=\"clRed\">%s</FONT></b>"),
                      {::Translate("Unknown injectors type")});
    } else {
        const struct {
            TVariable* Variable;
            double Preset;
            const char* Label;
            double Tolerance;
        } rows[] = {
            {ui->FConfigGasInjFullOpenTime, preset->FullOpen, "Full open time [ms]", 0.001},
            {ui->FConfigGasInjPwmFrequency, static_cast<double>(preset->PwmFreq), "Pwm frequency [kHz]",
             0.001},
            {ui->FConfigGasInjPwmDuty, static_cast<double>(preset->PwmDuty), "Pwm duty [%]", 0.001},
            {ui->FConfigGasInjMinTime, preset->MinInjTime, "Min. inj. time [ms]", 0.005},
        };
        // Each parameter is compared with its preset using its own tolerance: 0.005 for the
        // minimum injection time, 0.001 for the rest.
        for (const auto& row : rows) {
            if (row.Variable->Diffrent(row.Preset, row.Tolerance)) {
                modified(gas, QStringLiteral("<p>%s: %s</p>"),
                         {::Translate(row.Label), row.Variable->Formatted()});
            }
        }
    }
    if (ui->FOptionGasInjPwmDutyCoeffActive->IntValue() != 0) {
        modified(gas, QStringLiteral("<p>%s - %s</p>"),
                 {::Translate("Pwm duty dependent on gas pressure"), ::Translate("option enabled")});
    }
    if (ui->FConfigGasInjDeadTime->Diffrent(0, 0.001)) {
        modified(gas, QStringLiteral("<p>%s: %s</p>"),
                 {::Translate("Dead time [ms]"), ui->FConfigGasInjDeadTime->Formatted()});
    }
    const int coefficient = ui->FConfigPetrolAddCoefficient->IntValue();
    // 100 counts as neutral. Example: 110 gives "Coefficient [%]: 110 (10%)" and 85 gives "85
    // (-15%)".
    if (coefficient != 100) {
        modified(gas, QStringLiteral("<p>%s: %d (%d%%)</p><p>"),
                 {::Translate("Coefficient [%]"), coefficient, coefficient - 100});
    }
    if (ui->FOptionAccelTbInjsCorrectEnabled->IntValue() != 0) {
        modified(gas, QStringLiteral("<p>%s: %s</p><p>"),
                 {::Translate("Advanced correction for acceleration"), ::Translate("Enabled")});
        Red = true;
    }
    if (ui->FConfigPetrolInjDeadTime->Diffrent(0, 0.001)) {
        modified(petrol, QStringLiteral("<p>%s: %s</p>"),
                 {::Translate("Dead time [ms]"), ui->FConfigPetrolInjDeadTime->Formatted()});
    }
    // The gas section comes first and then petrol, separated by a line break; the double-click
    // line is added only when something was listed.
    QString hint;
    if (!gas.isEmpty()) {
        hint += Format(QStringLiteral("<p><b>%s</b></p>"), {::Translate("Gas") + QStringLiteral(":")}) +
                gas.join(QString());
    }
    if (!petrol.isEmpty()) {
        if (!hint.isEmpty()) {
            hint += QStringLiteral("\r\n");
        }
        hint += Format(QStringLiteral("<p><b>%s</b></p>"), {::Translate("Petrol") + QStringLiteral(":")}) +
                petrol.join(QString());
    }
    if (!hint.isEmpty()) {
        hint += QStringLiteral("\r\n") + ::Translate("Double-click to restore default values");
    }
    return hint;
}

// Labels of any other type, or no Tarvo module, are left untouched.
void TBindingUtils::InjectorsControlChanged(const TVariableChange& AChange) {
    auto* label = qobject_cast<QLabel*>(AChange.Control);
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!label || !tarvo) {
        return;
    }
    bool modified = false;
    bool red = false;
    const QString hint = InjectorsHint(tarvo, modified, red);
    QObject* filter =
        label->findChild<QObject*>(QStringLiteral("InjectorsDblClick"), Qt::FindDirectChildrenOnly);
    // With something to report the double-click filter is added once and the cursor shows a hand;
    // with nothing, the filter is deleted, so a double click no longer resets, and the cursor is
    // cleared. Deleting a null filter does nothing.
    if (!hint.isEmpty()) {
        if (!filter) {
            label->installEventFilter(new TInjectorsDblClickFilter(label));
        }
        label->setCursor(Qt::PointingHandCursor);
    } else {
        delete filter;
        label->unsetCursor();
    }
    label->setToolTip(hint);
    // Red when acceleration correction is on, blue for other changes, and the parent's colour when
    // nothing is modified.
    FontModified(label, modified, red ? clRed : clBlue);
}

void TBindingUtils::GasInjectorsControlDblClick(TModuleTarvo* Tarvo) {
    const QString question =
        ::Translate("Advanced injectors parameters") + QStringLiteral("\r\n\r\n") +
        ::Translate("You do not have permissions to modify these parameters.") + QStringLiteral("\r\n") +
        ::Translate("Continuation will result in setting default values of these options.") +
        QStringLiteral("\r\n\r\n") + ::Translate("CAUTION") + QStringLiteral("!!! ") +
        ::Translate("This operation cannot be reversed in this software.") + QStringLiteral("\r\n\r\n") +
        ::Translate("Continue?");
    // Without Common nothing is asked and nothing is reset.
    if (!Common || !Common->YesNoQuestion(question)) {
        return;
    }
    TUIStateTarvo* ui = Tarvo->UIState();
    // All the resets happen inside one lock; manual injector control is switched off before the
    // injectors type is selected again.
    TVariable::TSectionLock lock;
    ui->FOptionGasInjControlManual->SetIntValue(0);
    Tarvo->SelectGasInjectors(ui->FConfigGasInjectors->IntValue());
    ui->FOptionGasInjPwmDutyCoeffActive->SetIntValue(0);
    ui->FConfigGasInjDeadTime->ResetDefault(true);
    ui->FConfigPetrolAddCoefficient->ResetDefault(true);
    ui->FConfigPetrolInjDeadTime->ResetDefault(true);
}

// --- cylinder and gas-valve indicators

namespace {

constexpr TColor KIndicatorOrange = 758760;
constexpr TColor KIndicatorGreen = 0x8000;
constexpr TColor KIndicatorYellow = 0xFFFF;
constexpr TColor KIndicatorOlive = 0x8080;

// Shows the hint at once only when the mouse is over the control, so a state change refreshes the
// hint under the cursor.
void ShowHintNow(QWidget* Control) {
    if (THTMLHint* hint = ExtraHints ? ExtraHints->MainHTMLHint() : nullptr; hint && Control->underMouse()) {
        hint->ActivateHint(Control);
    }
}

}  // namespace

// Cylinder number of a single-bit mask. Example: mask 0x04 gives 3; mask 0, a mask with several
// bits such as 0x06, or a null variable gives 0.
int TBindingUtils::GetEmulatorMaskNumber(TBoolVariable* AVariable) {
    const int mask = AVariable ? AVariable->Mask() : 0;
    for (int n = 1; n <= 8; ++n) {
        if (mask == 1 << (n - 1)) {
            return n;
        }
    }
    return 0;
}

void TBindingUtils::UpdateCylMaskStI(TAdvSmoothStatusIndicator* AIndicator, TBoolVariable* AVariable,
                                     bool ABigIndicator) {
    const int n = GetEmulatorMaskNumber(AVariable);
    // Indicators of cylinders that OrvexLogic does not report as active are hidden, as are all of
    // them when OrvexLogic is absent.
    if (!OrvexLogic || !OrvexLogic->IsActiveCylinder(n)) {
        AIndicator->hide();
        return;
    }
    AIndicator->show();
    AIndicator->setToolTip(QString());
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    // The cylinder counts as able to run on gas only when its bit in FConfigAlwaysOnPetrolEmulMask
    // is set; without a Tarvo module it shows the always-on-petrol state.
    const bool mayRunOnGas =
        tarvo && (tarvo->UIState()->FConfigAlwaysOnPetrolEmulMask->IntValue() & (1 << (n - 1))) != 0;
    // Prefixes the translated text with the cylinder number, e.g. "3: Gas"; the big captions below
    // instead translate the whole "%d: ..." format.
    const auto numbered = [n](const char* Text) {
        return Format(QStringLiteral("%d: ") + ::Translate(Text), {n});
    };
    // Three states: always on petrol (forbidden cursor, no click hint), gas in green, or petrol in
    // red; only big indicators get captions.
    if (!mayRunOnGas) {
        if (ABigIndicator) {
            AIndicator->SetCaption(numbered("Petrol"));
        }
        AIndicator->setToolTip(numbered("Always on petrol"));
        AIndicator->SetFillColor(KIndicatorOrange);
        AIndicator->SetFontColor(clBlack);
        AIndicator->setCursor(Qt::ForbiddenCursor);
    } else if (AVariable->Enabled()) {
        if (ABigIndicator) {
            AIndicator->SetCaption(Format(::Translate("%d: Gas"), {n}));
            AIndicator->setToolTip(numbered("Click to switch to PETROL"));
        } else {
            AIndicator->setToolTip(numbered("Gas"));
        }
        AIndicator->SetFillColor(KIndicatorGreen);
        AIndicator->SetFontColor(clWhite);
        AIndicator->setCursor(Qt::PointingHandCursor);
    } else {
        if (ABigIndicator) {
            AIndicator->SetCaption(Format(::Translate("%d: Petrol"), {n}));
            AIndicator->setToolTip(numbered("Click to switch to GAS"));
        } else {
            AIndicator->setToolTip(numbered("Petrol"));
        }
        AIndicator->SetFillColor(clRed);
        AIndicator->SetFontColor(clBlack);
        AIndicator->setCursor(Qt::PointingHandCursor);
    }
    ShowHintNow(AIndicator);
}

void TBindingUtils::GasEmulatorMaskStateChanged_Big(const TVariableChange& AChange) {
    UpdateCylMaskStI(Cast<TAdvSmoothStatusIndicator>(AChange, "Status indicator"), Flag(AChange.Variable),
                     true);
}

void TBindingUtils::GasEmulatorMaskStateChanged_Small(const TVariableChange& AChange) {
    UpdateCylMaskStI(Cast<TAdvSmoothStatusIndicator>(AChange, "Status indicator"), Flag(AChange.Variable),
                     false);
}

// Binds at most eight indicators; the i-th gets RealEmulatorMask(i+1). Entries whose variable is
// missing, or every entry when there is no Binder, get neither the binding nor a click handler.
void TBindingUtils::BindEmulatorMask(const std::vector<TAdvSmoothStatusIndicator*>& AIndicators, bool bBig) {
    for (std::size_t i = 0; i < AIndicators.size() && i < 8; ++i) {
        const QByteArray name = "RealEmulatorMask" + QByteArray::number(static_cast<int>(i + 1));
        TVariable* variable = UiVariable("Tarvo", name.constData());
        if (!variable || !Binder) {
            continue;
        }
        Binder->BindReadOnly(variable, AIndicators[i],
                             Handler(bBig ? &TBindingUtils::GasEmulatorMaskStateChanged_Big
                                          : &TBindingUtils::GasEmulatorMaskStateChanged_Small));
        // The clicked cylinder comes from the variable's mask, not from the index; a variable that
        // is not a single-bit flag yields 0.
        const int cylinder = GetEmulatorMaskNumber(dynamic_cast<TBoolVariable*>(variable));
        AIndicators[i]->OnClick = [cylinder](TAdvSmoothStatusIndicator*) {
            if (OrvexController) {
                OrvexController->SetGasEmulatorState(cylinder);
            }
        };
    }
}

void TBindingUtils::UpdateGasValveStateStI(TAdvSmoothStatusIndicator* AIndicator, TBoolVariable* AVariable,
                                           bool ABigIndicator) {
    // Caption and tooltip are cleared first, so small indicators stay without a caption.
    AIndicator->SetCaption(QString());
    AIndicator->setToolTip(QString());
    if (AVariable->Enabled()) {
        if (ABigIndicator) {
            AIndicator->SetCaption(::Translate("Valve OPEN"));
            AIndicator->setToolTip(::Translate("Valve power PLUS is ON"));
        } else {
            AIndicator->setToolTip(::Translate("Valve OPEN"));
        }
        AIndicator->SetFillColor(KIndicatorYellow);
        AIndicator->SetFontColor(clBlack);
    } else {
        if (ABigIndicator) {
            AIndicator->SetCaption(::Translate("Valve CLOSED"));
            AIndicator->setToolTip(::Translate("Valve power PLUS is OFF"));
        } else {
            AIndicator->setToolTip(::Translate("Valve CLOSED"));
        }
        AIndicator->SetFillColor(KIndicatorOlive);
        AIndicator->SetFontColor(clWhite);
    }
    ShowHintNow(AIndicator);
}

void TBindingUtils::GasValveStateChanged_Big(const TVariableChange& AChange) {
    UpdateGasValveStateStI(Cast<TAdvSmoothStatusIndicator>(AChange, "Status indicator"),
                           Flag(AChange.Variable), true);
}

void TBindingUtils::GasValveStateChanged_Small(const TVariableChange& AChange) {
    UpdateGasValveStateStI(Cast<TAdvSmoothStatusIndicator>(AChange, "Status indicator"),
                           Flag(AChange.Variable), false);
}

// Nothing is bound, and no click handler set, when the valve variable or the Binder is missing.
void TBindingUtils::BindGasValveState(TAdvSmoothStatusIndicator* AIndicator, bool bBig) {
    TVariable* valve = UiVariable("Tarvo", "RealGasValvePin");
    if (!valve || !Binder) {
        return;
    }
    Binder->BindReadOnly(valve, AIndicator,
                         Handler(bBig ? &TBindingUtils::GasValveStateChanged_Big
                                      : &TBindingUtils::GasValveStateChanged_Small));
    // A valve variable that is not a flag gives null, and clicks then do nothing.
    auto* flag = dynamic_cast<TBoolVariable*>(valve);
    AIndicator->OnClick = [flag, AIndicator](TAdvSmoothStatusIndicator*) {
        if (OrvexController && flag) {
            // Switches the valve to the other state.
            OrvexController->SetGasValveState(flag->Enabled());
            ShowHintNow(AIndicator);
        }
    };
}

// Matches the reading variable to Source by name, not by pointer, then binds the box read-only to
// the reading and read-write to the allow binding's variable with that binding's handlers on
// "OnClick". Returns the allow binding, or nullptr when an input is missing or nothing matches.
TBinding* BindObdReadBox(QCheckBox* Box, const TVariable* Source,
                         const std::unordered_map<TVariable*, TBinding*>& Bindings) {
    if (!Box || !Source || !::Binder) {
        return nullptr;
    }
    // When several readings share the name, the first one met in the unordered map's iteration
    // order is used, and that order is unspecified.
    for (const auto& [reading, allow] : Bindings) {
        if (reading && allow && reading->Name() == Source->Name()) {
            // The box behaves as the page's own: the page's handlers serve it.
            ::Binder->BindReadOnly(reading, Box, allow->OnVariableChange());
            ::Binder->BindReadWrite(allow->Variable(), Box, allow->OnVariableChange(),
                                    allow->OnCustomControlChange(), QStringLiteral("OnClick"));
            return allow;
        }
    }
    return nullptr;
}
