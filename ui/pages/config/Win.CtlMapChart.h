#pragma once
// TCtlMapChart: the chart of the petrol and gas maps the main controller collects (manifold
// pressure across, petrol time up; with direct injection the Input 1, Output 1 and Input 3 levels
// of each point on a right axis), with the live point and its cursor lines, the user's markings,
// one of three legends with the collection progress and hover hints naming the points under the
// mouse. Display only. The map page creates it, moves Panel() into its layout and drives it:
// DrawMapChart when a point changed (at most once per tick), UpdateCyclicValues every tick.
//
// The live elements sit on a buffered layer of their own, so a tick that only moves them repaints
// that layer and rebuilds no series. Several instances may live at once (one per map page); their
// control columns follow one another through "MAP_PANEL_SHOW" / "MAP_PANEL_HIDE". Main thread only.

#include "Lib.Rtl.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QCPGraph;
class QCPLayer;
class QCustomPlot;
class QLabel;
class TAdvSmoothLabel;
class TMapPoint;
class TMessageParams;
class TUIStateTarvo;
struct TVariableChange;

class TCtlMapChart : public QWidget {
    Q_OBJECT
public:
    explicit TCtlMapChart(QWidget* AOwner = nullptr);
    ~TCtlMapChart() override;

    QWidget* Panel() const { return FPanel; }
    QCustomPlot* Chart() const { return FChart; }
    QWidget* MapControlsPanel() const { return FMapControlsPanel; }
    void SetMapControlsPanel(QWidget* Value) { FMapControlsPanel = Value; }
    bool UpdateMapRequired() const { return FUpdateMapRequired; }
    void SetUpdateMapRequired(bool Value) { FUpdateMapRequired = Value; }

    // Rebuilds every map series from the local maps and clears the request.
    void DrawMapChart();
    // The live point, its cursor lines and right-axis levels, and the legends' percentages.
    void UpdateCyclicValues();
    void UpdateOptionAutoVerify();
    void UpdateAutoVerifyControls();
    // Exactly the legend the preference names (none for "hide").
    void UpdateLegendVisibility();
    // The hint text of one map point (Idx 0-based).
    static QString GetPointText(TMapPoint* Pt, const QString& AHeader, int Idx);
    // The show/hide setting "ShowHide" / Name() (registered once) and the two messages.
    void PrepareShowHideConfigSetting();
    void InitShowHideDependencies();
    void PnlShowHideUpdate(bool Value, bool bNotify);
    void PnlShowHideClick();
    // The RPM maps are not shown: both do nothing.
    void UpdateRpmMapsVisibility(bool) {}
    void SetRpmMapsThreadOptions() {}
    // Empties the petrol or the gas map's series at once (the map was cleared).
    void ClearMapSeries(bool Petrol);

    // The hover hint for a position on the chart: the labels of the points under it.
    QString HintAt(const QPoint& Pos) const;

    // For the host and for checks.
    int DrawCount() const { return FDrawCount; }
    QCPGraph* Series(const QString& Name) const;

    QLabel* LblBottomAxis = nullptr;
    TAdvSmoothLabel* LblLeftAxis = nullptr;
    TAdvSmoothLabel* LblRightAxis = nullptr;
    QLabel* AdvSLblCollectingMapInfo = nullptr;
    QLabel* AdvSLblClearInvalidGasMap = nullptr;
    QWidget* AdvPanelAutoVerify = nullptr;
    QLabel* AdvLblAutoVerify = nullptr;
    QLabel* PnlShowHide = nullptr;
    QWidget* PnlMapLegendCompact = nullptr;
    QWidget* PnlMapLegendBasic = nullptr;
    QWidget* PnlMapLegendFull = nullptr;
    QWidget* PnlRpmMapsPoints = nullptr;
    // The percentage labels of each legend: compact, basic, full.
    std::vector<QLabel*> LblPetrolPointsCount;
    std::vector<QLabel*> LblGasPointsCount;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TUIStateTarvo* State() const;
    QCPGraph* AddSeries(const char* Name, bool RightAxis, bool Live);
    void DrawBaseMap(QCPGraph* Series, const std::vector<TMapPoint*>& Points, int Count,
                     const QString& Header);
    void DrawMapParams(QCPGraph* Input1, QCPGraph* Output1, QCPGraph* Input3,
                       const std::vector<TMapPoint*>& Points, int Count, const QString& Header);
    void SeriesVisibilityChanged(const TVariableChange& Change);
    void SystemStateChanged(const TVariableChange& Change);
    void PcolTypeChanged(const TVariableChange& Change);
    void PlaceLabels();
    void ShowFullLegend(bool Full);
    void ReplotLive();
    void OnLegendChanged(const TMessageParams& Params);
    void OnPanelShowHide(const TMessageParams& Params);
    void AddMarking(const TMessageParams& Params);
    void ClearMarkings(const TMessageParams& Params);
    void PnlShowHideConfigLoad(QObject* Sender);
    double LiveX() const;

    QPointer<QWidget> FPanel;
    QCustomPlot* FChart = nullptr;
    QCPLayer* FLiveLayer = nullptr;
    QPointer<QWidget> FMapControlsPanel;
    int FBottomAxisSeriesIndex = 0;
    bool FUpdateMapRequired = false;
    bool FFullLegendShown = false;
    bool FShowHideRegistered = false;
    bool FSubscribed = false;
    int FDrawCount = 0;
    int FFullReplots = 0;
    // Point labels per series, parallel to the series' data.
    std::vector<std::pair<QCPGraph*, std::vector<QString>>> FLabels;
    std::vector<QString>* Labels(QCPGraph* Series);

    QCPGraph* Series_MAP_PETROL = nullptr;
    QCPGraph* Series_MAP_GAS = nullptr;
    QCPGraph* Series_MAP_PETROL_FUELPRESS = nullptr;
    QCPGraph* Series_MAP_GAS_FUELPRESS = nullptr;
    QCPGraph* Series_MAP_PETROL_OUTPUT_1 = nullptr;
    QCPGraph* Series_MAP_GAS_OUTPUT_1 = nullptr;
    QCPGraph* Series_MAP_PETROL_INPUT_3 = nullptr;
    QCPGraph* Series_MAP_GAS_INPUT_3 = nullptr;
    QCPGraph* Series_MAP_VLINE = nullptr;
    QCPGraph* Series_MAP_HLINE = nullptr;
    QCPGraph* Series_MAP_HLINE_PRESS = nullptr;
    QCPGraph* Series_MAP_HLINE_EMUL = nullptr;
    QCPGraph* Series_MAP_HLINE_INPUT_3 = nullptr;
    QCPGraph* Series_MAP_ACTUAL = nullptr;
    QCPGraph* Series_MAP_ACTUAL_PRESS = nullptr;
    QCPGraph* Series_MAP_ACTUAL_EMUL = nullptr;
    QCPGraph* Series_MAP_ACTUAL_INPUT_3 = nullptr;
    QCPGraph* Series_MAP_MARKINGS = nullptr;
    QCPGraph* Series_MAP_MARKINGS_PRESS = nullptr;
    std::vector<QCPGraph*> FRpmSeries;
};
