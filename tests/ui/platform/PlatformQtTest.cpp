// labels: ui
// The Linux platform object as the program uses it: message boxes and task dialogs (default button
// and focus by the dialog's button order, captions and their fall-back, translated button texts,
// a task dialog kept open by its click handler), the ports of its three serial transports and of a
// Bluetooth transport, and the ports menu over a fixed port list, the port speed-up over a fake
// sysfs tree, the screen-saver inhibition over a private D-Bus, hardware queries with their
// time-out, and the computer code.

#include "CommunicatorBluetooth.h"
#include "CommunicatorSerial.h"
#include "FakeBluetooth.h"
#include "Lib.Common.h"
#include "Platform.Qt.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <set>

namespace {

using namespace std::chrono_literals;

// One QApplication for the binary, created on the first call; the dialogs under test need a widget
// application.
QApplication& App() {
    static int argc = 1;
    static char name[] = "PlatformQtTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Records the tones instead of queueing them.
class TRecordingPlatform : public TPlatformQt {
public:
    using TPlatformQt::TPlatformQt;
    // Beep only appends (Frequency, Duration), so tests can compare tones without any sound.
    void Beep(int Frequency, int Duration) override { Tones.emplace_back(Frequency, Duration); }
    std::vector<std::pair<int, int>> Tones;
};

// Before each test, sets the program title, the locale folder and English translations; TearDown
// makes the C locale the default again.
class PlatformQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The program's title as the start-up keeps it.
        qApp->setProperty(ProgramTitleProperty, QStringLiteral("Orvex Workshop"));
        // Translations are read from the build's locale folder, which is where the Polish button
        // texts further down come from.
        Common.GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_LOCALE_DIR));
        Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Declared before Common, so the platform is constructed first and destroyed last.
    TRecordingPlatform Platform;
    TCommon Common;
};

// Runs Inspect on the next modal dialog once it is shown; Inspect closes it. A dialog left open
// (a failed expectation) is closed after Inspect so the test goes on.
void WhenShown(std::function<void(QDialog*)> Inspect) {
    // A heap timer that polls every 5 ms. WhenShown must be called before the blocking dialog
    // call, whose own event loop then fires the timer.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, Inspect] {
        // Ticks can come before the dialog exists or while it is hidden; such ticks do nothing.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        // Stopped and deleted at the first visible dialog, so each WhenShown handles one dialog
        // only.
        timer->stop();
        timer->deleteLater();
        // Inspect may close and delete the dialog; the QPointer then becomes null instead of
        // dangling.
        QPointer<QDialog> guard(dialog);
        Inspect(dialog);
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "dialog left open";
            // done(-1) unblocks the dialog call so the test can go on.
            guard->done(-1);
        }
    });
    timer->start(5);
}

// Sorted by x, so the names read left to right as they appear on screen.
QStringList ButtonNamesOnScreen(QDialog* Dialog) {
    auto buttons = Dialog->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (QPushButton* button : buttons) {
        names << button->objectName();
    }
    return names;
}

// Joins all default buttons with commas: none gives an empty string, and two defaults show up as
// "A,B" instead of passing.
QString DefaultButtonName(QDialog* Dialog) {
    QStringList names;
    for (QPushButton* button : Dialog->findChildren<QPushButton*>()) {
        if (button->isDefault()) {
            names << button->objectName();
        }
    }
    return names.join(QLatin1Char(','));
}

// A missing button adds a failure that names it, and nullptr is returned.
QPushButton* Button(QDialog* Dialog, const char* Name) {
    auto* button = Dialog->findChild<QPushButton*>(QString::fromLatin1(Name));
    EXPECT_NE(button, nullptr) << Name;
    return button;
}

// One message-box case; DefaultButton indexes the buttons in the dialog's order.
struct TMessageBoxRow {
    const char* Name;
    TMsgDlgButtons Buttons;
    std::uint8_t DefaultButton;
    QStringList Order;  // object names in dialog order
    QString Default;    // the default and focused button; empty for none
    const char* Press;  // a button, or nullptr for Esc
    int Result;
};

// The default index counts the buttons in their shown order, not the order given. {Cancel, No,
// Yes} shows Yes, No, Cancel, so index 1 is No. {Retry, Cancel} shows Cancel, Retry, so index 1 is
// Retry. Index 5 of two buttons makes neither button the default.
TEST_F(PlatformQtTest, MessageBoxDefaultAndFocusFollowTheButtonOrder) {
    // clang-format off
    const TMessageBoxRow rows[] = {
        {"Yes/No/Cancel, second", {mbCancel, mbNo, mbYes}, 1, {"Yes", "No", "Cancel"}, "No", "Cancel", mrCancel},
        {"Retry/Cancel, second", {mbRetry, mbCancel}, 1, {"Cancel", "Retry"}, "Retry", nullptr, mrCancel},
        {"OK alone", {mbOK}, 0, {"OK"}, "OK", "OK", mrOk},
        {"Yes/No, none", {mbYes, mbNo}, 5, {"Yes", "No"}, "", nullptr, mrNo},
        {"Abort/Retry/Ignore, third", {mbAbort, mbRetry, mbIgnore}, 2, {"Abort", "Retry", "Ignore"}, "Ignore", "Abort", mrAbort},
    };
    // clang-format on
    for (const TMessageBoxRow& row : rows) {
        // Each failure is tagged with the row's name.
        SCOPED_TRACE(row.Name);
        bool inspected = false;
        WhenShown([&](QDialog* Dialog) {
            inspected = true;
            EXPECT_EQ(ButtonNamesOnScreen(Dialog), row.Order);
            EXPECT_EQ(DefaultButtonName(Dialog), row.Default);
            if (!row.Default.isEmpty()) {
                EXPECT_EQ(Dialog->focusWidget(), Dialog->findChild<QPushButton*>(row.Default));
            }
            if (row.Press) {
                Button(Dialog, row.Press)->click();
            } else {
                // Esc gives the table's Result: Cancel for Retry/Cancel, and No for Yes/No, which
                // has no Cancel.
                Dialog->reject();  // Esc
            }
        });
        EXPECT_EQ(Platform.MessageBoxPos(QStringLiteral("Sure?"), QStringLiteral("Caption"), mtConfirmation,
                                         row.Buttons, row.DefaultButton, -1, -1),
                  row.Result);
        // Fails if no dialog was ever shown to the inspector.
        EXPECT_TRUE(inspected);
    }
}

// With Polish selected, the box shows translated texts, keeping the & mnemonics of Yes and No. Its
// left edge is at x 100, and it plays the same tones as PlayBeep for its type.
TEST_F(PlatformQtTest, MessageBoxCaptionsTextsPositionAndSound) {
    Common.SwitchLanguage(QStringLiteral("pl"));
    // A caption of one NUL character falls back to the program title set in SetUp. An empty
    // caption gives an empty title, and any other caption is used as it is.
    const std::pair<QString, QString> captions[] = {
        {QString(QChar(0)), QStringLiteral("Orvex Workshop")},
        {QString(), QString()},
        {QStringLiteral("Zapis"), QStringLiteral("Zapis")},
    };
    for (const auto& [caption, expectedTitle] : captions) {
        // Lambdas cannot capture structured bindings before C++20, so the expected title is copied
        // into a plain local.
        const QString title = expectedTitle;
        WhenShown([&](QDialog* Dialog) {
            EXPECT_EQ(Dialog->windowTitle(), title);
            EXPECT_EQ(Button(Dialog, "Yes")->text(), QStringLiteral("&Tak"));
            EXPECT_EQ(Button(Dialog, "No")->text(), QStringLiteral("&Nie"));
            EXPECT_EQ(Button(Dialog, "Cancel")->text(), QStringLiteral("Anuluj"));
            EXPECT_EQ(Dialog->x(), 100) << "Left 100 places the left edge";
            Button(Dialog, "Yes")->click();
        });
        // Cleared so that only the box's own tones are recorded.
        Platform.Tones.clear();
        EXPECT_EQ(Platform.MessageBoxPos(QStringLiteral("Zapisać?"), caption, mtError,
                                         {mbYes, mbNo, mbCancel}, 0, 100, -1),
                  mrYes);
        // Copied before PlayBeep records the reference tones for the same type.
        auto errorTone = Platform.Tones;
        Platform.Tones.clear();
        Platform.PlayBeep(mtError);
        EXPECT_EQ(errorTone, Platform.Tones) << "the box plays its type's sound when shown";
    }
}

// With no product name and an empty caption, the title falls back to the program title. While one
// box is open, a second question is refused at once and answers false without opening a dialog.
TEST_F(PlatformQtTest, CommonServicesShowOneBoxAtATimeWithTheirCaptionFallBack) {
    Common.SetCustomProductName(QString());
    bool inspected = false;
    WhenShown([&](QDialog* Dialog) {
        inspected = true;
        EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Orvex Workshop")) << "no caption, no product name";
        EXPECT_EQ(DefaultButtonName(Dialog), QStringLiteral("Retry"));
        EXPECT_EQ(ButtonNamesOnScreen(Dialog), (QStringList{"Cancel", "Retry"}));
        // A second box while this one is open is not shown; the question answers no.
        EXPECT_FALSE(Common.YesNoQuestion(QStringLiteral("Also?")));
        // The first box is still the active modal, so no second box appeared.
        EXPECT_EQ(QApplication::activeModalWidget(), Dialog);
        Button(Dialog, "Retry")->click();
    });
    // The answer is Retry because the inspector presses it.
    EXPECT_EQ(Common.RetryCancelQuestion(QStringLiteral("Port busy."), QString(), true), mrRetry);
    EXPECT_TRUE(inspected);
    // Once the box has closed, MessageCount is back to 0.
    EXPECT_EQ(Platform.MessageCount(), 0);
}

// The custom texts are split at CRLF into CustomButton1 and CustomButton2, which appear left of
// Yes and No. A handler that sets the dialog's tag keeps the dialog open after a click and after
// Esc, and the check box's state is written back into verify.
TEST_F(PlatformQtTest, TaskDialogNumbersExtraButtonsAndStaysOpenWhileItsTagIsSet) {
    std::vector<int> clicks;
    // Records each ID: here 101 for the second custom button and the modal result for a standard
    // button.
    auto onClick = [&](QObject* Sender, int ButtonID) {
        clicks.push_back(ButtonID);
        // Extra buttons act without closing the dialog.
        SetTaskDialogTag(Sender, ButtonID >= 100 ? 1 : 0);
    };
    bool inspected = false;
    WhenShown([&](QDialog* Dialog) {
        inspected = true;
        EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Connection"));
        EXPECT_EQ(ButtonNamesOnScreen(Dialog), (QStringList{"CustomButton1", "CustomButton2", "Yes", "No"}));
        EXPECT_EQ(Button(Dialog, "CustomButton2")->text(), QStringLiteral("Second"));
        // mrNo as the default makes No the default and focused button.
        EXPECT_EQ(DefaultButtonName(Dialog), QStringLiteral("No"));
        EXPECT_EQ(Dialog->focusWidget(), Dialog->findChild<QPushButton*>(QStringLiteral("No")));
        auto* check = Dialog->findChild<QCheckBox*>();
        ASSERT_TRUE(check && check->isVisible());
        EXPECT_EQ(check->text(), QStringLiteral("Do not ask again"));

        Button(Dialog, "CustomButton2")->click();
        // Still open, because the handler set the tag to 1.
        EXPECT_TRUE(Dialog->isVisible());
        Dialog->reject();
        EXPECT_TRUE(Dialog->isVisible()) << "Esc does not close it while the tag is set";
        check->setChecked(true);
        // For Yes the handler sets the tag to 0, so the dialog closes and returns mrYes.
        Button(Dialog, "Yes")->click();
    });
    bool verify = false;
    EXPECT_EQ(
        Platform.ExecuteTaskDialog(QStringLiteral("Connect now?"), QStringLiteral("Connection"),
                                   QStringLiteral("First\r\nSecond\r\n"), QStringLiteral("Do not ask again"),
                                   verify, {cbYes, cbNo}, mrNo, tiQuestion, onClick),
        mrYes);
    EXPECT_TRUE(inspected);
    // Esc did not reach the handler; only the two clicks were logged.
    EXPECT_EQ(clicks, (std::vector<int>{101, mrYes}));
    EXPECT_TRUE(verify);

    // No check box, no handler: Esc cancels and the check box reports false.
    WhenShown([&](QDialog* Dialog) {
        // Without a verification text the check box exists but stays hidden.
        EXPECT_FALSE(Dialog->findChild<QCheckBox*>()->isVisible());
        EXPECT_EQ(Button(Dialog, "OK")->text(), QStringLiteral("OK"));
        Dialog->reject();
    });
    // Preset to true, so false afterwards shows that the hidden box's state is written back.
    verify = true;
    EXPECT_EQ(Platform.ExecuteTaskDialog(QStringLiteral("Done."), QStringLiteral("Info"), QString(),
                                         QString(), verify, {cbOK}, mrOk, tiInformation, nullptr),
              mrCancel);
    // Esc with no handler cancels the dialog.
    EXPECT_FALSE(verify);
}

// WarningBeep matches PlayBeep(7), and confirmation shares its tone with custom. Warning, error,
// information and confirmation each differ from one another and from the simple tone, five tones
// in all.
TEST_F(PlatformQtTest, SoundsByDialogType) {
    auto tone = [&](const std::function<void()>& Play) {
        Platform.Tones.clear();
        Play();
        EXPECT_EQ(Platform.Tones.size(), 1u);
        // With no tone recorded, a zero pair is returned instead of calling back() on an empty
        // vector; the size check has already failed by then.
        return Platform.Tones.empty() ? std::pair<int, int>() : Platform.Tones.back();
    };
    const auto simple = tone([&] { Platform.WarningBeep(QStringLiteral("ActConnect"), false); });
    EXPECT_EQ(tone([&] { Platform.PlayBeep(7); }), simple);
    EXPECT_EQ(tone([&] { Platform.PlayBeep(mtConfirmation); }), tone([&] { Platform.PlayBeep(mtCustom); }));
    std::set<std::pair<int, int>> distinct{simple};
    for (int type : {mtWarning, mtError, mtInformation, mtConfirmation}) {
        distinct.insert(tone([&] { Platform.PlayBeep(type); }));
    }
    EXPECT_EQ(distinct.size(), 5u);
}

// The machine of the tests: two FTDI cables, an Arduino, a plain UART and two rfcomm ports.
std::vector<TSerialPortRecord> Machine() {
    // Each record gets its /dev path from the name, an empty fourth field and an optional vendor
    // ID.
    auto port = [](const char* Name, const char* Description, std::optional<std::uint16_t> Vendor) {
        return TSerialPortRecord{QString::fromLatin1(Name),
                                 QStringLiteral("/dev/") + QString::fromLatin1(Name),
                                 QString::fromLatin1(Description), QString(), Vendor};
    };
    // Given out of order, so the checks see the listing's own sorting.
    return {port("rfcomm1", "", {}),
            port("ttyUSB10", "FT232R USB UART", FtdiVendorId),
            port("ttyS0", "", {}),
            port("ttyACM0", "Arduino Uno", 0x2341),
            port("ttyUSB2", "FT232R USB UART", FtdiVendorId),
            port("rfcomm0", "Bluetooth serial", {})};
}

// One line a menu entry: "-" a separator, "=" a double separator's first line, "(text)" a disabled
// entry, "[text]" a sub-menu followed by its entries indented, "text *" a checked entry.
QStringList Describe(QMenu* Menu, const QString& Indent = QString()) {
    QStringList lines;
    for (QAction* action : Menu->actions()) {
        if (action->isSeparator()) {
            // A separator whose data is 6969 is written as "=", and any other separator as "-".
            lines << Indent + (action->data().toInt() == 6969 ? QStringLiteral("=") : QStringLiteral("-"));
        } else if (action->menu()) {
            lines << Indent + QLatin1Char('[') + action->text() + QLatin1Char(']');
            // Sub-menu entries follow, indented by two more spaces.
            lines << Describe(action->menu(), Indent + QStringLiteral("  "));
        } else if (!action->isEnabled()) {
            lines << Indent + QLatin1Char('(') + action->text() + QLatin1Char(')');
        } else {
            lines << Indent + action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
        }
    }
    return lines;
}

// One listed port as the comparisons need it: transport name, path and display name.
struct TPortRow {
    QString Communicator;
    QString Path;
    QString Display;
};

// Takes each port's transport name, path and display name, in list order.
std::vector<TPortRow> Rows(const TCommunicationPortList& Ports) {
    std::vector<TPortRow> rows;
    for (const auto& port : Ports) {
        rows.push_back({port->Communicator()->objectName(), port->PortName(), port->DisplayName()});
    }
    return rows;
}

// The equality operator and PrintTo let gtest compare rows and print failing ones readably.
bool operator==(const TPortRow& A, const TPortRow& B) {
    return A.Communicator == B.Communicator && A.Path == B.Path && A.Display == B.Display;
}
void PrintTo(const TPortRow& Row, std::ostream* Out) {
    *Out << Row.Communicator.toStdString() << " " << Row.Path.toStdString() << " '"
         << Row.Display.toStdString() << "'";
}

TEST_F(PlatformQtTest, PortsAreListedByTransportAndShownInTheMenu) {
    Platform.SetSerialPortSource(Machine);
    // false gives the three serial transports checked below; true gives a single member.
    TCommunicatorOrvex* composite = Platform.PrepareCommunicator(false);
    QStringList names;
    for (TCommunicator* member : composite->GetCommunicatorList()) {
        EXPECT_NE(dynamic_cast<TCommunicatorSerial*>(member), nullptr);
        names << member->objectName();
    }
    // The serial COM transport comes first, then the Bluetooth transport, then the
    // unknown-Bluetooth transport.
    EXPECT_EQ(names,
              (QStringList{"CommunicatorSerialCom", "CommunicatorSerialBT", "CommunicatorSerialBTUnknown"}));
    EXPECT_EQ(Platform.PrepareCommunicator(true)->GetCommunicatorList().size(), 1u);

    // Without anyone to tell the Bluetooth ports apart, both Bluetooth groups offer all of them.
    TCommunicationPortList ports;
    Platform.ListCommunicationPorts(composite, ports);
    const QString com = QStringLiteral("CommunicatorSerialCom");
    const QString bt = QStringLiteral("CommunicatorSerialBT");
    const QString unknown = QStringLiteral("CommunicatorSerialBTUnknown");
    // COM ports are sorted by number within a name, so ttyUSB2 comes before ttyUSB10, followed by
    // ttyACM0 and ttyS0; rfcomm ports come in number order. A display is the name, plus " - " and
    // the description when there is one.
    EXPECT_EQ(Rows(ports), (std::vector<TPortRow>{
                               {com, "/dev/ttyUSB2", "ttyUSB2 - FT232R USB UART"},
                               {com, "/dev/ttyUSB10", "ttyUSB10 - FT232R USB UART"},
                               {com, "/dev/ttyACM0", "ttyACM0 - Arduino Uno"},
                               {com, "/dev/ttyS0", "ttyS0"},
                               {bt, "/dev/rfcomm0", "rfcomm0 - Bluetooth serial"},
                               {bt, "/dev/rfcomm1", "rfcomm1"},
                               {unknown, "/dev/rfcomm0", "rfcomm0 - Bluetooth serial"},
                               {unknown, "/dev/rfcomm1", "rfcomm1"},
                           }));

    // The classifier marks rfcomm1 as known and gives it a friendly name, which then replaces its
    // description in the display.
    Platform.SetBluetoothPortClassifier([](std::vector<TBluetoothPortInfo>& Bluetooth) {
        for (TBluetoothPortInfo& port : Bluetooth) {
            if (port.Path == QLatin1String("/dev/rfcomm1")) {
                port.Known = true;
                port.FriendlyName = QStringLiteral("Bluetooth: Wenor 'BlueGiga iWrap' (00:07:80:11:22:33)");
            }
        }
        return true;
    });
    ports.clear();
    Platform.ListCommunicationPorts(composite, ports);
    // Each Bluetooth port now goes to one group: 4 COM ports, the known rfcomm1 under the
    // Bluetooth transport and rfcomm0 under the unknown one, 6 in all.
    ASSERT_EQ(ports.size(), 6u);
    EXPECT_EQ(Rows(ports)[4], (TPortRow{bt, "/dev/rfcomm1",
                                        "rfcomm1 - Bluetooth: Wenor 'BlueGiga iWrap' (00:07:80:11:22:33)"}));
    EXPECT_EQ(Rows(ports)[5], (TPortRow{unknown, "/dev/rfcomm0", "rfcomm0 - Bluetooth serial"}));

    EXPECT_TRUE(Platform.ComPortNameExists(composite, QStringLiteral("/dev/ttyACM0")));
    EXPECT_FALSE(Platform.ComPortNameExists(composite, QStringLiteral("/dev/ttyUSB7")));
    // A bare number is not taken as a port name.
    EXPECT_FALSE(Platform.ComPortNameExists(composite, QStringLiteral("3")));

    // The port finder's actions: one per port, the current port checked.
    TCommunicationActionList actions;
    QObject* picked = nullptr;
    for (const auto& port : ports) {
        auto action = std::make_unique<TComDeviceAction>(port->MakeCopy());
        action->Caption = port->DisplayName();
        action->Checked = port->PortName() == QLatin1String("/dev/ttyUSB10");
        // The sender passed to OnExecute is the action itself, so picked can be compared with it.
        action->OnExecute = [&picked](QObject* Sender) { picked = Sender; };
        actions.push_back(std::move(action));
    }
    QMenu menu;
    // The menu starts with "=" and "-", puts a disabled heading above each group, marks the
    // checked port with " *", and moves unknown Bluetooth ports into a sub-menu at the end.
    Platform.UpdatePortsViewComponent(&menu, ports, actions);
    EXPECT_EQ(Describe(&menu), (QStringList{
                                   "=",
                                   "-",
                                   "(   *** COM ports ***)",
                                   "ttyUSB2 - FT232R USB UART",
                                   "ttyUSB10 - FT232R USB UART *",
                                   "ttyACM0 - Arduino Uno",
                                   "ttyS0",
                                   "-",
                                   "(   *** Bluetooth COM ports ***)",
                                   "rfcomm1 - Bluetooth: Wenor 'BlueGiga iWrap' (00:07:80:11:22:33)",
                                   "[Unknown Bluetooth ports]",
                                   "  rfcomm0 - Bluetooth serial",
                               }));
    // The sub-menu's only item is rfcomm0, the sixth listed port, so its action is actions[5].
    QMenu* sub = menu.actions().last()->menu();
    ASSERT_NE(sub, nullptr);
    sub->actions().first()->trigger();
    EXPECT_EQ(picked, actions[5].get());

    // An item whose action is gone does nothing; rebuilding drops the old items and sub-menu.
    QAction* stale = menu.actions().at(3);
    actions.clear();
    picked = nullptr;
    // The menu item does not keep its action alive; with actions cleared, the trigger calls
    // nothing.
    stale->trigger();
    EXPECT_EQ(picked, nullptr);
    // An empty list leaves a separator and a plain "No COM ports found" entry, and the old
    // sub-menu is deleted.
    Platform.UpdatePortsViewComponent(&menu, {}, {});
    EXPECT_EQ(Describe(&menu), (QStringList{"-", "No COM ports found"}));
    EXPECT_TRUE(menu.findChildren<QMenu*>().isEmpty());
}

// The Bluetooth transport, where it is a member, lists the paired devices under its own heading.
TEST_F(PlatformQtTest, TheBluetoothTransportsPortsHaveTheirOwnGroup) {
    TFakeBluetooth bluetooth;
    bluetooth.Paired = {{QStringLiteral("Gas ECU BT"), QStringLiteral("00:07:80:12:34:56")}};
    // No serial ports, so the only listed port comes from the Bluetooth transport.
    Platform.SetSerialPortSource([] { return std::vector<TSerialPortRecord>{}; });
    // One serial member, plus the Bluetooth transport added by hand under
    // CommunicatorBluetoothName.
    TCommunicatorOrvex* composite = Platform.PrepareCommunicator(true);
    auto* transport = new TCommunicatorBluetooth(composite);
    transport->setObjectName(CommunicatorBluetoothName);
    composite->AddCommunicator(transport);
    TCommunicationPortList ports;
    Platform.ListCommunicationPorts(composite, ports);
    ASSERT_EQ(ports.size(), 1u);
    // The display is the alias followed by the bracketed address, and the address alone is
    // accepted as the port's name.
    EXPECT_EQ(ports[0]->DisplayName(), QStringLiteral("Gas ECU BT (00:07:80:12:34:56)"));
    EXPECT_TRUE(Platform.ComPortNameExists(composite, QStringLiteral("00:07:80:12:34:56")));
    TCommunicationActionList actions;
    actions.push_back(std::make_unique<TComDeviceAction>(ports[0]->MakeCopy()));
    actions[0]->Caption = ports[0]->DisplayName();
    actions[0]->OnExecute = [](QObject*) {};
    QMenu menu;
    Platform.UpdatePortsViewComponent(&menu, ports, actions);
    EXPECT_EQ(Describe(&menu),
              (QStringList{"=", "-", "(   *** [Wenor] .Bluetooth ***)", "Gas ECU BT (00:07:80:12:34:56)"}));
}

// Builds a fake sysfs tree with latency_timer values 16, 1 and 4 for ttyUSB0, ttyUSB1 and ttyUSB2,
// a read-only 16 for ttyUSB4, and a ttyACM0 folder without the file. Read-only notices are
// collected as "device|value|rule".
class SpeedUpTest : public PlatformQtTest {
protected:
    void SetUp() override {
        PlatformQtTest::SetUp();
        ASSERT_TRUE(Sysfs.isValid());
        Platform.LatencyTimer().SetRoot(Sysfs.path());
        Attribute("ttyUSB0", "16\n");
        Attribute("ttyUSB1", "1\n");
        Attribute("ttyUSB2", "4\n");
        Attribute("ttyUSB4", "16\n");
        // Mode 0444 makes writing ttyUSB4's timer fail.
        ASSERT_EQ(::chmod(QFile::encodeName(File("ttyUSB4")).constData(), 0444), 0);
        ASSERT_TRUE(QDir(Sysfs.path()).mkpath(QStringLiteral("ttyACM0")));  // another maker's driver
        Platform.FOnLatencyTimerReadOnly = [this](const QString& Device, int Value, const QString& Rule) {
            Notices << Device + QLatin1Char('|') + QString::number(Value) + QLatin1Char('|') + Rule;
        };
    }
    // The path is <root>/<tty>/latency_timer.
    QString File(const char* Tty) const {
        return Sysfs.path() + QLatin1Char('/') + QString::fromLatin1(Tty) + QStringLiteral("/latency_timer");
    }
    void Attribute(const char* Tty, const QByteArray& Text) {
        ASSERT_TRUE(QDir(Sysfs.path()).mkpath(QString::fromLatin1(Tty)));
        QFile file(File(Tty));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    }
    // A missing or unreadable file gives an empty array.
    QByteArray Content(const char* Tty) const {
        QFile file(File(Tty));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir Sysfs;
    QStringList Notices;
};

// As the rows show, 16 offers speed-up only, 1 offers reset only, and 4 offers both. A /dev path
// is accepted like a bare name. A device without the file, or without a folder at all, reads -1
// and offers neither.
TEST_F(SpeedUpTest, LatencyTimerDecidesWhatIsOffered) {
    struct TRow {
        const char* Device;
        int Speed;
        bool CanSpeedUp;
        bool CanReset;
    };
    const TRow rows[] = {
        {"ttyUSB0", 16, true, false},  {"ttyUSB1", 1, false, true},   {"/dev/ttyUSB2", 4, true, true},
        {"ttyACM0", -1, false, false}, {"ttyUSB9", -1, false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Device);
        const QString device = QString::fromLatin1(row.Device);
        EXPECT_EQ(Platform.GetCommunicationSpeed(device), row.Speed);
        EXPECT_EQ(Platform.CanSpeedUpCommunicationPort(device), row.CanSpeedUp);
        EXPECT_EQ(Platform.CanResetDefaultCommunicationDeviceSpeed(device), row.CanReset);
    }
}

TEST_F(SpeedUpTest, SpeedUpWritesOrTellsTheUdevRule) {
    // Speeding up writes 1, and resetting writes "16\n" back.
    EXPECT_TRUE(Platform.SpeedUpCommunicationPort(QStringLiteral("ttyUSB0")));
    EXPECT_EQ(Platform.GetCommunicationSpeed(QStringLiteral("ttyUSB0")), 1);
    EXPECT_TRUE(Platform.ResetDefaultCommunicationSpeed(QStringLiteral("ttyUSB0")));
    EXPECT_EQ(Content("ttyUSB0"), QByteArray("16\n"));

    // A port without a latency timer gives false and no notice.
    EXPECT_FALSE(Platform.SpeedUpCommunicationPort(QStringLiteral("ttyACM0")));
    EXPECT_TRUE(Notices.isEmpty()) << "nothing to tell for a port without latency timer";

    // A read-only file gives false and keeps its 16. The notice carries the device, the wanted
    // value 1 and a udev rule that would set it.
    EXPECT_FALSE(Platform.SpeedUpCommunicationPort(QStringLiteral("ttyUSB4")));
    EXPECT_EQ(Content("ttyUSB4"), QByteArray("16\n"));
    EXPECT_EQ(
        Notices,
        QStringList{QStringLiteral(
            R"(ttyUSB4|1|ACTION=="add", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1")")});
}

// The desktop's screen saver as the tests' private bus offers it.
class TFakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    // Records "application|reason". Cookies start at 41, because LastCookie starts at 40 and is
    // incremented first.
    uint Inhibit(const QString& ApplicationName, const QString& Reason) {
        Inhibits << ApplicationName + QLatin1Char('|') + Reason;
        return ++LastCookie;
    }
    // Only records the cookie.
    void UnInhibit(uint Cookie) { UnInhibits << Cookie; }

public:
    QStringList Inhibits;
    QList<uint> UnInhibits;
    uint LastCookie = 40;
};

// A private session bus; the fake screen saver is registered on it only by tests that call Offer.
class ScreenLockTest : public PlatformQtTest {
protected:
    void SetUp() override {
        PlatformQtTest::SetUp();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
        }
        ASSERT_TRUE(Dir.isValid());
        Address = QStringLiteral("unix:path=") + Dir.filePath(QStringLiteral("bus"));
        QFile config(Dir.filePath(QStringLiteral("bus.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            "<busconfig><type>session</type><listen>" + Address.toUtf8() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        Daemon.setStandardErrorFile(QProcess::nullDevice());
        // The daemon prints its address once it listens; the socket file alone may come a moment
        // earlier, and a connection then is refused.
        Daemon.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                              QStringLiteral("--config-file=") + config.fileName()});
        ASSERT_TRUE(Daemon.waitForStarted(5000));
        ASSERT_TRUE(WaitFor([&] { return Daemon.canReadLine(); }, 5s));
        // One attempt is enough, because the daemon has already printed its address.
        Service = QDBusConnection::connectToBus(Address, QStringLiteral("fake-screensaver"));
        ASSERT_TRUE(Service.isConnected());
    }
    void TearDown() override {
        // The platform is pointed away from the bus before the connection and the daemon go away.
        Platform.SetScreenSaverBusAddress(QString());
        Service = QDBusConnection(QString());  // the last reference goes with the disconnect
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
        if (Daemon.state() != QProcess::NotRunning) {
            Daemon.kill();
            Daemon.waitForFinished(5000);
        }
        PlatformQtTest::TearDown();
    }
    void Offer() {
        ASSERT_TRUE(Service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &Fake,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(Service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    QTemporaryDir Dir;
    QString Address;
    QProcess Daemon;
    QDBusConnection Service{QString()};
    TFakeScreenSaver Fake;
};

// Two Prevent calls make a single Inhibit with cookie 41, and Allow releases it.
TEST_F(ScreenLockTest, OneInhibitionWhilePollingAndNoneWhenThePreferenceIsOff) {
    Offer();
    QCoreApplication::setApplicationName(QStringLiteral("orvex"));
    Platform.SetScreenSaverBusAddress(Address);
    Platform.PreventScreenLocking();
    Platform.PreventScreenLocking();
    ASSERT_TRUE(WaitFor([&] { return Platform.ScreenLockPrevented(); }, 5s));
    EXPECT_EQ(Fake.Inhibits, QStringList{QStringLiteral("orvex|Communication with the gas controller")});
    Platform.AllowScreenLocking();
    // Allow clears the state at once, while the UnInhibit call arrives later.
    EXPECT_FALSE(Platform.ScreenLockPrevented());
    ASSERT_TRUE(WaitFor([&] { return !Fake.UnInhibits.isEmpty(); }, 5s));
    EXPECT_EQ(Fake.UnInhibits, QList<uint>{41});

    // Released before the desktop answered: the inhibition ends as soon as its cookie comes.
    Platform.PreventScreenLocking();
    Platform.AllowScreenLocking();
    ASSERT_TRUE(WaitFor([&] { return Fake.UnInhibits.size() == 2; }, 5s));
    // The late cookie, 42, is released as soon as it arrives.
    EXPECT_EQ(Fake.UnInhibits.last(), 42u);
    EXPECT_FALSE(Platform.ScreenLockPrevented());

    // While the preference is off, Prevent asks the desktop for nothing. Once it is on, the third
    // Inhibit follows, and Allow still releases it after the preference is off again.
    bool preference = false;
    Platform.SetPreventScreenLockPreference([&] { return preference; });
    Platform.PreventScreenLocking();
    preference = true;
    Platform.PreventScreenLocking();
    ASSERT_TRUE(WaitFor([&] { return Platform.ScreenLockPrevented(); }, 5s));
    Platform.SetPreventScreenLockPreference([] { return false; });
    Platform.AllowScreenLocking();
    ASSERT_TRUE(WaitFor([&] { return Fake.UnInhibits.size() == 3; }, 5s));
    EXPECT_EQ(Fake.Inhibits.size(), 3) << "the refused call asked the desktop for nothing";
}

// Nobody owns the screen-saver name on the first address, and nothing listens at the second;
// neither call throws, and nothing stays prevented.
TEST_F(ScreenLockTest, NothingHappensWithoutTheService) {
    Platform.SetScreenSaverBusAddress(Address);
    Platform.PreventScreenLocking();
    Platform.SetScreenSaverBusAddress(QStringLiteral("unix:path=") + Dir.filePath(QStringLiteral("none")));
    Platform.PreventScreenLocking();
    Platform.AllowScreenLocking();
    EXPECT_FALSE(Platform.ScreenLockPrevented());
}

// Each fake query first appends an x to the count file, so runs() counts how often it was started.
// The number after the script is how many heading lines come before the serial, as diskdrive's
// "SERIAL" line shows.
TEST_F(PlatformQtTest, HardwareQueriesTimeOutAndRepeatOnce) {
    QTemporaryDir dir;
    const QString count = dir.filePath(QStringLiteral("count"));
    auto runs = [&] {
        QFile file(count);
        // A missing file counts as zero runs.
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('x') : 0;
    };
    auto sh = [&](const QString& Script, int Headings) {
        return THardwareQuery{QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("echo x >> '%1'; ").arg(count) + Script},
                              Headings};
    };
    Platform.SetHardwareQueries([&](const QString& DeviceClass) {
        if (DeviceClass == QLatin1String("diskdrive")) {
            // The value is padded, and the serial comes back trimmed.
            return sh(QStringLiteral("echo SERIAL; echo '  S3Z9NB0K  '"), 1);
        }
        if (DeviceClass == QLatin1String("heading")) {
            return sh(QStringLiteral("echo SERIAL"), 1);
        }
        if (DeviceClass == QLatin1String("hang")) {
            // exec replaces the shell with sleep, so the process that times out is sleep itself.
            return sh(QStringLiteral("exec sleep 30"), 0);
        }
        if (DeviceClass == QLatin1String("baseboard")) {
            return sh(QStringLiteral("echo BSN-0042"), 0);
        }
        return HardwareQueryFor(DeviceClass);
    });
    // Each run gets 300 ms.
    Platform.SetHardwareQueryTimeout(300);
    // The text returned when no serial is found.
    const QString unavailable = QStringLiteral("$$ UNAVAILABLE $$");

    EXPECT_EQ(Platform.GetHardDiscSerialNumber(), QStringLiteral("S3Z9NB0K"));
    // Removed before each case, so runs() counts only that case's runs.
    QFile::remove(count);
    EXPECT_EQ(Platform.GetHardwareSerialNumber(QString(), QStringLiteral("heading"), true), unavailable);
    EXPECT_EQ(runs(), 1) << "an answer without a serial is not asked again";
    QFile::remove(count);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Platform.GetHardwareSerialNumber(QString(), QStringLiteral("hang"), true), unavailable);
    // Two runs of 300 ms each, far below the 30 s sleep.
    EXPECT_EQ(runs(), 2) << "a query that does not end in time is asked once more";
    // Bounds the whole call, retry included.
    EXPECT_LT(clock.elapsed(), 10000);
    // The CPU class is not faked and goes to HardwareQueryFor.
    EXPECT_EQ(Platform.GetCpuSerialNumber(), unavailable);

    QFile::remove(count);
    EXPECT_EQ(Platform.GetMotherboardSerialNumber(), QStringLiteral("BSN-0042"));
    EXPECT_EQ(Platform.GetMotherboardSerialNumber(), QStringLiteral("BSN-0042"));
    // The second call does not run the query again.
    EXPECT_EQ(runs(), 1) << "the motherboard's serial is asked once";
}

// The command is started as a program path, not through a shell. The script runs in the folder
// given; appending "; touch x" turns the whole string into a path that does not exist; an empty
// command fails.
TEST_F(PlatformQtTest, ProgramsStartWithoutAShell) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("ends"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script creates "ran" in its working folder, which shows where it was run.
    file.write("#!/bin/sh\ntouch \"$PWD/ran\"\n");
    file.close();
    // Owner read and execute are enough to start the file directly.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(Platform.ExecuteSysCommand(script, dir.path(), 1, 5000, true));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ran")))) << "ran in the folder given";
    EXPECT_FALSE(Platform.ExecuteSysCommand(script + QStringLiteral("; touch x"), dir.path(), 1, 5000, true));
    EXPECT_FALSE(Platform.ExecuteSysCommand(QString(), dir.path(), 1, 5000, false));
}

// The code comes from the first listed machine-id file that exists, so the missing one is skipped.
TEST_F(PlatformQtTest, ComputerCodeComesFromTheMachineId) {
    QTemporaryDir dir;
    QFile id(dir.filePath(QStringLiteral("machine-id")));
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write("0123456789abcdef0123456789abcdef\n");
    id.close();
    Platform.SetMachineIdFiles({dir.filePath(QStringLiteral("missing")), id.fileName()});
    EXPECT_EQ(Platform.GetSystemVolumeSerialNumberStr(), QStringLiteral("9B60-8CE3"));

    // The machine's own id gives one code to every platform object.
    TPlatformQt first;
    TPlatformQt second;
    EXPECT_EQ(first.GetSystemVolumeSerialNumber(), second.GetSystemVolumeSerialNumber());
    // The volume label for "C" is empty here.
    EXPECT_EQ(Platform.GetVolumeLabel(QStringLiteral("C")), QString());
    EXPECT_FALSE(Platform.GetLoggedUsername().isEmpty());
    // After the fixture's set-up, QTableWidget is among the translator's ignored classes.
    EXPECT_TRUE(Common.GnuGetText().IgnoredClasses().contains(QStringLiteral("QTableWidget")));
}

}  // namespace

#include "PlatformQtTest.moc"
