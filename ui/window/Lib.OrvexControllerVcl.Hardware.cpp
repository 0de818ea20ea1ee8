// The controller's adaptation to the connected hardware, form part: the actions and pages of the
// main window, the view-mode actions, the dialogs closed for a locked controller, and the
// after-connect questions about the driver panel and OBD auto-clear.

#include "App.ApplicationTypes.h"
#include "App.Custom.h"
#include "App.HardwareAdaptation.h"
#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommonCore.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QAction>
#include <QScopeGuard>
#include <QWidget>

namespace {

// Looks the module up by name and narrows it to T. A null manager, an unknown name or a module of
// another type all give nullptr, so every caller tests the result.
template <class T>
T* ModuleOf(TOrvexManager* Manager, const char* Name) {
    return Manager ? dynamic_cast<T*>(Manager->GetModuleByName(QLatin1String(Name))) : nullptr;
}

// Pairs an action's object name with the application type it stands for. The table below is
// searched by type to set the marks and walked by name to enable the actions and install their
// handlers.
struct TViewModeAction {
    const char* Name;
    TApplicationType Type;
};

// The view-mode actions of the multipoint and direct types; the diesel one stays hidden.
constexpr TViewModeAction KViewModeActions[] = {{"ActViewModeDirect", AT_DI_M48_std},
                                                {"ActViewModeVorda", AT_MPI_M48_std},
                                                {"ActViewModeTovel4cyl", AT_MPI_S24_std},
                                                {"ActViewModeBrantEco", AT_MPI_M32_eco},
                                                {"ActViewModeBrantBasic", AT_MPI_M32M32_basic},
                                                {"ActViewModeBrantObd", AT_MPI_M32M32_obd},
                                                {"ActViewModeBrantExpert", AT_MPI_M32M32_expert}};

// Separates the lines of the question texts below; two in a row leave an empty line between parts.
const QString KCrLf = QStringLiteral("\r\n");

}  // namespace

void TOrvexControllerVcl::ShowStatusPage() {
    // The status page may not be built: the switcher would refuse an unknown page with a message.
    auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
    if (switcher && switcher->FindViewInfo(QStringLiteral("PageStatus"))) {
        switcher->ChangeView(QStringLiteral("PageStatus"), Action("ActStatus"), true);
    }
}

// Brings the actions and every view in line with the connected hardware. With JustConnected and a
// locked device it also closes the tracked dialogs and the tool windows and returns to the status
// page.
void TOrvexControllerVcl::UpdateViewsAndActionsToHardware(bool JustConnected) {
    // The QPointer reads null if the form is destroyed during the updates, so the guard below
    // never touches a deleted widget.
    QPointer<QWidget> form = FMainForm;
    // Repaints are switched off only if they were on here. If they were already off, this method
    // neither turns them off nor turns them back on, so the caller's state is kept.
    const bool drawing = form && form->updatesEnabled();
    if (drawing) {
        form->setUpdatesEnabled(false);
    }
    // The guard runs on every way out, an exception from the updates included, so the window is
    // not left frozen.
    auto resume = qScopeGuard([form, drawing] {
        if (form && drawing) {
            form->setUpdatesEnabled(true);
        }
    });
    // The actions are updated first, so the views below see enabled states that already match the
    // hardware.
    UpdateActionsToHardwareOfList();
    if (ViewSwitcher) {
        ViewSwitcher->AllViewsUpdateGUIToHardware();
        // A view that the new hardware hides is left for the status page before the safe views are
        // selected.
        if (!ViewSwitcher->CurrentViewVisible()) {
            ShowStatusPage();
        }
        ViewSwitcher->SelectSafeViews();
    }
    // Only on a fresh connection to a locked device. In that case every tracked dialog and tool
    // window is closed and the status page is shown, even if the current view stayed visible.
    if (JustConnected && !UIFlags()[uiDeviceUnlocked]) {
        CloseActiveDialogs();
        if (ViewSwitcher) {
            ViewSwitcher->CloseAllToolWindows();
        }
        ShowStatusPage();
    }
}

// Gathers the hardware facts into one THardwareActionInputs and hands them to
// UpdateActionsToHardware for the main action manager.
void TOrvexControllerVcl::UpdateActionsToHardwareOfList() {
    // Without a main action manager nothing is updated, and the oscilloscope check at the end is
    // skipped as well.
    if (!ActionManagerMain()) {
        return;
    }
    TOrvexManager* manager = FManager;
    // Any of the three modules may be absent; its debug flag below then reads false.
    auto* tarvo = ModuleOf<TModuleTarvo>(manager, "Tarvo");
    auto* di = ModuleOf<TModuleDI>(manager, "DI");
    auto* obd = ModuleOf<TModuleOBD>(manager, "OBD");
    THardwareActionInputs inputs;
    inputs.UIFlags = UIFlags();
    inputs.TarvoDebug = tarvo && tarvo->Debug();
    inputs.DIDebug = di && di->Debug();
    inputs.OBDDebug = obd && obd->Debug();
    // The lambda keeps the module pointer, so availability is asked per map when the update calls
    // it. Without a Tarvo module every map reads false.
    inputs.MapCorrsAvailable = [tarvo](int Map) { return tarvo && tarvo->IsMapCorrsAvailable(Map); };
    inputs.ApplicationMode = manager->IsApplicationModeActive();
    inputs.BootloaderMode = manager->IsBootloaderModeActive();
    UpdateActionsToHardware(ActionManagerMain(), inputs);
    // A controller without a DI unit cannot go on measuring: the automatic oscilloscope stops.
    QAction* automatic = Action("ActTwoStStartOscilloscopeAuto");
    // The toggle runs only when a DI module exists, reports itself incompatible and the automatic
    // action is checked. With no DI module at all, the automatic oscilloscope is left as it is.
    if (di && !di->ModuleCompatible() && automatic && automatic->isChecked()) {
        StartOscilloscopeAutoExecute();
    }
}

void TOrvexControllerVcl::CloseActiveDialogs() {
    // The loop walks a copy, so changes made to FActiveDialogs while a dialog closes do not affect
    // the iteration.
    const std::vector<QPointer<QWidget>> dialogs = FActiveDialogs;
    for (const QPointer<QWidget>& dialog : dialogs) {
        try {
            // A dialog that has already been destroyed reads null through its QPointer and is
            // skipped.
            if (dialog) {
                dialog->hide();
                dialog->close();
            }
        } catch (...) {
            // One dialog that fails to close must not keep the others open.
        }
    }
}

// Passes the auto-setup event to the handler in FOnAutoSetupDetected; with no handler set nothing
// happens.
void TOrvexControllerVcl::UpdateToHardwareGoToAutoSetup() {
    if (FOnAutoSetupDetected) {
        FOnAutoSetupDetected(this);
    }
}

void TOrvexControllerVcl::UpdateToHardwareGoToInjTest() {
    // The injector test action runs first, with a beep if it cannot run. The handler, if one is
    // set, is told afterwards whether or not the action ran.
    TCommonUi::ExecuteActionOrBeep(Action("ActDiagnosticInjectorsTest"), this);
    if (FOnInjTestDetected) {
        FOnInjTestDetected(this);
    }
}

void TOrvexControllerVcl::UpdateToHardwareGoToDiagnErrors() {
    QAction* switchTo = Action("ActSwitchToDiagnErrorsAfterConnect");
    // Jumps to the diagnostic errors only when the user has checked the after-connect option.
    if (switchTo && switchTo->isChecked()) {
        TCommonUi::ExecuteActionOrBeep(Action("ActDiagnosticErrors"), this);
    }
}

void TOrvexControllerVcl::DisableAppTypeDependentOptions() {
    // The base class runs first; the rest concerns only a direct-injection controller, which must
    // not end with both correction-map options off.
    TOrvexController::DisableAppTypeDependentOptions();
    if (!FManager || !FManager->GetDirectInjection()) {
        return;
    }
    auto* input = dynamic_cast<TAction*>(Action("ActPreferenceInput1OnCorrsMap"));
    auto* output = dynamic_cast<TAction*>(Action("ActPreferenceOutput1OnCorrsMap"));
    // Both actions must be TAction; otherwise nothing is changed.
    if (!input || !output) {
        return;
    }
    // As with the pressures above: both on when neither is, the user's choice kept otherwise. The
    // preferences and the correction map follow the actions.
    if (!input->isChecked() && !output->isChecked()) {
        // With a configuration loaded, the change goes through the two CheckAndNotify calls;
        // without one, only the two marks are set.
        if (FConfig) {
            Input1OnCorrsMapCheckAndNotify(true);
            Output1OnCorrsMapCheckAndNotify(true);
        } else {
            input->SetChecked(true);
            output->SetChecked(true);
        }
    }
}

// --- view modes

void TOrvexControllerVcl::CheckViewModeAction(TApplicationType Type) {
    // Every entry of the type is checked. A type with no entry, such as production or diesel,
    // checks nothing and leaves the marks as they were.
    for (const TViewModeAction& mode : KViewModeActions) {
        if (mode.Type == Type) {
            if (auto* action = dynamic_cast<TAction*>(Action(mode.Name))) {
                action->SetChecked(true);
            }
        }
    }
}

// Marks the action of the running software type, then sets the enabled states. While nothing is
// connected every mode action is enabled; while connected only the checked one is. An action still
// marked PendingHandler is never enabled. Example: connected to AT_MPI_M48_std, only
// ActViewModeVorda stays enabled.
void TOrvexControllerVcl::UpdateViewModeActions(bool) {
    // Production and diesel have no view-mode action of their own: the marks stay as they were.
    CheckViewModeAction(FManager ? FManager->GetSoftwareApplicationType() : AT_PRODUCTION);
    // Connected means the application or the bootloader is running; offline mode counts as not
    // connected.
    const bool connected =
        FManager && (FManager->IsApplicationModeActive() || FManager->IsBootloaderModeActive());
    for (const TViewModeAction& mode : KViewModeActions) {
        if (QAction* action = Action(mode.Name)) {
            action->setEnabled((!connected || action->isChecked()) &&
                               !action->property("PendingHandler").toBool());
        }
    }
    // The data folder follows the software type, so it is checked after every update of the marks.
    CheckAndChangeDataDir();
}

// Asks the configuration to switch the data folder to the one named by ViewModeAppDesignator for
// the current software type. FOnDataDirChanged is called only when the folder did change.
void TOrvexControllerVcl::CheckAndChangeDataDir() {
    if (!FConfig || !FManager) {
        return;
    }
    const TApplicationType type = FManager->GetSoftwareApplicationType();
    bool valid = false;
    const QString folder = ViewModeAppDesignator(type, valid);
    if (FConfig->CheckAndChangeDataDir(type, folder) && FOnDataDirChanged) {
        FOnDataDirChanged();
    }
}

void TOrvexControllerVcl::SetViewModeFromIniFile() {
    // The mode read from the ini file is applied with false; the user's choice in
    // ActViewModeExecute passes true.
    SetViewMode(ViewModeFromIniFile(), false);
}

void TOrvexControllerVcl::ActViewModeExecute(TApplicationType Type) {
    // A mode is changed by hand only in offline mode. In every case the marks are then redrawn
    // from the software type.
    if (FManager && FManager->IsOffLineModeActive()) {
        SetViewMode(Type, true);
    }
    // A refused question or a mode that may not change: the current mode stays the one checked.
    UpdateViewModeActions(false);
}

// Installs the handler of every view-mode action, including diesel, which KViewModeActions leaves
// out, and lifts each action's PendingHandler mark.
void TOrvexControllerVcl::InstallViewModeHandlers() {
    const auto install = [this](const char* Name, const TAction::TExecuteEvent& Handler) {
        auto* action = dynamic_cast<TAction*>(Action(Name));
        if (!action) {
            return;
        }
        action->SetOnExecute(Handler);
        // Once its handler is in place, an action that was pending becomes enabled exactly when it
        // is visible.
        if (action->property("PendingHandler").toBool()) {
            action->setProperty("PendingHandler", false);
            action->setEnabled(action->isVisible());
        }
    };
    // ActViewMode itself only redraws the marks and enabled states.
    install("ActViewMode", [this](QObject*) { UpdateViewModeActions(false); });
    for (const TViewModeAction& mode : KViewModeActions) {
        // The type is copied into each lambda, so every action keeps its own value.
        const TApplicationType type = mode.Type;
        install(mode.Name, [this, type](QObject*) { ActViewModeExecute(type); });
    }
    install("ActViewModeDiesel", [this](QObject*) { ActViewModeExecute(AT_DIESEL_M48_std); });
}

// --- the lock and the after-connect questions

void TOrvexControllerVcl::PerformUnlockDevice() {
    if (QAction* unlock = Action("ActUnlockDevice")) {
        // The unlock action is handed to TCommonUi::InvokeLater with the main form rather than
        // executed here; a missing action does nothing.
        TCommonUi::InvokeLater(FMainForm, unlock);
    }
}

void TOrvexControllerVcl::ShowWrongPanelDialogWarning() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    // Asked only in normal work, with the device unlocked, a customization present and no other
    // question holding TimerMainSemaphore; otherwise a later call tries again.
    if (!tarvo || !tarvo->WorkTypeNormalActive() || TimerMainSemaphore() || !UIFlags()[uiDeviceUnlocked] ||
        !Custom) {
        return;
    }
    TCustomParam<TDriverPanelType>* panels = Custom->FCustomDriverPanelTypes;
    TVariable* variable = tarvo->UIState()->FDriverPanelType;
    const int configured = variable->IntValue();
    QString detected;
    TDriverPanelType toSet = DPT_Ulvo4;
    // Configured Ulvo4 or Ulvo5: the detected text and toSet are Ulvo7rgb. Configured Ulvo7rgb:
    // the text reads "Ulvo4 / Ulvo5" and toSet stays Ulvo4. Any other value: the text names
    // DPT_UNKNOWN and toSet stays Ulvo4.
    if (configured == DPT_Ulvo4 || configured == DPT_Ulvo5) {
        detected = panels->GetParamName(DPT_Ulvo7rgb);
        toSet = DPT_Ulvo7rgb;
    } else if (configured == DPT_Ulvo7rgb) {
        detected = panels->GetParamName(DPT_Ulvo4) + QStringLiteral(" / ") + panels->GetParamName(DPT_Ulvo5);
    } else {
        detected = panels->GetParamName(DPT_UNKNOWN);
    }
    // Nothing is asked when the target type or the current selection is not available in the
    // customization.
    if (!panels->IsParamAvailable(toSet) || !panels->IsSelectedAvailable()) {
        return;
    }
    QString text = ::Translate("Selected driver panel type is different than connected") + KCrLf + KCrLf +
                   QStringLiteral("  ") + ::Translate("selected:") + QStringLiteral("     ") +
                   panels->GetParamName(std::uint8_t(configured)) + KCrLf + QStringLiteral("  ") +
                   ::Translate("detected:") + QStringLiteral("     ") + detected + KCrLf + KCrLf;
    const bool pageActive =
        ViewSwitcher && ViewSwitcher->HasActiveView(QStringLiteral("PageConfigDriverPanel"));
    bool change = false;
    bool openPage = false;
    // Raised for the time of the question, so other questions that test TimerMainSemaphore stay
    // silent. The guard lowers it even on an exception.
    FTimerMainSemaphore = true;
    {
        auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
        if (pageActive) {
            text += ::Translate("OK - Change to detected type") + KCrLf + ::Translate("CANCEL - No changes");
            change = Common->OkCancelQuestion(text) == mrOk;
        } else {
            text += ::Translate("YES - Change to detected type and open configuration dialog") + KCrLf +
                    ::Translate("NO - Open driver panel configuration dialog") + KCrLf +
                    ::Translate("CANCEL - No changes");
            const int answer = Common->YesNoCancelQuestion(text);
            change = answer == mrYes;
            // YES changes the type and opens the page, NO only opens the page, and CANCEL does
            // neither.
            openPage = answer == mrYes || answer == mrNo;
        }
    }
    if (change) {
        if (VclCommonCore) {
            VclCommonCore->BeginWaitCursor();
        }
        auto restore = qScopeGuard([] {
            if (VclCommonCore) {
                VclCommonCore->EndWaitCursor();
            }
        });
        // The new type is set in the variable, and WritePendingSettings sends it while the wait
        // cursor is shown. The guard ends the cursor on every way out.
        variable->SetIntValue(toSet);
        FManager->WritePendingSettings();
        // The controller reports the change once more; it is answered already.
        tarvo->TakeShowWrongPanelDialogFlag();
    }
    if (openPage) {
        // The page is opened after the write, so it shows the new type.
        TCommonUi::ExecuteActionOrBeep(Action("ActConfigDriverPanel"), this);
    }
}

void TOrvexControllerVcl::ShowAutoClearWarning() {
    auto* tarvo = ModuleOf<TModuleTarvo>(FManager, "Tarvo");
    if (!FShowAutoClearMessage || !tarvo || !tarvo->WorkTypeNormalActive() || TimerMainSemaphore() ||
        !UIFlags()[uiDeviceUnlocked]) {
        return;
    }
    // The flag is used up before the remaining checks, so an active Auto-Clear page or no cleared
    // code also ends it and the question comes at most once per setting of the flag.
    FShowAutoClearMessage = false;
    if (ViewSwitcher && ViewSwitcher->HasActiveView(QStringLiteral("PageObdAutoClear"))) {
        return;
    }
    auto* obd = ModuleOf<TModuleOBD>(FManager, "OBD");
    // Asks only when the mechanism cleared at least one selected or one saved code.
    if (!obd || !(obd->ACEClearedAnySelectedCode() || obd->ACEClearedAnySavedCode())) {
        return;
    }
    const QString text = ::Translate("Auto-Clear") + KCrLf + KCrLf +
                         ::Translate("OBD Auto-Clear mechanism has cleared trouble codes") +
                         QStringLiteral(".") + KCrLf +
                         ::Translate("Check lists of cleared trouble codes and number of their occurrences") +
                         QStringLiteral(".") + KCrLf + KCrLf + ::Translate("Show Auto-Clear page?");
    // Held during the question for the same reason as for the panel question; the guard releases
    // it even on an exception.
    FTimerMainSemaphore = true;
    bool yes = false;
    {
        auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
        yes = Common->YesNoQuestion(text);
    }
    if (yes) {
        TCommonUi::InvokeLaterOrBeep(FMainForm, Action("ActOBDAutoClear"));
    }
}
