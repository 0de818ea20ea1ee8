#pragma once
// The application controller's form part: what touches the main window, its actions and the
// questions asked of the user. Only this class is instantiated; the form-free logic stays in
// TOrvexController.
//
// The action list (ActionManagerMain) is made by the start-up; AttachActionList gives the
// controller's handlers to its actions. The main form registers itself once (RegisterMainForm):
// from then on the controller sees its first showing and its close requests (an event filter
// in place of the form's OnShow and OnCloseQuery handlers): the form's own handling runs first
// on showing, and on closing once FormCloseQuery allowed it; then ProgramClose. Main thread only.

#include "Lib.OrvexController.h"
#include "Lib.Rtl.h"
#include "Modules.Types.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QWheelEvent;
class IMouseWheelTarget;
class IShortCutTarget;
class QFileDialog;
class QMenu;
class QWidget;
class TAction;
class TModuleDevice;
class TSettingsFile;
class TModuleOBD;
struct TVariableChange;

class TLoadChecks;
class TModuleBoot;
class TOrvexMenus;
class TWarningsVcl;
class TDlgConnection;
class TWebUpdater;
class QSystemTrayIcon;

class TOrvexControllerVcl : public TOrvexController {
public:
    // The first one created becomes the program-wide one (OrvexControllerVcl); it is also the
    // program-wide TOrvexController when none existed before it.
    TOrvexControllerVcl(TOrvexManager* AManager, TOrvexLogic* ALogic, TBinder* ABinder, TPortFinder* AFinder,
                        TConfig* AConfig, TMessageQueue* AQueue, QObject* AOwner = nullptr);
    ~TOrvexControllerVcl() override;

    // --- adapting to the connected hardware (Lib.OrvexControllerVcl.Hardware.cpp)
    // The actions, the pages' hardware updates, the status page when the page shown is gone; just
    // after connecting to a locked controller also the dialogs and tool windows closed.
    void UpdateViewsAndActionsToHardware(bool JustConnected) override;
    void UpdateToHardwareGoToAutoSetup() override;
    void UpdateToHardwareGoToInjTest() override;
    void UpdateToHardwareGoToDiagnErrors() override;
    void DisableAppTypeDependentOptions() override;
    // The current type's view-mode action checked (production and diesel have none); the others
    // enabled only while no controller is connected; then the view mode's data folder.
    void UpdateViewModeActions(bool FromFile) override;
    void CheckViewModeAction(TApplicationType Type) override;
    void PerformUnlockDevice() override;
    void ShowWrongPanelDialogWarning() override;
    void ShowAutoClearWarning() override;
    // The start in the view mode of the setting ViewMode, without the question.
    void SetViewModeFromIniFile();
    void CheckAndChangeDataDir();
    // A view-mode action: the change with its question, OFF-LINE only.
    void ActViewModeExecute(TApplicationType Type);
    // The handlers of the view-mode menu and of the modes, into ActionManagerMain.
    void InstallViewModeHandlers();

    // The modeless dialogs open; closed when a locked controller connects.
    std::vector<QPointer<QWidget>> FActiveDialogs;
    // Installed by the auto-setup and injector-test pages.
    TNotifyEvent FOnAutoSetupDetected;
    TNotifyEvent FOnInjTestDetected;
    // The data folder changed with the view mode: the settings files forget their last folder.
    std::function<void()> FOnDataDirChanged;

    // --- the action list
    // Gives the controller's handlers to the actions of the list (they stop waiting for one) and
    // shows the OFF-LINE mark.
    void AttachActionList(QObject* ActionList);
    // Gives Handler to the named action of the list, which stops waiting for one.
    void InstallActionHandler(const char* Name, std::function<void(QObject*)> Handler);

    // --- baud rate and firmware-update entry (Lib.OrvexControllerVcl.Update.cpp)
    // The handlers of the update, reset, boot-loader, fast-link and additional-file actions.
    void InstallUpdateHandlers();
    // "Additional updates...": an update file from any folder, chosen in OpenDialogUpdate (the
    // device's update-file type preselected), checked and listed first among the extra files (in
    // place of the same file); an invalid one is shown with its error and not listed.
    void ActUpdateOpenFileExecute();
    // Where OpenDialogUpdate opens: the first existing of the two folders (the update data, then
    // the data folder), else the program's folder. Set by the start-up with the preferences.
    void SetUpdateFileDialogFolders(const QString& Folder, const QString& Alternative) {
        FUpdateFileDialogFolders = {Folder, Alternative};
    }
    // The firmware reminder's switch: stored as the setting, and the firmware check runs again.
    void ActCheckVersionUpdateExecute();
    // Hands an accepted additional file to the firmware-update page (FOnSelectUpdateFile).
    void DoSelectUpdateFile(const TUpdateFile& AFile);
    std::function<void(const TUpdateFile& AFile)> FOnSelectUpdateFile;
    // Asks once whether to load the settings saved before the update; Yes loads every setting
    // through FOnRestoreSettingsAfterUpdate (the settings files, set by the start-up).
    void RestoreSettingsFileAfterUpdateQuestion() override;
    std::function<void()> FOnRestoreSettingsAfterUpdate;
    bool StatusOrUpdatePageActive() override;

    // --- window plumbing (Lib.OrvexControllerVcl.Window.cpp)
    // Targets get the application's wheel and key events in registration order until one handles
    // them; a target is registered once and must unregister before it goes.
    void RegisterMouseWheelTarget(IMouseWheelTarget* Target);
    void UnregisterMouseWheelTarget(IMouseWheelTarget* Target);
    void RegisterShortCutTarget(IShortCutTarget* Target);
    void UnregisterShortCutTarget(IShortCutTarget* Target);
    // True when a target handled the wheel event.
    bool AppMouseWheel(QWheelEvent* Event);
    // A key before the focused control: Esc closes an open tool window, else hides another
    // non-modal window that is active, else leaves full screen; while the application menu is open
    // every key is swallowed; otherwise the short-cut targets. True when the key was consumed.
    bool AppShortCut(QKeyEvent* Event);
    // The program's name and version and the controller's firmware; the caption is set only when
    // it changes.
    void UpdateFormCaption(bool ApplicationMode);
    void SetMainFormCaption(const QString& Caption);
    // The settings, recorder and (with direct injection) oscilloscope files last loaded, "-----"
    // for none, for the status page.
    QString GetLastLoadedFilesString() const;
    QString FLastLoadedOscilloscopeFile;
    // The settings file last loaded (the settings files, set by the start-up); empty when not set.
    std::function<QString()> FOnGetLastLoadedSettingsFile;
    // The fast-link action's caption, image and hint and the fast-update hint, for the port's rate.
    void UpdateBaudRateStatus();
    // The firmware actions usable exactly while no update runs.
    void ReconfigureUpdateActions(bool ForUpdate) override;
    // Go-to-boot-loader shown in application mode, reset in boot-loader mode.
    void UpdateDeviceResetAndGoToBootActions();
    void ActPopupUpdateExecute();
    void ActResetDeviceExecute();
    void ActGoToBootloaderExecute();
    // After connecting: whether newer firmware exists or the program is older than the firmware;
    // asks (with the version-check preference) and sets the update action's hint.
    void CheckFirmwareSoftwareUpgrade() override;
    QObject* ActionManagerMain() const { return FActionList; }
    // The action of that name in the list; nullptr without one.
    TAction* Action(const char* Name) const;

    // --- the main form
    // Once: the view switcher's view, the show and close hooks. Raises EProgrammingError
    // "Main form already exists" for a second form, and "Unable to set OnContextPopup on FMain" for
    // a form with a context menu of its own (custom or actions policy).
    void RegisterMainForm(QWidget* AMainForm);
    QWidget* MainForm() const { return FMainForm; }
    // The main form answers LastChanceForSavingOfflineSettings(lcaAppClosing); any other true.
    bool CanCloseForm(QObject* Sender) override;
    // Asks, before settings held only here could be lost, whether to save them (and the
    // recorder's samples, and whether to close at all); false when the caller must stop.
    bool LastChanceForSavingOfflineSettings(TLastChanceAction Action) override;

    // --- start-up hooks
    // The 16 language actions shown and enabled exactly for the languages of the set.
    void EnableLanguageActions(const TSupportedLanguages& Languages) override;
    // TCommon's form hooks: pages are made and closed only through the view switcher
    // (EProgrammingError "Do not use Common.CreateForm for BaseView [%s]. ..." and the like).
    static void ValidateFormCreate(const QMetaObject* AClass);
    static void ValidateFormClose(QObject* AForm);
    // The application's focus change: an editable text field takes the space bar from the
    // recorder's marking action (a blank typed there never adds a marker); anywhere else the
    // action has it. Nothing once the controller is being destroyed.
    void ScreenOnChangeActiveControl(QWidget* Now);
    // The OBD side asks for a connection later (from any thread): on the main thread, unless the
    // OBD state's silent-connect flag was set (read and cleared), one second with the interface
    // alive and the connect question pending; then the OBD connect action posted.
    void OBDConnectInvokeLater(QObject* Sender);
    bool AskForOBDConnection() const { return FAskForOBDConnection; }

    // --- the busy panel
    // The main form's busy panel; its colour is the panel's normal one.
    void SetWaitPanel(QWidget* APanel);
    QWidget* WaitStatusPanel() const { return FWaitStatusPanel; }
    QWidget* WaitPanelParent() const;
    // The text in the middle of the panel, which grows to fit it (never shrinks), centred in its
    // parent, coloured and shown at once.
    void ShowWaitPanel(TColor Color, const QString& Text);
    void HideWaitPanel();
    // The busy text of the first condition that holds (files, factory settings, a close waiting
    // for changes to be written, a restart, a restoring connection, a view change), shown while
    // the panel's form is the active window.
    void ShowWaitStatusPanel() override;

    // --- software warnings (made when the main form registers; owned here)
    TWarningsVcl* Warnings() const { return FWarnings; }
    void UpdateWarningsList() override;
    void ClearWarningsList() override;
    // Runs ActUpdate when it may run.
    void ExecuteActUpdateAction() override;

    // --- message-queue handlers
    void OnUpdateController() override;
    void ThreadOptionsChanged() override;

    // --- main tick duties
    void ShowBootloaderWarningIfPresent(bool BootMode) override;
    void SoftAutoConnectToOBD() override;

    // --- page-bound short-cuts (Lib.OrvexControllerVcl.Actions.cpp)
    // The twelve correction-map short-cuts enabled while "PageCorrsMap" is active; the page's key
    // handler kept for the map's editing actions.
    void EnableHiddenCorrsMapActions(const TKeyDownEvent& KeyHandler) override;
    // Esc and Enter for the model's manual read and write only while "PageModel" is active.
    void EnableHiddenModelActions() override;
    void EnableHiddenRecorderActions(const QString& PageCaption,
                                     const std::function<void(QObject*)>& PrevSample,
                                     const std::function<void(QObject*)>& NextSample) override;
    void EnableHiddenZoomActions(const QString& PageCaption) override;
    TKeyDownEvent FCorrsMapKeyDown;
    // The sample actions run the handlers the last activated recorder view gave; a beep before.
    void InstallRecorderSampleHandlers();
    std::function<void(QObject*)> FRecorderPrevSample;
    std::function<void(QObject*)> FRecorderNextSample;

    // --- pages, dialogs and the wait dialog (Lib.OrvexControllerVcl.Views.cpp)
    // The page actions, the forwarding actions, the correction-map keys, the dialogs, full screen,
    // the default view and exit, into ActionManagerMain.
    void InstallViewHandlers();
    // The page through the view switcher, which checks the action or beeps.
    void ChangeViewAction(const QString& PageName, const char* ActionName);
    // Runs the target action or beeps; the message is published only when the target ran.
    bool ForwardAction(const char* Target, const QString& Message);
    // Publishes "MAP_CORRS_<Map>" only while the correction-map page is active.
    void CorrsMapShortCut(int Map);
    // The key with its shift bits (TShiftStateElement) to the correction-map page's handler, only
    // while that page is active.
    void CorrsMapEditKey(quint16 Key, quint8 Shift);
    using TDialogFactory = std::function<QWidget*()>;
    // Modal: beeps ("ShowDialog /alreadyAssigned") while Reference holds a form. The busy panel
    // lives in the dialog while it is open; afterwards, also after an exception (which then goes on
    // to the caller), the panel is back, the dialog freed and Reference empty.
    void ShowDialog(const TDialogFactory& Create, QWidget*& Reference, bool Maximize);
    // Modeless: created on the first call, kept when the user closes it; returns at once.
    void ShowModelessDialog(const TDialogFactory& Create, QWidget*& Reference, bool Maximize);
    void CloseModelessDialog(QWidget*& Reference);
    bool IsActiveDialog(const QObject* Object) const;
    void ActAddBluetoothDeviceExecute();
    void ActFullScreenExecute();
    void ActDefaultViewExecute();
    // "mm:ss" of the milliseconds; the minutes are not limited to two digits.
    static QString WaitDialogElapsedText(std::uint32_t Ms);
    void ShowWaitDialog(const TNotifyEvent& OnCancel, const std::function<int()>& OnGetProgress) override;
    void WaitDialogSleep(std::uint32_t Ms, const QString& Status) override;
    void RequestWaitDialogClose() override { FWaitDlgShouldClose = true; }
    void WaitForWaitDialogClose() override;
    QString GetWaitDialogStatus() override { return FWaitDlgStatus; }
    void SetWaitDialogStatus(const QString& Status) override { FWaitDlgStatus = Status; }
    // The in/out breaker: on-line with emulation module version below 6 the firmware-update
    // offer instead; otherwise the dialog of FOnCreateDlgEmulManual, and a beep while no dialog
    // is made.
    void ActDlgEmulManualModeExecute();
    TDialogFactory FOnCreateDlgEmulManual;
    QWidget* FDlgEmulManual = nullptr;
    // The Bluetooth dialog while it is shown.
    QWidget* FDlgBluetoothAdd = nullptr;
    std::uint32_t FWaitDlgStart = 0;
    QString FWaitDlgStatus;
    bool FWaitDlgShouldClose = false;

    // --- languages (Lib.OrvexControllerVcl.Languages.cpp)
    // The sixteen language actions and the language button, into ActionManagerMain.
    void InstallLanguageHandlers();
    void CheckLanguageActions(const QString& Code) override;
    void TranslateActions() override;
    void ActLanguageSelectExecute() override;
    // The language code of each language action, in the order of TLangCodes.
    static const char* LanguageActionName(TLangCodes Code);
    static QString LanguageCode(TLangCodes Code);

    // --- preference actions (Lib.OrvexControllerVcl.Preferences.cpp)
    void InstallPreferenceHandlers();

    // --- recorder views (Lib.OrvexControllerVcl.Recorder.cpp)
    // The reset actions of the recorder's channels and of the readings panel's.
    void InstallRecorderViewHandlers();
    // The readings side panel's return to its default channels, installed by the start-up.
    std::function<void()> FOnCtlRecorderPanelResetDefaults;
    // Each sets its action, stores the preference and publishes its message.
    void ModelMultiplierCheckAndNotify(bool Checked);
    void InvertedCorrsMapCheckAndNotify(bool Checked);
    void SmoothingCorrsMapCheckAndNotify(bool Checked);
    void Input1OnCorrsMapCheckAndNotify(bool Checked);
    void Output1OnCorrsMapCheckAndNotify(bool Checked);
    void SyncMap67CheckAndNotify(bool Checked);

    // --- DI engine type, emulation presets, universal corrections and petrol-adding assistants
    // (Lib.OrvexControllerVcl.Emulation.cpp). Every menu is emptied first and stays empty while
    // predefined settings are active.
    // The menus' fillers into Menus' hooks, the petrol-adding actions' handlers, and the engine-type
    // notes after a loaded file and the cut-out question after connecting into Checks.
    void InstallEmulationHandlers(TOrvexMenus* Menus, TLoadChecks* Checks);
    void UpdatePopMnDIEngType(QMenu* Menu);
    void UpdatePopMnDIEcwType(QMenu* Menu);
    void UpdatePopMnDIEzpType(QMenu* Menu);
    void UpdatePopMnDIEppType(QMenu* Menu);
    void UpdatePopMnDIEocType(QMenu* Menu);
    // The preset items under Parent with a heading on top; Click gets the clicked item.
    void PrepareEcwPopup(QMenu* Parent, const TNotifyEvent& Click);
    void PrepareEzpPopup(QMenu* Parent, const TNotifyEvent& Click);
    void PrepareEppPopup(QMenu* Parent, const TNotifyEvent& Click);
    void PrepareEocPopup(QMenu* Parent, const TNotifyEvent& Click);
    // "Functionality", "Ranges" and "Values" of universal correction 1 or 2.
    void UpdatePopMnCorrUniver1(QMenu* Menu);
    void UpdatePopMnCorrUniver2(QMenu* Menu);
    void DoAdvPopMnCorrUniverPopup(QMenu* Menu, int Curve);
    // --- predefined and factory settings, predefined tables, workshop file, file conversion
    //     (Lib.OrvexControllerVcl.Predefined.cpp, Lib.OrvexControllerVcl.Files.cpp)
    // The handlers of the factory-settings and predefined-settings actions, and of the workshop
    // and file-conversion actions, into ActionManagerMain.
    void InstallPredefinedHandlers();
    void InstallFileHandlers();
    // The settings files the predefined-settings dialog lists and loads through (made by the
    // start-up; nullptr: the dialog cannot load).
    void SetSettingsFile(TSettingsFile* Files) { FSettingsFile = Files; }
    TSettingsFile* SettingsFile() const { return FSettingsFile; }
    // The controller restores its default settings: application mode only, after a question; the
    // program then connects again and reads everything back.
    void ActFactorySettingsExecute();
    void ActPredefinedSettingsLoadExecute();
    // The predefined-settings dialog while it is shown.
    QWidget* FDlgPredefinedSettings = nullptr;
    // The pop-ups of the predefined gas tables and pairings, filled when they open; empty while a
    // predefined settings set is active. Items carry the value as their tag (0: manual mode).
    void UpdatePopMnPredefinedGasTab(QMenu* APopup);
    void UpdatePopMnPredefinedPairTab(QMenu* APopup);
    void MnIPredefinedGasTabClick(QAction* Sender);
    void MnIPredefinedPairTabClick(QAction* Sender);
    // Debug: converts the chosen files between plain and scrambled, one save dialog each.
    void ActDebugCryptFileExecute();
    // One file: the target named by the extension pairs; the save dialog shows unless Silent and
    // no file of the target name exists. A file that cannot be read or written raises Exception
    // with the system's text (the global handler shows it).
    void EncryptDecryptFile(const QString& AFile, bool Silent);
    // The proposed target for a source name, and the target extension ("" when no pair applies:
    // the name stays). Only the file name counts, not the folders above it.
    static QString CryptFileTargetName(const QString& FileName, QString& TargetExt);
    // The conversion's dialogs, made on first use (owned by this controller).
    QFileDialog* OpenDialogAnyFile();
    QFileDialog* SaveDialogAnyFile();

    // --- debug actions and documentation (Lib.OrvexControllerVcl.Debug.cpp,
    //     Lib.OrvexControllerVcl.Documentation.cpp)
    // The polling-option toggles, the debug-counter clears, the debug pages, the OBD simulation
    // actions and the empty debug handlers into ActionManagerMain; the options menu's hook into
    // Menus.
    void InstallDebugHandlers(TOrvexMenus* Menus);
    // The debug-options menu is opening: the unit headings shown by the connected hardware and
    // unchecked, every option (but the two second-gas-times ones) ticked from the thread options,
    // and a heading ticked when one of its options is.
    void UpdatePopMnDebugOpt(QMenu* Popup);
    // Debug mode: the file actions of the debug menu that the catalogue shows, after a separator.
    void AppendDebugMenuFileActions(QMenu* SoftDebug);
    // The documents folder, the schemas and manuals in the user's language, the change log.
    void InstallDocumentationHandlers();
    // Only the warning beep: nothing is sent.
    void SendEAssemblyManual(const QString& FileName, bool UserRequest) override;
    // --- the port search's connection dialog (Lib.OrvexControllerVcl.SearchDialog.cpp)
    // Makes the connection dialog over the main form with its three events (search progress,
    // connection state, the search thread started on showing) and keeps it in FDlgConnection,
    // which empties when the dialog is freed.
    TDlgConnection* PrepareSearchGasEcuDialog();
    // The port finder's dialog: prepared, shown modally and freed; mrCancel when cancelled.
    int ExecuteSearchGasEcuDialog();
    // The connection dialog while it exists (the status panel reads "Searching for device...").
    TDlgConnection* DlgConnection() const;
    QPointer<QWidget> FDlgConnection;

    // --- ports and the USB-serial speed
    // The port action: the port list and menu, with the Bluetooth-skip entry on top.
    void ActGasEcuPortExecute();
    // The Bluetooth-skip action: its mark toggled, stored as the preference "SkipBluetoothPorts"
    // and given to the port finder.
    void ActSkipBluetoothPortsExecute();
    // The preferences' actions show the stored preferences (after the INI file was loaded); the
    // port finder takes the Bluetooth-skip preference with it.
    void ApplyPreferencesToActions(bool CheckAndNotify);
    // Whether the application menu is open (installed by the start-up from the menus).
    TGetBooleanEvent FOnRibbonPreviewMenuVisible;
    void UpdateComFTDIActions();
    void ActFTDISpeedUpExecute();
    void ActFTDIResetDefaultSpeedExecute();

    // --- the firmware updater
    // Gives the updater the manager, the boot-loader module, this controller, the logic and the
    // question it asks before it writes firmware.
    void ReconfigureUpdater(TModuleBoot* ABootloader);
    // Yes/No/Cancel before a firmware update writes default settings; after Yes the settings are
    // saved, and a save that fails or is cancelled answers Cancel.
    int SaveSettingsFileBeforeUpdateQuestion();

    // --- device actions (Lib.OrvexControllerVcl.Device.cpp): model, maps, MOSA, corrections,
    // diagnostic errors, switching, counters and the controller's lock
    // The handlers of the device actions, into ActionManagerMain.
    void InstallDeviceHandlers();
    // Sets the gas model from the collected petrol and gas maps, then clears the gas map.
    void ActSetModelExecute();
    void ActModelStandardExecute();
    // Reads the model again (from the controller when it was edited on-line, else from the model).
    void ActModelReadExecute();
    void ActModelWriteExecute();
    // Petrol map, gas map, MOSA corrections or MOSA maps, each after its question.
    void ActClearMapPetrolExecute();
    void ActClearMapGasExecute();
    void ActClearMosaCorrectionsExecute();
    void ActClearMosaMapsExecute();
    void ActAbortAutoVerifyExecute();
    void ActDiagnosticReadErrorsExecute();
    void ActDiagnosticClearErrorsExecute();
    // The four-digit PIN asked for in a masked box; never stored or traced.
    void ActLockDeviceExecute();
    void ActUnlockDeviceExecute();
    void UpdatePopMnPanelCylSwitch(QObject* PopupMenu) override;
    // The masked box over the active window that takes the PIN: at most four characters, OK only
    // for "0001" .. "9999". True (and Pin the text) when closed with OK.
    static bool AskDeviceLockPin(bool Lock, QString& Pin);

    // --- configuration detection (Lib.OrvexControllerVcl.Detection.cpp)
    void InstallDetectionHandlers();
    void ActConfigDetectIgnitionSeqExecute();
    // With Ask the question comes first. Runs the detection inside the wait dialog when the petrol
    // times allow it now, otherwise at once; the dialog is always asked to close, also when the
    // detection could not be queued.
    void StartIgnitionSequenceDetection(bool Ask);
    // The two workers: they run inside the wait dialog (or at once OFF-LINE), hold the software
    // warnings meanwhile and end by asking the dialog to close, on every path.
    void ActConfigDetectIgnitionSequenceLaterExecute();
    void ActConfigSelectCylinderCountExecute();
    void ActConfigSelectCylinderCountLaterExecute();

    // The port list must be rebuilt on the next controller update.
    bool FDevicesChanged = true;
    // Saves the settings file (the "Yes" of the saving question); its result. Without it the
    // warning "Missing FileSaveSettings implementation" and false.
    TGetBooleanEvent FOnSaveSettingsFile;
    // Saves the recorder's samples: PerformSaveRecorderFile unless replaced; when emptied the
    // warning "Missing PerformSaveRecorderFile implementation" and false.
    TGetBooleanEvent FOnSaveRecorderFile;

    // --- device actions and recorder files (Lib.OrvexControllerVcl.DeviceActions.cpp)
    // A menu item with Caption under Parent, without a handler: shown when the DI module's debug
    // flag is set, otherwise only when Count is the configured cylinder count.
    QAction* CreateCylinderCountMenuItem(QMenu* Parent, const QString& Caption, int Count);
    // ActTwoStRecordStartStop shows whether the recorder records.
    void UpdateRecordStartStopAction(bool Recording) override;
    // Saves the recorder's samples to a file the user picks in SaveDialogRec (the program's data
    // folder, "Recorder files (*.srf)" preselected). An empty recorder: the warning "Cannot save
    // empty file." and true (closing may go on). Cancel: false. A recording is paused meanwhile.
    // The file is written whole or not at all; a failed write keeps the old file, is shown as a
    // warning and answers false.
    bool PerformSaveRecorderFile() override;
    // Loads a recorder file the user picks in OpenDialogRec: the whole buffer only OFF-LINE (else
    // the warning "Recorder buffer can be loaded only in OFF-LINE mode"), or with OrderOnly just
    // its channel order. A channel the hardware may not offer takes its position's default one.
    void PerformLoadRecorderBuffer(bool OrderOnly) override;
    // The file dialogs, named SaveDialogRec and OpenDialogRec, run modally over the main form.
    // They remember the bare name of the last file.
    QString FRecorderFileName;
    // A data file dialog named Name in Folder: all files, then Description with "*.<Extension>"
    // preselected, proposing LastName.
    static void PrepareDataFileDialog(QFileDialog& Dialog, const char* Name, const QString& Folder,
                                      const QString& LastName, const QString& Description,
                                      const QString& Extension);

    // --- recorder and oscilloscope actions (Lib.OrvexControllerVcl.RecorderActions.cpp)
    // Recording, files, markers, zoom, clearing and refreshing, the view options, the search
    // results, and the DI oscilloscope's start, repetition and files, into ActionManagerMain.
    void InstallRecorderActionHandlers();
    // Doubles or halves the chart's pixels per sample within 1 .. 16 and publishes
    // "REC_ZOOM_CHANGE"; at the end of the range the warning beep only.
    void ChangeRecorderZoom(bool In);
    // Starts the oscilloscope's automatic repetition, or stops it: the polling thread's flag first,
    // then a wait for the measurement in progress, at most the oscilloscope's time-out + 2 s.
    void StartOscilloscopeAutoExecute();
    void OscilloscopeLoadFileExecute();
    void OscilloscopeSaveFileExecute();
    // The bare name of the last oscilloscope file.
    QString FOscilloscopeFileName;

    // --- recorder windows and search (Lib.OrvexControllerVcl.RecorderWindows.cpp)
    // "Big recorder window...", "Small recorder window..." and "Search": modeless, made on first use
    // and kept until the program ends.
    void InstallRecorderWindowHandlers();
    QWidget* FDlgRecorder = nullptr;
    QWidget* FDlgRecorderSmall = nullptr;
    QWidget* FDlgRecorderSearch = nullptr;

    // --- readings windows (Lib.OrvexControllerVcl.Readings.cpp)
    // "Readings" (modal, opened again while the window asks for it after a layout change), "Small
    // readings" (made once and kept; a visible one goes back to its default place) and the two
    // "Reset defaults" actions of the displays' menus, each only while its window exists.
    void InstallReadingsHandlers();
    void ActReadingsExecute();
    void ActReadingsSmallExecute();
    void ReadingsResetExecute(QWidget* Window);
    QWidget* FDlgReadings = nullptr;
    QWidget* FDlgReadingsSmall = nullptr;
    // --- recorder colours and recorder map (Lib.OrvexControllerVcl.RecorderDialogs.cpp)
    // "Select colors...": the channel of the invoking control (a menu item's data, else its "Tag")
    // is marked, then the colour dialog is shown modally. ".Recorder map...": modeless, made on
    // first use and kept.
    void InstallRecorderDialogHandlers();
    static int InvokingControlTag(QObject* Sender);
    QWidget* FDlgRecorderColors = nullptr;
    QWidget* FDlgRecorderMap = nullptr;
    // --- the emulation options dialog (Lib.OrvexControllerVcl.EmulationOptions.cpp)
    // The emulation view helper's options button in debug mode: the dialog of that output, modal.
    void InstallEmulationOptionsDialog();
    QWidget* FDlgEmulationOptions = nullptr;

    // --- OBD connection actions (Lib.OrvexControllerVcl.Obd.cpp)
    // Connect, disconnect, detect, reconnect, read and clear, OSA reset, Auto-Clear clearing and
    // templates, into ActionManagerMain.
    void InstallObdHandlers();
    // Protocol, detect, connect, disconnect and reconnect enabled from the OBD state.
    void UpdateOBDConnectionActions();
    // Binder handlers: the connection state, and the protocol (the protocol action's caption).
    void EnableOBDConnectionActions(const TVariableChange& Change);
    void OBDProtocolChanged(const TVariableChange& Change);
    // The protocols 1..7, the current one checked; a click chooses it (SelectObdProtocol).
    void UpdatePopMnObdProtocol(QMenu* Popup);
    // The auto-connect choice: its caption, and whether it may change (not while a feature that
    // needs OBD data is on, the controller is locked or it is a slave), the reason shown on the
    // control in the change record.
    void OBDAutoConnectTypeChanged(const TVariableChange& Change);
    // The types 1..3, the current one checked; a click sets it.
    void UpdatePopMnObdAutoConnect(QMenu* Popup);
    void SelectObdAutoConnect(int Type);
    // "Unknown", "Auto-Connect - disabled", "- always", "- on GAS" (translated); "Unknown" from 4.
    static QString ObdAutoConnectTypeCaption(int Type);
    // The features that need OBD data and are on, by their translated names. In a variables section.
    QStringList ObdAutoConnectUsers();
    // Refuses a non-CAN protocol in slave-listen or master-broadcast mode; the current one changes
    // nothing; otherwise set after OBDAskQuestionBeforeChangingProtocol.
    void SelectObdProtocol(int Protocol);
    // True at once unless "connect only to the selected controller" is on; then the user's answer.
    bool OBDAskQuestionBeforeChangingProtocol();
    // After a detection the program started, the connect asks first.
    void ActOBDConnectExecute();
    void ActOBDDisconnectExecute();
    void ActOBDDetectExecute();
    void ActOBDReconnectExecute();
    // With bChangePage the trouble-code page action runs first. The clear waits for an automatic
    // read of the polling thread at most 3 s.
    void ReadOBDErrors(QAction* ActOBDTroubleCodes, bool bChangePage);
    void ClearOBDErrors(QAction* ActOBDTroubleCodes, bool bChangePage);
    void ShowObdTroubleCodesPage(QAction* ActOBDTroubleCodes);
    // Both write to the controller: refused without AuthorizedAction or a compatible OBD module.
    void ActOsaAdaptResetExecute();
    void ActOBDACEClearCodesAndCountersExecute();
    // Adds the codes missing from the 20-entry Auto-Clear user table after the user's Yes, all or
    // none: nothing is added when they do not fit.
    void SelectPredefinedACESettings(const QString& AName, const QStringList& Codes);
    // --- configuration dialogs (Lib.OrvexControllerVcl.Configuration.cpp)
    // The error-actions dialog, into ActionManagerMain.
    void InstallConfigurationHandlers();
    // Modal; the code in LocalEditErrorAction is the group it shows first.
    void ActDlgErrorsActionsExecute();
    QWidget* FDlgErrorsActions = nullptr;

    // --- test dialogs that drive the controller (Lib.OrvexControllerVcl.Breakers.cpp)
    // The cylinders breaker, the gas-injector cleaning and the In/Out breaker's dialog.
    void InstallBreakerHandlers();
    QWidget* FDlgBreaker = nullptr;
    QWidget* FDlgGasInjClean = nullptr;

    // --- automatic setup and the car details (Lib.OrvexControllerVcl.AutoSetup.cpp)
    // The car and workshop details dialog, into ActionManagerMain.
    void InstallAutoSetupHandlers();
    QWidget* FDlgCarInfo = nullptr;
    // --- injector corrections (Lib.OrvexControllerVcl.InjectorCorrections.cpp)
    // The banks dialog (modal) and the DI further-injections correction tool window (its check
    // action toggles it).
    void InstallInjectorCorrectionHandlers();
    QWidget* FDlgConfigBanks = nullptr;

    TModuleOBD* ModuleObd() const;
    bool ObdSlaveListenMode() const;

    // --- updating the program over the internet (Lib.OrvexControllerVcl.WebUpdate.cpp)
    // The web updater the start-up made (it outlives this controller); also makes the tray icon
    // that mirrors the updater's notification when the desktop has a system tray.
    void SetWebUpdater(TWebUpdater* AUpdater);
    TWebUpdater* WebUpdater() const { return FWebUpdater; }
    // The web-update actions, the changelog, old installers and the two preferences.
    void InstallWebUpdateHandlers();
    // The automatic part, on every controller update: the daily check, the notification, the
    // question once per run, errors of automatic checks.
    void WebUpdaterTimerQueue();
    // At program initialisation: offers to switch the automatic check back on.
    void CheckWebUpdaterPreferences() override;
    // Every ".WebUpdate" action, the on-line updater's menu place holders and the assembly manual
    // hidden and disabled.
    void DisableWebUpdaterActions();
    // Nothing runs that an update question or a download would disturb.
    bool IsSoftwareIdle();
    // The update question, then the download and installation inside the wait dialog.
    void OnUpdateTrayClick();
    // Task dialogs' "Changelog" button (100) opens the changelog and keeps the dialog open.
    void ChangelogDialogButtonClick(QObject* Sender, int ButtonID);
    void OnCancelUpdate(QObject* Sender);
    void OnCancelWebUpdCheck(QObject* Sender);
    int GetDownloadUpdFileProgress() const;
    // Shows the updater's last error, if any, in the box its class calls for.
    void RaiseAndHandleLastUpdaterException(bool bShowConnectionErrors, bool bAuto, const QString& AMsg);
    // Deletes the installers in the web-update folder; the failures' text, empty when none.
    QString DeleteOldWebUpdateFiles(int& DelCnt);
    void ActWebUpdCheckForUpdatesExecute();
    void ActWebUpdCheckForUpdatesLaterExecute();
    void ActUpdateSoftwareExecute();
    void ActWebUpdChangelogExecute();
    void ActWebUpdDeleteOldUpdateFilesExecute();
    // Other running copies of the program: counted, and on the user's Yes asked to quit.
    void CloseOtherInstancesBeforeUpdate();
    // Another copy of the program asked this one to quit before its update: the polling and the
    // timers stop, the port closes and the program ends without questions.
    void QuitOnRequest();
    bool FWebUpdaterManual = false;
    bool FWebUpdShowMessage = true;

protected:
    void RestoreWindowSizeFromConfig() override;
    void UpdateMainForm() override;
    void AfterProgramClose() override;
    // Lists what is missing of the installation (update files, the interface catalogue, the
    // trouble-code texts) and asks whether to start anyway; true when nothing is missing or Yes.
    bool AnalyzeExeComponents() override;
    // Where that check looks: the program's locale folder and its resource folder.
    virtual QString LocaleFolder() const;
    virtual QString ResourceFolder() const;
    void EnablePortActions(const QString& Caption) override;
    void SetOfflineActionChecked(bool Checked) override;
    // Languages: the views, the variables, the hints and the composed captions in the new
    // language; the hourglass and the main window's updates held meanwhile.
    void TranslateUI() override;
    void BeginLanguageChange() override;
    void EndLanguageChange() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // The main window closes by itself once the changes are written; the busy panel says so.
    void CloseWaitsForWrites(QObject* Sender) override;

private:
    // Refused with the caller's beep unless allowed; asks; then sends each action with the timers
    // suspended, the results unchecked. True when sent.
    bool RunClearing(const char* Caller, const QString& Question, std::initializer_list<TTarvoDoAction> Sent);
    // The PIN box, then the lock or unlock action with the PIN's two bytes.
    void SendDeviceLock(bool Lock);
    // A Yes/No/Cancel question with "do not ask again": Yes saves through Save; false for Cancel or a
    // save that failed.
    bool SaveQuestion(const QString& Text, const TGetBooleanEvent& Save, const char* SaveName,
                      const QString& Caption, bool& DoNotAsk);
    bool RecorderQuestion(const QString& Caption);
    bool AppCloseQuestion();
    // Changes no controller has taken go unless saved: says so and asks Yes (save settings), No
    // or Cancel, whatever the preference; false for Cancel or a save that failed.
    bool UnwrittenChangesQuestion(const QString& Caption);
    // The preference's two-state action shows the preference again.
    void ShowPreference(const char* ActionName, bool Value);
    // The action of the value checked, the others of the group unchecked.
    void CheckRadio(const char* const* Group, int Count, int Value);
    void PublishMessage(const QString& Message);
    TModuleDevice* DeviceModule() const;
    void ShowStatusPage();
    void UpdateActionsToHardwareOfList();
    void CloseActiveDialogs();
    // Runs the named action if it is enabled and visible, else the warning beep.
    void ExecuteAction(const char* Name);
    // The speed question and change of the FTDI actions.
    void ChangeFtdiSpeed(bool SpeedUp);

    void ReportUpdaterError(const Exception& E, const std::exception_ptr& Error, bool bShowConnectionErrors,
                            bool bAuto, const QString& AMsg);
    TWebUpdater* FWebUpdater = nullptr;
    QPointer<QSystemTrayIcon> FTrayIcon;
    QPointer<QObject> FActionList;
    // The actions found so far by name: the ticks look several up each time, and the list holds
    // hundreds. An entry counts while its action is still the list's and keeps its name.
    mutable QHash<QString, QPointer<TAction>> FActionIndex;
    TWarningsVcl* FWarnings = nullptr;
    QPointer<QWidget> FMainForm;
    // The close that waited for the writes is on its way to the main window.
    bool FClosePosted = false;
    bool FProgramClosed = false;
    bool FDestroying = false;
    bool FAskForOBDConnection = false;
    QPointer<QWidget> FWaitStatusPanel;
    TColor FWaitStatusPanelColor = 0;
    // The main window's updates, locked by this language change (not when already locked).
    bool FLanguageLockedUpdates = false;
    // Predefined settings and file conversion.
    TSettingsFile* FSettingsFile = nullptr;
    QPointer<QWidget> FOpenDialogAnyFile;  // QFileDialog
    std::pair<QString, QString> FUpdateFileDialogFolders;
    QPointer<QWidget> FSaveDialogAnyFile;  // QFileDialog
    std::vector<IMouseWheelTarget*> FMouseWheelTargets;
    std::vector<IShortCutTarget*> FShortCutTargets;
};

// The program-wide form controller: the first one created; cleared when that one is destroyed.
extern TOrvexControllerVcl* OrvexControllerVcl;
