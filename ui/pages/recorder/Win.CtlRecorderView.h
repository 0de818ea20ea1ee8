#pragma once
// The recorder's strip chart: up to 16 channels as curves in four bands over a background coloured
// by system state, with gap and marking lines, grid, record position, the state stripe under the
// graph, the scale on the left and the values panel on the right. Hosts (the recorder page, the
// recorder windows) move its root panel PnlRecView into their own.
//
// The canvas is virtual: sample i occupies canvas columns i * RecorderZoom .. i * RecorderZoom +
// RecorderZoom - 1, and the paint boxes are only as wide as the visible part; the scroll bar's value
// is the canvas x of the left edge. A paint covers only the damaged columns (widened one sample to
// the left), so its cost follows the painted width, never the buffer's length: blocks are found by
// a binary search over a directory of the buffer's blocks, and each set maps the channels'
// variables by name once per paint (a set recorded with another variable list draws each channel's
// own variable, or nothing when it lacks it).
//
// Main thread only; the polling thread appends samples meanwhile (the buffer is read without a lock,
// see Lib.DataRecorder.h).

#include "Lib.DataRecorder.h"
#include "Lib.Rtl.h"
#include "Lib.Types.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPainter;
class QScrollBar;
class QToolButton;
class TCtlRecorderPanel;
class TMessageParams;

// Canvas pixels per sample, one of 1, 2, 4, 8, 16, shared by every recorder view.
extern int RecorderZoom;

struct TDrawVerticalLineParams {
    int X;
    int Width;
    int Height;
    TColor Color;
};
using TDrawVerticalLineParamsArray = std::vector<TDrawVerticalLineParams>;

// A paint box of the view: paints through its handler, reports mouse moves.
class TRecPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TRecPaintBox(QWidget* AParent, const QString& AName);
    std::function<void(QPainter& Canvas, const QRect& Update)> OnPaint;
    std::function<void(const QPoint& Pos)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
};

class TCtlRecorderView : public QWidget, public IRecorderView {
    Q_OBJECT
public:
    // ARecorder: the recorder shown (the program's when nullptr). The view registers with it and
    // with its nine data stripes.
    explicit TCtlRecorderView(QWidget* AParent = nullptr, TDataRecorder* ARecorder = nullptr);
    ~TCtlRecorderView() override;

    // --- IRecorderView
    void RefreshView(bool FullRepaint, bool CanChangePos) override;
    void RefreshValues() override;
    void RequireRefresh() override;
    void GetVariablesOrder(TOrderArray& Order) override;
    void SetVariablesOrder(const TOrderArray& Order) override;
    // Synchronisation between views comes with the navigation.
    void SyncView(const TRecorderSyncData&) override {}
    void SendSync(const TRecorderSyncParams&) override {}
    void RecorderSettingsChanged() override;

    // Checks the channel grid, passes the colours, builds the 16 channels; hosts call it once.
    void PrepareValuesPanel();
    void PreparePanelColors();
    void UpdateFonts();
    void UpdateValueLabels(int Position);
    void ResizeValuesPanel();
    void ShowRecTime(bool TimeSpan);
    void RetranslateUI();
    void RetranslateSelfAndPanel();
    void UpdateZoomLabel();
    void ScrBRecViewResize();
    // Top and bottom of the band of channel pair Index on a box of height H.
    void CalculateGraphRect(int Index, QRect& R, int H) const;

    // --- the Parts' arithmetic, for the painters and their tests
    // The curve's y for value V in the band Top..Bottom of the range Min..Max.
    static int CurveY(int Top, int Bottom, double Min, double Max, double V);
    // A sample value as the value label shows it with the variable's display format.
    static QString FormatSampleValue(const QString& DisplayFormat, double Value);
    // "  (%d ms)" below a second, "  (>1 s)" from a second on.
    static QString FormatInterval(std::int64_t Milliseconds);
    // A range end on the scale ("#.##;;0").
    static QString FormatScaleNumber(double Value);
    // The state stripe's hint of a value.
    static QString SystemStateStripeHint(double Value);
    static TColor InjCountStripeColor(double Value);

    // --- properties
    QWidget* Panel() const { return FPanel; }
    TCtlRecorderPanel* CtlPanel() const { return FCtlPanel; }
    int ReviewPosition() const { return FReviewPosition; }
    void SetReviewPosition(int Value);
    bool TwinView() const;
    void SetTwinView(bool Value);
    bool ScalePanelVisible() const;
    void SetScalePanelVisible(bool Value);
    bool ValuePanelVisible() const;
    void SetValuePanelVisible(bool Value);
    bool ShowBackground() const { return FShowBackground; }
    void SetShowBackground(bool Value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value);
    bool FullGraphsRange() const { return FGraphsFullRange; }
    void SetFullGraphsRange(bool Value);
    bool DataStripesVisible() const;
    void SetDataStripesVisible(bool Value);
    bool ForceFullRange() const { return FForceFullRange; }
    void SetForceFullRange(bool Value) { FForceFullRange = Value; }
    bool ForceHideSidePanels() const { return FForceHideSidePanels; }
    void SetForceHideSidePanels(bool Value) { FForceHideSidePanels = Value; }
    TRecorderSyncParam RecorderParamSend() const { return FRecorderParamSend; }
    void SetRecorderParamSend(TRecorderSyncParam Value) { FRecorderParamSend = Value; }
    const TRecorderSyncParams& RecorderParamsAccept() const { return FRecorderParamsAccept; }
    void SetRecorderParamsAccept(const TRecorderSyncParams& Value) { FRecorderParamsAccept = Value; }
    // The view reviews (draws its cursor) while the recorder neither records nor replays.
    bool ReviewMode() const;

    // The canvas x of the visible part's left edge.
    int ScrollPosition() const;
    void SetScrollPosition(int X);

    // Whether a DI cylinder's injection-count stripe is shown (1 to 8); the program's state when
    // empty: direct-injection software and the cylinder selected in the DI UI state.
    std::function<bool(int Cylinder)> FOnShowInjCountStripe;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TBlockRef {
        int Start;
        TRecorderBlock* Block;
    };
    // The channels' and the state variables' indexes in one set's samples (-1: not recorded there).
    struct TSetMap {
        const TRecorderSet* Set = nullptr;
        int Channel[16];
        int State = -1;
        int AutoRet = -1;
    };
    // What one paint reads of the buffer.
    struct TPaintData;

    TDataRecorder* Recorder() const { return FRecorder; }
    void LayoutView();
    void PaintGraph(QPainter& Canvas, const QRect& Update);
    void PaintDataStripes(QPainter& Canvas, const QRect& Update);
    void PaintTimeLine(QPainter& Canvas, const QRect& Update);
    void PaintScale(QPainter& Canvas, const QRect& Update);
    void DrawRecordPosition(QPainter& Canvas, int Height);
    void DrawVerticalLines(QPainter& Canvas);
    void DataStripesMouseMove(const QPoint& Pos);
    void ChannelOrderChanged();
    void ChannelVisibleChanged();
    void ZoomChanged(const TMessageParams& Params);
    void SelectedCylinderChanged(const TMessageParams& Params);
    void ResizeView(bool CanChangePos);
    void RegisterDataStripes();
    bool ChannelDrawn(int Idx, bool ForScale) const;
    int ChannelsShown() const;
    QString ChannelName(int Idx) const;
    std::vector<TBlockRef> BlockDirectory() const;
    static const TBlockRef* FindBlockRef(const std::vector<TBlockRef>& Directory, int Position);

    TDataRecorder* FRecorder;
    QWidget* FPanel;
    TCtlRecorderPanel* FCtlPanel = nullptr;
    int FLastReviewPosition = -1;
    int FLastPosition = 0;
    int FReviewPosition = 200;
    bool FReviewDragging = false;
    int FReviewDragDeltaX = 0;
    bool FPnlRecValuesResizing = false;
    double FPnlRecValuesNormalScale = 0;
    bool FGraphsFullRange = false;
    bool FShowBackground = true;
    bool FShowGrid = true;
    bool FForceHideSidePanels = false;
    bool FForceFullRange = false;
    bool FPreventSync = true;
    TRecorderSyncParam FRecorderParamSend{};
    TRecorderSyncParams FRecorderParamsAccept{};
    TDrawVerticalLineParamsArray FVerticalLines;

    QWidget* PnlRecScale;
    TRecPaintBox* PntRecScale;
    QWidget* PnlRecScaleBottom;
    QWidget* PnlReviewManual;
    QCheckBox* ChBReviewBigStep;
    QToolButton* BtBReviewManualLeft;
    QToolButton* BtBReviewManualRight;
    QWidget* PnlRecValues;
    QWidget* PnlRecDateTime;
    QToolButton* SpBRecDateText;
    QLabel* PnlRecTimeValue;
    QWidget* PnlRecTimeSpan;
    QToolButton* SpBRecTimeSpanText;
    QLabel* PnlRecTimeSpanValue;
    QWidget* PnlRecBack;
    QWidget* ScrBRecView;
    QScrollBar* FScrollBar;
    TRecPaintBox* PntRecGraph;
    TRecPaintBox* PntRecTimeLine;
    TRecPaintBox* PntRecDataStripes;
    QLabel* StTZoom;
};
