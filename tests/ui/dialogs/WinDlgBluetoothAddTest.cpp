// labels: ui
// The Bluetooth dialog over a fake Bluetooth layer: with the radio off every button only warns and
// nothing reaches the layer; a discovery whose end comes from another thread fills the list on the
// main thread; Esc during a discovery or an unpairing only beeps; pairing and forgetting ask the
// layer; the delete button follows the paired-list selection; the connect choice exists only where
// the Bluetooth transport is a member of the switching communicator; shrunk by the hidden delete
// panel, the dialog still holds its panels.

#include "CommunicatorBluetooth.h"
#include "FakeBluetooth.h"
#include "FakePlatform.h"
#include "FakeTransport.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.OrvexManager.h"
#include "Lib.PortFinder.h"
#include "Win.DlgBluetoothAdd.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinDlgBluetoothAddTest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the key clicks' input device outlives every application object.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const TBluetoothDevice KModule{QStringLiteral("Gas ECU BT"), QStringLiteral("00:07:80:12:34:56")};
const TBluetoothDevice KPhone{QStringLiteral("Phone"), QStringLiteral("AA:BB:CC:DD:EE:FF")};

struct BluetoothDialog : ::testing::Test {
    BluetoothDialog() {
        App();
        TCommonUi::InstallShellServices(Common);
        Fake.Paired = {KPhone};
        Composite.AddCommunicator(&Serial);
        Manager.SetCommunicator(&Composite, false);
        Bluetooth.setObjectName(CommunicatorBluetoothName);
        Bluetooth.SetConnectSettleMs(0);
    }
    ~BluetoothDialog() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The texts of the message boxes shown so far, then forgotten.
    QStringList Messages() {
        QStringList texts;
        for (const auto& box : Platform.MessageBoxes) {
            texts << box.Msg;
        }
        Platform.MessageBoxes.clear();
        return texts;
    }
    // A discovery started by the button and ended by the layer from another thread.
    void Discover(TDlgBluetoothAdd& Dialog, const TBluetoothDeviceList& Found) {
        Dialog.ButtonFindDevices->click();
        ASSERT_TRUE(Fake.DiscoveryEnd);
        std::thread layer([&] { Fake.DiscoveryEnd(Found); });
        layer.join();
        QCoreApplication::processEvents();
    }

    TFakePlatform Platform;
    TCommon Common;
    TFakeBluetooth Fake;
    TFakeTransport Serial{QStringLiteral("CommunicatorSerialCom")};
    TCommunicatorBluetooth Bluetooth;  // a member only where a test adds it
    TCommunicatorOrvex Composite;
    TOrvexManager Manager;
};

TEST_F(BluetoothDialog, WithTheRadioOffEveryButtonWarnsAndNothingReachesTheLayer) {
    Fake.PoweredOn = false;
    TDlgBluetoothAdd dialog(&Manager);
    dialog.show();
    EXPECT_TRUE(dialog.LblBluetoothDisabled->isVisible());
    Fake.Calls.clear();
    for (QPushButton* button :
         {dialog.ButtonFindDevices, dialog.ButtonAddDevices, dialog.ButtonDeleteDevice}) {
        button->setEnabled(true);
        button->click();
    }
    EXPECT_EQ(Messages(), QStringList(3, QStringLiteral(".You must enable Bluetooth first")));
    for (const QString& call : Fake.Calls) {
        EXPECT_TRUE(call == QStringLiteral("ManagerConnected") || call == QStringLiteral("AdapterPresent") ||
                    call == QStringLiteral("AdapterPoweredOn"))
            << call.toStdString();
    }
    // The label follows the radio within a second.
    Fake.PoweredOn = true;
    QTest::qWait(1100);
    EXPECT_FALSE(dialog.LblBluetoothDisabled->isVisible());
}

// Shrunk by the hidden delete panel, the dialog (24 + 150 + 48 px of its 420 px width) is filled
// by its panel, and the connect panel lies inside that.
TEST_F(BluetoothDialog, ShrunkByTheDeletePanelItStillHoldsItsPanels) {
    TDlgBluetoothAdd dialog(&Manager);
    EXPECT_EQ(dialog.size(), QSize(420, 222));
    EXPECT_EQ(dialog.PanelDialog->geometry(), QRect(0, 0, 420, 222));
    EXPECT_TRUE(dialog.PanelDialog->rect().contains(dialog.PanelDeviceAdress->geometry()))
        << dialog.PanelDeviceAdress->y() << "+" << dialog.PanelDeviceAdress->height();
}

TEST_F(BluetoothDialog, ADiscoveryEndsOnTheMainThreadAndEscOnlyBeepsMeanwhile) {
    TDlgBluetoothAdd dialog(&Manager);
    dialog.show();
    dialog.ButtonFindDevices->click();
    EXPECT_EQ(Fake.DiscoveryTimeoutMs, 10000);
    EXPECT_EQ(dialog.ButtonFindDevices->text(), QStringLiteral("Searching..."));
    EXPECT_FALSE(dialog.ButtonFindDevices->isEnabled());
    EXPECT_TRUE(dialog.AdvProgressSearch->isVisible());
    EXPECT_EQ(dialog.AdvProgressSearch->maximum(), 8334);

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Platform.WarningBeeps.size(), 1u);

    std::thread layer([&] { Fake.DiscoveryEnd({KModule, KPhone}); });
    layer.join();
    EXPECT_EQ(dialog.ComboBoxDevices->count(), 0) << "no control is touched from the layer's thread";
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.ComboBoxDevices->count(), 2);
    EXPECT_EQ(dialog.ComboBoxDevices->itemText(0), QStringLiteral("Gas ECU BT [00:07:80:12:34:56]"));
    EXPECT_EQ(dialog.ComboBoxDevices->currentIndex(), 0);
    EXPECT_TRUE(dialog.ComboBoxDevices->isVisible());
    EXPECT_TRUE(dialog.ButtonAddDevices->isVisible());
    EXPECT_FALSE(dialog.AdvProgressSearch->isVisible());
    EXPECT_EQ(dialog.ButtonFindDevices->text(), QStringLiteral("Find devices"));
    EXPECT_TRUE(dialog.ButtonFindDevices->isEnabled());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Select device to add from list below")});

    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Platform.WarningBeeps.size(), 1u);
}

TEST_F(BluetoothDialog, ADiscoveryThatFindsNothingSaysSoAndKeepsTheListHidden) {
    TDlgBluetoothAdd dialog(&Manager);
    dialog.show();
    Discover(dialog, {});
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("No devices found")});
    EXPECT_FALSE(dialog.ComboBoxDevices->isVisible());
    EXPECT_FALSE(dialog.ButtonAddDevices->isVisible());
    // The dialog that ended with the discovery's dialog gone reports nothing.
    auto* gone = new TDlgBluetoothAdd(&Manager);
    gone->ButtonFindDevices->click();
    const auto end = Fake.DiscoveryEnd;
    delete gone;
    end({KModule});
    QCoreApplication::processEvents();
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(BluetoothDialog, AddingAsksTheSystemToPairTheChosenDeviceAndCloses) {
    TDlgBluetoothAdd dialog(&Manager);
    dialog.show();
    Discover(dialog, {KPhone, KModule});
    Messages();
    dialog.ComboBoxDevices->setCurrentIndex(1);
    dialog.ButtonAddDevices->click();
    EXPECT_TRUE(Fake.Calls.contains(QStringLiteral("Pair 00:07:80:12:34:56")));
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Add the device to Windows\r\n\r\n(Press the window, which will "
                                         "appear in the lower right corner of the screen. )")});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The delete button follows the paired-list selection; forgetting a device asks the layer and
// holds the buttons for the unpairing's wait, during which Esc only beeps.
TEST_F(BluetoothDialog, ForgettingADeviceFollowsTheSelectionAndHoldsTheButtons) {
    Fake.Paired = {KPhone, KModule};
    TDlgBluetoothAdd dialog(&Manager);
    dialog.show();
    ASSERT_EQ(dialog.ComboBoxShowDevices->count(), 2);
    EXPECT_EQ(dialog.ComboBoxShowDevices->itemText(1), QStringLiteral("Gas ECU BT"));
    EXPECT_FALSE(dialog.ButtonDeleteDevice->isEnabled());
    dialog.ComboBoxShowDevices->setCurrentIndex(1);
    EXPECT_TRUE(dialog.ButtonDeleteDevice->isEnabled());
    EXPECT_TRUE(dialog.ButtonAddDevices->isEnabled());
    dialog.ButtonDeleteDevice->click();
    EXPECT_TRUE(Fake.Calls.contains(QStringLiteral("Unpair 00:07:80:12:34:56")));
    EXPECT_FALSE(dialog.ButtonFindDevices->isEnabled());
    EXPECT_FALSE(dialog.ButtonDeleteDevice->isEnabled());
    EXPECT_TRUE(dialog.TimerDelete->isActive());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Platform.WarningBeeps.size(), 1u);
    Fake.Paired = {KPhone};
    for (int i = 0; i < 100; ++i) {
        dialog.TimerDeleteTimer();
    }
    EXPECT_FALSE(dialog.TimerDelete->isActive());
    EXPECT_TRUE(dialog.ButtonFindDevices->isEnabled());
    EXPECT_EQ(dialog.ComboBoxShowDevices->count(), 1);
    EXPECT_FALSE(dialog.ButtonDeleteDevice->isEnabled()) << "nothing is selected after the refresh";

    // No paired device: one line says so, and it cannot be deleted.
    Fake.Paired.clear();
    dialog.FillPairedList();
    EXPECT_EQ(dialog.ComboBoxShowDevices->itemText(0), QStringLiteral("The devices was not found"));
    dialog.ComboBoxShowDevices->setCurrentIndex(0);
    EXPECT_FALSE(dialog.ButtonDeleteDevice->isEnabled());
}

TEST_F(BluetoothDialog, TheConnectChoiceNeedsTheTransportAmongTheMembers) {
    TDlgBluetoothAdd dialog(&Manager);
    dialog.show();
    Discover(dialog, {KModule});
    dialog.ButtonAddDevices->click();
    Fake.Paired = {KPhone, KModule};
    dialog.show();  // the owner keeps the dialog and shows it again once the device is paired
    EXPECT_FALSE(dialog.ButtonConnect->isVisible()) << "no Bluetooth transport to connect through";
    dialog.done(QDialog::Rejected);

    Composite.AddCommunicator(&Bluetooth);
    // The program's port change: the one the port finder's menu actions run.
    TPortFinder finder(&Manager);
    std::vector<std::pair<TCommunicator*, QString>> changes;
    finder.FOnChangeGasEcuPort = [&](QObject* Sender) {
        auto* action = dynamic_cast<TComDeviceAction*>(Sender);
        ASSERT_NE(action, nullptr);
        changes.emplace_back(action->CommPort->Communicator(), action->CommPort->PortName());
    };
    dialog.show();
    ASSERT_TRUE(dialog.ButtonConnect->isVisible());
    Messages();
    dialog.ButtonConnect->click();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, &Bluetooth);
    EXPECT_EQ(changes[0].second, KModule.Address);
    EXPECT_EQ(Manager.GetCurrentCommunicator(), &Bluetooth);
    // The handler did not connect: the dialog stays and says what to do.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Messages(),
              QStringList{QStringLiteral("Program was unable to connect to device\r\nIt may still be "
                                         "configured by system\r\n\r\nWait few seconds and try again")});
}

}  // namespace
