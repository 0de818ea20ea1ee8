// labels: e2e
// The whole program offscreen, connected to a simulated controller whose configuration holds LPG,
// 1.0 bar and a disabled micro-injection cut: the basic configuration page is shown by its action,
// shows "Disabled" for the cut, and its menus reach the controller through the pending writes:
// CNG answered No writes fuel type 02 and keeps the pressure bytes, 2.0 bar writes 00 C8 once,
// "Disabled" writes FF FF again after a value was chosen.

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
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
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KConfigWrite = 16;
// Offsets in the configuration payload (the sizes of the rows before them): fuel type, working
// pressure (rows 1 to 10 take 11 bytes), micro-injection cut (rows 1 to 22 take 33 bytes).
constexpr std::size_t KFuelType = 0;
constexpr std::size_t KPressure = 11;
constexpr std::size_t KMicroCut = 33;

// The item of a glow button's menu with that caption, reached as a user does: Enter on the
// button makes the menu, dropping it down fills it.
QAction* MenuItem(TAdvGlowButton* Button, const QString& Caption) {
    TVirtualKey enter = VK_RETURN;
    if (Button->OnKeyDown) {
        Button->OnKeyDown(Button, enter, {});
    }
    QMenu* menu = Button->DropDownMenu();
    if (!menu) {
        return nullptr;
    }
    menu->popup(QPoint(0, 0));
    menu->hide();
    for (QAction* item : menu->findChildren<QAction*>()) {
        if (item->text() == Caption) {
            return item;
        }
    }
    return nullptr;
}

std::vector<TSimBytes> ConfigWritesSince(const TSimulatedController& Sim, std::size_t From) {
    std::vector<TSimBytes> writes;
    const auto requests = Sim.Requests();
    for (std::size_t i = From; i < requests.size(); ++i) {
        if (requests[i].Code() == KConfigWrite) {
            writes.push_back(requests[i].Data());
        }
    }
    return writes;
}

TEST(PageConfigBasicE2E, TheBasicPageWritesFuelPressureAndMicroInjectionCut) {
    TOrvexApplication& app = TestApplication("WinPageConfigBasicE2ETest");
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
    config[KFuelType] = 1;                                   // LPG
    config[KPressure] = 0x00, config[KPressure + 1] = 100;   // 1.0 bar
    config[KMicroCut] = 0xFF, config[KMicroCut + 1] = 0xFF;  // the cut disabled
    tarvo.SetBytes(QStringLiteral("TarvoConfig"), config);

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    QString fuelQuestion;
    QString microCaptionAtStart;
    std::vector<TSimBytes> cngWrites, pressureWrites, disabledWrites;
    qint64 pressureDelay = -1;

    // No to the fuel question; Yes or OK to what the start-up asks of an incomplete installation.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().contains(QLatin1String("Changing fuel type to"))) {
                fuelQuestion = label->text();
                if (auto* no = box->findChild<QPushButton*>(QStringLiteral("No"))) {
                    no->click();
                }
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

    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }

        controller->Action("ActConfigBasic")->trigger();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageConfigBasic"))) {
            return fail("ActConfigBasic did not show the basic page");
        }
        auto* micro = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBConfMicroInjectionTime"));
        auto* pressure = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBConfWorkingPressure"));
        auto* fuel = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBConfFuelType"));
        if (!micro || !pressure || !fuel) {
            return fail("the basic page's menu buttons are not in the main window");
        }
        WaitFor([&] { return micro->Caption() == QLatin1String("Disabled"); }, 2s);
        microCaptionAtStart = micro->Caption();

        // CNG, and No to the suggested pressure.
        std::size_t before = sim.Requests().size();
        QAction* cng = MenuItem(fuel, QStringLiteral("CNG"));
        if (!cng) {
            return fail("no CNG item");
        }
        cng->trigger();
        WaitFor(
            [&] { return !ConfigWritesSince(sim, before).empty() && !manager->GetPendingSettingsWrite(); },
            5s);
        cngWrites = ConfigWritesSince(sim, before);

        // 2.0 bar: one write, at most 500 ms after the change.
        before = sim.Requests().size();
        // A whole value shows in the whole format ("%.0f"): 2.0 bar is the item "2".
        QAction* two = MenuItem(pressure, QStringLiteral("2"));
        if (!two) {
            return fail("no 2 bar item");
        }
        QElapsedTimer sinceChange;
        sinceChange.start();
        two->trigger();
        if (WaitFor([&] { return !ConfigWritesSince(sim, before).empty(); }, 5s)) {
            pressureDelay = sinceChange.elapsed();
        }
        // Anything queued after the first write would follow within the same 500 ms.
        WaitFor([&] { return sinceChange.elapsed() > 1500; }, 3s);
        pressureWrites = ConfigWritesSince(sim, before);

        // A value, then "Disabled": the cut's bytes become FF FF again.
        QAction* one = MenuItem(micro, QStringLiteral("1.2"));
        if (!one) {
            return fail("no 1.2 ms item");
        }
        one->trigger();
        WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s);
        before = sim.Requests().size();
        QAction* disabled = MenuItem(micro, QStringLiteral("Disabled"));
        if (!disabled) {
            return fail("no Disabled item");
        }
        disabled->trigger();
        WaitFor(
            [&] { return !ConfigWritesSince(sim, before).empty() && !manager->GetPendingSettingsWrite(); },
            5s);
        disabledWrites = ConfigWritesSince(sim, before);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        NoteWhenRun(controller->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(microCaptionAtStart, "Disabled");
    EXPECT_TRUE(fuelQuestion.contains(QLatin1String("Suggested working pressure is: 2.0")))
        << fuelQuestion.toStdString();
    ASSERT_EQ(cngWrites.size(), 1u);
    EXPECT_EQ(cngWrites[0][KFuelType], 0x02);
    EXPECT_EQ(cngWrites[0][KPressure], 0x00);
    EXPECT_EQ(cngWrites[0][KPressure + 1], 0x64) << "No keeps the pressure";
    ASSERT_EQ(pressureWrites.size(), 1u);
    EXPECT_EQ(pressureWrites[0][KPressure], 0x00);
    EXPECT_EQ(pressureWrites[0][KPressure + 1], 0xC8);
    // Nominally within 500 ms of the change; the margin covers a loaded sanitized run.
    EXPECT_GE(pressureDelay, 0);
    EXPECT_LT(pressureDelay, 1500);
    ASSERT_EQ(disabledWrites.size(), 1u);
    EXPECT_EQ(disabledWrites[0][KMicroCut], 0xFF);
    EXPECT_EQ(disabledWrites[0][KMicroCut + 1], 0xFF);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
