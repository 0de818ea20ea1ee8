// labels: e2e
// The whole program offscreen, connected to a simulated controller that reports itself locked: the
// unlock question is answered Yes, the PIN box gets "0042", the controller receives the unlock
// action with the PIN's two bytes, reports itself unlocked, and the actions a lock hides come back.
// Set MODEL is then refused while both adaptations (MOSA, OSA) are on, with both listed.

#include "App.Preferences.h"
#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.OBD.Module.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <mutex>

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t KActionCode = 4;
// RealSystemStateFlags3 in the standard readings; bit 0 is the controller's lock.
constexpr std::size_t KLockFlagsOffset = 85;

TEST(DeviceLockE2E, ALockedControllerIsUnlockedWithItsPinAndSetModelWaitsForTheAdaptations) {
    TOrvexApplication& app = TestApplication("WinDeviceLockE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };

    TSimulatedController sim;
    TSimIdentity identity;
    sim.SetIdentity(identity);
    TSimTarvo tarvo(sim, identity.Record.AppMainModuleVersion);
    TSimDi di(sim, identity.Record.AppExt1ModuleVersion);
    TSimObd obd(sim, identity.Record.AppExt2ModuleVersion);
    TSimEmul emul(sim, identity.Record.AppExt3ModuleVersion);
    const auto setLocked = [&tarvo](bool Locked) {
        TSimBytes bytes = tarvo.Bytes(QStringLiteral("TarvoReadingsStd"));
        bytes[KLockFlagsOffset] =
            static_cast<std::uint8_t>(Locked ? bytes[KLockFlagsOffset] | 1u : bytes[KLockFlagsOffset] & ~1u);
        tarvo.SetBytes(QStringLiteral("TarvoReadingsStd"), bytes);
    };
    setLocked(true);
    // The controller's PIN is 0042; its other actions are served by its sections.
    sim.SetHandler(KActionCode, [&](const TSimRequest& Request) {
        const TSimBytes data = Request.Data();
        if (!data.empty() && data[0] == doACT_Tarvo_unLockDevice) {
            const bool right = data == TSimBytes{doACT_Tarvo_unLockDevice, 0x00, 0x2A};
            if (right) {
                setLocked(false);
            }
            return TSimReply::Action(doACT_Tarvo_unLockDevice, {static_cast<std::uint8_t>(right ? 0 : 1)});
        }
        return tarvo.Serve(Request);
    });

    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    bool unlockAsked = false;
    bool pinTyped = false;
    QStringList texts;  // every message box's text, in order

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        if (box->objectName() == QLatin1String("frm")) {  // the PIN box
            auto* edit = box->findChild<QLineEdit*>(QStringLiteral("edt"));
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("btnOK"));
            if (edit && ok && !pinTyped) {
                pinTyped = edit->echoMode() == QLineEdit::Password && edit->maxLength() == 4;
                edit->setText(QStringLiteral("0042"));
                ok->click();
            }
            return;
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("Message"))) {
            texts << label->text();
            unlockAsked = unlockAsked ||
                          label->text().contains(QStringLiteral("Would you like to unlock the device now?"));
        }
        for (const char* name : {"Yes", "OK"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    answer.start(5);

    std::vector<TSimRequest> unlockFrames;
    bool cameBack = false;
    std::size_t beforeSetModel = 0;
    std::size_t afterSetModel = 0;
    const auto scenario = [&] {
        // Closing, also after a failure: no question about saving on the way out.
        auto close = qScopeGuard([&] { KeepClosing(form); });
        auto fail = [&](const char* What) { failure = QString::fromLatin1(What); };
        TOrvexControllerVcl* controller = OrvexControllerVcl;
        TOrvexManager* manager = startup->Manager();
        ConnectToPort(*startup, sim.PortPath());
        if (!manager->IsApplicationModeActive()) {
            return fail("not connected to the simulated controller");
        }
        TAction* basic = controller->Action("ActConfigBasic");
        if (!WaitFor([&] { return unlockAsked && pinTyped; }, 20s)) {
            return fail("the unlock question or the masked PIN box did not come");
        }
        cameBack = WaitFor([&] { return basic->isVisible() && basic->isEnabled(); }, 10s);
        for (const TSimRequest& r : sim.Requests()) {
            if (r.Code() == KActionCode && !r.Data().empty() && r.Data()[0] == doACT_Tarvo_unLockDevice) {
                unlockFrames.push_back(r);
            }
        }
        if (!cameBack) {
            return fail("the lock-dependent actions stayed hidden after the unlock");
        }
        // Both adaptations on: Set MODEL lists them and sends nothing.
        auto* tarvoModule = manager->FindModule<TModuleTarvo>();
        auto* obdModule = manager->FindModule<TModuleOBD>();
        {
            TVariable::TSectionLock lock;
            tarvoModule->UIState()->FOptionMapAdaptationEnabled->SetIntValue(1);
            obdModule->UIState()->FOBDConfig_1_EE_isAdaptationEnabled->SetIntValue(1);
        }
        texts.clear();
        beforeSetModel = sim.Requests().size();
        TAction* setModel = controller->Action("ActSetModel");
        if (!setModel || !setModel->isEnabled()) {
            return fail("Set MODEL cannot be run after the unlock");
        }
        setModel->trigger();
        // The refusal is modal: what the action sent is all sent by now; closing may write later.
        afterSetModel = sim.Requests().size();
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        // OFF-LINE until the test connects: no port search at the first tick.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    answer.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(unlockFrames.size(), 1u);
    EXPECT_EQ(unlockFrames[0].Data(), (TSimBytes{doACT_Tarvo_unLockDevice, 0x00, 0x2A}));
    EXPECT_TRUE(cameBack);
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Set MODEL\r\n\r\nCannot use \"Set MODEL\" when adaptation is active:"
                                      "\r\n   * MOSA - Map adaptation\r\n   * OSA - OBD System Adaptation")))
        << texts.join(QLatin1Char('\n')).toStdString();
    const std::vector<TSimRequest> requests = sim.Requests();
    ASSERT_GT(afterSetModel, 0u);
    for (std::size_t i = beforeSetModel; i < afterSetModel; ++i) {
        const TSimRequest& r = requests[i];
        EXPECT_FALSE(r.Code() == 24 || (r.Code() == KActionCode && r.Data().at(0) == doACT_Tarvo_clearMapGas))
            << "Set MODEL sent request code " << int(r.Code());
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
