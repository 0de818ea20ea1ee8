// The controller's OBD connection actions, form part: detect, connect, disconnect and reconnect,
// the enabling and captions that follow the OBD state, reading and clearing trouble codes, the OSA
// reset and the Auto-Clear templates. Main thread only; every OBD action is sent with the polling
// thread stopped (TTimersSuspended), which is restored also on an exception.

#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QActionGroup>
#include <QElapsedTimer>
#include <QMenu>

namespace {

const QString KCrLf = QStringLiteral("\r\n");
// Two line breaks, leaving an empty line between parts of a message.
const QString KTwoLines = QStringLiteral("\r\n\r\n");

// The user table of the Auto-Clear mechanism holds this many codes.
constexpr int KACEUserTableSize = 20;
// The automatic read of the polling thread gets this long to finish before a clear.
constexpr int KClearWaitMs = 3000;
// Poll step of the wait in ClearOBDErrors; with KClearWaitMs that makes about 15 checks at most.
constexpr int KClearPollMs = 200;

// A named set of trouble codes. Its action asks to add the codes that are still missing to the
// Auto-Clear user table.
struct TAceTemplate {
    const char* Action;
    const char* Name;
    QStringList Codes;
};

const std::vector<TAceTemplate>& AceTemplates() {
    // Built once on the first call and shared by every later one.
    static const std::vector<TAceTemplate> list = {
        {"ActOBDACETemplateRenault",
         "RENAULT / NISSAN / DACIA 1.2/1.6 TCe",
         {"P0003", "P0089", "P0090", "P0191", "P0262", "P0265", "P0268", "P0271"}},
        {"ActOBDACETemplateVagDual", "VAG DUAL (DI+MPI)", {"P2539", "P2541"}},
        {"ActOBDACETemplatePorsche",
         "PORSCHE (Trusted)",
         {"P1021", "P1025", "P1026", "P1094", "P12A1", "P12A2"}},
        {"ActOBDACETemplateJaguar", "JAGUAR", {"P1000", "P1111", "P0191"}},
        {"ActOBDACETemplateOpel2018",
         "OPEL 1.2/1.4/1.5/1.6 GM E88 >=2018",
         {"P02EE", "P02EF", "P02F0", "P02F1", "P30D4", "P10A3", "P10A5", "P10A7", "P10A9", "P10A4", "P10A6",
          "P10A8", "P10AA"}},
    };
    return list;
}

bool Enabled(TBoolByteVariable* Variable) {
    // A missing variable counts as disabled.
    return Variable && Variable->Enabled();
}

}  // namespace

TModuleOBD* TOrvexControllerVcl::ModuleObd() const {
    // Returns whatever FindModule gives; FManager itself is not tested here.
    return FManager->FindModule<TModuleOBD>();
}

bool TOrvexControllerVcl::ObdSlaveListenMode() const {
    TModuleOBD* obd = ModuleObd();
    // True only when the module exists and its slave-listen option is enabled.
    return obd && Enabled(obd->UIState()->FOBDConfig_1_EE_isSlaveListenMode);
}

void TOrvexControllerVcl::InstallObdHandlers() {
    InstallActionHandler("ActOBDConnect", [this](QObject*) { ActOBDConnectExecute(); });
    InstallActionHandler("ActOBDDisconnect", [this](QObject*) { ActOBDDisconnectExecute(); });
    InstallActionHandler("ActOBDDetect", [this](QObject*) { ActOBDDetectExecute(); });
    InstallActionHandler("ActOBDReconnect", [this](QObject*) { ActOBDReconnectExecute(); });
    // Each read or clear action comes in two forms; the NoChangePage one skips showing the trouble
    // codes page.
    InstallActionHandler("ActOBDReadErrors",
                         [this](QObject*) { ReadOBDErrors(Action("ActOBDTroubleCodes"), true); });
    InstallActionHandler("ActOBDReadErrorsNoChangePage",
                         [this](QObject*) { ReadOBDErrors(Action("ActOBDTroubleCodes"), false); });
    InstallActionHandler("ActOBDClearErrors",
                         [this](QObject*) { ClearOBDErrors(Action("ActOBDTroubleCodes"), true); });
    InstallActionHandler("ActOBDClearErrorsNoChangePage",
                         [this](QObject*) { ClearOBDErrors(Action("ActOBDTroubleCodes"), false); });
    // Reading is preferred when allowed; otherwise the trouble codes page is shown; with neither
    // available, a beep.
    InstallActionHandler("ActOBDTroubleCodesWarning", [this](QObject* Sender) {
        TAction* read = Action("ActOBDReadErrors");
        if (read && read->isEnabled() && read->isVisible()) {
            read->Execute();
            return;
        }
        TAction* page = Action("ActOBDTroubleCodes");
        if (page && page->isEnabled() && page->isVisible()) {
            TCommonUi::ExecuteActionOrBeep(page, Sender);
            return;
        }
        Common->WarningBeep(QStringLiteral("ActOBDTroubleCodesWarningExecute"), false);
    });
    InstallActionHandler("ActOsaAdaptReset", [this](QObject*) { ActOsaAdaptResetExecute(); });
    // The option itself is a bound setting; the action only carries its caption.
    InstallActionHandler("ActOsaAdaptEnable", [](QObject*) {});
    InstallActionHandler("ActOBDACEClearCodesAndCounters",
                         [this](QObject*) { ActOBDACEClearCodesAndCountersExecute(); });
    for (const TAceTemplate& t : AceTemplates()) {
        const QString name = QString::fromUtf8(t.Name);
        // The name and the codes are copied into each lambda, so every template action keeps its
        // own set.
        const QStringList codes = t.Codes;
        InstallActionHandler(t.Action,
                             [this, name, codes](QObject*) { SelectPredefinedACESettings(name, codes); });
    }
}

// --- enabling and captions

void TOrvexControllerVcl::UpdateOBDConnectionActions() {
    // Without an OBD module every flag stays false and the protocol stays 0, which disables every
    // action below except ActOBDProtocol, which only needs an unlocked device.
    TModuleOBD* obd = ModuleObd();
    bool busy = false;
    bool disconnected = false;
    bool connected = false;
    bool slaveListen = false;
    int protocol = 0;
    if (obd) {
        TUIStateOBD* ui = obd->UIState();
        connected = ui->OBDSystemConnected(false);
        // Busy covers detecting, connecting and connected alike.
        busy = ui->OBDSystemDetecting() || ui->OBDSystemConnecting() || connected;
        disconnected = ui->OBDSystemDisconnected();
        slaveListen = Enabled(ui->FOBDConfig_1_EE_isSlaveListenMode);
        protocol = ui->FOBDProtocol_EE ? ui->FOBDProtocol_EE->IntValue() : 0;
    }
    const bool unlocked = UIFlags()[uiDeviceUnlocked];
    const auto enable = [this](const char* Name, bool Value) {
        if (TAction* action = Action(Name)) {
            // An action still marked PendingHandler stays disabled whatever its state says.
            action->setEnabled(Value && !action->property("PendingHandler").toBool());
        }
    };
    enable("ActOBDProtocol", !busy && unlocked);
    // Example: disconnected, unlocked and not listening as slave enables Detect. Connect needs a
    // protocol value above 0, Disconnect any busy state, and Reconnect a connection outside
    // slave-listen mode.
    enable("ActOBDDetect", disconnected && unlocked && !slaveListen);
    enable("ActOBDConnect", disconnected && protocol > 0);
    enable("ActOBDDisconnect", busy);
    enable("ActOBDReconnect", connected && !slaveListen);
}

void TOrvexControllerVcl::EnableOBDConnectionActions(const TVariableChange&) {
    UpdateOBDConnectionActions();
}

void TOrvexControllerVcl::OBDProtocolChanged(const TVariableChange& Change) {
    const int value = Change.Variable ? Change.Variable->IntValue() : 0;
    // The protocols' own names are not translated; values outside the list read "Unknown".
    const QString caption =
        value >= 0 && value < 8 ? TDevStateOBD::ProtocolText(value) : ::Translate("Unknown");
    if (TAction* action = Action("ActOBDProtocol")) {
        action->SetCaption(::Translate("Protocol") + QStringLiteral(": ") + caption);
    }
    UpdateOBDConnectionActions();
}

void TOrvexControllerVcl::UpdatePopMnObdProtocol(QMenu* Popup) {
    // The menu is rebuilt on each call. Protocols 1 to 7 form one exclusive checkable group, and
    // the current one is checked; with no module, -1 checks none.
    Popup->clear();
    TModuleOBD* obd = ModuleObd();
    const int current =
        obd && obd->UIState()->FOBDProtocol_EE ? obd->UIState()->FOBDProtocol_EE->IntValue() : -1;
    auto* group = new QActionGroup(Popup);
    for (int protocol = 1; protocol <= 7; ++protocol) {
        QAction* item = Popup->addAction(TDevStateOBD::ProtocolText(protocol));
        item->setCheckable(true);
        item->setActionGroup(group);
        item->setChecked(protocol == current);
        // Each item holds its own protocol number; a choice goes through SelectObdProtocol's
        // checks rather than straight to the variable.
        QObject::connect(item, &QAction::triggered, this, [this, protocol] { SelectObdProtocol(protocol); });
    }
}

QString TOrvexControllerVcl::ObdAutoConnectTypeCaption(int Type) {
    static const char* const captions[] = {"Unknown", "Auto-Connect - disabled", "Auto-Connect - always",
                                           "Auto-Connect - on GAS"};
    // Types 0 to 3 have captions; any other value shows the "Unknown" caption.
    return ::Translate(Type >= 0 && Type < 4 ? captions[Type] : captions[0]);
}

// Lists the enabled features that use OBD data; any entry blocks changing the auto-connect type in
// OBDAutoConnectTypeChanged. If any of the three modules is missing, the list is empty.
QStringList TOrvexControllerVcl::ObdAutoConnectUsers() {
    QStringList users;
    TModuleOBD* obd = ModuleObd();
    TModuleTarvo* tarvo = ModuleTarvo();
    auto* emul = FManager->FindModule<TModuleEmul>();
    if (!obd || !tarvo || !emul) {
        return users;
    }
    TUIStateOBD* o = obd->UIState();
    TUIStateTarvo* t = tarvo->UIState();
    const auto on = [](TVariable* Variable) { return Variable && Variable->IntValue() != 0; };
    if (Enabled(o->FOBDConfig_1_EE_isAdaptationEnabled)) {
        users << ::Translate("OSA Adaptation");
    }
    if (o->FOBDAutoClearErrorsType && o->FOBDAutoClearErrorsType->IntValue() > 0) {
        users << ::Translate("Auto-Clear");
    }
    if (on(t->FOptionTengCorrActive)) {
        users << ::Translate("Teng corr.");
    }
    // A universal correction counts when it uses engine temperature, OBD load or speed; the same
    // test is made per map below.
    if (tarvo->IsUniverCorr1UsingTeng() || tarvo->IsUniverCorr1UsingObdLoad() ||
        tarvo->IsUniverCorr1UsingSpeed()) {
        users << ::Translate("Universal corr.") + QStringLiteral(" 1");
    }
    if (tarvo->IsUniverCorr2UsingTeng() || tarvo->IsUniverCorr2UsingObdLoad() ||
        tarvo->IsUniverCorr2UsingSpeed()) {
        users << ::Translate("Universal corr.") + QStringLiteral(" 2");
    }
    for (TMapCorrs* map : t->FMapCorrs) {
        if (map && (map->IsCorrActiveAndUsingTeng() || map->IsCorrActiveAndUsingObdLoad() ||
                    map->IsCorrActiveAndUsingSpeed())) {
            users << ::Translate(map->FActualValue->VarDesc());
        }
    }
    if (TModuleTarvo::CheckActiveStrategy(t->FConfigAutoRetColdEngRpm)) {
        users << ::Translate("Auto-return");
    }
    if (on(o->FOBDEngineHybrid)) {
        users << ::Translate("..Smart gas valve");
    }
    if (emul->UIState()->IsEzpRefActive()) {
        users << ::Translate("EZPadv - advanced PV and HFP emulation");
    }
    if (emul->UIState()->IsHpObdActive()) {
        users << ::Translate("CWO - high fuel pressure from OBD");
    }
    if (t->FConfigCalcedPcolType && t->FConfigCalcedPcolType->IntValue() == 2) {
        users << ::Translate(".MAP * Load OBD");
    }
    return users;
}

void TOrvexControllerVcl::OBDAutoConnectTypeChanged(const TVariableChange& Change) {
    TAction* action = Action("ActOBDAutoConnect");
    TModuleTarvo* tarvo = ModuleTarvo();
    TModuleOBD* obd = ModuleObd();
    QStringList users;
    {
        // The variables are read under the section lock; it is released before the action and
        // controls are touched.
        TVariable::TSectionLock lock;
        users = ObdAutoConnectUsers();
    }
    const bool unlocked = UIFlags()[uiDeviceUnlocked];
    const bool slave = tarvo && tarvo->IsSlaveEcu();
    // The type may be changed only when no feature uses OBD, the device is unlocked and the
    // controller is not a slave.
    const bool mayChange = users.isEmpty() && unlocked && !slave;
    QString reason;
    if (mayChange) {
        if (action) {
            action->SetHint(::Translate("Automatically connect to OBD after engine start"));
        }
    } else if (!unlocked) {
        reason = ::Translate("Device locked");
    } else if (slave) {
        reason = Common->OptionUnavailableInSlaveEcu();
    } else {
        // Example: users "Auto-Clear" and "Teng corr." give "Auto-Clear, Teng corr. - options
        // enabled" as the hint and as the reason on the control.
        reason = users.join(QStringLiteral(", ")) + QStringLiteral(" - ") +
                 ::Translate(users.size() == 1 ? "option enabled" : "options enabled");
        if (action) {
            action->SetHint(reason);
        }
    }
    const int type = Change.Variable ? Change.Variable->IntValue() : 0;
    QString caption = ObdAutoConnectTypeCaption(type);
    // In slave-listen mode the caption reads "OBD MASTER-SLAVE" for any valid type; an
    // out-of-range type keeps "Unknown".
    if (type >= 0 && type < 4 && obd && Enabled(obd->UIState()->FOBDConfig_1_EE_isSlaveListenMode)) {
        caption = QStringLiteral("OBD MASTER-SLAVE");
    }
    if (action) {
        action->SetCaption(caption);
    }
    // The bound control is enabled or disabled with the reason only when the change comes from a
    // widget.
    if (auto* control = qobject_cast<QWidget*>(Change.Control); control && CommonUi) {
        CommonUi->EnableControls(control, mayChange, false, reason);
    }
    if (action) {
        action->setEnabled(mayChange);
    }
}

void TOrvexControllerVcl::UpdatePopMnObdAutoConnect(QMenu* Popup) {
    Popup->clear();
    TModuleOBD* obd = ModuleObd();
    TByteVariable* variable = obd ? obd->UIState()->FOBDAutoConnectType : nullptr;
    const int current = variable ? variable->IntValue() : -1;
    auto* group = new QActionGroup(Popup);
    // Only types 1 to 3 are offered; type 0 has no item, and a current value outside 1 to 3 checks
    // none.
    for (int type = 1; type <= 3; ++type) {
        QAction* item = Popup->addAction(ObdAutoConnectTypeCaption(type));
        item->setCheckable(true);
        item->setActionGroup(group);
        item->setChecked(type == current);
        QObject::connect(item, &QAction::triggered, this, [this, type] { SelectObdAutoConnect(type); });
    }
}

void TOrvexControllerVcl::SelectObdAutoConnect(int Type) {
    TModuleOBD* obd = ModuleObd();
    if (!obd || !obd->UIState()->FOBDAutoConnectType) {
        return;
    }
    // The write happens under the section lock; with no module or variable nothing is written.
    TVariable::TSectionLock lock;
    obd->UIState()->FOBDAutoConnectType->SetIntValue(Type);
}

bool TOrvexControllerVcl::OBDAskQuestionBeforeChangingProtocol() {
    TModuleOBD* obd = ModuleObd();
    // No question is needed unless connecting only to the selected controller is enabled; then the
    // answer decides.
    if (!obd || !Enabled(obd->UIState()->FOBDConnectToSelectedEcu)) {
        return true;
    }
    return Common->YesNoQuestion(::Translate("Detected") + QStringLiteral(": \"") +
                                 ::Translate("Connect only to selected OBD controller") +
                                 QStringLiteral("\". ") + KCrLf +
                                 ::Translate("Continuation will result in disabling this feature.") +
                                 KTwoLines + ::Translate("Continue?"));
}

void TOrvexControllerVcl::SelectObdProtocol(int Protocol) {
    TModuleOBD* obd = ModuleObd();
    if (!obd || !obd->UIState()->FOBDProtocol_EE) {
        Common->WarningBeep(QStringLiteral("SelectObdProtocol"), false);
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    // Slave listen and master broadcast allow only CAN protocols; any other protocol is refused
    // with a message.
    if ((Enabled(ui->FOBDConfig_1_EE_isSlaveListenMode) || Enabled(ui->FOBDConfig_1_EE_isMasterBroadcast)) &&
        !TDevStateOBD::IsCANprotocol(static_cast<std::uint8_t>(Protocol))) {
        Common->WarningMessage(::Translate("Protocol") + QStringLiteral(": ") +
                               TDevStateOBD::ProtocolText(Protocol) + KTwoLines +
                               Common->UnavailableInObdMasterSlaveString());
        return;
    }
    // Choosing the protocol already set changes nothing and asks nothing.
    if (ui->FOBDProtocol_EE->IntValue() == Protocol) {
        return;
    }
    if (OBDAskQuestionBeforeChangingProtocol()) {
        TVariable::TSectionLock lock;
        ui->FOBDProtocol_EE->SetIntValue(Protocol);
    } else {
        Common->WarningBeep(QStringLiteral("SelectObdProtocol"), false);
    }
}

// --- the connection

void TOrvexControllerVcl::ActOBDConnectExecute() {
    TModuleOBD* obd = ModuleObd();
    TByteVariable* protocol = obd ? obd->UIState()->FOBDProtocol_EE : nullptr;
    // Needs a compatible module, a disconnected link and a protocol value above 0; otherwise a
    // beep.
    if (!obd || !obd->ModuleCompatible() || !obd->UIState()->OBDSystemDisconnected() || !protocol ||
        protocol->IntValue() <= 0) {
        Common->WarningBeep(QStringLiteral("ActOBDConnectExecute"), false);
        return;
    }
    if (FAskForOBDConnection) {
        // The one-time question flag is cleared before asking, so a refused question is not asked
        // again, and the write below has already gone out.
        FAskForOBDConnection = false;
        // Setting it away and back queues its write again: the controller gets the detected
        // protocol before it is asked to connect with it.
        {
            TVariable::TSectionLock lock;
            const int value = protocol->IntValue();
            protocol->SetIntValue(0);
            protocol->SetIntValue(value);
        }
        FManager->WritePendingSettings();
        if (!Common->YesNoQuestion(Format(QStringLiteral("%s: %s\r\n\r\n%s"),
                                          {::Translate("Detected OBD protocol"), protocol->Formatted(),
                                           ::Translate("Connect to the OBD?")}))) {
            return;
        }
    }
    // The polling thread stays stopped until the end of the scope, which covers the Execute call.
    TTimersSuspended suspended(this, QStringLiteral("ActOBDConnectExecute"));
    obd->FDoAction->Execute(doACT_OBD_CONNECT);
}

void TOrvexControllerVcl::ActOBDDisconnectExecute() {
    TModuleOBD* obd = ModuleObd();
    TUIStateOBD* ui = obd ? obd->UIState() : nullptr;
    // ui is null only when obd is, and the test of obd short-circuits before ui is used.
    if (!obd || !obd->ModuleCompatible() ||
        !(ui->OBDSystemConnecting() || ui->OBDSystemConnected(false) || ui->OBDSystemDetecting())) {
        Common->WarningBeep(QStringLiteral("ActOBDDisconnectExecute /1"), false);
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActOBDDisconnectExecute"));
    // Detecting cancels the detection; connecting or connected disconnects. The states are read
    // again here, so a link that changed since the first test gets a beep.
    if (ui->OBDSystemDetecting()) {
        obd->FDoAction->Execute(doACT_OBD_CANCEL_DETECT_PROTOCOL);
    } else if (ui->OBDSystemConnecting() || ui->OBDSystemConnected(false)) {
        obd->FDoAction->Execute(doACT_OBD_DISCONNECT);
    } else {
        Common->WarningBeep(QStringLiteral("ActOBDDisconnectExecute /2"), false);
    }
}

void TOrvexControllerVcl::ActOBDDetectExecute() {
    TModuleOBD* obd = ModuleObd();
    if (!obd || !obd->ModuleCompatible() || !obd->UIState()->OBDSystemDisconnected()) {
        Common->WarningBeep(QStringLiteral("ActOBDDetectExecute"), false);
        return;
    }
    // Slave-listen mode gets a message rather than a beep, since detection is refused for a reason
    // the user can act on.
    if (ObdSlaveListenMode()) {
        Common->WarningMessage(Common->UnavailableInObdSlaveListenModeString());
        return;
    }
    if (!OBDAskQuestionBeforeChangingProtocol()) {
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActOBDDetectExecute"));
    obd->FDoAction->Execute(doACT_OBD_DETECT_PROTOCOL);
}

void TOrvexControllerVcl::ActOBDReconnectExecute() {
    ActOBDDisconnectExecute();
    // The OBD state connects again (silently) once the link reports itself disconnected.
    if (TModuleOBD* obd = ModuleObd()) {
        // Set whenever the module exists, after ActOBDDisconnectExecute returns, whatever that
        // call did.
        obd->UIState()->FOBDReconnect.store(true);
    }
}

// --- trouble codes

void TOrvexControllerVcl::ShowObdTroubleCodesPage(QAction* ActOBDTroubleCodes) {
    // A TAction runs through Execute, any other action through trigger, and a null action does
    // nothing.
    if (auto* action = dynamic_cast<TAction*>(ActOBDTroubleCodes)) {
        action->Execute();
    } else if (ActOBDTroubleCodes) {
        ActOBDTroubleCodes->trigger();
    }
}

void TOrvexControllerVcl::ReadOBDErrors(QAction* ActOBDTroubleCodes, bool bChangePage) {
    TModuleOBD* obd = ModuleObd();
    if (!obd || !obd->UIState()->OBDSystemConnected(true)) {
        Common->WarningBeep(QStringLiteral("ReadOBDErrors /1"), false);
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    // A read still in progress gets a beep rather than a second start.
    if (ui->FInternalReadErrorsStarted.load()) {
        Common->WarningBeep(QStringLiteral("ReadOBDErrors /3"), false);
        return;
    }
    if (ObdSlaveListenMode()) {
        Common->ErrorMessage(Common->UnavailableInObdSlaveListenModeString() + KTwoLines +
                             Common->ClearAndReadObdOnlyInMasterGasEcuString());
        return;
    }
    if (bChangePage) {
        // The page is shown before the read starts, so it is already open when the codes arrive.
        ShowObdTroubleCodesPage(ActOBDTroubleCodes);
    }
    TTimersSuspended suspended(this, QStringLiteral("ReadOBDErrors"));
    const bool started = obd->StartReadingOrClearingErrors(doACT_OBD_READ_ALL_ERRORS);
    // The three flags are reset first and then set again only on a successful start. After a
    // refused start all three read false.
    ui->FMemOBDClearRequired.store(false);
    ui->FInternalReadErrorsFinished.store(false);
    ui->FInternalReadErrorsStarted.store(false);
    if (started) {
        ui->FMemOBDClearRequired.store(true);
        ui->FInternalReadErrorsStarted.store(true);
    } else {
        Common->WarningBeep(QStringLiteral("ReadOBDErrors /2"), false);
    }
}

void TOrvexControllerVcl::ClearOBDErrors(QAction* ActOBDTroubleCodes, bool bChangePage) {
    TModuleOBD* obd = ModuleObd();
    if (!obd || !obd->UIState()->OBDSystemConnected(true)) {
        Common->WarningBeep(QStringLiteral("ClearOBDErrors /1"), false);
        return;
    }
    if (ObdSlaveListenMode()) {
        Common->ErrorMessage(Common->UnavailableInObdSlaveListenModeString() + KTwoLines +
                             Common->ClearAndReadObdOnlyInMasterGasEcuString());
        return;
    }
    if (!Common->YesNoQuestion(::Translate("Clear OBD trouble codes and freeze frame?"))) {
        return;
    }
    // The wait happens only when the polling thread reads codes on its own.
    if (FManager->GetThreadOptions().Contains(optOBDAutoReadErrors)) {
        // Lets an automatic read of the polling thread finish first; bounded, the link may be gone.
        QElapsedTimer waited;
        waited.start();
        // Waits for obdconn_HIDDEN, checking every 200 ms for at most 3000 ms, and gives up with a
        // beep after that.
        while (obd->UIState()->OBDSystemConnectionStatus() != obdconn_HIDDEN) {
            if (waited.elapsed() >= KClearWaitMs) {
                Common->WarningBeep(QStringLiteral("ClearOBDErrors /2"), false);
                return;
            }
            Common->Sleep(KClearPollMs, 10, true);
            // The module is fetched again after each sleep, and its loss ends the clear with a
            // beep.
            obd = ModuleObd();
            if (!obd) {
                Common->WarningBeep(QStringLiteral("ClearOBDErrors /1"), false);
                return;
            }
        }
    }
    // The connection is tested again, since it may have dropped during the wait.
    if (!obd->UIState()->OBDSystemConnected(true)) {
        Common->WarningBeep(QStringLiteral("ClearOBDErrors /1"), false);
        return;
    }
    if (bChangePage) {
        ShowObdTroubleCodesPage(ActOBDTroubleCodes);
    }
    TUIStateOBD* ui = obd->UIState();
    TTimersSuspended suspended(this, QStringLiteral("ClearOBDErrors"));
    const bool started = obd->StartReadingOrClearingErrors(doACT_OBD_CLEAR_ERRORS);
    ui->FMemOBDClearRequired.store(false);
    // The same reset and set order as in ReadOBDErrors, with the clear flags instead of the read
    // flags.
    ui->FInternalClearErrorsFinished.store(false);
    ui->FInternalClearErrorsStarted.store(false);
    if (started) {
        ui->FMemOBDClearRequired.store(true);
        ui->FInternalClearErrorsStarted.store(true);
    } else {
        Common->WarningBeep(QStringLiteral("ClearOBDErrors /3"), false);
    }
}

// --- OSA and Auto-Clear

void TOrvexControllerVcl::ActOsaAdaptResetExecute() {
    TModuleOBD* obd = ModuleObd();
    // A write to the controller: the lock holds as for every other write.
    if (!obd || !FLogic->AuthorizedAction() || !obd->ModuleCompatible()) {
        Common->WarningBeep(QStringLiteral("ActOsaAdaptResetExecute"), false);
        return;
    }
    if (!Common->YesNoQuestion(::Translate("Reset OSA adaptation?"))) {
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActOsaAdaptResetExecute"));
    obd->FDoAction->Execute(doACT_OBD_clearOsaTables);
}

void TOrvexControllerVcl::ActOBDACEClearCodesAndCountersExecute() {
    TModuleOBD* obd = ModuleObd();
    if (!obd || !FLogic->AuthorizedAction() || !obd->ModuleCompatible()) {
        Common->WarningBeep(QStringLiteral("ActOBDACEClearCodesAndCountersExecute"), false);
        return;
    }
    if (!Common->YesNoQuestion(::Translate("Clear saved OBD trouble codes and all counters?"))) {
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActOBDACEClearCodesAndCountersExecute"));
    obd->FDoAction->Execute(doACT_OBD_ACE_ClearCodesAndCounters);
}

// Compares the template codes with those already in the user table and reports which will be added
// and which are there. After a yes, it writes the new ones if they all fit, or names the shortfall
// without writing any.
void TOrvexControllerVcl::SelectPredefinedACESettings(const QString& AName, const QStringList& Codes) {
    TModuleOBD* obd = ModuleObd();
    if (!obd) {
        Common->WarningBeep(QStringLiteral("SelectPredefinedACESettings"), false);
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    QList<std::uint16_t> present;
    // Entries 1 to 20 are read; missing entries are skipped.
    for (int i = 1; i <= KACEUserTableSize; ++i) {
        if (ui->FOBDACEUserTable[i]) {
            present << static_cast<std::uint16_t>(ui->FOBDACEUserTable[i]->IntValue());
        }
    }
    QList<std::uint16_t> added;
    QStringList addedTexts;
    QStringList presentTexts;
    for (const QString& code : Codes) {
        // Codes are compared by their encoded value, and each one is shown with its explanation.
        const std::uint16_t value = TCommon::EncodeOBDTroubleCodes(code);
        const QString text = Common->ExplainOBDErrorCode(code, true);
        if (present.contains(value)) {
            presentTexts << text;
        } else {
            added << value;
            addedTexts << text;
        }
    }
    // When every code is already present, only an information message is shown; nothing is asked
    // or written.
    if (added.isEmpty()) {
        Common->InformationMessage(
            AName + KTwoLines +
            ::Translate("All trouble codes from this group are already present in OBD Auto-Clear."));
        return;
    }
    QString question = AName + KTwoLines +
                       ::Translate("The following trouble codes will be added to OBD Auto-Clear mechanism") +
                       QStringLiteral(":") + KCrLf;
    for (const QString& text : addedTexts) {
        question += KCrLf + text;
    }
    if (!presentTexts.isEmpty()) {
        question +=
            KTwoLines +
            ::Translate("The following trouble codes from this group are already present in OBD Auto-Clear") +
            QStringLiteral(":") + KCrLf;
        for (const QString& text : presentTexts) {
            question += KCrLf + text;
        }
    }
    question += KTwoLines + ::Translate("Continue?");
    if (!Common->YesNoQuestion(question)) {
        return;
    }
    const int count = obd->GetACECodesCount();
    // Example: 15 codes plus 4 new ones make 19, which fits into 20. With 18 codes plus 4, the
    // message reports 2 missing slots and writes nothing.
    if (count + added.size() <= KACEUserTableSize) {
        // Into the empty entries in template order: for a packed table these are count + 1 ...;
        // an entry left empty between codes is filled rather than a code behind it overwritten.
        TVariable::TSectionLock lock;
        // next is not reset between codes, so each code goes into the first empty entry after the
        // previous one.
        std::size_t next = 1;
        for (std::uint16_t value : added) {
            while (ui->FOBDACEUserTable[next]->IntValue() != 0) {
                ++next;
            }
            ui->FOBDACEUserTable[next]->SetIntValue(value);
        }
        return;
    }
    // Formats one labelled count, such as the translated label followed by " = [20]".
    const auto line = [](const char* Label, int Value) {
        return Format(QStringLiteral("%s = [%d]"), {::Translate(Label), Value});
    };
    Common->ErrorMessage(
        ::Translate("Not enough space in OBD Auto-Clear to add all trouble codes from this group") +
        QStringLiteral(".") + KTwoLines + line("Maximum allowed number of codes", KACEUserTableSize) + KCrLf +
        line("Already added number of other codes", count) + KCrLf +
        line("Number of new codes to add", static_cast<int>(added.size())) + KCrLf +
        line("Missing number of free slots", count + static_cast<int>(added.size()) - KACEUserTableSize) +
        KTwoLines + ::Translate("No new error codes have been added to the OBD Auto-Clear mechanism."));
}
