/*
 * Adds and removes system Bluetooth pairings and connects the controller to a paired device. Find
 * devices starts a discovery in the Bluetooth layer, and its result is queued back to the main
 * thread into DiscoveryEnd, which fills the device list and the parallel address list. Add pairs
 * the chosen address, keeps its index in FListIndex and closes the dialog accepted; when the
 * dialog is shown again, FormShow offers Connect for that address, and Connect switches the
 * manager to the Bluetooth communicator and sends a port-change action. Delete unpairs, then runs
 * a timed progress bar before it reloads the paired list. A one-second timer keeps the "disabled"
 * label in step with the system, and Esc closes the dialog only while no search or delete runs.
 */
#include "Win.DlgBluetoothAdd.h"

#include "CommunicatorBluetooth.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommunicationCommon.h"
#include "Lib.OrvexManager.h"
#include "Lib.PortFinder.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int KWidth = 420;
// The form starts shorter by this height, because the delete panel starts hidden.
constexpr int KDeletePanelHeight = 96;
}  // namespace

TDlgBluetoothAdd::TDlgBluetoothAdd(TOrvexManager* Manager, QWidget* Parent)
    : QDialog(Parent),
      PanelDialog(new QFrame(this)),
      LblBluetoothDisabled(new QLabel(QStringLiteral("Bluetooth is DISABLED"), PanelDialog)),
      PanelAddDevices(new QFrame(PanelDialog)),
      LabelDescription1(
          new QLabel(QStringLiteral("Adding a bluetooth device to the system"), PanelAddDevices)),
      ComboBoxDevices(new QComboBox(PanelAddDevices)),
      ButtonAddDevices(new QPushButton(QStringLiteral("Add selected device"), PanelAddDevices)),
      ButtonFindDevices(new QPushButton(QStringLiteral("Find devices"), PanelAddDevices)),
      AdvProgressSearch(new QProgressBar(PanelAddDevices)),
      PanelDeleteDevices(new QFrame(PanelDialog)),
      LblDeleteDevice(
          new QLabel(QStringLiteral("Deleting a bluetooth device from system"), PanelDeleteDevices)),
      ButtonDeleteDevice(new QPushButton(QStringLiteral("Delete device"), PanelDeleteDevices)),
      ComboBoxShowDevices(new QComboBox(PanelDeleteDevices)),
      ButtonShowDevices(new QPushButton(QStringLiteral("Refresh device list"), PanelDeleteDevices)),
      AdvProgressDelate(new QProgressBar(PanelDeleteDevices)),
      PanelDeviceAdress(new QFrame(PanelDialog)),
      ButtonConnect(new QPushButton(QStringLiteral("Connect to new device"), PanelDeviceAdress)),
      TimerSearch(new QTimer(this)),
      TimerDelete(new QTimer(this)),
      TimerDialog(new QTimer(this)),
      MnuDialog(new QMenuBar(this)),
      MnIDialogClose(MnuDialog->addAction(QStringLiteral("Close"))),
      FManager(Manager) {
    setObjectName(QStringLiteral("DlgBluetoothAdd"));
    setWindowTitle(QStringLiteral("Bluetooth"));
    const struct {
        QObject* Object;
        const char* Name;
    } names[] = {{PanelDialog, "PanelDialog"},
                 {LblBluetoothDisabled, "LblBluetoothDisabled"},
                 {PanelAddDevices, "PanelAddDevices"},
                 {LabelDescription1, "LabelDescription1"},
                 {ComboBoxDevices, "ComboBoxDevices"},
                 {ButtonAddDevices, "ButtonAddDevices"},
                 {ButtonFindDevices, "ButtonFindDevices"},
                 {AdvProgressSearch, "AdvProgressSearch"},
                 {PanelDeleteDevices, "PanelDeleteDevices"},
                 {LblDeleteDevice, "LblDeleteDevice"},
                 {ButtonDeleteDevice, "ButtonDeleteDevice"},
                 {ComboBoxShowDevices, "ComboBoxShowDevices"},
                 {ButtonShowDevices, "ButtonShowDevices"},
                 {AdvProgressDelate, "AdvProgressDelate"},
                 {PanelDeviceAdress, "PanelDeviceAdress"},
                 {ButtonConnect, "ButtonConnect"},
                 {TimerSearch, "TimerSearch"},
                 {TimerDelete, "TimerDelete"},
                 {TimerDialog, "TimerDialog"},
                 {MnuDialog, "MnuDialog"},
                 {MnIDialogClose, "MnIDialogClose"}};
    for (const auto& n : names) {
        n.Object->setObjectName(QString::fromLatin1(n.Name));
    }

    // The menu only carries the Esc short-cut.
    MnuDialog->setVisible(false);
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    MnIDialogClose->setVisible(false);
    addAction(MnIDialogClose);

    // Rows: the disabled label (24), the add panel (150), the delete panel (96) and the connect
    // panel (48), 318 in all. The form is later shrunk to 222 while the delete panel is hidden.
    const int height = 24 + 150 + KDeletePanelHeight + 48;
    PanelDialog->setGeometry(0, 0, KWidth, height);
    LblBluetoothDisabled->setGeometry(12, 4, KWidth - 24, 18);
    LblBluetoothDisabled->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    PanelAddDevices->setGeometry(0, 24, KWidth, 150);
    LabelDescription1->setGeometry(12, 4, KWidth - 24, 18);
    ButtonFindDevices->setGeometry(12, 28, 180, 28);
    AdvProgressSearch->setGeometry(200, 32, KWidth - 212, 20);
    AdvProgressSearch->setTextVisible(false);
    ComboBoxDevices->setGeometry(12, 66, KWidth - 24, 24);
    ButtonAddDevices->setGeometry(12, 100, 260, 28);
    PanelDeleteDevices->setGeometry(0, 174, KWidth, KDeletePanelHeight);
    LblDeleteDevice->setGeometry(12, 4, KWidth - 24, 18);
    ComboBoxShowDevices->setGeometry(12, 28, 260, 24);
    ButtonShowDevices->setGeometry(280, 26, KWidth - 292, 28);
    ButtonDeleteDevice->setGeometry(12, 60, 180, 28);
    AdvProgressDelate->setGeometry(200, 64, KWidth - 212, 20);
    // With TimerDelete at 100 ms and one step per tick, the delete progress takes about 10 s to go
    // from 0 to 100.
    AdvProgressDelate->setRange(0, 100);
    AdvProgressDelate->setTextVisible(false);
    PanelDeviceAdress->setGeometry(0, 174 + KDeletePanelHeight, KWidth, 48);
    ButtonConnect->setGeometry(12, 10, 180, 28);

    // TimerSearch only redraws the search progress from the elapsed time. The discovery's end
    // comes from the layer's callback, not from this timer.
    TimerSearch->setInterval(100);
    TimerDelete->setInterval(100);
    TimerDialog->setInterval(1000);
    connect(TimerSearch, &QTimer::timeout, this, [this] { TimerSearchTimer(); });
    connect(TimerDelete, &QTimer::timeout, this, [this] { TimerDeleteTimer(); });
    connect(TimerDialog, &QTimer::timeout, this, [this] { TimerDialogTimer(); });
    connect(ButtonFindDevices, &QPushButton::clicked, this, [this] { ButtonFindDevicesClick(); });
    connect(ButtonAddDevices, &QPushButton::clicked, this, [this] { ButtonAddDevicesClick(); });
    connect(ButtonShowDevices, &QPushButton::clicked, this, [this] { ButtonShowDevicesClick(); });
    connect(ButtonDeleteDevice, &QPushButton::clicked, this, [this] { ButtonDeleteDeviceClick(); });
    connect(ButtonConnect, &QPushButton::clicked, this, [this] { ButtonConnectClick(); });
    // The list fillers block these signals while they rebuild, then set visibility or enabled
    // state themselves.
    connect(ComboBoxDevices, &QComboBox::currentIndexChanged, this, [this] { ComboBoxDevicesChange(); });
    connect(ComboBoxShowDevices, &QComboBox::currentIndexChanged, this,
            [this] { ComboBoxShowDevicesChange(); });
    connect(MnIDialogClose, &QAction::triggered, this, [this] { MnIDialogCloseClick(); });

    // FormCreate: the delete panel, the progress, the list and its buttons start hidden; the form
    // and the panel that fills it shrink by the delete panel.
    PanelDeleteDevices->setVisible(false);
    AdvProgressSearch->setVisible(false);
    ComboBoxDevices->setVisible(false);
    ButtonAddDevices->setVisible(false);
    ButtonConnect->setVisible(false);
    ButtonDeleteDevice->setEnabled(false);
    // A missing Common counts as Bluetooth disabled, so the label is shown.
    LblBluetoothDisabled->setVisible(!Enabled());
    // The connect panel takes the place of the hidden delete panel.
    PanelDeviceAdress->move(0, 174);
    PanelDialog->resize(KWidth, height - KDeletePanelHeight);
    setFixedSize(KWidth, height - KDeletePanelHeight);
    TimerDialog->start();
}

TDlgBluetoothAdd::~TDlgBluetoothAdd() = default;

// Every action checks this first, so it is false when Common is null.
bool TDlgBluetoothAdd::Enabled() const {
    return Common && Common->IsBluetoothEnabled();
}

void TDlgBluetoothAdd::Warn(const QString& Text) {
    if (Common) {
        Common->WarningMessage(Text);
    }
}

void TDlgBluetoothAdd::Inform(const QString& Text) {
    if (Common) {
        Common->InformationMessage(Text);
    }
}

// FListIndex is set only by Add and reset to -1 by each finished search, so a new search forgets
// the device chosen before. An index out of range gives an empty address.
QString TDlgBluetoothAdd::ChosenAddress() const {
    return FListIndex >= 0 && FListIndex < FAdressesFromComboBox.size() ? FAdressesFromComboBox[FListIndex]
                                                                        : QString();
}

// Looks for the Bluetooth member of the manager's composite communicator by object name. This
// gives nullptr if there is no manager, if the communicator is not composite, or if no member has
// that name.
TCommunicatorBluetooth* TDlgBluetoothAdd::MemberTransport() const {
    auto* composite = FManager ? dynamic_cast<TCommunicatorOrvex*>(FManager->Communicator()) : nullptr;
    if (!composite) {
        return nullptr;
    }
    for (TCommunicator* member : composite->GetCommunicatorList()) {
        if (member->objectName() == CommunicatorBluetoothName) {
            return dynamic_cast<TCommunicatorBluetooth*>(member);
        }
    }
    return nullptr;
}

void TDlgBluetoothAdd::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TDlgBluetoothAdd::FormShow() {
    FillPairedList();
    // A device chosen before the dialog closed for its pairing can be connected to now.
    ButtonConnect->setVisible(MemberTransport() && !ChosenAddress().isEmpty() && !TimerSearch->isActive());
}

void TDlgBluetoothAdd::TimerDialogTimer() {
    LblBluetoothDisabled->setVisible(!Enabled());
}

void TDlgBluetoothAdd::ButtonFindDevicesClick() {
    // Hidden first, so a refused or failed search leaves no stale list or Connect button behind.
    ButtonConnect->setVisible(false);
    ComboBoxDevices->setVisible(false);
    ButtonAddDevices->setVisible(false);
    if (!Enabled()) {
        Warn(Common->EnableBluetoothWarning());
        return;
    }
    IBluetoothLayer* layer = BluetoothLayer();
    if (!layer) {
        // With no layer, nothing starts and the list stays hidden.
        return;
    }
    AdvProgressSearch->setRange(0, SearchProgressMax);
    AdvProgressSearch->setValue(0);
    AdvProgressSearch->setVisible(true);
    TimerSearch->start();
    // The starting tick that TimerSearchTimer measures the elapsed time from.
    FSearchStartTime = TickCount64();
    ButtonFindDevices->setText(::Translate("Searching") + QStringLiteral("..."));
    ButtonFindDevices->setEnabled(false);
    ComboBoxDevices->clear();
    // The layer may report from its own thread: the end is handled on the main thread, and not at
    // all once the dialog is gone.
    QPointer<TDlgBluetoothAdd> self(this);
    try {
        layer->StartDiscovery(DiscoveryMs, [self](const TBluetoothDeviceList& Devices) {
            // Queued on qApp, so DiscoveryEnd always runs on the main thread, whichever thread the
            // layer reports from.
            QMetaObject::invokeMethod(
                qApp,
                [self, Devices] {
                    if (self) {
                        self->DiscoveryEnd(Devices);
                    }
                },
                Qt::QueuedConnection);
        });
    } catch (const EBluetoothError& e) {
        // A throwing start ends the search at once with an empty list: the timer stops and the
        // button is restored. The user then gets "No devices found" followed by the error text.
        DiscoveryEnd({});
        Warn(e.Message());
    }
}

void TDlgBluetoothAdd::TimerSearchTimer() {
    // The progress value is the elapsed milliseconds, clamped to the bar's maximum. For example,
    // 2500 ms after the start it shows 2500, unless the maximum is lower, in which case it stays
    // full.
    AdvProgressSearch->setValue(
        static_cast<int>(std::min<std::uint64_t>(TickCount64() - FSearchStartTime, SearchProgressMax)));
}

void TDlgBluetoothAdd::DiscoveryEnd(const TBluetoothDeviceList& Devices) {
    // The combo item at index i and FAdressesFromComboBox[i] always describe the same device. Both
    // are rebuilt together here, and the old choice is dropped.
    FAdressesFromComboBox.clear();
    FListIndex = -1;
    TimerSearch->stop();
    AdvProgressSearch->setVisible(false);
    ButtonFindDevices->setText(::Translate("Find devices"));
    ButtonFindDevices->setEnabled(true);
    FDiscoverDevices = Devices;
    {
        const QSignalBlocker quiet(ComboBoxDevices);
        ComboBoxDevices->clear();
        for (const TBluetoothDevice& device : Devices) {
            ComboBoxDevices->addItem(Format(QStringLiteral("%s [%s]"), {device.Name, device.Address}));
            FAdressesFromComboBox << device.Address;
        }
        // The first device is preselected. Signals are blocked, so ComboBoxDevicesChange does not
        // run here; visibility is set below instead.
        ComboBoxDevices->setCurrentIndex(Devices.empty() ? -1 : 0);
    }
    // With no devices, the list and the Add button stay hidden, as ButtonFindDevicesClick left
    // them.
    if (Devices.empty()) {
        Inform(::Translate("No devices found"));
        return;
    }
    ComboBoxDevices->setVisible(true);
    ButtonAddDevices->setVisible(true);
    Inform(::Translate("Select device to add from list below"));
}

void TDlgBluetoothAdd::ComboBoxDevicesChange() {
    // The Add button shows only while the list is visible and has a selection.
    ButtonAddDevices->setVisible(ComboBoxDevices->isVisible() && ComboBoxDevices->currentIndex() >= 0);
}

void TDlgBluetoothAdd::ComboBoxShowDevicesChange() {
    // The selection must index a real paired device. When nothing is paired, the placeholder item
    // sits at index 0 while FPairedDevices is empty, so Delete stays disabled.
    ButtonDeleteDevice->setEnabled(ComboBoxShowDevices->currentIndex() >= 0 &&
                                   ComboBoxShowDevices->currentIndex() <
                                       static_cast<int>(FPairedDevices.size()));
}

void TDlgBluetoothAdd::ButtonAddDevicesClick() {
    ButtonConnect->setVisible(false);
    if (!Enabled()) {
        Warn(Common->EnableBluetoothWarning());
        return;
    }
    const int index = ComboBoxDevices->currentIndex();
    // The index is checked against the address list, which is the list used for pairing.
    if (index < 0 || index >= FAdressesFromComboBox.size()) {
        Warn(::Translate("The device was not found"));
        return;
    }
    Inform(::Translate("Add the device to Windows") + QStringLiteral("\r\n\r\n(") +
           ::Translate("Press the window, which will appear in the lower right corner of the screen") +
           QStringLiteral(". )"));
    // The index is stored before pairing, so it is kept even when Pair throws and the dialog stays
    // open.
    FListIndex = index;
    // With no layer, pairing is skipped and the dialog still closes accepted.
    if (IBluetoothLayer* layer = BluetoothLayer()) {
        try {
            layer->Pair(FAdressesFromComboBox[index]);
        } catch (const EBluetoothError& e) {
            Warn(e.Message());
            return;
        }
    }
    // Closes accepted. If the opener shows the dialog again, FormShow offers Connect for the
    // stored address.
    done(QDialog::Accepted);
}

void TDlgBluetoothAdd::ButtonShowDevicesClick() {
    FillPairedList();
    // The list is reloaded first, so the popup shows the current pairings.
    ComboBoxShowDevices->showPopup();
}

void TDlgBluetoothAdd::FillPairedList() {
    // While Bluetooth is disabled, the list is left empty with no placeholder item.
    const QSignalBlocker quiet(ComboBoxShowDevices);
    ComboBoxShowDevices->clear();
    FPairedDevices.clear();
    if (Enabled()) {
        FPairedDevices = BluetoothPairedDevices();
        for (const TBluetoothDevice& device : FPairedDevices) {
            ComboBoxShowDevices->addItem(device.Name);
        }
        if (FPairedDevices.empty()) {
            ComboBoxShowDevices->addItem(::Translate("The devices was not found"));
        }
    }
    ComboBoxShowDevices->setCurrentIndex(-1);
    // Called directly because the signals are blocked. With index -1 this always disables Delete.
    ComboBoxShowDevicesChange();
}

void TDlgBluetoothAdd::ButtonDeleteDeviceClick() {
    // Find, Add and Delete stay disabled until the delete progress ends. Every early exit below
    // re-enables them through enableAgain, where Delete is re-derived from the selection.
    ButtonFindDevices->setEnabled(false);
    ButtonAddDevices->setEnabled(false);
    ButtonDeleteDevice->setEnabled(false);
    auto enableAgain = [this] {
        ButtonFindDevices->setEnabled(true);
        ButtonAddDevices->setEnabled(true);
        ComboBoxShowDevicesChange();
    };
    if (!Enabled()) {
        Warn(Common->EnableBluetoothWarning());
        enableAgain();
        return;
    }
    const int index = ComboBoxShowDevices->currentIndex();
    if (index < 0 || index >= static_cast<int>(FPairedDevices.size())) {
        Inform(::Translate("The devices was not found"));
        enableAgain();
        return;
    }
    // With no layer, unpairing is skipped, but the progress and the list reload still run.
    if (IBluetoothLayer* layer = BluetoothLayer()) {
        try {
            layer->Unpair(FPairedDevices[static_cast<std::size_t>(index)].Address);
        } catch (const EBluetoothError& e) {
            Warn(e.Message());
            enableAgain();
            return;
        }
    }
    AdvProgressDelate->setValue(0);
    AdvProgressDelate->setVisible(true);
    TimerDelete->start();
}

void TDlgBluetoothAdd::TimerDeleteTimer() {
    // One step per 100 ms tick. For example, the tick that takes the value from 99 to 100 reaches
    // the maximum, stops the timer and reloads the list.
    AdvProgressDelate->setValue(AdvProgressDelate->value() + 1);
    if (AdvProgressDelate->value() < AdvProgressDelate->maximum()) {
        return;
    }
    TimerDelete->stop();
    AdvProgressDelate->setVisible(false);
    AdvProgressDelate->setValue(0);
    ButtonFindDevices->setEnabled(true);
    // FillPairedList below re-derives the Delete button, so it is not set here.
    ButtonAddDevices->setEnabled(true);
    FillPairedList();
}

void TDlgBluetoothAdd::ButtonConnectClick() {
    const QString address = ChosenAddress();
    if (address.isEmpty()) {
        Warn(::Translate("The device was not found"));
        return;
    }
    TCommunicatorBluetooth* transport = MemberTransport();
    if (!transport || !FManager) {
        ButtonConnect->setVisible(false);  // no transport to connect through
        return;
    }
    // The paired list is reloaded so that only a device paired right now can be connected. If the
    // chosen address is not among them, the loop ends and nothing happens.
    FillPairedList();
    for (const TBluetoothDevice& device : FPairedDevices) {
        if (device.Address != address) {
            continue;
        }
        // The current communicator is switched first, because the new port is built from
        // GetCurrentCommunicator.
        FManager->SetCurrentCommunicatorByName(CommunicatorBluetoothName);
        TComDeviceAction action(
            std::make_unique<TCommunicationPort>(FManager->GetCurrentCommunicator(), address, device.Name));
        // The controller's port change: the one given, else the one the ports menu runs.
        const TNotifyEvent change = FOnChangeGasEcuPort
                                        ? FOnChangeGasEcuPort
                                        : (PortFinder ? PortFinder->FOnChangeGasEcuPort : nullptr);
        if (change) {
            change(&action);
        }
        // Success is judged by the manager's mode straight after the port-change call. Only an
        // active application or bootloader mode closes the dialog.
        if (FManager->IsApplicationModeActive() || FManager->IsBootloaderModeActive()) {
            done(QDialog::Accepted);
        } else {
            Warn(::Translate("Program was unable to connect to device") + QStringLiteral("\r\n") +
                 ::Translate("It may still be configured by system") + QStringLiteral("\r\n\r\n") +
                 ::Translate("Wait few seconds and try again"));
        }
        return;
    }
}

void TDlgBluetoothAdd::MnIDialogCloseClick() {
    // While a search or delete runs, Esc only beeps. A search ends through DiscoveryEnd and a
    // delete through TimerDeleteTimer, and both stop their timers.
    if (TimerSearch->isActive() || TimerDelete->isActive()) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("TDlgBluetoothAdd.MnIDialogCloseClick"), false);
        }
        return;
    }
    done(QDialog::Rejected);
}
