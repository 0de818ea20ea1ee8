/*
 * Builds the OBD configuration page from fixed-geometry frames, labels and buttons, then binds it
 * to the OBD module's UI-state variables. Each refresh is driven by a binding. A change of the car
 * info or of the main OBD action redraws the whole controller picture through RefreshObdInfo. The
 * two PID counts and the main action feed PidsCountChanged. The stored protocol shows or hides the
 * key-byte row. "Connect only to this OBD controller" writes the choice under a section lock,
 * flashes the choice panel and reconnects. The check box below it can only switch the choice off.
 */
#include "Win.PageObdConfig.h"

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Modules.OBD.Module.h"
#include "RActions.h"
#include "Win.ObdPageParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>

using namespace ObdPageParts;

namespace {

// Every binding of this page is registered under this category, passed as the last argument of
// each Bind call.
const QString KCategory = QStringLiteral("PageObdConfig");
// Shown in every value label when nothing is connected or a detected slot is empty. The key-byte
// label combines it twice as "----- / -----".
const QString KNoValue = QStringLiteral("-----");
// ShowTrimsState puts this on a frame's border when the fuel trims are available. The missing
// colour also goes into the label's style sheet.
constexpr TColor KTrimsAvailable = 0x008000;  // RGB 008000
constexpr TColor KTrimsMissing = 0x0000FF;    // RGB FF0000
// The flash of the choice panel: 30 ms between steps of 7.
constexpr std::uint32_t KNotifyInterval = 30;
// Passed with KNotifyInterval to NotifyUI when SetConnectOnlyToClick flashes the choice panel.
constexpr int KNotifyStep = 7;

// Creates a smooth panel with no fill colour (clNone), so only its border can show. A width of 0
// gives a frame that SetBorder can later switch to 1 to highlight it.
TAdvSmoothPanel* Frame(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Height,
                       int BorderWidth) {
    auto* panel = new TAdvSmoothPanel(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setGeometry(Left, Top, Width, Height);
    // The fill is taken as a local copy, so every change must be written back with SetFill to take
    // effect.
    TGDIPFill fill = panel->Fill();
    fill.Color = clNone;
    fill.BorderWidth = BorderWidth;
    panel->SetFill(fill);
    return panel;
}

// Changes only the border width and keeps the border colour. This lets the connected-state width
// and the trims-state colour on the same frame stay independent.
void SetBorder(TAdvSmoothPanel* Panel, int Width) {
    TGDIPFill fill = Panel->Fill();
    fill.BorderWidth = Width;
    Panel->SetFill(fill);
}

// Creates a named glow button with caption and geometry. Callers set layout, picture or action
// afterwards.
TAdvGlowButton* GlowButton(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top,
                           int Width, int Height) {
    auto* button = new TAdvGlowButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->SetCaption(Caption);
    button->setGeometry(Left, Top, Width, Height);
    return button;
}

}  // namespace

// Lays out the page at its design size, then binds it, hides the info buttons and the choice
// panel's border, and applies the size-dependent layout once.
TPageObdConfig::TPageObdConfig(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageObdConfig"));
    setWindowTitle(QStringLiteral("PageObdConfig"));
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    // The design size of 796 x 402; SetAlign with alClient later stretches the page over its
    // parent.
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // --- the connected controller
    TAdvSmoothPanel* connected = Frame(page, "AdvSmPnlConnectedControllerInfo", 8, 8, 380, 148, 1);
    Label(connected, "LblConnectedControllerCaption", QStringLiteral("Connected to:"), 8, 4, 300, 18);
    Label(connected, "LblConnectedControllerType", QStringLiteral("OBD type:"), 8, 28, 100, 18);
    LblConnectedControllerTypeValue =
        Label(connected, "LblConnectedControllerTypeValue", KNoValue, 112, 28, 260, 18);
    // The key bytes sit in their own frame so that the protocol binding can hide the whole row at
    // once.
    AdvSmPnlConnectedControllerKeywords =
        Frame(connected, "AdvSmPnlConnectedControllerKeywords", 4, 50, 372, 24, 0);
    Label(AdvSmPnlConnectedControllerKeywords, "LblConnectedControllerKeywords",
          QStringLiteral("ISO KW1/KW2:"), 4, 3, 104, 18);
    LblConnectedControllerKeywordsValueKW1 =
        Label(AdvSmPnlConnectedControllerKeywords, "LblConnectedControllerKeywordsValueKW1",
              KNoValue + QStringLiteral(" / ") + KNoValue, 108, 3, 260, 18);
    // This frame's border width marks the connected state in RefreshObdInfo, and its colour marks
    // the trims state in PidsCountChanged.
    AdvSmPnlConnectedControllerBorder =
        Frame(connected, "AdvSmPnlConnectedControllerBorder", 4, 78, 372, 62, 0);
    Label(AdvSmPnlConnectedControllerBorder, "LblConnectedControllerAddress", QStringLiteral("Address:"), 4,
          8, 104, 18);
    LblConnectedControllerAddressValue = Label(
        AdvSmPnlConnectedControllerBorder, "LblConnectedControllerAddressValue", KNoValue, 108, 8, 220, 18);
    Label(AdvSmPnlConnectedControllerBorder, "LblConnectedControllerPids", QStringLiteral("PIDs:"), 4, 34,
          104, 18);
    LblConnectedControllerPidsValue = Label(AdvSmPnlConnectedControllerBorder,
                                            "LblConnectedControllerPidsValue", KNoValue, 108, 34, 220, 18);
    // Slot 0 belongs to the connected controller; slots 1..3 belong to the three detected rows.
    InfoButtons[0] =
        GlowButton(AdvSmPnlConnectedControllerBorder, "AdvGwBConnectedObdInfo", QString(), 338, 16, 28, 28);

    // --- the detected controllers
    TAdvSmoothPanel* detected = Frame(page, "AdvSmPnlDetectedControllers", 396, 8, 392, 296, 1);
    Label(detected, "LblDetectedControllersCount", QStringLiteral("Count:"), 8, 6, 100, 18);
    LblDetectedControllersCountValue =
        Label(detected, "LblDetectedControllersCountValue", KNoValue, 112, 6, 100, 18);
    // The rows are 88 pixels apart: n = 0 starts at top 30, n = 1 at 118, n = 2 at 206. Object
    // names carry n + 1, so the rows are named 1..3.
    for (int n = 0; n < 3; ++n) {
        const QByteArray number = QByteArray::number(n + 1);
        TAdvSmoothPanel* row = Frame(detected, QByteArray("AdvSmPnlDetectedController" + number).constData(),
                                     4, 30 + n * 88, 384, 84, 0);
        DetectedBorders[n] = Frame(
            row, QByteArray("AdvSmPnlDetectedController" + number + "Border").constData(), 2, 6, 204, 70, 0);
        // These captions are never looked up, so they get no object name.
        Label(DetectedBorders[n], "", QStringLiteral("Address:"), 6, 8, 70, 18);
        DetectedAddresses[n] = Label(
            DetectedBorders[n], QByteArray("LblDetectedControllersAddress" + number + "Value").constData(),
            KNoValue, 80, 8, 118, 18);
        Label(DetectedBorders[n], "", QStringLiteral("PIDs:"), 6, 38, 70, 18);
        DetectedPids[n] =
            Label(DetectedBorders[n], QByteArray("LblDetectedControllersPids" + number + "Value").constData(),
                  KNoValue, 80, 38, 118, 18);
        InfoButtons[n + 1] =
            GlowButton(DetectedBorders[n], QByteArray("AdvGwBObdController" + number + "Info").constData(),
                       QString(), 172, 36, 28, 28);
        ConnectOnlyTo[n] =
            GlowButton(row, QByteArray("AdvGwBConnectOnlyTo" + number).constData(),
                       QStringLiteral("Connect only to this OBD controller"), 212, 16, 166, 52);
        ConnectOnlyTo[n]->SetLayout(TAdvGlowButton::blGlyphTop);
        ConnectOnlyTo[n]->SetWordWrap(true);
        // n is captured by value, so each button reports its own row index 0..2.
        connect(ConnectOnlyTo[n], &QAbstractButton::clicked, this, [this, n] { SetConnectOnlyToClick(n); });
    }

    // --- the stored choice of one controller
    AdvSmPnlConnectOnlyToSelectedNotify =
        Frame(page, "AdvSmPnlConnectOnlyToSelectedNotify", 8, 162, 380, 134, 2);
    {
        // The border is red and 2 pixels wide. The constructor later sets its opacity to 0, so it
        // only appears while NotifyUI flashes the panel.
        TGDIPFill fill = AdvSmPnlConnectOnlyToSelectedNotify->Fill();
        fill.BorderColor = clRed;
        AdvSmPnlConnectOnlyToSelectedNotify->SetFill(fill);
    }
    QWidget* notify = AdvSmPnlConnectOnlyToSelectedNotify;
    Label(notify, "LblConnectOnlyToProtocol", QStringLiteral("Protocol:"), 8, 6, 100, 18);
    // These two value labels are not kept in fields: BindControls finds them by object name, so
    // the names must not change.
    Label(notify, "LblConnectOnlyToProtocolValue", KNoValue, 112, 6, 260, 18);
    Label(notify, "LblConnectOnlyToAddress", QStringLiteral("Address:"), 8, 28, 100, 18);
    Label(notify, "LblConnectOnlyToAddressValue", KNoValue, 112, 28, 260, 18);
    LblConnectToSelectedInstruction =
        Label(notify, "LblConnectToSelectedInstruction",
              QStringLiteral("To change selected address connect to OBD and click:"), 8, 48, 364, 34);
    LblConnectToSelectedInstruction->setWordWrap(true);
    LblConnectToSelectedInstruction2 =
        Label(notify, "LblConnectToSelectedInstruction2",
              QStringLiteral("Connect only to this OBD controller"), 8, 85, 364, 18);
    QFont bold = LblConnectToSelectedInstruction2->font();
    bold.setBold(true);
    LblConnectToSelectedInstruction2->setFont(bold);
    ChBConnectOnlyToSelectedController =
        CheckBox(notify, "ChBConnectOnlyToSelectedController",
                 QStringLiteral("Connect only to selected OBD controller"), 8, 108, 364, 20);
    // Connected to clicked rather than toggled. Qt emits clicked only for user clicks, so the
    // binding setting the box does not re-enter the handler.
    connect(ChBConnectOnlyToSelectedController, &QCheckBox::clicked, this,
            [this] { ChBConnectOnlyToSelectedControllerClick(); });

    // --- how fuel trims are read
    auto* correctionsType = new QFrame(page);
    correctionsType->setObjectName(QStringLiteral("PnlOBDCorrectionsType"));
    correctionsType->setGeometry(8, 302, 380, 32);
    Label(correctionsType, "LblOBDCorrectionsType", QStringLiteral("OBD corrections type"), 6, 7, 190, 18);
    GwBOBDCorrectionsType =
        GlowButton(correctionsType, "GwBOBDCorrectionsType", QStringLiteral("Select"), 200, 3, 172, 26);
    auto* inverted = new QFrame(page);
    inverted->setObjectName(QStringLiteral("PnlOBDCorrectionsInverted"));
    inverted->setGeometry(8, 338, 380, 28);
    ChBOBDCorrectionsInverted = CheckBox(inverted, "ChBOBDCorrectionsInverted",
                                         QStringLiteral("Inverted OBD corrections"), 6, 4, 366, 20);
    AdvGwBReadConfigFromFile =
        GlowButton(page, "AdvGwBReadConfigFromFile", QStringLiteral("Read OBD settings from file..."), 396,
                   318, 392, 34);

    CreateStatusPanel(page, 200, 130, 396, 120);

    // The picture holders lie outside the page panel.
    AdvGwBPictureLarge = GlowButton(PnlBaseView(), "AdvGwBPictureLarge", QString(), 0, 0, 48, 48);
    AdvGwBPictureLarge->SetPicture(QIcon::fromTheme(QStringLiteral("dialog-information")));
    AdvGwBPictureLarge->hide();
    AdvGwBPictureSmall = GlowButton(PnlBaseView(), "AdvGwBPictureSmall", QString(), 0, 0, 16, 16);
    AdvGwBPictureSmall->SetPicture(QIcon::fromTheme(QStringLiteral("dialog-information")));
    AdvGwBPictureSmall->hide();

    // The page is aligned before binding, so the bindings see the final control tree.
    SetAlign(page, alClient);
    BindControls();
    // The info buttons only get their picture when sized; the notification frame shows only while
    // it flashes.
    for (TAdvGlowButton* button : InfoButtons) {
        // Hidden here; whoever shows them gets the picture set by UpdateControlSize.
        button->hide();
    }
    AdvSmPnlConnectOnlyToSelectedNotify->SetBorderOpacity(0);
    // With nullptr every size-dependent rule runs: the pictures of all info buttons and the
    // position of the second instruction line.
    UpdateControlSize(nullptr);
}

// FPnlPage is a QPointer. If the page widget is already destroyed it reads null, and the unbinding
// is skipped.
TPageObdConfig::~TPageObdConfig() {
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

// Looks the module up on every call. It yields null when there is no manager or no OBD module.
TModuleOBD* TPageObdConfig::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
}

// Returns without binding anything if the binder, the binding utilities or the OBD module is
// missing. The page then keeps its design-time texts.
void TPageObdConfig::BindControls() {
    TModuleOBD* obd = Module();
    if (!Binder || !BindingUtils || !obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    QWidget* page = FPnlPage;
    BindingUtils->BindObdConnectionStatusPanelControls(
        page->findChild<TAdvSmoothPanel*>(QStringLiteral("AdvPanelOBDStatus")));
    // Read-only: the box only mirrors the variable. Any change goes through
    // ChBConnectOnlyToSelectedControllerClick.
    Binder->Bind(ui->FOBDConnectToSelectedEcu, ChBConnectOnlyToSelectedController, QStringLiteral("Checked"),
                 {boReadOnly, boBoolValue}, QString(), KCategory);
    Binder->Bind(ui->FOBDProtocol_EE,
                 page->findChild<QLabel*>(QStringLiteral("LblConnectOnlyToProtocolValue")),
                 QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(), KCategory);
    Binder->Bind(ui->FLocalOBDSelectedAddrString,
                 page->findChild<QLabel*>(QStringLiteral("LblConnectOnlyToAddressValue")),
                 QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(), KCategory);
    // The connection state too: a link that goes leaves no stale controller on the page.
    const TVariableChangeEvent refresh = [this](const TVariableChange&) { RefreshObdInfo(); };
    Binder->BindReadOnly(ui->FLocalOBDCarInfoChanged, page, refresh, KCategory);
    Binder->BindReadOnly(ui->FOBDactionMain, page, refresh, KCategory);
    const TVariableChangeEvent pids = [this](const TVariableChange& Change) { PidsCountChanged(Change); };
    // The main action is bound as well, so a change of link state redraws the PID label too, for
    // example back to "-----" after a disconnect.
    for (TVariable* count : {static_cast<TVariable*>(ui->FLocalOBDPidsCount01_20),
                             static_cast<TVariable*>(ui->FLocalOBDPidsCount21_80),
                             static_cast<TVariable*>(ui->FOBDactionMain)}) {
        Binder->BindReadOnly(count, LblConnectedControllerPidsValue, pids, KCategory);
    }
    Binder->BindReadOnly(
        ui->FOBDProtocol_EE, AdvSmPnlConnectedControllerKeywords,
        [this](const TVariableChange& Change) {
            // For example, protocol 2 shows the key-byte row and protocol 5 hides it; anything
            // outside 1..3 hides it.
            const int protocol = Change.Variable->IntValue();
            // ISO 9141, KWP2000 slow and fast carry key bytes; the CAN protocols do not.
            AdvSmPnlConnectedControllerKeywords->setVisible(protocol >= 1 && protocol <= 3);
        },
        KCategory);
    // The helper binds the corrections type and the inversion box and returns the inversion box's
    // panel. The loop below gives both of them the variable's hint.
    QWidget* invertedPanel = ObdPageParts::BindCorrectionsTypeAndInversion(
        ui, page, GwBOBDCorrectionsType, ChBOBDCorrectionsInverted, KCategory);
    for (QWidget* control : {static_cast<QWidget*>(ChBOBDCorrectionsInverted), invertedPanel}) {
        Binder->Bind(ui->FOBDConfig_1_EE_isCorrectionsInverted, control, QStringLiteral("Hint"),
                     {boReadOnly, boVarHint}, QString(), KCategory);
    }
}

// Gives the file button the controller's "ActReadOBDFromFile" action. Without the controller VCL
// the button gets no action.
void TPageObdConfig::InitDependencies() {
    if (OrvexControllerVcl) {
        AdvGwBReadConfigFromFile->SetAction(OrvexControllerVcl->Action("ActReadOBDFromFile"));
    }
}

// Reads everything anew from the module on each call, so it can follow any of its triggers in any
// order.
void TPageObdConfig::RefreshObdInfo() {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    const bool connected = ui->OBDSystemConnected(false);
    // 1. The connected controller.
    SetBorder(AdvSmPnlConnectedControllerBorder, connected ? 1 : 0);
    if (connected) {
        LblConnectedControllerAddressValue->setText(obd->GetConnectedOBDAddres());
        LblConnectedControllerTypeValue->setText(obd->FormatOBDType());
        LblConnectedControllerKeywordsValueKW1->setText(
            Format(QStringLiteral("%s / %s"), {ui->FOBDkw1->Formatted(), ui->FOBDkw2->Formatted()}));
    } else {
        LblConnectedControllerAddressValue->setText(KNoValue);
        LblConnectedControllerTypeValue->setText(KNoValue);
        LblConnectedControllerKeywordsValueKW1->setText(
            Format(QStringLiteral("%s / %s"), {KNoValue, KNoValue}));
    }
    // 2. The choice can change only while the link is not busy.
    const bool offline = OrvexManager && OrvexManager->IsOffLineModeActive();
    // The box is enabled offline, and when the link is fully connected or fully disconnected. In
    // states between those it stays disabled.
    ChBConnectOnlyToSelectedController->setEnabled(offline || ui->OBDSystemConnected(true) ||
                                                   ui->OBDSystemDisconnected());
    // 3. The detected controllers.
    const int count = ui->FOBDnumberOfControllers->IntValue();
    for (int n = 0; n < 3; ++n) {
        const auto i = static_cast<std::size_t>(n);
        if (connected && n < count) {
            DetectedPids[i]->setText(obd->GetTempPidsCount(n));
            // False: the hint of a detected row leaves out the line about the connected
            // controller.
            ShowTrimsState(DetectedPids[i], DetectedBorders[i], obd->GetTempIsTrimsAvailable(n), false);
        } else {
            DetectedPids[i]->setText(KNoValue);
            // An empty row is shown as available, so it never turns red.
            ShowTrimsState(DetectedPids[i], DetectedBorders[i], true, false);
        }
    }
    if (connected) {
        LblDetectedControllersCountValue->setText(ui->FOBDnumberOfControllers->Formatted());
        for (int n = 0; n < 3; ++n) {
            DetectedAddresses[static_cast<std::size_t>(n)]->setText(obd->GetTempOBDAddres(n));
            // For example, a count of 2 enables the buttons of rows 0 and 1 and disables row 2.
            ConnectOnlyTo[static_cast<std::size_t>(n)]->setEnabled(count > n);
        }
    } else {
        LblDetectedControllersCountValue->setText(KNoValue);
        for (int n = 0; n < 3; ++n) {
            DetectedAddresses[static_cast<std::size_t>(n)]->setText(KNoValue);
            // Enabled: a click then only beeps.
            ConnectOnlyTo[static_cast<std::size_t>(n)]->setEnabled(true);
        }
    }
    // 4. The connected one among the detected.
    const int index = obd->GetConnectedControllerIdx();
    for (int n = 0; n < 3; ++n) {
        SetBorder(DetectedBorders[static_cast<std::size_t>(n)], connected && n == index ? 1 : 0);
    }
}

// For example, 16 PIDs in the first range and 4 in the second show as "16 (+4)". A disconnected
// link shows "-----" and no red.
void TPageObdConfig::PidsCountChanged(const TVariableChange&) {
    TModuleOBD* obd = Module();
    TUIStateOBD* ui = obd->UIState();
    if (ui->OBDSystemConnected(false)) {
        LblConnectedControllerPidsValue->setText(
            Format(QStringLiteral("%d (+%d)"),
                   {ui->FLocalOBDPidsCount01_20->IntValue(), ui->FLocalOBDPidsCount21_80->IntValue()}));
        ShowTrimsState(LblConnectedControllerPidsValue, AdvSmPnlConnectedControllerBorder,
                       obd->IsTrimsAvailable(), true);
    } else {
        LblConnectedControllerPidsValue->setText(KNoValue);
        ShowTrimsState(LblConnectedControllerPidsValue, AdvSmPnlConnectedControllerBorder, true, true);
    }
}

// Clearing the style sheet restores the label's inherited colour; only the missing case sets a
// colour.
void TPageObdConfig::ShowTrimsState(QLabel* Label, TAdvSmoothPanel* Frame, bool Available,
                                    bool ConnectedController) {
    // A style sheet, not the palette: the resize helper puts the designed font (colour included)
    // back on every rescaling.
    Label->setStyleSheet(
        Available ? QString()
                  : QStringLiteral("QLabel { color: %1; }").arg(ColorToQColor(KTrimsMissing).name()));
    Frame->setToolTip(
        Available ? QString() : TOrvexController::GetOBDUnavailableTrimsMessage(ConnectedController, false));
    TGDIPFill fill = Frame->Fill();
    fill.BorderColor = Available ? KTrimsAvailable : KTrimsMissing;
    Frame->SetFill(fill);
}

void TPageObdConfig::SetConnectOnlyToClick(int N) {
    TModuleOBD* obd = Module();
    // Without a module or a fully connected link the click only beeps, so nothing is stored.
    if (!obd || !obd->UIState()->OBDSystemConnected(true)) {
        Common->WarningBeep(QStringLiteral("SetConnectOnlyToClick"), false);
        return;
    }
    {
        // The lock covers only the write of the choice. It is released before the panel flashes
        // and the link reconnects.
        TVariable::TSectionLock lock;
        obd->SetConnectOnlyToSelected(N);
    }
    if (OrvexMenus) {
        OrvexMenus->NotifyUI(AdvSmPnlConnectOnlyToSelectedNotify, KNotifyInterval, KNotifyStep);
    }
    if (OrvexControllerVcl) {
        // The reconnect runs at once here. Switching the choice off instead queues it through
        // InvokeLater.
        OrvexControllerVcl->ActOBDReconnectExecute();
    }
}

void TPageObdConfig::ChBConnectOnlyToSelectedControllerClick() {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    const bool checked = ChBConnectOnlyToSelectedController->isChecked();
    // A click that leaves the box equal to the stored flag does nothing.
    if (checked == ui->FOBDConnectToSelectedEcu->Enabled()) {
        return;
    }
    if (!checked) {
        {
            TVariable::TSectionLock lock;
            // Switching off needs no controller: the flag is cleared under the lock and the link
            // reconnects only if it is connected.
            ui->FOBDConnectToSelectedEcu->SetEnabled(false);
        }
        if (ui->OBDSystemConnected(true) && OrvexControllerVcl) {
            TCommonUi::InvokeLater(OrvexControllerVcl->MainForm(),
                                   OrvexControllerVcl->Action("ActOBDReconnect"));
        }
        return;
    }
    // Only "Connect only to this OBD controller" switches it on, with the controller it names.
    TCommonUi::SafeSetChecked(ChBConnectOnlyToSelectedController, false);
    Common->WarningMessage(
        ::Translate("To enable this option use correct button with the following text") +
        QStringLiteral(":\r\n") +
        Format(QStringLiteral("   \"%s\""), {::Translate("Connect only to this OBD controller")}));
}

// With nullptr every rule applies. Otherwise only the rule for the control that was resized
// applies.
void TPageObdConfig::UpdateControlSize(QWidget* AControl) {
    for (TAdvGlowButton* button : InfoButtons) {
        if (!AControl || AControl == button) {
            // Either side below 32 pixels counts as small. The buttons are created at 28 x 28, so
            // they take the small picture until scaling makes both sides at least 32.
            const bool small = button->width() < 32 || button->height() < 32;
            button->SetPicture((small ? AdvGwBPictureSmall : AdvGwBPictureLarge)->Picture());
        }
    }
    if (!AControl || AControl == LblConnectToSelectedInstruction) {
        // The first instruction's height can change with rescaling and word wrap, so the bold line
        // is moved to stay just under it.
        LblConnectToSelectedInstruction2->move(
            LblConnectToSelectedInstruction2->x(),
            LblConnectToSelectedInstruction->y() + LblConnectToSelectedInstruction->height() + 3);
    }
}

// The page's colour comes from the shared page parts, and this runs each time the view's colours
// are updated.
void TPageObdConfig::UpdateControlColors() {
    ApplyPageColor(FPnlPage);
}
