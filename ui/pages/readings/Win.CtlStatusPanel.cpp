/*
 * Builds and drives the status panel that sits in the readings panel: a column with a state strip
 * on top, a middle band holding two error buttons, the driver panel's switch and a warning
 * picture, then a status strip. Each strip stacks one hidden label per case from the look tables.
 * The update methods gather program-wide state into an inputs struct, pick a label with the pure
 * Choose functions and show only that label. The warning band takes its colours and picture from
 * TWarningBlink, which is stepped on every update call. The event filter sends mouse input on
 * strips, labels and buttons to controller actions, and InitDependencies and CleanDependencies
 * subscribe and unsubscribe three message handlers as a pair.
 */
#include "Win.CtlStatusPanel.h"

#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "AdvToolBarPager.h"
#include "ControlAlign.h"
#include "ImageList.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Clock.h"
#include "Lib.CommonUi.h"
#include "Lib.Images.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.PortFinder.h"
#include "Lib.Translate.h"
#include "Lib.Updater.h"
#include "Lib.Warnings.h"
#include "Lib.WarningsVcl.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "RwNotebook.h"
#include "Win.CtlDriverPanel.h"
#include "Win.ViewSwitcherRibbon.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

// The program-wide instance. IsMainInstance compares against it, so only that instance runs the
// page actions on a left-click of an error button. The destructor clears it only when it points at
// the panel being destroyed.
TCtlStatusPanel* CtlStatusPanel = nullptr;

namespace {

constexpr TColor PanelBack = 0xFAF1E9;   // #E9F1FA
constexpr TColor PanelText = 0x723708;   // #083772
constexpr TColor TopLine = 0xE3B28D;     // #8DB2E3
constexpr TColor StripBack = 0xF5E8D8;   // #D8E8F5
constexpr TColor WarnRed = 0x0000FF;     // #FF0000
constexpr TColor WarnOrange = 0x40CFFF;  // #FFCF40
constexpr TColor WarnYellow = 0x00FFFF;  // #FFFF00
// Least time between two picture changes of an error button in CheckErrorsWarning.
constexpr std::uint64_t ButtonPictureMs = 700;
// How long each of the two alternating blink colours is held before the other takes over.
constexpr std::uint64_t BlinkMs = 500;
// How long the yellow notify step lasts after the set of warnings changes, before the red and
// orange blinking starts.
constexpr std::uint64_t NotifyMs = 1000;
// Shared by the not-connected and disconnected labels, because a double-click on either runs the
// connect action.
const char* const AutoConnectHint = "Double-click to auto connect";

// One strip label's look. Caption and Hint are untranslated keys, and a null Hint leaves the label
// without a tooltip.
struct TLabelLook {
    const char* Name;
    const char* Caption;
    TColor Back;
    TColor Text;
    bool Bold;
    const char* Hint;
};

// Table 1: the state strip (colours as TColor, 0xBBGGRR).
const TLabelLook StateLooks[StateLabelCount] = {
    {"LblSystemStateOff", "OFF", 0xA4A0A0, clBlack, true, nullptr},
    {"LblSystemStateSleep", "SLEEP", 0xF28CBF, clBlack, true, nullptr},
    {"LblSystemStateIgnition", "IGNITION", 0x808080, clBlack, true, nullptr},
    {"LblSystemStateMalfunction", "MALFUNCTION", clBlack, 0x0000FF, true, nullptr},
    {"LblSystemStateRunPetrol", "PETROL", 0x0000FF, clBlack, true, nullptr},
    {"LblSystemStateRunWait", "WAIT", 0x008080, clBlack, true, nullptr},
    {"LblSystemStateRunGas", "GAS", 0x00FF00, clBlack, true, nullptr},
    {"LblSystemStateRunGasAutoReturn", "GAS (auto-return)", 0x0080FF, clBlack, true, nullptr},
    {"LblSystemStateUnknown", "UNKNOWN", 0x808080, clBlack, true, nullptr},
};

// Table 2: the status strip.
const TLabelLook StatusLooks[StatusLabelCount] = {
    {"LblStatusDeviceOffLine", "NOT CONNECTED", 0xA4A0A0, 0x0000FF, true, AutoConnectHint},
    {"LblStatusDeviceDisconnected", "Device disconnected", 0x0000FF, clBlack, true, AutoConnectHint},
    {"LblStatusDeviceReconnecting", "Connecting...", 0x0000FF, 0x6E1500, true, nullptr},
    {"LblStatusDeviceSearching", "Searching for device...", 0x0080FF, clBlack, false, nullptr},
    {"LblStatusDeviceInitializing", "Reading settings...", 0x00FF00, clBlack, true, nullptr},
    {"LblStatusDeviceSending", "Writing settings...", 0xFFE000, clBlack, true, nullptr},
    {"LblStatusDeviceConnected", "Device connected", 0xE4AE88, 0x6E1500, false,
     "Right-click for context menu"},
    {"LblStatusDeviceUpdate", "Old version", 0xD75395, clBlack, true, nullptr},
    {"LblStatusDeviceLocked", "Device locked", clBlack, 0x0000FF, true, "Double-click to unlock"},
    {"LblStatusDeviceBootloader", "Bootloader mode", 0x00FFFF, clBlack, true,
     "Click to show update firmware page"},
    {"LblStatusDevicePrepareBootloader", "Preparing bootloader...", 0x00FFFF, clBlack, true, nullptr},
    {"LblStatusDevicePrepareApplication", "Preparing application...", 0x00FFFF, clBlack, true, nullptr},
    {"LblStatusDeviceUpdating", "Updating firmware...", 0x00FFFF, clBlack, true, nullptr},
};

// Each label is created hidden. ShowOnly later makes exactly one label per strip visible, so the
// strip stays blank until the first update. The 11-pixel font can be overridden afterwards, as is
// done for the not-connected label.
QLabel* MakeLabel(QWidget* Strip, const TLabelLook& Look) {
    auto* label = new QLabel(::Translate(Look.Caption), Strip);
    label->setObjectName(QString::fromLatin1(Look.Name));
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Look.Back));
    palette.setColor(QPalette::WindowText, ColorToQColor(Look.Text));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(Look.Bold);
    font.setPixelSize(11);
    label->setFont(font);
    if (Look.Hint) {
        label->setToolTip(::Translate(Look.Hint));
    }
    label->hide();
    return label;
}

void SetBackground(QWidget* Widget, TColor Color) {
    // Without auto-fill the palette's Window colour would not be painted behind the widget.
    Widget->setAutoFillBackground(true);
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    Widget->setPalette(palette);
}

// The warning sign of the program's own artwork, red or blue.
QPixmap WarningPicture(const QColor& Color) {
    // Draws a 32 by 32 triangle with an exclamation mark on a transparent ground. The outline is a
    // darker shade of the fill colour.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(30, 29);
    triangle.lineTo(2, 29);
    triangle.closeSubpath();
    p.setPen(QPen(Color.darker(150), 2));
    p.setBrush(Color);
    p.drawPath(triangle);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 11), QPointF(16, 20));
    p.drawPoint(QPointF(16, 25));
    return picture;
}

// The hint an action was given; Qt answers an action's text when it has none.
QString OwnHint(QAction* Action) {
    // Compares the tooltip with the action's text after removing the ampersands and a trailing
    // ellipsis. Example: text "&Update..." becomes "Update". A tooltip of "Update" then yields an
    // empty string, while any other tooltip is returned as it is. The update hint for
    // ChooseStatusLabel therefore counts only when it was set on purpose.
    if (!Action) {
        return QString();
    }
    QString text = Action->text();
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("..."))) {
        text.chop(3);
    }
    const QString hint = Action->toolTip();
    return hint == text ? QString() : hint;
}

bool Enabled(TVariable* Variable) {
    // A missing variable reads as off. The value is read while the section lock is held.
    if (!Variable) {
        return false;
    }
    TVariable::TSectionLock lock;
    return Variable->IntValue() != 0;
}

int IntOf(TVariable* Variable) {
    // A missing variable reads as zero.
    if (!Variable) {
        return 0;
    }
    TVariable::TSectionLock lock;
    return Variable->IntValue();
}

QAction* ActionOf(const char* Name) {
    // Gives null while the controller does not exist yet, so every caller has to cope with a
    // missing action.
    return OrvexControllerVcl ? OrvexControllerVcl->Action(Name) : nullptr;
}

int ImageOf(const char* Name) {
    // Gives -1 when the action is missing or is not a TAction. FlashButton then treats -1 as an
    // index with no image.
    auto* action = qobject_cast<TAction*>(ActionOf(Name));
    return action ? action->ImageIndex() : -1;
}

}  // namespace

// --- the blink machine

TWarningBlink::TStep TWarningBlink::Update(int Count, bool Changed, bool UpdatesOnly, TWarningNotifyType Type,
                                           std::uint64_t Now) {
    TStep step;
    // With no warnings the machine resets: the next warning starts at red with a fresh timer, and
    // the panels go back to the styler's colours with both pictures hidden.
    if (Count == 0) {
        step.StylerColors = true;
        step.Picture = wpNone;
        Counter = 0;
        State = wbsColor1;
        return step;
    }
    // A constant-colour type gives red on every tick. It leaves Counter and State untouched, so
    // blinking resumes where it stopped if the type changes back.
    if (Type == wntConstColor) {
        step.Color = WarnRed;
        return step;
    }
    // A change restarts the cycle in the notify state. Example: a change at t=0 gives yellow until
    // a tick at t=1001 passes NotifyMs. That tick still returns yellow, because the step is filled
    // before the switch, and it moves to red. Red then lasts until t≥1502, and the cycle
    // alternates every 500 ms or so after that.
    if (Changed) {
        Counter = Now;
        State = wbsNotify;
    }
    // 64-bit ticks: no wrap can make the elapsed time huge or freeze the machine.
    const std::uint64_t elapsed = Now >= Counter ? Now - Counter : 0;
    // When the only visible warnings are update offers the picture is blue; otherwise it is red.
    const TPicture warning = UpdatesOnly ? wpBlue : wpRed;
    switch (State) {
        // Red is shown without a picture; the picture appears only in the orange and yellow steps,
        // so it flashes together with the colour.
        case wbsColor1:
            step.Color = WarnRed;
            step.Picture = wpNone;
            if (elapsed > BlinkMs) {
                Counter = Now;
                State = wbsColor2;
            }
            break;
        case wbsColor2:
            step.Color = WarnOrange;
            step.Picture = warning;
            if (elapsed > BlinkMs) {
                Counter = Now;
                State = wbsColor1;
            }
            break;
        case wbsNotify:
            step.Color = WarnYellow;
            step.Picture = warning;
            if (elapsed > NotifyMs) {
                Counter = Now;
                State = wbsColor1;
            }
            break;
    }
    return step;
}

// --- choosing the labels

TStripChoice TCtlStatusPanel::ChooseStateLabel(const TSystemStateInputs& In) {
    // Neither off-line mode nor application mode means no device state can be shown, so the strip
    // reads OFF. Preparing the bootloader also reads OFF.
    if (!In.OffLine && !In.AppMode) {
        return {slOff, {}, {}};
    }
    if (In.PreparingBootloader) {
        return {slOff, {}, {}};
    }
    // The malfunction flag wins over every system state code.
    if (In.Malfunction) {
        return {slMalfunction, {}, {}};
    }
    switch (In.SystemState) {
        case 0:
            return {In.Sleep ? slSleep : slOff, {}, {}};
        case 1:
            return {slIgnition, {}, {}};
        case 2:
            return {slMalfunction, {}, {}};
        case 3:
            // State 3 normally shows PETROL, but it shows GAS while the controller's auto-verify
            // is active.
            return {In.AutoVerify ? slRunGas : slRunPetrol, {}, {}};
        case 4:
            return {slRunWait, {}, {}};
        case 5:
            return {In.AutoReturn ? slRunGasAutoReturn : slRunGas, {}, {}};
        // Any other code shows the unknown label with the code in its caption. Example: code 7
        // gives the translated "UNKNOWN" followed by ": 7".
        default:
            return {
                slUnknown, Format(QStringLiteral("%s: %d"), {::Translate("UNKNOWN"), In.SystemState}), {}};
    }
}

TStripChoice TCtlStatusPanel::ChooseStatusLabel(const TStatusInputs& In) {
    // Appends the communicator's device name in parentheses to a translated text.
    const auto withDevice = [&In](const char* Text) {
        return Format(QStringLiteral("%s (%s)"), {::Translate(Text), In.Device});
    };
    // The device is named only when the port finder has a candidate. Without a candidate the
    // caption reads the translated "Waiting" followed by "...".
    const auto searching = [&]() -> TStripChoice {
        return {stSearching,
                In.HasCandidatePort ? withDevice("Searching for device")
                                    : ::Translate("Waiting") + QStringLiteral("..."),
                {}};
    };
    // Checks run in priority order: off-line, then an open connection dialog, then a search with
    // no mode yet, then application mode, bootloader mode and polling, with Disconnected as the
    // final fallback.
    if (In.OffLine) {
        return {stOffLine, {}, {}};
    }
    if (In.DialogOpen) {
        // While the connection dialog is open, only application mode with an initialisation
        // running shows Reading settings; every other case counts as searching.
        return In.AppMode && In.InitInProgress ? TStripChoice{stInitializing, {}, {}} : searching();
    }
    if (!In.AppMode && !In.BootMode && In.InitInProgress) {
        return searching();
    }
    if (In.AppMode) {
        if (In.PreparingBootloader) {
            return {stPrepareBootloader, {}, {}};
        }
        if (In.PreparingApplication) {
            return {stPrepareApplication, {}, {}};
        }
        // A locked device also gets a hint naming the device, and it replaces the label's tooltip.
        if (In.Locked) {
            return {stLocked,
                    {},
                    Format(QStringLiteral("%s (%s) - %s"),
                           {::Translate("Device locked"), In.Device, ::Translate("Double-click to unlock")})};
        }
        if (In.InitInProgress) {
            return {stInitializing, {}, {}};
        }
        if (In.WritingSettings) {
            return {stSending, {}, {}};
        }
        // An update hint of its own on the update action means an update is offered. The label
        // names the device, and the hint becomes its tooltip.
        if (!In.UpdateHint.isEmpty()) {
            return {stUpdate, withDevice("Old version"), In.UpdateHint};
        }
        return {stConnected, withDevice("Device connected"), {}};
    }
    if (In.BootMode) {
        if (In.PreparingBootloader) {
            return {stPrepareBootloader, {}, {}};
        }
        if (In.PreparingApplication) {
            return {stPrepareApplication, {}, {}};
        }
        // Outside the two prepare steps, bootloader mode shows Updating only while an update runs.
        return {In.UpdateInProgress ? stUpdating : stBootloader, {}, {}};
    }
    // With polling on, the reconnect caption counts failed initialisations. Example: two failures
    // give the connecting caption followed by " / 2", while zero failures add nothing.
    if (In.PollingEnabled) {
        QString caption = In.HasCandidatePort ? withDevice("Connecting...")
                                              : ::Translate("Waiting") + QStringLiteral("...");
        if (In.FailedInits > 0) {
            caption += Format(QStringLiteral(" / %d"), {In.FailedInits});
        }
        return {stReconnecting, caption, {}};
    }
    return {stDisconnected, {}, {}};
}

TSystemStateInputs TCtlStatusPanel::CurrentStateInputs() const {
    // Without the manager or the Tarvo module the inputs stay default-constructed.
    TSystemStateInputs in;
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return in;
    }
    TUIStateTarvo* ui = tarvo->UIState();
    in.OffLine = OrvexManager->IsOffLineModeActive();
    in.AppMode = OrvexManager->IsApplicationModeActive();
    in.PreparingBootloader = Updater && Updater->PrepareBootloaderInProgress();
    in.Malfunction = Enabled(ui->FRealMalfunction);
    in.SystemState = IntOf(ui->FRealSystemState);
    in.Sleep = Enabled(ui->FRealSleepModeActive);
    {
        // The auto-verify check may read several variables, so it runs under one section lock
        // rather than reading them one at a time.
        TVariable::TSectionLock lock;
        in.AutoVerify = ui->IsAutoVerifyActiveForStatusAndColor();
    }
    in.AutoReturn = Enabled(ui->FRealAutoReturnModeActive);
    return in;
}

TStatusInputs TCtlStatusPanel::CurrentStatusInputs() const {
    // Without the manager every input keeps its default, which ChooseStatusLabel then turns into
    // the Disconnected label.
    TStatusInputs in;
    if (!OrvexManager) {
        return in;
    }
    TModuleTarvo* tarvo = OrvexManager->FindModule<TModuleTarvo>();
    in.OffLine = OrvexManager->IsOffLineModeActive();
    in.DialogOpen = OrvexControllerVcl && OrvexControllerVcl->DlgConnection();
    in.AppMode = OrvexManager->IsApplicationModeActive();
    in.BootMode = OrvexManager->IsBootloaderModeActive();
    in.InitInProgress = OrvexManager->GetInitCommunicationInProgress();
    in.PreparingBootloader = Updater && Updater->PrepareBootloaderInProgress();
    in.PreparingApplication = Updater && Updater->PrepareApplicationInProgress();
    in.UpdateInProgress = Updater && Updater->UpdateInProgress();
    // Counts as unlocked when the Tarvo module is absent.
    in.Locked = tarvo && Enabled(tarvo->UIState()->FRealDeviceIsLocked);
    in.WritingSettings = OrvexManager->WritingSettingsToDevice();
    in.UpdateHint = OwnHint(ActionOf("ActPopupUpdate"));
    in.PollingEnabled = OrvexManager->GetTimerThreadEnabled();
    in.HasCandidatePort = PortFinder && PortFinder->HasSearchCandidate();
    in.FailedInits = OrvexManager->InitCommunicationErrorCount();
    // Only the file-name part of the device name is kept, because QFileInfo::fileName drops any
    // directory part.
    in.Device = QFileInfo(OrvexManager->GetCommunicatorDeviceName()).fileName();
    return in;
}

// --- the form

TCtlStatusPanel::TCtlStatusPanel(QWidget* Parent) : QWidget(Parent) {
    // BuildForm must run first, because the driver panel's switch is placed into FPnlBSwitch and
    // PreparePanel binds to the error buttons and fills the connection menu. The driver panel
    // comes from the view switcher when one exists and is created directly otherwise. Either way
    // it is parented here and hidden.
    setObjectName(QStringLiteral("CtlStatusPanel"));
    BuildForm();
    if (ViewSwitcher) {
        ViewSwitcher->CreateView(FCtlDriverPanel);
    } else {
        FCtlDriverPanel = new TCtlDriverPanel;
    }
    FCtlDriverPanel->setParent(this);
    FCtlDriverPanel->hide();
    TCommonUi::ChangeControlParent(FPnlBSwitch, FCtlDriverPanel->PnlBSwitch());
    FCtlDriverPanel->PnlBSwitch()->move(0, 0);
    PreparePanel();
}

TCtlStatusPanel::~TCtlStatusPanel() {
    // FDestroying is set first, so the update methods return early during teardown. The handlers
    // are unsubscribed before the global pointer is cleared.
    FDestroying = true;
    CleanDependencies();
    if (CtlStatusPanel == this) {
        CtlStatusPanel = nullptr;
    }
    if (Binder) {
        // FMainPanelSwitch is unbound separately because a host may have moved it out of this
        // widget's tree.
        Binder->UnbindControls(this);
        if (FMainPanelSwitch) {
            Binder->UnbindControls(FMainPanelSwitch);
        }
    }
    // A host took the content: it goes with the panel, the driver panel's switch with it.
    delete FCtlDriverPanel;
    // When the content panel has a host, it is no longer a descendant and is deleted here. The
    // QPointer is null if the host freed it first.
    if (FMainPanelSwitch && !isAncestorOf(FMainPanelSwitch)) {
        delete FMainPanelSwitch.data();
    }
}

void TCtlStatusPanel::BuildForm() {
    // The column from top to bottom: a 1-pixel line, the 24-pixel state strip, the 98-pixel middle
    // band, the 24-pixel status strip and a stretch. Event filters go on the strips, the labels,
    // the buttons and the switch, so eventFilter receives their mouse input.
    FMainPanelSwitch = new QWidget(this);
    FMainPanelSwitch->setObjectName(QStringLiteral("MainPanelSwitch"));
    SetBackground(FMainPanelSwitch, PanelBack);
    QPalette text = FMainPanelSwitch->palette();
    text.setColor(QPalette::WindowText, ColorToQColor(PanelText));
    FMainPanelSwitch->setPalette(text);
    SetAlign(FMainPanelSwitch, alClient);
    auto* column = new QVBoxLayout(FMainPanelSwitch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(FMainPanelSwitch);
    top->setObjectName(QStringLiteral("MainPanelSwitchTop"));
    top->setFixedHeight(1);
    SetBackground(top, TopLine);
    column->addWidget(top);

    FMainPanelSystemState = new QWidget(FMainPanelSwitch);
    FMainPanelSystemState->setObjectName(QStringLiteral("MainPanelSystemState"));
    FMainPanelSystemState->setToolTip(::Translate("State of gas ECU"));
    FMainPanelSystemState->setCursor(Qt::PointingHandCursor);
    FMainPanelSystemState->setFixedHeight(24);
    SetBackground(FMainPanelSystemState, StripBack);
    FMainPanelSystemState->installEventFilter(this);
    auto* stateLayout = new QVBoxLayout(FMainPanelSystemState);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    // All state labels share one layout, and ShowOnly keeps exactly one of them visible.
    for (int i = 0; i < StateLabelCount; ++i) {
        FStateLabels[i] = MakeLabel(FMainPanelSystemState, StateLooks[i]);
        FStateLabels[i]->installEventFilter(this);
        stateLayout->addWidget(FStateLabels[i]);
    }
    column->addWidget(FMainPanelSystemState);

    FMainAdvPanelSwitch = new TAdvPanel(FMainPanelSwitch);
    FMainAdvPanelSwitch->setObjectName(QStringLiteral("MainAdvPanelSwitch"));
    FMainAdvPanelSwitch->setFixedHeight(98);
    auto* middle = new QHBoxLayout(FMainAdvPanelSwitch);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    FMainAdvPanelStateLeft = new TAdvPanel(FMainAdvPanelSwitch);
    FMainAdvPanelStateLeft->setObjectName(QStringLiteral("MainAdvPanelStateLeft"));
    FMainAdvPanelStateLeft->setFixedWidth(45);
    // A Tag of -1 means no image is shown yet. FlashButton compares its chosen index with Tag, so
    // the first flash with a found image sets the icon.
    const auto warningButton = [this](const char* Name, const char* Hint, int Top) {
        auto* button = new QToolButton(FMainAdvPanelStateLeft);
        button->setObjectName(QString::fromLatin1(Name));
        button->setToolTip(::Translate(Hint));
        button->setGeometry(2, Top, 41, 41);
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        button->setProperty("Tag", -1);
        button->installEventFilter(this);
        button->hide();
        return button;
    };
    FSpBOBDTroubleCodesWarning =
        warningButton("SpBOBDTroubleCodesWarning", "Show OBD trouble codes (Shift+F2)", 6);
    FSpBDiagnosticCodesWarning =
        warningButton("SpBDiagnosticCodesWarning", "Show diagnostic errors (F2)", 51);
    middle->addWidget(FMainAdvPanelStateLeft);

    FMainAdvPanelStateMain = new TAdvPanel(FMainAdvPanelSwitch);
    FMainAdvPanelStateMain->setObjectName(QStringLiteral("MainAdvPanelStateMain"));
    FMainAdvPanelStateMain->installEventFilter(this);
    // The 90 by 90 switch area sits 4 pixels down. Its horizontal place is kept centred by
    // eventFilter whenever the middle panel is resized.
    FPnlBSwitch = new QWidget(FMainAdvPanelStateMain);
    FPnlBSwitch->setObjectName(QStringLiteral("PnlBSwitch"));
    FPnlBSwitch->setGeometry(0, 4, 90, 90);
    SetBackground(FPnlBSwitch, clBlack);
    FPnlBSwitch->installEventFilter(this);
    middle->addWidget(FMainAdvPanelStateMain, 1);

    FMainAdvPanelStateRight = new TAdvPanel(FMainAdvPanelSwitch);
    FMainAdvPanelStateRight->setObjectName(QStringLiteral("MainAdvPanelStateRight"));
    FMainAdvPanelStateRight->setFixedWidth(45);
    // Both pictures share one place; PaintWarningPanels shows at most one of them.
    const auto picture = [this](const char* Name, const QColor& Color) {
        auto* label = new QLabel(FMainAdvPanelStateRight);
        label->setObjectName(QString::fromLatin1(Name));
        label->setPixmap(WarningPicture(Color));
        label->setGeometry(6, 33, 32, 32);
        label->hide();
        return label;
    };
    FAdvPictureWarnRed = picture("AdvPictureWarnRed", QColor(220, 30, 30));
    FAdvPictureWarnBlue = picture("AdvPictureWarnBlue", QColor(40, 90, 220));
    middle->addWidget(FMainAdvPanelStateRight);
    column->addWidget(FMainAdvPanelSwitch);

    FMainPanelStatus = new QWidget(FMainPanelSwitch);
    FMainPanelStatus->setObjectName(QStringLiteral("MainPanelStatus"));
    FMainPanelStatus->setFixedHeight(24);
    SetBackground(FMainPanelStatus, StripBack);
    FMainPanelStatus->installEventFilter(this);
    auto* statusLayout = new QVBoxLayout(FMainPanelStatus);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < StatusLabelCount; ++i) {
        FStatusLabels[i] = MakeLabel(FMainPanelStatus, StatusLooks[i]);
        FStatusLabels[i]->installEventFilter(this);
        statusLayout->addWidget(FStatusLabels[i]);
    }
    // The not-connected label uses a 12-pixel font instead of the 11 pixels that MakeLabel gives.
    QFont notConnected = FStatusLabels[stOffLine]->font();
    notConnected.setPixelSize(12);
    FStatusLabels[stOffLine]->setFont(notConnected);
    column->addWidget(FMainPanelStatus);
    column->addStretch(1);

    FPopMnConnection = new QMenu(this);
    FPopMnConnection->setObjectName(QStringLiteral("PopMnConnection"));
    // Just before the menu shows, the controller brings the reset and go-to-bootloader actions up
    // to date.
    connect(FPopMnConnection, &QMenu::aboutToShow, this, [] {
        if (OrvexControllerVcl) {
            OrvexControllerVcl->UpdateDeviceResetAndGoToBootActions();
        }
    });
    const auto item = [this](const char* Name) {
        // An action that does not exist is skipped without a menu item.
        if (QAction* action = ActionOf(Name)) {
            QAction* shown = TCommonUi::CreateMenuItemFromAction(FPopMnConnection, action);
            shown->setObjectName(QString::fromLatin1(Name));
        }
    };
    item("ActGasEcuConnect");
    item("ActTwoStGasEcuOffline");
    item("ActSkipBluetoothPorts");
    TCommonUi::CreateMenuItemSeparator(FPopMnConnection);
    item("ActCheckVersionUpdate");
    item("ActPopupUpdate");
    TCommonUi::CreateMenuItemSeparator(FPopMnConnection);
    item("ActGoToBootloader");
    item("ActResetDevice");
}

void TCtlStatusPanel::PreparePanel() {
    // A: the error buttons follow the controller's error flags and the OBD trouble codes.
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    TModuleOBD* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    if (Binder && tarvo) {
        TUIStateTarvo* ui = tarvo->UIState();
        Binder->BindReadOnly(
            ui->FRealActualErrorsOccur, FSpBDiagnosticCodesWarning,
            [this](const TVariableChange& Change) { FFlashingErrorsWarning = IntOf(Change.Variable) > 0; });
        Binder->BindReadOnly(ui->FRealEepromErrorsOccur, FSpBDiagnosticCodesWarning,
                             [this](const TVariableChange& Change) {
                                 FSpBDiagnosticCodesWarning->setVisible(IntOf(Change.Variable) > 0);
                             });
    }
    if (Binder && obd) {
        TUIStateOBD* ui = obd->UIState();
        // Both OBD variables share this handler. The button is shown only while OBD is connected
        // and there are trouble codes or the auto-clear-found-codes flag is set.
        const auto obdChanged = [this, ui](const TVariableChange&) {
            bool connected = false;
            {
                TVariable::TSectionLock lock;
                connected = ui->OBDSystemConnected(true);
            }
            FFlashingOBDTroublesWarning = connected && (IntOf(ui->FOBDnumberOfTroubleCodes) > 0 ||
                                                        Enabled(ui->FOBDErrFlag_isOBDautoClrErrsFoundCodes));
            FSpBOBDTroubleCodesWarning->setVisible(FFlashingOBDTroublesWarning);
        };
        Binder->BindReadOnly(ui->FOBDnumberOfTroubleCodes, FSpBOBDTroubleCodesWarning, obdChanged);
        Binder->BindReadOnly(ui->FOBDErrFlag_isOBDautoClrErrsFoundCodes, FSpBOBDTroubleCodesWarning,
                             obdChanged);
    }
    // The readings-panel options submenu is added after the items from BuildForm, so it is the
    // last entry of the connection menu.
    auto* options = FPopMnConnection->addMenu(::Translate("Readings panel options"));
    options->setObjectName(QStringLiteral("MnIReadingsPanelOptions"));
    if (OrvexMenus) {
        OrvexMenus->InitReadingsPanelPopup(options);
    }
}

TAdvPanelStyler* TCtlStatusPanel::PanelStatusStyler() const {
    // The middle band's styler stands for the status styler as a whole.
    return FMainAdvPanelSwitch->Styler();
}

void TCtlStatusPanel::SetPanelStatusStyler(TAdvPanelStyler* Value) {
    FMainAdvPanelStateLeft->SetStyler(Value);
    FMainAdvPanelStateRight->SetStyler(Value);
    FMainAdvPanelStateMain->SetStyler(Value);
    FMainAdvPanelSwitch->SetStyler(Value);
    // The four panels now carry the styler's own colours. This tells PaintWarningPanels that it
    // does not need to restore them.
    FWarningPanelsOnStyler = true;
}

QLabel* TCtlStatusPanel::VisibleStateLabel() const {
    // Gives the first label that is not hidden, or null before the first update shows one.
    for (QLabel* label : FStateLabels) {
        if (!label->isHidden()) {
            return label;
        }
    }
    return nullptr;
}

QLabel* TCtlStatusPanel::VisibleStatusLabel() const {
    for (QLabel* label : FStatusLabels) {
        if (!label->isHidden()) {
            return label;
        }
    }
    return nullptr;
}

bool TCtlStatusPanel::IsMainInstance() const {
    return CtlStatusPanel == this;
}

void TCtlStatusPanel::SetWarnings(TWarnings* Value) {
    FWarnings = Value;
}

TWarnings* TCtlStatusPanel::Warnings() const {
    // A warnings object set explicitly takes precedence over the controller's.
    if (FWarnings) {
        return FWarnings;
    }
    return OrvexControllerVcl ? OrvexControllerVcl->Warnings() : nullptr;
}

// --- IBaseView

void TCtlStatusPanel::InitDependencies() {
    // Guarded by FSubscribed, so a repeated call does not subscribe twice. CleanDependencies
    // undoes it only when the subscription took place.
    if (!MessageQueue || FSubscribed) {
        return;
    }
    FSubscribed = true;
    MessageQueue->Subscribe(QStringLiteral("UPDATE_STATE"), true,
                            TMessageHandler(this, &TCtlStatusPanel::OnUpdateState));
    MessageQueue->Subscribe(QStringLiteral("UPDATE_STATUS"), true,
                            TMessageHandler(this, &TCtlStatusPanel::OnUpdateStatus));
    MessageQueue->Subscribe(QStringLiteral("UPDATE_STATUS_WARNINGS"), true,
                            TMessageHandler(this, &TCtlStatusPanel::OnUpdateStatusWarnings));
}

void TCtlStatusPanel::CleanDependencies() {
    // Uses the same three message names and handlers as InitDependencies.
    if (!MessageQueue || !FSubscribed) {
        return;
    }
    FSubscribed = false;
    MessageQueue->UnSubscribe(QStringLiteral("UPDATE_STATE"),
                              TMessageHandler(this, &TCtlStatusPanel::OnUpdateState));
    MessageQueue->UnSubscribe(QStringLiteral("UPDATE_STATUS"),
                              TMessageHandler(this, &TCtlStatusPanel::OnUpdateStatus));
    MessageQueue->UnSubscribe(QStringLiteral("UPDATE_STATUS_WARNINGS"),
                              TMessageHandler(this, &TCtlStatusPanel::OnUpdateStatusWarnings));
}

// --- the strips

// Showing and hiding mark what changed for the next paint; a tick that changes nothing paints
// nothing (the strips are updated on every polling step).
void TCtlStatusPanel::ShowOnly(QLabel* const* Labels, int Count, int Chosen) {
    // Chosen must lie in 0..Count-1. The Choose functions return only members of the strip's enum.
    for (int i = 0; i < Count; ++i) {
        if (i != Chosen) {
            Labels[i]->hide();
        }
    }
    Labels[Chosen]->show();
}

void TCtlStatusPanel::UpdateStateLabels() {
    if (FDestroying) {
        return;
    }
    const TStripChoice choice = ChooseStateLabel(CurrentStateInputs());
    // Only the unknown label's caption changes between calls, because it carries the raw state
    // code.
    if (choice.Label == slUnknown) {
        FStateLabels[slUnknown]->setText(choice.Caption);
    }
    ShowOnly(FStateLabels, StateLabelCount, choice.Label);
}

void TCtlStatusPanel::UpdateStatusLabels() {
    if (FDestroying) {
        return;
    }
    const TStripChoice choice = ChooseStatusLabel(CurrentStatusInputs());
    QLabel* label = FStatusLabels[choice.Label];
    // An empty caption keeps the table's caption. The text is set only when it differs, so an
    // unchanged tick does not mark the label for repainting.
    if (!choice.Caption.isEmpty() && label->text() != choice.Caption) {
        label->setText(choice.Caption);
    }
    // A non-empty hint replaces the tooltip; an empty one leaves the current tooltip as it is.
    if (!choice.Hint.isEmpty()) {
        label->setToolTip(choice.Hint);
    }
    ShowOnly(FStatusLabels, StatusLabelCount, choice.Label);
}

void TCtlStatusPanel::PaintWarningPanels(const TWarningBlink::TStep& Step) {
    // Set only when it changes: the panels are big, and the blink's steps come every tick. Once
    // on the styler's colours they follow the styler by themselves.
    const bool onStyler = FWarningPanelsOnStyler;
    FWarningPanelsOnStyler = Step.StylerColors;
    for (TAdvPanel* panel : {FMainAdvPanelStateLeft, FMainAdvPanelStateRight}) {
        if (Step.StylerColors) {
            if (!onStyler) {
                // Back to the styler's four colours.
                panel->SetStyler(panel->Styler());
            }
            continue;
        }
        TGDIPFill fill = panel->Fill();
        // Builds a mirrored gradient from the styler colour to the step colour and back. Example:
        // with styler colour C and a red step, the stops are C, red, red, C. Without a styler, the
        // panel's current base colour is used instead of C.
        const TColor styler = panel->Styler() ? panel->Styler()->Colors.Color : fill.Color;
        fill.Color = styler;
        fill.ColorTo = Step.Color;
        fill.ColorMirror = Step.Color;
        fill.ColorMirrorTo = styler;
        // The fill is applied only when it differs, so the repeated ticks inside one 500 ms colour
        // step do not repaint the large panels.
        if (!(fill == panel->Fill())) {
            panel->SetFill(fill);
        }
    }
    switch (Step.Picture) {
        case TWarningBlink::wpKeep:
            break;
        case TWarningBlink::wpNone:
            FAdvPictureWarnRed->hide();
            FAdvPictureWarnBlue->hide();
            break;
        case TWarningBlink::wpRed:
            FAdvPictureWarnRed->show();
            FAdvPictureWarnBlue->hide();
            break;
        case TWarningBlink::wpBlue:
            FAdvPictureWarnBlue->show();
            FAdvPictureWarnRed->hide();
            break;
    }
}

void TCtlStatusPanel::UpdateStatusPanelWarnings() {
    if (FDestroying) {
        return;
    }
    TWarnings* warnings = Warnings();
    const int count = warnings ? warnings->GetVisibleCount() : 0;
    bool updatesOnly = false;
    // Only two update offers are checked, so more than two warnings are never treated as updates
    // only. Example: a count of 2 with both offers shown gives true and a blue picture, while one
    // offer out of 2 gives false and a red picture.
    if (warnings && count <= 2) {
        const int offers = int(warnings->FWarnSoftwareUpdateAvailable->ShouldDisplay()) +
                           int(warnings->FWarnFirmwareUpdateAvailable->ShouldDisplay());
        updatesOnly = offers > 0 && offers == count;
    }
    // The changed flag restarts the blink into its yellow notify step.
    PaintWarningPanels(FWarningBlink.Update(count, warnings && warnings->FChanged, updatesOnly,
                                            FWarningNotifyType, TickCount64()));
}

// --- the error buttons

void TCtlStatusPanel::FlashButton(QToolButton* Button, bool Flashing, bool Steady, const char* WarningAction,
                                  const char* PageAction, const char* PageName) {
    // When flashing, the icon alternates between the warning image and the page image on each
    // call. When the page is already active, the page image stays. When the button is not flashing
    // or is steady, the warning image stays. Tag holds the index currently shown.
    const int warning = ImageOf(WarningAction);
    const int page = ImageOf(PageAction);
    const int shown = Button->property("Tag").toInt();
    int index = warning;
    if (!Flashing || Steady) {
        index = warning;
    } else if (ViewSwitcher && ViewSwitcher->HasActiveView(QString::fromLatin1(PageName))) {
        index = page;
    } else {
        index = shown == page ? warning : page;
    }
    if (index != shown) {
        Button->setProperty("Tag", index);
        // An index of -1, or no image list, gives an empty icon.
        Button->setIcon(Images && index >= 0 ? Images->ActionsLarge()->Icon(index) : QIcon());
    }
}

void TCtlStatusPanel::CheckErrorsWarning() {
    const std::uint64_t now = TickCount64();
    // Throttled: calls less than ButtonPictureMs after the last accepted one return at once, which
    // sets the flash rhythm of both buttons.
    if (now <= FNextTimeErrorsWarning) {
        return;
    }
    FNextTimeErrorsWarning = now + ButtonPictureMs;
    const TUIFlags flags = OrvexController ? OrvexController->UIFlags() : TUIFlags{};
    TModuleOBD* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    // The OBD button is processed only while the OBD flag is set in the controller's UI flags and
    // there are trouble codes or found codes. In off-line mode it shows the warning image
    // steadily.
    if (obd && flags[static_cast<std::size_t>(uiOBD)] &&
        (IntOf(obd->UIState()->FOBDnumberOfTroubleCodes) > 0 ||
         Enabled(obd->UIState()->FOBDErrFlag_isOBDautoClrErrsFoundCodes))) {
        FlashButton(FSpBOBDTroubleCodesWarning, FFlashingOBDTroublesWarning,
                    OrvexManager->IsOffLineModeActive(), "ActOBDTroubleCodesWarning", "ActOBDTroubleCodes",
                    PageNameObdTroubleCodes);
    }
    TModuleTarvo* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    // The diagnostic button is processed only while EEPROM errors are reported.
    if (tarvo && Enabled(tarvo->UIState()->FRealEepromErrorsOccur)) {
        // OFF-LINE does not stop this one flashing.
        FlashButton(FSpBDiagnosticCodesWarning, FFlashingErrorsWarning, false, "ActDiagnosticErrorsWarning",
                    "ActDiagnosticErrors", PageNameDiagnosticErrors);
    }
}

void TCtlStatusPanel::SpBOBDTroubleCodesWarningPress(Qt::MouseButton Button) {
    // A left-click runs the warning action only in the main instance. A right-click runs the clear
    // action from any instance.
    if (Button == Qt::LeftButton && IsMainInstance()) {
        TCommonUi::ExecuteActionOrBeep(ActionOf("ActOBDTroubleCodesWarning"), this);
    } else if (Button == Qt::RightButton) {
        TCommonUi::ExecuteActionOrBeep(ActionOf("ActOBDClearErrorsNoChangePage"), this);
    }
}

void TCtlStatusPanel::SpBDiagnosticCodesWarningPress(Qt::MouseButton Button) {
    // Same split as the OBD button: a left-click in the main instance only, a right-click from any
    // instance.
    if (Button == Qt::LeftButton && IsMainInstance()) {
        TCommonUi::ExecuteActionOrBeep(ActionOf("ActDiagnosticErrorsWarning"), this);
    } else if (Button == Qt::RightButton) {
        TCommonUi::ExecuteActionOrBeep(ActionOf("ActDiagnosticClearErrors"), this);
    }
}

void TCtlStatusPanel::StatusLabelClick(int Label, bool Double) {
    // Only double-clicks act on the connect, update and unlock labels. The bootloader-related
    // labels act on a single release, so a double-click there would otherwise run the update
    // twice.
    const char* action = nullptr;
    switch (Label) {
        case stOffLine:
        case stDisconnected:
            action = Double ? "ActGasEcuConnect" : nullptr;
            break;
        case stUpdate:
            action = Double ? "ActUpdate" : nullptr;
            break;
        case stLocked:
            action = Double ? "ActUnlockDevice" : nullptr;
            break;
        case stBootloader:
        case stPrepareBootloader:
        case stPrepareApplication:
        case stUpdating:
            // The click of the double-click has run it already.
            action = Double ? nullptr : "ActUpdate";
            break;
        default:
            break;
    }
    if (action) {
        TCommonUi::ExecuteActionOrBeep(ActionOf(action), this);
    }
}

bool TCtlStatusPanel::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type type = Event->type();
    // Keeps the switch centred when the middle panel resizes. Example: a width of 200 and a switch
    // of 90 give x=55, while a width of 91 gives 0.
    if (Watched == FMainAdvPanelStateMain && type == QEvent::Resize) {
        // The switch stays centred; integer division rounds towards zero.
        FPnlBSwitch->move((FMainAdvPanelStateMain->width() - FPnlBSwitch->width()) / 2, FPnlBSwitch->y());
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(Event);
        auto* widget = qobject_cast<QWidget*>(Watched);
        // A right press on an error button is handled and consumed at once. A left press passes
        // through so the button shows its pressed look, and the left action waits for the release.
        if (Watched == FSpBOBDTroubleCodesWarning || Watched == FSpBDiagnosticCodesWarning) {
            if (press->button() == Qt::RightButton) {
                Watched == FSpBOBDTroubleCodesWarning ? SpBOBDTroubleCodesWarningPress(Qt::RightButton)
                                                      : SpBDiagnosticCodesWarningPress(Qt::RightButton);
                return true;
            }
            return false;
        }
        // A press on the switch, on the state strip or on any of its labels goes to the controller
        // with the button and modifier bits, and the event is consumed.
        if (Watched == FPnlBSwitch || Watched == FMainPanelSystemState ||
            (widget && widget->parentWidget() == FMainPanelSystemState)) {
            if (OrvexController) {
                OrvexController->PanelSwitchMouseDown(
                    TCtlDriverPanel::MouseShiftBits(press->button(), press->modifiers()));
            }
            return true;
        }
    }
    if (type == QEvent::MouseButtonRelease &&
        (Watched == FSpBOBDTroubleCodesWarning || Watched == FSpBDiagnosticCodesWarning)) {
        const auto* release = static_cast<QMouseEvent*>(Event);
        auto* button = static_cast<QToolButton*>(Watched);
        // The left action runs only when the release falls inside the button, so dragging off the
        // button cancels it.
        if (release->button() == Qt::LeftButton && button->rect().contains(release->position().toPoint())) {
            Watched == FSpBOBDTroubleCodesWarning ? SpBOBDTroubleCodesWarningPress(Qt::LeftButton)
                                                  : SpBDiagnosticCodesWarningPress(Qt::LeftButton);
        }
        return false;
    }
    // A double-click on the status strip's background connects, whatever label is showing.
    // Double-clicks on a label itself are handled in the loop below.
    if (Watched == FMainPanelStatus && type == QEvent::MouseButtonDblClick) {
        TCommonUi::ExecuteActionOrBeep(ActionOf("ActGasEcuConnect"), this);
        return true;
    }
    for (int i = 0; i < StatusLabelCount; ++i) {
        if (Watched != FStatusLabels[i]) {
            continue;
        }
        // A right-click menu on any status label opens the connection menu at the cursor.
        if (type == QEvent::ContextMenu) {
            FPopMnConnection->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
            return true;
        }
        if (type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease) {
            break;
        }
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            // A left release runs the single-click case and passes the event on; a left
            // double-click runs the double-click case and is consumed.
            StatusLabelClick(i, type == QEvent::MouseButtonDblClick);
            return type == QEvent::MouseButtonDblClick;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
