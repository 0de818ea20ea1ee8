/*
 * A chart editor for one linear correction. The correction's points are copied into the FX/FY
 * curve, which is kept sorted by range, edited there by mouse, keyboard or the side buttons, and
 * written back to the correction's variables by StorePoints, which then invalidates the gas map.
 * Binder callbacks only set flags; each UpdateCyclicValues call moves the crosshair and work line,
 * runs auto jump and the blinking selection, then does at most one kind of redraw. Live elements
 * sit on a buffered layer, so they can be replotted without redrawing the curve. A correction must
 * be assigned before BindCorrPoints.
 */
#include "Win.CtlCorrsChart.h"

#include "AdvSmoothPanel.h"
#include "AdvStyler.h"
#include "ChartReplot.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Tolerance for comparing stored correction values in the EZP rules.
constexpr double KTolerance = 0.001;
constexpr double KLineShift = 0.00001;  // keeps a vertical line's two points apart
// Blink period of the selection marker, compared with TickCount64 differences.
constexpr std::uint64_t KBlinkMs = 400;

// nullptr when there is no manager or it has no module of that type; every caller checks.
template <class T>
T* Module() {
    return OrvexManager ? OrvexManager->FindModule<T>() : nullptr;
}

QColor Qc(TColor Color) {
    return ColorToQColor(Color);
}

void SetLine(QCPGraph* Graph, double X1, double Y1, double X2, double Y2) {
    Graph->setData(QVector<double>{X1, X2}, QVector<double>{Y1, Y2}, true);
}

void SetPoint(QCPGraph* Graph, double X, double Y) {
    Graph->setData(QVector<double>{X}, QVector<double>{Y}, true);
}

// The decimals a value of this step needs.
int StepDecimals(double Step) {
    // Steps of zero or less, or of 1 and above, need no decimals. The loop scales by ten until the
    // step is whole, at most three times: 0.5 -> 5 gives 1; 0.25 -> 2.5 -> 25 gives 2; 0.0001
    // stops at 3.
    if (Step <= 0 || Step >= 1 - 1e-9) {
        return 0;
    }
    int decimals = 0;
    double scaled = Step;
    while (decimals < 3 && std::fabs(scaled - std::round(scaled)) > 1e-9) {
        scaled *= 10;
        ++decimals;
    }
    return decimals;
}

void Beep(const char* Caller) {
    // Silent when there is no Common; the caller's name goes with the beep.
    if (Common) {
        Common->WarningBeep(QString::fromLatin1(Caller), false);
    }
}

}  // namespace

TCtlCorrsChart::TCtlCorrsChart(QWidget* AOwner) : QWidget(AOwner) {
    // Starts hidden; at its designed 640 x 360 the panel holds the 584 px chart beside the 54 px
    // button column.
    setObjectName(QStringLiteral("CtlCorrsChart"));
    hide();
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PnlCorrsChart"));
    FPanel->resize(640, 360);

    FChart = new TCustomPlot(FPanel);
    FChart->setObjectName(QStringLiteral("ChtCorrs"));
    FChart->setGeometry(0, 0, 584, 360);
    // No built-in plot interactions: all editing is done in the event filter, and mouse tracking
    // delivers moves without a button for the hover hint.
    FChart->setInteractions({});
    FChart->legend->setVisible(false);
    FChart->setMouseTracking(true);
    FChart->installEventFilter(this);

    // The live elements repaint on their own buffer, above the curve.
    FChart->addLayer(QStringLiteral("live"), FChart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    FLiveLayer = FChart->layer(QStringLiteral("live"));
    FLiveLayer->setMode(QCPLayer::lmBuffered);

    // Live graphs go onto the buffered layer so that ReplotLive can redraw them alone.
    const auto graph = [this](const char* Name, bool Live) {
        QCPGraph* g = FChart->addGraph();
        g->setName(QString::fromLatin1(Name));
        if (Live) {
            g->setLayer(FLiveLayer);
        }
        return g;
    };
    Series_CORRS_POINTS = graph("CORRS_POINTS", false);
    Series_CORRS_POINTS->setPen(QPen(Qc(FCorrColor), 5));
    Series_CORRS_POINTS->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 8));
    Series_CORRS_WORKLINE = graph("CORRS_WORKLINE", true);
    Series_CORRS_WORKLINE->setPen(QPen(Qc(clGreen), 2));
    Series_CORRS_VLINE = graph("CORRS_VLINE", true);
    Series_CORRS_HLINE = graph("CORRS_HLINE", true);
    for (QCPGraph* cross : {Series_CORRS_VLINE, Series_CORRS_HLINE}) {
        cross->setPen(QPen(Qc(clBlue), 2));
    }
    Series_CORRS_MARKINGS = graph("MOD_MARKINGS", true);
    Series_CORRS_MARKINGS->setLineStyle(QCPGraph::lsNone);
    // Markings are semi-transparent triangles without connecting lines.
    QColor marking = Qc(0x5A5ABA);
    marking.setAlpha(204);  // transparency 20
    Series_CORRS_MARKINGS->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangle, marking, marking, 9));
    Series_CORRS_ACTUAL = graph("CORRS_ACTUAL", true);
    Series_CORRS_ACTUAL->setLineStyle(QCPGraph::lsNone);
    QColor yellow = Qc(clYellow);
    yellow.setAlpha(204);
    Series_CORRS_ACTUAL->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDiamond, QPen(Qt::black, 2), yellow, 7));
    Series_CORRS_CHANGE = graph("CORRS_CHANGE", true);
    Series_CORRS_CHANGE->setLineStyle(QCPGraph::lsNone);
    Series_CORRS_CHANGE->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qc(FCorrColor), 2), Qt::white, 7));

    // Two points each for the lines, one for the markers, all at (0, 0); the work line and the
    // selection marker start inactive.
    for (QCPGraph* line : {Series_CORRS_WORKLINE, Series_CORRS_VLINE, Series_CORRS_HLINE}) {
        SetLine(line, 0, 0, 0, 0);
    }
    SetPoint(Series_CORRS_ACTUAL, 0, 0);
    SetPoint(Series_CORRS_CHANGE, 0, 0);
    Series_CORRS_WORKLINE->setVisible(false);
    Series_CORRS_CHANGE->setVisible(false);

    const auto axisLabel = [this](const char* Name) {
        auto* label = new TAdvSmoothLabel(FChart);
        label->setObjectName(QString::fromLatin1(Name));
        label->resize(60, 17);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        return label;
    };
    LblLeftAxis = axisLabel("LblLeftAxis");
    LblBottomAxis = axisLabel("LblBottomAxis");

    LblRangeValueWarning = new QLabel(FPanel);
    LblRangeValueWarning->setObjectName(QStringLiteral("LblRangeValueWarning"));
    LblRangeValueWarning->setGeometry(FChart->geometry());
    LblRangeValueWarning->setAlignment(Qt::AlignCenter);
    LblRangeValueWarning->setWordWrap(true);
    QFont bold = LblRangeValueWarning->font();
    bold.setBold(true);
    LblRangeValueWarning->setFont(bold);
    LblRangeValueWarning->setStyleSheet(QStringLiteral("color: red"));
    LblRangeValueWarning->hide();

    PnlEditButtons = new QWidget(FPanel);
    PnlEditButtons->setObjectName(QStringLiteral("PnlEditButtons"));
    PnlEditButtons->setGeometry(586, 0, 54, 360);
    // Each button feeds a virtual key into the keyboard handler; EndDrag makes the click also
    // store the points as if a drag had ended.
    const auto button = [this](const char* Name, const QString& Glyph, int Row, TVirtualKey Key,
                               bool WithShift, bool EndDrag) {
        auto* b = new QPushButton(Glyph, PnlEditButtons);
        b->setObjectName(QString::fromLatin1(Name));
        // Eight rows in the 316 px the linear-corrections page gives the chart at its designed size.
        b->setGeometry(5, 6 + Row * 39, 44, 34);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this,
                [this, Key, WithShift, EndDrag] { EditButtonClick(Key, WithShift, EndDrag); });
        return b;
    };
    // Next selects without storing; the others end like a drag.
    BtBEditManualPrev = button("BtBEditManualPrev", QStringLiteral("|<"), 0, VK_NEXT, false, true);
    // VK_NEXT moves the selection to the lower index and VK_PRIOR to the higher one, which matches
    // the |< and >| glyphs.
    BtBEditManualNext = button("BtBEditManualNext", QStringLiteral(">|"), 1, VK_PRIOR, false, false);
    // The arrows take the live keyboard shift state, so a Shift+click moves five steps.
    BtBEditManualUp = button("BtBEditManualUp", QString(QChar(0x25B2)), 2, VK_UP, true, true);
    BtBEditManualDown = button("BtBEditManualDown", QString(QChar(0x25BC)), 3, VK_DOWN, true, true);
    BtBEditManualLeft = button("BtBEditManualLeft", QString(QChar(0x25C0)), 4, VK_LEFT, true, true);
    BtBEditManualRight = button("BtBEditManualRight", QString(QChar(0x25B6)), 5, VK_RIGHT, true, true);
    BtBEditManualAdd = button("BtBEditManualAdd", QStringLiteral("+"), 6, VK_INSERT, false, true);
    BtBEditManualRemove = button("BtBEditManualRemove", QStringLiteral("-"), 7, VK_DELETE, false, true);

    PnlSelectedPointCoords = new QLabel(FPanel);
    PnlSelectedPointCoords->setObjectName(QStringLiteral("PnlSelectedPointCoords"));
    PnlSelectedPointCoords->setGeometry(8, 4, 150, 18);
    PnlSelectedPointCoords->setToolTip(QStringLiteral("Coordinates of selected point"));
    PnlSelectedPointCoords->hide();

    // After each replot the axis unit labels are placed against the new axis pixels.
    connect(FChart, &QCustomPlot::afterReplot, this, &TCtlCorrsChart::PlaceAxisLabels);
    FPanel->installEventFilter(this);

    // Markings arrive as queued messages; the destructor unsubscribes the same two handlers.
    if (MessageQueue) {
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                                TMessageHandler(this, &TCtlCorrsChart::AddMarking));
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_CLEAR"), false,
                                TMessageHandler(this, &TCtlCorrsChart::ClearMarkings));
    }
    if (BindingUtils) {
        for (TAdvSmoothLabel* label : {LblLeftAxis, LblBottomAxis}) {
            BindingUtils->BindSignalization(
                label,
                BindingUtils->Handler(&TBindingUtils::SignalizationFlagChanged_MapModelChartSmoothLabel),
                false);
        }
    }
    // Starts outside edit mode, with no selection and the edit buttons disabled.
    SwitchEditMode(false);
}

TCtlCorrsChart::~TCtlCorrsChart() {
    // Unsubscribing first keeps the queue from calling handlers of an object being destroyed.
    if (MessageQueue) {
        MessageQueue->UnSubscribe(QStringLiteral("MARKINGS_ADD"),
                                  TMessageHandler(this, &TCtlCorrsChart::AddMarking));
        MessageQueue->UnSubscribe(QStringLiteral("MARKINGS_CLEAR"),
                                  TMessageHandler(this, &TCtlCorrsChart::ClearMarkings));
    }
    if (Binder && FPanel) {
        Binder->UnbindControls(FPanel);
    }
}

// --- binding

void TCtlCorrsChart::BindCorrPoints() {
    // Throws before any binding when no correction is set; without a Binder nothing is bound.
    if (!FCorrection) {
        throw EProgrammingError(QStringLiteral("%s: correction not assigned"), {objectName()});
    }
    if (!Binder) {
        return;
    }
    for (int i = 0; i < FCorrection->FCorrPointCount; ++i) {
        TCorrectionPoint* point = FCorrection->GetCorrPoint(i);
        // Each point's range and value are bound twice: the panel binding requests a reload of the
        // points from the variables, the chart binding only a redraw. ForceUpdateControl(FChart)
        // therefore redraws without discarding edits held in FX/FY.
        for (TVariable* v :
             {static_cast<TVariable*>(point->FRange), static_cast<TVariable*>(point->FValue)}) {
            Binder->BindReadOnly(v, FPanel, [this](const TVariableChange& C) { RequestChartRefresh(C); });
            Binder->BindReadOnly(v, FChart, [this](const TVariableChange& C) { RequestChartUpdate(C); });
        }
    }
    // The type bindings are on the button panel, not the chart, so a type change rescales the axes
    // and forcing the chart does not.
    Binder->BindReadOnly(FCorrection->FRangeType, PnlEditButtons,
                         [this](const TVariableChange& C) { ApplyRangeTypeToAxis(C); });
    Binder->BindReadOnly(FCorrection->FValueType, PnlEditButtons,
                         [this](const TVariableChange& C) { ApplyValueTypeToAxis(C); });
}

// Flags only: the work waits for the next UpdateCyclicValues, so a burst of variable changes costs
// one rebuild.
void TCtlCorrsChart::RequestChartRefresh(const TVariableChange&) {
    FUpdateChartRequired = true;
    FUpdateChartRefreshPoints = true;
}

void TCtlCorrsChart::RequestChartUpdate(const TVariableChange&) {
    FUpdateChartRequired = true;
}

void TCtlCorrsChart::ForceChartBindings() {
    // With bindings, forcing the chart runs RequestChartUpdate through each chart binding; without
    // them the flag is set directly. Either way the redraw is deferred.
    if (Binder && FCorrection) {
        Binder->ForceUpdateControl(FChart);
    } else {
        FUpdateChartRequired = true;
    }
}

// --- point operations

double TCtlCorrsChart::PointRange(int Index) const {
    // An index outside the curve gives the first correction point's disabled range, as for a
    // cleared point.
    if (Index >= 0 && Index < PointCount()) {
        return FX[std::size_t(Index)];
    }
    return FCorrection->GetCorrPoint(0)->FDisabledRange;
}

double TCtlCorrsChart::PointValue(int Index) const {
    if (Index >= 0 && Index < PointCount()) {
        return FY[std::size_t(Index)];
    }
    // Likewise the first point's disabled value outside the curve.
    return FCorrection->GetCorrPoint(0)->FDisabledValue;
}

double TCtlCorrsChart::ClosestRangeValue(double X) const {
    const double step = FCorrection->FDetails.RangeStep;
    // Rounds to the nearest multiple of the range step: step 50 and X = 137 give Round(2.74) = 3,
    // so 150. Without a step X is kept as is.
    return step > 0 ? double(Round(X / step)) * step : X;
}

// Values snap to the value type's step (a half-percent type keeps its halves).
double TCtlCorrsChart::RoundValue(double Value) const {
    const double step = FCorrection->FDetails.ValueStep;
    // Step 0.5 and 2.3 give Round(4.6) = 5, so 2.5; without a step the value is rounded to a whole
    // number.
    return step > 0 ? double(Round(Value / step)) * step : double(Round(Value));
}

int TCtlCorrsChart::FindPointAt(double X, double Y) const {
    const TCorrTypeDetails& d = FCorrection->FDetails;
    // A box test, not a distance: the first point within RangeDist in range and ValueDist in value
    // of (X, Y); -1 when none.
    for (int i = 0; i < PointCount(); ++i) {
        if (std::fabs(FX[std::size_t(i)] - X) < d.RangeDist &&
            std::fabs(FY[std::size_t(i)] - Y) < d.ValueDist) {
            return i;
        }
    }
    return -1;
}

// The point whose half-way boundaries hold X; at or beyond the last point's range, the last point.
int TCtlCorrsChart::NearestPointIndex(double X) const {
    // Points at 0, 100, 200 and X = 140: the mid 150 is above X, the mid 50 is not, so 1; X = 160
    // gives 2 and X = -10 gives 0. An empty curve also gives 0, which callers must check against
    // PointCount.
    const int last = PointCount() - 1;
    if (last < 0) {
        return 0;
    }
    if (X >= FX[std::size_t(last)]) {
        return last;
    }
    double upper = FX[std::size_t(last)];
    for (int n = last; n >= 1; --n) {
        const double mid = (FX[std::size_t(n - 1)] + FX[std::size_t(n)]) / 2;
        if (mid <= X && X < upper) {
            return n;
        }
        upper = mid;
    }
    return 0;
}

// Interpolated on the segment that holds X; before the first point and beyond the last the first
// and the last segment go on.
double TCtlCorrsChart::CalcYValueForXValue(double X) const {
    const int count = PointCount();
    if (count == 0) {
        return 0;
    }
    if (count == 1) {
        return FY[0];
    }
    // NearestPointIndex may name the point right of X; stepping back and clamping picks the
    // segment start. Points (0,0), (100,10), (200,30): X = 160 gives nearest 2, so segment 1 and y
    // = 10 + 20 x 60 / 100 = 22; X = 250 clamps to segment 1, y = 10 + 20 x 150 / 100 = 40.
    int a = NearestPointIndex(X);
    if (X < FX[std::size_t(a)]) {
        --a;
    }
    a = std::clamp(a, 0, count - 2);
    const double x0 = FX[std::size_t(a)], x1 = FX[std::size_t(a + 1)];
    const double y0 = FY[std::size_t(a)], y1 = FY[std::size_t(a + 1)];
    // Two equal ranges give the left value instead of dividing by zero.
    return x1 != x0 ? y0 + (y1 - y0) * (X - x0) / (x1 - x0) : y0;
}

bool TCtlCorrsChart::PointInLimits(double Value, double Range) const {
    const TCorrTypeDetails& d = FCorrection->FDetails;
    const double e = 1e-9;
    // One step beyond each limit, plus a small epsilon, still counts as inside.
    return Range >= d.RangeMin - d.RangeStep - e && Range <= d.RangeMax + d.RangeStep + e &&
           Value >= d.ValueMin - d.ValueStep - e && Value <= d.ValueMax + d.ValueStep + e;
}

int TCtlCorrsChart::LastValidPointIndex() const {
    // The curve ends before the first point that is flagged disabled and also lies outside the
    // limits; a flagged point inside the limits still counts. With none the last index is
    // returned, and -1 when point 0 is such a point.
    for (int i = 0; i < FCorrection->FCorrPointCount; ++i) {
        if (TModuleTarvo::IsDisabledCorrPoint(FCorrection->GetCorrPoint(i)) &&
            !PointInLimits(PointValue(i), PointRange(i))) {
            return i - 1;
        }
    }
    return FCorrection->FCorrPointCount - 1;
}

bool TCtlCorrsChart::FarFromPoint(double A, double B) const {
    // Two ranges count as apart when at least RangeDist separates them.
    return std::fabs(B - A) >= FCorrection->FDetails.RangeDist;
}

bool TCtlCorrsChart::CanAddPoint() const {
    // A correction for which IsEzpCorrection holds keeps its set of points: nothing may be added
    // or removed.
    return PointCount() < FCorrection->FCorrPointCount && !FCorrection->IsEzpCorrection();
}

bool TCtlCorrsChart::CanRemovePoint() const {
    // At least three, so that removing an inner point leaves the two endpoints.
    return PointCount() >= 3 && !FCorrection->IsEzpCorrection();
}

bool TCtlCorrsChart::CanLowerValue(int Index) const {
    // Under the EZP rules points 0 and 1 may be neither lowered nor, below, raised.
    return !FCorrection->IsEzpCorrection() || Index > 1;
}

bool TCtlCorrsChart::CanRaiseValue(int Index, double Value) const {
    if (!FCorrection->IsEzpCorrection()) {
        return true;
    }
    // The last EZP point may not rise above the stored value of the point before it, plus the
    // tolerance.
    if (Index < 2) {
        return false;
    }
    if (Index != PointCount() - 1) {
        return true;
    }
    return Value <= FCorrection->GetCorrPoint(Index - 1)->FValue->DoubleValue() + KTolerance;
}

bool TCtlCorrsChart::LinkedEzpPoint(int Index, double Value) const {
    // Under the EZP rules point 2 takes point 3 along when point 3 is stored level with or above
    // it, or above the new value. Stored 10 and 8: a new value of 9 leaves point 3 alone, a new
    // value of 7 sets both to 7.
    if (!FCorrection->IsEzpCorrection() || Index != 2 || PointCount() < 4) {
        return false;
    }
    const double stored2 = FCorrection->GetCorrPoint(2)->FValue->DoubleValue();
    const double stored3 = FCorrection->GetCorrPoint(3)->FValue->DoubleValue();
    return stored3 >= stored2 - KTolerance || stored3 > Value + KTolerance;
}

void TCtlCorrsChart::SetPointValue(int Index, double Value) {
    // Changes only the local curve; StorePoints writes it.
    FY[std::size_t(Index)] = Value;
    FCurveDirty = true;
}

void TCtlCorrsChart::StorePoints() {
    {
        TVariable::TSectionLock lock("TCtlCorrsChart.StorePoints");
        for (int i = 0; i < FCorrection->FCorrPointCount; ++i) {
            TCorrectionPoint* point = FCorrection->GetCorrPoint(i);
            if (i < PointCount()) {
                point->FRange->SetDoubleValue(FX[std::size_t(i)]);
                point->FValue->SetDoubleValue(FY[std::size_t(i)]);
            } else {
                TModuleTarvo::ClearCorrPoint(point);
            }
        }
    }
    if (OrvexLogic) {
        OrvexLogic->InvalidateGasMap();
    }
}

int TCtlCorrsChart::AddToCurve(double X, double Y) {
    // upper_bound keeps FX sorted, and an equal range goes after the existing one; the new index
    // is returned.
    const auto at = std::upper_bound(FX.begin(), FX.end(), X);
    const auto index = at - FX.begin();
    FX.insert(at, X);
    FY.insert(FY.begin() + index, Y);
    FCurveDirty = true;
    return int(index);
}

void TCtlCorrsChart::DeleteFromCurve(int Index) {
    FX.erase(FX.begin() + Index);
    FY.erase(FY.begin() + Index);
    FCurveDirty = true;
}

void TCtlCorrsChart::AddPoint(double X, double Y) {
    // Stores at once, then reselects by searching for the point at the inserted coordinates.
    AddToCurve(X, Y);
    StorePoints();
    SelectPoint(FindPointAt(X, Y));
    ForceChartBindings();
}

int TCtlCorrsChart::IndexAfterDelete(int Deleted) const {
    // Runs after the delete, so PointCount is already lower: deleting 0 or 1 selects 1 when more
    // than two points remain, else 0; deleting 4 selects 3.
    if (Deleted < 2) {
        return PointCount() > 2 ? 1 : 0;
    }
    return Deleted - 1;
}

// --- selection

void TCtlCorrsChart::SelectPoint(int Index) {
    // Selecting always asks for edit mode; a negative index lets SwitchEditMode choose the middle
    // point.
    FChtCorrsSeriesPointsIdx = Index;
    SwitchEditMode(true);
    UpdateSelectedMarker();
}

void TCtlCorrsChart::SwitchEditMode(bool Value) {
    if (Value) {
        // With no selection the middle valid point is chosen: n = 4 gives (4 - 1) / 2 + 1 = 2.
        // With n of 1 or less nothing is chosen and edit mode stays off.
        if (FChtCorrsSeriesPointsIdx < 0 && FCorrection) {
            const int n = LastValidPointIndex();
            if (n > 1) {
                FChtCorrsSeriesPointsIdx = (n - 1) / 2 + 1;
            }
        }
        if (FChtCorrsSeriesPointsIdx >= 0) {
            FEditMode = true;
        }
    } else {
        FEditMode = false;
        FChtCorrsSeriesPointsIdx = -1;
    }
    // An index past the curve falls back to the last point, and to -1 when the curve is empty.
    if (FChtCorrsSeriesPointsIdx >= PointCount()) {
        FChtCorrsSeriesPointsIdx = PointCount() - 1;
    }
    // Entering or staying in edit mode restarts the blink with a white marker.
    if (InEditMode()) {
        FChtCorrsTickCount = TickCount64();
        FMarkerWhite = true;
        Series_CORRS_CHANGE->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qc(FCorrColor), 2), Qt::white, 7));
    }
    if (CommonUi) {
        CommonUi->EnableControls(PnlEditButtons, InEditMode(), true, QString());
    } else {
        PnlEditButtons->setEnabled(InEditMode());
    }
    UpdateAddRemoveButtons();
    UpdateSelectedMarker();
}

void TCtlCorrsChart::UpdateSelectedMarker() {
    // The marker and the coordinates label show only for a selection that lies on the curve.
    const bool active = InEditMode() && FChtCorrsSeriesPointsIdx < PointCount();
    if (active) {
        const int sel = FChtCorrsSeriesPointsIdx;
        SetPoint(Series_CORRS_CHANGE, FX[std::size_t(sel)] + KLineShift, FY[std::size_t(sel)]);
        PnlSelectedPointCoords->setText(
            FormatPointCoords(sel, QStringLiteral("( "), QStringLiteral(" ; "), QStringLiteral(" )")));
    }
    Series_CORRS_CHANGE->setVisible(active);
    PnlSelectedPointCoords->setVisible(active);
    ReplotLive();
}

void TCtlCorrsChart::UpdateAddRemoveButtons() {
    if (!FCorrection) {
        return;
    }
    BtBEditManualAdd->setEnabled(CanAddPoint() && InEditMode());
    BtBEditManualRemove->setEnabled(CanRemovePoint() && InEditMode());
}

QString TCtlCorrsChart::FormatPointCoords(int Index, const QString& Prefix, const QString& Separator,
                                          const QString& Suffix) const {
    const TCorrTypeDetails& d = FCorrection->FDetails;
    // Ranges up to 1000 show two decimals, larger ones none; values get the decimals their step
    // needs, so step 0.5 gives %.1f.
    const QString xFormat = d.RangeMax <= 1000 ? QStringLiteral("%.2f") : QStringLiteral("%.0f");
    const QString yFormat =
        QStringLiteral("%.") + QString::number(StepDecimals(d.ValueStep)) + QLatin1Char('f');
    return Prefix + Format(xFormat, {PointX(Index)}) + Separator + Format(yFormat, {PointY(Index)}) + Suffix;
}

// --- drawing

bool TCtlCorrsChart::CheckRangeValueTypes() {
    const int range = FCorrection->FRangeType->IntValue();
    const int value = FCorrection->FValueType->IntValue();
    QString text;
    // Range types outside 1..33 and value types outside 1..10 are not drawn: the chart is hidden
    // and the red label shows a line for each unsupported type.
    if (range < 1 || range > 33) {
        text += Format(QStringLiteral("%s [%d]"),
                       {Translate("This correction uses ranges that are not supported by this PC software"),
                        range}) +
                QStringLiteral("\r\n");
    }
    if (value < 1 || value > 10) {
        text += Format(QStringLiteral("%s [%d]"),
                       {Translate("This correction uses values that are not supported by this PC software"),
                        value}) +
                QStringLiteral("\r\n");
    }
    const bool valid = text.isEmpty();
    LblRangeValueWarning->setText(text.trimmed());
    FChart->setVisible(valid);
    LblRangeValueWarning->setVisible(!valid);
    return valid;
}

void TCtlCorrsChart::UpdateChart(bool RefreshPoints) {
    if (!FCorrection || !CheckRangeValueTypes()) {
        return;
    }
    // RefreshPoints rebuilds FX/FY from the stored variables; without it the current curve is only
    // measured for the value axis. Loading stops at the first point outside the limits.
    if (RefreshPoints) {
        FX.clear();
        FY.clear();
        FCurveDirty = true;
    }
    const int n = LastValidPointIndex();
    double lowest = 0, highest = 0;
    for (int i = 0; i <= n; ++i) {
        double range = 0, value = 0;
        if (RefreshPoints) {
            TCorrectionPoint* point = FCorrection->GetCorrPoint(i);
            range = point->FRange->DoubleValue();
            value = point->FValue->DoubleValue();
        } else {
            range = PointRange(i);
            value = PointValue(i);
        }
        if (!PointInLimits(value, range)) {
            break;
        }
        if (RefreshPoints) {
            AddToCurve(range, value);
        }
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    const TCorrTypeDetails& d = FCorrection->FDetails;
    // lowest and highest start at 0, so only values beyond the display range widen the axis: a
    // display minimum of -20 and a lowest value of -25 give floor(-35.6) = -36. The maximum widens
    // only when a value exceeds ValueMax, so 40.2 gives Round(50.7) = 51.
    const double min = d.DisplayValueMin <= lowest ? d.DisplayValueMin : std::floor(lowest - 0.6 - 10);
    const double max = d.ValueMax >= highest ? d.DisplayValueMax : double(Round(highest + 0.5 + 10));
    FChart->yAxis->setRange(min, max);
    // Reloading may shorten the curve, so the selection is pulled back onto it.
    if (FChtCorrsSeriesPointsIdx >= PointCount()) {
        FChtCorrsSeriesPointsIdx = PointCount() - 1;
    }
    UpdateSelectedMarker();
    UpdateAddRemoveButtons();
    FullReplot();
}

double TCtlCorrsChart::ValueAxisMin() const {
    return FChart->yAxis->range().lower;
}

double TCtlCorrsChart::ValueAxisMax() const {
    return FChart->yAxis->range().upper;
}

void TCtlCorrsChart::ApplyRangeTypeToAxis(const TVariableChange&) {
    const TCorrTypeDetails& d = FCorrection->FDetails;
    // The range axis takes the type's display range, ticks every RangeIncrement (1 when unset) and
    // the first point's unit.
    FChart->xAxis->setRange(d.DisplayRangeMin, d.DisplayRangeMax);
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(d.RangeIncrement > 0 ? d.RangeIncrement : 1);
    FChart->xAxis->setTicker(ticker);
    LblBottomAxis->SetCaption(Format(QStringLiteral("[%s]"), {FCorrection->GetCorrPoint(0)->FRangeUnit}));
    FUpdateChartRequired = true;
}

void TCtlCorrsChart::ApplyValueTypeToAxis(const TVariableChange&) {
    const TCorrTypeDetails& d = FCorrection->FDetails;
    // The same for the value axis, with ValueIncrement and the value unit.
    FChart->yAxis->setRange(d.DisplayValueMin, d.DisplayValueMax);
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(d.ValueIncrement > 0 ? d.ValueIncrement : 1);
    FChart->yAxis->setTicker(ticker);
    LblLeftAxis->SetCaption(Format(QStringLiteral("[%s]"), {FCorrection->GetCorrPoint(0)->FValueUnit}));
    FUpdateChartRequired = true;
}

void TCtlCorrsChart::PlaceAxisLabels() {
    // coordToPixel can give 0 or less before the chart is laid out, and the labels are then left
    // where they are.
    const int left = int(FChart->xAxis->coordToPixel(FChart->xAxis->range().lower));
    if (left > 0) {
        LblLeftAxis->move(left + 6, LblLeftAxis->y());
    }
    const int right = int(FChart->xAxis->coordToPixel(FChart->xAxis->range().upper));
    if (right > 0) {
        LblBottomAxis->move(right - 6 - LblBottomAxis->width(),
                            FChart->height() - 25 - LblBottomAxis->height());
    }
    for (TAdvSmoothLabel* label : {LblLeftAxis, LblBottomAxis}) {
        QFont font = label->font();
        // Font pixel size follows the label's height: 17 px gives 7 + 4 = 11.
        font.setPixelSize(int(Round(label->height() * 7.0 / 17.0 + 4)));
        label->setFont(font);
    }
}

void TCtlCorrsChart::SetAxisLabelColors(TColor AColor) {
    // The new colour goes into the curve at once, and into the selection marker the next time its
    // style is set; the curve is redrawn at the next full replot.
    FCorrColor = AColor;
    Series_CORRS_POINTS->setPen(QPen(Qc(AColor), 5));
    Series_CORRS_POINTS->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qc(AColor)), Qc(AColor), 8));
    FCurveDirty = true;
}

void TCtlCorrsChart::RefreshCurveSeries() {
    QVector<double> x(FX.begin(), FX.end());
    QVector<double> y(FY.begin(), FY.end());
    // FX is kept sorted, so the data is passed as already sorted.
    Series_CORRS_POINTS->setData(x, y, true);
    ++FCurveRebuildCount;
    FCurveDirty = false;
}

void TCtlCorrsChart::FullReplot() {
    // Rebuilds the curve data only when it changed, then queues a replot of the whole chart.
    if (FCurveDirty) {
        RefreshCurveSeries();
    }
    ++FFullReplotCount;
    QueueReplot(FChart);
}

void TCtlCorrsChart::ReplotLive() {
    if (FFullReplotCount == 0) {
        return;  // the first full replot draws the live layer too
    }
    ReplotLayer(FLiveLayer);
}

QPoint TCtlCorrsChart::ValueToPixel(double X, double Y) const {
    return QPoint(int(std::lround(FChart->xAxis->coordToPixel(X))),
                  int(std::lround(FChart->yAxis->coordToPixel(Y))));
}

double TCtlCorrsChart::ChtCorrsXValueForMousePos(int X) const {
    return FChart->xAxis->pixelToCoord(X);
}

double TCtlCorrsChart::ChtCorrsYValueForMousePos(int Y) const {
    return FChart->yAxis->pixelToCoord(Y);
}

// --- live display

TVariable* TCtlCorrsChart::ActualInputVariable() const {
    auto* tarvo = Module<TModuleTarvo>();
    if (!tarvo || !FCorrection) {
        return nullptr;
    }
    TUIStateTarvo* t = tarvo->UIState();
    auto* emulModule = Module<TModuleEmul>();
    TUIStateEmul* emul = emulModule ? emulModule->UIState() : nullptr;
    auto* obdModule = Module<TModuleOBD>();
    TUIStateOBD* obd = obdModule ? obdModule->UIState() : nullptr;
    auto* diModule = Module<TModuleDI>();
    TUIStateDI* di = diModule ? diModule->UIState() : nullptr;
    // The raw direct-injection Tb input is offered only when the UI is in direct mode.
    const bool direct = OrvexController && OrvexController->UIFlags()[uiDirect];
    // Only the low seven bits of the range type pick the input.
    switch (FCorrection->FRangeType->IntValue() & 0x7F) {
        case LinearCorr_Range_Tb:
        case LinearCorr_Range_TbWide:
            return t->FRealAvgTb;
        case LinearCorr_Range_RawTb_DI:
            return direct && di ? di->FDIRealAvgRawTb : nullptr;
        case LinearCorr_Range_Rpm:
        case LinearCorr_Range_RpmWide:
            return t->FRealRPM;
        case LinearCorr_Range_Tgas:
            return t->FRealTgas;
        case LinearCorr_Range_Tred:
            return t->FRealTred;
        case LinearCorr_Range_Teng:
            return obd ? obd->FOBDCoolantTemp : nullptr;
        case LinearCorr_Range_Psys:
        case LinearCorr_Range_PsysWide:
            return t->FRealPsys;
        case LinearCorr_Range_Pcol:
        case LinearCorr_Range_PcolWide:
            return t->FRealPcol;
        case LinearCorr_Range_Pred:
            return t->FRealPred;
        case LinearCorr_Range_VoltAnIn1:
        case LinearCorr_Range_VoltAnIn2:
        case LinearCorr_Range_VoltAnIn3:
        case LinearCorr_Range_VoltAnIn4:
        case LinearCorr_Range_VoltAnIn5: {
            // The input number is the offset from VoltAnIn1 plus one: VoltAnIn3 reads
            // FRealAnalogInput[3].
            const int input = (FCorrection->FRangeType->IntValue() & 0x7F) - LinearCorr_Range_VoltAnIn1 + 1;
            return emul ? emul->FRealAnalogInput[std::size_t(input)] : nullptr;
        }
        case LinearCorr_Range_VoltAnOut1:
            return emul ? emul->FRealAnalogOutput[eot1] : nullptr;
        case LinearCorr_Range_VoltAnOut2:
            return emul ? emul->FRealAnalogOutput[eot2] : nullptr;
        case LinearCorr_Range_TbDelta:
            return t->FRealDeltaAvgTb;
        case LinearCorr_Range_RawTbDelta_DI:
            return di ? di->FDIRealDeltaAvgRawTb : nullptr;
        case LinearCorr_Range_PcolDelta:
            return t->FRealDeltaPcol;
        case LinearCorr_Range_AnIn1Delta:
            return emul ? emul->FEmulRealDeltaIn1 : nullptr;
        case LinearCorr_Range_AnOut1Delta:
            return emul ? emul->FEmulRealDeltaOut1 : nullptr;
        case LinearCorr_Range_LoadTb:
            return t->FRealLoadTb;
        case LinearCorr_Range_LoadTg:
            return t->FRealLoadTg;
        case LinearCorr_Range_LoadEngine:
            return t->FRealEngineLoad;
        case LinearCorr_Range_LoadObd:
            return obd ? obd->FOBDLoad : nullptr;
        case LinearCorr_Range_SpeedObd:
            return obd ? obd->FOBDSpeed : nullptr;
        case LinearCorr_Range_Supply12VwG:
            return t->FRealSupply12VwG;
        case LinearCorr_Range_CalcedPcol:
        case LinearCorr_Range_CalcedPcolWide:
            return t->FRealCaledPcolForMaps;
        default:
            return nullptr;
    }
}

void TCtlCorrsChart::UpdateCross() {
    const QCPRange xr = FChart->xAxis->range();
    const QCPRange yr = FChart->yAxis->range();
    TVariable* input = ActualInputVariable();
    // Without a live input or actual correction the cross sits at the lower-left corner of the
    // axes.
    double x = xr.lower, y = yr.lower;
    if (input && FCorrection->FActualCorr) {
        x = input->DoubleValue();
        y = FCorrection->FActualCorr->DoubleValue();
    }
    SetLine(Series_CORRS_VLINE, x + KLineShift, yr.lower, x + KLineShift, yr.upper);
    SetLine(Series_CORRS_HLINE, xr.lower, y, xr.upper, y);
    SetPoint(Series_CORRS_ACTUAL, x, y);
    auto* tarvo = Module<TModuleTarvo>();
    // The vertical line always shows; the horizontal line and the actual point only while the
    // system state is SS_RUN_GAS.
    const bool onGas = tarvo && tarvo->UIState()->FRealSystemState->IntValue() == SS_RUN_GAS;
    Series_CORRS_HLINE->setVisible(onGas);
    Series_CORRS_ACTUAL->setVisible(onGas);
}

void TCtlCorrsChart::UpdateWorkLine() {
    const int type = FCorrection->FRangeType->IntValue() & 0x7F;
    auto* tarvo = Module<TModuleTarvo>();
    // Only pressure (Psys) ranges have a work line, drawn at the working pressure.
    const bool pressure = type == LinearCorr_Range_Psys || type == LinearCorr_Range_PsysWide;
    if (pressure && tarvo) {
        const QCPRange yr = FChart->yAxis->range();
        const double x = tarvo->UIState()->FWorkingPressure->DoubleValue() + KLineShift;
        SetLine(Series_CORRS_WORKLINE, x, yr.lower, x, yr.upper);
    }
    Series_CORRS_WORKLINE->setVisible(pressure && tarvo);
}

void TCtlCorrsChart::AutoJump() {
    TAction* jump = OrvexControllerVcl ? OrvexControllerVcl->Action("ActPreferencePointAutoJump") : nullptr;
    // Auto jump needs the preference action checked, application mode active, this view allowed
    // and no drag or press in progress.
    if (!jump || !jump->isChecked() || !OrvexManager || !OrvexManager->IsApplicationModeActive() ||
        !FAllowAutoJumpForView || FPauseAutoJump) {
        return;
    }
    if (TVariable* input = ActualInputVariable()) {
        const int nearest = NearestPointIndex(input->DoubleValue());
        // Selecting also re-enters edit mode when it was off, even if the nearest point is already
        // the selection.
        if (nearest != FChtCorrsSeriesPointsIdx || !InEditMode()) {
            SelectPoint(nearest);
        }
    }
}

void TCtlCorrsChart::Blink() {
    // Flips at most once per KBlinkMs while the marker shows; outside edit mode FMarkerWhite
    // becomes false, so the marker settles filled.
    if (!Series_CORRS_CHANGE->visible() || TickCount64() - FChtCorrsTickCount <= KBlinkMs) {
        return;
    }
    FChtCorrsTickCount = TickCount64();
    FMarkerWhite = FEditMode && !FMarkerWhite;
    Series_CORRS_CHANGE->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qc(FCorrColor), 2),
                                                         FMarkerWhite ? QColor(Qt::white) : Qc(FCorrColor),
                                                         7));
}

void TCtlCorrsChart::UpdateCyclicValues() {
    if (!FCorrection) {
        return;
    }
    // Live elements first, then one redraw: a pending chart update, else the curve when dirty,
    // else the live layer alone.
    UpdateCross();
    UpdateWorkLine();
    AutoJump();
    Blink();
    if (FUpdateChartRequired) {
        const bool refresh = FUpdateChartRefreshPoints;
        // The flags are cleared before UpdateChart, so requests raised inside it are kept for the
        // next call.
        FUpdateChartRequired = false;
        FUpdateChartRefreshPoints = false;
        UpdateChart(refresh);
    } else if (FCurveDirty) {
        FullReplot();
    } else {
        ReplotLive();
    }
}

// --- markings

void TCtlCorrsChart::AddMarking(const TMessageParams&) {
    // The marking is the live (input, actual correction) point; markings stay until
    // MARKINGS_CLEAR.
    TVariable* input = FCorrection ? ActualInputVariable() : nullptr;
    if (!input || !FCorrection->FActualCorr) {
        return;
    }
    Series_CORRS_MARKINGS->addData(input->DoubleValue(), FCorrection->FActualCorr->DoubleValue());
    ReplotLive();
}

void TCtlCorrsChart::ClearMarkings(const TMessageParams&) {
    Series_CORRS_MARKINGS->data()->clear();
    ReplotLive();
}

// --- keyboard

void TCtlCorrsChart::ChartKeyboardEvent(TVirtualKey Key, TShiftState Shift) {
    // For callers that do not need to know whether the key was handled.
    bool handled = false;
    ChartKeyboardEvent(Key, handled, Shift);
}

void TCtlCorrsChart::ChartKeyboardEvent(TVirtualKey Key, bool& Handled, TShiftState Shift) {
    const int p = FChtCorrsSeriesPointsIdx;
    // Keys work only with a selected point on the curve; otherwise Handled is false for the
    // caller.
    if (!FCorrection || p < 0 || p >= PointCount()) {
        Handled = false;
        return;
    }
    Handled = true;
    // Ctrl alone turns Left and Right into moving the selection to the previous or the next point.
    const bool ctrlOnly = Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt);
    if (ctrlOnly && Key == VK_LEFT) {
        Key = VK_NEXT;
    } else if (ctrlOnly && Key == VK_RIGHT) {
        Key = VK_PRIOR;
    }
    const TCorrTypeDetails& d = FCorrection->FDetails;
    // Shift makes each step five times as large.
    const double c = Shift.Contains(ssShift) ? 5 : 1;
    const int last = PointCount() - 1;
    // Endpoints keep their range: only inner points move sideways, each staying at least one
    // RangeStep from its neighbours. Step 50 and points 100, 200, 300: Left on 200 gives max(150,
    // 150) = 150, and a second Left stays at 150.
    const bool inner = p > 0 && p < last;
    switch (Key) {
        case VK_ESCAPE:
            SwitchEditMode(false);
            break;
        case VK_PRIOR:
            if (p < last) {
                SelectPoint(p + 1);
            }
            break;
        case VK_NEXT:
            if (p > 0) {
                SelectPoint(p - 1);
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (inner) {
                double x = 0;
                if (Key == VK_LEFT) {
                    x = std::max(ClosestRangeValue(FX[std::size_t(p)] - c * d.RangeStep),
                                 FX[std::size_t(p - 1)] + d.RangeStep);
                } else {
                    x = std::min(ClosestRangeValue(FX[std::size_t(p)] + c * d.RangeStep),
                                 FX[std::size_t(p + 1)] - d.RangeStep);
                }
                if (std::fabs(x - FX[std::size_t(p)]) > 1e-9) {
                    FX[std::size_t(p)] = x;
                    FCurveDirty = true;
                    StorePoints();
                }
                ForceChartBindings();
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            const bool up = Key == VK_UP;
            // A move refused by the EZP rules beeps; one past the value limits is dropped
            // silently. The value is rounded to its step and, for a linked EZP point, copied to
            // the next point.
            const double v = FY[std::size_t(p)] + (up ? c : -c) * d.ValueStep;
            const bool allowed = up ? CanRaiseValue(p, v) : CanLowerValue(p);
            if (!allowed) {
                Beep(up ? "EdtSelectedPointIndexAndInputKeyDown /UP"
                        : "EdtSelectedPointIndexAndInputKeyDown /DOWN");
                break;
            }
            if (up ? v > d.ValueMax + 1e-9 : v < d.ValueMin - 1e-9) {
                break;
            }
            const double rounded = RoundValue(v);
            if (std::fabs(rounded - FY[std::size_t(p)]) > 1e-9) {
                const bool linked = LinkedEzpPoint(p, rounded);
                SetPointValue(p, rounded);
                if (linked) {
                    SetPointValue(p + 1, rounded);
                }
                StorePoints();
            }
            ForceChartBindings();
            break;
        }
        case VK_INSERT:
            // Inserts midway between the selection and the next point, snapped to the range step,
            // unless that lands within RangeDist of the selection: 100 and 200 with step 50 add
            // 150 with the mean value, rounded.
            if (Shift.Contains(ssRight)) {
                break;
            }
            if (p < last && CanAddPoint()) {
                const double x = ClosestRangeValue((FX[std::size_t(p)] + FX[std::size_t(p + 1)]) / 2);
                if (FarFromPoint(FX[std::size_t(p)], x)) {
                    AddPoint(x, RoundValue((FY[std::size_t(p)] + FY[std::size_t(p + 1)]) / 2));
                    // After the insert the selection is moved to the point nearest the new range.
                    FChtCorrsSeriesPointsIdx = NearestPointIndex(x);
                    break;
                }
            }
            Beep("EdtSelectedPointIndexAndInputKeyDown /INSERT");
            break;
        case VK_DELETE:
            // Deletion reuses the Ctrl+click path: the point is marked and a left mouse up at its
            // pixel deletes it.
            if (Shift.Contains(ssLeft)) {
                break;
            }
            if (inner && CanRemovePoint()) {
                FChtCorrsSeriesPointsIdxForDelete = p;
                FDragPending = FDragging = false;
                ChtCorrsMouseUp(Qt::LeftButton, TShiftState(),
                                ValueToPixel(FX[std::size_t(p)], FY[std::size_t(p)]));
            } else {
                Beep("EdtSelectedPointIndexAndInputKeyDown /DELETE");
            }
            break;
        default:
            Handled = false;
            return;
    }
    // Each handled key that leaves a selection stores the points and resumes auto jump, as at the
    // end of a drag.
    if (FChtCorrsSeriesPointsIdx >= 0) {
        UpdateSelectedMarker();
        ChtCorrsEndDrag();
    }
}

void TCtlCorrsChart::EditButtonClick(TVirtualKey Key, bool WithShiftState, bool EndDrag) {
    ChartKeyboardEvent(Key, WithShiftState ? TCommonUi::KeyboardShiftState() : TShiftState());
    // With EndDrag and a selection the points are stored once more and auto jump resumes.
    if (EndDrag && FCorrection && FChtCorrsSeriesPointsIdx >= 0) {
        ChtCorrsEndDrag();
    }
}

// --- mouse

bool TCtlCorrsChart::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FChart) {
        switch (Event->type()) {
            case QEvent::MouseMove:
                ChtCorrsMouseMove(static_cast<QMouseEvent*>(Event));
                break;
            case QEvent::MouseButtonPress:
                ChtCorrsMouseDown(static_cast<QMouseEvent*>(Event));
                break;
            // The drag flags are cleared first; a release after a real drag only stores, a plain
            // click goes to ChtCorrsMouseUp.
            case QEvent::MouseButtonRelease: {
                auto* e = static_cast<QMouseEvent*>(Event);
                const bool dragged = FDragging;
                FDragPending = FDragging = false;
                if (dragged) {
                    ChtCorrsEndDrag();
                } else if (FCorrection) {
                    ChtCorrsMouseUp(e->button(), ShiftStateOf(e->modifiers()), e->position().toPoint());
                }
                break;
            }
            case QEvent::Leave:
                QToolTip::hideText();
                break;
            default:
                break;
        }
    } else if ((Watched == LblLeftAxis || Watched == LblBottomAxis) && BindingUtils) {
        auto* label = static_cast<QWidget*>(Watched);
        // A right press on an axis label goes to the signalization handling and is consumed.
        if (Event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(Event);
            if (e->button() == Qt::RightButton) {
                BindingUtils->SignalizationControlMouseDown(label, e->button());
                return true;
            }
        } else if (Event->type() == QEvent::Leave) {
            BindingUtils->SignalizationControlMouseExit(label);
        }
    } else if (Watched == FPanel && Event->type() == QEvent::Resize) {
        // The button column keeps its designed width, scaled as the buttons in it.
        const TResizeHelper* helper = TResizeHelper::RecordingHelper(PnlEditButtons);
        // The width comes from the resize helper recording the button panel, 1.0 when there is
        // none.
        const double scale = helper ? helper->FWidthScale : 1.0;
        const int column = int(std::lround(54 * scale));
        const QSize size = FPanel->size();
        PnlEditButtons->setGeometry(size.width() - column, 0, column, size.height());
        FChart->setGeometry(0, 0, size.width() - column - 2, size.height());
        LblRangeValueWarning->setGeometry(FChart->geometry());
    }
    return QWidget::eventFilter(Watched, Event);
}

void TCtlCorrsChart::ChtCorrsMouseMove(QMouseEvent* Event) {
    if (!FCorrection) {
        return;
    }
    const QPoint pos = Event->position().toPoint();
    // A drag starts only after the press has moved the platform's start-drag distance; until then
    // a move only updates the hover cursor and hint.
    if (FDragPending && (Event->buttons() & Qt::LeftButton)) {
        if (!FDragging && (pos - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
            FDragging = true;
        }
        if (FDragging) {
            ChtCorrsDragOver(pos);
            return;
        }
    }
    const int i = FindPointAt(ChtCorrsXValueForMousePos(pos.x()), ChtCorrsYValueForMousePos(pos.y()));
    if (i >= 0 && !FMouseCapture) {
        FMouseCapture = true;
        FChart->setCursor(Qt::PointingHandCursor);
    } else if (i < 0 && FMouseCapture) {
        FMouseCapture = false;
        FChart->unsetCursor();
    }
    ShowPointHint(i);
}

void TCtlCorrsChart::ShowPointHint(int Index) {
    // A miss clears both the stored tooltip and any shown one.
    if (Index < 0) {
        FChart->setToolTip(QString());
        QToolTip::hideText();
        return;
    }
    const QString text = FormatPointCoords(Index, QString(), QStringLiteral(" ; "), QString());
    FChart->setToolTip(text);
    // The tip shows at the point's own pixel, not at the mouse.
    QToolTip::showText(FChart->mapToGlobal(ValueToPixel(PointX(Index), PointY(Index))), text, FChart);
}

void TCtlCorrsChart::ChtCorrsMouseDown(QMouseEvent* Event) {
    if (!FCorrection) {
        return;
    }
    const QPoint pos = Event->position().toPoint();
    const double x = ChtCorrsXValueForMousePos(pos.x());
    const double y = ChtCorrsYValueForMousePos(pos.y());
    const bool ctrl = Event->modifiers() & Qt::ControlModifier;
    // A plain left press on a point selects it, arms a drag and pauses auto jump; a miss sets the
    // selection to -1, so the release selects the nearest point.
    if (Event->button() == Qt::LeftButton && !ctrl) {
        FChtCorrsSeriesPointsIdx = FindPointAt(x, y);
        if (FChtCorrsSeriesPointsIdx >= 0) {
            FDragPending = true;
            FDragStart = pos;
            SelectPoint(FChtCorrsSeriesPointsIdx);
            ForceChartBindings();
            FPauseAutoJump = true;
        }
    } else if (Event->button() == Qt::LeftButton) {
        const int i = FindPointAt(x, y);
        // Ctrl+left deletes only a hit inner point; an endpoint or a miss beeps.
        if (i > 0 && i < PointCount() - 1 && CanRemovePoint()) {
            FChtCorrsSeriesPointsIdxForDelete = i;
            FChtCorrsSeriesPointsIdx = -1;
            FDragPending = FDragging = false;
            ChtCorrsMouseUp(Qt::LeftButton, ShiftStateOf(Event->modifiers()), pos);
        } else {
            Beep("ChtCorrsMouseDown /mbLeft");
        }
    } else if (Event->button() == Qt::RightButton) {
        if (!CanAddPoint()) {
            Beep("ChtCorrsMouseDown /mbRight");
            return;
        }
        // A right press adds at the snapped range with the interpolated, rounded value, unless a
        // point is already hit there or the nearest one is closer than RangeDist; fewer than two
        // points do nothing.
        if (PointCount() < 2) {
            return;
        }
        const double cx = ClosestRangeValue(x);
        if (FindPointAt(cx, y) >= 0) {
            return;
        }
        if (FarFromPoint(FX[std::size_t(NearestPointIndex(cx))], cx)) {
            AddPoint(cx, RoundValue(CalcYValueForXValue(cx)));
            FDragPending = FDragging = false;
            ChtCorrsMouseUp(Qt::RightButton, TShiftState(), pos);
        } else {
            Beep("ChtCorrsMouseDown /mbRight");
        }
    }
}

void TCtlCorrsChart::ChtCorrsDragOver(const QPoint& Pos) {
    // Inner points follow the mouse in range, unsnapped and kept one RangeStep inside their
    // neighbours; the value follows within the limits under the EZP rules, rounded to its step.
    // Nothing is stored until the drag ends.
    const int p = FChtCorrsSeriesPointsIdx;
    if (p < 0 || p >= PointCount()) {
        return;
    }
    const TCorrTypeDetails& d = FCorrection->FDetails;
    const int last = PointCount() - 1;
    if (p > 0 && p < last) {
        double x = ChtCorrsXValueForMousePos(Pos.x());
        x = std::max(x, FX[std::size_t(p - 1)] + d.RangeStep);
        x = std::min(x, FX[std::size_t(p + 1)] - d.RangeStep);
        if (x != FX[std::size_t(p)]) {
            FX[std::size_t(p)] = x;
            FCurveDirty = true;
            SelectPoint(p);
        }
    }
    const double y = ChtCorrsYValueForMousePos(Pos.y());
    if (y >= d.ValueMin && y <= d.ValueMax) {
        const bool allowed = y > FY[std::size_t(p)] ? CanRaiseValue(p, y) : CanLowerValue(p);
        if (allowed) {
            const double rounded = RoundValue(y);
            const bool linked = LinkedEzpPoint(p, rounded);
            if (rounded != FY[std::size_t(p)]) {
                SetPointValue(p, rounded);
                if (linked) {
                    SetPointValue(p + 1, rounded);
                }
            }
        }
    }
    UpdateSelectedMarker();
    ForceChartBindings();
}

void TCtlCorrsChart::ChtCorrsEndDrag() {
    // Stores the edited curve and lets auto jump resume.
    StorePoints();
    FPauseAutoJump = false;
}

void TCtlCorrsChart::ChtCorrsMouseUp(Qt::MouseButton Button, TShiftState Shift, const QPoint& Pos) {
    // With no selection a click other than Ctrl+left selects the point nearest in range; a pending
    // delete is then carried out and stored.
    if (FChtCorrsSeriesPointsIdx < 0 && !(Button == Qt::LeftButton && Shift.Contains(ssCtrl))) {
        SelectPoint(NearestPointIndex(ChtCorrsXValueForMousePos(Pos.x())));
        ForceChartBindings();
    }
    if (Button == Qt::LeftButton && FChtCorrsSeriesPointsIdxForDelete >= 0) {
        const int deleted = FChtCorrsSeriesPointsIdxForDelete;
        DeleteFromCurve(deleted);
        SelectPoint(IndexAfterDelete(deleted));
        StorePoints();
        FChtCorrsSeriesPointsIdxForDelete = -1;
        ForceChartBindings();
    }
    // Every mouse up resumes auto jump.
    FPauseAutoJump = false;
}
