// labels: core threads
// The controller over the program's device side on a simulated controller: timer suspension,
// the start OFF-LINE, a connection through the port search with a live reading in a bound control
// and a user's value reaching the controller as one write frame, the switch to OFF-LINE after
// more than five failed connects, and the main tick's duties to the recorder, the DI gas-time flag
// and a controller gone to sleep.

#include "App.Preferences.h"
#include "ConnectionRig.h"
#include "Lib.Binder.h"
#include "Lib.DataRecorder.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.PortFinder.h"
#include "Modules.DI.Data.h"
#include "Modules.Device.Data.h"
#include "Modules.Device.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "SimDi.h"
#include "SimTarvo.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <QCoreApplication>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibOrvexControllerTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A bound control: its Value property, and OnChange fired when the user sets it.
class TTestEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)
public:
    int Value() const { return FValue; }
    void SetValue(int V) { FValue = V; }
    void UserTypes(int V) {
        FValue = V;
        TControlEvents::Of(this)->FireNotify(QStringLiteral("OnChange"));
    }

private:
    int FValue = -1;
};

void RegisterTestEdit() {
    static const bool done = [] {
        TControlClassInfo& c = ControlRtti::Register(&TTestEdit::staticMetaObject);
        TControlEventInfo change;
        change.Name = QStringLiteral("OnChange");
        change.Kind = ekNotify;
        change.TypeName = QStringLiteral("TNotifyEvent");
        c.Events.push_back(change);
        return true;
    }();
    (void)done;
}

struct Controller : ::testing::Test {
    // With RealTarvo the program's main module stands in the rig.
    explicit Controller(bool RealTarvo = false) : Rig(60, false, RealTarvo) {
        App();
        RegisterTestEdit();
        Config.SetPreventSaveIniFile(true);
        Rig.Platform.OnListCommunicationPorts = [this](TCommunicator* Member, TCommunicationPortList& List) {
            if (Member == &Rig.Serial) {
                for (const QString& path : Ports) {
                    List.push_back(std::make_unique<TCommunicationPort>(Member, path, path));
                }
            }
        };
        Binder.AttachLogic(&Rig.Logic);
        Rig.Logic.OnProgramStart();
    }
    ~Controller() override {
        if (Ctl) {
            Ctl->ProgramClose();
        }
        Rig.Manager->TimerThread->WaitFor();
        Ctl.reset();
        Finder.reset();
    }
    void Make() {
        Finder = std::make_unique<TPortFinder>(Rig.Manager.get());
        Ctl = std::make_unique<TOrvexController>(Rig.Manager.get(), &Rig.Logic, &Binder, Finder.get(),
                                                 &Config, Queue);
    }
    // The program started OFF-LINE and its first tick has run: that tick leaves OFF-LINE (with a
    // connect) when the user has left it already, so a test's connect comes after it.
    void StartOffLine() {
        Config.Preferences()->StoreGasEcuAutoConnect(false);
        Make();
        Ctl->ProgramInit();
        ASSERT_TRUE(Rig.Manager->IsOffLineModeActive());
        ASSERT_TRUE(WaitFor([this] { return Ctl->TimerMain->interval() < 100; }, 2s));
    }
    // Runs the main timer's ticks for a while (the connect is queued on the event loop).
    void Ticks(std::chrono::milliseconds For) {
        WaitFor([] { return false; }, For);
    }
    std::vector<TSimRequest> RequestsWithCode(std::uint8_t Code) {
        std::vector<TSimRequest> found;
        for (const TSimRequest& r : Rig.Sim.Requests()) {
            if (r.Code() == Code) {
                found.push_back(r);
            }
        }
        return found;
    }

    TConnectionRig Rig;
    TConfig Config;
    TBinder Binder;
    QStringList Ports;
    std::unique_ptr<TPortFinder> Finder;
    // The controller's message queue; none unless a test sets one before Make.
    TMessageQueue* Queue = nullptr;
    std::unique_ptr<TOrvexController> Ctl;
};

TEST_F(Controller, NestedSuspensionsRestoreTheTimersAsTheyWere) {
    Make();
    Ctl->TimerMainStart();
    bool outerMain = false, outerThread = true;
    Ctl->StopTimers(outerMain, outerThread, "outer");
    EXPECT_TRUE(outerMain);
    EXPECT_FALSE(outerThread);
    bool innerMain = true, innerThread = true;
    Ctl->StopTimers(innerMain, innerThread, "inner");
    EXPECT_FALSE(innerMain);  // the inner pair sees them stopped
    Ctl->RestoreTimers(innerMain, innerThread, "inner");
    EXPECT_FALSE(Ctl->IsMainTimerEnabled());
    Ctl->RestoreTimers(outerMain, outerThread, "outer");
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
    EXPECT_FALSE(Rig.Manager->GetTimerThreadEnabled());

    // Restoring a stopped polling thread still clears its skip flag.
    Rig.Manager->SetTimerThreadSkipExecute(true);
    Ctl->RestoreTimerThread(false, "test");
    EXPECT_FALSE(Rig.Manager->TimerThreadSkipExecute());
}

TEST_F(Controller, WithoutAutoConnectTheProgramStaysOffLine) {
    Config.Preferences()->StoreGasEcuAutoConnect(false);
    Rig.Serve(TSimIdentity{});
    Ports = {Rig.Sim.PortPath()};
    Make();
    Ctl->ProgramInit();
    EXPECT_TRUE(Ctl->OfflineChecked());
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
    Ticks(400ms);
    EXPECT_EQ(Rig.Sim.TotalRequests(), 0);
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
}

// The main road: start OFF-LINE, connect through the port search, a live reading reaches a bound
// control on the tick, and a value the user types goes to the controller as one write frame.
TEST_F(Controller, ConnectsThroughThePortSearchAndKeepsBoundControlsInStep) {
    Config.Preferences()->StoreGasEcuAutoConnect(false);
    Rig.Serve(TSimIdentity{});
    Ports = {Rig.Sim.PortPath()};
    Make();
    Ctl->ProgramInit();
    ASSERT_TRUE(Rig.Manager->IsOffLineModeActive());

    TTestEdit reading, setting;
    Binder.Bind(Rig.Tarvo->UIState->FRealValue, &reading, "Value", {boReadOnly, boIntValue});
    Binder.Bind(Rig.Tarvo->UIState->FConfigParam, &setting, "Value", {boReadWrite, boIntValue}, "OnChange");

    Ctl->ActGasEcuConnectExecute();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    EXPECT_FALSE(Ctl->OfflineChecked());
    EXPECT_FALSE(Config.Settings()->OfflineMode());
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
    EXPECT_TRUE(Rig.Manager->GetTimerThreadEnabled());

    // The controller's reading changes; the polling thread reads it, the tick shows it.
    TSimBytes readings = TConnectionRig::ReadingsData();
    readings[0] = 77;
    Rig.Sim.SetAnswer(6, readings);
    EXPECT_TRUE(WaitFor([&] { return reading.Value() == 77; }, 5s));
    EXPECT_TRUE(WaitFor([&] { return setting.Value() == 10; }, 1s));  // the section read at connect

    const std::size_t writesBefore = RequestsWithCode(8).size();
    setting.UserTypes(55);
    ASSERT_TRUE(WaitFor([&] { return RequestsWithCode(8).size() > writesBefore; }, 5s));
    Ticks(700ms);  // nothing more follows
    const std::vector<TSimRequest> writes = RequestsWithCode(8);
    ASSERT_EQ(writes.size(), writesBefore + 1);
    EXPECT_EQ(writes.back().Data(), (TSimBytes{55, 20}));
    EXPECT_EQ(Rig.Sim.Section(7), (TSimBytes{55, 20}));
}

TEST_F(Controller, NoAnswerGoesOffLineWithRetryOffered) {
    Ports = {Rig.Sim.PortPath()};  // nobody answers there
    Make();
    Rig.Platform.MessageBoxResult = mrCancel;
    Ctl->ActGasEcuConnectExecute();
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
    EXPECT_TRUE(Ctl->OfflineChecked());
    ASSERT_FALSE(Rig.Platform.MessageBoxes.empty());
    EXPECT_TRUE(Rig.Platform.MessageBoxes.back().Msg.startsWith(
        "Program is unable to connect with device. Switching to OFF-LINE mode."));
    EXPECT_TRUE(Rig.Platform.MessageBoxes.back().Msg.endsWith("\r\n\r\nPress Retry to reconnect."));
    Rig.Platform.MessageBoxes.clear();
}

TEST_F(Controller, APortThatDoesNotOpenIsNamedWithItsReason) {
    Ports = {QStringLiteral("/nonexistent/ttyUSB9")};
    Make();
    Rig.Platform.MessageBoxResult = mrCancel;
    Ctl->ActGasEcuConnectExecute();
    ASSERT_FALSE(Rig.Platform.MessageBoxes.empty());
    const QString text = Rig.Platform.MessageBoxes.back().Msg;
    EXPECT_TRUE(
        text.startsWith("Program is unable to connect with device. Switching to OFF-LINE mode.\r\n\r\n"));
    EXPECT_FALSE(Rig.Manager->LastPortError().isEmpty());
    EXPECT_TRUE(text.contains(Rig.Manager->LastPortError())) << text.toStdString();
    Rig.Platform.MessageBoxes.clear();
}

// The tick after the sixth failed connect switches to OFF-LINE and asks once; five are not enough.
TEST_F(Controller, MoreThanFiveFailedConnectsSwitchToOffLine) {
    Make();
    Rig.Manager->OnOfflineModeChange(false);
    for (int i = 0; i < 5; ++i) {
        Rig.Manager->ConnectToDevice(QStringLiteral("/nonexistent/ttyUSB9"), false, false, {}, false, false);
    }
    Ctl->TimerMainTimer();
    EXPECT_FALSE(Rig.Manager->IsOffLineModeActive());
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());

    Rig.Manager->ConnectToDevice(QStringLiteral("/nonexistent/ttyUSB9"), false, false, {}, false, false);
    Rig.Platform.MessageBoxResult = mrCancel;
    Ctl->TimerMainTimer();
    EXPECT_TRUE(Rig.Manager->IsOffLineModeActive());
    EXPECT_TRUE(Ctl->OfflineChecked());
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_TRUE(Rig.Platform.MessageBoxes[0].Msg.startsWith(
        "Program is unable to connect with device. Switching to OFF-LINE mode."));
    EXPECT_TRUE(Rig.Platform.MessageBoxes[0].Msg.endsWith("\r\n\r\nPress Retry to reconnect."));
    Ctl->TimerMainTimer();  // OFF-LINE now: not asked again
    EXPECT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    Rig.Platform.MessageBoxes.clear();
}

// A recorder of the stand-in main module's system state and reading, hooked to the manager; the
// program-wide one, which the tick serves.
struct ControllerRecorder : Controller {
    ControllerRecorder() {
        auto* autoReturn = TByteVariable::Create(&Extra, QStringLiteral("RealAutoReturnModeActive"));
        Rig.Tarvo->OnAddRecorderVariables = [this, autoReturn](TVariableRecList* List) {
            List->Add(Rig.Tarvo->DevState->FRealSystemState, 0, 5, {}, true, true, true);
            List->Add(autoReturn, 0, 1, {}, true, true, true);
            List->Add(Rig.Tarvo->DevState->FRealValue, 0, 255, {}, true, true, false);
        };
        Recorder = std::make_unique<TDataRecorder>(nullptr, &Rig.Logic, Rig.Manager.get());
        Recorder->PrepareSettings(false);
        Recorder->HookManager(Rig.Manager.get());
        Recorder->FOnWarning = [this](const QString& Text) { Warnings << Text; };
    }
    ~ControllerRecorder() override {
        // Unhooked from a polling thread that may still run.
        Recorder.reset();
        Rig.Tarvo->OnAddRecorderVariables = nullptr;
    }

    TVariableList Extra;
    std::unique_ptr<TDataRecorder> Recorder;
    QStringList Warnings;
};

// OFF-LINE the readings shown are those of the recorded sample under the tracker, on the tick.
TEST_F(ControllerRecorder, OffLineTheTickShowsTheSampleUnderTheTracker) {
    ASSERT_EQ(DataRecorder, Recorder.get());
    StartOffLine();
    Recorder->StartRecording(false);
    for (int value : {11, 22, 33}) {
        Rig.Tarvo->DevState->FRealValue->SetIntValue(value);
        Recorder->AddSample();
    }
    Recorder->StopRecording();
    TVariable* shown = Rig.Tarvo->UIState->FRealValue;
    for (int position : {1, 0, 2}) {
        Recorder->SetTrackerPosition(position);
        Ctl->TimerMainTimer();
        EXPECT_EQ(shown->IntValue(), 11 * (position + 1)) << position;
    }
}

// The polling thread ends a recording whose buffer is full; the tick finishes the stop and tells
// the user while the controller stays connected.
TEST_F(ControllerRecorder, ARecordingEndedByAFullBufferIsFinishedOnTheTickWhileConnected) {
    ASSERT_EQ(DataRecorder, Recorder.get());
    Rig.Serve(TSimIdentity{});
    Ports = {Rig.Sim.PortPath()};
    StartOffLine();
    Ctl->ActGasEcuConnectExecute();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());

    Recorder->StartRecording(false);
    ASSERT_TRUE(WaitFor([&] { return Recorder->DataCount() > 0; }, 5s));
    // No room beyond the chunk the block holds now.
    Recorder->Buffer()->SetMemoryLimit(Recorder->Buffer()->BytesHeld());
    ASSERT_TRUE(WaitFor([&] { return !Warnings.isEmpty(); }, 5s));
    EXPECT_TRUE(Warnings[0].startsWith("Recording stopped: the recorder buffer is full."))
        << Warnings[0].toStdString();
    EXPECT_FALSE(Recorder->Recording());
    EXPECT_EQ(Recorder->TrackerPosition(), Recorder->DataCount() - 1);  // on the last sample
    EXPECT_TRUE(Rig.Manager->IsApplicationModeActive());
    Ticks(300ms);
    EXPECT_EQ(Warnings.size(), 1);  // told once
}

struct ControllerTarvo : Controller {
    ControllerTarvo() : Controller(true) {}
    // The line's rate as the transport set it on the pseudo-terminal.
    TModuleTarvo* ModuleTarvoOf() {
        for (TBaseModule* module : Rig.Manager->ModuleList()) {
            if (auto* tarvo = dynamic_cast<TModuleTarvo*>(module)) {
                return tarvo;
            }
        }
        return nullptr;
    }
    speed_t LineSpeed() const {
        termios t{};
        return tcgetattr(Rig.Sim.SlaveFd(), &t) == 0 ? cfgetospeed(&t) : B0;
    }
};

// The DI flag "no time to supply gas" follows the main module's readings on every tick: set when
// the average gas time, as whole milliseconds (halves to even), is longer than the first petrol
// injection and the gas angle's delay at the engine's speed.
TEST_F(ControllerTarvo, EveryTickWeighsTheGasTimeAgainstTheTimeThereIsForIt) {
    Make();
    TUIStateTarvo* tarvo = Rig.TarvoModule->UIState();
    TUIStateDI* di = Rig.DI->UIState();
    struct Case {
        const char* What;
        int Rpm;
        int Angle;
        double AvgRawTbW1;
        double AvgTg;
        bool NoTime;
    };
    // 90 degrees take 5 ms at 3000 r/min and 10 ms at 1500 r/min.
    const Case cases[] = {
        {.What = "well within", .Rpm = 3000, .Angle = 90, .AvgRawTbW1 = 1, .AvgTg = 4, .NoTime = false},
        {.What = "too long", .Rpm = 3000, .Angle = 90, .AvgRawTbW1 = 1, .AvgTg = 9, .NoTime = true},
        {.What = "6.5 counts as 6", .Rpm = 3000, .Angle = 90, .AvgRawTbW1 = 1, .AvgTg = 6.5, .NoTime = false},
        {.What = "6.6 counts as 7", .Rpm = 3000, .Angle = 90, .AvgRawTbW1 = 1, .AvgTg = 6.6, .NoTime = true},
        {.What = "slower engine", .Rpm = 1500, .Angle = 90, .AvgRawTbW1 = 1, .AvgTg = 11.4, .NoTime = false},
        {.What = "slower, too long",
         .Rpm = 1500,
         .Angle = 90,
         .AvgRawTbW1 = 1,
         .AvgTg = 11.6,
         .NoTime = true},
        {.What = "longer injection",
         .Rpm = 1500,
         .Angle = 90,
         .AvgRawTbW1 = 2,
         .AvgTg = 11.6,
         .NoTime = false},
        {.What = "engine stopped", .Rpm = 0, .Angle = 90, .AvgRawTbW1 = 1, .AvgTg = 1.6, .NoTime = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        tarvo->FRealRPM->SetIntValue(c.Rpm);
        tarvo->FRealAvgTg->SetDoubleValue(c.AvgTg);
        di->FDIRealActualAngle->SetIntValue(c.Angle);
        di->FDILocalAvgRawTbW1->SetDoubleValue(c.AvgRawTbW1);
        Ctl->TimerMainTimer();
        EXPECT_EQ(di->FDILocalNoTimeToSupplyGas->Enabled(), c.NoTime);
    }
}

// A controller that went to sleep wakes at the safe rate: the tick after the polling thread saw it
// fall asleep reopens the port at that rate, and polling goes on.
TEST_F(ControllerTarvo, AControllerGoneToSleepIsTalkedToAtTheSafeRateAgain) {
    TSimIdentity identity;
    Rig.Sim.SetIdentity(identity);
    TSimTarvo sim(Rig.Sim, 7);
    Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
    sim.SetSystemState(3);  // running on petrol
    Ports = {Rig.Sim.PortPath()};
    StartOffLine();
    Ctl->ActGasEcuConnectExecute();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());

    // The link runs fast, and the polling thread reads the standard readings.
    bool mainTimer = false;
    bool threadTimer = false;
    Ctl->StopTimers(mainTimer, threadTimer, "test");
    Rig.Manager->SetComPortBaudRate(BR_115200);
    Rig.Manager->SetThreadOptions(TThreadOptions{optRealVarsStd});
    Ctl->RestoreTimers(mainTimer, threadTimer, "test");
    ASSERT_EQ(LineSpeed(), speed_t(B115200));
    constexpr std::uint8_t KReadingsStd = 9;
    const int running = Rig.Sim.RequestCount(KReadingsStd);
    ASSERT_TRUE(WaitFor([&] { return Rig.Sim.RequestCount(KReadingsStd) > running + 1; }, 5s));
    Ticks(200ms);
    EXPECT_EQ(LineSpeed(), speed_t(B115200));  // awake: nothing changes

    sim.SetSystemState(0);
    ASSERT_TRUE(WaitFor([&] { return LineSpeed() == speed_t(B38400); }, 10s));
    EXPECT_EQ(Rig.Manager->GetComPortBaudRate(), BR_38400);
    EXPECT_TRUE(Rig.Manager->ComPortIsOpen());
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
    const int asleep = Rig.Sim.RequestCount(KReadingsStd);
    EXPECT_TRUE(WaitFor([&] { return Rig.Sim.RequestCount(KReadingsStd) > asleep + 1; }, 5s));
    EXPECT_TRUE(Rig.Manager->IsApplicationModeActive());
}

// The fast toggle asks the controller for its type's fast rate (application type 1: 115200, ordinal
// 5 after the action code 3), reopens the line at that rate and switches back on the second press;
// a rate the port has already needs no frame, an unknown rate leaves the timers alone, and a
// controller that refuses leaves the line at the safe rate.
TEST_F(ControllerTarvo, TheFastToggleSwitchesTheLineWithTheControllersConsent) {
    TSimIdentity identity;
    identity.Record.ApplicationType = 1;
    Rig.Sim.SetIdentity(identity);
    TSimTarvo sim(Rig.Sim, 7);
    Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
    std::atomic<bool> refuse{false};
    constexpr std::uint8_t KAction = 4;
    Rig.Sim.SetHandler(KAction, [&refuse](const TSimRequest& Request) {
        return TSimReply::Action(Request.Data().at(0), {static_cast<std::uint8_t>(refuse ? 0x00 : 0xA5)});
    });
    Ports = {Rig.Sim.PortPath()};
    StartOffLine();
    Ctl->ActGasEcuConnectExecute();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    ASSERT_EQ(Rig.Manager->GetComPortBaudRate(), BR_38400);

    const auto rateFrames = [this] {
        std::vector<TSimBytes> data;
        for (const TSimRequest& r : RequestsWithCode(KAction)) {
            if (!r.Data().empty() && r.Data()[0] == 3) {
                data.push_back(r.Data());
            }
        }
        return data;
    };
    Ctl->PerformDeviceFastCommunication(useStandardRate);
    ASSERT_EQ(rateFrames().size(), 1u);
    EXPECT_EQ(rateFrames()[0], (TSimBytes{3, 5}));
    EXPECT_EQ(Rig.Manager->GetComPortBaudRate(), BR_115200);
    EXPECT_EQ(LineSpeed(), speed_t(B115200));
    EXPECT_TRUE(Rig.Manager->ComPortIsOpen());
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());

    // The rate the port has already: true, nothing sent.
    EXPECT_TRUE(Ctl->DoSetBaudRate(ModuleTarvoOf(), BR_115200, andReopenPort));
    EXPECT_EQ(rateFrames().size(), 1u);
    // An unknown rate: false, nothing sent, the timers as they were.
    EXPECT_FALSE(Ctl->DoSetBaudRate(ModuleTarvoOf(), BR_UNKNOWN, andReopenPort));
    EXPECT_EQ(rateFrames().size(), 1u);
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
    EXPECT_EQ(Rig.Manager->GetComPortBaudRate(), BR_115200);

    Ctl->PerformDeviceFastCommunication(useStandardRate);  // back to standard
    ASSERT_EQ(rateFrames().size(), 2u);
    EXPECT_EQ(rateFrames()[1], (TSimBytes{3, 3}));
    EXPECT_EQ(LineSpeed(), speed_t(B38400));

    refuse = true;
    Ctl->PerformDeviceFastCommunication(useStandardRate);
    EXPECT_EQ(rateFrames().size(), 3u);
    EXPECT_EQ(Rig.Manager->GetComPortBaudRate(), BR_38400);
    EXPECT_EQ(LineSpeed(), speed_t(B38400));
    EXPECT_TRUE(Rig.Manager->ComPortIsOpen());
    EXPECT_TRUE(Ctl->IsMainTimerEnabled());
}

// The firmware check: a compatible module's version against 7 on boards from PCB 2, against 3
// below; 1 means newer firmware exists, 2 that the program is older; a module that is not
// compatible counts as equal.
TEST_F(ControllerTarvo, ModuleVersionsAreWeighedAgainstTheBoard) {
    TSimIdentity identity;
    Rig.Sim.SetIdentity(identity);
    TSimTarvo sim(Rig.Sim, 7);
    Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
    Ports = {Rig.Sim.PortPath()};
    StartOffLine();
    Ctl->ActGasEcuConnectExecute();
    ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    bool mainTimer = false;
    bool threadTimer = false;
    Ctl->StopTimers(mainTimer, threadTimer, "test");
    auto* device = dynamic_cast<TModuleDevice*>(Rig.Manager->GetModuleByName(QStringLiteral("DevGasECU")));
    ASSERT_NE(device, nullptr);
    TModuleTarvo* tarvo = ModuleTarvoOf();
    ASSERT_NE(tarvo, nullptr);
    ASSERT_NE(tarvo->VersionVariable(), nullptr);
    const struct {
        int Pcb;
        int Version;
        bool Compatible;
        int Answer;
    } cases[] = {
        {1, 5, true, 2}, {1, 3, true, 0}, {0, 2, true, 1},  {2, 6, true, 1},
        {2, 7, true, 0}, {3, 8, true, 2}, {2, 6, false, 0},  // the last one drops the connection
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "PCB " << c.Pcb << " version " << c.Version);
        {
            TVariable::TSectionLock lock;
            device->UIState()->FHardwarePCB->SetIntValue(c.Pcb);
            tarvo->VersionVariable()->SetIntValue(c.Version);
        }
        tarvo->SetModuleCompatible(c.Compatible);
        EXPECT_EQ(Ctl->CompareModuleVersion(tarvo, 7), c.Answer);
    }
}

// A message's deliveries, counted on the main thread.
class TMessageCounter : public QObject {
    Q_OBJECT
public:
    void On(const TMessageParams&) { ++Count; }
    int Count = 0;
};

// The after-autosave handlers run in the order they were added: one added after the controller's
// tells that the controller's has run.
struct TAutoSaveCounter {
    std::atomic<int> Calls{0};
    void OnAfterAutoSave(QObject*) { ++Calls; }
};

// The real main module connected to the simulated controller, which answers every action with its
// echo and 0xA5 and the section reads behind the action code with zero bytes.
struct ControllerActions : ControllerTarvo {
    static constexpr std::uint8_t KAction = 4;
    void SetUp() override {
        TSimIdentity identity;
        Rig.Sim.SetIdentity(identity);
        Sim = std::make_unique<TSimTarvo>(Rig.Sim, 7);
        Rig.Di = std::make_unique<TSimDi>(Rig.Sim, identity.Record.AppExt1ModuleVersion);
        Rig.Sim.SetHandler(KAction, [](const TSimRequest& Request) {
            const TSimBytes data = Request.Data();
            for (const TSimTarvoSection& section : SimTarvoSections()) {
                if (section.ReadCode == KAction && !section.Params.empty() &&
                    section.Params[0] == data.at(0)) {
                    TSimBytes answer = section.Params;
                    answer.resize(section.Params.size() + static_cast<std::size_t>(section.Size[6]), 0);
                    return TSimReply::Answer(answer);
                }
            }
            return TSimReply::Action(data.at(0), {0xA5});
        });
        Queue = &MessageQueue;
        Ports = {Rig.Sim.PortPath()};
        StartOffLine();
        Ctl->ActGasEcuConnectExecute();
        ASSERT_TRUE(Rig.Manager->IsApplicationModeActive());
    }
    // The controller goes before the queue it publishes to.
    ~ControllerActions() override {
        if (Ctl) {
            Ctl->ProgramClose();
        }
        Rig.Manager->TimerThread->WaitFor();
        Ctl.reset();
    }
    TUIStateTarvo* Ui() { return ModuleTarvoOf()->UIState(); }
    // The switching actions the controller received (action byte and data), in order.
    std::vector<TSimBytes> Switches() {
        std::vector<TSimBytes> found;
        for (const TSimRequest& r : RequestsWithCode(KAction)) {
            const std::uint8_t action = r.Data().at(0);
            if ((action >= doACT_Tarvo_toGasWithConditions && action <= doACT_Tarvo_setGasRelaysState) ||
                action == doACT_Tarvo_clearMapGas || action == doACT_Tarvo_clearNumberOfResets ||
                action == doACT_Tarvo_clearDebugVariables) {
                found.push_back(r.Data());
            }
        }
        return found;
    }
    // Polling and ticks stopped, so the values a test puts into the UI state stay, and they are
    // no user's changes to be written first.
    void Hold() {
        bool mainTimer = false;
        bool threadTimer = false;
        Ctl->StopTimers(mainTimer, threadTimer, "test");
        Rig.Logic.MonitorUIStateChanges(false);
    }
    void SetUi(TVariable* Variable, int Value) {
        TVariable::TSectionLock lock;
        Variable->SetIntValue(Value);
    }
    QStringList BeepsSince(std::size_t From) const {
        QStringList names;
        for (std::size_t i = From; i < Rig.Platform.WarningBeeps.size(); ++i) {
            names << Rig.Platform.WarningBeeps[i].first;
        }
        return names;
    }

    TMessageQueue MessageQueue;
    std::unique_ptr<TSimTarvo> Sim;
};

// The valve's byte is "closed" (0 opens it); an emulator toggles its bit of the running mask only
// when the cylinder is active and may switch its emulator; all emulators go as 255 or 0; the relays
// as 1 or 0. Each command leaves the timers as they were.
TEST_F(ControllerActions, ValveEmulatorAndRelaySwitchesSendTheirBytes) {
    Hold();
    SetUi(Ui()->FConfigCylindersCount, 4);
    SetUi(Ui()->FConfigAlwaysOnPetrolEmulMask, 0b0101);  // cylinders 1 and 3 may switch
    SetUi(Ui()->FRealEmulatorsOnOffMask, 0b0001);
    const std::size_t beeps = Rig.Platform.WarningBeeps.size();

    Ctl->SetGasValveState(true);
    Ctl->SetGasValveState(false);
    Ctl->SetGasEmulatorState(2);  // its always-on bit is clear
    Ctl->SetGasEmulatorState(5);  // not an active cylinder
    Ctl->SetGasEmulatorState(3);
    Ctl->SetGasEmulatorState(1);
    Ctl->SetAllGasEmulatorState(true);
    Ctl->SetAllGasEmulatorState(false);
    Ctl->SetGasRelaysState(true);
    Ctl->SetGasRelaysState(false);

    const std::vector<TSimBytes> expected = {{15, 0},   {15, 1}, {16, 0b0101}, {16, 0b0000},
                                             {16, 255}, {16, 0}, {17, 1},      {17, 0}};
    EXPECT_EQ(Switches(), expected);
    EXPECT_EQ(BeepsSince(beeps), (QStringList{"SetGasEmulatorState (3)", "SetGasEmulatorState (2)"}));
    EXPECT_FALSE(Ctl->IsMainTimerEnabled());
    EXPECT_FALSE(Rig.Manager->GetTimerThreadEnabled());
}

// A click on the driver-panel switch by system state, switch and button; the action goes out with
// the data byte 0 (the switch flag untouched). Asleep and in malfunction only the beep.
TEST_F(ControllerActions, ThePanelSwitchFollowsTheSystemState) {
    Hold();
    const struct {
        int State;
        bool SwitchOn;
        bool Right;
        int Sent;  // the action byte, -1 for none
        const char* Beep;
    } cases[] = {
        {SS_OFF_SLEEP, false, false, -1, "PanelSwitchMouseDown - SS_OFF_SLEEP"},
        {SS_MALFUNCTION, true, true, -1, "PanelSwitchMouseDown - SS_MALFUNCTION"},
        {SS_IGNITION, true, false, 12, nullptr},
        {SS_IGNITION, true, true, 14, nullptr},
        {SS_IGNITION, false, false, 11, nullptr},
        {SS_IGNITION, false, true, 13, nullptr},
        {SS_RUN_PETROL, true, false, 11, nullptr},
        {SS_RUN_PETROL, false, true, 13, nullptr},
        {SS_RUN_WAIT, false, false, 12, nullptr},
        {SS_RUN_GAS, false, false, 12, nullptr},
        {SS_RUN_GAS, false, true, 14, nullptr},
        {7, false, false, 14, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << c.State << " switch " << c.SwitchOn << " right " << c.Right);
        SetUi(Ui()->FRealSystemState, c.State);
        SetUi(Ui()->FRealSwitchOn, c.SwitchOn ? 1 : 0);
        const std::size_t sent = Switches().size();
        const std::size_t beeps = Rig.Platform.WarningBeeps.size();
        Ctl->PanelSwitchMouseDown(c.Right ? TOrvexController::KShiftRightButton : 0);
        if (c.Sent < 0) {
            EXPECT_EQ(Switches().size(), sent);
            EXPECT_EQ(BeepsSince(beeps), QStringList{c.Beep});
        } else {
            ASSERT_EQ(Switches().size(), sent + 1);
            EXPECT_EQ(Switches().back(), (TSimBytes{static_cast<std::uint8_t>(c.Sent), 0}));
            EXPECT_TRUE(BeepsSince(beeps).isEmpty());
        }
    }
}

// A reset asks first with the information's name; No sends nothing; the second form carries its
// data. OFF-LINE the fuel switch and a reset are refused with the caller's name, and the valve and
// emulators change only what is shown, with the beep.
TEST_F(ControllerActions, ResetsAskFirstAndOffLineNothingIsSent) {
    Hold();
    Rig.Platform.MessageBoxResult = mrNo;
    Ctl->TarvoDoActionReset(doACT_Tarvo_clearNumberOfResets, "Number of resets", "ActResetCounter");
    EXPECT_TRUE(Switches().empty());
    ASSERT_EQ(Rig.Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Rig.Platform.MessageBoxes[0].Msg, "Number of resets:\r\n\r\nReset information in device?");
    Rig.Platform.MessageBoxResult = mrYes;
    Ctl->TarvoDoActionReset(doACT_Tarvo_clearNumberOfResets, "Number of resets", "ActResetCounter");
    Ctl->TarvoDoActionReset(doACT_Tarvo_clearDebugVariables, "Debug", {3}, "ActDebugClear");
    EXPECT_EQ(Switches(), (std::vector<TSimBytes>{{31}, {6, 3}}));
    Rig.Platform.MessageBoxes.clear();

    Ctl->ActGasEcuOfflineExecute(true);
    ASSERT_TRUE(Rig.Manager->IsOffLineModeActive());
    const std::size_t sent = Rig.Sim.TotalRequests();
    SetUi(Ui()->FConfigCylindersCount, 4);
    SetUi(Ui()->FConfigAlwaysOnPetrolEmulMask, 0b0100);
    SetUi(Ui()->FRealEmulatorsOnOffMask, 0b0001);
    const std::size_t beeps = Rig.Platform.WarningBeeps.size();
    Ctl->SwitchFuelWithTimers(doACT_Tarvo_toGasImmediately, true);
    Ctl->TarvoDoActionReset(doACT_Tarvo_clearNumberOfResets, "Number of resets", "ActResetCounter");
    Ctl->SetGasValveState(true);
    Ctl->SetGasEmulatorState(3);
    {
        TVariable::TSectionLock lock;
        EXPECT_EQ(Ui()->FRealEmulatorsOnOffMask->IntValue(), 0b0101);
    }
    Ctl->SetAllGasEmulatorState(false);
    {
        TVariable::TSectionLock lock;
        EXPECT_EQ(Ui()->FRealEmulatorsOnOffMask->IntValue(), 0);
    }
    EXPECT_EQ(Rig.Sim.TotalRequests(), sent);
    EXPECT_TRUE(Rig.Platform.MessageBoxes.empty());
    EXPECT_EQ(BeepsSince(beeps),
              (QStringList{"SwitchFuel", "ActResetCounter", "SetGasValveState / offline",
                           "SetGasEmulatorState / offline", "SetAllGasEmulatorState / offline"}));
}

// The map-point beep: with the preference and the controller's beep flag on, a warm reducer (from
// 40 degrees) and a petrol reading on every active cylinder; while the map panel verifies points,
// the gas pressure must lie in [minimum, maximum) as well.
TEST_F(ControllerActions, TheMapPointBeepSoundsOnlyWhenAPointCanBeTaken) {
    Hold();
    SetUi(Ui()->FConfigCylindersCount, 2);
    {
        TVariable::TSectionLock lock;
        Ui()->FLocalAutoVerifyPcolMin->SetDoubleValue(1.0);
        Ui()->FLocalAutoVerifyPcolMax->SetDoubleValue(2.0);
        Ui()->FRealTimePetrol[2]->SetDoubleValue(0);  // cylinder 3 is not active
    }
    const struct {
        const char* What;
        bool Preference;
        bool Base;
        double Tred;
        double TbCylinder2;
        bool Verifying;
        double Pcol;
        const char* Beep;  // nullptr: silent
    } cases[] = {
        {"warm, all readings", true, true, 40, 3.5, false, 0, "TimerRpmMapBeepTimer /2"},
        {"preference off", false, true, 40, 3.5, false, 0, nullptr},
        {"controller's flag off", true, false, 40, 3.5, false, 0, nullptr},
        {"reducer cold", true, true, 39, 3.5, false, 0, nullptr},
        {"a cylinder without reading", true, true, 40, 0, false, 0, nullptr},
        {"verifying, pressure at minimum", true, true, 40, 3.5, true, 1.0, "TimerRpmMapBeepTimer /1"},
        {"verifying, pressure at maximum", true, true, 40, 3.5, true, 2.0, nullptr},
        {"verifying, pressure below", true, true, 40, 3.5, true, 0.9, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Config.Preferences()->StoreRpmMapBeep(c.Preference);
        {
            TVariable::TSectionLock lock;
            Ui()->FRpmBaseMapBeep->SetEnabled(c.Base);
            Ui()->FRealTred->SetDoubleValue(c.Tred);
            Ui()->FRealTimePetrol[0]->SetDoubleValue(2.5);
            Ui()->FRealTimePetrol[1]->SetDoubleValue(c.TbCylinder2);
            Ui()->FLocalMapPanelAutoVerifyVisible->SetEnabled(c.Verifying);
            Ui()->FRealPcol->SetDoubleValue(c.Pcol);
        }
        const std::size_t beeps = Rig.Platform.WarningBeeps.size();
        Ctl->TimerRpmMapBeepTimer();
        EXPECT_EQ(BeepsSince(beeps), c.Beep ? QStringList{c.Beep} : QStringList{});
    }
}

// After an autosave the invalid gas map is cleared in the controller only with the preference on:
// one clearing action, the flag cleared and the map page told.
TEST_F(ControllerActions, AnInvalidGasMapIsClearedAfterAnAutosaveOnlyWhenWanted) {
    TAutoSaveCounter autosaves;
    Rig.Manager->AddAfterAutoSaveHandler(TAfterAutoSaveEvent(&autosaves, &TAutoSaveCounter::OnAfterAutoSave));
    TMessageCounter cleared;
    MessageQueue.Subscribe("CLEAR_MAP_GAS", false, TMessageHandler(&cleared, &TMessageCounter::On));
    const auto autosaveAfterAnEdit = [&](double Value) {
        const int before = autosaves.Calls.load();
        {
            TVariable::TSectionLock lock;
            Ui()->FLocalInvalidGasMap->SetEnabled(true);
            Ui()->FConfigAutoRetTredMin->SetDoubleValue(Value);
        }
        return WaitFor([&] { return autosaves.Calls.load() > before; }, 10s);
    };

    Config.Preferences()->StoreClearInvalidGasMap(false);
    Ticks(200ms);  // the tick hands the preference to the polling thread
    ASSERT_TRUE(autosaveAfterAnEdit(25));
    Ticks(200ms);
    EXPECT_TRUE(Switches().empty());
    EXPECT_EQ(cleared.Count, 0);
    {
        TVariable::TSectionLock lock;
        EXPECT_TRUE(Ui()->FLocalInvalidGasMap->Enabled());
    }

    Config.Preferences()->StoreClearInvalidGasMap(true);
    Ticks(200ms);
    ASSERT_TRUE(autosaveAfterAnEdit(30));
    EXPECT_TRUE(WaitFor([&] { return cleared.Count == 1; }, 2s));
    EXPECT_EQ(Switches(), (std::vector<TSimBytes>{{static_cast<std::uint8_t>(doACT_Tarvo_clearMapGas)}}));
    TVariable::TSectionLock lock;
    EXPECT_FALSE(Ui()->FLocalInvalidGasMap->Enabled());
}

}  // namespace

#include "LibOrvexControllerTest.moc"
