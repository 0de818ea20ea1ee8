// labels: core
// Messages, questions and task dialogs of the common services, shown through a fake platform:
// buttons, default button in dialog order, captions and their fall-backs, one box at a time,
// and the fixed texts.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Lib.Types.h"

#include <gtest/gtest.h>

namespace {

class CommonMessagesTest : public ::testing::Test {
protected:
    // Every test starts with a custom product name, which an empty caption falls back to.
    void SetUp() override { Common.SetCustomProductName(QStringLiteral("Orvex Pro")); }
    // Declared before Common, so it is built first; it records every box and dialog and returns
    // the scripted answers.
    TFakePlatform Platform;
    TCommon Common;
};

// One row per question function: how to ask it, what box the fake platform must receive, and the
// results when shown and when refused.
struct QuestionRow {
    const char* Name;
    std::function<int(TCommon&)> Ask;  // the question's result as an integer
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int DefaultButton;  // index in dialog button order
    int Answer;         // what the user presses
    int Result;         // what the question returns
    int Refused;        // what it returns when not shown
};

// The two bools pick the default button and whether the box is a warning instead of a
// confirmation; default indices follow the dialog's own order, which puts Cancel before Retry, so
// a Retry default is index 1; YesNo returns a bool, true only for mrYes.
TEST_F(CommonMessagesTest, QuestionsOfferTheirButtonsAndDefaults) {
    const QString t = QStringLiteral("Sure?");
    const QString c = QStringLiteral("Caption");
    // clang-format off
    const QuestionRow rows[] = {
        {"InformationMessage", [&](TCommon& C) { C.InformationMessage(t, c); return 0; }, mtInformation, {mbOK}, 0, mrOk, 0, 0},
        {"WarningMessage", [&](TCommon& C) { C.WarningMessage(t, c); return 0; }, mtWarning, {mbOK}, 0, mrOk, 0, 0},
        {"ErrorMessage", [&](TCommon& C) { C.ErrorMessage(t, c); return 0; }, mtError, {mbOK}, 0, mrOk, 0, 0},
        {"OkCancel default OK", [&](TCommon& C) { return C.OkCancelQuestion(t, c, true, false); }, mtConfirmation, {mbOK, mbCancel}, 0, mrCancel, mrCancel, 10},
        {"OkCancel default Cancel, warning", [&](TCommon& C) { return C.OkCancelQuestion(t, c, false, true); }, mtWarning, {mbOK, mbCancel}, 1, mrOk, mrOk, 10},
        {"RetryCancel default Retry", [&](TCommon& C) { return C.RetryCancelQuestion(t, c, true, false); }, mtConfirmation, {mbCancel, mbRetry}, 1, mrRetry, mrRetry, 10},
        {"RetryCancel default Cancel", [&](TCommon& C) { return C.RetryCancelQuestion(t, c, false, true); }, mtWarning, {mbCancel, mbRetry}, 0, mrCancel, mrCancel, 10},
        {"YesNo default Yes", [&](TCommon& C) { return int(C.YesNoQuestion(t, c, true, false)); }, mtConfirmation, {mbYes, mbNo}, 0, mrYes, 1, 0},
        {"YesNo default No", [&](TCommon& C) { return int(C.YesNoQuestion(t, c, false, false)); }, mtConfirmation, {mbYes, mbNo}, 1, mrNo, 0, 0},
        {"YesNoCancel default Yes", [&](TCommon& C) { return C.YesNoCancelQuestion(t, c, true, true); }, mtWarning, {mbYes, mbNo, mbCancel}, 0, mrCancel, mrCancel, 10},
        {"YesNoCancel default No", [&](TCommon& C) { return C.YesNoCancelQuestion(t, c, false, false); }, mtConfirmation, {mbYes, mbNo, mbCancel}, 1, mrNo, mrNo, 10},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Platform.MessageBoxes.clear();
        // The fake returns this as the pressed button.
        Platform.MessageBoxResult = row.Answer;
        EXPECT_EQ(row.Ask(Common), row.Result);
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        const auto& box = Platform.MessageBoxes[0];
        EXPECT_EQ(box.Msg, t);
        EXPECT_EQ(box.Caption, c);
        EXPECT_EQ(box.DlgType, row.Type);
        EXPECT_EQ(box.Buttons, row.Buttons);
        EXPECT_EQ(box.DefaultButton, row.DefaultButton);
        // Left and Top of -1: no position is given, so the platform places the box.
        EXPECT_EQ(box.Left, -1);
        EXPECT_EQ(box.Top, -1);
        // One box is open while it shows, and the count is back to 0 once it returns.
        EXPECT_EQ(box.OpenBoxes, 1);
        EXPECT_EQ(Platform.MessageCount(), 0);

        // The same question while another box is open: nothing shown, the refusal result.
        Platform.MessageBoxes.clear();
        int refused = -1;
        Platform.WhileMessageBoxOpen = [&] { refused = row.Ask(Common); };
        // The outer box runs the callback while it is open, so it is the only box recorded.
        Common.InformationMessage(QStringLiteral("open"));
        EXPECT_EQ(refused, row.Refused);
        EXPECT_EQ(Platform.MessageBoxes.size(), 1u);
    }
}

TEST_F(CommonMessagesTest, OneMoreBoxOnlyWhenAllowedAndTaskDialogsAlwaysShow) {
    bool nestedShown = false;
    Platform.WhileMessageBoxOpen = [&] {
        // Lets exactly one box open over the current one: the nested question is shown and the
        // next is refused.
        Platform.SetAllowNextMessageOverOthers(true);
        Platform.MessageBoxResult = mrYes;
        nestedShown = Common.YesNoQuestion(QStringLiteral("nested"));
        EXPECT_FALSE(Common.YesNoQuestion(QStringLiteral("third"))) << "allowed once only";
        // A task dialog is not limited by open boxes and returns true for mrYes.
        EXPECT_EQ(Common.YesNoCustomQuestion(QStringLiteral("task"), QString(), QString(), nullptr), true);
    };
    Common.InformationMessage(QStringLiteral("first"));
    EXPECT_TRUE(nestedShown);
    ASSERT_EQ(Platform.MessageBoxes.size(), 2u);
    // The nested box saw two boxes open at once.
    EXPECT_EQ(Platform.MessageBoxes[1].OpenBoxes, 2);
    EXPECT_EQ(Platform.TaskDialogs.size(), 1u);
    // Both boxes closed, so the count is back to zero.
    EXPECT_EQ(Platform.MessageCount(), 0);
}

TEST_F(CommonMessagesTest, FailingBoxStillLowersTheOpenCount) {
    // The fake raises from inside the box.
    Platform.ThrowInMessageBox = true;
    EXPECT_THROW(Common.WarningMessage(QStringLiteral("x")), std::runtime_error);
    // The count is lowered even when the box throws, so the next message is still shown rather
    // than refused.
    EXPECT_EQ(Platform.MessageCount(), 0);
    Platform.ThrowInMessageBox = false;
    Common.WarningMessage(QStringLiteral("y"));
    // Two recorded: the failed box and this one.
    EXPECT_EQ(Platform.MessageBoxes.size(), 2u);
}

TEST_F(CommonMessagesTest, CaptionsFallBackToProductNameThenApplicationTitle) {
    // An empty caption falls back to the product name, and with that empty too, to a one-character
    // string holding NUL.
    Common.WarningMessage(QStringLiteral("a"), QString());
    Common.SetCustomProductName(QString());
    Common.WarningMessage(QStringLiteral("b"), QString());
    ASSERT_EQ(Platform.MessageBoxes.size(), 2u);
    EXPECT_EQ(Platform.MessageBoxes[0].Caption, QStringLiteral("Orvex Pro"));
    EXPECT_EQ(Platform.MessageBoxes[1].Caption, QString(QChar(0)));

    // Task dialogs name the application themselves.
    Common.OkCustomMessage(QStringLiteral("c"), QString(), nullptr);
    ASSERT_EQ(Platform.TaskDialogs.size(), 1u);
    EXPECT_EQ(Platform.TaskDialogs[0].Caption, QString()) << "no application object in this test";

    // The direct forwarder passes the caption unchanged.
    Common.MessageBoxPos(QStringLiteral("d"), QString(), mtCustom, {mbAbort}, mbDefButton3, 100, -1);
    // MessageBoxPos skips the fall-back, maps mbDefButton3 to index 2 and passes Left through.
    EXPECT_EQ(Platform.MessageBoxes.back().Caption, QString());
    EXPECT_EQ(Platform.MessageBoxes.back().DefaultButton, 2);
    EXPECT_EQ(Platform.MessageBoxes.back().Left, 100);
}

// One row per task-dialog call: the buttons, default, icon and check box text the platform must
// get, the fake's answer and check box state, and the results.
struct TaskRow {
    const char* Name;
    std::function<int(TCommon&, bool& Verify)> Ask;
    TCommonButtons Buttons;
    int DefaultButton;
    TTaskDialogIcon Icon;
    const char* CheckboxText;
    int Answer;
    bool Checked;  // the check box's final state
    int Result;
    bool VerifyOut;  // what the caller's variable holds afterwards
};

// The last bool picks the default button for the questions (true: Yes, false: No) and the icon for
// the OK messages (true: warning); check box questions write the box's final state into the
// caller's variable, while OkCheckbox and OkDoNotShowAgain return that state instead.
TEST_F(CommonMessagesTest, TaskDialogsPassTheirButtonsIconAndCheckBox) {
    const QString t = QStringLiteral("Text");
    const QString extra = QStringLiteral("First\nSecond");
    // A click handler that does nothing, only passed through.
    const TTaskDialogButtonClickEvent click = [](QObject*, int) {};
    // clang-format off
    const TaskRow rows[] = {
        {"YesNoCustom", [&](TCommon& C, bool&) { return int(C.YesNoCustomQuestion(t, QStringLiteral("C"), extra, click, false)); }, {cbYes, cbNo}, mrNo, tiQuestion, "", mrYes, false, 1, false},
        {"YesNoCancelCustom", [&](TCommon& C, bool&) { return C.YesNoCancelCustomQuestion(t, QStringLiteral("C"), extra, click, true); }, {cbYes, cbNo, cbCancel}, mrYes, tiQuestion, "", mrCancel, false, mrCancel, false},
        {"YesNoCheckbox", [&](TCommon& C, bool& V) { return int(C.YesNoCheckboxQuestion(t, QStringLiteral("Remember"), V, QStringLiteral("C"), true)); }, {cbYes, cbNo}, mrYes, tiQuestion, "Remember", mrNo, true, 0, true},
        {"YesNoCancelCheckbox", [&](TCommon& C, bool& V) { return C.YesNoCancelCheckboxQuestion(t, QStringLiteral("Remember"), V, QStringLiteral("C"), false); }, {cbYes, cbNo, cbCancel}, mrNo, tiQuestion, "Remember", mrCancel, false, mrCancel, false},
        {"YesNoDoNotAskAgain", [&](TCommon& C, bool& V) { return int(C.YesNoDoNotAskAgainQuestion(t, V, QStringLiteral("C"), true)); }, {cbYes, cbNo}, mrYes, tiQuestion, "Do not ask again", mrYes, true, 1, true},
        {"YesNoCancelDoNotAskAgain", [&](TCommon& C, bool& V) { return C.YesNoCancelDoNotAskAgainQuestion(t, V, QStringLiteral("C"), false); }, {cbYes, cbNo, cbCancel}, mrNo, tiQuestion, "Do not ask again", mrNo, true, mrNo, true},
        {"OkCheckbox warning", [&](TCommon& C, bool&) { return int(C.OkCheckboxMessage(t, QStringLiteral("Got it"), QStringLiteral("C"), true)); }, {cbOK}, mrOk, tiWarning, "Got it", mrOk, true, 1, false},
        {"OkDoNotShowAgain", [&](TCommon& C, bool&) { return int(C.OkDoNotShowAgainMessage(t, QStringLiteral("C"), false)); }, {cbOK}, mrOk, tiInformation, "Do not show again", mrOk, false, 0, false},
        {"OkCustom", [&](TCommon& C, bool&) { C.OkCustomMessage(t, extra, click, QStringLiteral("C")); return 0; }, {cbOK}, mrOk, tiInformation, "", mrOk, false, 0, false},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Platform.TaskDialogs.clear();
        Platform.TaskDialogResult = row.Answer;
        // The check box state the fake reports when the dialog closes.
        Platform.TaskDialogVerify = row.Checked;
        // Starts false for every row, so VerifyOut shows only what the call wrote.
        bool verify = false;
        EXPECT_EQ(row.Ask(Common, verify), row.Result);
        EXPECT_EQ(verify, row.VerifyOut);
        ASSERT_EQ(Platform.TaskDialogs.size(), 1u);
        const auto& dialog = Platform.TaskDialogs[0];
        EXPECT_EQ(dialog.Text, t);
        EXPECT_EQ(dialog.Caption, QStringLiteral("C"));
        EXPECT_EQ(dialog.CommonButtons, row.Buttons);
        EXPECT_EQ(dialog.DefaultButton, row.DefaultButton);
        EXPECT_EQ(dialog.Icon, row.Icon);
        EXPECT_EQ(dialog.CheckboxText, QString::fromUtf8(row.CheckboxText));
        EXPECT_EQ(Platform.MessageCount(), 0) << "task dialogs are not counted";
    }
}

TEST_F(CommonMessagesTest, BeepsAndMissingTaskDialogReachThePlatform) {
    // Each kind is recorded on its own: the message type, the named warning beep and the tone
    // pair.
    Common.PlayBeep(mtError);
    Common.WarningBeep(QStringLiteral("ActConnect"), true);
    Common.Beep(1000, 200);
    EXPECT_EQ(Platform.PlayedBeeps, std::vector<int>{mtError});
    ASSERT_EQ(Platform.WarningBeeps.size(), 1u);
    EXPECT_EQ(Platform.WarningBeeps[0].first, QStringLiteral("ActConnect"));
    EXPECT_EQ(Platform.Tones, (std::vector<std::pair<int, int>>{{1000, 200}}));

    // The base platform object has no task dialog.
    bool verify = false;
    try {
        // The qualified call bypasses the fake's override and reaches the base class's own
        // version.
        Platform.TPlatformUtil::ExecuteTaskDialog({}, {}, {}, {}, verify, {}, 0, tiBlank, nullptr);
        FAIL();
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$  Missing ExecuteTaskDialog implementation"));
    }
}

TEST_F(CommonMessagesTest, InputBoxesCheckTheirTextAndNeedTheWidgetLibrary) {
    QString text = QStringLiteral("keep");
    // No input box executor is set yet, so asking for text raises.
    EXPECT_THROW(
        Common.TextInputBox(nullptr, QStringLiteral("T"), QStringLiteral("P"), text, 10, nullptr, false),
        EProgrammingError);

    // A numeric request accepts whole numbers inside Min..Max inclusive; empty text and values
    // outside fail.
    TInputBoxRequest number;
    number.Numeric = true;
    number.Min = 1;
    number.Max = 9999;
    EXPECT_TRUE(number.IsValid(QStringLiteral("9999")));
    EXPECT_FALSE(number.IsValid(QStringLiteral("10000")));
    EXPECT_FALSE(number.IsValid(QString()));
    EXPECT_FALSE(number.IsValid(QStringLiteral("0")));
    // OnValidate gets the built-in verdict in Valid and may overrule it; here it only narrows it.
    number.OnValidate = [](const QString& Text, bool& Valid) {
        Valid = Valid && Text != QStringLiteral("13");
    };
    EXPECT_FALSE(number.IsValid(QStringLiteral("13")));

    TInputBoxRequest plain;
    // A plain request accepts any text, even empty, until OnValidate says otherwise.
    EXPECT_TRUE(plain.IsValid(QString()));
    plain.OnValidate = [](const QString& Text, bool& Valid) { Valid = !Text.isEmpty(); };
    EXPECT_FALSE(plain.IsValid(QString()));

    // The executor's answer reaches the caller only on OK; a number comes back converted.
    Common.SetInputBoxExecutor([](const TInputBoxRequest& Request, QString& Value) {
        if (Request.Numeric) {
            EXPECT_EQ(Value, QStringLiteral("42"));
            Value = QStringLiteral("77");
            return true;
        }
        Value = QStringLiteral("typed");
        // Returns the Password flag, which TextInputBox's last argument sets, so the first call
        // below acts as a cancel.
        return Request.Password;
    });
    // Cancelled: text keeps its old value even though the executor wrote "typed".
    EXPECT_FALSE(
        Common.TextInputBox(nullptr, QStringLiteral("T"), QStringLiteral("P"), text, 10, nullptr, false));
    EXPECT_EQ(text, QStringLiteral("keep"));
    EXPECT_TRUE(
        Common.TextInputBox(nullptr, QStringLiteral("T"), QStringLiteral("P"), text, 10, nullptr, true));
    EXPECT_EQ(text, QStringLiteral("typed"));
    // The number is handed over as "42" and the returned "77" converted back.
    int value = 42;
    EXPECT_TRUE(
        Common.NumInputBox(nullptr, QStringLiteral("T"), QStringLiteral("P"), 1, 100, value, 3, nullptr));
    EXPECT_EQ(value, 77);
}

TEST_F(CommonMessagesTest, FixedTextsAreExact) {
    const QString crlf = QStringLiteral("\r\n");
    // Each text must match exactly, leading marks and spacing included.
    const std::pair<QString, QString> rows[] = {
        {Common.CheckInOut1WiresConnectionsString(),
         "!!! Please check high pressure sensor wires connection."},
        {Common.CheckEzpWiresConnectionsString(),
         "!!! Please check pump valve emulator (EZP) wires connection."},
        {Common.CheckInOutEmulParametersString(false), "Please check input/output emulation parameters."},
        {Common.CheckInOutEmulParametersString(true), "!!! Please check input/output emulation parameters."},
        {Common.RequireVer(QStringLiteral("5.1")), "This option requires gas ECU version: >= 5.1"},
        {Common.RequireSingleVer(QStringLiteral("5.1")), "This option requires gas ECU version: 5.1"},
        {Common.TestSolutionString(), "     ****** TEST SOLUTION ******"},
        {Common.IgnoringCausesProblems(),
         "!!! IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU !!!"},
        {Common.EnableBluetoothWarning(), ".You must enable Bluetooth first"},
        {Common.ForcedChangingParams(), "FORCED CHANGING PARAMETERS TO: "},
        {Common.UnavailableInObdSlaveListenModeString(), "Unavailable with OBD MASTER-SLAVE."},
        {Common.MasterSlaveSyncOperationAborted(),
         "Operation aborted.\r\n*  MASTER-SLAVE synchronization mechanism is enabled."},
    };
    for (const auto& [actual, expected] : rows) {
        EXPECT_EQ(actual, expected);
    }
    // The first argument is the connected version and the second the required one; paragraphs are
    // joined with CRLF.
    EXPECT_EQ(
        Common.EmulationParametersDiffStringOldFirmware(QStringLiteral("4.0"), QStringLiteral("5.2")),
        "Emulation parameters in gas ECU are different from those embedded into the program." + crlf + crlf +
            "It was probably set using different software version." + crlf +
            "If you have the MOST RECENT software version it is HIGHLY RECOMMENDED to update those "
            "parameters." +
            crlf + crlf + "!!!!! THIS PROGRAM WILL NOT BE ABLE TO CORRECT ALL REQUIRED PARAMETERS !!!!!" +
            crlf + "!!!!! IT IS REQUIRED TO UPDATE GAS ECU FIRMWARE VERSION FIRST !!!!!" + crlf +
            "This option requires gas ECU version: >= 5.2" + crlf + "Connected gas ECU has version: 4.0" +
            crlf + crlf + "!!! IGNORING THIS PROBLEMS MAY CAUSE INCORRECT BEHAVIOR OF THE GAS ECU !!!" +
            crlf + crlf + "Show update firmware page?");

    // As a control hint the lines become "|"-separated parts of an HTML hint.
    const QString handed = Common.OptionHybridHint(false).replace(crlf, QStringLiteral("|"));
    EXPECT_TRUE(handed.startsWith(QStringLiteral("Smart gas valve - HYBRID|When this option")));
    EXPECT_TRUE(handed.contains(QStringLiteral("OBD >0).||This option requires")));
    EXPECT_EQ(Common.OptionHybridHint(true), TCommon::FormatHTMLHint(handed));
    EXPECT_TRUE(
        Common.OptionHybridHint(true).startsWith(QStringLiteral("<p><b>Smart gas valve - HYBRID</b>")));
}

}  // namespace
