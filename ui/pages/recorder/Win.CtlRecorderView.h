#pragma once
// The recorder's strip chart: up to 16 channels as curves in four bands over a background coloured
// by system state, with gap and marking lines, grid, record position, the state stripe under the
// graph, the scale on the left and the values panel on the right. Hosts (the recorder page, the
// recorder windows) move its root panel PnlRecView into their own.
//
// The canvas is virtual: sample i occupies canvas columns i * RecorderZoom .. i * RecorderZoom +
// RecorderZoom - 1, and the paint boxes are only as wide as the visible part; the scroll bar's value
// is the canvas x of the left edge. A paint covers only the damaged columns (widened one sample to
// the left), so its cost follows the painted width, never the buffer's length nor its count of
// blocks: blocks are found by the recorder's binary search over its blocks in position order, and
// each set maps the channels' variables by name once per paint (a set recorded with another variable list
// draws each channel's own variable, or nothing when it lacks it).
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
class QAction;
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

// A paint box of the view: paints through its handler, reports mouse presses, moves and releases
// (positions in the box's own pixels).
class TRecPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TRecPaintBox(QWidget* AParent, const QString& AName);
    std::function<void(QPainter& Canvas, const QRect& Update)> OnPaint;
    std::function<void(const QPoint& Pos)> OnMouseDown;
    std::function<void(const QPoint& Pos)> OnMouseMove;
    std::function<void(const QPoint& Pos)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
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
    // Applies another view's state; ignores its own data, data while FPreventSync is set and data
    // of a kind it does not accept. Nothing received is sent on.
    void SyncView(const TRecorderSyncData& Data) override;
    // Hands this view's state to every registered view through the recorder (not while
    // FPreventSync is set). rspZoom carries the review position.
    void SendSync(const TRecorderSyncParams& Params) override;
    void RecorderSettingsChanged() override;

    // --- navigation
    // Canvas width := nCount samples at the current zoom.
    void GrowViewControls(int nCount);
    // Grows the canvas with the buffer; with CanChangePos brings the newest sample into view.
    void ResizeView(bool CanChangePos);
    // Moves the review cursor (below 0: to 0). With KeepVisible a position off screen scrolls the
    // least distance that shows it.
    void ChangeReviewPosition(int Position, bool KeepVisible);
    // Puts Position 250 pixels from the left edge (InTheMiddle) or at the right edge.
    void JumpToPosition(int Position, bool InTheMiddle);
    void ScrollToReviewPosition(int Position);
    void ApplyZoom(int Position, bool InTheMiddle);
    // Moves the cursor to the largest or smallest value of the recorded variable VariableIdx (index
    // in the recorder's current variables) from the sample after the cursor on, wrapping to the
    // start near the end; the first of equal values wins. Beeps outside review mode or when empty.
    void FindAndMarkValueInBlock(int VariableIdx, bool FindMaximum);
    // The previous and next sample (16 with the big step); beep outside review mode.
    void ActPreviousSampleExecute(QObject* Sender = nullptr);
    void ActNextSampleExecute(QObject* Sender = nullptr);
    QAction* ActPreviousSample() const { return FActPreviousSample; }
    QAction* ActNextSample() const { return FActNextSample; }
    QCheckBox* BigStepBox() const { return ChBReviewBigStep; }
    bool ReviewDragging() const { return FReviewDragging; }
    // A host's UpdateUI: the controller's zoom actions follow the host's caption; when the host is
    // active the controller's sample actions come to this view and the step actions' hints name the
    // controller's short-cuts ("Go to next recorder sample [Shift+Alt+Right]").
    void EnableHiddenActions(const QString& HostCaption, bool Active);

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
    void GraphMouseDown(const QPoint& Pos);
    void GraphMouseMove(const QPoint& Pos);
    void GraphMouseUp(const QPoint& Pos);
    // After the user moved the scroll bar.
    void ScrollBarMoved();
    // The scroll bar's value set by the program (not a user's scroll).
    void SetScrollValue(int X);
    void Beep(const char* Caller) const;
    void RegisterDataStripes();
    bool ChannelDrawn(int Idx, bool ForScale) const;
    int ChannelsShown() const;
    QString ChannelName(int Idx) const;
    // The block holding Position (the recorder's lookup, a binary search); nullptr when none does.
    TRecorderBlock* BlockAt(int Position) const;

    TDataRecorder* FRecorder;
    QWidget* FPanel;
    TCtlRecorderPanel* FCtlPanel = nullptr;
    int FLastReviewPosition = -1;  // the cursor's position when the graph was last painted
    int FLabelsPosition = -1;      // the sample the value labels show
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
    // Canvas width in pixels (GrowViewControls).
    int FCanvasWidth = 0;
    // Set while the program moves the scroll bar: only the user's scrolls are reported.
    bool FSettingScroll = false;
    QAction* FActPreviousSample;
    QAction* FActNextSample;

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
