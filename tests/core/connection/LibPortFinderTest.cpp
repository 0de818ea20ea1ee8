// labels: core threads
// The port finder against simulated controllers on several pseudo-terminals, through the real
// manager and serial transports: the port in use is tried first, the wireless ports are left out
// as the preference says, tries are paced, a controller or a boot loader ends the search, nothing
// answering restores and stores the starting port, and a cancelled search leaves the program
// OFF-LINE without hanging. Also the list operations and the ports menu's actions.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.Clock.h"
#include "Lib.PortFinder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <map>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using TSteady = std::chrono::steady_clock;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibPortFinderTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The program's device side with three serial transports (ordinary, known and unknown Bluetooth)
// and four controllers: the rig's own ("Sim") and three more ("Extra0" .. "Extra2"), all silent
// until a test teaches them. The platform lists, per transport, the ports a test puts in Ports.
struct TFinderRig {
private:
    // Declared first, so they outlive the controllers: a controller's thread may still read a
    // late request, and record it, until that controller is destroyed.
    mutable std::mutex Lock;
    std::atomic<int> StepsRunning{0};
    std::vector<std::pair<QString, TSteady::time_point>> Connects;
    std::vector<std::pair<QString, TSteady::time_point>> Steps;

public:
    // A controller that answers must not miss the read time-out on a loaded machine: half a
    // second, though each silent controller then costs about that much.
    explicit TFinderRig(std::uint32_t ReadConstantMs = 500) : Rig(ReadConstantMs) {
        App();
        SetUpRigSerial(BT, QStringLiteral("CommunicatorSerialBT"), ReadConstantMs);
        SetUpRigSerial(BTUnknown, QStringLiteral("CommunicatorSerialBTUnknown"), ReadConstantMs);
        Rig.Comm.AddCommunicator(&BT);
        Rig.Comm.AddCommunicator(&BTUnknown);
        Config.SetPreventSaveIniFile(true);
        Watch(Rig.Sim, QStringLiteral("Sim"));
        for (int i = 0; i < 3; ++i) {
            Watch(Extra[i], QStringLiteral("Extra%1").arg(i));
        }
        Rig.Platform.OnListCommunicationPorts = [this](TCommunicator* Member, TCommunicationPortList& List) {
            for (const QString& path : Ports[Member]) {
                List.push_back(
                    std::make_unique<TCommunicationPort>(Member, path, QFileInfo(path).fileName()));
            }
        };
    }
    ~TFinderRig() {
        Finder.reset();
        Rig.Comm.SetCommunicator(&Rig.Serial);  // the extra transports go before the rig
    }

    // Creates the finder (it lists the ports once), with the preference as given.
    TPortFinder& MakeFinder(bool SkipBluetoothPorts = false) {
        Finder = std::make_unique<TPortFinder>(Rig.Manager.get());
        Finder->SetSkipBluetoothPorts(SkipBluetoothPorts);
        // Each step that has a port left to try: when it started and the port it made current.
        TPortFinder* finder = Finder.get();
        finder->SearchPortThread->OnWorkStep =
            [this, finder, step = finder->SearchPortThread->OnWorkStep](QObject* Sender) {
                int max = 0, next = 0;
                QString name, display;
                const bool tries = finder->SearchProgress(max, next, name, display) && next < max;
                const auto at = TSteady::now();
                ++StepsRunning;
                step(Sender);
                if (tries) {
                    const QString tried = NameOf(Rig.Manager->GetComPortDevice());
                    std::lock_guard lock(Lock);
                    Steps.emplace_back(tried, at);
                }
                --StepsRunning;
            };
        return *Finder;
    }
    // The port in use when the search starts.
    void StartOn(TCommunicator* Transport, const QString& Path) {
        Rig.Comm.SetCommunicator(Transport);
        Rig.Comm.SetCommDevice(Path);
    }
    // The search dialog: its showing enables the search; it closes when the search stops, or is
    // cancelled once CancelWhen holds. Records the largest port count the dialog was shown.
    int Dialog(const std::function<bool()>& CancelWhen = {}) {
        ++DialogsShown;
        Finder->SearchPortThread->SetEnabled(true);
        bool cancelled = false;
        WaitFor(
            [&] {
                int max = 0, step = 0;
                QString name, display;
                if (Finder->SearchProgress(max, step, name, display)) {
                    ShownMax = std::max(ShownMax, max);
                }
                if (CancelWhen && CancelWhen()) {
                    cancelled = true;
                    return true;
                }
                return !Finder->SearchPortInProgress();
            },
            30s);
        // The search may end inside a step, which disables the thread itself, so disabling it
        // here need not wait: let that step finish, so its try is recorded.
        Finder->SearchPortThread->SetEnabled(false);
        WaitFor([&] { return StepsRunning.load() == 0; }, 10s);
        return cancelled || Finder->SearchPortInProgress() ? mrCancel : mrOk;
    }
    // The ports the search tried, in the order of its steps, and when those steps started. Taken
    // on the program's side: on a loaded machine a controller's thread may read its request late.
    QStringList Tries() const {
        std::lock_guard lock(Lock);
        QStringList names;
        for (const auto& [name, at] : Steps) {
            names << name;
        }
        return names;
    }
    std::vector<TSteady::time_point> TryTimes() const {
        std::lock_guard lock(Lock);
        std::vector<TSteady::time_point> times;
        for (const auto& [name, at] : Steps) {
            times.push_back(at);
        }
        return times;
    }
    // Whether exactly the controllers Names have got a connect request, once each has read it.
    bool Reached(QStringList Names) const {
        Names.sort();
        return WaitFor(
            [&] {
                QStringList got = ConnectOrder();
                got.sort();
                return got == Names;
            },
            10s);
    }
    // The controllers in the order they read their first connect request.
    QStringList ConnectOrder() const {
        std::lock_guard lock(Lock);
        QStringList names;
        for (const auto& [name, at] : Connects) {
            names << name;
        }
        return names;
    }

    TSimulatedController Extra[3];
    TCommunicatorSerial BT;
    TCommunicatorSerial BTUnknown;
    TConnectionRig Rig;
    TConfig Config;
    std::map<TCommunicator*, QStringList> Ports;
    std::unique_ptr<TPortFinder> Finder;
    int DialogsShown = 0;
    int ShownMax = 0;

private:
    QString NameOf(const QString& Path) const {
        if (Path == Rig.Sim.PortPath()) {
            return QStringLiteral("Sim");
        }
        for (int i = 0; i < 3; ++i) {
            if (Path == Extra[i].PortPath()) {
                return QStringLiteral("Extra%1").arg(i);
            }
        }
        return Path;
    }
    void Watch(TSimulatedController& Sim, const QString& Name) {
        Sim.SetOnRequest([this, Name](const TSimRequest& Request) {
            if (Request.Code() == 1) {
                std::lock_guard lock(Lock);
                Connects.emplace_back(Name, TSteady::now());
            }
        });
    }
};

TEST(PortFinder, PortInUseFirstAndAControllerEndsTheSearch) {
    TFinderRig f;
    f.Rig.Serve(TSimIdentity{});
    f.Ports[&f.Rig.Serial] = {f.Extra[0].PortPath(), f.Rig.Sim.PortPath(), f.Extra[1].PortPath(),
                              f.Extra[2].PortPath()};
    f.StartOn(&f.Rig.Serial, f.Extra[2].PortPath());

    f.MakeFinder().FindGasEcuPort([&] { return f.Dialog(); });

    EXPECT_EQ(f.Tries(), (QStringList{"Extra2", "Extra0", "Sim"}));
    EXPECT_TRUE(f.Reached({"Extra2", "Extra0", "Sim"})) << f.ConnectOrder().join(' ').toStdString();
    EXPECT_EQ(f.Extra[1].TotalRequests(), 0);
    EXPECT_EQ(f.ShownMax, 4);
    EXPECT_TRUE(f.Rig.Manager->IsApplicationModeActive());
    EXPECT_FALSE(f.Finder->SearchPortInProgress());
    EXPECT_EQ(f.Rig.Manager->GetCurrentCommunicator(), &f.Rig.Serial);
    EXPECT_EQ(f.Rig.Manager->GetComPortDevice(), f.Rig.Sim.PortPath());
    // The search thread's stores reach the settings on the main thread.
    EXPECT_TRUE(WaitFor([&] { return f.Config.Settings()->ComPortNumber() == f.Rig.Sim.PortPath(); }, 2s))
        << f.Config.Settings()->ComPortNumber().toStdString();
    EXPECT_TRUE(f.Rig.Platform.MessageBoxes.empty());
}

TEST(PortFinder, ABootLoaderEndsTheSearch) {
    TFinderRig f;
    TSimIdentity boot;
    boot.BootLoaderRunning = true;
    f.Rig.Serve(boot);
    f.Ports[&f.Rig.Serial] = {f.Extra[0].PortPath(), f.Rig.Sim.PortPath(), f.Extra[1].PortPath()};
    f.StartOn(&f.Rig.Serial, f.Extra[0].PortPath());

    f.MakeFinder().FindGasEcuPort([&] { return f.Dialog(); });

    EXPECT_EQ(f.Tries(), (QStringList{"Extra0", "Sim"}));
    EXPECT_TRUE(f.Reached({"Extra0", "Sim"})) << f.ConnectOrder().join(' ').toStdString();
    EXPECT_EQ(f.Extra[1].TotalRequests(), 0);
    EXPECT_TRUE(f.Rig.Manager->IsBootloaderModeActive());
    EXPECT_FALSE(f.Finder->SearchPortInProgress());
    EXPECT_EQ(f.Rig.Manager->GetComPortDevice(), f.Rig.Sim.PortPath());
}

TEST(PortFinder, WirelessPortsAndTheStartingPortRestoredWhenNothingAnswers) {
    struct TRow {
        bool SkipBluetoothPorts;
        QStringList Tried;
        int Max;
    };
    const TRow rows[] = {
        {.SkipBluetoothPorts = false, .Tried = {"Extra0", "Extra1"}, .Max = 2},
        {.SkipBluetoothPorts = true, .Tried = {"Extra0"}, .Max = 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.SkipBluetoothPorts ? "skip Bluetooth" : "known Bluetooth tried");
        TFinderRig f;
        f.Ports[&f.Rig.Serial] = {f.Extra[0].PortPath()};
        f.Ports[&f.BT] = {f.Extra[1].PortPath()};
        f.Ports[&f.BTUnknown] = {f.Extra[2].PortPath()};
        // The port in use is not listed (a vanished adapter) and stays silent.
        f.StartOn(&f.Rig.Serial, f.Rig.Sim.PortPath());

        f.MakeFinder(row.SkipBluetoothPorts).FindGasEcuPort([&] { return f.Dialog(); });

        EXPECT_EQ(f.Tries(), row.Tried);
        EXPECT_TRUE(f.Reached(row.Tried)) << f.ConnectOrder().join(' ').toStdString();
        EXPECT_EQ(f.Extra[2].TotalRequests(), 0);
        EXPECT_EQ(f.Rig.Sim.TotalRequests(), 0);
        EXPECT_EQ(f.ShownMax, row.Max);
        EXPECT_FALSE(f.Rig.Manager->IsApplicationOrBootModeActive());
        EXPECT_FALSE(f.Finder->SearchPortInProgress());
        EXPECT_EQ(f.Rig.Manager->GetCurrentCommunicator(), &f.Rig.Serial);
        EXPECT_EQ(f.Rig.Manager->GetComPortDevice(), f.Rig.Sim.PortPath());
        QCoreApplication::processEvents();  // the stores queued by the search thread, in order
        EXPECT_EQ(f.Config.Settings()->ComPortNumber(), f.Rig.Sim.PortPath());
        EXPECT_EQ(f.Config.Settings()->Communicator(), "CommunicatorSerialCom");
    }
}

TEST(PortFinder, TriesArePacedAndEndOnTheStartingPort) {
    TFinderRig f;
    // Each controller answers both identity requests at once, with a type that contradicts its
    // repetition: a quick failed try, shorter than the 30 ms between steps.
    TSimIdentity contradicting;
    contradicting.TypeRepeated = 4;
    for (TSimulatedController& sim : f.Extra) {
        sim.SetIdentity(contradicting);
    }
    f.Ports[&f.Rig.Serial] = {f.Extra[0].PortPath(), f.Extra[1].PortPath(), f.Extra[2].PortPath()};
    f.StartOn(&f.Rig.Serial, f.Extra[0].PortPath());

    f.MakeFinder().FindGasEcuPort([&] { return f.Dialog(); });

    ASSERT_EQ(f.Tries(), (QStringList{"Extra0", "Extra1", "Extra2"}));
    EXPECT_TRUE(f.Reached({"Extra0", "Extra1", "Extra2"})) << f.ConnectOrder().join(' ').toStdString();
    const auto times = f.TryTimes();
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 20ms) << "between try " << i << " and " << i + 1;
    }
    EXPECT_FALSE(f.Rig.Manager->IsApplicationOrBootModeActive());
    EXPECT_EQ(f.Rig.Manager->GetComPortDevice(), f.Extra[0].PortPath());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Config.Settings()->ComPortNumber(), f.Extra[0].PortPath());
}

TEST(PortFinder, NoPortsNoDialog) {
    TFinderRig f;
    TPortFinder& finder = f.MakeFinder();
    EXPECT_TRUE(finder.SearchPortNoPorts());
    finder.FindGasEcuPort([&] { return f.Dialog(); });
    EXPECT_EQ(f.DialogsShown, 0);
    EXPECT_EQ(f.Rig.Sim.TotalRequests(), 0);
}

TEST(PortFinder, CancelDuringAConnectEndsOffLine) {
    TFinderRig f(2000);  // a silent controller holds a connect for two seconds
    f.Ports[&f.Rig.Serial] = {f.Extra[0].PortPath(), f.Extra[1].PortPath()};
    f.StartOn(&f.Rig.Serial, f.Extra[0].PortPath());
    TPortFinder& finder = f.MakeFinder();

    TSteady::time_point cancelledAt;
    finder.FindGasEcuPort([&] {
        return f.Dialog([&] {
            if (f.ConnectOrder().isEmpty() || !f.Rig.Manager->GetInitCommunicationInProgress()) {
                return false;
            }
            cancelledAt = TSteady::now();
            return true;
        });
    });
    const auto took = TSteady::now() - cancelledAt;

    EXPECT_LT(took, 10s);
    EXPECT_TRUE(f.Rig.Manager->IsOffLineModeActive());
    EXPECT_FALSE(f.Rig.Manager->GetInitCommunicationInProgress());
    EXPECT_FALSE(finder.SearchPortInProgress());
    EXPECT_FALSE(f.Rig.Comm.GetOpen());
    EXPECT_EQ(f.ConnectOrder(), QStringList{"Extra0"});
    std::this_thread::sleep_for(100ms);  // three step periods: a search still going would try Extra1
    EXPECT_EQ(f.Extra[1].TotalRequests(), 0);
    EXPECT_TRUE(f.Rig.Platform.MessageBoxes.empty());
}

TEST(PortFinder, ListOperations) {
    TCommunicatorSerial serial, bt, btUnknown, bluetooth, tcp;
    serial.setObjectName(QStringLiteral("CommunicatorSerialCom"));
    bt.setObjectName(QStringLiteral("CommunicatorSerialBT"));
    btUnknown.setObjectName(QStringLiteral("CommunicatorSerialBTUnknown"));
    bluetooth.setObjectName(QStringLiteral("CommunicatorBluetooth"));
    tcp.setObjectName(QStringLiteral("CommunicatorTcp"));
    auto list = [&] {
        TCommunicationPortList ports;
        ports.push_back(std::make_unique<TCommunicationPort>(&serial, "/dev/a", "a"));
        ports.push_back(std::make_unique<TCommunicationPort>(&bt, "/dev/b", "b"));
        ports.push_back(std::make_unique<TCommunicationPort>(&serial, "/dev/c", "c"));
        ports.push_back(std::make_unique<TCommunicationPort>(&btUnknown, "/dev/d", "d"));
        ports.push_back(std::make_unique<TCommunicationPort>(&bluetooth, "00:11", "e"));
        ports.push_back(std::make_unique<TCommunicationPort>(&tcp, "host", "f"));
        return ports;
    };
    auto names = [](const TCommunicationPortList& Ports) {
        QStringList result;
        for (const auto& p : Ports) {
            result << p->DisplayName();
        }
        return result;
    };

    struct TRow {
        const char* Case;
        std::function<void(TCommunicationPortList&)> Apply;
        QStringList Left;
    };
    const TCommunicationPort copyOfC(&serial, "/dev/c", "another name");
    const TCommunicationPort cOnBt(&bt, "/dev/c", "c");
    const TRow rows[] = {
        {.Case = "wireless", .Apply = TPortFinder::FilterWirelessCommunicators, .Left = {"a", "c"}},
        {.Case = "never searched",
         .Apply = TPortFinder::FilterAutoSearchCommunicators,
         .Left = {"a", "b", "c"}},
        {.Case = "move to start",
         .Apply = [&](TCommunicationPortList& p) { TPortFinder::MovePortToStart(p, &copyOfC); },
         .Left = {"c", "a", "b", "d", "e", "f"}},
        {.Case = "move absent",
         .Apply = [&](TCommunicationPortList& p) { TPortFinder::MovePortToStart(p, &cOnBt); },
         .Left = {"a", "b", "c", "d", "e", "f"}},
        {.Case = "remove the list's own port",
         .Apply = [](TCommunicationPortList& p) { TPortFinder::RemovePortFromSearch(p, p[1].get()); },
         .Left = {"a", "c", "d", "e", "f"}},
        {.Case = "remove by a copy",
         .Apply = [&](TCommunicationPortList& p) { TPortFinder::RemovePortFromSearch(p, &copyOfC); },
         .Left = {"a", "b", "d", "e", "f"}},
        {.Case = "remove absent",
         .Apply = [&](TCommunicationPortList& p) { TPortFinder::RemovePortFromSearch(p, &cOnBt); },
         .Left = {"a", "b", "c", "d", "e", "f"}},
    };
    for (const TRow& row : rows) {
        TCommunicationPortList ports = list();
        row.Apply(ports);
        EXPECT_EQ(names(ports), row.Left) << row.Case;
    }
    EXPECT_EQ(copyOfC.PortName(), "/dev/c");  // the caller's port stays the caller's
}

TEST(PortFinder, PortsMenuActions) {
    TFinderRig f;
    f.StartOn(&f.Rig.Serial, f.Extra[1].PortPath());
    TPortFinder& finder = f.MakeFinder();
    TCommunicationPortList ports;
    ports.push_back(std::make_unique<TCommunicationPort>(&f.Rig.Serial, f.Extra[0].PortPath(), "first"));
    ports.push_back(std::make_unique<TCommunicationPort>(&f.Rig.Serial, f.Extra[1].PortPath(), "in use"));
    ports.push_back(
        std::make_unique<TCommunicationPort>(&f.BT, f.Extra[1].PortPath(), "same path, other transport"));

    finder.UpdatePortsViewComponent(ports);  // no menu yet
    EXPECT_TRUE(f.Rig.Platform.PortsViewCalls.empty());
    EXPECT_TRUE(finder.ChangeGasEcuPortActions().empty());

    QObject menu;
    finder.FPortsViewComponent = &menu;
    finder.UpdatePortsViewComponent(ports);
    ASSERT_EQ(f.Rig.Platform.PortsViewCalls.size(), 1u);
    const auto& call = f.Rig.Platform.PortsViewCalls[0];
    EXPECT_EQ(call.View, &menu);
    EXPECT_EQ(call.Captions, (QStringList{"first", "in use", "same path, other transport"}));
    EXPECT_EQ(call.Checked, (std::vector<bool>{false, true, false}));

    // Wired after the menu was built, as the start-up may do.
    std::vector<QObject*> senders;
    finder.FOnChangeGasEcuPort = [&](QObject* Sender) { senders.push_back(Sender); };
    const auto& actions = finder.ChangeGasEcuPortActions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[2]->Category, "Connection");
    EXPECT_TRUE(actions[2]->Execute());
    ASSERT_EQ(senders.size(), 1u);
    auto* action = dynamic_cast<TComDeviceAction*>(senders[0]);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->CommPort->Communicator(), &f.BT);
    EXPECT_EQ(action->CommPort->PortName(), f.Extra[1].PortPath());
    EXPECT_NE(action->CommPort.get(), ports[2].get());  // a copy, the list stays the caller's

    ports.pop_back();
    finder.UpdatePortsViewComponent(ports);
    EXPECT_EQ(finder.ChangeGasEcuPortActions().size(), 2u);
}

// The tick source runs ahead by whatever the test adds, never backwards.
std::atomic<std::uint64_t> gTicksAhead{0};
std::uint64_t TicksAhead() {
    return static_cast<std::uint64_t>(
               std::chrono::duration_cast<std::chrono::milliseconds>(TSteady::now().time_since_epoch())
                   .count()) +
           gTicksAhead.load();
}

// Last in this file: it leaves the tick source ahead of the steady clock.
TEST(PortFinder, CancelWhileAConnectNeverEndsGivesUpAfterTwentySeconds) {
    TFinderRig f;
    f.Ports[&f.Rig.Serial] = {f.Extra[0].PortPath()};
    TPortFinder& finder = f.MakeFinder();
    SetTickSource(&TicksAhead);
    std::atomic<bool> waiting{true};
    std::thread clock([&] {
        while (waiting.load()) {
            gTicksAhead += 100;  // 100 ms of the program's clock per real millisecond
            std::this_thread::sleep_for(1ms);
        }
    });

    // Cancelled before the first step; a connect of another thread never ends.
    const auto started = TSteady::now();
    finder.FindGasEcuPort([&] {
        f.Rig.Manager->SetInitCommunicationInProgress(true);
        return mrCancel;
    });
    const auto took = TSteady::now() - started;
    waiting = false;
    clock.join();
    f.Rig.Manager->SetInitCommunicationInProgress(false);

    EXPECT_LT(took, 10s);
    ASSERT_EQ(f.Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(f.Rig.Platform.MessageBoxes[0].Msg,
              "Internal error - init communication cancel timeout.\r\nContact techical support.\r\n\r\n"
              "!!!NOTE: Application restart is recomended.");
    EXPECT_EQ(f.Rig.Platform.MessageBoxes[0].DlgType, mtError);
    EXPECT_TRUE(f.Rig.Manager->IsOffLineModeActive());
    EXPECT_FALSE(finder.SearchPortInProgress());
    EXPECT_EQ(f.Extra[0].TotalRequests(), 0);
}

}  // namespace
