// labels: e2e
// The whole program offscreen, connected to a simulated controller with an emulation module: the
// EMUL control action shows the In/Out Control page, filter 8 chosen on input 1 reaches the
// device state through the settings write and paints the filter box orange, and on emulation
// firmware 6 a 12 V high-load function only asks about the update and changes nothing.

#include "AdvGlowButton.h"
#include "AdvKeys.h"
#include "App.Custom.h"
#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.BaseView.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Variables.h"
#include "Modules.Emul.Data.h"
#include "Modules.Emul.Module.h"
#include "Modules.Emul.ViewHelper.h"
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
#include "Win.PageEmulControl.h"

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

std::vector<TSimBytes> Blocks(const TSimEmul& Emul) {
    std::vector<TSimBytes> blocks;
    for (std::uint8_t b = 0; b < 12; ++b) {
        blocks.push_back(Emul.Block(b));
    }
    return blocks;
}

// The menu item of a menu-bound glow button that matches, the menu made as Enter makes it.
QAction* MenuItem(TAdvGlowButton* Button, const std::function<bool(QAction*)>& Match) {
    TVirtualKey enter = VK_RETURN;
    Button->OnKeyDown(Button, enter, {});
    QMenu* menu = Button->DropDownMenu();
    if (!menu) {
        return nullptr;
    }
    emit menu->aboutToShow();
    for (QAction* item : menu->findChildren<QAction*>()) {
        if (!item->isSeparator() && !item->menu() && Match(item)) {
            return item;
        }
    }
    return nullptr;
}

// Waits until no write has changed the controller's blocks for half a second.
void SettledBlocks(const TSimEmul& Emul) {
    std::vector<TSimBytes> last = Blocks(Emul);
    WaitFor(
        [&] {
            WaitFor([] { return false; }, 500ms);
            std::vector<TSimBytes> now = Blocks(Emul);
            const bool same = now == last;
            last = std::move(now);
            return same;
        },
        15s);
}

TEST(PageEmulControlE2E, TheControlPageSendsTheFilterAndHoldsBackHighLoadOnOldFirmware) {
    TOrvexApplication& app = TestApplication("WinPageEmulControlE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    int filterRead = -1;
    QColor filterColour;
    QStringList questions;
    int highLoadValue = -1;
    int highLoadBefore = -2;
    int highLoadDevice = -3;

    // Yes or OK to what the start-up and the checks after connecting ask; No to the update offer.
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
        const bool offer = text.contains(QStringLiteral(".Enable for high load"));
        if (offer) {
            questions << text;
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

    const auto scenario = [&] {
        auto close = qScopeGuard([&] {
            Config->Preferences()->StoreConfirmApplicationClose(false);
            Config->Preferences()->StoreAskIfSaveSettings(false);
            Config->Preferences()->StoreAskIfSaveRecorder(false);
            auto* closer = new QTimer(form);
            QObject::connect(closer, &QTimer::timeout, form, [&form] { form->close(); });
            closer->start(100);
        });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        auto* composite = startup->Manager()->Communicator();
        auto* serial = composite ? composite->findChild<TCommunicator*>(CommunicatorSerialComName) : nullptr;
        controller->ActGasEcuChangePortExecute(serial, sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        if (!WaitFor([] { return !QApplication::activeModalWidget(); }, 20s)) {
            return fail("the checks after connecting did not end");
        }
        controller->Action("ActEmulControl")->Execute();
        auto* page =
            qobject_cast<TPageEmulControl*>(ViewSwitcher->FindActiveView(QStringLiteral("PageEmulControl")));
        if (!page || !page->PnlView()->isVisible()) {
            return fail("the control action did not show the In/Out Control page");
        }
        TUIStateEmul* s = startup->ModuleEmul()->UIState();

        // Filter 8 on input 1: one settings byte reaches the controller, the box turns orange.
        SettledBlocks(emul);
        if (s->FAnalogInputAvgSamples[1]->IntValue() == 8) {
            return fail("input 1 filters over 8 samples already");
        }
        QAction* eight = MenuItem(page->Control<TAdvGlowButton>(QStringLiteral("GwBEmulInOut1Filter")),
                                  [](QAction* Item) { return Item->text() == QLatin1String("8"); });
        if (!eight) {
            return fail("no filter 8 in input 1's filter menu");
        }
        eight->trigger();
        WaitFor([&] { return s->DevState()->FAnalogInputAvgSamples[1]->IntValue() == 8; }, 10s);
        SettledBlocks(emul);
        filterRead = s->DevState()->FAnalogInputAvgSamples[1]->IntValue();
        QWidget* box = page->Control<QWidget>(QStringLiteral("GrBEmulInOut1Filter"));
        WaitFor([&] { return box->autoFillBackground(); }, 2s);
        filterColour = box->palette().color(box->backgroundRole());

        // Emulation firmware 6: the high-load function asks about the update and sends nothing.
        {
            TVariable::TSectionLock lock("test");
            startup->ModuleEmul()->VersionVariable()->SetIntValue(6);
        }
        highLoadBefore = s->FOut12vType[eot1]->IntValue();
        SettledBlocks(emul);
        // The edition here offers functions 1..7 only: the choice goes the menu's way in.
        TVariableChange change;
        change.Control = page->Control<TAdvGlowButton>(QStringLiteral("GwBEmul12VOut1Type"));
        change.Variable = s->FOut12vType[eot1];
        change.Tag = EMUL_12Vout_HIGH_LOAD;
        change.Reason = crUserChange;
        EmulViewHelper->Select12vOutType(change);
        SettledBlocks(emul);
        highLoadValue = s->FOut12vType[eot1]->IntValue();
        highLoadDevice = s->DevState()->FOut12vType[eot1]->IntValue();
    };

    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        QTimer::singleShot(300, Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(filterRead, 8);
    EXPECT_EQ(filterColour, QColor(0xFF, 0x80, 0x00));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("12Vout 1\r\n.Enable for high load\r\n\r\n")) ||
                questions[0].startsWith(QStringLiteral("12Vout 1\n.Enable for high load\n\n")))
        << questions[0].toStdString();
    EXPECT_EQ(highLoadDevice, highLoadBefore);
    EXPECT_EQ(highLoadValue, highLoadBefore);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
