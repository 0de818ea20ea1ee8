// The controller's side of updating the program over the internet: the automatic check on every
// controller update, the user's check, the update question, the download and installation behind
// the wait dialog, the error report, the changelog, old installers and the tray icon. Main thread
// only; the network work runs on the web updater's worker, waited for only inside the wait dialog.

#include "App.ActionCatalogue.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.PlatformUtil.h"
#include "Lib.Translate.h"
#include "Lib.Updater.h"
#include "Lib.WarningsVcl.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "Upd.WebUpdater.h"
#include "Win.DlgWait.h"

#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Reads the text as UTF-8 before translating it.
QString T(const char* Text) {
    return ::Translate(QString::fromUtf8(Text));
}

const QString KCrLf = QStringLiteral("\r\n");
const QString KTwoLines = QStringLiteral("\r\n\r\n");

// Lets the event loop run for Ms milliseconds (the main thread keeps answering meanwhile).
void ProcessEventsFor(int Ms) {
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// True when Error is a transport failure or wraps one.
bool IsSocketError(const std::exception_ptr& Error) {
    // A null pointer gives false. The stored exception is rethrown and matched against
    // ESocketError and its subclasses; anything else is swallowed and gives false.
    try {
        if (Error) {
            std::rethrow_exception(Error);
        }
    } catch (const ESocketError&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Also true for subclasses, so in ReportUpdaterError's chain the first matching class decides the
// message.
template <class TClass>
bool Is(const Exception& E) {
    return dynamic_cast<const TClass*>(&E) != nullptr;
}

}  // namespace

// A null updater is stored and nothing else happens. Otherwise the warnings get a query for an
// available update, a tray icon is made once if a system tray exists, and the updater's
// notification changes are mirrored onto that icon.
void TOrvexControllerVcl::SetWebUpdater(TWebUpdater* AUpdater) {
    FWebUpdater = AUpdater;
    if (!FWebUpdater) {
        return;
    }
    if (FWarnings) {
        FWarnings->FOnWebUpdateAvailable = [this] { return FWebUpdater && FWebUpdater->UpdateAvailable(); };
    }
    // The icon mirrors the updater's notification; without a system tray only the state is kept.
    if (!FTrayIcon && QSystemTrayIcon::isSystemTrayAvailable()) {
        FTrayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
        // Clicking the icon and clicking its balloon both go to the updater.
        const auto clicked = [this] {
            if (FWebUpdater) {
                FWebUpdater->NotificationClicked();
            }
        };
        QObject::connect(FTrayIcon, &QSystemTrayIcon::activated, this, clicked);
        QObject::connect(FTrayIcon, &QSystemTrayIcon::messageClicked, this, clicked);
    }
    // The guarded pointer is null when no icon was made or the icon was destroyed; the handler
    // then does nothing.
    const QPointer<QSystemTrayIcon> tray(FTrayIcon);
    TWebUpdater* updater = FWebUpdater;
    FWebUpdater->OnNotificationChanged = [tray, updater] {
        if (!tray) {
            return;
        }
        if (!updater->NotificationVisible()) {
            tray->hide();
            return;
        }
        // Each change that shows the notification sets the tooltip and shows a balloon again.
        tray->setToolTip(updater->NotificationHint());
        tray->show();
        tray->showMessage(updater->NotificationTitle(), updater->NotificationHint());
    };
}

void TOrvexControllerVcl::InstallWebUpdateHandlers() {
    InstallActionHandler("ActWebUpdCheckForUpdates", [this](QObject*) { ActWebUpdCheckForUpdatesExecute(); });
    InstallActionHandler("ActWebUpdCheckForUpdatesLater",
                         [this](QObject*) { ActWebUpdCheckForUpdatesLaterExecute(); });
    InstallActionHandler("ActWebUpdChangelog", [this](QObject*) { ActWebUpdChangelogExecute(); });
    InstallActionHandler("ActWebUpdUpdateTrayClick", [this](QObject*) { OnUpdateTrayClick(); });
    InstallActionHandler("ActUpdateSoftware", [this](QObject*) { ActUpdateSoftwareExecute(); });
    InstallActionHandler("ActWebUpdDeleteOldUpdateFiles",
                         [this](QObject*) { ActWebUpdDeleteOldUpdateFilesExecute(); });
    InstallActionHandler("ActWebUpdOpenUpdFilesDir", [this](QObject*) {
        if (Common && FConfig) {
            Common->ShellOpenDir(FConfig->WebUpdateFilesDir());
        }
    });
    // Auto-check actions: the mark has toggled before the handler runs.
    InstallActionHandler("ActTwoStWebUpdAutoCheckForUpdates", [this](QObject*) {
        TAction* action = Action("ActTwoStWebUpdAutoCheckForUpdates");
        if (action && FConfig) {
            FConfig->Preferences()->StoreAutoCheckForWebUpdates(action->isChecked());
        }
    });
    InstallActionHandler("ActTwoStWebUpdKeepOldUpdateFiles", [this](QObject*) {
        TAction* action = Action("ActTwoStWebUpdKeepOldUpdateFiles");
        if (action && FConfig) {
            FConfig->Preferences()->StoreKeepOldUpdateFiles(action->isChecked());
        }
    });
}

// Hides and disables every direct child action in the ".WebUpdate" category, plus three named
// actions. Without an action list, none of them change.
void TOrvexControllerVcl::DisableWebUpdaterActions() {
    if (!FActionList) {
        return;
    }
    for (TAction* action : FActionList->findChildren<TAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->Category() == QLatin1String(".WebUpdate")) {
            SetActionVisibleAndEnabled(action, false);
        }
    }
    for (const char* name :
         {"ActViewDummySpaceWebUpdater", "ActViewDummyCaptionWebUpdater", "ActEAssemblyManual"}) {
        if (TAction* action = Action(name)) {
            SetActionVisibleAndEnabled(action, false);
        }
    }
}

// The link counts as idle when off-line, when the application is connected with Tarvo in normal
// work, or when the boot loader is connected. In addition, nothing may hold the main-timer
// semaphore, no message box or modal widget may be open, no firmware job may run, the main timer
// must be enabled and the view must be free to change.
bool TOrvexControllerVcl::IsSoftwareIdle() {
    TModuleTarvo* tarvo = ModuleTarvo();
    const bool linkIdle = FManager->IsOffLineModeActive() ||
                          (FManager->IsApplicationConnected() && tarvo && tarvo->WorkTypeNormalActive()) ||
                          FManager->IsBootloaderConnected();
    const bool firmwareUpdate =
        Updater && (Updater->PrepareBootloaderInProgress() || Updater->PrepareApplicationInProgress() ||
                    Updater->UpdateInProgress());
    const bool messageOpen = PlatformUtil && PlatformUtil->MessageCount() > 0;
    return linkIdle && !FTimerMainSemaphore && !messageOpen && !firmwareUpdate && IsMainTimerEnabled() &&
           !QApplication::activeModalWidget() && CanChangeView();
}

int TOrvexControllerVcl::GetDownloadUpdFileProgress() const {
    return FWebUpdater ? FWebUpdater->UpdFileProgress() : 0;
}

QString TOrvexControllerVcl::DeleteOldWebUpdateFiles(int& DelCnt) {
    return TUpdCommon::DeleteOldWebUpdateFiles(FConfig ? FConfig->WebUpdateFilesDir() : QString(), DelCnt);
}

// Timer work for the automatic check, skipped while FWebUpdaterManual marks a manual check or
// download. With auto-check on, it reports a waiting error, starts a check when one is due, and on
// a found update shows the notification and the update question. Otherwise it reports errors when
// idle and hides a notification left over from finished work.
void TOrvexControllerVcl::WebUpdaterTimerQueue() {
    if (!FWebUpdater || FWebUpdaterManual) {
        return;
    }
    TAction* autoCheck = Action("ActTwoStWebUpdAutoCheckForUpdates");
    const bool automatic = autoCheck && autoCheck->isChecked();
    // The last check's error is reported before the next check starts: a starting task frees it.
    if (automatic && !FWebUpdater->Working() && !FWebUpdater->UpdateAvailable() &&
        FWebUpdater->ErrorPresent() && IsSoftwareIdle()) {
        // The semaphore is held during the report so other main-timer work stays out; the guard
        // clears it.
        FTimerMainSemaphore = true;
        auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
        RaiseAndHandleLastUpdaterException(FWebUpdater->ShouldShowCommunicationError(), true, QString());
    }
    if (automatic) {
        FWebUpdater->CheckForUpdatesIfRequired();
    }
    // Returns here, so the error report and the hiding below are skipped while an update is on
    // offer.
    if (FWebUpdater->UpdateAvailable() && automatic) {
        // Only once visible, so the balloon is not shown on every tick.
        FWebUpdater->ShowNotification(Common->DefaultProductName(),
                                      T("More recent version of this software is available"), true);
        // OnUpdateTrayClick clears FWebUpdShowMessage, so the question comes only while the flag
        // remains set.
        if (FWebUpdShowMessage && IsSoftwareIdle()) {
            OnUpdateTrayClick();
        }
        return;
    }
    if (FWebUpdater->ErrorPresent() && IsSoftwareIdle() && automatic) {
        FTimerMainSemaphore = true;
        auto release = qScopeGuard([this] { FTimerMainSemaphore = false; });
        RaiseAndHandleLastUpdaterException(FWebUpdater->ShouldShowCommunicationError(), true, QString());
    }
    if (!FWebUpdater->Working() && FWebUpdater->NotificationVisible()) {
        FWebUpdater->HideNotification();
    }
}

// Asks only when an enabled updater and a config exist and automatic checking is off. Yes stores
// the preference and applies it to the actions so their marks agree.
void TOrvexControllerVcl::CheckWebUpdaterPreferences() {
    if (!FWebUpdater || !FWebUpdater->Enabled() || !FConfig ||
        FConfig->Preferences()->AutoCheckForWebUpdates()) {
        return;
    }
    if (Common->YesNoQuestion(QStringLiteral("On-line updater\r\n\r\n") +
                              T("Automatic checking for on-line updates is disabled.") + KTwoLines +
                              T("Do you want to enable this option?"))) {
        FConfig->Preferences()->StoreAutoCheckForWebUpdates(true);
        ApplyPreferencesToActions(false);
    }
}

void TOrvexControllerVcl::ChangelogDialogButtonClick(QObject* Sender, int ButtonID) {
    // Any button other than 100 sets tag 0.
    if (ButtonID == 100) {
        ActWebUpdChangelogExecute();
        SetTaskDialogTag(Sender, 255);  // keeps the dialog open
    } else {
        SetTaskDialogTag(Sender, 0);
    }
}

void TOrvexControllerVcl::OnCancelUpdate(QObject*) {
    // The updater is checked after the question, so a Yes without an updater does nothing.
    if (Common->YesNoQuestion(T("Do you want to cancel update?")) && FWebUpdater) {
        FWebUpdater->Cancel();
    }
}

void TOrvexControllerVcl::OnCancelWebUpdCheck(QObject*) {
    if (Common->YesNoQuestion(T("Do you want to cancel?")) && FWebUpdater) {
        FWebUpdater->Cancel();
    }
}

// --- B: the user's check

void TOrvexControllerVcl::ActWebUpdCheckForUpdatesExecute() {
    // Needs an updater and an enabled action, otherwise it beeps; a busy program gets a message
    // instead. The check runs in ActWebUpdCheckForUpdatesLater, queued before the wait dialog
    // opens so it runs inside the dialog's loop; the result is read here after the dialog closes.
    TAction* action = Action("ActWebUpdCheckForUpdates");
    if (!FWebUpdater || !action || !action->isEnabled()) {
        Common->WarningBeep(QStringLiteral("ActWebUpdCheckForUpdatesExecute"), false);
        return;
    }
    if (!IsSoftwareIdle()) {
        Common->WarningMessage(T("Application cannot be updated at this moment - try again later"));
        return;
    }
    FWebUpdaterManual = true;
    // FWebUpdaterManual keeps WebUpdaterTimerQueue out until this method returns.
    auto release = qScopeGuard([this] { FWebUpdaterManual = false; });
    FWebUpdater->SetEnabled(true);
    TProductInfoArray info;
    // Read before the check, so the current version can be shown in the no-update message.
    PrepareProductInfo(info);
    TCommonUi::InvokeLater(FMainForm, Action("ActWebUpdCheckForUpdatesLater"));
    ShowWaitDialog([this](QObject* Sender) { OnCancelWebUpdCheck(Sender); },
                   [this] { return GetDownloadUpdFileProgress(); });
    if (FWebUpdater->UpdateAvailable()) {
        OnUpdateTrayClick();
    } else if (FWebUpdater->ErrorPresent() || FWebUpdater->Cancelled()) {
        // A cancelled check shows nothing and clears the mark.
        RaiseAndHandleLastUpdaterException(true, false, QString());
    } else {
        Common->OkCustomMessage(
            T("On-line updater") + KTwoLines + T("You have most recent version of this software") +
                QLatin1Char(':') + KCrLf + info[piSoftVer].Text,
            T("Changelog"), [this](QObject* Sender, int Id) { ChangelogDialogButtonClick(Sender, Id); });
        FWebUpdater->HideNotification();
    }
}

// Waits out any running updater thread before checking; a cancel given meanwhile skips the check.
void TOrvexControllerVcl::ActWebUpdCheckForUpdatesLaterExecute() {
    // The wait dialog closes on every path, also when the check cannot start.
    auto close = qScopeGuard([this] { RequestWaitDialogClose(); });
    if (!FWebUpdater) {
        return;
    }
    SetWaitDialogStatus(T("On-line updater") + KCrLf + T("Checking for updates") + QStringLiteral("..."));
    FWebUpdater->WaitForThreadToFinish();
    FWebUpdater->SetEnabled(true);
    if (!FWebUpdater->Cancelled()) {
        FWebUpdater->CheckForUpdates(true, false);
        FWebUpdater->WaitForThreadToFinish();
    }
}

// --- C: the update question

void TOrvexControllerVcl::OnUpdateTrayClick() {
    // Needs an idle updater, an idle program and an available update; each failure only beeps or
    // tells the user. On Yes, and once the off-line settings are saved, it goes off-line, closes
    // other instances and queues ActUpdateSoftware, which runs inside the wait dialog opened last.
    if (!FWebUpdater) {
        return;
    }
    if (FWebUpdater->Working()) {
        Common->WarningBeep(QStringLiteral("OnUpdateTrayClick - Updater working"), false);
        return;
    }
    if (!IsSoftwareIdle()) {
        Common->WarningBeep(QStringLiteral("OnUpdateTrayClick - SoftwareIdle"), false);
        return;
    }
    if (!FWebUpdater->UpdateAvailable()) {
        Common->ErrorMessage(T("On-line updater") + KTwoLines + T("More recent version does not exist"));
        return;
    }
    // Cleared so the timer queue does not ask the same question again.
    FWebUpdShowMessage = false;
    FTimerMainSemaphore = true;
    // The cursors pushed here go again on every path, and the semaphore with them.
    int cursors = 0;
    auto restore = qScopeGuard([this, &cursors] {
        while (cursors-- > 0) {
            QApplication::restoreOverrideCursor();
        }
        FTimerMainSemaphore = false;
    });
    if (FMainForm) {
        FMainForm->raise();
        FMainForm->activateWindow();
    }
    const QString question =
        T("On-line updater") + KTwoLines +
        Format(
            QStringLiteral("%s: %s"),
            {T("More recent version of this software is available on the manufacturer's or distributor's website"),
             FWebUpdater->NewestVersionInfo().NewestVersionName}) +
        KTwoLines + T("Do you want to update application?") + KTwoLines +
        T("Starting the on-line update process will force switching the gas ECU into off-line mode.") +
        KCrLf +
        T("After successfully downloading the update file from the server this PC software will be closed.");
    if (!Common->YesNoCustomQuestion(question, QString(), T("Changelog"), [this](QObject* Sender, int Id) {
            ChangelogDialogButtonClick(Sender, Id);
        })) {
        return;
    }
    if (!LastChanceForSavingOfflineSettings(lcaSoftUpdate)) {
        Common->WarningBeep(QStringLiteral("OnUpdateTrayClick - LastChanceForSavingOfflineSettings"), false);
        return;
    }
    if (!FManager->IsOffLineModeActive()) {
        ActGasEcuDisconnectExecute();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each pushed cursor is counted, so the guard pops exactly as many: one push here means one
    // restore.
    ++cursors;
    CloseOtherInstancesBeforeUpdate();
    TCommonUi::InvokeLater(FMainForm, Action("ActUpdateSoftware"));
    FWebUpdater->ClearUpdateFileProgress();
    ShowWaitDialog([this](QObject* Sender) { OnCancelUpdate(Sender); },
                   [this] { return GetDownloadUpdFileProgress(); });
}

// The count includes this instance, so 1 or less means there is nothing to do. After a kill, the
// count is checked up to ten times at 200 ms intervals: with 3 running and 1 left after 400 ms,
// the loop stops and the success message is shown.
void TOrvexControllerVcl::CloseOtherInstancesBeforeUpdate() {
    int count = Common->CountThisApplicationInstances();
    if (count <= 1) {
        return;
    }
    QString warning;
    if (Common->YesNoQuestion(
            T("This application has probably been started more than once.") + KCrLf +
            T("Update process WILL FAIL if other instances this application will keep running.") + KTwoLines +
            T("Do you want to close them automatically?") + KTwoLines +
            T("All unsaved data will be lost."))) {
        Common->KillOtherInstancesOfThisApplication();
        // An asked instance closes its port and quits on its own: counted again in 200 ms steps for
        // up to 2 s.
        for (int waited = 0; waited < 2000; waited += 200) {
            ProcessEventsFor(200);
            count = Common->CountThisApplicationInstances();
            if (count < 2) {
                break;
            }
        }
        if (count < 2) {
            Common->InformationMessage(T("All other instances of this application are closed."));
        } else {
            warning = T("Could not close all other instances of this application automatically.");
        }
    } else {
        warning = T("You must manually close other instances of this application.");
    }
    if (!warning.isEmpty()) {
        // The reported number leaves this instance out, so a count of 3 shows [2].
        Common->WarningMessage(
            warning + KTwoLines +
            Format(QStringLiteral("%s: [%d]"), {T("Number of remaining instances"), count - 1}) + KTwoLines +
            T("Close them and click \"OK\".") + KCrLf +
            T("Update process WILL FAIL if they will keep running."));
    }
}

// Closes the program and the COM port before leaving the event loop with 0.
void TOrvexControllerVcl::QuitOnRequest() {
    ProgramClose();
    FManager->ComPortClose();
    QCoreApplication::exit(0);
}

// --- D: download and installation, inside the wait dialog of the update question

void TOrvexControllerVcl::ActUpdateSoftwareExecute() {
    // Runs as the queued action inside the wait dialog. It starts the download, writes the
    // changelog, waits while the download runs and the dialog exists, then closes the dialog and
    // installs. A successful install ends here; otherwise a cancel or a stored error is reported.
    if (!FWebUpdater) {
        RequestWaitDialogClose();
        return;
    }
    FWebUpdaterManual = true;
    // The wait dialog is asked to close also when the download cannot start, so nothing hangs.
    auto release = qScopeGuard([this] {
        FWebUpdaterManual = false;
        RequestWaitDialogClose();
    });
    SetWaitDialogStatus(T("On-line updater") + KCrLf + T("Downloading update file") + QStringLiteral("..."));
    // A download that cannot start is the program's error report, shown here: thrown on, it would
    // cross Qt's action and event code, which does not unwind.
    if (!TOrvexApplication::Guarded([this] { FWebUpdater->DownloadUpdateFile(); })) {
        return;
    }
    try {
        QString changelog;
        FWebUpdater->WriteChangelogToFile(changelog);
    } catch (const Exception&) {
        // The changelog is a convenience; the update goes on without it.
    }
    // Each pass processes events for at most 10 ms; closing the wait dialog ends the loop even
    // while the download is still running.
    while (FWebUpdater->DownloadingVersion() && DlgWait) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    FWebUpdater->WaitForThreadToFinish();
    RequestWaitDialogClose();
    // Installs only when the updater says it is ready.
    if (FWebUpdater->ReadyToInstallUpdate() && FWebUpdater->InstallUpdate()) {
        return;
    }
    if (FWebUpdater->Cancelled()) {
        Common->InformationMessage(T("Update cancelled"));
    } else if (FWebUpdater->ErrorPresent()) {
        RaiseAndHandleLastUpdaterException(true, false, QString());
    }
}

// --- E: the error report

void TOrvexControllerVcl::RaiseAndHandleLastUpdaterException(bool bShowConnectionErrors, bool bAuto,
                                                             const QString& AMsg) {
    // Rethrows the updater's stored error and reports it. Only Exception subclasses are caught
    // here, and nothing is shown when no error is thrown.
    if (!FWebUpdater) {
        return;
    }
    try {
        FWebUpdater->RaiseLastException();
    } catch (const Exception& e) {
        // The exception is also passed as a pointer, so IsSocketError can rethrow it and match its
        // real type.
        ReportUpdaterError(e, std::current_exception(), bShowConnectionErrors, bAuto, AMsg);
    }
}

// Composes the header h, adding AMsg when given. The diagnostic tail d is added only when the
// error has text, and the connection hint s only for an EUpdateError wrapping a socket error. The
// first matching class then picks the message.
void TOrvexControllerVcl::ReportUpdaterError(const Exception& E, const std::exception_ptr& Error,
                                             bool bShowConnectionErrors, bool bAuto, const QString& AMsg) {
    QString h = T("On-line updater") + KTwoLines;
    if (!AMsg.isEmpty()) {
        h += AMsg + KTwoLines;
    }
    const QString d = E.Message().isEmpty()
                          ? QString()
                          : QStringLiteral("\r\n\r\n\r\n*** ") + T("Diagnostic informations") +
                                QLatin1Char(':') + KCrLf + E.Message();
    const auto* wrapper = dynamic_cast<const EUpdateError*>(&E);
    const QString s =
        wrapper && IsSocketError(wrapper->InnerException)
            ? KTwoLines + T("Could not connect to server.") + KCrLf + T("Check internet connection.")
            : QString();
    // Checked in this order, so an error matching several classes gets the earliest message.
    if (Is<EUnknownApiException>(E) || Is<EAuthFailed>(E)) {
        Common->ErrorMessage(h + E.Message() + QStringLiteral(" - contact technical support"));
    } else if (Is<EVersionDoesNotExist>(E)) {
        Common->ErrorMessage(h +
                             QStringLiteral("Specified version does not exist - contact technical support"));
    } else if (Is<EUpdateFileNotExists>(E)) {
        Common->ErrorMessage(h + T("Could not find installer file"));
    } else if (Is<EUpdateProcessError>(E)) {
        Common->WarningMessage(h + T("Could not run installer") + d);
    } else if (Is<EUpdateFileDownloadError>(E)) {
        Common->ErrorMessage(h + T("Could not download update file.") + s + d);
    } else if (Is<EUpdateFileVerificationError>(E)) {
        Common->ErrorMessage(h + T("Could not verify downloaded update file.") + KCrLf +
                             T("It is required to download it again.") + s + d);
    } else if (Is<EConservationError>(E)) {
        Common->InformationMessage(h + T("Update server is being maintained - try again later"));
    } else if (Is<EUpdateFileAccessError>(E)) {
        Common->ErrorMessage(h + T("Cannot delete old installer file.") + KCrLf +
                             T("Probably it is still running.") + KTwoLines +
                             T("Close installer manually and retry."));
    } else if (Is<EServerError>(E)) {
        Common->ErrorMessage(h + QStringLiteral("Server error: \r\n") + E.Message() +
                             QStringLiteral("\r\n\r\nContact technical support"));
    } else if (Is<EApiError>(E)) {
        // The service's other refusals (unknown product or client, support expired): a refused
        // check is told like an unknown refusal, never passed over in silence.
        Common->ErrorMessage(h + E.Message() + QStringLiteral(" - contact technical support"));
    } else if (IsSocketError(Error)) {
        // Connection failures are dropped silently unless the caller asks to show them.
        if (!bShowConnectionErrors) {
            return;
        }
        FWebUpdater->SetCheckForUpdatesErrorCnt(5);
        // bAuto gives the explanatory notice meant for the automatic check; a user's check gets a
        // short error instead.
        if (bAuto) {
            Common->InformationMessage(
                h + T("This PC software is equipped with an automatic on-line update mechanism.") +
                KTwoLines +
                T("An attempt was made to check the availability of a newer version on the manufacturer's server.") +
                KCrLf + QStringLiteral("   * ") + T("Could not connect to server.") + KCrLf +
                QStringLiteral("   * ") + T("Check internet connection.") + KTwoLines +
                T("An internet connection is not necessary for the correct operation of this software.") +
                KCrLf +
                T("Notifications about the new version of the software require connection to the update server.") +
                d);
        } else {
            Common->ErrorMessage(h + T("Could not connect to server.") + KCrLf +
                                 T("Check internet connection.") + d);
        }
    }
    // Any other error is consumed silently.
}

// --- F: the changelog

void TOrvexControllerVcl::ActWebUpdChangelogExecute() {
    // Tells the user and stops when there is no changelog. The error message shows whatever file
    // name WriteChangelogToFile had set before failing.
    if (!FWebUpdater || !FWebUpdater->ChangelogAvailable()) {
        Common->InformationMessage(T("Changelog is not available."));
        return;
    }
    QString file;
    try {
        FWebUpdater->WriteChangelogToFile(file);
    } catch (const Exception& e) {
        Common->ErrorMessage(T("Could not create changelog file") + QStringLiteral(": ") + file + KTwoLines +
                             T("Close all programs that are using this file and try again.") + KTwoLines +
                             e.Message());
        return;
    }
    // A failed open also shows the platform's last shell error.
    if (!Common->ShellOpen(file, QString())) {
        Common->WarningMessage(T("Problem while opening:") + QLatin1Char(' ') + file + KTwoLines +
                               Common->LastShellError());
    }
}

// --- G: old installers

void TOrvexControllerVcl::ActWebUpdDeleteOldUpdateFilesExecute() {
    // Asks first. The count of deleted files is shown either way, as an error when any deletion
    // left a failure text.
    if (!Common->YesNoQuestion(T("Do you want to delete old update files?"))) {
        return;
    }
    int count = 0;
    const QString failures = DeleteOldWebUpdateFiles(count);
    const QString text = T("Number of deleted files") + Format(QStringLiteral(": [%d]."), {count});
    if (failures.isEmpty()) {
        Common->InformationMessage(text);
    } else {
        Common->ErrorMessage(text + KTwoLines + failures);
    }
}
