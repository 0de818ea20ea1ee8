// labels: e2e
// The whole program offscreen, connected to a simulated controller with analog outputs and
// emulation firmware 6: the EMUL control action shows the In/Out Control page with the simulated
// input voltages; filter 8 chosen on input 1 goes out as one configuration write carrying 8 and
// paints the filter box orange; ticking input 1's inverted mark writes its bit and paints the mark
// orange; the 12 V high-load function (firmware 7) only asks about the update and sends nothing.

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "App.Custom.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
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
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KEmulConfigWrite = 197;
// Input 1's filter in the emulation configuration payload: after the flag byte, ten input types
// and four 12 V functions.
constexpr std::size_t KInput1Filter = 15;
// The second flag byte (bit 0: input 1 inverted) closes a version-6 payload.
constexpr std::size_t KConfigBits2 = 33;
// A version-6 controller's configuration payload.
constexpr std::size_t KConfigLengthV6 = 34;

// The item of a glow button's menu that matches, reached as a user does: Enter on the button makes
// the menu, dropping it down fills it.
QAction* MenuItem(TAdvGlowButton* Button, const std::function<bool(QAction*)>& Match) {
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
        if (!item->isSeparator() && !item->menu() && Match(item)) {
            return item;
        }
    }
    return nullptr;
}

std::vector<TSimBytes> ConfigWritesSince(const TSimulatedController& Sim, std::size_t From) {
    std::vector<TSimBytes> writes;
    const auto requests = Sim.Requests();
    for (std::size_t i = From; i < requests.size(); ++i) {
        if (requests[i].Code() == KEmulConfigWrite) {
            writes.push_back(requests[i].Data());
        }
    }
    return writes;
}

// A few pixels inside the frame, below the box's button.
QColor FaceOf(QWidget* Box) {
    return Box->grab().toImage().pixelColor(3, Box->height() - 4);
}

TEST(PageEmulControlE2E, TheControlPageShowsTheInputsSendsTheFilterAndHoldsBackHighLoadOnOldFirmware) {
    TOrvexApplication& app = TestApplication("WinPageEmulControlE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    identity.Record.AppExt3ModuleVersion = 6;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    emul.SetReadingWord(SimEmulReadings::Input1, 1250);
    emul.SetReadingWord(SimEmulReadings::Input1 + 8, 3300);  // input 5

    TFormMainOrvex* form = nullptr;
    QString failure;
    bool checksDone = false;
    bool outputColumn = false;
    QString input1, input5;
    std::vector<TSimBytes> filterWrites, highLoadWrites;
    QColor filterFace;
    std::vector<TSimBytes> invertWrites;
    QColor invertFace;
    QStringList updateQuestions;
    int highLoadBefore = -1;
    int highLoadAfter = -2;

    // No to the update offers (recorded); Yes or OK to what the start-up and the checks after
    // connecting ask.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        QString text;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            text += label->text();
        }
        const bool offer = text.contains(QLatin1String("Show update firmware page?"));
        if (offer) {
            updateQuestions << text;
        }
        for (const char* name : offer ? std::initializer_list<const char*>{"No"}
                                      : std::initializer_list<const char*>{"Yes", "OK"}) {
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
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 20s) ||
            !WaitFor([&] { return !manager->GetPendingSettingsWrite(); }, 5s)) {
            return fail("the checks after connecting did not end");
        }
        updateQuestions.clear();

        OrvexControllerVcl->Action("ActEmulControl")->trigger();
        if (!ViewSwitcher->HasActiveView(QStringLiteral("PageEmulControl"))) {
            return fail("ActEmulControl did not show the In/Out Control page");
        }
        auto* filter = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBEmulInOut1Filter"));
        auto* filterBox = form->findChild<QWidget*>(QStringLiteral("GrBEmulInOut1Filter"));
        auto* function = form->findChild<TAdvGlowButton*>(QStringLiteral("GwBEmul12VOut1Type"));
        QWidget* display1 = form->findChild<QWidget*>(QStringLiteral("DgDInput1"));
        QWidget* display5 = form->findChild<QWidget*>(QStringLiteral("DgDInput5"));
        QWidget* output1 = form->findChild<QWidget*>(QStringLiteral("PnlDigitalOut1"));
        if (!filter || !filterBox || !function || !display1 || !display5 || !output1) {
            return fail("the page's controls are not in the main window");
        }
        outputColumn = output1->isVisibleTo(form);
        WaitFor([&] { return display5->property("Caption").toString() == QLatin1String("3.30"); }, 5s);
        input1 = display1->property("Caption").toString();
        input5 = display5->property("Caption").toString();

        // Filter 8 on input 1.
        std::size_t before = sim.Requests().size();
        QAction* eight = MenuItem(filter, [](QAction* Item) { return Item->text() == QLatin1String("8"); });
        if (!eight) {
            return fail("no 8 in input 1's filter menu");
        }
        QElapsedTimer sinceChange;
        sinceChange.start();
        eight->trigger();
        WaitFor([&] { return !ConfigWritesSince(sim, before).empty(); }, 5s);
        // A second write would follow within the pending-write delay.
        WaitFor([&] { return sinceChange.elapsed() > 1500 && !manager->GetPendingSettingsWrite(); }, 5s);
        filterWrites = ConfigWritesSince(sim, before);
        filterFace = FaceOf(filterBox);

        // Input 1 marked inverted: one write with its bit, the mark's panel orange.
        auto* invert = form->findChild<QCheckBox*>(QStringLiteral("ChBAnalog1Invert"));
        if (!invert || !invert->isEnabled()) {
            return fail("no enabled invert box for input 1");
        }
        before = sim.Requests().size();
        sinceChange.restart();
        invert->click();
        WaitFor([&] { return !ConfigWritesSince(sim, before).empty(); }, 5s);
        WaitFor([&] { return sinceChange.elapsed() > 1500 && !manager->GetPendingSettingsWrite(); }, 5s);
        invertWrites = ConfigWritesSince(sim, before);
        invertFace = invert->parentWidget()->grab().toImage().pixelColor(2, 2);

        // The high-load function, offered as in the module's debug mode.
        std::vector<TEmul12VoutType> debugCodes;
        for (int code = EMUL_12Vout_HIGH_LOAD; code <= EMUL_12Vout_WHEN_INJECTIONS; ++code) {
            debugCodes.push_back(static_cast<TEmul12VoutType>(code));
        }
        Custom->FCustom12VOut1->SetDebugCodes(debugCodes, true);
        TUIStateEmul* s = startup->ModuleEmul()->UIState();
        highLoadBefore = s->FOut12vType[eot1]->IntValue();
        before = sim.Requests().size();
        QAction* highLoad = MenuItem(
            function, [](QAction* Item) { return Item->property("Tag").toInt() == EMUL_12Vout_HIGH_LOAD; });
        if (!highLoad) {
            return fail("no high-load item in 12 V output 1's menu");
        }
        sinceChange.restart();
        highLoad->trigger();
        WaitFor([&] { return !updateQuestions.isEmpty() && !QApplication::activeModalWidget(); }, 5s);
        WaitFor([&] { return sinceChange.elapsed() > 1500; }, 3s);
        highLoadWrites = ConfigWritesSince(sim, before);
        highLoadAfter = s->FOut12vType[eot1]->IntValue();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(outputColumn);
    EXPECT_EQ(input1, "1.25");
    EXPECT_EQ(input5, "3.30");
    ASSERT_EQ(filterWrites.size(), 1u);
    ASSERT_EQ(filterWrites[0].size(), KConfigLengthV6);
    EXPECT_EQ(filterWrites[0][KInput1Filter], 8);
    EXPECT_EQ(filterFace, QColor(0xFF, 0x80, 0x00));
    ASSERT_EQ(invertWrites.size(), 1u);
    ASSERT_EQ(invertWrites[0].size(), KConfigLengthV6);
    EXPECT_EQ(invertWrites[0][KConfigBits2] & 0x01, 0x01);
    EXPECT_EQ(invertWrites[0][KInput1Filter], 8);
    EXPECT_EQ(invertFace, QColor(0xFF, 0x80, 0x00));
    ASSERT_EQ(updateQuestions.size(), 1);
    // The message box shows line breaks as it gets them or as plain LF.
    const QString question = QString(updateQuestions[0]).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_TRUE(question.startsWith(
        QLatin1String("12Vout 1\n.Enable for high load\n\nThis option requires gas ECU version: >= ")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QLatin1String(
        "Please update GAS ECU FIRMWARE first and try again.\nCAUTION!!! This option will not be "
        "modified.\n\nShow update firmware page?")))
        << question.toStdString();
    EXPECT_TRUE(highLoadWrites.empty());
    EXPECT_EQ(highLoadAfter, highLoadBefore);
    EXPECT_NE(highLoadAfter, EMUL_12Vout_HIGH_LOAD);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
