// labels: e2e
// What the running program reaches: the whole program starts offscreen and every action of the
// main window's list either has its handler installed or stands in the list below of actions
// whose behaviour is still to be built, each with what it waits for. An action with neither fails,
// and so does a listed action that has gained its handler: the list only shrinks.

#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Win.FormMain.h"

#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <map>

namespace {

// Actions whose behaviour is still to be built, with the capability each waits for.
const std::map<QString, const char*>& StillToBuild() {
    static const std::map<QString, const char*> list = {
        {"ActAbortAutoVerify", "automatic setup and calibration"},
        {"ActAddBluetoothDevice", "page and dialog actions, language, preferences"},
        {"ActAddBluetoothDeviceSystem", "page and dialog actions, language, preferences"},
        {"ActAddingPetrol", "correction maps page"},
        {"ActAutoSetup", "automatic setup and calibration"},
        {"ActAutoSetupDirect", "automatic setup and calibration"},
        {"ActAutoSetupParams1", "automatic setup and calibration"},
        {"ActAutoSetupParams2", "automatic setup and calibration"},
        {"ActAutoSetupStart", "page and dialog actions, language, preferences"},
        {"ActCalculateDirectPetrolAdding2", "DI emulation type, presets, petrol-adding assistants"},
        {"ActCalculateDirectPetrolAdding3", "automatic setup and calibration"},
        {"ActCheckVersionUpdate", "fast link, busy panel, device action helpers"},
        {"ActClearDebugBits1", "debug mode and documentation"},
        {"ActClearDebugBits2", "debug mode and documentation"},
        {"ActClearDebugBits3", "debug mode and documentation"},
        {"ActClearDebugBits4", "debug mode and documentation"},
        {"ActClearDebugCounters1", "debug mode and documentation"},
        {"ActClearDebugCounters2", "debug mode and documentation"},
        {"ActClearDebugCounters3", "debug mode and documentation"},
        {"ActClearDebugCounters4", "debug mode and documentation"},
        {"ActClearDebugCounters5", "debug mode and documentation"},
        {"ActClearDebugCounters6", "debug mode and documentation"},
        {"ActClearDebugTimes1", "debug mode and documentation"},
        {"ActClearDebugTimes2", "debug mode and documentation"},
        {"ActClearDebugTimes3", "debug mode and documentation"},
        {"ActClearMapGas", "automatic setup and calibration"},
        {"ActClearMapPetrol", "automatic setup and calibration"},
        {"ActClearMosaCorrections", "DI angle map, oscilloscope and MOSA pages"},
        {"ActClearMosaMaps", "DI angle map, oscilloscope and MOSA pages"},
        {"ActConfigAdvanced", "configuration pages"},
        {"ActConfigAutoRetNotifyEnabled", "configuration pages"},
        {"ActConfigAutoReturn", "configuration pages"},
        {"ActConfigBasic", "device actions and configuration detection"},
        {"ActConfigDetectIgnitionSeq", "direct-injection pages"},
        {"ActConfigDetectIgnitionSequenceLater", "configuration pages"},
        {"ActConfigDetermineCamshaftDivider", "configuration pages"},
        {"ActConfigDetermineCamshaftDividerObd", "configuration pages"},
        {"ActConfigDriverPanel", "driver-panel configuration page"},
        {"ActConfigExtended", "configuration pages"},
        {"ActConfigInjectors", "configuration pages"},
        {"ActConfigSelectCylinderCount", "configuration pages"},
        {"ActConfigSelectCylinderCountLater", "configuration pages"},
        {"ActConfigShowDriveGasInjFromRpmInfo", "switch-over, advanced and injector settings, error actions"},
        {"ActConfigSwitching", "configuration pages"},
        {"ActCorrPcolStandard", "linear corrections and map page"},
        {"ActCorrPsysIntStandard", "linear corrections and map page"},
        {"ActCorrPsysIntStandardCalc", "linear corrections and map page"},
        {"ActCorrPsysStandard", "linear corrections and map page"},
        {"ActCorrRpmsStandard", "linear corrections and map page"},
        {"ActCorrTengStandard", "linear corrections and map page"},
        {"ActCorrTgasHigh", "linear corrections and map page"},
        {"ActCorrTgasMedium", "linear corrections and map page"},
        {"ActCorrTgasStandard", "linear corrections and map page"},
        {"ActCorrTredHigh", "linear corrections and map page"},
        {"ActCorrTredLow", "linear corrections and map page"},
        {"ActCorrTredMedium", "linear corrections and map page"},
        {"ActCorrTredStandard", "linear corrections and map page"},
        {"ActCorrUniver1Standard", "linear corrections and map page"},
        {"ActCorrUniver2Standard", "linear corrections and map page"},
        {"ActCorrsMap", "software warnings"},
        {"ActCorrsMapEditCtrlAdd", "correction maps page"},
        {"ActCorrsMapEditCtrlDown", "correction maps page"},
        {"ActCorrsMapEditCtrlShiftDown", "correction maps page"},
        {"ActCorrsMapEditCtrlShiftUp", "correction maps page"},
        {"ActCorrsMapEditCtrlSubtract", "correction maps page"},
        {"ActCorrsMapEditCtrlUp", "correction maps page"},
        {"ActCorrsMapEditCtrlZero", "correction maps page"},
        {"ActCorrsMapEditKeyAdd", "correction maps page"},
        {"ActCorrsMapEditKeySubtract", "correction maps page"},
        {"ActCorrsMapEditShiftAdd", "correction maps page"},
        {"ActCorrsMapEditShiftSubtract", "correction maps page"},
        {"ActCorrsMapShC1", "software warnings"},
        {"ActCorrsMapShC10", "correction maps page"},
        {"ActCorrsMapShC11", "correction maps page"},
        {"ActCorrsMapShC12", "correction maps page"},
        {"ActCorrsMapShC2", "correction maps page"},
        {"ActCorrsMapShC3", "correction maps page"},
        {"ActCorrsMapShC4", "correction maps page"},
        {"ActCorrsMapShC5", "correction maps page"},
        {"ActCorrsMapShC6", "correction maps page"},
        {"ActCorrsMapShC7", "correction maps page"},
        {"ActCorrsMapShC8", "correction maps page"},
        {"ActCorrsMapShC9", "correction maps page"},
        {"ActCreatePredefinedSettings", "predefined and factory settings, workshop information"},
        {"ActCylSwitchAllToGas", "device actions and configuration detection"},
        {"ActCylSwitchAllToPetrol", "device actions and configuration detection"},
        {"ActDIAngle", "DI angle map, oscilloscope and MOSA pages"},
        {"ActDIConfig", "direct-injection pages"},
        {"ActDIEmulation", "direct-injection pages"},
        {"ActDIExtended", "direct-injection pages"},
        {"ActDIOscilloscope", "DI angle map, oscilloscope and MOSA pages"},
        {"ActDIStrategies", "direct-injection pages"},
        {"ActDebugActiveViews", "debug mode and documentation"},
        {"ActDebugAllViews", "debug mode and documentation"},
        {"ActDebugAlwaysSyncCommands", "debug mode and documentation"},
        {"ActDebugBindings", "debug mode and documentation"},
        {"ActDebugBindingsSave", "debug mode and documentation"},
        {"ActDebugCommands", "debug mode and documentation"},
        {"ActDebugCryptFile", "predefined and factory settings, workshop information"},
        {"ActDebugDebugOptDI", "debug mode and documentation"},
        {"ActDebugDebugOptEmul", "debug mode and documentation"},
        {"ActDebugDebugOptOBD", "debug mode and documentation"},
        {"ActDebugDebugOptTarvo", "debug mode and documentation"},
        {"ActDebugGetCyclicActualCorrs", "debug mode and documentation"},
        {"ActDebugGetCyclicAtdValues", "debug mode and documentation"},
        {"ActDebugGetCyclicDelayPetrolToLpg", "debug mode and documentation"},
        {"ActDebugGetCyclicDeltaRawTbCylDI", "debug mode and documentation"},
        {"ActDebugGetCyclicDeltaTbCyl", "debug mode and documentation"},
        {"ActDebugGetCyclicEepromSizeInfo", "debug mode and documentation"},
        {"ActDebugGetCyclicEmulatorsState", "debug mode and documentation"},
        {"ActDebugGetCyclicGasInjPwmReg", "debug mode and documentation"},
        {"ActDebugGetCyclicLinPanelInfo", "debug mode and documentation"},
        {"ActDebugGetCyclicReadingsErrorsDI", "debug mode and documentation"},
        {"ActDebugGetCyclicReadingsOBD", "debug mode and documentation"},
        {"ActDebugGetCyclicReadingsTarvo", "debug mode and documentation"},
        {"ActDebugGetCyclicSecondGasTimes4cyl", "debug mode and documentation"},
        {"ActDebugGetCyclicSecondGasTimes8cyl", "debug mode and documentation"},
        {"ActDebugGetCyclicTbAddParams", "debug mode and documentation"},
        {"ActDebugGetCyclicTempTimeInjectorDI", "debug mode and documentation"},
        {"ActDebugGetCyclicTimeInjectorDI", "debug mode and documentation"},
        {"ActDebugGetCyclicTimeModelDI", "debug mode and documentation"},
        {"ActDebugGetMapCorrsIdx", "debug mode and documentation"},
        {"ActDebugLoadExtraHints", "debug mode and documentation"},
        {"ActDebugObd", "recorder colours, debug pages, recorder map"},
        {"ActDebugObdDisableSim", "debug mode and documentation"},
        {"ActDebugObdEnableSim", "debug mode and documentation"},
        {"ActDebugObdLangEncrypt", "debug mode and documentation"},
        {"ActDebugObdPidsActive", "debug mode and documentation"},
        {"ActDebugObdPidsInactive", "debug mode and documentation"},
        {"ActDebugObdSaveToFile", "recorder colours, debug pages, recorder map"},
        {"ActDebugS19Converter", "debug mode and documentation"},
        {"ActDebugSaveExtraHints", "debug mode and documentation"},
        {"ActDebugTarvo", "recorder colours, debug pages, recorder map"},
        {"ActDebugVariablesToFile", "debug mode and documentation"},
        {"ActDefaultView", "page and dialog actions, language, preferences"},
        {"ActDeviceFastCommunication", "readings side panel"},
        {"ActDiagnosticClearErrors", "device actions and configuration detection"},
        {"ActDiagnosticErrors", "errors page and firmware update run"},
        {"ActDiagnosticErrorsWarning", "device actions and configuration detection"},
        {"ActDiagnosticInjectorsTest", "injector and other tests, workshop page"},
        {"ActDiagnosticOtherTests", "injector and other tests, workshop page"},
        {"ActDiagnosticReadErrors", "device actions and configuration detection"},
        {"ActDisableMalfunction", "device actions and configuration detection"},
        {"ActDlgBreaker", "direct-injection pages"},
        {"ActDlgCarInfo", "automatic setup and calibration"},
        {"ActDlgCleanGasInj", "breaker and injector-cleaning dialogs"},
        {"ActDlgConfigBanks", "colours, banks, further-injections window"},
        {"ActDlgEmulManualMode", "breaker and injector-cleaning dialogs"},
        {"ActDlgErrorsActions", "switch-over, advanced and injector settings, error actions"},
        {"ActDlgRecorder", "recorder, oscilloscope and OBD connection actions"},
        {"ActDlgRecorderSmall", "recorder, oscilloscope and OBD connection actions"},
        {"ActDlgSubstractValDI", "colours, banks, further-injections window"},
        {"ActEAssemblyManual", "direct-injection pages"},
        {"ActEmulControl", "emulation inputs and outputs page"},
        {"ActEmulFuncInOut1", "emulation inputs and outputs page"},
        {"ActEmulFuncInOut2", "emulation inputs and outputs page"},
        {"ActEnginesTypesFile", "debug mode and documentation"},
        {"ActEnginesTypesWeb", "debug mode and documentation"},
        {"ActFactorySettings", "predefined and factory settings, workshop information"},
        {"ActFileExit", "page and dialog actions, language, preferences"},
        {"ActFullScreen", "page and dialog actions, language, preferences"},
        {"ActGasCorrsMap", "correction maps page"},
        {"ActGoToBootloader", "fast link, busy panel, device action helpers"},
        {"ActHiddenModelManualRead", "model page"},
        {"ActHiddenModelManualWrite", "model page"},
        {"ActHiddenSwitchFuel", "model page"},
        {"ActHiddenSwitchFuelWait", "model page"},
        {"ActLanguageBulgarian", "page and dialog actions, language, preferences"},
        {"ActLanguageCzech", "page and dialog actions, language, preferences"},
        {"ActLanguageEnglish", "page and dialog actions, language, preferences"},
        {"ActLanguageFrench", "page and dialog actions, language, preferences"},
        {"ActLanguageGerman", "page and dialog actions, language, preferences"},
        {"ActLanguageGreek", "page and dialog actions, language, preferences"},
        {"ActLanguageHungarian", "page and dialog actions, language, preferences"},
        {"ActLanguageItalian", "page and dialog actions, language, preferences"},
        {"ActLanguageLithuanian", "page and dialog actions, language, preferences"},
        {"ActLanguagePolish", "page and dialog actions, language, preferences"},
        {"ActLanguageRomanian", "page and dialog actions, language, preferences"},
        {"ActLanguageRussian", "page and dialog actions, language, preferences"},
        {"ActLanguageSelect", "page and dialog actions, language, preferences"},
        {"ActLanguageSpanish", "page and dialog actions, language, preferences"},
        {"ActLanguageThai", "page and dialog actions, language, preferences"},
        {"ActLanguageTurkish", "page and dialog actions, language, preferences"},
        {"ActLanguageUkrainian", "page and dialog actions, language, preferences"},
        {"ActLinearCorrPcol", "linear corrections and map page"},
        {"ActLinearCorrPsys", "linear corrections and map page"},
        {"ActLinearCorrPsysInt", "linear corrections and map page"},
        {"ActLinearCorrRpm", "linear corrections and map page"},
        {"ActLinearCorrTeng", "linear corrections and map page"},
        {"ActLinearCorrTgas", "linear corrections and map page"},
        {"ActLinearCorrTred", "linear corrections and map page"},
        {"ActLinearCorrUniver1", "switch-over, advanced and injector settings, error actions"},
        {"ActLinearCorrUniver2", "linear corrections and map page"},
        {"ActLinearCorrs", "linear corrections and map page"},
        {"ActLockDevice", "device actions and configuration detection"},
        {"ActManuals", "debug mode and documentation"},
        {"ActMap", "linear corrections and map page"},
        {"ActMarkingNext", "working through a recording"},
        {"ActMarkingPrev", "working through a recording"},
        {"ActMarkingsAdd", "working through a recording"},
        {"ActMarkingsClear", "working through a recording"},
        {"ActModel", "model page"},
        {"ActModelRead", "model page"},
        {"ActModelStandard", "model page"},
        {"ActModelWrite", "page and dialog actions, language, preferences"},
        {"ActMosaAdaptation", "DI angle map, oscilloscope and MOSA pages"},
        {"ActOBDACEClearCodesAndCounters", "OBD pages"},
        {"ActOBDACETemplateJaguar", "OBD pages"},
        {"ActOBDACETemplateOpel2018", "OBD pages"},
        {"ActOBDACETemplatePorsche", "OBD pages"},
        {"ActOBDACETemplateRenault", "OBD pages"},
        {"ActOBDACETemplateVagDual", "OBD pages"},
        {"ActOBDAutoClear", "OBD auto-clear and OSA adaptation"},
        {"ActOBDClearErrors", "OBD pages"},
        {"ActOBDClearErrorsNoChangePage", "OBD pages"},
        {"ActOBDConfig", "OBD pages"},
        {"ActOBDConnect", "recorder, oscilloscope and OBD connection actions"},
        {"ActOBDDetect", "recorder, oscilloscope and OBD connection actions"},
        {"ActOBDDisconnect", "recorder, oscilloscope and OBD connection actions"},
        {"ActOBDLiveData", "linear corrections and map page"},
        {"ActOBDReadErrors", "OBD pages"},
        {"ActOBDReadErrorsNoChangePage", "OBD pages"},
        {"ActOBDReconnect", "recorder, oscilloscope and OBD connection actions"},
        {"ActOBDTroubleCodes", "OBD pages"},
        {"ActOBDTroubleCodesWarning", "OBD pages"},
        {"ActOpenSettingsFileLocation", "page and dialog actions, language, preferences"},
        {"ActOsaAdaptEnable", "OBD pages"},
        {"ActOsaAdaptReset", "OBD auto-clear and OSA adaptation"},
        {"ActOsaAdaptation", "OBD auto-clear and OSA adaptation"},
        {"ActOscilloscopeLoadFile", "DI angle map, oscilloscope and MOSA pages"},
        {"ActOscilloscopeSaveFile", "DI angle map, oscilloscope and MOSA pages"},
        {"ActPopupUpdate", "readings side panel"},
        {"ActPredefinedSettingsLoad", "predefined and factory settings, workshop information"},
        {"ActPreferenceClearInvalidGasMap", "page and dialog actions, language, preferences"},
        {"ActPreferenceInput1OnCorrsMap", "page and dialog actions, language, preferences"},
        {"ActPreferenceInvertedCorrsMap", "page and dialog actions, language, preferences"},
        {"ActPreferenceMapLegendBasic", "automatic setup and calibration"},
        {"ActPreferenceMapLegendCompact", "automatic setup and calibration"},
        {"ActPreferenceMapLegendFull", "automatic setup and calibration"},
        {"ActPreferenceMapLegendHide", "automatic setup and calibration"},
        {"ActPreferenceModelAutoSave", "model page"},
        {"ActPreferenceModelMultiplier", "model page"},
        {"ActPreferenceOutput1OnCorrsMap", "page and dialog actions, language, preferences"},
        {"ActPreferencePointAutoJump", "model page"},
        {"ActPreferenceReadingsPanelEmul12", "readings side panel"},
        {"ActPreferenceReadingsPanelEmul123", "readings side panel"},
        {"ActPreferenceReadingsPanelEmul13", "readings side panel"},
        {"ActPreferenceReadingsPanelEmul15", "readings side panel"},
        {"ActPreferenceReadingsPanelEmulFull", "readings side panel"},
        {"ActPreferenceReadingsPanelExtendedTemp", "readings side panel"},
        {"ActPreferenceReadingsPanelExtendedTrims", "readings side panel"},
        {"ActPreferenceReadingsPanelLam2AndUego", "readings side panel"},
        {"ActPreferenceReadingsPanelLamFull", "readings side panel"},
        {"ActPreferenceReadingsPanelLamOnly", "readings side panel"},
        {"ActPreferenceReadingsPanelLamUEGO", "readings side panel"},
        {"ActPreferenceReadingsPanelRawTbDICompact", "readings side panel"},
        {"ActPreferenceReadingsPanelRawTbDIFull", "readings side panel"},
        {"ActPreferenceReadingsPanelRawTbDISimple", "readings side panel"},
        {"ActPreferenceReadingsPanelShowLoad", "readings side panel"},
        {"ActPreferenceReadingsPanelSimpleTemp", "readings side panel"},
        {"ActPreferenceReadingsPanelSimpleTrims", "readings side panel"},
        {"ActPreferenceRpmMapBeep", "page and dialog actions, language, preferences"},
        {"ActPreferenceShowCustomFilesOnTop", "page and dialog actions, language, preferences"},
        {"ActPreferenceSmoothingCorrsMap", "page and dialog actions, language, preferences"},
        {"ActPreferenceSyncMap67", "page and dialog actions, language, preferences"},
        {"ActQuickAutoSetup", "page and dialog actions, language, preferences"},
        {"ActQuickConfigBasic", "page and dialog actions, language, preferences"},
        {"ActQuickDiagnosticOtherTests", "page and dialog actions, language, preferences"},
        {"ActQuickManuals", "debug mode and documentation"},
        {"ActQuickModel", "page and dialog actions, language, preferences"},
        {"ActReadings", "readings windows"},
        {"ActReadingsRecorderPanelReset", "recorder strip chart"},
        {"ActReadingsReset", "readings windows"},
        {"ActReadingsSmall", "readings windows"},
        {"ActReadingsSmallReset", "readings windows"},
        {"ActRecordClear", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecordLoad", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecordRefresh", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecordReset", "recorder strip chart"},
        {"ActRecordSave", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecorder", "recorder strip chart"},
        {"ActRecorderAutostart", "working through a recording"},
        {"ActRecorderLoadOrderWhenBuffer", "working through a recording"},
        {"ActRecorderMap", "recorder colours, debug pages, recorder map"},
        {"ActRecorderNextSample", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecorderPreviousSample", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecorderReadSelectedParams", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecorderSearch", "working through a recording"},
        {"ActRecorderSearchClear", "working through a recording"},
        {"ActRecorderSearchNext", "working through a recording"},
        {"ActRecorderSearchPrev", "working through a recording"},
        {"ActRecorderSelectColors", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecorderShowBackground", "working through a recording"},
        {"ActRecorderShowGrid", "working through a recording"},
        {"ActRecorderTwinView", "working through a recording"},
        {"ActRecorderViewFullGraphsRange", "working through a recording"},
        {"ActRecorderViewScalePanel", "working through a recording"},
        {"ActRecorderViewValuePanel", "working through a recording"},
        {"ActRecorderZoomIn", "recorder, oscilloscope and OBD connection actions"},
        {"ActRecorderZoomOut", "recorder, oscilloscope and OBD connection actions"},
        {"ActResetDevice", "fast link, busy panel, device action helpers"},
        {"ActResetNumOfEcuResets", "device actions and configuration detection"},
        {"ActResetNumOfEmergencyStarts", "device actions and configuration detection"},
        {"ActResetRealHighestTemperatures", "device actions and configuration detection"},
        {"ActSchemasAssemblyManual", "debug mode and documentation"},
        {"ActSchemasBrant", "debug mode and documentation"},
        {"ActSchemasBrantEco", "debug mode and documentation"},
        {"ActSchemasChangelog", "debug mode and documentation"},
        {"ActSchemasDiesel", "debug mode and documentation"},
        {"ActSchemasDirect", "debug mode and documentation"},
        {"ActSchemasEpp", "debug mode and documentation"},
        {"ActSchemasEzp", "debug mode and documentation"},
        {"ActSchemasFeskOrvexFamily", "debug mode and documentation"},
        {"ActSchemasMasterSlave", "debug mode and documentation"},
        {"ActSchemasTovel", "debug mode and documentation"},
        {"ActSchemasVorda", "debug mode and documentation"},
        {"ActSetModel", "automatic setup and calibration"},
        {"ActShowAutoSetupInfo", "automatic setup and calibration"},
        {"ActShowExtraHints", "debug mode and documentation"},
        {"ActStartOscilloscope", "DI angle map, oscilloscope and MOSA pages"},
        {"ActStatus", "page and dialog actions, language, preferences"},
        {"ActSwitchRelaysToGas", "device actions and configuration detection"},
        {"ActSwitchRelaysToPetrol", "device actions and configuration detection"},
        {"ActSwitchToDiagnErrorsAfterConnect", "device actions and configuration detection"},
        {"ActToGasImmediatelyWithSwitch", "device actions and configuration detection"},
        {"ActToGasWithConditionsWithSwitch", "device actions and configuration detection"},
        {"ActToPetrolImmediatelyWithSwitch", "device actions and configuration detection"},
        {"ActToPetrolSequentiallyWithSwitch", "device actions and configuration detection"},
        {"ActTwoStAllowUpdateOnGas", "debug mode and documentation"},
        {"ActTwoStAskBeforeClosing", "page and dialog actions, language, preferences"},
        {"ActTwoStAskIfSaveRecorder", "page and dialog actions, language, preferences"},
        {"ActTwoStAskIfSaveSettings", "page and dialog actions, language, preferences"},
        {"ActTwoStFastReconnect", "debug mode and documentation"},
        {"ActTwoStGasEcuAutoConnect", "page and dialog actions, language, preferences"},
        {"ActTwoStObdNoSoftAutoConnect", "debug mode and documentation"},
        {"ActTwoStPreventScreenLock", "page and dialog actions, language, preferences"},
        {"ActTwoStReadingsPanelLeft", "page and dialog actions, language, preferences"},
        {"ActTwoStReadingsPanelRight", "page and dialog actions, language, preferences"},
        {"ActTwoStRecordStartStop", "recorder, oscilloscope and OBD connection actions"},
        {"ActTwoStRememberWindowLocation", "page and dialog actions, language, preferences"},
        {"ActTwoStStartOscilloscopeAuto", "DI angle map, oscilloscope and MOSA pages"},
        {"ActTwoStUseDifferDirForProds", "page and dialog actions, language, preferences"},
        {"ActTwoStWebUpdAutoCheckForUpdates", "program update over the internet"},
        {"ActTwoStWebUpdKeepOldUpdateFiles", "program update over the internet"},
        {"ActUnlockDevice", "device actions and configuration detection"},
        {"ActUpdate", "fast link, busy panel, device action helpers"},
        {"ActUpdateFirmware", "fast link, busy panel, device action helpers"},
        {"ActUpdateFirmwareFast", "fast link, busy panel, device action helpers"},
        {"ActUpdateOpenFile", "fast link, busy panel, device action helpers"},
        {"ActUpdateSoftware", "page and dialog actions, language, preferences"},
        {"ActWebUpdChangelog", "program update over the internet"},
        {"ActWebUpdCheckForUpdates", "program update over the internet"},
        {"ActWebUpdCheckForUpdatesLater", "program update over the internet"},
        {"ActWebUpdDeleteOldUpdateFiles", "program update over the internet"},
        {"ActWebUpdOpenUpdFilesDir", "program update over the internet"},
        {"ActWebUpdUpdateTrayClick", "program update over the internet"},
        {"ActWorkshop", "injector and other tests, workshop page"},
        {"ActWorkshopInfoDeleteFile", "predefined and factory settings, workshop information"},
        {"ActWorkshopInfoLoadFromFile", "predefined and factory settings, workshop information"},
        {"ActWorkshopInfoSaveToFile", "predefined and factory settings, workshop information"},
        {"ActWorkshopInfoShowFile", "predefined and factory settings, workshop information"},
    };
    return list;
}

// The actions the running program leaves without a handler: neither installed nor reached
// through a linked action, and not one of the captions that have none by design.
QStringList WithoutHandler(QObject* ActionList) {
    QStringList missing;
    for (const TActionDef& def : ActionCatalogue) {
        auto* action =
            ActionList->findChild<TAction*>(QString::fromUtf8(def.Name), Qt::FindDirectChildrenOnly);
        if (!action) {
            missing << QString::fromUtf8(def.Name);
            continue;
        }
        if (def.Link || def.Handler == ahkNone || action->OnExecute()) {
            continue;
        }
        missing << action->objectName();
    }
    return missing;
}

TEST(ActionReach, EveryActionHasItsHandlerOrWaitsInTheList) {
    TOrvexApplication& app = TestApplication("AppActionReachE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    QStringList missing;
    QPointer<TFormMainOrvex> form;
    QElapsedTimer sinceShown;
    const auto onShown = [&](TFormMainOrvex* Form) {
        missing = WithoutHandler(OrvexControllerVcl->ActionManagerMain());
        form = Form;
        sinceShown.start();
    };
    // The build tree is no complete installation: what the start asks or warns about is answered
    // Yes or OK, so that the program goes on; the connection the start tries finds no controller
    // and its retry question is cancelled.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            // Closed once the start has had its first ticks and nothing asks any more; a close
            // the start refuses is tried again.
            if (form && form->isVisible() && sinceShown.elapsed() > 300) {
                Config->Preferences()->StoreConfirmApplicationClose(false);
                form->close();
            }
            // A window the connection attempt left open (its wait window) would keep the loop
            // going after the main window closed.
            if (form && !form->isVisible()) {
                QCoreApplication::quit();
            }
            return;
        }
        for (const char* name : {"Yes", "OK", "Cancel"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);
    EXPECT_EQ(RunProgram(app, onShown), 0);
    answer.stop();
    for (const QString& name : missing) {
        EXPECT_TRUE(StillToBuild().count(name)) << name.toStdString() << " has no handler and is not listed";
    }
    for (const auto& [name, waitsFor] : StillToBuild()) {
        EXPECT_TRUE(missing.contains(name))
            << name.toStdString() << " has its handler now: take it off the list (it waited for " << waitsFor
            << ")";
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
