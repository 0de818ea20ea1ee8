/*
 * Builds the OBD trouble-codes page and keeps it in step with the OBD module's UI state. The
 * controls are placed at fixed designed coordinates, and then BindControls ties them to the
 * module's variables through the Binder. Three panels (code count, freeze-frame presence and
 * check-engine) use their own handlers, which also run when FOBDactionMain changes.
 * UpdateCyclicValues copies the module's two texts into the memos only when they differ. UpdateUI
 * clears the finished flags and refreshes the four status variables when the page becomes active,
 * and SetThreadOptions adds or removes optOBDAutoReadErrors according to the "Auto" box.
 */
#include "Win.PageObdTroubleCodes.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Win.ObdPageParts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

using namespace ObdPageParts;

namespace {

// Passed as the category of every binding this page registers.
const QString KCategory = QStringLiteral("PageObdTroubleCodes");
// Shown in place of a value while OBD is not connected; the four status labels also start with it.
const QString KNoValue = QStringLiteral("-----");

// Keeps the shown index in the label's dynamic property "ImageIndex" and reloads the pixmap only
// when the index changes or no pixmap is set yet. On the first call the property is missing, so
// toInt() gives 0; with index 0 the null pixmap still forces the load.
void ShowCheckEngineImage(QLabel* Image, int ImageIndex) {
    if (Image->property("ImageIndex").toInt() != ImageIndex || Image->pixmap().isNull()) {
        Image->setProperty("ImageIndex", ImageIndex);
        Image->setPixmap(CheckEnginePicture(ImageIndex));
    }
}

}  // namespace

// Builds every control in the designed 796x402 layout, then stretches the page to the client area.
// BindControls runs last because it needs every control created here, including the status panel
// it looks up by name.
TPageObdTroubleCodes::TPageObdTroubleCodes(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageObdTroubleCodes"));
    setWindowTitle(QStringLiteral("PageObdTroubleCodes"));
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    // Designed size; SetAlign below stretches the page, and the child coordinates are relative to
    // this size.
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    Label(page, "LblOBDTrouble", QStringLiteral("Recorded / Pending trouble codes"), 8, 8, 380, 18);
    MemOBDTroubles = new QPlainTextEdit(page);
    MemOBDTroubles->setObjectName(QStringLiteral("MemOBDTroubles"));
    MemOBDTroubles->setGeometry(8, 28, 380, 200);
    MemOBDTroubles->setReadOnly(true);
    Label(page, "LblOBDFreeze", QStringLiteral("Freeze frame"), 396, 8, 392, 18);
    MemOBDFreeze = new QPlainTextEdit(page);
    MemOBDFreeze->setObjectName(QStringLiteral("MemOBDFreeze"));
    MemOBDFreeze->setGeometry(396, 28, 392, 200);
    MemOBDFreeze->setReadOnly(true);

    auto* info = new TAdvGroupBox(page);
    info->setObjectName(QStringLiteral("GrBOBDInfo"));
    info->setGeometry(8, 236, 250, 92);
    Label(info, "LblOBDTroubleInfo", QStringLiteral("Recorded trouble codes:"), 8, 24, 172, 20);
    PnlOBDTroubleNum = ValuePanel(info, "PnlOBDTroubleNum", QStringLiteral("0"), 182, 22, 60, 24);
    Label(info, "LblOBDFreezeInfo", QStringLiteral("Freeze frame:"), 8, 56, 172, 20);
    PnlOBDFreezeInfo = ValuePanel(info, "PnlOBDFreezeInfo", QStringLiteral("NONE"), 162, 54, 80, 24);

    auto* check = new TAdvGroupBox(page);
    check->setObjectName(QStringLiteral("GrBOBDCheck"));
    check->setGeometry(266, 236, 250, 92);
    Label(check, "LblOBDCheck1", QStringLiteral("Check engine"), 10, 18, 120, 20);
    auto* black = new QWidget(check);
    black->setObjectName(QStringLiteral("PnlOBDCheckEngineBlack"));
    black->setGeometry(10, 42, 40, 40);
    // The lamp image sits 2 pixels inside its 40x40 frame and starts with image 0, which
    // CheckEngineChanged also uses for the unlit lamp.
    SelImgOBDCheckEngine = Label(black, "SelImgOBDCheckEngine", QString(), 2, 2, 36, 36);
    ShowCheckEngineImage(SelImgOBDCheckEngine, 0);
    PnlOBDCheckEngine = new QWidget(check);
    PnlOBDCheckEngine->setObjectName(QStringLiteral("PnlOBDCheckEngine"));
    PnlOBDCheckEngine->setGeometry(56, 38, 190, 50);
    Label(PnlOBDCheckEngine, "LblOBDCheck2", QStringLiteral("from"), 0, 4, 34, 20);
    PnlOBDCheckEngineDistance =
        ValuePanel(PnlOBDCheckEngine, "PnlOBDCheckEngineDistance", QStringLiteral("0"), 36, 2, 70, 24);
    Label(PnlOBDCheckEngine, "LblOBDCheckUnit", QStringLiteral("[km]"), 110, 4, 40, 20);
    ChBOBDCheckEngineDistance = CheckBox(PnlOBDCheckEngine, "ChBOBDCheckEngineDistance",
                                         QStringLiteral("Read from OBD"), 0, 28, 186, 20);
    // Stays hidden until CheckEngineChanged finds the lamp lit and the distance PID active.
    PnlOBDCheckEngine->hide();

    auto* status = new TAdvGroupBox(page);
    status->setObjectName(QStringLiteral("GrBOBDStatus"));
    status->setGeometry(524, 236, 264, 120);
    const struct {
        const char* Title;
        const char* Name;
        QLabel** Field;
    } rows[] = {{"Trouble codes", "LblOBDStatusTrouble", &LblOBDStatusTrouble},
                {"Pending codes", "LblOBDStatusPending", &LblOBDStatusPending},
                {"Freeze frame", "LblOBDStatusFreeze", &LblOBDStatusFreeze},
                {"Clear errors", "LblOBDStatusClear", &LblOBDStatusClear}};
    // Each status row adds a title and a value label 24 pixels apart, so the four rows sit at tops
    // 18, 42, 66 and 90.
    int top = 18;
    for (const auto& row : rows) {
        // Title labels are unnamed and not kept; only the value labels are stored in the fields
        // that the table points to.
        Label(status, "", QString::fromLatin1(row.Title), 10, top, 124, 20);
        *row.Field = Label(status, row.Name, KNoValue, 140, top, 118, 20);
        top += 24;
    }

    BtBOBDReadErrors = new TAdvGlowButton(page);
    BtBOBDReadErrors->setObjectName(QStringLiteral("BtBOBDReadErrors"));
    BtBOBDReadErrors->setGeometry(8, 340, 120, 32);
    BtBOBDClearErrors = new TAdvGlowButton(page);
    BtBOBDClearErrors->setObjectName(QStringLiteral("BtBOBDClearErrors"));
    BtBOBDClearErrors->setGeometry(136, 340, 120, 32);
    ChBAutoReadErrors = CheckBox(page, "ChBAutoReadErrors", QStringLiteral("Auto"), 266, 344, 100, 24);
    ChBAutoReadErrors->setToolTip(QStringLiteral("Automatically read OBD trouble codes and freeze frame"));
    ChBAutoReadErrors->setChecked(false);
    // QCheckBox::clicked fires only on a user click, not on setChecked, so the programmatic
    // uncheck in ChBAutoReadErrorsClick does not call the handler again.
    connect(ChBAutoReadErrors, &QCheckBox::clicked, this, [this] { ChBAutoReadErrorsClick(); });

    CreateStatusPanel(page, 200, 80, 396, 120);
    SetAlign(page, alClient);
    BindControls();
}

// FPnlPage is a QPointer and becomes null if the page widget is already destroyed; only then is
// unbinding skipped.
TPageObdTroubleCodes::~TPageObdTroubleCodes() {
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

// Null when there is no manager or it holds no OBD module; BindControls, the Auto click and the
// cyclic and UI updates check for this.
TModuleOBD* TPageObdTroubleCodes::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
}

// Binds nothing at all if the Binder, BindingUtils or the OBD module is missing, so the page then
// shows only its initial texts.
void TPageObdTroubleCodes::BindControls() {
    TModuleOBD* obd = Module();
    if (!Binder || !BindingUtils || !obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    // Turns a member-function pointer into a change callback that captures this page.
    const auto handler = [this](void (TPageObdTroubleCodes::*Method)(const TVariableChange&)) {
        return [this, Method](const TVariableChange& Change) { (this->*Method)(Change); };
    };
    // The connection decides these three as much as their own variables do.
    const struct {
        TVariable* Variable;
        QWidget* Control;
        void (TPageObdTroubleCodes::*Method)(const TVariableChange&);
    } custom[] = {
        {ui->FOBDnumberOfTroubleCodes, PnlOBDTroubleNum, &TPageObdTroubleCodes::TroubleNumChanged},
        {ui->FOBDFlagVariable[obdflg_isFreezeFrame], PnlOBDFreezeInfo,
         &TPageObdTroubleCodes::FreezeInfoChanged},
        {ui->FOBDFlagVariable[obdflg_isCheckEngine], PnlOBDCheckEngine,
         &TPageObdTroubleCodes::CheckEngineChanged},
    };
    // Each of the three is bound twice with the same handler, once to its own variable and once to
    // FOBDactionMain, so a change of either reruns it.
    for (const auto& c : custom) {
        Binder->BindReadOnly(c.Variable, c.Control, handler(c.Method), KCategory);
        Binder->BindReadOnly(ui->FOBDactionMain, c.Control, handler(c.Method), KCategory);
    }
    // Read-only and formatted: the distance shows the variable's formatted text as the panel
    // caption.
    Binder->Bind(ui->FOBDDistanceTraveledWithMILon, PnlOBDCheckEngineDistance, QStringLiteral("Caption"),
                 {boReadOnly, boFormatted}, QString(), KCategory);
    const std::pair<TVariable*, QLabel*> states[] = {
        {ui->FOBDstateReadTroubleCodes, LblOBDStatusTrouble},
        {ui->FOBDstateReadPendingTroubleCodes, LblOBDStatusPending},
        {ui->FOBDstateReadFreezeFrame, LblOBDStatusFreeze},
        {ui->FOBDstateClearErrors, LblOBDStatusClear}};
    for (const auto& [variable, label] : states) {
        Binder->Bind(variable, label, QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(),
                     KCategory);
    }
    // The only writable binding on the page: the box edits the distance variable's FAllowsBit and
    // is committed on "OnClick".
    Binder->Bind(ui->FOBDDistanceTraveledWithMILon->FAllowsBit, ChBOBDCheckEngineDistance,
                 QStringLiteral("Checked"), {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory);
    BindingUtils->BindObdConnectionStatusPanelControls(
        FPnlPage->findChild<TAdvSmoothPanel*>(QStringLiteral("AdvPanelOBDStatus")));
}

// Does nothing without the controller. The buttons get the controller's named actions and have no
// click handlers of their own.
void TPageObdTroubleCodes::InitDependencies() {
    if (!OrvexControllerVcl) {
        return;
    }
    BtBOBDReadErrors->SetAction(OrvexControllerVcl->Action("ActOBDReadErrors"));
    BtBOBDClearErrors->SetAction(OrvexControllerVcl->Action("ActOBDClearErrors"));
}

// Reached only through bindings made in BindControls, which exist only when the module was found,
// so Module() is not checked here.
void TPageObdTroubleCodes::TroubleNumChanged(const TVariableChange&) {
    TModuleOBD* obd = Module();
    TUIStateOBD* ui = obd->UIState();
    // Unlike FreezeInfoChanged, this passes false to OBDSystemConnected.
    PnlOBDTroubleNum->setText(ui->OBDSystemConnected(false) ? ui->FOBDnumberOfTroubleCodes->Formatted()
                                                            : KNoValue);
}

// Shows translated "PRESENT" or "NONE" from the freeze-frame flag, or KNoValue when
// OBDSystemConnected(true) fails.
void TPageObdTroubleCodes::FreezeInfoChanged(const TVariableChange&) {
    TUIStateOBD* ui = Module()->UIState();
    if (!ui->OBDSystemConnected(true)) {
        PnlOBDFreezeInfo->setText(KNoValue);
    } else {
        PnlOBDFreezeInfo->setText(ui->FOBDFlagVariable[obdflg_isFreezeFrame]->Enabled()
                                      ? ::Translate("PRESENT")
                                      : ::Translate("NONE"));
    }
}

void TPageObdTroubleCodes::CheckEngineChanged(const TVariableChange&) {
    TUIStateOBD* ui = Module()->UIState();
    // The lamp counts as lit only when OBD is connected and the check-engine flag is set;
    // otherwise image 0 shows and the distance panel hides.
    const bool lit = ui->OBDSystemConnected(false) && ui->FOBDFlagVariable[obdflg_isCheckEngine]->Enabled();
    ShowCheckEngineImage(SelImgOBDCheckEngine, lit ? 1 : 0);
    // The distance panel needs the lamp lit and the PID that reads distance with the lamp on to be
    // active.
    PnlOBDCheckEngine->setVisible(lit && ui->IsOBDPidActive(obdpid_readDistanceTraveledWithMILon));
}

// Refuses "Auto" only when the box was checked, both modules exist, Tarvo reports a slave ECU and
// slave listen mode is enabled. It then unchecks the box and shows the two messages separated by a
// blank line. In every other case, including unchecking, SetThreadOptions(true) adds or removes
// the option from the box's state.
void TPageObdTroubleCodes::ChBAutoReadErrorsClick() {
    TModuleOBD* obd = Module();
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (ChBAutoReadErrors->isChecked() && obd && tarvo && tarvo->IsSlaveEcu() &&
        obd->UIState()->FOBDConfig_1_EE_isSlaveListenMode->Enabled()) {
        TCommonUi::SafeSetChecked(ChBAutoReadErrors, false);
        Common->ErrorMessage(Common->UnavailableInObdSlaveListenModeString() + QStringLiteral("\r\n\r\n") +
                             Common->ClearAndReadObdOnlyInMasterGasEcuString());
        return;
    }
    SetThreadOptions(true);
}

// The first set passed to ChangeThreadOptions is added and the second is removed. For example,
// when the page is hidden the option is removed even with "Auto" checked; because the box keeps
// its state, showing the page again with "Auto" still checked adds it back.
void TPageObdTroubleCodes::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    TThreadOptions option;
    option.Include(optOBDAutoReadErrors);
    if (ViewActive && ChBAutoReadErrors->isChecked()) {
        OrvexManager->ChangeThreadOptions(option, {});
    } else {
        OrvexManager->ChangeThreadOptions({}, option);
    }
}

// Only marks the module's memos for rebuilding; the new texts reach the memos through
// UpdateCyclicValues once they differ from the copies.
void TPageObdTroubleCodes::RetranslateUI() {
    if (TModuleOBD* obd = Module()) {
        obd->SetRefreshMemosRequired();
    }
}

void TPageObdTroubleCodes::UpdateCyclicValues() {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    // Copied only when the module made a new text: a memo is not rewritten (and scrolled back) on
    // every tick.
    const QString troubles = obd->OBDTroubleCodesText();
    // At the start the copy is empty, so the first non-empty text is always copied.
    if (troubles != FTroublesCopied) {
        FTroublesCopied = troubles;
        MemOBDTroubles->setPlainText(troubles);
    }
    const QString freeze = obd->OBDFreezeFrameText();
    if (freeze != FFreezeCopied) {
        FFreezeCopied = freeze;
        MemOBDFreeze->setPlainText(freeze);
    }
}

// becameActive is true only on a change from inactive to active. For calls true, true, false,
// true, the reset runs on the first and fourth call. FShownActive is updated even when the module
// is missing.
void TPageObdTroubleCodes::UpdateUI(bool ViewActive) {
    // The controller's ticks repeat UpdateUI(true) for the shown page: only the change counts.
    const bool becameActive = ViewActive && !FShownActive;
    FShownActive = ViewActive;
    TModuleOBD* obd = Module();
    if (!becameActive || !obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    // Both flags are cleared before the refresh below, so the refreshed texts no longer reflect
    // the previous reading or clearing.
    ui->FInternalClearErrorsFinished.store(false);
    ui->FInternalReadErrorsFinished.store(false);
    // The status texts are made from these flags: made again now, they read "-----".
    TVariable::TSectionLock lock;
    for (TVariable* state : {static_cast<TVariable*>(ui->FOBDstateReadTroubleCodes),
                             static_cast<TVariable*>(ui->FOBDstateReadPendingTroubleCodes),
                             static_cast<TVariable*>(ui->FOBDstateReadFreezeFrame),
                             static_cast<TVariable*>(ui->FOBDstateClearErrors)}) {
        state->Refresh(true);
    }
}

// Only the page background follows the colour scheme; the child controls have no colours of their
// own.
void TPageObdTroubleCodes::UpdateControlColors() {
    ApplyPageColor(FPnlPage);
}
