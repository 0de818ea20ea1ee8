/*
 * Implements the Linux and Qt side of the platform layer: message boxes and task dialogs, tones in
 * place of system sounds, screen-lock inhibition, serial-port listing and the ports menu, the FTDI
 * latency-timer speed-up, machine-identity queries and restarting the program. Message boxes and
 * task dialogs both build a TPlatformDialog, add buttons from the spec tables in enum order and
 * run it modally with exec. The dialog's OnButton, CanClose and OnFirstShow hooks let each caller
 * pick the default button, play a sound and veto closing. Port lists come from an injected source
 * or from a TSerialPortCache that calls SystemSerialPorts and reports changes through
 * DevicesChanged. The screen-saver inhibitor is created on the first PreventScreenLocking and
 * dropped when its bus address changes.
 */
#include "Platform.Qt.h"

#include "CommunicatorBluetooth.h"
#include "CommunicatorSerial.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Interfaces.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Platform.ScreenSaver.h"
#include "Platform.SysCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>
#include <vector>

namespace {

// Modal result of the Close rows in both tables below; it must differ from every other result in
// them, because a press is identified only by its result.
constexpr int mrClose = 8;
// A button that does not close its dialog (a message box's Help: the program has no help).
constexpr int NoModalResult = -1;

// Marks the submenus UpdatePortsViewComponent creates, so the next update deletes only those and
// leaves any other submenu of the menu alone.
const char* const PortsSubMenuProperty = "orvexPortsSubMenu";

// The caption of a dialog button by its modal result; an empty text for results the program
// does not translate.
QString TranslatedButtonCaption(int ModalResult) {
    switch (ModalResult) {
        case mrOk:
            return ::Translate("OK");
        case mrCancel:
            return ::Translate("Cancel");
        case mrAbort:
            return ::Translate("&Abort");
        case mrRetry:
            return ::Translate("&Retry");
        case mrIgnore:
            return ::Translate("&Ignore");
        case mrYes:
            return ::Translate("&Yes");
        case mrNo:
            return ::Translate("&No");
        case mrAll:
            return ::Translate("&All");
        case mrNoToAll:
            return ::Translate("N&o to All");
        case mrYesToAll:
            return ::Translate("Yes to &All");
        // Results without a case, such as mrClose and NoModalResult, get an empty text, so
        // ButtonCaption falls back to the table's own caption ("&Close", "&Help").
        default:
            return {};
    }
}

// One row per button kind. A row's index in its table must equal the enum value, because
// MessageBoxPos and ExecuteTaskDialog index the tables with static_cast of the loop counter.
struct TButtonSpec {
    int ModalResult;
    const char* Name;     // the button's object name
    const char* Caption;  // kept where the result has no translated caption
};

// TMsgDlgBtn order.
constexpr TButtonSpec MessageButtons[] = {
    {mrYes, "Yes", "&Yes"},
    {mrNo, "No", "&No"},
    {mrOk, "OK", "OK"},
    {mrCancel, "Cancel", "Cancel"},
    {mrAbort, "Abort", "&Abort"},
    {mrRetry, "Retry", "&Retry"},
    {mrIgnore, "Ignore", "&Ignore"},
    {mrAll, "All", "&All"},
    {mrNoToAll, "NoToAll", "N&o to All"},
    {mrYesToAll, "YesToAll", "Yes to &All"},
    {NoModalResult, "Help", "&Help"},
    {mrClose, "Close", "&Close"},
};
// Adding a TMsgDlgBtn value without a row fails to compile instead of reading past the table; the
// order of the rows still has to be kept by hand.
static_assert(std::size(MessageButtons) == std::size_t(EnumCount<TMsgDlgBtn>()));

// TCommonButton order.
constexpr TButtonSpec CommonButtons[] = {
    {mrOk, "OK", "OK"},           {mrYes, "Yes", "&Yes"},
    {mrNo, "No", "&No"},          {mrCancel, "Cancel", "Cancel"},
    {mrRetry, "Retry", "&Retry"}, {mrClose, "Close", "&Close"},
};
// Same guard for TCommonButton and its table.
static_assert(std::size(CommonButtons) == std::size_t(EnumCount<TCommonButton>()));

// Prefers the translated caption and falls back to the row's caption. For example, the Yes row
// gives Translate("&Yes") and the Help row gives "&Help".
QString ButtonCaption(const TButtonSpec& Spec) {
    const QString translated = TranslatedButtonCaption(Spec.ModalResult);
    return translated.isEmpty() ? QString::fromUtf8(Spec.Caption) : translated;
}

QString ApplicationTitle() {
    return ProgramTitle();
}

// The dialog behind message boxes and task dialogs: an icon, the text, an optional check box and
// one row of buttons in the order they were added.
class TPlatformDialog : public QDialog {
public:
    // Lays out a top row holding the icon and the text (the text takes the spare width), then the
    // check box, then the button row. Icon and check box stay hidden until SetIcon or SetCheckBox
    // gives them content.
    explicit TPlatformDialog(QWidget* Parent) : QDialog(Parent) {
        setObjectName(QStringLiteral("PlatformDialog"));
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        FIcon = new QLabel(this);
        FIcon->setObjectName(QStringLiteral("Image"));
        FIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        FIcon->hide();
        FText = new QLabel(this);
        FText->setObjectName(QStringLiteral("Message"));
        FText->setWordWrap(true);
        // Plain text, so a message containing < or & is shown literally and never read as rich
        // text.
        FText->setTextFormat(Qt::PlainText);
        FText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        top->addWidget(FIcon);
        top->addWidget(FText, 1);
        layout->addLayout(top);
        FCheckBox = new QCheckBox(this);
        FCheckBox->setObjectName(QStringLiteral("Verification"));
        FCheckBox->hide();
        layout->addWidget(FCheckBox);
        FButtons = new QHBoxLayout;
        // Buttons are inserted between these two stretches (AddButton inserts before the last
        // item), which keeps the row centred.
        FButtons->addStretch();
        FButtons->addStretch();
        layout->addLayout(FButtons);
    }

    // When the style has no icon for Pixmap, the label stays hidden and the text takes the whole
    // row.
    void SetIcon(QStyle::StandardPixmap Pixmap) {
        const QIcon icon = style()->standardIcon(Pixmap, nullptr, this);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        if (!icon.isNull()) {
            FIcon->setPixmap(icon.pixmap(size, size));
            FIcon->show();
        }
    }
    void SetText(const QString& Text) { FText->setText(Text); }
    // An empty text hides the box. Checked then reports the state of a box nobody could click, so
    // it stays false.
    void SetCheckBox(const QString& Text) {
        FCheckBox->setText(Text);
        FCheckBox->setVisible(!Text.isEmpty());
    }
    bool Checked() const { return FCheckBox->isChecked(); }

    // Inserting at count()-1 puts the button just before the trailing stretch, so buttons appear
    // in the order added. The click handler captures ModalResult by value, and FButtonList keeps
    // the same order for Buttons().
    QPushButton* AddButton(const QString& Caption, int ModalResult, const QString& Name) {
        auto* button = new QPushButton(Caption, this);
        button->setObjectName(Name);
        FButtons->insertWidget(FButtons->count() - 1, button);
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, ModalResult] { ButtonClicked(ModalResult); });
        FButtonList.push_back({button, ModalResult});
        return button;
    }
    const std::vector<std::pair<QPushButton*, int>>& Buttons() const { return FButtonList; }

    // Makes Button (none for nullptr) the default and focused button.
    void SetDefaultButton(QPushButton* Button) {
        for (const auto& [button, result] : FButtonList) {
            button->setDefault(button == Button);
            // With no default, no button may take the part when it gets the focus either.
            button->setAutoDefault(Button != nullptr);
        }
        // Focus moves only when a button is given; with nullptr, focus stays wherever Qt put it.
        if (Button) {
            Button->setFocus(Qt::OtherFocusReason);
        }
    }

    // Result of Esc and of the window's close button.
    int EscapeResult = mrCancel;
    // Called for every button press before the dialog closes.
    std::function<void(int ButtonResult)> OnButton;
    // Whether the dialog may close now.
    std::function<bool()> CanClose;
    // Runs once, when the dialog is first shown.
    std::function<void()> OnFirstShow;

    // Esc and the window's close button go through TryClose, so CanClose can veto them too, and
    // exec returns EscapeResult.
    void reject() override { TryClose(EscapeResult); }

protected:
    // The callback is moved out and cleared before it runs. A moved-from std::function is left in
    // an unspecified state, so the explicit nullptr is what keeps a later show from running it
    // again.
    void showEvent(QShowEvent* Event) override {
        QDialog::showEvent(Event);
        if (OnFirstShow) {
            auto once = std::move(OnFirstShow);
            OnFirstShow = nullptr;
            once();
        }
    }

private:
    // OnButton runs caller code. The QPointer detects whether that code deleted the dialog, in
    // which case no close is attempted. NoModalResult (the Help button) never closes the dialog.
    void ButtonClicked(int ModalResult) {
        QPointer<TPlatformDialog> alive(this);
        if (OnButton) {
            OnButton(ModalResult);
        }
        if (alive && ModalResult != NoModalResult) {
            TryClose(ModalResult);
        }
    }
    // Without CanClose the dialog always closes; done() ends exec with ModalResult as its return
    // value.
    void TryClose(int ModalResult) {
        if (CanClose && !CanClose()) {
            return;
        }
        done(ModalResult);
    }

    QLabel* FIcon;
    QLabel* FText;
    QCheckBox* FCheckBox;
    QHBoxLayout* FButtons;
    // Each button paired with its modal result, in insertion order.
    std::vector<std::pair<QPushButton*, int>> FButtonList;
};

// Where a dialog places itself: centred on its parent's window, or on the screen without one.
QPoint CentredPosition(QWidget* Dialog, QWidget* Parent) {
    const QSize size = Dialog->sizeHint().expandedTo(Dialog->minimumSizeHint());
    QRect area;
    if (Parent) {
        area = Parent->window()->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

}  // namespace

// The cache lists ports through SystemSerialPorts and watches the default folders. Its change
// signal is forwarded to DevicesChanged.
TPlatformQt::TPlatformQt(QObject* Parent)
    : TPlatformUtil(Parent),
      FSystemPorts(
          new TSerialPortCache(&TPlatformQt::SystemSerialPorts, TSerialPortCache::DefaultFolders(), this)) {
    FSystemPorts->OnChanged = [this] { DevicesChanged(); };
}

TPlatformQt::~TPlatformQt() = default;

// Forwards to the registered callback; when none is set, a change goes unreported.
void TPlatformQt::DevicesChanged() {
    if (FOnDevicesChanged) {
        FOnDevicesChanged();
    }
}

// dynamic_cast gives null when the main form is no QWidget; message boxes then fall back to the
// active window. Action-list ownership moves only when both a widget and a list are present.
void TPlatformQt::ReconfigureMainForm(IOrvexMainForm* AMainForm, QObject* ActionList) {
    FMainForm = dynamic_cast<QWidget*>(AMainForm);
    if (FMainForm && ActionList) {
        TVclCommon::ChangeActionListOwnership(FMainForm, ActionList);
    }
}

// --- sounds

void TPlatformQt::SystemMessageBeep(std::uint32_t Sound) {
    // Distinct short tones in place of the desktop's sounds, which Qt cannot play by name.
    switch (Sound) {
        // These branches are reached from PlayBeep and WarningBeep. ExecuteTaskDialog passes 1 to
        // 4, and all of those take the default tone of 660 Hz for 120 ms.
        case 0x30:  // exclamation
            Beep(880, 150);
            break;
        case 0x10:  // hand
            Beep(440, 250);
            break;
        case 0x40:  // asterisk
            Beep(1320, 100);
            break;
        case 0xFFFFFFFFu:  // simple beep
            Beep(1000, 60);
            break;
        default:  // default sound
            Beep(660, 120);
            break;
    }
}

// Maps a dialog type to a sound code. For example, mtError gives 0x10, which plays 440 Hz for 250
// ms; an unlisted type gives the simple 1000 Hz, 60 ms beep.
void TPlatformQt::PlayBeep(int DialogType) {
    switch (DialogType) {
        case mtWarning:
            SystemMessageBeep(0x30);
            break;
        case mtError:
            SystemMessageBeep(0x10);
            break;
        case mtInformation:
            SystemMessageBeep(0x40);
            break;
        case mtConfirmation:
        case mtCustom:
            SystemMessageBeep(0x00);
            break;
        default:
            SystemMessageBeep(0xFFFFFFFFu);
            break;
    }
}

// Both arguments are ignored; this always plays the simple beep.
void TPlatformQt::WarningBeep(const QString&, bool) {
    SystemMessageBeep(0xFFFFFFFFu);
}

// Does nothing without VclCommonCore or with a non-positive value, so the unsigned casts never
// receive a negative number.
void TPlatformQt::Beep(int Frequency, int Duration) {
    if (VclCommonCore && Frequency > 0 && Duration > 0) {
        VclCommonCore->Beep(static_cast<std::uint32_t>(Frequency), static_cast<std::uint32_t>(Duration));
    }
}

// --- message boxes and task dialogs

QObject* TPlatformQt::MessageBoxParent() {
    // Prefers the explicit message window, then the active window, then the main form, which may
    // be null.
    if (auto* window = qobject_cast<QWidget*>(FMessageWindow)) {
        return window;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    return FMainForm.data();
}

int TPlatformQt::MessageBoxPos(const QString& Msg, const QString& Caption, TMsgDlgType DlgType,
                               const TMsgDlgButtons& Buttons, std::uint8_t DefaultButton, int Left, int Top) {
    auto* parent = qobject_cast<QWidget*>(MessageBoxParent());
    // When the parent's window or the main form is minimized, the box gets no parent and is
    // centred on the screen as a top-level window.
    if (parent && (parent->window()->isMinimized() || (FMainForm && FMainForm->isMinimized()))) {
        parent = nullptr;  // centred on the screen instead
    }
    TPlatformDialog box(parent);
    // A caption made of the single NUL character means the program title; any other caption, the
    // empty one included, is used as given.
    box.setWindowTitle(Caption == QString(QChar(0)) ? ApplicationTitle() : Caption);
    box.SetText(Msg);
    switch (DlgType) {
        case mtWarning:
            box.SetIcon(QStyle::SP_MessageBoxWarning);
            break;
        case mtError:
            box.SetIcon(QStyle::SP_MessageBoxCritical);
            break;
        case mtInformation:
            box.SetIcon(QStyle::SP_MessageBoxInformation);
            break;
        case mtConfirmation:
            box.SetIcon(QStyle::SP_MessageBoxQuestion);
            break;
        default:
            break;
    }
    // Buttons are added in enum order, whatever order the caller had in mind. DefaultButton
    // indexes the added buttons, not the enum: with Yes, No and Cancel present, DefaultButton 2
    // selects Cancel.
    for (int i = 0; i < EnumCount<TMsgDlgBtn>(); ++i) {
        if (Buttons.Contains(static_cast<TMsgDlgBtn>(i))) {
            const TButtonSpec& spec = MessageButtons[i];
            box.AddButton(ButtonCaption(spec), spec.ModalResult, QString::fromLatin1(spec.Name));
        }
    }
    // Esc answers as the Cancel button, else No, else OK would; closing without any of them: Cancel.
    if (Buttons.Contains(mbCancel)) {
        // Without Cancel, No or OK, EscapeResult keeps the class default of mrCancel.
        box.EscapeResult = mrCancel;
    } else if (Buttons.Contains(mbNo)) {
        box.EscapeResult = mrNo;
    } else if (Buttons.Contains(mbOK)) {
        box.EscapeResult = mrOk;
    }
    // Sets the default button and plays the sound once the box is visible, so focus lands on a
    // shown button. box is captured by reference; the lambda runs only inside exec below, while
    // box exists.
    box.OnFirstShow = [this, &box, DefaultButton, DlgType] {
        const auto& buttons = box.Buttons();
        // An out-of-range index leaves the box with no default button and nothing focused.
        box.SetDefaultButton(DefaultButton < buttons.size() ? buttons[DefaultButton].first : nullptr);
        PlayBeep(DlgType);
    };
    // A negative Left or Top means centred on that axis. With Left 100 and Top -1, x is 100 and y
    // is the centred value. With both negative, the box is not moved and Qt places it.
    if (Left >= 0 || Top >= 0) {
        QPoint position = CentredPosition(&box, parent);
        if (Left >= 0) {
            position.setX(Left);
        }
        if (Top >= 0) {
            position.setY(Top);
        }
        box.move(position);
    }
    // Returns the pressed button's modal result, or EscapeResult for Esc and the close button.
    return box.exec();
}

int TPlatformQt::ExecuteTaskDialog(const QString& AText, const QString& ACaption,
                                   const QString& ACustomButtons, const QString& ACheckboxText,
                                   bool& VerifyResult, const TCommonButtons& ACommonButtons,
                                   int ADefaultButton, TTaskDialogIcon AIcon,
                                   const TTaskDialogButtonClickEvent& AOnClick) {
    // Prefers the main form, then the active window. Unlike MessageBoxPos, a minimized owner is
    // kept.
    QWidget* owner = FMainForm ? FMainForm.data() : QApplication::activeWindow();
    TPlatformDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("TaskDialog"));
    // The tag starts at 0. CanClose (below) allows closing only while the tag is 0, so a click
    // handler that changes the tag through the dialog keeps it open.
    SetTaskDialogTag(&dialog, 0);
    dialog.setWindowTitle(ACaption);
    dialog.SetText(AText);
    dialog.SetCheckBox(ACheckboxText);
    // Shield and unknown icons keep 2. The code goes to SystemMessageBeep just before exec.
    std::uint32_t sound = 2;
    switch (AIcon) {
        case tiWarning:
            dialog.SetIcon(QStyle::SP_MessageBoxWarning);
            sound = 2;
            break;
        case tiQuestion:
            dialog.SetIcon(QStyle::SP_MessageBoxQuestion);
            sound = 4;
            break;
        case tiError:
            dialog.SetIcon(QStyle::SP_MessageBoxCritical);
            sound = 3;
            break;
        case tiInformation:
            dialog.SetIcon(QStyle::SP_MessageBoxInformation);
            sound = 1;
            break;
        case tiShield:
            dialog.SetIcon(QStyle::SP_VistaShield);
            break;
        default:
            break;
    }
    // One extra button a line, numbered from 100; a final line break starts no line.
    QStringList lines = ACustomButtons.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // Example: "Save\r\nDiscard\n" splits into "Save\r", "Discard" and "". The empty last line is
    // dropped and the \r chopped, giving Save (result 100, CustomButton1) and Discard (101,
    // CustomButton2). An empty ACustomButtons gives no custom buttons.
    for (int i = 0; i < lines.size(); ++i) {
        QString caption = lines.at(i);
        if (caption.endsWith(QLatin1Char('\r'))) {
            caption.chop(1);
        }
        dialog.AddButton(caption, 100 + i, QStringLiteral("CustomButton%1").arg(i + 1));
    }
    // Common buttons follow the custom ones, in TCommonButton order.
    for (int i = 0; i < EnumCount<TCommonButton>(); ++i) {
        if (ACommonButtons.Contains(static_cast<TCommonButton>(i))) {
            const TButtonSpec& spec = CommonButtons[i];
            dialog.AddButton(ButtonCaption(spec), spec.ModalResult, QString::fromLatin1(spec.Name));
        }
    }
    // Esc answers mrCancel even when no Cancel button was added.
    dialog.EscapeResult = mrCancel;
    dialog.CanClose = [&dialog] { return TaskDialogTag(&dialog) == 0; };
    if (AOnClick) {
        // AOnClick is captured by reference and runs before any close attempt. It receives 100 and
        // up for custom buttons, or the modal result of a common one.
        dialog.OnButton = [&dialog, &AOnClick](int ButtonID) { AOnClick(&dialog, ButtonID); };
    }
    // The default is chosen by result, not by position: ADefaultButton 101 selects the second
    // custom button. With no match, no button is default or focused.
    dialog.OnFirstShow = [&dialog, ADefaultButton] {
        QPushButton* target = nullptr;
        for (const auto& [button, result] : dialog.Buttons()) {
            if (result == ADefaultButton) {
                target = button;
                break;
            }
        }
        dialog.SetDefaultButton(target);
    };
    SystemMessageBeep(sound);
    const int result = dialog.exec();
    // Read after exec, so this is the check box's state when the dialog closed.
    VerifyResult = dialog.Checked();
    return result;
}

// --- screen lock

void TPlatformQt::SetScreenSaverBusAddress(const QString& Value) {
    // The same address keeps the current inhibitor and its state. Otherwise the next
    // PreventScreenLocking creates a new one on the new bus.
    if (Value == FScreenSaverBusAddress) {
        return;
    }
    FScreenSaverBusAddress = Value;
    delete FScreenSaver;  // ends its inhibition on the old bus
    FScreenSaver = nullptr;
}

// False until an inhibitor has been created.
bool TPlatformQt::ScreenLockPrevented() const {
    return FScreenSaver && FScreenSaver->Inhibited();
}

void TPlatformQt::PreventScreenLocking() {
    // The preference callback can veto inhibiting; when it is unset, inhibiting goes ahead.
    if (FPreventScreenLockPreference && !FPreventScreenLockPreference()) {
        return;
    }
    if (!FScreenSaver) {
        FScreenSaver = new TScreenSaverInhibitor(FScreenSaverBusAddress, this);
    }
    FScreenSaver->Inhibit(QCoreApplication::applicationName(),
                          ::Translate("Communication with the gas controller"));
}

// The inhibitor is kept, so a later PreventScreenLocking reuses it.
void TPlatformQt::AllowScreenLocking() {
    if (FScreenSaver) {
        FScreenSaver->UnInhibit();
    }
}

// --- serial ports

std::vector<TSerialPortRecord> TPlatformQt::SystemSerialPorts() {
    // Used by the port cache. VendorId keeps the record's default when the port reports no vendor
    // identifier.
    std::vector<TSerialPortRecord> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        TSerialPortRecord port;
        port.PortName = info.portName();
        port.SystemLocation = info.systemLocation();
        port.Description = info.description();
        port.Manufacturer = info.manufacturer();
        if (info.hasVendorIdentifier()) {
            port.VendorId = info.vendorIdentifier();
        }
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<TSerialPortRecord> TPlatformQt::SerialPorts() const {
    // An injected source replaces the cache entirely.
    return FSerialPortSource ? FSerialPortSource() : FSystemPorts->Ports();
}

// Creates one serial communicator per name. A tester gets only the plain COM one. The object name
// later selects the port group in ListCommunicationPorts and the menu caption in
// UpdatePortsViewComponent.
void TPlatformQt::AddPlatformCommunicators(TCommunicatorOrvex* Composite, bool Tester) {
    QStringList names{CommunicatorSerialComName};
    if (!Tester) {
        names << CommunicatorSerialBTName << CommunicatorSerialBTUnknownName;
    }
    for (const QString& name : names) {
        auto* serial = new TCommunicatorSerial(Composite);
        serial->setObjectName(name);
        Composite->AddCommunicator(serial);
    }
}

bool TPlatformQt::ComPortNameExists(TCommunicator* Communicator, const QString& PortName) {
    if (!dynamic_cast<TCommunicatorSerial*>(Communicator)) {
        return TPlatformUtil::ComPortNameExists(Communicator, PortName);
    }
    // An empty name matches nothing.
    if (PortName.isEmpty()) {
        return false;
    }
    // A stored link (/dev/serial/by-id/...) names the port it points to.
    const QString target = QFileInfo(PortName).canonicalFilePath();
    for (const TSerialPortRecord& port : SerialPorts()) {
        if (port.SystemLocation == PortName || (!target.isEmpty() && port.SystemLocation == target)) {
            return true;
        }
    }
    return false;
}

void TPlatformQt::ListCommunicationPorts(TCommunicator* Communicator, TCommunicationPortList& CommPorts) {
    if (!dynamic_cast<TCommunicatorSerial*>(Communicator)) {
        TPlatformUtil::ListCommunicationPorts(Communicator, CommPorts);
        return;
    }
    // The group comes from the communicator's object name, as set by AddPlatformCommunicators.
    const TSerialPortGroup group = SerialPortGroupOf(Communicator->objectName());
    for (const TListedSerialPort& port : SerialPortsOfGroup(SerialPorts(), group, FBluetoothPortClassifier)) {
        const QString device = Communicator->FormatDeviceName(port.Path);
        // Example: a device name "D" with friendly name "F" is shown as "D - F"; without a
        // friendly name, only "D".
        const QString display = port.FriendlyName.isEmpty()
                                    ? device
                                    : Format(QStringLiteral("%s - %s"), {device, port.FriendlyName});
        CommPorts.push_back(std::make_unique<TCommunicationPort>(Communicator, port.Path, display));
    }
}

void TPlatformQt::UpdatePortsViewComponent(QObject* ACmp, const TCommunicationPortList& AList,
                                           const TCommunicationActionList& Actions) {
    // Only a QMenu can take the list; anything else raises EProgrammingError.
    auto* menu = qobject_cast<QMenu*>(ACmp);
    if (!menu) {
        throw EProgrammingError(QStringLiteral("\"UpdatePortsViewComponent\" - a menu is required"));
    }
    menu->clear();
    // clear() removes the actions, but submenus made by an earlier call are still children of the
    // menu, so the marked ones are deleted here.
    const auto subMenus = menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    for (QMenu* sub : subMenus) {
        if (sub->property(PortsSubMenuProperty).toBool()) {
            delete sub;
        }
    }
    // The leading and double separators belong to the menu's look.
    menu->setSeparatorsCollapsible(false);
    // An empty list shows a separator and a single "No COM ports found" item.
    if (AList.empty()) {
        menu->addSeparator();
        menu->addAction(::Translate("No COM ports found"));
        return;
    }
    QMenu* target = menu;
    TCommunicator* previous = nullptr;
    bool firstGroup = true;
    for (std::size_t i = 0; i < AList.size(); ++i) {
        const TCommunicationPort& port = *AList[i];
        // A new group starts whenever the communicator changes from the previous port, so ports
        // form one group only when they are adjacent in AList.
        if (i == 0 || port.Communicator() != previous) {
            previous = port.Communicator();
            QString caption;
            bool unknownBluetooth = false;
            if (auto* serial = dynamic_cast<TCommunicatorSerial*>(port.Communicator())) {
                if (serial->objectName() == CommunicatorSerialBTName) {
                    caption = ::Translate("Bluetooth COM ports");
                } else if (serial->objectName() == CommunicatorSerialBTUnknownName) {
                    caption = ::Translate("Unknown Bluetooth ports");
                    unknownBluetooth = true;
                } else {
                    caption = ::Translate("COM ports");
                }
            } else if (dynamic_cast<TCommunicatorBluetooth*>(port.Communicator())) {
                caption = QStringLiteral("[Wenor] ") + ::Translate(".Bluetooth");
            } else {
                caption = QStringLiteral("???");
            }
            // Unknown Bluetooth ports go into a marked submenu. Other groups get a separator and a
            // disabled heading in the main menu, and only the first group's separator is tagged
            // DoubleSeparatorTag and doubled. If the first group is the submenu, firstGroup is
            // already cleared, so no doubled separator appears.
            if (unknownBluetooth) {
                target = new QMenu(caption, menu);
                target->setProperty(PortsSubMenuProperty, true);
                menu->addMenu(target);
            } else {
                target = menu;
                QAction* separator = menu->addSeparator();
                if (firstGroup) {
                    separator->setData(DoubleSeparatorTag);
                    menu->addSeparator();
                }
                QAction* heading =
                    menu->addAction(QStringLiteral("   *** ") + caption + QStringLiteral(" ***"));
                heading->setEnabled(false);
            }
            firstGroup = false;
        }
        // Actions pair with ports by index. A port beyond the end of Actions shows its display
        // name and is disabled; a non-empty action caption replaces the display name.
        TComDeviceAction* action = i < Actions.size() ? Actions[i].get() : nullptr;
        QAction* item =
            target->addAction(action && !action->Caption.isEmpty() ? action->Caption : port.DisplayName());
        item->setCheckable(true);
        item->setChecked(action && action->Checked);
        if (action) {
            // The QPointer makes a trigger after the action's deletion do nothing, and the item as
            // connection context ends the connection along with the item.
            QPointer<TComDeviceAction> guarded(action);
            QObject::connect(item, &QAction::triggered, item, [guarded] {
                if (guarded) {
                    guarded->Execute();
                }
            });
        } else {
            item->setEnabled(false);
        }
    }
}

// --- port speed-up

int TPlatformQt::GetCommunicationSpeed(const QString& Device) {
    return FLatencyTimer.Read(Device);
}

bool TPlatformQt::CanSpeedUpCommunicationPort(const QString& Device) {
    // Examples: a reading of 16 allows speeding up but not a reset; a reading of 1 allows a reset
    // but not speeding up; a reading below 1 allows neither.
    return GetCommunicationSpeed(Device) > 1;
}

bool TPlatformQt::CanResetDefaultCommunicationDeviceSpeed(const QString& Device) {
    const int speed = GetCommunicationSpeed(Device);
    return speed >= 1 && speed != 16;
}

bool TPlatformQt::SpeedUpCommunicationPort(const QString& Device) {
    return WriteLatencyTimer(Device, 1);
}

bool TPlatformQt::ResetDefaultCommunicationSpeed(const QString& Device) {
    return WriteLatencyTimer(Device, 16);
}

// Only ltwDone counts as success. On ltwNotPermitted, the udev rule for Value goes to the callback
// or, without one, into an information message; any other result returns false silently.
bool TPlatformQt::WriteLatencyTimer(const QString& Device, int Value) {
    const TLatencyTimerWrite result = FLatencyTimer.Write(Device, Value);
    if (result == ltwNotPermitted) {
        const QString rule = TFtdiLatencyTimer::UdevRule(Value);
        if (FOnLatencyTimerReadOnly) {
            FOnLatencyTimerReadOnly(Device, Value, rule);
        } else if (Common) {
            Common->InformationMessage(
                ::Translate(
                    "Only the system administrator can change the latency timer of this port. This line in a "
                    "file in /etc/udev/rules.d sets it whenever the adapter is plugged in:") +
                QStringLiteral("\n\n") + rule);
        }
    }
    return result == ltwDone;
}

// --- machine identity

QString TPlatformQt::GetVolumeLabel(const QString&) {
    // Always empty.
    return QString();
}

std::uint32_t TPlatformQt::GetVolumeSerialNumber(const QString& RootPath) {
    // Derived from the file-system serial of RootPath; the Str variants give the text form of the
    // same code.
    return ComputerCodeOf(FileSystemSerial(RootPath));
}

QString TPlatformQt::GetVolumeSerialNumberStr(const QString& RootPath) {
    return ComputerCodeText(GetVolumeSerialNumber(RootPath));
}

std::uint32_t TPlatformQt::GetSystemVolumeSerialNumber() {
    // Derived from the machine-id files in FMachineIdFiles.
    return ComputerCodeOf(MachineSerial(FMachineIdFiles));
}

QString TPlatformQt::GetSystemVolumeSerialNumberStr() {
    return ComputerCodeText(GetSystemVolumeSerialNumber());
}

QString TPlatformQt::GetLoggedUsername() {
    return LoggedUserName();
}

QString TPlatformQt::GetThisPcName() {
    return QSysInfo::machineHostName();
}

QString TPlatformQt::GetCpuSerialNumber() {
    return GetHardwareSerialNumber(FTempDir, QStringLiteral("cpu"), true);
}

QString TPlatformQt::GetMotherboardSerialNumber() {
    // Cached after the first call. The placeholder text is non-empty, so a failed query is cached
    // too. CPU and disk are queried on every call.
    if (FMotherBoardSerial.isEmpty()) {
        FMotherBoardSerial = GetHardwareSerialNumber(FTempDir, QStringLiteral("baseboard"), true);
    }
    return FMotherBoardSerial;
}

QString TPlatformQt::GetHardDiscSerialNumber() {
    return GetHardwareSerialNumber(FTempDir, QStringLiteral("diskdrive"), true);
}

QString TPlatformQt::GetHardwareSerialNumber(const QString& TempDir, const QString& DeviceClass,
                                             bool RepeatOnTimeout) {
    QString result = QStringLiteral("$$ UNAVAILABLE $$");
    // FHardwareQueries, when set, replaces the built-in query for the device class.
    const THardwareQuery query =
        FHardwareQueries ? FHardwareQueries(DeviceClass) : HardwareQueryFor(DeviceClass);
    if (!query.IsValid()) {
        return result;
    }
    const TSysCommandResult run =
        RunSysCommand(query.Program, query.Arguments, QString(), FHardwareQueryTimeout);
    if (!run.Started || !run.Finished) {
        // A process that did not start or did not finish in time is run once more with
        // RepeatOnTimeout false, so there are at most two runs before the placeholder is returned.
        return RepeatOnTimeout ? GetHardwareSerialNumber(TempDir, DeviceClass, false) : result;
    }
    QString answer;
    // An answer that cannot be parsed leaves the placeholder.
    if (HardwareQueryAnswer(run.Output, query.HeadingLines, answer)) {
        result = answer;
    }
    return result;
}

QString TPlatformQt::GetNativeCpuInfo() {
    QFile file(QStringLiteral("/proc/cpuinfo"));
    QString text;
    // When /proc/cpuinfo cannot be read, NativeCpuInfo still gets the architecture with an empty
    // text.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        text = QString::fromLatin1(file.readAll());
    }
    return NativeCpuInfo(QSysInfo::currentCpuArchitecture(), text);
}

// --- programs

bool TPlatformQt::ExecuteSysCommand(const QString& Path, const QString& Dir, int, int WaitTimeout,
                                    bool Wait) {
    // An empty path starts nothing. The third parameter is ignored, and the command runs with no
    // arguments.
    if (Path.isEmpty()) {
        return false;
    }
    return StartSysCommand(Path, {}, Dir, WaitTimeout, Wait);
}

void TPlatformQt::RestartExecutable() {
    // The new instance gets the same arguments; no shell is involved.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
}

void TPlatformQt::InitGnuGettextIgnores() {
    // Without Common there is no gettext engine to configure.
    if (!Common) {
        return;
    }
    // Registers what the gettext engine is to ignore: the text properties of the edit widgets, and
    // table and browser widgets as whole classes.
    TGnuGetText& engine = Common->GnuGetText();
    engine.IgnoreClassProperty(QStringLiteral("QLineEdit"), QStringLiteral("text"));
    engine.IgnoreClassProperty(QStringLiteral("QTextEdit"), QStringLiteral("plainText"));
    engine.IgnoreClassProperty(QStringLiteral("QPlainTextEdit"), QStringLiteral("plainText"));
    engine.IgnoreClass(QStringLiteral("QTableWidget"));
    engine.IgnoreClass(QStringLiteral("QTextBrowser"));
}
