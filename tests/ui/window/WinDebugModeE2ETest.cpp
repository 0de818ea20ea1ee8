// labels: e2e
// The whole program started with --debug, offscreen, connected to a simulated controller: the
// "..Debug" tab shows, its soft-debug menu ends with the debug file actions, "..optAtdValues" in the
// thread-options menu makes the polling thread request the ATD readings and stops them again, and
// "..Debug times 2" in the clearing menu, answered Yes, sends action 6 with data byte 7.

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "MainWindowScenario.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Module.h"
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

// Action requests carry their action number in the first data byte; each request with the standard
// readings code marks one polling loop.
constexpr std::uint8_t KActionCode = 4;
constexpr std::uint8_t KReadingsStdCode = 9;
constexpr std::uint8_t KAtdReadingsAction = 44;
constexpr std::uint8_t KClearDebugVariables = 6;

// The item of Menu (or of its submenus) that shows the action Name.
QAction* ItemOf(QMenu* Menu, const char* Name) {
    QAction* found = nullptr;
    TCommonUi::ForEachMenuItem(Menu->menuAction(), [&](QAction* Item) {
        QAction* action = TCommonUi::MenuItemAction(Item);
        if (!found && action && action->objectName() == QLatin1String(Name) && !Item->menu()) {
            found = Item;
        }
    });
    return found;
}

// The data is checked for emptiness first, so indexing its first byte stays in range.
bool IsAtdRequest(const TSimRequest& Request) {
    return Request.Code() == KActionCode && !Request.Data().empty() &&
           Request.Data()[0] == KAtdReadingsAction;
}

TEST(DebugModeE2E, TheDebugTabPollsAndClearsThroughItsMenus) {
    TOrvexApplication& app = TestApplication("WinDebugModeE2ETest", {"--debug"});
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    // Without this, the simulated main module would not answer the clear action.
    tarvo.AnswerActions({KClearDebugVariables});

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QStringList questions;

    // Every 5 ms the active modal dialog, if any, has its message recorded, and then Yes is
    // clicked, or OK when there is no Yes. A dialog with neither button stays open.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("Message"))) {
            questions << label->text();
        }
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    bool tabShown = false;
    bool modulesInDebug = false;
    QStringList softDebugTail;
    bool atdPolled = false;
    bool atdStopped = false;
    bool optionRemoved = false;
    std::vector<TSimBytes> clearActions;
    bool checksDone = false;
    const auto scenario = [&] {
        // The guard closes the window on every return, failures included, so that RunProgram's
        // loop can end.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexManager* manager = startup->Manager();
        tabShown = form->findChild<TAdvPage*>(QStringLiteral("TbPageDebug"))->TabVisible();
        modulesInDebug = startup->ModuleTarvo()->Debug() && startup->ModuleDI()->Debug() &&
                         startup->ModuleOBD()->Debug() && startup->ModuleEmul()->Debug();
        TAdvPopupMenu* soft = startup->Menus()->Menu(QStringLiteral("PopMnSoftDebug"));
        // The last seven items of the soft-debug menu, with each separator written as "-".
        for (QAction* item : soft->actions().mid(soft->actions().size() - 7)) {
            softDebugTail << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }

        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        // The checks after connecting and their questions end first: a close accepted between
        // them would stop polling under them.
        if (!WaitFor([&] { return checksDone && !QApplication::activeModalWidget(); }, 60s)) {
            return fail("the checks after connecting did not end");
        }
        // The tab stays through the hardware adaptation of the connect.
        tabShown = tabShown && form->findChild<TAdvPage*>(QStringLiteral("TbPageDebug"))->TabVisible();

        TAdvPopupMenu* options = startup->Menus()->Menu(QStringLiteral("PopMnDebugOpt"));
        QAction* atd = ItemOf(options, "ActDebugGetCyclicAtdValues");
        if (!atd || !atd->isVisible() || !atd->isEnabled()) {
            return fail("..optAtdValues is not offered in the thread-options menu");
        }
        // Only requests recorded after this mark count as answers to the option.
        std::size_t mark = sim.Requests().size();
        atd->trigger();
        atdPolled = WaitFor(
            [&] {
                const auto requests = sim.Requests();
                return std::any_of(requests.begin() + std::ptrdiff_t(mark), requests.end(), IsAtdRequest);
            },
            10s);
        // The second trigger clears the option again; this is checked on the manager's thread
        // options, not on the menu.
        atd->trigger();
        optionRemoved = !manager->GetThreadOptions().Contains(optAtdValues);
        // Two further polling loops: from the second on, no ATD request.
        mark = sim.Requests().size();
        std::size_t secondLoop = 0;
        // The result is not checked: on a timeout secondLoop stays 0, and atdStopped is then
        // false.
        WaitFor(
            [&] {
                const auto requests = sim.Requests();
                int loops = 0;
                for (std::size_t i = mark; i < requests.size(); ++i) {
                    if (requests[i].Code() == KReadingsStdCode && ++loops == 2) {
                        secondLoop = i;
                        return true;
                    }
                }
                return false;
            },
            10s);
        const auto requests = sim.Requests();
        atdStopped = secondLoop > 0 && std::none_of(requests.begin() + std::ptrdiff_t(secondLoop),
                                                    requests.end(), IsAtdRequest);

        TAdvPopupMenu* clear = startup->Menus()->Menu(QStringLiteral("PopMnClearDebugVars"));
        QAction* times2 = ItemOf(clear, "ActClearDebugTimes2");
        if (!times2 || !times2->isEnabled()) {
            return fail("..Clear times 2 is not offered in the clearing menu");
        }
        mark = sim.Requests().size();
        // The question is answered Yes by the timer while trigger runs. Requests are read as soon
        // as it returns, with no wait, so the clear request must already be recorded by then.
        times2->trigger();
        const auto after = sim.Requests();
        for (std::size_t i = mark; i < after.size(); ++i) {
            if (after[i].Code() == KActionCode && !after[i].Data().empty() &&
                after[i].Data()[0] == KClearDebugVariables) {
                clearActions.push_back(after[i].Data());
            }
        }
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // checksDone is set once the after-connect check handler has run; the scenario waits for
        // it before it uses any menu.
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    // RunProgram returns only after the window has closed, so every result below is final.
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(tabShown);
    EXPECT_TRUE(modulesInDebug);
    EXPECT_EQ(softDebugTail, (QStringList{"-", ".Load configuration crypt", ".Load correction maps crypt",
                                          ".Load EMUL crypt", ".Load OBD crypt", ".Encrypt / Decrypt file",
                                          ".Create predefined settings"}));
    EXPECT_TRUE(atdPolled) << "no ATD reading requested";
    EXPECT_TRUE(optionRemoved);
    EXPECT_TRUE(atdStopped) << "ATD readings still requested";
    EXPECT_TRUE(questions.contains(QStringLiteral("..Debug times 2:\r\n\r\nReset information in device?")))
        << questions.join(QLatin1Char('\n')).toStdString();
    // Exactly one clear request must be sent, with action 6 and data byte 7; a repeated send would
    // fail this.
    EXPECT_EQ(clearActions, (std::vector<TSimBytes>{{KClearDebugVariables, 7}}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
