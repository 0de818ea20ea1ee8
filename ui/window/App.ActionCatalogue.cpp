/*
 * Builds the program's actions from the static ActionCatalogue table and the ActionImages list.
 * BuildActionCatalogue first checks the table against the given handler map without creating
 * anything. It then creates one action per row in table order and gives the menu toggles their
 * tick pictures and each listed action its image. Finally it ties linked rows to their target and
 * every other row to its handler by name. SetActionImages then hands all the actions one image
 * list, and InitActions shows or hides groups of them by name for the features at hand;
 * ActionHandlerName is the single rule that turns a row into a handler name, used both for the
 * check and for the binding.
 */
#include "App.ActionCatalogue.h"

#include "Lib.Images.h"
#include "Lib.Types.h"

#include <QSet>
#include <algorithm>

// clang-format off
const std::array<TActionDef, ActionCatalogueCount> ActionCatalogue = {{
    {".Start", "ActLoadSettings", "Load settings", false, 16463, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Start", "ActSaveSettings", "Save settings", false, 16467, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Start", "ActFactorySettings", "Factory settings", false, 16452, akPlain, nullptr, 0, 0, false, false, false, false, "Reset factory settings", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Start", "ActStatus", "Status [F1]", false, 112, akPlain, nullptr, 0, 1, false, false, false, false, "Device status", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Start", "ActUpdate", "Update firmware", false, 16496, akPlain, nullptr, 0, 1, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Start", "ActLockDevice", "Lock", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Protect modifications with password", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Start", "ActUnlockDevice", "Unlock", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Remove modifications password", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Others", "ActFileExit", "Exit program", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Exit program|Quits the application", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Others", "ActDeviceFastCommunication", "FAST", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, "Change communication speed", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Others", "ActDefaultView", "Default view", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Others", "ActFullScreen", "Full screen [Ctrl+F11]", false, 16506, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Others", "ActUpdateSoftware", "..Update software", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActGasEcuPort", "Port: COMx", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Select COM port", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActGasEcuConnect", "Connect [Ctrl+R]", false, 16466, akPlain, nullptr, 0, 0, false, false, false, false, "Auto connect", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActGasEcuDisconnect", "Disconnect [Ctrl+E]", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Off-line mode", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActGasEcuOffline", "Off-line", false, 16453, akPlain, nullptr, 0, 0, true, false, false, false, "Off-line mode", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActTwoStGasEcuOffline", "Off-line", false, 0, akTwoState, "ActGasEcuOffline", 0, 0, false, false, false, false, "Off-line mode", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActFTDISpeedUp", ".Speed up FTDI", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActFTDIResetDefaultSpeed", ".Reset default FTDI speed", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActAddBluetoothDevice", "[WENOR] .Add bluetooth device", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Connection", "ActAddBluetoothDeviceSystem", "[WENOR] .Add bluetooth device (system)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Update", "ActPopupUpdate", "Update device", false, 16469, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Update", "ActUpdateFirmware", "Update", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Update", "ActUpdateFirmwareFast", "Fast update", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, "Perform fast update", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Update", "ActResetDevice", "Reset device", false, 32850, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Update", "ActGoToBootloader", "Go to Bootloader", false, 32834, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Update", "ActUpdateOpenFile", "Additional updates...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Update", "ActCheckVersionUpdate", "Version update reminder", false, 0, akPlain, nullptr, 0, 0, true, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActManuals", "Manuals", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasDirect", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasVorda", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasTovel", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasBrantEco", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasBrant", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasDiesel", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasEzp", "EZP - pump valve emulator", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasEpp", "EPP - fuel level emulator", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasMasterSlave", "MASTER - SLAVE", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActShowExtraHints", "Long descriptions of options", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasAssemblyManual", "Assembly manual", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasChangelog", "Changelog", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Documentation", "ActSchemasFeskOrvexFamily", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageSelect", "Language", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Select language", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageEnglish", "English (EN)", false, 32837, akPlain, nullptr, 0, 99, true, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguagePolish", "Polski (PL)", false, 32848, akPlain, nullptr, 0, 99, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageGerman", "Deutch (DE)", false, 0, akPlain, nullptr, 0, 99, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageRussian", "Русский (RU)", false, 0, akPlain, nullptr, 0, 99, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageLithuanian", "Lietuviškai (LT)", false, 0, akPlain, nullptr, 0, 99, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageItalian", "Italiano (IT)", false, 0, akPlain, nullptr, 0, 99, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageCzech", "Čeština (CZ)", false, 0, akPlain, nullptr, 0, 99, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageGreek", "Ελληνικά (GR)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageHungarian", "Magyar (HU)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageSpanish", "Español (ES)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageThai", "Thai (TH)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageBulgarian", "български (BG)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageFrench", "Française (FR)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageRomanian", "Romana (RO)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageTurkish", "Turkce (TR)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Language", "ActLanguageUkrainian", "Українська (UA)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActAutoSetup", "Auto-Setup [F6]", false, 117, akPlain, nullptr, 0, 4, false, false, false, false, "Detect settings / Auto-Calibration", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActModel", "Model [F9]", false, 120, akPlain, nullptr, 0, 4, false, false, false, false, "Model", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActMap", "Map [F10]", false, 121, akPlain, nullptr, 0, 4, false, false, false, false, "Map", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActSetModel", "Set MODEL", false, 32888, akPlain, nullptr, 0, 0, false, false, false, false, "Set model", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActModelStandard", "Default model", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActModelRead", "Cancel", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read model", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActModelWrite", "Write", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Write model", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActClearMapPetrol", "Clear PETROL", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Clear petrol map", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActClearMapGas", "Clear GAS", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Clear gas map", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActClearMosaCorrections", "Clear MOSA corrections", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Set all correction values to zero in MOSA table", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActClearMosaMaps", "Clear MOSA maps", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Clear MOSA adaptation maps (ranges: Rpm 2200 - Rpm 6000)", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActAbortAutoVerify", "Abort Auto-Setup verification", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActCorrsMap", "Correction maps [F11]", false, 122, akPlain, nullptr, 0, 4, false, false, false, false, "Correction maps", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActLinearCorrs", "Corrections [F12]", false, 123, akPlain, nullptr, 0, 4, false, false, false, false, "Linear corrections", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActAddingPetrol", "Adding petrol", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActGasCorrsMap", "Correction maps", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActMosaAdaptation", "MOSA", false, 0, akPlain, nullptr, 0, 4, false, false, false, false, "MOSA - Map On-board System Adaptation", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadMapsFromFile", "Read maps from file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read all petrol and gas maps from file", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadModelFromFile", "Read model from file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read model and idle model from file", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActShowAutoSetupInfo", "Additional info...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMapFromFile", "Read all correction maps from file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap1FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap2FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap3FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap4FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap10FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap5FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap6FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap7FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap9FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap8FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap11FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActReadCorrsMap12FromFile", "", true, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActCalculateDirectPetrolAdding2", "Calculate petrol adding", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActCalculateDirectPetrolAdding3", "Calculate petrol adding", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActPreferenceMapLegendHide", "Hide legend", false, 0, akPlain, nullptr, 0, 401, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActPreferenceMapLegendCompact", "Compact legend", false, 0, akPlain, nullptr, 0, 401, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActPreferenceMapLegendBasic", "Basic legend", false, 0, akPlain, nullptr, 0, 401, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Calibration", "ActPreferenceMapLegendFull", "Full legend", false, 0, akPlain, nullptr, 0, 401, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigBasic", "Basic [F7]", false, 118, akPlain, nullptr, 0, 3, false, false, false, false, "Basic configuration", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigSwitching", "Switching", false, 16503, akPlain, nullptr, 0, 3, false, false, false, false, "Switching between petrol and gas", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigAutoReturn", "Auto-return", false, 16504, akPlain, nullptr, 0, 3, false, false, false, false, "Switching to PETROL with automatic return to GAS", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigAdvanced", "Advanced [F8]", false, 119, akPlain, nullptr, 0, 3, false, false, false, false, "Advanced configuration", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigInjectors", "Injectors", false, 0, akPlain, nullptr, 0, 3, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigExtended", "Extended", false, 0, akPlain, nullptr, 0, 3, false, false, false, false, "Extended configuration", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigDriverPanel", "Driver's panel", false, 16502, akPlain, nullptr, 0, 3, false, false, false, false, "Driver's panel configuration", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigShowDriveGasInjFromRpmInfo", "Info...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigAutoRetNotifyEnabled", "", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigDetermineCamshaftDivider", "Determine divider", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigDetermineCamshaftDividerObd", "Detect from OBD", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Determine camshaft divider using RPM read from OBD", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigDetectIgnitionSeq", "Detect", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigDetectIgnitionSequenceLater", "Detect", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigSelectCylinderCount", "..Select cylinder count", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActConfigSelectCylinderCountLater", "..Select cylinder count", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Configuration", "ActReadConfigFromFile", "Read configuration from file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read configuration, driver panel and banks settings from file", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActDiagnosticErrors", "Diagnostic errors [F2]", false, 113, akPlain, nullptr, 0, 2, false, false, false, false, "Diagnostic errors", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActDiagnosticReadErrors", "Read", false, 32882, akPlain, nullptr, 0, 0, false, false, false, false, "Refresh diagnostic codes", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActDiagnosticClearErrors", "Clear errors", false, 32881, akPlain, nullptr, 0, 0, false, false, false, false, "Clear diagnostic codes", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActDiagnosticInjectorsTest", "Injectors test [F4]", false, 115, akPlain, nullptr, 0, 2, false, false, false, false, "Injectors test", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActDiagnosticOtherTests", "Installation tests [F3]", false, 114, akPlain, nullptr, 0, 2, false, false, false, false, "Installation tests", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActWorkshop", "Workshop [F5]", false, 116, akPlain, nullptr, 0, 2, false, false, false, false, "Workshop information", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActDiagnosticErrorsWarning", "Show diagnostic errors (F2)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActReadings", "Readings", false, 16499, akPlain, nullptr, 0, 2, false, false, false, false, "Live readings", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActReadingsSmall", "Small readings", false, 16498, akPlain, nullptr, 0, 2, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActReadingsReset", "Reset defaults", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActReadingsSmallReset", "Reset defaults", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActSwitchToDiagnErrorsAfterConnect", "Switch to diagnostic errors after connect", false, 0, akPlain, nullptr, 0, 0, true, true, false, false, "Switch to diagnostic errors page after connect if there are errors in gas ECU", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActCylSwitchAllToPetrol", "Switch all to PETROL", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActCylSwitchAllToGas", "Switch all to GAS", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActSwitchRelaysToPetrol", "..Relays to PETROL", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActSwitchRelaysToGas", "..Relays to GAS", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActDisableMalfunction", "..Disable malfunction / silentMalf", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActToPetrolImmediatelyWithSwitch", "..to PETROL immediately (+SwitchOn)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActToPetrolSequentiallyWithSwitch", "..to PETROL sequentially (+SwitchOn)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActToGasImmediatelyWithSwitch", "..to GAS immediately (+SwitchOn)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActToGasWithConditionsWithSwitch", "..to GAS with conditions (+SwitchOn)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActResetNumOfEmergencyStarts", "Reset", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Reset number of emergency starts", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActResetRealHighestTemperatures", "Reset", false, 0, akPlain, nullptr, 0, 0, false, false, false, true, "Reset PCB temperature", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Diagnostics", "ActResetNumOfEcuResets", "Reset", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Clear number of Gas ECU resets", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Dialogs", "ActDlgErrorsActions", "Actions", false, 16497, akPlain, nullptr, 0, 0, false, false, false, false, "Set actions for diagnostic errors", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Dialogs", "ActDlgConfigBanks", "Banks...", false, 16500, akPlain, nullptr, 0, 0, false, false, false, false, "Gas injectors corrections and bank assignment", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Dialogs", "ActDlgCleanGasInj", "Cleaning gas injectors...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Dialogs", "ActDlgBreaker", "Cylinders breaker...", false, 16501, akPlain, nullptr, 0, 0, false, false, false, false, "Show cylinders breaker window", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Dialogs", "ActDlgCarInfo", "Car and workshop details...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Dialogs", "ActDlgSubstractValDI", "Correction for another injections...", false, 0, akPlain, nullptr, 0, 1003, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Dialogs", "ActDlgEmulManualMode", "In/Out breaker...", false, 0, akPlain, nullptr, 0, 5, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecorder", "Recorder", false, 0, akPlain, nullptr, 0, 8, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActDlgRecorder", "Big recorder window...", false, 16507, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActDlgRecorderSmall", "Small recorder window...", false, 16505, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActSynchRecorderShow", "Show in recorder", false, 0, akSynchronised, "ActRecorder", aoCaption | aoImage | aoChecked, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActTwoStRecordStartStop", "Start", false, 0, akTwoState, nullptr, 0, 0, true, false, false, false, "Start recording data", "Stop", "Start", "Stop recording data", "Start recording data", ahkOwn},
    {".Recorder", "ActRecordSave", "Save buffer", false, 24659, akPlain, nullptr, 0, 0, false, false, false, false, "Save data buffer", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecordLoad", "Load buffer", false, 24655, akPlain, nullptr, 0, 0, false, false, false, false, "Load data buffer", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecorderReadSelectedParams", "Load variables view from file", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecordClear", "Clear buffer", false, 24644, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecordRefresh", "Refresh", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActReadingsRecorderPanelReset", "Reset defaults", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecordReset", "Reset defaults", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecorderPreviousSample", "Previous sample", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Go to previous recorder sample", nullptr, nullptr, nullptr, nullptr, ahkPage},
    {".Recorder", "ActRecorderNextSample", "Next sample", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Go to next recorder sample", nullptr, nullptr, nullptr, nullptr, ahkPage},
    {".Recorder", "ActRecorderZoomIn", "Zoom in", false, 24664, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecorderZoomOut", "Zoom out", false, 24666, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecorderBigStep", "x16", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".Recorder", "ActRecorderSelectColors", "Select colors...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Recorder", "ActRecorderMap", ".Recorder map...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".QuickStart", "ActQuickAutoSetup", "Automatic setting [F6]", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".QuickStart", "ActQuickDiagnosticOtherTests", "Diagnostics [F3]", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".QuickStart", "ActQuickConfigBasic", "Manual configuration [F7]", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".QuickStart", "ActQuickModel", "Manual calibration [F9]", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".QuickStart", "ActQuickManuals", "Documentation", false, 32836, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActMenuDocumentation", "Documentation", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ApplicationMenu", "ActMenuLanguageSelect", "Language", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ApplicationMenu", "ActMenuOptions", "Options", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ApplicationMenu", "ActTwoStMenuShowExtraHints", "Long descriptions of options", false, 0, akTwoState, "ActShowExtraHints", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActTwoStMenuCheckVersionUpdate", "Version update reminder", false, 0, akTwoState, "ActCheckVersionUpdate", 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActTwoStMenuSwitchToDiagnErrorsAfterConnect", "Switch to diagnostic errors after connect", false, 0, akTwoState, "ActSwitchToDiagnErrorsAfterConnect", 0, 0, false, true, false, false, "Switch to diagnostic errors page after connect if there are errors in gas ECU", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActTwoStRecorderAutostart", "Recorder autostart", false, 0, akTwoState, "ActRecorderAutostart", 0, 0, false, true, false, false, "Start recorder automatically when program starts", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActTwoStSkipBluetooth", "Skip Bluetooth devices", false, 0, akTwoState, "ActSkipBluetoothPorts", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActTwoStPreferencePointAutoJump", "Auto jump", false, 0, akTwoState, "ActPreferencePointAutoJump", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActTwoStPreferenceModelAutoSave", "Automatic model save", false, 0, akTwoState, "ActPreferenceModelAutoSave", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActTwoStPreferenceClearInvalidGasMap", "Clear gas map after modifications", false, 0, akTwoState, "ActPreferenceClearInvalidGasMap", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActOpenSettingsFileLocation", "Open settings files location", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ApplicationMenu", "ActPredefinedSettingsLoad", ".Load predefined settings", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".EMUL", "ActEmulControl", "In/Out Control", false, 8308, akPlain, nullptr, 0, 5, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".EMUL", "ActEmulFuncInOut1", "Emulation 1", false, 8309, akPlain, nullptr, 0, 5, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".EMUL", "ActEmulFuncInOut2", "Emulation 2", false, 8310, akPlain, nullptr, 0, 5, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".EMUL", "ActReadEmulFromFile", "Read input/output emulation from file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read all input/output emulation settings from file", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDConnect", "Connect", false, 41072, akPlain, nullptr, 0, 0, false, false, false, false, "Connect to OBD using selected protocol", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDDisconnect", "Disconnect", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Disconnect from OBD", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDDetect", "Detect", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Detect OBD protocol", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDReconnect", "Re-connection with OBD", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDProtocol", "Protocol:", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".OBD", "ActOBDAutoConnect", "Auto connect to OBD", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Automatically connect to OBD after engine start", nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".OBD", "ActOBDTroubleCodes", "Trouble codes", false, 8305, akPlain, nullptr, 0, 6, false, false, false, false, "OBD trouble codes", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDReadErrors", "Read", false, 41073, akPlain, nullptr, 0, 0, false, false, false, false, "Read OBD trouble codes and freeze frame", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDReadErrorsNoChangePage", "Read", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read OBD trouble codes and freeze frame", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDClearErrors", "Clear", false, 41074, akPlain, nullptr, 0, 0, false, false, false, false, "Clear OBD trouble codes and freeze frame", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDClearErrorsNoChangePage", "Clear", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Clear OBD trouble codes and freeze frame", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDConfig", "OBD controller", false, 0, akPlain, nullptr, 0, 6, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDLiveData", "Live data", false, 8304, akPlain, nullptr, 0, 6, false, false, false, false, "OBD live data", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOsaAdaptation", "OSA", false, 8307, akPlain, nullptr, 0, 6, false, false, false, false, "OSA - OBD System Adaptation", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOsaAdaptReset", "Reset", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Reset OSA - OBD System Adaptation", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOsaAdaptEnable", "Enable", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Enable/disable OSA - OBD System Adaptation", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDTroubleCodesWarning", "Show OBD trouble codes (Shift+F2)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDAutoClear", "Auto-Clear", false, 8306, akPlain, nullptr, 0, 6, false, false, false, false, "Automatically clear OBD errors", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDACEClearCodesAndCounters", "Clear error counters", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDACETemplateRenault", "RENAULT / NISSAN / DACIA 1.2/1.6 TCe", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDACETemplateVagDual", "VAG DUAL (DI+MPI)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDACETemplatePorsche", "PORSCHE (Trusted)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDACETemplateJaguar", "JAGUAR", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActOBDACETemplateOpel2018", "OPEL 1.2/1.4/1.5/1.6 GM E88 >=2018", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".OBD", "ActReadOBDFromFile", "Read OBD settings from file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read all OBD settings from file", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderMarkings", "ActRecorderMarkings", "Markers", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".RecorderMarkings", "ActMarkingsAdd", "Add marker", false, 32, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderMarkings", "ActMarkingNext", "Next", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Next marker", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderMarkings", "ActSynchMarkingNext", "Next marker", false, 0, akSynchronised, "ActMarkingNext", aoCaption, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderMarkings", "ActMarkingPrev", "Previous", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Previous marker", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderMarkings", "ActSynchMarkingPrev", "Previous marker", false, 0, akSynchronised, "ActMarkingPrev", aoCaption, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderMarkings", "ActMarkingsClear", "Clear", false, 32845, akPlain, nullptr, 0, 0, false, false, false, false, "Clear markers", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderMarkings", "ActSynchMarkingsClear", "Clear markers", false, 32845, akSynchronised, "ActMarkingsClear", aoCaption, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ModelActions", "ActHiddenModelManualRead", "Cancel", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ModelActions", "ActHiddenModelManualWrite", "Write", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ModelActions", "ActHiddenSwitchFuel", ".Switch fuel", false, 16576, akPlain, nullptr, 0, 0, false, false, false, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ModelActions", "ActHiddenSwitchFuelWait", ".Switch fuel wait", false, 192, akPlain, nullptr, 0, 0, false, false, false, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrPcolStandard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrPsysStandard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTgasStandard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrRpmsStandard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTengStandard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTredStandard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrPsysIntStandard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrPsysIntStandardCalc", "..Standard calc", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTgasMedium", "Medium", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTgasHigh", "High", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTredLow", "Low", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTredMedium", "Medium", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrTredHigh", "High", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrUniver1Standard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Corrections", "ActCorrUniver2Standard", "Standard", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderOperations", "Operations", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".RecorderOptions", "ActRecorderTwinView", "Extended view", false, 0, akPlain, nullptr, 0, 801, false, true, false, false, "Double number of visible channels", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderViewScalePanel", "Scale panel", false, 0, akPlain, nullptr, 0, 802, false, false, false, false, "Show/hide scale panel", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActTwoStRecorderViewScalePanel", "Scale panel", false, 0, akTwoState, "ActRecorderViewScalePanel", 0, 0, false, false, false, false, "Show/hide scale panel", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderViewValuePanel", "Value panel", false, 0, akPlain, nullptr, 0, 803, false, true, false, false, "Show/hide value panel", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActTwoStRecorderViewValuePanel", "Value panel", false, 0, akTwoState, "ActRecorderViewValuePanel", 0, 0, false, true, false, false, "Show/hide value panel", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderViewFullGraphsRange", "Full graphs range", false, 0, akPlain, nullptr, 0, 804, false, false, false, false, "Display all graphs in full range", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActTwoStRecorderViewFullGraphsRange", "Full graphs range", false, 0, akTwoState, "ActRecorderViewFullGraphsRange", 0, 0, false, false, false, false, "Display all graphs in full range", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderShowBackground", "Show background", false, 0, akPlain, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActTwoStRecorderShowBackground", "Show background", false, 0, akTwoState, "ActRecorderShowBackground", 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderShowGrid", "Show grid", false, 0, akPlain, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActTwoStRecorderShowGrid", "Show grid", false, 0, akTwoState, "ActRecorderShowGrid", 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderAutostart", "Recorder autostart", false, 0, akPlain, nullptr, 0, 0, false, true, false, false, "Start recorder automatically when program starts", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActRecorderLoadOrderWhenBuffer", "Load variables order when loading buffer", false, 0, akPlain, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderOptions", "ActTwoStRecorderLoadOrder", "Load variables order when loading buffer", false, 0, akTwoState, "ActRecorderLoadOrderWhenBuffer", 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActDIEmulation", "Petrol inj. emulation", false, 8312, akPlain, nullptr, 0, 7, false, false, false, false, "Petrol injectors emulation", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActDIStrategies", "Strategies", false, 8311, akPlain, nullptr, 0, 7, false, false, false, false, "Direct engines configuration", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActDIConfig", "Parameters", false, 8313, akPlain, nullptr, 0, 7, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActDIAngle", "Gas angle offset", false, 8314, akPlain, nullptr, 0, 7, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActDIOscilloscope", "Oscilloscope", false, 8315, akPlain, nullptr, 0, 7, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActDIExtended", ".DIextd", false, 0, akPlain, nullptr, 0, 7, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActReadConfigFromFileDI", "Read DI configuration from file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Read direct injection configuration and petrol injectors emulation settings from file", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActReadEngineManualFromFileDI", "From file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActEnginesTypesFile", "List of engines", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActEnginesTypesWeb", "Online list of engines", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Direct", "ActEAssemblyManual", ".E-Assembly sheet", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".FastSwitch", "ActSynchFastWorkshop", "", false, 0, akSynchronised, "ActWorkshop", aoCaption | aoImage, 0, false, false, false, false, "Workshop information (F5)", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".FastSwitch", "ActSynchFastConfigDriverPanel", "", false, 0, akSynchronised, "ActConfigDriverPanel", aoCaption, 0, false, false, false, false, "Driver's panel configuration (Ctrl+F7)", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".FastSwitch", "ActSynchFastReadings", "", false, 0, akSynchronised, "ActReadings", aoCaption, 0, false, false, false, false, "Big readings (Ctrl+F4)", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".FastSwitch", "ActSynchFastReadingsSmall", "", false, 0, akSynchronised, "ActReadingsSmall", aoCaption, 0, false, false, false, false, "Small readings (Ctrl+F3)", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewMode", "Program", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeVorda", "", true, 57421, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeDirect", "", true, 57412, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeTovel4cyl", "", true, 57427, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeBrantEco", "", true, 57418, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeBrantBasic", "", true, 57410, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeBrantObd", "", true, 57423, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeBrantExpert", "", true, 57413, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewModeDiesel", "", true, 57420, akPlain, nullptr, 0, 20, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewVorda", "", true, 0, akTwoState, "ActViewModeVorda", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewDirect", "", true, 0, akTwoState, "ActViewModeDirect", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewTovel4cyl", "", true, 0, akTwoState, "ActViewModeTovel4cyl", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewBrantEco", "", true, 0, akTwoState, "ActViewModeBrantEco", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewBrantBasic", "", true, 0, akTwoState, "ActViewModeBrantBasic", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewBrantObd", "", true, 0, akTwoState, "ActViewModeBrantObd", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewBrantExpert", "", true, 0, akTwoState, "ActViewModeBrantExpert", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActTwoStMenuViewDiesel", "", true, 0, akTwoState, "ActViewModeDiesel", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".View", "ActViewDummySpaceWebUpdater", "", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNone},
    {".View", "ActViewDummyCaptionWebUpdater", "On-line updater", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNone},
    {".LinearCorrs", "ActLinearCorrPcol", "VAC*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrPsys", "PSE*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrRpm", "RPM*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrTgas", "TGS*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrTred", "TRD*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrTeng", "TEN*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrPsysInt", "PSEi*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrUniver1", "UNI*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".LinearCorrs", "ActLinearCorrUniver2", "UNI*", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".AutoSetup", "ActSynchAutoSetupFactorySettings", "Write factory settings before starting Auto-Setup", false, 0, akSynchronised, "ActFactorySettings", aoCaption | aoHint, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".AutoSetup", "ActSynchAutoSetupMap", "Show map [F10]", false, 0, akSynchronised, "ActMap", aoCaption | aoHint, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".AutoSetup", "ActAutoSetupParams1", "Parameters 1", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".AutoSetup", "ActAutoSetupParams2", "Parameters 2", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".AutoSetup", "ActAutoSetupDirect", "Direct", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".AutoSetup", "ActAutoSetupStart", "Start", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferencePointAutoJump", "Auto jump", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceModelAutoSave", "Automatic model save", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceClearInvalidGasMap", "Clear gas map after modifications", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceModelMultiplier", "Multiplier", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceInvertedCorrsMap", "Inverted axes", false, 0, akPlain, nullptr, 0, 0, true, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceSmoothingCorrsMap", "Smoothing", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceInput1OnCorrsMap", "Show high fuel pressure maps (Input 1)", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceOutput1OnCorrsMap", "Show high fuel pressure emulation maps (Output 1)", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceSyncMap67", "Sync. ranges (map 6 and 7)", false, 0, akPlain, nullptr, 0, 0, true, true, false, false, "Sync correction map ranges (6 and 7)", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceShowCustomFilesOnTop", "Show manually loaded update files on top", false, 0, akPlain, nullptr, 0, 0, true, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActTwoStRememberWindowLocation", "Remember window location", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActTwoStAskBeforeClosing", "Confirmation at program exit", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActTwoStAskIfSaveSettings", "Ask for saving settings", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActTwoStAskIfSaveRecorder", "Ask for saving recorder", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActTwoStGasEcuAutoConnect", "Auto-connect to gas ECU", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActSkipBluetoothPorts", "Skip Bluetooth devices", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActTwoStPreventScreenLock", "Prevent screen locking when connected", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, "Prevent displaying screen saver / locking PC when gas ECU is connected", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActPreferenceRpmMapBeep", "Sounds for RPM", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Preferences", "ActTwoStUseDifferDirForProds", "Save settings in separate directories", false, 0, akTwoState, nullptr, 0, 0, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Oscilloscope", "ActStartOscilloscope", "Start", false, 32847, akPlain, nullptr, 0, 0, false, false, false, false, "Start the oscilloscope", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Oscilloscope", "ActOscilloscopeSaveFile", "To file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Oscilloscope", "ActOscilloscopeLoadFile", "From file...", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Oscilloscope", "ActTwoStStartOscilloscopeAuto", "Auto", false, 0, akTwoState, nullptr, 0, 60, false, false, false, false, nullptr, "Stop", "Auto", nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugCounters1", "..Clear cnts 1", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugCounters2", "..Clear cnts 2", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugCounters3", "..Clear cnts 3", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugCounters4", "..Clear cnts 4", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugCounters5", "..Clear cnts 5", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugCounters6", "..Clear cnts 6", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugTimes1", "..Clear times 1", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugTimes2", "..Clear times 2", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugTimes3", "..Clear times 3", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugBits1", "..Clear bits 1", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugBits2", "..Clear bits 2", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugBits3", "..Clear bits 3", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug clear", "ActClearDebugBits4", "..Clear bits 4", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug", "ActDebugAlwaysSyncCommands", "..ALWAYS SYNC", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug", "ActTwoStDebugAlwaysSyncCommands", "..ALWAYS SYNC", false, 0, akTwoState, "ActDebugAlwaysSyncCommands", 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug", "ActTwoStFastReconnect", "..FAST RECONNECT", false, 0, akTwoState, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug", "ActTwoStAllowUpdateOnGas", "..Firmware update on gas", false, 0, akTwoState, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug", "ActTwoStAutoSetupWithoutConditions", "..Auto-Setup without conditions", false, 0, akTwoState, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".Debug", "ActDebugWarningsList", "..Warnings list", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug", "ActDebugShowWarnings", "..Warnings show", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugBindings", ".EBindingError", false, 0, akPlain, nullptr, 0, 0, true, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugBindingsSave", ".D/B (Shift+Ctrl+F9)", false, 24696, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugAllViews", ".V/All (Shift+Ctrl+F8)", false, 24695, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugActiveViews", ".V/Act (Shift+Ctrl+F7)", false, 24694, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugCommands", ".D/C (Shift+Ctrl+F6)", false, 24693, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugVariablesToFile", ".Vars (Shift+Ctrl+F5)", false, 24692, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugSaveExtraHints", ".Save extra hints", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadExtraHints", ".Load extra hints", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugObdLangEncrypt", ".Lang OBD", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugS19Converter", ".S19Converter", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugSaveSettingsCrypt", ".Save settings crypt", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadSettingsCrypt", ".Load settings crypt", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadConfigCrypt", ".Load configuration crypt", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadModelCrypt", ".Load model crypt", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadMapCrypt", ".Load maps crypt", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadCorrsMapCrypt", ".Load correction maps crypt", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadDIConfigCrypt", ".Load DI crypt", false, 0, akPlain, nullptr, 0, 0, false, false, true, true, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadEmulCrypt", ".Load EMUL crypt", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugLoadOBDCrypt", ".Load OBD crypt", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActDebugCryptFile", ".Encrypt / Decrypt file", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug menu", "ActCreatePredefinedSettings", ".Create predefined settings", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug OBD", "ActDebugObdSaveToFile", "..Save OBD to file", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug OBD", "ActDebugObdPidsInactive", "..Pids deactivate", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug OBD", "ActDebugObdPidsActive", "..Pids activate", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug OBD", "ActDebugObdDisableSim", "..Disable sim", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug OBD", "ActDebugObdEnableSim", "..Enable sim", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug OBD", "ActTwoStObdNoSoftAutoConnect", "..No OBD auto connect", false, 0, akTwoState, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug pages", "ActDebugTarvo", "..Debug Tarvo", false, 0, akPlain, nullptr, 0, 9, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug pages", "ActDebugObd", "..Debug OBD", false, 0, akPlain, nullptr, 0, 9, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicLinPanelInfo", "..optPanelRgbInfo", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic lin panel info", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicEepromSizeInfo", "..optEepromSizeInfo", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic eeprom size info", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicReadingsTarvo", "..optDebugRealVars", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic debug readings Tarvo", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicActualCorrs", "..optActualCorrs", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicAtdValues", "..optAtdValues", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicEmulatorsState", "..optEmulatorsState", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicDelayPetrolToLpg", "..optDelayPetrol", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetMapCorrsIdx", "..optMapCorrsIdx", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicTbAddParams", "..optAddingPetrol", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicDeltaTbCyl", "..optDeltaTbCyl", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicGasInjPwmReg", "..optGasInjPwmReg", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicTimeModelDI", "..optDITimeModel", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic time model DI", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicTimeInjectorDI", "..optDITimeInjector", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic time injector gas DI", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicTempTimeInjectorDI", "..optDITempTimeInjector", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic temp time injector gas DI", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicReadingsErrorsDI", "..optDIReadingsErrors", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic readings errors DI", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicDeltaRawTbCylDI", "..opDIDeltaRawTb", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicSecondGasTimes4cyl", "..optDISecondGasTimes4cyl", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicSecondGasTimes8cyl", "..optDISecondGasTimes8cyl", false, 0, akPlain, nullptr, 0, 0, true, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".Debug thread options", "ActDebugGetCyclicReadingsOBD", "..optObdDebugVars", false, 0, akPlain, nullptr, 0, 0, true, false, true, false, "..Get cyclic debug readings OBD", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".DebugOpt", "ActDebugDebugOptTarvo", "..Tarvo", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".DebugOpt", "ActDebugDebugOptDI", "..DI", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".DebugOpt", "ActDebugDebugOptOBD", "..OBD", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".DebugOpt", "ActDebugDebugOptEmul", "..Emul", false, 0, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditCtrlUp", ".CtrlUp", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditCtrlDown", ".CtrlDown", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditCtrlAdd", ".CtrlAdd", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditCtrlSubtract", ".CtrlSubtract", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditCtrlZero", ".CtrlZero", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditCtrlShiftUp", ".CtrlShiftUp", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditCtrlShiftDown", ".CtrlShiftDown", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditKeyAdd", ".KeyAdd", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditKeySubtract", ".KeySubtract", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditShiftAdd", ".ShiftAdd", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapEdit", "ActCorrsMapEditShiftSubtract", ".ShiftSubtract", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC1", ".MAP 1 (Corr1)", false, 16433, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC2", ".MAP 2 (Corr2)", false, 16434, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC3", ".MAP 3 (Corr 3)", false, 16435, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC4", ".MAP 4 (Corr 4)", false, 16436, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC5", ".MAP 5 (Add 1)", false, 16438, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC6", ".MAP 6 (Add 2)", false, 16439, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC7", ".MAP 7 (Add 3)", false, 16440, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC8", ".MAP 8 (Angle)", false, 16432, akPlain, nullptr, 0, 0, false, false, true, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC9", ".MAP 9 (Add 4)", false, 16441, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC10", ".MAP 10 (Corr 5)", false, 16437, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC11", ".MAP 11 (Analog 1)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".CorrsMapShortC", "ActCorrsMapShC12", ".MAP 12 (Analog 2)", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActWebUpdChangelog", "Changelog", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActWebUpdCheckForUpdates", "Check for software updates on-line", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActWebUpdCheckForUpdatesLater", "Check for software updates on-line", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActTwoStWebUpdAutoCheckForUpdates", "Automatically check for updates on-line", false, 0, akTwoState, nullptr, 0, 0, true, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActWebUpdOpenUpdFilesDir", "Open update files location", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActTwoStWebUpdKeepOldUpdateFiles", "Keep old update files on disk", false, 0, akTwoState, nullptr, 0, 0, true, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActWebUpdDeleteOldUpdateFiles", "Delete old update files now", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WebUpdate", "ActWebUpdUpdateTrayClick", "", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActTwoStReadingsPanelRight", "Show readings panel on the right", false, 0, akTwoState, nullptr, 0, 301, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActTwoStReadingsPanelLeft", "Show readings panel on the left", false, 0, akTwoState, nullptr, 0, 301, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelShowLoad", "Show loads", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelTemperatures", "Temperatures", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ReadingsPanel", "ActPreferenceReadingsPanelSimpleTemp", "Tgas, Tred", false, 0, akPlain, nullptr, 0, 305, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelExtendedTemp", "Tgas, Tred, Teng", false, 0, akPlain, nullptr, 0, 305, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelTrims", "OBD corrections", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ReadingsPanel", "ActPreferenceReadingsPanelSimpleTrims", "STFT, LTFT", false, 0, akPlain, nullptr, 0, 302, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelExtendedTrims", "STFT, LTFT, RTFT", false, 0, akPlain, nullptr, 0, 302, false, true, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelLambda", "OBD lambda sensors", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ReadingsPanel", "ActPreferenceReadingsPanelLamFull", "Lambda 1, Lambda 2, UEGO", false, 0, akPlain, nullptr, 0, 303, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelLamOnly", "Lambda 1, Lambda 2", false, 0, akPlain, nullptr, 0, 303, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelLam2AndUego", "UEGO, Lambda 2", false, 0, akPlain, nullptr, 0, 303, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelLamUEGO", "UEGO", false, 0, akPlain, nullptr, 0, 303, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelEmul", "Inputs/outputs", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ReadingsPanel", "ActPreferenceReadingsPanelEmulFull", "In1-5, Out1-2", false, 0, akPlain, nullptr, 0, 304, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelEmul12", "In1/Out1, In2/Out2", false, 0, akPlain, nullptr, 0, 304, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelEmul13", "In1/Out1, In3", false, 0, akPlain, nullptr, 0, 304, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelEmul123", "In1/Out1, In2/Out2, In3", false, 0, akPlain, nullptr, 0, 304, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelEmul15", "In1/Out1, In5", false, 0, akPlain, nullptr, 0, 304, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelRawTbDI", "Raw petrol injection time", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".ReadingsPanel", "ActPreferenceReadingsPanelRawTbDISimple", "Simple view", false, 0, akPlain, nullptr, 0, 306, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelRawTbDIFull", "Extended view (Full)", false, 0, akPlain, nullptr, 0, 306, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".ReadingsPanel", "ActPreferenceReadingsPanelRawTbDICompact", "Extended view (Compact)", false, 0, akPlain, nullptr, 0, 306, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderSearch", "ActRecorderSearchDummy", "Searching", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkNoOp},
    {".RecorderSearch", "ActRecorderSearch", "Search", false, 16454, akPlain, nullptr, 0, 0, false, false, false, false, "Search with conditions", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderSearch", "ActRecorderSearchPrev", "Previous", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Previous search result", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderSearch", "ActSynchRecorderSearchPrev", "Previous search result", false, 0, akSynchronised, "ActRecorderSearchPrev", aoCaption, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderSearch", "ActRecorderSearchNext", "Next", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Next search result", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderSearch", "ActSynchRecorderSearchNext", "Next search result", false, 0, akSynchronised, "ActRecorderSearchNext", aoCaption, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderSearch", "ActRecorderSearchClear", "Clear", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Clear search conditions", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".RecorderSearch", "ActSynchRecorderSearchClear", "Clear search conditions", false, 0, akSynchronised, "ActRecorderSearchClear", aoCaption, 0, false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WorkshopInfo", "ActWorkshopInfoLoadFromFile", "", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Load workshop informations saved on this PC", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WorkshopInfo", "ActWorkshopInfoSaveToFile", "", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Save workshop informations on this PC", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WorkshopInfo", "ActWorkshopInfoDeleteFile", "", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Delete workshop informations saved on this PC", nullptr, nullptr, nullptr, nullptr, ahkOwn},
    {".WorkshopInfo", "ActWorkshopInfoShowFile", "", false, 0, akPlain, nullptr, 0, 0, false, false, false, false, "Show workshop informations saved on this PC", nullptr, nullptr, nullptr, nullptr, ahkOwn},
}};
// clang-format on

// clang-format off
const std::vector<TActionImageDef> ActionImages = {
    {"ActStatus", aiStatus, -1},
    {"ActUpdate", aiUpdateFirmware, -1},
    {"ActGasEcuConnect", aiConnect, -1},
    {"ActGasEcuPort", aiPort, -1},
    {"ActGasEcuDisconnect", aiDisconnect, -1},
    {"ActGasEcuOffline", aiOffline, -1},
    {"ActTwoStGasEcuOffline", aiOffline, -1},
    {"ActLoadSettings", aiOpen, -1},
    {"ActSaveSettings", aiSave, -1},
    {"ActFactorySettings", aiFactorySettings, -1},
    {"ActLockDevice", aiLock, -1},
    {"ActUnlockDevice", aiUnlock, -1},
    {"ActLanguageSelect", aiLanguage, -1},
    {"ActLanguageEnglish", aiFlagFirst + 0, -1},
    {"ActLanguagePolish", aiFlagFirst + 1, -1},
    {"ActLanguageGerman", aiFlagFirst + 2, -1},
    {"ActLanguageRussian", aiFlagFirst + 3, -1},
    {"ActLanguageLithuanian", aiFlagFirst + 4, -1},
    {"ActLanguageItalian", aiFlagFirst + 5, -1},
    {"ActLanguageCzech", aiFlagFirst + 6, -1},
    {"ActLanguageGreek", aiFlagFirst + 7, -1},
    {"ActLanguageHungarian", aiFlagFirst + 8, -1},
    {"ActLanguageSpanish", aiFlagFirst + 9, -1},
    {"ActLanguageThai", aiFlagFirst + 10, -1},
    {"ActLanguageBulgarian", aiFlagFirst + 11, -1},
    {"ActLanguageFrench", aiFlagFirst + 12, -1},
    {"ActLanguageRomanian", aiFlagFirst + 13, -1},
    {"ActLanguageTurkish", aiFlagFirst + 14, -1},
    {"ActLanguageUkrainian", aiFlagFirst + 15, -1},
    {"ActTwoStRecordStartStop", aiRecordStart, aiRecordStop},
    {"ActRecordSave", aiSave, -1},
    {"ActRecordLoad", aiOpen, -1},
    {"ActRecordClear", aiClear, -1},
    {"ActRecorderOperations", aiOptions, -1},
    {"ActRecorderSearch", aiSearch, -1},
    {"ActRecorderSearchNext", aiNext, -1},
    {"ActRecorderSearchPrev", aiPrevious, -1},
    {"ActRecorderSearchClear", aiClear, -1},
    {"ActMarkingsAdd", aiAdd, -1},
    {"ActMarkingNext", aiNext, -1},
    {"ActMarkingPrev", aiPrevious, -1},
    {"ActMarkingsClear", aiClear, -1},
    {"ActDiagnosticClearErrors", aiClear, -1},
    {"ActDiagnosticErrors", aiErrors, -1},
    {"ActDiagnosticErrorsWarning", aiWarning, -1},
    {"ActDiagnosticReadErrors", aiRead, -1},
    {"ActDlgErrorsActions", aiErrorActions, -1},
    {"ActDiagnosticInjectorsTest", aiInjectorsTest, -1},
    {"ActDiagnosticOtherTests", aiOtherTests, -1},
    {"ActWorkshop", aiWorkshop, -1},
    {"ActSynchFastWorkshop", aiWorkshop, -1},
    {"ActReadings", aiReadings, -1},
    {"ActReadingsSmall", aiReadingsSmall, -1},
    {"ActConfigDriverPanel", aiDriverPanel, -1},
    {"ActConfigBasic", aiConfiguration, -1},
    {"ActConfigAdvanced", aiOptions, -1},
    {"ActConfigSwitching", aiAutoJump, -1},
    {"ActConfigAutoReturn", aiFactorySettings, -1},
    {"ActConfigInjectors", aiEngine, -1},
    {"ActConfigExtended", aiDebug, -1},
    {"ActAutoSetup", aiAutoSetup, -1},
    {"ActModel", aiModel, -1},
    {"ActMap", aiMap, -1},
    {"ActCorrsMap", aiCorrsMap, -1},
    {"ActLinearCorrs", aiLinearCorrs, -1},
    {"ActMosaAdaptation", aiAdaptation, -1},
    {"ActClearMapPetrol", aiClear, -1},
    {"ActClearMapGas", aiClear, -1},
    {"ActPreferencePointAutoJump", aiAutoJump, -1},
    {"ActSetModel", aiInjectorsTest, -1},
    {"ActDIStrategies", aiConfiguration, -1},
    {"ActDIEmulation", aiEmulation, -1},
    {"ActDIConfig", aiOptions, -1},
    {"ActDIOscilloscope", aiOscilloscope, -1},
    {"ActDIAngle", aiAngle, -1},
    {"ActDIExtended", aiDebug, -1},
    {"ActOBDConfig", aiObd, -1},
    {"ActOBDProtocol", aiPort, -1},
    {"ActOBDAutoConnect", aiConnect, -1},
    {"ActOBDDetect", aiSearch, -1},
    {"ActOBDConnect", aiConnect, -1},
    {"ActOBDDisconnect", aiDisconnect, -1},
    {"ActOBDTroubleCodes", aiErrors, -1},
    {"ActOBDTroubleCodesWarning", aiWarning, -1},
    {"ActOBDLiveData", aiLiveData, -1},
    {"ActOBDReadErrors", aiRead, -1},
    {"ActOBDClearErrors", aiClear, -1},
    {"ActOBDAutoClear", aiFactorySettings, -1},
    {"ActOsaAdaptation", aiAdaptation, -1},
    {"ActEmulControl", aiEmulation, -1},
    {"ActEmulFuncInOut1", aiOscilloscope, -1},
    {"ActEmulFuncInOut2", aiOscilloscope, -1},
    {"ActDlgEmulManualMode", aiConfiguration, -1},
    {"ActReadEmulFromFile", aiOpen, -1},
    {"ActDebugTarvo", aiDebug, -1},
    {"ActDebugObd", aiDebug, -1},
};
// clang-format on

QString ActionHandlerName(const TActionDef& Def) {
    // Derives the name that the Handlers map is searched with. ahkOwn gives the action's name plus
    // "Execute", so ActRecordSave becomes "ActRecordSaveExecute". An ahkOwn row with a link, such
    // as ActTwoStGasEcuOffline linked to ActGasEcuOffline, gives an empty name.
    switch (Def.Handler) {
        case ahkOwn:
            // A linked two-state or synchronised action runs its link's handler.
            return Def.Link ? QString() : QString::fromUtf8(Def.Name) + QStringLiteral("Execute");
        // Every ahkNoOp row shares this one handler name, for example ActMenuOptions,
        // ActOBDProtocol and ActRecorderBigStep.
        case ahkNoOp:
            return QString::fromLatin1(ActDummyExecute);
        // ahkNone rows (the two ActViewDummy entries) and ahkPage rows (ActRecorderPreviousSample
        // and ActRecorderNextSample) get an empty name. BuildActionCatalogue binds them to nothing
        // and does not mark them pending.
        case ahkNone:
        case ahkPage:
            break;
    }
    // Also reached for any handler kind the switch does not list.
    return {};
}

namespace {

// Creates one action with ActionList as its QObject parent. That parent owns it and makes it a
// direct child, which the direct-child lookups of BuildActionCatalogue rely on. The class follows
// Kind; the common properties below are set the same way for every kind, after the kind-specific
// ones.
TAction* MakeAction(QObject* ActionList, const TActionDef& Def) {
    TAction* action = nullptr;
    switch (Def.Kind) {
        case akPlain:
            // A plain action has no link and no separate checked and unchecked captions, hints or
            // pictures.
            action = new TAction(ActionList);
            break;
        case akTwoState: {
            // For a two-state row that gives CaptionChecked, the caption stops following the link
            // and is set as a checked and an unchecked pair instead. A row without CaptionChecked
            // leaves the caption setup of TTwoStateAction as it is.
            auto* twoState = new TTwoStateAction(ActionList);
            if (Def.CaptionChecked) {
                twoState->SetSynchroniseCaption(false);
                twoState->SetCaptionChecked(QString::fromUtf8(Def.CaptionChecked));
                twoState->SetCaptionUnchecked(QString::fromUtf8(Def.CaptionUnchecked));
            }
            // Hints are handled the same way but independently of the captions, so a row may give
            // a caption pair without a hint pair.
            if (Def.HintChecked) {
                twoState->SetSynchroniseHint(false);
                twoState->SetHintChecked(QString::fromUtf8(Def.HintChecked));
                twoState->SetHintUnchecked(QString::fromUtf8(Def.HintUnchecked));
            }
            action = twoState;
            break;
        }
        case akSynchronised: {
            // Own lists the properties the action keeps as its own, and each set bit switches off
            // following the link for that one property. ActSynchRecorderShow (aoCaption | aoImage
            // | aoChecked) follows only the hint of ActRecorder. ActSynchMarkingNext (aoCaption)
            // follows the hint, picture and checked state of ActMarkingNext, and Own 0 would
            // follow all four.
            auto* synchronised = new TSynchronisedAction(ActionList);
            synchronised->SetSynchroniseCaption(!(Def.Own & aoCaption));
            // aoHint is set only on ActSynchAutoSetupFactorySettings and ActSynchAutoSetupMap, the
            // two synchronised rows that keep their own hint.
            synchronised->SetSynchroniseHint(!(Def.Own & aoHint));
            // aoImage is set on ActSynchRecorderShow and ActSynchFastWorkshop; the latter also
            // gets aiWorkshop from ActionImages.
            synchronised->SetSynchroniseImageIndex(!(Def.Own & aoImage));
            // ActSynchRecorderShow is the only synchronised row with aoChecked; every other
            // synchronised action takes its checked state from its link.
            synchronised->SetSynchroniseChecked(!(Def.Own & aoChecked));
            action = synchronised;
            break;
        }
    }
    // The object name is the row's name, and every lookup by name in this file depends on it.
    action->setObjectName(QString::fromUtf8(Def.Name));
    action->SetCategory(QString::fromUtf8(Def.Category));
    // A row marked CaptionAtRunTime keeps whatever caption the action already has.
    if (!Def.CaptionAtRunTime) {
        action->SetCaption(QString::fromUtf8(Def.Caption));
    }
    // Without a hint the current caption is copied, so an action whose row gives no hint shows its
    // caption as the hint.
    action->SetHint(Def.Hint ? QString::fromUtf8(Def.Hint) : action->Caption());
    // The shortcut value goes in unchanged; rows without a shortcut give 0.
    action->SetShortCut(Def.ShortCut);
    action->SetGroupIndex(Def.GroupIndex);
    action->SetAutoCheck(Def.AutoCheck);
    // SetChecked is only called for rows that ask for it, after GroupIndex and AutoCheck are in
    // place; every other action keeps its default state.
    if (Def.Checked) {
        action->SetChecked(true);
    }
    // Disabled and Hidden only set the starting state. The pending-handler step below and
    // InitActions may change these later.
    action->setEnabled(!Def.Disabled);
    action->setVisible(!Def.Hidden);
    return action;
}

}  // namespace

// Works in four passes over the table. A check that creates nothing comes first, so a duplicate
// name or a stray handler throws EProgrammingError before ActionList gets any child. Then come the
// creation of every action, the pictures, and the links and handlers. Pictures and links come
// after creation because they find actions by name, and a row may refer to one further down, as
// ActTwoStRecorderAutostart does with ActRecorderAutostart.
QList<TAction*> BuildActionCatalogue(QObject* ActionList, const TActionHandlers& Handlers) {
    // Names must be unique; every later lookup by name would find only one of two actions with the
    // same name.
    QSet<QString> names;
    // Built from the table alone, and used only to check the keys of Handlers.
    QSet<QString> handlerNames;
    for (const TActionDef& def : ActionCatalogue) {
        const QString name = QString::fromUtf8(def.Name);
        if (names.contains(name)) {
            throw EProgrammingError(QStringLiteral("Action %s listed twice"), {name});
        }
        names.insert(name);
        // Collects every name that ActionHandlerName produces, including the empty name and the
        // shared no-op name; many rows may map to one entry.
        handlerNames.insert(ActionHandlerName(def));
    }
    // The check runs one way only. Each Handlers key must belong to some row, but a row whose
    // handler is missing is allowed and is marked pending in the last pass.
    for (const auto& [handler, function] : Handlers) {
        // A key "ActRecordSaveExecute" passes, because ActRecordSave is an ahkOwn row without a
        // link. A key "ActTwoStGasEcuOfflineExecute" throws, because that linked row's handler
        // name is empty.
        if (!handlerNames.contains(handler)) {
            throw EProgrammingError(QStringLiteral("Handler %s belongs to no action"), {handler});
        }
    }
    QList<TAction*> actions;
    // Created in table order, so actions[i] belongs to ActionCatalogue[i]; the last pass indexes
    // both with the same i.
    for (const TActionDef& def : ActionCatalogue) {
        actions.append(MakeAction(ActionList, def));
    }
    // The toggles of the menus (every two-state action the table leaves out) show a tick when
    // checked and an empty box when not, instead of their link's picture.
    for (TAction* action : actions) {
        // The any_of scan runs over the whole image list for each action. Listed two-state actions
        // are skipped here and get their pictures in the next loop, such as
        // ActTwoStRecordStartStop with two pictures or ActTwoStGasEcuOffline with one.
        auto* twoState = qobject_cast<TTwoStateAction*>(action);
        const bool listed = std::any_of(
            ActionImages.begin(), ActionImages.end(),
            [action](const TActionImageDef& I) { return action->objectName() == QLatin1String(I.Name); });
        // Only two-state actions are touched; a plain or synchronised action left out of
        // ActionImages is not changed here.
        if (twoState && !listed) {
            twoState->SetSynchroniseImageIndex(false);
            twoState->SetImageIndexUnchecked(aiUncheckAll);
            twoState->SetImageIndexChecked(aiCheckAll);
        }
    }
    // Looks only among the direct children of ActionList, where MakeAction put the actions. An
    // image entry naming no action throws, so a renamed or removed row must be changed in
    // ActionImages too.
    for (const TActionImageDef& image : ActionImages) {
        auto* action =
            ActionList->findChild<TAction*>(QString::fromLatin1(image.Name), Qt::FindDirectChildrenOnly);
        if (!action) {
            throw EProgrammingError(QStringLiteral("Picture for the unknown action %s"),
                                    {QString::fromLatin1(image.Name)});
        }
        // A second picture (ImageIndexChecked not negative) is allowed only for a two-state
        // action, which then shows ImageIndex when unchecked and ImageIndexChecked when checked.
        // ActTwoStRecordStartStop is the only such entry in the list.
        if (image.ImageIndexChecked >= 0) {
            auto* twoState = qobject_cast<TTwoStateAction*>(action);
            if (!twoState) {
                throw EProgrammingError(QStringLiteral("Two pictures for %s, which is no two-state action"),
                                        {action->objectName()});
            }
            twoState->SetSynchroniseImageIndex(false);
            twoState->SetImageIndexUnchecked(image.ImageIndex);
            twoState->SetImageIndexChecked(image.ImageIndexChecked);
        } else {
            // One picture for any kind of action. The language rows count up from aiFlagFirst,
            // from ActLanguageEnglish at +0 to ActLanguageUkrainian at +15.
            action->SetImageIndex(image.ImageIndex);
        }
    }
    for (int i = 0; i < actions.size(); ++i) {
        // i stays below the table's size, because the list holds exactly one action per row.
        const TActionDef& def = ActionCatalogue[std::size_t(i)];
        TAction* action = actions[i];
        // In the table only akTwoState and akSynchronised rows carry a Link, and the static_cast
        // below relies on that. A linked row gets no handler of its own: the continue skips the
        // binding, and its handler name is empty anyway.
        if (def.Link) {
            // A direct-child lookup, like the picture lookup above; a link naming no action
            // throws.
            auto* link =
                ActionList->findChild<TAction*>(QString::fromUtf8(def.Link), Qt::FindDirectChildrenOnly);
            if (!link) {
                throw EProgrammingError(QStringLiteral("Linked action %s of %s not found"),
                                        {QString::fromUtf8(def.Link), action->objectName()});
            }
            // The values of the table win over the linked action's.
            static_cast<TBaseSynchronisedAction*>(action)->SetLinkedAction(link, true);
            continue;
        }
        const QString handler = ActionHandlerName(def);
        // Binds by name. An empty handler name (ahkNone, ahkPage) leaves the action with neither a
        // handler nor the pending mark.
        const auto found = Handlers.find(handler);
        if (found != Handlers.end()) {
            // The second argument is the address of the entry inside the caller's Handlers
            // container, not of a copy.
            action->SetOnExecute(found->second, &found->second);
        } else if (!handler.isEmpty()) {
            // Its behaviour is not built yet: present, and disabled so that it does not pretend.
            action->setProperty("PendingHandler", true);
            // SetActionVisibleAndEnabled reads this property, so a later show through InitActions
            // keeps such an action disabled.
            action->setEnabled(false);
        }
    }
    // Each action appears once, in table order, and ActionList stays their QObject parent.
    return actions;
}

// Gives every TAction that is a direct child of ActionList the same image list. Actions created
// afterwards are not covered, so it has to run after BuildActionCatalogue to reach them.
void SetActionImages(QObject* ActionList, TImageList* Images) {
    for (TAction* action : ActionList->findChildren<TAction*>(Qt::FindDirectChildrenOnly)) {
        action->SetImages(Images);
    }
}

// True shows the action and enables it unless it carries PendingHandler; false hides and disables
// it. An absent property reads as false, and a null action is ignored, so a name the caller could
// not find is skipped silently.
void SetActionVisibleAndEnabled(QAction* Action, bool Value) {
    if (Action) {
        Action->setVisible(Value);
        Action->setEnabled(Value && !Action->property("PendingHandler").toBool());
    }
}

// The first and last flags are unnamed and unused. General, DirectInjection and OBD each show and
// enable their group of actions when true, and hide and disable it when false; some actions are
// hidden whatever the flags are. Lookups here use recursive findChild by name, unlike the
// direct-child lookups of BuildActionCatalogue, and a missing name is skipped.
void InitActions(QObject* ActionList, bool, bool General, bool DirectInjection, bool OBD, bool) {
    // Applies one value to every named action through SetActionVisibleAndEnabled, so a pending
    // action stays disabled even when its group is shown.
    const auto set = [ActionList](std::initializer_list<const char*> Names, bool Value) {
        for (const char* name : Names) {
            SetActionVisibleAndEnabled(ActionList->findChild<QAction*>(QLatin1String(name)), Value);
        }
    };
    set({"ActLinearCorrPsysInt", "ActCorrPsysIntStandardCalc", "ActCorrPsysIntStandard", "ActDebugTarvo"},
        General);
    set({"ActDebugObd"}, OBD);
    set({"ActDebugGetCyclicLinPanelInfo", "ActDebugGetCyclicEepromSizeInfo", "ActDebugGetCyclicReadingsTarvo",
         "ActDebugGetCyclicActualCorrs", "ActDebugGetCyclicAtdValues", "ActDebugGetCyclicEmulatorsState"},
        General);
    set({"ActDebugGetCyclicTimeModelDI", "ActDebugGetCyclicTimeInjectorDI",
         "ActDebugGetCyclicTempTimeInjectorDI", "ActDebugGetCyclicReadingsErrorsDI",
         "ActDebugGetCyclicDeltaRawTbCylDI", "ActDebugGetCyclicSecondGasTimes8cyl",
         "ActDebugGetCyclicSecondGasTimes4cyl"},
        DirectInjection);
    set({"ActDebugGetCyclicReadingsOBD"}, OBD);
    set({"ActSwitchRelaysToPetrol", "ActSwitchRelaysToGas", "ActToGasWithConditionsWithSwitch",
         "ActToGasImmediatelyWithSwitch", "ActToPetrolSequentiallyWithSwitch",
         "ActToPetrolImmediatelyWithSwitch", "ActDisableMalfunction", "ActResetRealHighestTemperatures",
         "ActConfigExtended", "ActConfigInjectors", "ActDlgRecorder"},
        General);
    // Its checked state still carries the preference.
    set({"ActTwoStWebUpdAutoCheckForUpdates"}, false);
    // Sets the same shortcut value that the table row already gives ActHiddenSwitchFuel.
    if (auto* fuel = ActionList->findChild<TAction*>(QStringLiteral("ActHiddenSwitchFuel"))) {
        fuel->SetShortCut(16576);  // Ctrl and the key left of "1"
    }
    // ActHiddenSwitchFuelWait likewise gets the value its row already has.
    if (auto* wait = ActionList->findChild<TAction*>(QStringLiteral("ActHiddenSwitchFuelWait"))) {
        wait->SetShortCut(192);
    }
    set({"ActRecorderMap"}, General);
    set({"ActPreferenceSyncMap67"}, false);
    // The internal mode is off in this program.
    set({"ActPredefinedSettingsLoad", "ActCreatePredefinedSettings"}, false);
    set({"ActViewModeDiesel", "ActSchemasDiesel"}, false);
    // The caption becomes "x16", the same text the row gives.
    if (auto* bigStep = ActionList->findChild<TAction*>(QStringLiteral("ActRecorderBigStep"))) {
        bigStep->SetCaption(QStringLiteral("x") + QString::number(16));
    }
}
