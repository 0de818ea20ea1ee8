#pragma once
// TCtlCorrsChart: the editor of one linear correction curve (up to 10 points, 20 for the internal
// gas-pressure correction), drawn with QCustomPlot. The host page creates it, sets FCorrection,
// moves Panel() into its tab and calls BindCorrPoints; then it calls UpdateCyclicValues on every
// main tick and passes its short-cut keys to ChartKeyboardEvent.
//
// The curve is this chart's own copy of the points (X ascending); it is reloaded from the
// correction's variables only when a point variable changed (a request flag set by the binding,
// handled once per tick) and written back to them after each finished edit (StorePoints, one
// write per point variable; a drag writes once, when it ends). Edits snap to the value type's
// step, so a half-percent type moves by 0.5.
//
// The live cross, the work line, the markings and the two markers sit on a buffered layer of their
// own: a tick that only moves them repaints that layer, not the curve. Main thread only.

#include "AdvKeys.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QCPGraph;
class QCPLayer;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QPushButton;
class TAdvSmoothLabel;
class TLinearCorrs;
class TMessageParams;
class TVariable;
struct TVariableChange;

class TCtlCorrsChart : public QWidget {
    Q_OBJECT
public:
    explicit TCtlCorrsChart(QWidget* AOwner = nullptr);
    ~TCtlCorrsChart() override;

    // The correction edited (not owned); set before BindCorrPoints.
    TLinearCorrs* FCorrection = nullptr;
    // Whether this chart follows the live input (the split page sets it on its own page).
    bool FAllowAutoJumpForView = false;

    QWidget* Panel() const { return FPanel; }
    QCustomPlot* Chart() const { return FChart; }

    // Binds the points, the range type and the value type of FCorrection.
    void BindCorrPoints();
    // Shows the warning instead of the chart for an unsupported type; otherwise the curve (reloaded
    // from the variables with RefreshPoints), the value axis' limits, the marker and the buttons.
    void UpdateChart(bool RefreshPoints);
    // Every main tick: cross, work line, auto jump, blink, then a requested update.
    void UpdateCyclicValues();
    void SetAxisLabelColors(TColor AColor);
    // Key is a Windows virtual key; Handled is false when the key is not the chart's.
    void ChartKeyboardEvent(TVirtualKey Key, bool& Handled, TShiftState Shift);
    void ChartKeyboardEvent(TVirtualKey Key, TShiftState Shift);

    // The curve as shown and the selection, for the host and for checks.
    int PointCount() const { return int(FX.size()); }
    double PointX(int Index) const { return FX[std::size_t(Index)]; }
    double PointY(int Index) const { return FY[std::size_t(Index)]; }
    int SelectedPoint() const { return FChtCorrsSeriesPointsIdx; }
    bool InEditMode() const { return FEditMode && FChtCorrsSeriesPointsIdx >= 0; }
    // How often the curve series was refilled, and how often the whole chart was repainted.
    int CurveRebuildCount() const { return FCurveRebuildCount; }
    int FullReplotCount() const { return FFullReplotCount; }
    // The pixel of a chart value, for pointing at a point.
    QPoint ValueToPixel(double X, double Y) const;

    // The value axis' limits as UpdateChart set them.
    double ValueAxisMin() const;
    double ValueAxisMax() const;

    // The pixel-to-value conversions of the bottom and left axes.
    double ChtCorrsXValueForMousePos(int X) const;
    double ChtCorrsYValueForMousePos(int Y) const;
    double CalcYValueForXValue(double X) const;
    double ClosestRangeValue(double X) const;

    // Named controls of the form.
    TAdvSmoothLabel* LblLeftAxis = nullptr;
    TAdvSmoothLabel* LblBottomAxis = nullptr;
    QLabel* LblRangeValueWarning = nullptr;
    QWidget* PnlEditButtons = nullptr;
    QPushButton* BtBEditManualPrev = nullptr;
    QPushButton* BtBEditManualNext = nullptr;
    QPushButton* BtBEditManualUp = nullptr;
    QPushButton* BtBEditManualDown = nullptr;
    QPushButton* BtBEditManualLeft = nullptr;
    QPushButton* BtBEditManualRight = nullptr;
    QPushButton* BtBEditManualAdd = nullptr;
    QPushButton* BtBEditManualRemove = nullptr;
    QLabel* PnlSelectedPointCoords = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // --- point operations on the curve
    double PointRange(int Index) const;
    double PointValue(int Index) const;
    int FindPointAt(double X, double Y) const;
    int NearestPointIndex(double X) const;
    bool PointInLimits(double Value, double Range) const;
    int LastValidPointIndex() const;
    bool FarFromPoint(double A, double B) const;
    bool CanAddPoint() const;
    bool CanRemovePoint() const;
    bool CanLowerValue(int Index) const;
    bool CanRaiseValue(int Index, double Value) const;
    bool LinkedEzpPoint(int Index, double Value) const;
    double RoundValue(double Value) const;
    void SetPointValue(int Index, double Value);
    void StorePoints();
    void AddPoint(double X, double Y);
    int AddToCurve(double X, double Y);
    void DeleteFromCurve(int Index);
    int IndexAfterDelete(int Deleted) const;

    // --- selection and edit mode
    void SelectPoint(int Index);
    void SwitchEditMode(bool Value);
    void UpdateSelectedMarker();
    void UpdateAddRemoveButtons();
    QString FormatPointCoords(int Index, const QString& Prefix, const QString& Separator,
                              const QString& Suffix) const;
    void ForceChartBindings();

    // --- drawing
    bool CheckRangeValueTypes();
    void ApplyRangeTypeToAxis(const TVariableChange& Change);
    void ApplyValueTypeToAxis(const TVariableChange& Change);
    void PlaceAxisLabels();
    void RefreshCurveSeries();
    void ReplotLive();
    void FullReplot();
    TVariable* ActualInputVariable() const;
    void UpdateCross();
    void UpdateWorkLine();
    void AutoJump();
    void Blink();

    // --- mouse, buttons and messages
    void ChtCorrsMouseMove(QMouseEvent* Event);
    void ChtCorrsMouseDown(QMouseEvent* Event);
    void ChtCorrsDragOver(const QPoint& Pos);
    void ChtCorrsEndDrag();
    void ChtCorrsMouseUp(Qt::MouseButton Button, TShiftState Shift, const QPoint& Pos);
    void ShowPointHint(int Index);
    void EditButtonClick(TVirtualKey Key, bool WithShiftState, bool EndDrag);
    void AddMarking(const TMessageParams& Params);
    void ClearMarkings(const TMessageParams& Params);
    void RequestChartRefresh(const TVariableChange& Change);
    void RequestChartUpdate(const TVariableChange& Change);

    // The page moves the panel into its own layout: it may go before this form does.
    QPointer<QWidget> FPanel;
    QCustomPlot* FChart = nullptr;
    QCPLayer* FLiveLayer = nullptr;
    QCPGraph* Series_CORRS_POINTS = nullptr;
    QCPGraph* Series_CORRS_WORKLINE = nullptr;
    QCPGraph* Series_CORRS_VLINE = nullptr;
    QCPGraph* Series_CORRS_HLINE = nullptr;
    QCPGraph* Series_CORRS_MARKINGS = nullptr;
    QCPGraph* Series_CORRS_ACTUAL = nullptr;
    QCPGraph* Series_CORRS_CHANGE = nullptr;

    std::vector<double> FX, FY;  // the curve, X ascending
    int FBottomAxisSeriesIndex = 0;
    int FChtCorrsSeriesPointsIdx = -1;
    int FChtCorrsSeriesPointsIdxForDelete = -1;
    bool FEditMode = false;
    bool FMouseCapture = false;
    bool FUpdateChartRequired = false;
    bool FUpdateChartRefreshPoints = false;
    std::uint64_t FChtCorrsTickCount = 0;
    bool FMarkerWhite = false;
    bool FPauseAutoJump = false;
    bool FCurveDirty = false;
    // A left press on a point becomes a drag once the mouse moved the system's distance.
    bool FDragPending = false;
    bool FDragging = false;
    QPoint FDragStart;
    TColor FCorrColor = clBlue;
    int FCurveRebuildCount = 0;
    int FFullReplotCount = 0;
};
