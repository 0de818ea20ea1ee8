// labels: e2e
// The whole program offscreen, connected to the simulated controller:
// - a setup with calibration started from the "Start" tab (offset 1.2 ms, all cylinders) writes
//   the configuration and the Diagnostic section, then sends action 22 with 00 EA 01; the dialog
//   follows the controller's work type 4 through its states and steps with the exact texts and
//   percentages, shows the finished text when the work type returns to 0 with status 1, reads the
//   parameters back, and "Close and show Map" shows the map page;
// - a controller already in an auto-setup when the program connects is shown on the auto-setup page
//   and continued without any action sent; a second continue or a start meanwhile only beeps; a
//   work type the dialog does not follow (3, the injector test) changes only its status line; the
//   main window's add-marker short-cut (Space) reaches its action while the dialog is up;
// - Cancel answered Yes sends the stop, the switch to petrol (00) and the emulator mask FF, but a
//   stop the controller refuses keeps the dialog running and says so;
// - a start the controller refuses says so and runs nothing; a calibration alone (offset 1.4 ms:
//   01 10) cancelled with Yes sends the stop 21, the switch to petrol and the emulator mask; a
//   Cancel answered after the controller ended by itself sends nothing and the run ends as
//   finished; OFF-LINE closes a running dialog without a question, and OFF-LINE the start beeps;
// - the start's checks and the tabs: nothing to do beeps, Yes to the warnings question gives up,
//   an emulation type that adapts the petrol injectors asks first (Yes opens nothing), the hidden
//   "Direct" tab beeps, Ctrl+3 is "Start";
// - on a direct-injection controller the start wants the ignition sequence first, then the car
//   details (a warning, then their dialog), and the emulation 1 menu checks its caption while no
//   type is set and offers the ECW presets.

#include "AdvGlowButton.h"
#include "AdvSmoothTabPager.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.DlgAutoSetup.h"
#include "Win.DlgCarInfo.h"
#include "Win.FormMain.h"
#include "Win.PageAutoSetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <mutex>

namespace {

// Waits for the checks after connecting (ChecksDone) and the settings write they may queue; false,
// with Failure set, when they do not end.
bool ChecksSettled(TOrvexManager* Manager, const bool& ChecksDone, QString& Failure) {
    using namespace std::chrono_literals;
    if (!WaitFor([&] { return ChecksDone && !QApplication::activeModalWidget(); }, 20s) ||
        !WaitFor([&] { return !Manager->GetPendingSettingsWrite(); }, 5s)) {
        Failure = QStringLiteral("the checks after connecting did not end");
        return false;
    }
    return true;
}

using namespace std::chrono_literals;

constexpr std::uint8_t KAction = 4;
constexpr std::uint8_t KToPetrolImmediately = 14;
constexpr std::uint8_t KEmulators = 16;
constexpr std::uint8_t KStopSetup = 19;
constexpr std::uint8_t KStartCalibration = 20;
constexpr std::uint8_t KStopCalibration = 21;
constexpr std::uint8_t KStartSetupWithCalibration = 22;
constexpr std::uint8_t KConfigWrite = 16;
constexpr std::uint8_t KPanelWrite = 18;
constexpr std::uint8_t KBanksWrite = 20;
constexpr std::uint8_t KDiagnosticWrite = 49;
constexpr std::uint8_t KConfigRead = 15;
constexpr std::uint8_t KCalibrationRead = 21;
constexpr std::uint8_t KModelRead = 23;
// Standard readings: the work type after the system state.
constexpr std::size_t KWorkType = 49;
// Session: the two maxima.
constexpr std::size_t KSetupMaxStep = 12;
constexpr std::size_t KCalibrationMaxStep = 13;  // word
// The auto-setup readings.
constexpr std::size_t KCalState = 0;
constexpr std::size_t KCalStep = 2;  // word
constexpr std::size_t KSetupState = 4;
constexpr std::size_t KSetupStatus = 5;
constexpr std::size_t KSetupStep = 6;

const QString KCrLf = QStringLiteral("\r\n");

// The controller's procedure as the simulated main module reports it.
struct TProcedure {
    // The session the program reads on connecting: 4 setup steps and 6 calibration steps.
    explicit TProcedure(TSimTarvo& Tarvo) : tarvo(Tarvo) {
        TSimBytes session = tarvo.Bytes(QStringLiteral("TarvoSession"));
        session[KSetupMaxStep] = 4;
        session[KCalibrationMaxStep] = 0;
        session[KCalibrationMaxStep + 1] = 6;
        tarvo.SetBytes(QStringLiteral("TarvoSession"), session);
    }
    // The states first, the work type last: a reading of the new work type finds the new states.
    void Set(int WorkType, int SetupState, int SetupStep, int CalState, int CalStep, int SetupStatus = 0) {
        std::lock_guard lock(mutex);
        TSimBytes as = tarvo.Bytes(QStringLiteral("TarvoReadingsAsAcAv"));
        as[KCalState] = std::uint8_t(CalState);
        as[KCalStep] = 0;
        as[KCalStep + 1] = std::uint8_t(CalStep);
        as[KSetupState] = std::uint8_t(SetupState);
        as[KSetupStatus] = std::uint8_t(SetupStatus);
        as[KSetupStep] = std::uint8_t(SetupStep);
        tarvo.SetBytes(QStringLiteral("TarvoReadingsAsAcAv"), as);
        // While the controller runs its injector test (3) the program polls only the test readings,
        // which carry the work type first.
        TSimBytes eff = tarvo.Bytes(QStringLiteral("ReadingsGasInjEff"));
        eff[0] = std::uint8_t(WorkType);
        tarvo.SetBytes(QStringLiteral("ReadingsGasInjEff"), eff);
        TSimBytes std = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
        std[KWorkType] = std::uint8_t(WorkType);
        tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), std);
    }
    TSimTarvo& tarvo;
    std::mutex mutex;
};

using TSimRig = TSimControllerRig;

// The first index from From on of a request with Code (and, for actions, the action byte).
std::size_t Find(const std::vector<TSimRequest>& Requests, std::size_t From, std::uint8_t Code,
                 int Action = -1) {
    for (std::size_t i = From; i < Requests.size(); ++i) {
        const TSimBytes data = Requests[i].Data();
        if (Requests[i].Code() == Code && (Action < 0 || (!data.empty() && data[0] == Action))) {
            return i;
        }
    }
    return Requests.size();
}

// Yes or OK to what connecting asks; No to the question whether to give the start up for the
// program's warnings.
QTimer* AnswerStart(QObject* Owner, QStringList& Texts) {
    return AnswerPlatformDialogs(Owner, Texts, [](const QString& Text) {
        return Text.contains(QStringLiteral("Do you want to cancel the launch of Auto-Setup process?"))
                   ? QStringLiteral("No")
                   : QString();
    });
}

TEST(PageAutoSetupE2E, ASetupWithCalibrationRunsToItsEndAndShowsTheMap) {
    TOrvexApplication& app = TestApplication("WinPageAutoSetupE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;
    TProcedure procedure(rig.tarvo);
    // The start action puts the controller into its procedure before it answers.
    rig.sim.SetHandler(KAction, [&](const TSimRequest& Request) {
        const TSimBytes data = Request.Data();
        if (!data.empty() && data[0] == KStartSetupWithCalibration) {
            procedure.Set(4, 3, 2, 0, 0);
            return TSimReply::Action(KStartSetupWithCalibration, {0xA5});
        }
        return rig.tarvo.Serve(Request);
    });

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList texts;
    QObject holder;
    AnswerStart(&holder, texts);
    std::size_t before = 0;
    std::size_t atEnd = 0;
    QStringList infos;
    QStringList percents;
    QStringList statuses;
    bool closedWithMap = false;
    bool mapShown = false;

    // Inside the dialog: records what it shows and moves the controller on once each phase shows;
    // a run that stalls is closed, so the test ends.
    int phase = 1;
    QElapsedTimer running;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDlgAutoSetup*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        if (!running.isValid()) {
            running.start();
        } else if (running.elapsed() > 30000) {
            dialog->ActAutoSetupCloseExecute();
            return;
        }
        const auto note = [](QStringList& List, const QString& Text) {
            if (List.isEmpty() || List.back() != Text) {
                List << Text;
            }
        };
        note(infos, dialog->LblInfo->text());
        if (dialog->PnlPercent->isVisible()) {
            note(percents, dialog->LblPercent->text());
            // Once the controller ends, a poll may pair the old work type with the new states for
            // one refresh, as a real controller's two sections can: the status is taken until then.
            if (phase < 4) {
                note(statuses, dialog->LblStatus->text());
            }
        }
        // The percentage follows the readings at once, the texts on the next tick: a phase ends once
        // both show.
        const QString percent = dialog->PnlPercent->isVisible() ? dialog->LblPercent->text() : QString();
        const QString info = dialog->LblInfo->text();
        if (phase == 1 && percent == QLatin1String("20%") &&
            info.endsWith(QLatin1String("Checking RPM..."))) {
            procedure.Set(4, 6, 4, 9, 3);
            phase = 2;
        } else if (phase == 2 && percent == QLatin1String("70%") &&
                   info.endsWith(QLatin1String("Waiting for complete switch to gas..."))) {
            procedure.Set(4, 7, 4, 18, 6);
            phase = 3;
        } else if (phase == 3 && percent == QLatin1String("100%") &&
                   info.endsWith(QLatin1String("Calibration finished."))) {
            atEnd = rig.sim.Requests().size();
            procedure.Set(0, 8, 4, 18, 6, 1);
            phase = 4;
        } else if (phase == 4 && dialog->BtBCloseShowMap->isVisible()) {
            phase = 5;
            closedWithMap = true;
            QTest::mouseClick(dialog->BtBCloseShowMap, Qt::LeftButton);
        }
    });
    driver.start(10);

    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, rig.sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            failure = QStringLiteral("not connected to the simulated controller");
            return;
        }
        if (!ChecksSettled(manager, checksDone, failure)) {
            return;
        }
        OrvexControllerVcl->Action("ActAutoSetupStart")->trigger();
        TPageAutoSetup* page = ShownView<TPageAutoSetup>();
        if (!page) {
            failure = QStringLiteral("the start tab's action did not show the auto-setup page");
            return;
        }
        {
            auto* tarvo = manager->FindModule<TModuleTarvo>();
            TVariable::TSectionLock lock;
            tarvo->UIState()->FLocalInjectorOffset->SetDoubleValue(1.2);
        }
        if (!page->ChBAutoConfig->isChecked() || !page->ChBAutoCalibration->isChecked()) {
            failure = QStringLiteral("Auto-Config and Auto-Calibration are not both checked at first");
            return;
        }
        page->ChBAutoCalAllCylinders->click();
        if (!page->ChBAutoCalAllCylinders->isChecked()) {
            failure = QStringLiteral("\"Switch all cylinders at the same time\" could not be checked");
            return;
        }
        before = rig.sim.Requests().size();
        auto* start = form->findChild<TAdvGlowButton*>(QStringLiteral("BtBAutoStart"));
        if (!start) {
            failure = QStringLiteral("no start button in the main window");
            return;
        }
        QTimer::singleShot(0, start, [start] { QTest::mouseClick(start, Qt::LeftButton); });
        // The dialog runs modally inside this wait.
        if (!WaitFor([&] { return phase == 5 && !QApplication::activeModalWidget(); }, 60s)) {
            failure = QStringLiteral("the procedure did not end in phase %1").arg(phase);
            return;
        }
        mapShown = WaitFor([] { return ViewSwitcher->HasActiveView(QStringLiteral("PageMap")); }, 5s);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    driver.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The writes, then the start with the offset and the all-cylinders option.
    const std::vector<TSimRequest> requests = rig.sim.Requests();
    const std::size_t config = Find(requests, before, KConfigWrite);
    const std::size_t panel = Find(requests, before, KPanelWrite);
    const std::size_t banks = Find(requests, before, KBanksWrite);
    const std::size_t diagnostic = Find(requests, before, KDiagnosticWrite);
    const std::size_t started = Find(requests, before, KAction, KStartSetupWithCalibration);
    ASSERT_LT(started, requests.size());
    EXPECT_LT(config, panel);
    EXPECT_LT(panel, banks);
    EXPECT_LT(banks, diagnostic);
    EXPECT_LT(diagnostic, started);
    EXPECT_EQ(requests[started].Data(), TSimBytes({KStartSetupWithCalibration, 0x00, 0xEA, 0x01}));
    EXPECT_EQ(Find(requests, started + 1, KAction, KStartSetupWithCalibration), requests.size());

    // The first display may come before the step readings' first tick.
    if (!percents.isEmpty() && percents.front() == QLatin1String("0%")) {
        percents.pop_front();
    }
    EXPECT_EQ(percents, QStringList({"20%", "70%", "100%"}));
    EXPECT_EQ(statuses, QStringList({"Auto-Setup in progress", "Auto-Calibration in progress"}));
    const QStringList expectedInfos = {
        "Auto-Setup" + KCrLf + "Checking RPM...",
        "Auto-Setup" + KCrLf + "Preparing Auto-Calibration..." + KCrLf +
            "Waiting for complete switch to gas...",
        "Auto-Setup" + KCrLf + "(Auto-Calibration phase)" + KCrLf + "Calibration finished.",
        "Auto-Setup finished." + KCrLf + "Now drive in specific RPM range for collecting map points"};
    // Before the first reading the dialog prepares.
    ASSERT_FALSE(infos.isEmpty());
    EXPECT_EQ(infos.front(), "Preparing for Auto-Setup...");
    // In this order; a reading taken while the controller moves between steps may show a passing
    // text in between.
    qsizetype at = 0;
    for (const QString& expected : expectedInfos) {
        at = infos.indexOf(expected, at);
        EXPECT_GE(at, 0) << expected.toStdString()
                         << " not shown in order: " << infos.join(" | ").toStdString();
        if (at < 0) {
            break;
        }
    }
    EXPECT_EQ(infos.back(), expectedInfos.back());
    // The parameters are read back after the end.
    ASSERT_GT(atEnd, 0u);
    EXPECT_LT(Find(requests, atEnd, KConfigRead), requests.size());
    EXPECT_LT(Find(requests, atEnd, KCalibrationRead), requests.size());
    EXPECT_LT(Find(requests, atEnd, KModelRead), requests.size());
    EXPECT_TRUE(closedWithMap);
    EXPECT_TRUE(mapShown);
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST(PageAutoSetupE2E, ARunningSetupIsContinuedWithoutAnyActionAndASecondContinueBeeps) {
    TOrvexApplication& app = TestApplication("WinPageAutoSetupE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;
    TProcedure procedure(rig.tarvo);
    procedure.Set(2, 4, 1, 0, 0);  // auto-setup, waiting for idle

    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QStringList texts;
    QObject holder;
    AnswerStart(&holder, texts);
    std::size_t connectedAt = 0;
    QString infoWhileRunning;
    bool pageShown = false;
    bool secondBeeped = false;
    bool startBeeped = false;
    int markerRuns = 0;
    QString elapsedWhileRunning;
    QString infoAtEnd;
    QString statusWhileRunning;
    QString statusInTest, infoInTest;
    bool percentShownInTest = false;
    int phase = 1;
    QElapsedTimer running;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDlgAutoSetup*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        if (!running.isValid()) {
            running.start();
        } else if (running.elapsed() > 30000) {
            dialog->ActAutoSetupCloseExecute();
            return;
        }
        if (phase == 1 && dialog->PnlPercent->isVisible()) {
            phase = 2;
            infoWhileRunning = dialog->LblInfo->text();
            pageShown = ShownView<TPageAutoSetup>() != nullptr;
            startup->Beeper->Beeps.clear();
            ShownView<TPageAutoSetup>()->ActAutoContinue->trigger();
            secondBeeped =
                startup->Beeper->Beeps.contains(QStringLiteral("PageAutoSetup.ActAutoContinueExecute"));
            // A start while the dialog runs is refused the same way.
            startup->Beeper->Beeps.clear();
            ShownView<TPageAutoSetup>()->ActAutoStartExecute();
            startBeeped =
                startup->Beeper->Beeps == QStringList({QStringLiteral("PageAutoSetup.ActAutoStartExecute")});
            // The main window's short-cuts work in the dialog: Space is the controller's "Add
            // marker". The desktop gives the modal dialog the keyboard; offscreen the test does.
            dialog->activateWindow();
            if (WaitFor([&] { return dialog->isActiveWindow(); }, 5s)) {
                const QMetaObject::Connection counting = QObject::connect(
                    OrvexControllerVcl->Action("ActMarkingsAdd"), &QAction::triggered, [&] { ++markerRuns; });
                QTest::keyClick(dialog, Qt::Key_Space);
                QObject::disconnect(counting);
            }
            // A work type the dialog does not follow (the injector test).
            statusWhileRunning = dialog->LblStatus->text();
            procedure.Set(3, 4, 1, 0, 0);
        } else if (phase == 2 && dialog->LblStatus->text() != statusWhileRunning) {
            phase = 3;
            elapsedWhileRunning = dialog->LblElapsedTime->text();
            statusInTest = dialog->LblStatus->text();
            infoInTest = dialog->LblInfo->text();
            percentShownInTest = dialog->PnlPercent->isVisible();
            procedure.Set(0, 8, 1, 0, 0, 1);
        } else if (phase == 3 && dialog->BtnClose->isVisible() && dialog->Finished()) {
            phase = 4;
            infoAtEnd = dialog->LblInfo->text();
            QTest::mouseClick(dialog->BtnClose, Qt::LeftButton);
        }
    });
    driver.start(10);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        connectedAt = rig.sim.Requests().size();
        ConnectToPort(*startup, rig.sim.PortPath());
        if (!WaitFor([&] { return phase == 4 && !QApplication::activeModalWidget(); }, 40s)) {
            failure = QStringLiteral("the running setup was not continued to its end (phase %1)").arg(phase);
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    driver.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(infoWhileRunning, "Auto-Setup" + KCrLf + "Waiting for idle...");
    EXPECT_TRUE(secondBeeped);
    EXPECT_TRUE(startBeeped);
    EXPECT_EQ(markerRuns, 1);
    // The time counts from the moment of continuing.
    EXPECT_TRUE(elapsedWhileRunning.startsWith(QStringLiteral("Elapsed time: 00:")))
        << elapsedWhileRunning.toStdString();
    // Work type 3 changes the status line alone.
    EXPECT_EQ(statusWhileRunning, "Auto-Setup in progress");
    EXPECT_EQ(statusInTest, "Unrecognized work type (3)");
    EXPECT_EQ(infoInTest, "Auto-Setup" + KCrLf + "Waiting for idle...");
    EXPECT_TRUE(percentShownInTest);
    EXPECT_EQ(infoAtEnd,
              "Auto-Setup finished." + KCrLf + "Now drive in specific RPM range for collecting map points");
    // Nothing was started or stopped: no action 19 .. 22.
    const std::vector<TSimRequest> requests = rig.sim.Requests();
    for (std::uint8_t action : {19, 20, 21, 22}) {
        EXPECT_EQ(Find(requests, connectedAt, KAction, action), requests.size()) << int(action);
    }
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST(PageAutoSetupE2E, CancelStopsOnlyWhatTheControllerTook) {
    TOrvexApplication& app = TestApplication("WinPageAutoSetupE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;
    TProcedure procedure(rig.tarvo);
    std::atomic<bool> refuseStop{true};
    rig.sim.SetHandler(KAction, [&](const TSimRequest& Request) {
        const TSimBytes data = Request.Data();
        const std::uint8_t action = data.empty() ? 0 : data[0];
        if (action == KStartSetupWithCalibration) {
            procedure.Set(4, 3, 2, 0, 0);
            return TSimReply::Action(action, {0xA5});
        }
        if (action == KStopSetup) {
            if (refuseStop) {
                return TSimReply::ErrorFrame(1, 1);
            }
            procedure.Set(0, 9, 2, 0, 0);
            return TSimReply::Action(action, {0xA5});
        }
        if (action == KToPetrolImmediately || action == KEmulators) {
            return TSimReply::Action(action, {0xA5});
        }
        return rig.tarvo.Serve(Request);
    });

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList texts;
    QObject holder;
    AnswerStart(&holder, texts);
    std::size_t beforeCancel = 0;
    bool runningAfterRefusal = false;
    QString infoAfterCancel;
    bool redAfterCancel = false;
    int phase = 1;
    QElapsedTimer running;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDlgAutoSetup*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        if (!running.isValid()) {
            running.start();
        } else if (running.elapsed() > 30000) {
            dialog->ActAutoSetupCloseExecute();
            return;
        }
        if (phase == 1 && dialog->PnlPercent->isVisible() && dialog->BtnCancel->isVisible()) {
            phase = 2;
            beforeCancel = rig.sim.Requests().size();
            // The question is answered Yes, the refusal's message OK.
            QTimer::singleShot(0, dialog, [dialog] { QTest::mouseClick(dialog->BtnCancel, Qt::LeftButton); });
        } else if (phase == 2 && texts.join('\n').contains(QStringLiteral("Please try again."))) {
            phase = 3;
            runningAfterRefusal =
                dialog->InProgress() && !dialog->Cancelled() && dialog->BtnCancel->isVisible();
            refuseStop = false;
            QTimer::singleShot(0, dialog, [dialog] { QTest::mouseClick(dialog->BtnCancel, Qt::LeftButton); });
        } else if (phase == 3 && dialog->Cancelled() && dialog->BtnClose->isVisible()) {
            phase = 4;
            infoAfterCancel = dialog->LblInfo->text();
            redAfterCancel = dialog->InfoInRed();
            QTest::mouseClick(dialog->BtnClose, Qt::LeftButton);
        }
    });
    driver.start(10);

    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, rig.sim.PortPath());
        if (!ChecksSettled(manager, checksDone, failure)) {
            return;
        }
        OrvexControllerVcl->Action("ActAutoSetupStart")->trigger();
        auto* start = form->findChild<TAdvGlowButton*>(QStringLiteral("BtBAutoStart"));
        if (!start) {
            failure = QStringLiteral("no start button in the main window");
            return;
        }
        QTimer::singleShot(0, start, [start] { QTest::mouseClick(start, Qt::LeftButton); });
        if (!WaitFor([&] { return phase == 4 && !QApplication::activeModalWidget(); }, 60s)) {
            failure = QStringLiteral("the cancel did not end in phase %1").arg(phase);
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    driver.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(
        texts.join('\n').contains(QStringLiteral("Are you sure you want to cancel Auto-Setup procedure?")));
    EXPECT_TRUE(runningAfterRefusal);
    // The refused stop, then the accepted one with the switch to petrol and all emulators.
    std::vector<TSimBytes> sent;
    const std::vector<TSimRequest> requests = rig.sim.Requests();
    for (std::size_t i = beforeCancel; i < requests.size(); ++i) {
        const TSimBytes data = requests[i].Data();
        if (requests[i].Code() == KAction && !data.empty() &&
            (data[0] == KStopSetup || data[0] == KToPetrolImmediately || data[0] == KEmulators)) {
            sent.push_back(data);
        }
    }
    const std::vector<TSimBytes> expected = {
        {KStopSetup}, {KStopSetup}, {KToPetrolImmediately, 0x00}, {KEmulators, 0xFF}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(infoAfterCancel, "Auto-Setup cancelled.");
    EXPECT_TRUE(redAfterCancel);
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

// Four runs in one program: a calibration whose start the controller refuses, the same cancelled, a
// setup with calibration whose cancel comes after the controller ended it, and one closed by
// OFF-LINE.
TEST(PageAutoSetupE2E, CalibrationCancelAStopAfterTheEndAndOffLine) {
    TOrvexApplication& app = TestApplication("WinPageAutoSetupE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;
    TProcedure procedure(rig.tarvo);
    std::atomic<bool> refuseStart{true};
    rig.sim.SetHandler(KAction, [&](const TSimRequest& Request) {
        const TSimBytes data = Request.Data();
        const std::uint8_t action = data.empty() ? 0 : data[0];
        if (action == KStartCalibration && refuseStart.exchange(false)) {
            return TSimReply::ErrorFrame(1, 1);
        }
        if (action == KStartCalibration) {
            procedure.Set(1, 0, 0, 3, 2);  // checking the gas injectors' connection
        } else if (action == KStartSetupWithCalibration) {
            procedure.Set(4, 3, 2, 0, 0);
        } else if (action == KStopCalibration) {
            procedure.Set(0, 0, 0, 17, 2);
        } else if (action != KStopSetup && action != KToPetrolImmediately && action != KEmulators) {
            return rig.tarvo.Serve(Request);
        }
        return TSimReply::Action(action, {0xA5});
    });

    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList texts;
    QObject holder;
    // The second run's controller ends its procedure while the cancel question is up; the warnings
    // are ignored.
    AnswerPlatformDialogs(&holder, texts, [&](const QString& Text) {
        if (Text.contains(QStringLiteral("Are you sure you want to cancel Auto-Setup procedure?"))) {
            procedure.Set(0, 8, 4, 18, 6, 1);
        }
        return Text.contains(QStringLiteral("Do you want to cancel the launch of Auto-Setup process?"))
                   ? QStringLiteral("No")
                   : QString();
    });
    std::size_t firstStart = 0;
    std::size_t secondCancel = 0;
    bool idleAfterRefusal = false;
    QString refusalText;
    QString calibrationInfo;
    bool secondCancelled = true;
    QString secondInfo;
    QStringList questionsAfterOffline;
    QStringList offlineBeeps;
    bool dialogAfterOffline = false;
    QElapsedTimer offlineAt;
    int phase = 0;
    QElapsedTimer running;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDlgAutoSetup*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        if (phase == 0) {
            // The refused start: its message is answered, nothing runs, the user closes the window.
            if (texts.join('\n').contains(QStringLiteral("Auto-Setup has not been started"))) {
                phase = 1;
                refusalText = texts.back();
                idleAfterRefusal = !dialog->InProgress() && !dialog->PnlPercent->isVisible();
                dialog->close();
            }
            return;
        }
        if (phase == 6) {
            // The main tick closes it; one that stays is closed here so that the test ends.
            if (offlineAt.elapsed() > 3000) {
                dialogAfterOffline = true;
                dialog->ActAutoSetupCloseExecute();
            }
            return;
        }
        if (!running.isValid()) {
            running.start();
        } else if (running.elapsed() > 60000) {
            dialog->ActAutoSetupCloseExecute();
            return;
        }
        const bool busy = dialog->PnlPercent->isVisible() && dialog->BtnCancel->isVisible();
        if ((phase == 1 || phase == 3) && busy) {
            if (phase == 3) {
                secondCancel = rig.sim.Requests().size();
            }
            ++phase;
            QTimer::singleShot(0, dialog, [dialog] { QTest::mouseClick(dialog->BtnCancel, Qt::LeftButton); });
        } else if (phase == 2 && dialog->Cancelled() && dialog->BtnClose->isVisible()) {
            phase = 3;
            calibrationInfo = dialog->LblInfo->text();
            QTest::mouseClick(dialog->BtnClose, Qt::LeftButton);
        } else if (phase == 4 && dialog->Finished() && dialog->BtnClose->isVisible()) {
            phase = 5;
            secondCancelled = dialog->Cancelled();
            secondInfo = dialog->LblInfo->text();
            QTest::mouseClick(dialog->BtnClose, Qt::LeftButton);
        } else if (phase == 5 && busy) {
            // OFF-LINE closes it at the next tick, without the cancel question.
            phase = 6;
            texts.clear();
            offlineAt.start();
            OrvexControllerVcl->Action("ActGasEcuOffline")->trigger();
        }
    });
    driver.start(10);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, rig.sim.PortPath());
        if (!ChecksSettled(manager, checksDone, failure)) {
            return;
        }
        OrvexControllerVcl->Action("ActAutoSetupStart")->trigger();
        TPageAutoSetup* page = ShownView<TPageAutoSetup>();
        if (!page) {
            failure = QStringLiteral("the start tab's action did not show the auto-setup page");
            return;
        }
        {
            TVariable::TSectionLock lock;
            manager->FindModule<TModuleTarvo>()->UIState()->FLocalInjectorOffset->SetDoubleValue(1.4);
        }
        const auto run = [&](int Until, const char* What) {
            QTimer::singleShot(0, page, [page] { page->ActAutoStart->trigger(); });
            if (!WaitFor([&] { return phase >= Until && !QApplication::activeModalWidget(); }, 60s)) {
                failure = QStringLiteral("%1 did not end (phase %2)").arg(QLatin1String(What)).arg(phase);
                return false;
            }
            return true;
        };
        // Calibration alone, first refused by the controller.
        page->ChBAutoConfig->click();
        firstStart = rig.sim.Requests().size();
        texts.clear();
        if (!run(1, "the refused start") || !run(3, "the calibration")) {
            return;
        }
        page->ChBAutoConfig->click();
        if (!run(5, "the setup with calibration") || !run(6, "the run closed by OFF-LINE")) {
            return;
        }
        if (!WaitFor([&] { return manager->IsOffLineModeActive(); }, 5s)) {
            failure = QStringLiteral("the program did not go OFF-LINE");
            return;
        }
        questionsAfterOffline = texts;
        // OFF-LINE nothing may start.
        startup->Beeper->Beeps.clear();
        page->ActAutoStartExecute();
        offlineBeeps = startup->Beeper->Beeps;
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    driver.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    const std::vector<TSimRequest> requests = rig.sim.Requests();
    // The calibration: the offset 1.4 ms is a single, 1.39999998 x 195 truncates to 272 (01 10);
    // Yes to its cancel question stops it (21), switches to petrol (00) and sets all emulators.
    std::vector<TSimBytes> calibration;
    const std::size_t second = Find(requests, firstStart, KAction, KStartSetupWithCalibration);
    for (std::size_t i = firstStart; i < second; ++i) {
        const TSimBytes data = requests[i].Data();
        if (requests[i].Code() == KAction && !data.empty() &&
            (data[0] == KStartCalibration || data[0] == KStopCalibration || data[0] == KStopSetup ||
             data[0] == KToPetrolImmediately || data[0] == KEmulators)) {
            calibration.push_back(data);
        }
    }
    const std::vector<TSimBytes> expected = {{KStartCalibration, 0x01, 0x10, 0x00},
                                             {KStartCalibration, 0x01, 0x10, 0x00},
                                             {KStopCalibration},
                                             {KToPetrolImmediately, 0x00},
                                             {KEmulators, 0xFF}};
    EXPECT_EQ(calibration, expected);
    // A start the controller refused: said so, and nothing runs.
    EXPECT_EQ(refusalText, "Auto-Setup has not been started: The controller did not accept the start");
    EXPECT_TRUE(idleAfterRefusal);
    EXPECT_EQ(calibrationInfo, "Auto-Calibration cancelled.");
    // Yes to the second run's question found the controller back in normal work: nothing is sent and
    // the run ends as finished.
    ASSERT_GT(secondCancel, 0u);
    const std::size_t third = Find(requests, secondCancel, KAction, KStartSetupWithCalibration);
    for (std::uint8_t action : {KStopSetup, KStopCalibration, KToPetrolImmediately, KEmulators}) {
        EXPECT_GE(Find(requests, secondCancel, KAction, action), third) << int(action);
    }
    EXPECT_FALSE(secondCancelled);
    EXPECT_EQ(secondInfo,
              "Auto-Setup finished." + KCrLf + "Now drive in specific RPM range for collecting map points");
    EXPECT_FALSE(dialogAfterOffline);
    EXPECT_TRUE(questionsAfterOffline.isEmpty()) << questionsAfterOffline.join('\n').toStdString();
    EXPECT_EQ(offlineBeeps, QStringList({"PageAutoSetup.ActAutoStartExecute"}))
        << offlineBeeps.join(',').toStdString();
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST(PageAutoSetupE2E, TheStartsChecksAndTheTabs) {
    TOrvexApplication& app = TestApplication("WinPageAutoSetupE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimRig rig;

    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList texts;
    QObject holder;
    // The warnings are ignored (No) unless the test gives up for them; the adaptation question's Yes
    // gives the start up.
    bool giveUpForWarnings = false;
    AnswerPlatformDialogs(&holder, texts, [&giveUpForWarnings](const QString& Text) {
        return Text.contains(QStringLiteral("IGNORING WARNINGS")) && !giveUpForWarnings ? QStringLiteral("No")
                                                                                        : QString();
    });
    QStringList warningsYes;
    QStringList noBoxBeeps;
    bool startDisabled = false;
    QStringList directBeeps;
    int tabAfterDirect = -1;
    int tabAfterCtrl3 = -1;
    QString startHint;
    bool adaptationAsked = false;
    bool dialogOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TDlgAutoSetup*>(QApplication::activeModalWidget())) {
            dialogOpened = true;
            dialog->ActAutoSetupCloseExecute();
        }
    });
    watch.start(10);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, rig.sim.PortPath());
        if (!ChecksSettled(manager, checksDone, failure)) {
            return;
        }
        OrvexControllerVcl->Action("ActAutoSetupParams2")->trigger();
        TPageAutoSetup* page = ShownView<TPageAutoSetup>();
        if (!page) {
            failure = QStringLiteral("the tab action did not show the auto-setup page");
            return;
        }
        // The tab messages arrive with the message queue's next tick.
        if (!WaitFor([&] { return page->AdvSmPgAutoSetup->ActivePageIndex() == 1; }, 5s)) {
            failure = QStringLiteral("\"Parameters 2\" was not selected by its action");
            return;
        }
        // A multi-point controller: "Direct" is hidden, so "Start" is the third tab.
        startHint = page->AdvSmPgAutoSetup->Tab(3).Hint;
        startup->Beeper->Beeps.clear();
        OrvexControllerVcl->Action("ActAutoSetupDirect")->trigger();
        WaitFor([&] { return startup->Beeper->Beeps.contains(QStringLiteral("OnChangeTab")); }, 5s);
        directBeeps = startup->Beeper->Beeps;
        tabAfterDirect = page->AdvSmPgAutoSetup->ActivePageIndex();
        QTest::keyClick(form, Qt::Key_3, Qt::ControlModifier);
        WaitFor([&] { return page->AdvSmPgAutoSetup->ActivePageIndex() == 3; }, 2s);
        tabAfterCtrl3 = page->AdvSmPgAutoSetup->ActivePageIndex();

        // Nothing to do.
        page->ChBAutoConfig->click();
        page->ChBAutoCalibration->click();
        startup->Beeper->Beeps.clear();
        page->ActAutoStartExecute();
        noBoxBeeps = startup->Beeper->Beeps;
        startDisabled = !page->ActAutoStart->isEnabled();
        page->ChBAutoConfig->click();

        // The program's warnings: Yes gives the start up before anything else is asked.
        giveUpForWarnings = true;
        texts.clear();
        page->ActAutoStartExecute();
        warningsYes = texts;
        giveUpForWarnings = false;

        // An emulation type that adapts its petrol injectors, also without direct injection.
        {
            TVariable::TSectionLock lock;
            manager->FindModule<TModuleDI>()->UIState()->FDIEngineType->SetIntValue(47);
        }
        texts.clear();
        page->ActAutoStartExecute();
        adaptationAsked = texts.join('\n').contains(QStringLiteral(
            "Possible petrol injectors adaptation (different raw injection times on each cylinder)."));
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    watch.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(startHint, "Start (Ctrl+3)");
    EXPECT_TRUE(directBeeps.contains(QStringLiteral("OnChangeTab"))) << directBeeps.join(',').toStdString();
    EXPECT_EQ(tabAfterDirect, 1);
    EXPECT_EQ(tabAfterCtrl3, 3);
    EXPECT_EQ(noBoxBeeps, QStringList({"PageAutoSetup.ActAutoStartExecute"}))
        << noBoxBeeps.join(',').toStdString();
    EXPECT_TRUE(startDisabled);
    EXPECT_EQ(
        warningsYes,
        QStringList({"Before the start of the Auto-Setup process it is recommended to review and remove all "
                     "warnings generated by this program." +
                     KCrLf + KCrLf +
                     "!!! IGNORING WARNINGS MAY BE THE SOURCE OF PROBLEMS WHILE WORKING ON GAS !!!" + KCrLf +
                     KCrLf + "Do you want to cancel the launch of Auto-Setup process?"}));
    EXPECT_TRUE(adaptationAsked);
    EXPECT_FALSE(dialogOpened);
    const std::vector<TSimRequest> requests = rig.sim.Requests();
    for (std::uint8_t action : {18, 20, 22}) {
        EXPECT_EQ(Find(requests, 0, KAction, action), requests.size()) << int(action);
    }
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST(PageAutoSetupE2E, ADirectInjectionControllerNeedsItsIgnitionSequenceFirst) {
    TOrvexApplication& app = TestApplication("WinPageAutoSetupE2ETest");
    TSimRig rig(true);
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList texts;
    QObject holder;
    AnswerPlatformDialogs(&holder, texts);
    QStringList afterStart;
    bool dialogOpened = false;
    QStringList checkedAtUnknown;
    bool captionEnabled = true;
    int typeAfterPreset = -1;
    int presetAfter = -1;
    QList<int> checkedAfterPreset;
    QStringList afterSequence;
    bool carInfoOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TDlgAutoSetup*>(QApplication::activeModalWidget())) {
            dialogOpened = true;
            dialog->ActAutoSetupCloseExecute();
        }
        if (auto* details = qobject_cast<TDlgCarInfo*>(QApplication::activeModalWidget())) {
            carInfoOpened = true;
            details->BtBOk->click();
        }
    });
    watch.start(10);
    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, rig.sim.PortPath());
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s)) {
            failure = QStringLiteral("the checks after connecting did not end");
            return;
        }
        OrvexControllerVcl->Action("ActAutoSetupStart")->trigger();
        TPageAutoSetup* page = ShownView<TPageAutoSetup>();
        if (!page || manager->FindModule<TModuleTarvo>()->IsIgnitionSeqDetected()) {
            failure = QStringLiteral("no auto-setup page, or an ignition sequence already detected");
            return;
        }
        texts.clear();
        page->ActAutoStartExecute();
        afterStart = texts;

        // With the sequence detected, the car details of this new installation are missing: the
        // warning, then the details dialog.
        TModuleTarvo* tarvo = manager->FindModule<TModuleTarvo>();
        {
            TVariable::TSectionLock lock;
            TUIStateTarvo* t = tarvo->UIState();
            t->FConfigCylindersCount->SetIntValue(4);
            for (int j = 0; j < 4; ++j) {
                t->FConfigIgnitionSequence[std::size_t(j)]->SetIntValue(j);
            }
        }
        if (!tarvo->IsIgnitionSeqDetected()) {
            failure = QStringLiteral("the ignition sequence could not be set");
            return;
        }
        {
            // The program's checks of the sequence itself are another test's.
            TVariable::TSectionLock lock;
            auto* di = manager->FindModule<TModuleDI>()->UIState();
            di->FDILocalUnsupportedInjSeq->SetEnabled(false);
            di->FDILocalIgnitionSeqError->SetEnabled(false);
        }
        texts.clear();
        page->ActAutoStartExecute();
        afterSequence = texts;

        // The emulation 1 menu: with no type yet its caption and separator are the checked items; an
        // ECW preset chosen from its sub-menu selects ECW and then the preset.
        TUIStateEmul* emul = manager->FindModule<TModuleEmul>()->UIState();
        {
            TVariable::TSectionLock lock;
            emul->FEmulationTypes[eot1]->SetIntValue(EMU_Out1_UNKNOWN);
        }
        auto* button = page->PnlPage()->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBInOutEmulation1"));
        QMenu* menu = OpenedMenu(button);
        if (!menu || menu->actions().size() < 3) {
            failure = QStringLiteral("the emulation 1 menu is empty");
            return;
        }
        for (QAction* item : menu->actions()) {
            if (item->isChecked()) {
                checkedAtUnknown << (item->isSeparator() ? QStringLiteral("-") : item->text());
            }
        }
        captionEnabled = menu->actions().first()->isEnabled();
        QAction* preset = nullptr;
        for (QAction* item : menu->actions()) {
            if (item->menu() && item->property("Tag").toInt() == EMU_Out1_ECW) {
                for (QAction* sub : item->menu()->findChildren<QAction*>()) {
                    if (sub->property("Tag").toInt() == ECW_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl) {
                        preset = sub;
                    }
                }
            }
        }
        if (!preset) {
            failure = QStringLiteral("the emulation 1 menu has no ECW preset");
            return;
        }
        preset->trigger();
        {
            TVariable::TSectionLock lock;
            typeAfterPreset = emul->FEmulationTypes[eot1]->IntValue();
            presetAfter = emul->FEmulEcwType->IntValue();
        }
        for (QAction* item : OpenedMenu(button)->actions()) {
            if (item->isChecked()) {
                checkedAfterPreset << item->property("Tag").toInt();
            }
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    watch.stop();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(afterStart,
              QStringList({"It is required to detect ignition sequence before starting Auto-Setup." + KCrLf +
                           KCrLf + "Please detect ignition sequence first and try again."}));
    EXPECT_EQ(afterSequence, QStringList({"Please fill out the car info before starting Auto-Setup"}));
    EXPECT_TRUE(carInfoOpened);
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(checkedAtUnknown, QStringList({"Emulation 1:", "-"}));
    EXPECT_FALSE(captionEnabled);
    EXPECT_EQ(typeAfterPreset, EMU_Out1_ECW);
    EXPECT_EQ(presetAfter, ECW_VW_POLO_10TSI_70kW_95KM_DKLA_2018_3cyl);
    EXPECT_EQ(checkedAfterPreset, QList<int>({EMU_Out1_ECW}));
}

}  // namespace
