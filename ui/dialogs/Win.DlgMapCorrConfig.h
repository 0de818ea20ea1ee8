#pragma once
// TDlgMapCorrConfig: the modal dialog that sets the two axes of one correction map: the range type
// of the rows and of the columns and the 15 raw break-points of each, stepped one at a time or
// spread evenly over a block in a spread panel that works on a copy until Apply. The rows are the
// map's X axis, the columns its Y axis; both run the same code through TMapCorrsRangeParams.
//
// The caller puts the map into ConfigMapCorrs and opens the dialog through the controller's
// ShowDialog; the dialog takes the map and clears the reference. Its hidden menu MnuDialog carries
// Esc (close) and the main window's short-cuts (connect, OFF-LINE, add marker, fuel switch, debug),
// which work while the dialog is modal. The break-point step rule
// (UpDMapCorrRangeChanged) is shared with the correction-map grid's header keys. Main thread only.

#include "Lib.Interfaces.h"
#include "Lib.Rtl.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSlider;
class QToolButton;
class QPushButton;
class QWidget;
class TAdvGlowButton;
class TByteVariable;
class TDoubleVariable;
class TIntVariable;
class TMapCorrs;
class TYEdit;
struct TMapCorrsRange;

// The map the next TDlgMapCorrConfig edits; taken and cleared by the dialog's creation.
extern TMapCorrs* ConfigMapCorrs;

using TMapCorrsRawRangeArray = std::array<std::uint8_t, 15>;

// The raw break-points of one axis, as the map holds them.
using TMapCorrsRangeArray = std::array<TByteVariable*, 15>;

// One break-point step of Ranges[Index]: Direction 0 raises by Unit, 1 lowers (ten units with
// BigStep), limited to RawMin / RawMax at the ends and to one unit from the neighbours, with a
// beep when limited. Afterwards both axes of Map must rise strictly (signed comparison on a signed
// axis); otherwise the step is undone with a beep naming the first pair out of order. True when
// the step stands. Index -1 raises EProgrammingError "Unknown UpDown".
bool UpDMapCorrRangeChanged(TMapCorrs* Map, int Direction, const TMapCorrsRangeArray& Ranges, bool BigStep,
                            bool Signed, int Index, int Unit, int RawMax, int RawMin);

// The spread arithmetic of the panel over a working copy of raw bytes.
namespace MapCorrSpread {
// The byte as a value of the axis: -128..127 when signed.
int Value(std::uint8_t Raw, bool Signed);
// Work[From..To] evenly between Work[From] and Work[To], each rounded (halves to even) to a
// multiple of Inc. False, with nothing changed, when Inc is 0 (an axis without a step).
bool SpreadValues(TMapCorrsRawRangeArray& Work, int From, int To, bool Signed, int Inc);
// Break-point Index is above every one before it (index 0 always is).
bool IsValidRange(const TMapCorrsRawRangeArray& Work, int Index, bool Signed);
bool IsValidWork(const TMapCorrsRawRangeArray& Work, bool Signed);
}  // namespace MapCorrSpread

// Everything one axis of the dialog needs.
class TMapCorrsRangeParams {
public:
    std::array<QWidget*, 15> LocalRangeUpDown{};
    std::array<TYEdit*, 15> LocalRangeEdit{};
    std::array<TDoubleVariable*, 15> LocalRangeValue{};
    TMapCorrsRangeArray RawRangeValue{};
    TIntVariable* LocalSpreadMin = nullptr;
    TIntVariable* LocalSpreadMax = nullptr;
    std::array<QLabel*, 15> SpreadRangeLabel{};
    TMapCorrsRawRangeArray SpreadRawRange{};
    QSlider* SpreadSliderLeft = nullptr;  // the range slider's two positions, 1..15
    QSlider* SpreadSliderRight = nullptr;
    QLabel* SpreadTrackLabel = nullptr;  // "From: %d  To: %d" of the slider
    QWidget* SpreadPanel = nullptr;
    TYEdit* SpreadMinEdit = nullptr;
    QWidget* SpreadMinUpDown = nullptr;
    TYEdit* SpreadMaxEdit = nullptr;
    QWidget* SpreadMaxUpDown = nullptr;
    QLabel* SpreadDistanceLabel = nullptr;
    QPushButton* SpreadApplyButton = nullptr;
    QPushButton* SpreadValsButton = nullptr;
    QWidget* SpreadShowButton = nullptr;
    TAdvGlowButton* RangeTypeButton = nullptr;
    bool RangeSinged = false;
    int RawRangeMin = 0;
    int RawRangeMax = 0;
    int RawRangeInc = 0;
    QString RangeFormat;
    QString DistanceFormat;
    bool Rows = true;

    // Slider positions 1..15, read reversed (the slider's top is break-point 15).
    int SelectedRangeFrom() const;
    int SelectedRangeTo() const;
    int SelectedMapCorrsRangeFrom() const { return SelectedRangeFrom() - 1; }
    int SelectedMapCorrsRangeTo() const { return SelectedRangeTo() - 1; }
};

class TDlgMapCorrConfig : public QDialog, public IBaseView {
    Q_OBJECT
public:
    // Takes the map from ConfigMapCorrs; EProgrammingError "ConfigMapCorrs cannot be nil".
    // ActionList: the main window's actions whose short-cuts the dialog keeps (none when nullptr).
    explicit TDlgMapCorrConfig(QWidget* AParent = nullptr, QObject* ActionList = nullptr);
    ~TDlgMapCorrConfig() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    void UpdateGUIToHardware() override {}
    void UpdateUI(bool) override {}

    TMapCorrs* MapCorrs() const { return FMapCorrs; }
    TMapCorrsRangeParams& RangeParamsRows() { return *FRangeParamsRows; }
    TMapCorrsRangeParams& RangeParamsCols() { return *FRangeParamsCols; }

    // A step of break-point Index of one axis (Direction 0 up, 1 down).
    void StepBreakPoint(bool Rows, int Index, int Direction, bool BigStep);
    // A key in break-point Index's edit: Up and Down one unit, PageUp and PageDown ten.
    void BreakPointKeyDown(bool Rows, int Index, int Key);
    // The range-type menu of one axis, rebuilt; choosing an item sets the type.
    void PopulateRangeTypeMenu(bool Rows);
    void SelectRangeType(bool Rows, int RangeType);
    // The caption and colour of the range-type button from the axis' range type.
    void RangeTypeChanged(bool Rows);
    // --- spread panel
    void ShowSpreadValuesPanel(bool Rows);
    void CloseSpreadValuesPanel(bool Rows);
    void SetSpreadSelection(bool Rows, int From, int To);
    void SpreadValues(bool Rows);
    void ApplySpread(bool Rows);
    // The min (Max false) or max end value up or down by the increment (ten with BigStep).
    void UpDSpreadClick(bool Rows, bool Max, bool Up, bool BigStep);

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void done(int Result) override;

private:
    TMapCorrsRangeParams& Params(bool Rows) { return Rows ? *FRangeParamsRows : *FRangeParamsCols; }
    void BuildAxis(bool Rows, QWidget* Group);
    void RefreshEdits(bool Rows);
    void PrepareParams(bool Rows);
    void SetSpreadOpen(bool Rows, bool Open);
    void UpdateRangeValues(bool Rows);
    void UpdateSelectedRanges(bool Rows);
    void UpdateSpreadValues(bool Rows, bool UpdateValueFromPosition);
    void ValidateRangeValues(bool Rows);
    void InvalidateGasMapCheck();
    void ReportInactive();

    TMapCorrs* FMapCorrs = nullptr;
    // Scales the dialog's contents when the user resizes it, from the layout of its first show.
    TResizeHelper* ResizeHelperDlg = nullptr;
    std::unique_ptr<TMapCorrsRangeParams> FRangeParamsRows;
    std::unique_ptr<TMapCorrsRangeParams> FRangeParamsCols;
    QWidget* PnlDialog = nullptr;
    QMenuBar* MnuDialog = nullptr;
    QAction* MnIDialogClose = nullptr;
    bool FReportedActive = false;
};
