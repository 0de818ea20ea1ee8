// The controller's helpers for single controller actions: refused when the controller may not take
// them, confirmed when drastic, sent with the timers stopped; the fuel, valve, emulator and relay
// switches; the beep for collecting map points; the clearing of an invalid gas map after an
// autosave. Main thread, except ClearInvalidGasMapAfterAutoSave (polling thread).

#include "App.Preferences.h"
#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommonCore.h"
#include "Modules.DI.Module.h"
#include "Modules.DI.Oscilloscope.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"

#include <QScopeGuard>
#include <QTimer>

namespace {

// The reducer counts as warm for map points from this temperature (°C).
constexpr double KWarmReducerTemp = 40;

}  // namespace

// Carries out single actions on the gas controller and its DI, OBD and emulator modules, each one
// gated by a refusal check, an optional yes/no question and the presence of the module. Every
// action that reaches a module runs between StopTimersHourglass and RestoreTimersHourglass, paired
// through a scope guard so the timers and the wait cursor come back on every return path.
// DoSimpleModuleAction is the shared path: the per-module wrappers build a call with ActionCall
// and hand it over, so a missing module ends in the same warning beep as a refused action. The
// valve and emulator switches send a command when the application mode is active; otherwise they
// only change the local UI state and beep to show that nothing was sent. A timer tick drives the
// beep for collecting map points, and ClearInvalidGasMapAfterAutoSave runs on the polling thread
// and clears the gas map when a flag asks for it.
void TOrvexController::StopTimersHourglass(bool& bMainTimer, bool& bThreadTimer, const QString& Sender) {
    StopTimers(bMainTimer, bThreadTimer, Sender);
    if (VclCommonCore) {
        VclCommonCore->BeginWaitCursor();
    }
}

// Undoes StopTimersHourglass in reverse order: the wait cursor ends first, then RestoreTimers gets
// the two flags that StopTimers wrote through its references.
void TOrvexController::RestoreTimersHourglass(bool bMainTimer, bool bThreadTimer, const QString& Sender) {
    if (VclCommonCore) {
        VclCommonCore->EndWaitCursor();
    }
    RestoreTimers(bMainTimer, bThreadTimer, Sender);
}

// Returns false when the DI module is missing or incompatible, when signal-detect mode meets a
// controller that is waiting for gas or running on it, or when the module fails to start; it
// returns true only after a successful start.
bool TOrvexController::StartDIOscilloscope(bool Automatic) {
    const QString caller = QStringLiteral("StartOscilloscope");
    TModuleDI* di = ModuleDI();
    if (!di || !di->GetModuleCompatible()) {
        Common->WarningBeep(caller, false);
        return false;
    }
    TModuleTarvo* tarvo = ModuleTarvo();
    // Without a Tarvo module the wait-or-gas check is skipped, so signal detect is then allowed.
    if (di->IsSignalDetect() && tarvo && tarvo->SystemStateWaitOrGas()) {
        Common->WarningMessage(::Translate("This oscilloscope mode requires working on petrol"));
        return false;
    }
    TOscilloscope* scope = di->Oscilloscope();
    // Only an automatic start offers to discard earlier courses, and only when some data exists
    // and neither signal detect nor pump-valve watching is active.
    if (Automatic && scope && scope->DataCount() > 0 && !di->IsSignalDetect() && !di->IsWatchPumpValve()) {
        bool special = false;
        // If any recorded course is a long measure or a pump watch, the data counts as special and
        // the user is not asked at all.
        for (const auto& data : scope->Data()) {
            special = special || data->IsLongMeasure() || data->IsWatchPump();
        }
        if (!special &&
            Common->YesNoQuestion(::Translate("Do you want to delete previous oscilloscope courses?"),
                                  QString(), false)) {
            scope->ClearData();
            // Refreshes the active views so they stop showing the cleared courses.
            if (FOnActiveViewsUpdateView) {
                FOnActiveViewsUpdateView();
            }
        }
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, caller);
    // The guard restores the timers and the cursor on both the failure return and the success
    // return below.
    auto restore = qScopeGuard([&] { RestoreTimersHourglass(mainTimer, threadTimer, caller); });
    QString status;
    // status carries the module's reason, which is appended to the warning after a space.
    if (!di->StartOscilloscope(status)) {
        Common->WarningMessage(::Translate("Could not start oscilloscope") + QStringLiteral(" ") + status);
        return false;
    }
    return true;
}

// A refusal or an empty Execute beeps with Caller as its tag. An empty Question skips the
// confirmation. A No answer returns quietly, before the timers are touched. Otherwise Execute runs
// with the timers stopped and the wait cursor shown.
void TOrvexController::DoSimpleModuleAction(const QString& Caller, const QString& Question, bool Refuse,
                                            const std::function<void()>& Execute) {
    if (Refuse || !Execute) {
        Common->WarningBeep(Caller, false);
        return;
    }
    if (!Question.isEmpty() && !Common->YesNoQuestion(Question)) {
        return;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, Caller);
    auto restore = qScopeGuard([&] { RestoreTimersHourglass(mainTimer, threadTimer, Caller); });
    Execute();
}

namespace {

// The module's action command as a call; empty without the module.
template <class TModule, class TAction>
std::function<void()> ActionCall(TModule* Module, TAction Action, const std::vector<std::uint8_t>& Data) {
    // An empty function makes DoSimpleModuleAction beep, so a missing module is reported in the
    // same way as a refused action.
    if (!Module) {
        return {};
    }
    // Module, Action and Data are captured by value, so the closure holds its own copy of the data
    // bytes; the call happens when DoSimpleModuleAction runs it.
    return [Module, Action, Data] { Module->FDoAction->Execute(Action, Data); };
}

}  // namespace

void TOrvexController::TarvoDoSimpleAction(const QString& Caller, TTarvoDoAction Action,
                                           const QString& Question, bool Refuse, const TActionData& Data) {
    // Tarvo comes through the controller's ModuleTarvo accessor, while the DI, OBD and emulator
    // wrappers below look their module up through the manager on each call.
    DoSimpleModuleAction(Caller, Question, Refuse, ActionCall(ModuleTarvo(), Action, Data));
}

void TOrvexController::DIDoSimpleAction(const QString& Caller, TDIDoAction Action, const QString& Question,
                                        bool Refuse, const TActionData& Data) {
    DoSimpleModuleAction(Caller, Question, Refuse,
                         ActionCall(FManager->FindModule<TModuleDI>(), Action, Data));
}

void TOrvexController::OBDDoSimpleAction(const QString& Caller, TObdDoAction Action, const QString& Question,
                                         bool Refuse, const TActionData& Data) {
    DoSimpleModuleAction(Caller, Question, Refuse,
                         ActionCall(FManager->FindModule<TModuleOBD>(), Action, Data));
}

void TOrvexController::EmulDoSimpleAction(const QString& Caller, TEmulDoAction Action,
                                          const QString& Question, bool Refuse, const TActionData& Data) {
    DoSimpleModuleAction(Caller, Question, Refuse,
                         ActionCall(FManager->FindModule<TModuleEmul>(), Action, Data));
}

void TOrvexController::TarvoDoActionReset(TTarvoDoAction Action, const QString& InfoName,
                                          const QString& Caller) {
    TarvoDoActionReset(Action, InfoName, TActionData{}, Caller);
}

void TOrvexController::TarvoDoActionReset(TTarvoDoAction Action, const QString& InfoName,
                                          const TActionData& Data, const QString& Caller) {
    // The question is built from the translated info name, a colon, a blank line and then the
    // reset prompt.
    const QString question = ::Translate(InfoName) + QStringLiteral(":") + QStringLiteral("\r\n\r\n") +
                             ::Translate("Reset information in device?");
    // If the logic layer does not authorize the action, it is refused with a beep before any
    // question is shown.
    TarvoDoSimpleAction(Caller, Action, question, !FLogic->AuthorizedAction(), Data);
}

// State true means open. Without a Tarvo module the call only beeps. Online, the command byte is
// sent to the controller. Offline, only the local valve bit is set, inverted in the same way, and
// a beep shows that nothing went out.
void TOrvexController::SetGasValveState(bool State) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo) {
        Common->WarningBeep(QStringLiteral("SetGasValveState"), false);
        return;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetGasValveState"));
    auto restore = qScopeGuard(
        [&] { RestoreTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetGasValveState")); });
    if (FManager->IsApplicationModeActive()) {
        // The controller's byte is "closed": 0 opens the valve.
        tarvo->FDoAction->Execute(doACT_Tarvo_setGasValveState, {static_cast<std::uint8_t>(State ? 0 : 1)});
    } else {
        tarvo->SetGasValveBit(!State);
        Common->WarningBeep(QStringLiteral("SetGasValveState / offline"), false);
    }
}

// Toggles the emulator of one cylinder. Cylinder is 1-based, so cylinder 3 gives the bit 1 << 2 =
// 4. The cylinder must be active and its bit must be set in the always-on-petrol config mask. The
// new mask is the current on/off mask with that bit flipped and cut to 8 bits; for example, 0x05
// with bit 4 gives 0x01.
void TOrvexController::SetGasEmulatorState(int Cylinder) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !FLogic->IsActiveCylinder(Cylinder)) {
        Common->WarningBeep(QStringLiteral("SetGasEmulatorState (2)"), false);
        return;
    }
    const int bit = 1 << (Cylinder - 1);
    TUIStateTarvo* ui = tarvo->UIState();
    int mask = 0;
    {
        // Both masks are read under one section lock, so the permission check and the flip use the
        // same snapshot.
        TVariable::TSectionLock lock;
        if ((ui->FConfigAlwaysOnPetrolEmulMask->IntValue() & bit) == 0) {
            // -1 marks a cylinder that the config does not allow to switch; after the 0xFF cut a
            // real mask is never negative, so this marker cannot clash with a valid mask.
            mask = -1;
        } else {
            mask = (ui->FRealEmulatorsOnOffMask->IntValue() ^ bit) & 0xFF;
        }
    }
    if (mask < 0) {
        Common->WarningBeep(QStringLiteral("SetGasEmulatorState (3)"), false);
        return;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetGasEmulatorState"));
    auto restore = qScopeGuard(
        [&] { RestoreTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetGasEmulatorState")); });
    if (FManager->IsApplicationModeActive()) {
        // Online, the whole new mask is sent as one byte, not just the changed bit.
        tarvo->FDoAction->Execute(doACT_Tarvo_setGasEmulatorState, {static_cast<std::uint8_t>(mask)});
    } else {
        {
            TVariable::TSectionLock lock;
            // Offline, the local mask is written directly under lock so the UI shows the change.
            ui->FRealEmulatorsOnOffMask->SetIntValue(mask);
        }
        Common->WarningBeep(QStringLiteral("SetGasEmulatorState / offline"), false);
    }
}

// Switches all emulators at once: 255 sets all eight bits and 0 clears them. It has the same
// online/offline split as SetGasEmulatorState but no check for active or allowed cylinders.
void TOrvexController::SetAllGasEmulatorState(bool On) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo) {
        Common->WarningBeep(QStringLiteral("SetAllGasEmulatorState"), false);
        return;
    }
    const std::uint8_t mask = On ? 255 : 0;
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetAllGasEmulatorState"));
    auto restore = qScopeGuard(
        [&] { RestoreTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetAllGasEmulatorState")); });
    if (FManager->IsApplicationModeActive()) {
        tarvo->FDoAction->Execute(doACT_Tarvo_setGasEmulatorState, {mask});
    } else {
        {
            TVariable::TSectionLock lock;
            tarvo->UIState()->FRealEmulatorsOnOffMask->SetIntValue(mask);
        }
        Common->WarningBeep(QStringLiteral("SetAllGasEmulatorState / offline"), false);
    }
}

// Unlike the valve and emulator switches, the relays have no offline path: outside the active
// application mode the call only beeps.
void TOrvexController::SetGasRelaysState(bool State) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !FManager->IsApplicationModeActive()) {
        Common->WarningBeep(QStringLiteral("SetGasRelaysState"), false);
        return;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetGasRelaysState"));
    auto restore = qScopeGuard(
        [&] { RestoreTimersHourglass(mainTimer, threadTimer, QStringLiteral("SetGasRelaysState")); });
    tarvo->FDoAction->Execute(doACT_Tarvo_setGasRelaysState, {static_cast<std::uint8_t>(State ? 1 : 0)});
}

// A fuel switch is refused outside the active application mode and asks no question; its one data
// byte is 1 when ModifySwitch is set and 0 otherwise.
void TOrvexController::SwitchFuelWithTimers(TTarvoDoAction Action, bool ModifySwitch) {
    TarvoDoSimpleAction(QStringLiteral("SwitchFuel"), Action, QString(), !FManager->IsApplicationModeActive(),
                        {static_cast<std::uint8_t>(ModifySwitch ? 1 : 0)});
}

// Chooses the fuel-switch action from the system state and the switch flag, both read under lock.
// A press with KShiftRightButton in Shift picks the immediate variants; any other press picks the
// conditional or sequential ones. For example, during ignition with the switch on, a left click
// gives doACT_Tarvo_toPetrolSequentially.
void TOrvexController::PanelSwitchMouseDown(quint8 Shift) {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo) {
        Common->WarningBeep(QStringLiteral("PanelSwitchMouseDown"), false);
        return;
    }
    int state = 0;
    bool switchOn = false;
    {
        TVariable::TSectionLock lock;
        state = tarvo->UIState()->FRealSystemState->IntValue();
        switchOn = tarvo->UIState()->FRealSwitchOn->Enabled();
    }
    const bool right = (Shift & KShiftRightButton) != 0;
    const TTarvoDoAction toGas = right ? doACT_Tarvo_toGasImmediately : doACT_Tarvo_toGasWithConditions;
    const TTarvoDoAction toPetrol =
        right ? doACT_Tarvo_toPetrolImmediately : doACT_Tarvo_toPetrolSequentially;
    // The default applies to any state that the switch statement does not list.
    TTarvoDoAction action = doACT_Tarvo_toPetrolImmediately;
    switch (state) {
        case SS_OFF_SLEEP:
            Common->WarningBeep(QStringLiteral("PanelSwitchMouseDown - SS_OFF_SLEEP"), false);
            return;
        case SS_MALFUNCTION:
            Common->WarningBeep(QStringLiteral("PanelSwitchMouseDown - SS_MALFUNCTION"), false);
            return;
        case SS_IGNITION:
            // During ignition the switch flag decides the direction: on goes to petrol, off goes
            // to gas.
            action = switchOn ? toPetrol : toGas;
            break;
        case SS_RUN_PETROL:
            action = toGas;
            break;
        case SS_RUN_WAIT:
        case SS_RUN_GAS:
            action = toPetrol;
            break;
        default:
            break;  // an unknown state: to petrol at once
    }
    // Goes through the shared refusal check, so an inactive application mode still ends in a beep
    // here.
    SwitchFuelWithTimers(action, false);
}

void TOrvexController::EnableTimerRpmMapBeep(bool Enabled) {
    if (Enabled) {
        TimerRpmMapBeep->start();
    } else {
        TimerRpmMapBeep->stop();
    }
}

// Beeps on a tick only when all of these hold: the application mode is active, the RpmMapBeep
// preference is on, the base-map beep flag is enabled, the reducer is at or above 40 °C and
// HasAllTbReadings is true. When the auto-verify panel is visible, Pcol must also lie in the
// window [min, max); with min 1.0 and max 1.5 it beeps at 1.0 but not at 1.5.
void TOrvexController::TimerRpmMapBeepTimer() {
    if (!FManager->IsApplicationModeActive() || !FConfig || !FConfig->Preferences()->RpmMapBeep()) {
        return;
    }
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo) {
        return;
    }
    bool condition = false;
    bool pressureInRange = false;
    bool autoVerifyVisible = false;
    {
        // The temperature, the pressure window and both flags are read in one locked snapshot.
        TVariable::TSectionLock lock;
        TUIStateTarvo* ui = tarvo->UIState();
        const bool warm = ui->FRealTred->DoubleValue() >= KWarmReducerTemp;
        const double pcol = ui->FRealPcol->DoubleValue();
        pressureInRange = ui->FLocalAutoVerifyPcolMin->DoubleValue() <= pcol &&
                          pcol < ui->FLocalAutoVerifyPcolMax->DoubleValue();
        condition = ui->FRpmBaseMapBeep->Enabled() && warm;
        autoVerifyVisible = ui->FLocalMapPanelAutoVerifyVisible->Enabled();
    }
    // HasAllTbReadings is called after the lock is released, and it only narrows the condition.
    condition = condition && tarvo->HasAllTbReadings();
    if (autoVerifyVisible) {
        if (condition && pressureInRange) {
            Common->WarningBeep(QStringLiteral("TimerRpmMapBeepTimer /1"), false);
        }
    } else if (condition) {
        Common->WarningBeep(QStringLiteral("TimerRpmMapBeepTimer /2"), false);
    }
}

// Runs on the polling thread and ignores its argument. When the wanted flag is set and the local
// invalid-gas-map flag is enabled, it sends the clear command, disables that local flag and
// publishes CLEAR_MAP_GAS to the queue if one exists.
void TOrvexController::ClearInvalidGasMapAfterAutoSave(QObject*) {
    if (!FClearInvalidGasMapWanted.load()) {
        return;
    }
    // The module list is fixed once the modules exist; the main thread's cached pointer is not
    // read here.
    auto* tarvo = FManager->FindModule<TModuleTarvo>();
    if (!tarvo) {
        return;
    }
    // The lock is held from the check through the reset of the flag, so the check, the command and
    // the reset happen as one step under the section.
    TVariable::TSectionLock lock;
    TBoolByteVariable* invalid = tarvo->UIState()->FLocalInvalidGasMap;
    if (!invalid->Enabled()) {
        return;
    }
    tarvo->FDoAction->Execute(doACT_Tarvo_clearMapGas);
    invalid->SetEnabled(false);
    if (FQueue) {
        FQueue->Publish(this, QStringLiteral("CLEAR_MAP_GAS"));
    }
}

// Does nothing when there is no recorder; true starts a recording with false as its argument, and
// false stops it.
void TOrvexController::SetRecorderState(bool State) {
    if (!DataRecorder) {
        return;
    }
    if (State) {
        DataRecorder->StartRecording(false);
    } else {
        DataRecorder->StopRecording();
    }
}

// The function-local static is built once on the first call and is then shared by reference; the
// order of the names is the order of the returned array.
const TOrderArray& TOrvexController::DefaultRecorderChannelOrder() {
    static const TOrderArray order = {QStringLiteral("RealAvgTb"),
                                      QStringLiteral("RealAvgTg"),
                                      QStringLiteral("RealPsys"),
                                      QStringLiteral("RealPcol"),
                                      QStringLiteral("RealTgas"),
                                      QStringLiteral("RealTred"),
                                      QStringLiteral("SessionCalcSwitchTemp"),
                                      QStringLiteral("RealRPM"),
                                      QStringLiteral("RealRpmInt"),
                                      QStringLiteral("RealLoadTb"),
                                      QStringLiteral("RealLoadTg"),
                                      QStringLiteral("RealEngineLoad"),
                                      QStringLiteral("RealSupply12VwG"),
                                      QStringLiteral("RealSupply5Von"),
                                      QStringLiteral("RealTempPCB"),
                                      QStringLiteral("RealTankLevel")};
    return order;
}

bool TOrvexController::PerformSaveRecorderFile() {
    Common->WarningMessage(QStringLiteral("Missing PerformSaveRecorderFile implementation"));
    return false;
}

void TOrvexController::PerformLoadRecorderBuffer(bool) {
    Common->WarningMessage(QStringLiteral("Missing PerformLoadRecorderBuffer implementation"));
}
