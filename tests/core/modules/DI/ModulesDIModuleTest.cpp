// labels: core threads
// The direct-injection module as the main module sees it: its action command on the simulated
// controller, its table of the channels a DI board uses, and the predefined-settings id that goes
// to a DI controller with its settings.

#include "AuxModuleRig.h"
#include "ConnectionRig.h"
#include "Modules.DI.Module.h"
#include "SimDi.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// IsActiveCylinder is static and needs no rig. For example, count 2 gives 0x09, which is channels
// 1 and 4. Counts 5 and 6 give channels 1 to 5 and 8. Counts 0 and 9 give no channel at all.
TEST(ModuleDI, ActiveChannelsByConfiguredCylinderCount) {
    // Bit n-1: channel n, for counts 0..9.
    const int expected[10] = {0x00, 0x01, 0x09, 0x0F, 0x0F, 0x9F, 0x9F, 0xFF, 0xFF, 0x00};
    for (int count = 0; count < 10; ++count) {
        int mask = 0;
        for (int channel = 1; channel <= 8; ++channel) {
            mask |= TModuleDI::IsActiveCylinder(channel, count) ? 1 << (channel - 1) : 0;
        }
        EXPECT_EQ(mask, expected[count]) << count;
    }
    // Channel numbers outside 1..8 are never active, even with 8 cylinders.
    EXPECT_FALSE(TModuleDI::IsActiveCylinder(0, 8));
    EXPECT_FALSE(TModuleDI::IsActiveCylinder(9, 8));
}

TEST(ModuleDI, StartsTheOscilloscopeThroughItsActionCommand) {
    TAuxModuleRig<TModuleDI> rig(QStringLiteral("DI"));
    auto* di = rig.Module;
    auto& link = rig.Link;
    auto& manager = rig.Manager;
    const std::uint8_t start = doACT_DI_StartOscilloscope;

    // Each reply is queued before its Execute. The request frame on code 129 holds only the action
    // byte.
    link.Sim.Queue(129, TSimReply::Action(start, {0xA5}));
    EXPECT_TRUE(di->FDoAction->Execute(doACT_DI_StartOscilloscope));
    EXPECT_EQ(link.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(129, {start}));
    // A status other than 0xA5 makes Execute return false. SessionErrors below still holds a
    // single entry, so this refusal logs nothing.
    link.Sim.Queue(129, TSimReply::Action(start, {0x01}));
    EXPECT_FALSE(di->FDoAction->Execute(doACT_DI_StartOscilloscope));
    // A reply that echoes a different action fails, and is logged once with the expected and
    // actual action codes.
    link.Sim.Queue(129, TSimReply::Action(doACT_DI_getTimeModel, {0xA5}));
    EXPECT_FALSE(di->FDoAction->Execute(doACT_DI_StartOscilloscope));
    EXPECT_EQ(manager.SessionErrors,
              QStringList{QStringLiteral("[DI] DoAction: [ActionCode]: Action: doACT_DI_StartOscilloscope, "
                                         "Expected: 3, Actual: 2")});

    // Commands switched off are on again after a reconfiguration.
    di->FDoAction->SetEnabled(false);
    // ReconfigureCommands re-enables FDoAction after it was switched off by hand.
    di->ReconfigureCommands(ftGasEcu_DI, 1);
    EXPECT_TRUE(di->FDoAction->Enabled());
}

// Writing settings to a DI controller first writes the predefined-settings id (action 8 under the
// action code; the answer repeats the action before its status). Accepted, the id and its
// user-modified mark come back with a read (action 7); refused, the DI module drops out.
TEST(ModuleDI, SettingsWrittenToADIControllerCarryThePredefinedSettingsId) {
    const struct {
        const char* Name;
        std::uint8_t Status;
        bool Compatible;
    } cases[] = {{"accepted", 0xA5, true}, {"refused", 0x01, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConnectionRig rig;
        TSimIdentity identity;
        identity.Record.AppType = ftGasEcu_DI;
        rig.Serve(identity);
        // stored stands for the controller's memory. A write (action 8) saves data bytes 1 and 2,
        // and every other request on 129 is answered as a read (action 7) returning stored.
        TSimBytes stored{0x00, 0x00};
        rig.Sim.SetHandler(129, [&stored, &c](const TSimRequest& Request) {
            const TSimBytes data = Request.Data();
            if (data.at(0) == doACT_DI_writePredefinedSettingsId) {
                stored = {data.at(1), data.at(2)};
                return TSimReply::Action(doACT_DI_writePredefinedSettingsId, {c.Status});
            }
            return TSimReply::Action(doACT_DI_readPredefinedSettingsId, stored);
        });
        rig.Connect();
        ASSERT_TRUE(rig.Manager->IsDirectInjectionConnected());
        TWordVariable* predefined = rig.DI->UIState()->FPredefinedSettings;
        {
            TVariable::TSectionLock section;
            predefined->SetIntValue(0x8005);  // set 5, changed by the user
        }
        EXPECT_NO_THROW(rig.Logic.AllWriteParameters({dtoSettings}));
        const auto requests = rig.Sim.Requests();
        // The id goes out high byte first: action 8, then 0x80, then 0x05.
        const TSimBytes written = TSimulatedController::BuildRequest(129, {8, 0x80, 0x05});
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                [&written](const TSimRequest& r) { return r.Frame == written; }));
        // A refused write leaves the module incompatible, and the read-back steps are skipped for
        // it.
        EXPECT_EQ(rig.DI->ModuleCompatible(), c.Compatible);
        if (!c.Compatible) {
            continue;
        }
        // The local value is cleared before the read, so 0x8005 afterwards can only have come from
        // the controller.
        predefined->Clear(false);
        ASSERT_TRUE(rig.DI->FReadWriteDoAction_PredefinedSettingsId->Read());
        EXPECT_EQ(rig.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(129, {7}));
        EXPECT_EQ(predefined->IntValue(), 0x8005);
        // Both flags in Logic follow from the read-back value 0x8005.
        EXPECT_TRUE(rig.Logic.IsPredefinedSettingsActive());
        EXPECT_TRUE(rig.Logic.IsPredefinedSettingsuserMod());
    }
}

// ------------------------------------------------------------------------------------------------
// against the simulated DI block

using TRequests = std::vector<std::pair<std::uint8_t, TSimBytes>>;

TEST(ModuleDI, ReadsEverythingAfterAConnectWithEachVersionsPayloads) {
    for (std::uint8_t version : {1, 4, 5, 7}) {
        SCOPED_TRACE(int(version));
        TDiRig rig(version);
        // The readings buffer is sized per version. Bytes 2 and 3 are big-endian, and 195 in them
        // reads as 1.0 for cylinder 1's petrol time.
        TSimBytes readings(static_cast<std::size_t>(TSimDi::Readings4cylLength(version)), 0);
        readings[2] = 0x00, readings[3] = 195;  // W1 petrol time of cylinder 1: 1 ms
        rig.Di.SetReadings4cyl(readings);
        rig.Di.SetActionSection(7, {0x80, 0x05});
        TSimBytes selected(static_cast<std::size_t>(TSimDi::EngineLength(version)), 0);
        // A selected-engine point count of 2 should also mark point 1 active.
        selected[2] = 2;  // point count
        rig.Di.SetEngine(0, selected);
        rig.Module->GetAllParameters();
        // The read order is the same for all four versions: session 128, the predefined id (action
        // 7), 130 to 132, engine blocks 0 and 1 on 134, then the first oscilloscope buffer
        // request.
        const TRequests expected = {{128, {}}, {129, {7}}, {130, {}},  {131, {}},
                                    {132, {}}, {134, {0}}, {134, {1}}, {136, {0, 0}}};
        EXPECT_EQ(rig.TakeRequests(), expected);
        EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty())
            << rig.Manager.SessionErrors.join('\n').toStdString();
        TUIStateDI* ui = rig.Module->UIState();
        TVariable::TSectionLock section;
        EXPECT_DOUBLE_EQ(ui->FDIRealTimePetrol[1][1]->DoubleValue(), 1.0);
        EXPECT_EQ(ui->FPredefinedSettings->IntValue(), 0x8005);
        EXPECT_EQ(ui->EngineConfigSelected->FDIEmulCurrSrcPointCount->IntValue(), 2);
        EXPECT_TRUE(ui->EngineConfigSelected->FDILocalEmulCurrSrcActivePoints[1]->Enabled());
    }
    // Tester mode: the session only.
    TDiRig rig;
    // With TesterSkip set, GetAllParameters stops after the session request.
    rig.Manager.TesterSkip = true;
    rig.Module->GetAllParameters();
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{128, {}}}));
}

TEST(ModuleDI, PollingSendsOnlyWhatTheVersionKnows) {
    // These requests go out on every version. Action 10 is added from version 5 on, and actions 11
    // and 12 from version 7.
    const TRequests always = {{130, {}}, {131, {}}, {129, {2}}, {129, {5}}, {129, {6}}, {129, {9}}};
    for (std::uint8_t version : {4, 5, 7}) {
        SCOPED_TRACE(int(version));
        TDiRig rig(version);
        for (auto option :
             {optDIRealVars4cyl, optDIRealVars8cyl, optDITimeModel, optDITimeInjector, optDITimeTempInjector,
              optDIReadingsErrors, optDIDeltaRawTbCyl, optDISecondGasTimes4cyl, optDISecondGasTimes8cyl}) {
            rig.Manager.ThreadOptions.Include(option);
        }
        rig.Module->TimerThreadWorkStep();
        TRequests expected = always;
        if (version >= 5) {
            expected.push_back({129, {10}});
        }
        if (version >= 7) {
            expected.push_back({129, {11}});
            expected.push_back({129, {12}});
        }
        EXPECT_EQ(rig.TakeRequests(), expected);
        EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty())
            << rig.Manager.SessionErrors.join('\n').toStdString();
    }
}

// The controller reports a finished run in bit 2 of the first readings byte, a timeout in bit 3.
TEST(ModuleDI, AFinishedRunIsReadAppendedAndThenReplacesTheSecondPair) {
    TDiRig rig;
    TModuleDI* di = rig.Module;
    TOscilloscope* store = di->Oscilloscope();
    {
        TVariable::TSectionLock section;
        di->UIState()->FDILocalOscTriggerChannel->SetIntValue(otcChannel1);
    }
    TSimBytes samples(512, 0);
    samples[0] = 255;
    samples[300] = 51;
    rig.Di.SetChannel(0, samples);
    rig.Di.SetChannel(1, TSimBytes(512, 51));
    TSimBytes params(18, 0);
    params[0] = 0x00, params[1] = 64;   // sample count
    params[2] = 0x00, params[3] = 105;  // trigger delay 1
    rig.Di.SetActionSection(4, params);
    // Byte 0 of the readings with 0x04 sets bit 2, a finished run.
    rig.Di.SetReading4cyl(0, 0x04);
    rig.Manager.ThreadOptions.Include(optDIRealVars4cyl);

    // Without the oscilloscope option the finished run waits.
    di->TimerThreadWorkStep();
    EXPECT_TRUE(store->PendingReadData());
    EXPECT_EQ(store->DataCount(), 0);
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{130, {}}}));

    rig.Manager.ThreadOptions.Include(optDIOscilloscope);
    di->TimerThreadWorkStep();
    // With the option on, the parameters are read with action 4. Then four blocks are fetched,
    // alternating channel 0 and channel 1 for each block.
    TRequests expected = {{130, {}}, {129, {4}}};
    for (std::uint8_t block = 0; block < 4; ++block) {
        expected.push_back({136, {0, block}});
        expected.push_back({136, {1, block}});
    }
    EXPECT_EQ(rig.TakeRequests(), expected);
    EXPECT_FALSE(store->PendingReadData());
    EXPECT_TRUE(store->ReadData());
    EXPECT_FALSE(store->TimeOut());
    ASSERT_EQ(store->DataCount(), 2);
    const TOscilloscopeData* current = store->DataItem(0);
    const TOscilloscopeData* voltage = store->DataItem(1);
    EXPECT_EQ(current->Title(), "Injector current");
    EXPECT_EQ(voltage->Title(), "Injector voltage");
    // The two channels scale raw bytes differently. On current, 255 reads 20.0 and 51 reads 4.0,
    // while 51 on voltage reads 21.0.
    EXPECT_DOUBLE_EQ(current->ValueBuffer()[0], 20.0);
    EXPECT_DOUBLE_EQ(current->ValueBuffer()[300], 4.0);
    EXPECT_DOUBLE_EQ(voltage->ValueBuffer()[7], 21.0);
    EXPECT_EQ(current->UnitSign(), "A");
    EXPECT_EQ(voltage->UnitSymbol(), "U");
    EXPECT_EQ(current->Channel1(), "Injector current");
    EXPECT_EQ(current->Channel2(), "Injector voltage");
    EXPECT_EQ(current->TriggeredFrom(), otcChannel1);
    // Default options: step (0 + 1) x 10, offset 256 x step, trigger 15 x 10, level 50 x 0.079.
    EXPECT_EQ(current->Step(), 10);
    EXPECT_EQ(current->Offset(), 2560);
    EXPECT_EQ(current->TriggerTime(), 150);
    EXPECT_DOUBLE_EQ(current->Trigger(), 50 * 0.079);
    EXPECT_EQ(voltage->SampleCount(), 64);
    EXPECT_EQ(voltage->TriggerOffsets()[1], 10);
    // The first pair gets measure id 1.
    EXPECT_EQ(current->MeasureId(), 1);
    EXPECT_FALSE(voltage->ForceHide());

    // The controller still reports the run finished: the next pair is appended, the one after
    // replaces it, the first pair stays.
    di->TimerThreadWorkStep();
    ASSERT_EQ(store->DataCount(), 4);
    di->TimerThreadWorkStep();
    ASSERT_EQ(store->DataCount(), 4);
    EXPECT_EQ(store->DataItem(0)->MeasureId(), 1);
    EXPECT_EQ(store->DataItem(2)->MeasureId(), 3);
    EXPECT_EQ(store->DataItem(3)->MeasureId(), 3);
}

TEST(ModuleDI, ATimeoutInSignalDetectModeGivesAnEmptyPair) {
    TDiRig rig;
    TModuleDI* di = rig.Module;
    TOscilloscope* store = di->Oscilloscope();
    {
        TVariable::TSectionLock section;
        di->UIState()->FDILocalOscTriggerChannel->SetIntValue(otcSignalDetect);
    }
    // The raw channel bytes are 200, but a time-out pair is all zeros, which proves the values are
    // not read from the channels.
    rig.Di.SetChannel(0, TSimBytes(512, 200));
    rig.Di.SetChannel(1, TSimBytes(512, 200));
    rig.Di.SetReading4cyl(0, 0x08);
    rig.Manager.ThreadOptions = {optDIRealVars4cyl, optDIOscilloscope};
    // An old entry is put in the store first. A count of 2 afterwards, not 3, shows that a
    // time-out clears what was there.
    store->AddData(std::make_unique<TOscilloscopeData>(QStringLiteral("old"), TOscilloscopeValueBuffer{}, 20,
                                                       "", "", 0, "", "", 0, 0, 0, 0, 0, 0));
    di->TimerThreadWorkStep();
    // A time-out reads no parameters (no action 4) and asks for only one buffer block.
    EXPECT_EQ(rig.TakeRequests(), (TRequests{{130, {}}, {136, {0, 0}}}));
    EXPECT_TRUE(store->TimeOut());
    EXPECT_FALSE(store->ReadData());
    EXPECT_FALSE(store->PendingTimeOut());
    ASSERT_EQ(store->DataCount(), 2);
    for (int j = 0; j < 2; ++j) {
        const TOscilloscopeData* d = store->DataItem(j);
        EXPECT_EQ(d->TriggeredFrom(), otcSignalDetect);
        EXPECT_EQ(d->SampleCount(), 128);
        for (double v : d->ValueBuffer()) {
            ASSERT_EQ(v, 0.0);
        }
    }
}

// The page takes the read or time-out flag and then draws under the store's lock. The polling
// thread must raise a flag only with its run's pair in the store, or the page draws the run before
// and never this one. Here the page holds the lock from the run's last buffer request on: the flag
// may not rise while the pair waits for the lock.
TEST(ModuleDI, AReadOrATimeOutIsAnnouncedOnlyWithItsPairInTheStore) {
    using namespace std::chrono_literals;
    struct TCase {
        const char* Name;
        std::uint8_t ReadingBits;  // bit 2 a finished run, bit 3 a time-out
        TOscilloscopeTriggerChannel Trigger;
        TSimBytes LastBufferRequest;
        bool (TOscilloscope::*Take)();
    };
    // Each case's LastBufferRequest is the last buffer fetch of its run: channel 1, block 3 for a
    // finished run, and the single {0, 0} request for a time-out.
    const TCase cases[] = {
        {"finished run", 0x04, otcChannel1, {1, 3}, &TOscilloscope::TakeReadData},
        {"signal-detection time-out", 0x08, otcSignalDetect, {0, 0}, &TOscilloscope::TakeTimeOut},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDiRig rig;
        TModuleDI* di = rig.Module;
        TOscilloscope* store = di->Oscilloscope();
        {
            TVariable::TSectionLock section;
            di->UIState()->FDILocalOscTriggerChannel->SetIntValue(c.Trigger);
        }
        rig.Di.SetReading4cyl(0, c.ReadingBits);
        rig.Manager.ThreadOptions = {optDIRealVars4cyl, optDIOscilloscope};

        std::atomic<bool> lastRequest{false};
        std::atomic<bool> pageHoldsLock{false};
        // The hook runs on the polling thread and stalls the last buffer request until the test
        // thread holds the store's lock, for at most 150 ms.
        rig.Link.Sim.SetOnRequest([&](const TSimRequest& Request) {
            if (Request.Code() != 136 || Request.Data() != c.LastBufferRequest) {
                return;
            }
            lastRequest = true;
            // Answered once the page holds the lock, well inside the link's time-out.
            const auto until = std::chrono::steady_clock::now() + 150ms;
            while (!pageHoldsLock && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
        });

        std::thread polling([di] { di->TimerThreadWorkStep(); });
        // The lock is taken only after the last request is seen, so the pair cannot be in the
        // store yet.
        const bool reached = WaitFor([&] { return lastRequest.load(); }, 10s);
        store->EnterAtomicSection();
        pageHoldsLock = true;
        // If the request was never reached, the 300 ms wait is skipped and the ASSERT below
        // reports it. Otherwise Take must stay false for the whole wait while the lock is held.
        const bool flagWithoutPair = reached && WaitFor([&] { return (store->*c.Take)(); }, 300ms);
        const int countWhileHeld = store->DataCount();
        store->LeaveAtomicSection();
        polling.join();
        // The hook is removed after the join, so its references to this iteration's locals are not
        // used afterwards.
        rig.Link.Sim.SetOnRequest(nullptr);

        ASSERT_TRUE(reached);
        EXPECT_FALSE(flagWithoutPair);
        EXPECT_EQ(countWhileHeld, 0);
        // Taken once the pair is in: the page draws this run.
        EXPECT_TRUE((store->*c.Take)());
        ASSERT_EQ(store->DataCount(), 2);
        EXPECT_EQ(store->DataItem(0)->MeasureId(), 1);
        EXPECT_EQ(store->DataItem(1)->MeasureId(), 1);
    }
}

TEST(ModuleDI, StartsSendTheChosenChannelsOptionsAndARefusalGivesItsStatus) {
    TDiRig rig(5);
    TModuleDI* di = rig.Module;
    auto choose = [di](TOscilloscopeTriggerChannel Channel) {
        TVariable::TSectionLock section;
        di->UIState()->FDILocalOscTriggerChannel->SetIntValue(Channel);
    };
    QString status = QStringLiteral("old");
    choose(otcChannel2);
    // A successful start clears the old status text.
    ASSERT_TRUE(di->StartOscilloscope(status));
    EXPECT_EQ(status, "");
    // Trigger channel 1 (channel 2), then the defaults: step 0, offset 256, ATD 50, 15 samples,
    // types 0 and 1, timeout 1000 ms.
    EXPECT_EQ(rig.Link.Sim.Requests().back().Frame,
              TSimulatedController::BuildRequest(129, {3, 1, 0, 0x01, 0x00, 50, 15, 0, 1, 0x03, 0xE8}));

    choose(otcLocalPumpValve);
    {
        TVariable::TSectionLock section;
        di->UIState()->FOscOptions[otcLocalPumpValve]->FDIOscXStep->SetIntValue(14);
    }
    // With a refusal status of 0x07 the start returns false and puts the status in brackets.
    // Starts() records the payload without the action byte: pump-valve trigger 0 and step 14.
    rig.Di.SetStartStatus(0x07);
    EXPECT_FALSE(di->StartOscilloscope(status));
    EXPECT_EQ(status, "[7]");
    EXPECT_EQ(rig.Di.Starts().back(), (TSimBytes{0, 14, 0x01, 0x00, 50, 15, 0, 1, 0x03, 0xE8}));

    // Version 5 has no analog option sets: the start is not sent.
    const int sent = rig.Link.Sim.RequestCount(129);
    choose(otcLocalAnalog2);
    EXPECT_FALSE(di->StartOscilloscope(status));
    EXPECT_EQ(status, "");
    EXPECT_EQ(rig.Link.Sim.RequestCount(129), sent);
}

TEST(ModuleDI, TriggerChoiceSetsTheDevicesTriggerChannel) {
    TDiRig rig;
    TModuleDI* di = rig.Module;
    TUIStateDI* ui = di->UIState();
    // Local trigger choices 0, 1 and 2 map to the same device channel, and every other choice maps
    // to device channel 0.
    const int device[] = {0, 1, 2, 0, 0, 0, 0, 0, 0};
    // Walking down from 8 makes every assignment a new value. GetActualOscOptions must return the
    // FOscOptions entry of the local choice.
    for (int channel = 8; channel >= 0; --channel) {
        TVariable::TSectionLock section;
        ui->FDILocalOscTriggerChannel->SetIntValue(channel);
        EXPECT_EQ(ui->FDIOscTriggerChannel->IntValue(), device[channel]) << channel;
        EXPECT_EQ(di->GetActualOscOptions(), ui->FOscOptions[static_cast<std::size_t>(channel)]);
    }
    {
        TVariable::TSectionLock section;
        // SetRawData stores 9, which is beyond the local choices. Each method below must throw
        // EProgrammingError naming itself and the value 9.
        ui->FDILocalOscTriggerChannel->SetRawData(TRawData{9}, false);
    }
    const struct {
        std::function<void()> Call;
        const char* Message;
    } cases[] = {
        {[di] { di->DILocalOscTriggerChannelAfterChange(); },
         "$$$$ Unhandled case in DILocalOscTriggerChannelAfterChange: 9"},
        {[di] { di->GetActualOscOptions(); }, "$$$$ Unhandled case in GetActualOscOptions: 9"},
        {[di] {
             QString status;
             di->StartOscilloscope(status);
         },
         "$$$$ Unhandled case in StartOscilloscope: 9"},
    };
    for (const auto& c : cases) {
        try {
            c.Call();
            // Reached only if the call did not throw.
            ADD_FAILURE() << "nothing raised: " << c.Message;
        } catch (const EProgrammingError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

// Settings and the DI configuration both write 133 (63 bytes) and two 135 blocks. Hand-set engines
// write only the two blocks, and OBD data writes nothing to the DI module.
TEST(ModuleDI, WritesByDataOption) {
    const struct {
        const char* Name;
        TDataTransferOptions Options;
        std::vector<std::uint8_t> Codes;
    } cases[] = {
        {"settings", {dtoSettings}, {133, 135, 135}},
        {"DI configuration", {dtoConfigDI}, {133, 135, 135}},
        {"engines by hand", {dtoEngineManualDI}, {135, 135}},
        {"other", {dtoOBD}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDiRig rig(4);
        rig.Module->WriteAllParameters(c.Options);
        std::vector<std::uint8_t> codes;
        for (const auto& [code, data] : rig.TakeRequests()) {
            codes.push_back(code);
            if (code == 133) {
                EXPECT_EQ(data.size(), 63u);
            } else {
                EXPECT_EQ(data.size(), 20u);  // the block byte and 19 bytes
            }
        }
        EXPECT_EQ(codes, c.Codes);
        EXPECT_TRUE(rig.Manager.SessionErrors.isEmpty());
    }
    TDiRig rig(4);
    rig.Module->WriteAllParameters({dtoEngineManualDI});
    // After a hand-set engine write, the simulated engine 1 holds the 19 data bytes, without the
    // block byte.
    EXPECT_EQ(rig.Di.Engine(1).size(), 19u);
}

TEST(ModuleDI, StandardSettingsBySection) {
    TDiRig rig;
    TUIStateDI* ui = rig.Module->UIState();
    // A single section resets only the pump-valve options. The RPM table, outside that section,
    // stays at 0, and the Analog3 ATD reads 50.
    rig.Module->SetStandardSettings({snDIOscilloscopeOptionsPumpValve});
    TVariable::TSectionLock section;
    EXPECT_EQ(ui->FOscOptions[otcLocalPumpValve]->FDIOscTriggerAtd->IntValue(), 19);
    EXPECT_EQ(ui->FOscOptions[otcLocalPumpValve]->FDIOscChannel1Type->IntValue(), 2);
    EXPECT_EQ(ui->FOscOptions[otcLocalPumpValve]->FDIOscXStep->IntValue(), 14);
    EXPECT_EQ(ui->FOscOptions[otcLocalAnalog3]->FDIOscTriggerAtd->IntValue(), 50);
    EXPECT_DOUBLE_EQ(ui->FDIAngleGasDelayRpm[1]->DoubleValue(), 0);

    // An empty section set resets everything: Analog3 and signal-detect options, the four RPM and
    // angle pairs, and the custom course with 2 points starting at ATD 51.
    rig.Module->SetStandardSettings({});
    EXPECT_EQ(ui->FOscOptions[otcLocalAnalog3]->FDIOscChannel2Type->IntValue(), 5);
    EXPECT_EQ(ui->FOscOptions[otcSignalDetect]->FDIOscXOffset->IntValue(), 10);
    const double rpm[] = {900, 1100, 1500, 2000};
    for (std::size_t n = 1; n <= 4; ++n) {
        EXPECT_DOUBLE_EQ(ui->FDIAngleGasDelayRpm[n]->DoubleValue(), rpm[n - 1]);
        EXPECT_EQ(ui->FDIAngleGasDelayAngle[n]->IntValue(), 180);
    }
    EXPECT_EQ(ui->EngineConfigCustom->FDIEmulCurrSrcPointCount->IntValue(), 2);
    EXPECT_EQ(ui->EngineConfigCustom->FDIEmulAtdCurrSrc[0]->IntValue(), 51);
}

TEST(ModuleDI, RecorderChannels) {
    TDiRig rig;
    TVariableRecList list;
    // Every listed channel must be recorded and not permanent, with the given range, template,
    // visibility and category.
    rig.Module->AddRecorderVariables(&list);
    const struct {
        const char* Name;
        double Min, Max;
        const char* Template;
        bool Visible;
        const char* Category;
    } rows[] = {
        {"DISpikeWidthTime", 0, 1000, "PROGRESS3", true, "Readings (direct)"},
        {"DILocalNoTimeToSupplyGas", 0, 2, "", true, "Flags (DI)"},
        {"DIRealTimeW6Gas_8", 0, 50, "PROGRESS2", true, "Inj.6 (gas)"},
        {"DILocalActInjTimesCount_3_DI", 0, 5, "", false, "Petrol injs. in cycle"},
        {"DIActualPetrolDoseCoeff", -99, 99, "INDICATOR1", false, "*DebugDI"},
        {"DIRealDeltaAvgRawTb", -1, 1, "", false, "*DebugDI"},
        {"DISpikePairedDetected", 0, 16, "", false, "dbgReadErrors"},
        {"DISpaceBetweenPetrolInj1Inj6", 0, 300, "PROGRESS3", false, "Petrol inj. space"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        const int i = list.IndexOf(QString::fromLatin1(r.Name));
        ASSERT_GE(i, 0);
        const TVariableRec* rec = list.Items(i);
        EXPECT_EQ(rec->RangeMin, r.Min);
        EXPECT_EQ(rec->RangeMax, r.Max);
        EXPECT_EQ(rec->Template, r.Template);
        EXPECT_EQ(rec->Visible, r.Visible);
        EXPECT_TRUE(rec->Recorded);
        EXPECT_FALSE(rec->Permanent);
        EXPECT_EQ(rec->Category, r.Category);
    }
    // Source points at the variable itself, in UIState or DevState depending on the channel.
    EXPECT_EQ(list.Items(list.IndexOf("DILocalNoTimeToSupplyGas"))->Source,
              rig.Module->UIState()->FDILocalNoTimeToSupplyGas);
    EXPECT_EQ(list.Items(list.IndexOf("DISpikeWidthTime"))->Source,
              rig.Module->DevState()->FDISpikeWidthTime);
    // With the debug flag the debug channels are shown.
    rig.Module->SetDebug(true);
    TVariableRecList debug;
    rig.Module->AddRecorderVariables(&debug);
    EXPECT_TRUE(debug.Items(debug.IndexOf("DIActualPetrolDoseCoeff"))->Visible);
}

}  // namespace
