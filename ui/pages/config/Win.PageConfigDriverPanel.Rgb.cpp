// The RGB model's part of the driver-panel configuration page: the colour schema, the per-LED
// colours through the colour dialog, the link of the four level LEDs, the LEDs drawn in the colours
// the panel shows, the LED tests and the malfunction colours, and the tab "RGB Options".

#include "Win.PageConfigDriverPanel.h"

#include "AdvGlowButton.h"
#include "App.Preferences.h"
#include "ImageList.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.Tarvo.Module.h"
#include "SelectedImage.h"
#include "Shape.h"
#include "Win.DlgColorSelect.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

namespace {

// The category passed to every binding made in BindRgb.
const QString KCategory = QStringLiteral("PageConfigDriverPanel");
// Brush of the unlit twin shape placed under each lit LED.
constexpr TColor KUnlit = 0xC0C0C0;
// Fill of the link panel while the level LEDs are linked in the user schema.
constexpr TColor KLinkPanel = 0xA4A0A0;
// Compared with FPanelRgbColorSchema in UserSchema, which decides whether colours can be edited
// and which outline colours are used.
constexpr int KUserSchema = 1;  // "User defined colors"
// Separates the two parts of the link question with blank lines.
const QString KCrLf = QStringLiteral("\r\n");

// Sets only the brush colour; the pen comes later from the outline bindings in BindRgb.
TShape* RgbLed(QWidget* Parent, const QString& Name, TColor Color, int Left, int Top) {
    auto* shape = new TShape(Parent, TShape::stCircle);
    shape->setObjectName(Name);
    shape->setGeometry(Left, Top, 20, 20);
    shape->SetBrushColor(Color);
    return shape;
}

// Callers install the page as this label's event filter, which is how its clicks reach the page.
QLabel* EditLabel(QWidget* Parent, const QString& Name, int Left, int Top) {
    auto* label = new QLabel(QStringLiteral("..."), Parent);
    label->setObjectName(Name);
    label->setGeometry(Left, Top, 22, 20);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QStringLiteral("Edit color..."));
    return label;
}

// The visualisation pictures: a bar, full colours, a colour line.
QIcon SchemaPicture(int Schema) {
    // Draws five 8 px dots at x = led * 9 + 2, so dot 0 covers 2..10 and dot 4 covers 38..46, all
    // within the 48 px width.
    QPixmap picture(48, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QColor colours[] = {Qt::red, Qt::yellow, Qt::green, Qt::green, Qt::green};
    for (int led = 0; led < 5; ++led) {
        // Schema 1 gives red followed by four greens. Schema 2 uses the table. For schema 3, the
        // next step turns every dot except dot 2 light grey, giving grey, grey, green, grey, grey.
        QColor colour = Schema == 1 ? (led == 0 ? Qt::red : Qt::green) : colours[led];
        if (Schema == 3 && led != 2) {
            colour = Qt::lightGray;
        }
        painter.setBrush(colour);
        painter.setPen(Qt::darkGray);
        painter.drawEllipse(led * 9 + 2, 3, 8, 8);
    }
    return QIcon(picture);
}

}  // namespace

// Creates the RGB page's widgets, stores the ones that later code uses in members, and wires the
// click handlers. BindRgb relies on these members and object names existing.
void TPageConfigDriverPanel::BuildRgbPage(QWidget* Page) {
    auto* schemaLabel = new QLabel(QStringLiteral("Color schema:"), Page);
    schemaLabel->setGeometry(8, 6, 96, 18);
    Ulvo7RgbGwBColorSchema = new TAdvGlowButton(Page);
    Ulvo7RgbGwBColorSchema->setObjectName(QStringLiteral("Ulvo7RgbGwBColorSchema"));
    Ulvo7RgbGwBColorSchema->setGeometry(104, 2, 176, 24);
    Ulvo7RgbLblMalfunction = new QLabel(QStringLiteral("MALFUNCTION"), Page);
    Ulvo7RgbLblMalfunction->setObjectName(QStringLiteral("Ulvo7RgbLblMalfunction"));
    Ulvo7RgbLblMalfunction->setGeometry(284, 6, 86, 18);
    Ulvo7RgbLblMalfunction->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    // The link panel lies behind LEDs 1 to 4.
    Ulvo7rgbPnlSelectAllLevelsLeds = new QFrame(Page);
    Ulvo7rgbPnlSelectAllLevelsLeds->setObjectName(QStringLiteral("Ulvo7rgbPnlSelectAllLevelsLeds"));
    // The panel covers x 6..62 and y 30..136. That spans the LEDs with tops 34 to 112 (LEDs 4 to
    // 1) and leaves LED 0 at top 138 outside.
    Ulvo7rgbPnlSelectAllLevelsLeds->setGeometry(6, 30, 56, 106);
    for (std::size_t i = 0; i < FBevels.size(); ++i) {
        auto* bevel = new QFrame(Page);
        bevel->setObjectName(QStringLiteral("Ulvo7RgbBvlSelectAllLevelLeds%1").arg(i + 1));
        bevel->setFrameShape(i == 1 ? QFrame::VLine : QFrame::HLine);
        // Index 0 is a top stub at y 30, index 1 a vertical line at x 74 from y 30 to 136, and any
        // other index a bottom stub at y 134. Together they form a bracket that reaches the link
        // button at (66, 72).
        bevel->setGeometry(i == 0   ? QRect(62, 30, 14, 2)
                           : i == 1 ? QRect(74, 30, 2, 106)
                                    : QRect(62, 134, 14, 2));
        FBevels[i] = bevel;
    }
    Ulvo7RgbSpBSelectAllLevelLeds = new QToolButton(Page);
    Ulvo7RgbSpBSelectAllLevelLeds->setObjectName(QStringLiteral("Ulvo7RgbSpBSelectAllLevelLeds"));
    Ulvo7RgbSpBSelectAllLevelLeds->setGeometry(66, 72, 22, 22);
    Ulvo7RgbSpBSelectAllLevelLeds->setCheckable(true);
    Ulvo7RgbSpBSelectAllLevelLeds->setToolTip(QStringLiteral("Link gas level LEDs"));
    Ulvo7RgbSpBSelectAllLevelLeds->setIcon(QIcon::fromTheme(QStringLiteral("insert-link")));
    // A click passes UserClick = true, so the overwrite question can be asked.
    connect(Ulvo7RgbSpBSelectAllLevelLeds, &QToolButton::clicked, this,
            [this] { Ulvo7RgbSpBSelectAllLevelLedsClick(true); });

    // Counting down puts LED 4 at the top: top = 34 + (4 - led) * 26, so LED 4 is at 34 and LED 0
    // at 138.
    for (int led = 4; led >= 0; --led) {
        const int top = 34 + (4 - led) * 26;
        const auto i = static_cast<std::size_t>(led);
        // The grey twin is created first, at the same spot. The lit shape is a later sibling and
        // is drawn over it, so hiding the lit shape shows the unlit grey twin.
        FRgbLevelTwins[i] =
            RgbLed(Page, QStringLiteral("Ulvo7RgbShpLedStateThreshold%1Empty").arg(led), KUnlit, 12, top);
        FRgbLevels[i] =
            RgbLed(Page, QStringLiteral("Ulvo7RgbShpLedStateThreshold%1").arg(led), clLime, 12, top);
        FRgbLevelLabels[i] =
            EditLabel(Page, QStringLiteral("Ulvo7RgbLblLedStateThreshold%1").arg(led), 36, top);
        FRgbLevelLabels[i]->installEventFilter(this);
    }
    Ulvo7RgbShpLedStateColorEmpty =
        RgbLed(Page, QStringLiteral("Ulvo7RgbShpLedStateColorEmpty"), KUnlit, 12, 168);
    Ulvo7RgbShpLedStateColor = RgbLed(Page, QStringLiteral("Ulvo7RgbShpLedStateColor"), clRed, 12, 168);
    Ulvo7RgbShpLedStateColor->setToolTip(QStringLiteral("State LED"));
    // Both state shapes get the filter, so a click on either one reaches the page whether the LED
    // is shown lit or unlit.
    Ulvo7RgbShpLedStateColor->installEventFilter(this);
    Ulvo7RgbShpLedStateColorEmpty->installEventFilter(this);
    Ulvo7RgbLblLedStateColor = EditLabel(Page, QStringLiteral("Ulvo7RgbLblLedStateColor"), 36, 168);
    Ulvo7RgbLblLedStateColor->installEventFilter(this);
    Ulvo7RgbShpLedSwitchColorEmpty =
        RgbLed(Page, QStringLiteral("Ulvo7RgbShpLedSwitchColorEmpty"), KUnlit, 12, 198);
    Ulvo7RgbShpLedSwitchColor = RgbLed(Page, QStringLiteral("Ulvo7RgbShpLedSwitchColor"), clWhite, 12, 198);
    Ulvo7RgbShpLedSwitchColor->setToolTip(QStringLiteral("Backlight LED"));
    Ulvo7RgbLblLedSwitchColor = EditLabel(Page, QStringLiteral("Ulvo7RgbLblLedSwitchColor"), 36, 198);
    Ulvo7RgbLblLedSwitchColor->installEventFilter(this);

    // Thresholds 3 .. 0 beside LEDs 4 .. 1.
    for (int n = 3; n >= 0; --n) {
        // n = 3 gives top 34 and n = 0 gives 112, so each bar lines up with LEDs 4 to 1.
        const int top = 34 + (3 - n) * 26;
        auto* bar = new QSlider(Qt::Horizontal, Page);
        bar->setObjectName(QStringLiteral("Ulvo7RgbTrBLedThreshold%1").arg(n));
        bar->setRange(1, 255);
        bar->setGeometry(96, top, 176, 22);
        // This page uses row 2 of FThresholds and slots 8 to 11 of FThresholdValues. Any code that
        // reads those arrays must use the same indices.
        FThresholds[2][static_cast<std::size_t>(n)] = bar;
        auto* value = new QLabel(Page);
        value->setObjectName(QStringLiteral("Ulvo7RgbPnlLedThreshold%1").arg(n));
        value->setGeometry(278, top, 76, 22);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setAlignment(Qt::AlignCenter);
        FThresholdValues[8 + static_cast<std::size_t>(n)] = value;
    }

    auto* turnOff = new QCheckBox(QStringLiteral("Turn off"), Page);
    // BindRgb finds this check box by its object name, so the name must not change.
    turnOff->setObjectName(QStringLiteral("Ulvo7RgbChBLedStateDisabled"));
    turnOff->setToolTip(QStringLiteral("Turn off LED state"));
    turnOff->setGeometry(64, 168, 100, 20);
    auto* ledSwitch = new QFrame(Page);
    ledSwitch->setObjectName(QStringLiteral("Ulvo7RgbPnlLedSwitch"));
    ledSwitch->setGeometry(64, 196, 180, 24);
    // The petrol and gas checks are children of the frame, and BindRgb reaches them through the
    // recursive findChild.
    auto* petrol = new QCheckBox(QStringLiteral("Petrol"), ledSwitch);
    petrol->setObjectName(QStringLiteral("Ulvo7RgbChBLedSwitchOnPetrol"));
    petrol->setToolTip(QStringLiteral("Turn on/off backlight LED on petrol"));
    petrol->setGeometry(0, 2, 86, 20);
    auto* gas = new QCheckBox(QStringLiteral("Gas"), ledSwitch);
    gas->setObjectName(QStringLiteral("Ulvo7RgbChBLedSwitchOnGas"));
    gas->setToolTip(QStringLiteral("Turn on/off backlight LED on gas"));
    gas->setGeometry(90, 2, 86, 20);

    Ulvo7RgbBtnTestLedBright = new QPushButton(QStringLiteral("Test Bright"), Page);
    Ulvo7RgbBtnTestLedBright->setObjectName(QStringLiteral("Ulvo7RgbBtnTestLedBright"));
    Ulvo7RgbBtnTestLedBright->setGeometry(170, 140, 96, 26);
    connect(Ulvo7RgbBtnTestLedBright, &QPushButton::clicked, this,
            [this] { Ulvo7RgbBtnTestLedBrightClick(); });
    Ulvo7RgbBtnTestLedDark = new QPushButton(QStringLiteral("Test Dark"), Page);
    Ulvo7RgbBtnTestLedDark->setObjectName(QStringLiteral("Ulvo7RgbBtnTestLedDark"));
    Ulvo7RgbBtnTestLedDark->setGeometry(270, 140, 96, 26);
    connect(Ulvo7RgbBtnTestLedDark, &QPushButton::clicked, this, [this] { Ulvo7RgbBtnTestLedDarkClick(); });
    Ulvo7RgbBtnSetAutoCalibrationMode = new QPushButton(QStringLiteral("Auto"), Page);
    Ulvo7RgbBtnSetAutoCalibrationMode->setObjectName(QStringLiteral("Ulvo7RgbBtnSetAutoCalibrationMode"));
    Ulvo7RgbBtnSetAutoCalibrationMode->setGeometry(270, 196, 96, 26);
    // Passes its own button to the shared auto-calibration handler.
    connect(Ulvo7RgbBtnSetAutoCalibrationMode, &QPushButton::clicked, this,
            [this] { BtnSetAutoCalibrationModeClick(Ulvo7RgbBtnSetAutoCalibrationMode); });

    auto* malfunctionLabel = new QLabel(QStringLiteral("Malfunction colors:"), Page);
    malfunctionLabel->setGeometry(8, 236, 130, 18);
    // BindRgb binds this button to a two-entry menu.
    Ulvo7RgbGwBMalfunctionColor = new TAdvGlowButton(Page);
    Ulvo7RgbGwBMalfunctionColor->setObjectName(QStringLiteral("Ulvo7RgbGwBMalfunctionColor"));
    Ulvo7RgbGwBMalfunctionColor->setGeometry(140, 232, 160, 24);
}

void TPageConfigDriverPanel::BuildRgbOptions(QWidget* Tab) {
    ChBPanelLedRAlwaysOn = new QCheckBox(QStringLiteral("Gas level reserve LED always on"), Tab);
    ChBPanelLedRAlwaysOn->setObjectName(QStringLiteral("ChBPanelLedRAlwaysOn"));
    ChBPanelLedRAlwaysOn->setGeometry(8, 2, 370, 18);
    ChBPanelLedRuseG1color =
        new QCheckBox(QStringLiteral("Auto change colors of gas level reserve LED"), Tab);
    ChBPanelLedRuseG1color->setObjectName(QStringLiteral("ChBPanelLedRuseG1color"));
    ChBPanelLedRuseG1color->setGeometry(8, 20, 370, 18);
    auto* group = new QFrame(Tab);
    group->setObjectName(QStringLiteral("GrBLevelDisplaySchema"));
    group->setFrameShape(QFrame::StyledPanel);
    group->setGeometry(4, 40, 378, 98);
    auto* title = new QLabel(QStringLiteral("LEDs visualisation"), group);
    title->setGeometry(8, 4, 300, 18);
    // The list is owned by the page and shared by the three pictures. Icon i is the picture for
    // schema i + 1.
    auto* pictures = new TImageList(this);
    pictures->SetImageSize(QSize(48, 16));
    const char* names[] = {"Std", "Full", "Line"};
    const char* captions[] = {"Standard bar", "Full colors", "Color line"};
    for (int i = 0; i < 3; ++i) {
        pictures->SetIcon(i, SchemaPicture(i + 1));
        auto* radio = new QRadioButton(QLatin1String(captions[i]), group);
        radio->setObjectName(QStringLiteral("RdBLevelDisplaySchema") + QLatin1String(names[i]));
        radio->setGeometry(8, 26 + i * 24, 200, 20);
        // None is checked for a value outside 1 .. 3.
        radio->setAutoExclusive(false);
        // Qt toggles the radio first. The handler then sets the variable and forces the bindings,
        // which realigns all three radios with the stored value.
        connect(radio, &QRadioButton::clicked, this, [this, i] { ImLLevelDisplaySchemaClick(i + 1); });
        FLevelDisplaySchemas[static_cast<std::size_t>(i)] = radio;
        auto* image = new TSelectedImage(group);
        image->setObjectName(QStringLiteral("SelImgLevelDisplaySchema") + QLatin1String(names[i]));
        image->setGeometry(214, 28 + i * 24, 48, 16);
        image->SetImageList(pictures);
        image->SetImageIndex(i);
        // Holds the schema number, 1 to 3, that this picture stands for.
        image->setProperty("LevelDisplaySchema", i + 1);
        image->installEventFilter(this);
    }
    auto* scheme = new QCheckBox(QStringLiteral("Long press of panel button to change color scheme"), Tab);
    scheme->setObjectName(QStringLiteral("ChBPanelLedRgbButtonScheme"));
    scheme->setGeometry(8, 140, 370, 18);
    // Created hidden, but BindRgb still binds it by name.
    scheme->hide();
}

bool TPageConfigDriverPanel::UserSchema() const {
    return Ui()->FPanelRgbColorSchema->IntValue() == KUserSchema;
}

// Most bindings here are read-only handlers. Each one runs its callback when its variable changes,
// and Change.Control is the control it was bound with. Some controls are bound to several
// variables, so their callbacks must work out their state from all of them.
void TPageConfigDriverPanel::BindRgb() {
    TUIStateTarvo* s = Ui();
    const auto handler = [&](TVariable* V, QObject* C, const TVariableChangeEvent& Handler) {
        Binder->BindReadOnly(V, C, Handler, KCategory);
    };
    // A two-way binding: the check box shows the variable, and clicking it writes the variable
    // back.
    const auto check = [&](TVariable* V, QCheckBox* C) {
        Binder->Bind(V, C, QStringLiteral("Checked"), {boReadWrite, boBoolValue}, QStringLiteral("OnClick"),
                     KCategory);
    };
    // 1. Level LEDs: lit while the panel lights them, always OFF-LINE.
    const std::array<TVariable*, 5> real = {s->FRealPanelLedLevel0, s->FRealPanelLedLevel1,
                                            s->FRealPanelLedLevel2, s->FRealPanelLedLevel3,
                                            s->FRealPanelLedLevel4};
    const TVariableChangeEvent litOrOffline = [this](const TVariableChange& Change) {
        // Offline, every bound LED is shown. Online, an LED is shown only while its variable is
        // nonzero.
        qobject_cast<QWidget*>(Change.Control)->setVisible(Change.Variable->IntValue() != 0 || OffLine());
    };
    for (std::size_t led = 0; led < 5; ++led) {
        handler(real[led], FRgbLevels[led], litOrOffline);
    }
    // 2. The state LED.
    const TVariableChangeEvent state = [this](const TVariableChange&) { UpdateRgbStateShape(); };
    // UpdateRgbStateShape reads all three variables, so a change to any one of them must re-run
    // it.
    for (TVariable* v : {static_cast<TVariable*>(s->FRealPanelLedState),
                         static_cast<TVariable*>(s->FOptionPanelLedStateColorDisabled),
                         static_cast<TVariable*>(s->FRealMalfunction)}) {
        handler(v, Ulvo7RgbShpLedStateColor, state);
    }
    // 3. Fill colours: what the LEDs show now.
    const TVariableChangeEvent fill = [](const TVariableChange& Change) {
        qobject_cast<TShape*>(Change.Control)->SetBrushColor(Change.Variable->IntValue());
    };
    // The G display variables are indexed 1 to 4 to match FRgbLevels. LED 0 takes its fill from
    // the R variable instead.
    for (std::size_t led = 1; led <= 4; ++led) {
        handler(s->FDisplayPanelRgbLedLevelG[led], FRgbLevels[led], fill);
    }
    handler(s->FDisplayPanelRgbLedLevelR, FRgbLevels[0], fill);
    handler(s->FDisplayPanelRgbLedState, Ulvo7RgbShpLedStateColor, fill);
    // 4. Outlines, lit shape and unlit twin alike.
    const TVariableChangeEvent outline = [this](const TVariableChange& Change) { RgbOutlineChanged(Change); };
    const std::array<TVariable*, 5> colours = {s->FPanelRgbLedLevelR, s->FPanelRgbLedLevelG1,
                                               s->FPanelRgbLedLevelG2, s->FPanelRgbLedLevelG3,
                                               s->FPanelRgbLedLevelG4};
    // Lit and unlit shapes get the same outline, so the LED keeps its border while it is shown
    // unlit.
    for (std::size_t led = 0; led < 5; ++led) {
        handler(colours[led], FRgbLevels[led], outline);
        handler(colours[led], FRgbLevelTwins[led], outline);
    }
    handler(s->FPanelRgbLedState, Ulvo7RgbShpLedStateColor, outline);
    handler(s->FPanelRgbLedState, Ulvo7RgbShpLedStateColorEmpty, outline);
    // 5. The edit controls: only in the user schema without a malfunction.
    const TVariableChangeEvent edit = [this](const TVariableChange&) { RgbEditControlsChanged(); };
    // The panel here serves only as the binding's key. The callback ignores Change and re-reads
    // both the schema and the malfunction state.
    handler(s->FPanelRgbColorSchema, Ulvo7rgbPnlSelectAllLevelsLeds, edit);
    handler(s->FRealMalfunction, Ulvo7rgbPnlSelectAllLevelsLeds, edit);
    // 6. Malfunction.
    handler(s->FRealMalfunction, Ulvo7RgbLblMalfunction, [this](const TVariableChange& Change) {
        const bool malfunction = Change.Variable->IntValue() != 0;
        Ulvo7RgbLblMalfunction->setVisible(malfunction);
        Ulvo7RgbGwBColorSchema->setEnabled(!malfunction);
        Ulvo7RgbBtnSetAutoCalibrationMode->setEnabled(!malfunction);
    });
    // 7. Test buttons.
    const TVariableChangeEvent test = [this](const TVariableChange& Change) { RgbTestButtonChanged(Change); };
    // Each test button is bound to both the malfunction flag and its own test flag.
    // RgbTestButtonChanged treats whichever one fired as the running value.
    handler(s->FRealMalfunction, Ulvo7RgbBtnTestLedBright, test);
    handler(s->FRealMalfunction, Ulvo7RgbBtnTestLedDark, test);
    handler(s->FRealPanelRgbDiodesTestBright, Ulvo7RgbBtnTestLedBright, test);
    handler(s->FRealPanelRgbDiodesTestDark, Ulvo7RgbBtnTestLedDark, test);
    // 8. Menus.
    Binder
        ->Bind(s->FPanelRgbColorSchema, Ulvo7RgbGwBColorSchema, QStringLiteral("Caption"),
               {boReadWrite, boOneBased, boIndexMenu}, QString(), KCategory)
        ->SetMenuStringArray({QStringLiteral("User defined colors"), QStringLiteral("Ulvo4: square + BLUE"),
                              QStringLiteral("Ulvo4: square + RED"), QStringLiteral("Ulvo5: round + ORANGE"),
                              QStringLiteral("Ulvo5: round + WHITE"), QStringLiteral("Colorful + WHITE")});
    Binder
        ->Bind(s->FPanelRgbMalfunctionColorSchema, Ulvo7RgbGwBMalfunctionColor, QStringLiteral("Caption"),
               {boReadWrite, boOneBased, boIndexMenu}, QString(), KCategory)
        ->SetMenuStringArray({QStringLiteral("WHITE + ORANGE"), QStringLiteral("BLUE + RED")});
    // 9. Backlight.
    QWidget* page = FPnlPage;
    check(s->FOptionPanelRgbLedSwitchOnPetrol,
          page->findChild<QCheckBox*>(QStringLiteral("Ulvo7RgbChBLedSwitchOnPetrol")));
    check(s->FOptionPanelRgbLedSwitchOnGas,
          page->findChild<QCheckBox*>(QStringLiteral("Ulvo7RgbChBLedSwitchOnGas")));
    // The backlight LED uses one colour for brush and pen, while its twin takes only the pen
    // colour.
    handler(s->FPanelRgbLedSwitch, Ulvo7RgbShpLedSwitchColor, [](const TVariableChange& Change) {
        auto* shape = qobject_cast<TShape*>(Change.Control);
        shape->SetBrushColor(Change.Variable->IntValue());
        shape->SetPenColor(Change.Variable->IntValue());
    });
    handler(s->FPanelRgbLedSwitch, Ulvo7RgbShpLedSwitchColorEmpty, [](const TVariableChange& Change) {
        qobject_cast<TShape*>(Change.Control)->SetPenColor(Change.Variable->IntValue());
    });
    // Reuses the lit-or-offline rule, so the backlight shape shows only while the switch is
    // active, unless the page is offline.
    handler(s->FRealPanelRgbLedSwitchActive, Ulvo7RgbShpLedSwitchColor, litOrOffline);
    // 10. "Turn off" of the state LED.
    check(s->FOptionPanelLedStateColorDisabled,
          page->findChild<QCheckBox*>(QStringLiteral("Ulvo7RgbChBLedStateDisabled")));
    // 11. RGB options.
    check(s->FOptionPanelRgbLedRalwaysOn, ChBPanelLedRAlwaysOn);
    check(s->FOptionPanelRgbLedRuseG1color, ChBPanelLedRuseG1color);
    check(s->FOptionPanelRgbButtonScheme,
          page->findChild<QCheckBox*>(QStringLiteral("ChBPanelLedRgbButtonScheme")));
    const TVariableChangeEvent reserve = [](const TVariableChange& Change) {
        const int schema = Change.Variable->IntValue();
        // Schemas 2 and 3, "Full colors" and "Color line", disable both reserve options. Schema 1
        // enables them.
        qobject_cast<QWidget*>(Change.Control)->setEnabled(schema != 2 && schema != 3);
    };
    handler(s->FPanelRgbLevelDisplaySchema, ChBPanelLedRAlwaysOn, reserve);
    handler(s->FPanelRgbLevelDisplaySchema, ChBPanelLedRuseG1color, reserve);
    // 12. Visualisation.
    for (std::size_t i = 0; i < 3; ++i) {
        // i is captured by value, so each radio compares the variable against its own schema, i +
        // 1.
        handler(s->FPanelRgbLevelDisplaySchema, FLevelDisplaySchemas[i], [i](const TVariableChange& Change) {
            qobject_cast<QRadioButton*>(Change.Control)
                ->setChecked(Change.Variable->IntValue() == int(i) + 1);
        });
    }
}

// Offline, the shape shows unless "Turn off" is set. Online, it needs the panel's state LED to be
// lit and either "Turn off" clear or a malfunction present. For example, with Turn off = 1 and a
// malfunction active, it shows while the state LED is lit.
void TPageConfigDriverPanel::UpdateRgbStateShape() {
    TUIStateTarvo* s = Ui();
    const bool off = s->FOptionPanelLedStateColorDisabled->IntValue() != 0;
    bool visible;
    if (OffLine()) {
        visible = !off;
    } else {
        visible = s->FRealPanelLedState->IntValue() != 0 && (!off || s->FRealMalfunction->IntValue() != 0);
    }
    Ulvo7RgbShpLedStateColor->setVisible(visible);
}

// In the user schema, the pen is the LED's own colour. Otherwise, it comes from the variable named
// "Border" followed by the colour's name, except that the R colour maps to
// BorderPanelRgbLedLevelG0.
void TPageConfigDriverPanel::RgbOutlineChanged(const TVariableChange& Change) {
    TVariable* colour = Change.Variable;
    if (!UserSchema()) {
        const QString border = colour == Ui()->FPanelRgbLedLevelR ? QStringLiteral("BorderPanelRgbLedLevelG0")
                                                                  : QStringLiteral("Border") + colour->Name();
        colour = Ui()->GetVariableByName(border);
        if (!colour) {
            // A missing border variable raises EProgrammingError rather than leaving the pen
            // unchanged.
            throw EProgrammingError(QStringLiteral("No border colour %s"), {border});
        }
    }
    qobject_cast<TShape*>(Change.Control)->SetPenColor(colour->IntValue());
}

void TPageConfigDriverPanel::RgbEditControlsChanged() {
    TUIStateTarvo* s = Ui();
    // Editing needs the user schema and no malfunction. All the edit labels, the link button and
    // the bracket follow this single flag.
    const bool editable = UserSchema() && s->FRealMalfunction->IntValue() == 0;
    for (QLabel* label : FRgbLevelLabels) {
        label->setVisible(editable);
    }
    Ulvo7RgbLblLedStateColor->setVisible(editable);
    Ulvo7RgbLblLedSwitchColor->setVisible(editable);
    Ulvo7RgbSpBSelectAllLevelLeds->setVisible(editable);
    for (QFrame* bevel : FBevels) {
        bevel->setVisible(editable);
    }
    // Re-applies the link to the schema now, without questions.
    Ulvo7RgbSpBSelectAllLevelLedsClick(false);
    // The outline bindings watch only the colour variables, not the schema. This flag makes
    // UpdateCyclicValues re-run them for all twelve shapes, so the border choice follows the
    // schema change.
    FUpdateAllLedStateShapePens = true;
}

void TPageConfigDriverPanel::RgbTestButtonChanged(const TVariableChange& Change) {
    auto* button = qobject_cast<QPushButton*>(Change.Control);
    const bool malfunction = Ui()->FRealMalfunction->IntValue() != 0;
    const bool running = Change.Variable->IntValue() != 0;
    // Focus is read before disabling, because disabling the button can move the focus away.
    const bool hadFocus = button->hasFocus();
    button->setEnabled(!running && !malfunction);
    // While a test runs, focus moves to the other test button, so focus does not stay on a
    // disabled button.
    if (hadFocus && running && !malfunction) {
        // The other test stays at hand while this one runs.
        QPushButton* other =
            button == Ulvo7RgbBtnTestLedBright ? Ulvo7RgbBtnTestLedDark : Ulvo7RgbBtnTestLedBright;
        other->setEnabled(true);
        other->setFocus();
    }
}

void TPageConfigDriverPanel::Ulvo7RgbBtnTestLedBrightClick() {
    // The button is passed along with the action code.
    DeviceDoAction(Ulvo7RgbBtnTestLedBright, doACT_Tarvo_panelRGB_testLedBright);
}

void TPageConfigDriverPanel::Ulvo7RgbBtnTestLedDarkClick() {
    DeviceDoAction(Ulvo7RgbBtnTestLedDark, doACT_Tarvo_panelRGB_testLedDark);
}

// --- colours

void TPageConfigDriverPanel::Ulvo7RgbLblLedStateThresholdClick(int Led) {
    // Led 0 edits the R colour. Led 1 to 4 edits G1 to G4, so Led must be between 0 and 4.
    TUIStateTarvo* s = Ui();
    if (Led == 0) {
        EditColor(s->FPanelRgbLedLevelR, false);
        return;
    }
    // While the link preference is on, every level label edits G4 and the result is copied to G1
    // to G4.
    if (Config && Config->Preferences()->SelectAllLevelLeds()) {
        EditColor(s->FPanelRgbLedLevelG4, true);
        return;
    }
    const std::array<TVariable*, 4> levels = {s->FPanelRgbLedLevelG1, s->FPanelRgbLedLevelG2,
                                              s->FPanelRgbLedLevelG3, s->FPanelRgbLedLevelG4};
    // Led n maps to index n - 1, so Led 2 edits G2.
    EditColor(levels[static_cast<std::size_t>(Led - 1)], false);
}

void TPageConfigDriverPanel::Ulvo7RgbLblLedStateColorClick() {
    EditColor(Ui()->FPanelRgbLedState, false);
}

void TPageConfigDriverPanel::Ulvo7RgbLblLedSwitchColorClick() {
    EditColor(Ui()->FPanelRgbLedSwitch, false);
}

// Opens the colour editor anchored on the widget named GrBPanelConfDarkThreshold. With
// CopyToLevels, the follow callback copies each change of Variable to all four level colours.
void TPageConfigDriverPanel::EditColor(TVariable* Variable, bool CopyToLevels) {
    TVariableChangeEvent follow;
    if (CopyToLevels) {
        follow = [this, Variable](const TVariableChange&) { CopyLevelColors(Variable->IntValue()); };
    }
    TDlgColorSelect::ShowEditor(FPnlPage->findChild<QWidget*>(QStringLiteral("GrBPanelConfDarkThreshold")),
                                Variable, follow);
    TDlgColorSelect* dialog = TDlgColorSelect::Instance();
    // Without a dialog instance, nothing is written back.
    if (!dialog) {
        return;
    }
    {
        TVariable::TSectionLock lock;
        // Writes ColorNew if confirmed and ColorOld otherwise, so a cancelled edit ends with the
        // starting colour. Like every variable write in this file, it is made under a
        // TSectionLock.
        Variable->SetIntValue(dialog->Confirmed() ? dialog->ColorNew() : dialog->ColorOld());
    }
    // After a confirmed edit, the final colour is copied to all levels once more.
    if (dialog->Confirmed() && CopyToLevels) {
        CopyLevelColors(dialog->ColorNew());
    }
}

void TPageConfigDriverPanel::CopyLevelColors(TColor Color) {
    TUIStateTarvo* s = Ui();
    TVariable::TSectionLock lock;
    for (TVariable* level :
         {s->FPanelRgbLedLevelG4, s->FPanelRgbLedLevelG3, s->FPanelRgbLedLevelG2, s->FPanelRgbLedLevelG1}) {
        level->SetIntValue(Color);
    }
}

// Unchecked, the link preference is stored as off and the panel becomes transparent. Checked, it
// may ask before overwriting, then stores the preference as on. The panel is coloured only in the
// user schema.
void TPageConfigDriverPanel::Ulvo7RgbSpBSelectAllLevelLedsClick(bool UserClick) {
    TUIStateTarvo* s = Ui();
    QWidget* panel = Ulvo7rgbPnlSelectAllLevelsLeds;
    if (!Ulvo7RgbSpBSelectAllLevelLeds->isChecked()) {
        if (Config) {
            Config->Preferences()->StoreSelectAllLevelLeds(false);
        }
        TBindingUtils::SetControlTransparent(panel, true);
        return;
    }
    const int g4 = s->FPanelRgbLedLevelG4->IntValue();
    const bool equal = s->FPanelRgbLedLevelG1->IntValue() == g4 && s->FPanelRgbLedLevelG2->IntValue() == g4 &&
                       s->FPanelRgbLedLevelG3->IntValue() == g4;
    // The question is asked only for a real click outside creation, and only when G1 to G3 do not
    // all equal G4. If all four are equal, linking goes ahead silently.
    if (!equal && UserClick && !FCreating) {
        const QString text = ::Translate("Activate quick color selection for all gas level LEDs?") + KCrLf +
                             KCrLf + ::Translate("(this will overwrite currently selected colors)");
        // Any answer other than OK unchecks the button and leaves the preference and colours
        // unchanged.
        if (Common->OkCancelQuestion(text, ::Translate("Link gas level LEDs"), true) != mrOk) {
            Ulvo7RgbSpBSelectAllLevelLeds->setChecked(false);
            return;
        }
    }
    if (Config) {
        Config->Preferences()->StoreSelectAllLevelLeds(true);
    }
    if (!UserSchema()) {
        TBindingUtils::SetControlTransparent(panel, true);
        return;
    }
    TBindingUtils::SetControlColor(panel, KLinkPanel);
    // Called from RgbEditControlsChanged with false, it only re-applies the panel and preference
    // and never copies colours.
    if (UserClick) {
        CopyLevelColors(g4);
    }
}

void TPageConfigDriverPanel::ImLLevelDisplaySchemaClick(int Schema) {
    {
        TVariable::TSectionLock lock;
        // Writes the variable first, then forces the bindings, so the radios follow the variable
        // rather than Qt's toggle.
        Ui()->FPanelRgbLevelDisplaySchema->SetIntValue(Schema);
    }
    // The radio buttons show the variable, not the click.
    if (Binder) {
        Binder->ForceBindingEvents(Ui()->FPanelRgbLevelDisplaySchema);
    }
}

void TPageConfigDriverPanel::UpdateCyclicValues() {
    TUIStateTarvo* s = Ui();
    // Returns early while no UI state is present.
    if (!s) {
        return;
    }
    TDlgColorSelect* dialog = TDlgColorSelect::Instance();
    // A visible colour dialog is cancelled as soon as a malfunction is reported.
    if (s->FRealMalfunction->IntValue() != 0 && dialog && dialog->isVisible()) {
        // No colour can be edited during a malfunction.
        dialog->CancelForm();
    }
    if (FUpdateAllLedStateShapePens) {
        // The flag is cleared before forcing, so the refresh runs once per request.
        FUpdateAllLedStateShapePens = false;
        std::vector<QObject*> shapes;
        for (std::size_t led = 0; led < 5; ++led) {
            shapes.push_back(FRgbLevels[led]);
            shapes.push_back(FRgbLevelTwins[led]);
        }
        shapes.push_back(Ulvo7RgbShpLedStateColor);
        shapes.push_back(Ulvo7RgbShpLedStateColorEmpty);
        if (Binder) {
            Binder->ForceUpdateControls(shapes);
        }
    }
}
