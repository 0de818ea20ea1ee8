#pragma once
// The readings panel beside every page: from the top the communication-speed strip, the place of
// the status panel (MainPanelSwitch), the cylinder-switch strip (gas valve and the eight gas
// emulators), then the readings grid in its vertical scroll box with the features column beside it;
// the grid's model (TGridData over the groups of the catalogue) and the recorder channels that the
// three selectable rows mirror. The start-up makes it through the view switcher and the main window hosts
// PnlReadings in its readings area. Bound variables reach the grid through the binder on the main
// tick; UpdateCyclicValues then applies the structural requests of the cycle once (a full refresh)
// and copies the recorder channels into their rows.
//
// The program objects it reads (modules, logic, recorder, binder, controller actions and the
// readings values panel) are the program-wide ones and must exist when it is made. The values panel
// is a view of its own (the view switcher refreshes it before the grid); the grid prepares it and
// mirrors its channels. Main thread only.

#include "Lib.Interfaces.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QToolButton;
class TAdvPanel;
class TAdvPanelStyler;
class TAdvSmoothPanel;
class TAdvSmoothStatusIndicator;
class QScrollArea;
class TAdvPopupMenu;
class TCtlRecorderPanel;
class TGridData;
class TOrvexReadingsGrid;
class TModuleTarvo;
class TModuleDI;
class TModuleEmul;
class TModuleOBD;
class TReadingsChannelsOfRecorder;
class TMessageParams;
class TResizeHelper;
struct TGridRect;
struct TVariableChange;

// The readings side panel's values panel, made by the start-up before the grid; empty otherwise.
extern TCtlRecorderPanel* ReadingsRecorderPanel;

class TCtlReadingsPanelGrid : public QWidget, public IBaseView, public IMouseWheelTarget {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 96;

    explicit TCtlReadingsPanelGrid(QWidget* Parent = nullptr);
    ~TCtlReadingsPanelGrid() override;

    // The content panel the main window hosts (FPanel).
    QWidget* Panel() const { return FPanel; }
    QWidget* PnlReadings() const { return FPanel; }
    QScrollArea* ScrbReadings() const { return FScrbReadings; }
    TOrvexReadingsGrid* GridReadings() const { return FGridReadings; }
    TGridData* GridData() const { return FGridData.get(); }
    TCtlRecorderPanel* RecorderPanel() const { return FRecorderPanel.data(); }
    TAdvPopupMenu* PopMnTrueTimeCylDI() const { return FPopMnTrueTimeCylDI; }
    TAdvPanel* MainAdvPanelBaudRate() const { return FMainAdvPanelBaudRate; }
    QLabel* LblBaudRateStatus() const { return FLblBaudRateStatus; }
    QWidget* MainPnlBaudRateStatus() const { return FMainPnlBaudRateStatus; }
    QToolButton* BtnActDeviceBaudRate() const { return FBtnActDeviceBaudRate; }
    // Receives the status panel's content.
    QWidget* MainPanelSwitch() const { return FMainPanelSwitch; }
    TAdvSmoothPanel* MainAdvPanelCylSwitch() const { return FMainAdvPanelCylSwitch; }
    TAdvSmoothStatusIndicator* StIGasValve() const { return FStIGasValve; }
    // Cylinder 1 .. 8.
    TAdvSmoothStatusIndicator* StIGasEmulatorMask(int Cylinder) const {
        return FStIGasEmulatorMask[Cylinder - 1];
    }
    // Receives the features panel's content.
    TAdvPanel* MainAdvPanelFeatures() const { return FMainAdvPanelFeatures; }
    QLabel* InjTimeLabel() const { return FInjTimeLabel; }

    // The speed strip's styler; setting it also colours the speed label's panel, the grid and the
    // fill of the cylinder-switch strip.
    TAdvPanelStyler* PanelReadingsStyler() const;
    void SetPanelReadingsStyler(TAdvPanelStyler* Value);
    TAdvPanelStyler* PanelFeaturesStyler() const;
    void SetPanelFeaturesStyler(TAdvPanelStyler* Value);

    // Shows or hides the group of that name at the next full refresh; unknown names do nothing.
    void ShowReadingsPanel(const QString& Name, bool Visible);
    // Readies the values panel whose channels the selectable rows mirror: all recorder variables,
    // three channels in the simple style, the reset command without the find commands.
    void PrepareReadingsPanel();

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override {}
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

    // --- IMouseWheelTarget: the wheel scrolls the grid from anywhere in the window.
    bool OnAppMouseWheel(QWheelEvent* Event) override;

    // --- the grid's handlers
    void GridReadingsDrawCell(int Col, int Row, const TGridRect& Rect, unsigned State);
    void GridReadingsClickCell(int Row, int Col);
    void GridReadingsMouseMove(int X, int Y);
    void GridReadingsMouseLeave();
    void GridReadingsMouseDown(Qt::MouseButton Button, int X, int Y);
    // Spreads the width over the 96 columns so that the boundaries at multiples of 12 stay even.
    void GridReadingsResize();
    void PopMnTrueTimeCylDIPopup();
    void PopMnTrueTimeCylDIItemClick(QAction* Item);
    void InjTimeLabelClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Milliseconds on the program's clock since Start; stopped it reads 0.
    struct TBlinkStopwatch {
        bool Running = false;
        std::uint64_t Start = 0;
        std::uint64_t Elapsed(std::uint64_t Now) const { return Running && Now > Start ? Now - Start : 0; }
    };

    void BuildStrips();
    void BlinkInjectionLabels();
    void BaudRateChanged(const TVariableChange& Change);
    void BuildGrid();
    void BindVariables();
    void RequestFullRefresh();
    void OnThreadOptionsChanged(const TMessageParams& Params);
    void OnReadingPanelOptionsChanged(const TMessageParams& Params);
    bool ActionChecked(const char* Name) const;
    void UpdateInjTimeLabelText();

    TModuleTarvo* FTarvo = nullptr;
    TModuleDI* FDI = nullptr;
    TModuleEmul* FEmul = nullptr;
    TModuleOBD* FOBD = nullptr;
    // The host (the main window) may free the content panel, and with it the grid, first.
    QPointer<QWidget> FPanel;
    QScrollArea* FScrbReadings;
    QWidget* FViewport;
    TOrvexReadingsGrid* FGridReadings;
    QPointer<TCtlRecorderPanel> FRecorderPanel;
    std::unique_ptr<TReadingsChannelsOfRecorder> FChannels;
    std::unique_ptr<TGridData> FGridData;
    QLabel* FInjTimeLabel = nullptr;
    TAdvPopupMenu* FPopMnTrueTimeCylDI;
    int FlastWidth = -1;
    TAdvPanel* FMainAdvPanelBaudRate = nullptr;
    QLabel* FLblBaudRateDesc = nullptr;
    QWidget* FMainPnlBaudRateStatus = nullptr;
    QLabel* FLblBaudRateStatus = nullptr;
    QToolButton* FBtnActDeviceBaudRate = nullptr;
    QWidget* FMainPanelSwitch = nullptr;
    TAdvSmoothPanel* FMainAdvPanelCylSwitch = nullptr;
    TAdvSmoothStatusIndicator* FStIGasValve = nullptr;
    TAdvSmoothStatusIndicator* FStIGasEmulatorMask[8] = {};
    TAdvPanel* FMainAdvPanelFeatures = nullptr;
    TBlinkStopwatch FPetrolInjMicroInjBlinker;
    TBlinkStopwatch FGasInjHeatBlinker;
    bool FPetrolInjMicroInjBlinkHideColor = false;
    bool FGasInjHeatBlinkHideColor = false;
    // The gas labels blinked at the last cycle: their end repaints them once.
    bool FGasInjHeatBlinking = false;
};
