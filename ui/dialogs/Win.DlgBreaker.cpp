/*
 * Builds a shared base dialog that shows OBD trouble codes, the OBD link and an embedded copy of
 * the gas ECU status panel, and on top of it the cylinder-breaker test dialog. The base
 * constructor looks up the main, OBD and emulator modules, builds its controls, moves the status
 * panel's switch strip into its own frame, and binds controls to module variables through the
 * global Binder. Each show refreshes the controls from the hardware and forces the bindings to
 * fire. done() runs the close steps at most once: it deactivates the view, releases thread options
 * and calls FormClose. The breaker toggles one bit of a cylinder mask per indicator click; in
 * application mode it sends the mask to the device, offline it only writes the variable, and on
 * close it sends an all-zero mask.
 */
#include "Win.DlgBreaker.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "ImageList.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Logging.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Common.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "ResizeHelper.h"
#include "SelectedImage.h"
#include "Win.CtlDriverPanel.h"
#include "Win.CtlStatusPanel.h"
#include "Win.ObdPageParts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

namespace {

// The memo's two looks: the trouble codes, or the notice of a slave in listen mode.
constexpr int KMemoFontSize = 9;
constexpr int KNoticeFontSize = 12;
// The breaker answer's result byte: after the preamble, length, code and the echoed action.
constexpr std::size_t KResultIndex = 4;

// The embedded status panel's pop-up items that act on the controller's firmware: from a test
// dialog they would leave it in a state the dialog cannot put back.
const char* const KHiddenPopupItems[] = {"ActCheckVersionUpdate", "ActPopupUpdate", "ActGoToBootloader",
                                         "ActResetDevice"};

// Reads a variable's integer under the shared section lock, giving 0 for a null variable;
// BreakerClick reads the current cylinder mask through it before toggling a bit.
int IntOf(TVariable* Variable) {
    TVariable::TSectionLock lock("DlgBreaker");
    return Variable ? Variable->IntValue() : 0;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TDlgBreakerBase

TDlgBreakerBase::TDlgBreakerBase(const QString& Category, TOrvexController* Controller, QObject* ActionList,
                                 QWidget* Parent)
    : QDialog(Parent),
      ResizeHelperDlg(new TResizeHelper(this)),
      PnlDialog(new QWidget(this)),
      GrBGasEcuStatus(new QGroupBox(PnlDialog)),
      MainPanelSwitch(new QWidget(GrBGasEcuStatus)),
      AdvGrBTroubleCodes(nullptr),
      MemOBDTroubles(nullptr),
      LblOBDStatusTrouble(nullptr),
      LblOBDStatusPending(nullptr),
      LblOBDStatusClear(nullptr),
      PnlOBDCheckEngineBlack(nullptr),
      SelImgOBDCheckEngine(nullptr),
      ChBAutoReadErrors(nullptr),
      AdvGrBOBD(nullptr),
      EdtOBDStatus(nullptr),
      PnlBreakerNoOBD(new QWidget(PnlDialog)),
      ChBBreakerNoOBD(new QCheckBox(PnlBreakerNoOBD)),
      MnuDialog(new QMenuBar(this)),
      MnIDialogClose(MnuDialog->addAction(QStringLiteral("Close"))),
      FCategory(Category),
      FController(Controller),
      FActionList(ActionList) {
    // The emulator module is optional: TDlgBreaker hides its ECN group and skips those bindings
    // without it. The main and OBD modules are required by the check below.
    if (OrvexManager) {
        FTarvo = OrvexManager->FindModule<TModuleTarvo>();
        FObd = OrvexManager->FindModule<TModuleOBD>();
        FEmul = OrvexManager->FindModule<TModuleEmul>();
    }
    // Thrown before any control beyond the initializer list exists, so a dialog is never built
    // without both modules.
    if (!FTarvo || !FObd) {
        throw EProgrammingError(Category + QStringLiteral(": the main or the OBD module is missing"));
    }
    setObjectName(Category);
    // Set on the dialog so the child controls created afterwards inherit the 9-point size unless
    // they set their own.
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    // Must run before the status panel is placed: it gives MainPanelSwitch the 356x130 geometry
    // that the panel's strip is sized to below.
    BuildSharedForm();

    // The second status panel: its switch strip here, the dialog its owner.
    if (ViewSwitcher) {
        // With a view switcher the switcher creates FCtlPanel; without one a plain panel is made.
        ViewSwitcher->CreateView(FCtlPanel);
    } else {
        FCtlPanel = new TCtlStatusPanel;
    }
    // The strip moves while the panel is still its own form: moving it translates the strip's
    // form, which must not be this dialog before all of its controls exist (a form is translated
    // once, and the controls made after would stay untranslated).
    TCommonUi::ChangeViewFormToShow(MainPanelSwitch, FCtlPanel->MainPanelSwitch());
    // The panel itself becomes the dialog's hidden child, so it is destroyed with the dialog; only
    // its strip is shown.
    FCtlPanel->setParent(this);
    FCtlPanel->hide();
    // Suffixed with the category so the panels of different dialogs get distinct names.
    FCtlPanel->setObjectName(QStringLiteral("CtlStatusPanel_") + Category);
    // Makes the strip fill MainPanelSwitch, whose rect() is (0, 0, 356, 130).
    FCtlPanel->MainPanelSwitch()->setGeometry(MainPanelSwitch->rect());
    // Reuses the main status panel's styler, when one exists, so both panels look alike.
    if (CtlStatusPanel) {
        FCtlPanel->SetPanelStatusStyler(CtlStatusPanel->PanelStatusStyler());
    }
    if (Styles && FCtlPanel->CtlDriverPanel()) {
        FCtlPanel->CtlDriverPanel()->SetPanelSwitchStyler(Styles->PanelSwitchStyler);
    }
    FCtlPanel->SetWarningNotifyType(wntConstColor);
    // Hides by object name in the panel's connection menu; a listed name with no matching action
    // hides nothing.
    for (const char* name : KHiddenPopupItems) {
        for (QAction* item : FCtlPanel->PopMnConnection()->actions()) {
            if (item->objectName() == QLatin1String(name)) {
                item->setVisible(false);
            }
        }
    }
    // Runs after every control exists, since BindShared looks up the OBD status panel by name and
    // binds the labels created above.
    BindShared();
    // A slave listening on OBD may not read the codes itself.
    ChBAutoReadErrors->setChecked(!SlaveListenMode());
}

// Releases this dialog's thread options and drops every binding owned by it, even when done()
// never ran.
TDlgBreakerBase::~TDlgBreakerBase() {
    if (OrvexManager) {
        OrvexManager->ReleaseThreadOptions(this);
    }
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TDlgBreakerBase::BuildSharedForm() {
    // The layout to scale is the one complete at the first show, not the first polish's.
    ResizeHelperDlg->setObjectName(QStringLiteral("ResizeHelperDlg"));
    ResizeHelperDlg->SetAutoFormCreate(false);
    // The resize helper calls back into the dialog after a resize and for each control it
    // relocates.
    ResizeHelperDlg->OnAfterResize = [this](QObject*) { ResizeHelperDlgAfterResize(); };
    ResizeHelperDlg->OnUpdateControlLocation = [this](TResizeInfo* Info) {
        ResizeHelperDlgUpdateControlLocation(Info);
    };
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    PnlDialog->setAutoFillBackground(true);
    GrBGasEcuStatus->setObjectName(QStringLiteral("GrBGasEcuStatus"));
    GrBGasEcuStatus->setTitle(QStringLiteral("Gas ECU"));
    // The gas ECU group holds the connect, disconnect and port buttons, with MainPanelSwitch below
    // them at y 82.
    GrBGasEcuStatus->setGeometry(8, 8, 372, 220);
    ActionButton(GrBGasEcuStatus, "ActGasEcuConnect", QRect(8, 20, 176, 28));
    ActionButton(GrBGasEcuStatus, "ActGasEcuDisconnect", QRect(188, 20, 176, 28));
    ActionButton(GrBGasEcuStatus, "ActGasEcuPort", QRect(8, 52, 356, 26));
    MainPanelSwitch->setObjectName(QStringLiteral("MainPanelSwitch"));
    MainPanelSwitch->setGeometry(8, 82, 356, 130);

    AdvGrBTroubleCodes = Group(PnlDialog, "AdvGrBTroubleCodes",
                               QStringLiteral("Recorded / Pending trouble codes"), QRect(8, 236, 500, 244));
    MemOBDTroubles = new QPlainTextEdit(AdvGrBTroubleCodes);
    MemOBDTroubles->setObjectName(QStringLiteral("MemOBDTroubles"));
    MemOBDTroubles->setGeometry(8, 22, 300, 184);
    MemOBDTroubles->setReadOnly(true);
    ActionButton(AdvGrBTroubleCodes, "ActOBDReadErrorsNoChangePage", QRect(316, 22, 130, 28));
    ActionButton(AdvGrBTroubleCodes, "ActOBDClearErrorsNoChangePage", QRect(316, 54, 130, 28));
    // Each state's title over its value, both the column's width: titles and states ("Warning:
    // Ignition only!") are long in some languages.
    const struct {
        const char* Title;
        const char* Name;
        QLabel** Field;
    } states[] = {{"Trouble codes", "LblOBDStatusTrouble", &LblOBDStatusTrouble},
                  {"Pending codes", "LblOBDStatusPending", &LblOBDStatusPending},
                  {"Clear errors", "LblOBDStatusClear", &LblOBDStatusClear}};
    // Title and value rows step by 38: titles at y 88, 126 and 164, their values 17 lower at 105,
    // 143 and 181. Each value is indented 8 pixels from its title.
    int top = 88;
    for (const auto& state : states) {
        Label(AdvGrBTroubleCodes, "", QString::fromLatin1(state.Title), QRect(316, top, 176, 17));
        *state.Field =
            Label(AdvGrBTroubleCodes, state.Name, QStringLiteral("-----"), QRect(324, top + 17, 168, 17));
        top += 38;
    }
    PnlOBDCheckEngineBlack = new QWidget(AdvGrBTroubleCodes);
    PnlOBDCheckEngineBlack->setObjectName(QStringLiteral("PnlOBDCheckEngineBlack"));
    PnlOBDCheckEngineBlack->setGeometry(452, 32, 40, 40);
    // Index 0 is the unlit picture and 1 the lit one, as CheckEngineChanged chooses; index 0 shows
    // until the bindings first fire.
    FCheckEngineImages = new TImageList(this);
    FCheckEngineImages->SetImageSize(QSize(36, 36));
    FCheckEngineImages->SetIcon(0, QIcon(ObdPageParts::CheckEnginePicture(0)));
    FCheckEngineImages->SetIcon(1, QIcon(ObdPageParts::CheckEnginePicture(1)));
    SelImgOBDCheckEngine = new TSelectedImage(PnlOBDCheckEngineBlack);
    SelImgOBDCheckEngine->setObjectName(QStringLiteral("SelImgOBDCheckEngine"));
    SelImgOBDCheckEngine->setGeometry(2, 2, 36, 36);
    SelImgOBDCheckEngine->SetImageList(FCheckEngineImages);
    SelImgOBDCheckEngine->SetImageIndex(0);
    ChBAutoReadErrors =
        new QCheckBox(QStringLiteral("Automatically read of OBD trouble codes"), AdvGrBTroubleCodes);
    ChBAutoReadErrors->setObjectName(QStringLiteral("ChBAutoReadErrors"));
    ChBAutoReadErrors->setGeometry(8, 212, 484, 22);
    // clicked is emitted only by a user click, not by setChecked, so the constructor's setChecked
    // does not run the handler.
    connect(ChBAutoReadErrors, &QCheckBox::clicked, this, [this] { ChBAutoReadErrorsClick(); });

    AdvGrBOBD = Group(PnlDialog, "AdvGrBOBD", QStringLiteral("OBD Connection"), QRect(516, 236, 236, 244));
    top = 22;
    // Five buttons at y 22, 52, 82, 112 and 142 leave top at 172, where the status panel goes; the
    // status edit follows 40 lower, at 212.
    for (const char* action :
         {"ActOBDProtocol", "ActOBDAutoConnect", "ActOBDDetect", "ActOBDConnect", "ActOBDDisconnect"}) {
        ActionButton(AdvGrBOBD, action, QRect(8, top, 220, 26));
        top += 30;
    }
    ObdPageParts::CreateStatusPanel(AdvGrBOBD, 8, top, 220, 36);
    EdtOBDStatus = new QLineEdit(AdvGrBOBD);
    EdtOBDStatus->setObjectName(QStringLiteral("EdtOBDStatus"));
    EdtOBDStatus->setGeometry(8, top + 40, 220, 24);
    EdtOBDStatus->setReadOnly(true);
    EdtOBDStatus->setToolTip(QStringLiteral("OBD Status"));

    PnlBreakerNoOBD->setObjectName(QStringLiteral("PnlBreakerNoOBD"));
    PnlBreakerNoOBD->setGeometry(8, 544, 200, 22);
    PnlBreakerNoOBD->setToolTip(QStringLiteral(".Do not require OBD connection"));
    ChBBreakerNoOBD->setObjectName(QStringLiteral("ChBBreakerNoOBD"));
    ChBBreakerNoOBD->setGeometry(0, 0, 200, 22);
    connect(ChBBreakerNoOBD, &QCheckBox::clicked, this, [this] { BreakerNoOBDChanged(); });
    PnlBreakerNoOBD->hide();

    // The menu only carries short-cuts: Esc and the main window's actions while the dialog is modal.
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnIDialogClose->setObjectName(QStringLiteral("MnIDialogClose"));
    // The menu stays invisible, but its Close action is added to the dialog so Esc still reaches
    // it.
    MnuDialog->setVisible(false);
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(MnIDialogClose);
    // Esc runs reject, and QDialog::reject ends in done(Rejected), the close path that puts the
    // controller back.
    connect(MnIDialogClose, &QAction::triggered, this, &QDialog::reject);
    TVclCommon::AddMainWindowShortCuts(this, FActionList, MnuDialog);
}

TAdvGroupBox* TDlgBreakerBase::Group(QWidget* Parent, const char* Name, const QString& Caption,
                                     const QRect& Bounds) {
    // Builds a titled group box with the given object name and fixed geometry.
    auto* group = new TAdvGroupBox(Parent);
    group->setObjectName(QLatin1String(Name));
    group->setTitle(Caption);
    group->setGeometry(Bounds);
    return group;
}

QLabel* TDlgBreakerBase::Label(QWidget* Parent, const char* Name, const QString& Caption,
                               const QRect& Bounds) {
    auto* label = new QLabel(Caption, Parent);
    // An empty name leaves the label unnamed; the state titles are built this way.
    if (*Name) {
        label->setObjectName(QLatin1String(Name));
    }
    label->setGeometry(Bounds);
    return label;
}

TAdvGlowButton* TDlgBreakerBase::ActionButton(QWidget* Parent, const char* Action, const QRect& Bounds) {
    auto* button = new TAdvGlowButton(Parent);
    // Skips the first three characters of the action name, so "ActGasEcuConnect" gives
    // "AdvGwBGasEcuConnect"; the name must be at least three characters long.
    button->setObjectName(QStringLiteral("AdvGwB") + QLatin1String(Action + 3));
    button->setGeometry(Bounds);
    // Without an action list, or with no action of that name in it, the button is left unbound.
    if (FActionList) {
        if (auto* action = FActionList->findChild<QAction*>(QLatin1String(Action))) {
            button->SetAction(action);
        }
    }
    return button;
}

void TDlgBreakerBase::BindShared() {
    if (!Binder) {
        return;
    }
    TUIStateOBD* ui = FObd->UIState();
    const auto checkEngine = [this](const TVariableChange& Change) { CheckEngineChanged(Change); };
    // The check-engine flag and the main OBD action both trigger the same recomputation, because
    // the picture depends on the connection as well as the flag.
    Binder->BindReadOnly(ui->FOBDFlagVariable[obdflg_isCheckEngine], PnlOBDCheckEngineBlack, checkEngine,
                         FCategory);
    Binder->BindReadOnly(ui->FOBDactionMain, PnlOBDCheckEngineBlack, checkEngine, FCategory);
    const std::pair<TVariable*, QLabel*> states[] = {
        {ui->FOBDstateReadTroubleCodes, LblOBDStatusTrouble},
        {ui->FOBDstateReadPendingTroubleCodes, LblOBDStatusPending},
        {ui->FOBDstateClearErrors, LblOBDStatusClear}};
    for (const auto& [variable, label] : states) {
        // Each state variable drives its label's caption read-only, through the formatted value.
        Binder->Bind(variable, label, QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(),
                     FCategory);
    }
    // The OBD status panel is found by name among the children created by
    // ObdPageParts::CreateStatusPanel; no match passes nullptr.
    if (BindingUtils) {
        BindingUtils->BindObdConnectionStatusPanelControls(
            AdvGrBOBD->findChild<TAdvSmoothPanel*>(QStringLiteral("AdvPanelOBDStatus")));
        BindingUtils->BindObdConnectionStatusEditControl(EdtOBDStatus);
    }
}

// Ignores which variable changed: it reads the connection and the flag together under the lock.
// The lamp is lit only when OBD is connected and the flag is set.
void TDlgBreakerBase::CheckEngineChanged(const TVariableChange&) {
    TUIStateOBD* ui = FObd->UIState();
    bool lit = false;
    {
        TVariable::TSectionLock lock("DlgBreaker");
        lit = ui->OBDSystemConnected(false) && ui->FOBDFlagVariable[obdflg_isCheckEngine]->Enabled();
    }
    SelImgOBDCheckEngine->SetImageIndex(lit ? 1 : 0);
}

// Joins the two messages with a blank line between them; without Common the text is empty.
QString TDlgBreakerBase::SlaveListenRefusal() {
    return Common ? Common->UnavailableInObdSlaveListenModeString() + QStringLiteral("\r\n\r\n") +
                        Common->ClearAndReadObdOnlyInMasterGasEcuString()
                  : QString();
}

// Only a slave ECU whose OBD configuration has slave listen mode enabled counts as listening.
bool TDlgBreakerBase::SlaveListenMode() const {
    TVariable::TSectionLock lock("DlgBreaker");
    return FTarvo->IsSlaveEcu() && FObd->UIState()->FOBDConfig_1_EE_isSlaveListenMode->Enabled();
}

// Outside application mode (offline, for instance) the state groups are always allowed; in it they
// are allowed only while the system is on petrol or ignition.
bool TDlgBreakerBase::StateGroupAllowed() const {
    if (!OrvexManager || !OrvexManager->IsApplicationModeActive()) {
        return true;
    }
    TVariable::TSectionLock lock("DlgBreaker");
    return FTarvo->SystemStatePetrolOrIgnition();
}

// With CommonUi, the disabled group carries a message naming the petrol-run and ignition states;
// without it the group is only enabled or disabled.
void TDlgBreakerBase::ApplyStateGroup(QWidget* Group) {
    if (!CommonUi) {
        Group->setEnabled(StateGroupAllowed());
        return;
    }
    CommonUi->EnableControls(
        Group, StateGroupAllowed(), false,
        TModuleCommon::FormatAvailableWithSystemStatesMessage({SS_RUN_PETROL, SS_IGNITION}));
}

// Re-evaluates the group whenever the real system state or the main OBD action changes.
void TDlgBreakerBase::BindStateGroup(QWidget* Group) {
    if (!Binder) {
        return;
    }
    const auto apply = [this, Group](const TVariableChange&) { ApplyStateGroup(Group); };
    Binder->BindReadOnly(FTarvo->UIState()->FRealSystemState, Group, apply, FCategory);
    Binder->BindReadOnly(FObd->UIState()->FOBDactionMain, Group, apply, FCategory);
}

// A user checking the box in slave listen mode has it turned back off with an error; any other
// change is pushed to the manager right away.
void TDlgBreakerBase::ChBAutoReadErrorsClick() {
    if (ChBAutoReadErrors->isChecked() && SlaveListenMode()) {
        TCommonUi::SafeSetChecked(ChBAutoReadErrors, false);
        if (Common) {
            Common->ErrorMessage(SlaveListenRefusal());
        }
        return;
    }
    SetThreadOptions(true);
}

// The options are requested under this dialog's pointer as key. Auto-read is added only while the
// box is checked, and the subclass's DialogOption always; an inactive view releases them.
void TDlgBreakerBase::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    if (!ViewActive) {
        OrvexManager->ReleaseThreadOptions(this);
        return;
    }
    TThreadOptions options;
    if (ChBAutoReadErrors->isChecked()) {
        options.Include(optOBDAutoReadErrors);
    }
    options.Include(DialogOption());
    OrvexManager->RequestThreadOptions(this, options);
}

// In slave listen mode the memo shows a notice pushed down by six blank lines, in larger red text,
// instead of the trouble codes.
void TDlgBreakerBase::UpdateCyclicValues() {
    QString text;
    const bool notice = SlaveListenMode();
    if (notice) {
        text = QString(6, QLatin1Char('\n')) +
               (Common ? Common->ClearAndReadObdOnlyInMasterGasEcuString() : QString());
    } else {
        text = FObd->OBDTroubleCodesText();
    }
    // Replaced only when it differs: a memo rewritten every tick would lose its scroll position.
    if (MemOBDTroubles->property("Notice").toBool() != notice ||
        !MemOBDTroubles->property("Notice").isValid()) {
        MemOBDTroubles->setProperty("Notice", notice);
        QFont f = MemOBDTroubles->font();
        f.setPointSize(notice ? KNoticeFontSize : KMemoFontSize);
        MemOBDTroubles->setFont(f);
        QPalette palette = MemOBDTroubles->palette();
        palette.setColor(QPalette::Text,
                         notice ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
        MemOBDTroubles->setPalette(palette);
    }
    if (MemOBDTroubles->property("Shown").toString() != text ||
        !MemOBDTroubles->property("Shown").isValid()) {
        MemOBDTroubles->setProperty("Shown", text);
        MemOBDTroubles->setPlainText(text);
    }
}

// On activation the OBD read-finished and clear-finished flags are stored false atomically; a
// deactivation leaves them alone.
void TDlgBreakerBase::UpdateUI(bool ViewActive) {
    if (!ViewActive) {
        return;
    }
    TUIStateOBD* ui = FObd->UIState();
    ui->FInternalReadErrorsFinished.store(false);
    ui->FInternalClearErrorsFinished.store(false);
}

void TDlgBreakerBase::UpdateControlColors() {
    if (!Styles) {
        return;
    }
    QPalette palette = PnlDialog->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Styles->CustomDialogColor()));
    PnlDialog->setPalette(palette);
}

// Asks the OBD module to refill its memos and clears the two warning tooltips on the embedded
// panel.
void TDlgBreakerBase::RetranslateUI() {
    FObd->SetRefreshMemosRequired();
    FCtlPanel->SpBOBDTroubleCodesWarning()->setToolTip(QString());
    FCtlPanel->SpBDiagnosticCodesWarning()->setToolTip(QString());
}

// The resize helper's target is set only on the first show, after the panel is stretched to the
// dialog; FormShow runs on every show.
void TDlgBreakerBase::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (!ResizeHelperDlg->Target()) {
        PnlDialog->setGeometry(rect());
        ResizeHelperDlg->SetTarget(this);
        PrepareControls(ResizeHelperDlg);
    }
    FormShow();
}

// Every control inside the status strip is registered as ignored, so the helper does not scale
// them with the dialog.
void TDlgBreakerBase::PrepareControls(TResizeHelper* AHelper) {
    if (!AHelper) {
        return;
    }
    for (QWidget* part : MainPanelSwitch->findChildren<QWidget*>()) {
        AHelper->AddIgnoredControl(part, false, false);
    }
}

void TDlgBreakerBase::ResizeHelperDlgAfterResize() {
    if (CommonUi) {
        CommonUi->ResizeControlOverlays();
    }
}

void TDlgBreakerBase::ResizeHelperDlgUpdateControlLocation(TResizeInfo* Info) {
    UpdateControlSize(Info->FControl);
}

// The view is activated first, then the dialog's hardware check, which may close it. The panel's
// and driver panel's dependencies are set up before their own updates, and the bindings are forced
// last so every control shows current values.
void TDlgBreakerBase::FormShow() {
    if (ViewSwitcher) {
        ViewSwitcher->UpdateActiveView(this, true);
    }
    UpdateGUIToHardware();
    FCtlPanel->InitDependencies();
    FCtlPanel->UpdateGUIToHardware();
    if (TCtlDriverPanel* driver = FCtlPanel->CtlDriverPanel()) {
        driver->InitDependencies();
        driver->UpdateGUIToHardware();
    }
    if (Binder) {
        Binder->ForceBindingEvents(FCategory);
    }
}

void TDlgBreakerBase::done(int Result) {
    // Esc, the close button and a close by the program all end here; the dialog puts the
    // controller back once.
    if (!FClosed) {
        // The flag is set before the steps and never cleared, so the close steps run at most once
        // for the dialog's lifetime.
        FClosed = true;
        if (ViewSwitcher) {
            ViewSwitcher->UpdateActiveView(this, false);
        }
        SetThreadOptions(false);
        FormClose();
    }
    QDialog::done(Result);
}

// ------------------------------------------------------------------------------------------------
// TDlgBreaker

TDlgBreaker::TDlgBreaker(TOrvexController* Controller, QObject* ActionList, QWidget* Parent)
    : TDlgBreakerBase(QStringLiteral("DlgBreaker"), Controller, ActionList, Parent),
      GrBBreaker(nullptr),
      AdvGrBEcn(nullptr),
      ChBEmulForceEcn(nullptr),
      PnlBreakerDebug(nullptr),
      LblLastBreakerResult(nullptr),
      ChBRelayPin(nullptr) {
    // Builds on the shared form: its own controls first, then their bindings, which need the
    // controls to exist.
    setWindowTitle(QStringLiteral("Cylinders breaker"));
    BuildForm();
    Bind();
    // The debug panel with the last result, transistor and relay states shows only when the main
    // module reports debug.
    PnlBreakerDebug->setVisible(FTarvo->Debug());
}

TDlgBreaker::~TDlgBreaker() = default;

// An intact cylinder shows "3: " followed by the translation of "P" for number 3; a broken one
// shows only its number.
QString TDlgBreaker::IndicatorCaption(int Number, bool Broken) {
    const QString number = QString::number(Number);
    return Broken ? number : number + QStringLiteral(": ") + ::Translate("P");
}

void TDlgBreaker::BuildForm() {
    resize(760, 572);
    GrBBreaker = Group(PnlDialog, "GrBBreaker", QStringLiteral("Cylinders breaker"), QRect(388, 8, 364, 220));
    auto* notice =
        Label(GrBBreaker, "LblBreakerNotice",
              QStringLiteral("NOTICE: This test causes \"Check engine\" errors."), QRect(8, 20, 348, 18));
    notice->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    auto* info =
        Label(GrBBreaker, "LblBreakerInfo",
              QStringLiteral("This test allows you to check the correctness of connecting the gas ECU "
                             "wires to petrol injectors."),
              QRect(8, 40, 348, 48));
    info->setWordWrap(true);
    // Indicators sit at x = 8 + (n - 1) * 44, that is 8, 52, … 316; the eighth ends at 356, inside
    // the 364-wide group.
    for (int n = 1; n <= 8; ++n) {
        auto* indicator = new TAdvSmoothMultiStatusIndicator(GrBBreaker);
        indicator->setObjectName(QStringLiteral("StIBreakerMask%1").arg(n));
        indicator->setGeometry(8 + (n - 1) * 44, 100, 40, 40);
        indicator->SetCaption(IndicatorCaption(n, false));
        indicator->setCursor(Qt::PointingHandCursor);
        // n is captured by value, so each indicator's click reports its own cylinder number 1 to
        // 8.
        indicator->OnClick = [this, n](TAdvSmoothStatusIndicator*) { BreakerClick(n); };
        FIndicators[n - 1] = indicator;
    }

    AdvGrBEcn =
        Group(PnlDialog, "AdvGrBEcn", QStringLiteral("ECN - low pressure emulation"), QRect(8, 488, 500, 52));
    ChBEmulForceEcn = new QCheckBox(QStringLiteral("Force emulation on petrol"), AdvGrBEcn);
    ChBEmulForceEcn->setObjectName(QStringLiteral("ChBEmulForceEcn"));
    ChBEmulForceEcn->setGeometry(8, 22, 484, 22);
    ChBEmulForceEcn->setToolTip(QStringLiteral(
        "Force ECN emulation while working on petrol, but only when PC software is connected"));

    PnlBreakerDebug = new QWidget(PnlDialog);
    PnlBreakerDebug->setObjectName(QStringLiteral("PnlBreakerDebug"));
    PnlBreakerDebug->setGeometry(516, 488, 236, 76);
    Label(PnlBreakerDebug, "LblLastBreakerResultCaption", QStringLiteral("Result:"), QRect(0, 0, 60, 18));
    LblLastBreakerResult =
        Label(PnlBreakerDebug, "LblLastBreakerResult", QStringLiteral("00"), QRect(64, 0, 60, 18));
    // Read-only mirrors of the emulator transistors, 29 pixels apart from x 0, disabled so the
    // user cannot change them.
    for (int n = 1; n <= 8; ++n) {
        auto* box = new QCheckBox(QString::number(n), PnlBreakerDebug);
        box->setObjectName(QStringLiteral("ChBEmulTransCyl%1").arg(n));
        box->setGeometry((n - 1) * 29, 24, 28, 20);
        box->setEnabled(false);
        FEmulTrans[n - 1] = box;
    }
    ChBRelayPin = new QCheckBox(QStringLiteral("Relay"), PnlBreakerDebug);
    ChBRelayPin->setObjectName(QStringLiteral("ChBRelayPin"));
    ChBRelayPin->setGeometry(0, 48, 120, 20);
    ChBRelayPin->setEnabled(false);
}

void TDlgBreaker::Bind() {
    if (!Binder) {
        return;
    }
    TUIStateTarvo* ui = FTarvo->UIState();
    for (int n = 1; n <= 8; ++n) {
        Binder->BindReadOnly(
            ui->FBreakerCylinderFlag[std::size_t(n - 1)], FIndicators[n - 1],
            [this, n](const TVariableChange& Change) {
                // A cylinder counts as broken when its flag is above 0. BindingUtils, when
                // present, sets the indicator status, including offline; the caption is set either
                // way.
                const bool broken = Change.Variable->IntValue() > 0;
                if (BindingUtils) {
                    BindingUtils->ProcessActiveStateChangedWithOffline(Change);
                } else {
                    FIndicators[n - 1]->SetStatus(broken ? 1 : 0);
                }
                FIndicators[n - 1]->SetCaption(IndicatorCaption(n, broken));
            },
            FCategory);
        Binder->BindReadOnly(
            ui->FEmulatorTransistorFlag[std::size_t(n - 1)], FEmulTrans[n - 1],
            [this, n](const TVariableChange& Change) {
                FEmulTrans[n - 1]->setChecked(Change.Variable->IntValue() > 0);
            },
            FCategory);
    }
    // On a change of the cylinder count only active cylinders stay visible; indicator 0 is merely
    // the binding's target.
    Binder->BindReadOnly(
        ui->FConfigCylindersCount, FIndicators[0],
        [this](const TVariableChange&) {
            for (int n = 1; n <= 8; ++n) {
                FIndicators[n - 1]->setVisible(OrvexLogic ? OrvexLogic->IsActiveCylinder(n) : true);
            }
        },
        FCategory);
    Binder->BindReadOnly(
        ui->FRealEmulatorRelayPin, ChBRelayPin,
        [this](const TVariableChange& Change) { ChBRelayPin->setChecked(Change.Variable->IntValue() > 0); },
        FCategory);
    // The breaker group is enabled only in the states StateGroupAllowed permits.
    BindStateGroup(GrBBreaker);
    if (FEmul) {
        TUIStateEmul* emul = FEmul->UIState();
        // Two-way binding: the checkbox's click writes the force-ECN variable back.
        Binder->Bind(emul->FEmulForceEcn, ChBEmulForceEcn, QStringLiteral("Checked"),
                     {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), FCategory);
        // The ECN group is visible only while the second emulator output's type is ECN.
        Binder->BindReadOnly(
            emul->FEmulationTypes[eot2], AdvGrBEcn,
            [this](const TVariableChange& Change) {
                AdvGrBEcn->setVisible(Change.Variable->IntValue() == EMU_Out2_ECN);
            },
            FCategory);
    } else {
        AdvGrBEcn->hide();
    }
}

// Forces the breaker group's bindings to re-evaluate after the no-OBD box changes.
void TDlgBreaker::BreakerNoOBDChanged() {
    if (Binder) {
        Binder->ForceUpdateControl(GrBBreaker);
    }
}

void TDlgBreaker::BreakerClick(int Number) {
    if (Number < 1 || Number > 8) {
        return;
    }
    const QString caller = QStringLiteral("StIBreakerMaskClick");
    const bool application = OrvexManager && OrvexManager->IsApplicationModeActive();
    // The state may have changed since the group was last enabled: checked again here.
    if (!OrvexLogic || !OrvexLogic->AuthorizedOfflineAction() || (application && !StateGroupAllowed())) {
        if (Common) {
            Common->WarningBeep(caller, false);
        }
        if (Binder) {
            Binder->ForceUpdateControl(FIndicators[Number - 1]);
        }
        return;
    }
    TBoolByteVariable* maskVariable = FTarvo->UIState()->FBreakerCylindersMask;
    // XOR flips one bit: mask 0b00000101 with cylinder 2 flips bit 1 and gives 0b00000111. The
    // cast keeps the low 8 bits.
    const auto mask = static_cast<std::uint8_t>(IntOf(maskVariable) ^ (1 << (Number - 1)));
    // In application mode the new mask goes to the device, and the variable is not written here.
    // Offline the variable is written under the lock, followed by a beep.
    if (application) {
        SendMask(mask);
        return;
    }
    {
        TVariable::TSectionLock lock("DlgBreaker");
        maskVariable->SetIntValue(mask);
    }
    if (Common) {
        Common->WarningBeep(caller + QStringLiteral(" / offline"), false);
    }
}

// Timers are stopped around the device call, and the scope guard restores them on every exit,
// including an exception.
bool TDlgBreaker::SendMask(std::uint8_t Mask) {
    const QString caller = QStringLiteral("DlgBreaker.SendMask");
    bool mainTimer = false;
    bool threadTimer = false;
    if (FController) {
        FController->StopTimersHourglass(mainTimer, threadTimer, caller);
    }
    auto restore = qScopeGuard([&] {
        if (FController) {
            FController->RestoreTimersHourglass(mainTimer, threadTimer, caller);
        }
    });
    // Cleared first, so a failed or short answer leaves the shown result at 0.
    FLastBreakerRes = 0;
    TAnswerArray answer;
    const bool ok = FTarvo->FDoAction->ExecuteWithAnswer(doAct_Tarvo_setBreakerCylsState, {Mask}, answer);
    // The result byte follows the echoed action; an answer without it ends with the CRC's two
    // bytes there, which are no result.
    if (ok && answer.size() >= KResultIndex + 1 + 2) {
        FLastBreakerRes = answer[KResultIndex];
    }
    return ok;
}

// Runs only for a compatible module in application mode. An exception is logged and leaves ok
// false, so the user is still warned.
void TDlgBreaker::FormClose() {
    if (!FTarvo->ModuleCompatible() || !OrvexManager || !OrvexManager->IsApplicationModeActive()) {
        return;
    }
    bool ok = false;
    try {
        ok = SendMask(0);
    } catch (const std::exception&) {
        LogDroppedException(lcUi(), "DlgBreaker: all cylinders back on");
    }
    // A cylinder left broken keeps the engine running on fewer cylinders: the user must know.
    if (!ok && Common) {
        Common->WarningMessage(::Translate("Unable to turn all cylinders back on.") +
                               QStringLiteral("\r\n\r\n") +
                               ::Translate("Check the connection and open Cylinders breaker again."));
    }
}

void TDlgBreaker::UpdateGUIToHardware() {
    const TUIFlags flags = FController ? FController->UIFlags() : TUIFlags{};
    if (!flags[uiOBD]) {
        // Queued: this may run while the dialog is being shown.
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    const bool offline = OrvexManager && OrvexManager->IsOffLineModeActive();
    // Forcing ECN needs emulator module version 3 or later unless the program is offline; with
    // CommonUi, the disabled box carries the required-version text.
    const bool version = FEmul && FEmul->GetModuleVersion() >= 3;
    if (CommonUi) {
        CommonUi->EnableControls(ChBEmulForceEcn, offline || version, false,
                                 Common ? Common->RequireVer(QStringLiteral("5.1A r3")) : QString());
    } else {
        ChBEmulForceEcn->setEnabled(offline || version);
    }
}

void TDlgBreaker::UpdateCyclicValues() {
    TDlgBreakerBase::UpdateCyclicValues();
    // Shows the last result byte from SendMask in hex after the base dialog's memo update.
    LblLastBreakerResult->setText(Format(QStringLiteral("%.02x"), {FLastBreakerRes}));
}
