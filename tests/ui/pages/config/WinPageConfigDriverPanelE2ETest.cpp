// labels: e2e
// The whole program offscreen, connected to a simulated controller with an RGB driver panel in the
// user colour schema: the driver-panel page is shown by its action; "Buzzer test" sends action 35,
// the RGB page's "Auto" 34, "Test Bright" 36 and "Test Dark" 37;
// the sensor GLS_0_90 makes the panel write carry the thresholds 21, 47, 61, 72; LED 2's colour
// label opens the colour dialog at (20, 20) of "Diodes brightness", RED reaches the panel write at
// once and Cancel writes the old colour back; "Turn off" on the state LED writes the panel with bit
// 7 of its first option byte set and nothing else changed; with the controller locked the test
// button only beeps and sends nothing.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.DlgColorSelect.h"
#include "Win.FormMain.h"
#include "Win.PageConfigDriverPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Request code of an action frame. ActionsSent takes the first data byte of such a frame as the
// action number, so a buzzer test arrives as the frame {35}.
constexpr std::uint8_t KActionCode = 4;
// Request code of a driver-panel section write. Sent collects these frames, and the final checks
// read the offsets below out of their data.
constexpr std::uint8_t KPanelWrite = 18;
// Offsets in the panel section: sensor, thresholds 0 .. 3, model, colour schema, LED 2's colour
// (three bytes, low byte first).
constexpr std::size_t KThreshold0 = 1;
// Offset of the panel model. It is set to DPT_Ulvo7rgb so the page shows the RGB layout, with the
// per-LED colour labels and the three RGB test buttons.
constexpr std::size_t KPanelType = 5;
// The simulated section starts at 0x55 here. Turning the state LED off is therefore expected to
// write 0x55 | 0x80 = 0xD5, with every other byte unchanged.
constexpr std::size_t KLinBitOptions = 9;  // bit 7: the state LED turned off
// Value 1 is the user schema. In that schema LED 2's colour label is shown, and the scenario
// clicks that label.
constexpr std::size_t KColorSchema = 15;
// LED 2's colour is stored low byte first. The bytes 00 FF 00 read as 0x00FF00. RED, which the
// module holds as 0x0000FF, is written as FF 00 00.
constexpr std::size_t KLevelG2 = 32;
// Standard readings: RealPanelOutputs (bit 6 the state LED) and RealSystemStateFlags3 (bit 0 the
// controller's lock, bit 4 the malfunction).
constexpr std::size_t KPanelOutputs = 77;
// Offset of RealSystemStateFlags3 in the standard readings. The scenario ORs in 0x01 for the lock,
// and sets or clears 0x10 for the malfunction.
constexpr std::size_t KLockFlags = 85;

// The action frames that carry Action, since request From.
std::vector<TSimBytes> ActionsSent(const TSimulatedController& Sim, std::uint8_t Action, std::size_t From) {
    // Scans the recorded requests only from index From onward, so each step counts only the frames
    // its own click caused. Frames with empty data are skipped before byte 0 is read.
    std::vector<TSimBytes> frames;
    const auto requests = Sim.Requests();
    for (std::size_t i = From; i < requests.size(); ++i) {
        if (requests[i].Code() == KActionCode && !requests[i].Data().empty() &&
            requests[i].Data()[0] == Action) {
            frames.push_back(requests[i].Data());
        }
    }
    return frames;
}

// The same scan as ActionsSent, keyed only on the request code. It returns each matching frame's
// data in the order the frames arrived.
std::vector<TSimBytes> Sent(const TSimulatedController& Sim, std::uint8_t Code, std::size_t From) {
    std::vector<TSimBytes> frames;
    const auto requests = Sim.Requests();
    for (std::size_t i = From; i < requests.size(); ++i) {
        if (requests[i].Code() == Code) {
            frames.push_back(requests[i].Data());
        }
    }
    return frames;
}

// Every result is gathered into locals inside the scenario and checked only after RunProgram
// returns. A step that stops early therefore shows up as a failure message or as an empty result.
TEST(PageConfigDriverPanelE2E, ButtonsSensorAndColoursReachTheController) {
    TOrvexApplication& app = TestApplication("WinPageConfigDriverPanelE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // The simulated main module answers only these four actions. They are exactly the ones the
    // buzzer button and the three RGB buttons send.
    tarvo.AnswerActions({doACT_Tarvo_buzzerBeep, doACT_Tarvo_enableGasLevelSensCalibrMode,
                         doACT_Tarvo_panelRGB_testLedBright, doACT_Tarvo_panelRGB_testLedDark});
    // Starts from the simulator's own panel section and changes only the model, the options byte,
    // the schema and LED 2's colour. Later writes can then be compared byte for byte against these
    // values.
    TSimBytes panel = tarvo.Bytes(QStringLiteral("TarvoPanel"));
    panel[KPanelType] = DPT_Ulvo7rgb;
    panel[KLinBitOptions] = 0x55;  // the controller's defaults: state LED on
    panel[KColorSchema] = 1;       // user defined colours
    panel[KLevelG2] = 0x00, panel[KLevelG2 + 1] = 0xFF, panel[KLevelG2 + 2] = 0x00;
    tarvo.SetBytes(QStringLiteral("TarvoPanel"), panel);

    // Yes or OK to what the start-up asks; No to unlocking.
    QStringList texts;
    QObject owner;
    // Texts that mention unlocking are answered No. For every other text the callback returns an
    // empty string and leaves the answer to AnswerPlatformDialogs, which collects each text into
    // texts.
    AnswerPlatformDialogs(&owner, texts, [](const QString& Text) {
        return Text.contains(QLatin1String("unlock")) ? QStringLiteral("No") : QString();
    });

    // This start-up records each beep as text in Beeper->Beeps. The locked step reads that list to
    // see the refused buzzer press.
    auto* startup = new TBeepRecordingStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    std::vector<TSimBytes> buzzerFrames, sensorWrites, redWrites, cancelWrites, turnOffWrites;
    // The frames of the RGB page's "Auto", "Test Bright" and "Test Dark", in that order.
    std::vector<std::vector<TSimBytes>> rgbButtonFrames;
    QPoint dialogAt, expectedAt;
    // Stays -1 unless the dialog step runs, so a colour dialog that never opened fails the
    // 0x0000FF check.
    int colourDuringDialog = -1;
    int lockedFramesAfter = -1;
    // Both LED flags start at the opposite of the expected outcome, so a scenario that stops
    // before reaching them fails both checks.
    bool stateLedWithoutMalfunction = true;
    bool stateLedInMalfunction = false;
    QStringList lockedBeeps;

    // Runs inside the shown main window. Each failure returns early with a message, and the scope
    // guard closes the program on every exit so RunProgram can return.
    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        TModuleTarvo* module = manager->FindModule<TModuleTarvo>();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // First waits for the after-connect checks and their dialogs, then for any settings write
        // they queued. Request counts taken later therefore include nothing left over from
        // connecting.
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }
        OrvexControllerVcl->Action("ActConfigDriverPanel")->trigger();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageConfigDriverPanel"))) {
            return fail("ActConfigDriverPanel did not show the driver-panel page");
        }
        auto* buzzer = form->findChild<QPushButton*>(QStringLiteral("BtnRgbBuzzerTest"));
        auto* sensor = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBConfGasLevelSensor"));
        auto* led2 = form->findChild<QLabel*>(QStringLiteral("Ulvo7RgbLblLedStateThreshold2"));
        auto* group = form->findChild<QWidget*>(QStringLiteral("GrBPanelConfDarkThreshold"));
        if (!buzzer || !sensor || !led2 || !group) {
            return fail("the page's controls are not in the main window");
        }

        std::size_t before = sim.Requests().size();
        QTest::mouseClick(buzzer, Qt::LeftButton);
        WaitFor([&] { return !ActionsSent(sim, doACT_Tarvo_buzzerBeep, before).empty(); }, 5s);
        buzzerFrames = ActionsSent(sim, doACT_Tarvo_buzzerBeep, before);
        // The three RGB buttons with their action codes, in the same order as the frames are
        // pushed into rgbButtonFrames and checked as 34, 36 and 37.
        for (const auto& [name, code] :
             {std::pair{"Ulvo7RgbBtnSetAutoCalibrationMode", doACT_Tarvo_enableGasLevelSensCalibrMode},
              std::pair{"Ulvo7RgbBtnTestLedBright", doACT_Tarvo_panelRGB_testLedBright},
              std::pair{"Ulvo7RgbBtnTestLedDark", doACT_Tarvo_panelRGB_testLedDark}}) {
            auto* shown = ShownView<TPageConfigDriverPanel>();
            // The buttons are looked up only inside the shown page's view, and each must be
            // enabled; a click on a disabled button would send nothing.
            auto* button = shown ? shown->PnlView()->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
            if (!button || !button->isEnabled()) {
                return fail("an RGB page button is missing or disabled");
            }
            // Copied into a plain local so the WaitFor lambda captures an ordinary value rather
            // than the loop's binding.
            const std::uint8_t action = code;
            before = sim.Requests().size();
            QTest::mouseClick(button, Qt::LeftButton);
            WaitFor([&] { return !ActionsSent(sim, action, before).empty(); }, 5s);
            rgbButtonFrames.push_back(ActionsSent(sim, action, before));
        }

        // The sensor item is found by its tag GLS_0_90, not by its caption.
        QAction* gls = GlowMenuItemByTag(sensor, GLS_0_90);
        if (!gls) {
            return fail("no GLS_0_90 in the sensor menu");
        }
        before = sim.Requests().size();
        // The panel write this causes should carry the sensor in byte 0 and the preset thresholds
        // 21, 47, 61, 72 at offsets 1 to 4.
        gls->trigger();
        WaitFor(
            [&] { return !Sent(sim, KPanelWrite, before).empty() && !manager->GetPendingSettingsWrite(); },
            5s);
        sensorWrites = Sent(sim, KPanelWrite, before);

        // LED 2: RED, then Cancel.
        if (!WaitFor([&] { return led2->isVisible(); }, 2s)) {
            return fail("LED 2's colour label is hidden in the user schema");
        }
        // The colour dialog is expected at point (20, 20) of the group GrBPanelConfDarkThreshold,
        // in global coordinates, because the dialog's pos() is global.
        expectedAt = group->mapToGlobal(QPoint(20, 20));
        // Queued with a zero timeout so it runs while the colour dialog opened by the label click
        // is up. The click below returns only after this body presses Cancel.
        QTimer::singleShot(0, form, [&] {
            TDlgColorSelect* dialog = TDlgColorSelect::Instance();
            if (!dialog || !dialog->isVisible()) {
                return fail("the colour dialog did not open");
            }
            dialogAt = dialog->pos();
            const std::size_t from = sim.Requests().size();
            QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("AdvSmoothButton1")),
                              Qt::LeftButton);
            // Read right after RED is picked and before waiting for any write: the module's
            // variable must already hold 0x0000FF while the dialog is open.
            colourDuringDialog = module->UIState()->FPanelRgbLedLevelG2->IntValue();
            WaitFor(
                [&] { return !Sent(sim, KPanelWrite, from).empty() && !manager->GetPendingSettingsWrite(); },
                5s);
            redWrites = Sent(sim, KPanelWrite, from);
            // Cancel puts the old colour 0x00FF00 back. It reaches the controller as a further
            // panel write after the dialog closes.
            dialog->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
        });
        before = sim.Requests().size();
        QTest::mouseClick(led2, Qt::LeftButton);
        // Counted after the click returns, so only writes made after the dialog closed are
        // collected here. The RED write made inside the dialog is not among them.
        const std::size_t afterDialog = sim.Requests().size();
        WaitFor(
            [&] {
                return !Sent(sim, KPanelWrite, afterDialog).empty() && !manager->GetPendingSettingsWrite();
            },
            5s);
        cancelWrites = Sent(sim, KPanelWrite, afterDialog);

        // "Turn off" on the state LED: connected, its shape shows only during a malfunction.
        auto* turnOff = form->findChild<QCheckBox*>(QStringLiteral("Ulvo7RgbChBLedStateDisabled"));
        // The readings panel's drawing of the panel has a shape of the same name: the page's own.
        auto* page = ShownView<TPageConfigDriverPanel>();
        // Searching only the page's view keeps the shape of the same name in the readings panel
        // out of the check.
        auto* stateLed =
            page ? page->PnlView()->findChild<QWidget*>(QStringLiteral("Ulvo7RgbShpLedStateColor")) : nullptr;
        if (!turnOff || !stateLed) {
            return fail("no state LED controls");
        }
        before = sim.Requests().size();
        QTest::mouseClick(turnOff, Qt::LeftButton);
        WaitFor(
            [&] { return !Sent(sim, KPanelWrite, before).empty() && !manager->GetPendingSettingsWrite(); },
            5s);
        turnOffWrites = Sent(sim, KPanelWrite, before);
        // Lights the state LED (bit 6 of the panel outputs) and sets or clears the malfunction
        // bit. It then waits until the program's state shows that LED lit, that malfunction value
        // and the LED turned off. The visibility checks therefore run on values the program has
        // already read.
        const auto report = [&](bool Malfunction) {
            TSimBytes readings = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
            readings[KPanelOutputs] |= 0x40;
            readings[KLockFlags] = static_cast<std::uint8_t>(Malfunction ? readings[KLockFlags] | 0x10
                                                                         : readings[KLockFlags] & ~0x10);
            tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), readings);
            TUIStateTarvo* s = module->UIState();
            return WaitFor(
                [&] {
                    return s->FRealPanelLedState->IntValue() == 1 &&
                           s->FRealMalfunction->IntValue() == int(Malfunction) &&
                           s->FOptionPanelLedStateColorDisabled->IntValue() == 1;
                },
                5s);
        };
        if (!report(false)) {
            return fail("the lit state LED did not reach the program");
        }
        // WaitFor's result is ignored. The visibility recorded right after it carries the outcome
        // into the final check.
        WaitFor([&] { return !stateLed->isVisible(); }, 5s);
        stateLedWithoutMalfunction = stateLed->isVisible();
        if (!report(true)) {
            return fail("the malfunction did not reach the program");
        }
        WaitFor([&] { return stateLed->isVisible(); }, 5s);
        stateLedInMalfunction = stateLed->isVisible();
        // Clears the malfunction again, so in the next step only the lock bit differs from the
        // normal readings.
        report(false);

        // Locked: a beep, and nothing sent.
        TSimBytes readings = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
        readings[KLockFlags] |= 0x01;
        tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), readings);
        if (!WaitFor([&] { return module->UIState()->FRealDeviceIsLocked->IntValue() == 1; }, 5s)) {
            return fail("the lock did not reach the program");
        }
        // The lock can raise the unlock question, which the callback answers No. The click waits
        // until no modal dialog is left.
        WaitFor([&] { return !QApplication::activeModalWidget(); }, 5s);
        // Emptied so that only the beeps of this one click are checked.
        startup->Beeper->Beeps.clear();
        before = sim.Requests().size();
        QTest::mouseClick(buzzer, Qt::LeftButton);
        lockedBeeps = startup->Beeper->Beeps;
        // The device action is synchronous: a frame would be in by now.
        lockedFramesAfter = static_cast<int>(ActionsSent(sim, doACT_Tarvo_buzzerBeep, before).size());
    };
    // Keeps the form for the scenario and makes the end of the after-connect checks set checksDone
    // before the scenario starts.
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // The scenario's scope guard closes the program, so RunProgram returns; 0 is its expected exit
    // code.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(buzzerFrames.size(), 1u);
    EXPECT_EQ(buzzerFrames[0], (TSimBytes{35}));
    ASSERT_EQ(rgbButtonFrames.size(), 3u);
    EXPECT_EQ(rgbButtonFrames[0], std::vector<TSimBytes>{TSimBytes{34}});
    EXPECT_EQ(rgbButtonFrames[1], std::vector<TSimBytes>{TSimBytes{36}});
    EXPECT_EQ(rgbButtonFrames[2], std::vector<TSimBytes>{TSimBytes{37}});
    ASSERT_FALSE(sensorWrites.empty());
    const TSimBytes& sensorWrite = sensorWrites.back();
    EXPECT_EQ(sensorWrite[0], GLS_0_90);
    EXPECT_EQ(TSimBytes(sensorWrite.begin() + KThreshold0, sensorWrite.begin() + KThreshold0 + 4),
              (TSimBytes{21, 47, 61, 72}));
    EXPECT_EQ(dialogAt, expectedAt);
    EXPECT_EQ(colourDuringDialog, 0x0000FF);
    ASSERT_FALSE(redWrites.empty());
    EXPECT_EQ(TSimBytes(redWrites.back().begin() + KLevelG2, redWrites.back().begin() + KLevelG2 + 3),
              (TSimBytes{0xFF, 0x00, 0x00}));
    ASSERT_FALSE(cancelWrites.empty());
    EXPECT_EQ(TSimBytes(cancelWrites.back().begin() + KLevelG2, cancelWrites.back().begin() + KLevelG2 + 3),
              (TSimBytes{0x00, 0xFF, 0x00}));
    ASSERT_FALSE(turnOffWrites.empty());
    // The last write after Cancel serves as the baseline. The ASSERT pins its option byte to 0x55,
    // so the turn-off write must equal it with only that byte changed to 0xD5.
    TSimBytes expectedTurnOff = cancelWrites.back();
    ASSERT_EQ(expectedTurnOff[KLinBitOptions], 0x55);
    expectedTurnOff[KLinBitOptions] = 0xD5;
    EXPECT_EQ(turnOffWrites.back(), expectedTurnOff);
    // While locked, the press is refused with a beep that names action 35, and no buzzer frame is
    // sent.
    EXPECT_TRUE(lockedBeeps.contains(QStringLiteral("DeviceDoAction -> TTarvoDoAction: 35")))
        << lockedBeeps.join('|').toStdString();
    EXPECT_EQ(lockedFramesAfter, 0);
    EXPECT_FALSE(stateLedWithoutMalfunction);
    EXPECT_TRUE(stateLedInMalfunction);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
