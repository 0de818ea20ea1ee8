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

#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QWidget;
class TAction;
class TModuleDevice;

class TModuleBoot;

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
    QObject* ActionManagerMain() const { return FActionList; }
    // The action of that name in the list; nullptr without one.
    TAction* Action(const char* Name) const;

    // --- the main form
    // Once: the view switcher's view, the show and close hooks. Raises EProgrammingError
    // "Main form already exists" for a second form.
    void RegisterMainForm(QWidget* AMainForm);
    QWidget* MainForm() const { return FMainForm; }
    // The main form answers LastChanceForSavingOfflineSettings(lcaAppClosing); any other true.
    bool CanCloseForm(QObject* Sender) override;
    // Asks, before settings held only here could be lost, whether to save them (and the
    // recorder's samples, and whether to close at all); false when the caller must stop.
    bool LastChanceForSavingOfflineSettings(TLastChanceAction Action) override;

    // --- message-queue handlers
    void OnUpdateController() override;
    void ThreadOptionsChanged() override;

    // --- main tick duties
    void ShowBootloaderWarningIfPresent(bool BootMode) override;
    void SoftAutoConnectToOBD() override;

    // --- ports and the USB-serial speed
    // The port action: the port list and menu, with the Bluetooth-skip entry on top.
    void ActGasEcuPortExecute();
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

    // The port list must be rebuilt on the next controller update.
    bool FDevicesChanged = true;
    // Saves the settings file (the "Yes" of the saving question); its result. Without it the
    // warning "Missing FileSaveSettings implementation" and false.
    TGetBooleanEvent FOnSaveSettingsFile;
    // Saves the recorder's samples; without it the warning "Missing PerformSaveRecorderFile
    // implementation" and false.
    TGetBooleanEvent FOnSaveRecorderFile;

protected:
    void RestoreWindowSizeFromConfig() override;
    void AfterProgramClose() override;
    // Lists what is missing of the installation (update files, the interface catalogue, the
    // trouble-code texts) and asks whether to start anyway; true when nothing is missing or Yes.
    bool AnalyzeExeComponents() override;
    // Where that check looks: the program's locale folder and its resource folder.
    virtual QString LocaleFolder() const;
    virtual QString ResourceFolder() const;
    void EnablePortActions(const QString& Caption) override;
    void SetOfflineActionChecked(bool Checked) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // A Yes/No/Cancel question with "do not ask again": Yes saves through Save; false for Cancel or a
    // save that failed.
    bool SaveQuestion(const QString& Text, const TGetBooleanEvent& Save, const char* SaveName,
                      const QString& Caption, bool& DoNotAsk);
    bool RecorderQuestion(const QString& Caption);
    bool AppCloseQuestion();
    // The preference's two-state action shows the preference again.
    void ShowPreference(const char* ActionName, bool Value);
    TModuleDevice* DeviceModule() const;
    void ShowStatusPage();
    void UpdateActionsToHardwareOfList();
    void CloseActiveDialogs();
    // Runs the named action if it is enabled and visible, else the warning beep.
    void ExecuteAction(const char* Name);
    // The speed question and change of the FTDI actions.
    void ChangeFtdiSpeed(bool SpeedUp);

    QPointer<QObject> FActionList;
    QPointer<QWidget> FMainForm;
    bool FProgramClosed = false;
};

// The program-wide form controller: the first one created; cleared when that one is destroyed.
extern TOrvexControllerVcl* OrvexControllerVcl;
