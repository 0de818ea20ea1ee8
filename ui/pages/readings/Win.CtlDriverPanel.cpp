/*
 * Draws the switch of the driver panel as one of three drawings: a square one with blue/red state
 * and four level LEDs, a round one, and a round RGB one with a backlight, chosen by
 * FDriverPanelType through a queued action. Each LED position has a grey unlit shape under a
 * coloured one, whose visibility and (for RGB) fill and border follow the main module's UI-state
 * variables through the binder. Every part filters mouse presses and hands them to the controller
 * as shift bits. A registry of live instances lets queued work skip a control that has been
 * destroyed.
 */
#include "Win.CtlDriverPanel.h"

#include "AdvKeys.h"
#include "AdvSmoothPanel.h"
#include "App.Custom.h"
#include "Lib.Binder.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexManager.h"
#include "Lib.Types.h"
#include "Lib.VclCommonCore.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Shape.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr TColor LedOff = 0x808080;  // the unlit grey twin
constexpr TColor LedWhite = 0xFFFFFF;
constexpr TColor LedOrange = 0x0080FF;  // RGB(255, 128, 0)
// TColor is 0xBBGGRR, so this is pure blue and LedRed below is pure red.
constexpr TColor LedBlue = 0xFF0000;
constexpr TColor LedRed = 0x0000FF;
constexpr TColor LedGreen = 0x00FF00;
// The side of the outer switch panel and of every page; all LED rectangles are placed inside this
// 90 x 90 square.
constexpr int SwitchSize = 90;

// The live controls, so that queued work can tell whether its control still exists.
std::vector<const TCtlDriverPanel*>& Registry() {
    // The constructor adds each instance and the destructor removes it; Alive searches this list.
    static std::vector<const TCtlDriverPanel*> registry;
    return registry;
}

// The switch's own artwork: a dark button, square or round, with the fuel-change symbol.
class TSwitchPicture : public QWidget {
public:
    TSwitchPicture(QWidget* Parent, bool Round) : QWidget(Parent), FRound(Round) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 2 px so that the 2-px outline stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        QLinearGradient face(r.topLeft(), r.bottomLeft());
        face.setColorAt(0, QColor(90, 90, 96));
        face.setColorAt(1, QColor(20, 20, 24));
        p.setPen(QPen(QColor(160, 160, 170), 2));
        p.setBrush(face);
        if (FRound) {
            p.drawEllipse(r);
        } else {
            p.drawRoundedRect(r, 8, 8);
        }
        // Two arrows round the centre: the change between petrol and gas.
        const QPointF c = r.center();
        // For the 90-px square inset to 86, the radius is 17.2.
        const qreal radius = std::min(r.width(), r.height()) / 5;
        p.setPen(QPen(QColor(200, 200, 210), 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF arc(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        // Angles are in sixteenths of a degree: one arc runs from 30 to 150 degrees and the other
        // from 210 to 330, on opposite sides.
        p.drawArc(arc, 30 * 16, 120 * 16);
        p.drawArc(arc, 210 * 16, 120 * 16);
    }

private:
    bool FRound;
};

// The variable's integer value used directly as a 0xBBGGRR colour.
TColor ColorOf(const TVariableChange& Change) {
    return static_cast<TColor>(Change.Variable->IntValue());
}

// A missing variable counts as off.
bool EnabledOf(TVariable* Variable) {
    return Variable && Variable->IntValue() != 0;
}

}  // namespace

TCtlDriverPanel::TCtlDriverPanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("CtlDriverPanel"));
    // Throws before registering, so a failed construction leaves no entry in the registry.
    FTarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!FTarvo) {
        throw EProgrammingError(QStringLiteral("The driver panel needs the main module"));
    }
    Registry().push_back(this);
    FActSelectDriverPanelType = new QAction(this);
    FActSelectDriverPanelType->setObjectName(QStringLiteral("ActSelectDriverPanelType"));
    connect(FActSelectDriverPanelType, &QAction::triggered, this,
            &TCtlDriverPanel::ActSelectDriverPanelTypeExecute);
    // The drawings must exist before the type is shown, and before Bind looks up the shapes by
    // name.
    BuildDrawings();
    ActSelectDriverPanelTypeExecute();
    Bind();
}

TCtlDriverPanel::~TCtlDriverPanel() {
    auto& registry = Registry();
    // Removed first, so that Alive is false for work still queued for this control.
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    if (Binder) {
        Binder->UnbindControls(this);
        // A host took the switch panel: its bindings go with this control all the same.
        if (FPnlBSwitch && !isAncestorOf(FPnlBSwitch)) {
            Binder->UnbindControls(FPnlBSwitch);
        }
    }
    // The switch panel belongs to this control wherever a host put it.
    if (FPnlBSwitch && !isAncestorOf(FPnlBSwitch)) {
        delete FPnlBSwitch.data();
    }
}

bool TCtlDriverPanel::Alive(const TCtlDriverPanel* Control) {
    const auto& registry = Registry();
    return Control && std::find(registry.begin(), registry.end(), Control) != registry.end();
}

// Shift, Alt and Ctrl each set their own bit; at most one button bit is set, and any button other
// than left, right or middle adds none.
quint8 TCtlDriverPanel::MouseShiftBits(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers) {
    quint8 bits = 0;
    const auto set = [&bits](TShiftStateElement E) { bits |= static_cast<quint8>(1u << E); };
    if (Modifiers & Qt::ShiftModifier) {
        set(ssShift);
    }
    if (Modifiers & Qt::AltModifier) {
        set(ssAlt);
    }
    if (Modifiers & Qt::ControlModifier) {
        set(ssCtrl);
    }
    if (Button == Qt::LeftButton) {
        set(ssLeft);
    } else if (Button == Qt::RightButton) {
        set(ssRight);
    } else if (Button == Qt::MiddleButton) {
        set(ssMiddle);
    }
    return bits;
}

template <class T>
T* TCtlDriverPanel::Part(T* Widget, const char* Name, const QRect& Bounds) {
    Widget->setObjectName(QString::fromLatin1(Name));
    Widget->setGeometry(Bounds);
    Widget->installEventFilter(this);
    return Widget;
}

TShape* TCtlDriverPanel::Led(QWidget* Parent, const char* Name, const QRect& Bounds, int Kind, TColor Color) {
    auto* led = Part(new TShape(Parent, static_cast<TShape::TShapeType>(Kind)), Name, Bounds);
    led->SetBrushColor(Color);
    // Unlit grey LEDs get a dark 0x404040 border; lit ones get a border in their own colour.
    led->SetPenColor(Color == LedOff ? 0x404040 : Color);
    return led;
}

TShape* TCtlDriverPanel::Shape(const char* Name) const {
    // Searches recursively below the switch panel; an unknown name gives nullptr.
    return FPnlBSwitch->findChild<TShape*>(QString::fromLatin1(Name));
}

void TCtlDriverPanel::BuildDrawings() {
    const QRect whole(0, 0, SwitchSize, SwitchSize);
    FPnlBSwitch = Part(new QWidget(this), "PnlBSwitch", whole);
    FPnlBSwitch->setAutoFillBackground(true);
    FPnlBSwitch->setCursor(Qt::PointingHandCursor);
    // The switch panel's background starts black; UpdateGUIToHardware later sets the configured
    // colour.
    SetPanelSwitchColor(clBlack);
    FPnlSwitch = Part(new QWidget(FPnlBSwitch), "PnlSwitch", whole);
    FNtBDriverPanel = Part(new QStackedWidget(FPnlSwitch), "NtBDriverPanel", whole);

    // The square switch: two state LEDs above, four level LEDs below.
    auto* square = Part(new QWidget, ".square", whole);
    FNtBDriverPanel->addWidget(square);
    Part(new TSwitchPicture(square, false), "ImgSwitch", whole);
    Part(new TSwitchPicture(square, false), "ImgSwitchStar", whole)->hide();
    const QRect blue(18, 8, 18, 10);
    const QRect red(54, 8, 18, 10);
    // The grey twins are created first, so each coloured LED created later at the same rectangle
    // lies on top of them.
    Led(square, "ShpLedWhiteBlue", blue, TShape::stRoundRect, LedOff);
    Led(square, "ShpLedWhiteRed", red, TShape::stRoundRect, LedOff);
    Led(square, "ShpLedStateBlue", blue, TShape::stRoundRect, LedBlue);
    Led(square, "ShpLedStateRed", red, TShape::stRoundRect, LedRed);
    for (int i = 0; i < 4; ++i) {
        // Four 14 x 8 LEDs, 17 px apart from x = 12 to x = 63, leaving 3-px gaps.
        const QRect r(12 + i * 17, 72, 14, 8);
        Led(square, qPrintable(QStringLiteral("ShpLedWhiteThreshold%1").arg(i)), r, TShape::stRectangle,
            LedOff);
        Led(square, qPrintable(QStringLiteral("ShpLedStateThreshold%1").arg(i)), r, TShape::stRectangle,
            i == 0 ? LedRed : LedGreen);
    }

    // The round switches: the state LED on top, five level LEDs along the lower arc.
    auto* round = Part(new QWidget, ".round", whole);
    FNtBDriverPanel->addWidget(round);
    FUlvoPnlSwitchRound = Part(new TAdvSmoothPanel(round), "UlvoPnlSwitchRound", whole);
    FUlvoNtBSwitchRound = Part(new QStackedWidget(FUlvoPnlSwitchRound), "UlvoNtBSwitchRound", whole);
    const auto levelRect = [](int i) {
        // Points on a 36-px circle around (45, 45), 35 degrees apart from 200 degrees. For
        // example, i = 0 gives QRect(7, 53, 9, 9), i = 2 gives (41, 77) and i = 4 gives (75, 53).
        const double angle = (200.0 + i * 35.0) * M_PI / 180.0;
        const int x = 45 + static_cast<int>(std::lround(36 * std::cos(angle))) - 4;
        const int y = 45 - static_cast<int>(std::lround(36 * std::sin(angle))) - 4;
        return QRect(x, y, 9, 9);
    };
    // The state LED sits at the top centre of both round pages.
    const QRect state(40, 6, 10, 10);

    FUlvoPnlSwitchRoundUlvo5 = Part(new TAdvPanel, ".Ulvo5", whole);
    FUlvoNtBSwitchRound->addWidget(FUlvoPnlSwitchRoundUlvo5);
    QWidget* ulvo5 = FUlvoPnlSwitchRoundUlvo5;
    // Of the two Ulvo5 pictures only the OEM one is shown.
    Part(new TSwitchPicture(ulvo5, true), "Ulvo5ImgSwitch", QRect(12, 12, 66, 66))->hide();
    Part(new TSwitchPicture(ulvo5, true), "Ulvo5OemImgSwitch", QRect(12, 12, 66, 66));
    // Grey, white and orange at the same place; Ulvo5RealPanelLedStateChanged shows at most one of
    // the coloured two.
    Led(ulvo5, "Ulvo5ShpLedStateEmpty", state, TShape::stCircle, LedOff);
    Led(ulvo5, "Ulvo5ShpLedStateColorWhite", state, TShape::stCircle, LedWhite);
    Led(ulvo5, "Ulvo5ShpLedStateColorOrange", state, TShape::stCircle, LedOrange);
    for (int i = 0; i < 5; ++i) {
        Led(ulvo5, qPrintable(QStringLiteral("Ulvo5ShpLedStateThreshold%1Empty").arg(i)), levelRect(i),
            TShape::stCircle, LedOff);
        Led(ulvo5, qPrintable(QStringLiteral("Ulvo5ShpLedStateThreshold%1").arg(i)), levelRect(i),
            TShape::stCircle, i == 0 ? LedOrange : LedWhite);
    }

    FUlvoPnlSwitchRoundUlvo7Rgb = Part(new TAdvPanel, ".Ulvo7rgb", whole);
    FUlvoNtBSwitchRound->addWidget(FUlvoPnlSwitchRoundUlvo7Rgb);
    QWidget* rgb = FUlvoPnlSwitchRoundUlvo7Rgb;
    // The backlight circle (74 px) is larger than the picture (62 px), so it shows as a ring
    // around the picture.
    const QRect backlight(8, 8, 74, 74);
    Led(rgb, "Ulvo7RgbShpLedSwitchEmpty", backlight, TShape::stCircle, LedOff);
    Led(rgb, "Ulvo7RgbShpLedSwitchColor", backlight, TShape::stCircle, LedWhite);
    Part(new TSwitchPicture(rgb, true), "Ulvo7RgbImgSwitch", QRect(14, 14, 62, 62))->hide();
    Part(new TSwitchPicture(rgb, true), "Ulvo7RgbOemImgSwitch", QRect(14, 14, 62, 62))->hide();
    // Only the third picture of the RGB page is visible.
    Part(new TSwitchPicture(rgb, true), "Ulvo7RgbQuarnImgSwitch", QRect(14, 14, 62, 62));
    Led(rgb, "Ulvo7RgbShpLedStateEmpty", state, TShape::stCircle, LedOff);
    Led(rgb, "Ulvo7RgbShpLedStateColor", state, TShape::stCircle, LedWhite);
    for (int i = 0; i < 5; ++i) {
        Led(rgb, qPrintable(QStringLiteral("Ulvo7RgbShpLedStateThreshold%1Empty").arg(i)), levelRect(i),
            TShape::stCircle, LedOff);
        Led(rgb, qPrintable(QStringLiteral("Ulvo7RgbShpLedStateThreshold%1").arg(i)), levelRect(i),
            TShape::stCircle, LedWhite);
    }
}

void TCtlDriverPanel::Bind() {
    // Without a binder the drawing keeps the colours and visibility it was built with.
    if (!Binder) {
        return;
    }
    TUIStateTarvo* ui = FTarvo->UIState();
    // Each binding shows its variable's value at once.
    const auto bind = [](TVariable* Variable, QObject* Control, const TVariableChangeEvent& Handler) {
        Binder->BindReadOnly(Variable, Control, Handler);
        Binder->ForceBindingEvents(Variable, Control);
    };
    // Turns a member handler into a change event bound to this control.
    const auto handler = [this](void (TCtlDriverPanel::*Method)(const TVariableChange&)) {
        return [this, Method](const TVariableChange& Change) { (this->*Method)(Change); };
    };
    const auto visible = [](TShape* Led) {
        return [Led](const TVariableChange& Change) { Led->setVisible(Change.Variable->IntValue() != 0); };
    };
    const auto fill = [](TShape* Led) {
        return [Led](const TVariableChange& Change) { Led->SetBrushColor(ColorOf(Change)); };
    };
    const auto border = [](TShape* Led) {
        return [Led](const TVariableChange& Change) { Led->SetPenColor(ColorOf(Change)); };
    };
    // The type is bound on the inner switch panel; its handler only queues the page change.
    bind(ui->FDriverPanelType, FPnlSwitch, handler(&TCtlDriverPanel::DriverPanelTypeChanged));

    TVariable* levels[5] = {ui->FRealPanelLedLevel0, ui->FRealPanelLedLevel1, ui->FRealPanelLedLevel2,
                            ui->FRealPanelLedLevel3, ui->FRealPanelLedLevel4};
    // Both the state and the colour variable are bound to every coloured state LED, and the
    // handler reads both itself, so a change of either one updates the pair.
    for (TVariable* v : {static_cast<TVariable*>(ui->FRealPanelLedState),
                         static_cast<TVariable*>(ui->FRealPanelLedStateColor)}) {
        for (const char* name : {"ShpLedStateBlue", "ShpLedStateRed"}) {
            bind(v, Shape(name), handler(&TCtlDriverPanel::RealPanelLedStateChanged));
        }
        for (const char* name : {"Ulvo5ShpLedStateColorOrange", "Ulvo5ShpLedStateColorWhite"}) {
            bind(v, Shape(name), handler(&TCtlDriverPanel::Ulvo5RealPanelLedStateChanged));
        }
    }
    // A level LED is visible while its level variable is nonzero.
    for (int i = 3; i >= 0; --i) {
        TShape* led = Shape(qPrintable(QStringLiteral("ShpLedStateThreshold%1").arg(i)));
        bind(levels[i], led, visible(led));
    }
    for (int i = 4; i >= 0; --i) {
        TShape* led = Shape(qPrintable(QStringLiteral("Ulvo5ShpLedStateThreshold%1").arg(i)));
        bind(levels[i], led, visible(led));
    }

    // The RGB drawing: what is lit, and in which fill and border colour (0xBBGGRR values the
    // main module works out from the configured colours and the colour schema).
    for (int i = 4; i >= 0; --i) {
        TShape* led = Shape(qPrintable(QStringLiteral("Ulvo7RgbShpLedStateThreshold%1").arg(i)));
        bind(levels[i], led, visible(led));
    }
    TShape* stateLed = Shape("Ulvo7RgbShpLedStateColor");
    TShape* switchLed = Shape("Ulvo7RgbShpLedSwitchColor");
    // The RGB state LED's visibility depends on the state alone; its colours come from the
    // variables bound below.
    bind(ui->FRealPanelLedState, stateLed, visible(stateLed));
    bind(ui->FRealPanelRgbLedSwitchActive, switchLed,
         handler(&TCtlDriverPanel::RealPanelRgbLedSwitchActiveChanged));
    for (int i = 4; i >= 0; --i) {
        TShape* led = Shape(qPrintable(QStringLiteral("Ulvo7RgbShpLedStateThreshold%1").arg(i)));
        // Level 0 takes the R variable; levels 1 to 4 take element i of the G array.
        TVariable* display = i == 0 ? ui->FDisplayPanelRgbLedLevelR : ui->FDisplayPanelRgbLedLevelG[i];
        bind(display, led, fill(led));
    }
    bind(ui->FDisplayPanelRgbLedState, stateLed, fill(stateLed));
    // The backlight's fill and border both come from the same switch colour variable.
    bind(ui->FPanelRgbLedSwitch, switchLed, fill(switchLed));
    for (int i = 4; i >= 0; --i) {
        TShape* led = Shape(qPrintable(QStringLiteral("Ulvo7RgbShpLedStateThreshold%1").arg(i)));
        TVariable* edge = i == 0 ? ui->FBorderPanelRgbLedLevelR : ui->FBorderPanelRgbLedLevelG[i];
        bind(edge, led, border(led));
    }
    bind(ui->FBorderPanelRgbLedState, stateLed, border(stateLed));
    bind(ui->FPanelRgbLedSwitch, switchLed, border(switchLed));
}

void TCtlDriverPanel::DriverPanelTypeChanged(const TVariableChange&) {
    // Not inside the binder's pass: the drawing changes after the current event, and the request
    // is dropped with this control.
    TVclCommonCore::DoInvokeLater(this, [this] {
        // The queued call runs later, so it checks that the control still exists before triggering
        // the action.
        if (Alive(this)) {
            FActSelectDriverPanelType->trigger();
        }
    });
}

void TCtlDriverPanel::RealPanelLedStateChanged(const TVariableChange&) {
    TUIStateTarvo* ui = FTarvo->UIState();
    const bool lit = EnabledOf(ui->FRealPanelLedState);
    const bool red = EnabledOf(ui->FRealPanelLedStateColor);
    // Colour nonzero selects red and zero selects blue; while the state is off both are hidden.
    Shape("ShpLedStateRed")->setVisible(red && lit);
    Shape("ShpLedStateBlue")->setVisible(!red && lit);
}

void TCtlDriverPanel::Ulvo5RealPanelLedStateChanged(const TVariableChange&) {
    TUIStateTarvo* ui = FTarvo->UIState();
    const bool lit = EnabledOf(ui->FRealPanelLedState);
    const bool orange = EnabledOf(ui->FRealPanelLedStateColor);
    // The same rule as for the square drawing, with orange in place of red and white in place of
    // blue.
    Shape("Ulvo5ShpLedStateColorOrange")->setVisible(orange && lit);
    Shape("Ulvo5ShpLedStateColorWhite")->setVisible(!orange && lit);
}

void TCtlDriverPanel::RealPanelRgbLedSwitchActiveChanged(const TVariableChange& Change) {
    // OFF-LINE the configured backlight colour shows without a controller.
    const bool offLine = OrvexManager && OrvexManager->IsOffLineModeActive();
    // Otherwise the backlight is visible only while the controller reports it active.
    Shape("Ulvo7RgbShpLedSwitchColor")->setVisible(EnabledOf(Change.Variable) || offLine);
}

void TCtlDriverPanel::ActSelectDriverPanelTypeExecute() {
    int type = 0;
    {
        // The type is read while the variables' section lock is held.
        TVariable::TSectionLock lock;
        type = FTarvo->UIState()->FDriverPanelType->IntValue();
    }
    const auto show = [](QStackedWidget* Notebook, const QString& Page) {
        if (auto* page = Notebook->findChild<QWidget*>(Page, Qt::FindDirectChildrenOnly)) {
            Notebook->setCurrentWidget(page);
        }
    };
    // Ulvo4 shows the square drawing; Ulvo5 and Ulvo6 show the round page, and any other type
    // shows the RGB page. A page name that cannot be found leaves the current page shown.
    if (type == DPT_Ulvo4) {
        show(FNtBDriverPanel, PageSquare);
        return;
    }
    show(FNtBDriverPanel, PageRound);
    show(FUlvoNtBSwitchRound, type == DPT_Ulvo5 || type == DPT_Ulvo6 ? PageUlvo5 : PageUlvo7rgb);
}

QString TCtlDriverPanel::DrawingShown() const {
    const QString outer = FNtBDriverPanel->currentWidget()->objectName();
    // The square page's name, or else the name of the round page currently shown.
    return outer == PageSquare ? outer : FUlvoNtBSwitchRound->currentWidget()->objectName();
}

void TCtlDriverPanel::SetPanelSwitchColor(TColor Color) {
    // Only TAdvSmoothPanel targets are painted, with a gradient running from Color to white and
    // mirrored from white back to Color; any other widget or null is skipped.
    const auto paint = [Color](QWidget* Widget) {
        if (auto* panel = qobject_cast<TAdvSmoothPanel*>(Widget)) {
            TGDIPFill f = panel->Fill();
            f.Color = Color;
            f.ColorTo = clWhite;
            f.ColorMirror = clWhite;
            f.ColorMirrorTo = Color;
            panel->SetFill(f);
        }
    };
    paint(FUlvoPnlSwitchRoundUlvo5);
    paint(FUlvoPnlSwitchRoundUlvo7Rgb);
    // The switch panel's grandparent is painted too, which is where the gradient shows once a host
    // has moved the panel.
    QWidget* holder = FPnlBSwitch->parentWidget();
    paint(holder ? holder->parentWidget() : nullptr);
    QPalette palette = FPnlBSwitch->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    FPnlBSwitch->setPalette(palette);
}

TAdvPanelStyler* TCtlDriverPanel::PanelSwitchStyler() const {
    // The styler is read from the Ulvo5 page; setting it applies it to both round pages.
    return static_cast<TAdvPanel*>(FUlvoPnlSwitchRoundUlvo5)->Styler();
}

void TCtlDriverPanel::SetPanelSwitchStyler(TAdvPanelStyler* Value) {
    static_cast<TAdvPanel*>(FUlvoPnlSwitchRoundUlvo5)->SetStyler(Value);
    static_cast<TAdvPanel*>(FUlvoPnlSwitchRoundUlvo7Rgb)->SetStyler(Value);
    // With a styler, the switch panel's background takes the styler's colour; a null styler leaves
    // the background as it is.
    if (Value) {
        QPalette palette = FPnlBSwitch->palette();
        palette.setColor(QPalette::Window, ColorToQColor(Value->Colors.Color));
        FPnlBSwitch->setPalette(palette);
    }
}

void TCtlDriverPanel::PanelSwitchMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers) {
    // Forwarded only when a controller exists.
    if (OrvexController) {
        OrvexController->PanelSwitchMouseDown(MouseShiftBits(Button, Modifiers));
    }
}

void TCtlDriverPanel::UpdateGUIToHardware() {
    if (Custom && OrvexController) {
        // The colour comes from the configured array, indexed by the controller's current view
        // mode.
        SetPanelSwitchColor(Custom->FDriverPanelColorArray[OrvexController->GetViewModeBasedOnAction()]);
    }
}

bool TCtlDriverPanel::eventFilter(QObject* Watched, QEvent* Event) {
    // A press on any filtered part is consumed and forwarded; releases and all other events go to
    // the base filter.
    if (Event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(Event);
        PanelSwitchMouseDown(press->button(), press->modifiers());
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
