/*
 * Shows, hides, enables and disables the action list's hardware-dependent actions by name, from
 * THardwareActionInputs. Every change goes through Show, which finds each named QAction under the
 * list and sets visible and enabled together. UpdateActionsToHardware applies groups driven by the
 * interface flags, and the last call to touch a name decides its state. The lock pass therefore
 * runs before the flag groups when the device is unlocked, so they can still hide what the
 * hardware lacks. When the device is locked, the lock pass runs after them and hides its names
 * whatever the flags say.
 */
#include "App.HardwareAdaptation.h"

#include "App.ActionCatalogue.h"

#include <QAction>
#include <QObject>

namespace {

// findChild searches every descendant of ActionList by object name, not only its direct children.
void Show(QObject* ActionList, std::initializer_list<const char*> Names, bool Value) {
    for (const char* name : Names) {
        SetActionVisibleAndEnabled(ActionList->findChild<QAction*>(QLatin1String(name)), Value);
    }
}

}  // namespace

void UpdateHardwareLockDependentActions(QObject* ActionList, bool Enable,
                                        const THardwareActionInputs& Inputs) {
    // PendingHandler keeps an action without a handler disabled even when the lock state would
    // enable it. Example: Enable true gives ActLockDevice enabled and ActUnlockDevice disabled;
    // Enable false gives the reverse.
    if (auto* lock = ActionList->findChild<QAction*>(QStringLiteral("ActLockDevice"))) {
        lock->setEnabled(Enable && !lock->property("PendingHandler").toBool());
    }
    if (auto* unlock = ActionList->findChild<QAction*>(QStringLiteral("ActUnlockDevice"))) {
        unlock->setEnabled(!Enable && !unlock->property("PendingHandler").toBool());
    }
    // Hidden in both lock states.
    if (auto* manual = ActionList->findChild<QAction*>(QStringLiteral("ActEAssemblyManual"))) {
        manual->setVisible(false);
    }
    // This group follows Enable alone. Several names (ActDIStrategies, ActOBDConfig, ActDlgBreaker
    // and others) are also in flag groups of UpdateActionsToHardware, so the order of the calls
    // decides their final state.
    Show(ActionList,
         {"ActQuickAutoSetup",
          "ActQuickDiagnosticOtherTests",
          "ActQuickConfigBasic",
          "ActQuickModel",
          "ActUpdate",
          "ActPopupUpdate",
          "ActGoToBootloader",
          "ActSaveSettings",
          "ActLoadSettings",
          "ActReadings",
          "ActReadingsSmall",
          "ActDlgRecorderSmall",
          "ActDiagnosticClearErrors",
          "ActDlgErrorsActions",
          "ActDiagnosticOtherTests",
          "ActDlgCleanGasInj",
          "ActDiagnosticInjectorsTest",
          "ActConfigDriverPanel",
          "ActConfigBasic",
          "ActDlgBreaker",
          "ActDlgConfigBanks",
          "ActConfigSwitching",
          "ActConfigAdvanced",
          "ActAutoSetup",
          "ActDlgCarInfo",
          "ActModel",
          "ActSetModel",
          "ActMap",
          "ActCorrsMap",
          "ActGasCorrsMap",
          "ActAddingPetrol",
          "ActLinearCorrs",
          "ActLinearCorrPsys",
          "ActLinearCorrPcol",
          "ActLinearCorrRpm",
          "ActLinearCorrTgas",
          "ActLinearCorrTred",
          "ActLinearCorrTeng",
          "ActLinearCorrUniver1",
          "ActLinearCorrUniver2",
          "ActMosaAdaptation",
          "ActDIStrategies",
          "ActDIEmulation",
          "ActDIConfig",
          "ActDIAngle",
          "ActDIOscilloscope",
          "ActStartOscilloscope",
          "ActDlgSubstractValDI",
          "ActOBDConfig",
          "ActOBDLiveData",
          "ActOBDAutoClear",
          "ActOsaAdaptation",
          "ActEmulControl",
          "ActDlgEmulManualMode",
          "ActEmulFuncInOut1",
          "ActEmulFuncInOut2"},
         Enable);
    // These need the Tarvo debug input as well as the unlock.
    Show(ActionList,
         {"ActDlgRecorder", "ActConfigInjectors", "ActConfigExtended", "ActLinearCorrPsysInt",
          "ActDebugTarvo"},
         Enable && Inputs.TarvoDebug);
    // Needs the direct-injection flag and the DI debug input as well as the unlock.
    Show(ActionList, {"ActDIExtended"}, Enable && Inputs.UIFlags[uiDirect] && Inputs.DIDebug);
    Show(ActionList, {"ActDebugObd"}, Enable && Inputs.OBDDebug);
}

void UpdateActionsToHardware(QObject* ActionList, const THardwareActionInputs& Inputs) {
    const TUIFlags& f = Inputs.UIFlags;
    // Decides whether the lock pass runs first or last.
    const bool unlocked = f[uiDeviceUnlocked];
    // Unlocked: the lock pass shows its whole list first. Example: ActDIStrategies is shown here,
    // then hidden again below when uiDirect is clear.
    if (unlocked) {
        UpdateHardwareLockDependentActions(ActionList, true, Inputs);
    }
    Show(ActionList, {"ActDIStrategies", "ActDIEmulation", "ActDIConfig", "ActDIAngle", "ActDIOscilloscope"},
         f[uiDirect]);
    Show(ActionList, {"ActDIExtended"}, f[uiDirect] && Inputs.DIDebug);
    Show(ActionList, {"ActDlgSubstractValDI"}, f[uiDirect]);
    Show(ActionList, {"ActMosaAdaptation"}, !f[uiDirect]);
    const char* const maps[] = {"ActReadCorrsMap1FromFile", "ActReadCorrsMap2FromFile",
                                "ActReadCorrsMap3FromFile", "ActReadCorrsMap4FromFile",
                                "ActReadCorrsMap5FromFile", "ActReadCorrsMap6FromFile",
                                "ActReadCorrsMap7FromFile", "ActReadCorrsMap8FromFile",
                                "ActReadCorrsMap9FromFile", "ActReadCorrsMap10FromFile"};
    // An unset MapCorrsAvailable counts as unavailable and is never called. Index i (0..9) asks
    // about the action ActReadCorrsMap(i+1)FromFile; e.g. i = 0 covers map 1.
    for (int i = 0; i < 10; ++i) {
        Show(ActionList, {maps[i]}, Inputs.MapCorrsAvailable && Inputs.MapCorrsAvailable(i));
    }
    // Maps 11 and 12 need the internal mode as well, which this program never has.
    Show(ActionList, {"ActReadCorrsMap11FromFile", "ActReadCorrsMap12FromFile"}, false);
    // These are outside the lock pass, so they follow the flags and debug inputs even on a locked
    // device.
    Show(ActionList,
         {"ActDebugGetCyclicTimeModelDI", "ActDebugGetCyclicTimeInjectorDI",
          "ActDebugGetCyclicTempTimeInjectorDI", "ActDebugGetCyclicReadingsErrorsDI"},
         f[uiDirect] && Inputs.DIDebug);
    Show(ActionList,
         {"ActPreferenceReadingsPanelRawTbDI", "ActPreferenceReadingsPanelRawTbDISimple",
          "ActPreferenceReadingsPanelRawTbDIFull", "ActPreferenceReadingsPanelRawTbDICompact"},
         f[uiDirect]);
    Show(ActionList,
         {"ActLinearCorrTeng", "ActOBDConfig", "ActOBDLiveData", "ActOBDTroubleCodes", "ActOBDAutoClear",
          "ActOsaAdaptation", "ActDlgBreaker", "ActConfigDetermineCamshaftDividerObd"},
         f[uiOBD]);
    Show(ActionList, {"ActDebugObd", "ActTwoStObdNoSoftAutoConnect", "ActDebugGetCyclicReadingsOBD"},
         f[uiOBD] && Inputs.OBDDebug);
    Show(ActionList,
         {"ActPreferenceReadingsPanelTemperatures", "ActPreferenceReadingsPanelSimpleTemp",
          "ActPreferenceReadingsPanelExtendedTemp", "ActPreferenceReadingsPanelTrims",
          "ActPreferenceReadingsPanelSimpleTrims", "ActPreferenceReadingsPanelExtendedTrims",
          "ActPreferenceReadingsPanelLambda", "ActPreferenceReadingsPanelLamFull",
          "ActPreferenceReadingsPanelLamOnly", "ActPreferenceReadingsPanelLam2AndUego",
          "ActPreferenceReadingsPanelLamUEGO"},
         f[uiOBD]);
    Show(ActionList, {"ActEmulControl"}, f[uiEmul]);
    Show(ActionList,
         {"ActDlgEmulManualMode", "ActEmulFuncInOut1", "ActEmulFuncInOut2", "ActPreferenceReadingsPanelEmul",
          "ActPreferenceReadingsPanelEmulFull", "ActPreferenceReadingsPanelEmul12",
          "ActPreferenceReadingsPanelEmul13", "ActPreferenceReadingsPanelEmul123",
          "ActPreferenceReadingsPanelEmul15"},
         f[uiAnalogOutput]);
    Show(ActionList,
         {"ActClearDebugCounters3", "ActClearDebugCounters4", "ActClearDebugCounters6", "ActClearDebugTimes2",
          "ActClearDebugTimes3", "ActClearDebugBits3", "ActClearDebugBits4"},
         f[uiDebugVarsEx]);
    // Runs before a locked lock pass, which still hides ActGoToBootloader. ActResetDevice is not
    // in that pass and follows BootloaderMode alone.
    UpdateDeviceResetAndGoToBootActions(ActionList, Inputs.ApplicationMode, Inputs.BootloaderMode);
    // Locked: Enable false hides and disables every name of the lock pass, overriding the groups
    // above. Example: ActOBDConfig shown for uiOBD ends hidden.
    if (!unlocked) {
        UpdateHardwareLockDependentActions(ActionList, false, Inputs);
    }
}

// The two modes are applied independently; with both false, both actions are hidden.
void UpdateDeviceResetAndGoToBootActions(QObject* ActionList, bool ApplicationMode, bool BootloaderMode) {
    Show(ActionList, {"ActGoToBootloader"}, ApplicationMode);
    Show(ActionList, {"ActResetDevice"}, BootloaderMode);
}
