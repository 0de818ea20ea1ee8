/*
 * Builds the readings display control: a hidden design form holding one outline frame and one
 * template panel per look, a program-wide list of look handlers (TReadingsType and its
 * subclasses), and one TReadingsDisplayInfo per display number. PrepareDefaultDisplayConfig and
 * LoadDisplaysConfig fill FDisplayConfig with a variable name and look per display.
 * PrepareDisplayAndBinding, or PlaceDisplay for a place holder, then builds the display's outline,
 * clones the look's template into it through PrepareDisplay, and binds the variable read-only to
 * the value control through PrepareBinding. The binder feeds values to the handler's ValueChange,
 * UpdateCyclicValues feeds it colours, and the event filter passes template resizes to its Resize.
 * The menu on the description button or marker changes a display's variable or look, rebuilding it
 * and saving the config section. A display must be destroyed before PrepareDisplay is called for
 * its number again, and PrepareDisplay must run before PrepareBinding.
 */
#include "Win.CtlReadingsDisplay.h"

#include "AdvSmoothProgressBar.h"
#include "AdvStyler.h"
#include "App.Preferences.h"
#include "ControlAlign.h"
#include "DigitalDisplay.h"
#include "ImageList.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.DataRecorder.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Modules.OBD.Module.h"
#include "PlaceHolder.h"
#include "Platform.IniFiles.h"
#include "ResizeHelper.h"
#include "SelectedImage.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Design sizes of the display frame.
constexpr int KOutlineWidth = 332;
// Height of the description bar at design size; ResizeCommon scales it by the outline's height
// over KOutlineHeight.
constexpr int KDescHeight = 16;
constexpr int KDescFontSize = 8;
// Width the OBD read check box is held at on every resize.
constexpr int KOAllowWidth = 16;
constexpr int KMarkerWidth = 16;
// Design size of the seven-segment display in its template.
constexpr int KDisplayWidth = 120;
// The vertical margin is kept above and below the digital display when
// TReadingsTypeDISPLAY::Resize sets its geometry.
constexpr int KDisplayHeight = 44;
constexpr int KDisplayMarginV = 3;

using TNamer = std::function<QString(const QString& DesignName)>;

// Name is the look's template name, used in the "Template" + Name panel names and stored in the
// config; Caption is the label text, translated when the appearance menu is built.
struct TTemplateLook {
    const char* Name;
    const char* Caption;
};

// The templates in panel order with the captions of their labels.
constexpr TTemplateLook KTemplates[] = {
    {"LABEL", "Label (value)"},
    {"PROGRESS1", "Progress bar (red)"},
    {"PROGRESS2", "Progress bar (green)"},
    {"PROGRESS3", "Progress bar (blue)"},
    {"DISPLAY", "Display (yellow)"},
    {"DISPLAY2", "Display (gray)"},
    {"INDICATOR1", "Indicator (orange - green)"},
    {"INDICATOR2", "Indicator (purple - blue)"},
};

// #RRGGBB as a TColor (0xBBGGRR).
constexpr TColor Rgb(unsigned Value) {
    // The red and blue bytes swap places: 0xFF0000 (red) gives 0x0000FF, and 0x00CCFF gives
    // 0xFFCC00.
    return ((Value & 0xFF) << 16) | (Value & 0xFF00) | ((Value >> 16) & 0xFF);
}

// Parent may be nullptr; PrepareDisplay makes each live outline that way, and the outline gets its
// parent when placed.
QFrame* MakePanel(QWidget* Parent, const QString& Name) {
    auto* panel = new QFrame(Parent);
    panel->setObjectName(Name);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

// Zero or negative sizes are ignored, and an unchanged size leaves the font alone, so repeated
// resizes do not set the same font again.
void SetFontSize(QWidget* Control, int PointSize) {
    QFont font = Control->font();
    if (PointSize > 0 && font.pointSize() != PointSize) {
        font.setPointSize(PointSize);
        Control->setFont(font);
    }
}

// The display frame: PnlOutline with PnlDescription (SpBDescription, SelImMarker, ChBOBDAllow) on
// top and PnlTemplate below.
QFrame* MakeOutline(QWidget* Parent, const TNamer& Name, TImageList* Markers) {
    // Name maps design names to real ones: the identity for the design form, ChildControlName for
    // a live display, so each display's children get their own names.
    QFrame* outline = MakePanel(Parent, Name(QStringLiteral("PnlOutline")));
    outline->resize(KOutlineWidth, TCtlReadingsDisplay::KOutlineHeight);
    QFrame* desc = MakePanel(outline, Name(QStringLiteral("PnlDescription")));
    desc->resize(KOutlineWidth, KDescHeight);
    SetAlign(desc, alTop);
    QFrame* value = MakePanel(outline, Name(QStringLiteral("PnlTemplate")));
    SetAlign(value, alClient);

    auto* button = new QToolButton(desc);
    button->setObjectName(Name(QStringLiteral("SpBDescription")));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button is narrower by the marker's width, leaving room for the marker on the right.
    button->resize(KOutlineWidth - KMarkerWidth, KDescHeight);
    SetFontSize(button, KDescFontSize);
    SetAlign(button, alClient);
    auto* marker = new TSelectedImage(desc);
    marker->setObjectName(Name(QStringLiteral("SelImMarker")));
    marker->setCursor(Qt::PointingHandCursor);
    marker->SetImageList(Markers);
    // Image 0 is the plain marker; SetMarker switches to 1 while the mouse is over the button or
    // marker.
    marker->SetImageIndex(0);
    marker->SetCenter(true);
    marker->resize(KMarkerWidth, KDescHeight);
    marker->setToolTip(::Translate("Click to select parameter"));
    SetAlign(marker, alRight);
    auto* allow = new QCheckBox(desc);
    allow->setObjectName(Name(QStringLiteral("ChBOBDAllow")));
    allow->resize(KOAllowWidth, KDescHeight);
    // The box stays hidden until SetupObdAllow finds the variable's category among the OBD
    // categories.
    allow->hide();
    SetAlign(allow, alLeft);
    return outline;
}

// The template panel DesignName with its value control, built under Parent.
QWidget* MakeTemplate(const QString& DesignName, QWidget* Parent, const TNamer& Name) {
    // The look is the design name without its "Template" prefix: "TemplatePROGRESS2" gives
    // "PROGRESS2".
    const QString look = DesignName.mid(QStringLiteral("Template").size());
    // For LABEL the label is the whole template, with no frame, so the template panel and the
    // value control are one widget.
    if (look == QLatin1String("LABEL")) {
        // The panel itself shows the value.
        auto* label = new QLabel(Parent);
        label->setObjectName(Name(DesignName));
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(false);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    }
    QFrame* panel = MakePanel(Parent, Name(DesignName));
    panel->resize(KOutlineWidth, TCtlReadingsDisplay::KOutlineHeight - KDescHeight);
    if (look.startsWith(QLatin1String("PROGRESS"))) {
        static const TColor bars[] = {Rgb(0xFF0000), Rgb(0x00FF00), Rgb(0x00CCFF)};
        // "PROGRESS2".mid(8) gives 2; the clamp keeps the colour index within the three bars, so a
        // missing or unreadable digit (toInt gives 0) picks red.
        const int k = look.mid(8).toInt();
        auto* bar = new TAdvSmoothProgressBar(panel);
        bar->setObjectName(Name(QStringLiteral("PrbPROGRESS%1").arg(k)));
        bar->SetProgressColor(bars[std::clamp(k, 1, 3) - 1]);
        bar->SetBackgroundColor(clSilver);
        bar->SetValueFormat(QStringLiteral("%.02f"));
        SetAlign(bar, alClient);
    } else if (look.startsWith(QLatin1String("INDICATOR"))) {
        // "INDICATOR2".mid(9) gives 2; k of 1 picks the orange-green pair and any other value the
        // purple-blue pair.
        const int k = look.mid(9).toInt();
        auto* ind = new TAdvSmoothProgressIndicator(panel);
        ind->setObjectName(Name(QStringLiteral("PrgsINDICATOR%1").arg(k)));
        ind->SetRightColor(k == 1 ? Rgb(0x99CC00) : Rgb(0x3366FF));
        ind->SetLeftColor(k == 1 ? Rgb(0xFFCC00) : Rgb(0xFF00FF));
        ind->SetBackgroundColor(clSilver);
        ind->SetValueFormat(QStringLiteral("%.02f"));
        SetAlign(ind, alClient);
    } else if (look.startsWith(QLatin1String("DISPLAY"))) {
        // Zero-width spacers on both sides; TReadingsTypeDISPLAY::Resize widens them to centre the
        // display.
        QFrame* left = MakePanel(panel, Name(QStringLiteral("PnlSpaceLt") + look));
        left->resize(0, panel->height());
        SetAlign(left, alLeft);
        QFrame* right = MakePanel(panel, Name(QStringLiteral("PnlSpaceRt") + look));
        right->resize(0, panel->height());
        SetAlign(right, alRight);
        // The display gets no alignment; TReadingsTypeDISPLAY::Resize sets its geometry itself.
        auto* display = new TDigitalDisplay(panel);
        display->setObjectName(Name(QStringLiteral("DgD") + look));
        display->resize(KDisplayWidth, KDisplayHeight);
        display->SetDigitsColor(clBlack);
        display->SetDigitsBorder(clBlack);
        // The rounded frame is the display's own box.
        display->SetColorFill(look == QLatin1String("DISPLAY") ? Rgb(0xFFFF00) : Rgb(0xDCDCE4));
        display->SetColorBorder(clGray);
        display->SetRounded(true);
        display->SetCaption(QString());
        // The shape is only renamed when the display has one.
        if (display->Shape()) {
            display->Shape()->setObjectName(Name(QStringLiteral("Shp") + look));
        }
    }
    // Progress, indicator and display looks return the frame panel that holds the value control,
    // not the control itself.
    return panel;
}

// The unique_ptrs own the prototypes the first display control creates with new, and free them
// when the program ends.
std::vector<std::unique_ptr<TReadingsType>>& Prototypes() {
    // Made by the first display control, freed when the program ends.
    static std::vector<std::unique_ptr<TReadingsType>> list;
    return list;
}

// The first widget under Parent, depth first, named Name; a match with children gives way to a
// match among them.
QWidget* FindNamed(QWidget* Parent, const QString& Name) {
    // Only widget children are searched, in child order. A widget whose subtree holds another
    // widget of the same name yields the inner one.
    for (QObject* child : Parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) {
            continue;
        }
        if (w->objectName() == Name) {
            if (QWidget* inner = FindNamed(w, Name)) {
                return inner;
            }
            return w;
        }
        if (QWidget* found = FindNamed(w, Name)) {
            return found;
        }
    }
    return nullptr;
}

// A variable record with no template shows as a label.
QString Normalized(const QString& Template) {
    return Template.isEmpty() ? QStringLiteral("LABEL") : Template;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// TReadingsType

TReadingsType::TReadingsType(const QString& ATemplate) : FTemplateName(ATemplate) {
    // Every handler registers itself here on construction, so the list owns it from then on.
    Prototypes().emplace_back(this);
}

// Reads the standard sizes from the design form's unprefixed controls, falling back to the design
// constants when a control is not found; ResizeCommon scales against these values.
void TReadingsType::DefineControls(TCtlReadingsDisplay* Ctl, QString&, QString&) {
    QWidget* desc = Ctl->DesignControl(QStringLiteral("PnlDescription"));
    QWidget* button = Ctl->DesignControl(QStringLiteral("SpBDescription"));
    QWidget* allow = Ctl->DesignControl(QStringLiteral("ChBOBDAllow"));
    FStdDescW = desc ? desc->width() : KOutlineWidth;
    FStdDescH = desc ? desc->height() : KDescHeight;
    FStdDescFontSize = button ? button->font().pointSize() : KDescFontSize;
    FStdOAllowWidth = allow ? allow->width() : KOAllowWidth;
}

void TReadingsType::Init(QWidget*, const TVariableRec*) {}

void TReadingsType::UpdateColors(QWidget*, TVariable*) {}

// The variable's section lock is held while its text and value are read. A formatted text starting
// with "---" (no value yet) shows as 0.
double TReadingsType::DisplayValue(TVariable* Variable) {
    TVariable::TSectionLock lock("TReadingsType.DisplayValue");
    if (Variable->Formatted().startsWith(QLatin1String("---"))) {
        return 0;
    }
    return Variable->DoubleValue();
}

// Variables that are not real numbers show without decimals. A real's own format is test-run on
// 0.0, and "%.02f" replaces it when Format throws.
QString TReadingsType::DisplayFormat(TVariable* Variable) {
    if (!dynamic_cast<TBaseRealVariable*>(Variable)) {
        return QStringLiteral("%.0f");
    }
    const QString format = Variable->DisplayFormat();
    try {
        Format(format, {0.0});
        return format;
    } catch (const std::exception&) {
        return QStringLiteral("%.02f");
    }
}

// A second fallback to "%.02f" covers a format that passes the test with 0.0 but throws on the
// real value.
QString TReadingsType::DisplayText(TVariable* Variable) {
    const double value = DisplayValue(Variable);
    try {
        return Format(DisplayFormat(Variable), {value});
    } catch (const std::exception&) {
        return Format(QStringLiteral("%.02f"), {value});
    }
}

void TReadingsType::Resize(QWidget* Sender) {
    ResizeCommon(Sender);
}

// Sender is a template clone: its parent is the PnlTemplate panel and that panel's parent is the
// outline. Returns the description font size it set, or the standard one when the clone is not yet
// in an outline.
int TReadingsType::ResizeCommon(QWidget* Sender) {
    QWidget* value = Sender->parentWidget();
    QWidget* outline = value ? value->parentWidget() : nullptr;
    if (!outline) {
        return FStdDescFontSize;
    }
    // The description bar is the outline's first panel.
    QFrame* desc = nullptr;
    // MakeOutline creates PnlDescription before PnlTemplate, so the first QFrame child is the
    // description bar.
    for (QObject* child : outline->children()) {
        if ((desc = qobject_cast<QFrame*>(child))) {
            break;
        }
    }
    int fontSize = FStdDescFontSize;
    if (desc) {
        // The bar keeps its design share of the outline's height: an outline twice KOutlineHeight
        // gives a bar of 2 × 16 = 32; integer division rounds down.
        const int h = outline->height() * KDescHeight / TCtlReadingsDisplay::KOutlineHeight;
        if (desc->height() != h) {
            desc->resize(desc->width(), h);
            // Realigning after the height change lets the client-aligned template panel take up
            // the remaining space.
            Realign(outline);
        }
        QWidget* button = nullptr;
        for (QObject* child : desc->children()) {
            if (auto* w = qobject_cast<QWidget*>(child)) {
                // The check box keeps its standard width, and the tool button becomes the font
                // reference.
                if (qobject_cast<QCheckBox*>(w)) {
                    if (w->width() != FStdOAllowWidth) {
                        w->resize(FStdOAllowWidth, w->height());
                    }
                } else if (qobject_cast<QToolButton*>(w)) {
                    button = w;
                }
            }
        }
        if (button && FStdDescH > 0) {
            // The font follows the button's height: with a standard 8 point at 16 pixels, a
            // 24-pixel button gets Round(8 × 24 / 16) = 12 points.
            fontSize = static_cast<int>(Round(double(FStdDescFontSize) * button->height() / FStdDescH));
            SetFontSize(button, fontSize);
        }
    }
    // The clone is kept as tall as its template panel.
    if (Sender->height() != value->height()) {
        Sender->resize(Sender->width(), value->height());
    }
    return fontSize;
}

// --- LABEL

void TReadingsTypeLABEL::DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) {
    TReadingsType::DefineControls(Ctl, Source, Target);
    if (FTemplateName != QLatin1String("LABEL")) {
        throw EProgrammingError(Format(QStringLiteral("Unknown template: %s"), {FTemplateName}));
    }
    Source = QStringLiteral("TemplateLABEL");
    Target = QStringLiteral("TemplateLABEL");
}

// The value font grows with the space under the description bar: with a description font of 8, an
// outline 76 high and a bar of 16, s = 8 + 2 + 60 / 3 = 30 and the label gets 35 points.
void TReadingsTypeLABEL::Resize(QWidget* Sender) {
    const int desc = ResizeCommon(Sender);
    QWidget* outline = Sender->parentWidget() ? Sender->parentWidget()->parentWidget() : nullptr;
    const int descH = outline ? outline->height() * KDescHeight / TCtlReadingsDisplay::KOutlineHeight : 0;
    const int s = desc + 2 + ((outline ? outline->height() : 0) - descH) / 3;
    SetFontSize(Sender, s + 5);
}

// clWindowText is the colour used when the variable gives none. The palette is only set when the
// colour changed, since this runs on every cyclic update.
void TReadingsTypeLABEL::UpdateColors(QWidget* Control, TVariable* Variable) {
    const QColor color = ColorToQColor(Variable->GetColor(clWindowText));
    QPalette palette = Control->palette();
    if (palette.color(QPalette::WindowText) != color) {
        palette.setColor(QPalette::WindowText, color);
        Control->setPalette(palette);
    }
}

// The label reaches this through the binder's ValueChange callback; any other control type is
// ignored.
void TReadingsTypeLABEL::ValueChange(const TVariableChange& Change) {
    if (auto* label = qobject_cast<QLabel*>(Change.Control)) {
        label->setText(DisplayText(Change.Variable));
    }
}

// --- PROGRESS

void TReadingsTypePROGRESS::DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) {
    TReadingsType::DefineControls(Ctl, Source, Target);
    for (int k = 1; k <= 3; ++k) {
        if (FTemplateName == QStringLiteral("PROGRESS%1").arg(k)) {
            Source = QStringLiteral("TemplatePROGRESS%1").arg(k);
            Target = QStringLiteral("PrbPROGRESS%1").arg(k);
            return;
        }
    }
    throw EProgrammingError(Format(QStringLiteral("Unknown template: %s"), {FTemplateName}));
}

// The bar's range comes from the variable record and its text format from the record's source
// variable, checked the same way DisplayFormat checks any variable.
void TReadingsTypePROGRESS::Init(QWidget* Control, const TVariableRec* ARec) {
    auto* bar = qobject_cast<TAdvSmoothProgressBar*>(Control);
    if (!bar || !ARec) {
        return;
    }
    bar->SetPosition(0);
    bar->SetMinimum(ARec->RangeMin);
    bar->SetMaximum(ARec->RangeMax);
    bar->SetProgressFont(bar->ValueFont());
    if (ARec->Source) {
        bar->SetValueFormat(DisplayFormat(ARec->Source));
    }
}

void TReadingsTypePROGRESS::Resize(QWidget* Sender) {
    const int desc = ResizeCommon(Sender);
    QWidget* outline = Sender->parentWidget() ? Sender->parentWidget()->parentWidget() : nullptr;
    const int descH = outline ? outline->height() * KDescHeight / TCtlReadingsDisplay::KOutlineHeight : 0;
    // The same sum as the label but over 4: with 8, 76 and 16 the bar fonts get 8 + 2 + 15 = 25
    // points; std::max keeps them at 1 or more.
    const int s = desc + 2 + ((outline ? outline->height() : 0) - descH) / 4;
    for (auto* bar : Sender->findChildren<TAdvSmoothProgressBar*>()) {
        QFont font = bar->ValueFont();
        font.setPointSize(std::max(1, s));
        bar->SetValueFont(font);
        bar->SetProgressFont(font);
    }
}

void TReadingsTypePROGRESS::UpdateColors(QWidget* Control, TVariable* Variable) {
    if (auto* bar = qobject_cast<TAdvSmoothProgressBar*>(Control)) {
        const TColor color = Variable->GetColor(clWindowText);
        // Both font colours are set together whenever either differs from the variable's colour.
        if (bar->ValueFontColor() != color || bar->ProgressFontColor() != color) {
            bar->SetValueFontColor(color);
            bar->SetProgressFontColor(color);
        }
    }
}

void TReadingsTypePROGRESS::ValueChange(const TVariableChange& Change) {
    if (auto* bar = qobject_cast<TAdvSmoothProgressBar*>(Change.Control)) {
        bar->SetPosition(DisplayValue(Change.Variable));
    }
}

// --- INDICATOR

void TReadingsTypeINDICATOR::DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) {
    TReadingsType::DefineControls(Ctl, Source, Target);
    for (int k = 1; k <= 2; ++k) {
        if (FTemplateName == QStringLiteral("INDICATOR%1").arg(k)) {
            Source = QStringLiteral("TemplateINDICATOR%1").arg(k);
            Target = QStringLiteral("PrgsINDICATOR%1").arg(k);
            return;
        }
    }
    throw EProgrammingError(Format(QStringLiteral("Unknown template: %s"), {FTemplateName}));
}

// The maximum is set before the minimum, and the midpoint 0 splits the indicator into its two
// colours.
void TReadingsTypeINDICATOR::Init(QWidget* Control, const TVariableRec* ARec) {
    auto* ind = qobject_cast<TAdvSmoothProgressIndicator*>(Control);
    if (!ind || !ARec) {
        return;
    }
    ind->SetPosition(0);
    ind->SetMaximum(ARec->RangeMax);
    // A range from 0 gets a negative half, so the indicator is two-sided around 0.
    ind->SetMinimum(std::fabs(ARec->RangeMin) < 1e-5 ? -ARec->RangeMax / 2 : ARec->RangeMin);
    ind->SetMidPoint(0);
    ind->SetProgressFont(ind->ValueFont());
    if (ARec->Source) {
        ind->SetValueFormat(DisplayFormat(ARec->Source));
    }
}

// --- DISPLAY

void TReadingsTypeDISPLAY::DefineControls(TCtlReadingsDisplay* Ctl, QString& Source, QString& Target) {
    // Both DISPLAY and DISPLAY2 scale against the DgDDISPLAY design size, since only that display
    // is looked up.
    TReadingsType::DefineControls(Ctl, Source, Target);
    QWidget* design = Ctl->DesignControl(QStringLiteral("DgDDISPLAY"));
    FStdDISPLAY_W = design ? design->width() : KDisplayWidth;
    FStdDISPLAY_H = design ? design->height() : KDisplayHeight;
    if (FTemplateName == QLatin1String("DISPLAY") || FTemplateName == QLatin1String("DISPLAY2")) {
        Source = QStringLiteral("Template") + FTemplateName;
        Target = QStringLiteral("DgD") + FTemplateName;
        return;
    }
    throw EProgrammingError(Format(QStringLiteral("Unknown template: %s"), {FTemplateName}));
}

// Worked example: a 200 × 50 template gives h = 44, w = Round(120 × 44 / 44) = 120, space = 40 and
// margin 5, so the display sits at x 45 with width 200 − 90 = 110 and height 44.
void TReadingsTypeDISPLAY::Resize(QWidget* Sender) {
    ResizeCommon(Sender);
    auto* display = Sender->findChild<TDigitalDisplay*>();
    if (!display || FStdDISPLAY_H <= 0) {
        return;
    }
    QWidget* left = nullptr;
    QWidget* right = nullptr;
    for (QObject* child : Sender->children()) {
        auto* w = qobject_cast<QFrame*>(child);
        if (w && w->objectName().contains(QLatin1String("PnlSpaceLt"))) {
            left = w;
        } else if (w && w->objectName().contains(QLatin1String("PnlSpaceRt"))) {
            right = w;
        }
    }
    const int h = std::max(0, Sender->height() - 2 * KDisplayMarginV);
    const int w = static_cast<int>(Round(double(FStdDISPLAY_W) * h / FStdDISPLAY_H));
    const int space = std::max(0, (Sender->width() - w) / 2);
    // The inner margin grows from 5 to 13 once the scaled width exceeds the design width.
    const int margin = w > FStdDISPLAY_W ? 13 : 5;
    if (left && right) {
        left->resize(space, left->height());
        right->resize(space, right->height());
    }
    // The display and the spacers get explicit geometry between DisableAlign and EnableAlign.
    DisableAlign(Sender);
    display->setGeometry(space + margin, KDisplayMarginV, std::max(0, Sender->width() - 2 * (space + margin)),
                         h);
    if (left && right) {
        left->setGeometry(0, 0, space, Sender->height());
        right->setGeometry(Sender->width() - space, 0, space, Sender->height());
    }
    EnableAlign(Sender);
}

// The digits and their border both take the variable's colour; each is set only when it differs.
void TReadingsTypeDISPLAY::UpdateColors(QWidget* Control, TVariable* Variable) {
    if (auto* display = qobject_cast<TDigitalDisplay*>(Control)) {
        const TColor color = Variable->GetColor(clWindowText);
        if (display->DigitsColor() != color) {
            display->SetDigitsColor(color);
        }
        if (display->DigitsBorder() != color) {
            display->SetDigitsBorder(color);
        }
    }
}

void TReadingsTypeDISPLAY::ValueChange(const TVariableChange& Change) {
    if (auto* display = qobject_cast<TDigitalDisplay*>(Change.Control)) {
        display->SetCaption(DisplayText(Change.Variable));
    }
}

// ------------------------------------------------------------------------------------------------
// TCtlReadingsDisplay

const QStringList& TCtlReadingsDisplay::TemplateNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const TTemplateLook& look : KTemplates) {
            list << QString::fromLatin1(look.Name);
        }
        return list;
    }();
    return names;
}

int TCtlReadingsDisplay::PrototypeCount() {
    return static_cast<int>(Prototypes().size());
}

// A linear search by template name; it returns nullptr for an unknown look, which
// LoadDisplaysConfig relies on to reject a stored look.
TReadingsType* TCtlReadingsDisplay::Prototype(const QString& Template) {
    for (const auto& prototype : Prototypes()) {
        if (prototype->TemplateName() == Template) {
            return prototype.get();
        }
    }
    return nullptr;
}

TCtlReadingsDisplay::TCtlReadingsDisplay(QWidget* AParent, TDataRecorder* ARecorder)
    : QWidget(AParent), FRecorder(ARecorder) {
    // The control is only a host: it stays hidden, and its design form is a source of names and
    // sizes.
    setObjectName(QStringLiteral("CtlReadingsDisplay"));
    hide();
    // The design form is built before any DefineControls call, since those read their standard
    // sizes from it.
    BuildDesignForm();
    // The prototypes are made once per program; later display controls reuse them.
    if (Prototypes().empty()) {
        // Each adds itself to the program-wide list.
        new TReadingsTypeLABEL(QStringLiteral("LABEL"));
        new TReadingsTypePROGRESS(QStringLiteral("PROGRESS1"));
        new TReadingsTypePROGRESS(QStringLiteral("PROGRESS2"));
        new TReadingsTypePROGRESS(QStringLiteral("PROGRESS3"));
        new TReadingsTypeDISPLAY(QStringLiteral("DISPLAY"));
        new TReadingsTypeDISPLAY(QStringLiteral("DISPLAY2"));
        new TReadingsTypeINDICATOR(QStringLiteral("INDICATOR1"));
        new TReadingsTypeINDICATOR(QStringLiteral("INDICATOR2"));
    }
    // One prototype per template label (eight in all) keeps the menu's looks and the handlers in
    // step; a mismatch throws.
    const int panels = static_cast<int>(TemplateLabels().size());
    if (PrototypeCount() != panels) {
        throw EProgrammingError(Format(QStringLiteral("Invalid readings prototype count: %d, expected: %d"),
                                       {PrototypeCount(), panels}));
    }
    FPopMnChannels = new QMenu(this);
    FPopMnChannels->setObjectName(QStringLiteral("PopMnChannels"));
    // Tag holds the display number + 1 of the open menu; 0 means none.
    FPopMnChannels->setProperty("Tag", 0);
    // The menu's items are rebuilt from scratch each time it is about to show.
    connect(FPopMnChannels, &QMenu::aboutToShow, this, [this] { PopMnChannelsPopup(); });
}

TCtlReadingsDisplay::~TCtlReadingsDisplay() {
    // The owner's callback runs before any display is torn down.
    if (FOnDestroy) {
        FOnDestroy();
    }
    // The bindings go before the controls; outer panels the windows did not free go with us.
    std::vector<QPointer<QWidget>> panels;
    // The outlines are collected as QPointers before DestroyDisplays clears FValueLabels; one its
    // window already deleted reads as null, and deleting null does nothing.
    for (const TReadingsDisplayInfo& info : FValueLabels) {
        if (info.CAllow && ::Binder) {
            ::Binder->Unbind(info.CAllow);
        }
        panels.emplace_back(info.APanel);
    }
    DestroyDisplays(true);
    for (const QPointer<QWidget>& panel : panels) {
        delete panel.data();
    }
}

// The design form is the unprefixed source the handlers measure and PrepareDisplay names its
// clones after.
void TCtlReadingsDisplay::BuildDesignForm() {
    FImLDescMarker = new TImageList(this);
    FImLDescMarker->setObjectName(QStringLiteral("ImLDescMarker"));
    FImLDescMarker->SetImageSize(QSize(12, 12));
    // Marker normal and highlighted: a small downward triangle.
    for (int i = 0; i < 2; ++i) {
        QPixmap picture(12, 12);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? QColor(0x60, 0x60, 0x60) : QColor(0x00, 0x78, 0xD7));
        p.drawPolygon(QPolygon({QPoint(2, 4), QPoint(10, 4), QPoint(6, 9)}));
        p.end();
        FImLDescMarker->SetIcon(i, QIcon(picture));
    }
    // The design outline is built with the identity namer, so its children keep their design
    // names.
    QFrame* outline = MakePanel(this, QStringLiteral("Outline"));
    FPnlOutline = MakeOutline(
        outline, [](const QString& N) { return N; }, FImLDescMarker);
    FPnlTemplates = MakePanel(this, QStringLiteral("PnlTemplates"));
    for (const TTemplateLook& look : KTemplates) {
        auto* label = new QLabel(QString::fromLatin1(look.Caption), FPnlTemplates);
        label->setObjectName(QStringLiteral("LblTemplate") + QLatin1String(look.Name));
        // The tooltip "." + look name is parsed back by PopMnChannelsPopup to learn which look a
        // menu item stands for.
        label->setToolTip(QLatin1Char('.') + QLatin1String(look.Name));
        // Each look's design template panel is built beside its label.
        MakeTemplate(QStringLiteral("Template") + QLatin1String(look.Name), FPnlTemplates,
                     [](const QString& N) { return N; });
    }
}

// Only direct children whose names start with "LblTemplate" count. The LABEL template is also a
// QLabel, named "TemplateLABEL", so the prefix keeps it out.
std::vector<QLabel*> TCtlReadingsDisplay::TemplateLabels() const {
    std::vector<QLabel*> labels;
    for (QLabel* label : FPnlTemplates->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->objectName().startsWith(QLatin1String("LblTemplate"))) {
            labels.push_back(label);
        }
    }
    return labels;
}

// A recursive search of this control's children; the first match wins.
QWidget* TCtlReadingsDisplay::DesignControl(const QString& Name) const {
    return findChild<QWidget*>(Name);
}

// The global recorder stands in when none was given to the constructor.
TDataRecorder* TCtlReadingsDisplay::Recorder() const {
    return FRecorder ? FRecorder : ::DataRecorder;
}

// --- set-up

void TCtlReadingsDisplay::PrepareDefaultDisplayConfig(const QString& SectionName, int DisplayCount,
                                                      QAction* ActionResetSettings,
                                                      const QStringList& StandardVars) {
    // A negative count gives no displays; every entry then gets its default through
    // ResetDisplayConfig.
    FConfigSection = SectionName;
    FDisplayConfig.assign(static_cast<std::size_t>(std::max(0, DisplayCount)), TReadingsDisplayConfig{});
    FActionResetSettings = ActionResetSettings;
    FStandardVars = StandardVars;
    ResetDisplayConfig();
}

// The stored variable is used with its stored look only when its name resolves to both a UI
// variable and a recorder record. Otherwise display n falls back to the n-th available variable
// with that variable's own look. Outside the config range, the given template is used with no
// variable, so the display stays unbound.
QWidget* TCtlReadingsDisplay::PrepareDisplayAndBinding(const QString& Template, int CtlNumber) {
    QString look = Template;
    TVariable* variable = nullptr;
    int index = -1;
    if (CtlNumber >= 0 && CtlNumber < static_cast<int>(FDisplayConfig.size())) {
        TReadingsDisplayConfig& config = FDisplayConfig[static_cast<std::size_t>(CtlNumber)];
        variable = GetUIVariable(config.VarName);
        TVariableRec* rec = GetVariableRec(config.VarName, index);
        if (!variable || !rec) {
            index = DefaultVariableIndex(CtlNumber);
            variable = GetUIVariable(index);
            look = Normalized(GetVariableRec(index)->Template);
        } else {
            look = config.Template;
        }
        // The resolved index is written back so PrepareDisplay copies it into the display's
        // AIndex.
        config.VarIndex = index;
    }
    PrepareDisplay(look, CtlNumber);
    PrepareBinding(CtlNumber, variable);
    // The outline panel is returned for the caller to place.
    return Display(CtlNumber).APanel;
}

void TCtlReadingsDisplay::PrepareControls(TResizeHelper* AHelper) {
    FResizer = AHelper;
}

void TCtlReadingsDisplay::InitLayoutCommands(const TInitLayoutMenuItemProc& InitLayoutRows,
                                             const TInitLayoutMenuItemProc& InitLayoutCols) {
    FOnInitLayoutRowsItem = InitLayoutRows;
    FOnInitLayoutColsItem = InitLayoutCols;
}

// --- configuration

void TCtlReadingsDisplay::ResetDisplayConfig() {
    // Display n defaults to the n-th available recorder variable. The default index is taken
    // first, then replaced when FStandardVars[n] names a record the recorder knows. The look is
    // always the chosen variable's own template.
    for (int n = 0; n < static_cast<int>(FDisplayConfig.size()); ++n) {
        int index = DefaultVariableIndex(n);
        if (n < FStandardVars.size() && !FStandardVars[n].isEmpty()) {
            const int standard = GetIndexOfVariableRec(FStandardVars[n]);
            if (standard >= 0) {
                index = standard;
            }
        }
        TReadingsDisplayConfig& config = FDisplayConfig[static_cast<std::size_t>(n)];
        config.VarIndex = index;
        TVariable* variable = GetUIVariable(index);
        config.VarName = variable ? variable->Name() : QString();
        config.Template = Normalized(GetVariableRec(index)->Template);
    }
}

void TCtlReadingsDisplay::ResetAllDisplaysAndBindings() {
    ResetDisplayConfig();
    // Only displays with a standard variable name are rebound; the others keep their present
    // variable on screen while their config entry holds the default.
    for (int n = 0; n < DisplayCount() && n < FStandardVars.size(); ++n) {
        if (FStandardVars[n].isEmpty()) {
            continue;
        }
        int index = GetIndexOfVariableRec(FStandardVars[n]);
        if (index < 0) {
            index = DefaultVariableIndex(n);
        }
        SelectVariable(n, index);
    }
}

// Keys count from 1 ("Display1_Variable", "Display1_Template"). An entry missing either value is
// skipped and keeps its earlier config.
void TCtlReadingsDisplay::LoadDisplaysConfig(TMemIniFile& Ini) {
    for (int n = 0; n < static_cast<int>(FDisplayConfig.size()); ++n) {
        const QString name =
            Ini.ReadString(FConfigSection, Format(QStringLiteral("Display%d_Variable"), {n + 1}), QString())
                .trimmed();
        QString look =
            Ini.ReadString(FConfigSection, Format(QStringLiteral("Display%d_Template"), {n + 1}), QString())
                .trimmed();
        if (name.isEmpty() || look.isEmpty()) {
            continue;
        }
        // An unknown variable gets the LABEL look.
        if (!Prototype(look)) {
            // A hand-edited file is no programming error: the variable's own look, as for an
            // unknown variable.
            int index = -1;
            const TVariableRec* rec = GetVariableRec(name, index);
            look = Normalized(rec ? rec->Template : QString());
        }
        TReadingsDisplayConfig& config = FDisplayConfig[static_cast<std::size_t>(n)];
        config.VarName = name;
        config.Template = look;
        // An unknown name stores -1; PrepareDisplayAndBinding later falls back to the default
        // variable for it.
        config.VarIndex = GetIndexOfVariableRec(name);
    }
}

// Both keys are written for every display, numbered from 1 as LoadDisplaysConfig reads them.
void TCtlReadingsDisplay::SaveDisplaysConfig(TMemIniFile& Ini) const {
    for (int n = 0; n < static_cast<int>(FDisplayConfig.size()); ++n) {
        const TReadingsDisplayConfig& config = FDisplayConfig[static_cast<std::size_t>(n)];
        Ini.WriteString(FConfigSection, Format(QStringLiteral("Display%d_Variable"), {n + 1}),
                        config.VarName);
        Ini.WriteString(FConfigSection, Format(QStringLiteral("Display%d_Template"), {n + 1}),
                        config.Template);
    }
}

void TCtlReadingsDisplay::SaveConfigSection() {
    // Only this control's section is written, and only when it has one.
    if (!FConfigSection.isEmpty() && ::Config) {
        ::Config->SaveIniFile({FConfigSection});
    }
}

// --- displays

void TCtlReadingsDisplay::PrepareDisplayInfo(int CtlNumber) {
    // The list only grows, to hold the highest display number used so far.
    if (CtlNumber < 0) {
        throw EProgrammingError(QStringLiteral("Control number cannot be less than 0"));
    }
    if (static_cast<int>(FValueLabels.size()) < CtlNumber + 1) {
        FValueLabels.resize(static_cast<std::size_t>(CtlNumber + 1));
    }
}

// The outline is made once per display number; later calls, after DestroyDisplay, replace only the
// cloned template inside it.
void TCtlReadingsDisplay::PrepareDisplay(QString Template, int CtlNumber) {
    PrepareDisplayInfo(CtlNumber);
    TReadingsDisplayInfo& info = FValueLabels[static_cast<std::size_t>(CtlNumber)];
    // A display that still has a control must go through DestroyDisplay first.
    if (info.Control) {
        throw EProgrammingError(Format(QStringLiteral("Display index %d already used"), {CtlNumber}));
    }
    // Set before any ChildControlName call, since every child name carries this number.
    FTemplateCtlNumber = CtlNumber;
    Template = Normalized(Template);
    // The normalized look goes back into the config, so SaveDisplaysConfig stores what is shown.
    if (CtlNumber < static_cast<int>(FDisplayConfig.size())) {
        FDisplayConfig[static_cast<std::size_t>(CtlNumber)].Template = Template;
    }
    TReadingsType* handler = Prototype(Template);
    if (!handler) {
        throw EProgrammingError(
            Format(QStringLiteral("Unable to find readings prototype for template: \"%s\""), {Template}));
    }
    QString source;
    QString target;
    // The handler gives the design panel to clone and the name of the value control in it:
    // PROGRESS2 gives "TemplatePROGRESS2" and "PrbPROGRESS2".
    handler->DefineControls(this, source, target);
    const TNamer name = [this](const QString& N) { return ChildControlName(N); };

    if (!info.APanel) {
        info.APanel = MakeOutline(nullptr, name, FImLDescMarker);
        info.BPanel = info.APanel->findChild<QFrame*>(name(QStringLiteral("PnlDescription")));
        info.AValue = info.APanel->findChild<QFrame*>(name(QStringLiteral("PnlTemplate")));
        info.BDesc = info.BPanel->findChild<QToolButton*>(name(QStringLiteral("SpBDescription")));
        info.ImgMarker = info.BPanel->findChild<TSelectedImage*>(name(QStringLiteral("SelImMarker")));
        info.CAllow = info.BPanel->findChild<QCheckBox*>(name(QStringLiteral("ChBOBDAllow")));
        info.CAllow->setText(QString());
        info.BDesc->setText(QString());
        // The button carries display number + 1, so PopupDisplayMenu and the menu Tag treat 0 as
        // no display.
        info.BDesc->setProperty("Tag", CtlNumber + 1);
        if (FResizer) {
            FResizer->AddIgnoredControl(info.BDesc, false, false);
        }
        // AIndex comes from the config entry; it is -1 for display numbers beyond the config.
        info.AIndex = CtlNumber < static_cast<int>(FDisplayConfig.size())
                          ? FDisplayConfig[static_cast<std::size_t>(CtlNumber)].VarIndex
                          : -1;
        info.OAllow = nullptr;
        info.CVisible = nullptr;
        connect(info.BDesc, &QToolButton::clicked, this,
                [this, button = info.BDesc] { PopupDisplayMenu(button->property("Tag").toInt()); });
        // The button and marker are filtered for Enter and Leave (marker highlight), and the
        // marker for a mouse release, which opens the menu.
        info.BDesc->installEventFilter(this);
        info.ImgMarker->installEventFilter(this);
    }

    // The template panel stays hidden while the new clone is built inside it.
    info.AValue->hide();
    // The clone is rebuilt from the design name through MakeTemplate, with this display's names.
    QWidget* clone = MakeTemplate(source, info.AValue, name);
    SetAlign(clone, alClient);
    info.AValue->show();
    if (FResizer) {
        FResizer->AddIgnoredControl(clone, false, false);
        for (QWidget* child : clone->findChildren<QWidget*>()) {
            FResizer->AddIgnoredControl(child, false, false);
        }
    }
    info.TemplatePanel = clone;
    info.Template = Template;
    const QString targetName = ChildControlName(target);
    // For LABEL the clone itself carries the target name and is found as the control.
    info.Control = FindNamed(info.AValue, targetName);
    info.Handler = handler;
    // The clone's Resize events reach the handler through eventFilter.
    clone->installEventFilter(this);
    Realign(info.APanel);
    Realign(info.AValue);
    // An immediate resize fits the fonts and display geometry before the first Resize event.
    handler->Resize(clone);
}

// Checks that the display exists, has no binding yet and has a control and handler; any failure
// throws.
void TCtlReadingsDisplay::PrepareBinding(int CtlNumber, TVariable* AVariable) {
    if (CtlNumber < 0 || CtlNumber >= DisplayCount()) {
        throw EProgrammingError(
            Format(QStringLiteral("Unable to access Display info at index %d"), {CtlNumber}));
    }
    TReadingsDisplayInfo& info = FValueLabels[static_cast<std::size_t>(CtlNumber)];
    if (info.Binding) {
        throw EProgrammingError(
            Format(QStringLiteral("Display binding already exists at index %d"), {CtlNumber}));
    }
    if (!info.Control) {
        throw EProgrammingError(
            Format(QStringLiteral("Display control not assigned at index %d"), {CtlNumber}));
    }
    if (!info.Handler) {
        throw EProgrammingError(
            Format(QStringLiteral("Handler object not assigned at index %d"), {CtlNumber}));
    }
    // The variable is recorded even when there is no binder, so SelectTemplate can rebind it
    // later.
    info.Variable = AVariable;
    if (!AVariable || !::Binder) {
        return;
    }
    TReadingsType* handler = info.Handler;
    // The callback holds the prototype handler, which lives until the program ends.
    info.Binding = ::Binder->BindReadOnly(
        AVariable, info.Control, [handler](const TVariableChange& Change) { handler->ValueChange(Change); });
    // Init gets the record only for a valid AIndex; the handlers then return without touching the
    // control.
    handler->Init(info.Control, info.AIndex >= 0 && info.AIndex < GetVariablesCount()
                                    ? GetVariableRec(info.AIndex)
                                    : nullptr);
    ::Binder->ForceBindingEvents(AVariable, info.Control);
}

// Throws when the display has no binding, so callers check info.Binding first.
void TCtlReadingsDisplay::DestroyBinding(int CtlNumber) {
    if (CtlNumber < 0 || CtlNumber >= DisplayCount()) {
        throw EProgrammingError(
            Format(QStringLiteral("Unable to access Display info at index %d"), {CtlNumber}));
    }
    TReadingsDisplayInfo& info = FValueLabels[static_cast<std::size_t>(CtlNumber)];
    if (!info.Binding) {
        throw EProgrammingError(
            Format(QStringLiteral("Display binding already removed at index %d"), {CtlNumber}));
    }
    if (!info.Control) {
        throw EProgrammingError(
            Format(QStringLiteral("Display control not assigned at index %d"), {CtlNumber}));
    }
    if (::Binder) {
        ::Binder->Unbind(info.Control);
    }
    info.Binding = nullptr;
}

// at() throws std::out_of_range for an unknown number. Deleting the clone also deletes the value
// control inside it; the outline stays for the next PrepareDisplay.
void TCtlReadingsDisplay::DestroyDisplay(int CtlNumber) {
    TReadingsDisplayInfo& info = FValueLabels.at(static_cast<std::size_t>(CtlNumber));
    if (info.Binding) {
        DestroyBinding(CtlNumber);
    }
    if (info.TemplatePanel) {
        delete info.TemplatePanel;
    } else {
        delete info.Control;
    }
    info.TemplatePanel = nullptr;
    info.Control = nullptr;
}

void TCtlReadingsDisplay::PlaceDisplay(TPlaceHolder* Target) {
    // The place holder's Tag holds the display number + 1, and its content gives the look.
    QWidget* old = Target->Content()->Control();
    QWidget* panel = PrepareDisplayAndBinding(Target->Content()->Template(), Target->Content()->Tag() - 1);
    // The panel first takes the place holder's rectangle; after SetControl the alignment keeps it
    // there.
    panel->setGeometry(Target->rect());
    Target->Content()->SetControl(panel);
    // Parented first: the alignment follows the place holder's size from then on.
    SetAlign(panel, alClient);
    // The old content is deleted only when it is a different widget from the new panel.
    if (old && old != panel) {
        delete old;
    }
}

void TCtlReadingsDisplay::DestroyWithDisplays(TCtlReadingsDisplay* Control) {
    // DestroyDisplays empties FValueLabels, so the destructor then finds no outline panels to
    // delete; those stay with the widgets they were placed in.
    if (Control) {
        Control->DestroyDisplays(true);
        delete Control;
    }
}

// Each display loses its binding and value control. CleanUpResizer also drops the resizer pointer,
// so later displays do not register with it.
void TCtlReadingsDisplay::DestroyDisplays(bool CleanUpResizer) {
    for (int n = 0; n < DisplayCount(); ++n) {
        DestroyDisplay(n);
    }
    FValueLabels.clear();
    if (CleanUpResizer) {
        FResizer = nullptr;
    }
}

// A display or record index out of range is ignored.
void TCtlReadingsDisplay::SelectVariable(int CtlNumber, int Index) {
    if (CtlNumber < 0 || CtlNumber >= DisplayCount() || Index < 0 || Index >= GetVariablesCount()) {
        return;
    }
    TReadingsDisplayInfo& info = FValueLabels[static_cast<std::size_t>(CtlNumber)];
    if (info.Binding) {
        DestroyBinding(CtlNumber);
    }
    TVariable* variable = GetUIVariable(Index);
    info.AIndex = Index;
    if (CtlNumber < static_cast<int>(FDisplayConfig.size())) {
        TReadingsDisplayConfig& config = FDisplayConfig[static_cast<std::size_t>(CtlNumber)];
        config.VarIndex = Index;
        config.VarName = variable ? variable->Name() : QString();
    }
    // The display takes the new variable's own look, rebuilt only when it differs from the current
    // one; otherwise the control is reused and only rebound.
    const QString look = Normalized(GetVariableRec(Index)->Template);
    if (info.Template != look) {
        DestroyDisplay(CtlNumber);
        PrepareDisplay(look, CtlNumber);
    }
    PrepareBinding(CtlNumber, variable);
    // Updates the captions, hints and OBD box for the new variable.
    RetranslateUI();
}

// The variable stays and the look changes; PrepareDisplay writes the new look into the config
// before it is saved.
void TCtlReadingsDisplay::SelectTemplate(int CtlNumber, const QString& Template) {
    if (CtlNumber < 0 || CtlNumber >= DisplayCount()) {
        return;
    }
    TVariable* variable = Display(CtlNumber).Variable;
    DestroyDisplay(CtlNumber);
    PrepareDisplay(Template, CtlNumber);
    PrepareBinding(CtlNumber, variable);
    SaveConfigSection();
}

// --- recorder list

int TCtlReadingsDisplay::GetVariablesCount() const {
    // No recorder or variable list gives 0, so every index check fails.
    TDataRecorder* recorder = Recorder();
    TVariableRecList* list = recorder ? recorder->AllVariables() : nullptr;
    return list ? list->Count() : 0;
}

TVariableRec* TCtlReadingsDisplay::GetVariableRec(int Index) const {
    TDataRecorder* recorder = Recorder();
    TVariableRecList* list = recorder ? recorder->AllVariables() : nullptr;
    return list ? list->Items(Index) : nullptr;
}

int TCtlReadingsDisplay::GetIndexOfVariableRec(const QString& VarName) const {
    TDataRecorder* recorder = Recorder();
    TVariableRecList* list = recorder ? recorder->AllVariables() : nullptr;
    return list ? list->IndexOf(VarName) : -1;
}

// An unknown name sets Index to 0 and returns nullptr, so callers must test the record and not the
// index.
TVariableRec* TCtlReadingsDisplay::GetVariableRec(const QString& VarName, int& Index) const {
    Index = GetIndexOfVariableRec(VarName);
    if (Index < 0) {
        Index = 0;
        return nullptr;
    }
    return GetVariableRec(Index);
}

// The record's source variable is looked up by name as the recorder's UI variable; out-of-range
// indexes and records without a source give nullptr.
TVariable* TCtlReadingsDisplay::GetUIVariable(int Index) const {
    TVariableRec* rec = Index >= 0 && Index < GetVariablesCount() ? GetVariableRec(Index) : nullptr;
    return rec && rec->Source ? GetUIVariable(rec->Source->Name()) : nullptr;
}

TVariable* TCtlReadingsDisplay::GetUIVariable(const QString& VarName) const {
    TDataRecorder* recorder = Recorder();
    return recorder && !VarName.isEmpty() ? recorder->GetUIVariable(VarName) : nullptr;
}

// Counts only the records available in the menu context: if records 0 and 2 are available and
// record 1 is not, display 1 gets index 2. It throws when fewer than CtlNumber + 1 records are
// available.
int TCtlReadingsDisplay::DefaultVariableIndex(int CtlNumber) const {
    const TRecorderMenuContext context = MenuContext();
    int found = 0;
    for (int i = 0; i < GetVariablesCount(); ++i) {
        if (IsRecorderVariableAvailable(GetVariableRec(i), context.Availability)) {
            if (found == CtlNumber) {
                return i;
            }
            ++found;
        }
    }
    throw EProgrammingError(
        Format(QStringLiteral("Unable to find recorder variable for control number: %d"), {CtlNumber}));
}

// With FTemplateCtlNumber 3, "PnlTemplate" becomes the prefix followed by "PnlTemplate_3".
QString TCtlReadingsDisplay::ChildControlName(const QString& SourceName) const {
    return FControlNamePrefix + Format(QStringLiteral("%s_%d"), {SourceName, FTemplateCtlNumber});
}

// --- view

void TCtlReadingsDisplay::RetranslateUI() {
    // Displays whose outline was never made are skipped.
    for (int n = 0; n < DisplayCount(); ++n) {
        TReadingsDisplayInfo& info = FValueLabels[static_cast<std::size_t>(n)];
        if (!info.APanel) {
            continue;
        }
        info.ImgMarker->setToolTip(::Translate("Click to select parameter"));
        const TVariableRec* rec =
            info.AIndex >= 0 && info.AIndex < GetVariablesCount() ? GetVariableRec(info.AIndex) : nullptr;
        // A display with a variable and a valid record shows its description and unit as caption
        // and as hint, followed after "|" by the variable's HTML hint when there is one. The OBD
        // box is set up again without auto-enabling.
        if (info.Variable && rec) {
            const QString caption =
                TModuleCommon::FormatRecorderDesc(info.Variable->VarDesc(), info.Variable->VarUnit());
            const QString hint =
                info.Variable->VarHint().isEmpty()
                    ? caption
                    : caption + QLatin1Char('|') + TCommon::FormatHTMLHint(info.Variable->VarHint());
            info.BDesc->setText(caption);
            if (info.LblDesc) {
                info.LblDesc->setText(caption);
                info.LblDesc->setToolTip(hint);
            }
            info.APanel->setToolTip(hint);
            info.AValue->setToolTip(hint);
            info.BDesc->setToolTip(hint);
            info.AValue->show();
            SetupObdAllow(n, false);
        } else {
            // Without a variable or record the display shows "---", hides its value and OBD box,
            // and clears every hint.
            info.BDesc->setText(QStringLiteral("---"));
            if (info.LblDesc) {
                info.LblDesc->setText(QStringLiteral("---"));
                info.LblDesc->setToolTip(QString());
            }
            info.APanel->setToolTip(QString());
            info.AValue->setToolTip(QString());
            info.BDesc->setToolTip(QString());
            info.AValue->hide();
            info.CAllow->hide();
        }
    }
}

void TCtlReadingsDisplay::UpdateCyclicValues() {
    // Captions are redone once after a menu choice, then colours on every tick.
    if (RefreshRequired()) {
        RetranslateUI();
    }
    for (const TReadingsDisplayInfo& info : FValueLabels) {
        if (info.Handler && info.Control && info.Variable) {
            info.Handler->UpdateColors(info.Control, info.Variable);
        }
    }
}

// Reads and clears the flag, so each request causes one RetranslateUI.
bool TCtlReadingsDisplay::RefreshRequired() {
    const bool required = FRefreshRequired;
    FRefreshRequired = false;
    return required;
}

// --- OBD box

void TCtlReadingsDisplay::SetupObdAllow(int CtlNumber, bool AutoEnable) {
    // at() throws for an unknown number. The box is unbound and hidden first, so every call starts
    // from no OBD box.
    TReadingsDisplayInfo& info = FValueLabels.at(static_cast<std::size_t>(CtlNumber));
    if (!info.CAllow) {
        return;
    }
    if (::Binder) {
        ::Binder->Unbind(info.CAllow);
    }
    info.OAllow = nullptr;
    info.CAllow->hide();
    const TVariableRec* rec =
        info.AIndex >= 0 && info.AIndex < GetVariablesCount() ? GetVariableRec(info.AIndex) : nullptr;
    // Without a record source, an allow-binding list or a binder, the box stays hidden.
    if (!rec || !rec->Source || !FAllowsBindings || !::Binder) {
        return;
    }
    QStringList categories;
    // The owner's callback gives the OBD categories; without it they come from the OBD module, if
    // one is loaded.
    if (FOnObdCategories) {
        categories = FOnObdCategories();
    } else if (TModuleOBD* obd = ::OrvexManager ? ::OrvexManager->FindModule<TModuleOBD>() : nullptr) {
        categories = obd->RecCategoryList();
    }
    // Only records whose trimmed category is an OBD category get the box.
    if (!categories.contains(rec->Category.trimmed())) {
        return;
    }
    info.CAllow->setToolTip(::Translate("Read from OBD"));
    const TBinding* binding = BindObdReadBox(info.CAllow, rec->Source, *FAllowsBindings);
    if (!binding) {
        return;
    }
    info.OAllow = qobject_cast<QCheckBox*>(binding->Control());
    // The box shows only when the bound box is not hidden.
    info.CAllow->setVisible(info.OAllow && !info.OAllow->isHidden());
    // A grey (partly checked) box counts as unchecked.
    if (AutoEnable && info.OAllow && !info.OAllow->isHidden() && info.OAllow->checkState() != Qt::Checked) {
        // The owner's callback decides compatibility first; without it the OBD module does, and
        // with neither the box is not checked.
        bool compatible = false;
        if (FOnObdCompatible) {
            compatible = FOnObdCompatible();
        } else if (TModuleOBD* obd = ::OrvexManager ? ::OrvexManager->FindModule<TModuleOBD>() : nullptr) {
            compatible = obd->ModuleCompatible();
        }
        if (compatible) {
            // The box's click runs the page's handler, which writes the flag. From grey, checking
            // alone would not count as a click: the box is cleared quietly first.
            if (info.OAllow->checkState() == Qt::PartiallyChecked) {
                const QSignalBlocker quiet(info.OAllow.data());
                info.OAllow->setCheckState(Qt::Unchecked);
            }
            info.OAllow->setChecked(true);
            ::Binder->ForceBindingEvents(binding->Variable(), info.OAllow.data());
        }
    }
    ::Binder->ForceBindingEvents(nullptr, info.CAllow);
}

// --- menu

TRecorderMenuContext TCtlReadingsDisplay::MenuContext() const {
    // The owner's callback wins; otherwise the program's default context for this recorder.
    if (FOnGetMenuContext) {
        return FOnGetMenuContext();
    }
    return ProgramRecorderMenuContext(Recorder());
}

// Tag is the display number + 1; out-of-range tags open nothing.
void TCtlReadingsDisplay::PopupDisplayMenu(int Tag) {
    if (Tag < 1 || Tag > DisplayCount()) {
        return;
    }
    QToolButton* button = Display(Tag - 1).BDesc;
    // The menu remembers its display through Tag; the item handlers read it and reset it.
    FPopMnChannels->setProperty("Tag", Tag);
    FPopMnChannels->popup(button->mapToGlobal(QPoint(2, 0)));
}

void TCtlReadingsDisplay::PopMnChannelsPopup() {
    // Rebuilt on every show: the recorder channels with the display's current variable marked,
    // then the appearance looks with the current one checked.
    const int n = FPopMnChannels->property("Tag").toInt() - 1;
    TVariable* current = nullptr;
    QString look;
    if (n >= 0 && n < DisplayCount()) {
        const TReadingsDisplayInfo& info = Display(n);
        const TVariableRec* rec =
            info.AIndex >= 0 && info.AIndex < GetVariablesCount() ? GetVariableRec(info.AIndex) : nullptr;
        current = rec ? rec->Source : nullptr;
        look = info.Template;
    }
    BuildRecorderChannelMenu(
        FPopMnChannels, current, [this] { return GetVariablesCount(); },
        [this](int I) { return GetVariableRec(I); }, FActionResetSettings != nullptr, false, false,
        [this](QAction* Item) { PopMnChannelsItemClick(Item); }, FActionResetSettings, {}, {}, {}, {},
        MenuContext());

    FPopMnChannels->addSeparator()->setObjectName(FControlNamePrefix + QStringLiteral("MnITemplateSel_Sep"));
    QMenu* appearance = FPopMnChannels->addMenu(::Translate("Appearance"));
    appearance->setObjectName(FControlNamePrefix + QStringLiteral("MnITemplateSelector"));
    appearance->menuAction()->setObjectName(appearance->objectName());
    auto* looks = new QActionGroup(appearance);
    looks->setObjectName(QStringLiteral("GroupIndex128"));
    for (QLabel* label : TemplateLabels()) {
        // The look name follows the "." in the label's tooltip: ".PROGRESS2" gives "PROGRESS2".
        const QString name = label->toolTip().mid(label->toolTip().indexOf(QLatin1Char('.')) + 1);
        QAction* item = appearance->addAction(::Translate(label->text()));
        item->setObjectName(FControlNamePrefix + QStringLiteral("MnITemplate_") + label->objectName());
        // The item's tooltip carries the look name that TemplateSelectorItemClick passes to
        // SelectTemplate.
        item->setToolTip(name);
        item->setCheckable(true);
        item->setChecked(name == look);
        looks->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { TemplateSelectorItemClick(item); });
    }
    // The layout submenu is added only when both layout callbacks were set through
    // InitLayoutCommands.
    if (!FOnInitLayoutColsItem || !FOnInitLayoutRowsItem) {
        return;
    }
    FPopMnChannels->addSeparator()->setObjectName(FControlNamePrefix + QStringLiteral("MnILayout_Sep1"));
    QMenu* layout = FPopMnChannels->addMenu(::Translate("Layout"));
    layout->setObjectName(FControlNamePrefix + QStringLiteral("MnILayout"));
    layout->menuAction()->setObjectName(layout->objectName());
    auto* columns = new QActionGroup(layout);
    columns->setObjectName(QStringLiteral("GroupIndex100"));
    const auto addItem = [&](const char* Caption, const QString& Suffix, int Number, QActionGroup* Group,
                             const TInitLayoutMenuItemProc& Init) {
        QAction* item = layout->addAction(::Translate(Caption));
        item->setObjectName(FControlNamePrefix + QStringLiteral("MnILayout_") + Suffix);
        item->setCheckable(true);
        Group->addAction(item);
        // Each callback gets its item and the column or row count, and sets up the item.
        Init(item, Number);
    };
    addItem("3 Columns", QStringLiteral("Col3"), 3, columns, FOnInitLayoutColsItem);
    addItem("2 Columns", QStringLiteral("Col2"), 2, columns, FOnInitLayoutColsItem);
    addItem("1 Column", QStringLiteral("Col1"), 1, columns, FOnInitLayoutColsItem);
    layout->addSeparator()->setObjectName(FControlNamePrefix + QStringLiteral("MnILayout_Sep2"));
    auto* rows = new QActionGroup(layout);
    rows->setObjectName(QStringLiteral("GroupIndex200"));
    addItem("2 Rows", QStringLiteral("Row2"), 2, rows, FOnInitLayoutRowsItem);
    addItem("1 Row", QStringLiteral("Row1"), 1, rows, FOnInitLayoutRowsItem);
}

void TCtlReadingsDisplay::PopMnChannelsItemClick(QAction* Item) {
    const int menuTag = FPopMnChannels->property("Tag").toInt();
    // The item's data holds record index + 1; 0 or no data means the item selects no variable.
    const int itemTag = Item ? Item->data().toInt() : 0;
    // Tag is cleared at once, so a later item click without a new popup is ignored.
    FPopMnChannels->setProperty("Tag", 0);
    if (menuTag <= 0 || itemTag <= 0 || menuTag > DisplayCount()) {
        return;
    }
    // SelectVariable already sets up the OBD box without auto-enabling; the second call lets it
    // check the box for a compatible module.
    SelectVariable(menuTag - 1, itemTag - 1);
    SetupObdAllow(menuTag - 1, true);
    SaveConfigSection();
    // The captions are redone on the next cyclic update.
    FRefreshRequired = true;
}

void TCtlReadingsDisplay::TemplateSelectorItemClick(QAction* Item) {
    const int menuTag = FPopMnChannels->property("Tag").toInt();
    FPopMnChannels->setProperty("Tag", 0);
    // The tooltip holds the look name set when the menu was built.
    if (!Item || menuTag <= 0) {
        return;
    }
    SelectTemplate(menuTag - 1, Item->toolTip());
}

// --- mouse and resizing

void TCtlReadingsDisplay::SetMarker(QWidget* Watched, int Index) {
    // Hovering the description button or the marker switches that display's marker: 1 highlights
    // it, 0 restores it.
    for (const TReadingsDisplayInfo& info : FValueLabels) {
        if (Watched == info.BDesc || Watched == info.ImgMarker) {
            info.ImgMarker->SetImageIndex(Index);
        }
    }
}

bool TCtlReadingsDisplay::eventFilter(QObject* Watched, QEvent* Event) {
    auto* widget = qobject_cast<QWidget*>(Watched);
    switch (Event->type()) {
        // Only the display's cloned template panel triggers its handler's Resize.
        case QEvent::Resize:
            for (const TReadingsDisplayInfo& info : FValueLabels) {
                if (Watched == info.TemplatePanel && info.Handler) {
                    info.Handler->Resize(info.TemplatePanel);
                }
            }
            break;
        case QEvent::Enter:
            SetMarker(widget, 1);
            break;
        case QEvent::Leave:
            SetMarker(widget, 0);
            break;
        // A release on a marker opens that display's menu, using its button's Tag, and the event
        // goes no further.
        case QEvent::MouseButtonRelease:
            for (const TReadingsDisplayInfo& info : FValueLabels) {
                if (Watched == info.ImgMarker) {
                    PopupDisplayMenu(info.BDesc->property("Tag").toInt());
                    return true;
                }
            }
            break;
        default:
            break;
    }
    // Events not consumed above go on as usual.
    return QWidget::eventFilter(Watched, Event);
}
