// The controller's page and dialog actions, form part: pages shown through the view switcher, the
// actions that forward to them with a message for the page, the correction-map keys, the guarded
// ways of showing a dialog, the wait dialog's callbacks, full screen, the default view and exit.
// Main thread only.

#include "AdvKeys.h"
#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "RActions.h"
#include "Win.DlgBluetoothAdd.h"
#include "Win.DlgWait.h"
#include "Win.FormMain.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

// Maps an action name to the page name that ChangeViewAction is given for it.
struct TPageAction {
    const char* Action;
    const char* Page;
};

// The page actions with the page each shows.
constexpr TPageAction KPageActions[] = {
    {"ActStatus", "PageStatus"},
    {"ActUpdate", "PageUpdate"},
    {"ActDiagnosticErrors", "PageDiagnosticErrors"},
    {"ActDiagnosticInjectorsTest", "PageDiagnosticInjsTest"},
    {"ActDiagnosticOtherTests", "PageDiagnosticOtherTests"},
    {"ActWorkshop", "PageWorkshop"},
    {"ActConfigBasic", "PageConfigBasic"},
    {"ActConfigSwitching", "PageConfigSwitching"},
    {"ActConfigAutoReturn", "PageConfigAutoReturn"},
    {"ActConfigAdvanced", "PageConfigAdvanced"},
    {"ActConfigInjectors", "PageConfigInjectors"},
    {"ActConfigExtended", "PageConfigExtended"},
    {"ActConfigDriverPanel", "PageConfigDriverPanel"},
    {"ActAutoSetup", "PageAutoSetup"},
    {"ActModel", "PageModel"},
    {"ActMap", "PageMap"},
    {"ActCorrsMap", "PageCorrsMap"},
    {"ActLinearCorrs", "PageLinearCorrs"},
    {"ActMosaAdaptation", "PageMosaAdaptation"},
    {"ActEmulControl", "PageEmulControl"},
    {"ActEmulFuncInOut1", "PageEmulFuncInOut1"},
    {"ActEmulFuncInOut2", "PageEmulFuncInOut2"},
    {"ActOBDTroubleCodes", "PageObdTroubleCodes"},
    {"ActOBDConfig", "PageObdConfig"},
    {"ActOBDLiveData", "PageObdLiveData"},
    {"ActOsaAdaptation", "PageOsaAdaptation"},
    {"ActOBDAutoClear", "PageObdAutoClear"},
    {"ActDIEmulation", "PageDIEmulation"},
    {"ActDIStrategies", "PageDIStrategies"},
    {"ActDIConfig", "PageDIConfig"},
    {"ActDIAngle", "PageDIAngle"},
    {"ActDIOscilloscope", "PageDIOscilloscope"},
    {"ActDIExtended", "PageDIExtended"},
    {"ActRecorder", "PageRecorder"},
};

// An action that executes another action, then publishes a message on the queue.
struct TForwardAction {
    const char* Action;
    const char* Target;
    const char* Message;  // empty: the target publishes its own, or none
};

// A target can itself be a forwarder: ActQuickAutoSetup runs ActAutoSetupParams1, which runs
// ActAutoSetup and then publishes AUTOSETUP_TAB_PARAMS_1. An empty message adds nothing of its
// own.
constexpr TForwardAction KForwardActions[] = {
    {"ActAddingPetrol", "ActCorrsMap", "MAP_ADDING_PETROL"},
    {"ActGasCorrsMap", "ActCorrsMap", "MAP_CORRS_GAS"},
    {"ActLinearCorrPcol", "ActLinearCorrs", "LINEAR_CORR_PCOL"},
    {"ActLinearCorrPsys", "ActLinearCorrs", "LINEAR_CORR_PSYS"},
    {"ActLinearCorrRpm", "ActLinearCorrs", "LINEAR_CORR_RPMS"},
    {"ActLinearCorrTgas", "ActLinearCorrs", "LINEAR_CORR_TGAS"},
    {"ActLinearCorrTred", "ActLinearCorrs", "LINEAR_CORR_TRED"},
    {"ActLinearCorrTeng", "ActLinearCorrs", "LINEAR_CORR_TENG"},
    {"ActLinearCorrUniver1", "ActLinearCorrs", "LINEAR_CORR_UNIVER1"},
    {"ActLinearCorrUniver2", "ActLinearCorrs", "LINEAR_CORR_UNIVER2"},
    {"ActAutoSetupParams1", "ActAutoSetup", "AUTOSETUP_TAB_PARAMS_1"},
    {"ActAutoSetupParams2", "ActAutoSetup", "AUTOSETUP_TAB_PARAMS_2"},
    {"ActAutoSetupDirect", "ActAutoSetup", "AUTOSETUP_TAB_DIRECT"},
    {"ActAutoSetupStart", "ActAutoSetup", "AUTOSETUP_TAB_START"},
    {"ActQuickAutoSetup", "ActAutoSetupParams1", ""},
    {"ActQuickDiagnosticOtherTests", "ActDiagnosticOtherTests", ""},
    {"ActQuickConfigBasic", "ActConfigBasic", ""},
    {"ActQuickModel", "ActModel", ""},
    {"ActDiagnosticErrorsWarning", "ActDiagnosticErrors", ""},
};

// Single-bit modifier masks at the ssShift and ssCtrl positions, ORed together where both keys are
// held.
constexpr quint8 KShift = 1u << ssShift;
constexpr quint8 KCtrl = 1u << ssCtrl;

struct TCorrsMapEditKey {
    const char* Action;
    quint8 Shift;
    quint16 Key;
};

// Each key code and modifier mask is handed unchanged to the correction-map key callback.
constexpr TCorrsMapEditKey KCorrsMapEditKeys[] = {
    {"ActCorrsMapEditCtrlUp", KCtrl, 38},
    {"ActCorrsMapEditCtrlDown", KCtrl, 40},
    {"ActCorrsMapEditCtrlAdd", KCtrl, 107},
    {"ActCorrsMapEditCtrlSubtract", KCtrl, 109},
    {"ActCorrsMapEditCtrlZero", KCtrl, 48},
    {"ActCorrsMapEditCtrlShiftUp", KShift | KCtrl, 38},
    {"ActCorrsMapEditCtrlShiftDown", KShift | KCtrl, 40},
    {"ActCorrsMapEditKeyAdd", 0, 107},
    {"ActCorrsMapEditKeySubtract", 0, 109},
    {"ActCorrsMapEditShiftAdd", KShift, 107},
    {"ActCorrsMapEditShiftSubtract", KShift, 109},
};

// False without a view switcher.
bool CorrsMapActive() {
    return ViewSwitcher && ViewSwitcher->HasActiveView(QStringLiteral("PageCorrsMap"));
}

// Moves the dialog so its centre meets the centre of the owner's frame: a 200 by 100 dialog on a
// frame centred at (500, 400) goes to (400, 350). With no owner, the dialog stays where it is.
void CentreOn(QWidget* Dialog, const QWidget* Owner) {
    if (!Owner) {
        return;
    }
    const QRect frame = Owner->frameGeometry();
    Dialog->move(frame.center() - QPoint(Dialog->width() / 2, Dialog->height() / 2));
}

// Looks at the active window, which need not be the main form.
bool ActiveFormMaximized() {
    const QWidget* active = QApplication::activeWindow();
    return active && active->isMaximized();
}

}  // namespace

// The lambdas keep the tables' char pointers, which point at string literals and so stay valid for
// the program's life.
void TOrvexControllerVcl::InstallViewHandlers() {
    for (const TPageAction& page : KPageActions) {
        const QString name = QLatin1String(page.Page);
        const char* action = page.Action;
        InstallActionHandler(action, [this, name, action](QObject*) { ChangeViewAction(name, action); });
    }
    for (const TForwardAction& forward : KForwardActions) {
        const char* target = forward.Target;
        const QString message = QLatin1String(forward.Message);
        InstallActionHandler(forward.Action,
                             [this, target, message](QObject*) { ForwardAction(target, message); });
    }
    InstallActionHandler("ActLinearCorrPsysInt", [](QObject*) {
        // The internal-pressure correction has no page.
        if (Common) {
            Common->WarningBeep(QStringLiteral("ActLinearCorrPsysIntExecute"), false);
        }
    });
    // ActCorrsMapShC1 to ActCorrsMapShC12 each publish MAP_CORRS_ with their own number; ShC7, for
    // example, publishes MAP_CORRS_7.
    for (int map = 1; map <= 12; ++map) {
        InstallActionHandler(QStringLiteral("ActCorrsMapShC%1").arg(map).toLatin1().constData(),
                             [this, map](QObject*) { CorrsMapShortCut(map); });
    }
    for (const TCorrsMapEditKey& edit : KCorrsMapEditKeys) {
        const quint16 key = edit.Key;
        const quint8 shift = edit.Shift;
        InstallActionHandler(edit.Action, [this, key, shift](QObject*) { CorrsMapEditKey(key, shift); });
    }
    InstallActionHandler("ActAddBluetoothDevice", [this](QObject*) { ActAddBluetoothDeviceExecute(); });
    // No system pairing wizard here: the program's own dialog pairs through the desktop's agent.
    InstallActionHandler("ActAddBluetoothDeviceSystem", [this](QObject*) { ActAddBluetoothDeviceExecute(); });
    InstallActionHandler("ActDlgEmulManualMode", [this](QObject*) { ActDlgEmulManualModeExecute(); });
    InstallActionHandler("ActFullScreen", [this](QObject*) { ActFullScreenExecute(); });
    InstallActionHandler("ActDefaultView", [this](QObject*) { ActDefaultViewExecute(); });
    // No help system to notify; closing asks the questions of the main form.
    InstallActionHandler("ActFileExit", [this](QObject*) {
        if (FMainForm) {
            FMainForm->close();
        }
    });
}

// Without a view switcher, or when the switcher throws EViewChangingError, only a beep answers;
// any other exception passes on to the caller.
void TOrvexControllerVcl::ChangeViewAction(const QString& PageName, const char* ActionName) {
    if (!ViewSwitcher) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("ViewSwitcher.ChangeView"), false);
        }
        return;
    }
    try {
        ViewSwitcher->ChangeView(PageName, Action(ActionName), true);
    } catch (const EViewChangingError&) {
        // A page not made in this program: the same answer as one that cannot be shown.
        if (Common) {
            Common->WarningBeep(QStringLiteral("ViewSwitcher.ChangeView"), false);
        }
    }
}

// Returns false when the target is absent or was not executed, a case ExecuteActionOrBeep answers
// itself. The message is published only after a successful run, and only when it is non-empty and
// a queue exists.
bool TOrvexControllerVcl::ForwardAction(const char* Target, const QString& Message) {
    if (!TCommonUi::ExecuteActionOrBeep(Action(Target), this)) {
        return false;
    }
    if (!Message.isEmpty() && FQueue) {
        FQueue->Publish(this, Message);
    }
    return true;
}

// Acts only while the correction-map page is active; elsewhere the shortcut does nothing.
void TOrvexControllerVcl::CorrsMapShortCut(int Map) {
    if (CorrsMapActive() && FQueue) {
        FQueue->Publish(this, QStringLiteral("MAP_CORRS_%1").arg(Map));
    }
}

void TOrvexControllerVcl::CorrsMapEditKey(quint16 Key, quint8 Shift) {
    // Needs both a callback and the active correction-map page.
    if (FCorrsMapKeyDown && CorrsMapActive()) {
        FCorrsMapKeyDown(this, Key, Shift);
    }
}

// --- dialogs

void TOrvexControllerVcl::ShowDialog(const TDialogFactory& Create, QWidget*& Reference, bool Maximize) {
    // Runs one dialog modally per Reference slot; a filled slot means the dialog is already open
    // and gets only a beep. The wait panel is moved onto the dialog while it is shown. Restore
    // undoes everything on both the normal and the throwing path, leaving Reference null.
    if (Reference) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("ShowDialog /alreadyAssigned"), false);
        }
        return;
    }
    QPointer<QWidget> panel = FWaitStatusPanel;
    // Reference is captured by reference, so restore sees the pointer that Create put into it.
    const auto restore = [this, &Reference, panel] {
        auto* dialog = Reference;
        FActiveDialogs.erase(std::remove(FActiveDialogs.begin(), FActiveDialogs.end(), dialog),
                             FActiveDialogs.end());
        // setParent hides a widget, so the visibility read beforehand is set again after each
        // move.
        if (panel && FMainForm && panel->parentWidget() != FMainForm) {
            const bool visible = panel->isVisible();
            panel->setParent(FMainForm);
            panel->setVisible(visible);
        }
        // The view switcher closes the view when it exists; otherwise the dialog is deleted here.
        if (Reference) {
            if (ViewSwitcher) {
                ViewSwitcher->CloseView(Reference);
            } else {
                delete Reference;
            }
            Reference = nullptr;
        }
    };
    try {
        Reference = Create();
        if (Common) {
            Common->Translate(Reference);
        }
        if (ViewSwitcher) {
            ViewSwitcher->InitView(Reference, true);
        }
        // Centred on the window of the dialog's parent, or on the main form when it has no parent.
        CentreOn(Reference,
                 Reference->parentWidget() ? Reference->parentWidget()->window() : FMainForm.data());
        if (Maximize && ActiveFormMaximized()) {
            Reference->setWindowState(Reference->windowState() | Qt::WindowMaximized);
        }
        if (panel) {
            const bool visible = panel->isVisible();
            panel->setParent(Reference);
            panel->setVisible(visible);
        }
        FActiveDialogs.emplace_back(Reference);
        Reference->installEventFilter(this);
        // A QDialog runs its own exec loop. Any other widget is made application-modal, and a
        // local loop polls every 20 ms until the widget is hidden or destroyed, which the guarded
        // pointer detects.
        if (auto* dialog = qobject_cast<QDialog*>(Reference)) {
            dialog->exec();
        } else {
            Reference->setWindowModality(Qt::ApplicationModal);
            Reference->show();
            QEventLoop loop;
            QPointer<QWidget> form = Reference;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, form] {
                if (!form || !form->isVisible()) {
                    loop.quit();
                }
            });
            poll.start(20);
            loop.exec();
        }
    } catch (...) {
        // Cleans up, then rethrows, so the slot never keeps a dialog after a failure.
        restore();
        throw;
    }
    restore();
}

// Creates the dialog only when the slot is empty; otherwise it shows the existing one again.
// Centring and the event filter happen only at creation, so a dialog shown again stays where it
// was moved. The dialog is listed as active at most once.
void TOrvexControllerVcl::ShowModelessDialog(const TDialogFactory& Create, QWidget*& Reference,
                                             bool Maximize) {
    bool created = false;
    if (!Reference) {
        Reference = Create();
        if (Common) {
            Common->Translate(Reference);
        }
        if (ViewSwitcher) {
            ViewSwitcher->InitView(Reference, true);
        }
        created = true;
    }
    if (std::find(FActiveDialogs.begin(), FActiveDialogs.end(), Reference) == FActiveDialogs.end()) {
        FActiveDialogs.emplace_back(Reference);
    }
    if (created) {
        CentreOn(Reference, FMainForm);
        Reference->installEventFilter(this);
    }
    const Qt::WindowFlags flags = Reference->windowFlags();
    // Maximised only when the active window is maximised and the dialog has a maximise button.
    if (Maximize && ActiveFormMaximized() && flags.testFlag(Qt::WindowMaximizeButtonHint)) {
        Reference->setWindowState(Reference->windowState() | Qt::WindowMaximized);
    }
    Reference->show();
}

// Removes the dialog from the active list first, which also covers a null slot. The slot ends
// null, so the next show creates a new dialog.
void TOrvexControllerVcl::CloseModelessDialog(QWidget*& Reference) {
    QWidget* dialog = Reference;
    FActiveDialogs.erase(std::remove(FActiveDialogs.begin(), FActiveDialogs.end(), dialog),
                         FActiveDialogs.end());
    if (!Reference) {
        return;
    }
    if (ViewSwitcher) {
        ViewSwitcher->CloseView(Reference);
    } else {
        delete Reference;
    }
    Reference = nullptr;
}

bool TOrvexControllerVcl::IsActiveDialog(const QObject* Object) const {
    return std::find(FActiveDialogs.begin(), FActiveDialogs.end(), Object) != FActiveDialogs.end();
}

// The factory captures the manager and the owner by value.
void TOrvexControllerVcl::ActAddBluetoothDeviceExecute() {
    TOrvexManager* manager = FManager;
    QWidget* owner = FMainForm;
    ShowDialog([manager, owner] { return new TDlgBluetoothAdd(manager, owner); }, FDlgBluetoothAdd, false);
}

void TOrvexControllerVcl::ActDlgEmulManualModeExecute() {
    auto* emul =
        FManager ? dynamic_cast<TBaseModule*>(FManager->GetModuleByName(QStringLiteral("EMUL"))) : nullptr;
    TByteVariable* version = emul ? emul->VersionVariable() : nullptr;
    // In application mode, an emulator below version 6 gets the update offer instead of the
    // dialog.
    if (FManager && FManager->IsApplicationModeActive() && version && version->LessThan(6, 0.001)) {
        // Off-line no version applies: the settings are edited for any firmware.
        ShowUpdateOffer(::Translate("In/Out breaker") + QStringLiteral("\r\n\r\n") +
                        MessageUpdateRequiredForThisOption(FLogic->ModVerToFirmwareVer(6), false));
        return;
    }
    // Without a factory callback, only a beep answers.
    if (!FOnCreateDlgEmulManual) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("ActDlgEmulManualModeExecute"), false);
        }
        return;
    }
    ShowDialog(FOnCreateDlgEmulManual, FDlgEmulManual, false);
}

// Does nothing unless the main form is a TFormMainOrvex.
void TOrvexControllerVcl::ActFullScreenExecute() {
    auto* form = dynamic_cast<TFormMainOrvex*>(FMainForm.data());
    if (!form) {
        return;
    }
    if (form->IsFullScreenActive()) {
        form->WMFullScreenOff();
    } else {
        form->WMFullScreenOn();
    }
}

// Asks first. After a successful deletion it blocks saving of the ini file, stops the timers, lets
// pending events run, starts a new instance and leaves the event loop with 0.
void TOrvexControllerVcl::ActDefaultViewExecute() {
    if (!Common || !FConfig ||
        !Common->YesNoQuestion(
            ::Translate("Restore default view requires restart of application! Continue?"))) {
        return;
    }
    // A failed deletion has shown its error; everything stays as it was.
    if (!FConfig->DeleteIniFile()) {
        return;
    }
    FConfig->SetPreventSaveIniFile(true);
    bool mainTimer = false;
    bool threadTimer = false;
    StopTimers(mainTimer, threadTimer, QStringLiteral("ActDefaultViewExecute"));
    QCoreApplication::processEvents();
    Common->RestartApplication();
    QCoreApplication::exit(0);
}

// --- the wait dialog

QString TOrvexControllerVcl::WaitDialogElapsedText(std::uint32_t Ms) {
    // Minutes, then seconds, each at least two digits: 125000 ms gives 2 and 125 % 60 = 5, so
    // "02:05". Minutes do not wrap, so 6000000 ms gives "100:00".
    return QStringLiteral("%1:%2")
        .arg(Ms / 60000u, 2, 10, QLatin1Char('0'))
        .arg((Ms / 1000u) % 60u, 2, 10, QLatin1Char('0'));
}

// Does nothing while a wait dialog exists. Otherwise it resets the close flag, the status text and
// the start tick, then hands the dialog callbacks for the elapsed time, the progress, the status
// and whether to close.
void TOrvexControllerVcl::ShowWaitDialog(const TNotifyEvent& OnCancel,
                                         const std::function<int()>& OnGetProgress) {
    if (DlgWait) {
        return;
    }
    FWaitDlgShouldClose = false;
    FWaitDlgStatus.clear();
    FWaitDlgStart = TickCount();
    TDlgWait::ShowWaitDialog(
        QString(), OnCancel, [this] { return WaitDialogElapsedText(TickCount() - FWaitDlgStart); },
        OnGetProgress, [this] { return GetWaitDialogStatus(); }, [this] { return FWaitDlgShouldClose; });
}

// Does nothing without a wait dialog, and an empty Status keeps the previous text. The local loop
// keeps the main thread answering during the pause.
void TOrvexControllerVcl::WaitDialogSleep(std::uint32_t Ms, const QString& Status) {
    if (!DlgWait) {
        return;
    }
    if (!Status.isEmpty()) {
        FWaitDlgStatus = Status;
    }
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(Ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns at once if closing was already asked; otherwise it spins a local loop that checks the
// flag every 10 ms.
void TOrvexControllerVcl::WaitForWaitDialogClose() {
    if (FWaitDlgShouldClose) {
        return;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (FWaitDlgShouldClose) {
            loop.quit();
        }
    });
    poll.start(10);
    loop.exec();
}
