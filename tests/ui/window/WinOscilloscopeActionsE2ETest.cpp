// labels: e2e
// The whole program offscreen, connected to a simulated direct-injection controller, on the DI
// oscilloscope page: a start the unit refuses is reported with its status and leaves the automatic
// mode off; the automatic repetition runs with the single start disabled, and stops within the
// oscilloscope's time-out plus 2 s although the polling thread is stopped and no measurement ever
// ends.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Module.h"
#include "Modules.DI.Oscilloscope.h"
#include "RActions.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.PageDIOscilloscope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

using namespace std::chrono_literals;

// The oscilloscope start's answer status the simulated unit gives unless told otherwise.
constexpr std::uint8_t KStartAccepted = 0xA5;

int Flag(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable->IntValue();
}

TEST(OscilloscopeActionsE2E, RefusedStartAndABoundedStopOfTheAutomaticRepetition) {
    TOrvexApplication& app = TestApplication("WinOscilloscopeActionsE2ETest");
    TSimControllerRig rig(true);
    QObject answers;
    QStringList texts;
    AnswerPlatformDialogs(&answers, texts);
    QStringList refusedTexts;
    bool refusedLeftAutoOff = false;
    bool autoRunning = false;
    int timeoutMs = -1;
    qint64 stopMs = -1;
    bool autoStopped = false;
    const QString failure = RunConnected(app, new TStartup, rig.sim.PortPath(), [&](QString& Failure) {
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TModuleDI* di = OrvexManager->FindModule<TModuleDI>();
        TUIStateDI* ui = di->UIState();
        TOscilloscope* scope = di->Oscilloscope();
        TAction* single = controller->Action("ActStartOscilloscope");
        TAction* automatic = controller->Action("ActTwoStStartOscilloscopeAuto");
        controller->Action("ActDIOscilloscope")->trigger();
        auto* page = ShownView<TPageDIOscilloscope>();
        if (!page) {
            Failure = QStringLiteral("ActDIOscilloscope did not show the oscilloscope page");
            return;
        }
        page->TriggerChannelSelected(otcChannel1);
        TSimBytes current(512, 0);
        for (int i = 0; i < 512; ++i) {
            current[std::size_t(i)] = std::uint8_t(i % 200);
        }
        rig.di.SetChannel(0, current);
        rig.di.SetChannel(1, TSimBytes(512, 51));

        // Refused by the unit: reported, and the automatic mode stays off.
        rig.di.SetStartStatus(0x01);
        texts.clear();
        automatic->Execute();
        refusedTexts = texts;
        refusedLeftAutoOff = !automatic->isChecked() && single->isEnabled() &&
                             Flag(ui->FDILocalOscAutoMode_UI) == 0 &&
                             Flag(ui->FDILocalOscAutoMode_Thread) == 0;
        rig.di.SetStartStatus(KStartAccepted);

        // The automatic repetition: running, the single start disabled.
        const std::size_t startsBeforeAuto = rig.di.Starts().size();
        automatic->Execute();
        WaitFor([&] { return rig.di.Starts().size() > startsBeforeAuto; }, 5s);
        autoRunning = automatic->isChecked() && !single->isEnabled() &&
                      Flag(ui->FDILocalOscAutoMode_UI) == 1 && Flag(ui->FDILocalOscAutoMode_Thread) == 1 &&
                      rig.di.Starts().size() > startsBeforeAuto;

        // The polling thread stopped and the measurement never ends: the stop gives up after the
        // oscilloscope's time-out plus 2 s.
        bool mainTimer = false;
        bool threadTimer = false;
        controller->StopTimers(mainTimer, threadTimer, QStringLiteral("WinOscilloscopeActionsE2ETest"));
        scope->SetReadData(false);
        scope->SetTimeOut(false);
        {
            TVariable::TSectionLock lock;
            timeoutMs = di->GetActualOscOptions()->FDIOscTimeout->IntValue();
        }
        if (timeoutMs > 10000) {
            Failure = QStringLiteral("the oscilloscope's time-out is too long for this test");
        } else {
            QElapsedTimer stopping;
            stopping.start();
            automatic->Execute();
            stopMs = stopping.elapsed();
            autoStopped = !automatic->isChecked() && single->isEnabled() &&
                          Flag(ui->FDILocalOscAutoMode_UI) == 0 && Flag(ui->FDILocalOscAutoMode_Thread) == 0;
        }
        controller->RestoreTimers(mainTimer, threadTimer, QStringLiteral("WinOscilloscopeActionsE2ETest"));
    });
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(refusedTexts.size(), 1) << refusedTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(refusedTexts[0].startsWith(QStringLiteral("Could not start oscilloscope ")))
        << refusedTexts[0].toStdString();
    EXPECT_TRUE(refusedLeftAutoOff);

    EXPECT_TRUE(autoRunning);
    ASSERT_GE(timeoutMs, 0);
    EXPECT_GE(stopMs, timeoutMs) << "the stop did not wait for the measurement";
    EXPECT_LT(stopMs, timeoutMs + 2000 + 1500);
    EXPECT_TRUE(autoStopped);
}

}  // namespace
