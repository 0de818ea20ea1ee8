// labels: e2e
// The whole program, offscreen, against the simulated controller of application type 1 (fast rate
// 115200): the fast-link menu's 115200 asks the controller for that rate, the port reopens at 115200
// and the toggle offers the standard rate; the menu's 38400 brings that back (the toggle itself is
// hidden in the running program). Yes to the
// communication-errors question shows the firmware-update page and sends the go-to-boot action; the
// program goes over to the boot loader when one answers, and OFF-LINE when none does, then connects
// again by itself. From the boot loader "Reset device" starts the application and connects again.

#include "AdvMenus.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "SimBoot.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KActionCode = 4;
constexpr std::uint8_t KChangeBaudRate = 3;  // the main module's "change baud rate" action
constexpr std::uint8_t KGoToBoot = 2;        // the application's "go to the boot loader" action
constexpr std::uint8_t KBaudRate38400 = 3;   // rate ordinals from 1: 9600, 19200, 38400, 57600, 115200
constexpr std::uint8_t KBaudRate115200 = 5;
constexpr std::uint8_t KReadingsStd = 9;  // the standard readings, read on every polling loop
constexpr std::uint8_t KBootReset = 2;    // the boot loader's "reset into the application" action

// Counts the showings of the connection dialog, one per port search.
class TSearchCounter : public QObject {
public:
    int Searches = 0;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show && Watched->inherits("TDlgConnection")) {
            ++Searches;
        }
        return false;
    }
};

// A controller with every module the program polls, of application type 1, with a boot loader
// behind the application when asked for.
struct TBench {
    explicit TBench(bool BootLoader = false) {
        identity.Record.ApplicationType = 1;
        sim.SetIdentity(identity);
        if (BootLoader) {
            boot = std::make_unique<TSimBoot>(sim, identity);
            boot->SetApplication([this](const TSimRequest& Request) { return tarvo.Serve(Request); });
        }
    }
    // The action requests (code 4) whose action byte is Action, by their data.
    std::vector<TSimBytes> Actions(std::uint8_t Action) const {
        std::vector<TSimBytes> found;
        for (const TSimRequest& request : sim.Requests()) {
            if (request.Code() == KActionCode && !request.Data().empty() && request.Data()[0] == Action) {
                found.push_back(request.Data());
            }
        }
        return found;
    }
    TSimulatedController sim;
    TSimIdentity identity;
    TSimTarvo tarvo{sim, identity.Record.AppMainModuleVersion};
    TSimDi di{sim, identity.Record.AppExt1ModuleVersion};
    TSimObd obd{sim, identity.Record.AppExt2ModuleVersion};
    TSimEmul emul{sim, identity.Record.AppExt3ModuleVersion};
    std::unique_ptr<TSimBoot> boot;
};

speed_t LineSpeed(const TSimulatedController& Sim) {
    termios t{};
    return tcgetattr(Sim.SlaveFd(), &t) == 0 ? cfgetospeed(&t) : B0;
}

// Connects through the port and waits until the checks after connecting have asked their questions
// (the simulated sections start all zero, so they offer repairs); Failure tells what went wrong.
bool ConnectAndSettle(TStartup& Startup, const QString& Port, const bool& ChecksDone, QString& Failure) {
    ConnectToPort(Startup, Port);
    if (!Startup.Manager()->IsApplicationModeActive()) {
        Failure = QStringLiteral("not connected");
        return false;
    }
    if (!WaitFor([&] { return ChecksDone && !QApplication::activeModalWidget(); }, 120s)) {
        Failure = QStringLiteral("the checks after connecting did not end");
        return false;
    }
    return true;
}

TEST(DeviceLinkE2E, TheFastLinkReopensThePortAt115200AndTheMenusStandardRateBringsItBack) {
    TOrvexApplication& app = TestApplication("WinDeviceLinkE2ETest");
    TBench bench;
    bench.tarvo.AnswerActions({KChangeBaudRate});
    QStringList texts;
    QObject answers;
    AnswerPlatformDialogs(&answers, texts);
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    QString failure;
    speed_t fastSpeed = B0;
    speed_t standardSpeed = B0;
    QString fastCaption, standardCaption;
    std::vector<TSimBytes> rateRequests;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        if (!ConnectAndSettle(*startup, bench.sim.PortPath(), checksDone, failure)) {
            return;
        }
        // The fast-link button's menu: 115200 switches at once.
        TAdvPopupMenu* rates = OrvexMenus->Menu(QStringLiteral("PopMnTestFastCommunication"));
        auto* item =
            rates ? rates->findChild<QAction*>(QStringLiteral("MnITestFastCommunication115200")) : nullptr;
        if (!item) {
            failure = QStringLiteral("no 115200 item in the fast-link menu");
            return;
        }
        auto* standard = rates->findChild<QAction*>(QStringLiteral("MnITestFastCommunication38400"));
        if (!standard) {
            failure = QStringLiteral("no 38400 item in the fast-link menu");
            return;
        }
        TAction* toggle = OrvexControllerVcl->Action("ActDeviceFastCommunication");
        // The menu's 115200 switches at once.
        item->trigger();
        WaitFor([&] { return LineSpeed(bench.sim) == B115200; }, 30s);
        fastSpeed = LineSpeed(bench.sim);
        // The caption follows at the next controller update.
        WaitFor([&] { return toggle->Caption().contains(QLatin1String("STANDARD")); }, 30s);
        fastCaption = toggle->Caption();

        // Back to the standard rate by the same menu.
        standard->trigger();
        WaitFor([&] { return LineSpeed(bench.sim) == B38400; }, 30s);
        standardSpeed = LineSpeed(bench.sim);
        WaitFor([&] { return toggle->Caption().contains(QLatin1String("FAST")); }, 30s);
        standardCaption = toggle->Caption();
        rateRequests = bench.Actions(KChangeBaudRate);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(rateRequests, (std::vector<TSimBytes>{{KChangeBaudRate, KBaudRate115200},
                                                    {KChangeBaudRate, KBaudRate38400}}));
    EXPECT_EQ(fastSpeed, speed_t(B115200));
    EXPECT_EQ(fastCaption, QStringLiteral("->STANDARD"));
    EXPECT_EQ(standardSpeed, speed_t(B38400));
    EXPECT_EQ(standardCaption, QStringLiteral("->FAST"));
    EXPECT_TRUE(texts.filter(QStringLiteral("Communication error")).isEmpty())
        << texts.join(QStringLiteral("\n---\n")).toStdString();
}

// Yes to the communication-errors question, with and without a boot loader behind the application.
class CommunicationErrorsYesE2E : public testing::TestWithParam<bool> {};

TEST_P(CommunicationErrorsYesE2E, ShowsTheUpdatePageAndAsksForTheBootLoader) {
    const bool bootLoader = GetParam();
    TOrvexApplication& app = TestApplication("WinDeviceLinkE2ETest");
    TBench bench(bootLoader);
    QStringList texts;
    QObject answers;
    AnswerPlatformDialogs(&answers, texts);
    // The port search of the reconnection after a failed go-to-boot finds the simulated controller.
    auto* startup = new TSimPortStartup;
    startup->Port = bench.sim.PortPath();
    TFormMainOrvex* form = nullptr;
    bool checksDone = false;
    QString failure;
    bool errorSent = false;
    bool updatePageShown = false;
    bool bootLoaderMode = false;
    bool wentOffLine = false;
    bool reconnected = false;
    bool resetReconnected = false;
    bool bootLoaderRunning = false;
    std::vector<TSimBytes> goToBoot;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        if (!ConnectAndSettle(*startup, bench.sim.PortPath(), checksDone, failure)) {
            return;
        }
        TAction* offLine = OrvexControllerVcl->Action("ActGasEcuOffline");
        QObject::connect(offLine, &QAction::toggled, form,
                         [&](bool Checked) { wentOffLine = wentOffLine || (Checked && errorSent); });
        // The controller answers readings requests cut short: a session error.
        errorSent = true;
        checksDone = false;
        // Three times: a read the program repeats fails again.
        for (int i = 0; i < 3; ++i) {
            bench.sim.Queue(KReadingsStd, TSimReply::Answer({1, 2, 3}));
        }
        if (!WaitFor([&] { return !texts.filter(QStringLiteral("Communication error(s)")).isEmpty(); },
                     60s)) {
            failure = QStringLiteral("the communication-errors question was not asked");
            return;
        }
        WaitFor(
            [&] {
                updatePageShown =
                    updatePageShown || ViewSwitcher->HasActiveView(QStringLiteral("PageUpdate"));
                bootLoaderMode = bootLoaderMode || startup->Manager()->IsBootloaderModeActive();
                return updatePageShown && (bootLoader ? bootLoaderMode : wentOffLine);
            },
            60s);
        goToBoot = bench.Actions(KGoToBoot);
        bootLoaderRunning = bench.boot && bench.boot->BootLoaderRunning();
        if (bootLoader && bootLoaderMode) {
            // Reset device (Alt+R): the application starts and the program connects again by
            // itself, though the reset went well.
            TSearchCounter searches;
            qApp->installEventFilter(&searches);
            auto unfilter = qScopeGuard([&] { qApp->removeEventFilter(&searches); });
            TAction* reset = OrvexControllerVcl->Action("ActResetDevice");
            // Offered once the change to the boot loader has ended.
            WaitFor([&] { return reset->isEnabled() && !QApplication::activeModalWidget(); }, 30s);
            checksDone = false;
            reset->trigger();
            resetReconnected = WaitFor(
                [&] {
                    return searches.Searches > 0 && checksDone &&
                           startup->Manager()->IsApplicationModeActive() &&
                           !QApplication::activeModalWidget();
                },
                90s);
        }
        if (!bootLoader && wentOffLine) {
            // The program connects again by itself; the window closes once that has settled.
            reconnected = WaitFor(
                [&] {
                    return checksDone && startup->Manager()->IsApplicationModeActive() &&
                           !QApplication::activeModalWidget();
                },
                90s);
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(updatePageShown);
    // An unanswered action may be sent again; it is the go-to-boot action either way.
    EXPECT_FALSE(goToBoot.empty()) << "no go-to-boot action reached the controller";
    const QStringList noAnswer = texts.filter(QStringLiteral("Bootloader does not respond."));
    if (bootLoader) {
        EXPECT_TRUE(bootLoaderMode);
        EXPECT_TRUE(bootLoaderRunning);
        EXPECT_FALSE(wentOffLine);
        EXPECT_TRUE(noAnswer.isEmpty()) << noAnswer.join(QLatin1Char('\n')).toStdString();
        const std::vector<std::uint8_t> bootActions = bench.boot->BootActions();
        EXPECT_NE(std::find(bootActions.begin(), bootActions.end(), KBootReset), bootActions.end())
            << "no reset reached the boot loader";
        EXPECT_FALSE(bench.boot->BootLoaderRunning());
        EXPECT_TRUE(resetReconnected) << "no connection after the reset";
    } else {
        EXPECT_FALSE(bootLoaderMode);
        EXPECT_TRUE(wentOffLine) << "the program stayed on-line with no boot loader answering";
        EXPECT_TRUE(reconnected) << "the program did not connect again by itself";
        ASSERT_EQ(noAnswer.size(), 1) << texts.join(QStringLiteral("\n---\n")).toStdString();
        EXPECT_TRUE(
            noAnswer[0].endsWith(QLatin1String("Program will automatically connect to device again")));
    }
}

INSTANTIATE_TEST_SUITE_P(BootLoader, CommunicationErrorsYesE2E, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) {
                             return Info.param ? std::string("Answers") : std::string("Silent");
                         });

}  // namespace
