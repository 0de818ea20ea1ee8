/*
 * Builds and runs the emulation options dialog for one output of the emulation module. The
 * constructor lays out fixed-position widgets, binds each one to that output's slow-output and
 * modulation points in the module's UI state under the dialog's own binder category, and then
 * copies the main window's shortcut keys. Arrow clicks and clicks on the independent switches go
 * to handlers rather than straight to the variables. showEvent registers the dialog with the view
 * switcher, checks the hardware and forces the category's binding events so every control shows
 * its current value. done unregisters the dialog once, and the destructor drops its bindings.
 */
#include "Win.DlgEmulationOptions.h"

#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>

namespace {

// Background that BindMarking gives a switch panel while its flag is set, so the ticked switch
// stands out from its group.
constexpr TColor KMarkingColor = 0xFF00FF;  // magenta
// The firmware that brought the min./max. switch, named in its disabled hint.
const QString KMinMaxFirmware = QStringLiteral("5.1A r3");
// Emulation module version from which UpdateGUIToHardware enables the min./max. switch while
// connected.
constexpr std::uint8_t KMinMaxModuleVersion = 3;

// The label's height is fixed at 18. The parent widget owns it, so the callers keep no pointer to
// it.
QLabel* Label(QWidget* Parent, const QString& Caption, int Left, int Top, int Width) {
    auto* label = new QLabel(Caption, Parent);
    label->setGeometry(Left, Top, Width, 18);
    return label;
}

// Gives the check box an object name like the other controls, and a fixed height of 20.
QCheckBox* CheckBox(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width) {
    auto* box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    box->setGeometry(Left, Top, Width, 20);
    return box;
}

// Every edit is 60 by 22 and right-aligned. ReadOnly is set for the values changed only through
// their arrows (interval, step, percent). The modulation time is left editable because it is
// typed.
QLineEdit* Edit(QWidget* Parent, const char* Name, int Left, int Top, bool ReadOnly) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setGeometry(Left, Top, 60, 22);
    edit->setAlignment(Qt::AlignRight);
    edit->setReadOnly(ReadOnly);
    return edit;
}

// The arrows sit just right of their edit: an edit at Left 110 with width 60 ends at 170, and the
// arrows start at 172.
TUpDown* Arrows(QWidget* Parent, const char* Name, int Left, int Top) {
    auto* arrows = new TUpDown(Parent);
    arrows->setObjectName(QLatin1String(Name));
    arrows->setGeometry(Left, Top, 34, 22);
    return arrows;
}

// A plain container, so that a single binding can hide, disable or colour everything inside it.
QWidget* Panel(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setGeometry(Left, Top, Width, Height);
    return panel;
}

}  // namespace

// The order matters. Bind needs the widgets that BuildForm creates, and FCategory serves both as
// the object name and as the binder category that showEvent forces.
TDlgEmulationOptions::TDlgEmulationOptions(TModuleEmul* Module, TEmulOutputNumber Output, QObject* ActionList,
                                           QWidget* Parent)
    : QDialog(Parent), FModule(Module), FOutput(Output), FCategory(QStringLiteral("DlgEmulationOptions")) {
    setObjectName(FCategory);
    setWindowTitle(QStringLiteral("Emulation options"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font = this->font();
    font.setPointSize(9);
    setFont(font);
    BuildForm();
    Bind();
    AddShortCuts(ActionList);
}

// Drops the bindings made for this dialog's controls, so no variable change reaches widgets that
// are being destroyed.
TDlgEmulationOptions::~TDlgEmulationOptions() {
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

// The two groups share one layout, 132 high, at Top 6 and 144. The min./max. panel at 284 stays
// inside the fixed 330 by 330 size.
void TDlgEmulationOptions::BuildForm() {
    setFixedSize(330, 330);
    GrBSlowOut = new QGroupBox(QStringLiteral("Slow output"), this);
    GrBSlowOut->setObjectName(QStringLiteral("GrBSlowOut"));
    GrBSlowOut->setGeometry(8, 6, 314, 132);
    ChBSlowOutActive = CheckBox(GrBSlowOut, "ChBSlowOutActive", QStringLiteral("Enabled"), 10, 20, 200);
    PnlSlowOutOptions = Panel(GrBSlowOut, "PnlSlowOutOptions", 6, 42, 302, 56);
    Label(PnlSlowOutOptions, QStringLiteral("Interval"), 4, 4, 100);
    EdtSlowOutInterval = Edit(PnlSlowOutOptions, "EdtSlowOutInterval", 110, 2, true);
    UpDSlowOutInterval = Arrows(PnlSlowOutOptions, "UpDSlowOutInterval", 172, 2);
    Label(PnlSlowOutOptions, QStringLiteral("[ms]"), 212, 4, 60);
    Label(PnlSlowOutOptions, QStringLiteral("Step"), 4, 30, 100);
    EdtSlowOutStep = Edit(PnlSlowOutOptions, "EdtSlowOutStep", 110, 28, true);
    UpDSlowOutStep = Arrows(PnlSlowOutOptions, "UpDSlowOutStep", 172, 28);
    Label(PnlSlowOutOptions, QStringLiteral("[V]"), 212, 30, 60);
    PnlSlowOutIndependent = Panel(GrBSlowOut, "PnlSlowOutIndependent", 6, 102, 302, 24);
    ChBSlowOutIndependent = CheckBox(PnlSlowOutIndependent, "ChBSlowOutIndependent",
                                     QStringLiteral("Independent slow output"), 4, 2, 290);

    GrBModulation = new QGroupBox(QStringLiteral("Modulation"), this);
    GrBModulation->setObjectName(QStringLiteral("GrBModulation"));
    GrBModulation->setGeometry(8, 144, 314, 132);
    ChBModulationActive =
        CheckBox(GrBModulation, "ChBModulationActive", QStringLiteral("Enabled"), 10, 20, 200);
    PnlModulationOptions = Panel(GrBModulation, "PnlModulationOptions", 6, 42, 302, 56);
    Label(PnlModulationOptions, QStringLiteral("Time"), 4, 4, 100);
    // Modulation time has no arrows; Bind writes it back from the edit's own changes.
    EdtModulationTime = Edit(PnlModulationOptions, "EdtModulationTime", 110, 2, false);
    Label(PnlModulationOptions, QStringLiteral("[ms]"), 212, 4, 60);
    Label(PnlModulationOptions, QStringLiteral("Percent"), 4, 30, 100);
    EdtModulationPercent = Edit(PnlModulationOptions, "EdtModulationPercent", 110, 28, true);
    UpDModulationPercent = Arrows(PnlModulationOptions, "UpDModulationPercent", 172, 28);
    Label(PnlModulationOptions, QStringLiteral("[%]"), 212, 30, 60);
    PnlModulationIndependent = Panel(GrBModulation, "PnlModulationIndependent", 6, 102, 302, 24);
    ChBModulationIndependent = CheckBox(PnlModulationIndependent, "ChBModulationIndependent",
                                        QStringLiteral("Independent modulation"), 4, 2, 290);

    PnlEmulModuloUseMinMax = Panel(this, "PnlEmulModuloUseMinMax", 8, 284, 314, 28);
    ChBEmulModuloUseMinMax = CheckBox(PnlEmulModuloUseMinMax, "ChBEmulModuloUseMinMax",
                                      QStringLiteral("Use min./max. limits for emulation"), 6, 4, 300);
    ChBEmulModuloUseMinMax->setToolTip(QStringLiteral(
        "Use min. and max. limitations for actual input/output emulation while modulation is active"));

    // The arrows carry no range of their own: every click goes to the handlers.
    const auto wire = [this](TUpDown* Arrows,
                             void (TDlgEmulationOptions::*Handler)(TUDBtnType, Qt::KeyboardModifiers)) {
        // The lambda reads the arrows' modifiers at click time and passes them on, so that Shift
        // can pick the larger step.
        connect(Arrows, &TUpDown::Clicked, this, [this, Arrows, Handler](TUDBtnType Button) {
            (this->*Handler)(Button, Arrows->ClickModifiers());
        });
    };
    wire(UpDSlowOutInterval, &TDlgEmulationOptions::UpDSlowOutIntervalClick);
    wire(UpDSlowOutStep, &TDlgEmulationOptions::UpDSlowOutStepClick);
    wire(UpDModulationPercent, &TDlgEmulationOptions::UpDModulationPercentClick);
}

void TDlgEmulationOptions::AddShortCuts(QObject* ActionList) {
    // Esc closes (a dialog's own reject does the same); the main window's hidden actions stay
    // reachable by their keys while this modal dialog has the focus.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setObjectName(QStringLiteral("MnIDialogClose"));
    connect(close, &QShortcut::activated, this, &QDialog::reject);
    if (!ActionList) {
        return;
    }
    // Each listed main-window action that has a key gets a matching dialog-level shortcut, because
    // the modal dialog would otherwise swallow that key.
    for (const char* name : TVclCommon::MainWindowShortCutActions()) {
        auto* action = ActionList->findChild<QAction*>(QLatin1String(name));
        // Actions that are missing or have no key are skipped, so no empty shortcut is created.
        if (!action || action->shortcut().isEmpty()) {
            continue;
        }
        auto* key = new QShortcut(action->shortcut(), this);
        key->setObjectName(QLatin1String(name));
        // If the action is destroyed before the key is pressed, the QPointer becomes null and the
        // shortcut does nothing.
        QPointer<QAction> target(action);
        connect(key, &QShortcut::activated, this, [target] {
            // Disabled actions are not triggered, which matches what their own key would do in the
            // main window.
            if (target && target->isEnabled()) {
                target->trigger();
            }
        });
    }
}

// A read-only binding: each change of the flag enables or disables Control. While disabled, the
// hint names the translated Name, which is looked up again on every change.
void TDlgEmulationOptions::BindEnabling(TBoolByteVariable* Flag, QWidget* Control, const char* Name) {
    const QString name = QString::fromLatin1(Name);
    Binder->BindReadOnly(
        Flag, Control,
        [Control, name](const TVariableChange& Change) {
            const bool enabled = static_cast<TBoolByteVariable*>(Change.Variable)->Enabled();
            CommonUi->EnableControls(
                Control, enabled, false,
                Format(QStringLiteral("%s: %s"), {::Translate("Available with"), ::Translate(name)}));
        },
        FCategory);
}

void TDlgEmulationOptions::BindMarking(TBoolByteVariable* Flag, QWidget* Panel) {
    Binder->BindReadOnly(
        Flag, Panel,
        [Panel](const TVariableChange& Change) {
            if (static_cast<TBoolByteVariable*>(Change.Variable)->Enabled()) {
                TBindingUtils::SetControlColor(Panel, KMarkingColor);
            } else {
                TBindingUtils::SetControlTransparent(Panel, true);
            }
            // Only a check box that is a direct child follows the panel. Copying the palette and
            // fill keeps its background the same as the panel in both states.
            if (auto* box = Panel->findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly)) {
                box->setPalette(Panel->palette());
                box->setAutoFillBackground(Panel->autoFillBackground());
            }
        },
        FCategory);
}

// If the binder, binding utilities or module is missing, nothing is bound and the controls keep
// the defaults BuildForm gave them.
void TDlgEmulationOptions::Bind() {
    if (!Binder || !BindingUtils || !FModule) {
        return;
    }
    TUIStateEmul* s = FModule->UIState();
    // FOutput indexes the UI state's point arrays directly, so it must be a valid output of those
    // arrays.
    TSlowOutPoint* slow = s->FEmulSlowOutPoints[FOutput];
    TModulationPoint* modulation = s->FEmulModulationPoints[FOutput];
    const TBindOptions checked{boReadWrite, boBoolValue};
    const QString onClick = QStringLiteral("OnClick");

    Binder->Bind(slow->FActive, ChBSlowOutActive, QStringLiteral("Checked"), checked, onClick, FCategory);
    BindEnabling(slow->FSlowOutIndependent, ChBSlowOutActive, "Independent emulation");
    // The options panel shows only while the output's slow output is active. Its enabling follows
    // the independent flag separately.
    Binder->Bind(slow->FActive, PnlSlowOutOptions, QStringLiteral("Visible"), {boReadOnly, boBoolValue},
                 QString(), FCategory);
    BindEnabling(slow->FSlowOutIndependent, PnlSlowOutOptions, "Independent emulation");
    // The independent check box is bound read-only. Its clicks go to SlowOutIndependentClick,
    // because unticking has to go through the module.
    Binder->BindReadOnly(slow->FSlowOutIndependent, ChBSlowOutIndependent,
                         BindingUtils->Handler(&TBindingUtils::Checkbox_VariableChanged), FCategory);
    connect(ChBSlowOutIndependent, &QCheckBox::clicked, this, [this] { SlowOutIndependentClick(); });
    Binder->Bind(slow->FInterval, EdtSlowOutInterval, QStringLiteral("Text"), {boReadOnly, boFormatted},
                 QString(), FCategory);
    Binder->Bind(slow->FStep, EdtSlowOutStep, QStringLiteral("Text"), {boReadOnly, boFormatted}, QString(),
                 FCategory);
    BindMarking(slow->FSlowOutIndependent, PnlSlowOutIndependent);

    Binder->Bind(modulation->FActive, ChBModulationActive, QStringLiteral("Checked"), checked, onClick,
                 FCategory);
    BindEnabling(modulation->FModulationIndependent, ChBModulationActive, "Independent modulation");
    Binder->Bind(modulation->FActive, PnlModulationOptions, QStringLiteral("Visible"),
                 {boReadOnly, boBoolValue}, QString(), FCategory);
    BindEnabling(modulation->FModulationIndependent, PnlModulationOptions, "Independent modulation");
    Binder->BindReadOnly(modulation->FModulationIndependent, ChBModulationIndependent,
                         BindingUtils->Handler(&TBindingUtils::Checkbox_VariableChanged), FCategory);
    connect(ChBModulationIndependent, &QCheckBox::clicked, this, [this] { ModulationIndependentClick(); });
    // The edit's OnChange writes the text into the 16-bit variable, and variable changes write
    // back into the edit.
    Binder->BindReadWrite(modulation->FModulationTime, EdtModulationTime,
                          BindingUtils->Handler(&TBindingUtils::EdtVariableChanged),
                          BindingUtils->Handler(&TBindingUtils::Edt16bitChanged), QStringLiteral("OnChange"),
                          FCategory);
    Binder->Bind(modulation->FModulationPercent, EdtModulationPercent, QStringLiteral("Text"),
                 {boReadOnly, boFormatted}, QString(), FCategory);
    BindMarking(modulation->FModulationIndependent, PnlModulationIndependent);

    // One switch shared by the whole module, not tied to FOutput. It is marked like the
    // independent switches.
    Binder->Bind(s->FEmulModuloUseMinMax, ChBEmulModuloUseMinMax, QStringLiteral("Checked"), checked, onClick,
                 FCategory);
    BindMarking(s->FEmulModuloUseMinMax, PnlEmulModuloUseMinMax);
}

// Does nothing when the box already matches the flag. Ticking sets the flag directly; unticking
// hands the flag to the module's DisableEmulationIndependentSlowOut.
void TDlgEmulationOptions::SlowOutIndependentClick() {
    TBoolByteVariable* flag = FModule->UIState()->FEmulSlowOutPoints[FOutput]->FSlowOutIndependent;
    const bool ticked = ChBSlowOutIndependent->isChecked();
    if (ticked == flag->Enabled()) {
        return;
    }
    if (ticked) {
        // The named section lock is held only for the flag write.
        TVariable::TSectionLock lock("DlgEmulationOptions.SlowOutIndependent");
        flag->SetEnabled(true);
    } else {
        FModule->DisableEmulationIndependentSlowOut(flag);
    }
}

// Unlike the slow output, both directions go through the module here: Enable… on tick and Disable…
// on untick.
void TDlgEmulationOptions::ModulationIndependentClick() {
    TBoolByteVariable* flag = FModule->UIState()->FEmulModulationPoints[FOutput]->FModulationIndependent;
    const bool ticked = ChBModulationIndependent->isChecked();
    if (ticked == flag->Enabled()) {
        return;
    }
    if (ticked) {
        FModule->EnableEmulationIndependentModulation(flag);
    } else {
        FModule->DisableEmulationIndependentModulation(flag);
    }
}

// Steps through TBindingUtils::UpDownClick with bounds 0 and 25.5, a plain step of 0.1 and a
// larger step of 0.5. For example, one Shift-click up from 25.3 is held at 25.5.
void TDlgEmulationOptions::UpDSlowOutIntervalClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    TBindingUtils::UpDownClick(FModule->UIState()->FEmulSlowOutPoints[FOutput]->FInterval, Button, 0, 25.5,
                               0.1, 0.5, 0, Modifiers);
}

// Bounds 0.01 and 5, with steps 0.01 and 0.1.
void TDlgEmulationOptions::UpDSlowOutStepClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    TBindingUtils::UpDownClick(FModule->UIState()->FEmulSlowOutPoints[FOutput]->FStep, Button, 0.01, 5, 0.01,
                               0.1, 0, Modifiers);
}

// Bounds 0.1 and 25.5, with steps 0.1 and 1.
void TDlgEmulationOptions::UpDModulationPercentClick(TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    TBindingUtils::UpDownClick(FModule->UIState()->FEmulModulationPoints[FOutput]->FModulationPercent, Button,
                               0.1, 25.5, 0.1, 1, 0, Modifiers);
}

// Closes the dialog when the controller reports no analog outputs. Otherwise it sets whether the
// min./max. switch is enabled.
void TDlgEmulationOptions::UpdateGUIToHardware() {
    if (OrvexController && !OrvexController->UIFlags()[uiAnalogOutput]) {
        // Queued: this may run inside the switcher's pass over its views.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
        return;
    }
    // Off-line, the switch is always enabled, whatever the module version.
    const bool offLine = OrvexManager && OrvexManager->IsOffLineModeActive();
    TByteVariable* version = FModule ? FModule->VersionVariable() : nullptr;
    // The version must be at least 3, within 0.001. If there is no version variable, the switch is
    // disabled while connected. For example, version 2 on-line disables it with the hint
    // RequireVer("5.1A r3").
    const bool enable = offLine || (version && version->GreatherOrEqual(KMinMaxModuleVersion, 0.001));
    CommonUi->EnableControls(ChBEmulModuloUseMinMax, enable, false, Common->RequireVer(KMinMaxFirmware));
}

// The base event runs first. The view is registered, the hardware is checked, and then the binding
// events are forced, so the controls show the variables' current values once the dialog is
// visible.
void TDlgEmulationOptions::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, true);
    }
    UpdateGUIToHardware();
    if (Binder) {
        Binder->ForceBindingEvents(FCategory);
    }
}

// FClosed lets the view switcher be told only once, even if done runs twice, for example when an
// Esc close is followed by the queued reject from UpdateGUIToHardware.
void TDlgEmulationOptions::done(int Result) {
    if (!FClosed) {
        FClosed = true;
        if (ViewSwitcher) {
            ViewSwitcher->UpdateActiveView(this, false);
        }
    }
    QDialog::done(Result);
}
