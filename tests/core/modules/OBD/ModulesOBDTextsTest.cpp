// labels: core
// What the OBD variables show: the main action status line, the connection status panel, the
// readings while they cannot be had, protocol names and fuel-system states with their colours.

#include "Modules.Common.h"
#include "Modules.OBD.Data.h"
#include "SimObd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace {

// Checks the texts and colours that the OBD UI state derives from its raw variables: the main
// action status line, and the detection that becomes the protocol setting. It also covers the
// connection status panel, readings hidden until connected and allowed, protocol names,
// fuel-system states, and the read and clear states. Most tests use a TUIStateFixture, a UI state
// built with no module, whose compatibility answer comes from a flag that rows can flip. App gives
// a single QCoreApplication, created on first use. Its static argc and argv must outlive it, and
// the detection test needs it for QCoreApplication::processEvents.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "ModulesOBDTextsTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A UI state on its own; the module's compatibility answer is Compatible.
struct TUIStateFixture {
    // The lambda reads Compatible through this, so setting f.Compatible between rows changes what
    // the state sees. The fixture must therefore stay where it was built while State is used.
    explicit TUIStateFixture(IManager* Manager = nullptr) {
        State.reset(TBaseDevState::Create<TUIStateOBD>(nullptr, nullptr, Manager, nullptr));
        State->SetGetModuleCompatible([this] { return Compatible; });
    }
    TModuleCommon Conversions;
    std::unique_ptr<TUIStateOBD> State;
    bool Compatible = true;
};

TEST(OBDTexts, MainActionStatusLine) {
    struct TCase {
        int Main;
        int Detect = 0;
        int Connecting = 0;
        int Protocol = 0;
        int DelayRaw = 0;
        bool Compatible = true;
        const char* Text;
        TColor Color;
    };
    // Sub-state values without a text give "UNHANDLED" in the colour of their main state, and an
    // incompatible module gives grey "Unknown state" whatever the inputs.
    const TCase cases[] = {
        {.Main = 0, .Text = "Unknown state", .Color = RGBToColor(192, 192, 192)},
        {.Main = 1, .Detect = 1, .Text = "Idle", .Color = RGBToColor(240, 240, 240)},
        {.Main = 1, .Detect = 9, .Text = "Not detected", .Color = RGBToColor(240, 240, 240)},
        {.Main = 1, .Detect = 12, .Text = "UNHANDLED", .Color = RGBToColor(240, 240, 240)},
        {.Main = 2, .Connecting = 2, .Text = "* Connecting...", .Color = RGBToColor(170, 170, 0)},
        {.Main = 3,
         .Connecting = 5,
         .Protocol = 2,
         .Text = "Connecting (KWP2000slow)... *",
         .Color = RGBToColor(170, 170, 0)},
        {.Main = 2, .Connecting = 9, .Text = "UNHANDLED", .Color = RGBToColor(170, 170, 0)},
        {.Main = 4, .Protocol = 6, .Text = "Connected (CAN_11_250k)", .Color = RGBToColor(242, 242, 0)},
        {.Main = 5, .Protocol = 0, .Text = "Connected (Unknown)", .Color = RGBToColor(242, 242, 0)},
        {.Main = 9, .Text = "Disconnecting...", .Color = RGBToColor(240, 240, 240)},
        {.Main = 15, .Text = "Disconnected", .Color = RGBToColor(240, 240, 240)},
        {.Main = 16, .Text = "Disconnected [16]...", .Color = RGBToColor(240, 240, 240)},
        {.Main = 23, .Text = "Unable to connect to OBD", .Color = RGBToColor(240, 240, 240)},
        {.Main = 24, .Detect = 2, .Text = "* Detecting...", .Color = RGBToColor(0, 191, 0)},
        {.Main = 24,
         .Detect = 4,
         .Protocol = 9,
         .Text = "Detecting (OBD protocol [9])...",
         .Color = RGBToColor(0, 191, 0)},
        // 0x01F4 * 2 / 1000 = 1 s
        {.Main = 25, .DelayRaw = 0x01F4, .Text = "Delay connect (1)...", .Color = RGBToColor(170, 170, 0)},
        {.Main = 26, .Text = "UNHANDLED", .Color = RGBToColor(192, 192, 192)},
        {.Main = 4,
         .Protocol = 6,
         .Compatible = false,
         .Text = "Unknown state",
         .Color = RGBToColor(192, 192, 192)},
    };
    // A single fixture serves all rows; each row sets every input, so no row leaks into the next.
    TUIStateFixture f;
    TUIStateOBD* ui = f.State.get();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "main " << c.Main << " detect " << c.Detect << " connecting " << c.Connecting);
        f.Compatible = c.Compatible;
        // The sub-states are set before the main state, so the text computed on the main state's
        // change already sees them.
        ui->FOBDactionDetect->SetIntValue(c.Detect);
        ui->FOBDactionConnecting->SetIntValue(c.Connecting);
        ui->FOBDactualProtocol->SetIntValue(c.Protocol);
        // Splits the raw counter into two big-endian bytes: 0x01F4 gives {0x01, 0xF4}.
        ui->FOBDdelayConnectCounter->SetRawData({std::uint8_t(c.DelayRaw >> 8), std::uint8_t(c.DelayRaw)},
                                                true);
        ui->FOBDactionMain->SetIntValue(c.Main);
        ui->FLocalOBDActionMainStatus->SetIntValue(c.Main);
        // Refresh recomputes the text and colour from the values just set.
        ui->FLocalOBDActionMainStatus->Refresh(false);
        EXPECT_EQ(ui->FLocalOBDActionMainStatus->Formatted(), QString::fromLatin1(c.Text));
        EXPECT_EQ(ui->FLocalOBDActionMainStatus->GetColor(clNone), c.Color);
    }
}

TEST(OBDTexts, DetectedProtocolBecomesTheSettingOnTheMainThread) {
    // Creates the application that processEvents below depends on.
    App();
    TUIStateFixture f;
    TUIStateOBD* ui = f.State.get();
    int connects = 0;
    // Counts the connects the state asks for and checks it names itself as the sender.
    ui->FOnOBDConnectInvokeLater = [&connects, ui](QObject* Sender) {
        EXPECT_EQ(Sender, ui);
        ++connects;
    };
    ui->FOBDProtocol_EE->SetIntValue(1);
    ui->FOBDactualProtocol->SetIntValue(5);
    // Detect 3 with main status 24 marks a protocol detection as started.
    ui->FOBDactionDetect->SetIntValue(3);
    ui->FLocalOBDActionMainStatus->SetIntValue(24);
    EXPECT_TRUE(ui->FOBDProtocolDetectionStarted.load());
    // Detect 8 with status 1 ends the detection, and the text names the actual protocol 5.
    ui->FOBDactionDetect->SetIntValue(8);
    ui->FLocalOBDActionMainStatus->SetIntValue(1);
    EXPECT_EQ(ui->FLocalOBDActionMainStatus->Formatted(), QStringLiteral("Detected (CAN_29_500k)"));
    EXPECT_EQ(ui->FOBDProtocol_EE->IntValue(), 1);  // not inside the text's own computation
    // The setting is only written once queued events run.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->FOBDProtocol_EE->IntValue(), 5);
    EXPECT_EQ(connects, 1);
    // Only once per detection.
    ui->FLocalOBDActionMainStatus->Refresh(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(connects, 1);

    // A disconnect with a reconnect pending connects again, silently, once.
    ui->FOBDReconnect.store(true);
    // Status 15 with a reconnect pending calls the callback at once, with no event loop, and marks
    // the connect silent.
    ui->FLocalOBDActionMainStatus->SetIntValue(15);
    EXPECT_EQ(connects, 2);
    EXPECT_TRUE(ui->FOBDConnectSilent.load());
    ui->FLocalOBDActionMainStatus->Refresh(false);
    EXPECT_EQ(connects, 2);
}

TEST(OBDTexts, ConnectionStatusPanel) {
    struct TCase {
        TOBDConnectionStatus Status;
        const char* Caption;
        const char* Text;
        TColor Color;
        TColor ColorTo;
        bool Progress;
        bool Visible;
        bool Warning;
    };
    const TColor grey = RGBToColor(240, 240, 240);
    // The two idle states use these colours; the other states use a single colour for both ends.
    const TColor lighter = RGBToColor(250, 250, 250);
    const TCase cases[] = {
        {obdconn_HIDDEN, "OBD Status", "OBD Connection", RGBToColor(192, 192, 192), RGBToColor(192, 192, 192),
         false, false, false},
        {obdconn_DISCONNECTING, "OBD Status", "Disconnecting from OBD...", grey, lighter, true, true, false},
        {obdconn_DELAY_CONNECT, "OBD Status", "Delay connect (1)...", RGBToColor(240, 240, 64),
         RGBToColor(240, 240, 64), true, true, false},
        {obdconn_DETECTING_WAIT, "OBD Status", "Detecting OBD protocol...", RGBToColor(64, 240, 64),
         RGBToColor(64, 240, 64), true, true, false},
        {obdconn_DETECTING, "OBD Status", "Detecting OBD protocol (ISO9141)...", RGBToColor(64, 240, 64),
         RGBToColor(64, 240, 64), true, true, false},
        {obdconn_CONNECTING_WAIT, "OBD Status", "Connecting to OBD (ISO9141)...", RGBToColor(240, 240, 0),
         RGBToColor(240, 240, 0), true, true, false},
        {obdconn_CONNECTING_ERRORS, "Error!",
         "Unable to connect to OBD. Change the OBD protocol and/or check the wires to the OBD connector.  "
         "[4/1/2]",
         RGBToColor(255, 191, 191), RGBToColor(240, 170, 170), false, true, true},
        {obdconn_CLEARING_ERRORS, "OBD Status", "Clearing OBD errors...", RGBToColor(255, 0, 255),
         RGBToColor(255, 0, 255), true, true, false},
        {obdconn_READING_FREEZE_FRAME, "OBD Status", "Reading OBD trouble codes and freeze frame...",
         RGBToColor(0, 255, 255), RGBToColor(0, 255, 255), true, true, false},
        {obdconn_DISCONNECTED, "OBD Status", "No connection with OBD", grey, lighter, false, true, true},
        {obdconn_SYNCING_WITH_MASTER, "OBD Status",
         "Waiting for synchronization with MASTER gas ECU (ISO9141)...", RGBToColor(240, 240, 0),
         RGBToColor(240, 240, 0), true, true, false},
    };
    TObdTestManager manager;
    TUIStateFixture f(&manager);
    TUIStateOBD* ui = f.State.get();
    // Protocol 1 appears as ISO9141, the counter 0x01F4 as 1 s, and the counts 4, 1 and 2 as
    // "[4/1/2]" in the error text.
    ui->FOBDactualProtocol->SetIntValue(1);
    ui->FOBDdelayConnectCounter->SetRawData({0x01, 0xF4}, true);
    ui->FOBDnrOfInitErrors->SetIntValue(4);
    ui->FOBDnrOfSendControlFrameErrors->SetIntValue(1);
    ui->FOBDnrOfRecvControlFrameErrors->SetIntValue(2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(EnumName(c.Status).toStdString());
        // Start from the opposite flags, so each row shows it sets all three.
        ui->FLocalOBDConnectionStatusProgress->SetEnabled(!c.Progress);
        ui->FLocalOBDConnectionStatusVisible->SetEnabled(!c.Visible);
        ui->FLocalOBDConnectionStatusWarnImg->SetEnabled(!c.Warning);
        ui->FOBDConnectionStatus->SetIntValue(c.Status);
        // Refreshing the status with true recomputes every panel variable derived from it.
        ui->FOBDConnectionStatus->Refresh(true);
        EXPECT_EQ(ui->FLocalOBDConnectionStatusCaption->Formatted(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(ui->FLocalOBDConnectionStatusText->Formatted(), QString::fromLatin1(c.Text));
        EXPECT_EQ(ui->FLocalOBDConnectionStatusColor->GetColor(clNone), c.Color);
        EXPECT_EQ(ui->FLocalOBDConnectionStatusColorTo->GetColor(clNone), c.ColorTo);
        EXPECT_EQ(ui->FLocalOBDConnectionStatusProgress->Enabled(), c.Progress);
        EXPECT_EQ(ui->FLocalOBDConnectionStatusVisible->Enabled(), c.Visible);
        EXPECT_EQ(ui->FLocalOBDConnectionStatusWarnImg->Enabled(), c.Warning);
    }
    // An automatic reading keeps the panel hidden; one the user started shows it.
    manager.ThreadOptions = {optOBDAutoReadErrors};
    ui->FOBDConnectionStatus->SetIntValue(obdconn_READING_TROUBLE_CODES);
    ui->FOBDConnectionStatus->Refresh(true);
    EXPECT_FALSE(ui->FLocalOBDConnectionStatusVisible->Enabled());
    manager.ThreadOptions = {};
    ui->FOBDConnectionStatus->Refresh(true);
    EXPECT_TRUE(ui->FLocalOBDConnectionStatusVisible->Enabled());
}

TEST(OBDTexts, ReadingsShowNothingUntilTheyCanBeHad) {
    TUIStateFixture f;
    TUIStateOBD* ui = f.State.get();
    const QString none = QStringLiteral("-----");
    // These raw values are decoded by the standard OBD formulas. RPM 0x1AF8 = 6904, and 6904 / 4 =
    // 1726. A short-term trim of 0x90 gives (144 - 128) * 100 / 128 = 12.5.
    ui->FOBDSpeed->SetRawData({50}, true);
    ui->FOBDRPM->SetRawData({0x1A, 0xF8}, true);
    ui->FOBDStFtB1->SetRawData({0x90}, true);
    ui->FOBDLtFtB1->SetRawData({0x84}, true);
    // The local RtFt is a computed value, shown with one decimal: 15.625 gives 15.6.
    ui->FLocalOBDRtFtB1->SetDoubleValue(15.625);
    ui->FLocalOBDRtFtB1->Refresh(false);
    for (TVariable* v :
         std::initializer_list<TVariable*>{ui->FOBDSpeed, ui->FOBDRPM, ui->FOBDStFtB1, ui->FLocalOBDRtFtB1}) {
        EXPECT_EQ(v->Formatted(), none) << v->Name().toStdString();
    }
    // Reported by the car (0D, 0C; 06, 07) and allowed by default, but not connected yet.
    ui->FOBDPIDs[0]->SetIntValue(0x06);
    ui->FOBDPIDs[1]->SetIntValue(0x18);
    EXPECT_EQ(ui->FOBDSpeed->Formatted(), none);
    // The link comes up: the values unchanged since they arrived are shown now.
    ui->FOBDactionMain->SetIntValue(4);
    EXPECT_EQ(ui->FOBDSpeed->Formatted(), QStringLiteral("50"));
    EXPECT_EQ(ui->FOBDRPM->Formatted(), QStringLiteral("1726"));
    EXPECT_EQ(ui->FOBDStFtB1->Formatted(), QStringLiteral("12.5"));
    EXPECT_EQ(ui->FLocalOBDRtFtB1->Formatted(), QStringLiteral("15.6"));
    // Not allowed by the user: not shown; connected without compatibility still counts.
    ui->FOBDAllows[1]->SetIntValue(0xF0);
    EXPECT_EQ(ui->FOBDSpeed->Formatted(), none);
    f.Compatible = false;
    // The RPM is recomputed with the module reported as incompatible and is still shown.
    ui->FOBDRPM->Refresh(false);
    EXPECT_EQ(ui->FOBDRPM->Formatted(), QStringLiteral("1726"));

    // Protocol names.
    const struct {
        int Value;
        const char* Text;
    } protocols[] = {
        {0, "Unknown"}, {1, "ISO9141"}, {4, "CAN_11_500k"}, {7, "CAN_29_250k"}, {8, "OBD protocol [8]"}};
    for (const auto& p : protocols) {
        // Values past the known protocols fall back to "OBD protocol [n]".
        ui->FOBDProtocol_EE->SetIntValue(p.Value);
        EXPECT_EQ(ui->FOBDProtocol_EE->Formatted(), QString::fromLatin1(p.Text));
    }
}

TEST(OBDTexts, FuelSystemStatusTextAndColour) {
    struct TCase {
        int Status;
        const char* Text;
        TColor Color;
    };
    // An arbitrary colour, so that a row returning it unchanged can be told apart.
    const TColor given = RGBToColor(1, 2, 3);
    // The status is a bit set: single bits have their own text, 18 = 2 | 16 joins two texts with "
    // / ", 3 = 1 | 2 gives "Unknown state", and 0 gives "-----".
    const TCase cases[] = {
        {0, "-----", given},
        {1, "Open loop", RGBToColor(0, 170, 170)},
        {2, "Closed loop", RGBToColor(68, 255, 68)},
        {3, "Unknown state", given},
        {4, "Open loop due to driving conditions", RGBToColor(0, 170, 170)},
        {8, "Open loop due to detected system fault", RGBToColor(0, 170, 170)},
        {16, "Closed loop but fault with at least one oxygen sensor", RGBToColor(68, 255, 68)},
        {18, "Closed loop / Closed loop but fault with at least one oxygen sensor", RGBToColor(68, 255, 68)},
    };
    TUIStateFixture f;
    TUIStateOBD* ui = f.State.get();
    // Main state 5 counts as connected, so the text then depends only on the status and on PID
    // support.
    ui->FOBDactionMain->SetIntValue(5);
    ui->FOBDPIDs[0]->SetIntValue(0x20);  // PID 03
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Status);
        ui->FOBDFuelSystemStatusB2->SetIntValue(c.Status);
        EXPECT_EQ(ui->FOBDFuelSystemStatusB2->Formatted(), QString::fromLatin1(c.Text));
        EXPECT_EQ(ui->FOBDFuelSystemStatusB2->GetColor(given), c.Color);
        ui->FLocalOBDFuelSystemStatusB2Color->SetIntValue(c.Status);
        // The separate colour variable answers clNone where the status variable would fall back to
        // the given colour.
        EXPECT_EQ(ui->FLocalOBDFuelSystemStatusB2Color->GetColor(given), c.Color == given ? clNone : c.Color);
    }
    // The car without PID 03: red, and no text.
    ui->FOBDPIDs[0]->SetIntValue(0);
    // Without PID 03, a valid status shows no text and is coloured red.
    ui->FOBDFuelSystemStatusB1->SetIntValue(2);
    EXPECT_EQ(ui->FOBDFuelSystemStatusB1->Formatted(), QStringLiteral("-----"));
    EXPECT_EQ(ui->FOBDFuelSystemStatusB1->GetColor(given), RGBToColor(255, 110, 110));
    // Not connected: the given colour and no text.
    ui->FOBDactionMain->SetIntValue(15);
    // Main state 15 is not connected, so the status falls back to the given colour and the colour
    // variable to clNone.
    EXPECT_EQ(ui->FOBDFuelSystemStatusB1->GetColor(given), given);
    EXPECT_EQ(ui->FLocalOBDFuelSystemStatusB1Color->GetColor(given), clNone);
}

TEST(OBDTexts, ReadAndClearStatesShowOnlyForTheirOwnRun) {
    TUIStateFixture f;
    TUIStateOBD* ui = f.State.get();
    ui->FOBDactionMain->SetIntValue(4);
    ui->FOBDstateReadTroubleCodes->SetIntValue(2);
    ui->FOBDstateClearErrors->SetIntValue(6);
    // Connected but with no run flags set, neither state shows a text.
    EXPECT_EQ(ui->FOBDstateReadTroubleCodes->Formatted(), QStringLiteral("-----"));
    EXPECT_EQ(ui->FOBDstateClearErrors->Formatted(), QStringLiteral("-----"));
    // These flags say a read was started and a clear finished, which lets each state show its
    // text.
    ui->FInternalReadErrorsStarted.store(true);
    ui->FInternalClearErrorsFinished.store(true);
    const struct {
        int Value;
        const char* Read;
        const char* Clear;
    } cases[] = {{2, "Reading...", "Clearing..."},
                 {3, "OK", "OK"},
                 {4, "OK", "OK"},
                 {5, "Error", "Error"},
                 {6, "Error", "Warning: Ignition only!"},
                 {7, "-----", "OK"},
                 {1, "-----", "-----"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // The read side is FOBDstateReadFreezeFrame: 7 reads as "-----" for a read but as "OK" for
        // a clear, and 6 differs between them.
        ui->FOBDstateReadFreezeFrame->SetIntValue(c.Value);
        ui->FOBDstateClearErrors->SetIntValue(c.Value);
        EXPECT_EQ(ui->FOBDstateReadFreezeFrame->Formatted(), QString::fromLatin1(c.Read));
        EXPECT_EQ(ui->FOBDstateClearErrors->Formatted(), QString::fromLatin1(c.Clear));
    }
}

}  // namespace
