// labels: e2e
// The correction-maps page in the whole program offscreen. Connected to a simulated controller
// whose map 1 is enabled with cell 0 at raw 5: "Correction maps" shows the page, Ctrl+Up on the
// selected cell writes the map's first part with raw 6 and Ctrl+0 with raw 0, with "Auto jump" a
// selected cell follows the working point and a block stays, the map short-cut Ctrl+2
// selects map 2 and a double click on a header opens the ranges dialog, in which the main window's
// short-cuts still work (Space adds a marker). OFF-LINE: the map-selecting actions
// and messages, the Options menu's copy items, the version-gated tabs, the button colours, a refused copy of
// ranges and the show/hide key.

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvStringGrid.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "MainWindowScenario.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "Platform.IniFiles.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlCorrsMap.h"
#include "Win.DlgMapCorrConfig.h"
#include "Win.FormMain.h"
#include "Win.PageCorrsMap.h"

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

constexpr std::uint8_t KMapCorrsValuesWrite = 44;

// The map configuration payload: range type, bank, options (bit 0 enabled), 15 row and 15 column
// break-points, function, value type, row and column range types.
TSimBytes MapConfig() {
    TSimBytes config(37, 0);
    config[2] = 0x01;
    for (int i = 0; i < 15; ++i) {
        config[std::size_t(3 + i)] = std::uint8_t(10 * (i + 1));   // 0.1 .. 1.5 bar
        config[std::size_t(18 + i)] = std::uint8_t(16 * (i + 1));  // 400 .. 6000 rpm
    }
    config[33] = MapCorrs_FUNC_GasCorr;
    config[34] = MapCorrs_ValueTYPE_RW_PercentSigned;
    config[35] = MapCorrs_Range_Pcol;
    config[36] = MapCorrs_Range_Rpm;
    return config;
}

TPageCorrsMap* FindPage() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* page = qobject_cast<TPageCorrsMap*>(w)) {
            return page;
        }
    }
    return nullptr;
}

// Answers Yes or OK to every question and records the texts of every box.
class TAnswers {
public:
    TAnswers() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || qobject_cast<TDlgMapCorrConfig*>(box)) {
                return;
            }
            QStringList texts;
            for (QLabel* label : box->findChildren<QLabel*>()) {
                texts << label->text();
            }
            Texts << texts.join(QLatin1Char(' '));
            for (const char* name : {"Yes", "OK"}) {
                if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                    button->click();
                    return;
                }
            }
        });
        FTimer.start(5);
    }
    QStringList Texts;

private:
    QTimer FTimer;
};

TEST(PageCorrsMapE2E, CtrlUpOnACellOfMap1WritesItsNewRawByte) {
    TOrvexApplication& app = TestApplication("WinPageCorrsMapE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    tarvo.SetBytes(QStringLiteral("TarvoMapCorrs1"), MapConfig());
    tarvo.SetBytes(QStringLiteral("TarvoMapCorrs2"), MapConfig());
    TSimBytes cells = tarvo.Bytes(QStringLiteral("MapCorrsValues_0_0"));
    ASSERT_EQ(cells.size(), 45u);
    cells[0] = 5;
    tarvo.SetBytes(QStringLiteral("MapCorrsValues_0_0"), cells);

    TAnswers answers;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    std::vector<TSimBytes> writes;
    std::vector<TSimBytes> zeroWrites;
    int mapAfterShortCut = 0;
    bool jumped = false;
    bool blockKept = false;
    QString rangesTitle;
    int rangesMarkerRuns = 0;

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
        controller->Action("ActCorrsMap")->trigger();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageCorrsMap"))) {
            return fail("ActCorrsMap did not show the correction-maps page");
        }
        TPageCorrsMap* page = FindPage();
        if (!page || page->CurrentMap() != 1) {
            return fail("the page does not show map 1");
        }
        TCtlCorrsMap* ctl = page->Control(1);
        TAdvStringGrid* grid = ctl->AdvStGValues;
        if (!grid->isVisible() || ctl->MapCorrs()->Cell(0, 0)->GetRawByte(0) != 5) {
            return fail("map 1 is not enabled with the controller's cell");
        }
        // Data row 0, column 0, wherever "Inverted axes" draws it.
        const int row = ctl->DisplayRow(0);
        ctl->SetSelection(0, row, 0, row);
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form)) {
            return fail("the main window is not active");
        }
        grid->setFocus();
        const std::size_t before = sim.Requests().size();
        QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
        WaitFor(
            [&] {
                const auto requests = sim.Requests();
                for (std::size_t i = before; i < requests.size(); ++i) {
                    if (requests[i].Code() == KMapCorrsValuesWrite) {
                        return !manager->GetPendingSettingsWrite();
                    }
                }
                return false;
            },
            5s);
        // Ctrl+0, which also names the angle map's short-cut: the grid takes it first.
        const auto writtenSince = [&](std::size_t From) {
            std::vector<TSimBytes> found;
            const auto requests = sim.Requests();
            for (std::size_t i = From; i < requests.size(); ++i) {
                if (requests[i].Code() == KMapCorrsValuesWrite) {
                    found.push_back(requests[i].Data());
                }
            }
            return found;
        };
        writes = writtenSince(before);
        const std::size_t beforeZero = sim.Requests().size();
        QTest::keyClick(grid, Qt::Key_0, Qt::ControlModifier);
        WaitFor([&] { return !writtenSince(beforeZero).empty() && !manager->GetPendingSettingsWrite(); }, 5s);
        zeroWrites = writtenSince(beforeZero);
        // Auto jump: a single selected cell follows the working point, a block stays.
        Config->Preferences()->StorePermitPointAutoJump(true);
        ctl->SetSelection(9, 9, 9, 9);
        const auto atWorkingPoint = [&] {
            const QRect s = ctl->Selection();
            return s.width() == 1 && s.height() == 1 && s.left() == ctl->ActualRangeColsIdx() &&
                   s.top() == ctl->DisplayRow(ctl->ActualRangeRowsIdx());
        };
        ctl->UpdateCyclicValues();  // the main tick's work for the page, run here
        jumped = atWorkingPoint();
        ctl->SetSelection(9, 9, 10, 10);
        // Two cycles of the main timer's work.
        ctl->UpdateCyclicValues();
        ctl->UpdateCyclicValues();
        blockKept = ctl->Selection() == QRect(QPoint(9, 9), QPoint(10, 10));
        Config->Preferences()->StorePermitPointAutoJump(false);
        // The map short-cut, then a double click on the column header.
        controller->Action("ActCorrsMapShC2")->trigger();
        MessageQueue->TimerMessagesTimer();  // the message tick that delivers "MAP_CORRS_2"
        mapAfterShortCut = page->CurrentMap();
        page->SelectMap(1);
        TAdvStringGrid* header = ctl->AdvStGRangeCols;
        const QRect cell = header->visualRect(header->model()->index(0, 3));
        WithModalDialog<TDlgMapCorrConfig>(
            [&] { QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, cell.center()); },
            [&](TDlgMapCorrConfig* Dialog) {
                rangesTitle = Dialog->windowTitle();
                // The desktop gives the modal dialog the keyboard; offscreen the test does.
                Dialog->activateWindow();
                if (!WaitFor([&] { return Dialog->isActiveWindow(); }, 5s)) {
                    return fail("the ranges dialog never became the active window");
                }
                // Space is the controller's "Add marker".
                const QMetaObject::Connection counting = QObject::connect(
                    controller->Action("ActMarkingsAdd"), &QAction::triggered, [&] { ++rangesMarkerRuns; });
                QTest::keyClick(Dialog, Qt::Key_Space);
                QObject::disconnect(counting);
            },
            failure);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(writes.size(), 1u) << "one write of map 1's first part";
    ASSERT_EQ(writes[0].size(), 2u + 45u);
    EXPECT_EQ(writes[0][0], 0x00) << "map 1";
    EXPECT_EQ(writes[0][1], 0x00) << "part 0";
    EXPECT_EQ(writes[0][2], 0x06) << "cell 0: raw 5 and one step";
    ASSERT_EQ(zeroWrites.size(), 1u);
    EXPECT_EQ(zeroWrites[0][2], 0x00) << "cell 0 back to the gas map's default 0";
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(blockKept);
    EXPECT_EQ(mapAfterShortCut, 2);
    EXPECT_TRUE(rangesTitle.endsWith(QLatin1String(" - ranges"))) << rangesTitle.toStdString();
    EXPECT_EQ(rangesMarkerRuns, 1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

TEST(PageCorrsMapE2E, OffLineTheMapsAreSelectedColouredCopiedAndShownAsStored) {
    TOrvexApplication& app = TestApplication("WinPageCorrsMapE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAnswers answers;
    TFormMainOrvex* form = nullptr;
    QString failure;
    std::vector<int> selected;
    std::vector<TColor> colours;
    std::vector<TColor> buttonColours;
    QString copyError;
    bool rangesKept = false;
    bool hiddenAfterLoad = false;
    bool storedHidden = false;
    bool copySettingsShownOnPetrolMap = true;
    bool copyRangesToCurrentEnabled = true;
    bool tab9Enabled = false;
    QString copyQuestion;
    bool map5LockedWhenShifted = false;
    bool map5OpenWithoutShift = false;
    int copiedValue = 0;
    int transposedValue = 0;

    auto* startup = new TStartup;
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        controller->Action("ActCorrsMap")->trigger();
        TPageCorrsMap* page = FindPage();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageCorrsMap")) || !page) {
            return fail("ActCorrsMap did not show the correction-maps page");
        }
        TModuleTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>();
        TUIStateTarvo* state = tarvo->UIState();
        for (int n : {1, 2, 3, 5}) {
            state->FMapCorrs[std::size_t(n - 1)]->FCorrsFunction->SetIntValue(
                n == 5 ? MapCorrs_FUNC_PetrolAdd_MPI : MapCorrs_FUNC_GasCorr);
        }
        page->UpdateGUIToHardware();
        // Map selection: the gas action keeps a gas map, the petrol one keeps a petrol map.
        const auto run = [&](const char* Action) {
            controller->Action(Action)->trigger();
            MessageQueue->TimerMessagesTimer();
            selected.push_back(page->CurrentMap());
        };
        page->SelectMap(3);
        run("ActGasCorrsMap");
        page->SelectMap(5);
        run("ActGasCorrsMap");
        run("ActAddingPetrol");
        MessageQueue->Publish(nullptr, QStringLiteral("MAP_CORRS_8"));
        MessageQueue->TimerMessagesTimer();
        selected.push_back(page->CurrentMap());

        // The Options menu on a petrol map and on map 2; the version-gated tabs open OFF-LINE.
        page->SelectMap(5);
        emit page->OptionsMenu()->aboutToShow();
        copySettingsShownOnPetrolMap = page->OptionsMenu()
                                           ->findChild<QMenu*>(QStringLiteral("MnICopySettings"))
                                           ->menuAction()
                                           ->isVisible();
        page->SelectMap(2);
        emit page->OptionsMenu()->aboutToShow();
        copyRangesToCurrentEnabled =
            page->OptionsMenu()->findChild<QAction*>(QStringLiteral("MnICopyRangesToMap2"))->isEnabled();
        page->UpdateGUIToHardware();
        tab9Enabled = page->Control(9)->PnlCorrsMap->parentWidget()->isEnabled();

        // Button colours of map 2 while map 1 is shown: disabled, empty, with values.
        page->SelectMap(1);
        TMapCorrs* map2 = state->FMapCorrs[1];
        map2->FCorrsEnabled->SetIntValue(0);
        colours.push_back(page->ButtonColor(2));
        map2->FCorrsEnabled->SetIntValue(1);
        map2->ResetCorrValues();
        colours.push_back(page->ButtonColor(2));
        map2->Cell(3, 3)->SetIntValue(4);
        colours.push_back(page->ButtonColor(2));
        // The button itself follows at the next tick: a cell's change alone marks the colours.
        const auto tick = [&] {
            Binder->ProcessBindingEvents(QString());
            page->UpdateCyclicValues();
            buttonColours.push_back(page->Button(2)->Appearance().Normal.Color);
        };
        map2->ResetCorrValues();
        tick();
        map2->Cell(7, 1)->SetIntValue(4);
        tick();
        map2->Cell(7, 1)->SetIntValue(0);
        tick();

        // Ranges the target does not offer (no range at all for an unavailable function): the error,
        // nothing copied.
        TMapCorrs* map1 = state->FMapCorrs[0];
        map2->FCorrsFunction->SetIntValue(MapCorrs_FUNC_Unavailable);
        map1->FCorrsRangeRows->SetIntValue(MapCorrs_Range_Rpm);
        if (tarvo->IsMapCorrsRangeAvailable(map2, MapCorrs_Range_Rpm)) {
            return fail("map 2 still offers RPM");
        }
        const int before = map2->FCorrsRangeRows->IntValue();
        answers.Texts.clear();
        page->CopyRangesToMap(2);
        copyError = answers.Texts.join(QLatin1Char('\n'));
        rangesKept = map2->FCorrsRangeRows->IntValue() == before;

        // Map 5's settings follow the shifted-injection option (no direct injection here).
        QWidget* map5Settings = page->Control(5)->PnlCorrsMapRight;
        // Followed at the binder's pass of a main tick (also run here, for a loaded machine).
        state->FConfigNumberOfShiftedIgnitions->SetIntValue(2);
        map5LockedWhenShifted = WaitFor(
            [&] {
                Binder->ProcessBindingEvents(QString());
                return !map5Settings->isEnabled();
            },
            5s);
        state->FConfigNumberOfShiftedIgnitions->SetIntValue(255);
        map5OpenWithoutShift = WaitFor(
            [&] {
                Binder->ProcessBindingEvents(QString());
                return map5Settings->isEnabled();
            },
            5s);

        // Copy settings from map 1 to map 3 after the question; transform map 1.
        page->SelectMap(1);
        map1->Cell(2, 5)->SetIntValue(7);
        answers.Texts.clear();
        page->CopySettingsToMap(3);
        copyQuestion = answers.Texts.join(QLatin1Char('\n'));
        copiedValue = state->FMapCorrs[2]->Cell(2, 5)->IntValue();
        page->TransformCurrentMap();
        transposedValue = map1->Cell(5, 2)->IntValue();

        // The show/hide state of map 3's settings is stored under its key and comes back.
        page->SelectMap(3);
        TCtlCorrsMap* ctl = page->Control(3);
        QTest::mouseClick(ctl->PnlShowHide, Qt::LeftButton);
        TMemIniFile ini(dir.filePath(QStringLiteral("orvex.ini")));
        Config->ShowHide()->Save(ini);
        storedHidden = !ini.ReadBool(QStringLiteral("ShowHide"), QStringLiteral("CtlCorrsMap_Map3"), true);
        ctl->ApplyShowHide(true);
        Config->ShowHide()->Load(ini);
        hiddenAfterLoad = ctl->PnlCorrsMapRight->isHidden();
        ctl->ApplyShowHide(true);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(selected, (std::vector<int>{3, 1, 5, 5}));
    EXPECT_EQ(colours, (std::vector<TColor>{RGBToColor(192, 192, 192), RGBToColor(227, 227, 227),
                                            RGBToColor(240, 228, 79)}));
    EXPECT_EQ(buttonColours, (std::vector<TColor>{RGBToColor(227, 227, 227), RGBToColor(240, 228, 79),
                                                  RGBToColor(227, 227, 227)}));
    EXPECT_TRUE(copyError.contains(QLatin1String("!!! Copy failed !!!"))) << copyError.toStdString();
    EXPECT_TRUE(copyError.contains(
        QLatin1String("The following ranges are not supported on the target correction map")))
        << copyError.toStdString();
    EXPECT_TRUE(rangesKept);
    EXPECT_TRUE(
        copyQuestion.contains(QLatin1String("All settings in target correction map will be overwritten.")))
        << copyQuestion.toStdString();
    EXPECT_TRUE(copyQuestion.contains(QLatin1String("Copy map settings: \""))) << copyQuestion.toStdString();
    EXPECT_EQ(copiedValue, 7);
    EXPECT_TRUE(map5LockedWhenShifted);
    EXPECT_TRUE(map5OpenWithoutShift);
    EXPECT_EQ(transposedValue, 7);
    EXPECT_FALSE(copySettingsShownOnPetrolMap);
    EXPECT_FALSE(copyRangesToCurrentEnabled);
    EXPECT_TRUE(tab9Enabled);
    EXPECT_TRUE(storedHidden);
    EXPECT_TRUE(hiddenAfterLoad);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
