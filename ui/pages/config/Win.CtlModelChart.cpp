#include "Win.CtlModelChart.h"

#include "AdvGlowButton.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvStyler.h"
#include "App.Preferences.h"
#include "ChartReplot.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.ModelTemplate.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// A slot whose Tb and Tg both hold this value is unused: FindLastPointForModelChart stops at it,
// DrawModelChart skips it, CopyModelCoordinates writes it into every slot past the last point, and
// the point getters return it for an index out of range.
constexpr double KDisabledTime = 65535;
// Half the size of the hit box around a point, in milliseconds on both axes (FindPointAt), and the
// least Tb distance a new point must keep from its nearest point (IsFarEnoughFromPoint).
constexpr double KMinPointDistance = 0.45;
// An inner point's Tb stays at least this far from each neighbour's Tb while dragged or moved with
// the arrow keys, so FPoints stays sorted without re-sorting.
constexpr double KNeighbourGap = 0.5;
// The upper bound ClampGasTime keeps every edited or interpolated Tg under; the lower bound is 0.
constexpr double KMaxGasTime = 60;
// The number of local model slots, and the most points the chart lets the user add.
constexpr int KMaxPoints = 15;
// The left axis tick step and the ratio of the two value axes: the right axis spans the left
// maximum divided by this, so with a left maximum of 30 it runs from -5 to 5 and each left tick of
// 3 lines up with one right unit.
constexpr double KLeftAxisIncrement = 3;
constexpr double KRightAxisMin = -5;
// Blink periods in milliseconds, compared with unsigned TickCount differences, which stay correct
// across a wrap of the tick counter.
constexpr std::uint32_t KMarkerBlinkMs = 400;
constexpr std::uint32_t KWarningBlinkMs = 500;
// The buffered layer above "main" that holds the series marked Live, so a tick that moves only
// them repaints this layer alone.
const char* const KLiveLayer = "live";

enum TSeriesKind { skLine, skPoints };
enum TSeriesAxis { saLeft, saRight };

// One series of the chart as designed: kind, axis, pen colour, pen width and style, pointer shape,
// pointer size (0: none), pointer brush (clNone: the pen colour), whether it stands on the live
// layer. Colours are TColor values.
struct TSeriesDef {
    // KSeries is indexed by TModelSeries in MarkReplot and elsewhere, so the entries must stay in
    // the enum's order, one per series.
    TModelSeries Series;
    const char* Name;
    TSeriesKind Kind;
    TSeriesAxis Axis;
    TColor Color;
    int Width;
    Qt::PenStyle Style;
    QCPScatterStyle::ScatterShape Shape;
    int Size;
    // A live series is put on the live layer, and MarkReplot then requests only a live-layer
    // repaint for it.
    bool Live;
};

// The series in drawing order. The DI lines' colours and pens are those given at creation.
const TSeriesDef KSeries[] = {
    {smMults, "MOD_MULTS", skLine, saRight, 12615680, 2, Qt::SolidLine, QCPScatterStyle::ssSquare, 4, false},
    {smTemplate, "MOD_TEMPLATE", skPoints, saLeft, 33023, 1, Qt::SolidLine, QCPScatterStyle::ssSquare, 5,
     false},
    {smOrig, "MOD_ORIG", skLine, saLeft, 4227072, 1, Qt::SolidLine, QCPScatterStyle::ssNone, 0, false},
    {smPoints, "MOD_POINTS", skLine, saLeft, clBlue, 5, Qt::SolidLine, QCPScatterStyle::ssCircle, 8, false},
    {smIdleLine, "MOD_IDLE_LINE", skLine, saLeft, clLime, 2, Qt::SolidLine, QCPScatterStyle::ssNone, 0,
     false},
    {smIdle, "MOD_IDLE", skPoints, saLeft, clLime, 1, Qt::SolidLine, QCPScatterStyle::ssCircle, 7, false},
    {smMapPetrol, "MOD_MAP_PETROL", skPoints, saLeft, 4210943, 1, Qt::SolidLine, QCPScatterStyle::ssCircle, 6,
     false},
    {smTrendPetrol, "MOD_TREND_PETROL", skLine, saRight, clRed, 4, Qt::SolidLine, QCPScatterStyle::ssNone, 0,
     false},
    {smTrendGas, "MOD_TREND_GAS", skLine, saRight, 4227072, 4, Qt::SolidLine, QCPScatterStyle::ssNone, 0,
     false},
    {smVLine, "MOD_VLINE", skLine, saLeft, clRed, 2, Qt::SolidLine, QCPScatterStyle::ssNone, 0, true},
    {smHLine, "MOD_HLINE", skLine, saLeft, clRed, 2, Qt::SolidLine, QCPScatterStyle::ssNone, 0, true},
    {smVDIInj1, "MOD_VDI_INJ1", skLine, saLeft, 16740792, 2, Qt::SolidLine, QCPScatterStyle::ssNone, 0, true},
    {smVDIInj2, "MOD_VDI_INJ2", skLine, saLeft, 6947029, 3, Qt::DashLine, QCPScatterStyle::ssNone, 0, true},
    {smVDIInj3, "MOD_VDI_INJ3", skLine, saLeft, 16740351, 4, Qt::DotLine, QCPScatterStyle::ssNone, 0, true},
    {smVDIInj4, "MOD_VDI_INJ4", skLine, saLeft, 12998086, 3, Qt::DashDotDotLine, QCPScatterStyle::ssNone, 0,
     true},
    {smVDIInj5, "MOD_VDI_INJ5", skLine, saLeft, 33023, 3, Qt::DashDotLine, QCPScatterStyle::ssNone, 0, true},
    {smVDIInj6, "MOD_VDI_INJ6", skLine, saLeft, 16711935, 3, Qt::DashDotLine, QCPScatterStyle::ssNone, 0,
     true},
    {smMarkings, "MOD_MARKINGS", skPoints, saLeft, 5921466, 1, Qt::SolidLine, QCPScatterStyle::ssTriangle, 9,
     false},
    {smActual, "MOD_ACTUAL", skPoints, saLeft, clRed, 2, Qt::SolidLine, QCPScatterStyle::ssDiamond, 14, true},
    {smChange, "MOD_CHANGE", skPoints, saLeft, clBlue, 2, Qt::SolidLine, QCPScatterStyle::ssCircle, 14, true},
};
// One entry per series; together with the indexing by enum value this keeps KSeries[Series]
// pointing at that series' own entry.
static_assert(std::size(KSeries) == smCount);

// The series that show their points' values beside them, with the format of the value.
struct TMarksDef {
    TModelSeries Series;
    // A FormatFloat pattern, applied to the Y value of each point.
    const char* Format;
};
// UpdateMarks looks the series up here; a series not listed gets no value texts at all.
constexpr TMarksDef KMarks[] = {
    {smMults, "#,##0.##"},
    {smPoints, "#,##0.##"},
    {smIdle, "#,##0.#"},
};

// Name is the object name the click wiring later finds the button by; Caption is the button's
// text.
struct TEditButtonDef {
    const char* Name;
    const char* Caption;
};
// The column beside the chart, top to bottom.
constexpr TEditButtonDef KEditButtons[] = {
    {"BtBEditManualPrev", "|<"}, {"BtBEditManualNext", ">|"},  {"BtBModelManualUp", "^"},
    {"BtBModelManualDown", "v"}, {"BtBModelManualLeft", "<"},  {"BtBModelManualRight", ">"},
    {"BtBEditManualAdd", "+"},   {"BtBEditManualRemove", "-"},
};

// Compares within 0.001 rather than exactly, since the stored value is a double read back from a
// variable.
bool IsDisabledTime(double Value) {
    return std::fabs(Value - KDisabledTime) < 0.001;
}

// Keeps a label's caption font at Round(height x Num / Den + 4) pixels as the label is resized.
class TFontFollowsHeight : public QObject {
public:
    // Parented to the label, so it is deleted with it; the font is set once at once, before any
    // resize arrives.
    TFontFollowsHeight(QLabel* Label, int Num, int Den) : QObject(Label), FNum(Num), FDen(Den) {
        Label->installEventFilter(this);
        Apply(Label);
    }
    // Returns false so the label still handles its own resize normally.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Resize) {
            Apply(static_cast<QLabel*>(Watched));
        }
        return false;
    }

private:
    // For example a 17-pixel label with 7/17 gets 17 x 7 / 17 + 4 = 11 pixels, a 28-pixel label
    // with 8/28 gets 12; setFont is called only when the size really changes.
    void Apply(QLabel* Label) const {
        QFont font = Label->font();
        const int pixels = int(Round(double(Label->height()) * FNum / FDen + 4));
        if (font.pixelSize() != pixels) {
            font.setPixelSize(pixels);
            Label->setFont(font);
        }
    }
    int FNum;
    int FDen;
};

// The axis captions and the auto-jump warning: 17 pixels high, as wide as their caption.
constexpr int KAxisLabelHeight = 17;

// The label starts one pixel wide; PlaceAxisLabels widens it to its text each time it runs.
QLabel* OverlayLabel(QWidget* Parent, const char* Name, const QString& Text) {
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setAutoFillBackground(true);
    label->resize(1, KAxisLabelHeight);
    new TFontFollowsHeight(label, 7, 17);
    return label;
}

// A boxed pale-yellow panel over the chart, hidden at first; bindings, edit mode or the
// manual-change flag show it.
QFrame* OverlayPanel(QWidget* Parent, const char* Name, const QSize& Size) {
    auto* panel = new QFrame(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    panel->setPalette(p);
    panel->resize(Size);
    panel->hide();
    return panel;
}

// Run under the variables section: the polling thread copies into the UI state meanwhile.
double Read(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable ? Variable->DoubleValue() : 0;
}

// True only for a present variable with a non-zero integer value.
bool ReadFlag(TVariable* Variable) {
    TVariable::TSectionLock lock;
    return Variable && Variable->IntValue() != 0;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// creation

TCtlModelChart::TCtlModelChart(QWidget* AOwner) : QWidget(AOwner, Qt::Window) {
    // The order matters: the series need FChart from CreateControls, and the bindings made last
    // touch the overlay panels and the chart, so both must exist before BindVariables.
    setObjectName(QStringLiteral("CtlModelChart"));
    // The manager, the Tarvo and DI modules and FUi may all be null; every later use checks the
    // one it needs, and without FUi nothing is bound or edited.
    FManager = ::OrvexManager;
    if (FManager) {
        FTarvo = dynamic_cast<TModuleTarvo*>(FManager->GetModuleByName(QStringLiteral("Tarvo")));
        FDI = dynamic_cast<TModuleDI*>(FManager->GetModuleByName(QStringLiteral("DI")));
    }
    FUi = FTarvo ? FTarvo->UIState() : nullptr;
    resize(800, 420);
    CreateControls();
    CreateSeries();
    // The template's normal colour, restored by UpdateBlinks after the gas map warning blinks it
    // with white.
    FModelSeriesMapColor = KSeries[smTemplate].Color;
    SetRightAxisVisible(true);
    // The original model series stays hidden and DrawModelChart keeps it empty.
    SetSeriesActive(smOrig, false);
    BindVariables();
    if (MessageQueue) {
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                                TMessageHandler(this, &TCtlModelChart::OnMarkingsAdd));
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_CLEAR"), false,
                                TMessageHandler(this, &TCtlModelChart::OnMarkingsClear));
    }
}

TCtlModelChart::~TCtlModelChart() {
    // From here on eventFilter and SetEditMode do nothing, so events raised while children are
    // torn down reach no half-destroyed member.
    FDestroying = true;
    if (Binder) {
        // The bindings under the content panel are dropped before the panel itself is deleted.
        Binder->UnbindControls(FPanel);
    }
    // The content panel lives in the host's layout: it goes with the chart, before the members the
    // event filter reads.
    delete FPanel.data();
    if (MessageQueue) {
        MessageQueue->UnSubscribe(QStringLiteral("MARKINGS_ADD"),
                                  TMessageHandler(this, &TCtlModelChart::OnMarkingsAdd));
        MessageQueue->UnSubscribe(QStringLiteral("MARKINGS_CLEAR"),
                                  TMessageHandler(this, &TCtlModelChart::OnMarkingsClear));
        // The show/hide messages are unsubscribed only when InitShowHideDependencies subscribed
        // them.
        if (FShowHideSubscribed) {
            MessageQueue->UnSubscribe(QStringLiteral("MODEL_PANEL_SHOW"),
                                      TMessageHandler(this, &TCtlModelChart::OnModelPanelShowHide));
            MessageQueue->UnSubscribe(QStringLiteral("MODEL_PANEL_HIDE"),
                                      TMessageHandler(this, &TCtlModelChart::OnModelPanelShowHide));
        }
    }
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TCtlModelChart::CreateControls() {
    // The content panel; the host moves it into its own layout, which is why the destructor
    // deletes it explicitly.
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PnlModel"));
    FPanel->setGeometry(rect());

    // A 12-pixel strip at the right edge; its presses are caught in eventFilter and toggle the
    // host's model controls column, the label showing ">" or "<".
    FPnlShowHide = new QWidget(FPanel);
    FPnlShowHide->setObjectName(QStringLiteral("PnlShowHide"));
    FPnlShowHide->resize(12, FPanel->height());
    FPnlShowHide->setCursor(Qt::PointingHandCursor);
    FPnlShowHide->installEventFilter(this);
    SetAlign(FPnlShowHide, alRight);
    FLblShowHide = new QLabel(QStringLiteral(">"), FPnlShowHide);
    FLblShowHide->setObjectName(QStringLiteral("LblShowHide"));
    FLblShowHide->setAlignment(Qt::AlignCenter);
    // The label lets presses through to the strip, whose event filter handles them.
    FLblShowHide->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetAlign(FLblShowHide, alClient);

    // Eight 28 x 26 buttons, 29 pixels apart from top 2 (tops 2, 31, ... 205), all disabled until
    // SetEditMode turns editing on.
    FPnlEditButtons = new QWidget(FPanel);
    FPnlEditButtons->setObjectName(QStringLiteral("PnlEditButtons"));
    FPnlEditButtons->resize(34, FPanel->height());
    SetAlign(FPnlEditButtons, alRight);
    int top = 2;
    for (const TEditButtonDef& def : KEditButtons) {
        auto* button = new TAdvGlowButton(FPnlEditButtons);
        button->setObjectName(QLatin1String(def.Name));
        button->SetCaption(QLatin1String(def.Caption));
        button->setGeometry(3, top, 28, 26);
        button->setEnabled(false);
        top += 29;
        FEditButtons.push_back(button);
    }
    // The on-screen buttons run the key steps: arrows with the keyboard's shift state, the point
    // choices with Ctrl only, add and remove with none.
    const std::pair<const char*, std::pair<TVirtualKey, int>> steps[] = {
        {"BtBModelManualUp", {VK_UP, 0}},     {"BtBModelManualDown", {VK_DOWN, 0}},
        {"BtBModelManualLeft", {VK_LEFT, 0}}, {"BtBModelManualRight", {VK_RIGHT, 0}},
        {"BtBEditManualPrev", {VK_LEFT, 1}},  {"BtBEditManualNext", {VK_RIGHT, 1}},
        {"BtBEditManualAdd", {VK_INSERT, 2}}, {"BtBEditManualRemove", {VK_DELETE, 2}},
    };
    // Every name in steps is one of KEditButtons, so findChild finds a button for each. Kind 0
    // takes the real shift state, so Shift gives the large step; kind 1 passes Ctrl alone, which
    // the key handler reads as choosing the neighbouring point; kind 2 passes an empty state, so
    // the ssRight and ssLeft checks of Insert and Delete never skip it.
    for (const auto& [name, step] : steps) {
        auto* button = FPnlEditButtons->findChild<TAdvGlowButton*>(QLatin1String(name));
        const TVirtualKey key = step.first;
        const int kind = step.second;
        button->OnClick = [this, key, kind](TAdvGlowButton*) {
            TShiftState shift;
            if (kind == 0) {
                shift = TCommonUi::KeyboardShiftState();
            } else if (kind == 1) {
                shift.Include(ssCtrl);
            }
            // The handled result is not needed for a button click and is dropped.
            bool handled = false;
            ChartKeyboardEvent(key, handled, shift);
        };
    }

    // Horizontal scrolling only; the chart is not resized by the scroll area, so its size comes
    // from eventFilter or the host's OnScrollBoxResize.
    FScrBModel = new QScrollArea(FPanel);
    FScrBModel->setObjectName(QStringLiteral("ScrBModel"));
    FScrBModel->setFrameShape(QFrame::NoFrame);
    FScrBModel->setWidgetResizable(false);
    FScrBModel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetAlign(FScrBModel, alClient);
    FScrViewport = FScrBModel->viewport();
    FScrViewport->installEventFilter(this);

    FChart = new TCustomPlot;
    FChart->setObjectName(QStringLiteral("ChtModel"));
    // No built-in zoom, drag or selection; all mouse handling goes through the signals below.
    FChart->setInteractions(QCP::Interactions());
    FChart->setNoAntialiasingOnDrag(true);
    FScrBModel->setWidget(FChart);
    FChart->installEventFilter(this);
    // After each full replot the axis captions are re-placed; if ThinValueTicks then changes the
    // tick steps a further replot is queued, and that one finds the steps unchanged, so the chain
    // stops after one extra replot.
    connect(FChart, &QCustomPlot::afterReplot, this, [this] {
        ++FFullReplots;
        PlaceAxisLabels();
        if (ThinValueTicks()) {
            QueueReplot(FChart);
        }
    });
    connect(FChart, &QCustomPlot::mousePress, this, [this](QMouseEvent* Event) {
        ChtModelMouseDown(Event->button(), Event->modifiers(), Event->pos());
    });
    connect(FChart, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* Event) { ChtModelMouseMove(Event->buttons(), Event->pos()); });
    connect(FChart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* Event) {
        ChtModelMouseUp(Event->button(), Event->modifiers(), Event->pos());
    });

    FLblLeftAxis = OverlayLabel(FChart, "LblLeftAxis", ::Translate("G [msec]"));
    FLblLeftAxis->setToolTip(::Translate("Gas injection time"));
    FLblBottomAxis = OverlayLabel(FChart, "LblBottomAxis", ::Translate("P [msec]"));
    FLblBottomAxis->setToolTip(::Translate("Petrol injection time"));
    FLblAutoJumpWarning = OverlayLabel(FChart, "LblAutoJumpWarning", ::Translate("Auto jump is active"));
    // The warning has no background of its own and maroon text; UpdateLivePoint shows it while
    // auto jump is on and allowed.
    FLblAutoJumpWarning->setAutoFillBackground(false);
    {
        QPalette p = FLblAutoJumpWarning->palette();
        p.setColor(QPalette::WindowText, ColorToQColor(clMaroon));
        FLblAutoJumpWarning->setPalette(p);
    }
    FLblAutoJumpWarning->hide();

    // The binding on the panel-visible variable shows it, centred over the chart.
    FAdvPanelAutoverify = OverlayPanel(FChart, "AdvPanelAutoverify", QSize(360, 130));
    auto* autoverifyCaption =
        new QLabel(::Translate("Auto-Setup verification in progress"), FAdvPanelAutoverify);
    autoverifyCaption->setObjectName(QStringLiteral("LblAutoverifyCaption"));
    autoverifyCaption->setGeometry(8, 4, 344, 20);
    FAdvLblAutoverify = new QLabel(FAdvPanelAutoverify);
    FAdvLblAutoverify->setObjectName(QStringLiteral("AdvLblAutoverify"));
    FAdvLblAutoverify->setWordWrap(true);
    FAdvLblAutoverify->setGeometry(8, 26, 304, 60);
    // Turns (150 ms a step) while the panel is shown.
    auto* autoverifyProgress = new TAdvCircularProgress(FAdvPanelAutoverify);
    autoverifyProgress->setObjectName(QStringLiteral("AdvCirAutoverify"));
    autoverifyProgress->SetInterval(150);
    autoverifyProgress->setGeometry(318, 34, 34, 34);
    auto* cancelAutoverify = new TAdvGlowButton(FAdvPanelAutoverify);
    cancelAutoverify->setObjectName(QStringLiteral("BtnCancelAutoverify"));
    cancelAutoverify->setGeometry(8, 92, 344, 30);
    // Without the controller the cancel button has no action.
    if (::OrvexControllerVcl) {
        cancelAutoverify->SetAction(::OrvexControllerVcl->Action("ActAbortAutoVerify"));
    }

    // Shown by UpdatePanelManualEditVisibility in the top-left corner of the plot area while
    // editing without auto-save.
    FAdvPanelModelManualEdit = OverlayPanel(FChart, "AdvPanelModelManualEdit", QSize(190, 70));
    auto* enter = new QLabel(QStringLiteral("Enter ="), FAdvPanelModelManualEdit);
    enter->setObjectName(QStringLiteral("LblModelManualEnter"));
    enter->setGeometry(6, 6, 60, 28);
    auto* esc = new QLabel(QStringLiteral("Esc ="), FAdvPanelModelManualEdit);
    esc->setObjectName(QStringLiteral("LblModelManualEsc"));
    esc->setGeometry(6, 36, 60, 28);
    new TFontFollowsHeight(enter, 8, 28);
    new TFontFollowsHeight(esc, 8, 28);
    FBtBModelManualWrite = new TAdvGlowButton(FAdvPanelModelManualEdit);
    FBtBModelManualWrite->setObjectName(QStringLiteral("BtBModelManualWrite"));
    FBtBModelManualWrite->setGeometry(70, 6, 114, 28);
    FBtBModelManualRead = new TAdvGlowButton(FAdvPanelModelManualEdit);
    FBtBModelManualRead->setObjectName(QStringLiteral("BtBModelManualRead"));
    FBtBModelManualRead->setGeometry(70, 36, 114, 28);
    if (::OrvexControllerVcl) {
        FBtBModelManualWrite->SetAction(::OrvexControllerVcl->Action("ActModelWrite"));
        FBtBModelManualRead->SetAction(::OrvexControllerVcl->Action("ActModelRead"));
    }

    // Shown while a manual change is pending and auto-save is off; its caption blinks in
    // UpdateBlinks and the user can drag it aside.
    FAdvPanelGasMapInvalid = OverlayPanel(FChart, "AdvPanelGasMapInvalid", QSize(260, 64));
    FLblGasMapInvalidCaption = new QLabel(::Translate("Warning!"), FAdvPanelGasMapInvalid);
    FLblGasMapInvalidCaption->setObjectName(QStringLiteral("LblGasMapInvalidCaption"));
    FLblGasMapInvalidCaption->setGeometry(6, 2, 248, 18);
    FLblGasMapInvalidCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLblGasMapInvalidText = new QLabel(
        ::Translate("Changing model invalidates GAS map, it will be cleared after writing settings."),
        FAdvPanelGasMapInvalid);
    FLblGasMapInvalidText->setObjectName(QStringLiteral("LblGasMapInvalidText"));
    FLblGasMapInvalidText->setWordWrap(true);
    FLblGasMapInvalidText->setGeometry(6, 20, 248, 40);
    // Both labels let the mouse through, so all presses and moves reach the panel and its event
    // filter, WarningPanelMouse.
    FLblGasMapInvalidText->setAttribute(Qt::WA_TransparentForMouseEvents);
    new TFontFollowsHeight(FLblGasMapInvalidText, 21, 129);
    FAdvPanelGasMapInvalid->installEventFilter(this);

    // The overlays pass drags on to the chart underneath.
    for (QWidget* overlay : {static_cast<QWidget*>(FLblLeftAxis), static_cast<QWidget*>(FLblBottomAxis),
                             static_cast<QWidget*>(FLblAutoJumpWarning)}) {
        TBindingUtils::TransparentForDragging(overlay);
    }
    // The first size; later viewport resizes are handled in eventFilter.
    FChart->resize(FScrBModel->viewport()->size());
}

void TCtlModelChart::CreateSeries() {
    // No legend and no top axis; only the bottom axis and both value axes are shown.
    FChart->legend->setVisible(false);
    FChart->xAxis2->setVisible(false);
    // ssNone keeps each axis at exactly the step set here; only ThinValueTicks changes it later.
    const auto fixedTicker = [](double Step) {
        QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
        ticker->setTickStep(Step);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        return ticker;
    };
    FChart->xAxis->setRange(0, FLocalModelChartMaxX);
    FChart->xAxis->setTicker(fixedTicker(1));
    FChart->yAxis->setRange(0, FLeftAxisMax);
    FChart->yAxis->setTicker(fixedTicker(KLeftAxisIncrement));
    // Kept in step with the left axis, as DrawModelChart does whenever the left maximum changes.
    FChart->yAxis2->setRange(KRightAxisMin, KRightAxisMin + FLeftAxisMax / KLeftAxisIncrement);
    FChart->yAxis2->setTicker(fixedTicker(1));
    FChart->yAxis2->setTickLabelColor(ColorToQColor(8410624));
    // Buffered, so QCPLayer::replot can repaint it alone in Replot without redrawing the main
    // layer.
    FChart->addLayer(QLatin1String(KLiveLayer), FChart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    FChart->layer(QLatin1String(KLiveLayer))->setMode(QCPLayer::lmBuffered);
    for (const TSeriesDef& def : KSeries) {
        // QCPCurve rather than a graph: points keep the order of their index key, so a vertical
        // line with two points at the same X draws correctly.
        auto* curve = new QCPCurve(FChart->xAxis, def.Axis == saRight ? FChart->yAxis2 : FChart->yAxis);
        curve->setName(QLatin1String(def.Name));
        curve->setSelectable(QCP::stNone);
        const QColor color = ColorToQColor(def.Color);
        curve->setPen(QPen(color, def.Width, def.Style));
        curve->setLineStyle(def.Kind == skLine ? QCPCurve::lsLine : QCPCurve::lsNone);
        // A size of 0 leaves the series without point symbols.
        if (def.Size > 0) {
            curve->setScatterStyle(QCPScatterStyle(def.Shape, QPen(color, 1), QBrush(color), def.Size));
        }
        if (def.Live) {
            curve->setLayer(QLatin1String(KLiveLayer));
        }
        FSeries[def.Series].Curve = curve;
        // Brush starts as the design colour; SetSeriesBrush and SetSeriesColor compare against it
        // to skip needless changes.
        FSeries[def.Series].Brush = def.Color;
    }
    // The markings are drawn 20 % transparent.
    {
        QColor marking = ColorToQColor(KSeries[smMarkings].Color);
        marking.setAlphaF(0.8);
        FSeries[smMarkings].Curve->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssTriangle, QPen(marking, 1), QBrush(marking), 9));
    }
    // The cursor lines and the DI lines have two points, the live point and the marker one each.
    for (TModelSeries s :
         {smVLine, smHLine, smVDIInj1, smVDIInj2, smVDIInj3, smVDIInj4, smVDIInj5, smVDIInj6}) {
        // Two placeholder points each, so every later SetSeries in UpdateLivePoint only replaces
        // data of the same shape.
        SetSeries(s, {{0, 0}, {0, 0}});
    }
    // The selection marker starts hidden with a white fill; UpdateChangeMarker shows it in edit
    // mode.
    SetSeries(smActual, {{0, 0}});
    SetSeries(smChange, {{0, 0}});
    SetSeriesActive(smChange, false);
    SetSeriesBrush(smChange, clWhite);
}

void TCtlModelChart::BindVariables() {
    // Without a binder or UI state nothing is bound, and the chart reacts only to direct calls.
    if (!Binder || !FUi) {
        return;
    }
    // Both the option and the idle-point readiness re-check the verification state.
    const auto verify = [this](const TVariableChange&) { UpdateOptionAutoVerify(); };
    Binder->BindReadOnly(FUi->FOptionAutoVerifyEnabled, this, verify);
    Binder->BindReadOnly(FUi->FIdlePointIsReady, this, verify);
    // The panel is centred over the chart, its corner kept at 0 or more when the chart is smaller
    // than it, and raised above the captions.
    Binder->BindReadOnly(FUi->FLocalModelPanelAutoVerifyVisible, FAdvPanelAutoverify,
                         [this](const TVariableChange& Change) {
                             FAdvPanelAutoverify->setVisible(ReadFlag(Change.Variable));
                             if (FAdvPanelAutoverify->isVisible()) {
                                 FAdvPanelAutoverify->move(
                                     std::max(0, (FChart->width() - FAdvPanelAutoverify->width()) / 2),
                                     std::max(0, (FChart->height() - FAdvPanelAutoverify->height()) / 2));
                                 FAdvPanelAutoverify->raise();
                             }
                         });
    Binder->BindReadOnly(FUi->FLocalModelManualChange, FAdvPanelGasMapInvalid,
                         [this](const TVariableChange& Change) { ModelManualChangeChanged(Change); });
    Binder->BindReadOnly(FUi->FRealSystemState, FChart,
                         [this](const TVariableChange& Change) { SystemStateChanged(Change); });
    if (BindingUtils) {
        for (QLabel* label : {FLblLeftAxis, FLblBottomAxis}) {
            BindingUtils->BindSignalization(
                label, BindingUtils->Handler(&TBindingUtils::SignalizationFlagChanged_Universal), true);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// series

bool TCtlModelChart::SetSeries(TModelSeries Series, std::vector<std::pair<double, double>> Data) {
    // Returns false and touches nothing when the data equal the present data, so ticks that redraw
    // the same values cause no replot.
    TSeriesState& s = FSeries[Series];
    if (s.Data == Data) {
        return false;
    }
    s.Data = std::move(Data);
    QVector<double> t, x, y;
    t.reserve(int(s.Data.size()));
    x.reserve(int(s.Data.size()));
    y.reserve(int(s.Data.size()));
    for (std::size_t i = 0; i < s.Data.size(); ++i) {
        t << double(i);
        x << s.Data[i].first;
        y << s.Data[i].second;
    }
    // The index key runs 0, 1, 2, ..., so the data is passed as already sorted and the curve keeps
    // the given point order.
    s.Curve->setData(t, x, y, true);
    UpdateMarks(Series);
    MarkReplot(Series);
    return true;
}

// Appends without comparing and refreshes only the new point's value text.
void TCtlModelChart::AddSeriesPoint(TModelSeries Series, double X, double Y) {
    TSeriesState& s = FSeries[Series];
    s.Data.emplace_back(X, Y);
    s.Curve->addData(double(s.Data.size() - 1), X, Y);
    UpdateMarks(Series, s.Data.size() - 1);
    MarkReplot(Series);
}

// Called with only the series from SetSeries and with the new point's index from AddSeriesPoint,
// so only marks from From on are touched.
void TCtlModelChart::UpdateMarks(TModelSeries Series, std::size_t From) {
    const auto def = std::find_if(std::begin(KMarks), std::end(KMarks),
                                  [Series](const TMarksDef& M) { return M.Series == Series; });
    if (def == std::end(KMarks)) {
        return;
    }
    TSeriesState& s = FSeries[Series];
    const TFormatSettings settings = ProcessFormatSettings();
    // The marks' items are kept and reused; the spare ones are hidden.
    while (s.Marks.size() < s.Data.size()) {
        auto* mark = new QCPItemText(FChart);
        mark->setClipToAxisRect(true);
        mark->position->setAxes(FChart->xAxis, s.Curve->valueAxis());
        mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        mark->setPadding(QMargins(2, 0, 2, 4));
        mark->setColor(s.Curve->pen().color());
        mark->setSelectable(false);
        s.Marks.push_back(mark);
    }
    for (std::size_t i = From; i < s.Marks.size(); ++i) {
        QCPItemText* mark = s.Marks[i];
        const bool used = i < s.Data.size();
        // A text shows only for a point that exists and while its series is active.
        mark->setVisible(used && s.Active);
        if (used) {
            mark->position->setCoords(s.Data[i].first, s.Data[i].second);
            // The text is the point's Y value, so the multipliers show Tg / Tb and the model
            // points their Tg.
            mark->setText(FormatFloat(QLatin1String(def->Format), s.Data[i].second, settings));
        }
    }
}

// The value texts follow the curve's visibility; a series already in the wanted state causes no
// replot.
void TCtlModelChart::SetSeriesActive(TModelSeries Series, bool Active) {
    TSeriesState& s = FSeries[Series];
    if (s.Active == Active) {
        return;
    }
    s.Active = Active;
    s.Curve->setVisible(Active);
    for (std::size_t i = 0; i < s.Marks.size(); ++i) {
        s.Marks[i]->setVisible(Active && i < s.Data.size());
    }
    MarkReplot(Series);
}

// Changes only the symbols' fill, keeping the pen; the selection marker blinks through this.
void TCtlModelChart::SetSeriesBrush(TModelSeries Series, TColor Color) {
    TSeriesState& s = FSeries[Series];
    if (s.Brush == Color) {
        return;
    }
    s.Brush = Color;
    QCPScatterStyle style = s.Curve->scatterStyle();
    style.setBrush(QBrush(ColorToQColor(Color)));
    s.Curve->setScatterStyle(style);
    MarkReplot(Series);
}

// Pen, symbol outline and fill all take the colour; nothing changes when pen colour and Brush both
// match already.
void TCtlModelChart::SetSeriesColor(TModelSeries Series, TColor Color) {
    TSeriesState& s = FSeries[Series];
    QPen pen = s.Curve->pen();
    const QColor color = ColorToQColor(Color);
    if (pen.color() == color && s.Brush == Color) {
        return;
    }
    pen.setColor(color);
    s.Curve->setPen(pen);
    QCPScatterStyle style = s.Curve->scatterStyle();
    style.setPen(QPen(color, 1));
    style.setBrush(QBrush(color));
    s.Curve->setScatterStyle(style);
    s.Brush = Color;
    MarkReplot(Series);
}

// Reads the Live flag from KSeries by enum value, which is why KSeries must keep the enum's order.
void TCtlModelChart::MarkReplot(TModelSeries Series) {
    if (KSeries[Series].Live) {
        FLiveReplotRequired = true;
    } else {
        FReplotRequired = true;
    }
}

bool TCtlModelChart::SeriesActive(TModelSeries Series) const {
    return FSeries[Series].Active;
}

std::vector<std::pair<double, double>> TCtlModelChart::SeriesData(TModelSeries Series) const {
    return FSeries[Series].Data;
}

TColor TCtlModelChart::SeriesBrush(TModelSeries Series) const {
    return FSeries[Series].Brush;
}

QWidget* TCtlModelChart::Control(const char* Name) const {
    return FPanel ? FPanel->findChild<QWidget*>(QLatin1String(Name)) : nullptr;
}

// A full replot paints the live layer too, so it clears both flags; otherwise only the live
// layer's buffer is repainted and counted.
void TCtlModelChart::Replot() {
    if (FReplotRequired) {
        FReplotRequired = false;
        FLiveReplotRequired = false;
        FChart->replot();
    } else if (FLiveReplotRequired) {
        FLiveReplotRequired = false;
        ++FLiveReplots;
        FChart->layer(QLatin1String(KLiveLayer))->replot();
    }
}

bool TCtlModelChart::RightAxisVisible() const {
    return FChart->yAxis2->visible();
}

// The captions are re-placed even when the visibility is unchanged.
void TCtlModelChart::SetRightAxisVisible(bool Value) {
    if (FChart->yAxis2->visible() != Value) {
        FChart->yAxis2->setVisible(Value);
        FReplotRequired = true;
    }
    PlaceAxisLabels();
}

// Follows the preference action, not the state of the series.
bool TCtlModelChart::MultiplierSerieVisible() const {
    return PreferenceChecked("ActPreferenceModelMultiplier");
}

// The multipliers and both trends are shown or hidden together; the trends are recalculated when
// shown.
void TCtlModelChart::SetMultiplierSerieVisible(bool Value) {
    SetSeriesActive(smMults, Value);
    SetSeriesActive(smTrendPetrol, Value);
    SetSeriesActive(smTrendGas, Value);
    if (Value) {
        RefreshTrends();
    }
}

// Each trend point is drawn at (Tb, Tg) on the right axis; without the template nothing changes.
void TCtlModelChart::RefreshTrends() {
    if (FTarvo && FTarvo->FModelTemplate) {
        FTarvo->FModelTemplate->CalculateTrends(true);
        std::vector<std::pair<double, double>> petrol, gas;
        for (const TDoubleModelPoint& p : FTarvo->FModelTemplate->FModTrendPetrol) {
            petrol.emplace_back(p.Tb, p.Tg);
        }
        for (const TDoubleModelPoint& p : FTarvo->FModelTemplate->FModTrendGas) {
            gas.emplace_back(p.Tb, p.Tg);
        }
        SetSeries(smTrendPetrol, std::move(petrol));
        SetSeries(smTrendGas, std::move(gas));
    }
}

// ------------------------------------------------------------------------------------------------
// state and rules

bool TCtlModelChart::PreferenceChecked(const char* Action) const {
    const TAction* action = ::OrvexControllerVcl ? ::OrvexControllerVcl->Action(Action) : nullptr;
    return action && action->isChecked();
}

bool TCtlModelChart::ApplicationMode() const {
    return FManager && FManager->IsApplicationModeActive();
}

// Off-line, or without a manager, the settings file is always writable; on-line the copy happens
// only after a manual change with auto-save on.
bool TCtlModelChart::ModelWriteableToSettingsFileOrAutoSaved() const {
    if (!FManager || FManager->IsOffLineModeActive()) {
        return true;
    }
    return FUi && ReadFlag(FUi->FLocalModelManualChange) && PreferenceChecked("ActPreferenceModelAutoSave");
}

// Turning prevention on clears the selection and the point marked for deletion, which hides the
// selection marker.
void TCtlModelChart::SetPreventModelChanges(bool Value) {
    FPreventModelChanges = Value;
    if (Value) {
        FChtModelSeries0Idx = -1;
        FChtModelSeries0IdxForDelete = -1;
        UpdateChangeMarker();
    }
}

// The manual-change flag drives the gas map warning through its binding; the gas map itself is
// also marked invalid.
void TCtlModelChart::MarkModelChanged() {
    if (FUi) {
        TVariable::TSectionLock lock;
        FUi->FLocalModelManualChange->SetIntValue(1);
    }
    if (::OrvexLogic) {
        ::OrvexLogic->InvalidateGasMap();
    }
}

// Returns the index before the first slot whose Tb and Tg are both disabled: slots 0 to 5 used and
// 6 disabled give 5, slot 0 disabled gives -1, none disabled gives 14. Slots after the first
// disabled one are not looked at.
int TCtlModelChart::FindLastPointForModelChart() const {
    if (!FUi) {
        return -1;
    }
    TVariable::TSectionLock lock;
    for (int i = 0; i < KMaxPoints; ++i) {
        TModelPoint* p = FUi->FLocalModelPoints[std::size_t(i)];
        if (IsDisabledTime(p->FTb->DoubleValue()) && IsDisabledTime(p->FTg->DoubleValue())) {
            return i - 1;
        }
    }
    return KMaxPoints - 1;
}

// i is a chart index into FPoints; the value is read from the slot that point came from.
double TCtlModelChart::GetModelPointTbValue(int i) const {
    if (i < 0 || i >= int(FPoints.size()) || !FUi) {
        return KDisabledTime;
    }
    return Read(FUi->FLocalModelPoints[std::size_t(FPoints[std::size_t(i)].Local)]->FTb);
}

double TCtlModelChart::GetModelPointTgValue(int i) const {
    if (i < 0 || i >= int(FPoints.size()) || !FUi) {
        return KDisabledTime;
    }
    return Read(FUi->FLocalModelPoints[std::size_t(FPoints[std::size_t(i)].Local)]->FTg);
}

// Sets the chart copy and the slot variable at once; the settings copy happens only with Save and
// a writable model. The point keeps its chart index, since callers keep Tb between its neighbours,
// and SelectPoint moves the marker after it.
void TCtlModelChart::SetModelPointTbValue(int i, bool Save, double Value) {
    if (i < 0 || i >= int(FPoints.size()) || !FUi) {
        return;
    }
    const int local = FPoints[std::size_t(i)].Local;
    FPoints[std::size_t(i)].Tb = Value;
    {
        TVariable::TSectionLock lock;
        FUi->FLocalModelPoints[std::size_t(local)]->FTb->SetDoubleValue(Value);
        if (Save && ModelWriteableToSettingsFileOrAutoSaved()) {
            FUi->CopyModelPointFromLocalVariables(local);
        }
    }
    SelectPoint(i);
}

void TCtlModelChart::SetModelPointTgValue(int i, bool Save, double Value) {
    if (i < 0 || i >= int(FPoints.size()) || !FUi) {
        return;
    }
    const int local = FPoints[std::size_t(i)].Local;
    FPoints[std::size_t(i)].Tg = Value;
    {
        TVariable::TSectionLock lock;
        FUi->FLocalModelPoints[std::size_t(local)]->FTg->SetDoubleValue(Value);
        if (Save && ModelWriteableToSettingsFileOrAutoSaved()) {
            FUi->CopyModelPointFromLocalVariables(local);
        }
    }
    SelectPoint(i);
}

// ------------------------------------------------------------------------------------------------
// geometry

int TCtlModelChart::FindPointAt(double x, double y) const {
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        if (std::fabs(FPoints[i].Tb - x) < KMinPointDistance &&
            std::fabs(FPoints[i].Tg - y) < KMinPointDistance) {
            return int(i);
        }
    }
    return -1;
}

// Each point owns the Tb range between the midpoints to its neighbours. With Tb 1, 3 and 6: x 5
// lies in [4.5, 6) and gives 2, x 3.5 lies in [2, 4.5) and gives 1, x 1.5 or anything below 2
// gives 0, and 6 or more gives 2.
int TCtlModelChart::FindNearestPoint(double x) const {
    const int n = int(FPoints.size());
    if (n == 0) {
        return -1;
    }
    // At or past the last point the last point is the nearest one.
    if (x >= FPoints[std::size_t(n - 1)].Tb) {
        return n - 1;
    }
    const auto tb = [this](int i) { return FPoints[std::size_t(i)].Tb; };
    for (int i = n - 1; i >= 1; --i) {
        const double lower = (tb(i - 1) + tb(i)) / 2;
        const double upper = i == n - 1 ? tb(i) : (tb(i) + tb(i + 1)) / 2;
        if (x >= lower && x < upper) {
            return i;
        }
    }
    return 0;
}

bool TCtlModelChart::IsFarEnoughFromPoint(double a, double b) {
    return std::fabs(a - b) >= KMinPointDistance;
}

// Interpolates Tg linearly between the point at or left of x and the next one, goes on along the
// last segment past the end, and gives 0 left of the first point or with no points. With (2, 4)
// and (4, 8): x 3 gives 4 + 4 x 1 / 2 = 6 and x 5 gives 10; the result is clamped to 0..60.
double TCtlModelChart::CalcYValueForXValue(double x) const {
    int i = FindNearestPoint(x);
    if (i < 0) {
        return 0;
    }
    if (x < FPoints[std::size_t(i)].Tb) {
        --i;
    }
    if (i < 0) {
        return 0;
    }
    // Past the last point the last segment goes on.
    if (i == int(FPoints.size()) - 1) {
        if (i == 0) {
            return FPoints[0].Tg;
        }
        --i;
    }
    const TChartPoint& a = FPoints[std::size_t(i)];
    const TChartPoint& b = FPoints[std::size_t(i + 1)];
    // Two points at the same Tb would divide by zero, so the left point's Tg is used.
    if (a.Tb == b.Tb) {
        return a.Tg;
    }
    return ClampGasTime(a.Tg + (b.Tg - a.Tg) * (x - a.Tb) / (b.Tb - a.Tb));
}

double TCtlModelChart::ClampGasTime(double y) {
    return std::clamp(y, 0.0, KMaxGasTime);
}

// Uses the left value axis, so the result is (Tb, Tg) in model units.
QPointF TCtlModelChart::ValueAt(const QPoint& Pixel) const {
    return {FChart->xAxis->pixelToCoord(Pixel.x()), FChart->yAxis->pixelToCoord(Pixel.y())};
}

QPoint TCtlModelChart::PixelOf(double Tb, double Tg) const {
    return {int(std::lround(FChart->xAxis->coordToPixel(Tb))),
            int(std::lround(FChart->yAxis->coordToPixel(Tg)))};
}

// ------------------------------------------------------------------------------------------------
// editing

void TCtlModelChart::SelectPoint(int i) {
    FChtModelSeries0Idx = i;
    SetEditMode(true);
    UpdateChangeMarker();
}

// Turning on without a selection picks the middle point when there are more than two (five points:
// (4 - 1) / 2 + 1 = 2); with no selection edit mode stays off. Turning off clears the selection.
// On a real change the marker restarts its blink white and the edit buttons are enabled or
// disabled.
void TCtlModelChart::SetEditMode(bool Value) {
    if (FDestroying) {
        return;
    }
    if (Value) {
        const int last = int(FPoints.size()) - 1;
        if (FChtModelSeries0Idx < 0 && last > 1) {
            FChtModelSeries0Idx = (last - 1) / 2 + 1;
        }
        if (FChtModelSeries0Idx < 0 || FEditMode) {
            UpdatePanelManualEditVisibility();
            return;
        }
    } else {
        FChtModelSeries0Idx = -1;
    }
    if (FEditMode == Value) {
        UpdatePanelManualEditVisibility();
        return;
    }
    FEditMode = Value;
    // Keeps the selection inside FPoints when points were removed meanwhile; -1 stays -1.
    FChtModelSeries0Idx = std::min(FChtModelSeries0Idx, int(FPoints.size()) - 1);
    if (Value) {
        FChtModelTickCount = TickCount();
        SetSeriesBrush(smChange, clWhite);
    }
    for (TAdvGlowButton* button : FEditButtons) {
        button->setEnabled(Value);
    }
    UpdateChangeMarker();
    UpdateEditButtons();
    UpdatePanelManualEditVisibility();
}

// The marker is shown only in edit mode on an existing point, drawn on top of it.
void TCtlModelChart::UpdateChangeMarker() {
    const int i = FChtModelSeries0Idx;
    const bool active = FEditMode && i >= 0 && i < int(FPoints.size());
    SetSeriesActive(smChange, active);
    if (active) {
        SetSeries(smChange, {{FPoints[std::size_t(i)].Tb + 0.00001, FPoints[std::size_t(i)].Tg}});
    }
}

// Runs after SetEditMode enabled all buttons: add needs fewer than 15 points, remove more than 2,
// both only while editing.
void TCtlModelChart::UpdateEditButtons() {
    const int n = int(FPoints.size());
    if (auto* add = Control("BtBEditManualAdd")) {
        add->setEnabled(n < KMaxPoints && FEditMode);
    }
    if (auto* remove = Control("BtBEditManualRemove")) {
        remove->setEnabled(n > 2 && FEditMode);
    }
}

// Hidden when auto-save is on, outside edit mode, or while the verification panel is up in
// application mode.
void TCtlModelChart::UpdatePanelManualEditVisibility() {
    const bool verification = FUi && ReadFlag(FUi->FLocalModelPanelAutoVerifyVisible);
    const bool visible = !PreferenceChecked("ActPreferenceModelAutoSave") && EditMode() &&
                         !(verification && ApplicationMode());
    FAdvPanelModelManualEdit->setVisible(visible);
    if (visible) {
        FAdvPanelModelManualEdit->move(FChart->axisRect()->left() + 8, FChart->axisRect()->top() + 8);
        FAdvPanelModelManualEdit->raise();
    }
}

// The host's binding on the chart recomputes its tilt and move texts from the new points.
void TCtlModelChart::RefreshAfterEdit() {
    SyncPointSeries();
    // The host's bindings on the chart pick the change up (tilt and move texts).
    if (Binder) {
        Binder->ForceUpdateControl(FChart);
    }
}

// The tilt is the slope from the first point to the fifth, or to the last when there are fewer:
// (1, 1.2) and (5, 6) give (6 - 1.2) / 4 = 1.2, shown as 20.0 by FormatModelTiltMoveParameters.
// With one point or equal Tb it is 0.
void TCtlModelChart::SyncPointSeries() {
    const int k = std::min(int(FPoints.size()) - 1, 4);
    FLocalCalculatedTilt =
        k >= 1 && FPoints[std::size_t(k)].Tb != FPoints[0].Tb
            ? (FPoints[std::size_t(k)].Tg - FPoints[0].Tg) / (FPoints[std::size_t(k)].Tb - FPoints[0].Tb)
            : 0;
    std::vector<std::pair<double, double>> points;
    for (const TChartPoint& p : FPoints) {
        points.emplace_back(p.Tb, p.Tg);
    }
    SetSeries(smPoints, std::move(points));
    UpdateChangeMarker();
}

// Copies only the selected point's slot to the settings, when the model is writable, then lets
// auto jump and warning-panel dragging resume.
void TCtlModelChart::EndOfChange() {
    const int i = FChtModelSeries0Idx;
    if (i >= 0 && i < KMaxPoints && i < int(FPoints.size()) && FUi &&
        ModelWriteableToSettingsFileOrAutoSaved()) {
        TVariable::TSectionLock lock;
        FUi->CopyModelPointFromLocalVariables(FPoints[std::size_t(i)].Local);
    }
    FPauseAutoJump = false;
    FWarningPanelMayMove = true;
}

// Rewrites all fifteen slots from FPoints in Tb order and renumbers each point's slot, so
// afterwards chart index and slot match; slots past the last point are disabled. The whole model
// is copied to the settings when writable.
void TCtlModelChart::CopyModelCoordinates() {
    if (!FUi) {
        return;
    }
    TVariable::TSectionLock lock;
    for (int k = 0; k < KMaxPoints; ++k) {
        TModelPoint* p = FUi->FLocalModelPoints[std::size_t(k)];
        if (k < int(FPoints.size())) {
            p->FTb->SetDoubleValue(FPoints[std::size_t(k)].Tb);
            p->FTg->SetDoubleValue(FPoints[std::size_t(k)].Tg);
            FPoints[std::size_t(k)].Local = k;
        } else {
            p->FTb->SetDoubleValue(KDisabledTime);
            p->FTg->SetDoubleValue(KDisabledTime);
        }
    }
    if (ModelWriteableToSettingsFileOrAutoSaved()) {
        FUi->CopyModelFromLocalVariables();
    }
}

// upper_bound places the new point after any point with the same Tb; its slot 0 is a placeholder
// that CopyModelCoordinates renumbers. The point found at the new coordinates is then selected.
void TCtlModelChart::AddPoint(double x, double y) {
    const auto at = std::upper_bound(FPoints.begin(), FPoints.end(), x,
                                     [](double X, const TChartPoint& P) { return X < P.Tb; });
    FPoints.insert(at, TChartPoint{x, y, 0});
    MarkModelChanged();
    CopyModelCoordinates();
    SelectPoint(FindPointAt(x, y));
}

// After deleting index i the point before it is selected; for i 0 or 1 it is index 1 when more
// than two remain, else 0. Deleting index 3 of six selects 2; deleting index 1 of five selects 1.
void TCtlModelChart::DeleteMarkedPoint() {
    const int i = FChtModelSeries0IdxForDelete;
    if (i < 0 || i >= int(FPoints.size())) {
        return;
    }
    FPoints.erase(FPoints.begin() + i);
    MarkModelChanged();
    CopyModelCoordinates();
    const int remaining = int(FPoints.size());
    int selected = i - 1;
    // The mark is cleared so a later release does not delete again.
    if (i < 2) {
        selected = remaining > 2 ? 1 : 0;
    }
    FChtModelSeries0IdxForDelete = -1;
    SelectPoint(selected);
}

// Right button adds a point: it beeps at 15 points, ignores clicks with fewer than two points or
// on a point, and needs 0.45 ms Tb distance from the nearest point; the new Tg is interpolated on
// the model line. Ctrl with left button deletes an inner point at once and beeps on an end point.
// A plain left press on a point selects it and arms a drag.
void TCtlModelChart::ChtModelMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers,
                                       const QPoint& Pixel) {
    if (FPreventModelChanges) {
        return;
    }
    const QPointF v = ValueAt(Pixel);
    const int n = int(FPoints.size());
    if (Button == Qt::RightButton) {
        if (n >= KMaxPoints) {
            if (Common) {
                Common->WarningBeep(QStringLiteral("ChtModelMouseDown /mbRight"), false);
            }
            return;
        }
        if (n < 2 || FindPointAt(v.x(), v.y()) >= 0) {
            return;
        }
        const int i = FindNearestPoint(v.x());
        if (IsFarEnoughFromPoint(FPoints[std::size_t(i)].Tb, v.x())) {
            AddPoint(v.x(), CalcYValueForXValue(v.x()));
            RefreshAfterEdit();
        } else if (Common) {
            Common->WarningBeep(QStringLiteral("ChtModelMouseDown /mbRight"), false);
        }
        return;
    }
    if (Button != Qt::LeftButton) {
        return;
    }
    const int hit = FindPointAt(v.x(), v.y());
    // A press off every point clears the selection; the release then selects the point nearest in
    // Tb.
    FChtModelSeries0Idx = hit;
    if (Modifiers & Qt::ControlModifier) {
        if (hit >= 1 && hit <= n - 2) {
            FChtModelSeries0IdxForDelete = hit;
            FChtModelSeries0Idx = -1;
            FDragPending = false;
            FDragging = false;
            // The deletion runs now, not at the release; the real release later finds the mark
            // already cleared.
            MouseUpStep(Qt::LeftButton, true, Pixel);
        } else if (Common) {
            Common->WarningBeep(QStringLiteral("ChtModelMouseDown /mbLeft"), false);
        }
        return;
    }
    if (hit >= 0) {
        FWarningPanelMayMove = false;
        FDragPending = true;
        FDragging = false;
        FDragStart = Pixel;
        SelectPoint(hit);
        // Auto jump must not pull the selection away while the user holds a point.
        FPauseAutoJump = true;
        RefreshAfterEdit();
    }
}

// A drag starts only after the mouse moves the platform's drag distance in Manhattan length, so a
// plain click never moves a point. Otherwise a hand cursor and the value hint show over a point,
// and FMouseCapture makes the reset on leaving happen once.
void TCtlModelChart::ChtModelMouseMove(Qt::MouseButtons Buttons, const QPoint& Pixel) {
    if (FDragPending && (Buttons & Qt::LeftButton)) {
        if (!FDragging && (Pixel - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            FDragging = true;
        }
        if (FDragging) {
            ChtModelDragOver(Pixel);
        }
        return;
    }
    if (FPreventModelChanges) {
        return;
    }
    const QPointF v = ValueAt(Pixel);
    const int hit = FindPointAt(v.x(), v.y());
    if (hit >= 0) {
        FMouseCapture = true;
        FChart->setCursor(Qt::PointingHandCursor);
        ShowPointHint(hit);
    } else if (FMouseCapture) {
        FMouseCapture = false;
        FChart->unsetCursor();
        HidePointHint();
    }
}

// The first and last points keep their Tb and move only up and down; an inner point's Tb is
// clamped 0.5 ms inside its neighbours, so with neighbours at 2 and 4 it stays in [2.5, 3.5]. Tg
// is clamped to 0..60, and only a real change raises the manual-change flag.
void TCtlModelChart::ChtModelDragOver(const QPoint& Pixel) {
    const int i = FChtModelSeries0Idx;
    if (FPreventModelChanges || i < 0 || i >= int(FPoints.size())) {
        return;
    }
    const QPointF v = ValueAt(Pixel);
    const int n = int(FPoints.size());
    if (i >= 1 && i <= n - 2) {
        const double tb = std::clamp(v.x(), FPoints[std::size_t(i - 1)].Tb + KNeighbourGap,
                                     FPoints[std::size_t(i + 1)].Tb - KNeighbourGap);
        if (tb != FPoints[std::size_t(i)].Tb) {
            MarkModelChanged();
            SetModelPointTbValue(i, false, tb);
        }
    }
    const double tg = ClampGasTime(v.y());
    if (tg != FPoints[std::size_t(i)].Tg) {
        MarkModelChanged();
        SetModelPointTgValue(i, false, tg);
    }
    RefreshAfterEdit();
}

void TCtlModelChart::ChtModelEndDrag() {
    EndOfChange();
}

// Ending a drag copies the moved point's slot to the settings through EndOfChange.
void TCtlModelChart::ChtModelMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers,
                                     const QPoint& Pixel) {
    if (FDragging) {
        ChtModelEndDrag();
    }
    FDragPending = false;
    FDragging = false;
    if (FPreventModelChanges) {
        return;
    }
    MouseUpStep(Button, Button == Qt::LeftButton && (Modifiers & Qt::ControlModifier), Pixel);
}

// With nothing selected, and not a Ctrl click, the point nearest in Tb is selected. A point marked
// for deletion is deleted on the left-button step. Auto jump and warning-panel dragging resume in
// every case.
void TCtlModelChart::MouseUpStep(Qt::MouseButton Button, bool CtrlLeft, const QPoint& Pixel) {
    if (FChtModelSeries0Idx < 0 && !CtrlLeft) {
        const int nearest = FindNearestPoint(ValueAt(Pixel).x());
        if (nearest >= 0) {
            SelectPoint(nearest);
        }
    }
    if (Button == Qt::LeftButton && FChtModelSeries0IdxForDelete >= 0) {
        DeleteMarkedPoint();
        RefreshAfterEdit();
    }
    FPauseAutoJump = false;
    FWarningPanelMayMove = true;
}

// The hint shows the point's Tb and Tg at the point's own position on the chart.
void TCtlModelChart::ShowPointHint(int i) {
    const TChartPoint& p = FPoints[std::size_t(i)];
    QToolTip::showText(FChart->mapToGlobal(PixelOf(p.Tb, p.Tg)),
                       Format(QStringLiteral("%f / %f"), {p.Tb, p.Tg}), FChart);
}

void TCtlModelChart::HidePointHint() {
    QToolTip::hideText();
}

// Acts only on a selected point with changes allowed; Handled is false otherwise and for keys it
// does not use. Every change that reaches the end refreshes the marker, copies the point to the
// settings and updates the series; Escape and the Page keys return earlier.
void TCtlModelChart::ChartKeyboardEvent(TVirtualKey Key, bool& Handled, TShiftState Shift) {
    Handled = false;
    const int i = FChtModelSeries0Idx;
    const int n = int(FPoints.size());
    if (FPreventModelChanges || i < 0 || i >= n) {
        return;
    }
    Handled = true;
    // Shift multiplies the step by five: 0.5 ms instead of 0.1 for Tb, 5 % instead of 1 % for Tg.
    const double step = Shift.Contains(ssShift) ? 5 : 1;
    const bool ctrlOnly = Shift == TShiftState{ssCtrl};
    const auto beep = [](const char* Tag) {
        if (Common) {
            Common->WarningBeep(QLatin1String(Tag), false);
        }
    };
    switch (Key) {
        // Escape leaves edit mode only with auto-save on; otherwise it is left to the host.
        case VK_ESCAPE:
            if (PreferenceChecked("ActPreferenceModelAutoSave")) {
                SetEditMode(false);
            } else {
                Handled = false;
            }
            return;
        case VK_PRIOR:
        case VK_NEXT: {
            // Page Up sends btNext and Page Down btPrev, to the move handler with Ctrl and to the
            // tilt handler without; an unassigned handler does nothing.
            const TUDBtnType button = Key == VK_PRIOR ? btNext : btPrev;
            const TUDClickEvent& event = Shift.Contains(ssCtrl) ? OnMoveModel : OnTiltModel;
            if (event) {
                event(this, button);
            }
            return;
        }
        case VK_LEFT:
        case VK_RIGHT:
            // Exactly Ctrl with Left or Right selects the neighbouring point and stops at either
            // end.
            if (ctrlOnly) {
                if (Key == VK_RIGHT && i < n - 1) {
                    SelectPoint(i + 1);
                } else if (Key == VK_LEFT && i > 0) {
                    SelectPoint(i - 1);
                }
                break;
            }
            if (i >= 1 && i <= n - 2) {
                const double old = FPoints[std::size_t(i)].Tb;
                double tb = old + (Key == VK_LEFT ? -0.1 : 0.1) * step;
                // Rounded to a tenth: 3.04 moved right gives 3.14, then Round(31.4) / 10 = 3.1;
                // the neighbour gap is applied afterwards.
                tb = double(Round(tb * 10)) / 10;
                if (Key == VK_LEFT) {
                    tb = std::max(tb, FPoints[std::size_t(i - 1)].Tb + KNeighbourGap);
                } else {
                    tb = std::min(tb, FPoints[std::size_t(i + 1)].Tb - KNeighbourGap);
                }
                if (tb != old) {
                    MarkModelChanged();
                    SetModelPointTbValue(i, false, tb);
                }
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            const double old = FPoints[std::size_t(i)].Tg;
            // Tg is scaled rather than stepped: 10 goes to 10.1 with Up and about 9.90 with Down;
            // a Tg of 0 cannot move.
            const double factor = 1 + 0.01 * step;
            const double tg = ClampGasTime(Key == VK_UP ? old * factor : old / factor);
            if (tg != old) {
                MarkModelChanged();
                SetModelPointTgValue(i, false, tg);
            }
            break;
        }
        case VK_INSERT: {
            // With ssRight in the shift state the key does nothing, yet stays handled.
            if (Shift.Contains(ssRight)) {
                return;
            }
            // The new point is the midpoint to the next point, so the two must be at least 0.9 ms
            // apart in Tb; otherwise, at 15 points or on the last point, the key beeps.
            if (n < KMaxPoints && i < n - 1) {
                const TChartPoint& a = FPoints[std::size_t(i)];
                const TChartPoint& b = FPoints[std::size_t(i + 1)];
                const double x = (a.Tb + b.Tb) / 2;
                const double y = (a.Tg + b.Tg) / 2;
                if (IsFarEnoughFromPoint(a.Tb, x)) {
                    AddPoint(x, y);
                    break;
                }
            }
            beep("EdtChtModelKeyboardKeyDown /INSERT");
            break;
        }
        case VK_DELETE:
            if (Shift.Contains(ssLeft)) {
                return;
            }
            // Only inner points can be removed; the first and last points beep.
            if (i >= 1 && i <= n - 2) {
                FChtModelSeries0IdxForDelete = i;
                DeleteMarkedPoint();
            } else {
                beep("EdtChtModelKeyboardKeyDown /DELETE");
            }
            break;
        default:
            Handled = false;
            return;
    }
    if (FChtModelSeries0Idx >= 0) {
        UpdateChangeMarker();
        EndOfChange();
    }
    RefreshAfterEdit();
}

// ------------------------------------------------------------------------------------------------
// drawing

void TCtlModelChart::DrawModelChart(bool RefreshPoints) {
    // Reads every used slot up to the last one, skipping disabled slots, and sorts them by Tb;
    // stable_sort keeps slot order for equal Tb. The selection is pulled back if points vanished.
    // Without RefreshPoints FPoints is kept as is.
    if (RefreshPoints && FUi) {
        const int last = FindLastPointForModelChart();
        std::vector<TChartPoint> points;
        {
            TVariable::TSectionLock lock;
            for (int i = 0; i <= last; ++i) {
                TModelPoint* p = FUi->FLocalModelPoints[std::size_t(i)];
                const double tb = p->FTb->DoubleValue();
                const double tg = p->FTg->DoubleValue();
                if (IsDisabledTime(tb) && IsDisabledTime(tg)) {
                    continue;
                }
                points.push_back({tb, tg, i});
            }
        }
        std::stable_sort(points.begin(), points.end(),
                         [](const TChartPoint& A, const TChartPoint& B) { return A.Tb < B.Tb; });
        FPoints = std::move(points);
        if (FChtModelSeries0Idx >= int(FPoints.size())) {
            FChtModelSeries0Idx = int(FPoints.size()) - 1;
        }
    }
    double maxTg = 0;
    for (const TChartPoint& p : FPoints) {
        maxTg = std::max(maxTg, p.Tg);
    }
    // The idle model: a line from Tb 0 through both idle points to the first model point more than
    // 1 ms beyond the second.
    std::vector<std::pair<double, double>> idleLine, idle;
    if (FUi) {
        // With idle points (1, 2) and (2, 3) the slope is 1 and the line starts at (0, 1); with
        // model points at Tb 0.5, 2.5 and 3.5 it ends at the one at 3.5, the first beyond 3. The
        // search starts at the second point, and with no such point it ends at the first.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        {
            TVariable::TSectionLock lock;
            x1 = FUi->FIdlePoints[0]->FTb->DoubleValue();
            y1 = FUi->FIdlePoints[0]->FTg->DoubleValue();
            x2 = FUi->FIdlePoints[1]->FTb->DoubleValue();
            y2 = FUi->FIdlePoints[1]->FTg->DoubleValue();
        }
        const double slope = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0;
        std::size_t end = 0;
        for (std::size_t k = 1; k < FPoints.size(); ++k) {
            if (FPoints[k].Tb > x2 + 1) {
                end = k;
                break;
            }
        }
        idleLine = {{0, y1 - slope * x1}, {x1, y1}, {x2, y2}};
        if (!FPoints.empty()) {
            idleLine.emplace_back(FPoints[end].Tb, FPoints[end].Tg);
        }
        idle = {{x1, y1}, {x2, y2}};
    }
    SetSeries(smIdleLine, std::move(idleLine));
    SetSeries(smIdle, std::move(idle));
    SetSeries(smOrig, {});
    SyncPointSeries();

    // The template and the petrol map marks show only with auto-save off and changes allowed.
    const bool templateActive = !PreferenceChecked("ActPreferenceModelAutoSave") && !FPreventModelChanges;
    SetSeriesActive(smTemplate, templateActive);
    std::vector<std::pair<double, double>> mapPetrol, templ;
    if (templateActive && FTarvo && FTarvo->FModelTemplate) {
        TModelTemplate* t = FTarvo->FModelTemplate;
        t->CalculateTemplatePetrol();
        for (const TMapClassAverage& c : t->Petrol) {
            if (c.Count > 0) {
                // Each petrol map class with points gets a mark on the bottom axis at its Tb.
                mapPetrol.emplace_back(c.Tb, 0);
            }
        }
        TVariable::TSectionLock lock;
        for (TModelPoint* p : t->FModMap) {
            templ.emplace_back(p->FTb->DoubleValue(), p->FTg->DoubleValue());
        }
    }
    SetSeries(smMapPetrol, std::move(mapPetrol));
    SetSeries(smTemplate, std::move(templ));

    // The left axis reaches 30 while every Tg is at most 30, and otherwise the largest Tg plus
    // 2.5, rounded: 31.2 gives 34, and the right axis then runs from -5 to about 6.33.
    const double leftMax = maxTg <= 30 ? 30 : double(Round(maxTg + 2.5));
    if (leftMax != FLeftAxisMax) {
        FLeftAxisMax = leftMax;
        FChart->yAxis->setRange(0, leftMax);
        FChart->yAxis2->setRange(KRightAxisMin, KRightAxisMin + leftMax / KLeftAxisIncrement);
        FReplotRequired = true;
    }
    std::vector<std::pair<double, double>> mults;
    for (const TChartPoint& p : FPoints) {
        // Each multiplier is Tg / Tb: (2, 3) gives 1.5. A point at Tb 0 takes the first point's Tg
        // instead of dividing by zero.
        mults.emplace_back(p.Tb, std::fabs(p.Tb) <= 1e-12 ? FPoints[0].Tg : p.Tg / p.Tb);
    }
    SetSeries(smMults, std::move(mults));
    UpdateChangeMarker();
    UpdateEditButtons();
}

// Moves the live cursor lines, the live point and the DI dose lines, and lets auto jump select the
// point nearest the live petrol time.
void TCtlModelChart::UpdateLivePoint() {
    if (!FUi) {
        return;
    }
    const bool direct = FManager && FManager->GetDirectInjection();
    double petrol = 0, gas = 0;
    int injections = 0;
    std::array<double, 7> doses{};
    {
        TVariable::TSectionLock lock;
        petrol =
            direct && FDI ? FDI->UIState()->FDIRealAvgSubstTb->DoubleValue() : FUi->FRealAvgTb->DoubleValue();
        gas = FUi->FRealAvgTg->DoubleValue();
        if (direct && FDI) {
            injections = FDI->UIState()->FDILocalInjCntSelectedCyl->IntValue();
            for (std::size_t k = 1; k <= 6; ++k) {
                if (TDoubleVariable* dose = FDI->UIState()->FDIRealCalculatedDose[k]) {
                    doses[k] = dose->DoubleValue();
                }
            }
        }
    }
    const double x = petrol + 0.00001;
    SetSeries(smVLine, {{x, 0}, {x, FLeftAxisMax}});
    SetSeries(smHLine, {{0, gas}, {double(FLocalModelChartMaxX), gas}});
    SetSeries(smActual, {{petrol, gas}});
    for (int k = 1; k <= 6; ++k) {
        const auto series = TModelSeries(smVDIInj1 + k - 1);
        const bool active = direct && (k <= 2 ? injections > 1 : injections > k - 1);
        SetSeriesActive(series, active);
        if (active) {
            const double dose = doses[std::size_t(k)] + 0.00001;
            SetSeries(series, {{dose, 0}, {dose, FLeftAxisMax}});
        }
    }
    const bool autoJump = PreferenceChecked("ActPreferencePointAutoJump");
    // Auto jump needs its preference, application mode, permission for this view, changes allowed
    // and no point being held.
    if (autoJump && ApplicationMode() && FAllowAutoJumpForView && !FPreventModelChanges && !FPauseAutoJump) {
        const int nearest = FindNearestPoint(petrol);
        if (nearest >= 0 && nearest != FChtModelSeries0Idx) {
            SelectPoint(nearest);
        }
    }
    // The warning depends only on the preference and the view's permission, not on application
    // mode.
    FLblAutoJumpWarning->setVisible(autoJump && FAllowAutoJumpForView);
}

// The selection marker alternates white and blue every 400 ms only while a manual change is
// pending: white turns blue, and blue turns white again in edit mode. Without a change it stays
// white in edit mode and blue outside it.
void TCtlModelChart::UpdateBlinks() {
    const std::uint32_t now = TickCount();
    if (FSeries[smChange].Active && now - FChtModelTickCount > KMarkerBlinkMs) {
        FChtModelTickCount = now;
        const bool manual = FUi && ReadFlag(FUi->FLocalModelManualChange);
        if (FSeries[smChange].Brush == clWhite && manual) {
            SetSeriesBrush(smChange, clBlue);
        } else {
            SetSeriesBrush(smChange, FEditMode ? clWhite : clBlue);
        }
    }
    // In application mode the visible gas map warning blinks its caption and the template every
    // 500 ms; otherwise both are restored at once.
    if (FAdvPanelGasMapInvalid->isVisible() && ApplicationMode()) {
        if (now - FWarningTickCount > KWarningBlinkMs) {
            FWarningTickCount = now;
            FWarningBlinkOn = !FWarningBlinkOn;
            FLblGasMapInvalidCaption->setText(FWarningBlinkOn ? ::Translate("Warning!")
                                                              : QStringLiteral(" "));
            SetSeriesColor(smTemplate, FWarningBlinkOn ? FModelSeriesMapColor : clWhite);
        }
    } else {
        FWarningBlinkOn = true;
        FLblGasMapInvalidCaption->setText(::Translate("Warning!"));
        SetSeriesColor(smTemplate, FModelSeriesMapColor);
    }
    // Follows the bottom caption until the user has dragged the panel.
    if (FUpdateInvalidGasMapPanelLocation && FAdvPanelGasMapInvalid->isVisible()) {
        PlaceInvalidGasMapPanel();
    }
}

// The order matters: the live point may select a point by auto jump before the series are synced,
// DrawModelChart(false) keeps the present points without re-reading the slots, and the single
// Replot at the end paints everything the steps above marked.
void TCtlModelChart::UpdateCyclicValues() {
    UpdateLivePoint();
    CalculateAndSetModel(false);
    if (MultiplierSerieVisible() && !FPreventModelChanges) {
        RefreshTrends();
    }
    DrawModelChart(false);
    UpdateBlinks();
    // The write button turns bold while a manual change is pending.
    QFont font = FBtBModelManualWrite->font();
    const bool bold = FUi && ReadFlag(FUi->FLocalModelManualChange);
    if (font.bold() != bold) {
        font.setBold(bold);
        FBtBModelManualWrite->setFont(font);
    }
    if (FAdvPanelAutoverify->isVisible() && FTarvo) {
        FAdvLblAutoverify->setText(FTarvo->PrepareAutoVerifyMessage());
    }
    Replot();
}

// The module's messages are not used here. Only with doSet are the points re-read from the slots.
void TCtlModelChart::CalculateAndSetModel(bool doSet) {
    if (!FTarvo) {
        return;
    }
    QString messages;
    FTarvo->CalculateAndSetModel(doSet, messages);
    if (doSet) {
        DrawModelChart(true);
    }
}

// The tilt is shown as its excess over 1 in percent, or 0 when the tilt is 0; the move is the
// first point's Tg, or slot 0's formatted Tg when there are no points.
void TCtlModelChart::FormatModelTiltMoveParameters(QString& ModelTilt, QString& ModelMove) const {
    ModelTilt =
        Format(QStringLiteral("%.1f"), {FLocalCalculatedTilt != 0 ? (FLocalCalculatedTilt - 1) * 100 : 0.0});
    if (!FPoints.empty()) {
        ModelMove = Format(QStringLiteral("%.1f"), {FPoints[0].Tg});
    } else if (FUi) {
        TVariable::TSectionLock lock;
        ModelMove = FUi->FLocalModelPoints[0]->FTg->Formatted();
    }
}

// While verification runs the panel flag is raised, editing ends, the settings model is copied
// into the slots, the model series are hidden except the live point, and changes are blocked.
// Afterwards the series come back, the multipliers as the preference says and the idle model as
// the option says.
void TCtlModelChart::UpdateOptionAutoVerify() {
    if (!FUi) {
        return;
    }
    const bool active = [this] {
        TVariable::TSectionLock lock;
        return FUi->IsAutoVerifyActiveModel();
    }();
    if (active) {
        {
            TVariable::TSectionLock lock;
            FUi->FLocalModelPanelAutoVerifyVisible->SetIntValue(1);
        }
        SetEditMode(false);
        {
            TVariable::TSectionLock lock;
            FUi->CopyModelToLocalVariables();
        }
        for (TModelSeries s :
             {smPoints, smMults, smOrig, smIdle, smIdleLine, smTemplate, smTrendPetrol, smTrendGas}) {
            SetSeriesActive(s, false);
        }
        SetSeriesActive(smActual, true);
        SetPreventModelChanges(true);
    } else {
        {
            TVariable::TSectionLock lock;
            FUi->FLocalModelPanelAutoVerifyVisible->SetIntValue(0);
        }
        for (TModelSeries s : {smPoints, smTemplate, smActual, smVLine, smHLine, smVDIInj1, smVDIInj2,
                               smVDIInj3, smVDIInj4, smVDIInj5, smVDIInj6}) {
            SetSeriesActive(s, true);
        }
        const bool mult = MultiplierSerieVisible();
        for (TModelSeries s : {smMults, smTrendPetrol, smTrendGas}) {
            SetSeriesActive(s, mult);
        }
        // Set directly, without the selection clearing that SetPreventModelChanges does only when
        // turning prevention on.
        FPreventModelChanges = false;
        SetIdleModelActive();
    }
}

// Does nothing while changes are blocked, so the idle model stays hidden during verification.
void TCtlModelChart::SetIdleModelActive() {
    if (FPreventModelChanges || !FUi) {
        return;
    }
    const bool idle = ReadFlag(FUi->FOptionUseOnIdleModel);
    SetSeriesActive(smIdle, idle);
    SetSeriesActive(smIdleLine, idle);
}

void TCtlModelChart::SystemStateChanged(const TVariableChange& Change) {
    // The cursor lines and the live point turn green while the system runs on gas, red otherwise.
    const bool gas = int(Read(Change.Variable)) == int(SS_RUN_GAS);
    SetSeriesColor(smVLine, gas ? clGreen : clRed);
    SetSeriesColor(smHLine, gas ? clGreen : clRed);
    SetSeriesColor(smActual, gas ? clLime : clRed);
}

void TCtlModelChart::ModelManualChangeChanged(const TVariableChange& Change) {
    // The warning is not shown with auto-save on.
    const bool visible = ReadFlag(Change.Variable) && !PreferenceChecked("ActPreferenceModelAutoSave");
    FAdvPanelGasMapInvalid->setVisible(visible);
    if (visible && FUpdateInvalidGasMapPanelLocation) {
        PlaceInvalidGasMapPanel();
    }
}

// ------------------------------------------------------------------------------------------------
// layout

void TCtlModelChart::PlaceAxisLabels() {
    if (!FChart->axisRect()) {
        return;
    }
    for (QLabel* label : {FLblLeftAxis, FLblBottomAxis, FLblAutoJumpWarning}) {
        label->resize(label->fontMetrics().horizontalAdvance(label->text()) + 4, label->height());
    }
    const int left = int(FChart->xAxis->coordToPixel(FChart->xAxis->range().lower));
    const int right = int(FChart->xAxis->coordToPixel(FChart->xAxis->range().upper));
    FLblLeftAxis->move(left + 6, FChart->axisRect()->top() + 2);
    FLblBottomAxis->move(right - 3 - FLblBottomAxis->width(),
                         FChart->height() - 30 - FLblBottomAxis->height());
    FLblAutoJumpWarning->move(FLblBottomAxis->x() - 3 - FLblAutoJumpWarning->width(),
                              FLblBottomAxis->y() - 3);
    for (QWidget* label : {static_cast<QWidget*>(FLblLeftAxis), static_cast<QWidget*>(FLblBottomAxis),
                           static_cast<QWidget*>(FLblAutoJumpWarning)}) {
        label->raise();
    }
    // The panels shown over the chart stay above its captions.
    for (QWidget* panel : {FAdvPanelAutoverify, FAdvPanelGasMapInvalid}) {
        if (panel->isVisible()) {
            panel->raise();
        }
    }
}

// Picks the smallest factor from 1, 2, 5, ... 100 that keeps tick labels a line and a half apart,
// and returns true only when the steps change. With 10 steps of 3 and a 19.5-pixel line, a
// 300-pixel plot keeps factor 1; at 100 pixels factor 2 gives steps 6 and 2. When none fits the
// factor stays 100.
bool TCtlModelChart::ThinValueTicks() {
    QCPAxisRect* rect = FChart->axisRect();
    auto left = qSharedPointerDynamicCast<QCPAxisTickerFixed>(FChart->yAxis->ticker());
    auto right = qSharedPointerDynamicCast<QCPAxisTickerFixed>(FChart->yAxis2->ticker());
    if (!rect || !left || !right || rect->height() <= 0) {
        return false;
    }
    // Labels at least one and a half lines apart; the right scale keeps one step per left step.
    const double line = 1.5 * QFontMetrics(FChart->yAxis->tickLabelFont()).height();
    // The right axis scale is a third of the left, so the same factor keeps one right step per
    // left step.
    const double steps = FChart->yAxis->range().size() / KLeftAxisIncrement;
    int factor = 1;
    for (const int f : {1, 2, 5, 10, 20, 50, 100}) {
        factor = f;
        if (rect->height() / (steps / f) >= line) {
            break;
        }
    }
    if (left->tickStep() == KLeftAxisIncrement * factor && right->tickStep() == factor) {
        return false;
    }
    left->setTickStep(KLeftAxisIncrement * factor);
    right->setTickStep(factor);
    return true;
}

// Right-aligned with the bottom caption and 5 pixels above it, its corner kept at 0 or more.
void TCtlModelChart::PlaceInvalidGasMapPanel() {
    const int right = FLblBottomAxis->x() + FLblBottomAxis->width();
    FAdvPanelGasMapInvalid->move(std::max(0, right - FAdvPanelGasMapInvalid->width()),
                                 std::max(0, FLblBottomAxis->y() - 5 - FAdvPanelGasMapInvalid->height()));
    FAdvPanelGasMapInvalid->raise();
    FAdvPanelGasMapInvalid->repaint();
}

// ------------------------------------------------------------------------------------------------
// show/hide strip and messages

bool TCtlModelChart::ShowHideSettingRegistered() const {
    return ::Config && ::Config->ShowHide();
}

// Shows or hides the host's controls column, stores the choice in the show/hide settings when
// registered, and with Notify tells the other model charts.
void TCtlModelChart::PnlShowHideUpdate(bool Value, bool Notify) {
    if (FModelControlsPanel) {
        FModelControlsPanel->setVisible(Value);
    }
    FLblShowHide->setText(Value ? QStringLiteral(">") : QStringLiteral("<"));
    if (ShowHideSettingRegistered()) {
        ::Config->ShowHide()->SetShowHideSetting(objectName(), Value);
    }
    if (Notify && MessageQueue) {
        MessageQueue->Publish(
            this, Value ? QStringLiteral("MODEL_PANEL_SHOW") : QStringLiteral("MODEL_PANEL_HIDE"));
    }
}

// The callback holds a guarded pointer, so it does nothing once this chart is gone; it restores
// the stored choice without notifying.
void TCtlModelChart::PrepareShowHideConfigSetting() {
    if (!ShowHideSettingRegistered()) {
        return;
    }
    // The settings outlive a chart freed before the program ends (tests).
    QPointer<TCtlModelChart> self = this;
    ::Config->ShowHide()->AddSetting(objectName(), [self](QObject*) {
        if (self) {
            self->PnlShowHideUpdate(::Config->ShowHide()->GetShowHideSetting(self->objectName()), false);
        }
    });
}

// Subscribes at most once, which the destructor relies on through FShowHideSubscribed.
void TCtlModelChart::InitShowHideDependencies() {
    if (!MessageQueue || FShowHideSubscribed) {
        return;
    }
    FShowHideSubscribed = true;
    MessageQueue->Subscribe(QStringLiteral("MODEL_PANEL_SHOW"), false,
                            TMessageHandler(this, &TCtlModelChart::OnModelPanelShowHide));
    MessageQueue->Subscribe(QStringLiteral("MODEL_PANEL_HIDE"), false,
                            TMessageHandler(this, &TCtlModelChart::OnModelPanelShowHide));
}

// Messages from this chart itself or from senders other than a model chart are ignored; applying
// without notifying keeps the charts from echoing each other.
void TCtlModelChart::OnModelPanelShowHide(const TMessageParams& Params) {
    if (Params.Sender() == this || !qobject_cast<TCtlModelChart*>(Params.Sender())) {
        return;
    }
    PnlShowHideUpdate(Params.MessageName() == QLatin1String("MODEL_PANEL_SHOW"), false);
}

void TCtlModelChart::OnMarkingsAdd(const TMessageParams&) {
    if (!FUi) {
        return;
    }
    // A marking is the current average petrol and gas times, added without comparing, so repeated
    // markings stack.
    AddSeriesPoint(smMarkings, Read(FUi->FRealAvgTb), Read(FUi->FRealAvgTg));
}

void TCtlModelChart::OnMarkingsClear(const TMessageParams&) {
    SetSeries(smMarkings, {});
}

// ------------------------------------------------------------------------------------------------
// events

bool TCtlModelChart::WarningPanelMouse(QEvent* Event) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const QPoint chartPos = FAdvPanelGasMapInvalid->mapTo(FChart, mouse->position().toPoint());
    const QPointF v = ValueAt(chartPos);
    const bool pointUnder = FindPointAt(v.x(), v.y()) >= 0;
    if (pointUnder || FDragPending) {
        // Hit-transparent here: the chart gets the event as if the panel were not there.
        QMouseEvent copy(mouse->type(), QPointF(chartPos), mouse->globalPosition(), mouse->button(),
                         mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(FChart, &copy);
        return true;
    }
    if (Event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        FWarningPanelMayMove) {
        FMovingWarningPanel = true;
        FWarningPanelGrab = mouse->position().toPoint();
        return true;
    }
    if (Event->type() == QEvent::MouseMove && FMovingWarningPanel) {
        FUpdateInvalidGasMapPanelLocation = false;
        FAdvPanelGasMapInvalid->move(FAdvPanelGasMapInvalid->pos() + mouse->position().toPoint() -
                                     FWarningPanelGrab);
        return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease) {
        FMovingWarningPanel = false;
    }
    return false;
}

// Does nothing once destruction has begun. A press on the strip toggles the controls column and is
// swallowed; the warning panel's mouse goes to WarningPanelMouse; leaving the chart hides the
// hint; resizes re-place the captions or size the chart to the viewport, unless the host's
// OnScrollBoxResize does that.
bool TCtlModelChart::eventFilter(QObject* Watched, QEvent* Event) {
    if (FDestroying) {
        return false;
    }
    if (Watched == FPnlShowHide && Event->type() == QEvent::MouseButtonPress) {
        PnlShowHideUpdate(!(FModelControlsPanel && FModelControlsPanel->isVisible()), true);
        return true;
    }
    if (Watched == FAdvPanelGasMapInvalid &&
        (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseMove ||
         Event->type() == QEvent::MouseButtonRelease)) {
        return WarningPanelMouse(Event);
    }
    if (Watched == FChart && Event->type() == QEvent::Leave) {
        HidePointHint();
    }
    if (Watched == FChart && Event->type() == QEvent::Resize) {
        PlaceAxisLabels();
    }
    if (Watched == FScrViewport && Event->type() == QEvent::Resize) {
        if (OnScrollBoxResize) {
            OnScrollBoxResize();
        } else {
            FChart->resize(FScrBModel->viewport()->size());
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
