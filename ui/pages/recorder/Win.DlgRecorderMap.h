#pragma once
// "Recorder map": one recorded variable (the value) over a second (the X axis) and, optionally, a
// third (the depth axis, which turns the chart 3D), from the samples that meet extra conditions,
// each point the mean of a run of consecutive samples. An experimental tool whose texts are the
// form's own and are not translated. Modeless: made by the controller on first use, then shown and
// hidden; the chosen variables, the condition rows and the last chart survive hiding.
//
// The rows are edited as in the search dialog; the dialog searches with a result holder of its own
// (all conditions must hold, the views do not move). The 2D chart is a QCustomPlot graph, the 3D
// one a Q3DScatter (the plugin behind Win.ScatterChart3D.h, loaded with the first 3D chart), made
// only where OpenGL works (otherwise a note stands in its place; the points are computed all the
// same). Main thread only.

#include "Lib.DataRecorder.h"
#include "Lib.DataRecorderMenu.h"
#include "Win.DlgRecorderSearch.h"

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

class IScatterChart3D;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class TAdvGlowButton;

// One point of the map: Y is the value, Z the depth (0 in 2D).
struct TRecorderMapPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
    bool operator==(const TRecorderMapPoint& O) const { return X == O.X && Y == O.Y && Z == O.Z; }
};

// The points of the runs in Results: each run gives one point per Averaging consecutive samples
// (the means of the value, X and depth variables, found by name in each sample's set; a sample
// whose set lacks one is skipped); the leftovers of a run are dropped and a run whose Last is before
// its First gives nothing. An empty DepthName makes 2D points. Ordered by X, then by Z.
std::vector<TRecorderMapPoint> RecorderMapPoints(const TDataRecorder& Recorder,
                                                 const TRecSearchArray& Results, const QString& ValueName,
                                                 const QString& XName, const QString& DepthName,
                                                 int Averaging);

class TDlgRecorderMap : public QDialog {
    Q_OBJECT
public:
    explicit TDlgRecorderMap(QWidget* AParent = nullptr, TDataRecorder* ARecorder = nullptr);
    ~TDlgRecorderMap() override;

    // The three variables: Which 0 value, 1 X, 2 depth; Index in the recorder's current variables.
    void SelectVariable(int Which, int Index);
    void BtBDeleteRange2Click();
    int VariableIndex(int Which) const;

    // --- condition rows (row i edits element i; element 0 is the template row's)
    void BtnConditionAddClick();
    void BtnConditionDeleteClick(int Row);
    void SelectConditionVariable(int Row, int VariableIndex);
    void SetRelation(int Row, int RelationIndex);
    void SetValueText(int Row, const QString& Text);
    int RowCount() const { return static_cast<int>(FConditionPanels.size()) - 1; }
    const TConditionData& Condition(int Row) const {
        return FConditionPanels.at(static_cast<std::size_t>(Row)).ConditionData;
    }
    TConditionRow* RowPanel(int Row) const {
        return FConditionPanels.at(static_cast<std::size_t>(Row)).Panel;
    }

    void AdvGwBGenerateChartClick();
    const std::vector<TRecorderMapPoint>& Points() const { return FPoints; }
    bool Chart3D() const { return FChart3D; }
    // The hint a click on point I shows.
    QString PointHint(int I) const;
    // Whether the 3D view could be made here (OpenGL).
    bool Has3DView() const { return FScatter != nullptr; }

    TAdvGlowButton* AdvGwBValue;
    TAdvGlowButton* AdvGwBRange1;
    TAdvGlowButton* AdvGwBRange2;
    QPushButton* BtBDeleteRange2;
    QPushButton* BtnConditionAdd;
    QScrollArea* ScrBConditions;
    QSlider* TrBAveragging;
    TAdvGlowButton* AdvGwBGenerateChart;
    QSlider* TrBRotation;
    QSlider* TrBZoom;
    QCustomPlot* ChtRecorderMap;
    QStackedWidget* PnlCharts;
    QLabel* LblNo3D;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildForm();
    // The page fills the window; the chart, the condition list and the sliders take what the
    // window gains over its designed size, the rest keeps its place from the top left.
    void LayOutPage();
    void PopupVariableMenu(int Which);
    void LayoutConditionPanels();
    void ParseConditionValue(int Row);
    void MarkConditionPanel(int Row);
    void PopupConditionMenu(int Row);
    void ShowChart();
    void Apply3DView();
    void ClickPoint(int I);
    TRecorderMenuContext MenuContext() const;

    TDataRecorder* FRecorder;
    QWidget* FPage = nullptr;
    QWidget* FNote = nullptr;
    std::array<QLabel*, 3> FBottomLabels{};  // "Usrednianie", "Obrot (tylko 3D)", "Zoom (tylko 3D)"
    QWidget* FRowsHost;
    QMenu* FPopMnVars;
    std::array<QMenu*, 3> FVariableMenus{};
    std::vector<TConditionPanel> FConditionPanels;
    int FPanelCtlNumber = 0;
    // FValues, FRange1, FRange2: the chosen variable's index in the current list (-1: none) and
    // its name, by which older sets are read.
    std::array<int, 3> FIdx{-1, -1, -1};
    std::array<QString, 3> FNames;
    std::array<QString, 3> FCaptions;  // the buttons' captions at the last generation
    std::vector<TRecorderMapPoint> FPoints;
    bool FChart3D = false;
    IScatterChart3D* FScatter = nullptr;  // where OpenGL works; owned by its widget
    QWidget* FScatterContainer = nullptr;
};
