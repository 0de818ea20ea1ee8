#pragma once
// The gas-model chart: the model's points (petrol time Tb against gas time Tg, ms), the idle model,
// the multiplier, the template from the collected maps, the trends, the live point with its cursor
// lines, the direct-injection doses and the markings, drawn with QCustomPlot; and the editing of
// the model by mouse, keys and the on-screen buttons.
//
// The chart edits only the main module's local model points and copies a change into the model
// when the storing rule allows: OFF-LINE always, on-line only with "Automatic model save" on.
// Otherwise the change waits for the controller's Write or Cancel.
//
// The point series is kept sorted by Tb; each of its points remembers the local point it came from,
// so a model whose points arrive unsorted is still edited at the right point.
//
// Drawing: every change only marks what is due; UpdateCyclicValues (once per main tick) replots the
// chart at most once. The live point, its cursor lines, the doses and the change marker stand on a
// buffered layer of their own: a tick that moves only them repaints that layer alone. A derived
// series takes new data only when its points changed. Blinks are timed with the program's tick
// clock (Lib.Clock). Main thread only.

#include "AdvKeys.h"
#include "Lib.ControlRtti.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCPCurve;
class QCPItemText;
class QCustomPlot;
class QLabel;
class QScrollArea;
class TAdvGlowButton;
class TMessageParams;
class TModuleDI;
class TModuleTarvo;
class TOrvexManager;
class TUIStateTarvo;
struct TVariableChange;

// The chart's series in drawing order.
enum TModelSeries {
    smMults,
    smTemplate,
    smOrig,
    smPoints,
    smIdleLine,
    smIdle,
    smMapPetrol,
    smTrendPetrol,
    smTrendGas,
    smVLine,
    smHLine,
    smVDIInj1,
    smVDIInj2,
    smVDIInj3,
    smVDIInj4,
    smVDIInj5,
    smVDIInj6,
    smMarkings,
    smActual,
    smChange,
    smCount
};

class TCtlModelChart : public QWidget {
    Q_OBJECT
public:
    // One point of the point series and the local model point it stands for.
    struct TChartPoint {
        double Tb = 0;
        double Tg = 0;
        int Local = 0;
    };

    // The main and DI modules come from the program's manager.
    explicit TCtlModelChart(QWidget* AOwner = nullptr);
    ~TCtlModelChart() override;

    QWidget* Panel() const { return FPanel; }
    QCustomPlot* Chart() const { return FChart; }
    QScrollArea* ScrollBox() const { return FScrBModel; }
    QWidget* ModelControlsPanel() const { return FModelControlsPanel; }
    void SetModelControlsPanel(QWidget* Value) { FModelControlsPanel = Value; }
    int BottomAxisSeriesIndex() const { return FBottomAxisSeriesIndex; }
    std::uint32_t ModelChangeTickCount() const { return FChtModelTickCount; }
    double LocalCalculatedTilt() const { return FLocalCalculatedTilt; }
    int LocalModelChartMaxX() const { return FLocalModelChartMaxX; }
    bool PreventModelChanges() const { return FPreventModelChanges; }
    void SetPreventModelChanges(bool Value);
    bool UpdateInvalidGasMapPanelLocation() const { return FUpdateInvalidGasMapPanelLocation; }
    void SetUpdateInvalidGasMapPanelLocation(bool Value) { FUpdateInvalidGasMapPanelLocation = Value; }
    // True only in edit mode with a point selected.
    bool EditMode() const { return FEditMode && FChtModelSeries0Idx >= 0; }
    void SetEditMode(bool Value);
    bool AllowAutoJumpForView() const { return FAllowAutoJumpForView; }
    void SetAllowAutoJumpForView(bool Value) { FAllowAutoJumpForView = Value; }
    bool RightAxisVisible() const;
    void SetRightAxisVisible(bool Value);
    // The "Multiplier" preference; setting it shows or hides the multiplier and both trends.
    bool MultiplierSerieVisible() const;
    void SetMultiplierSerieVisible(bool Value);
    TUDClickEvent OnMoveModel;
    TUDClickEvent OnTiltModel;
    // Runs when the scroll box around the chart changes size (the host sizes the chart); without
    // it the chart takes the scroll box's size.
    std::function<void()> OnScrollBoxResize;

    // The selected point (index in the point series), -1 for none; the point marked for deletion.
    int SelectedPoint() const { return FChtModelSeries0Idx; }
    int PointMarkedForDelete() const { return FChtModelSeries0IdxForDelete; }
    const std::vector<TChartPoint>& Points() const { return FPoints; }
    bool SeriesActive(TModelSeries Series) const;
    // The x and y values a series shows now.
    std::vector<std::pair<double, double>> SeriesData(TModelSeries Series) const;
    // The fill colour of a series' pointer as shown now (a TColor).
    TColor SeriesBrush(TModelSeries Series) const;
    QWidget* Control(const char* Name) const;
    // Full replots so far (each redraws every layer).
    int FullReplotCount() const { return FFullReplots; }
    // Repaints of the live layer alone so far.
    int LiveReplotCount() const { return FLiveReplots; }

    // --- what the host uses
    void UpdateCyclicValues();
    void DrawModelChart(bool RefreshPoints);
    void UpdateOptionAutoVerify();
    void SetIdleModelActive();
    void CalculateAndSetModel(bool doSet);
    void FormatModelTiltMoveParameters(QString& ModelTilt, QString& ModelMove) const;
    int FindLastPointForModelChart() const;
    // The time of the point series' point i (its local point's), or 65535 outside the drawn points.
    double GetModelPointTbValue(int i) const;
    double GetModelPointTgValue(int i) const;
    // Sets the local point of series point i; with Save it is copied into the model when the
    // storing rule allows; then point i is selected.
    void SetModelPointTbValue(int i, bool Save, double Value);
    void SetModelPointTgValue(int i, bool Save, double Value);
    // Keyboard editing; Handled tells whether the key was taken.
    void ChartKeyboardEvent(TVirtualKey Key, bool& Handled, TShiftState Shift);
    void UpdatePanelManualEditVisibility();
    void PrepareShowHideConfigSetting();
    void InitShowHideDependencies();
    // The show/hide strip: the control panel shown or hidden, the setting stored, and with Notify
    // the other model charts told.
    void PnlShowHideUpdate(bool Value, bool Notify);
    // The storing rule: the local copy goes into the model at once.
    bool ModelWriteableToSettingsFileOrAutoSaved() const;

    // --- geometry over the point series (ms)
    int FindPointAt(double x, double y) const;
    int FindNearestPoint(double x) const;
    static bool IsFarEnoughFromPoint(double a, double b);
    double CalcYValueForXValue(double x) const;
    static double ClampGasTime(double y);
    // Axis values of a pixel of the chart, and back.
    QPointF ValueAt(const QPoint& Pixel) const;
    QPoint PixelOf(double Tb, double Tg) const;

    // --- the mouse steps, with chart pixels
    void ChtModelMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, const QPoint& Pixel);
    void ChtModelMouseMove(Qt::MouseButtons Buttons, const QPoint& Pixel);
    void ChtModelMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, const QPoint& Pixel);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TSeriesState {
        QCPCurve* Curve = nullptr;
        std::vector<std::pair<double, double>> Data;
        bool Active = true;
        TColor Brush = 0;
        std::vector<QCPItemText*> Marks;  // owned by the chart
    };

    void CreateControls();
    void CreateSeries();
    // The trends again from the collected maps (their visibility stays as it is).
    void RefreshTrends();
    void BindVariables();
    // New data for a series: taken, and the replot that its layer needs marked, only when it differs.
    bool SetSeries(TModelSeries Series, std::vector<std::pair<double, double>> Data);
    // One point more at the end of a series: a file's markings replayed one by one cost each one
    // point, not the series again.
    void AddSeriesPoint(TModelSeries Series, double X, double Y);
    // The values beside the points of a series that shows them, from point From on.
    void UpdateMarks(TModelSeries Series, std::size_t From = 0);
    void SetSeriesActive(TModelSeries Series, bool Active);
    void SetSeriesBrush(TModelSeries Series, TColor Color);
    void SetSeriesColor(TModelSeries Series, TColor Color);
    void MarkReplot(TModelSeries Series);
    void Replot();
    void PlaceAxisLabels();
    // Widens the steps of both value scales where the chart is too short for all their labels;
    // true when they changed.
    bool ThinValueTicks();
    void PlaceInvalidGasMapPanel();
    void MarkModelChanged();
    void CopyModelCoordinates();
    void AddPoint(double x, double y);
    void DeleteMarkedPoint();
    void SelectPoint(int i);
    void UpdateChangeMarker();
    void UpdateEditButtons();
    // After every change step: the point series and the tilt figure again, the host's bindings on
    // the chart run.
    void RefreshAfterEdit();
    void SyncPointSeries();
    void EndOfChange();
    void ChtModelDragOver(const QPoint& Pixel);
    void ChtModelEndDrag();
    void MouseUpStep(Qt::MouseButton Button, bool CtrlLeft, const QPoint& Pixel);
    void ShowPointHint(int i);
    void HidePointHint();
    void UpdateLivePoint();
    void UpdateBlinks();
    bool PreferenceChecked(const char* Action) const;
    bool ApplicationMode() const;
    bool ShowHideSettingRegistered() const;
    void SystemStateChanged(const TVariableChange& Change);
    void ModelManualChangeChanged(const TVariableChange& Change);
    void OnMarkingsAdd(const TMessageParams& Params);
    void OnMarkingsClear(const TMessageParams& Params);
    void OnModelPanelShowHide(const TMessageParams& Params);
    // The warning panel takes the mouse only where no model point lies under it.
    bool WarningPanelMouse(QEvent* Event);

    TModuleTarvo* FTarvo = nullptr;
    TModuleDI* FDI = nullptr;
    TUIStateTarvo* FUi = nullptr;
    TOrvexManager* FManager = nullptr;

    QPointer<QWidget> FPanel;
    QCustomPlot* FChart = nullptr;
    QScrollArea* FScrBModel = nullptr;
    // Compared by address only: the event filter may see it while it is being destroyed.
    QObject* FScrViewport = nullptr;
    QPointer<QWidget> FModelControlsPanel;
    QWidget* FPnlShowHide = nullptr;
    QLabel* FLblShowHide = nullptr;
    QWidget* FPnlEditButtons = nullptr;
    QLabel* FLblLeftAxis = nullptr;
    QLabel* FLblBottomAxis = nullptr;
    QLabel* FLblAutoJumpWarning = nullptr;
    QWidget* FAdvPanelAutoverify = nullptr;
    QLabel* FAdvLblAutoverify = nullptr;
    QWidget* FAdvPanelModelManualEdit = nullptr;
    TAdvGlowButton* FBtBModelManualWrite = nullptr;
    TAdvGlowButton* FBtBModelManualRead = nullptr;
    QWidget* FAdvPanelGasMapInvalid = nullptr;
    QLabel* FLblGasMapInvalidCaption = nullptr;
    QLabel* FLblGasMapInvalidText = nullptr;
    std::vector<TAdvGlowButton*> FEditButtons;

    std::array<TSeriesState, smCount> FSeries{};
    std::vector<TChartPoint> FPoints;
    int FBottomAxisSeriesIndex = 0;
    TColor FModelSeriesMapColor = 33023;
    bool FMouseCapture = false;
    int FChtModelSeries0Idx = -1;
    int FChtModelSeries0IdxForDelete = -1;
    std::uint32_t FChtModelTickCount = 0;
    std::uint32_t FWarningTickCount = 0;
    bool FWarningBlinkOn = true;
    double FLocalCalculatedTilt = 0;
    int FLocalModelChartMaxX = 25;
    double FLeftAxisMax = 30;
    bool FPreventModelChanges = false;
    bool FPauseAutoJump = false;
    bool FUpdateInvalidGasMapPanelLocation = false;
    bool FEditMode = false;
    bool FAllowAutoJumpForView = false;
    bool FDestroying = false;
    // A left press on a point: the drag starts once the mouse has moved the system's threshold.
    bool FDragPending = false;
    bool FDragging = false;
    QPoint FDragStart;
    // The warning panel is being dragged by the user.
    bool FMovingWarningPanel = false;
    bool FWarningPanelMayMove = true;
    QPoint FWarningPanelGrab;
    bool FReplotRequired = true;
    bool FLiveReplotRequired = false;
    int FFullReplots = 0;
    int FLiveReplots = 0;
    bool FShowHideSubscribed = false;
};
