// labels: e2e
// The whole program offscreen: the status page's action brings the status page back without a beep; a
// page change the controller refuses leaves the shown page with the warning beep; the Bluetooth
// action opens the Bluetooth dialog modally and leaves nothing behind once it is closed; the
// full-screen action switches the main window's full screen on and off again.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Platform.Qt.h"
#include "RActions.h"
#include "TestApplication.h"
#include "Win.DlgBluetoothAdd.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

namespace {

class TBeepPlatform : public TPlatformQt {
public:
    void WarningBeep(const QString& Caller, bool DebugComm) override {
        Beeps << Caller;
        TPlatformQt::WarningBeep(Caller, DebugComm);
    }
    QStringList Beeps;
};

// The controller, asked before every page change, refuses while RefuseViewChange is set.
class TRefusingController : public TOrvexControllerVcl {
public:
    using TOrvexControllerVcl::TOrvexControllerVcl;
    bool CanChangeView() override { return !RefuseViewChange; }
    bool RefuseViewChange = false;
};

class TBeepStartup : public TStartup {
public:
    TBeepPlatform* Beeper = nullptr;
    TRefusingController* Refusing = nullptr;

protected:
    void CreatePlatform() override {
        Beeper = new TBeepPlatform;
        FPlatform = Own(Beeper, "TPlatformQt");
    }
    void CreateController() override {
        Refusing = new TRefusingController(FManager, FLogic, FBinder, nullptr, FConfig, FMessageQueue);
        FController = Own(Refusing, "TOrvexControllerVcl");
    }
};

TEST(ViewActionsE2E, PagesBeepTheBluetoothDialogOpensAndFullScreenToggles) {
    TOrvexApplication& app = TestApplication("WinViewActionsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    auto* startup = new TBeepStartup;
    QStringList statusBeeps;
    bool statusShown = false;
    QStringList refusedBeeps;
    bool refusedStayed = false;
    bool bluetoothShown = false;
    bool bluetoothModal = false;
    bool referenceEmptyAfter = false;
    bool fullScreenOn = false;
    bool fullScreenOffAgain = false;
    TFormMainOrvex* form = nullptr;
    bool scenarioDone = false;

    // Closes the Bluetooth dialog once seen and answers what the program asks on the way.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            // Closed once the scenario ran and nothing asks any more (a connection may refuse it).
            if (scenarioDone && form && form->isVisible()) {
                form->close();
            }
            return;
        }
        if (auto* bluetooth = qobject_cast<TDlgBluetoothAdd*>(box)) {
            bluetoothShown = true;
            bluetoothModal = bluetooth->isModal() || bluetooth->windowModality() != Qt::NonModal;
            bluetooth->done(QDialog::Rejected);
            return;
        }
        // Yes or OK to the start-up's questions; Cancel to the failed connection's Retry.
        for (const char* name : {"Yes", "OK", "Cancel"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // OFF-LINE: no connection to whatever port the test INI names, which could keep a write
        // pending and the window from closing.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        {
            TOrvexControllerVcl* controller = OrvexControllerVcl;
            QObject* actions = controller->ActionManagerMain();
            const auto act = [&](const char* Name) {
                return actions->findChild<TAction*>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
            };
            act("ActConfigBasic")->Execute();
            startup->Beeper->Beeps.clear();
            act("ActStatus")->Execute();
            statusBeeps = startup->Beeper->Beeps;
            statusShown = ViewSwitcher->HasActiveView(QStringLiteral("PageStatus")) &&
                          !ViewSwitcher->HasActiveView(QStringLiteral("PageConfigBasic"));

            startup->Refusing->RefuseViewChange = true;
            startup->Beeper->Beeps.clear();
            act("ActConfigBasic")->Execute();
            refusedBeeps = startup->Beeper->Beeps;
            refusedStayed = ViewSwitcher->HasActiveView(QStringLiteral("PageStatus")) &&
                            !ViewSwitcher->HasActiveView(QStringLiteral("PageConfigBasic"));
            startup->Refusing->RefuseViewChange = false;

            act("ActAddBluetoothDevice")->Execute();  // returns when the dialog has closed
            referenceEmptyAfter =
                controller->FDlgBluetoothAdd == nullptr && controller->FActiveDialogs.empty();

            act("ActFullScreen")->Execute();
            fullScreenOn = form->IsFullScreenActive();
            act("ActFullScreen")->Execute();
            fullScreenOffAgain = !form->IsFullScreenActive();

            Config->Preferences()->StoreConfirmApplicationClose(false);
            scenarioDone = true;
        }
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
    EXPECT_TRUE(statusBeeps.isEmpty()) << statusBeeps.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(statusShown);
    EXPECT_TRUE(refusedStayed);
    EXPECT_EQ(refusedBeeps.value(0), QStringLiteral("CanChangeView")) << refusedBeeps.join(',').toStdString();
    EXPECT_TRUE(bluetoothShown);
    EXPECT_TRUE(bluetoothModal);
    EXPECT_TRUE(referenceEmptyAfter);
    EXPECT_TRUE(fullScreenOn);
    EXPECT_TRUE(fullScreenOffAgain);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
