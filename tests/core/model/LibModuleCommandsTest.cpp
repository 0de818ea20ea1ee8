// labels: core threads
// Controller commands of a real module, sent through the frame protocol and the serial transport to
// the simulated controller: the exact request frames, decoding into the device state, firmware
// versions, write status bytes with the read-back, action answers, refusals and declaration errors.

#include "ControllerLink.h"
#include "FakeModuleHost.h"
#include "Lib.BaseModule.h"
#include "Lib.DataState.h"
#include "Lib.ModuleCommands.h"

#include <gtest/gtest.h>

namespace {

const TVariableCopyOptions KParamsAndReadings{vcopyReadOnly, vcopyWriteOnly};

// Each test gets a fresh module wired to the simulated controller through Link. The members are
// initialised in declaration order before the constructor body runs, so Link.Protocol, Dev and
// Version already exist when the module is created and given its version variable.
class ModuleCommands : public ::testing::Test {
protected:
    ModuleCommands() {
        Manager.AppMode = true;
        // The module sends through Link.Protocol, so every command built on it reaches Link.Sim,
        // which records each request frame. Its name "Tarvo" is the prefix of every error message
        // the tests compare.
        Module = TBaseModule::Create<TBaseModule>(&Manager, nullptr, nullptr, &Link.Protocol,
                                                  QStringLiteral("Tarvo"));
        Manager.AppModule = Module;
        Module->SetEnabled(true);
        Module->SetModuleCompatible(true);
        Module->SetVersionVariable(Version);
        // Version 1 is the starting firmware version. The FromVersion(2) test relies on it and
        // raises it to 2 partway through, and a minimum version of 3 makes a command count as too
        // old.
        Version->SetIntValue(1);
    }

    // Routes a command's register errors into Errors so a test can compare the exact texts. It
    // returns the same pointer, so it can sit at the head of an AddVariable chain.
    template <typename C>
    C* Wired(C* Command) {
        Command->FOnRegisterError = [this](const QString& Msg) { Errors << Msg; };
        return Command;
    }
    // Parameters are made with CreateParam because write commands accept only such variables, and
    // get commands refuse them (see DeclarationErrorsRaise).
    TWordVariable* WordParam(const QString& Name, int Value, TSectionName Section = snTarvoDebugConfig) {
        return TWordVariable::CreateParam(&Dev, SectionVarName(Section, Name), Value);
    }
    TByteVariable* ByteParam(const QString& Name, int Value, TSectionName Section = snTarvoDebugConfig) {
        return TByteVariable::CreateParam(&Dev, SectionVarName(Section, Name), Value);
    }
    // Index counts the requests the simulator has received, first one at 0. at() throws if fewer
    // requests were sent, which fails the test instead of reading past the end.
    TSimBytes SentFrame(std::size_t Index = 0) const { return Link.Sim.Requests().at(Index).Frame; }

    TControllerLink Link;
    TVariableList Dev;  // the device variables the commands carry
    // Version is created here rather than in the constructor so that it already exists when the
    // constructor body passes it to SetVersionVariable.
    TByteVariable* Version =
        TByteVariable::Create(&Dev, SectionVarName(snDevInfo, QStringLiteral("AppMainModuleVersion")));
    TFakeLogic Logic;
    TFakeManager Manager{&Logic};
    TBaseModule* Module = nullptr;
    QStringList Errors;
};

TEST_F(ModuleCommands, ReadWithConstantParametersSendsTheGoldenFrameAndDecodesTheAnswer) {
    auto* word = TWordVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Word")));
    auto* byte = TByteVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Byte")));
    TGetCommand* cmd = nullptr;
    Module->RegisterGetCommand(QStringLiteral("Probe"), 0x30, cmd);
    Wired(cmd)->AddVariable(word)->AddVariable(byte);
    cmd->SetConstPrepareParameters({0x01, 0x02});
    // The minimum answer length is 5 framing bytes plus 2 echoed constants, 2 bytes of Word and 1
    // of Byte: 5 + 2 + 2 + 1 = 10. The request below has the same 5-byte framing around its 2
    // constants, giving 7 bytes.
    EXPECT_EQ(cmd->GetMinimumAnswerLength(1), 10);
    // The answer echoes the constants 01 02, then carries Word as 12 34 and Byte as 56.
    Link.Sim.SetAnswer(0x30, {0x01, 0x02, 0x12, 0x34, 0x56});

    ASSERT_TRUE(cmd->Execute());

    // Byte 1 is the frame length (7 here), then come the command code and the two constants. The
    // last two bytes close the frame.
    const TSimBytes golden{0x77, 0x07, 0x30, 0x01, 0x02, 0xEC, 0xA5};
    EXPECT_EQ(SentFrame(), golden);
    EXPECT_EQ(cmd->LastCommand(), golden);
    EXPECT_EQ(cmd->LastAnswer(), TSimulatedController::BuildAnswer(0x30, {0x01, 0x02, 0x12, 0x34, 0x56}));
    // Word is decoded high byte first, so 0x12, 0x34 gives 0x1234.
    EXPECT_EQ(word->IntValue(), 0x1234);
    EXPECT_EQ(byte->IntValue(), 0x56);
    // A successful read copies only the command's own section into the UI state, with the
    // parameter and reading options.
    ASSERT_EQ(Logic.CopiesFromDevState.size(), 1u);
    EXPECT_EQ(Logic.CopiesFromDevState[0].Sections, TSectionNames{snTarvoReadingsStd});
    EXPECT_EQ(Logic.CopiesFromDevState[0].Options, KParamsAndReadings);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ModuleCommands, AFailedReadChangesNothingAndSaysWhy) {
    struct TCase {
        const char* Name;
        TSimBytes AnswerData;
        QString Error;
    };
    // "one byte short" sends 4 data bytes where 5 are expected, so the answer is 9 bytes long
    // instead of 10. "constant not echoed" returns 3 where the second constant (index 1) was 2.
    const TCase cases[] = {
        {"one byte short",
         {0x01, 0x02, 0x12, 0x34},
         "[Tarvo] GetProbe: [Answer]: 9, Offset: 5 Expected: 10, Actual: 9"},
        {"constant not echoed",
         {0x01, 0x03, 0x12, 0x34, 0x56},
         "[Tarvo] GetProbe: [ConstParam]: Index: 1, Expected: 2, Actual: 3"},
    };
    auto* word = TWordVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Word")));
    auto* byte = TByteVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Byte")));
    TGetCommand* cmd = nullptr;
    Module->RegisterGetCommand(QStringLiteral("Probe"), 0x30, cmd);
    Wired(cmd)->AddVariable(word)->AddVariable(byte);
    cmd->SetConstPrepareParameters({0x01, 0x02});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        Link.Sim.Queue(0x30, TSimReply::Answer(c.AnswerData));
        EXPECT_FALSE(cmd->Execute());
        // The second case carries all the value bytes, yet both variables stay 0, so the answer is
        // checked in full before any variable is decoded.
        EXPECT_EQ(word->IntValue(), 0);
        EXPECT_EQ(byte->IntValue(), 0);
        EXPECT_EQ(Errors, QStringList{c.Error});
        EXPECT_TRUE(Logic.CopiesFromDevState.empty());  // nothing reaches the UI state
    }
}

TEST_F(ModuleCommands, VariablesOfANewerFirmwareVersion) {
    // Read: a version-1 module expects the shorter answer, decodes the newer bytes when they come
    // and otherwise leaves the newer variable as it was.
    auto* older = TWordVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Older")));
    auto* newer = TByteVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Newer")));
    TGetCommand* read = nullptr;
    Module->RegisterGetCommand(QStringLiteral("Probe"), 0x30, read);
    // Variables added after FromVersion(2) belong to firmware version 2 and later. The minimum
    // answer is 5 framing bytes + 2 for Older at version 1 (7) and one more for Newer at version 2
    // (8).
    read->AddVariable(older)->FromVersion(2)->AddVariable(newer);
    EXPECT_EQ(read->GetMinimumAnswerLength(1), 7);
    EXPECT_EQ(read->GetMinimumAnswerLength(2), 8);

    Link.Sim.Queue(0x30, TSimReply::Answer({0x00, 0x10}));
    ASSERT_TRUE(read->Execute());
    EXPECT_EQ(older->IntValue(), 0x10);
    EXPECT_EQ(newer->IntValue(), 0);
    // The module is still at version 1 here, yet the extra byte is decoded because the answer
    // carries it.
    Link.Sim.Queue(0x30, TSimReply::Answer({0x00, 0x11, 0x22}));
    ASSERT_TRUE(read->Execute());
    EXPECT_EQ(newer->IntValue(), 0x22);

    // Write: the newer variable is left out of the frame for an older module.
    auto* word = WordParam(QStringLiteral("Word"), 0x1234);
    auto* byte = ByteParam(QStringLiteral("Byte"), 0x05);
    TReadWriteCommand* pair = nullptr;
    Module->RegisterReadWriteCommand(QStringLiteral("Probe"), 0x20, 0x21, pair);
    pair->AddVariable(word)->FromVersion(2)->AddVariable(byte);
    // 0xA5 is the status byte the write test below treats as plain acceptance.
    Link.Sim.SetHandler(0x21, [](const TSimRequest&) { return TSimReply::Status(0xA5); });

    ASSERT_TRUE(pair->Write());
    // At version 1 only Word is sent, so the frame is 5 + 2 = 7 bytes. After the version is
    // raised, Byte's 0x05 is added and the length byte becomes 8.
    EXPECT_EQ(Link.Sim.Requests().back().Frame, (TSimBytes{0x77, 0x07, 0x21, 0x12, 0x34, 0x98, 0x43}));
    Version->SetIntValue(2);
    ASSERT_TRUE(pair->Write());
    EXPECT_EQ(Link.Sim.Requests().back().Frame, (TSimBytes{0x77, 0x08, 0x21, 0x12, 0x34, 0x05, 0x74, 0xED}));
}

TEST_F(ModuleCommands, WriteStatusDecidesAndReadBackFollowsA6) {
    struct TCase {
        const char* Name;
        std::uint8_t Status;
        bool Ok;
        int Reads;
        int ByteAfter;  // the device variable after the exchange
        QStringList Errors;
    };
    // The controller raises the byte to 7 itself; only a read-back brings that in.
    const TCase cases[] = {
        {"accepted", 0xA5, true, 0, 5, {}},
        {"accepted, read back", 0xA6, true, 1, 7, {}},
        {"refused", 0x00, false, 0, 5, {"[Tarvo] WriteProbe: [Status]: Offset: 3 Expected: 165, Actual: 0"}},
    };
    TVariableList dev;
    auto* word =
        TWordVariable::CreateParam(&dev, SectionVarName(snTarvoConfig, QStringLiteral("Word")), 0x1234);
    auto* byte = TByteVariable::CreateParam(&dev, SectionVarName(snTarvoConfig, QStringLiteral("Byte")), 5);
    TReadWriteCommand* pair = nullptr;
    Module->RegisterReadWriteCommand(QStringLiteral("Probe"), 0x20, 0x21, pair);
    pair->AddVariablesFromSection(&dev, snTarvoConfig);
    Wired(pair->ReadCommand());
    Wired(pair->WriteCommand());
    int sendWrite = 0;
    pair->FOnSendWrite = [&sendWrite](TReadWriteCommand*) { ++sendWrite; };
    // The read command 0x20 serves a 3-byte section: two bytes for Word, one for Byte.
    Link.Sim.ServeReadWrite(0x20, 0x21, {0, 0, 0});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The previous case may have left Byte at 7 through its read-back, so each case starts
        // again from 5.
        byte->SetIntValue(5);
        sendWrite = 0;
        const std::uint8_t status = c.Status;
        // This handler plays a controller that stores the written data, then raises byte 2 of the
        // section (Byte, after Word's two bytes) to 7 and answers with the case's status.
        Link.Sim.SetHandler(0x21, [this, status](const TSimRequest& Request) {
            TSimBytes section = Request.Data();
            section[2] = 7;
            Link.Sim.SetSection(0x20, section);
            return TSimReply::Status(status);
        });
        const int readsBefore = Link.Sim.RequestCount(0x20);
        Errors.clear();
        Logic.CopiesToDevState.clear();

        EXPECT_EQ(pair->Write(), c.Ok);
        // With a read-back the write frame is the second-to-last request, so the index steps back
        // by the number of reads.
        EXPECT_EQ(SentFrame(Link.Sim.Requests().size() - 1 - c.Reads),
                  (TSimBytes{0x77, 0x08, 0x21, 0x12, 0x34, 0x05, 0x74, 0xED}));
        EXPECT_EQ(Link.Sim.RequestCount(0x20) - readsBefore, c.Reads);
        EXPECT_EQ(byte->IntValue(), c.ByteAfter);
        EXPECT_EQ(word->IntValue(), 0x1234);
        // After every outcome, including the refusal, the write command no longer reports that a
        // sync is required.
        EXPECT_FALSE(pair->WriteCommand()->SyncRequired());
        // FOnSendWrite runs once for an accepted write and not at all for a refused one.
        EXPECT_EQ(sendWrite, c.Ok ? 1 : 0);
        EXPECT_EQ(Errors, c.Errors);
        // The frame carries what the user sees: the UI state was copied in first.
        ASSERT_EQ(Logic.CopiesToDevState.size(), 1u);
        EXPECT_EQ(Logic.CopiesToDevState[0].Sections, TSectionNames{snTarvoConfig});
    }
}

TEST_F(ModuleCommands, RefusedCommandsSendNothing) {
    struct TCase {
        const char* Name;
        std::function<void(TGetCommand*)> Setup;
        bool ReturnTrueIfDisabled;
        bool Result;
    };
    const TCase cases[] = {
        {"disabled, counted as done", [](TGetCommand* c) { c->SetEnabled(false); }, true, true},
        {"disabled", [](TGetCommand* c) { c->SetEnabled(false); }, false, false},
        {"firmware too old, counted as done", [](TGetCommand* c) { c->CommandMinimumVersion(3); }, true,
         true},
        {"stopped by OnBeforeCommand",
         [](TGetCommand* c) { c->FOnBeforeCommand = [](TModuleCommand*, bool& Can) { Can = false; }; }, false,
         false},
        {"OnBeforeCommand raising",
         [](TGetCommand* c) {
             // The test expects Execute to return false here rather than let the exception escape
             // to the caller.
             c->FOnBeforeCommand = [](TModuleCommand*, bool&) {
                 throw EProgrammingError(QStringLiteral("x"));
             };
         },
         false, false},
    };
    auto* byte = TByteVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Byte")));
    // Each case registers a fresh command, so a setup from one case, such as a disabled flag or a
    // minimum version, does not carry over to the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGetCommand* cmd = nullptr;
        Module->RegisterGetCommand(QStringLiteral("Probe"), 0x30, cmd);
        cmd->AddVariable(byte);
        c.Setup(cmd);
        EXPECT_EQ(cmd->Execute(c.ReturnTrueIfDisabled), c.Result);
    }
    // Any command of an incompatible module fails, whatever the flag.
    TGetCommand* cmd = nullptr;
    Module->RegisterGetCommand(QStringLiteral("Probe"), 0x30, cmd);
    cmd->AddVariable(byte);
    // Once the module is disabled, even Execute(true) returns false. The total of 0 shows that
    // none of the refused commands in this test sent a frame.
    Module->SetEnabled(false);
    EXPECT_FALSE(cmd->Execute(true));
    EXPECT_EQ(Link.Sim.TotalRequests(), 0);
}

TEST_F(ModuleCommands, DeclarationErrorsRaise) {
    auto* local = TByteVariable::CreateLocal(&Dev, SectionVarName(snLocal, QStringLiteral("Local")));
    auto* noSection = TByteVariable::Create(&Dev, QStringLiteral("NoSection"));
    auto* reading =
        TByteVariable::Create(&Dev, SectionVarName(snTarvoReadingsStd, QStringLiteral("Reading")));
    auto* param = ByteParam(QStringLiteral("Param"), 1);
    TGetCommand* read = nullptr;
    Module->RegisterGetCommand(QStringLiteral("Probe"), 0x30, read);
    TWriteCommand* write = new TWriteCommand(Module, QStringLiteral("WriteProbe"), 0x31, ctWriteOnly);
    TCustomCommand* custom = new TCustomCommand(Module, QStringLiteral("Custom"), 0x32);
    struct TCase {
        const char* Name;
        std::function<void()> Action;
        QString Message;
    };
    const TCase cases[] = {
        {"nil", [&] { read->AddVariable(nullptr); }, "Variable passed to GetProbe is nil"},
        {"local section", [&] { read->AddVariable(local); },
         "Cannot add variable with local section to command: Var = Local Command = GetProbe"},
        {"no section", [&] { read->AddVariable(noSection); },
         "Cannot add variable with unknown section to command: Var = NoSection Command = GetProbe"},
        {"parameter in a get command", [&] { read->AddVariable(param); },
         "Attempting to add variable Param to get command GetProbe, but it was created with CreateParam"},
        {"reading in a write command", [&] { write->AddVariable(reading); },
         "Attempting to add variable Reading to write command WriteProbe, but it was not created with "
         "CreateParam"},
        {"nil transferable", [&] { read->AddTransferable(nullptr); },
         "Transferable passed to GetProbe is nil"},
        {"read without variables", [&] { read->GetMinimumAnswerLength(1); },
         "no variables added to GetProbe"},
        {"write without variables", [&] { write->Execute(); }, "No variable added to WriteProbe"},
        {"custom data longer than its array",
         [&] {
             // Asks to send 3 bytes from an array that holds only 2.
             custom->Execute({1, 2}, 3);
         },
         "Expected data length to send is higher than AData array: Custom"},
        {"range outside the array", [&] { read->AddVariableRange(std::vector<TVariable*>{reading}, 1, 1); },
         "Range 1, 1 outside the 1 variables passed to GetProbe"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Action();
            ADD_FAILURE() << "no exception";
        } catch (const ECommandException& e) {
            // Only the end of the message is compared, so any prefix the exception adds does not
            // matter.
            EXPECT_TRUE(e.Message().endsWith(c.Message)) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Link.Sim.TotalRequests(), 0);
}

TEST_F(ModuleCommands, AFrameLongerThan255BytesIsRefusedBeforeItIsSent) {
    auto* text = TStringVariable::CreateParam(&Dev, SectionVarName(snTarvoConfig, QStringLiteral("Text")),
                                              QString(), QString(), 251);
    auto* write = new TWriteCommand(Module, QStringLiteral("WriteText"), 0x31, ctWriteOnly);
    write->AddVariable(text);
    // A 251-byte string gives 5 + 251 = 256 bytes, one over what the length byte can hold.
    EXPECT_THROW(write->Execute(), ECommandException);  // 5 + 251 bytes
    TCustomCommand* custom = new TCustomCommand(Module, QStringLiteral("Custom"), 0x32);
    EXPECT_THROW(custom->Execute(std::vector<std::uint8_t>(251, 0)), ECommandException);
    auto* action = new TModuleActionCommand<TBootDoAction>(Module, QStringLiteral("BootAction"), 0x40);
    // The action code takes one data byte of its own, so 250 more bytes also make 5 + 251 = 256.
    EXPECT_THROW(action->Execute(doACT_BOOT_resetECU, std::vector<std::uint8_t>(250, 0)), ECommandException);
    EXPECT_EQ(Link.Sim.TotalRequests(), 0);

    // 250 data bytes still fit: the frame is exactly 255 bytes long.
    TCustomCommand* fits = new TCustomCommand(Module, QStringLiteral("Fits"), 0x33);
    Link.Sim.SetAnswer(0x33, {});
    EXPECT_TRUE(fits->Execute(std::vector<std::uint8_t>(250, 0xAB)));
    // 5 framing bytes + 250 data bytes = 255, the largest value the length byte at index 1 can
    // hold.
    EXPECT_EQ(SentFrame().size(), 255u);
    EXPECT_EQ(SentFrame()[1], 255);
}

TEST_F(ModuleCommands, ActionAnswers) {
    constexpr std::uint8_t code = 0x40;
    auto* action = new TModuleActionCommand<TBootDoAction>(Module, QStringLiteral("BootAction"), code);
    Module->RegisterCommand(action, false);
    // Both boot actions succeed only when their answer carries exactly the one result byte 0xA5.
    Wired(action)->AddSimpleResultActions({doACT_BOOT_resetECU, doACT_BOOT_goToApp}, 0xA5);
    struct TCase {
        const char* Name;
        TSimReply Reply;
        bool Ok;
        QStringList Errors;
    };
    const std::uint8_t reset = doACT_BOOT_resetECU;
    // 0xA6, a 2-byte result (5 framing + action code + 2 = 8 bytes) and 0x00 all fail without a
    // register error. Only an echo of a different action code reports one.
    const TCase cases[] = {
        {"accepted", TSimReply::Action(reset, {0xA5}), true, {}},
        {"accepted, read back: not this action's result", TSimReply::Action(reset, {0xA6}), false, {}},
        {"8-byte answer", TSimReply::Action(reset, {0xA5, 0x00}), false, {}},
        {"refused", TSimReply::Action(reset, {0x00}), false, {}},
        {"wrong echo",
         TSimReply::Action(doACT_BOOT_goToApp, {0xA5}),
         false,
         {"[Tarvo] BootAction: [ActionCode]: Action: doACT_BOOT_resetECU, Expected: 2, Actual: 3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        Link.Sim.Queue(code, c.Reply);
        TAnswerArray answer;
        EXPECT_EQ(action->ExecuteWithAnswer(doACT_BOOT_resetECU, answer), c.Ok);
        // Whatever the answer, the request carries only the action code, since resetECU is a
        // registered simple-result action.
        EXPECT_EQ(SentFrame(Link.Sim.Requests().size() - 1),
                  TSimulatedController::BuildRequest(code, {reset}));
        // The answer passed out is the same as the command's stored last answer, including in the
        // failing cases.
        EXPECT_EQ(answer, action->LastAnswer());
        EXPECT_EQ(Errors, c.Errors);
    }

    // An action that is not registered goes out with the caller's data and succeeds on the echo.
    const std::uint8_t baud = doACT_BOOT_changeBaudRate;
    Link.Sim.Queue(code, TSimReply::Action(baud, {0x42}));
    // The count 2 limits the sent data to the first two of the caller's three bytes. The result
    // byte 0x42 is accepted because no result is registered for this action.
    EXPECT_TRUE(action->Execute(doACT_BOOT_changeBaudRate, {5, 6, 7}, 2));
    EXPECT_EQ(Link.Sim.Requests().back().Frame, TSimulatedController::BuildRequest(code, {baud, 5, 6}));

    // A prepared action builds its own data and refuses the caller's.
    action->AddCustomActionWithSimpleResult(
        doACT_BOOT_allowReturnUartToStd,
        [](TBootDoAction, TCommandArray& Command, int& J) {
            // J is where the next byte goes in the command array. Inserting there and advancing J
            // by 2 places BE EF right after the action code.
            Command.insert(Command.begin() + J, {0xBE, 0xEF});
            J += 2;
        },
        0x01);
    const int before = Link.Sim.TotalRequests();
    // A prepared action refuses data from the caller and throws before any frame goes out.
    EXPECT_THROW(action->Execute(doACT_BOOT_allowReturnUartToStd, {1}), ECommandException);
    EXPECT_EQ(Link.Sim.TotalRequests(), before);
    const std::uint8_t allow = doACT_BOOT_allowReturnUartToStd;
    Link.Sim.Queue(code, TSimReply::Action(allow, {0x01}));
    EXPECT_TRUE(action->Execute(doACT_BOOT_allowReturnUartToStd));
    EXPECT_EQ(Link.Sim.Requests().back().Frame,
              TSimulatedController::BuildRequest(code, {allow, 0xBE, 0xEF}));

    // Registration errors.
    EXPECT_THROW(action->AddSimpleResultAction(doACT_BOOT_resetECU, 0xA5), ECommandException);
    EXPECT_THROW(action->AddCustomAction(doACT_BOOT_doDebug, nullptr, nullptr), ECommandException);
}

TEST_F(ModuleCommands, CustomCommandSendsFreeBytesAndShowsTheAnswer) {
    auto* custom = new TCustomCommand(Module, QStringLiteral("Custom"), 0x50);
    Module->RegisterCommand(custom, false);
    TAnswerArray decoded;
    int decodeAt = -1;
    // J arrives as 3, the first data byte after start, length and command code. The handler's
    // false result does not turn the successful exchange into a failure.
    custom->FOnDecode = [&](TAnswerArray& Answer, int, int& J) {
        decoded = Answer;
        decodeAt = J;
        return false;  // ignored: the exchange decides
    };
    Link.Sim.SetAnswer(0x50, {0x0A, 0x0B});
    TAnswerArray answer;
    // The count 2 sends only bytes 1 and 2 of the three given.
    EXPECT_TRUE(custom->ExecuteWithAnswer({1, 2, 3}, 2, answer));
    EXPECT_EQ(SentFrame(), TSimulatedController::BuildRequest(0x50, {1, 2}));
    EXPECT_EQ(answer, TSimulatedController::BuildAnswer(0x50, {0x0A, 0x0B}));
    EXPECT_EQ(decoded, answer);
    EXPECT_EQ(decodeAt, 3);

    // A custom prepare handler and data do not mix.
    custom->FOnPrepare = [](TCommandArray&, int&) {};
    // Passing data while FOnPrepare is set throws before sending. The count stays at 1, the
    // exchange made earlier in this test.
    EXPECT_THROW(custom->Execute({1}), ECommandException);
    EXPECT_EQ(Link.Sim.TotalRequests(), 1);
}

}  // namespace
