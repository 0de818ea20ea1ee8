// labels: e2e
// The whole program started with --debug, offscreen, connected to a simulated controller: "..Debug Tarvo"
// shows the debug page in its own colour and ticking box 3 of "..Debug bits 1" sends one write of the debug
// configuration with bit 2 of its first byte set; "Select colors..." on the menu of the recorder
// page's fourth channel opens the colour dialog with that channel's box orange, and a colour chosen
// there lands in "RecorderColor3" of the INI file and in the page's value label of that channel; the
// "Options" button of the output-1 page opens the emulation options dialog, and ".Recorder map..."
// shows the recorder map.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "App.Preferences.h"
#include "Lib.BaseView.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "RActions.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlRecorderPanel.h"
#include "Win.CtlRecorderView.h"
#include "Win.DlgEmulationOptions.h"
#include "Win.DlgRecorderColors.h"
#include "Win.DlgRecorderMap.h"
#include "Win.FormMain.h"
#include "Win.PageDebug.h"
#include "Win.PageEmulFuncInOut1.h"
#include "Win.PageRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KDebugConfigWrite = 8;
// Channel 4's new colour: the second colour button, channel 8's standard #E327FF.
constexpr TColor KChosen = 16721891;

std::vector<TSimBytes> Writes(const TSimulatedController& Sim, std::uint8_t Code) {
    std::vector<TSimBytes> writes;
    for (const TSimRequest& request : Sim.Requests()) {
        if (request.Code() == Code) {
            writes.push_back(request.Data());
        }
    }
    return writes;
}

TEST(DebugPagesE2E, DebugBitsReachTheControllerAndAChannelColourTheIniAndThePage) {
    TOrvexApplication& app = TestApplication("WinDebugPagesE2ETest", {"--debug"});
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TSimControllerRig rig;
    TSimulatedController& sim = rig.sim;

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    std::vector<TSimBytes> debugWrites;
    QColor pageColour;
    TColor markedBorder = 0, otherBorder = 0;
    bool dialogSeen = false;
    bool optionsSeen = false;
    bool mapShown = false;
    QString ini;
    TColor labelColor = 0;

    // Questions of the start and the checks after connecting: Yes or OK. The colour dialog: what it
    // shows is noted, channel 4 takes a colour, and it is closed.
    QTimer answer;
    AnswerModalDialogs(answer);
    QTimer colours;
    QObject::connect(&colours, &QTimer::timeout, [&] {
        if (auto* options = qobject_cast<TDlgEmulationOptions*>(QApplication::activeModalWidget())) {
            optionsSeen = true;
            options->reject();
            return;
        }
        auto* dlg = qobject_cast<TDlgRecorderColors*>(QApplication::activeModalWidget());
        if (!dlg) {
            return;
        }
        dialogSeen = true;
        markedBorder = dlg->ColorBox(3)->BorderColor();
        otherBorder = dlg->ColorBox(4)->BorderColor();
        dlg->Selector(3)->ChooseEntry(2);
        dlg->reject();
    });
    colours.start(5);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        // The main tick that takes up the connection runs the checks after connecting; from then on
        // a user's change is a write. They ask and write first: the write counted below is the box's.
        bool checked = false;
        NoteWhenRun(controller->FOnCheckVariablesAfterConnect, checked);
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        const auto settled = [&] {
            return checked && !QApplication::activeModalWidget() && !manager->GetPendingSettingsWrite();
        };
        if (!WaitFor(settled, 20s)) {
            return fail("the connect left questions or writes behind");
        }

        // --- the debug page
        controller->Action("ActDebugTarvo")->Execute();
        auto* page = ShownView<TPageDebug>();
        if (!page) {
            return fail("..Debug Tarvo did not show the debug page");
        }
        // Shown to the end: the page's own colour is the last step of its activation.
        QWidget* pnlPage = page->PnlPage();
        pageColour =
            pnlPage->autoFillBackground() ? pnlPage->palette().color(pnlPage->backgroundRole()) : QColor();
        const std::size_t before = Writes(sim, KDebugConfigWrite).size();
        page->BitBox(1, 3)->click();
        WaitFor([&] { return Writes(sim, KDebugConfigWrite).size() > before; }, 20s);
        WaitFor(settled, 20s);
        const auto writes = Writes(sim, KDebugConfigWrite);
        debugWrites.assign(writes.begin() + static_cast<std::ptrdiff_t>(before), writes.end());

        // --- the colour of channel 4
        controller->Action("ActRecorder")->Execute();
        auto* recorder = ShownView<TPageRecorder>();
        if (!recorder) {
            return fail("the recorder page is not shown");
        }
        TCtlRecorderPanel* panel = recorder->CtlView()->CtlPanel();
        panel->PopMnChannels()->setProperty("Tag", 4);
        if (!TriggerMenuItem(panel->PopMnChannels(), QStringLiteral("Select colors..."))) {
            return fail("the channel menu offers no \"Select colors...\"");
        }
        QFile file(Config->IniFilePath());
        if (file.open(QIODevice::ReadOnly)) {
            ini = QString::fromUtf8(file.readAll());
        }
        WaitFor([&] { return panel->GetValue(3).AValue->property("FontColor").toInt() == int(KChosen); },
                20s);
        labelColor = static_cast<TColor>(panel->GetValue(3).AValue->property("FontColor").toInt());

        // --- the emulation options of output 1, and the recorder map
        controller->Action("ActEmulFuncInOut1")->Execute();
        auto* out1 = ShownView<TPageEmulFuncInOut1>();
        if (!out1) {
            return fail("the output-1 page is not shown");
        }
        out1->Control<TAdvGlowButton>(QStringLiteral("AdvGwBOptions"))->click();
        controller->Action("ActRecorderMap")->Execute();
        mapShown = qobject_cast<TDlgRecorderMap*>(controller->FDlgRecorderMap) &&
                   controller->FDlgRecorderMap->isVisible();
        if (controller->FDlgRecorderMap) {
            controller->FDlgRecorderMap->hide();
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();
    colours.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(pageColour, QColor(255, 255, 210));
    ASSERT_EQ(debugWrites.size(), 1u);
    ASSERT_FALSE(debugWrites[0].empty());
    EXPECT_EQ(debugWrites[0][0], 0x04) << "the first byte is debug bits 1";
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(markedBorder, TColor(0x0080FF));
    EXPECT_EQ(otherBorder, TColor(0x808080));
    EXPECT_TRUE(ini.contains(QStringLiteral("RecorderColor3=16721891"))) << ini.toStdString();
    EXPECT_EQ(labelColor, KChosen);
    EXPECT_TRUE(optionsSeen);
    EXPECT_TRUE(mapShown);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
