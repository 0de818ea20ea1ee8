/*
 * Builds the developers' page of the OBD module: option check boxes, simulation and state
 * indicators, two numeric edits and a read-only report. The constructor builds the form and then
 * binds each control to its variable in the OBD module's UI state. Most bindings go straight
 * through; the smart-gas-valve box instead passes through OptionHybridChanged, which asks the user
 * before switching on. Pressing "Refresh" asks the module to prepare its debug report and copies
 * it into the memo. UpdateGUIToHardware enables the valve and monitor controls according to the
 * module's version.
 */
#include "Win.PageDebugObd.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothStatusIndicator.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Translate.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Win.PageDebug.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Every binding on this page is filed under this category.
const QString KCategory = QStringLiteral("PageDebugObd");
// The firmware of the smart gas valve and the temperature monitor.
constexpr std::uint8_t KValveModuleVersion = 7;
// Used to put an empty line between the parts of the confirmation question.
const QString KCrLf = QStringLiteral("\r\n");

// The check box, label and edit helpers fix the height (20, 18 and 22 pixels). Edits are also a
// fixed 50 pixels wide and right-aligned.
QCheckBox* CheckBox(QWidget* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
    auto* box = new QCheckBox(QLatin1String(Caption), Parent);
    box->setObjectName(QLatin1String(Name));
    box->setGeometry(Left, Top, Width, 20);
    return box;
}

QLabel* Label(QWidget* Parent, const char* Caption, int Left, int Top, int Width) {
    auto* label = new QLabel(QLatin1String(Caption), Parent);
    label->setGeometry(Left, Top, Width, 18);
    return label;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, int Left, int Top) {
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setAlignment(Qt::AlignRight);
    edit->setGeometry(Left, Top, 50, 22);
    return edit;
}

// This serves both indicator types, giving each a 20 × 20 square.
template <class T>
T* Indicator(QWidget* Parent, const char* Name, int Left, int Top) {
    auto* indicator = new T(Parent);
    indicator->setObjectName(QLatin1String(Name));
    indicator->setGeometry(Left, Top, 20, 20);
    return indicator;
}

}  // namespace

// The same order as the debug page: the panel exists first, BuildForm fills the control fields,
// and BindControls then binds them.
TPageDebugObd::TPageDebugObd(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new TPageDebugPanel(PnlView())) {
    setObjectName(QStringLiteral("PageDebugObd"));
    setWindowTitle(QStringLiteral("PageDebugObd"));
    if (Common) {
        Common->GnuGetText().IgnoreClass(QStringLiteral("TPageDebugObd"));
        Common->GnuGetText().IgnoreClass(QStringLiteral("TPageDebugPanel"));
    }
    BuildForm();
    SetAlign(FPnlPage, alClient);
    BindControls();
}

// SetThreadOptions does nothing on this page, so the bindings are the only thing to undo.
TPageDebugObd::~TPageDebugObd() {
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

QWidget* TPageDebugObd::PnlPage() const {
    return FPnlPage;
}

void TPageDebugObd::BuildForm() {
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    ChBOBDForceReadCodes = CheckBox(page, "ChBOBDForceReadCodes", "..Force read codes", 8, 8, 240);
    ChBOBDWaitIfError = CheckBox(page, "ChBOBDWaitIfError", ".OBDWaitIfError", 8, 32, 240);
    ChBIgnitionAutoClearOBD = CheckBox(page, "ChBIgnitionAutoClearOBD", "..IgnitionAutoClearOBD", 8, 56, 240);
    // The box is hidden but still bound in BindControls, so its variable keeps a control.
    ChBIgnitionAutoClearOBD->hide();

    StIIsOBDSimActive = Indicator<TAdvSmoothStatusIndicator>(page, "StIIsOBDSimActive", 8, 84);
    StIIsOBDSimActive->setToolTip(QStringLiteral("..IsOBDSimActive"));
    Label(page, "..IsOBDSimActive", 34, 85, 200);
    StIIsOBDSimPidsInActive = Indicator<TAdvSmoothStatusIndicator>(page, "StIIsOBDSimPidsInActive", 8, 108);
    StIIsOBDSimPidsInActive->setToolTip(QStringLiteral("..IsOBDTestPIDsInActive"));
    Label(page, "..IsOBDTestPIDsInActive", 34, 109, 200);
    AdvGwBObdSim = new TAdvGlowButton(page);
    AdvGwBObdSim->setObjectName(QStringLiteral("AdvGwBObdSim"));
    AdvGwBObdSim->SetCaption(QStringLiteral("..ObdSim"));
    AdvGwBObdSim->setGeometry(8, 134, 120, 26);
    AdvGwBObdSim->SetDropDownButton(true);
    // Without the menus service, the drop-down button has no menu attached.
    if (OrvexMenus) {
        AdvGwBObdSim->SetDropDownMenu(OrvexMenus->Menu(QStringLiteral("PopMnOBDSim")));
    }

    // This caption is the only one RetranslateUI translates again.
    ChBOptionHybrid = CheckBox(page, "ChBOptionHybrid", "Smart gas valve", 8, 176, 200);
    StIHybridActive = Indicator<TAdvSmoothMultiStatusIndicator>(page, "StIHybridActive", 214, 176);
    Label(page, ".Valve delay", 26, 202, 100);
    EdtHybridIdleTimeout = Edit(page, "EdtHybridIdleTimeout", 130, 200);
    Label(page, "[s]", 186, 202, 40);
    ChBTengMonitor = CheckBox(page, "ChBTengMonitor", ".TengMonitor", 8, 232, 200);
    StIIsTengMonitorSignalized =
        Indicator<TAdvSmoothMultiStatusIndicator>(page, "StIIsTengMonitorSignalized", 214, 232);
    Label(page, ".Beep level", 26, 258, 100);
    EdtTengMonitorThreshold = Edit(page, "EdtTengMonitorThreshold", 130, 256);
    Label(page, "[C.deg]", 186, 258, 60);

    // The memo is filled only by BtnRefreshClick and emptied by CleanDependencies.
    MemOBDInfo = new QPlainTextEdit(page);
    MemOBDInfo->setObjectName(QStringLiteral("MemOBDInfo"));
    MemOBDInfo->setReadOnly(true);
    MemOBDInfo->setGeometry(260, 8, 528, 352);
    BtnRefresh = new QPushButton(QStringLiteral("Refresh"), page);
    BtnRefresh->setObjectName(QStringLiteral("BtnRefresh"));
    BtnRefresh->setGeometry(260, 366, 120, 28);
    connect(BtnRefresh, &QPushButton::clicked, this, [this] { BtnRefreshClick(); });
    // The original's save action performs nothing: the button shows disabled, never as a working
    // button that does nothing.
    BtBOBDSaveInfo = new QPushButton(QStringLiteral("..Save OBD to file"), page);
    BtBOBDSaveInfo->setObjectName(QStringLiteral("BtBOBDSaveInfo"));
    BtBOBDSaveInfo->setGeometry(388, 366, 160, 28);
    // The button stays disabled; no click handler is connected to it.
    BtBOBDSaveInfo->setEnabled(false);
}

TModuleOBD* TPageDebugObd::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
}

void TPageDebugObd::BindControls() {
    TModuleOBD* obd = Module();
    if (!Binder || !BindingUtils || !obd) {
        return;
    }
    TUIStateOBD* s = obd->UIState();
    // All the plain option boxes share this option set, the Checked property and the OnClick
    // event.
    const TBindOptions flag{boReadWrite, boBoolValue};
    const QString checked = QStringLiteral("Checked");
    const QString onClick = QStringLiteral("OnClick");
    Binder->Bind(s->FOBDForceReadCodes, ChBOBDForceReadCodes, checked, flag, onClick, KCategory);
    Binder->Bind(s->FOBDWaitIfError, ChBOBDWaitIfError, checked, flag, onClick, KCategory);
    Binder->Bind(s->FOBDIgnitionAutoClear, ChBIgnitionAutoClearOBD, checked, flag, onClick, KCategory);
    // Both simulation indicators use the same handler that turns the active state into the
    // indicator's display.
    const auto active = BindingUtils->Handler(&TBindingUtils::ProcessActiveChangedWithOffline);
    Binder->BindReadOnly(s->FIsOBDSimActive, StIIsOBDSimActive, active, KCategory);
    Binder->BindReadOnly(s->FIsOBDTestPIDsInActive, StIIsOBDSimPidsInActive, active, KCategory);
    // A read-only boolean binding: the button is enabled exactly when the simulation variable is
    // set.
    Binder->Bind(s->FIsOBDSimCompiled, AdvGwBObdSim, QStringLiteral("Enabled"), {boReadOnly, boBoolValue},
                 QString(), KCategory);
    // The variable-to-box direction uses the common check-box handler. The box-to-variable
    // direction goes through OptionHybridChanged, so switching the box on can be refused.
    Binder->BindReadWrite(
        s->FOBDEngineHybrid, ChBOptionHybrid, BindingUtils->Handler(&TBindingUtils::Checkbox_VariableChanged),
        [this](const TVariableChange& Change) { OptionHybridChanged(Change); }, onClick, KCategory);
    // A second, read-only binding on the same pair copies the variable's hint onto the box.
    Binder->Bind(s->FOBDEngineHybrid, ChBOptionHybrid, QStringLiteral("Hint"), {boReadOnly, boVarHint},
                 QString(), KCategory);
    // The valve and temperature indicators are multi-state indicators, so they share a different
    // handler from the simulation ones.
    const auto state = BindingUtils->Handler(&TBindingUtils::ProcessActiveStateChangedWithOffline);
    Binder->BindReadOnly(s->FIsOBDhybridActive, StIHybridActive, state, KCategory);
    const auto edit = BindingUtils->Handler(&TBindingUtils::EdtVariableChangedEx);
    // Both edits share this pair of handlers, one for each direction.
    const auto edit1255 = BindingUtils->Handler(&TBindingUtils::EdtControlChanged_1_255);
    Binder->BindReadWrite(s->FOBDHybridIdleTimeout, EdtHybridIdleTimeout, edit, edit1255,
                          QStringLiteral("OnChange"), KCategory);
    Binder->Bind(s->FOBDTengMonitor, ChBTengMonitor, checked, flag, onClick, KCategory);
    Binder->BindReadOnly(s->FIsOBDTengOvertemperatureSygnalized, StIIsTengMonitorSignalized, state,
                         KCategory);
    Binder->BindReadWrite(s->FOBDTengMonitorThreshold, EdtTengMonitorThreshold, edit, edit1255,
                          QStringLiteral("OnChange"), KCategory);
    // OrvexManager is non-null here, because Module() returned a module only when the manager
    // exists.
    if (auto* di = OrvexManager->FindModule<TModuleDI>()) {
        Binder->BindReadOnly(di->UIState()->FPredefinedSettings, FPnlPage.data(),
                             BindingUtils->Handler(&TBindingUtils::DisableOnPredefinedSettings), KCategory);
    }
}

// Expects the changed variable to be the valve flag bound above, because it is cast without a
// check. Unchecking disables the flag at once and asks nothing. Checking asks first; a "yes"
// enables the flag, each under the variable section lock.
void TPageDebugObd::OptionHybridChanged(const TVariableChange& Change) {
    auto* flag = static_cast<TBoolByteVariable*>(Change.Variable);
    if (!ChBOptionHybrid->isChecked()) {
        TVariable::TSectionLock lock("PageDebugObd.OptionHybrid");
        flag->SetEnabled(false);
        return;
    }
    // The question is laid out as the valve hint, an empty line, the own-responsibility text, an
    // empty line, then "Continue?".
    const QString question = Common->OptionHybridHint(false) + KCrLf + KCrLf +
                             Common->YouActivateOnYourOwnResp() + KCrLf + KCrLf + ::Translate("Continue?");
    if (Common->YesNoQuestion(question)) {
        TVariable::TSectionLock lock("PageDebugObd.OptionHybrid");
        flag->SetEnabled(true);
        return;
    }
    // Refused: the box shows the unchanged variable again.
    Binder->ForceBindingEvents(Change);
}

// With no OBD module, the memo keeps its text. Otherwise the report is rebuilt before it is read,
// and its lines are joined with "\n".
void TPageDebugObd::BtnRefreshClick() {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    obd->PrepareFullDebugInfo();
    MemOBDInfo->clear();
    MemOBDInfo->setPlainText(obd->OBDInfoStringList().join(QLatin1Char('\n')));
}

// Clears the memo, so a report from an earlier connection is not left showing.
void TPageDebugObd::CleanDependencies() {
    MemOBDInfo->clear();
}

void TPageDebugObd::UpdateControlColors() {
    // Without the styles service, the panel keeps its current colour.
    if (Styles) {
        SetPanelColor(FPnlPage, Styles->CustomWindowColor());
    }
}

void TPageDebugObd::RetranslateUI() {
    ChBOptionHybrid->setText(::Translate("Smart gas valve"));
}

// Each of the four controls is handed to EnableControlsForVer together with the module and the
// required version. With no module, the controls are left as they are.
void TPageDebugObd::UpdateGUIToHardware() {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    for (QWidget* control :
         {static_cast<QWidget*>(ChBOptionHybrid), static_cast<QWidget*>(EdtHybridIdleTimeout),
          static_cast<QWidget*>(ChBTengMonitor), static_cast<QWidget*>(EdtTengMonitorThreshold)}) {
        TBindingUtils::EnableControlsForVer(control, obd, KValveModuleVersion);
    }
}
