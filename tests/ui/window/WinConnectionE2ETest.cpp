// labels: e2e
// Offscreen, against the simulated controller on a pseudo-terminal: the program starts OFF-LINE,
// connects through the port search with its dialog, a live reading shows in a bound label, and a
// value typed into a bound edit reaches the controller as one write frame.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.Binder.h"
#include "Lib.ControlRttiWidgets.h"
#include "Lib.OrvexController.h"
#include "Lib.PortFinder.h"
#include "WaitFor.h"
#include "Win.DlgConnection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Left to the process's end: a static application would be destroyed after Qt's own statics.
void App() {
    // The application is created only when none exists yet, so calling App() again is harmless;
    // argc and argv are static because QApplication keeps referring to them for its whole life.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "WinConnectionE2ETest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Keeps the simulator's recorded requests whose function code equals Code, in the order they were
// recorded; an empty result means no such request was seen.
std::vector<TSimRequest> WithCode(TSimulatedController& Sim, std::uint8_t Code) {
    std::vector<TSimRequest> found;
    for (const TSimRequest& r : Sim.Requests()) {
        if (r.Code() == Code) {
            found.push_back(r);
        }
    }
    return found;
}

TEST(ConnectionE2E, StartsOffLineConnectsThroughTheSearchAndKeepsControlsInStep) {
    App();
    RegisterWidgetRtti();
    TConnectionRig rig{60};
    TConfig config;
    // The ini file is never saved, and auto-connect is off, so ProgramInit leaves the program
    // OFF-LINE until the explicit connect below.
    config.SetPreventSaveIniFile(true);
    config.Preferences()->StoreGasEcuAutoConnect(false);
    rig.Serve(TSimIdentity{});
    // Only the serial communicator is offered a port, the simulator's pseudo-terminal; every other
    // communicator gets an empty list, so the search can find the controller on that one port
    // only.
    rig.Platform.OnListCommunicationPorts = [&rig](TCommunicator* Member, TCommunicationPortList& List) {
        if (Member == &rig.Serial) {
            List.push_back(std::make_unique<TCommunicationPort>(Member, rig.Sim.PortPath(), "Sim"));
        }
    };
    TBinder binder;
    binder.AttachLogic(&rig.Logic);
    rig.Logic.OnProgramStart();
    TPortFinder finder(rig.Manager.get());
    TOrvexController controller(rig.Manager.get(), &rig.Logic, &binder, &finder, &config, nullptr);
    int dialogsShown = 0;
    int dialogResult = -1;
    // The search runs inside the dialog's exec, with the dialog's update, init-status and show
    // callbacks routed back into the controller. A rejected dialog becomes mrCancel; any other
    // result, the self-close mrClose included, becomes mrOk.
    controller.FOnSearchDialog = [&] {
        TDlgConnection dlg;
        dlg.FOnUpdate = [&](int& Max, int& Step, QString& Port, QString& Name) {
            return controller.OnUpdateSearchDialog(Max, Step, Port, Name);
        };
        dlg.FOnCheckInitStatus = [&](bool& Init, bool& App) {
            controller.OnCheckGasEcuInitStatus(Init, App);
        };
        dlg.FOnShow = [&] { controller.SearchDialogShow(); };
        ++dialogsShown;
        dialogResult = dlg.exec();
        return dialogResult == QDialog::Rejected ? mrCancel : mrOk;
    };

    QWidget page;
    auto* reading = new QLabel(&page);
    auto* setting = new QLineEdit(&page);
    page.show();
    // The label only shows the reading, formatted; the edit is read-write, shows its integer as
    // text and writes back on OnChange.
    binder.Bind(rig.Tarvo->UIState->FRealValue, reading, "Caption", {boReadOnly, boFormatted});
    binder.Bind(rig.Tarvo->UIState->FConfigParam, setting, "Text", {boReadWrite, boIntAsString}, "OnChange");

    controller.ProgramInit();
    EXPECT_TRUE(rig.Manager->IsOffLineModeActive());
    EXPECT_TRUE(controller.OfflineChecked());

    controller.ActGasEcuConnectExecute();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(dialogResult, TDlgConnection::mrClose);  // closed itself when the search ended
    ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    EXPECT_FALSE(controller.OfflineChecked());

    TSimBytes readings = TConnectionRig::ReadingsData();
    readings[0] = 123;
    // Only the first byte of the readings answer changes, so the label reaching 123 within 5 s
    // proves that polling and binding both work.
    rig.Sim.SetAnswer(6, readings);
    EXPECT_TRUE(WaitFor([&] { return reading->text() == "123"; }, 5s)) << reading->text().toStdString();
    EXPECT_TRUE(WaitFor([&] { return setting->text() == "10"; }, 1s)) << setting->text().toStdString();

    // Write frames already sent are counted first, so that only frames caused by the typing are
    // compared.
    const std::size_t before = WithCode(rig.Sim, 8).size();
    setting->setFocus();
    setting->selectAll();
    QTest::keyClicks(setting, "55");
    ASSERT_TRUE(WaitFor([&] { return WithCode(rig.Sim, 8).size() > before; }, 5s));
    // A condition that is never true just keeps the event loop running for 700 ms, so a late extra
    // frame would still be counted.
    WaitFor([] { return false; }, 700ms);  // nothing more follows
    const std::vector<TSimRequest> writes = WithCode(rig.Sim, 8);
    ASSERT_EQ(writes.size(), before + 1);
    // The new frame carries the typed 55 as its first data byte.
    EXPECT_EQ(writes.back().Data(), (TSimBytes{55, 20}));

    // The timer thread is waited for before the rig, controller and binder are destroyed at the
    // end of the scope.
    controller.ProgramClose();
    rig.Manager->TimerThread->WaitFor();
}

}  // namespace
