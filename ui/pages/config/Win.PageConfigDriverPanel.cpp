/*
 * Builds and runs the driver-panel configuration page of the Tarvo module. The constructor lays
 * out fixed-position widgets on a scrollable page, binds them to variables of the module's UI
 * state through the Binder, then sets debug visibility and indicator sizes. Variable changes come
 * back through the bound handlers, which switch notebook pages per panel model, show LED colours
 * and frame the dimming mode in effect. Sliders, check boxes and menus write the variables under a
 * section lock. Layout must come before binding, because binding looks controls up by object name
 * and throws if one is missing.
 */
#include "Win.PageConfigDriverPanel.h"

#include "ScrollHost.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "ImageList.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.Tarvo.Module.h"
#include "RwNotebook.h"
#include "SelectedImage.h"
#include "Shape.h"
#include "Win.DlgPicture.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Category tag passed with each binding made in BindControls, so those bindings are grouped under
// one name.
const QString KCategory = QStringLiteral("PageConfigDriverPanel");
constexpr TColor KLitFrame = 0x008000;  // the frame of the dimming mode in effect
// Colour of the "Empty" twin LEDs. Each twin sits under a lit LED at the same place, so hiding the
// lit one leaves the unlit twin in view.
constexpr TColor KUnlit = 0xC0C0C0;

// The notebook pages and parts each model shows, by DriverPanelType; a value above the table is
// an unknown model.
struct TPanelModel {
    // Name of the NtBPanelConf page to activate. It must equal one of the names given to SetPages
    // in BuildLayout, or the switch finds no page.
    const char* PanelPage;
    // Name of the NtBBuzzerConf page. Ulvo4 and Ulvo5 share one page, and the three later models
    // share the other.
    const char* BuzzerPage;
    // Shows PnlDimmingScale, the bright/dark scale sliders, for this model.
    bool Dimming;
    // Shows the "RGB Options" tab of GrBPanelConfOptions for this model.
    bool RgbOptions;
};
// Indexed directly by the FDriverPanelType value, so row order must follow that enumeration.
// DriverPanelTypeChanged uses row 0 for any value outside 0..5. For example, type 7 shows the
// .Unknown pages and the text "Unknown (7)".
constexpr TPanelModel KModels[] = {
    {".Unknown", ".Unknown", false, false},      // DPT_UNKNOWN
    {".Ulvo4", ".Ulvo4Ulvo5", false, false},     // DPT_Ulvo4
    {".Ulvo5", ".Ulvo4Ulvo5", false, false},     // DPT_Ulvo5
    {"..Ulvo6", ".Ulvo6Ulvo7", true, false},     // DPT_Ulvo6
    {".Ulvo7rgb", ".Ulvo6Ulvo7", true, true},    // DPT_Ulvo7rgb
    {"..Ulvo7wrls", ".Ulvo6Ulvo7", true, true},  // DPT_Ulvo7wrls
};

// The thresholds a sensor sets, threshold 0 first; other sensors take the defaults.
struct TSensorThresholds {
    TGasLevelSensor Sensor;
    // Values for FPanelLedThreshold0..3, in that order, written by GasLevelSensorChosen when this
    // sensor is picked.
    std::array<int, 4> Thresholds;
};
// Searched linearly. A sensor with no row here gets ResetDefault on all four thresholds instead.
constexpr TSensorThresholds KSensorThresholds[] = {
    {GLS_0_90, {21, 47, 61, 72}},
    {GLS_AC_WPGH1, {51, 102, 153, 204}},
};

// Creates a label at a fixed geometry whose height defaults to 18. The parent owns it through Qt's
// object tree, so callers may drop the returned pointer.
QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
              int Height = 18) {
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Left, Top, Width, Height);
    return label;
}

// A sunken, centred, framed label used as a read-only value display. It takes a QString name
// because some names are built with arg(), for example the threshold panels.
QLabel* ValuePanel(QWidget* Parent, const QString& Name, int Left, int Top, int Width, int Height = 22) {
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setGeometry(Left, Top, Width, Height);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A plain frame with no border, used as a container. Some of these frames are also recoloured
// later, such as the dimming mode panels and the warning frames.
QWidget* Panel(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    auto* panel = new QFrame(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setGeometry(Left, Top, Width, Height);
    return panel;
}

// A styled frame whose bold caption sits 8 px in from the top-left. This is why the children of
// each group start at about y = 20.
QFrame* Group(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
              int Height) {
    auto* group = new QFrame(Parent);
    group->setObjectName(QLatin1String(Name));
    group->setGeometry(Left, Top, Width, Height);
    group->setFrameShape(QFrame::StyledPanel);
    Label(group, "", Caption, 8, 4, Width - 16)->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return group;
}

// Check box with a fixed height of 18 px. Only width and position vary between calls.
QCheckBox* CheckBox(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width) {
    auto* box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    box->setGeometry(Left, Top, Width, 18);
    return box;
}

// Glow button, 26 px high by default. Its caption is often left empty here and filled later by a
// binding.
TAdvGlowButton* GlowButton(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top,
                           int Width, int Height = 26) {
    auto* button = new TAdvGlowButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->SetCaption(Caption);
    button->setGeometry(Left, Top, Width, Height);
    return button;
}

// Push button, 28 px high by default. Its clicked signal is connected by the caller.
QPushButton* Button(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
                    int Height = 28) {
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Left, Top, Width, Height);
    return button;
}

// Square 26 px tool button with a generic theme image icon. The hint becomes its tooltip.
QToolButton* PictureButton(QWidget* Parent, const char* Name, const QString& Hint, int Left, int Top) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setGeometry(Left, Top, 26, 26);
    button->setToolTip(Hint);
    button->setIcon(QIcon::fromTheme(QStringLiteral("image-x-generic")));
    return button;
}

// Horizontal slider 24 px high with the range Min..Max. QSlider keeps any value set on it inside
// that range.
QSlider* TrackBar(QWidget* Parent, const QString& Name, int Min, int Max, int Left, int Top, int Width) {
    auto* slider = new QSlider(Qt::Horizontal, Parent);
    slider->setObjectName(Name);
    slider->setRange(Min, Max);
    slider->setGeometry(Left, Top, Width, 24);
    return slider;
}

// Circular shape used as an LED, Size by Size pixels, filled with Color.
TShape* Led(QWidget* Parent, const QString& Name, TColor Color, int Left, int Top, int Size = 18) {
    auto* shape = new TShape(Parent, TShape::stCircle);
    shape->setObjectName(Name);
    shape->setGeometry(Left, Top, Size, Size);
    shape->SetBrushColor(Color);
    return shape;
}

// The light-level pictures: a dim and a bright sun.
QIcon LightPicture(bool Bright) {
    // A 32 by 32 transparent pixmap. Only the colour differs between the dim and the bright
    // picture.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Bright ? QColor(255, 200, 0) : QColor(90, 90, 120);
    painter.setPen(QPen(colour, 2));
    // Each ray runs from radius 10 to 14 around the centre (16, 16). Eight rays 45 degrees apart
    // close the circle, and save/restore undoes each rotation before the next ray.
    for (int ray = 0; ray < 8; ++ray) {
        painter.save();
        painter.translate(16, 16);
        painter.rotate(ray * 45);
        painter.drawLine(0, 10, 0, 14);
        painter.restore();
    }
    painter.setBrush(colour);
    // The sun's disc, radius 7, stays inside the rays' inner radius of 10.
    painter.drawEllipse(QPointF(16, 16), 7, 7);
    return QIcon(picture);
}

// Sets the background colour of a frame; used to mark which dimming mode applies.
void SetFrameColor(QWidget* Frame, TColor Color) {
    TBindingUtils::SetControlColor(Frame, Color);
}

}  // namespace

// The order of steps matters. The page widget must exist before BuildLayout fills it. BindControls
// finds controls by name inside it. UpdateGUIToHardware needs the debug panels.
// UpdateControlSize(nullptr) then centres both status indicators.
TPageConfigDriverPanel::TPageConfigDriverPanel(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), ScbPage(new TScrollHost(PnlView(), QStringLiteral("ScbPage"))) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageConfigDriverPanel"));
    setWindowTitle(QStringLiteral("PageConfigDriverPanel"));
    SetAlign(ScbPage, alClient);
    // The page lives inside the scroll host's contents, so rows taller than the view make the page
    // scroll.
    FPnlPage = new QWidget(ScbPage->Contents());
    FPnlPage->setObjectName(QStringLiteral("PnlPage"));
    // The design size. The right column ends at 388 + 392 = 780 and the LIN debug panel at 404 +
    // 52 = 456, so 796 by 460 holds every control with a margin.
    FPnlPage->setGeometry(0, 0, 796, 460);
    FPnlPage->setAutoFillBackground(true);
    BuildLayout();
    SetAlign(FPnlPage, alClient);
    BindControls();
    UpdateGUIToHardware();
    UpdateControlSize(nullptr);
}

// Unbinds every control under the page, so later variable changes no longer reach handlers that
// capture this page.
TPageConfigDriverPanel::~TPageConfigDriverPanel() {
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

// Returns null when there is no manager or it has no Tarvo module. Ui and DeviceDoAction pass that
// null on or stop on it.
TModuleTarvo* TPageConfigDriverPanel::Tarvo() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Null when Tarvo() is null. BindControls then binds nothing.
TUIStateTarvo* TPageConfigDriverPanel::Ui() const {
    TModuleTarvo* tarvo = Tarvo();
    return tarvo ? tarvo->UIState() : nullptr;
}

// False when there is no manager.
bool TPageConfigDriverPanel::OffLine() const {
    return OrvexManager && OrvexManager->IsOffLineModeActive();
}

// --- layout

void TPageConfigDriverPanel::BuildLayout() {
    QWidget* page = FPnlPage;
    // Two columns of 380 and 392 px, 4 px apart, that leave a scroll bar's room at the right (the
    // debug rows below them make the page scroll).

    QWidget* type = Panel(page, "PnlDriverPanelType", 4, 4, 380, 30);
    // The model row. GwBDriverPanelType gets its caption and menu from the binding in
    // BindControls.
    Label(type, "LblDriverPanelType", QStringLiteral("Driver panel type:"), 6, 6, 140);
    GwBDriverPanelType = GlowButton(type, "GwBDriverPanelType", QString(), 148, 2, 194);
    SpBConfPhotoDriverPanel =
        PictureButton(type, "SpBConfPhotoDriverPanel", QStringLiteral("Driver panel picture"), 348, 2);
    // Opens the picture dialog for the current driver panel type, anchored at this button.
    connect(SpBConfPhotoDriverPanel, &QToolButton::clicked, this, [this] { SpBConfPhotoDriverPanelClick(); });

    QWidget* sensor = Panel(page, "PnlLevelSensorTypeInfo", 4, 34, 380, 30);
    Label(sensor, "LblLevelSensorType", QStringLiteral("Gas level sensor:"), 6, 6, 140);
    GwBConfGasLevelSensor = GlowButton(sensor, "GwBConfGasLevelSensor", QString(), 148, 2, 194);
    // The sensor row. The menu choice goes through GasLevelSensorChosen, which can also rewrite
    // the thresholds.
    SpBConfPhotoGasLev =
        PictureButton(sensor, "SpBConfPhotoGasLev", QStringLiteral("Gas level sensor picture"), 348, 2);
    connect(SpBConfPhotoGasLev, &QToolButton::clicked, this, [this] { SpBConfPhotoGasLevClick(); });

    QWidget* level = Panel(page, "PnlGasLevInfo", 4, 64, 380, 26);
    Label(level, "LblGasLevInfo", QStringLiteral("Current gas level value:"), 6, 4, 170);
    // The two value panels are not kept in members. BindControls finds them by these object names,
    // so the names here and there must stay the same.
    ValuePanel(level, QStringLiteral("PnlGasLevel"), 180, 2, 80)
        ->setToolTip(QStringLiteral("Current gas level value - average"));
    ValuePanel(level, QStringLiteral("PnlRealTankLevelATD"), 264, 2, 80)
        ->setToolTip(QStringLiteral("Current gas level value - fast"));
    Label(level, "LblGasLevUnit", QStringLiteral("[V]"), 350, 4, 26);

    // --- "Gas level control": one notebook page per model
    QFrame* control = Group(page, "GrBPanelConf", QStringLiteral("Gas level control"), 4, 92, 380, 306);
    // One page per model. The switching is done by DriverPanelTypeChanged.
    NtBPanelConf = new TRWNotebook(control);
    NtBPanelConf->setObjectName(QStringLiteral("NtBPanelConf"));
    NtBPanelConf->setGeometry(4, 22, 372, 282);
    // Page index follows list order, and Page(1), Page(2) and Page(4) below rely on it. The names
    // must match KModels.PanelPage.
    NtBPanelConf->SetPages({QStringLiteral(".Unknown"), QStringLiteral(".Ulvo4"), QStringLiteral(".Ulvo5"),
                            QStringLiteral("..Ulvo6"), QStringLiteral(".Ulvo7rgb"),
                            QStringLiteral("..Ulvo7wrls")});
    {
        // The unknown page shows "Unknown (n)" when the type is out of range.
        QWidget* unknown = NtBPanelConf->Page(0);
        Label(unknown, "LblDriverPanelTypeUnknown", QStringLiteral("Driver panel type:"), 8, 8, 140);
        LblDriverPanelTypeUnknownValue =
            Label(unknown, "LblDriverPanelTypeUnknownValue", QString(), 150, 8, 200);
        // Pages 3 and 5 only name the model and hold no settings.
        for (int i : {3, 5}) {
            QWidget* plain = NtBPanelConf->Page(i);
            Label(plain, "", QStringLiteral("Driver panel type:"), 8, 8, 140);
            Label(plain, "", i == 3 ? QStringLiteral("Ulvo6") : QStringLiteral("Ulvo7 wireless"), 150, 8,
                  200);
        }
    }
    // Creates Count sliders and value panels. The highest threshold goes on the top row. Each
    // value panel is stored in FThresholdValues at FirstValue + n. The sliders are returned in
    // threshold order. For example, Count 4 and Top 4 put threshold 3 at y = 4, 2 at 34, 1 at 64
    // and 0 at 94.
    const auto thresholds = [this](QWidget* Parent, const QString& Prefix, int Count, int Top,
                                   std::size_t FirstValue) {
        std::vector<QSlider*> bars;
        // From the highest threshold down, as the LEDs stand on the panel.
        for (int n = Count - 1, row = 0; n >= 0; --n, ++row) {
            QSlider* bar = TrackBar(Parent, Prefix + QStringLiteral("TrBLedThreshold%1").arg(n), 1, 255, 30,
                                    Top + row * 30, 240);
            // Slots used: 0..3 for the square switch, 4..7 for the round switch, and 12..14 for
            // the square switch's 4-level page. BindControls reads the same indices.
            FThresholdValues[FirstValue + static_cast<std::size_t>(n)] = ValuePanel(
                Parent, Prefix + QStringLiteral("PnlLedThreshold%1").arg(n), 276, Top + row * 30, 76);
            bars.push_back(bar);
        }
        // The bars were pushed from threshold Count-1 down to 0. Reversing them makes element n
        // threshold n.
        std::reverse(bars.begin(), bars.end());
        return bars;
    };
    // The square switch.
    {
        QWidget* ulvo4 = NtBPanelConf->Page(1);
        // The colour's caption takes what the short colour names leave of the row.
        Label(ulvo4, "", QStringLiteral("State LED color:"), 8, 8, 144);
        // Caption and enabled state come from ShowLedStateColor.
        Ulvo4GwBLedStateColor = GlowButton(ulvo4, "Ulvo4GwBLedStateColor", QString(), 154, 4, 90);
        PopMnLedStateColorUlvo4 = new TAdvPopupMenu(ulvo4);
        PopMnLedStateColorUlvo4->setObjectName(QStringLiteral("PopMnLedStateColorUlvo4"));
        // The menu is rebuilt each time it opens, so its check mark follows the current variable.
        PopMnLedStateColorUlvo4->OnPopup = [this](TAdvPopupMenu* Menu) { PopMnLedStateColorPopup(Menu); };
        Ulvo4GwBLedStateColor->SetDropDownMenu(PopMnLedStateColorUlvo4);
        Ulvo4ChBLedStateColorDisabled =
            CheckBox(ulvo4, "Ulvo4ChBLedStateColorDisabled", QStringLiteral("Turn off"), 250, 7, 110);
        Label(ulvo4, "", QStringLiteral("Schema of displaying:"), 8, 40, 150);
        Ulvo4GwBlGasLevelDisplaySchema =
            GlowButton(ulvo4, "Ulvo4GwBlGasLevelDisplaySchema", QString(), 160, 36, 150);
        // Inner notebook with two pages. The display-method handler in BindControls picks the
        // page.
        NtBUlvo4LedStateThresholds = new TRWNotebook(ulvo4);
        NtBUlvo4LedStateThresholds->setObjectName(QStringLiteral("NtBUlvo4LedStateThresholds"));
        NtBUlvo4LedStateThresholds->setGeometry(0, 70, 372, 130);
        NtBUlvo4LedStateThresholds->SetPages({QStringLiteral(".Default"), QStringLiteral(".4Levels")});
        // Four sliders, for thresholds 0..3, go to FThresholds[0] with value slots 0..3.
        const auto four = thresholds(NtBUlvo4LedStateThresholds->Page(0), QStringLiteral("Ulvo4"), 4, 4, 0);
        std::copy(four.begin(), four.end(), FThresholds[0].begin());
        // Three sliders, for thresholds 0..2, go to FThresholds4Levels with value slots 12..14.
        const auto three =
            thresholds(NtBUlvo4LedStateThresholds->Page(1), QStringLiteral("Ulvo4Levels"), 3, 4, 12);
        std::copy(three.begin(), three.end(), FThresholds4Levels.begin());
        // LED 3 is placed at y = 74 and LED 0 at y = 164. The lowest LED is red and the rest are
        // lime. The unlit twin is created first, so the lit LED stacks above it.
        for (int n = 3; n >= 0; --n) {
            const int top = 74 + (3 - n) * 30;
            auto* twin = Led(ulvo4, QStringLiteral("Ulvo4ShpLedLevel%1Empty").arg(n), KUnlit, 8, top);
            (void)twin;
            // Kept so BindControls can show or hide it from FRealPanelLedLevel0..3.
            FUlvo4Levels[static_cast<std::size_t>(n)] =
                Led(ulvo4, QStringLiteral("Ulvo4ShpLedLevel%1").arg(n), n == 0 ? clRed : clLime, 8, top);
        }
        // Unlit twins of the state LEDs, at the same places. They also receive the event filter,
        // so a click works when the lit LED is hidden.
        FStateTwins[0] = Led(ulvo4, QStringLiteral("ShpLedStateBlueEmpty"), KUnlit, 8, 210, 24);
        FStateTwins[1] = Led(ulvo4, QStringLiteral("ShpLedStateRedEmpty"), KUnlit, 40, 210, 24);
        ShpLedStateBlue = Led(ulvo4, QStringLiteral("ShpLedStateBlue"), clBlue, 8, 210, 24);
        ShpLedStateRed = Led(ulvo4, QStringLiteral("ShpLedStateRed"), clRed, 40, 210, 24);
        auto* autoButton =
            Button(ulvo4, "Ulvo4BtnSetAutoCalibrationMode", QStringLiteral("Auto"), 272, 236, 90);
        // Passes the button as Sender, so its object name appears in DeviceDoAction's caller text.
        connect(autoButton, &QPushButton::clicked, this,
                [this, autoButton] { BtnSetAutoCalibrationModeClick(autoButton); });
    }
    // The round switch.
    {
        QWidget* ulvo5 = NtBPanelConf->Page(2);
        Label(ulvo5, "", QStringLiteral("State LED color:"), 8, 8, 144);
        Ulvo5GwBLedStateColor = GlowButton(ulvo5, "Ulvo5GwBLedStateColor", QString(), 154, 4, 90);
        PopMnLedStateColorUlvo5 = new TAdvPopupMenu(ulvo5);
        PopMnLedStateColorUlvo5->setObjectName(QStringLiteral("PopMnLedStateColorUlvo5"));
        PopMnLedStateColorUlvo5->OnPopup = [this](TAdvPopupMenu* Menu) { PopMnLedStateColorPopup(Menu); };
        Ulvo5GwBLedStateColor->SetDropDownMenu(PopMnLedStateColorUlvo5);
        Ulvo5ChBLedStateColorDisabled =
            CheckBox(ulvo5, "Ulvo5ChBLedStateColorDisabled", QStringLiteral("Turn off"), 250, 7, 110);
        // The round switch has no inner notebook. Its four sliders sit directly on the page from y
        // = 74 and use value slots 4..7.
        const auto four = thresholds(ulvo5, QStringLiteral("Ulvo5"), 4, 74, 4);
        std::copy(four.begin(), four.end(), FThresholds[1].begin());
        // Five level LEDs, at y = 44 down to 164. LED 0 has its own colour and the others are
        // white.
        for (int n = 4; n >= 0; --n) {
            const int top = 44 + (4 - n) * 30;
            Led(ulvo5, QStringLiteral("Ulvo5ShpLedLevel%1Empty").arg(n), KUnlit, 8, top);
            FUlvo5Levels[static_cast<std::size_t>(n)] =
                Led(ulvo5, QStringLiteral("Ulvo5ShpLedLevel%1").arg(n), n == 0 ? 0x0080FF : clWhite, 8, top);
        }
        FStateTwins[2] = Led(ulvo5, QStringLiteral("ShpLedStateWhiteEmpty"), KUnlit, 8, 210, 24);
        FStateTwins[3] = Led(ulvo5, QStringLiteral("ShpLedStateOrangeEmpty"), KUnlit, 40, 210, 24);
        ShpLedStateWhite = Led(ulvo5, QStringLiteral("ShpLedStateWhite"), clWhite, 8, 210, 24);
        ShpLedStateOrange = Led(ulvo5, QStringLiteral("ShpLedStateOrange"), 0x0080FF, 40, 210, 24);
        auto* autoButton =
            Button(ulvo5, "Ulvo5BtnSetAutoCalibrationMode", QStringLiteral("Auto"), 272, 236, 90);
        connect(autoButton, &QPushButton::clicked, this,
                [this, autoButton] { BtnSetAutoCalibrationModeClick(autoButton); });
    }
    // Left-button presses on these shapes set the state colour in eventFilter. Red and orange
    // write 1; blue and white write 0.
    for (TShape* shape : {ShpLedStateBlue, ShpLedStateRed, ShpLedStateWhite, ShpLedStateOrange}) {
        shape->installEventFilter(this);
    }
    for (TShape* shape : FStateTwins) {
        shape->installEventFilter(this);
    }
    // Fills the .Ulvo7rgb page, index 4.
    BuildRgbPage(NtBPanelConf->Page(4));

    // --- "Buzzer"
    QFrame* buzzer = Group(page, "GrBBuzzer", QStringLiteral("Buzzer"), 388, 170, 392, 62);
    NtBBuzzerConf = new TRWNotebook(buzzer);
    NtBBuzzerConf->setObjectName(QStringLiteral("NtBBuzzerConf"));
    NtBBuzzerConf->setGeometry(4, 20, 384, 40);
    // The names must match KModels.BuzzerPage. Page index follows list order.
    NtBBuzzerConf->SetPages(
        {QStringLiteral(".Unknown"), QStringLiteral(".Ulvo4Ulvo5"), QStringLiteral(".Ulvo6Ulvo7")});
    // Shows "Unknown (n)" when the model is out of range.
    LblBuzzerTypeUnknownValue =
        Label(NtBBuzzerConf->Page(0), "LblBuzzerTypeUnknownValue", QString(), 8, 8, 300);
    {
        QWidget* simple = NtBBuzzerConf->Page(1);
        Label(simple, "", QStringLiteral("Volume"), 4, 8, 54);
        // The test buttons end at the group's right edge, as wide as their captions need.
        TrBBuzzerVolume = TrackBar(simple, QStringLiteral("TrBBuzzerVolume"), 0, 20, 60, 6, 180);
        auto* test = Button(simple, "BtnBuzzerTest", QStringLiteral("Buzzer test"), 250, 4, 130);
        // Plays a beep through DeviceDoAction, which checks authorization first.
        connect(test, &QPushButton::clicked, this, [this, test] { BtnBuzzerTestClick(test); });
    }
    {
        QWidget* rgb = NtBBuzzerConf->Page(2);
        Label(rgb, "", QStringLiteral("Volume"), 4, 8, 54);
        // Range 3..128. Its value is also shown in PnlBuzzerPwmValue.
        TrBBuzzerPwm = TrackBar(rgb, QStringLiteral("TrBBuzzerPwm"), 3, 128, 60, 6, 84);
        ValuePanel(rgb, QStringLiteral("PnlBuzzerPwmValue"), 148, 6, 36);
        // Caption and frequency menu come from the binding in BindControls.
        GwBBuzzerFrequency = GlowButton(rgb, "GwBBuzzerFrequency", QString(), 188, 4, 72);
        GwBBuzzerFrequency->setToolTip(QStringLiteral("Ulvo7: buzzer frequency"));
        auto* test = Button(rgb, "BtnRgbBuzzerTest", QStringLiteral("Buzzer test"), 264, 4, 116);
        connect(test, &QPushButton::clicked, this, [this, test] { BtnBuzzerTestClick(test); });
    }

    // --- "Diodes brightness"
    QFrame* bright =
        Group(page, "GrBPanelConfDarkThreshold", QStringLiteral("Diodes brightness"), 388, 4, 392, 164);
    Label(bright, "", QStringLiteral("Current sunlight level value:"), 8, 24, 200);
    ValuePanel(bright, QStringLiteral("PnlLightLevel"), 216, 22, 80)
        ->setToolTip(QStringLiteral("Current sunlight level value - average"));
    ValuePanel(bright, QStringLiteral("PnlLightLevelATD"), 300, 22, 80)
        ->setToolTip(QStringLiteral("Current sunlight level value - fast"));
    Label(bright, "", QStringLiteral("Bright/dark threshold:"), 8, 46, 200);
    // Owned by the page. Index 0 is the dim sun and index 1 the bright sun.
    auto* lights = new TImageList(this);
    lights->SetIcon(0, LightPicture(false));
    lights->SetIcon(1, LightPicture(true));
    // Releasing the left button on it moves TrBDarkAtdLevel down one single step, through
    // eventFilter.
    SelImgAtdLevLow = new TSelectedImage(bright);
    SelImgAtdLevLow->setObjectName(QStringLiteral("SelImgAtdLevLow"));
    SelImgAtdLevLow->setGeometry(8, 64, 32, 32);
    SelImgAtdLevLow->SetImageList(lights);
    SelImgAtdLevLow->SetImageIndex(0);
    SelImgAtdLevLow->installEventFilter(this);
    // The dark threshold, 1..255. It is compared with the live light level in UpdateDimmingFrames.
    TrBDarkAtdLevel = TrackBar(bright, QStringLiteral("TrBDarkAtdLevel"), 1, 255, 44, 68, 218);
    SelImgAtdLevHigh = new TSelectedImage(bright);
    SelImgAtdLevHigh->setObjectName(QStringLiteral("SelImgAtdLevHigh"));
    SelImgAtdLevHigh->setGeometry(266, 64, 32, 32);
    SelImgAtdLevHigh->SetImageList(lights);
    SelImgAtdLevHigh->SetImageIndex(1);
    // Releasing the left button on it moves TrBDarkAtdLevel up one single step.
    SelImgAtdLevHigh->installEventFilter(this);
    // Shows FPanelDarkAtdValue as text and is found by this name in BindControls.
    ValuePanel(bright, QStringLiteral("LblDarkAtdLevel"), 304, 68, 76);
    // Hidden unless the model's Dimming flag is set.
    PnlDimmingScale = Panel(bright, "PnlDimmingScale", 4, 98, 384, 64);
    Label(PnlDimmingScale, "", QStringLiteral("Dimming"), 4, 2, 200)
        ->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The background colours of this panel and PnlDarkScaleMode mark which mode is in effect.
    PnlBrightScaleMode = Panel(PnlDimmingScale, "PnlBrightScaleMode", 2, 18, 188, 44);
    Label(PnlBrightScaleMode, "", QStringLiteral("Bright mode:"), 4, 1, 180);
    // Range 0..80. The value panel beside it shows the value negated, for example 30 as -30.
    TrBBrightScale = TrackBar(PnlBrightScaleMode, QStringLiteral("TrBBrightScale"), 0, 80, 4, 18, 128);
    PnlBrightScale = ValuePanel(PnlBrightScaleMode, QStringLiteral("PnlBrightScale"), 136, 19, 48);
    PnlDarkScaleMode = Panel(PnlDimmingScale, "PnlDarkScaleMode", 194, 18, 188, 44);
    Label(PnlDarkScaleMode, "", QStringLiteral("Dark mode:"), 4, 1, 180);
    TrBDarkScale = TrackBar(PnlDarkScaleMode, QStringLiteral("TrBDarkScale"), 0, 80, 4, 18, 128);
    PnlDarkScale = ValuePanel(PnlDarkScaleMode, QStringLiteral("PnlDarkScale"), 136, 19, 48);

    // --- options
    GrBPanelConfOptions = new QTabWidget(page);
    GrBPanelConfOptions->setObjectName(QStringLiteral("GrBPanelConfOptions"));
    GrBPanelConfOptions->setGeometry(388, 234, 392, 168);
    // Created without a parent; addTab reparents it into the tab widget.
    auto* options = new QWidget;
    options->setObjectName(QStringLiteral("TbSPanelConfBitOptions"));
    GrBPanelConfOptions->addTab(options, QStringLiteral("Options"));
    TbSPanelConfRgbOptions = new QWidget;
    TbSPanelConfRgbOptions->setObjectName(QStringLiteral("TbSPanelConfRgbOptions"));
    GrBPanelConfOptions->addTab(TbSPanelConfRgbOptions, QStringLiteral("RGB Options"));
    // Eight rows in the tab's 140 px: 17 px apart.
    CheckBox(options, "ChBBlinkingTempToGasSwitching",
             QStringLiteral("Display temperature for switching to gas"), 8, 2, 370);
    CheckBox(options, "ChBGasReserveSoundAtStart",
             QStringLiteral("Enable additional sound for gas reserve at start"), 8, 19, 370);
    CheckBox(options, "ChBAutoSwitchToSilenMalf",
             QStringLiteral("Switch automatically to silent malfunction mode"), 8, 36, 370);
    CheckBox(options, "ChBSignalingSwitchingToGas", QStringLiteral("Signaling switching to gas"), 8, 53, 370);
    // Puts each check box in its own frame so BindControls can colour the frame as a warning. The
    // frame and box names must match the TWarned table there.
    const auto warned = [options](const char* Frame, const char* Name, const QString& Caption, int Top) {
        QWidget* frame = Panel(options, Frame, 4, Top, 380, 18);
        CheckBox(frame, Name, Caption, 4, 0, 370);
    };
    warned("PnlBlinkingErrorCodes", "ChBBlinkingErrorCodes",
           QStringLiteral("Display flash/color codes for detected errors"), 70);
    warned("PnlBuzzerEnabled", "ChBBuzzerEnabled", QStringLiteral("Enable sounds (switching, errors, etc)"),
           87);
    warned("PnlSignalizingDrivingOnPetrol", "ChBSignalizingDrivingOnPetrol",
           QStringLiteral("Signaling driving on petrol"), 104);
    warned("PnlHideSwitchToPetrol", "ChBHideSwitchingToPetrol", QStringLiteral("Hide switching to petrol"),
           121);
    // Fills the RGB options tab.
    BuildRgbOptions(TbSPanelConfRgbOptions);

    // --- debug
    PnlDebugIndicators = Panel(page, "PnlDebugIndicators", 4, 404, 380, 40);
    QWidget* lin = Panel(PnlDebugIndicators, "PnlStI12VlinPin", 4, 6, 28, 28);
    // Sized and centred as a square inside its 28 px panel by UpdateControlSize.
    StI12VlinPin = new TAdvSmoothStatusIndicator(lin);
    StI12VlinPin->setObjectName(QStringLiteral("StI12VlinPin"));
    Label(PnlDebugIndicators, "", QStringLiteral(".12V Lin"), 36, 11, 120);
    QWidget* pull = Panel(PnlDebugIndicators, "PnlStISensorsPullUp", 164, 6, 28, 28);
    StISensorsPullUp = new TAdvSmoothStatusIndicator(pull);
    StISensorsPullUp->setObjectName(QStringLiteral("StISensorsPullUp"));
    Label(PnlDebugIndicators, "", QStringLiteral(".Sensor pull-up"), 196, 11, 150);
    // Also debug-only. Its bottom at 456 sets the page's design height.
    PnlLinDebug = Panel(page, "PnlLinDebug", 388, 404, 392, 52);
    Label(PnlLinDebug, "", QStringLiteral("Delay tank:"), 4, 4, 80);
    // Bound as text holding an integer in BindControls.
    auto* delayTank = new QLineEdit(PnlLinDebug);
    delayTank->setObjectName(QStringLiteral("EdtDelayTank"));
    delayTank->setGeometry(86, 2, 60, 22);
    Label(PnlLinDebug, "", QStringLiteral("Delay light:"), 154, 4, 80);
    auto* delayLight = new QLineEdit(PnlLinDebug);
    delayLight->setObjectName(QStringLiteral("EdtDelayLight"));
    delayLight->setGeometry(236, 2, 60, 22);
    CheckBox(PnlLinDebug, "ChBOptionDisableCntTankLvlDelay",
             QStringLiteral("Disable tank level delay counter"), 4, 26, 380);
}

// --- bindings

void TPageConfigDriverPanel::BindControls() {
    // With no binder, no utilities or no module state, nothing is bound and the page shows no live
    // values.
    TUIStateTarvo* s = Ui();
    if (!Binder || !BindingUtils || !s) {
        return;
    }
    TBindingUtils& utils = *BindingUtils;
    QWidget* page = FPnlPage;
    // A lookup by name that throws if the control is missing. A renamed control therefore fails
    // when the page is built.
    const auto child = [page](const QString& Name) {
        QWidget* found = page->findChild<QWidget*>(Name);
        if (!found) {
            throw EProgrammingError(QStringLiteral("No control %s on the driver-panel page"), {Name});
        }
        return found;
    };
    // One-way, formatted display of a variable as the control's caption.
    const auto caption = [&](TVariable* V, QWidget* C) {
        Binder->Bind(V, C, QStringLiteral("Caption"), {boReadOnly, boFormatted}, QString(), KCategory);
    };
    const auto track = [&](TVariable* V, QSlider* C) {
        // Showing a value never writes it back; only the user's moves do.
        Binder->BindReadWrite(
            V, C,
            [](const TVariableChange& Change) {
                auto* slider = qobject_cast<QSlider*>(Change.Control);
                // Blocks the slider's signals so setting a shown value does not trigger the write
                // path.
                const QSignalBlocker block(slider);
                slider->setValue(Change.Variable->IntValue());
            },
            [](const TVariableChange& Change) {
                auto* slider = qobject_cast<QSlider*>(Change.Control);
                // The lock spans the compare and the write. Skipping equal values avoids a write,
                // and its change events, when the slider only echoes the variable.
                TVariable::TSectionLock lock;
                if (Change.Variable->IntValue() != slider->value()) {
                    Change.Variable->SetIntValue(slider->value());
                }
            },
            QStringLiteral("OnChange"), KCategory);
    };
    // Two-way binding of a check box's checked state to a boolean variable, written on click.
    const auto check = [&](TVariable* V, const QString& Name) {
        Binder->Bind(V, child(Name), QStringLiteral("Checked"), {boReadWrite, boBoolValue},
                     QStringLiteral("OnClick"), KCategory);
    };
    // Calls Handler whenever the variable changes. Nothing is written back.
    const auto handler = [&](TVariable* V, QObject* C, const TVariableChangeEvent& Handler) {
        Binder->BindReadOnly(V, C, Handler, KCategory);
    };

    // 1. The gas-level sensor.
    Binder->BindCustomParam(
        s->FConfigGasLevelSensor, Custom->FCustomGasLevelSensorTypes->RawByteParam(), GwBConfGasLevelSensor,
        utils.Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
        [this](const TVariableChange& Change) { GasLevelSensorChosen(Change.Tag); }, KCategory);
    // 2. Debug pins.
    handler(s->FReal12VlinPin, StI12VlinPin, utils.Handler(&TBindingUtils::ProcessActiveChangedWithOffline));
    // Both pins use a handler that also takes offline mode into account.
    handler(s->FRealGasLevelPullupPin, StISensorsPullUp,
            utils.Handler(&TBindingUtils::ProcessActiveChangedWithOffline));
    // 3. The display method: three thresholds for "4 levels".
    handler(
        s->FPanelLowGasLevelIndicMethod, NtBUlvo4LedStateThresholds, [this](const TVariableChange& Change) {
            // Value 3 shows the three-slider page; every other value shows the four-slider page.
            NtBUlvo4LedStateThresholds->SetActivePage(
                Change.Variable->IntValue() == 3 ? QStringLiteral(".4Levels") : QStringLiteral(".Default"));
        });
    // The third menu item, "4 levels", matches value 3 tested just above.
    Binder
        ->Bind(s->FPanelLowGasLevelIndicMethod, Ulvo4GwBlGasLevelDisplaySchema, QStringLiteral("Caption"),
               {boReadWrite, boOneBased, boIndexMenu}, QString(), KCategory)
        ->SetMenuStringArray(
            {QStringLiteral("Blinking red"), QStringLiteral("Red and green"), QStringLiteral("4 levels")});
    // 4. Readings.
    caption(s->FRealLightLevelSensor, child(QStringLiteral("PnlLightLevel")));
    caption(s->FRealLightLevelATD, child(QStringLiteral("PnlLightLevelATD")));
    caption(s->FRealTankLevel, child(QStringLiteral("PnlGasLevel")));
    caption(s->FRealTankLevelATD, child(QStringLiteral("PnlRealTankLevelATD")));
    // 5. Light threshold and buzzer volume.
    track(s->FPanelDarkAtdValue, TrBDarkAtdLevel);
    caption(s->FPanelDarkAtdValue, child(QStringLiteral("LblDarkAtdLevel")));
    track(s->FPanelBuzzerVolume, TrBBuzzerVolume);
    // 6. Thresholds of every model page.
    const std::array<TVariable*, 4> thresholds = {s->FPanelLedThreshold0, s->FPanelLedThreshold1,
                                                  s->FPanelLedThreshold2, s->FPanelLedThreshold3};
    for (std::size_t p = 0; p < FThresholds.size(); ++p) {
        for (std::size_t n = 0; n < 4; ++n) {
            track(thresholds[n], FThresholds[p][n]);
            // Slot p * 4 + n. For example, the round switch (p = 1) threshold 2 uses slot 6.
            caption(thresholds[n], FThresholdValues[p * 4 + n]);
        }
    }
    // The 4-level page binds only thresholds 0..2. Threshold 3 has no control there.
    for (std::size_t n = 0; n < 3; ++n) {
        track(thresholds[n], FThresholds4Levels[n]);
        caption(thresholds[n], FThresholdValues[12 + n]);
    }
    // 7., 8. State colour and "Turn off".
    const TVariableChangeEvent stateColor = [this](const TVariableChange&) { ShowLedStateColor(); };
    handler(s->FOptionPanelLedStateColor, Ulvo4GwBLedStateColor, stateColor);
    handler(s->FOptionPanelLedStateColor, Ulvo5GwBLedStateColor, stateColor);
    for (QCheckBox* box : {Ulvo4ChBLedStateColorDisabled, Ulvo5ChBLedStateColorDisabled}) {
        // Both "Turn off" boxes share one variable. Each refreshes the colour display after
        // reading or writing it.
        Binder->BindReadWrite(
            s->FOptionPanelLedStateColorDisabled, box,
            [this](const TVariableChange& Change) {
                TCommonUi::SafeSetChecked(qobject_cast<QCheckBox*>(Change.Control),
                                          Change.Variable->IntValue() != 0);
                ShowLedStateColor();
            },
            [this](const TVariableChange& Change) {
                {
                    TVariable::TSectionLock lock;
                    Change.Variable->SetIntValue(qobject_cast<QCheckBox*>(Change.Control)->isChecked() ? 1
                                                                                                       : 0);
                }
                ShowLedStateColor();
            },
            QStringLiteral("OnClick"), KCategory);
    }
    // 9. Live level LEDs.
    const std::array<TVariable*, 5> levels = {s->FRealPanelLedLevel0, s->FRealPanelLedLevel1,
                                              s->FRealPanelLedLevel2, s->FRealPanelLedLevel3,
                                              s->FRealPanelLedLevel4};
    // A level LED is shown while its variable is nonzero. Otherwise the unlit twin beneath it
    // shows.
    const TVariableChangeEvent visible = [](const TVariableChange& Change) {
        qobject_cast<QWidget*>(Change.Control)->setVisible(Change.Variable->IntValue() != 0);
    };
    // The square switch has four LEDs, so FRealPanelLedLevel4 only reaches the round switch.
    for (std::size_t n = 0; n < 4; ++n) {
        handler(levels[n], FUlvo4Levels[n], visible);
    }
    for (std::size_t n = 0; n < 5; ++n) {
        handler(levels[n], FUlvo5Levels[n], visible);
    }
    // 10. The RGB model.
    BindRgb();
    // 11. Options.
    check(s->FOptionPanelBlinkingTempToGasSwitching, QStringLiteral("ChBBlinkingTempToGasSwitching"));
    check(s->FOptionPanelGasReserveSoundAtStart, QStringLiteral("ChBGasReserveSoundAtStart"));
    check(s->FOptionPanelAutoSwitchToSilenMalf, QStringLiteral("ChBAutoSwitchToSilenMalf"));
    check(s->FOptionPanelSignalingSwitchingToGas, QStringLiteral("ChBSignalingSwitchingToGas"));
    // One warned option: its variable, check box, frame, and whether turning it on or turning it
    // off is what warns.
    struct TWarned {
        TVariable* Variable;
        const char* Box;
        const char* Frame;
        // True only for "Hide switching to petrol". It chooses both the notify handler on click
        // and the frame-colour handler.
        bool WarnWhenOn;
    };
    for (const TWarned& w :
         {TWarned{s->FOptionPanelBlinkingErrorCodes, "ChBBlinkingErrorCodes", "PnlBlinkingErrorCodes", false},
          TWarned{s->FOptionPanelBuzzerEnabled, "ChBBuzzerEnabled", "PnlBuzzerEnabled", false},
          TWarned{s->FOptionPanelSignalizingDrivingOnPetrol, "ChBSignalizingDrivingOnPetrol",
                  "PnlSignalizingDrivingOnPetrol", false},
          TWarned{s->FOptionPanelHideSwitchingToPetrol, "ChBHideSwitchingToPetrol", "PnlHideSwitchToPetrol",
                  true}}) {
        // Clicking may notify the user before the value is written, depending on WarnWhenOn.
        Binder->BindReadWrite(w.Variable, child(QLatin1String(w.Box)),
                              utils.Handler(&TBindingUtils::Checkbox_VariableChanged),
                              utils.Handler(w.WarnWhenOn ? &TBindingUtils::Checkbox_NotifyUser
                                                         : &TBindingUtils::Checkbox_NotifyUserDisabled),
                              QStringLiteral("OnClick"), KCategory);
        // Colours the option's frame from the current value.
        handler(w.Variable, child(QLatin1String(w.Frame)),
                utils.Handler(w.WarnWhenOn ? &TBindingUtils::PanelWarnOptionEnabled
                                           : &TBindingUtils::PanelWarnOptionDisabled));
    }
    // 12. The model.
    handler(s->FDriverPanelType, NtBPanelConf, [this](const TVariableChange&) { DriverPanelTypeChanged(); });
    Binder->BindCustomParam(s->FDriverPanelType, Custom->FCustomDriverPanelTypes->RawByteParam(),
                            GwBDriverPanelType, utils.Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
                            utils.Handler(&TBindingUtils::GlowButtonMenu_MenuClicked), KCategory);
    // 13. The buzzer of the RGB-capable models.
    track(s->FPanelRgbBuzzerPwm, TrBBuzzerPwm);
    caption(s->FPanelRgbBuzzerPwm, child(QStringLiteral("PnlBuzzerPwmValue")));
    // Frequencies are in Hz and shown with the factor 0.001. For example, 2800 reads 2.8 kHz.
    Binder
        ->Bind(s->FPanelRgbBuzzerFreq, GwBBuzzerFrequency, QStringLiteral("Caption"),
               {boReadWrite, boOneBased, boValueMenu}, QString(), KCategory)
        ->SetMenuValueArray({500, 1000, 1500, 2000, 2500, 2800, 3000, 3500, 4000, 4500, 5000},
                            QStringLiteral("%.1f kHz"), QStringLiteral("%.1f kHz"), QString(), QString(),
                            0.001, 0);
    // 14. Dimming, shown negated.
    for (auto [variable, bar, value] : {std::tuple{s->FPanelRgbBrightScale, TrBBrightScale, PnlBrightScale},
                                        std::tuple{s->FPanelRgbDarkScale, TrBDarkScale, PnlDarkScale}}) {
        track(variable, bar);
        handler(variable, value, [](const TVariableChange& Change) {
            qobject_cast<QLabel*>(Change.Control)
                ->setText(Format(QStringLiteral("%d"), {-Change.Variable->IntValue()}));
        });
    }
    // Frames depend on both the dark threshold and the live light level. Either change
    // re-evaluates them.
    const TVariableChangeEvent frames = [this](const TVariableChange&) { UpdateDimmingFrames(); };
    handler(s->FPanelDarkAtdValue, PnlDarkScaleMode, frames);
    handler(s->FRealLightLevelSensor, PnlBrightScaleMode, frames);
    // 15. Debug.
    for (auto [variable, name] :
         {std::pair{static_cast<TVariable*>(s->FConfigDelayTankLevel), "EdtDelayTank"},
          std::pair{static_cast<TVariable*>(s->FConfigDelayLightLevel), "EdtDelayLight"}}) {
        Binder->Bind(variable, child(QLatin1String(name)), QStringLiteral("Text"),
                     {boReadWrite, boIntAsString}, QStringLiteral("OnChange"), KCategory);
    }
    check(s->FOptionDisableCntTankLvlDelay, QStringLiteral("ChBOptionDisableCntTankLvlDelay"));
    // 16. The link of the level LEDs, from the stored preference.
    Ulvo7RgbSpBSelectAllLevelLeds->setChecked(Config && Config->Preferences()->SelectAllLevelLeds());
    // FCreating is raised around this call so the click handler can tell setup from a user click.
    FCreating = true;
    Ulvo7RgbSpBSelectAllLevelLedsClick(true);
    FCreating = false;
}

// --- the model layout

void TPageConfigDriverPanel::DriverPanelTypeChanged() {
    // Runs on every model change, including the first binding.
    TUIStateTarvo* s = Ui();
    const int type = s->FDriverPanelType->IntValue();
    // Covers negative values and values past the table's six rows.
    const bool known = type >= 0 && type < int(std::size(KModels));
    const TPanelModel& model = KModels[known ? type : 0];
    NtBPanelConf->SetActivePage(QLatin1String(model.PanelPage));
    NtBBuzzerConf->SetActivePage(QLatin1String(model.BuzzerPage));
    PnlDimmingScale->setVisible(model.Dimming);
    // The tab is found by index each time, because hiding it may change tab positions.
    TVclCommon::SetTabVisible(GrBPanelConfOptions, GrBPanelConfOptions->indexOf(TbSPanelConfRgbOptions),
                              model.RgbOptions);
    // Empty for a known model, so the unknown labels clear themselves. For example, type 9 gives
    // "Unknown (9)".
    const QString unknown =
        known ? QString() : Format(QStringLiteral("%s (%d)"), {::Translate("Unknown"), type});
    LblDriverPanelTypeUnknownValue->setText(unknown);
    LblBuzzerTypeUnknownValue->setText(unknown);
}

// --- state colour (square and round switch)

void TPageConfigDriverPanel::ShowLedStateColor() {
    // Variable value 1 means red on the square switch and orange on the round one; 0 means blue
    // and white.
    TUIStateTarvo* s = Ui();
    const bool off = s->FOptionPanelLedStateColorDisabled->IntValue() != 0;
    const bool set = s->FOptionPanelLedStateColor->IntValue() != 0;
    Ulvo4GwBLedStateColor->setEnabled(!off);
    Ulvo5GwBLedStateColor->setEnabled(!off);
    // Turned off: captions are cleared and all four lit shapes hidden, so only the unlit twins
    // show.
    if (off) {
        Ulvo4GwBLedStateColor->SetCaption(QString());
        Ulvo5GwBLedStateColor->SetCaption(QString());
        for (TShape* shape : {ShpLedStateBlue, ShpLedStateRed, ShpLedStateWhite, ShpLedStateOrange}) {
            shape->hide();
        }
        return;
    }
    Ulvo4GwBLedStateColor->SetCaption(::Translate(set ? "RED" : "BLUE"));
    Ulvo5GwBLedStateColor->SetCaption(::Translate(set ? "ORANGE" : "WHITE"));
    // With value 1, for example, red and orange show. Blue and white are hidden and their twins
    // show in their place.
    ShpLedStateRed->setVisible(set);
    ShpLedStateBlue->setVisible(!set);
    ShpLedStateOrange->setVisible(set);
    ShpLedStateWhite->setVisible(!set);
}

// Builds two checkable items. Tag 0 is RED or ORANGE and tag 1 is BLUE or WHITE, depending on
// which switch's menu opened.
void TPageConfigDriverPanel::PopMnLedStateColorPopup(TAdvPopupMenu* Menu) {
    const bool square = Menu == PopMnLedStateColorUlvo4;
    const bool set = Ui()->FOptionPanelLedStateColor->IntValue() != 0;
    Menu->clear();
    for (int tag : {0, 1}) {
        const char* text = square ? (tag == 0 ? "RED" : "BLUE") : (tag == 0 ? "ORANGE" : "WHITE");
        QAction* item = Menu->addAction(::Translate(text));
        item->setProperty("Tag", tag);
        item->setCheckable(true);
        // Tag 0 is checked when the variable is 1, and tag 1 when it is 0.
        item->setChecked((tag == 0) == set);
        connect(item, &QAction::triggered, this, [this, tag] { PopMnLedStateColorClick(tag); });
    }
}

void TPageConfigDriverPanel::PopMnLedStateColorClick(int Tag) {
    TVariable::TSectionLock lock;
    // Inverse of the tag order: tag 0 writes 1 and tag 1 writes 0.
    Ui()->FOptionPanelLedStateColor->SetIntValue(Tag == 0 ? 1 : 0);
}

// Writes 1 for red or orange, the same value as tag 0 in the menu.
void TPageConfigDriverPanel::ShpLedStateRedMouseDown() {
    TVariable::TSectionLock lock;
    Ui()->FOptionPanelLedStateColor->SetIntValue(1);
}

// Writes 0 for blue or white. The RGB state colour shapes also end here, through eventFilter.
void TPageConfigDriverPanel::ShpLedStateBlueMouseDown() {
    TVariable::TSectionLock lock;
    Ui()->FOptionPanelLedStateColor->SetIntValue(0);
}

// --- sensor, pictures, light threshold

void TPageConfigDriverPanel::GasLevelSensorChosen(int Sensor) {
    // The lock is held for the whole update, so the sensor and its thresholds change together.
    TUIStateTarvo* s = Ui();
    TVariable::TSectionLock lock;
    // Picking the current sensor again keeps the thresholds as they are.
    if (s->FConfigGasLevelSensor->IntValue() == Sensor) {
        return;
    }
    s->FConfigGasLevelSensor->SetIntValue(Sensor);
    const std::array<TVariable*, 4> thresholds = {s->FPanelLedThreshold0, s->FPanelLedThreshold1,
                                                  s->FPanelLedThreshold2, s->FPanelLedThreshold3};
    // A listed sensor writes its preset. For example, GLS_AC_WPGH1 sets thresholds 0..3 to 51,
    // 102, 153 and 204.
    for (const TSensorThresholds& preset : KSensorThresholds) {
        if (preset.Sensor == Sensor) {
            for (std::size_t n = 0; n < 4; ++n) {
                thresholds[n]->SetIntValue(preset.Thresholds[n]);
            }
            return;
        }
    }
    // Any other sensor restores each threshold's default.
    for (TVariable* threshold : thresholds) {
        threshold->ResetDefault(true);
    }
}

void TPageConfigDriverPanel::SpBConfPhotoDriverPanelClick() {
    // Shows the picture of the current driver panel type, anchored at the button.
    TDlgPicture::ShowPicture(Custom->FCustomDriverPanelTypes->RawByteParam(), SpBConfPhotoDriverPanel);
}

void TPageConfigDriverPanel::SpBConfPhotoGasLevClick() {
    // Shows the picture of the current gas level sensor type, anchored at the button.
    TDlgPicture::ShowPicture(Custom->FCustomGasLevelSensorTypes->RawByteParam(), SpBConfPhotoGasLev);
}

void TPageConfigDriverPanel::SelImgAtdLevLowClick() {
    // One single step down. QSlider clamps the value, so at 1 it stays 1.
    TrBDarkAtdLevel->setValue(TrBDarkAtdLevel->value() - TrBDarkAtdLevel->singleStep());
}

void TPageConfigDriverPanel::SelImgAtdLevHighClick() {
    // One single step up, clamped at 255.
    TrBDarkAtdLevel->setValue(TrBDarkAtdLevel->value() + TrBDarkAtdLevel->singleStep());
}

void TPageConfigDriverPanel::UpdateDimmingFrames() {
    TUIStateTarvo* s = Ui();
    // Dark when the threshold is below the live level. For example, threshold 100 and level 120
    // mark the dark panel; threshold 130 and level 120 mark the bright panel.
    const bool dark = s->FPanelDarkAtdValue->IntValue() < s->FRealLightLevelSensor->IntValue();
    // The other panel takes the window colour, or clWindow when there are no styles.
    const TColor window = Styles ? Styles->CustomWindowColor() : clWindow;
    SetFrameColor(PnlDarkScaleMode, dark ? KLitFrame : window);
    SetFrameColor(PnlBrightScaleMode, dark ? window : KLitFrame);
}

// --- device actions

void TPageConfigDriverPanel::BtnSetAutoCalibrationModeClick(QObject* Sender) {
    // Runs the calibration action. Both Auto buttons share this handler.
    DeviceDoAction(Sender, doACT_Tarvo_enableGasLevelSensCalibrMode);
}

void TPageConfigDriverPanel::BtnBuzzerTestClick(QObject* Sender) {
    // Runs the beep action. Both buzzer test buttons share this handler.
    DeviceDoAction(Sender, doACT_Tarvo_buzzerBeep);
}

void TPageConfigDriverPanel::DeviceDoAction(QObject* Sender, TTarvoDoAction Action) {
    TModuleTarvo* tarvo = Tarvo();
    // With no module, no logic object or no authorization, the action is not run. Only a warning
    // beep names the action number.
    if (!tarvo || !OrvexLogic || !OrvexLogic->AuthorizedAction()) {
        if (Common) {
            Common->WarningBeep(Format(QStringLiteral("DeviceDoAction -> TTarvoDoAction: %d"), {int(Action)}),
                                false);
        }
        return;
    }
    const QString caller =
        (Sender && !Sender->objectName().isEmpty() ? Sender->objectName() : QStringLiteral("???")) +
        QStringLiteral(" -> DeviceDoAction");
    // Timers and cursor come back also when the command raises.
    TOrvexController::TTimersSuspended suspended(OrvexController, caller);
    // Runs while the controller's timers are suspended by the guard above.
    tarvo->FDoAction->Execute(Action);
}

// --- view operations

void TPageConfigDriverPanel::UpdateControlColors() {
    // The page and the two dimming value panels follow the window colour of the current style.
    const TColor window = Styles ? Styles->CustomWindowColor() : clWindow;
    for (QWidget* control :
         {FPnlPage.data(), static_cast<QWidget*>(PnlBrightScale), static_cast<QWidget*>(PnlDarkScale)}) {
        SetPanelColor(control, window);
    }
}

void TPageConfigDriverPanel::UpdateControlSize(QWidget* AControl) {
    // A null AControl updates both indicators. Otherwise only the one whose parent panel is
    // AControl is updated.
    for (TAdvSmoothStatusIndicator* mark : {StI12VlinPin, StISensorsPullUp}) {
        QWidget* panel = mark->parentWidget();
        if (!AControl || AControl == panel) {
            // Square side and centring. A 28 by 28 panel gives side 28 at (0, 0); a 40 by 28 panel
            // would give side 28 at (6, 0).
            const int side = std::min(panel->width(), panel->height());
            mark->setGeometry((panel->width() - side) / 2, (panel->height() - side) / 2, side, side);
        }
    }
}

void TPageConfigDriverPanel::PrepareControls(TResizeHelper* AHelper) {
    // Resize handling is delegated to the scroll host, which holds the page.
    ScbPage->PrepareControls(AHelper);
}

void TPageConfigDriverPanel::UpdateGUIToHardware() {
    TModuleTarvo* tarvo = Tarvo();
    // Without a module, the debug panels are hidden.
    const bool debug = tarvo && tarvo->Debug();
    PnlDebugIndicators->setVisible(debug);
    PnlLinDebug->setVisible(debug);
    // FDebugShown caches the last state, so the scroll host remeasures only when the debug rows
    // appear or disappear.
    if (FDebugShown != int(debug)) {
        FDebugShown = int(debug);
        ScbPage->Remeasure();
    }
}

bool TPageConfigDriverPanel::eventFilter(QObject* Watched, QEvent* Event) {
    // Presses set the state colour, and the event is consumed so the shape gets no further
    // handling.
    if (Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        // Red, orange and their twins (FStateTwins 1 and 3) write 1.
        if (Watched == ShpLedStateRed || Watched == ShpLedStateOrange || Watched == FStateTwins[1] ||
            Watched == FStateTwins[3]) {
            ShpLedStateRedMouseDown();
            return true;
        }
        // Blue, white, their twins (FStateTwins 0 and 2) and the RGB state colour shapes write 0.
        if (Watched == ShpLedStateBlue || Watched == ShpLedStateWhite || Watched == FStateTwins[0] ||
            Watched == FStateTwins[2] || Watched == Ulvo7RgbShpLedStateColor ||
            Watched == Ulvo7RgbShpLedStateColorEmpty) {
            ShpLedStateBlueMouseDown();
            return true;
        }
    }
    // Releases on images and labels act as clicks.
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == SelImgAtdLevLow) {
            SelImgAtdLevLowClick();
            return true;
        }
        if (Watched == SelImgAtdLevHigh) {
            SelImgAtdLevHighClick();
            return true;
        }
        // The label's index in FRgbLevelLabels is passed as the LED number.
        for (std::size_t led = 0; led < FRgbLevelLabels.size(); ++led) {
            if (Watched == FRgbLevelLabels[led]) {
                Ulvo7RgbLblLedStateThresholdClick(int(led));
                return true;
            }
        }
        if (Watched == Ulvo7RgbLblLedStateColor) {
            Ulvo7RgbLblLedStateColorClick();
            return true;
        }
        if (Watched == Ulvo7RgbLblLedSwitchColor) {
            Ulvo7RgbLblLedSwitchColorClick();
            return true;
        }
        // Any watched object with a valid "LevelDisplaySchema" property acts as a schema picture,
        // and the property's integer value is passed on.
        const auto picture = Watched->property("LevelDisplaySchema");
        if (picture.isValid()) {
            ImLLevelDisplaySchemaClick(picture.toInt());
            return true;
        }
    }
    // Other events and objects go to the base view's filter.
    return TBaseView::eventFilter(Watched, Event);
}
