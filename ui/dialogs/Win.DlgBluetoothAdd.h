#pragma once
// The "Bluetooth" dialog: discovers devices, asks the system to pair with one (the system's own
// dialog confirms it), forgets a paired one, and connects to a device once it is paired, through
// the Bluetooth transport of the manager's switching communicator. The connect choice is offered
// only where that transport is a member of it. Works on the installed Bluetooth layer
// (Platform.Bluetooth); the connect runs the controller's port-change handler.
//
// The discovery's end comes on whatever thread the layer reports it; it is carried to the main
// thread before any control is touched. Esc closes the dialog, except while a discovery or an
// unpairing runs: then it only beeps. Main thread only. The owner may keep the dialog between
// showings: what the last discovery found, and the device chosen, stay.

#include "Lib.Types.h"
#include "Platform.Bluetooth.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTimer;
class TOrvexManager;

class TDlgBluetoothAdd : public QDialog {
    Q_OBJECT
public:
    explicit TDlgBluetoothAdd(TOrvexManager* Manager, QWidget* Parent = nullptr);
    ~TDlgBluetoothAdd() override;

    // The discovery's length and the progress bar's end (ms).
    static constexpr int DiscoveryMs = 10000;
    static constexpr int SearchProgressMax = 8334;

    // --- handlers
    void FormShow();
    void TimerDialogTimer();
    void ButtonFindDevicesClick();
    void TimerSearchTimer();
    // On the main thread.
    void DiscoveryEnd(const TBluetoothDeviceList& Devices);
    void ComboBoxDevicesChange();
    void ComboBoxShowDevicesChange();
    void ButtonAddDevicesClick();
    void ButtonShowDevicesClick();
    void FillPairedList();
    void ButtonDeleteDeviceClick();
    void TimerDeleteTimer();
    void ButtonConnectClick();
    void MnIDialogCloseClick();

    // The Bluetooth transport of the manager's switching communicator, nullptr when it has none.
    class TCommunicatorBluetooth* MemberTransport() const;

    // The controller's port change, run with a port-selection action as its sender; none set: the
    // one the program-wide port finder's menu actions run.
    TNotifyEvent FOnChangeGasEcuPort;

    QFrame* PanelDialog;
    QLabel* LblBluetoothDisabled;
    QFrame* PanelAddDevices;
    QLabel* LabelDescription1;
    QComboBox* ComboBoxDevices;
    QPushButton* ButtonAddDevices;
    QPushButton* ButtonFindDevices;
    QProgressBar* AdvProgressSearch;
    QFrame* PanelDeleteDevices;
    QLabel* LblDeleteDevice;
    QPushButton* ButtonDeleteDevice;
    QComboBox* ComboBoxShowDevices;
    QPushButton* ButtonShowDevices;
    QProgressBar* AdvProgressDelate;
    QFrame* PanelDeviceAdress;
    QPushButton* ButtonConnect;
    QTimer* TimerSearch;
    QTimer* TimerDelete;
    QTimer* TimerDialog;
    QMenuBar* MnuDialog;
    QAction* MnIDialogClose;

protected:
    void showEvent(QShowEvent* Event) override;
    // Esc.
    void reject() override { MnIDialogCloseClick(); }

private:
    bool Enabled() const;
    void Warn(const QString& Text);
    void Inform(const QString& Text);
    // The remembered discovered device's address; empty when none is chosen.
    QString ChosenAddress() const;

    TOrvexManager* FManager;
    std::uint64_t FSearchStartTime = 0;
    QStringList FAdressesFromComboBox;
    int FListIndex = -1;
    TBluetoothDeviceList FDiscoverDevices;
    TBluetoothDeviceList FPairedDevices;
};
