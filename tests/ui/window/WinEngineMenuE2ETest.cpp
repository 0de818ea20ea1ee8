// labels: e2e
// The whole program offscreen, connected to a simulated direct-injection controller: the Direct
// tab's "Petrol inj. emulation" button opens the engine menu grouped by make, the Subaru boxer
// engine chosen from it brings the wiring warning and no hint note, and the new type reaches the
// controller's DI configuration through the program's writes; the correction-map page's
// petrol-adding actions run their assistants.

#include "AdvGlowButton.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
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
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// The engine type is the second byte of the DI configuration, after its option flags.
constexpr std::size_t KEngineTypeOffset = 1;
constexpr int KBoxer = 54;  // ENGINE_SUBARU_IMPREZA_20_115kW_156KM_BOXER_2017

TEST(EngineMenuE2E, TheBoxerEngineChosenFromTheMenuWarnsAndReachesTheController) {
    TOrvexApplication& app = TestApplication("WinEngineMenuE2ETest");
    QStringList shown;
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

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool variablesChecked = false;
    bool emulationsChecked = false;
    bool recording = false;
    QStringList boxes;  // the texts of the boxes shown while recording
    QStringList menuItems;
    bool written = false;
    bool answerYes = false;
    QStringList petrolBoxes;  // the boxes of the petrol-adding actions
    bool map6Filled = false;

    // Answers every box: No to questions, OK to notes (Yes to the start-up's installation question).
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        auto* text = box->findChild<QLabel*>(QStringLiteral("Message"));
        const bool install = text && text->text().startsWith(QLatin1String("The following components"));
        if (recording && text) {
            boxes << text->text();
        }
        if (answerYes && text) {
            petrolBoxes << text->text();
        }
        for (const char* name : {install || answerYes ? "Yes" : "No", "OK", "Yes"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form, false); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor(
                [&] { return variablesChecked && emulationsChecked && !QApplication::activeModalWidget(); },
                20s)) {
            return fail("the checks after connecting did not end");
        }
        auto* button = form->findChild<TAdvGlowButton*>(QStringLiteral("AdvGwBDIEngineType"));
        QMenu* menu = button ? button->DropDownMenu() : nullptr;
        if (!menu) {
            return fail("the Direct tab's engine button has no menu");
        }
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        QMenu* subaru = nullptr;
        for (QAction* item : menu->actions()) {
            if (item->isVisible()) {
                menuItems << (item->isSeparator() ? QStringLiteral("-") : item->text());
            }
            if (item->menu() && item->text() == QLatin1String("SUBARU")) {
                subaru = item->menu();
            }
        }
        QAction* boxer = nullptr;
        for (QAction* item : subaru ? subaru->actions() : QList<QAction*>{}) {
            if (item->data().toInt() == KBoxer) {
                boxer = item;
            }
        }
        if (!boxer) {
            menu->close();
            return fail("no Subaru boxer engine in the engine menu");
        }
        recording = true;
        boxer->trigger();
        menu->close();
        recording = false;
        if (startup->ModuleDI()->UIState()->FDIEngineType->IntValue() != KBoxer) {
            return fail("the boxer engine was not selected");
        }
        written = WaitFor(
            [&] {
                const TSimBytes config = di.Config();
                return config.size() > KEngineTypeOffset && config[KEngineTypeOffset] == KBoxer;
            },
            10s);

        // The correction-map page's petrol-adding actions, as that page's buttons run them.
        answerYes = true;
        for (const char* name : {"ActCalculateDirectPetrolAdding2", "ActCalculateDirectPetrolAdding3"}) {
            TAction* action = controller->Action(name);
            if (!action) {
                return fail("a petrol-adding action is missing");
            }
            action->setVisible(true);
            action->setEnabled(true);
            action->trigger();
        }
        answerYes = false;
        TMapCorrs* map6 = startup->ModuleTarvo()->UIState()->FMapCorrs[5];
        map6Filled = map6->FCorrsEnabled->Enabled() && map6->FCorrValue[6 * 15]->DoubleValue() == 400.0;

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
    // The makes of the connected edition, the double separator and the advanced sub-menu.
    EXPECT_TRUE(menuItems.contains("=")) << menuItems.join(" | ").toStdString();
    EXPECT_TRUE(menuItems.contains("SUBARU"));
    EXPECT_TRUE(menuItems.contains("Advanced injectors emulation"));
    EXPECT_TRUE(menuItems.contains("CHEVROLET"));
    EXPECT_FALSE(menuItems.contains("RENAULT / MERCEDES"));  // its only engine is not offered
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(
        boxes[0].startsWith("CAUTION!!!\r\nBoxer engine has a non-standard order of injections: "
                            "[1 - 3 - 2 - 4]\r\n"))
        << boxes[0].toStdString();
    // No hint note: no box opens with the engine's name.
    for (const QString& text : boxes) {
        EXPECT_FALSE(text.startsWith(TDevStateDI::EngineTypeText(KBoxer))) << text.toStdString();
    }
    EXPECT_TRUE(written) << "the DI configuration was not written with the boxer type";
    // After stop: its question, the complementary map's question; the smart calculation: its
    // question and the refusal for want of collected points.
    ASSERT_EQ(petrolBoxes.size(), 4) << petrolBoxes.join(" | ").toStdString();
    EXPECT_TRUE(
        petrolBoxes[1].startsWith("Do you want to enable and automatically configure complementary gas "
                                  "corrections map?"));
    EXPECT_TRUE(
        petrolBoxes[3].contains("Unfortunately it is impossible to automatically calculate petrol adding."));
    EXPECT_TRUE(map6Filled);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
