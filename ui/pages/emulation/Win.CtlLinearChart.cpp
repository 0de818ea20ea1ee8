/*
 * Shows a five-point input-to-output voltage characteristic on a QCustomPlot and lets the user
 * move each point by dragging it or with its arrow buttons. Init binds each point's variables to
 * the chart and to read-only edit boxes; a bound change only sets FChartRedrawRequired, and
 * DrawChartIfRequired, called from outside, rebuilds the point series and percent boxes when that
 * flag is set, then redraws the live crosshair and queues a replot. Both editing paths take their
 * limits from GetXBoundsForPoint and GetYBoundsForPoint, which depend on the neighbouring points
 * and the vertical type, so the points keep their order. The checks on FPoints[0] make drawing,
 * bounds and locating do nothing until Init has supplied points.
 */
#include "Win.CtlLinearChart.h"

#include "AdvStyler.h"
#include "ChartReplot.h"
#include "Lib.BindingUtils.h"
#include "Lib.MessageQueue.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "ResizeHelper.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// Message names that add a marking at the live crosshair and clear all markings; the constructor
// subscribes to both and the destructor unsubscribes them.
const QString KMarkingsAdd = QStringLiteral("MARKINGS_ADD");
const QString KMarkingsClear = QStringLiteral("MARKINGS_CLEAR");
// The characteristic runs flat this far beyond its first and last point.
constexpr double KFlatEnd = 1000;
// Up/down steps of a point, volts.
constexpr double KStep = 0.01;
constexpr double KStepShift = 0.1;

// Drag writes go through here so each value is set while TVariable's section lock is held for the
// length of the call.
void Write(TVariable* Variable, double Value) {
    TVariable::TSectionLock lock("CtlLinearChart");
    Variable->SetDoubleValue(Value);
}

}  // namespace

// The scale is the smallest of 1 and the width and height ratios of Size to the panel's current
// size. Example: a 280 x 300 host against the 560 x 300 panel gives 0.5, so every control's
// position, size and font height are halved and rounded to the nearest pixel. Because the ratio is
// taken against the panel as it is now, a second call with the same Size finds 1 and changes
// nothing.
void TCtlLinearChart::FitInto(const QSize& Size) {
    const double scale = std::min({1.0, double(Size.width()) / FPnlEmulation->width(),
                                   double(Size.height()) / FPnlEmulation->height()});
    if (scale >= 1.0) {
        return;
    }
    const auto scaled = [scale](int Value) { return int(std::lround(Value * scale)); };
    const auto fit = [&](QWidget* Control) {
        const QRect g = Control->geometry();
        Control->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
        TResizeHelper::SetFontHeight(Control, scaled(TResizeHelper::FontHeightOf(Control)));
    };
    fit(FPnlEmulation);
    // findChildren is recursive, so controls nested in the group box are scaled too, each relative
    // to its own scaled parent, which keeps the whole layout in proportion.
    for (QWidget* control : FPnlEmulation->findChildren<QWidget*>()) {
        fit(control);
    }
}

TCtlLinearChart::TCtlLinearChart(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(QStringLiteral("CtlLinearChart"));
    FPnlEmulation = new QWidget(this);
    FPnlEmulation->setObjectName(QStringLiteral("PnlEmulation"));
    FPnlEmulation->setGeometry(0, 0, 560, 300);
    FChart = new TCustomPlot(FPnlEmulation);
    FChart->setObjectName(QStringLiteral("ChtLamEmuSimple"));
    FChart->setGeometry(0, 0, 340, 300);
    FChart->legend->setVisible(false);
    // With no pan or zoom the axes never move, so the pixel-to-volt conversion used for picking
    // and dragging stays fixed.
    FChart->setInteractions({});
    FChart->xAxis->setLabel(::Translate("Input [V]"));
    FChart->yAxis->setLabel(::Translate("Output [V]"));
    // Both axes span 0 to KMaxVoltage, the same range the bounds clamp the points into.
    FChart->xAxis->setRange(0, KMaxVoltage);
    FChart->yAxis->setRange(0, KMaxVoltage);
    FPointsSeries = FChart->addGraph();
    FPointsSeries->setName(QStringLiteral("LineSeries_EMUL_POINTS_SIMPLE"));
    FPointsSeries->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 7));
    FPointsSeries->setPen(QPen(Qt::red, 2));
    FBase = FChart->addGraph();
    FBase->setName(QStringLiteral("LineSeries_EMUL_BASE_SIMPLE"));
    FBase->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    FActualV = FChart->addGraph();
    FActualV->setName(QStringLiteral("LineSeries_EMUL_ACTUAL_V"));
    FActualH = FChart->addGraph();
    FActualH->setName(QStringLiteral("LineSeries_EMUL_ACTUAL_H"));
    // The crosshair look of the program's charts: blue lines.
    for (QCPGraph* cross : {FActualV, FActualH}) {
        cross->setPen(QPen(ColorToQColor(clBlue), 1));
    }
    FMarkings = FChart->addGraph();
    FMarkings->setName(QStringLiteral("Series_EMUL_MARKINGS"));
    FMarkings->setLineStyle(QCPGraph::lsNone);
    FMarkings->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, 8));
    // Mouse events on the chart reach eventFilter, which drives picking, hovering and dragging.
    FChart->installEventFilter(this);

    // Designed texts: the translation pass of the host translates them.
    auto* head = new QLabel(QStringLiteral("Input [V]"), FPnlEmulation);
    head->setGeometry(380, 0, 80, 20);
    head = new QLabel(QStringLiteral("Output [V]"), FPnlEmulation);
    head->setGeometry(470, 0, 80, 20);
    // k is the 1-based point number used by the click handlers; i is its array index. Rows are 52
    // px apart starting at 24, so row 5 sits at 232, and each percent box goes 24 px below the
    // row's input box.
    for (int k = 1; k <= 5; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const int top = 24 + (k - 1) * 52;
        // Captures k and top by reference; it is only called within the same iteration, so both
        // still hold this row's values.
        auto edit = [&](const char* Name, int Left) {
            auto* e = new QLineEdit(FPnlEmulation);
            e->setObjectName(QString::fromLatin1(Name) + QString::number(k));
            e->setReadOnly(true);
            e->setGeometry(Left, top, 60, 22);
            return e;
        };
        FEdtX[i] = edit("EdtEmulLinearX", 350);
        FEdtY[i] = edit("EdtEmulLinearY", 440);
        FEdtP[i] = edit("EdtEmulLinearP", 350);
        FEdtP[i]->move(350, top + 24);
        // Each box gets a Down (btPrev, left arrow) button at Left and an Up (btNext, right arrow)
        // button 14 px to its right. The clicked handler captures k, button and X by value, so
        // each button keeps its own point after the loop ends; the modifiers are read at click
        // time because the signal carries none.
        auto upDown = [&](const char* Name, int Left, bool X) {
            for (TUDBtnType button : {btPrev, btNext}) {
                auto* b = new QToolButton(FPnlEmulation);
                b->setObjectName(QString::fromLatin1(Name) + QString::number(k) +
                                 (button == btNext ? QStringLiteral("Up") : QStringLiteral("Down")));
                b->setArrowType(button == btNext ? Qt::RightArrow : Qt::LeftArrow);
                b->setGeometry(Left + (button == btNext ? 14 : 0), top, 14, 22);
                connect(b, &QToolButton::clicked, this, [this, k, button, X] {
                    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
                    X ? UpDEmulLinearXClick(k, button, modifiers) : UpDEmulLinearYClick(k, button, modifiers);
                });
            }
        };
        upDown("UpDEmulLinearX", 410, true);
        upDown("UpDEmulLinearY", 500, false);
    }
    // The shape the points keep, for developers: Init hides it.
    FAdvRGChartVertType = new QGroupBox(QStringLiteral("..Chart characteristics"), FPnlEmulation);
    FAdvRGChartVertType->setObjectName(QStringLiteral("AdvRGChartVertType"));
    FAdvRGChartVertType->setGeometry(350, 280, 200, 20);
    FVertTypeItems = new QButtonGroup(FAdvRGChartVertType);
    int left = 4;
    for (const char* item : {".Raise", ".Fall", ".Open"}) {
        auto* radio = new QRadioButton(QString::fromLatin1(item), FAdvRGChartVertType);
        radio->setGeometry(left, 2, 64, 18);
        // Each button's id is the count of buttons added before it, so the three get ids 0, 1 and
        // 2 in list order, and a click passes that id on as the vertical type.
        FVertTypeItems->addButton(radio, FVertTypeItems->buttons().size());
        left += 64;
    }
    connect(FVertTypeItems, &QButtonGroup::idClicked, this, [this](int Id) { AdvRGChartVertTypeClick(Id); });

    // Both subscriptions exist only when the queue does; the destructor removes them under the
    // same condition with the same handler pairs.
    if (MessageQueue) {
        // Markings are collected also while the chart's page is not the active one.
        MessageQueue->Subscribe(KMarkingsAdd, false, TMessageHandler(this, &TCtlLinearChart::MarkingsAdd));
        MessageQueue->Subscribe(KMarkingsClear, false,
                                TMessageHandler(this, &TCtlLinearChart::MarkingsClear));
    }
}

TCtlLinearChart::~TCtlLinearChart() {
    if (MessageQueue) {
        MessageQueue->UnSubscribe(KMarkingsAdd, TMessageHandler(this, &TCtlLinearChart::MarkingsAdd));
        MessageQueue->UnSubscribe(KMarkingsClear, TMessageHandler(this, &TCtlLinearChart::MarkingsClear));
    }
    // The content panel may live in the host by now: its controls hold the bindings.
    if (Binder && FPnlEmulation) {
        Binder->UnbindControls(FPnlEmulation);
    }
}

// Each point's X and Y are bound twice: to the chart, where a change only sets the redraw flag,
// and to its formatted read-only edit box.
void TCtlLinearChart::Init(const TLinearEmulationPointArray& Points, TLinearChartVerticalType VertType,
                           TDoubleEmulVariable* ActualInput, TDoubleEmulVariable* ActualOutput) {
    FActualInput = ActualInput;
    FActualOutput = ActualOutput;
    FPoints = Points;
    const auto redraw = [this](const TVariableChange&) { FChartRedrawRequired = true; };
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        Binder->BindReadOnly(FPoints[i]->FX, FChart, redraw);
        Binder->BindReadOnly(FPoints[i]->FY, FChart, redraw);
        Binder->Bind(FPoints[i]->FX, FEdtX[i], QStringLiteral("Text"), {boReadOnly, boFormatted});
        Binder->Bind(FPoints[i]->FY, FEdtY[i], QStringLiteral("Text"), {boReadOnly, boFormatted});
    }
    // The dashed base runs from (0, 0) to (5, 5), the line where output equals input, the line the
    // percent boxes measure against.
    FBase->setData({0, 5}, {0, 5});
    // Both crosshair lines start collapsed at the origin until the first DrawChartIfRequired
    // places them.
    FActualV->setData({0, 0}, {0, 0});
    FActualH->setData({0, 0}, {0, 0});
    FAdvRGChartVertType->hide();
    // 255 matches no type, so SetChartVerticalType sees a change and checks the radio button even
    // when VertType equals the value stored before.
    FChartVerticalType = 255;
    SetChartVerticalType(VertType);
    FChartRedrawRequired = true;
}

// Only a changed value is stored; ids outside 0..2 have no button, so such a value is kept without
// checking any radio. The characteristic is not redrawn here: the type only affects the Y bounds
// of later edits.
void TCtlLinearChart::SetChartVerticalType(int Value) {
    if (Value != FChartVerticalType) {
        FChartVerticalType = Value;
        if (QAbstractButton* item = FVertTypeItems->button(Value)) {
            item->setChecked(true);
        }
    }
}

void TCtlLinearChart::AdvRGChartVertTypeClick(int ItemIndex) {
    SetChartVerticalType(ItemIndex);
}

// Idx is 1-based (1..5); there is no range check, so callers must stay within it.
double TCtlLinearChart::X(int Idx) const {
    return FPoints[static_cast<std::size_t>(Idx - 1)]->FX->DoubleValue();
}

double TCtlLinearChart::Y(int Idx) const {
    return FPoints[static_cast<std::size_t>(Idx - 1)]->FY->DoubleValue();
}

// The crosshair follows the live values, so it is redrawn and a replot queued on every call, not
// only after a point changed.
void TCtlLinearChart::DrawChartIfRequired() {
    if (FChartRedrawRequired) {
        RedrawCharacteristic();
    }
    RedrawActualCross();
    QueueReplot(FChart);
}

// Clears the flag first, then builds seven series points: (-KFlatEnd, Y1), points 1 to 5,
// (KFlatEnd, Y5), so series index k is point k. Each percent box shows the output's deviation from
// the input: Y = 1.2 V at X = 1.0 V gives (1.2 / 1.0 - 1) * 100 = 20, shown as "20%". X = 0 shows
// 0% rather than dividing by zero.
void TCtlLinearChart::RedrawCharacteristic() {
    FChartRedrawRequired = false;
    if (!FPoints[0]) {
        return;
    }
    QVector<double> xs{-KFlatEnd};
    QVector<double> ys{Y(1)};
    for (int k = 1; k <= 5; ++k) {
        xs << X(k);
        ys << Y(k);
    }
    xs << KFlatEnd;
    ys << Y(5);
    // Sorted already: the bounds keep the inputs in order, so series index k is point k.
    FPointsSeries->setData(xs, ys, true);
    for (int k = 1; k <= 5; ++k) {
        const double x = X(k);
        const int percent = x == 0 ? 0 : static_cast<int>(Round((Y(k) / x - 1) * 100));
        FEdtP[static_cast<std::size_t>(k - 1)]->setText(Format(QStringLiteral("%d%%"), {percent}));
    }
}

// The vertical line spans the whole Y axis at the live input; the horizontal line spans the whole
// X axis at the live output. Nothing is drawn until Init has supplied both variables.
void TCtlLinearChart::RedrawActualCross() {
    if (!FActualInput || !FActualOutput) {
        return;
    }
    const double input = FActualInput->DoubleValue() + 0.00001;
    const double output = FActualOutput->DoubleValue();
    FActualV->setData({input, input}, {0, FChart->yAxis->range().upper});
    FActualH->setData({0, FChart->xAxis->range().upper}, {output, output});
}

// A point's input stays between its neighbours' inputs, with 0 below point 1 and KMaxVoltage above
// point 5. Example: X2 = 1.0 and X4 = 3.0 give point 3 the range 1.0 .. 3.0.
void TCtlLinearChart::GetXBoundsForPoint(int Idx, double& Min, double& Max) const {
    Min = 0;
    Max = 0;
    if (Idx < 1 || Idx > 5 || !FPoints[0]) {
        return;
    }
    Min = Idx == 1 ? 0 : X(Idx - 1);
    Max = Idx == 5 ? KMaxVoltage : X(Idx + 1);
}

// Raising bounds a point like X; falling swaps the neighbours, so with Y2 = 4 and Y4 = 2 point 3
// may move between 2 and 4. Open leaves Min at 0 and allows any value up to KMaxVoltage, in any
// order. Any other type leaves 0 .. 0. The -1 placeholders never reach Min or Max, because the Idx
// 1 and Idx 5 cases replace them.
void TCtlLinearChart::GetYBoundsForPoint(int Idx, double& Min, double& Max) const {
    Min = 0;
    Max = 0;
    if (Idx < 1 || Idx > 5 || !FPoints[0]) {
        return;
    }
    const double below = Idx == 1 ? -1 : Y(Idx - 1);  // -1: no neighbour
    const double above = Idx == 5 ? -1 : Y(Idx + 1);
    switch (FChartVerticalType) {
        case lcvtRaising:
            Min = Idx == 1 ? 0 : below;
            Max = Idx == 5 ? KMaxVoltage : above;
            break;
        case lcvtFalling:
            Min = Idx == 5 ? 0 : above;
            Max = Idx == 1 ? KMaxVoltage : below;
            break;
        case lcvtOpen:
            Max = KMaxVoltage;
            break;
        default:
            break;
    }
}

// Returns -1 until Init has supplied points.
int TCtlLinearChart::LocateExact(double XValue, double YValue) const {
    if (!FPoints[0]) {
        return -1;
    }
    for (int k = 5; k >= 1; --k) {
        if (std::abs(X(k) - XValue) < KLocateDistance && std::abs(Y(k) - YValue) < KLocateDistance) {
            return k;
        }
    }
    return -1;
}

// Event positions are local to the chart widget, matching the pixel coordinates pixelToCoord
// expects.
double TCtlLinearChart::ChtLamEmuXValueForMousePos(const QCPGraph* Series, double X) const {
    return Series->keyAxis()->pixelToCoord(X);
}

double TCtlLinearChart::ChtLamEmuYValueForMousePos(const QCPGraph* Series, double Y) const {
    return Series->valueAxis()->pixelToCoord(Y);
}

// Bounds are taken at click time, so a step never passes a neighbour's current value.
void TCtlLinearChart::UpDEmulLinearXClick(int Idx, TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    double min = 0;
    double max = 0;
    GetXBoundsForPoint(Idx, min, max);
    TBindingUtils::UpDownClick(FPoints[static_cast<std::size_t>(Idx - 1)]->FX, Button, min, max, KStep,
                               KStepShift, KStepShift, Modifiers);
}

void TCtlLinearChart::UpDEmulLinearYClick(int Idx, TUDBtnType Button, Qt::KeyboardModifiers Modifiers) {
    double min = 0;
    double max = 0;
    GetYBoundsForPoint(Idx, min, max);
    TBindingUtils::UpDownClick(FPoints[static_cast<std::size_t>(Idx - 1)]->FY, Button, min, max, KStep,
                               KStepShift, KStepShift, Modifiers);
}

// No event is consumed: the base result is returned, so QCustomPlot still receives every mouse
// event.
bool TCtlLinearChart::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FChart) {
        switch (Event->type()) {
            case QEvent::MouseButtonPress:
                ChtLamEmuSimpleMouseDown(static_cast<QMouseEvent*>(Event));
                break;
            case QEvent::MouseMove:
                ChtLamEmuSimpleMouseMove(static_cast<QMouseEvent*>(Event));
                break;
            case QEvent::MouseButtonRelease:
                // The variables were written while dragging: the drop does nothing more.
                FChtLamEmuSeriesCurrIdx = -1;
                FDragging = false;
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Every press cancels any earlier pick; only a left press with no other button held picks a point,
// and the press position is kept for the drag threshold.
void TCtlLinearChart::ChtLamEmuSimpleMouseDown(QMouseEvent* Event) {
    FChtLamEmuSeriesCurrIdx = -1;
    FDragging = false;
    if (Event->button() != Qt::LeftButton || Event->buttons() != Qt::LeftButton) {
        return;
    }
    const QPointF pos = Event->position();
    FChtLamEmuSeriesCurrIdx = LocateExact(ChtLamEmuXValueForMousePos(FPointsSeries, pos.x()),
                                          ChtLamEmuYValueForMousePos(FPointsSeries, pos.y()));
    FPressPos = pos.toPoint();
}

// With a picked point and the left button held, movement below the desktop's drag distance changes
// nothing, so a plain click never moves a point. Otherwise the cursor shows whether a point lies
// under the pointer; FMouseCapture records the current state so the cursor is set or unset only
// when that state flips.
void TCtlLinearChart::ChtLamEmuSimpleMouseMove(QMouseEvent* Event) {
    const QPointF pos = Event->position();
    if (FChtLamEmuSeriesCurrIdx > 0 && (Event->buttons() & Qt::LeftButton)) {
        if (!FDragging &&
            (pos.toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            FDragging = true;
        }
        if (FDragging) {
            ChtLamEmuSimpleDragOver(Event);
        }
        return;
    }
    const bool over = LocateExact(ChtLamEmuXValueForMousePos(FPointsSeries, pos.x()),
                                  ChtLamEmuYValueForMousePos(FPointsSeries, pos.y())) > 0;
    if (over) {
        if (!FMouseCapture) {
            FMouseCapture = true;
            FChart->setCursor(Qt::PointingHandCursor);
        }
    } else if (FMouseCapture) {
        FMouseCapture = false;
        FChart->unsetCursor();
    }
}

// The pointer position is converted to volts, rounded to 0.1 V and clamped into the point's
// bounds. Example: 2.37 V gives Round(23.7) / 10 = 2.4, and a right neighbour at 2.3 V clamps it
// to 2.3. Each variable is written only when its value actually changes.
void TCtlLinearChart::ChtLamEmuSimpleDragOver(QMouseEvent* Event) {
    const int k = FChtLamEmuSeriesCurrIdx;
    TEmulationPoint* point = FPoints[static_cast<std::size_t>(k - 1)];
    const QPointF pos = Event->position();
    double min = 0;
    double max = 0;
    GetXBoundsForPoint(k, min, max);
    const double x =
        std::clamp(Round(ChtLamEmuXValueForMousePos(FPointsSeries, pos.x()) * 10) / 10.0, min, max);
    if (x != point->FX->DoubleValue()) {
        Write(point->FX, x);
    }
    GetYBoundsForPoint(k, min, max);
    const double y =
        std::clamp(Round(ChtLamEmuYValueForMousePos(FPointsSeries, pos.y()) * 10) / 10.0, min, max);
    if (y != point->FY->DoubleValue()) {
        Write(point->FY, y);
    }
    // Series index k is point k (index 0 is the flat start).
    QCPGraphDataContainer& data = *FPointsSeries->data();
    // The series is empty before the first RedrawCharacteristic; this check skips the in-place
    // update then. Otherwise point k is moved at once for visual feedback, and because the bounds
    // keep its key between its neighbours the series stays sorted.
    if (k < data.size()) {
        auto it = data.begin() + k;
        it->key = point->FX->DoubleValue();
        it->value = point->FY->DoubleValue();
        QueueReplot(FChart);
    }
}

// Records the live crosshair position as a cross; markings build up until MARKINGS_CLEAR. Nothing
// is added before Init sets both variables, and the cross appears at the next replot.
void TCtlLinearChart::MarkingsAdd(const TMessageParams&) {
    if (FActualInput && FActualOutput) {
        FMarkings->addData(FActualInput->DoubleValue(), FActualOutput->DoubleValue());
    }
}

// The emptied series shows at the next replot.
void TCtlLinearChart::MarkingsClear(const TMessageParams&) {
    FMarkings->data()->clear();
}
