// labels: e2e
// The whole program offscreen, connected to a simulated controller: recording starts by itself,
// the recorder action shows the Recorder page, and channel 8 draws the engine speed while its value
// label follows the reading; the reset actions of the readings panel and of the recorder work.

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Platform.Qt.h"
#include "Platform.SerialPorts.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"
#include "Win.FormMain.h"
#include "Win.PageRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// The engine speed in the standard readings: after ten two-byte injection times, high byte first.
void SetEngineSpeed(TSimTarvo& Tarvo, int Rpm) {
    constexpr std::size_t KRpmOffset = 20;
    TSimBytes bytes = Tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
    bytes[KRpmOffset] = static_cast<std::uint8_t>(Rpm >> 8);
    bytes[KRpmOffset + 1] = static_cast<std::uint8_t>(Rpm & 0xFF);
    Tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
}

TEST(PageRecorderE2E, TheRecorderPageDrawsTheEngineSpeedOfTheConnectedController) {
    TOrvexApplication& app = TestApplication("WinPageRecorderE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    tarvo.SetSystemState(5);
    SetEngineSpeed(tarvo, 2500);

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QString firstValue;
    QString followedValue;
    bool curveAtValue = false;
    bool readingsReset = false;
    bool recorderReset = false;

    // Yes or OK to what the start-up and the checks after connecting ask.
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
        auto close = qScopeGuard([&] {
            Config->Preferences()->StoreAskIfSaveRecorder(false);
            KeepClosing(form);
        });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor(
                [] { return DataRecorder && DataRecorder->Recording() && DataRecorder->DataCount() > 2; },
                10s)) {
            return fail("recording did not start by itself");
        }
        // The Recorder ribbon tab shows the page, and so does the recorder action from another tab.
        const auto recorderPage = [] {
            auto* page =
                qobject_cast<TPageRecorder*>(ViewSwitcher->FindActiveView(QStringLiteral("PageRecorder")));
            return page && page->PnlView()->isVisible() ? page : nullptr;
        };
        form->MainPager()->SetActivePageIndex(1);
        if (!recorderPage()) {
            return fail("the Recorder tab did not show the Recorder page");
        }
        form->MainPager()->SetActivePageIndex(0);
        controller->Action("ActRecorder")->Execute();
        TPageRecorder* page = recorderPage();
        if (!page) {
            return fail("the recorder action did not show the Recorder page");
        }
        TCtlRecorderView* view = page->CtlView();
        TCtlRecorderPanel* panel = view->CtlPanel();
        if (panel->ChannelVariableName(7) != QLatin1String("RealRPM")) {
            return fail("channel 8 is not on the engine speed");
        }
        QLabel* value = panel->GetValue(7).AValue;
        WaitFor([&] { return value->text() == QLatin1String("2500"); }, 10s);
        firstValue = value->text();

        // The curve: channel 8 is in the fourth band; 2500 of 0..10000 a quarter up from its bottom.
        auto* graph = view->Panel()->findChild<QWidget*>(QStringLiteral("PntRecGraph"));
        if (!graph) {
            return fail("no graph on the page");
        }
        const TVariableRec* rec = panel->GetValue(7).ARec;
        QRect band;
        view->CalculateGraphRect(3, band, graph->height());
        const int y =
            band.bottom() - static_cast<int>(Round((band.bottom() - band.top()) * (2500 - rec->RangeMin) /
                                                   (rec->RangeMax - rec->RangeMin)));
        const TColor c = StandardRecorderColors[7];
        const QColor colour(GetRValue(c), GetGValue(c), GetBValue(c));
        curveAtValue = WaitFor(
            [&] {
                const int x = (DataRecorder->Position() - 3) * RecorderZoom - view->ScrollPosition();
                const QImage img = graph->grab().toImage();
                return x >= 0 && x < img.width() && img.pixelColor(x, y) == colour;
            },
            5s);

        SetEngineSpeed(tarvo, 3100);
        WaitFor([&] { return value->text() == QLatin1String("3100"); }, 10s);
        followedValue = value->text();

        // The readings panel made at start-up returns to its default channels (after Yes).
        TCtlRecorderPanel* readings = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<TCtlRecorderPanel*>(top);
            if (p && p->SelfHandled()) {
                readings = p;
            }
        }
        if (!readings || readings->ValuesCount() != 3) {
            return fail("no readings panel of three channels made at start-up");
        }
        // The readings grid's default for channel 1 is the engine speed; the reset brings it back.
        readings->SelectVariableForChannel(0, readings->CandidateIndexOf(QStringLiteral("RealPsys")));
        const QString chosen = readings->ChannelVariableName(0);
        controller->Action("ActReadingsRecorderPanelReset")->Execute();
        readingsReset = chosen == QLatin1String("RealPsys") &&
                        readings->ChannelVariableName(0) == QLatin1String("RealRPM");

        // The recorder's reset (after Yes) stops recording and empties the buffer.
        controller->Action("ActRecordReset")->Execute();
        recorderReset = !DataRecorder->Recording() && DataRecorder->DataCount() == 0;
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
    EXPECT_EQ(firstValue, QStringLiteral("2500"));
    EXPECT_TRUE(curveAtValue) << "no curve of channel 8 at the engine speed";
    EXPECT_EQ(followedValue, QStringLiteral("3100"));
    EXPECT_TRUE(readingsReset);
    EXPECT_TRUE(recorderReset);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
