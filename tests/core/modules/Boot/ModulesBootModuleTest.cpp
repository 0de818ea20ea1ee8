// labels: core threads
// The boot-loader module against the simulated boot loader through the real serial transport: the
// raw frames byte by byte, the production-data areas into the identity module's states, answers too
// short for what an operation reads, a chunk whose answer was lost (sent once), the status byte, the
// line-speed action, the session flags, and nothing sent while the application runs.

#include "ConnectionRig.h"
#include "SimBoot.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace {

// Tests the boot-loader module against a simulated boot loader reached through the connection
// rig's serial transport. Each fixture creates the Qt core application once, has the rig serve a
// simulated identity, attaches a TSimBoot to the rig's simulator and then connects. Tests call
// TModuleBoot operations and then inspect the frames, areas and image the simulator recorded, and
// the states the module filled. Parameterised suites compare whole request frames without their
// two CRC bytes, and check that answers one byte short make an operation fail without storing
// anything. A second fixture starts with the application running instead of the boot loader and
// checks that no request goes out.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "ModulesBootModuleTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// BootRunning decides whether the simulated device reports its boot loader as running; the
// application-mode fixture passes false.
TSimIdentity BootIdentity(bool BootRunning = true) {
    TSimIdentity identity;
    identity.BootLoaderRunning = BootRunning;
    return identity;
}

struct BootModule : ::testing::Test {
    explicit BootModule(bool BootRunning = true) {
        App();
        rig.Serve(BootIdentity(BootRunning));
        // The rig is served and the TSimBoot is attached to the rig's simulator with the same
        // identity before Connect is called.
        sim = std::make_unique<TSimBoot>(rig.Sim, BootIdentity(BootRunning));
        rig.Connect();
    }
    // The requests with Code, whole frames.
    std::vector<TSimBytes> Sent(std::uint8_t Code) const {
        // Keeps every recorded request whose command code matches, in recorded order, with its CRC
        // bytes still attached.
        std::vector<TSimBytes> frames;
        for (const TSimRequest& r : rig.Sim.Requests()) {
            if (r.Code() == Code) {
                frames.push_back(r.Frame);
            }
        }
        return frames;
    }

    // Generous for a loaded machine: a boot loader that answers late must still be on time.
    TConnectionRig rig{500, true};
    std::unique_ptr<TSimBoot> sim;
    // Member initialisers run before the constructor body, so these pointers are taken from the
    // rig before Connect is called.
    TModuleBoot* boot = rig.BootModule;
    TUIStateDevice* device = rig.Device->UIState();
};

// Request[2] is the command code the test uses to find the sent frame; Run reports whether the
// operation succeeded.
struct FrameRow {
    const char* Case;
    std::function<bool(TModuleBoot*)> Run;
    TSimBytes Request;  // preamble to the last data byte; the CRC follows
};

// Gives gtest the case name to print instead of a dump of the row's bytes.
void PrintTo(const FrameRow& Row, std::ostream* Os) {
    *Os << Row.Case;
}

class RawFrames : public BootModule, public ::testing::WithParamInterface<FrameRow> {};

TEST_P(RawFrames, AreSentByteForByte) {
    const FrameRow& row = GetParam();
    ASSERT_TRUE(boot->ModuleCompatible());
    // Production data the writes carry.
    device->FTesterProductName->SetIntValue(2);
    device->FTesterKitType->SetIntValue(3);
    device->FTesterApplicationType->SetIntValue(4);
    device->FTesterHardwareCylinders->SetIntValue(1);
    device->FTesterEmulatorType->SetIntValue(9);
    device->FTesterSerialNumber->SetIntValue(0x01020304);
    device->FTesterProductionYear->SetIntValue(21);
    device->FTesterProductionMonth->SetIntValue(11);
    device->FTesterProductionDay->SetIntValue(30);
    device->FTesterForceMasterSlave->SetIntValue(5);
    EXPECT_TRUE(row.Run(boot));
    // Byte 2 of a frame is the command code, e.g. 6 in FlashMassErase's {0x77, 5, 6}.
    const std::uint8_t code = row.Request[2];
    const auto sent = Sent(code);
    ASSERT_EQ(sent.size(), 1u);
    const TSimBytes& frame = sent[0];
    // Byte 1 of each frame is its total length including the two CRC bytes, e.g. {0x77, 5, 6} is 3
    // bytes plus 2 = 5, and ChunkOf20 is 39 plus 2 = 41.
    ASSERT_EQ(frame.size(), row.Request.size() + 2);
    EXPECT_EQ(TSimBytes(frame.begin(), frame.end() - 2), row.Request);
    EXPECT_EQ(rig.Sim.BadCrcRequests(), 0);
    // After each operation the protocol reads up to three times, repeats a command on error and
    // has no command delay.
    EXPECT_EQ(rig.BootProtocol.FRepeatReadCount, 3);
    EXPECT_TRUE(rig.BootProtocol.FRepeatCommandIfError);
    EXPECT_EQ(rig.BootProtocol.FCommandDelay, 0u);
}

// The chunk frame always carries 36 data bytes: 3 header bytes, the 20 counted bytes 1..20, then
// 16 zeros up to 39. The caller's 0xEE filler past the count is therefore never sent.
TSimBytes ChunkOf20() {
    TSimBytes frame = {0x77, 41, 0x05};
    for (std::uint8_t i = 1; i <= 20; ++i) {
        frame.push_back(i);
    }
    frame.resize(39, 0);
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    BootLoader, RawFrames,
    ::testing::Values(
        FrameRow{"ProgramChunkOf20Bytes",
                 [](TModuleBoot* b) {
                     // The 0xEE filler past the first 20 bytes shows that only the count passed to
                     // ProgramS19 is taken from the buffer.
                     std::vector<std::uint8_t> data(36, 0xEE);
                     for (std::uint8_t i = 0; i < 20; ++i) {
                         data[i] = static_cast<std::uint8_t>(i + 1);
                     }
                     TAnswerArray answer;
                     return b->ProgramS19(data, answer, 20);
                 },
                 ChunkOf20()},
        FrameRow{"FlashMassErase",
                 [](TModuleBoot* b) {
                     // Preset to 9 so the row only passes if the module overwrites the status with
                     // 0.
                     std::uint8_t status = 9;
                     return b->FlashMassErase(status) && status == 0;
                 },
                 {0x77, 5, 6}},
        FrameRow{"EepromSetFirstTimeFlag",
                 [](TModuleBoot* b) {
                     std::uint8_t status = 9;
                     return b->EepromSetFirstTimeFlag(status) && status == 0;
                 },
                 {0x77, 5, 12}},
        FrameRow{"EepromReadSpecialArea",
                 [](TModuleBoot* b) { return b->EepromReadSpecialArea(); },
                 {0x77, 5, 13}},
        FrameRow{"EepromWriteSpecialSector",
                 [](TModuleBoot* b) {
                     // Five bytes are given, but the expected frame carries only 1, 2, 3, 4 after
                     // the address 0x10.
                     const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5};
                     return b->EepromWriteSpecialSector(0x10, data);
                 },
                 {0x77, 10, 15, 0x10, 1, 2, 3, 4}},
        FrameRow{"ReadCommon1", [](TModuleBoot* b) { return b->FlashReadCommon1(); }, {0x77, 6, 16, 5}},
        FrameRow{"ReadCommon2", [](TModuleBoot* b) { return b->FlashReadCommon2(); }, {0x77, 6, 18, 7}},
        FrameRow{"ReadCommon3", [](TModuleBoot* b) { return b->FlashReadCommon3(); }, {0x77, 6, 20, 1}},
        FrameRow{"WriteCommon1",
                 [](TModuleBoot* b) { return b->FlashWriteCommon1(); },
                 {0x77, 10, 17, 2, 3, 4, 1, 9}},
        FrameRow{"WriteCommon2",
                 [](TModuleBoot* b) { return b->FlashWriteCommon2(); },
                 {0x77, 12, 19, 1, 2, 3, 4, 21, 11, 30}},
        FrameRow{"WriteCommon3", [](TModuleBoot* b) { return b->FlashWriteCommon3(); }, {0x77, 6, 21, 5}},
        FrameRow{"ChangeBaudRate", [](TModuleBoot* b) { return b->ChangeBaudRate(5); }, {0x77, 7, 4, 4, 5}}),
    [](const auto& Info) { return std::string(Info.param.Case); });

// Area 2's first four bytes are read big-endian into the serial number 0x01020304. The next three
// bytes become year, month and day.
TEST_F(BootModule, CommonAreaReadsFillTheIdentityStatesAndWritesCarryThem) {
    sim->SetArea(2, {0x01, 0x02, 0x03, 0x04, 21, 11, 30});
    ASSERT_TRUE(boot->FlashReadCommon2());
    EXPECT_EQ(device->FTesterSerialNumber->IntValue(), 0x01020304);
    EXPECT_EQ(device->FTesterProductionYear->IntValue(), 21);
    EXPECT_EQ(device->FTesterProductionMonth->IntValue(), 11);
    EXPECT_EQ(device->FTesterProductionDay->IntValue(), 30);
    // Copied on to the device state.
    EXPECT_EQ(rig.Device->DevState()->FTesterSerialNumber->IntValue(), 0x01020304);

    // Common write 3 carries the force master/slave value as its single byte, so area 3 becomes
    // {4}.
    device->FTesterForceMasterSlave->SetIntValue(4);
    ASSERT_TRUE(boot->FlashWriteCommon3());
    EXPECT_EQ(sim->Area(3), TSimBytes{4});
}

// Code is the request code whose reply the simulator replaces with AnswerData.
struct ShortRow {
    const char* Case;
    std::uint8_t Code;
    TSimBytes AnswerData;  // one byte short of what the operation reads
    std::function<bool(TModuleBoot*)> Run;
};

void PrintTo(const ShortRow& Row, std::ostream* Os) {
    *Os << Row.Case;
}

class ShortAnswers : public BootModule, public ::testing::WithParamInterface<ShortRow> {};

// The values 77 and 1 are sentinels: if either changes, the module stored data read past the end
// of the short answer.
TEST_P(ShortAnswers, AreFailedExchanges) {
    const ShortRow& row = GetParam();
    device->FTesterSerialNumber->SetIntValue(77);
    device->FTesterProductName->SetIntValue(1);
    // Replaces the next answer for this code with the short data.
    rig.Sim.Queue(row.Code, TSimReply::Answer(row.AnswerData));
    EXPECT_FALSE(row.Run(boot));
    // Nothing read past the answer's end was stored.
    EXPECT_EQ(device->FTesterSerialNumber->IntValue(), 77);
    EXPECT_EQ(device->FTesterProductName->IntValue(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    BootLoader, ShortAnswers,
    ::testing::Values(
        ShortRow{"ChunkAnswerWithoutByte5",
                 5,
                 {0, 0},
                 [](TModuleBoot* b) {
                     const std::vector<std::uint8_t> data(36, 1);
                     TAnswerArray answer;
                     return b->ProgramS19(data, answer, 36);
                 }},
        ShortRow{"EraseAnswerWithoutStatus",
                 6,
                 {},
                 [](TModuleBoot* b) {
                     std::uint8_t status = 0;
                     return b->FlashMassErase(status);
                 }},
        ShortRow{
            "Common1WithFourBytes", 16, {9, 9, 9, 9}, [](TModuleBoot* b) { return b->FlashReadCommon1(); }},
        ShortRow{"Common2WithSixBytes",
                 18,
                 {9, 9, 9, 9, 9, 9},
                 [](TModuleBoot* b) { return b->FlashReadCommon2(); }},
        ShortRow{"Common3WithoutData", 20, {}, [](TModuleBoot* b) { return b->FlashReadCommon3(); }}),
    [](const auto& Info) { return std::string(Info.param.Case); });

// A nonzero erase status makes the call fail, and the status is still copied out to the caller.
// The protocol's read count stays at 3.
TEST_F(BootModule, StatusOtherThanZeroFailsAndIsPassedOut) {
    sim->SetEraseStatus(3);
    std::uint8_t status = 0;
    EXPECT_FALSE(boot->FlashMassErase(status));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(rig.BootProtocol.FRepeatReadCount, 3);
}

// With the answer to chunk 0 lost, the simulator counts one chunk frame and its image holds all 36
// bytes. The chunk was therefore written once and not sent again, even though repeat-on-error is
// still set afterwards.
TEST_F(BootModule, ChunkIsSentOnceWhenItsAnswerIsLost) {
    sim->SetChunkFault(0, TSimBoot::cfLoseAnswer);
    const std::vector<std::uint8_t> data(36, 0x5A);
    TAnswerArray answer;
    EXPECT_FALSE(boot->ProgramS19(data, answer, 36));
    EXPECT_EQ(sim->ChunkFrames(), 1);
    EXPECT_EQ(sim->Image(), TSimBytes(36, 0x5A));
    EXPECT_TRUE(rig.BootProtocol.FRepeatCommandIfError);
    EXPECT_EQ(rig.BootProtocol.FRepeatReadCount, 3);
}

// Fewer than four data bytes are refused before any request with code 15 is sent.
TEST_F(BootModule, SpecialSectorWithFewerThanFourBytesIsRefusedUnsent) {
    const std::vector<std::uint8_t> data = {1, 2, 3};
    EXPECT_FALSE(boot->EepromWriteSpecialSector(0x10, data));
    EXPECT_EQ(rig.Sim.RequestCount(15), 0);
}

TEST_F(BootModule, SessionFlagsGiveTheEmergencyTexts) {
    // 0x05 has bits 0 and 2 set and gives E and C without U. 0x03 sets bit 1, and only then does
    // IsEmergencyUser hold. GetAllParameters is called after each change so the module reads the
    // flags again.
    sim->SetSessionBits(0x05);
    boot->GetAllParameters();
    EXPECT_EQ(boot->GetEmergencyActiveStatus(), QStringLiteral(" [E: 1, U: 0, C: 1]"));
    EXPECT_FALSE(boot->IsEmergencyUser());
    sim->SetSessionBits(0x03);
    boot->GetAllParameters();
    EXPECT_TRUE(boot->IsEmergencyUser());
}

struct BootModuleWhileApplicationRuns : BootModule {
    // Starts the simulated device with its boot loader not running, so the manager is in
    // application mode.
    BootModuleWhileApplicationRuns() : BootModule(false) {}
};

TEST_F(BootModuleWhileApplicationRuns, SendsNothing) {
    ASSERT_TRUE(rig.Manager->IsApplicationModeActive());
    ASSERT_FALSE(boot->ModuleCompatible());
    const int before = rig.Sim.TotalRequests();
    const std::vector<std::uint8_t> data(36, 1);
    TAnswerArray answer;
    // Preset to 7 so the test can see each failed call reset the out status to 0 even though
    // nothing is sent.
    std::uint8_t status = 7;
    EXPECT_FALSE(boot->ProgramS19(data, answer, 36));
    EXPECT_FALSE(boot->FlashMassErase(status));
    EXPECT_EQ(status, 0);
    status = 7;
    EXPECT_FALSE(boot->EepromSetFirstTimeFlag(status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(boot->EepromReadSpecialArea());
    EXPECT_FALSE(boot->EepromWriteSpecialSector(1, std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(boot->FlashReadCommon1());
    EXPECT_FALSE(boot->FlashWriteCommon2());
    EXPECT_FALSE(boot->FlashReadCommon3());
    EXPECT_FALSE(boot->ChangeBaudRate(5));
    // The simulator's request count is unchanged, so none of the operations reached the line.
    EXPECT_EQ(rig.Sim.TotalRequests(), before);
}

}  // namespace
