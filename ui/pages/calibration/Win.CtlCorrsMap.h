#pragma once
// TCtlCorrsMap: the view and editor of one 15 x 15 correction map, embedded by its host (the
// correction-maps page, the DI angle page). The host moves PnlCorrsMap into a panel of its own and
// forwards its view operations; the form itself is never shown.
//
// Rows are the map's X axis, columns its Y axis. Data row r is shown in grid row r, or 14 - r
// while the "Inverted axes" preference is on (DisplayRow, its own inverse); every read and write of
// a grid row goes through it. Cells are coloured by their distance from the map's default; the
// working point of the engine is marked by a block of four cells and an interpolated crosshair.
// Editing: step changes of the selection (with the optional smoothing ring), default and reset,
// typed and pasted values through one validation, the host's short-cut keys, and break-point steps
// from the header grids. Everything changes UI-state variables; their writes are the framework's.
//
// Cyclic cost: the grids repaint only when a nearest index changes; the two 2-pixel crosshair panels
// move every tick; pressure points are recomputed at most every 2000 ms, repainting only the cells
// of points that moved. Main thread only.

#include "AdvKeys.h"
#include "Lib.Rtl.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <span>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPainter;
class TAdvGlowButton;
class TAdvGroupBox;
class TAdvSmoothPanel;
class TAdvStringGrid;
class TDoubleVariable;
class TMapCorrs;
class TMapCorrsValueVariable;
class TMessageParams;
class TModuleCommon;
class TModuleTarvo;
class TResizeHelper;
class TVariable;
struct TVariableChange;

enum TCellEditingOption { ceJustEdit, ceEditAndClipboard };

struct TCtlCorrsMapMarking {
    int Col = 0;
    int Row = 0;
};

struct TGridPressureCoord {
    bool Preset = false;
    int X = 0;
    int Y = 0;
    int Row = 0;
    int Col = 0;
};
using TGridPressureCoords = std::array<TGridPressureCoord, 80>;

class TCtlCorrsMap : public QWidget {
    Q_OBJECT
public:
    TCtlCorrsMap(QWidget* AOwner, TMapCorrs* AMapCorrs);
    ~TCtlCorrsMap() override;

    // --- shared routines
    // 1-based: Last + 1 when the last break-point <= Value + 0.001, else i + 1 for the first
    // break-point i >= Value - 0.001, else 1. The module object is not used.
    static int FindRangeCellNumber(TModuleCommon* ACommon, std::span<TDoubleVariable* const> Ranges,
                                   double Value);
    static int FindRangeCellNumber(std::span<const double> Ranges, double Value);
    // The nearest break-point (0..14); a value in the middle goes to the lower one.
    static int NearestRangeIndex(std::span<const double> Ranges, double Value);
    // The colour of value V on a map with default D and valid range Min..Max.
    static TColor CellValueColor(double V, double D, double Min, double Max);
    // "%.2f" below 0.1, "%.0f" from 1, "%.1f" between.
    static QString StepCaptionFormat(double Step);

    TMapCorrs* MapCorrs() const { return FMapCorrs; }
    int DisplayRow(int Row) const;
    bool Inverted() const { return FInverted; }

    // --- view operations forwarded by the host
    void PrepareControls(TResizeHelper* AHelper);
    void UpdateControlSize(QWidget* AControl);
    void RetranslateUI();
    void UpdateCyclicValues();
    void UpdateGUIToHardware();
    void UpdateButtonCaptions();
    // Registers "ShowHide" under the control's name (visible by default) and applies it.
    void PrepareShowHideConfigSetting();
    void ApplyShowHide(bool Visible);
    void EnableEditing(TCellEditingOption Option);
    void EnterEditMode();
    // The host's short-cut entry: Handled tells whether the key was taken.
    void GridKeyboardEvent(QObject* Sender, TVirtualKey& Key, bool& Handled, TShiftState Shift);
    void CopySelectionToClipboard();
    void PasteSelectionFromClipboard();
    void UpdateFuelPressureMap();

    // --- editing
    // Steps the selection by Delta raw units (0: the map's default), with the smoothing ring.
    void ChangeSelectedValues(int Delta);
    // Delta 0 over the selection without authorisation check, ring or beep (caption "=", Ctrl+0).
    void BtnMapCorrZeroClick();
    void BtnMapCorrResetClick();
    void BtnMapCorrConfClick();
    void InvalidateGasMapIfNeeded(bool Changed);
    // The check of a typed or pasted value for grid cell (ACol, ARow); on success Value becomes the
    // cell's formatted text. Shows the warning and asks the editor to close otherwise.
    bool ValidateCellValue(int ACol, int ARow, QString& Value);
    // The values grid's selection in grid coordinates: left, top, right, bottom.
    QRect Selection() const;
    void SetSelection(int Left, int Top, int Right, int Bottom);
    // Break-point step keys of a header grid (Rows: the row header).
    void RangeHeaderKeyDown(bool Rows, TVirtualKey Key, TShiftState Shift);

    // --- working point and markings
    void CalculateActualRangeIdx();
    bool IsAutoJumpActive() const;
    int ActualRangeRowsIdx() const { return FActualRangeRowsIdx; }
    int ActualRangeColsIdx() const { return FActualRangeColsIdx; }
    bool IsMarked(int Col, int DataRow) const;
    // The live reading of a range type, false when it has none.
    bool ReadingOfRangeType(int RangeType, double& Value) const;
    // The colour a value cell is filled with (marking and working point included).
    TColor CellFillColor(int Col, int GridRow) const;
    bool InWorkingPointBlock(int Col, int DataRow) const;

    bool FAllowAutoJumpForView = false;
    // Called after a value cell took its variable's new value: the host's notice of a value change,
    // so that it needs no binding of its own for each of the 225 variables.
    std::function<void()> OnValueChanged;
    // Repaints of the values grid since creation, for the cost checks.
    int RepaintCount() const { return FRepaintCount; }
    // The pressure-point refreshes since creation.
    int PressureRefreshCount() const { return FPressureRefreshCount; }

    // Controls the host and the tests reach.
    QWidget* PnlCorrsMap;
    QWidget* PnlCorrsMapLeft;
    QWidget* PnlCorrsMapLeftGrids;
    QLabel* PnlCorrsMapDisabled;
    QWidget* PnlCorrsMapRangeCols;
    QLabel* LblColsUnit;
    TAdvStringGrid* AdvStGRangeCols;
    QWidget* PnlCorrsMapValues;
    QWidget* PntRowsUnit;
    TAdvStringGrid* AdvStGRangeRows;
    TAdvStringGrid* AdvStGValues;
    TAdvSmoothPanel* AdvPnlActualCrossRows;
    TAdvSmoothPanel* AdvPnlActualCrossCols;
    QLabel* PnlShowHide;
    QWidget* PnlCorrsMapRight;
    QLabel* LblMapCorrsName;
    QLabel* PnlMapCorrsRangeError;
    QWidget* PnlMapCorrsInfo;
    std::array<TAdvGlowButton*, 6> StepButtons{};  // +1, -1, +5, -5, +10, -10
    TAdvGlowButton* BtnMapCorrZero;
    TAdvGlowButton* BtnMapCorrReset;
    TAdvGlowButton* BtnMapCorrConf;
    TAdvGroupBox* GrBBanksConfig;
    TAdvGlowButton* BtnMapCorrConfBanks;
    QWidget* PnlBanksInfo;
    QLabel* LblBankInfo;
    TAdvGlowButton* GwBConfMapCorrBank;
    QCheckBox* ChBMapCorrsEnabled;
    QLabel* PnlAutoJumpWarning;
    TAdvGroupBox* AdvGrBFuncAndVal;
    TAdvGlowButton* GwBConfMapCorrFunction;
    TAdvGlowButton* GwBConfMapCorrValuesRW;
    QWidget* PnlDITbAddDoNotSubstGas;
    QCheckBox* ChBDITbAddDoNotSubstGas;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The window's resize helper, whose factors the settings column and the show/hide strip
    // follow, as the controls inside them do.
    QPointer<TResizeHelper> FResizeHelper;

    void BuildControls();
    void BindVariables();
    void RefreshAllTexts();
    void RefreshCell(int Index);
    void RefreshRangeHeaders();
    void RefreshUnits();
    void InvertedChanged(const TMessageParams& Params);
    void Output1Changed(const TMessageParams& Params);
    void MarkingsAdd(const TMessageParams& Params);
    void MarkingsClear(const TMessageParams& Params);
    void EnabledChanged();
    void UpdateBanksWarning();
    void UpdateBankInfo();
    void DrawValueCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect, bool Selected, bool Focused);
    void DrawHeaderCell(TAdvStringGrid* Grid, QPainter& Painter, int ACol, int ARow, const QRect& Rect,
                        bool Focused);
    void ChangeCellValues(int ColFrom, int ColTo, int RowFrom, int RowTo, int Delta, bool& Clamped);
    void SetCellValue(TMapCorrsValueVariable* Cell, double Value);
    void SetSelectedValues(double Value);
    void PositionCrosshair();
    // Pixel offset of the crosshair within the cell of the lower break-point of the bracket.
    int CrossPosition(bool Rows, double Value) const;
    bool CellRect(int Col, int GridRow, QRect& Rect) const;
    void AutoJump();
    void UpdateHeaderCursors();
    void ProcessPressurePoints(TGridPressureCoords& Coords, int Count,
                               const std::function<void(int I, double& P, double& Pcol)>& Point,
                               bool Standard);
    void RepaintValues();
    TModuleTarvo* Tarvo() const;

    TMapCorrs* FMapCorrs;
    int FActualRangeRowsIdx = 0;
    int FActualRangeColsIdx = 0;
    double FRowValue = 0;
    double FColValue = 0;
    bool FRowValueKnown = false;
    bool FColValueKnown = false;
    std::vector<TCtlCorrsMapMarking> FMarkings;
    bool FCancelEditing = false;
    bool FRepaintGridRequired = false;
    std::uint32_t FLastUpdatePressureMapTime = 0;
    bool FInverted = true;
    bool FAutoJumpWarningVisible = false;
    bool FDestroying = false;
    TGridPressureCoords FInput1CoordsPetrol{};
    TGridPressureCoords FOutput1CoordsPetrol{};
    TGridPressureCoords FInput1CoordsGas{};
    TGridPressureCoords FOutput1CoordsGas{};
    int FRepaintCount = 0;
    int FPressureRefreshCount = 0;
    bool FShowHideRegistered = false;
    // The pressure-map preferences, looked up once: every cell's painting asks them.
    QPointer<QAction> FInput1Action;
    QPointer<QAction> FOutput1Action;
};
