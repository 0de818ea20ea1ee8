#pragma once
// The direct-injection oscilloscope page. The left column chooses what the DI unit samples (the
// measurement mode) with each mode's options, starts one measurement or the automatic mode (the
// controller's actions), shows the progress and clears, saves and loads measurements. The chart
// draws the stored measurements of the DI module's oscilloscope, each on value and time axes of its
// own, with two time and two value cursors read out per measurement in four channel panels, and
// lets the user shift a measurement sideways (offset editing).
//
// Cost: the measurement series (at most 1024 points each) are rebuilt only after a read, a
// time-out, a clear, a load, an offset change or a language change; a cursor move touches the
// panels and the cursor lines only; every redraw is a queued replot, so at most one per tick.
// Main thread only; every walk over the oscilloscope's list holds its lock.

#include "Lib.BaseView.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <array>
#include <vector>

class QAction;
class QActionGroup;
class QAbstractButton;
class QCheckBox;
class QCPAxis;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QMenu;
class QMouseEvent;
class QSlider;
class QToolButton;
class TAdvGlowButton;
class TAdvPopupMenu;
class TAdvSmoothPanel;
class TModuleDI;
class TOscilloscope;
class TOscilloscopeData;
class TRWNotebook;
struct TVariableChange;

class TPageDIOscilloscope : public TBaseView {
    Q_OBJECT
public:
    // One measurement mode (the values of the trigger channel).
    struct TOscMode {
        const char* Caption;
        const char* Page;
        const char* Suffix;  // of the option controls' names; empty for the manual mode
    };
    static const std::array<TOscMode, 9>& Modes();
    // The wiring text of a mode (translated), empty for the manual mode.
    static QString WiringText(int Mode);
    // The colour of the measurement at Index: red, green, fuchsia, blue, then further ones.
    static TColor MeasurementColor(int Index);

    explicit TPageDIOscilloscope(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageDIOscilloscope() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    // optDIOscilloscope while active.
    void SetThreadOptions(bool ViewActive) override;
    void UpdateCyclicValues() override { UpdateMeasurementState(false); }
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool ViewActive) override;

    // --- measurement control
    // The user picks mode NewMode (0..8).
    void TriggerChannelSelected(int NewMode);
    // Takes the read and time-out flags; rebuilds the chart after either (or when forced), warns of
    // a time-out in manual mode and keeps the progress panel.
    void UpdateMeasurementState(bool ForceRebuild);
    void ClearMeasurements();

    // --- chart
    void RebuildOscilloscopeChart();
    // Type -1 hides the axis.
    void SetAxisType(int Type, bool Left);
    int LeftAxisType() const { return FLeftAxisType; }
    int RightAxisType() const { return FRightAxisType; }
    // A click on the line of the measurement drawn at results position Position.
    void BringMeasurementToFront(int Position);
    // 1..4 a channel panel (the measurement below it), -1 none.
    void SelectOffsetMeasurement(int N);
    void SetOffsetEditMode(bool On);
    void SetCursorsShown(bool On);
    void SetLegendShown(bool On);
    // Cursor k (1, 2) selected for its track bar.
    void SelectTimeCursor(int K);
    void SelectValueCursor(int K);
    // The time cursor within 15 chart indexes of X (axis value), nearest, 0 when none.
    int FindTimeCursorAt(double X) const;
    int FindValueCursorAt(double Y) const;
    double TimeCursorX(int K) const;
    double ValueCursorY(int K) const;
    // The legend's tick boxes: measurement series at results position Position on or off.
    void ClickLegend(int Position, bool Active);

    // --- reached by the tests and the pictures
    QCustomPlot* Chart() const { return ChtOsciloscope; }
    // The measurement series in results order, and the position of each measurement's series.
    const std::vector<QCPGraph*>& ResultSeries() const { return FResults; }
    const std::vector<int>& SeriesIndexes() const { return FSeriesIndexes; }
    const std::vector<QCPGraph*>& SeparatorSeries() const { return FSeparators; }
    QCPGraph* TriggerSeries() const { return Series_OSC_TRIGGER; }
    QCPAxis* BottomAxis() const;
    int RebuildCount() const { return FRebuildCount; }
    TAdvSmoothPanel* ChannelPanel(int I) const { return FDetailPanels[std::size_t(I - 1)]; }
    QLabel* ChannelLabel(int I, int Line) const {
        return FPanelLabels[std::size_t(I - 1)][std::size_t(Line)];
    }
    // The HTML badge of channel panel I (empty when none).
    QString ChannelBadge(int I) const;
    TAdvSmoothPanel* ProgressPanel() const { return AdvSmPnlOscilloscopeInProgress; }
    QSlider* TimeCursorBar() const { return TrBTimeCursor; }
    QSlider* ValueCursorBar() const { return TrBValueCursor; }
    QSlider* DataOffsetBar() const { return TrBDataOffset; }
    QWidget* DataOffsetPanel() const { return PnlDataOffset; }
    TAdvGlowButton* TriggerChannelButton() const { return GwbTriggerChannel; }
    QLabel* TriggerValueLabel(int Mode) const { return FTriggerLabels[std::size_t(Mode)]; }
    QLabel* WiresLabel() const { return LblOscWires; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // --- control half
    void CreateControls();
    void CreateOptionPages();
    void BindControls();
    void TriggerChannelChanged(int Mode);
    void TriggerValueChanged();
    void AutoModeChanged(bool On);
    void ShowAdvanced(bool On);
    void PnlShowHideUpdate(bool Visible);
    void SyncAutoButton();
    TModuleDI* Module() const;
    TOscilloscope* Scope() const;

    // --- chart half
    void CreateChart();
    void BuildAxisMenu(QMenu* Menu, bool Left);
    void UpdateOptionsMenus();
    void RemoveMeasurementSeries();
    void UpdateChannelPanels();
    // Channel panel Index's caption font: seven ninths of the page's, or the largest smaller one
    // (down to two thirds of that) its wrapped lines fit in above the panel's cursor values.
    void FitChannelCaptionFont(int Index);
    void UpdateCursorLines();
    void TimeCursorBarChanged(int Position);
    void ValueCursorBarChanged(int Position);
    void DataOffsetBarChanged(int Position);
    void ChartMousePress(QMouseEvent* Event);
    void ChartMouseMove(QMouseEvent* Event);
    void LayoutChartControls();
    void SetTriggerLine(int Level);
    void ShowTriggerLine(bool On);
    void Replot();
    QCPAxis* RawAxis() const { return FRawAxis; }
    TOscilloscopeData* MeasurementAt(int Index) const;

    // Settings column.
    QWidget* PnlPage = nullptr;
    QWidget* PnlValues = nullptr;
    QToolButton* SpBOscilloscopeAuto = nullptr;
    QAbstractButton* BtnStartOsciloscope = nullptr;
    TAdvGlowButton* GwbTriggerChannel = nullptr;
    QCheckBox* ChBShowAdvanced = nullptr;
    QWidget* PnlOscAdvanced = nullptr;
    TRWNotebook* RwNtBOscAdvanced = nullptr;
    std::array<QLabel*, 9> FTriggerLabels{};
    TAdvGlowButton* AdvGwBOscilloscopeOptions = nullptr;
    TAdvPopupMenu* AdvPopMnOscilloscopeViewOptions = nullptr;
    QWidget* PnlOscButtons = nullptr;
    QAbstractButton* BtnClearSelected = nullptr;
    QAbstractButton* BtnSaveData = nullptr;
    QAbstractButton* BtnLoadFromFile = nullptr;
    QLabel* PnlShowHide = nullptr;
    QLabel* LblOscWires = nullptr;
    QLabel* LblOscAutoMode = nullptr;
    TAdvSmoothPanel* AdvSmPnlOscilloscopeInProgress = nullptr;
    QLabel* AdvSmLblOscilloscopeInProgress = nullptr;

    // Chart.
    QWidget* PnlChart = nullptr;
    QCustomPlot* ChtOsciloscope = nullptr;
    QCPAxis* FRawAxis = nullptr;
    QCPGraph* Series_OSC_TRIGGER = nullptr;
    std::array<QCPGraph*, 2> FTimeCursors{};
    std::array<QCPGraph*, 2> FValueCursors{};
    std::vector<QCPGraph*> FResults;
    std::vector<QCPAxis*> FMeasurementAxes;
    std::vector<QCPGraph*> FSeparators;
    std::vector<int> FSeriesIndexes;
    std::array<TAdvSmoothPanel*, 4> FDetailPanels{};
    std::array<std::array<QLabel*, 3>, 4> FPanelLabels{};
    std::array<QString, 4> FBadges;
    QWidget* PnlBottom = nullptr;
    TRWNotebook* NtBTrackBars = nullptr;
    QSlider* TrBTimeCursor = nullptr;
    QWidget* PnlDataOffset = nullptr;
    QSlider* TrBDataOffset = nullptr;
    QWidget* PnlValueCursor = nullptr;
    QSlider* TrBValueCursor = nullptr;
    QAction* MnIShowLegend = nullptr;
    QAction* MnIShowCursors = nullptr;
    QAction* MnIEditOffsets = nullptr;
    QMenu* MnILeftAxis = nullptr;
    QMenu* MnIRightAxis = nullptr;
    QAction* MnIHideLeftAxis = nullptr;
    QAction* MnIHideRightAxis = nullptr;
    std::array<QAction*, 7> FLeftItems{};
    std::array<QAction*, 7> FRightItems{};

    int FSelectedTimeCursor = 1;
    int FSelectedValueCursor = 1;
    // 1..2 a time cursor, 3..4 a value cursor held by the mouse; 0 none.
    int FDragCursor = 0;
    bool FOffsetEditMode = false;
    int FOffsetEditIdx = -1;
    int FLeftAxisType = 1;
    int FRightAxisType = -1;
    int FRebuildCount = 0;
    bool FRebuilding = false;
};
