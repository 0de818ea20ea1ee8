// labels: e2e
// The whole program offscreen, connected to a simulated controller that holds a three-point gas
// pressure correction (which the checks after connecting complete to the ends of its range) and
// partly collected maps: "PSE*" shows the corrections page on its tab, a
// click on a point and the Up key raise that point by one percent in the controller's correction;
// "Map" shows the map page, which draws the collected points and their progress in the legend.
// On a main module of version 5 the map page refuses collection in closed loop with a warning.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlCorrsChart.h"
#include "Win.CtlMapChart.h"
#include "Win.FormMain.h"
#include "Win.PageLinearCorrs.h"
#include "Win.PageMap.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// The gas pressure correction: ten points of range (0.01 bar) and value (signed percent).
TSimBytes PsysCorrection() {
    // Ten two-byte points, each first filled with the same two filler bytes; the three real points
    // then overwrite the first six bytes, so the other seven pairs keep the filler.
    TSimBytes bytes;
    for (int i = 0; i < 10; ++i) {
        bytes.push_back(0xFF);
        bytes.push_back(0x80);
    }
    // Each point is range then value: {100, 10} is 1.00 bar at 10 %, written to bytes 2 and 3.
    const std::uint8_t points[][2] = {{50, 0}, {100, 10}, {150, 20}};
    for (std::size_t i = 0; i < 3; ++i) {
        bytes[2 * i] = points[i][0];
        bytes[2 * i + 1] = points[i][1];
    }
    return bytes;
}

// The active view of that class, or nullptr.
template <class T>
T* ActiveView() {
    // When ViewSwitcher is not a TViewSwitcher, the loop runs over an empty list and nullptr is
    // returned. Otherwise the first active view that casts to T wins.
    auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
    for (QObject* view : switcher ? switcher->ActiveViews() : std::vector<QObject*>{}) {
        if (auto* page = qobject_cast<T*>(view)) {
            return page;
        }
    }
    return nullptr;
}

TEST(CalibrationPagesE2E, ACorrectionPointRaisedByKeyReachesTheControllerAndTheMapShowsItsPoints) {
    TOrvexApplication& app = TestApplication("WinCalibrationPagesE2ETest");
    QStringList shown;
    // Every message the program would show as an exception is collected, and the test fails at the
    // end unless there was none. The hook is cleared before returning, so later tests start
    // without it.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    // Each module simulator gets the version the identity reports, so the program sees one
    // consistent controller.
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // Set before connecting, so the program reads this correction when it takes the connection up.
    tarvo.SetBytes(QStringLiteral("TarvoCorrPsys"), PsysCorrection());
    TSimBytes maps = tarvo.Bytes(QStringLiteral("TarvoReadingsMaps"));
    maps[0] = 40;  // petrol points collected
    maps[6] = 80;  // gas points collected
    tarvo.SetBytes(QStringLiteral("TarvoReadingsMaps"), maps);

    // These are filled inside the scenario, which runs within the program's event loop, and
    // checked only after RunProgram returns. An empty failure means the scenario reached its end.
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    TSimBytes corrAfterUp;
    QString tab;
    int petrolDrawn = -1, gasDrawn = -1;
    QStringList legends;

    QTimer answer;
    // Every 5 ms any modal dialog is answered, with Yes when it has that button and otherwise OK.
    // A box with neither button stays open.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    auto* startup = new TStartup;
    const auto scenario = [&] {
        // Closes the program on every way out of the scenario, the early failure returns included,
        // so RunProgram can end.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // The checks after connecting may still write settings to the controller. Waiting for the
        // pending write keeps the later edits from racing with it.
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }
        // The chart stays where the user points.
        controller->Action("ActPreferencePointAutoJump")->setChecked(false);

        // --- the gas pressure correction
        controller->Action("ActLinearCorrPsys")->trigger();
        auto* page = ActiveView<TPageLinearCorrs>();
        if (!page) {
            return fail("ActLinearCorrPsys did not show the corrections page");
        }
        // A timeout here is not a failure by itself: the tab reached is recorded and compared
        // after the run.
        WaitFor([&] { return page->AdvPgCLinearCorrs()->currentWidget()->objectName() == "AdvTbSPsysCorr"; },
                2s);
        tab = page->AdvPgCLinearCorrs()->currentWidget()->objectName();
        // Looked up on the whole form, not on the page. It is clicked only when unchecked, so a
        // correction already enabled is not turned off.
        auto* enable = form->findChild<QCheckBox*>(QStringLiteral("ChBPsysCorrect"));
        if (!enable) {
            return fail("no enable box on the PSE tab");
        }
        if (!enable->isChecked()) {
            enable->click();
        }
        TCtlCorrsChart* chart = page->Chart(ctPsys);
        // The checks after connecting have completed the curve to the ends of its range.
        if (!WaitFor([&] { return chart->PointCount() == 5 && chart->Chart()->isVisible(); }, 5s)) {
            return fail("the correction's points are not shown");
        }
        // Enabling the correction may queue a write. The edit waits for it, so the Up key starts
        // from the curve the controller holds.
        WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s);
        // Replotting first lays out the axes, so ValueToPixel maps 1.0 bar and 10 % to where point
        // 2 is drawn.
        chart->Chart()->replot();
        QTest::mouseClick(chart->Chart(), Qt::LeftButton, {}, chart->ValueToPixel(1.0, 10));
        // In the completed curve (0, 0.5, 1.0, 1.5, 2.5 bar), 1.0 bar is index 2.
        if (chart->SelectedPoint() != 2) {
            return fail("the click did not select the middle point");
        }
        QTest::keyClick(chart->Chart(), Qt::Key_Up);
        // Byte 5 is the value of point 2 (2 × 2 + 1). The wait ends when it leaves 10; on a
        // timeout the bytes are still captured and checked after the run.
        WaitFor([&] { return tarvo.Bytes(QStringLiteral("TarvoCorrPsys"))[5] != 10; }, 5s);
        corrAfterUp = tarvo.Bytes(QStringLiteral("TarvoCorrPsys"));

        // --- the maps
        controller->Action("ActMap")->trigger();
        auto* mapPage = ActiveView<TPageMap>();
        if (!mapPage) {
            return fail("ActMap did not show the map page");
        }
        TCtlMapChart* map = mapPage->CtlMap();
        // The test expects the legends to read 50 % for the 40 petrol points and 100 % for the 80
        // gas points set in the simulator.
        WaitFor(
            [&] {
                return map->Series(QStringLiteral("MAP_PETROL"))->dataCount() == 40 &&
                       map->Series(QStringLiteral("MAP_GAS"))->dataCount() == 80;
            },
            10s);
        petrolDrawn = map->Series(QStringLiteral("MAP_PETROL"))->dataCount();
        gasDrawn = map->Series(QStringLiteral("MAP_GAS"))->dataCount();
        WaitFor([&] { return map->LblGasPointsCount[0]->text() == QLatin1String("100%"); }, 3s);
        legends = {map->LblPetrolPointsCount[0]->text(), map->LblGasPointsCount[0]->text()};
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // checksDone turns true once the after-connect check handler runs, which is what the
        // scenario waits on.
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // The program must end with code 0 once the scenario has closed it.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    // Stopped only after the program has ended, so boxes shown while it closes are still answered.
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(tab, "AdvTbSPsysCorr");
    ASSERT_EQ(corrAfterUp.size(), 20u);
    // The curve as completed after connecting: (0, 0), (0.5, 0), (1.0, 10), (1.5, 20), (2.5, 0).
    // Point 2 (1.00 bar) from 10 % to 11 %; its neighbours as they were.
    EXPECT_EQ(corrAfterUp[4], 100);
    EXPECT_EQ(corrAfterUp[5], 11);
    EXPECT_EQ(corrAfterUp[3], 0);
    EXPECT_EQ(corrAfterUp[7], 20);
    // Byte 10 is the range of a sixth point. Only five points are used, so it still holds the
    // filler.
    EXPECT_EQ(corrAfterUp[10], 0xFF);
    EXPECT_EQ(petrolDrawn, 40);
    EXPECT_EQ(gasDrawn, 80);
    EXPECT_EQ(legends, (QStringList{"50%", "100%"}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

TEST(CalibrationPagesE2E, ClosedLoopCollectionOnAMainModuleBelowVersionSixWarnsAndStaysOff) {
    TOrvexApplication& app = TestApplication("WinCalibrationPagesE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    // A main module below version six, so the map page must refuse collection in closed loop.
    identity.Record.AppMainModuleVersion = 5;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    // Only boxes shown while the option is being chosen are collected, so questions after
    // connecting are not counted as the warning.
    bool recording = false;
    QStringList boxes;
    bool optionAfter = true;

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        if (recording) {
            // Only the text of the label named Message is taken; a box without that label is
            // answered but not recorded.
            if (auto* text = box->findChild<QLabel*>(QStringLiteral("Message"))) {
                boxes << text->text();
            }
        }
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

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
        OrvexControllerVcl->Action("ActMap")->trigger();
        auto* page = ActiveView<TPageMap>();
        if (!page) {
            return fail("ActMap did not show the map page");
        }
        // A box is not shown over another one (a late question after connecting): the choice is
        // made again until its warning was seen; a refused choice changes nothing.
        recording = true;
        // Each pass triggers the item again only when no box is open and none was recorded. The
        // wait ends once a box was recorded and has closed. A timeout leaves boxes empty, which
        // the count below reports.
        WaitFor(
            [&] {
                if (!QApplication::activeModalWidget() && boxes.isEmpty()) {
                    page->MnIMapsOnlyInCL->trigger();
                }
                return !boxes.isEmpty() && !QApplication::activeModalWidget();
            },
            10s);
        recording = false;
        // Read from the main module's UI state after the warning: the refused choice must have
        // left the option disabled.
        optionAfter = startup->ModuleTarvo()->UIState()->FOptionMapsOnlyInClosedLoop->Enabled();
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
    // Exactly one box must be the version warning. Other boxes, such as a late question, are
    // allowed, and all boxes are printed if the count differs.
    const QStringList warnings =
        boxes.filter(QRegularExpression(QStringLiteral("^This option requires gas ECU version: >= ")));
    EXPECT_EQ(warnings.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_FALSE(optionAfter);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
