// labels: e2e
// The whole program offscreen, connected to a simulated controller that runs the gas-injector
// efficiency test by itself: "Injectors test" shows the page, "Check all" and "Start" send the
// immediate switch to petrol and the test start with the mask of cylinders 1-4, the controller's
// progress and counts 100, 110, 90, 100 end the test with "Gas injectors require corrections",
// and "Copy corrections to device" writes the injector corrections once. Then on the other-tests
// page a channel indicator sends one emulator-mask action and the emergency-start limit steps up
// from 253 to 254 in the controller. A start with no injector chosen only tells so; a test whose
// manifold pressure moves away from the start's is stopped by the page at once, without the
// cancel question. A test the controller already runs when the program connects is shown on the
// page and followed in the wait dialog without a start. On a locked controller the limit's arrow
// only beeps and nothing is written.

#include "AdvSmoothStatusIndicator.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "UpDown.h"
#include "WaitFor.h"
#include "Win.DlgWait.h"
#include "Win.FormMain.h"
#include "Win.PageDiagnosticInjsTest.h"
#include "Win.PageDiagnosticOtherTests.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// Offsets in the simulated payloads.
constexpr std::size_t KStdTred = 28;       // standard readings: vaporizer temperature, big-endian, 0.01 C
constexpr std::size_t KStdWorkType = 49;   // standard readings: work type (3: injector test)
constexpr std::size_t KStdLockFlags = 85;  // standard readings: system state flags 3, bit 0 the lock
constexpr std::size_t KEffPcol = 4;        // test readings: manifold pressure, big-endian, 0.01 bar
constexpr std::size_t KEffTred = 8;        // test readings: the same temperature
constexpr std::size_t KEffSelected = 12;   // test readings: selected injectors mask
constexpr std::size_t KEffFinished = 13;
constexpr std::size_t KEffProgress = 14;
constexpr std::size_t KEffCounts = 15;  // eight big-endian words

// The controller's side of the test: the start (action 23) makes it run; every reading of the
// test moves its progress on; after a few it ends with the counts.
class TSimInjectorTest {
public:
    // FinishAfter: test readings until the test ends with the counts (0: it runs until stopped);
    // PcolRaw: the manifold pressure (0.01 bar) the test readings report from the third reading on
    // (0 at the start).
    TSimInjectorTest(TSimulatedController& Sim, TSimTarvo& Tarvo, int FinishAfter = 6, int PcolRaw = 0)
        : FTarvo(Tarvo), FFinishAfter(FinishAfter), FPcolRaw(PcolRaw) {
        SetTemperature(QStringLiteral("TarvoReadingsStd"), KStdTred);
        SetTemperature(QStringLiteral("ReadingsGasInjEff"), KEffTred);
        Sim.SetHandler(4, [this](const TSimRequest& Request) {
            const TSimBytes data = Request.Data();
            if (!data.empty()) {
                std::lock_guard lock(FMutex);
                FActions.push_back(data);
                if (data[0] == 23 && data.size() >= 2) {
                    FReads = 0;
                    FMask = data[1];
                    Run(true);
                } else if (data[0] == 24) {
                    Run(false, false);
                }
            }
            return FTarvo.Serve(Request);
        });
        Sim.SetHandler(14, [this](const TSimRequest& Request) {
            {
                std::lock_guard lock(FMutex);
                if (FRunning) {
                    ++FReads;
                    if (FFinishAfter > 0 && FReads >= FFinishAfter) {
                        Run(false);
                    } else if (FPcolRaw != 0 && FReads == 3) {
                        // The load changes once the test is under way.
                        TSimBytes eff = FTarvo.Bytes(QStringLiteral("ReadingsGasInjEff"));
                        eff[KEffPcol] = static_cast<std::uint8_t>(FPcolRaw >> 8);
                        eff[KEffPcol + 1] = static_cast<std::uint8_t>(FPcolRaw & 0xFF);
                        FTarvo.SetBytes(QStringLiteral("ReadingsGasInjEff"), eff);
                    }
                }
            }
            return FTarvo.Serve(Request);
        });
    }
    std::vector<TSimBytes> Actions() const {
        std::lock_guard lock(FMutex);
        return FActions;
    }
    // The controller already runs a test of Mask when the program connects.
    void RunningBefore(std::uint8_t Mask) {
        std::lock_guard lock(FMutex);
        FMask = Mask;
        Run(true);
    }

private:
    void SetTemperature(const QString& Section, std::size_t At) {
        TSimBytes bytes = FTarvo.Bytes(Section);
        bytes[At] = 6000 >> 8;  // 60 C: warm enough for the test
        bytes[At + 1] = 6000 & 0xFF;
        FTarvo.SetBytes(Section, bytes);
    }
    // Under FMutex.
    void Run(bool Running, bool Finished = true) {
        FRunning = Running;
        TSimBytes std = FTarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
        std[KStdWorkType] = Running ? 3 : 0;
        FTarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), std);
        TSimBytes eff = FTarvo.Bytes(QStringLiteral("ReadingsGasInjEff"));
        eff[0] = Running ? 3 : 0;
        eff[KEffSelected] = FMask;
        eff[KEffFinished] = !Running && Finished ? 1 : 0;
        eff[KEffPcol] = 0;
        eff[KEffPcol + 1] = 0;
        eff[KEffProgress] = Running ? 40 : 99;
        const int counts[] = {100, 110, 90, 100};
        for (std::size_t i = 0; i < 4; ++i) {
            const int count = !Running && Finished ? counts[i] : 0;
            eff[KEffCounts + 2 * i] = static_cast<std::uint8_t>(count >> 8);
            eff[KEffCounts + 2 * i + 1] = static_cast<std::uint8_t>(count & 0xFF);
        }
        FTarvo.SetBytes(QStringLiteral("ReadingsGasInjEff"), eff);
    }

    TSimTarvo& FTarvo;
    const int FFinishAfter;
    const int FPcolRaw;
    mutable std::mutex FMutex;
    std::vector<TSimBytes> FActions;
    bool FRunning = false;
    int FReads = 0;
    std::uint8_t FMask = 0;
};

// The wait dialog over a running test is modal: a wait begun before it opened cannot time out
// until it closes. Past Limit it is closed as Cancel would (the page then stops the test), so no
// run can hang on a test that never ends.
QTimer* EndWaitDialogAfter(QObject* Owner, std::chrono::seconds Limit) {
    auto* timer = new QTimer(Owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, Owner, [] {
        if (DlgWait) {
            DlgWait->done(2);
        }
    });
    timer->start(Limit);
    return timer;
}

TEST(DiagnosticTestPagesE2E, InjectorTestRunsToCorrectionsAndOtherTestsWriteTheController) {
    TOrvexApplication& app = TestApplication("WinDiagnosticTestPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimControllerRig rig;
    TSimulatedController& sim = rig.sim;
    TSimTarvo& tarvo = rig.tarvo;
    tarvo.AnswerActions({14, 16, 23, 24});
    TSimInjectorTest test(sim, tarvo);

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QStringList edits;
    QString verdict;
    bool copyEnabledAfterCopy = true;
    int banksWritesAfterFirst = -1, banksWritesAfterSecond = -1;
    TSimBytes banks;
    std::size_t actionsBeforeChannel = 0;

    QTimer answer;
    AnswerModalDialogs(answer);

    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s)) {
            return fail("the checks after connecting did not end");
        }
        TUIStateTarvo* ui = manager->FindModule<TModuleTarvo>()->UIState();
        {
            TVariable::TSectionLock lock;
            ui->FConfigCylindersCount->SetIntValue(4);
        }
        OrvexControllerVcl->Action("ActDiagnosticInjectorsTest")->trigger();
        auto* page = ShownView<TPageDiagnosticInjsTest>();
        if (!page) {
            return fail("ActDiagnosticInjectorsTest did not show the page");
        }
        QWidget* view = page->PnlView();
        view->findChild<QPushButton*>(QStringLiteral("BtBSetAllCylindersActive"))->click();
        auto* start = view->findChild<QPushButton*>(QStringLiteral("BtnStartStopTest"));
        if (!WaitFor([&] { return start->isEnabled(); }, 5s)) {
            return fail("the start button stays disabled");
        }
        start->click();
        // The wait dialog runs while the controller tests; it closes itself when the test ends.
        EndWaitDialogAfter(form, 40s);
        if (!WaitFor([&] { return page->LastResult().Result != 0 && !QApplication::activeModalWidget(); },
                     20s)) {
            return fail("the test did not end with a verdict");
        }
        for (int n = 1; n <= 4; ++n) {
            edits << view->findChild<QLineEdit*>(QStringLiteral("EdtCalcGasInjCorr%1").arg(n))->text();
        }
        verdict = view->findChild<QLabel*>(QStringLiteral("PnlGasInjTestInfo"))->text();

        const int banksBefore = tarvo.Writes(QStringLiteral("TarvoBanks"));
        auto* copy = view->findChild<QPushButton*>(QStringLiteral("BtBCopyCorrToDevice"));
        copy->click();
        if (!WaitFor([&] { return tarvo.Writes(QStringLiteral("TarvoBanks")) > banksBefore; }, 5s)) {
            return fail("the corrections were not written");
        }
        banksWritesAfterFirst = tarvo.Writes(QStringLiteral("TarvoBanks")) - banksBefore;
        banks = tarvo.Bytes(QStringLiteral("TarvoBanks"));
        copyEnabledAfterCopy = copy->isEnabled();
        copy->click();
        WaitFor([&] { return tarvo.Writes(QStringLiteral("TarvoBanks")) > banksBefore + 1; }, 1s);
        banksWritesAfterSecond = tarvo.Writes(QStringLiteral("TarvoBanks")) - banksBefore;

        // --- other tests
        {
            TVariable::TSectionLock lock;
            ui->FConfigAlwaysOnPetrolEmulMask->SetIntValue(0xFF);
            ui->FMaxNumOfEmergencyStarts->SetIntValue(253);
        }
        OrvexControllerVcl->Action("ActDiagnosticOtherTests")->trigger();
        auto* other = ShownView<TPageDiagnosticOtherTests>();
        if (!other) {
            return fail("ActDiagnosticOtherTests did not show the page");
        }
        if (!WaitFor([&] { return tarvo.Bytes(QStringLiteral("TarvoDiagnostic"))[1] == 253; }, 5s)) {
            return fail("the limit 253 was not written");
        }
        actionsBeforeChannel = test.Actions().size();
        auto* channel =
            other->PnlView()->findChild<TAdvSmoothStatusIndicator*>(QStringLiteral("StIGasEmulatorMask1"));
        QTest::mouseClick(channel, Qt::LeftButton, Qt::NoModifier, channel->rect().center());
        QTest::mouseClick(
            other->PnlView()->findChild<TUpDown*>(QStringLiteral("UpDMaxNumOfEmergencyStart"))->UpButton(),
            Qt::LeftButton);
        if (!WaitFor([&] { return tarvo.Bytes(QStringLiteral("TarvoDiagnostic"))[1] == 254; }, 5s)) {
            return fail("the limit 254 was not written");
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The test's start: the immediate switch to petrol (flag byte 0), then the start with the mask.
    const std::vector<TSimBytes> actions = test.Actions();
    std::vector<TSimBytes> testActions;
    for (const TSimBytes& a : actions) {
        if (a[0] == 14 || a[0] == 23 || a[0] == 24) {
            testActions.push_back(a);
        }
    }
    EXPECT_EQ(testActions, (std::vector<TSimBytes>{{14, 0}, {23, 0x0F}}));
    EXPECT_EQ(edits, (QStringList{"0", "10", "-10", "0"}));
    EXPECT_EQ(verdict, QStringLiteral("Gas injectors require corrections"));
    EXPECT_EQ(banksWritesAfterFirst, 1);
    EXPECT_EQ(banksWritesAfterSecond, 1);
    EXPECT_FALSE(copyEnabledAfterCopy);
    // Multipliers of cylinders 1-4: +0, +10, -10, +0 percent, two raw steps per percent.
    ASSERT_GE(banks.size(), 5u);
    EXPECT_EQ(TSimBytes(banks.begin() + 1, banks.begin() + 5), (TSimBytes{0x00, 0x14, 0xEC, 0x00}));
    // One emulator-mask action (16) for the click on "1: Gas".
    std::size_t emulatorActions = 0;
    for (std::size_t i = actionsBeforeChannel; i < actions.size(); ++i) {
        emulatorActions += actions[i][0] == 16 ? 1 : 0;
    }
    EXPECT_EQ(emulatorActions, 1u);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

TEST(DiagnosticTestPagesE2E, AnEmptySelectionSendsNothingAndALoadChangeStopsTheTestWithoutAsking) {
    TOrvexApplication& app = TestApplication("WinDiagnosticTestPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimControllerRig rig;
    TSimulatedController& sim = rig.sim;
    TSimTarvo& tarvo = rig.tarvo;
    tarvo.AnswerActions({14, 23, 24});
    // The test never ends by itself; from its third reading the manifold pressure is 0.25 bar.
    TSimInjectorTest test(sim, tarvo, 0, 25);

    QStringList texts;  // every message box and question, in order
    QObject holder;
    AnswerPlatformDialogs(&holder, texts);
    QString textsAfterEmpty;
    std::size_t actionsAfterEmpty = 0;
    bool timersAfterEmpty = false;
    QString verdict;
    const QString failure = RunConnected(app, new TStartup, sim.PortPath(), [&](QString& Fail) {
        {
            TVariable::TSectionLock lock;
            OrvexManager->FindModule<TModuleTarvo>()->UIState()->FConfigCylindersCount->SetIntValue(4);
        }
        OrvexControllerVcl->Action("ActDiagnosticInjectorsTest")->trigger();
        auto* page = ShownView<TPageDiagnosticInjsTest>();
        if (!page) {
            Fail = QStringLiteral("ActDiagnosticInjectorsTest did not show the page");
            return;
        }
        QWidget* view = page->PnlView();
        auto* start = view->findChild<QPushButton*>(QStringLiteral("BtnStartStopTest"));
        if (!WaitFor([&] { return start->isEnabled(); }, 5s)) {
            Fail = QStringLiteral("the start button stays disabled");
            return;
        }
        view->findChild<QPushButton*>(QStringLiteral("BtBSetAllCylindersInactive"))->click();
        // The information is answered while the click still runs.
        texts.clear();
        start->click();
        textsAfterEmpty = texts.join('|');
        for (const TSimBytes& a : test.Actions()) {
            actionsAfterEmpty += a[0] == 14 || a[0] == 23 ? 1 : 0;
        }
        timersAfterEmpty = OrvexControllerVcl->IsMainTimerEnabled();

        view->findChild<QPushButton*>(QStringLiteral("BtBSetAllCylindersActive"))->click();
        start->click();
        EndWaitDialogAfter(page, 40s);
        auto* info = view->findChild<QLabel*>(QStringLiteral("PnlGasInjTestInfo"));
        const QString stopped = QStringLiteral("Gas injectors test is stopped - significant change of load!");
        // The wait dialog closes itself once the controller has left the test.
        if (!WaitFor([&] { return info->text() == stopped && !QApplication::activeModalWidget(); }, 30s)) {
            Fail = QStringLiteral("the load change did not stop the test");
        }
        verdict = info->text();
    });

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(textsAfterEmpty, QStringLiteral("Please select injectors for test"));
    EXPECT_EQ(actionsAfterEmpty, 0u);
    EXPECT_TRUE(timersAfterEmpty);
    std::vector<TSimBytes> testActions;
    for (const TSimBytes& a : test.Actions()) {
        if (a[0] == 14 || a[0] == 23 || a[0] == 24) {
            testActions.push_back(a);
        }
    }
    EXPECT_EQ(testActions, (std::vector<TSimBytes>{{14, 0}, {23, 0x0F}, {24}}));
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel gas injectors test?")))
        << texts.join('|').toStdString();
    EXPECT_EQ(verdict, QStringLiteral("Gas injectors test is stopped - significant change of load!"));
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

TEST(DiagnosticTestPagesE2E, ATestRunningAtConnectIsFollowedOnThePageWithoutAStart) {
    TOrvexApplication& app = TestApplication("WinDiagnosticTestPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimControllerRig rig;
    rig.tarvo.AnswerActions({14, 23, 24});
    // Long enough for the connection to find it running; then it ends with the counts.
    TSimInjectorTest test(rig.sim, rig.tarvo, 150);
    test.RunningBefore(0x0F);

    QStringList texts;
    QObject holder;
    AnswerPlatformDialogs(&holder, texts);
    bool waitedOnThePage = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (DlgWait && DlgWait->isVisible() && ShownView<TPageDiagnosticInjsTest>()) {
            waitedOnThePage = true;
        }
    });
    watch.start(10);
    EndWaitDialogAfter(&holder, 60s);
    bool ended = false;
    const QString failure = RunConnected(app, new TStartup, rig.sim.PortPath(), [&](QString& Fail) {
        auto* page = ShownView<TPageDiagnosticInjsTest>();
        if (!page) {
            Fail = QStringLiteral("a running test did not show the injector test page");
            return;
        }
        ended = WaitFor(
            [&] {
                return !OrvexManager->FindModule<TModuleTarvo>()->WorkTypeGasInjsEfficiencyTestActive() &&
                       !QApplication::activeModalWidget();
            },
            30s);
    });
    watch.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(waitedOnThePage);
    EXPECT_TRUE(ended);
    // Followed, not started or stopped.
    for (const TSimBytes& a : test.Actions()) {
        EXPECT_TRUE(a[0] != 14 && a[0] != 23 && a[0] != 24) << int(a[0]);
    }
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

TEST(DiagnosticTestPagesE2E, ALockedControllerRefusesTheEmergencyStartLimitWithABeep) {
    TOrvexApplication& app = TestApplication("WinDiagnosticTestPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimControllerRig rig;
    TSimBytes diagnostic = rig.tarvo.Bytes(QStringLiteral("TarvoDiagnostic"));
    diagnostic[1] = 100;  // the emergency-start limit
    rig.tarvo.SetBytes(QStringLiteral("TarvoDiagnostic"), diagnostic);
    TSimBytes readings = rig.tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
    readings[KStdLockFlags] |= 1u;
    rig.tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), readings);

    const QString unlock = QStringLiteral("Would you like to unlock the device now?");
    QStringList texts;
    QObject holder;
    AnswerPlatformDialogs(&holder, texts, [&](const QString& Text) {
        return Text.contains(unlock) ? QStringLiteral("No") : QString();
    });
    auto* startup = new TBeepRecordingStartup;
    QStringList beeps;
    int writesAfter = -1;
    int limitAfter = -1;
    const QString failure = RunConnected(
        app, startup, rig.sim.PortPath(),
        [&](QString& Fail) {
            if (!WaitFor([&] { return !OrvexControllerVcl->UIFlags()[uiDeviceUnlocked]; }, 5s)) {
                Fail = QStringLiteral("the controller's lock was not seen");
                return;
            }
            // The page was on screen before the locked controller was connected.
            ViewSwitcher->ChangeView(QStringLiteral("PageDiagnosticOtherTests"), nullptr, true);
            auto* page = ShownView<TPageDiagnosticOtherTests>();
            if (!page) {
                Fail = QStringLiteral("the other tests page is not shown");
                return;
            }
            const int writesBefore = rig.tarvo.Writes(QStringLiteral("TarvoDiagnostic"));
            startup->Beeper->Beeps.clear();
            QTest::mouseClick(
                page->PnlView()->findChild<TUpDown*>(QStringLiteral("UpDMaxNumOfEmergencyStart"))->UpButton(),
                Qt::LeftButton);
            beeps = startup->Beeper->Beeps;
            // Past the pending writes' delay.
            QTest::qWait(1500);
            writesAfter = rig.tarvo.Writes(QStringLiteral("TarvoDiagnostic")) - writesBefore;
            limitAfter = rig.tarvo.Bytes(QStringLiteral("TarvoDiagnostic"))[1];
        },
        [&] { return texts.join('\n').contains(unlock); });

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(beeps, QStringList({"PageDiagnosticOtherTests.LimitClicked"})) << beeps.join(',').toStdString();
    EXPECT_EQ(writesAfter, 0);
    EXPECT_EQ(limitAfter, 100);
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
