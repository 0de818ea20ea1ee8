#pragma once
// The MOSA page: the main module's map adaptation. A 5 x 5 table of learned corrections over engine
// load (petrol injection time, rows) and speed (columns), each cell coloured by how far the
// controller has learned it, taken from the petrol RPM map of its column: at most 0.6 bar of
// manifold pressure counts for the two lowest rows (full at 4 points), more for the three upper
// ones (full at 6). The working point moves two crosshairs; the fill of the five petrol and five
// gas RPM maps is shown below. Only enable (never together with OSA), lock and the maximum
// correction are written; the clear buttons run the controller's actions. While shown the page
// asks the polling thread for the table and the maps. Main thread only.

#include "AdvStringGrid.h"
#include "Lib.BaseView.h"
#include "Lib.ControlRtti.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <array>
#include <span>

class QCheckBox;
class QLabel;
class QLineEdit;
class TAdvGlowButton;
class TAdvSmoothPanel;
class TModuleTarvo;
class TUpDown;
struct TVariableChange;

class TPageMosaAdaptation : public TBaseView {
    Q_OBJECT
public:
    explicit TPageMosaAdaptation(QObject* AOwner = nullptr, bool AutoCreateView = true);
    ~TPageMosaAdaptation() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget* AControl) override;
    void RetranslateUI() override;
    // The table, the RPM maps and the map readings while active.
    void SetThreadOptions(bool ViewActive) override;
    // The working point: selection, crosshairs, nearest row and column.
    void UpdateCyclicValues() override;
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    QWidget* PnlPage() const { return FPnlPage; }

    // --- pure rules, public for their tests
    // The learning level of a data row (1..5) for Count map points: the count for rows 3..5,
    // Count x 6 div 4 for rows 1 and 2; at most 6 (the colour table's last entry).
    static int LevelOf(int Row, int Count);
    // Round(Count / 10 x 100) as "%3.0d" and " %".
    static QString FillText(int Count);
    // 1-based: 5 at or above the last break-point, else 1 + the first break-point at or above the
    // value less half the gap to the next one; 1 when none (tolerance 0.001 throughout).
    static int FindNearestRangeCellNumber(std::span<const double> Ranges, double Value);
    // The colours of the learning levels 0..6 ($BBGGRR; level 0 the styles' data-grid colour).
    const std::array<TColor, 7>& MosaRpmColors() const { return FMosaRpmColors; }

    // --- the table as it stands
    // The counted petrol-map points of a data cell (row and column 1..5): the first map whose
    // speed break-point equals the column's; 0 when none does.
    int LearningCount(int Row, int Col) const;
    int LearningLevel(int Row, int Col) const { return LevelOf(Row, LearningCount(Row, Col)); }
    // "Petrol map points:  3 / 4  (75%)" for a data cell; empty for a header cell.
    QString CellHint(int Row, int Col) const;
    // The colour a cell is drawn with (learning level, cross colouring, header colours).
    TColor CellColor(int Col, int Row) const;
    int ActualColIdx() const { return FActualColIdx; }
    int ActualRowIdx() const { return FActualRowIdx; }
    int SelectedCol() const { return FSelCol; }
    int SelectedRow() const { return FSelRow; }

    TAdvStringGrid* Table() const { return AStGMOSAAdaptTable; }
    TAdvSmoothPanel* CrossCols() const { return AdvPnlActualMosaCols; }
    TAdvSmoothPanel* CrossRows() const { return AdvPnlActualMosaRows; }

private:
    void CreateControls();
    void BindControls();
    void MapAdaptationClick();
    void MaxCorrClick(TUDBtnType Button);
    void DrawCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect);
    TModuleTarvo* Tarvo() const;

    QPointer<QWidget> FPnlPage;
    QWidget* PnlAdaptationEnable = nullptr;
    QCheckBox* ChBMapAdaptation = nullptr;
    QCheckBox* ChBLockMapAdaptation = nullptr;
    TAdvGlowButton* BtnClearAdaptCorr = nullptr;
    TAdvGlowButton* BtnClearAdaptMaps = nullptr;
    QLineEdit* YedMapAdaptMaxCorr = nullptr;
    TUpDown* UpDMapAdaptMaxCorr = nullptr;
    TAdvStringGrid* AStGMOSAAdaptTable = nullptr;
    TAdvSmoothPanel* AdvPnlActualMosaCols = nullptr;
    TAdvSmoothPanel* AdvPnlActualMosaRows = nullptr;
    std::array<QWidget*, 7> FLegend{};
    QCheckBox* ChBColorCross = nullptr;
    std::array<QLabel*, 5> LblRpmMapsGas{};
    std::array<QLabel*, 5> LblRpmMapsPetrol{};

    std::array<TColor, 7> FMosaRpmColors{};
    int FActualRowIdx = 1;
    int FActualColIdx = 1;
    int FSelCol = 1;
    int FSelRow = 1;
};
