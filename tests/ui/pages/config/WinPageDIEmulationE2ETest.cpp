// labels: e2e
// The whole program offscreen, connected to a simulated direct-injection controller whose emulation
// type is one with the user's spike cut (66) and whose user cut time is 20: the DI emulation page is
// shown by its action, and its "+ 10" button reaches the controller as a DI configuration write
// carrying 21.

#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Request codes of the simulated controller: sections set for 132 are what the program reads as
// the DI configuration, and 133 is the request code the scenario filters for after the click.
constexpr std::uint8_t KDiConfigRead = 132;
constexpr std::uint8_t KDiConfigWrite = 133;
// Offsets in the DI configuration payload (the sizes of the rows before them): the emulation type
// (after the one flag byte), the user's cut time (rows 1 to 19 take 63 bytes).
constexpr std::size_t KEngineType = 1;
constexpr std::size_t KUserCutSpikeDelay = 63;

// The program runs inside RunProgram; the scenario only gathers results into these locals, and
// every assertion runs after the program has returned.
TEST(PageDIEmulationE2E, TheUserCutTimeStepReachesTheController) {
    TOrvexApplication& app = TestApplication("WinPageDIEmulationE2ETest");
    QStringList shown;
    // Shown errors are collected rather than displayed, so the last check can fail with their
    // text.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    identity.Record.AppType = 2;  // direct injection
    identity.Record.AppTarget = 1;
    identity.Record.BootTarget = 1;
    identity.Record.ApplicationType = AT_DI_M48_std;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // The DI module's own configuration is copied, changed at two offsets and installed as the
    // read section, so after connecting the page starts from type 66 and time 20.
    TSimBytes config = di.Config();
    config[KEngineType] = 66;  // ENGINE_CutSpike_Standard
    config[KUserCutSpikeDelay] = 20;
    sim.SetSection(KDiConfigRead, config);

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QString totalAtStart;
    std::vector<TSimBytes> writes;

    // Yes or OK to whatever connecting to the controller asks.
    QTimer answer;
    // Every 5 ms, a modal dialog gets its button named "Yes" clicked, or failing that "OK"; a
    // dialog with neither stays open and the wait for the checks then times out.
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
        // However the scenario leaves, including each early fail return, the main window is closed
        // so RunProgram can return.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        // fail returns void, so "return fail(...)" records the reason and ends the scenario in one
        // step.
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // Waiting first for the after-connect checks with no dialog open, then for pending
        // settings writes to finish, keeps those earlier writes out of what the click is judged
        // by.
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }
        OrvexControllerVcl->Action("ActDIEmulation")->trigger();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageDIEmulation"))) {
            return fail("ActDIEmulation did not show the DI emulation page");
        }
        auto* plus = form->findChild<QAbstractButton*>(QStringLiteral("BtBUserCutSpikeDelayInc"));
        auto* total = form->findChild<QLabel*>(QStringLiteral("LblUserCutSpikeTotalDelay"));
        if (!plus || !total) {
            return fail("the user cut controls are not in the main window");
        }
        if (!plus->isVisibleTo(form)) {
            return fail("the user cut controls are hidden for a user cut type");
        }
        totalAtStart = total->toolTip();
        // Requests already sent are skipped by index, so since() gathers only DI configuration
        // writes sent after the click.
        const std::size_t before = sim.Requests().size();
        QTest::mouseClick(plus, Qt::LeftButton);
        const auto since = [&] {
            std::vector<TSimBytes> found;
            const auto requests = sim.Requests();
            for (std::size_t i = before; i < requests.size(); ++i) {
                if (requests[i].Code() == KDiConfigWrite) {
                    found.push_back(requests[i].Data());
                }
            }
            return found;
        };
        // A timeout here is not reported; an empty or missing write then fails the size assertion
        // below.
        WaitFor([&] { return !since().empty() && !manager->GetPendingSettingsWrite(); }, 5s);
        writes = since();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // NoteWhenRun sets checksDone once the after-connect handler runs; it is hooked here,
        // before the scenario connects.
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The label's hint is the cut time's number.
    EXPECT_EQ(totalAtStart, "20");
    // Exactly one write is expected, and it must reach offset 63 before that byte is read.
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_GT(writes[0].size(), KUserCutSpikeDelay);
    // One click turns the stored 20 into 21, while the type byte 66 goes unchanged in the same
    // payload.
    EXPECT_EQ(writes[0][KUserCutSpikeDelay], 21);
    EXPECT_EQ(writes[0][KEngineType], 66);
    // The hook captures the local list by reference, so it is cleared before the test ends.
    TOrvexApplication::OnShowException = nullptr;
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

}  // namespace
