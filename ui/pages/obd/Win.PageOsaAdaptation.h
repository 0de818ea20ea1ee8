#pragma once
// The OSA adaptation page: the gas controller corrects the gas dose from the car's OBD fuel trims
// and learns the corrections in two 5 x 5 tables (bank 1, bank 2) over petrol injection time
// (rows) and engine speed (columns). The page switches OSA on (never together with MOSA), sets the
// adaptation type, its conditions, the maximum correction, the accepted trim windows and the trim
// interpretation, and shows both learned tables with the engine's working point; the breakpoints
// of both axes (shared by the banks) are edited from the keyboard. All settings are OBD UI-state
// variables written through the pending settings write; while shown the page asks the polling
// thread for the tables. Main thread only.

#include "AdvStringGrid.h"
#include "Lib.BaseView.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <array>
#include <span>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class TAdvGlowButton;
class TAdvSmoothPanel;
class TDoubleVariable;
class TModuleOBD;
class TModuleTarvo;
class TRWNotebook;
class TUpDown;
class TVariable;
struct TVariableChange;

class TPageOsaAdaptation : public TBaseView {
    Q_OBJECT
public:
    explicit TPageOsaAdaptation(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageOsaAdaptation() override;

    // --- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    // Grid columns (20 % and 16 % each) and equal rows; the window labels fitted to their text.
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    // optOsaTables while active.
    void SetThreadOptions(bool ViewActive) override;
    // The working point in both tables.
    void UpdateCyclicValues() override;
    // Version gating of the controls.
    void UpdateGUIToHardware() override;
    void UpdateUI(bool) override {}

    QWidget* PnlPage() const { return FPnlPage; }

    // --- pure rules, public for their tests
    // The entries of the three condition menus: the "Disabled" value first.
    static std::vector<double> MinRpmValues();
    static std::vector<double> MinTredValues();
    static std::vector<double> MinTengValues();
    // Title + "   " + (Base - Range) + "   -:-   " + (Base + Range).
    static QString WindowLabelText(const QString& Title, int Base, int Range);
    // A value cell's colour: E8E8E8 at 0, towards FF5555 (positive) or 00FF00 (negative) at the
    // maximum correction, clamped.
    static TColor CellColor(double Value, double MaxCorr);
    // The left edge of a marker of Width for Value, where C is the 1-based cell of the value
    // (FindRangeCellNumber), Breakpoints the axis and CellStart / CellSize the grid's columns
    // (or rows) 0..5 in client coordinates; at most ClientSize - Width.
    static int MarkerStart(double Value, std::span<const double> Breakpoints, int C,
                           std::span<const int> CellStart, std::span<const int> CellSize, int Width,
                           int ClientSize);
    // The "OSA ranges..." information text.
    static QString OsaRangesText();

    // --- breakpoint editing
    // One step of breakpoint Index of the time axis (TimeAxis) or the speed axis: up or down,
    // ten steps with Big; clamped with a beep, the strict order kept. True when it changed.
    bool UpdateOsaRange(bool TimeAxis, int Index, bool Raise, bool Big);
    // The key handler of both grids.
    void GridKeyDown(TAdvStringGrid* Grid, TVirtualKey& Key, TShiftState Shift);
    // Only the axis cells (exactly one of column and row 0) can be selected.
    static bool CanSelectCell(int ACol, int ARow) { return (ACol == 0) != (ARow == 0); }
    int ActualColIdx() const { return FActualColIdx; }
    int ActualRowIdx() const { return FActualRowIdx; }
    // Shows or hides the tables as the adaptation type wants (types 3 and 4 hide them).
    void UpdateTablesVisibility();

private:
    struct TUpDownRow {
        QLineEdit* Edit = nullptr;
        TUpDown* UpDown = nullptr;
    };
    void CreateControls();
    void CreateGrids(QWidget* Parent);
    void BindControls();
    TUpDownRow UpDownRow(QWidget* Parent, const char* TitleName, const QString& Title, const char* EditName,
                         const char* UpDownName, int Left, int Top);
    void BindWindowUpDown(TVariable* Variable, std::initializer_list<TUpDownRow> Rows);
    void RefreshWindowLabels();
    void RefreshActualLabels();
    void RefreshBankCaptions();
    void AdaptTypeChanged(const TVariableChange& Change);
    void AdaptTypeClick(const TVariableChange& Change);
    void EnableOsaClick();
    void DrawCell(TAdvStringGrid* Grid, QPainter& Painter, int ACol, int ARow, const QRect& Rect,
                  const TAdvStringGrid::TGridDrawState& State);
    void PlaceMarkers(TAdvStringGrid* Grid, TAdvSmoothPanel* Cols, TAdvSmoothPanel* Rows, double Rpm,
                      double Tb);
    std::vector<double> Values(std::span<TDoubleVariable* const> Variables) const;
    TModuleOBD* Module() const;
    TModuleTarvo* Tarvo() const;

    QPointer<QWidget> FPnlPage;
    QWidget* PnlOBDAdaptationEnable = nullptr;
    QCheckBox* ChBOBDAdaptationEnable = nullptr;
    TAdvGlowButton* GwBOBDAdaptType = nullptr;
    TAdvGlowButton* GwBOBDAdaptMinRPM = nullptr;
    TAdvGlowButton* GwBOBDAdaptMinTred = nullptr;
    TAdvGlowButton* GwBOBDAdaptMinTeng = nullptr;
    QLabel* LblOsaRpm = nullptr;
    QLabel* LblOsaTred = nullptr;
    QLabel* LblOsaTeng = nullptr;
    TUpDownRow MaxCorr;
    QCheckBox* ChBOBDAdaptControlLtFt = nullptr;
    QWidget* PnlOBDAdaptLTFT = nullptr;
    QWidget* PnlOBDAdaptNotUseDivCorrs = nullptr;
    QCheckBox* ChBOBDAdaptNotUseDivCorrs = nullptr;
    TRWNotebook* NotebookOBDAdapt = nullptr;
    TUpDownRow StFtBase, StFtRange, LtFtBaseB1, LtFtBaseB2, LtFtRange;
    TUpDownRow StFtControlBase, StFtControlRange, StftRatio, StftFilter;
    TUpDownRow RtFtBaseB1, RtFtBaseB2, RtFtControlRange, RtftRatio, RtftFilter;
    QLabel* LblOBDAdaptStFtValue = nullptr;
    QLabel* LblOBDAdaptLtFtB1Value = nullptr;
    QLabel* LblOBDAdaptLtFtB2Value = nullptr;
    QLabel* LblOBDAdaptStFtControlValue = nullptr;
    QLabel* LblOBDAdaptRtFtControlB1Value = nullptr;
    QLabel* LblOBDAdaptRtFtControlB2Value = nullptr;
    QLabel* LblStftAcceptable = nullptr;
    QLabel* LblRtftAcceptable = nullptr;
    std::array<QWidget*, 4> RatioFilterPanels{};
    TAdvGlowButton* GwBOBDCorrectionsType = nullptr;
    QCheckBox* ChBOBDCorrectionsInverted = nullptr;
    TAdvGlowButton* BtBOBDAdaptClearCorrs = nullptr;
    TAdvGlowButton* BtnConfGasInjectorsBanks = nullptr;
    TAdvGlowButton* BtBOsaRanges = nullptr;
    QCheckBox* ChBColorCross = nullptr;
    QWidget* APnlOBDCorrsBank1 = nullptr;
    QWidget* APnlOBDCorrsBank2 = nullptr;
    QWidget* APnlOBDAdaptB1 = nullptr;
    QWidget* APnlOBDAdaptB2 = nullptr;
    QLabel* LblOBDCorrsBank1 = nullptr;
    QLabel* LblOBDCorrsBank2 = nullptr;
    TAdvStringGrid* AStGOBDAdaptB1 = nullptr;
    TAdvStringGrid* AStGOBDAdaptB2 = nullptr;
    TAdvSmoothPanel* AdvPnlActualOsaB1Cols = nullptr;
    TAdvSmoothPanel* AdvPnlActualOsaB1Rows = nullptr;
    TAdvSmoothPanel* AdvPnlActualOsaB2Cols = nullptr;
    TAdvSmoothPanel* AdvPnlActualOsaB2Rows = nullptr;

    int FActualColIdx = 0;
    int FActualRowIdx = 0;
    bool FTablesShown = true;
};
