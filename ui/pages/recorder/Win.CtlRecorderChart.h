#pragma once
// The compact recorder beside calibration work and in the small recorder window: a recorder view
// reduced to its graph (every channel over the full height, no scale, values panel, time line or
// data stripes), a column of eight action buttons on the left, and on the right a grid of the 16
// channel values with show-graph boxes and the recorder menu's "ACTIONS" button. The strip ">"/"<"
// shows or hides that right-hand part in every chart at once ("REC_PANEL_SMALL_SHOW"/"_HIDE"); each
// chart keeps its state in the "ShowHide" section under its own name "CtlRecorderChart_<owner>".
//
// Main thread only.

#include "Lib.BaseView.h"
#include "Lib.DataRecorder.h"

#include <QPointer>
#include <array>

class QLabel;
class QTableWidget;
class QToolButton;
class TCtlRecorderView;
class TMessageParams;

class TCtlRecorderChart : public TBaseView, public IRecorderView {
    Q_OBJECT
public:
    static constexpr int KButtons = 8;
    // The controller's actions of the eight buttons, top to bottom.
    static const std::array<const char*, KButtons> ButtonActions;

    // ARecorder: the recorder shown (the program's when nullptr).
    explicit TCtlRecorderChart(QObject* AOwner = nullptr, bool AutoCreateView = true,
                               TDataRecorder* ARecorder = nullptr);
    ~TCtlRecorderChart() override;

    TCtlRecorderView* CtlView() const { return FCtlView; }

    // --- IRecorderView: the inner view does the recorder's work; the chart re-lays its grid.
    void RefreshView(bool, bool) override {}
    void RefreshValues() override {}
    void RequireRefresh() override {}
    void GetVariablesOrder(TOrderArray&) override {}
    void SetVariablesOrder(const TOrderArray&) override {}
    void SyncView(const TRecorderSyncData&) override {}
    void SendSync(const TRecorderSyncParams&) override {}
    void RecorderSettingsChanged() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* AHelper) override;
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool ViewActive) override;

    // The right-hand part; Publish tells the other charts (a click on the strip does).
    void ShowRecorderMenu(bool Visible, bool Publish);
    bool RecorderMenuVisible() const;
    void PnlShowHideClick();
    // The grid's layout from its parent's size and the recorder settings' twin view.
    void LayoutGrid();
    void LayoutButtons();
    // Channel of a grid cell; -1 outside the shown channels.
    int CellChannel(int Row, int Column) const;
    // The grid cell's font size in points: min(Round(h / 140 * 9), Round(w / 160 * 9)).
    static int GridFontSize(int Width, int Height);

    QWidget* PnlControl;
    QWidget* PnlChart;
    QWidget* PnlButtons;
    QWidget* PnlRecorderChartBack;
    QLabel* PnlShowHide;
    QWidget* PnlRecorderMenu;
    QWidget* PnlRecGrid;
    QTableWidget* AGdRecValues;
    QToolButton* AdvGwBOptions;
    std::array<QToolButton*, KButtons> FImages{};

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void LayoutControl();
    void OnPanelSmall(const TMessageParams& Params, bool Visible);
    void OnPanelSmallShow(const TMessageParams& Params) { OnPanelSmall(Params, true); }
    void OnPanelSmallHide(const TMessageParams& Params) { OnPanelSmall(Params, false); }
    void CellClicked(int Row, int Column);
    void ChannelMenuAboutToShow();
    int Columns() const;

    TDataRecorder* FRecorder;
    TCtlRecorderView* FCtlView;
    bool FUpdateGridSizeRequired = true;
    bool FSubscribed = false;
    bool FUpdatingGrid = false;
};
