// The controller's device actions, form part: the gas model, the map and MOSA clearings, the
// standard linear corrections, the diagnostic errors and the controller's lock. Each checks first
// whether it may run, asks where data would be lost, stops both timers while it talks to the
// controller and publishes the change for the pages. Main thread only.
//
// The lock's PIN lives only in the input box and in this call: it is never stored, logged or
// shown, and the communication trace masks the frame that carries it.

#include "App.ApplicationTypes.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QApplication>
#include <QScopeGuard>
#include <functional>
#include <initializer_list>

namespace {

// Line breaks for the message texts: one ends a line, two leave an empty line between a title and
// its body.
const QString KCrLf = QStringLiteral("\r\n");
const QString KTwoLines = QStringLiteral("\r\n\r\n");

// Reads the flag under the section lock, and a null variable reads as false, so an absent variable
// counts as off; any nonzero value counts as on.
bool Flag(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable && Variable->IntValue() != 0;
}

// Writes 1 or 0 under the section lock; unlike Flag it has no null check, so the caller must pass
// a variable that exists.
void SetFlag(TVariable* Variable, bool Value) {
    TVariable::TSectionLock lock;
    Variable->SetIntValue(Value ? 1 : 0);
}

// Prefixes the translated text with its step number: OperationFailed(2, "Operation failed, please
// try again") gives "(Err. 2) " followed by the translation, which tells which step of an action
// went wrong.
QString OperationFailed(int Number, const char* Text) {
    return QStringLiteral("(Err. %1) ").arg(Number) + ::Translate(Text);
}

// One standard linear correction and its action.
struct TStandardCorrection {
    // The action name that the handler is installed under.
    const char* Action;
    // Called with the Tarvo module when the action runs; it only changes that module's state.
    std::function<void(TModuleTarvo*)> Apply;
};

}  // namespace

// Binds each action name to its handler. Every handler ignores its sender argument and captures
// this.
void TOrvexControllerVcl::InstallDeviceHandlers() {
    InstallActionHandler("ActSetModel", [this](QObject*) { ActSetModelExecute(); });
    InstallActionHandler("ActModelStandard", [this](QObject*) { ActModelStandardExecute(); });
    InstallActionHandler("ActModelRead", [this](QObject*) { ActModelReadExecute(); });
    InstallActionHandler("ActModelWrite", [this](QObject*) { ActModelWriteExecute(); });
    // The model page's Esc and Enter: only while the model is not saved automatically.
    const auto hiddenModelKey = [this](const char* Caller, void (TOrvexControllerVcl::*Run)()) {
        // When the auto-save preference action exists and is checked, the key only beeps with the
        // caller's name; otherwise the given member runs through the pointer, so the hidden keys
        // do exactly what the visible read and write actions do.
        return [this, Caller, Run](QObject*) {
            TAction* autoSave = Action("ActPreferenceModelAutoSave");
            if (autoSave && autoSave->isChecked()) {
                Common->WarningBeep(QLatin1String(Caller), false);
                return;
            }
            (this->*Run)();
        };
    };
    InstallActionHandler(
        "ActHiddenModelManualRead",
        hiddenModelKey("ActHiddenModelManualReadExecute", &TOrvexControllerVcl::ActModelReadExecute));
    InstallActionHandler(
        "ActHiddenModelManualWrite",
        hiddenModelKey("ActHiddenModelManualWriteExecute", &TOrvexControllerVcl::ActModelWriteExecute));
    InstallActionHandler("ActClearMapPetrol", [this](QObject*) { ActClearMapPetrolExecute(); });
    InstallActionHandler("ActClearMapGas", [this](QObject*) { ActClearMapGasExecute(); });
    InstallActionHandler("ActClearMosaCorrections", [this](QObject*) { ActClearMosaCorrectionsExecute(); });
    InstallActionHandler("ActClearMosaMaps", [this](QObject*) { ActClearMosaMapsExecute(); });
    InstallActionHandler("ActAbortAutoVerify", [this](QObject*) { ActAbortAutoVerifyExecute(); });
    InstallActionHandler("ActDiagnosticReadErrors", [this](QObject*) { ActDiagnosticReadErrorsExecute(); });
    InstallActionHandler("ActDiagnosticClearErrors", [this](QObject*) { ActDiagnosticClearErrorsExecute(); });
    InstallActionHandler("ActLockDevice", [this](QObject*) { ActLockDeviceExecute(); });
    InstallActionHandler("ActUnlockDevice", [this](QObject*) { ActUnlockDeviceExecute(); });

    // Switching.
    InstallActionHandler("ActCylSwitchAllToPetrol", [this](QObject*) { SetAllGasEmulatorState(false); });
    InstallActionHandler("ActCylSwitchAllToGas", [this](QObject*) { SetAllGasEmulatorState(true); });
    InstallActionHandler("ActSwitchRelaysToPetrol", [this](QObject*) { SetGasRelaysState(false); });
    InstallActionHandler("ActSwitchRelaysToGas", [this](QObject*) { SetGasRelaysState(true); });
    const std::pair<const char*, TTarvoDoAction> fuel[] = {
        {"ActToPetrolImmediatelyWithSwitch", doACT_Tarvo_toPetrolImmediately},
        {"ActToPetrolSequentiallyWithSwitch", doACT_Tarvo_toPetrolSequentially},
        {"ActToGasImmediatelyWithSwitch", doACT_Tarvo_toGasImmediately},
        {"ActToGasWithConditionsWithSwitch", doACT_Tarvo_toGasWithConditions},
    };
    for (const auto& [name, code] : fuel) {
        // The init-capture copies the code into each handler, so the handler keeps its value after
        // the local table is gone.
        InstallActionHandler(name, [this, code = code](QObject*) { SwitchFuelWithTimers(code, true); });
    }
    // The key left of "1": with Ctrl a right click on the driver panel's switch, alone a left one.
    const auto hiddenSwitch = [this](const char* Caller, quint8 Shift) {
        // The hidden switch keys work only in application mode, and beep otherwise. The Ctrl
        // variant passes KShiftRightButton as the shift state and the plain one passes 0, as if
        // the panel switch were clicked with that button.
        return [this, Caller, Shift](QObject*) {
            if (!FManager->IsApplicationModeActive()) {
                Common->WarningBeep(QLatin1String(Caller), false);
                return;
            }
            PanelSwitchMouseDown(Shift);
        };
    };
    InstallActionHandler("ActHiddenSwitchFuel",
                         hiddenSwitch("ActHiddenSwitchFuelExecute", KShiftRightButton));
    InstallActionHandler("ActHiddenSwitchFuelWait", hiddenSwitch("ActHiddenSwitchFuelWaitExecute", 0));
    InstallActionHandler("ActDisableMalfunction", [this](QObject*) {
        TarvoDoSimpleAction(QStringLiteral("ActDisableMalfunctionExecute"),
                            doAct_Tarvo_disableMalfunctionMode, QString(),
                            !FManager->IsApplicationModeActive());
    });

    // Counter resets; the caller names are the diagnostics' own.
    InstallActionHandler("ActResetNumOfEmergencyStarts", [this](QObject*) {
        TarvoDoActionReset(doACT_Tarvo_clearNumberOfEmergencyStarts, QStringLiteral("Emergency starts"),
                           QStringLiteral("ActResetNumOfEmergrncyStartsExecute"));
    });
    InstallActionHandler("ActResetRealHighestTemperatures", [this](QObject*) {
        TarvoDoActionReset(doACT_Tarvo_clearRealHighestTemperatures, QStringLiteral("Reset temperatures"),
                           QStringLiteral("ActResetMaxEcuTempExecute"));
    });
    InstallActionHandler("ActResetNumOfEcuResets", [this](QObject*) {
        TarvoDoActionReset(doACT_Tarvo_clearNumberOfResets, QStringLiteral("Number of resets"),
                           QStringLiteral("ActResetNumOfEcuResetsExecute"));
    });

    // Applied to the UI state; the pending writes carry them to the controller.
    const TStandardCorrection corrections[] = {
        {"ActCorrPcolStandard", [](TModuleTarvo* T) { T->SetStandardCorrectionsPcol(); }},
        {"ActCorrPsysStandard", [](TModuleTarvo* T) { T->SetStandardCorrectionsPsys(); }},
        {"ActCorrTgasStandard", [](TModuleTarvo* T) { T->SetStandardCorrectionsTgas(stdCorrsDefault); }},
        {"ActCorrTgasMedium", [](TModuleTarvo* T) { T->SetStandardCorrectionsTgas(stdCorrsMedium); }},
        {"ActCorrTgasHigh", [](TModuleTarvo* T) { T->SetStandardCorrectionsTgas(stdCorrsHigh); }},
        {"ActCorrTredStandard", [](TModuleTarvo* T) { T->SetStandardCorrectionsTred(stdCorrsDefault); }},
        {"ActCorrTredLow", [](TModuleTarvo* T) { T->SetStandardCorrectionsTred(stdCorrsLow); }},
        {"ActCorrTredMedium", [](TModuleTarvo* T) { T->SetStandardCorrectionsTred(stdCorrsMedium); }},
        {"ActCorrTredHigh", [](TModuleTarvo* T) { T->SetStandardCorrectionsTred(stdCorrsHigh); }},
        {"ActCorrRpmsStandard", [](TModuleTarvo* T) { T->SetStandardCorrectionsRpms(); }},
        {"ActCorrTengStandard", [](TModuleTarvo* T) { T->SetStandardCorrectionsTeng(); }},
        {"ActCorrPsysIntStandard", [](TModuleTarvo* T) { T->SetStandardCorrectionsPsysInt(); }},
        {"ActCorrPsysIntStandardCalc",
         [](TModuleTarvo* T) {
             // The pressure is copied out in its own scope, so the section lock is released before
             // the calculation runs.
             double pressure = 0;
             {
                 TVariable::TSectionLock lock;
                 pressure = T->UIState()->FWorkingPressure->DoubleValue();
             }
             T->CalculateStandardPsysInt(pressure);
         }},
        {"ActCorrUniver1Standard", [](TModuleTarvo* T) { T->SetStandardCorrectionsUniver1(); }},
        {"ActCorrUniver2Standard", [](TModuleTarvo* T) { T->SetStandardCorrectionsUniver2(); }},
    };
    for (const TStandardCorrection& correction : corrections) {
        // The std::function is copied into each handler, because the corrections table is local to
        // this method.
        InstallActionHandler(correction.Action, [this, apply = correction.Apply](QObject*) {
            // Without a Tarvo module the action does nothing, not even a beep.
            if (TModuleTarvo* tarvo = ModuleTarvo()) {
                apply(tarvo);
                // A changed correction makes the gas map invalid, so each correction is followed
                // by the invalidation.
                FLogic->InvalidateGasMap();
            }
        });
    }
}

// --- the model

void TOrvexControllerVcl::ActSetModelExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    // Needs the module and an authorized action; otherwise a warning beep and nothing else.
    if (!tarvo || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QStringLiteral("ActSetModelExecute"), false);
        return;
    }
    // 2. The model cannot be set while an adaptation changes the maps.
    QString adaptations;
    // Each active adaptation becomes a bullet on its own line, so with both active the warning
    // lists two bullets.
    const QString item = KCrLf + QStringLiteral("   * ");
    if (Flag(tarvo->UIState()->FOptionMapAdaptationEnabled)) {
        adaptations += item + ::Translate("MOSA - Map adaptation");
    }
    // The OBD module is optional: without it only the MOSA adaptation can block the action.
    auto* obd = FManager->FindModule<TModuleOBD>();
    if (obd && Flag(obd->UIState()->FOBDConfig_1_EE_isAdaptationEnabled)) {
        adaptations += item + ::Translate("OSA - OBD System Adaptation");
    }
    if (!adaptations.isEmpty()) {
        Common->WarningMessage(::Translate("Set MODEL") + KTwoLines +
                               ::Translate("Cannot use \"Set MODEL\" when adaptation is active") +
                               QStringLiteral(":") + adaptations);
        return;
    }
    // 3. The controller's map readings, for the last gas-map point.
    QString error;
    {
        // The timers resume when this block ends, which is before the error box is shown.
        TTimersSuspended suspended(this, QStringLiteral("ActSetModelExecute /1"));
        // The readings fill the last gas-map point index that is checked below.
        if (!tarvo->FGetReadingsMaps->Execute()) {
            error = OperationFailed(1, "Operation failed, please try again");
        }
    }
    if (!error.isEmpty()) {
        Common->ErrorMessage(error);
        return;
    }
    // 4.
    int lastPoint = 0;
    QString lastPointText;
    {
        // The value and its formatted text are read under one lock, so the message shows the same
        // number that was tested.
        TVariable::TSectionLock lock;
        lastPoint = tarvo->UIState()->FRealLastGasMapPointIdx->IntValue();
        lastPointText = tarvo->UIState()->FRealLastGasMapPointIdx->Formatted();
    }
    // At least four points are required: an index of 3 is refused, and 4 goes on.
    if (lastPoint <= 3) {
        Common->WarningMessage(::Translate("Not enough gas map points to automatically set model") +
                               KTwoLines + ::Translate("Required") + QStringLiteral(": >3") + KCrLf +
                               ::Translate("Collected") + QStringLiteral(": ") + lastPointText);
        return;
    }
    // 5.
    if (!Common->YesNoQuestion(::Translate("Set model and clear GAS map?"))) {
        return;
    }
    // The error is shown once the timers run again, also when a step raised.
    auto showError = qScopeGuard([&error] {
        if (!error.isEmpty()) {
            Common->ErrorMessage(error);
        }
    });
    TTimersSuspended suspended(this, QStringLiteral("ActSetModelExecute /2"));
    // The && operator short-circuits, so the gas maps are read only after the petrol maps were
    // read successfully.
    const bool mapsRead = tarvo->ReadAllMapsPetrol() && tarvo->ReadAllMapsGas();
    if (!mapsRead) {
        error = OperationFailed(2, "Operation failed, please try again");
        return;
    }
    QString messages;
    // The messages collect the reasons why the model points could not be set. When any are
    // present, the warning is shown at once, while the timers are still stopped, and nothing is
    // written to the controller.
    tarvo->CalculateAndSetModel(true, messages);
    if (!messages.isEmpty()) {
        Common->WarningMessage(::Translate("Unable to set model points using current maps.") + KCrLf +
                               ::Translate("Clear and collect petrol and gas maps again.") + KTwoLines +
                               messages);
        return;
    }
    // The model is written only after the calculation succeeded; a failure here leaves the gas map
    // uncleared.
    if (!tarvo->FReadWriteModel->Write()) {
        error = OperationFailed(3, "Could not set model, please try again");
        return;
    }
    // The written model is now the controller's own, so no hand edit is pending any more.
    SetFlag(tarvo->UIState()->FLocalModelManualChange, false);
    // SET_MODEL is published before the gas-map clearing, so the pages learn of the new model even
    // when the clearing fails with error 4.
    PublishMessage(QStringLiteral("SET_MODEL"));
    if (tarvo->FDoAction->Execute(doACT_Tarvo_clearMapGas)) {
        PublishMessage(QStringLiteral("CLEAR_MAP_GAS"));
    } else {
        error = OperationFailed(4, "Could not set model, please try again");
    }
}

void TOrvexControllerVcl::ActModelStandardExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    // The offline authorization is enough here: offline, only the local settings change.
    if (!tarvo || !FLogic->AuthorizedOfflineAction()) {
        Common->WarningBeep(QStringLiteral("ActModelStandardExecute"), false);
        return;
    }
    // Application mode decides both the extra warning in the question and whether the model is
    // written to the controller.
    const bool online = FManager->IsApplicationModeActive();
    QString question = ::Translate("Set standard model?");
    if (online) {
        question +=
            KCrLf +
            ::Translate("Changing model invalidates GAS map, it will be cleared after writing settings.");
    }
    if (!Common->YesNoQuestion(question)) {
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActModelStandardExecute"));
    // Only the model and idle-model sections are reset to their standard values.
    TSectionNames sections;
    sections.Include(snTarvoModel);
    sections.Include(snTarvoModelIdle);
    FLogic->SetStandardSettings(sections, true);
    if (online) {
        tarvo->WriteModelAndClearGasMap(true);
    }
    PublishMessage(QStringLiteral("STANDARD_MODEL"));
}

void TOrvexControllerVcl::ActModelReadExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    // Without a module the read returns silently, without a beep.
    if (!tarvo) {
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActModelReadExecute"));
    // In application mode, with hand edits flagged, the model is read from the controller.
    // Otherwise (offline, or no edits) the local variables are refilled from the model state under
    // the lock.
    if (FManager->IsApplicationModeActive() && Flag(tarvo->UIState()->FLocalModelManualChange)) {
        tarvo->FReadWriteModel->Read();
    } else {
        TVariable::TSectionLock lock;
        tarvo->UIState()->CopyModelToLocalVariables();
    }
    PublishMessage(QStringLiteral("READ_MODEL"));
}

void TOrvexControllerVcl::ActModelWriteExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    // Unlike reading, writing needs an authorized action.
    if (!tarvo || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QStringLiteral("ActModelWriteExecute"), false);
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActModelWriteExecute"));
    {
        TVariable::TSectionLock lock;
        // The local edit variables go into the model state first, so the write below sends them.
        tarvo->UIState()->CopyModelFromLocalVariables();
    }
    tarvo->WriteModelAndClearGasMap(false);
    PublishMessage(QStringLiteral("WRITE_MODEL"));
}

// --- clearing: the results are not checked, the second action goes out also after a failed first

void TOrvexControllerVcl::ActClearMapPetrolExecute() {
    // The map is published whenever the user confirmed, not by the result of the clearing.
    if (RunClearing("ActClearMapPetrolExecute", ::Translate("Clear PETROL map?"),
                    {doACT_Tarvo_clearMapPetrol})) {
        PublishMessage(QStringLiteral("CLEAR_MAP_PETROL"));
    }
}

void TOrvexControllerVcl::ActClearMapGasExecute() {
    if (RunClearing("ActClearMapGasExecute", ::Translate("Clear GAS map?"), {doACT_Tarvo_clearMapGas})) {
        if (TModuleTarvo* tarvo = ModuleTarvo()) {
            // A cleared gas map also ends any pending hand change of the model, as after setting
            // the model.
            SetFlag(tarvo->UIState()->FLocalModelManualChange, false);
        }
        PublishMessage(QStringLiteral("CLEAR_MAP_GAS"));
    }
}

// Sends two actions and publishes nothing afterwards.
void TOrvexControllerVcl::ActClearMosaCorrectionsExecute() {
    RunClearing("ActClearMosaCorrectionsExecute", ::Translate("Clear corrections in MOSA table?"),
                {doACT_Tarvo_clearMosaTable, doACT_Tarvo_clearAllGasRpmMaps});
}

void TOrvexControllerVcl::ActClearMosaMapsExecute() {
    RunClearing("ActClearMosaMapsExecute",
                ::Translate("Clear MOSA adaptation maps (ranges: Rpm 2000 - Rpm 6000)") + KTwoLines +
                    ::Translate("These maps are source for MOSA corrections, YOU HAVE TO DRIVE CAR LONGER to "
                                "collect such maps.") +
                    KTwoLines + ::Translate("Are you sure you want to clear adaptation maps?"),
                {doACT_Tarvo_clearAllPetrolRpmMaps, doACT_Tarvo_clearAllGasRpmMaps});
}

// Returns false after a beep or a declined question. Returns true once every action has been sent,
// in list order, with the timers stopped, whatever the results.
bool TOrvexControllerVcl::RunClearing(const char* Caller, const QString& Question,
                                      std::initializer_list<TTarvoDoAction> Sent) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QLatin1String(Caller), false);
        return false;
    }
    if (!Common->YesNoQuestion(Question)) {
        return false;
    }
    TTimersSuspended suspended(this, QLatin1String(Caller));
    for (TTarvoDoAction action : Sent) {
        tarvo->FDoAction->Execute(action);
    }
    return true;
}

void TOrvexControllerVcl::ActAbortAutoVerifyExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QStringLiteral("ActAbortAutoVerifyExecute"), false);
        return;
    }
    if (!Common->YesNoQuestion(::Translate("Abort Auto-Setup verification?"))) {
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActAbortAutoVerifyExecute"));
    // Declared after the suspension, so it is destroyed before it: the UI refresh runs while the
    // timers are still stopped, and also when a step raises.
    auto refresh = qScopeGuard([this] { FLogic->ForceRefreshUI(); });
    // The option is cleared locally first, because the calibration write below is what carries it
    // to the controller; the parameters are then read back.
    SetFlag(tarvo->UIState()->FOptionAutoVerifyEnabled, false);
    tarvo->FReadWriteCalibration->Write();
    tarvo->ReadParametersAfterAutoVerify();
}

// --- diagnostic errors

void TOrvexControllerVcl::ActDiagnosticReadErrorsExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    // Reading needs only a connection, not an authorized action, since nothing on the controller
    // changes.
    if (!tarvo || !FManager->IsApplicationConnected()) {
        Common->WarningBeep(QStringLiteral("ActDiagnosticReadErrorsExecute"), false);
        return;
    }
    // The ActDiagnosticErrors action runs before the timers stop.
    ExecuteAction("ActDiagnosticErrors");
    TTimersSuspended suspended(this, QStringLiteral("ActDiagnosticReadErrorsExecute"));
    // Declared after the suspension, so the active views update before the timers resume, also on
    // an exception; ViewSwitcher may be null.
    auto update = qScopeGuard([] {
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateView(true);
        }
    });
    tarvo->GetErrorsAndFrames();
}

void TOrvexControllerVcl::ActDiagnosticClearErrorsExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QStringLiteral("ActDiagnosticClearErrorsExecute"), false);
        return;
    }
    if (!Common->YesNoQuestion(::Translate("Clear diagnostic codes?"))) {
        return;
    }
    TTimersSuspended suspended(this, QStringLiteral("ActDiagnosticClearErrorsExecute"));
    auto update = qScopeGuard([] {
        if (ViewSwitcher) {
            ViewSwitcher->ActiveViewsUpdateView(true);
        }
    });
    // Clearing the codes is followed by reading them again, so the views show what the controller
    // kept.
    tarvo->FDoAction->Execute(doACT_Tarvo_clearAllErrors);
    // The controller needs a moment before its error list is read again; the window stays alive.
    Common->Sleep(100, 50, false);
    tarvo->GetErrorsAndFrames();
}

// --- the controller's lock

void TOrvexControllerVcl::ActLockDeviceExecute() {
    // Locking needs an authorized action.
    if (!ModuleTarvo() || !FLogic->AuthorizedAction()) {
        Common->WarningBeep(QStringLiteral("ActLockDeviceExecute /1"), false);
        return;
    }
    SendDeviceLock(true);
}

void TOrvexControllerVcl::ActUnlockDeviceExecute() {
    TModuleTarvo* tarvo = ModuleTarvo();
    // Unlocking instead needs application mode and a controller that reports itself locked. A
    // missing lock variable reads as unlocked and gives a beep.
    if (!tarvo || !FManager->IsApplicationModeActive() || !Flag(tarvo->UIState()->FRealDeviceIsLocked)) {
        Common->WarningBeep(QStringLiteral("ActUnlockDeviceExecute /1"), false);
        return;
    }
    SendDeviceLock(false);
}

// Returns the input box's result and leaves the typed text in Pin. The box takes at most 4
// characters, and its validator can only narrow the box's own check, because it ANDs
// ValidateDeviceLockString with the incoming Valid.
bool TOrvexControllerVcl::AskDeviceLockPin(bool Lock, QString& Pin) {
    // Over the active form; the main window when none is active (a window manager that gives none).
    QWidget* owner = QApplication::activeWindow();
    // OrvexControllerVcl may be null, and then the box has no owner.
    if (!owner && OrvexControllerVcl) {
        owner = OrvexControllerVcl->MainForm();
    }
    return Common->TextInputBox(
        owner, ::Translate(Lock ? "Protect modifications with password" : "Remove modifications password"),
        ::Translate(Lock ? "Enter password (4 digits) to lock the device:"
                         : "Enter password (4 digits) to unlock the device:"),
        Pin, 4, [](const QString& Text, bool& Valid) { Valid = Valid && ValidateDeviceLockString(Text); },
        true);
}

// ModuleTarvo() is used without a check here, so both callers check it before calling.
void TOrvexControllerVcl::SendDeviceLock(bool Lock) {
    TModuleTarvo* tarvo = ModuleTarvo();
    const QString caller =
        Lock ? QStringLiteral("ActLockDeviceExecute") : QStringLiteral("ActUnlockDeviceExecute");
    QString pin;
    // The PIN is validated again after the box closes. A cancel or an invalid text gives the "/2"
    // beep.
    if (!AskDeviceLockPin(Lock, pin) || !ValidateDeviceLockString(pin)) {
        Common->WarningBeep(caller + QStringLiteral(" /2"), false);
        return;
    }
    // The PIN is converted to a number first, and its text is then overwritten with '0'
    // characters, so the digits do not stay in this string.
    const int n = pin.toInt();
    pin.fill(QLatin1Char('0'));
    bool done = false;
    {
        TTimersSuspended suspended(this, caller);
        {
            TTraceSecretScope secret;
            // The number goes out as two bytes, high then low: for example, "1234" gives 1234 = 4
            // × 256 + 210, so the bytes are 4 and 210.
            done = tarvo->FDoAction->Execute(
                Lock ? doACT_Tarvo_lockDevice : doACT_Tarvo_unLockDevice,
                {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF)});
        }
        if (done) {
            // After success, the standard readings are read again while the timers are still
            // stopped, so the locked state is current.
            tarvo->FGetReadingsStd->Execute();
            // The next tick shows or hides what the lock governs.
            FLogic->SetRefreshHardwareLockRequired(true);
        }
    }
    // The "/3" beep for a refused or failed send comes after the timers run again.
    if (!done) {
        Common->WarningBeep(caller + QStringLiteral(" /3"), false);
    }
}

// --- the driver panel's switch menu

void TOrvexControllerVcl::UpdatePopMnPanelCylSwitch(QObject*) {
    TModuleTarvo* tarvo = ModuleTarvo();
    // Without a module the panel counts as on petrol. Exactly one of the two relay actions is
    // checked, and each only if it exists.
    const bool onGas = tarvo && Flag(tarvo->UIState()->FRealEmulatorRelayPin);
    if (TAction* gas = Action("ActSwitchRelaysToGas")) {
        gas->SetChecked(onGas);
    }
    if (TAction* petrol = Action("ActSwitchRelaysToPetrol")) {
        petrol->SetChecked(!onGas);
    }
}
