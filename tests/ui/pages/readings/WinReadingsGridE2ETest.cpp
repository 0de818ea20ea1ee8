// labels: e2e
// The whole program offscreen, connected to a simulated controller configured for 4 cylinders: the
// readings grid stands in the main window's readings area, shows the bars of cylinders 1 to 4 and
// hides 5 to 8, shows a changed engine speed in recorder channel 0, and turns channel 1's header
// orange once an OBD variable is chosen for it.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseModule.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.OBD.Module.h"
#include "OrvexReadingsGrid.h"
#include "Platform.SerialPorts.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.FormMain.h"
#include "Win.ReadingsGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QWheelEvent>

#include <tuple>

namespace {

using namespace std::chrono_literals;

// Offsets in the simulated main module's payloads: ConfigCylindersCount follows two bytes, a
// two-byte injector time and two bytes; RealRPM (big-endian) follows eight two-byte injection
// times and the two two-byte averages.
constexpr std::size_t KCylindersOffset = 6;
constexpr std::size_t KRpmOffset = 20;

void SetRpm(TSimTarvo& Tarvo, int Rpm) {
    TSimBytes readings = Tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
    readings[KRpmOffset] = static_cast<std::uint8_t>(Rpm >> 8);
    readings[KRpmOffset + 1] = static_cast<std::uint8_t>(Rpm & 0xFF);
    Tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), readings);
}

TEST(ReadingsGridE2E, TheGridShowsTheConnectedControllersReadings) {
    TOrvexApplication& app = TestApplication("WinReadingsGridE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    TSimBytes config = tarvo.Bytes(QStringLiteral("TarvoConfig"));
    config[KCylindersOffset] = 4;
    tarvo.SetBytes(QStringLiteral("TarvoConfig"), config);
    SetRpm(tarvo, 1234);

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool hosted = false;
    bool wheelTaken = false;
    // The values panel the grid mirrors: count, shown-menus, self-handled.
    std::tuple<int, bool, bool, bool> values{};
    bool valuesOfStartup = false;
    std::vector<int> heights;
    QString firstRpm;
    QString changedRpm;
    TColor obdHeader = 0;

    // Yes or OK to whatever the program asks on the way (settings checks after connecting).
    QTimer answer;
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

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TCtlReadingsPanelGrid* panel = startup->ReadingsPanel();
        if (!panel) {
            return fail("no readings panel made at start-up");
        }
        TGridData* data = panel->GridData();
        TOrvexReadingsGrid* grid = panel->GridReadings();
        hosted =
            WaitFor([&] { return form->PnlReadingsClient()->isAncestorOf(grid) && grid->isVisible(); }, 10s);
        // The window's wheel dispatch reaches the grid over its scroll box.
        const QPoint over = panel->ScrbReadings()->viewport()->mapToGlobal(QPoint(10, 10));
        QWheelEvent wheel(QPointF(10, 10), QPointF(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        wheelTaken = OrvexControllerVcl->AppMouseWheel(&wheel);
        if (TCtlRecorderPanel* recorder = panel->RecorderPanel()) {
            values = {recorder->ValuesCount(), recorder->MinMaxMenuVisible(), recorder->DefaultMenuVisible(),
                      recorder->SelfHandled()};
            valuesOfStartup = recorder == ReadingsRecorderPanel && !recorder->ExtendedStyle();
        }

        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        const auto rowOf = [data](int Cylinder) { return data->FInjLabelRow + Cylinder; };
        if (!WaitFor([&] { return grid->RowHeight(rowOf(4)) > 0 && grid->RowHeight(rowOf(5)) == 0; }, 10s)) {
            return fail("the injection rows did not follow the 4 cylinders");
        }
        for (int n = 1; n <= 8; ++n) {
            heights.push_back(grid->RowHeight(rowOf(n)));
        }
        // The channels a run before kept in the shared INI file go: the reset restores the grid's
        // defaults (engine speed first).
        if (!OrvexControllerVcl->FOnCtlRecorderPanelResetDefaults) {
            return fail("no reset of the readings values panel");
        }
        OrvexControllerVcl->FOnCtlRecorderPanelResetDefaults();
        TSelectableValue* channel0 = data->FSelectableValues.at(0);
        WaitFor([&] { return channel0->FLastText.contains(QStringLiteral("1234")); }, 10s);
        firstRpm = channel0->FLastText;
        SetRpm(tarvo, 2345);
        WaitFor([&] { return channel0->FLastText.contains(QStringLiteral("2345")); }, 10s);
        changedRpm = channel0->FLastText;

        TCtlRecorderPanel* recorder = panel->RecorderPanel();
        const QStringList categories = startup->ModuleOBD()->RecCategoryList();
        int obdIndex = -1;
        for (int i = 0; i < recorder->CandidateCount() && obdIndex < 0; ++i) {
            TVariableRec* rec = recorder->CandidateAt(i);
            if (rec->Visible && categories.contains(rec->Category)) {
                obdIndex = i;
            }
        }
        if (obdIndex < 0 || !recorder->SelectVariableForChannel(1, obdIndex)) {
            return fail("no OBD variable to choose for channel 1");
        }
        TSelectableHeader* header = data->FSelectableHeaders.at(1);
        WaitFor([&] { return header->FStyle.BackgroundColor == RGBToColor(255, 158, 62); }, 5s);
        obdHeader = header->FStyle.BackgroundColor;
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // OFF-LINE until the test connects: no port search at the first tick.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(hosted) << "the grid is not shown in the main window's readings area";
    EXPECT_TRUE(wheelTaken) << "the grid is no wheel target of the window";
    EXPECT_EQ(values, std::make_tuple(3, false, true, true));
    EXPECT_TRUE(valuesOfStartup) << "the grid does not mirror the start-up's simple-style values panel";
    // The program-wide reference goes with the side panels.
    EXPECT_EQ(ReadingsRecorderPanel, nullptr);
    EXPECT_EQ(heights, (std::vector<int>{18, 18, 18, 18, 0, 0, 0, 0}));
    EXPECT_TRUE(firstRpm.contains(QStringLiteral("1234"))) << firstRpm.toStdString();
    EXPECT_TRUE(changedRpm.contains(QStringLiteral("2345"))) << changedRpm.toStdString();
    EXPECT_EQ(obdHeader, RGBToColor(255, 158, 62));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
