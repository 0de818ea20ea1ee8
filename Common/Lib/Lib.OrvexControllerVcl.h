#pragma once
// The application controller's form part: what touches the main window, its actions and the
// questions asked of the user. Only this class is instantiated; the form-free logic stays in
// TOrvexController.

#include "Lib.OrvexController.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QAction;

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

    // The main window's action list.
    QObject* ActionManagerMain = nullptr;
    // Its drawing is suspended while the adaptation runs.
    QPointer<QWidget> FMainForm;
    // The modeless dialogs open; closed when a locked controller connects.
    std::vector<QPointer<QWidget>> FActiveDialogs;
    // Installed by the auto-setup and injector-test pages.
    TNotifyEvent FOnAutoSetupDetected;
    TNotifyEvent FOnInjTestDetected;
    // The data folder changed with the view mode: the settings files forget their last folder.
    std::function<void()> FOnDataDirChanged;

private:
    QAction* Action(const char* Name) const;
    void ShowStatusPage();
    void UpdateActionsToHardwareOfList();
    void CloseActiveDialogs();
};

// The program-wide form controller: the first one created; cleared when that one is destroyed.
extern TOrvexControllerVcl* OrvexControllerVcl;
