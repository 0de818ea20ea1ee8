// labels: core threads
// The polling thread end to end: the program's manager, logic, modules and serial transport with
// the polling thread running against the simulated controller on a pseudo-terminal. Batched
// autosave (one frame per command, 500 ms after the last edit), the read-back the controller asks
// for, a refused write, a controller restart, a line hang-up with the peer coming back, writes lost
// with the link and edits made while it is down (no user change lost), edits dropped when another
// controller answers or the user connects (nothing of them written, nothing they marked cleared),
// and disabling the thread with a write pending.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

constexpr std::uint8_t KConfigRead = 7;
constexpr std::uint8_t KConfigWrite = 8;
constexpr std::uint8_t KConnect = 1;

// An after-autosave handler with an object and a method, as the views add them.
struct TAutoSaveWatcher {
    std::atomic<int> Calls{0};
    std::atomic<QObject*> LastSender{nullptr};
    void OnAfterAutoSave(QObject* Sender) {
        LastSender.store(Sender);
        ++Calls;
    }
};

// Arrival times of the write requests the controller saw.
struct TWriteLog {
    std::mutex Lock;
    std::vector<TClock::time_point> Times;
    void Hook(TSimulatedController& Sim) {
        Sim.SetOnRequest([this](const TSimRequest& Request) {
            if (Request.Code() == KConfigWrite) {
                std::lock_guard l(Lock);
                Times.push_back(TClock::now());
            }
        });
    }
    std::size_t Count() {
        std::lock_guard l(Lock);
        return Times.size();
    }
    TClock::time_point Last() {
        std::lock_guard l(Lock);
        return Times.back();
    }
};

struct Polling : ::testing::Test {
    explicit Polling(bool Start = true) {
        rig.Serve(identity);
        if (Start) {
            StartOn(rig.Sim.PortPath());
        }
    }
    ~Polling() override { rig.Manager->TimerThread->WaitFor(); }

    void StartOn(const QString& Port) {
        rig.Manager->ConnectToDevice(Port, false, false, {}, false, false);
        ASSERT_TRUE(rig.Manager->IsApplicationConnected());
        rig.Logic.OnProgramStart();
        rig.Manager->AddAfterAutoSaveHandler(
            TAfterAutoSaveEvent(&watcher, &TAutoSaveWatcher::OnAfterAutoSave));
        rig.Manager->SetTimerThreadEnabled(true);
        ASSERT_TRUE(WaitFor([&] { return rig.Tarvo->Steps.load() > 2; }, 10s));
    }
    // A change the user makes on a page (main thread).
    void Edit(TByteVariable* Variable, int Value) {
        TVariable::TSectionLock section;
        Variable->SetIntValue(Value);
    }
    int StepsNow() { return rig.Tarvo->Steps.load(); }
    bool StepsPassed(int From, int Count) { return rig.Tarvo->Steps.load() >= From + Count; }
    std::vector<TSimRequest> RequestsWithCode(TSimulatedController& Sim, std::uint8_t Code) {
        std::vector<TSimRequest> found;
        for (const TSimRequest& r : Sim.Requests()) {
            if (r.Code() == Code) {
                found.push_back(r);
            }
        }
        return found;
    }

    // Waits for Condition while watching that the UI keeps showing Shown all along.
    bool WaitShowing(TByteVariable* Variable, int Shown, const std::function<bool()>& Condition,
                     std::chrono::milliseconds Timeout) {
        return WaitFor(
            [&] {
                {
                    TVariable::TSectionLock section;
                    EXPECT_EQ(Variable->IntValue(), Shown);
                    if (Variable->IntValue() != Shown) {
                        return true;  // end the wait at the first wrong value
                    }
                }
                return Condition();
            },
            Timeout);
    }
    // The controller that answers on the line again after a hang-up.
    void ServeBack(TSimulatedController& Back) {
        Back.SetIdentity(identity);
        Back.ServeReadWrite(KConfigRead, KConfigWrite, {10, 20});
        Back.SetAnswer(6, TConnectionRig::ReadingsData());
    }

    // Generous for a loaded machine: a controller that answers late must still be on time.
    TConnectionRig rig{500};
    TSimIdentity identity;
    TAutoSaveWatcher watcher;
    TWriteLog writes;
    TByteVariable* param() { return rig.Tarvo->UIState->FConfigParam; }
    TByteVariable* param2() { return rig.Tarvo->UIState->FConfigParam2; }
};

// Three edits within 500 ms and a second variable of the same command: one frame carrying both,
// about 500 ms after the last edit, then the after-autosave handlers; no further write follows.
TEST_F(Polling, EditsWithinTheDelayGoOutAsOneFrameAfterTheLastEdit) {
    writes.Hook(rig.Sim);
    Edit(param(), 31);
    std::this_thread::sleep_for(150ms);  // the user's pace, part of the scenario
    Edit(param(), 32);
    std::this_thread::sleep_for(150ms);
    Edit(param(), 33);
    Edit(param2(), 44);
    const auto lastEdit = TClock::now();
    EXPECT_EQ(rig.QueuedCommands(), std::vector<TReadWriteCommand*>{rig.Tarvo->Config});
    EXPECT_TRUE(rig.Manager->GetPendingSettingsWrite());

    ASSERT_TRUE(WaitFor([&] { return writes.Count() == 1; }, 10s));
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(writes.Last() - lastEdit);
    EXPECT_GE(delay.count(), 490);
    EXPECT_LE(delay.count(), 1200);  // a loaded machine may be late, never early
    ASSERT_TRUE(WaitFor([&] { return watcher.Calls.load() == 1; }, 10s));
    EXPECT_EQ(watcher.LastSender.load(), rig.Manager.get());
    EXPECT_EQ(rig.Sim.Section(KConfigRead), (TSimBytes{33, 44}));
    ASSERT_TRUE(WaitFor([&] { return !rig.Manager->GetPendingSettingsWrite(); }, 10s));
    EXPECT_FALSE(rig.Logic.IsUIStateModified());

    const int steps = StepsNow();
    ASSERT_TRUE(WaitFor([&] { return StepsPassed(steps, 20); }, 10s));
    EXPECT_EQ(writes.Count(), 1u);
    EXPECT_EQ(watcher.Calls.load(), 1);
    EXPECT_FALSE(rig.Manager->SessionCommunicationErrorsFound());

    // The same handler (object and method) cannot be added twice; another object's can.
    try {
        rig.Manager->AddAfterAutoSaveHandler(
            TAfterAutoSaveEvent(&watcher, &TAutoSaveWatcher::OnAfterAutoSave));
        ADD_FAILURE() << "nothing raised";
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), "$$$$  AutoSave handler already added");
    }
    TAutoSaveWatcher other;
    EXPECT_NO_THROW(rig.Manager->AddAfterAutoSaveHandler(
        TAfterAutoSaveEvent(&other, &TAutoSaveWatcher::OnAfterAutoSave)));
}

// 0xA6: the controller took the write and changed values itself; the read of the same command is
// the very next request, and the UI shows the controller's values. Any other status is a refused
// write: a session error, not written again, the change still unsaved.
TEST_F(Polling, AReadBackFollowsAtOnceAndARefusedWriteIsASessionError) {
    rig.Sim.Queue(KConfigWrite, TSimReply::Status(0xA6));
    rig.Sim.SetSection(KConfigRead, {50, 60});
    const std::size_t before = rig.Sim.Requests().size();
    Edit(param(), 45);
    ASSERT_TRUE(WaitFor([&] { return watcher.Calls.load() == 1; }, 10s));
    const std::vector<TSimRequest> after = [&] {
        std::vector<TSimRequest> all = rig.Sim.Requests();
        return std::vector<TSimRequest>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }();
    auto write = std::find_if(after.begin(), after.end(),
                              [](const TSimRequest& r) { return r.Code() == KConfigWrite; });
    ASSERT_NE(write, after.end());
    ASSERT_NE(write + 1, after.end());
    EXPECT_EQ((write + 1)->Code(), KConfigRead);
    EXPECT_EQ((TSimBytes(write->Frame.begin() + 3, write->Frame.end() - 2)), (TSimBytes{45, 20}));
    {
        TVariable::TSectionLock section;
        EXPECT_EQ(param()->IntValue(), 50);
        EXPECT_EQ(param2()->IntValue(), 60);
    }
    EXPECT_FALSE(rig.Manager->SessionCommunicationErrorsFound());

    rig.Sim.Queue(KConfigWrite, TSimReply::Status(0xA7));
    writes.Hook(rig.Sim);
    Edit(param(), 46);
    ASSERT_TRUE(WaitFor([&] { return watcher.Calls.load() == 2; }, 10s));
    EXPECT_TRUE(rig.Manager->SessionCommunicationErrorsFound());
    const QStringList errors = rig.Manager->SessionCommandErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Actual: 167"))) << errors[0].toStdString();
    EXPECT_TRUE(rig.Logic.IsUIStateModified());
    EXPECT_EQ(rig.Sim.Section(KConfigRead), (TSimBytes{50, 60}));
    const int steps = StepsNow();
    ASSERT_TRUE(WaitFor([&] { return StepsPassed(steps, 20); }, 10s));
    EXPECT_EQ(writes.Count(), 1u);
}

// Views add their after-autosave handlers while the polling thread saves (run under
// ThreadSanitizer); a handler added before the save is called by it.
TEST_F(Polling, HandlersAddedWhileTheThreadSavesAreSafe) {
    std::vector<std::unique_ptr<TAutoSaveWatcher>> views;
    Edit(param(), 90);
    ASSERT_TRUE(WaitFor(
        [&] {
            views.push_back(std::make_unique<TAutoSaveWatcher>());
            rig.Manager->AddAfterAutoSaveHandler(
                TAfterAutoSaveEvent(views.back().get(), &TAutoSaveWatcher::OnAfterAutoSave));
            return watcher.Calls.load() > 0;
        },
        3s));
    ASSERT_TRUE(WaitFor([&] { return views.front()->Calls.load() == 1; }, 10s));
    rig.Manager->TimerThread->WaitFor();  // the views go before the manager
}

// Both attempts of a write go unanswered: the link is restored and the change is written once
// more, exactly once; the UI shows the user's value all along and the change counts as saved.
TEST_F(Polling, AWriteLostWithTheLinkIsWrittenOnceAfterTheReconnect) {
    const int connects = rig.Sim.RequestCount(KConnect);
    rig.Sim.Queue(KConfigWrite, TSimReply::Silence());
    rig.Sim.Queue(KConfigWrite, TSimReply::Silence());
    Edit(param(), 55);
    ASSERT_TRUE(WaitShowing(
        param(), 55,
        [&] {
            return rig.Sim.Section(KConfigRead) == TSimBytes{55, 20};
        },
        8s));
    EXPECT_EQ(rig.Sim.RequestCount(KConnect), connects + 1);
    EXPECT_EQ(rig.Sim.RequestCount(KConfigWrite), 3);  // the two unanswered ones and the one after
    ASSERT_TRUE(WaitFor([&] { return !rig.Logic.IsUIStateModified(); }, 10s));
    const int steps = StepsNow();
    ASSERT_TRUE(WaitShowing(
        param(), 55, [&] { return StepsPassed(steps, 20); }, 10s));
    EXPECT_EQ(rig.Sim.RequestCount(KConfigWrite), 3);
}

// The controller reports a restart in its readings: the next step reconnects although application
// mode is still on, and polling goes on.
TEST_F(Polling, AControllerRestartMakesTheNextStepReconnect) {
    const int connects = rig.Sim.RequestCount(KConnect);
    rig.Sim.Queue(6, TSimReply::Answer(TConnectionRig::ReadingsData(true)));
    ASSERT_TRUE(WaitFor([&] { return rig.Sim.RequestCount(KConnect) == connects + 1; }, 10s));
    const int steps = StepsNow();
    ASSERT_TRUE(WaitFor([&] { return StepsPassed(steps, 3); }, 10s));
    EXPECT_EQ(rig.Sim.RequestCount(KConnect), connects + 1);
    EXPECT_TRUE(rig.Manager->IsApplicationConnected());
    EXPECT_FALSE(rig.Manager->GetHardwareRestarted());
    EXPECT_FALSE(rig.Manager->RestoringCommunicationByThread());
}

// Disabling the thread with a write pending: the write goes out before the thread parks, and no
// internal fault is reported.
TEST_F(Polling, DisablingTheThreadLetsAPendingWriteGoOutFirst) {
    writes.Hook(rig.Sim);
    Edit(param(), 77);
    rig.Manager->SetTimerThreadEnabled(false);
    EXPECT_EQ(writes.Count(), 1u);
    EXPECT_EQ(rig.Sim.Section(KConfigRead), (TSimBytes{77, 20}));
    EXPECT_FALSE(rig.Manager->GetTimerThreadEnabled());
    EXPECT_FALSE(rig.Manager->GetPendingSettingsWrite());
    EXPECT_TRUE(rig.Platform.MessageBoxes.empty());
    const int steps = StepsNow();
    std::this_thread::sleep_for(50ms);  // a parked thread runs no step: nothing to wait for
    EXPECT_EQ(StepsNow(), steps);
    QString raised;
    std::thread other([&] {
        try {
            rig.Manager->WritePendingSettings();
        } catch (const EProgrammingError& e) {
            raised = e.Message();
        }
    });
    other.join();
    EXPECT_EQ(raised, "$$$$  Must be called from main thread");
}

// The port is a link (as a udev name is) to the line of the controller; the test re-points it
// when the controller comes back on a new line.
struct PollingOverALink : Polling {
    PollingOverALink() : Polling(false) {
        link = dir.filePath(QStringLiteral("ttyGasEcu"));
        EXPECT_TRUE(QFile::link(rig.Sim.PortPath(), link));
        StartOn(link);
    }
    QTemporaryDir dir;
    QString link;
};

// The line hangs up with a user change pending: the thread tries again with a 500 ms pause between
// failed connects, and once the controller is back the change is written to it.
TEST_F(PollingOverALink, AHangUpIsRetriedWithAPauseAndNoPendingWriteIsLost) {
    Edit(param(), 88);
    rig.Sim.HangUp();
    ASSERT_TRUE(WaitFor([&] { return !rig.Manager->IsApplicationModeActive(); }, 10s));

    std::vector<TClock::time_point> failures;
    int seen = rig.Manager->InitCommunicationErrorCount();
    ASSERT_TRUE(WaitFor(
        [&] {
            const int count = rig.Manager->InitCommunicationErrorCount();
            if (count > seen) {
                failures.push_back(TClock::now());
                seen = count;
            }
            return failures.size() >= 3;
        },
        5s));
    for (std::size_t i = 1; i < failures.size(); ++i) {
        EXPECT_GE(
            std::chrono::duration_cast<std::chrono::milliseconds>(failures[i] - failures[i - 1]).count(),
            450);
    }
    EXPECT_TRUE(rig.Manager->RestoringCommunicationByThread());

    TSimulatedController back;
    ServeBack(back);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(back.PortPath(), link));

    ASSERT_TRUE(WaitFor([&] { return back.Section(KConfigRead) == TSimBytes{88, 20}; }, 10s));
    EXPECT_TRUE(rig.Manager->IsApplicationConnected());
    EXPECT_FALSE(rig.Manager->RestoringCommunicationByThread());
    EXPECT_EQ(RequestsWithCode(back, KConfigWrite).size(), 1u);
    TVariable::TSectionLock section;
    EXPECT_EQ(param()->IntValue(), 88);
}

// The line hangs up while the write is on it: once the controller is back the change reaches it
// exactly once, and the UI shows the user's value all along.
TEST_F(PollingOverALink, AWriteMetByAHangUpReachesTheControllerOnceItIsBack) {
    rig.Sim.Queue(KConfigWrite, TSimReply::HangUp());
    Edit(param(), 66);
    ASSERT_TRUE(WaitShowing(
        param(), 66, [&] { return !rig.Manager->IsApplicationModeActive(); }, 10s));
    ASSERT_TRUE(WaitShowing(
        param(), 66, [&] { return rig.Manager->InitCommunicationErrorCount() > 0; }, 10s));

    TSimulatedController back;
    ServeBack(back);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(back.PortPath(), link));
    ASSERT_TRUE(WaitShowing(
        param(), 66,
        [&] {
            return back.Section(KConfigRead) == TSimBytes{66, 20};
        },
        10s));
    const int steps = StepsNow();
    ASSERT_TRUE(WaitShowing(
        param(), 66, [&] { return StepsPassed(steps, 20); }, 10s));
    EXPECT_EQ(RequestsWithCode(back, KConfigWrite).size(), 1u);
}

// An edit made while the link is down, between two connect attempts, is not dropped: the control
// keeps it and the controller gets it once it is back.
TEST_F(PollingOverALink, AnEditWhileTheLinkIsDownIsWrittenWhenItIsBack) {
    rig.Sim.HangUp();
    ASSERT_TRUE(WaitFor([&] { return rig.Manager->InitCommunicationErrorCount() > 0; }, 10s));
    Edit(param(), 77);

    TSimulatedController back;
    ServeBack(back);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(back.PortPath(), link));
    ASSERT_TRUE(WaitShowing(
        param(), 77,
        [&] {
            return back.Section(KConfigRead) == TSimBytes{77, 20};
        },
        10s));
    EXPECT_TRUE(rig.Manager->IsApplicationConnected());
    const int steps = StepsNow();
    ASSERT_TRUE(WaitShowing(
        param(), 77, [&] { return StepsPassed(steps, 20); }, 10s));
    EXPECT_EQ(RequestsWithCode(back, KConfigWrite).size(), 1u);
}

// An edit kept for a lost link is still to be written; when the program leaves the link by going
// OFF-LINE the edit stays, in the values held OFF-LINE, and when the user connects anew it is
// dropped; either way the user is to be told, and nothing reaches a controller.
struct KeptEditLeft {
    const char* Name;
    bool OffLine;  // else the user connects (to the controller, back on the line)
    TUnwrittenChanges Told;
    int Shown;  // on the page afterwards
};

struct PollingKeptEdit : PollingOverALink, ::testing::WithParamInterface<KeptEditLeft> {};

TEST_P(PollingKeptEdit, LeavingTheLostLinkKeepsOrDropsTheEditAndSaysSo) {
    const KeptEditLeft& c = GetParam();
    rig.Sim.HangUp();
    ASSERT_TRUE(WaitFor([&] { return rig.Manager->InitCommunicationErrorCount() > 0; }, 10s));
    Edit(param(), 77);
    EXPECT_TRUE(rig.Manager->GetPendingSettingsWrite());
    rig.Manager->SetTimerThreadEnabled(false);

    TSimulatedController back;
    ServeBack(back);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(back.PortPath(), link));
    if (c.OffLine) {
        rig.Manager->OnOfflineModeChange(true);
    } else {
        rig.Manager->ConnectToDevice(link, true, false, {}, false, false);
        ASSERT_TRUE(rig.Manager->IsApplicationConnected());
        rig.Manager->SetTimerThreadEnabled(true);
        const int steps = StepsNow();
        ASSERT_TRUE(WaitFor([&] { return StepsPassed(steps, 20); }, 10s));
    }
    EXPECT_EQ(rig.Manager->TakeUnwrittenChanges(), c.Told);
    EXPECT_EQ(rig.Manager->TakeUnwrittenChanges(), ucNone);  // told once
    EXPECT_FALSE(rig.Manager->GetPendingSettingsWrite());
    EXPECT_TRUE(RequestsWithCode(back, KConfigWrite).empty());
    TVariable::TSectionLock section;
    EXPECT_EQ(param()->IntValue(), c.Shown);
    if (c.OffLine) {
        EXPECT_EQ(rig.Tarvo->DevState->FConfigParam->IntValue(), 77);  // what a settings file gets
    }
}

INSTANTIATE_TEST_SUITE_P(Leaving, PollingKeptEdit,
                         ::testing::Values(KeptEditLeft{"OffLine", true, ucKeptOffLine, 77},
                                           KeptEditLeft{"UserConnects", false, ucDropped, 10}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A change kept for a lost link that is dropped (another controller answers the reconnect, or the
// user connects anew) leaves no trace: the page shows the connected controller's value, a later
// change of another variable of the same command writes that value along, not the dropped one, and
// the gas map and OSA tables the change marked invalid are not cleared on that controller (the
// after-autosave handlers, which clear them, find no mark).
struct DroppedEditCase {
    const char* Name;
    bool UserConnects;  // else the polling thread reconnects to a controller of another identity
    TUnwrittenChanges Told;
};

// The polling thread reads the configuration from its first connect on: it is made before the
// thread starts and goes after it.
struct WithConfig {
    WithConfig() {
        config.SetPreventSaveIniFile(true);
        config.Preferences()->StoreClearInvalidGasMap(true);
    }
    TConfig config;
};

struct PollingDroppedEdit : WithConfig, PollingOverALink, ::testing::WithParamInterface<DroppedEditCase> {
    PollingDroppedEdit() {
        rig.Manager->AddAfterAutoSaveHandler(TAfterAutoSaveEvent(this, &PollingDroppedEdit::OnAfterAutoSave));
    }
    // The thread calls the handler below: it ends before the handler's data go.
    ~PollingDroppedEdit() override { rig.Manager->TimerThread->WaitFor(); }
    // The invalid marks each autosave found, gas map and OSA tables.
    std::mutex Lock;
    std::vector<std::pair<int, int>> Marks;
    void OnAfterAutoSave(QObject*) {
        TVariable::TSectionLock section;
        std::lock_guard l(Lock);
        Marks.emplace_back(rig.Tarvo->UIState->FLocalInvalidGasMap->IntValue(),
                           rig.OBD->ObdUIState->FLocalInvalidOsaTable->IntValue());
    }
};

TEST_P(PollingDroppedEdit, NothingOfTheDroppedChangeReachesTheController) {
    const DroppedEditCase& c = GetParam();
    rig.Sim.HangUp();
    ASSERT_TRUE(WaitFor([&] { return rig.Manager->InitCommunicationErrorCount() > 0; }, 10s));
    Edit(param(), 44);
    rig.Logic.InvalidateGasMap();
    rig.Logic.InvalidateOsaTables();
    {
        TVariable::TSectionLock section;
        ASSERT_EQ(rig.Tarvo->UIState->FLocalInvalidGasMap->IntValue(), 1);
        ASSERT_EQ(rig.OBD->ObdUIState->FLocalInvalidOsaTable->IntValue(), 1);
    }
    if (c.UserConnects) {
        rig.Manager->SetTimerThreadEnabled(false);
    }

    TSimIdentity other = identity;
    if (!c.UserConnects) {
        other.Record.SerialNumber = 54321;
    }
    TSimulatedController back;
    back.SetIdentity(other);
    back.ServeReadWrite(KConfigRead, KConfigWrite, {11, 21});
    back.SetAnswer(6, TConnectionRig::ReadingsData());
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(back.PortPath(), link));
    TUnwrittenChanges told = ucNone;
    if (c.UserConnects) {
        rig.Manager->ConnectToDevice(link, true, false, {}, false, false);
        told = rig.Manager->TakeUnwrittenChanges();
        rig.Manager->SetTimerThreadEnabled(true);
    } else {
        ASSERT_TRUE(WaitFor(
            [&] {
                told = rig.Manager->TakeUnwrittenChanges();
                return told != ucNone;
            },
            10s));
    }
    EXPECT_EQ(told, c.Told);
    ASSERT_TRUE(WaitFor([&] { return rig.Manager->IsApplicationConnected(); }, 10s));
    {
        TVariable::TSectionLock section;
        EXPECT_EQ(param()->IntValue(), 11);
    }

    Edit(param2(), 33);
    ASSERT_TRUE(WaitFor([&] { return !RequestsWithCode(back, KConfigWrite).empty(); }, 10s));
    ASSERT_TRUE(WaitFor([&] { return !rig.Manager->GetPendingSettingsWrite(); }, 10s));
    EXPECT_EQ(back.Section(KConfigRead), (TSimBytes{11, 33}));
    EXPECT_EQ(RequestsWithCode(back, KConfigWrite).size(), 1u);
    rig.Manager->SetTimerThreadEnabled(false);
    std::lock_guard l(Lock);
    EXPECT_EQ(Marks, (std::vector<std::pair<int, int>>{{0, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Dropped, PollingDroppedEdit,
                         ::testing::Values(DroppedEditCase{"AnotherControllerAnswers", false, ucOtherDevice},
                                           DroppedEditCase{"UserConnects", true, ucDropped}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
