// The controller's form part for the link rate and the way into the firmware updater: the fast-link
// indicator, the update, reset and boot-loader actions. Main thread only.

#include "App.HardwareAdaptation.h"
#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Updater.h"
#include "Lib.VclCommon.h"
#include "Modules.Boot.Module.h"
#include "Modules.DI.Module.h"
#include "Modules.Device.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMetaObject>
#include <QScopeGuard>
#include <QWidget>

namespace {

// The image of an action that cannot be used for the reason in its hint.
constexpr int KImageUnavailable = 75;

// Two line breaks, then the translated notice, appended to warnings after which the program
// reconnects by itself.
QString ReconnectText() {
    return QStringLiteral("\r\n\r\n") + ::Translate("Program will automatically connect to device again");
}

// False without an updater. Otherwise true while any of its three jobs runs: the update, the
// boot-loader preparation or the application preparation.
bool AnyUpdateRuns() {
    return Updater && (Updater->UpdateInProgress() || Updater->PrepareBootloaderInProgress() ||
                       Updater->PrepareApplicationInProgress());
}

}  // namespace

// Each handler ignores its sender, and both fast actions are started with useStandardRate.
void TOrvexControllerVcl::InstallUpdateHandlers() {
    InstallActionHandler("ActPopupUpdate", [this](QObject*) { ActPopupUpdateExecute(); });
    InstallActionHandler("ActUpdateFirmware", [this](QObject*) { PerformBootloaderUpdate(); });
    InstallActionHandler("ActUpdateFirmwareFast",
                         [this](QObject*) { PerformBootloaderFastUpdate(useStandardRate); });
    InstallActionHandler("ActDeviceFastCommunication",
                         [this](QObject*) { PerformDeviceFastCommunication(useStandardRate); });
    InstallActionHandler("ActResetDevice", [this](QObject*) { ActResetDeviceExecute(); });
    InstallActionHandler("ActGoToBootloader", [this](QObject*) { ActGoToBootloaderExecute(); });
    InstallActionHandler("ActUpdateOpenFile", [this](QObject*) { ActUpdateOpenFileExecute(); });
    InstallActionHandler("ActCheckVersionUpdate", [this](QObject*) { ActCheckVersionUpdateExecute(); });
    // The errors question's Yes: the firmware-update page, then the boot loader.
    FOnShowUpdatePage = [this] {
        ExecuteAction("ActUpdate");
        ActGoToBootloaderExecute();
    };
}

// Mirrors the port's current rate into the Tarvo UI state, then sets the fast-link action. At the
// safe default rate it offers FAST, or shows the unavailable image with the reason when a fast
// link is impossible outside boot-loader mode. At any other rate it offers going back to STANDARD.
// The fast-update action is set separately from CanPerformFastUpdate.
void TOrvexControllerVcl::UpdateBaudRateStatus() {
    const TBaudRateType rate = FManager->GetComPortBaudRate();
    if (TModuleTarvo* tarvo = ModuleTarvo()) {
        // The section lock is held only for the write of the shared UI variable and is released at
        // the end of this block.
        TVariable::TSectionLock lock;
        tarvo->UIState()->FLocalBaudRate->SetIntValue(static_cast<int>(rate));
    }
    const QString hint = ::Translate("Change communication speed");
    if (TAction* fast = Action("ActDeviceFastCommunication")) {
        if (rate == FManager->GetBaudRateSafeDefault()) {
            // Boot-loader mode offers the switch even when CanPerformFastCommunication refuses.
            if (CanPerformFastCommunication() || FManager->IsBootloaderModeActive()) {
                // Index -1 clears the image left by an earlier unavailable state.
                fast->SetImageIndex(-1);
                fast->SetCaption(QStringLiteral("->") + ::Translate("FAST"));
                fast->SetHint(hint);
            } else {
                fast->SetImageIndex(KImageUnavailable);
                fast->SetCaption(::Translate("FAST"));
                fast->SetHint(hint + QStringLiteral(" - ") + ::Translate("unavailable:") +
                              QStringLiteral(" ") + PrepareWarningHintForFastCommunication());
            }
        } else {
            fast->SetCaption(QStringLiteral("->") + ::Translate("STANDARD"));
            fast->SetHint(hint);
        }
    }
    if (TAction* update = Action("ActUpdateFirmwareFast")) {
        if (CanPerformFastUpdate()) {
            update->SetImageIndex(-1);
            update->SetHint(::Translate("Perform fast update"));
        } else {
            update->SetImageIndex(KImageUnavailable);
            update->SetHint(PrepareWarningHintForFastUpdate());
        }
    }
}

// ForUpdate true disables both actions. ForUpdate false enables each one unless its PendingHandler
// property is true, so an action with PendingHandler set stays disabled either way.
void TOrvexControllerVcl::ReconfigureUpdateActions(bool ForUpdate) {
    for (const char* name : {"ActUpdateFirmware", "ActUpdateOpenFile"}) {
        if (TAction* action = Action(name)) {
            action->setEnabled(!ForUpdate && !action->property("PendingHandler").toBool());
        }
    }
}

// Without a main action manager nothing changes; otherwise the shared helper is given both current
// link modes.
void TOrvexControllerVcl::UpdateDeviceResetAndGoToBootActions() {
    if (ActionManagerMain()) {
        ::UpdateDeviceResetAndGoToBootActions(ActionManagerMain(), FManager->IsApplicationModeActive(),
                                              FManager->IsBootloaderModeActive());
    }
}

// While an update runs, the page stays as it is and only a beep answers.
void TOrvexControllerVcl::ActPopupUpdateExecute() {
    if (Updater && Updater->UpdateInProgress()) {
        Common->WarningBeep(QStringLiteral("ActPopupUpdateExecute"), false);
        return;
    }
    ExecuteAction("ActUpdate");
}

// Allowed only in boot-loader mode with no updater job running. It stops the timers, asks the
// updater to start the application, refreshes the reset and boot actions and restarts the main
// timer. A reconnection is scheduled whatever the outcome, with the error shown first if there is
// one.
void TOrvexControllerVcl::ActResetDeviceExecute() {
    if (!FManager->IsBootloaderModeActive()) {
        Common->WarningBeep(QStringLiteral("ActResetDeviceExecute /1"), false);
        return;
    }
    if (AnyUpdateRuns()) {
        Common->WarningBeep(QStringLiteral("ActResetDeviceExecute /2"), false);
        return;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    // The flags StopTimers fills are what RestoreTimerMain takes back below.
    StopTimers(mainTimer, threadTimer, QStringLiteral("ActResetDeviceExecute"));
    QString error;
    if (Updater) {
        TModuleBoot* boot = ModuleBoot();
        // Without a boot module, the emergency flag is false.
        Updater->PrepareApplication(error, boot && boot->IsEmergencyUser(), true);
    }
    UpdateDeviceResetAndGoToBootActions();
    // The polling thread stays stopped: the reconnection below starts it again.
    RestoreTimerMain(mainTimer, QStringLiteral("ActResetDeviceExecute"));
    if (!error.isEmpty()) {
        Common->WarningMessage(error + ReconnectText());
    }
    ConnectToDeviceLater();
}

// Allowed only in application mode, and the updater may refuse with a message. Otherwise, with the
// timers stopped and a wait cursor shown, the port goes to the safe default rate and is reopened
// before the boot-loader request.
void TOrvexControllerVcl::ActGoToBootloaderExecute() {
    if (!FManager->IsApplicationModeActive()) {
        Common->WarningBeep(QStringLiteral("ActGoToBootloaderExecute"), false);
        return;
    }
    QString message;
    TAction* go = Action("ActGoToBootloader");
    // A missing action gives CanGoToBoot an empty caption.
    if (Updater && !Updater->CanGoToBoot(go ? go->Caption() : QString(), message)) {
        Common->WarningMessage(message);
        return;
    }
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimers(mainTimer, threadTimer, QStringLiteral("ActGoToBootloaderExecute"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DeviceSetSafeBaudRate(andReopenPort);
    if (Updater) {
        Updater->PrepareBootloader(message);
    }
    UpdateDeviceResetAndGoToBootActions();
    // The cursor goes back before any message box opens.
    QApplication::restoreOverrideCursor();
    RestoreTimerMain(mainTimer, QStringLiteral("ActGoToBootloaderExecute"));
    // Only a reported message leads to a reconnection here.
    if (!message.isEmpty()) {
        Common->WarningMessage(message + ReconnectText());
        ConnectToDeviceLater();
    }
}

// Runs only with Tarvo in normal work, the device unlocked and no other main-timer work holding
// the semaphore; otherwise it returns and is tried on a later tick. It weighs the Tarvo, DI, OBD
// and emulator modules, offers the firmware page or the web check, and puts the finding into the
// update popup's hint.
void TOrvexControllerVcl::CheckFirmwareSoftwareUpgrade() {
    TModuleTarvo* tarvo = ModuleTarvo();
    if (!tarvo || !tarvo->WorkTypeNormalActive() || FTimerMainSemaphore || !UIFlags()[uiDeviceUnlocked]) {
        return;  // a later tick
    }
    FTimerMainSemaphore = true;
    // The guard clears the semaphore on every return, after any question box has closed, so other
    // main-timer work stays out while such a box is open.
    auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
    FShowUpgradeMessage = false;
    FFirmwareUpgradeAvailable = false;
    TAction* popup = Action("ActPopupUpdate");
    if (popup) {
        // Cleared first, so a check that finds nothing leaves no old hint behind.
        popup->SetHint(QString());
    }
    TAction* check = Action("ActCheckVersionUpdate");
    // Questions are asked only while ActCheckVersionUpdate is checked; the flags and the hint are
    // set either way.
    const bool ask = check && check->isChecked();
    bool newer = false;
    bool older = false;
    // An answer of 1 sets newer and 2 sets older. The flags only ever turn on, so one module is
    // enough: Tarvo answering 0 and DI answering 1 gives newer.
    const auto weigh = [&](TBaseModule* Module) {
        const int answer = CompareModuleVersion(Module, 7);
        newer = newer || answer == 1;
        older = older || answer == 2;
    };
    weigh(tarvo);
    weigh(FManager->FindModule<TModuleDI>());
    weigh(FManager->FindModule<TModuleOBD>());
    weigh(FManager->FindModule<TModuleEmul>());
    const QString twoLines = QStringLiteral("\r\n\r\n");
    QString headline;
    // When both flags are set, the newer-firmware branch wins and older is not reported.
    if (newer) {
        FFirmwareUpgradeAvailable = true;
        headline = ::Translate("* A new firmware version for gas ECU is available.");
        const QString detail = ::Translate("It is recommended to update the firmware of gas ECU.") +
                               twoLines + ::Translate("Show update firmware page?");
        if (ask && Common->YesNoQuestion(headline + twoLines + detail,
                                         ::Translate("More recent firmware of gas ECU is available"))) {
            ExecuteAction("ActUpdate");
        }
    } else if (older) {
        headline = ::Translate(
            "* This PC software does not support all the functionality for this gas ECU version.");
        TAction* web = Action("ActWebUpdCheckForUpdates");
        const bool webEnabled = web && web->isEnabled();
        QString detail = ::Translate(
            "It is recommended to download the new version from the manufacturer's or distributor's website.");
        if (webEnabled) {
            detail += twoLines + ::Translate("Do you want to check for on-line updates?");
        }
        if (ask) {
            if (webEnabled) {
                if (Common->YesNoQuestion(headline + twoLines + detail,
                                          ::Translate("More recent PC software is available"))) {
                    // Queued so the web check starts after this method has returned and the guard
                    // has cleared the semaphore, which IsSoftwareIdle requires.
                    QMetaObject::invokeMethod(
                        this, [this] { ExecuteAction("ActWebUpdCheckForUpdates"); }, Qt::QueuedConnection);
                }
            } else {
                Common->WarningMessage(headline + twoLines + detail);
            }
        }
    }
    if (popup && (newer || older)) {
        popup->SetHint(headline);
    }
}

// Does nothing without an updater. Builds one filter entry per update-file type and opens a
// non-native dialog for one existing file. It then checks the choice with the updater and hands a
// valid file to the updater and to the select callback.
void TOrvexControllerVcl::ActUpdateOpenFileExecute() {
    if (!Updater) {
        return;
    }
    QString filter = TCommon::DialogFilterAllFiles();
    // "*.sug" (the diesel type's) too, so every type's own entry can be preselected.
    for (const char* extension : {"*.sua", "*.sub", "*.suc", "*.sud", "*.sue", "*.suf", "*.sug"}) {
        // For "*.sua" this adds the translated label, then "(*.sua)|*.sua|", since %0:s is filled
        // twice with the same extension.
        filter += ::Translate("Orvex update files") + QStringLiteral(" ") +
                  Format(QStringLiteral("(%0:s)|%0:s|"), {QString::fromLatin1(extension)});
    }
    QFileDialog dialog(FMainForm ? FMainForm.data() : QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("OpenDialogUpdate"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    TVclCommon::SetInitialDir(&dialog, FUpdateFileDialogFolders.first, FUpdateFileDialogFolders.second);
    dialog.setNameFilters(TVclCommon::FileFilterToNameFilters(filter));
    TModuleDevice* device = DeviceModule();
    // Preselects the entry matching the device's extension; with no device module, an empty
    // extension is passed.
    TVclCommon::SelectDefaultFileFilter(&dialog, device ? device->UpdaterFileExtension() : QString());
    // Cancelling, or accepting with no file, returns without touching the updater.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    TUpdateFile file(dialog.selectedFiles().first());
    QString error;
    const bool valid = Updater->CheckUpdateFile(file, error, true);
    if (valid) {
        Updater->SetExtraFile(file);
    } else if (!error.isEmpty()) {
        // An invalid file with an empty error message shows no warning.
        Common->WarningMessage(error);
    }
    // The file info is displayed whether or not the file was valid.
    Updater->DisplayUpdateFileInfo();
    if (valid) {
        DoSelectUpdateFile(file);
    }
}

// Stores the action's checked state in the settings. With no config or no action, only the flag
// and the hint change.
void TOrvexControllerVcl::ActCheckVersionUpdateExecute() {
    // The check runs again on a later tick.
    FShowUpgradeMessage = true;
    if (TAction* update = Action("ActUpdate")) {
        update->SetHint(QString());
    }
    TAction* check = Action("ActCheckVersionUpdate");
    if (FConfig && check) {
        FConfig->Settings()->StoreCheckVersionUpdate(check->isChecked());
    }
}

void TOrvexControllerVcl::DoSelectUpdateFile(const TUpdateFile& AFile) {
    if (FOnSelectUpdateFile) {
        FOnSelectUpdateFile(AFile);
    }
}

// The updater's restore request is cleared before asking, so it is gone whatever the answer. The
// callback runs only on Yes, and only if it is set.
void TOrvexControllerVcl::RestoreSettingsFileAfterUpdateQuestion() {
    if (Updater) {
        Updater->ClearRestoreSettingsAfterUpgrade();
    }
    if (Common->YesNoQuestion(::Translate("Update finished successfully.") + QStringLiteral("\r\n\r\n") +
                                  ::Translate("Load settings saved before Gas ECU update?"),
                              ::Translate("Load settings after update")) &&
        FOnRestoreSettingsAfterUpdate) {
        FOnRestoreSettingsAfterUpdate();
    }
}

// False without a view switcher.
bool TOrvexControllerVcl::StatusOrUpdatePageActive() {
    return ViewSwitcher && (ViewSwitcher->HasActiveView(QStringLiteral("PageStatus")) ||
                            ViewSwitcher->HasActiveView(QStringLiteral("PageUpdate")));
}
