// labels: e2e
// The whole program offscreen, connected to a simulated controller: recording starts by itself,
// the recorder action shows the Recorder page, and channel 8 draws the engine speed while its value
// label follows the reading; every channel's name shows whole at the designed size and at
// 1920 x 1080; the reset actions of the readings panel and of the recorder work.
// The channel menus of the page, the search and the map offer the emulation's analogue outputs only
// with a controller that has them; the small recorder window's chart switches the reading of an OBD
// value on and off in the controller through its channel menu.

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.DataRecorder.h"
#include "Lib.DataRecorderMenu.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.OBD.Module.h"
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
#include "Win.CtlReadingsDisplay.h"
#include "Win.CtlReadingsPanelGrid.h"
#include "Win.CtlRecorderChart.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"
#include "Win.DlgReadingsSmall.h"
#include "Win.DlgRecorder.h"
#include "Win.DlgRecorderMap.h"
#include "Win.DlgRecorderSearch.h"
#include "Win.FormMain.h"
#include "Win.PageRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

// The engine speed in the standard readings: after ten two-byte injection times, high byte first.
void SetEngineSpeed(TSimTarvo& Tarvo, int Rpm) {
    // Ten two-byte values fill bytes 0 to 19, so the speed is in bytes 20 and 21. For example,
    // 2500 is written as 0x09 then 0xC4.
    constexpr std::size_t KRpmOffset = 20;
    // The whole block is read, patched and written back, so the other standard readings keep their
    // values.
    TSimBytes bytes = Tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
    bytes[KRpmOffset] = static_cast<std::uint8_t>(Rpm >> 8);
    bytes[KRpmOffset + 1] = static_cast<std::uint8_t>(Rpm & 0xFF);
    Tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
}

TEST(PageRecorderE2E, TheRecorderPageDrawsTheEngineSpeedOfTheConnectedController) {
    TOrvexApplication& app = TestApplication("WinPageRecorderE2ETest");
    QStringList shown;
    // Every exception the program would show is collected here. The list must be empty at the end.
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    // A simulated controller with its main module and three extension modules, each at the version
    // its identity record gives.
    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    tarvo.SetSystemState(5);
    // The first speed, which channel 8's label and curve must show.
    SetEngineSpeed(tarvo, 2500);

    // Kept in a variable because the scenario connects to the port through it.
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QString firstValue;
    // The scenario runs inside the program's event loop. It only records what it saw, and the
    // checks run after RunProgram returns.
    QString followedValue;
    bool curveAtValue = false;
    bool readingsReset = false;
    bool recorderReset = false;
    QStringList cutNames;

    // Yes or OK to what the start-up and the checks after connecting ask.
    QTimer answer;
    // Every 5 ms, a modal dialog that is showing gets its Yes button clicked, or else its OK
    // button. Buttons are found by object name.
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

    // The steps run in order, and the first failure ends the scenario with its reason.
    const auto scenario = [&] {
        // On every way out, the preference to ask about saving the recording is turned off, so
        // closing the window does not stop at that question.
        auto close = qScopeGuard([&] {
            Config->Preferences()->StoreAskIfSaveRecorder(false);
            KeepClosing(form);
        });
        // Returns void, so each check can end the scenario with return fail(...).
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        ConnectToPort(*startup, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // Recording must start without any action, with more than two samples taken within 10 s.
        if (!WaitFor(
                [] { return DataRecorder && DataRecorder->Recording() && DataRecorder->DataCount() > 2; },
                10s)) {
            return fail("recording did not start by itself");
        }
        // The Recorder ribbon tab shows the page, and so does the recorder action from another tab.
        const auto recorderPage = [] {
            // The page counts only while its view panel is visible, not merely when it exists.
            auto* page =
                qobject_cast<TPageRecorder*>(ViewSwitcher->FindActiveView(QStringLiteral("PageRecorder")));
            return page && page->PnlView()->isVisible() ? page : nullptr;
        };
        // Index 1 is the Recorder tab. Index 0 is another tab, used to show that the action alone
        // brings the page up.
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
        // Channels are counted from 0 here, so channel 8 is index 7.
        if (panel->ChannelVariableName(7) != QLatin1String("RealRPM")) {
            return fail("channel 8 is not on the engine speed");
        }
        QLabel* value = panel->GetValue(7).AValue;
        // A timeout is not checked here. The label's text is stored and compared to 2500 at the
        // end.
        WaitFor([&] { return value->text() == QLatin1String("2500"); }, 10s);
        firstValue = value->text();

        // The curve: channel 8 is in the fourth band; 2500 of 0..10000 a quarter up from its bottom.
        auto* graph = view->Panel()->findChild<QWidget*>(QStringLiteral("PntRecGraph"));
        if (!graph) {
            return fail("no graph on the page");
        }
        const TVariableRec* rec = panel->GetValue(7).ARec;
        QRect band;
        // Band 3 is the fourth band, the one channel 8 is drawn in.
        view->CalculateGraphRect(3, band, graph->height());
        // The value's share of the variable's range, measured up from the band's bottom. For a
        // band from 0 to 100 and a range of 0 to 10000, 2500 gives y = 100 - 25 = 75.
        const int y =
            band.bottom() - static_cast<int>(Round((band.bottom() - band.top()) * (2500 - rec->RangeMin) /
                                                   (rec->RangeMax - rec->RangeMin)));
        // The curve's colour is channel 8's standard recorder colour, unpacked from TColor into a
        // QColor.
        const TColor c = StandardRecorderColors[7];
        const QColor colour(GetRValue(c), GetGValue(c), GetBValue(c));
        curveAtValue = WaitFor(
            [&] {
                // x is where sample Position() - 3 is drawn, in the graph's pixels after
                // scrolling. The graph is grabbed again until that pixel has the colour or 5 s
                // pass.
                const int x = (DataRecorder->Position() - 3) * RecorderZoom - view->ScrollPosition();
                const QImage img = graph->grab().toImage();
                return x >= 0 && x < img.width() && img.pixelColor(x, y) == colour;
            },
            5s);

        // The label must follow the controller's new reading, 3100.
        SetEngineSpeed(tarvo, 3100);
        WaitFor([&] { return value->text() == QLatin1String("3100"); }, 10s);
        followedValue = value->text();

        // The channels' names, long ones among them ("Switch temp.  [C.deg]"), whole in their
        // buttons once the window is rescaled to each size.
        for (const QSize size : {QSize(1016, 529), QSize(1920, 1080)}) {
            // The resize count is read before resizing. The wait then needs a new rescale and no
            // rescale still queued. A form already at the size is not resized and not waited for.
            const int before = form->FResizeCount;
            if (form->size() != size) {
                form->resize(size);
                if (!WaitFor([&] { return form->FResizeCount > before && !form->FIsResizeEnqueued; }, 20s)) {
                    return fail("the window was not rescaled");
                }
            }
            for (int i = 0; i < panel->ValuesCount(); ++i) {
                const TRecorderValueInfo& info = panel->GetValue(i);
                const QString name = DataRecorder->GetVarDesc(info.ARec);
                // A name counts as cut when the button shows other text or when the text is wider
                // than the button.
                if (info.BDesc->text() != name ||
                    info.BDesc->fontMetrics().horizontalAdvance(name) > info.BDesc->width()) {
                    cutNames << QStringLiteral("%1x%2 channel %3: \"%4\" shows \"%5\"")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(i + 1)
                                    .arg(name, info.BDesc->text());
                }
            }
        }

        // The readings panel made at start-up returns to its default channels (after Yes).
        TCtlRecorderPanel* readings = nullptr;
        // The readings panel is the top-level recorder panel that handles itself. If there are
        // several, the last one found is used.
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
        // Both recording and the sample count are checked, because a reset must stop recording and
        // empty the buffer.
        recorderReset = !DataRecorder->Recording() && DataRecorder->DataCount() == 0;
    };

    // Runs once the main form is shown, and starts the scenario on it.
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // OFF-LINE until the test connects: no port search at the first tick.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // The program must leave its event loop with exit code 0.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(firstValue, QStringLiteral("2500"));
    EXPECT_TRUE(curveAtValue) << "no curve of channel 8 at the engine speed";
    EXPECT_EQ(followedValue, QStringLiteral("3100"));
    EXPECT_TRUE(cutNames.isEmpty()) << cutNames.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(readingsReset);
    EXPECT_TRUE(recorderReset);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // The hook captures shown, which goes out of scope with this test, so it is cleared.
    TOrvexApplication::OnShowException = nullptr;
}

// The variables a channel menu offers, by name: its enabled variable items, wherever they hang.
QStringList Offered(const QMenu* Menu) {
    // Item tags are 1-based indexes into the recorder's current variables. Items with tag 0, for
    // example from data that is not a number, or with tags past the list are skipped, and so are
    // disabled items.
    QStringList names;
    const TVariableRecList* list = DataRecorder->CurrentVariables();
    for (const QAction* item : Menu->findChildren<QAction*>()) {
        const int tag = item->data().toInt();
        if (item->objectName().startsWith(QLatin1String("MnIChannel_Rec")) && item->isEnabled() && tag >= 1 &&
            tag <= list->Count()) {
            names << list->Items(tag - 1)->Source->Name();
        }
    }
    return names;
}

template <class T>
T* TopLevel() {
    // The first top-level widget of type T, or null if there is none.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(top)) {
            return found;
        }
    }
    return nullptr;
}

TEST(PageRecorderE2E, ChannelMenusOfferTheAnalogueOutputsOnlyOfAControllerThatHasThem) {
    TOrvexApplication& app = TestApplication("WinPageRecorderE2ETest");
    // These are the outputs that must be offered only in the case whose HasOutputs is true.
    const QStringList outputs = {"RealAnalogOutput1", "RealAnalogOutput2", "EmulInOut0Allowed",
                                 "EmulInOut1Allowed"};
    // The multipoint software's target: 4 the two-board controller, whose kind the device record
    // names, and 1 the standard one.
    struct TCase {
        std::uint8_t Target;
        TApplicationType Type;
        bool HasOutputs;
    };
    // The first case describes a two-board controller and the second a standard one. Only the
    // standard one has the outputs.
    for (const TCase c : {TCase{4, AT_MPI_M32M32_obd, false}, TCase{1, AT_MPI_M48_std, true}}) {
        SCOPED_TRACE(EnumName(c.Type).toStdString());
        TSimIdentity identity;
        identity.Record.AppTarget = c.Target;
        identity.Record.ApplicationType = static_cast<std::uint8_t>(c.Type);
        TSimControllerRig rig(identity);
        QObject answers;
        QStringList texts;
        // Platform dialogs are answered, and their texts are collected in texts.
        AnswerPlatformDialogs(&answers, texts);
        std::map<QString, QStringList> offered;
        QStringList debugEx;
        // RunConnected returns the failure the scenario sets, and an empty string when every step
        // ran.
        const QString failure = RunConnected(app, new TStartup, rig.sim.PortPath(), [&](QString& Failure) {
            TOrvexControllerVcl* controller = OrvexControllerVcl;
            controller->Action("ActRecorder")->Execute();
            auto* page = ShownView<TPageRecorder>();
            if (!page) {
                Failure = QStringLiteral("the recorder action did not show the Recorder page");
                return;
            }
            // The main module's extended debug readings, for the menus to hide without them.
            debugEx = ProgramRecorderMenuContext(DataRecorder).Availability.DebugExVariables;
            TCtlRecorderPanel* panel = page->CtlView()->CtlPanel();
            // Each menu is popped up for channel 1, read, and hidden before the next one opens.
            panel->PopupChannelMenu(1, QPoint(0, 0));
            offered["page"] = Offered(panel->PopMnChannels());
            panel->PopMnChannels()->hide();

            controller->Action("ActRecorderSearch")->Execute();
            auto* search = TopLevel<TDlgRecorderSearch>();
            if (!search) {
                Failure = QStringLiteral("the search action did not open its dialog");
                return;
            }
            // A search row's variable button opens the search's variable menu.
            search->BtnConditionAddClick();
            search->RowPanel(1)->BtnVariable->click();
            offered["search"] = Offered(search->PopMnSearchVars);
            search->PopMnSearchVars->hide();

            controller->Action("ActRecorderMap")->Execute();
            auto* map = TopLevel<TDlgRecorderMap>();
            if (!map) {
                Failure = QStringLiteral("the map action did not open its dialog");
                return;
            }
            // The map's value button opens its value menu, found by object name.
            map->AdvGwBValue->click();
            auto* values = map->findChild<QMenu*>(QStringLiteral("PopMnValue"));
            offered["map"] = Offered(values);
            values->hide();

            // The readings beside every page (the values panel the readings grid shows), and the small
            // readings window's displays.
            TCtlRecorderPanel* readingsPanel = ReadingsRecorderPanel;
            if (!readingsPanel) {
                Failure = QStringLiteral("no readings panel");
                return;
            }
            readingsPanel->PopupChannelMenu(1, QPoint(0, 0));
            offered["readings panel"] = Offered(readingsPanel->PopMnChannels());
            readingsPanel->PopMnChannels()->hide();

            // The small readings window gives the fifth menu and is closed after it is read.
            controller->Action("ActReadingsSmall")->Execute();
            auto* readings = qobject_cast<TDlgReadingsSmall*>(controller->FDlgReadingsSmall);
            if (!readings || !readings->isVisible()) {
                Failure = QStringLiteral("the small readings action did not open its window");
                return;
            }
            readings->CtlReadingsDisplay()->PopupDisplayMenu(1);
            offered["readings window"] = Offered(readings->CtlReadingsDisplay()->PopMnChannels());
            readings->CtlReadingsDisplay()->PopMnChannels()->hide();
            readings->close();
        });
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        // These debug readings are expected in both cases.
        for (const char* name : {"RealDebugCounter3_1", "RealDebugCounter4_8", "RealDebugCounter6_1",
                                 "RealDebugTime2_1", "RealDebugTime3_8"}) {
            EXPECT_TRUE(debugEx.contains(QLatin1String(name))) << name;
        }
        for (const char* name : {"RealDebugCounter1_1", "RealDebugCounter5_1", "RealDebugTime1_1"}) {
            EXPECT_FALSE(debugEx.contains(QLatin1String(name))) << name;
        }
        // A scenario that stopped early read fewer than five menus, so the per-menu checks are not
        // run.
        ASSERT_EQ(offered.size(), 5u);
        for (const auto& [where, names] : offered) {
            // The emulation's inputs are offered with both.
            EXPECT_TRUE(names.contains(QStringLiteral("RealAnalogInput1"))) << where.toStdString();
            for (const QString& output : outputs) {
                EXPECT_EQ(names.contains(output), c.HasOutputs)
                    << where.toStdString() << ": " << output.toStdString();
            }
        }
    }
}

// The OBD reading's allow flag of the speed (PID 0D): bit 0x08 of the second allow byte.
bool SpeedAllowed() {
    // The module's state is read while the variables' section lock is held.
    TVariable::TSectionLock lock;
    auto* obd = OrvexManager->FindModule<TModuleOBD>();
    return obd->UIState()->FOBDAllowVariable[obdpid_readVehicleSpeed]->Enabled();
}

TEST(PageRecorderE2E, TheChartsChannelMenuSwitchesTheReadingOfAnOBDValue) {
    TOrvexApplication& app = TestApplication("WinPageRecorderE2ETest");
    TSimIdentity identity;
    // The OBD module is given version 7 in the identity.
    identity.Record.AppExt2ModuleVersion = 7;
    TSimControllerRig rig(identity);
    // Connected to a car that supports and allows every PID.
    rig.obd.SetReading(SimObdReadings::ActionMain, 4);
    rig.obd.SetSection(163, TSimBytes(16, 0xFF));
    rig.sim.SetSection(167, TSimBytes(16, 0xFF));
    QObject answers;
    QStringList texts;
    AnswerPlatformDialogs(&answers, texts);
    // The allow writes (code 168) after the first From.
    const auto allowWrites = [&](std::size_t From = 0) {
        std::vector<TSimBytes> writes;
        for (const TSimRequest& request : rig.sim.Requests()) {
            if (request.Code() == 168) {
                writes.push_back(request.Data());
            }
        }
        writes.erase(writes.begin(),
                     writes.begin() + static_cast<std::ptrdiff_t>(std::min(From, writes.size())));
        return writes;
    };
    // 0xFF with bit 0x08 cleared in byte 1 gives 0xF7: every PID allowed except the speed.
    TSimBytes speedOff(16, 0xFF);
    speedOff[1] = 0xF7;
    const TSimBytes speedOn(16, 0xFF);

    // Each result starts at the opposite of what is expected, so a scenario that stops early fails
    // each check it did not reach.
    bool descBesideBox = false;
    bool otherChannelSwitch = true;
    bool itemShown = false;
    bool itemChecked = false;
    QString itemText;
    bool offAfterClick = true;
    std::vector<TSimBytes> writesOff;
    bool offAfterRefresh = true;
    bool onAfterChoice = false;
    std::vector<TSimBytes> writesOn;
    const QString failure = RunConnected(app, new TStartup, rig.sim.PortPath(), [&](QString& Failure) {
        OrvexControllerVcl->Action("ActDlgRecorderSmall")->Execute();
        auto* window = TopLevel<TDlgRecorderSmall>();
        auto* chart = window ? window->findChild<TCtlRecorderChart*>() : nullptr;
        if (!chart) {
            Failure = QStringLiteral("the small recorder window shows no chart");
            return;
        }
        TCtlRecorderPanel* panel = chart->CtlView()->CtlPanel();
        QMenu* menu = panel->PopMnChannels();
        const QString speedItem =
            QStringLiteral("MnIChannel_Rec%1").arg(panel->CandidateIndexOf(QStringLiteral("OBDSpeed")));
        // Offered once the OBD connection is known.
        const auto choose = [&] {
            // The channel menu is popped up again until the speed item is enabled, and then the
            // item is triggered. After that the channel's allow box must appear.
            const bool chosen = WaitFor(
                [&] {
                    panel->PopupChannelMenu(1, QPoint(0, 0));
                    QAction* item = menu->findChild<QAction*>(speedItem);
                    if (item && item->isEnabled()) {
                        item->trigger();
                    }
                    menu->hide();
                    return item && item->isEnabled();
                },
                10s);
            return chosen && WaitFor([&] { return !panel->GetValue(0).CAllow->isHidden(); }, 5s);
        };
        if (!choose()) {
            Failure = QStringLiteral("the chart's first channel did not take the OBD speed with its box");
            return;
        }
        const TRecorderValueInfo& first = panel->GetValue(0);
        // The description must begin to the right of the allow box.
        descBesideBox = first.BDesc->geometry().left() > first.CAllow->geometry().right();
        // A channel of the controller's own readings has no switch.
        panel->PopupChannelMenu(2, QPoint(0, 0));
        otherChannelSwitch = menu->findChild<QAction*>(QStringLiteral("MnIAllowReading")) != nullptr;
        menu->hide();
        panel->PopupChannelMenu(1, QPoint(0, 0));
        QAction* allow = menu->findChild<QAction*>(QStringLiteral("MnIAllowReading"));
        itemShown = allow != nullptr;
        if (!allow) {
            menu->hide();
            return;
        }
        itemChecked = allow->isChecked();
        itemText = allow->text();
        // Writes are counted first, so only the write caused by the click is compared, and it must
        // equal speedOff.
        const std::size_t before = allowWrites().size();
        allow->trigger();
        menu->hide();
        WaitFor([&] { return allowWrites().size() > before; }, 5s);
        offAfterClick = SpeedAllowed();
        writesOff = allowWrites(before);

        // A refresh of the chart leaves the user's choice alone.
        panel->SetRefreshRequired();
        chart->CtlView()->RefreshView(false, false);
        offAfterRefresh = SpeedAllowed();

        // Choosing the speed again switches its reading on.
        const std::size_t beforeOn = allowWrites().size();
        if (!choose()) {
            Failure = QStringLiteral("the OBD speed could not be chosen again");
            return;
        }
        WaitFor([&] { return allowWrites().size() > beforeOn; }, 5s);
        onAfterChoice = SpeedAllowed();
        writesOn = allowWrites(beforeOn);
    });
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(descBesideBox);
    EXPECT_FALSE(otherChannelSwitch);
    EXPECT_TRUE(itemShown);
    EXPECT_TRUE(itemChecked);
    EXPECT_EQ(itemText, QStringLiteral("Read from OBD"));
    EXPECT_FALSE(offAfterClick);
    EXPECT_EQ(writesOff, std::vector<TSimBytes>{speedOff});
    EXPECT_FALSE(offAfterRefresh);
    EXPECT_TRUE(onAfterChoice);
    EXPECT_EQ(writesOn, std::vector<TSimBytes>{speedOn});
}

}  // namespace
