// labels: e2e
// The whole program offscreen, connected to a simulated controller whose auto-return strategies are
// off: the software warning about them appears with one tone from the platform, the debug popup
// runs its question, "Use recommended settings" makes the program write the strategies on to the
// controller, and the warning is gone after the next update.

#include "AdvMenus.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.WarningsVcl.h"
#include "MainWindowScenario.h"
#include "Modules.Tarvo.Module.h"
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
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// The program's platform object, with the tones it is asked for recorded on their way.
class TTonePlatform : public TPlatformQt {
public:
    void Beep(int Frequency, int Duration) override {
        {
            std::lock_guard lock(Mutex);
            Tones.emplace_back(Frequency, Duration);
        }
        TPlatformQt::Beep(Frequency, Duration);
    }
    std::vector<std::pair<int, int>> TakeTones() {
        std::lock_guard lock(Mutex);
        return std::exchange(Tones, {});
    }

private:
    std::mutex Mutex;
    std::vector<std::pair<int, int>> Tones;
};

class TToneStartup : public TStartup {
public:
    TTonePlatform* Tone = nullptr;

protected:
    void CreatePlatform() override {
        Tone = new TTonePlatform;
        FPlatform = Own(Tone, "TPlatformQt");
    }
};

// The offset of ConfigStrategiesBitOptions in the configuration section's payload (bit 0: the
// strategies are active): the sizes of the 51 rows before it.
constexpr std::size_t KStrategiesOffset = 78;
constexpr std::uint8_t KConfigWriteCode = 16;

TEST(WarningsE2E, TheAutoReturnWarningIsRepairedFromTheDebugPopup) {
    TOrvexApplication& app = TestApplication("WinWarningsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);  // every section zero: strategies off
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);

    auto* startup = new TToneStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool extraPressed = false;
    bool variablesChecked = false;
    bool emulationsChecked = false;
    bool repaired = false;
    bool goneAfterUpdate = false;
    std::vector<std::pair<int, int>> tonesAtAppearance;

    // Answers the questions the program asks: the extra button of the warning's question, then No
    // should it stay open; Yes or OK to anything the start-up asks of an incomplete installation.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        if (box->objectName() == QLatin1String("TaskDialog")) {
            auto* extra = box->findChild<QPushButton*>(QStringLiteral("CustomButton1"));
            if (!extraPressed && extra && extra->text() == QLatin1String("Use recommended settings")) {
                extraPressed = true;
                extra->click();
                return;
            }
            if (auto* no = box->findChild<QPushButton*>(QStringLiteral("No"))) {
                no->click();
                return;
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

    const auto scenario = [&] {
        // Closing waits while a settings write is still queued: asked again until it closes.
        auto close = qScopeGuard([&] { KeepClosing(form, false); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TWarningsVcl* warnings = controller ? controller->Warnings() : nullptr;
        if (!warnings) {
            return fail("no warnings made at the main form's registration");
        }
        startup->Tone->TakeTones();
        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        TSoftwareWarning* w28 = warnings->FWarnSuggestedAutoRetDisabled;
        if (!WaitFor([&] { return w28->ShouldDisplay(); }, 10s)) {
            return fail("the auto-return warning did not appear");
        }
        tonesAtAppearance = startup->Tone->TakeTones();
        // The checks after connecting ask (and repair, and read the controller's values back)
        // first; the warning is run after them.
        if (!WaitFor(
                [&] { return variablesChecked && emulationsChecked && !QApplication::activeModalWidget(); },
                20s) ||
            !w28->Present()) {
            return fail("the checks after connecting did not end with the warning still present");
        }

        // As a debug-mode user: the popup of the warnings, its 28th item.
        TAction* show = controller->Action("ActDebugShowWarnings");
        if (!show) {
            return fail("no ActDebugShowWarnings");
        }
        show->setVisible(true);
        show->setEnabled(true);
        show->trigger();
        QMenu* popup = warnings->DebugPopupMenu();
        if (!popup || popup->actions().size() != 34) {
            return fail("the popup does not list the 34 warnings");
        }
        const std::size_t before = sim.Requests().size();
        popup->actions().at(27)->trigger();
        popup->close();
        if (!extraPressed) {
            return fail("the warning's question with its extra button was not asked");
        }
        repaired = WaitFor(
            [&] {
                const auto requests = sim.Requests();
                for (std::size_t i = before; i < requests.size(); ++i) {
                    const TSimRequest& r = requests[i];
                    if (r.Code() == KConfigWriteCode && r.Data().size() > KStrategiesOffset &&
                        (r.Data()[KStrategiesOffset] & 0x01) != 0) {
                        return true;
                    }
                }
                return false;
            },
            10s);
        goneAfterUpdate = WaitFor([&] { return !w28->Present(); }, 5s);

        Config->Preferences()->StoreConfirmApplicationClose(false);
        Config->Preferences()->StoreAskIfSaveSettings(false);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        NoteWhenRun(controller->FOnCheckVariablesAfterConnect, variablesChecked);
        NoteWhenRun(controller->FOnCheckEmulationsAfterConnect, emulationsChecked);
        // OFF-LINE until the test connects: no port search at the first tick.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // Message boxes sound tones of their own; the warnings' tone is the one of 5100 Hz.
    EXPECT_EQ(std::count(tonesAtAppearance.begin(), tonesAtAppearance.end(), std::pair<int, int>{5100, 1000}),
              1);
    EXPECT_TRUE(extraPressed);
    EXPECT_TRUE(repaired) << "no configuration write with the strategies on";
    EXPECT_TRUE(goneAfterUpdate);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
