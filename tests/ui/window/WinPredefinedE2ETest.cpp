// labels: e2e
// The whole program offscreen on a simulated direct-injection controller with board code 0: the
// gas-injector triggering pop-up offers the sub-menus that board drives, flags a running table it
// does not offer, refuses a change while the engine runs on gas and writes the chosen table
// otherwise; the predefined-settings dialog lists the valid files of a "Predef" folder made through
// the settings writer and, OFF-LINE, refuses to load; "Factory settings" sends the reset action
// after Yes and then connects again.

#include "AdvMenus.h"
#include "AdvStringGrid.h"
#include "App.Preferences.h"
#include "App.SettingsFile.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Data.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Data.h"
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
#include "Win.DlgPredefinedSettings.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KTarvoDoActionCode = 4;
constexpr std::uint8_t KResetEepromFirmware = 7;
// The actions the neutral state before the reset sends.
constexpr std::uint8_t KClearAllErrors = 8;
constexpr std::uint8_t KToPetrolImmediately = 14;
constexpr std::uint8_t KConnectCode = 1;

// The gas-table bytes of the DI configuration (DICylinderGasTab_1 .. _8 after the two leading
// bytes): each channel's entry minus one.
TSimBytes GasTab(const TSimBytes& Config) {
    return TSimBytes(Config.begin() + 2, Config.begin() + 10);
}

QStringList SubMenuCaptions(QMenu* Menu) {
    QStringList captions;
    for (QAction* item : Menu->actions()) {
        if (item->menu()) {
            captions << item->text();
        }
    }
    return captions;
}

QAction* FindItem(QMenu* Menu, int Tag) {
    for (QAction* item : Menu->actions()) {
        if (item->menu()) {
            if (QAction* found = FindItem(item->menu(), Tag)) {
                return found;
            }
        } else if (!item->isSeparator() && item->data().toInt() == Tag) {
            return item;
        }
    }
    return nullptr;
}

bool AnyValueChecked(QMenu* Menu) {
    for (QAction* item : Menu->actions()) {
        if (item->menu() ? AnyValueChecked(item->menu()) : item->isChecked()) {
            return true;
        }
    }
    return false;
}

TEST(PredefinedE2E, TablesPredefinedListAndFactoryReset) {
    TOrvexApplication& app = TestApplication("WinPredefinedE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    identity.Record.AppType = ftGasEcu_DI;
    identity.Record.AppTarget = 1;
    identity.Record.ApplicationType = AT_DI_M48_std;
    identity.Record.HardwarePCB = 0;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    QTemporaryDir predef;

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool variablesChecked = false;
    bool emulationsChecked = false;
    QStringList messages;  // the texts of the program's message boxes, in order
    // What to do with the predefined-settings dialog when it shows (then it is closed).
    std::function<void(TDlgPredefinedSettings*)> onPredefined;

    // Yes or OK to every question; the predefined-settings dialog goes to the scenario.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TDlgPredefinedSettings*>(modal)) {
            if (onPredefined) {
                // After this tick: the boxes the handler opens are answered by later ticks.
                QTimer::singleShot(0, dialog, [dialog, handler = std::exchange(onPredefined, nullptr)] {
                    handler(dialog);
                    dialog->reject();
                });
            }
            return;
        }
        auto* box = qobject_cast<QDialog*>(modal);
        if (!box) {
            return;
        }
        if (auto* text = box->findChild<QLabel*>(QStringLiteral("Message"))) {
            messages << text->text();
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
        auto fail = [&](const QString& What) { failure = What; };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        TModuleDI* diModule = startup->ModuleDI();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsDirectInjectionConnected()) {
            return fail("not connected to the simulated DI controller");
        }
        if (!WaitFor(
                [&] { return variablesChecked && emulationsChecked && !QApplication::activeModalWidget(); },
                20s)) {
            return fail("the checks after connecting did not end");
        }

        // --- the gas-injector triggering pop-up, as the Direct tab's button opens it
        QMenu* gasMenu = OrvexMenus->Menu(QStringLiteral("AdvPopMnPredefinedGasTab"));
        const auto refill = [&] { OrvexMenus->Controller.UpdatePopMnPredefinedGasTab(gasMenu); };
        // A plain 6-cylinder table, which a board with code 0 does not drive.
        diModule->SelectPredefinedGasTab(is_1_4_3_6_2_5_minus1_6cyl, false);
        if (!WaitFor([&] { return GasTab(di.Config()) == TSimBytes{3, 4, 5, 2, 0, 1, 6, 6}; }, 10s)) {
            return fail("the 6-cylinder table did not reach the controller");
        }
        refill();
        const QStringList captions = SubMenuCaptions(gasMenu);
        if (captions != QStringList({"4 cyl", "6 cyl dx2", "8 cyl dx2"})) {
            return fail("sub-menus on board 0: " + captions.join(", "));
        }
        if (AnyValueChecked(gasMenu)) {
            return fail("an item is checked for a table the menu does not offer");
        }
        {
            TVariable::TSectionLock lock;
            if (diModule->UIState()->FDILocalUnsupportedGasTab->IntValue() != 1) {
                return fail("the unsupported-table flag is not set");
            }
        }
        QAction* first = FindItem(gasMenu, is_1_3_4_2_minus1_4cyl);
        if (!first || !first->text().endsWith(" - STANDARD strategy")) {
            return fail("no sequence 1 with its strategy in the 4-cylinder sub-menu");
        }

        // On gas the click is refused with the available states, and nothing changes.
        tarvo.SetSystemState(SS_RUN_GAS);
        if (!WaitFor(
                [&] { return startup->ModuleTarvo()->UIState()->FRealSystemState->IntValue() == SS_RUN_GAS; },
                5s)) {
            return fail("the controller's gas state did not reach the program");
        }
        messages.clear();
        first->trigger();
        if (messages.size() != 1 || !messages[0].startsWith("Gas injectors triggering")) {
            return fail("no available-states warning on gas: " + messages.join(" | "));
        }
        if (diModule->GetDIIgnitionSequence() != is_1_4_3_6_2_5_minus1_6cyl) {
            return fail("the table changed while on gas");
        }

        // Running on petrol, the table is written.
        tarvo.SetSystemState(SS_RUN_PETROL);
        if (!WaitFor(
                [&] {
                    return startup->ModuleTarvo()->UIState()->FRealSystemState->IntValue() == SS_RUN_PETROL;
                },
                5s)) {
            return fail("the controller's petrol state did not reach the program");
        }
        refill();
        FindItem(gasMenu, is_1_3_4_2_minus1_4cyl)->trigger();
        if (!WaitFor([&] { return GasTab(di.Config()) == TSimBytes{2, 0, 3, 1, 6, 6, 6, 6}; }, 10s)) {
            return fail("sequence 1 was not written to the controller");
        }
        refill();
        if (!FindItem(gasMenu, is_1_3_4_2_minus1_4cyl)->isChecked()) {
            return fail("sequence 1 is not checked after it was chosen");
        }

        // The pairing pop-up: the same sub-menus, pairings untranslated, manual mode only for debugging.
        QMenu* pairMenu = OrvexMenus->Menu(QStringLiteral("AdvPopMnPredefinedPairTab"));
        OrvexMenus->Controller.UpdatePopMnPredefinedPairTab(pairMenu);
        if (SubMenuCaptions(pairMenu) != QStringList({"4 cyl", "6 cyl dx2", "8 cyl dx2"})) {
            return fail("pairing sub-menus on board 0: " + SubMenuCaptions(pairMenu).join(", "));
        }
        QAction* pair1 = FindItem(pairMenu, dcp_14_23_4cyl);
        QAction* pair8 = FindItem(pairMenu, 8);
        QAction* manualPair = FindItem(pairMenu, 0);
        if (!pair1 || pair1->text() != "1-4,  2-3" || !pair8 || pair8->text() != "1-4,  2-3,  5-8" ||
            !manualPair || manualPair->isVisible()) {
            return fail("pairing items");
        }

        // --- predefined-settings files made through the settings writer
        TGlobalUIState* ui = startup->GlobalUIState();
        TSettingsFile* files = controller->SettingsFile();
        Config->SetPredefinedDir(predef.path() + QLatin1Char('/'));
        const auto save = [&](const char* Name, int Word, const QString& CarInfo, bool Encrypted) {
            {
                TVariable::TSectionLock lock;
                static_cast<TStringVariable*>(ui->GetVariableByName("CarInfo"))->SetStringValue(CarInfo);
                ui->GetVariableByName("ConfigEnginePower")->SetIntValue(110);
                ui->GetVariableByName("ConfigEngineCubicCapacity")->SetIntValue(1598);
                ui->GetVariableByName("ConfigYearOfProduction")->SetIntValue(2015);
                // Last: a change of another value while a set is active marks the set modified.
                ui->GetVariableByName("PredefinedSettings")->SetIntValue(Word);
            }
            files->SaveSettings(predef.filePath(QLatin1String(Name)), SettingsFullSaveSections(), Encrypted,
                                true);
        };
        save("a-good.spc", 5, "Make1 ;Model1 ;R1 ;E1 ;", true);
        save("b-modified.spc", 0x8005, "Make2 ;Model2 ;R2 ;E2 ;", true);
        save("c-no-car.spc", 6, "ab", true);
        save("d-plain.spc", 7, "Make4 ;Model4 ;R4 ;E4 ;", false);  // fails the header check
        save("e-good.spc", 9, "Make7 ;Model0 ;R7 ;E7 ;", true);
        {
            TVariable::TSectionLock lock;
            ui->GetVariableByName("PredefinedSettings")->SetIntValue(0);
        }
        QStringList rows;
        QList<QStringList> sorted;  // the first column after each header click
        onPredefined = [&](TDlgPredefinedSettings* Dialog) {
            TAdvStringGrid* grid = Dialog->StGFileInfo;
            const int count = static_cast<int>(Dialog->Files().size());
            for (int row = 1; row <= count; ++row) {
                QStringList cells;
                for (int col = 0; col < 7; ++col) {
                    cells << grid->Cells(col, row);
                }
                rows << cells.join('|');
            }
            // Sorted by a header click: the first click on a column sorts descending, the next one
            // on the same column ascending.
            for (const int col : {0, 0, 1, 1}) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualRect(grid->model()->index(0, col)).center());
                QStringList makes;
                for (int row = 1; row <= count; ++row) {
                    makes << grid->Cells(0, row);
                }
                sorted << makes;
            }
        };
        TAction* load = controller->Action("ActPredefinedSettingsLoad");
        load->setEnabled(true);
        load->setVisible(true);
        load->trigger();
        if (rows != QStringList({"Make1|Model1|2015|1598|110 (150)|R1|E1",
                                 "Make7|Model0|2015|1598|110 (150)|R7|E7"})) {
            return fail("listed: " + rows.join(" / "));
        }
        const QList<QStringList> expectedSort = {
            {"Make7", "Make1"}, {"Make1", "Make7"}, {"Make1", "Make7"}, {"Make7", "Make1"}};
        if (sorted != expectedSort) {
            return fail("sorted by header clicks wrongly");
        }

        // --- factory settings: the reset action, then a new connection
        tarvo.AnswerActions({KToPetrolImmediately, KClearAllErrors, KResetEepromFirmware});
        const std::size_t before = sim.Requests().size();
        controller->Action("ActFactorySettings")->trigger();
        const auto requests = sim.Requests();
        std::size_t reset = 0;
        for (std::size_t i = before; i < requests.size() && !reset; ++i) {
            if (requests[i].Code() == KTarvoDoActionCode && !requests[i].Data().empty() &&
                requests[i].Data()[0] == KResetEepromFirmware) {
                reset = i;
            }
        }
        if (!reset) {
            return fail("no reset action after Yes");
        }
        if (std::none_of(requests.begin() + static_cast<std::ptrdiff_t>(reset), requests.end(),
                         [](const TSimRequest& r) { return r.Code() == KConnectCode; })) {
            return fail("no identity exchange after the reset");
        }
        if (!manager->IsDirectInjectionConnected()) {
            return fail("not connected again after the reset");
        }

        // --- OFF-LINE the listed file is not loaded
        controller->MarkGasEcuOffline(true, true, false);
        messages.clear();
        onPredefined = [&](TDlgPredefinedSettings* Dialog) {
            Dialog->StGFileInfo->selectRow(1);
            Dialog->BtBLoadSelected->click();
        };
        load->trigger();
        if (!messages.contains(
                "Predefined settings may be loaded only when connected to direct injection Gas ECU")) {
            return fail("OFF-LINE load: " + messages.join(" | "));
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        NoteWhenRun(controller->FOnCheckVariablesAfterConnect, variablesChecked);
        NoteWhenRun(controller->FOnCheckEmulationsAfterConnect, emulationsChecked);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
