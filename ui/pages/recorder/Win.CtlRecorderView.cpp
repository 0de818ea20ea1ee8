/*
 * Shows recorded samples as a horizontally scrolling strip: per-column background colours, up to
 * sixteen channel curves in four bands, a row of data stripes, a scale column and a values column
 * whose numbers follow the last recorded sample or the review cursor. Every paint and every lookup
 * turns a sample index into a recorder block through BlockAt. TPaintData maps each panel channel
 * to its variable index per recorder set, because sets can record different variable lists. Cursor
 * moves from buttons, mouse, scroll bar or search go through ChangeReviewPosition,
 * ScrollToReviewPosition or JumpToPosition, then RefreshView, which invalidates only the columns
 * that changed and then ResizeView. SendSync and SyncView carry variable order, visibility,
 * position and zoom between views of one recorder, and FPreventSync stops a view from reacting to
 * its own broadcast.
 */
#include "Win.CtlRecorderView.h"

#include "AdvStyler.h"
#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.DataState.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Common.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "Win.CtlRecorderPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

// Pixels per sample, shared by every view: sample s is drawn at canvas x = s * RecorderZoom. The
// paint, mouse and scroll code divide by it, so it must never be zero.
int RecorderZoom = 1;

namespace {

// Channel count; the values panel must have half as many rows (PrepareValuesPanel throws
// otherwise). Twin view shows all sixteen channels, otherwise eight; the non-full-range layout has
// four bands with two channels each.
constexpr int KPanels = 16;
// Height of the strip under the graph: a 3-pixel bar on top, with the data stripes box covering
// the remaining 22 pixels.
constexpr int KTimeLineHeight = 25;
// The horizontal scroll bar takes this much from the bottom of the scroll box.
constexpr int KScrollBarHeight = 12;
// Samples further apart than this (ms) are drawn as a gap.
constexpr std::int64_t KGapMs = 700;

// Colours of the filled vertical lines (markings, a gap at a block's first sample, other gaps, the
// review cursor) and of columns inside a search match.
constexpr TColor KMarkingColor = RGBToColor(0xBA, 0x5A, 0x5A);
constexpr TColor KBlockGapColor = RGBToColor(0x9F, 0x50, 0x00);
constexpr TColor KGapColor = RGBToColor(0, 0, 0);
constexpr TColor KCursorColor = RGBToColor(0, 0, 0xFF);
constexpr TColor KSearchColor = RGBToColor(0xC9, 0xE3, 0xFE);
// Grid dots, the record-position line and the plain column background.
const QColor KGridColor(0x60, 0x60, 0x60);
const QColor KRecordPositionColor(0x80, 0x80, 0x80);
const QColor KGraphColor(Qt::white);

// Message-queue topics, subscribed in the constructor and unsubscribed with matching handlers in
// the destructor.
const QString KRecZoomChange = QStringLiteral("REC_ZOOM_CHANGE");
const QString KDISelectedCylChanged = QStringLiteral("DI_SELECTED_CYL_CHANGED");

// TDateTime counts days as a double, so the difference is scaled by milliseconds per day and
// rounded; two samples half a second apart give 500.
std::int64_t MsBetween(TDateTime A, TDateTime B) {
    return std::llround((B - A) * static_cast<double>(MSecsPerDay));
}

// A recorded value as a whole number for the state and count tables: rounded half to even, beyond
// the 32-bit range (or infinite) its nearest end, NaN the lowest int, which no table holds. A file
// may hold any value, and painting must never raise.
int WholeValue(double V) {
    if (std::isnan(V)) {
        return std::numeric_limits<int>::min();
    }
    // The clamp comes before the cast because converting a double outside the int range to int is
    // undefined behaviour; 1e12, for example, becomes the largest int.
    return static_cast<int>(Round(std::clamp(V, static_cast<double>(std::numeric_limits<int>::min()),
                                             static_cast<double>(std::numeric_limits<int>::max()))));
}

// Values whose digits would fill the label (or that are no number) show in short scientific form.
bool ShownShort(double V) {
    // Written as a negated "less than" so that NaN, for which every comparison is false, also
    // counts as short; 1e15 gives true and 999999 gives false.
    return !(std::fabs(V) < 1e15);
}

}  // namespace

// What one paint reads: the sets' maps, built once per paint.
struct TCtlRecorderView::TPaintData {
    // One entry per set looked up during a paint, added by MapOf. push_back can reallocate, so
    // callers that keep references must reserve room first, as PaintGraph does.
    std::vector<TSetMap> Maps;
    // Supplies the channel names and the block lookup.
    const TCtlRecorderView* View;

    // Linear search for a map that is already built. On a miss it builds one: channel i gets the
    // index of the panel's channel name in the set's variable list, or -1 when the set, its list
    // or the name is missing. The state indices feed the background colour.
    const TSetMap& MapOf(const TRecorderSet* Set) {
        for (const TSetMap& m : Maps) {
            if (m.Set == Set) {
                return m;
            }
        }
        TSetMap m;
        m.Set = Set;
        const TVariableRecList* list = Set ? Set->RecList() : nullptr;
        for (int i = 0; i < KPanels; ++i) {
            const QString name = View->ChannelName(i);
            m.Channel[i] = list && !name.isEmpty() ? list->IndexOf(name) : -1;
        }
        if (list) {
            m.State = list->IndexOf(QStringLiteral("RealSystemState"));
            m.AutoRet = list->IndexOf(QStringLiteral("RealAutoReturnModeActive"));
        }
        Maps.push_back(m);
        return Maps.back();
    }
    // The sample at Position with its block, or an empty sample.
    TRecDataArray Sample(int Position, const TRecorderBlock** Ref = nullptr) const {
        // The block is looked up through the view, and the sample is taken at Position minus the
        // block's StartIndex. Ref receives the block even when it is null, so callers can test
        // either Ref or the sample.
        const TRecorderBlock* r = View->BlockAt(Position);
        if (Ref) {
            *Ref = r;
        }
        return r ? r->Sample(Position - r->StartIndex()) : TRecDataArray();
    }
};

// ------------------------------------------------------------------------------------------------
// TRecPaintBox

TRecPaintBox::TRecPaintBox(QWidget* AParent, const QString& AName) : QWidget(AParent) {
    // Mouse tracking sends moves without a pressed button to OnMouseMove (hints and cursor shape).
    // With the opaque attribute Qt does not erase before paintEvent, so the handlers fill their
    // own background.
    setObjectName(AName);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Nothing is painted without a handler. The update rectangle is passed on so that handlers can
// limit work to the invalidated columns.
void TRecPaintBox::paintEvent(QPaintEvent* Event) {
    if (OnPaint) {
        QPainter p(this);
        OnPaint(p, Event->rect());
    }
}

void TRecPaintBox::mousePressEvent(QMouseEvent* Event) {
    if (OnMouseDown) {
        // Positions are rounded to whole widget pixels. The base class still sees the event
        // afterwards.
        OnMouseDown(Event->position().toPoint());
    }
    QWidget::mousePressEvent(Event);
}

void TRecPaintBox::mouseMoveEvent(QMouseEvent* Event) {
    if (OnMouseMove) {
        OnMouseMove(Event->position().toPoint());
    }
    QWidget::mouseMoveEvent(Event);
}

void TRecPaintBox::mouseReleaseEvent(QMouseEvent* Event) {
    if (OnMouseUp) {
        OnMouseUp(Event->position().toPoint());
    }
    QWidget::mouseReleaseEvent(Event);
}

// ------------------------------------------------------------------------------------------------
// TCtlRecorderView: creation

TCtlRecorderView::TCtlRecorderView(QWidget* AParent, TDataRecorder* ARecorder)
    : QWidget(AParent), FRecorder(ARecorder ? ARecorder : ::DataRecorder), FPanel(new QWidget(this)) {
    // A null recorder falls back to the global one, which can itself be null; every later use of
    // FRecorder is checked.
    setObjectName(QStringLiteral("CtlRecorderView"));
    QFont f(QStringLiteral("Tahoma"));
    // The design font, height -11 (8 points at 96 dpi): the font rules work in points.
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);
    // Design size; the ratio 135/796 stored below is derived from this width.
    resize(796, 407);
    FPanel->setObjectName(QStringLiteral("PnlRecView"));
    FPanel->setGeometry(rect());

    // Scale column: its paint box and, below it, the manual review step controls.
    PnlRecScale = new QWidget(FPanel);
    PnlRecScale->setObjectName(QStringLiteral("PnlRecScale"));
    PntRecScale = new TRecPaintBox(PnlRecScale, QStringLiteral("PntRecScale"));
    PnlRecScaleBottom = new QWidget(PnlRecScale);
    PnlRecScaleBottom->setObjectName(QStringLiteral("PnlRecScaleBottom"));
    PnlReviewManual = new QWidget(PnlRecScaleBottom);
    PnlReviewManual->setObjectName(QStringLiteral("PnlReviewManual"));
    // When checked, the step buttons move the cursor 16 samples instead of one.
    ChBReviewBigStep = new QCheckBox(QStringLiteral("x16"), PnlReviewManual);
    ChBReviewBigStep->setObjectName(QStringLiteral("ChBReviewBigStep"));
    BtBReviewManualLeft = new QToolButton(PnlReviewManual);
    BtBReviewManualLeft->setObjectName(QStringLiteral("BtBReviewManualLeft"));
    BtBReviewManualLeft->setText(QStringLiteral("\u25C0"));
    BtBReviewManualRight = new QToolButton(PnlReviewManual);
    BtBReviewManualRight->setObjectName(QStringLiteral("BtBReviewManualRight"));
    BtBReviewManualRight->setText(QStringLiteral("\u25B6"));

    // Values column. It holds two read-outs (date/time and time since start) in the same place;
    // ShowRecTime shows only one of them.
    PnlRecValues = new QWidget(FPanel);
    PnlRecValues->setObjectName(QStringLiteral("PnlRecValues"));
    PnlRecDateTime = new QFrame(PnlRecValues);
    PnlRecDateTime->setObjectName(QStringLiteral("PnlRecDateTime"));
    SpBRecDateText = new QToolButton(PnlRecDateTime);
    SpBRecDateText->setObjectName(QStringLiteral("SpBRecDateText"));
    SpBRecDateText->setAutoRaise(true);
    PnlRecTimeValue = new QLabel(QStringLiteral("---"), PnlRecDateTime);
    PnlRecTimeValue->setObjectName(QStringLiteral("PnlRecTimeValue"));
    PnlRecTimeValue->setAlignment(Qt::AlignCenter);
    PnlRecTimeSpan = new QFrame(PnlRecValues);
    PnlRecTimeSpan->setObjectName(QStringLiteral("PnlRecTimeSpan"));
    SpBRecTimeSpanText = new QToolButton(PnlRecTimeSpan);
    SpBRecTimeSpanText->setObjectName(QStringLiteral("SpBRecTimeSpanText"));
    SpBRecTimeSpanText->setAutoRaise(true);
    PnlRecTimeSpanValue = new QLabel(QStringLiteral("00:00:00"), PnlRecTimeSpan);
    PnlRecTimeSpanValue->setObjectName(QStringLiteral("PnlRecTimeSpanValue"));
    PnlRecTimeSpanValue->setAlignment(Qt::AlignCenter);
    for (QWidget* w : {PnlRecDateTime, PnlRecTimeSpan}) {
        static_cast<QFrame*>(w)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    // Clicking a read-out's caption switches to the other read-out: the date caption shows the
    // time span and the span caption shows the date.
    connect(SpBRecDateText, &QToolButton::clicked, this, [this] { ShowRecTime(true); });
    connect(SpBRecTimeSpanText, &QToolButton::clicked, this, [this] { ShowRecTime(false); });

    // Graph area: the scroll box holds the graph, the time line, the stripes and the scroll bar.
    PnlRecBack = new QWidget(FPanel);
    PnlRecBack->setObjectName(QStringLiteral("PnlRecBack"));
    ScrBRecView = new QWidget(PnlRecBack);
    ScrBRecView->setObjectName(QStringLiteral("ScrBRecView"));
    PntRecGraph = new TRecPaintBox(ScrBRecView, QStringLiteral("PntRecGraph"));
    PntRecTimeLine = new TRecPaintBox(ScrBRecView, QStringLiteral("PntRecTimeLine"));
    PntRecDataStripes = new TRecPaintBox(ScrBRecView, QStringLiteral("PntRecDataStripes"));
    FScrollBar = new QScrollBar(Qt::Horizontal, ScrBRecView);
    FScrollBar->setObjectName(QStringLiteral("ScrBRecViewBar"));
    FScrollBar->setTracking(true);
    // Every value change repaints the graph and the stripes. Only changes not made through
    // SetScrollValue (FSettingScroll unset) also run ScrollBarMoved, which refreshes the labels
    // and syncs other views.
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this] {
        PntRecGraph->update();
        PntRecDataStripes->update();
        if (!FSettingScroll) {
            ScrollBarMoved();
        }
    });
    // Zoom label in the top-right corner of the graph area, hidden at zoom 1.
    StTZoom = new QLabel(PnlRecBack);
    StTZoom->setObjectName(QStringLiteral("StTZoom"));
    StTZoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The graph takes press, move and release; the stripes take moves only, for their hints.
    PntRecGraph->OnPaint = [this](QPainter& C, const QRect& R) { PaintGraph(C, R); };
    PntRecDataStripes->OnPaint = [this](QPainter& C, const QRect& R) { PaintDataStripes(C, R); };
    PntRecDataStripes->OnMouseMove = [this](const QPoint& P) { DataStripesMouseMove(P); };
    PntRecGraph->OnMouseDown = [this](const QPoint& P) { GraphMouseDown(P); };
    PntRecGraph->OnMouseMove = [this](const QPoint& P) { GraphMouseMove(P); };
    PntRecGraph->OnMouseUp = [this](const QPoint& P) { GraphMouseUp(P); };

    // The sample steps: the buttons, and the hosts' hints with the controller's short-cuts.
    FActPreviousSample = new QAction(QStringLiteral("\u25C0"), this);
    FActPreviousSample->setObjectName(QStringLiteral("ActPreviousSample"));
    FActNextSample = new QAction(QStringLiteral("\u25B6"), this);
    FActNextSample->setObjectName(QStringLiteral("ActNextSample"));
    connect(FActPreviousSample, &QAction::triggered, this, [this] { ActPreviousSampleExecute(this); });
    connect(FActNextSample, &QAction::triggered, this, [this] { ActNextSampleExecute(this); });
    BtBReviewManualLeft->setDefaultAction(FActPreviousSample);
    BtBReviewManualRight->setDefaultAction(FActNextSample);
    // The big step is the controller's action: every view's box shows and sets it.
    if (QAction* bigStep =
            ::OrvexControllerVcl ? ::OrvexControllerVcl->Action("ActRecorderBigStep") : nullptr) {
        bigStep->setCheckable(true);
        ChBReviewBigStep->setChecked(bigStep->isChecked());
        // Two-way binding between the box and the shared action. Qt's setChecked does nothing when
        // the state is already set, so each toggle crosses over once and stops. The connections
        // use the box and the action as context objects, so they end when either is destroyed.
        connect(ChBReviewBigStep, &QCheckBox::toggled, bigStep,
                [bigStep](bool On) { bigStep->setChecked(On); });
        connect(bigStep, &QAction::toggled, ChBReviewBigStep,
                [this](bool On) { ChBReviewBigStep->setChecked(On); });
    }
    PntRecTimeLine->OnPaint = [this](QPainter& C, const QRect& R) { PaintTimeLine(C, R); };
    PntRecScale->OnPaint = [this](QPainter& C, const QRect& R) { PaintScale(C, R); };

    // The values panel; its root panel moves into PnlRecValues.
    FCtlPanel = new TCtlRecorderPanel(this, FRecorder);
    FCtlPanel->hide();
    FCtlPanel->Panel()->setParent(PnlRecValues);
    FCtlPanel->Panel()->show();
    FCtlPanel->FOnVariableChannelChange = [this](QObject*) { ChannelOrderChanged(); };
    FCtlPanel->FOnVariableVisibleChange = [this](QObject*) { ChannelVisibleChanged(); };
    FCtlPanel->FOnFindValueInBlock = [this](int Idx, bool Max) { FindAndMarkValueInBlock(Idx, Max); };
    FCtlPanel->SetWithoutConfigSection(true);

    if (FRecorder) {
        // Undone by UnregisterView in the destructor.
        FRecorder->RegisterView(this);
    }
    // Resizes of FPanel and ScrBRecView drive the layout through eventFilter.
    FPanel->installEventFilter(this);
    ScrBRecView->installEventFilter(this);
    PnlRecValues->installEventFilter(this);
    PnlReviewManual->setVisible(true);
    PnlReviewManual->setEnabled(true);

    // These setters lay out and refresh as they go; SetTwinView returns at once when the panel
    // already has the value.
    SetTwinView(true);
    SetScalePanelVisible(false);
    SetValuePanelVisible(true);
    SetFullGraphsRange(false);
    // The values column starts 135 pixels wide. ResizeValuesPanel later keeps the same share of
    // the panel's width: at 1000 pixels it becomes round(1000*135/796) = 170.
    PnlRecValues->setFixedWidth(135);
    FPnlRecValuesNormalScale = 135.0 / 796.0;
    RegisterDataStripes();
    SetDataStripesVisible(true);
    ShowRecTime(false);
    LayoutView();
    UpdateZoomLabel();

    // A change of the selected cylinder only repaints the stripes, because the injection-count
    // stripes are shown or hidden by that selection. A zoom change re-centres the view.
    if (::MessageQueue) {
        ::MessageQueue->Subscribe(KDISelectedCylChanged, false,
                                  TMessageHandler(this, &TCtlRecorderView::SelectedCylinderChanged));
        ::MessageQueue->Subscribe(KRecZoomChange, false,
                                  TMessageHandler(this, &TCtlRecorderView::ZoomChanged));
    }
}

TCtlRecorderView::~TCtlRecorderView() {
    if (::MessageQueue) {
        ::MessageQueue->UnSubscribe(KDISelectedCylChanged,
                                    TMessageHandler(this, &TCtlRecorderView::SelectedCylinderChanged));
        ::MessageQueue->UnSubscribe(KRecZoomChange, TMessageHandler(this, &TCtlRecorderView::ZoomChanged));
    }
    // The data stripes stay registered; their show test holds the view weakly.
    if (FRecorder) {
        FRecorder->UnregisterView(this);
    }
}

void TCtlRecorderView::RegisterDataStripes() {
    if (!FRecorder) {
        return;
    }
    // The system-state stripe has no show test. Its colour comes from the module's state colours
    // and its hint from SystemStateStripeHint, both fed with the rounded value.
    FRecorder->AddDataStripe(
        this, QStringLiteral("RealSystemState"),
        [](double V) { return TModuleCommon::SystemStateToColorDs(WholeValue(V)); },
        [](double V) { return SystemStateStripeHint(V); }, nullptr);
    // One injection-count stripe per cylinder 1 to 8. The show test goes first to
    // FOnShowInjCountStripe when it is set. Otherwise a stripe is shown only under direct
    // injection, and only when the UI variable for the selected cylinder rounds to this cylinder's
    // number.
    for (int cyl = 1; cyl <= 8; ++cyl) {
        // The stripes outlive this view (the destructor leaves them registered), so the test holds
        // a QPointer and returns false once the view is gone.
        QPointer<TCtlRecorderView> self(this);
        FRecorder->AddDataStripe(
            this, QStringLiteral("DILocalActInjTimesCount_%1_DI").arg(cyl),
            [](double V) { return InjCountStripeColor(V); },
            [](double V) {
                // The hint shows large or NaN counts in short scientific form and the rest as a
                // whole number; 3.4 shows "3".
                return ShownShort(V) ? QString::number(V, 'g', 6) : QString::number(WholeValue(V));
            },
            [self, cyl](TRecorderDataStripe*) {
                if (!self) {
                    return false;
                }
                if (self->FOnShowInjCountStripe) {
                    return self->FOnShowInjCountStripe(cyl);
                }
                if (!::OrvexManager || !::OrvexManager->GetDirectInjection() || !::OrvexLogic ||
                    !::OrvexLogic->UIState()) {
                    return false;
                }
                TVariable* selected =
                    ::OrvexLogic->UIState()->GetVariableByName(QStringLiteral("DILocalActualSelectedCyl"));
                return selected && WholeValue(selected->DoubleValue()) == cyl;
            });
    }
}

// ------------------------------------------------------------------------------------------------
// Arithmetic and texts

int TCtlRecorderView::CurveY(int Top, int Bottom, double Min, double Max, double V) {
    // Linear map in which Min lands on Bottom and Max on Top. With Top 10, Bottom 110, Min 0, Max
    // 50 and V 25, offset is 50 and y is 60. Callers skip channels whose range is flat, so Max -
    // Min is never zero here.
    const double offset = (Bottom - Top) * (V - Min) / (Max - Min);
    // A NaN offset (a NaN value or range, or infinity over infinity) is drawn at the band's
    // bottom.
    if (std::isnan(offset)) {
        return Bottom;
    }
    // A value far outside the range only has to leave the band: a few band heights out, any
    // value (infinite too) stays a coordinate the painter clips.
    const double far = 4.0 * (std::abs(Bottom - Top) + 1);
    return Bottom - static_cast<int>(Round(std::clamp(offset, -far, far)));
}

QString TCtlRecorderView::FormatSampleValue(const QString& DisplayFormat, double Value) {
    // Huge or NaN values use 6 significant digits, whatever the display format.
    if (ShownShort(Value)) {
        return QString::number(Value, 'g', 6);
    }
    // Display formats ending in 'f' are applied to the double as they are; any other format shows
    // the rounded whole number, so 2.6 shows "3".
    if (DisplayFormat.endsWith(QLatin1Char('f'))) {
        return Format(DisplayFormat, {Value});
    }
    return Format(QStringLiteral("%d"), {static_cast<long long>(Round(Value))});
}

QString TCtlRecorderView::FormatInterval(std::int64_t Milliseconds) {
    // Intervals under one second show as milliseconds with the translated unit, e.g. 250 gives "
    // (250ms)". One second or more shows only "  (>1s)".
    if (Milliseconds < 1000) {
        return Format(QStringLiteral("  (%d%s)"), {static_cast<long long>(Milliseconds), ::Translate("ms")});
    }
    return Format(QStringLiteral("  (>1%s)"), {::Translate("s")});
}

QString TCtlRecorderView::FormatScaleNumber(double Value) {
    // Scale labels use the process-wide format settings, so the decimal separator follows them.
    return FormatFloat(QStringLiteral("#.##;;0"), Value, ProcessFormatSettings());
}

QString TCtlRecorderView::SystemStateStripeHint(double Value) {
    // Codes 0, 1, 3, 4 and 5 have translated names. Any other code, 2 included, shows as a number.
    const int v = WholeValue(Value);
    switch (v) {
        case 0:
            return ::Translate("OFF");
        case 1:
            return ::Translate("IGNITION");
        case 3:
            return ::Translate("PETROL");
        case 4:
            return ::Translate("WAIT");
        case 5:
            return ::Translate("GAS");
        default:
            return ShownShort(Value) ? QString::number(Value, 'g', 6) : QString::number(v);
    }
}

TColor TCtlRecorderView::InjCountStripeColor(double Value) {
    // Counts 0 to 6 each have a colour. Any other count (negative, 7 or more, or NaN, which
    // WholeValue maps to the lowest int) takes the default branch.
    switch (WholeValue(Value)) {
        case 0:
            return RGBToColor(0x80, 0x80, 0x80);
        case 1:
            return RGBToColor(0xFF, 0xF2, 0x00);
        case 2:
            return RGBToColor(0xFF, 0x7F, 0x27);
        case 3:
            return RGBToColor(0xFF, 0x00, 0xFF);
        case 4:
            return RGBToColor(0xFF, 0x00, 0x00);
        case 5:
            return RGBToColor(0xA6, 0xCA, 0xF0);
        case 6:
            return RGBToColor(0xC0, 0xDC, 0xC0);
        default:
            return RGBToColor(0, 0, 0);
    }
}

// Only the top and bottom of R are set; left and right stay as the caller left them.
void TCtlRecorderView::CalculateGraphRect(int Index, QRect& R, int H) const {
    int top;
    int bottom;
    // In full range every channel uses the whole height between 1 and H-2.
    if (FGraphsFullRange) {
        top = 1;
        bottom = H - 2;
    } else {
        // Callers pass i/2, so two channels share a band. In twin view channels 8 to 15 give band
        // numbers 4 to 7, which fold back onto bands 0 to 3; channel 10, for example, gives 5 % 4
        // = 1.
        if (TwinView()) {
            Index %= KPanels / 4;
        }
        // Quarters of H-2 shifted down by one; for H = 202, band 1 spans 51 to 101.
        top = Index * (H - 2) / 4 + 1;
        bottom = (Index + 1) * (H - 2) / 4 + 1;
    }
    R.setTop(top);
    R.setBottom(bottom);
}

QString TCtlRecorderView::ChannelName(int Idx) const {
    // Empty beyond the panel's channel count or without a panel; an empty name makes MapOf map
    // that channel to -1.
    return FCtlPanel && Idx < FCtlPanel->ValuesCount() ? FCtlPanel->ChannelVariableName(Idx) : QString();
}

int TCtlRecorderView::ChannelsShown() const {
    // Sixteen in twin view, eight otherwise, never more than the panel's channel count.
    return std::min(TwinView() ? KPanels : KPanels / 2, FCtlPanel->ValuesCount());
}

bool TCtlRecorderView::ChannelDrawn(int Idx, bool ForScale) const {
    // A channel needs a record, a valid variable index and a visible record to be drawn at all.
    const TRecorderValueInfo& info = FCtlPanel->GetValue(Idx);
    if (!info.ARec || info.AIndex < 0 || !info.ARec->Visible) {
        return false;
    }
    // The scale draws checked channels only. The graph also draws unchecked channels when the
    // panel is not in extended style.
    if (ForScale) {
        return info.CVisible->isChecked();
    }
    return info.CVisible->isChecked() || !FCtlPanel->ExtendedStyle();
}

TRecorderBlock* TCtlRecorderView::BlockAt(int Position) const {
    return FRecorder ? FRecorder->FindBlock(Position) : nullptr;
}

bool TCtlRecorderView::ReviewMode() const {
    // Review mode means a recorder exists and is neither recording nor replaying.
    return FRecorder && !FRecorder->Recording() && !FRecorder->Replaying();
}

// ------------------------------------------------------------------------------------------------
// Painting

void TCtlRecorderView::PaintGraph(QPainter& Canvas, const QRect& Update) {
    // Channels are validated before their infos are read for the curves.
    FCtlPanel->ValidateChannels();
    const int z = RecorderZoom;
    const int S = ScrollPosition();
    const int H = PntRecGraph->height();
    // L snaps the update's left edge in canvas pixels down to a whole column, R reaches z-1 past
    // the right edge so a partly exposed last column is included, and A starts one column earlier
    // so curves enter from the left. With z 4, scroll 100, update left 3 and width 50: L 100, R
    // 156, A 96.
    const int L = (S + Update.left()) / z * z;
    const int R = S + Update.left() + Update.width() + z - 1;
    const int A = std::max(0, L - z);
    // From here on, drawing uses canvas coordinates, where sample s starts at s*z.
    Canvas.translate(-S, 0);
    const QColor initial = KGraphColor;
    // Stays at L when no sample is found, so the whole update is filled with the plain background.
    int restLeft = L;
    // The vertical lines are collected during the column loop and drawn after the background, so
    // they sit on top of it.
    FVerticalLines.clear();

    TPaintData data{{}, this};
    // One map per set at most: the references handed out stay valid.
    data.Maps.reserve(static_cast<std::size_t>(FRecorder ? FRecorder->Buffer()->SetsCount() + 1 : 1));
    // The painted samples with their set's map, for the curves.
    struct TColumn {
        TRecDataArray Sample;
        const TSetMap* Map;
    };
    std::vector<TColumn> columns;
    columns.reserve(static_cast<std::size_t>((R - A) / z + 2));
    // Neighbouring columns of one colour are filled as one rectangle.
    QColor runColor;
    int runLeft = 0;
    int runRight = -1;
    const auto flushRun = [&] {
        if (runRight >= runLeft) {
            Canvas.fillRect(QRect(runLeft, 0, runRight - runLeft + 1, H + 1), runColor);
        }
        runRight = runLeft - 1;
    };
    // The search iterator starts at the first painted sample and is advanced past matches that end
    // before each column.
    TRecSearchIterator search = FRecorder ? FRecorder->SearchIteratorAt(A / z) : TRecSearchIterator();
    // The sample left of the first column, so the gap test of that column compares it with its
    // real neighbour.
    TRecDataArray prev = data.Sample(A / z - 1);
    const TRecorderBlock* ref = nullptr;
    // The block is kept while s stays inside it, so most columns need no lookup. The loop stops at
    // the first column without a sample, which is where the recorded data ends.
    for (int x = A; x <= R; x += z) {
        const int s = x / z;
        if (!ref || s >= ref->StartIndex() + ref->DataCount()) {
            ref = BlockAt(s);
        }
        const TRecDataArray sample = ref ? ref->Sample(s - ref->StartIndex()) : TRecDataArray();
        if (!sample) {
            break;
        }
        // ref is non-null here because an empty sample broke the loop above.
        const TSetMap& map = data.MapOf(ref->Owner());
        columns.push_back({sample, &map});
        // A column counts as continuous when it is the first one or lies less than 700 ms after
        // the previous sample. Samples 200 ms apart join up; 900 ms apart leaves a gap line.
        const bool continuous = !prev || MsBetween(prev.When(), sample.When()) < KGapMs;
        if (continuous) {
            if (sample.MarkingHere()) {
                FVerticalLines.push_back({x, 2, H, KMarkingColor});
            }
            while (search.SearchIndex >= 0 && s > search.Found.Last) {
                FRecorder->SearchIteratorNext(search);
            }
            QColor color = KGraphColor;
            // A search match takes priority over the system-state background, and that over the
            // plain colour. The state background needs the option on and the state variable
            // present in this set's sample.
            if (search.SearchIndex >= 0 && s >= search.Found.First && s <= search.Found.Last) {
                color = ColorToQColor(KSearchColor);
            } else if (FShowBackground && map.State >= 0 && map.State < sample.Count()) {
                const bool autoRet = map.AutoRet >= 0 && map.AutoRet < sample.Count() &&
                                     WholeValue(sample.Value(map.AutoRet)) != 0;
                color = ColorToQColor(
                    TModuleCommon::SystemStateToColor(WholeValue(sample.Value(map.State)), autoRet));
            }
            // A new run starts on a change of colour or when this column does not touch the run,
            // as after a gap.
            if (color != runColor || x != runRight + 1) {
                flushRun();
                runColor = color;
                runLeft = x;
            }
            runRight = x + z - 1;
        } else {
            flushRun();
            const bool blockStart = s == ref->StartIndex();
            FVerticalLines.push_back({x, std::max(z, 2), H, blockStart ? KBlockGapColor : KGapColor});
        }
        prev = sample;
        // The rest starts after the last sample, so its column keeps its background.
        restLeft = x + z;
    }
    flushRun();
    // Columns past the last sample are filled with the plain background; nothing is filled when
    // the samples reach R.
    if (restLeft <= R) {
        Canvas.fillRect(QRect(restLeft, 0, R - restLeft + 1, H + 1), initial);
    }

    // Dotted grid: vertical dot lines every 32 samples with 47 dots each, and 15 horizontal dot
    // rows with a dot every 8 pixels. At H 480 the vertical dots fall every 10 pixels and the rows
    // every 30, all one pixel left of the multiples.
    if (FShowGrid) {
        QPolygon dots;
        const int step = 32 * z;
        for (int x = A / step * step - 1; x <= R; x += step) {
            for (int i = 1; i <= 47; ++i) {
                dots << QPoint(x, static_cast<int>(Trunc(i * H / 48.0 + 0.5)));
            }
        }
        for (int i = 1; i <= 15; ++i) {
            const int y = static_cast<int>(Trunc(i * H / 16.0 + 0.5));
            for (int x = A / 8 * 8 - 1; x <= R; x += 8) {
                dots << QPoint(x, y);
            }
        }
        Canvas.setPen(QPen(KGridColor, 1));
        Canvas.drawPoints(dots);
    }

    // The record position is drawn before the vertical lines, and the review cursor joins them as
    // a 2-pixel line. FLastReviewPosition records where the cursor was painted, so RefreshView can
    // invalidate that column when the cursor moves.
    DrawRecordPosition(Canvas, H);
    if (ReviewMode()) {
        FLastReviewPosition = FReviewPosition;
        FVerticalLines.push_back({FReviewPosition * z, 2, H, KCursorColor});
    }
    DrawVerticalLines(Canvas);

    // Curves: one vertex per sample of the painted columns.
    for (int i = 0; i < ChannelsShown(); ++i) {
        if (!ChannelDrawn(i, false)) {
            continue;
        }
        const TRecorderValueInfo& info = FCtlPanel->GetValue(i);
        const double min = info.ARec->RangeMin;
        const double max = info.ARec->RangeMax;
        // A flat range would make CurveY divide by almost zero, so the channel is skipped.
        if (std::abs(max - min) <= 1E-12) {
            continue;
        }
        QRect band;
        CalculateGraphRect(i / 2, band, H);
        // A pen 2 pixels wide, drawn as thin lines one pixel apart each way: the raster engine's
        // thin lines cost a fraction of a stroked wide line.
        Canvas.setPen(QPen(ColorToQColor(FCtlPanel->SelectVariableColor(i)), 0));
        QPolygon line;
        // flush draws the collected polyline at three offsets (a single vertex as a point) and
        // then empties it, so the next run of valid samples starts a separate line.
        const auto flush = [&Canvas, &line] {
            for (const QPoint offset : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1)}) {
                Canvas.save();
                Canvas.translate(offset);
                if (line.size() == 1) {
                    Canvas.drawPoint(line.first());
                } else if (line.size() > 1) {
                    Canvas.drawPolyline(line);
                }
                Canvas.restore();
            }
            line.clear();
        };
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const TRecDataArray& sample = columns[k].Sample;
            // The index comes from this column's own set map, so a channel can sit at different
            // positions in different sets.
            const int index = columns[k].Map->Channel[i];
            if (index < 0 || index >= sample.Count()) {
                // Not recorded in this sample's set: nothing drawn for it.
                flush();
                continue;
            }
            if (std::isnan(sample.Value(index))) {
                flush();  // no number: a gap in the curve
                continue;
            }
            // Columns are consecutive from A because the loop above stopped at the first missing
            // sample, so column k is sample A/z + k.
            const int s = A / z + static_cast<int>(k);
            line << QPoint(s * z, CurveY(band.top(), band.bottom(), min, max, sample.Value(index)));
        }
        flush();
    }
    // The pen is reset for the next painter user.
    Canvas.setPen(QPen(Qt::black, 1));
}

void TCtlRecorderView::DrawRecordPosition(QPainter& Canvas, int Height) {
    const int P = FRecorder ? FRecorder->Position() : 0;
    // The last recorded sample's column, one pixel in; P 10 at zoom 2 gives x 19. With no
    // recorder, P is 0 and the line falls just left of the canvas.
    const int x = (P - 1) * RecorderZoom + 1;
    Canvas.setPen(QPen(KRecordPositionColor, 1));
    Canvas.drawLine(x, 0, x, Height);
}

void TCtlRecorderView::DrawVerticalLines(QPainter& Canvas) {
    // Each line is filled as a rectangle, and the list is then emptied. The graph and the stripes
    // share FVerticalLines, and each paint also clears it first.
    for (const TDrawVerticalLineParams& line : FVerticalLines) {
        Canvas.fillRect(QRect(line.X, 0, line.Width, line.Height), ColorToQColor(line.Color));
    }
    FVerticalLines.clear();
}

void TCtlRecorderView::PaintDataStripes(QPainter& Canvas, const QRect& Update) {
    const int z = RecorderZoom;
    const int S = ScrollPosition();
    const int H = PntRecDataStripes->height();
    const int W = PntRecDataStripes->width();
    // Separator line along the bottom pixel row. The rest fill later stops above it.
    Canvas.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
    Canvas.drawLine(0, H - 1, W, H - 1);
    // Same column range as PaintGraph: L and R cover the update in whole columns, and A starts one
    // column earlier.
    const int L = (S + Update.left()) / z * z;
    const int R = S + Update.left() + Update.width() + z - 1;
    const int A = std::max(0, L - z);
    Canvas.translate(-S, 0);
    FVerticalLines.clear();
    int restLeft = L;

    TPaintData data{{}, this};
    // The stripes of this view that can be shown, with their variable's index per set.
    std::vector<TRecorderDataStripe*> stripes;
    // Only this view's stripes whose show test passes are painted; the same filter is used for the
    // hints.
    for (int i = 0; FRecorder && i < FRecorder->DataStripesCount(); ++i) {
        TRecorderDataStripe* stripe = FRecorder->GetDataStripe(i);
        if (stripe->View() == this && stripe->CanShowStripe()) {
            stripes.push_back(stripe);
        }
    }
    const TRecorderSet* mappedSet = nullptr;
    std::vector<int> indexes;
    TRecDataArray prev = data.Sample(A / z - 1);
    for (int x = A; x <= R; x += z) {
        const int s = x / z;
        const TRecorderBlock* ref = nullptr;
        const TRecDataArray sample = data.Sample(s, &ref);
        if (!sample) {
            break;
        }
        const bool continuous = !prev || MsBetween(prev.When(), sample.When()) < KGapMs;
        if (continuous) {
            if (sample.MarkingHere()) {
                FVerticalLines.push_back({x, 2, H, KMarkingColor});
            }
            const TRecorderSet* set = ref->Owner();
            // Stripe indices are recomputed only when the set changes between columns.
            if (set != mappedSet) {
                mappedSet = set;
                indexes.clear();
                for (TRecorderDataStripe* stripe : stripes) {
                    indexes.push_back(set->RecList()->IndexOf(stripe->VarName()));
                }
            }
            // Rows count only stripes whose variable exists in this set, so a stripe's row can
            // differ between sets. DataStripesMouseMove counts rows the same way.
            int row = 0;
            for (std::size_t k = 0; k < stripes.size(); ++k) {
                const int index = indexes[k];
                if (index < 0) {
                    continue;
                }
                if (index < sample.Count() && stripes[k]->StripeColor()) {
                    const TColor color = stripes[k]->StripeColor()(sample.Value(index));
                    if (color != clNone) {
                        // Each row is 12 pixels below the previous one, starting at y 1, and 7
                        // pixels high. A clNone colour leaves the row unfilled.
                        Canvas.fillRect(QRect(x, 12 * row + 1, z, 7), ColorToQColor(color));
                    }
                }
                ++row;
            }
        } else {
            FVerticalLines.push_back(
                {x, std::max(z, 2), H, s == ref->StartIndex() ? KBlockGapColor : KGapColor});
        }
        prev = sample;
        restLeft = x + z;
    }
    DrawVerticalLines(Canvas);
    if (restLeft <= R) {
        // Columns past the data take the window colour, H-1 high so the separator line stays.
        Canvas.fillRect(QRect(restLeft, 0, R - restLeft + 1, H - 1), palette().color(QPalette::Window));
    }
    // The record position is drawn last, over the stripes.
    DrawRecordPosition(Canvas, H);
}

void TCtlRecorderView::PaintTimeLine(QPainter& Canvas, const QRect& Update) {
    Q_UNUSED(Update);
    const int W = PntRecTimeLine->width();
    // The 3-pixel bar on top. The rest of the strip is filled only when the stripes are hidden,
    // because the stripes box covers it otherwise.
    Canvas.fillRect(QRect(0, 0, W, 3), Qt::black);
    if (!PntRecDataStripes->isVisible()) {
        Canvas.fillRect(QRect(0, 3, W, PntRecTimeLine->height() - 3), palette().color(QPalette::Window));
    }
}

void TCtlRecorderView::PaintScale(QPainter& Canvas, const QRect& Update) {
    // Channels are validated before ChannelsShown and the infos are read.
    FCtlPanel->ValidateChannels();
    Q_UNUSED(Update);
    const int W = PntRecScale->width();
    const int H = PntRecScale->height();
    const QColor base = palette().color(QPalette::Window);
    Canvas.fillRect(QRect(0, 0, W - 2, H), base);
    Canvas.setPen(Qt::black);
    Canvas.drawRect(QRect(0, 0, W - 3, H - 1));
    const QFontMetrics fm(Canvas.font());
    for (int i = 0; i < ChannelsShown(); ++i) {
        if (!ChannelDrawn(i, true)) {
            continue;
        }
        const TRecorderValueInfo& info = FCtlPanel->GetValue(i);
        QRect band;
        CalculateGraphRect(i / 2, band, H);
        int left;
        // In full range the bars stand side by side 5 pixels apart from x 40 (30 in twin view). In
        // bands, each band's two bars sit at 40 and 45, and twin view moves them to 35 and 40 for
        // channels 0 to 7 and to 75 and 80 for the rest; channel 9 in twin view gets 80.
        if (FGraphsFullRange) {
            left = 5 * i + 40 + (TwinView() ? -10 : 0);
        } else {
            left = 5 * (i % 2) + 40;
            if (TwinView()) {
                left += -5 + (i >= KPanels / 2 ? 40 : 0);
            }
        }
        const QColor color = ColorToQColor(FCtlPanel->SelectVariableColor(i));
        // Delphi rectangles leave out their right and bottom edges.
        Canvas.fillRect(QRect(QPoint(left, band.top()), QPoint(left + 3, band.bottom() - 1)), color);
        const double min = info.ARec->RangeMin;
        const double max = info.ARec->RangeMax;
        if (!FGraphsFullRange) {
            // Text boxes are 38 pixels wide: an even channel's texts sit left of its bar, an odd
            // channel's right of it. Max goes at the band's top, min at its bottom and the unit in
            // the middle.
            const int boxLeft = i % 2 == 0 ? left - 40 : left + 4 + 2;
            const auto text = [&](const QString& T, int Y) {
                Canvas.setPen(color);
                Canvas.drawText(boxLeft + (38 - fm.horizontalAdvance(T)) / 2, Y + fm.ascent(), T);
            };
            text(FormatScaleNumber(max), band.top());
            text(FormatScaleNumber(min), band.bottom() - fm.height());
            TVariable* ui = FRecorder ? FRecorder->GetUIVariable(info.ARec) : nullptr;
            if (ui && !ui->VarUnit().isEmpty()) {
                text(QStringLiteral("[%1]").arg(ui->VarUnit()),
                     (band.top() + band.bottom() - fm.height()) / 2);
            }
        }
        // When zero lies inside the range, a white tick marks its height. For a band from 1 to 101
        // with range -50 to 50, y0 is 50 and the tick sits around 51.
        if (min < 0 && max > 0) {
            const int y0 = static_cast<int>(Round((band.bottom() - band.top()) * max / (max - min)));
            Canvas.fillRect(
                QRect(QPoint(left + 1, band.top() + y0 - 1), QPoint(left + 2, band.top() + y0 + 1)),
                Qt::white);
        }
    }
}

void TCtlRecorderView::DataStripesMouseMove(const QPoint& Pos) {
    // The sample under the mouse is the scroll offset plus the x position, divided by the zoom.
    const int s = (ScrollPosition() + Pos.x()) / RecorderZoom;
    TPaintData data{{}, this};
    const TRecorderBlock* ref = nullptr;
    const TRecDataArray sample = data.Sample(s, &ref);
    QString hint;
    if (sample && FRecorder) {
        int row = 0;
        for (int i = 0; i < FRecorder->DataStripesCount(); ++i) {
            TRecorderDataStripe* stripe = FRecorder->GetDataStripe(i);
            if (stripe->View() != this || !stripe->CanShowStripe()) {
                continue;
            }
            const int index = ref->Owner()->RecList()->IndexOf(stripe->VarName());
            if (index < 0) {
                continue;
            }
            // The mouse hits a row when y lies within its 7-pixel bar; the space between bars
            // gives no hint.
            if (Pos.y() >= 12 * row + 1 && Pos.y() < 12 * row + 8 && index < sample.Count()) {
                TVariable* ui = FRecorder->GetUIVariable(stripe->VarName());
                QString name = stripe->VarName();
                if (ui) {
                    // The label prefers the UI variable's hint, then its description, then the
                    // bare variable name.
                    name = !ui->VarHint().isEmpty()   ? ui->VarHint()
                           : !ui->VarDesc().isEmpty() ? ui->VarDesc()
                                                      : name;
                }
                const QString value =
                    stripe->StripeHint() ? stripe->StripeHint()(sample.Value(index)) : QString();
                hint = QStringLiteral("%1 = %2").arg(name, value);
                break;
            }
            ++row;
        }
    }
    // Shown at once at the mouse, and kept to the scroll box, by the common helper.
    PntRecDataStripes->setToolTip(hint);
    TVclCommon::LargeControlHintMouseMove(PntRecDataStripes, ScrBRecView, Pos.x(), Pos.y());
}

// ------------------------------------------------------------------------------------------------
// Refresh, values, settings

void TCtlRecorderView::RefreshView(bool FullRepaint, bool CanChangePos) {
    if (!FRecorder) {
        return;
    }
    bool full = FullRepaint;
    // When the panel asks for a refresh, it is retranslated, fonts are resized and everything is
    // repainted.
    if (FCtlPanel->RefreshRequired()) {
        RetranslateSelfAndPanel();
        UpdateFonts();
        PntRecScale->update();
        full = true;
    }
    if (FCtlPanel->RedrawRequired()) {
        PntRecGraph->update();
        PntRecDataStripes->update();
    }
    const int P = FRecorder->Position();
    // New data means the record position moved while recording. Only the columns from the old to
    // the new position, plus one column each side, are invalidated; zoom 2, scroll 0, old 100, new
    // 105 gives x 198 to 212.
    const bool newData = P != FLastPosition && FRecorder->Recording();
    const int z = RecorderZoom;
    const int S = ScrollPosition();
    if (full) {
        PntRecScale->update();
        PntRecGraph->update();
        PntRecTimeLine->update();
        PntRecDataStripes->update();
    } else if (newData) {
        const int x0 = FLastPosition * z - S - z;
        const int x1 = P * z + z - S;
        PntRecGraph->update(QRect(x0, 0, x1 - x0 + 1, PntRecGraph->height()));
        PntRecDataStripes->update(QRect(x0, 0, x1 - x0 + 1, PntRecDataStripes->height()));
    }
    // The labels follow the cursor also back to where the graph last painted it: that position
    // alone would leave them at the sample reviewed in between.
    if (newData || FLastReviewPosition != FReviewPosition || full ||
        (ReviewMode() && FLabelsPosition != FReviewPosition)) {
        if (ReviewMode()) {
            // Both the old and the new cursor columns are invalidated: x starts one column left of
            // the cursor in widget pixels and covers z+3 pixels, enough for the 2-pixel line.
            for (int r : {FLastReviewPosition, FReviewPosition}) {
                const int x = (r - S / z - 1) * z;
                PntRecGraph->update(QRect(x, 0, z + 3, PntRecGraph->height()));
            }
            UpdateValueLabels(FReviewPosition);
        } else {
            // Outside review the labels show the last recorded sample, one before the record
            // position.
            UpdateValueLabels(P - 1);
        }
        // FLastPosition moves only when the labels were updated, so the next new-data span starts
        // where the previous one ended.
        FLastPosition = P;
    }
    // Keeps the scroll range ahead of the data, and follows the record position when CanChangePos
    // is set.
    ResizeView(CanChangePos);
}

void TCtlRecorderView::RefreshValues() {
    // The values panel is rebuilt only when the sync flag is set. The flag is cleared either way.
    if (FPreventSync) {
        PrepareValuesPanel();
    }
    FPreventSync = false;
}

void TCtlRecorderView::RequireRefresh() {
    // The next RefreshView then does a full refresh.
    FCtlPanel->SetRefreshRequired();
}

void TCtlRecorderView::GetVariablesOrder(TOrderArray& Order) {
    FCtlPanel->ValidateChannels();
    // All 16 slots are filled; channels beyond the panel's count get empty names.
    for (int i = 0; i < KPanels; ++i) {
        Order[static_cast<std::size_t>(i)] = ChannelName(i);
    }
}

void TCtlRecorderView::SetVariablesOrder(const TOrderArray& Order) {
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    if (!list) {
        return;
    }
    // Each channel takes the variable whose name matches its slot, searching the current list from
    // the end, so a name listed twice picks its later entry. A channel whose name is not found
    // keeps its variable.
    FCtlPanel->SelectChannels([this, list, &Order] {
        for (int i = 0; i < KPanels && i < FCtlPanel->ValuesCount(); ++i) {
            for (int c = list->Count() - 1; c >= 0; --c) {
                const TVariable* v = list->Items(c)->Source;
                if (v && v->Name() == Order[static_cast<std::size_t>(i)]) {
                    FCtlPanel->SelectVariableForChannel(i, c);
                    break;
                }
            }
        }
    });
}

void TCtlRecorderView::RecorderSettingsChanged() {
    const TConfigSectionRecorder* settings = FRecorder ? FRecorder->RecorderSettings() : nullptr;
    // Each setter refreshes only on a change. The colours and a full refresh follow in every case.
    if (settings) {
        SetShowBackground(settings->ShowBackground());
        SetShowGrid(settings->ShowGrid());
        SetTwinView(settings->TwinView());
        SetValuePanelVisible(settings->ShowValuesPanel());
        SetScalePanelVisible(settings->ShowScalePanel());
        SetFullGraphsRange(settings->FullGraphRange());
    }
    PreparePanelColors();
    RefreshView(true, false);
}

void TCtlRecorderView::PrepareValuesPanel() {
    // The panel must have exactly KPanels/2 rows; otherwise an EProgrammingError is thrown before
    // anything changes.
    if (FCtlPanel->RowCount() * 2 != KPanels) {
        throw EProgrammingError(
            QStringLiteral("Programming error - panels count different than RECORDER_VIEW_PANELS"));
    }
    // Colours are set before the panel builds its rows, then texts and fonts follow. The sync flag
    // is cleared before the full refresh.
    PreparePanelColors();
    FCtlPanel->PrepareValuesPanel(KPanels, true);
    RetranslateSelfAndPanel();
    UpdateFonts();
    FPreventSync = false;
    RefreshView(true, false);
}

void TCtlRecorderView::PreparePanelColors() {
    const TConfigSectionRecorder* settings = FRecorder ? FRecorder->RecorderSettings() : nullptr;
    // Settings colours when available, otherwise the standard table, copied into a vector for the
    // panel.
    const TRecorderColorArray& colors = settings ? settings->Colors() : StandardRecorderColors;
    FCtlPanel->SetPanelColors(std::vector<TColor>(colors.begin(), colors.end()));
}

void TCtlRecorderView::UpdateFonts() {
    FCtlPanel->UpdateValueFonts();
    const auto size = [](QWidget* Caption, QLabel* Value) {
        QFont f = Value->font();
        // The value font follows the caption's size from the panel's helper, one point larger and
        // never below 1.
        f.setPointSize(std::max(1, TCtlRecorderPanel::FontSize(Caption, Value, 4) + 1));
        Value->setFont(f);
    };
    size(SpBRecTimeSpanText, PnlRecTimeSpanValue);
    size(SpBRecDateText, PnlRecTimeValue);
}

void TCtlRecorderView::UpdateValueLabels(int Position) {
    // Records the labels' position for the check in RefreshView.
    FLabelsPosition = Position;
    FCtlPanel->ValidateChannels();
    TPaintData data{{}, this};
    const TRecorderBlock* ref = nullptr;
    const TRecDataArray S = data.Sample(Position, &ref);
    // The previous sample provides the interval shown after the time span.
    const TRecDataArray S0 = data.Sample(Position - 1);
    for (int i = 0; i < FCtlPanel->ValuesCount(); ++i) {
        const TRecorderValueInfo& info = FCtlPanel->GetValue(i);
        // Captions and hints are updated for every row, even rows without a variable.
        FCtlPanel->UpdateCaptionsAndHints(i);
        if (!info.ARec || info.AIndex < 0) {
            continue;
        }
        // Stays "---" when there is no sample or this set did not record the channel.
        QString text = QStringLiteral("---");
        if (S) {
            const int index = data.MapOf(ref->Owner()).Channel[i];
            if (index >= 0 && index < S.Count()) {
                TVariable* v = info.ARec->Source;
                text = FormatSampleValue(v ? v->DisplayFormat() : QString(), S.Value(index));
            }
        }
        FCtlPanel->SetValueText(i, text);
    }
    const TFormatSettings fs = ProcessFormatSettings();
    if (S) {
        const QString date = FormatDateTime(fs.ShortDateFormat, S.When(), fs);
        const QString time = FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), S.When(), fs);
        SpBRecDateText->setText(::Translate("Date:") + QStringLiteral("  ") + date);
        QFont bold = SpBRecDateText->font();
        bold.setBold(true);
        SpBRecDateText->setFont(bold);
        PnlRecTimeValue->setText(time);
        PnlRecTimeValue->setToolTip(date + QStringLiteral("  ") + time);
        const TRecDataArray first = data.Sample(0);
        // Time since the first sample, formatted as a time of day; a sample 75.25 s after it shows
        // "00:01:15.250". Without a first sample the span is zero.
        QString span =
            FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), S.When() - (first ? first.When() : S.When()), fs);
        if (S0) {
            span += FormatInterval(MsBetween(S0.When(), S.When()));
        }
        PnlRecTimeSpanValue->setText(span);
        PnlRecTimeSpanValue->setToolTip(span);
    } else {
        PnlRecTimeValue->setToolTip(::Translate("Date and time of recorded sample"));
        PnlRecTimeSpanValue->setToolTip(::Translate("Time since start of recording"));
        SpBRecDateText->setText(::Translate("Date and time"));
        QFont regular = SpBRecDateText->font();
        regular.setBold(false);
        SpBRecDateText->setFont(regular);
        PnlRecTimeValue->setText(QStringLiteral("---"));
        PnlRecTimeSpanValue->setText(QStringLiteral("00:00:00.000"));
    }
    if (FRecorder) {
        // The recorder's tracker follows the position the labels show.
        FRecorder->SetTrackerPosition(Position);
    }
}

// ------------------------------------------------------------------------------------------------
// Layout and properties

void TCtlRecorderView::ShowRecTime(bool TimeSpan) {
    // true shows the time-span read-out and hides the date one; LayoutView then places the shown
    // read-out.
    PnlRecTimeSpan->setVisible(TimeSpan);
    PnlRecDateTime->setVisible(!TimeSpan);
    LayoutView();
}

void TCtlRecorderView::RetranslateUI() {
    SpBRecTimeSpanText->setText(::Translate("Recording time"));
    SpBRecDateText->setToolTip(::Translate("Date and time of recorded sample"));
    SpBRecTimeSpanText->setToolTip(::Translate("Time since start of recording"));
    PntRecScale->update();
    UpdateZoomLabel();
}

void TCtlRecorderView::RetranslateSelfAndPanel() {
    FCtlPanel->RetranslateUI();
    RetranslateUI();
}

void TCtlRecorderView::UpdateZoomLabel() {
    StTZoom->setVisible(RecorderZoom != 1);
    // The zoom factor followed by "00%": zoom 4 shows "400%".
    StTZoom->setText(Format(QStringLiteral("%d00%%"), {RecorderZoom}));
}

void TCtlRecorderView::ResizeValuesPanel() {
    // Guards against re-entry: setFixedWidth and the layout can resize FPanel again, which comes
    // back here through eventFilter.
    if (FPnlRecValuesResizing) {
        return;
    }
    FPnlRecValuesResizing = true;
    int width = static_cast<int>(Round(FPanel->width() * FPnlRecValuesNormalScale));
    // Twin view in extended style doubles the width: 135 pixels becomes 270 at the design size.
    if (TwinView() && FCtlPanel->ExtendedStyle()) {
        width *= 2;
    }
    PnlRecValues->setFixedWidth(std::max(1, width));
    LayoutView();
    FPnlRecValuesResizing = false;
}

void TCtlRecorderView::LayoutView() {
    const int W = FPanel->width();
    const int H = FPanel->height();
    int left = 0;
    // The scale column, 119 pixels wide with a 3-pixel margin, sits at the left. The values column
    // sits at the right, and the graph area fills the space between.
    if (PnlRecScale->isVisibleTo(FPanel)) {
        PnlRecScale->setGeometry(3, 3, 119, std::max(0, H - 6));
        left = 3 + 119;
    }
    int right = W;
    if (PnlRecValues->isVisibleTo(FPanel)) {
        const int w = PnlRecValues->width();
        PnlRecValues->setGeometry(W - w, 0, w, H);
        right = W - w;
    }
    PnlRecBack->setGeometry(left, 0, std::max(0, right - left), H);
    ScrBRecView->setGeometry(1, 4, std::max(0, PnlRecBack->width() - 2), std::max(0, H - 6));
    StTZoom->setGeometry(PnlRecBack->width() - 49 - 4, 4, 49, 15);
    StTZoom->raise();
    // Values column: the panel above, the read-out (40 high, grown with the page as the resize
    // helper grows its fonts) at the bottom.
    const TResizeHelper* helper = nullptr;
    // The scale comes from the nearest ancestor that has a recording resize helper, or 1 without
    // one.
    for (const QWidget* w = PnlRecValues; w && !helper; w = w->parentWidget()) {
        helper = TResizeHelper::RecordingHelper(w);
    }
    const double fh = helper ? helper->FHeightScale : 1.0;
    // At a height scale of 1.5 the caption is 24 high, the value 33 and the read-out 59.
    const int captionHeight = int(std::lround(16 * fh));
    const int valueHeight = int(std::lround(22 * fh));
    const int readOutHeight = captionHeight + valueHeight + 2;
    const int vw = PnlRecValues->width();
    const int vh = PnlRecValues->height();
    const int border = 2;
    QWidget* readOut = PnlRecTimeSpan->isVisibleTo(PnlRecValues) ? PnlRecTimeSpan : PnlRecDateTime;
    readOut->setGeometry(border, vh - border - readOutHeight, std::max(0, vw - 2 * border), readOutHeight);
    FCtlPanel->Panel()->setGeometry(border, border, std::max(0, vw - 2 * border),
                                    std::max(0, vh - 2 * border - readOutHeight));
    // Both read-outs lay out their caption and value, so either can be shown without further
    // layout.
    for (QWidget* ro : {PnlRecDateTime, PnlRecTimeSpan}) {
        const int rw = ro->width();
        QWidget* caption = ro == PnlRecDateTime ? static_cast<QWidget*>(SpBRecDateText) : SpBRecTimeSpanText;
        QWidget* value = ro == PnlRecDateTime ? static_cast<QWidget*>(PnlRecTimeValue) : PnlRecTimeSpanValue;
        caption->setGeometry(1, 1, std::max(0, rw - 2), captionHeight);
        value->setGeometry(1, 1 + captionHeight, std::max(0, rw - 2), valueHeight);
    }
    // Scale column.
    const int sh = PnlRecScale->height();
    // A first placement of the step controls' area. ScrBRecViewResize, called last, sets the final
    // split between the scale's paint box and this area.
    PnlRecScaleBottom->setGeometry(0, std::max(0, sh - 40), PnlRecScale->width(), 40);
    PnlReviewManual->setGeometry(PnlRecScaleBottom->rect());
    ChBReviewBigStep->setGeometry(2, 10, 44, 20);
    BtBReviewManualLeft->setGeometry(50, 1, 31, 38);
    BtBReviewManualRight->setGeometry(84, 1, 31, 38);
    ScrBRecViewResize();
}

void TCtlRecorderView::ScrBRecViewResize() {
    const int W = ScrBRecView->width();
    // The scroll bar takes the bottom. The graph gets the rest, less the time line when that is
    // visible.
    const int client = std::max(0, ScrBRecView->height() - KScrollBarHeight);
    FScrollBar->setGeometry(0, client, W, KScrollBarHeight);
    const bool timeLine = PntRecTimeLine->isVisibleTo(ScrBRecView);
    const int graph = timeLine ? std::max(0, client - KTimeLineHeight) : client;
    PntRecGraph->setGeometry(0, 0, W, graph);
    PntRecTimeLine->setGeometry(0, graph, W, KTimeLineHeight);
    // The stripes box starts 3 pixels into the time line, below its bar.
    PntRecDataStripes->setGeometry(0, graph + 3, W, KTimeLineHeight - 3);
    // The scale's paint box ends level with the graph.
    const int scaleBottom = std::max(0, PnlRecScale->height() - graph - 2);
    PntRecScale->setGeometry(0, 0, PnlRecScale->width(), PnlRecScale->height() - scaleBottom);
    PnlRecScaleBottom->setGeometry(0, PnlRecScale->height() - scaleBottom, PnlRecScale->width(), scaleBottom);
    // The width may have changed, so the scroll range and page step are checked again.
    ResizeView(false);
    PntRecGraph->update();
}

bool TCtlRecorderView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize) {
        if (Watched == FPanel) {
            ResizeValuesPanel();
        } else if (Watched == ScrBRecView) {
            ScrBRecViewResize();
        }
    }
    // The event is always passed on; the filter never consumes it.
    return QWidget::eventFilter(Watched, Event);
}

int TCtlRecorderView::ScrollPosition() const {
    // The scroll value is the canvas x of the view's left edge, in pixels.
    return FScrollBar->value();
}

void TCtlRecorderView::SetScrollPosition(int X) {
    // Unlike SetScrollValue, this counts as a user move and runs ScrollBarMoved.
    FScrollBar->setValue(X);
}

void TCtlRecorderView::SetScrollValue(int X) {
    // The flag makes the scroll bar handler repaint without running ScrollBarMoved.
    FSettingScroll = true;
    FScrollBar->setValue(X);
    FSettingScroll = false;
}

void TCtlRecorderView::SetReviewPosition(int Value) {
    // Moves the cursor without scrolling it into view.
    ChangeReviewPosition(Value, false);
}

bool TCtlRecorderView::TwinView() const {
    return FCtlPanel && FCtlPanel->TwinView();
}

void TCtlRecorderView::SetTwinView(bool Value) {
    if (!FCtlPanel || FCtlPanel->TwinView() == Value) {
        return;
    }
    FCtlPanel->SetTwinView(Value);
    ResizeValuesPanel();
    RefreshView(true, false);
}

bool TCtlRecorderView::ScalePanelVisible() const {
    return PnlRecScale->isVisibleTo(FPanel);
}

void TCtlRecorderView::SetScalePanelVisible(bool Value) {
    // FForceHideSidePanels hides the panel whatever value is asked for.
    PnlRecScale->setVisible(Value && !FForceHideSidePanels);
    LayoutView();
}

bool TCtlRecorderView::ValuePanelVisible() const {
    return PnlRecValues->isVisibleTo(FPanel);
}

void TCtlRecorderView::SetValuePanelVisible(bool Value) {
    PnlRecValues->setVisible(Value && !FForceHideSidePanels);
    LayoutView();
}

void TCtlRecorderView::SetShowBackground(bool Value) {
    if (FShowBackground != Value) {
        FShowBackground = Value;
        RefreshView(true, false);
    }
}

void TCtlRecorderView::SetShowGrid(bool Value) {
    if (FShowGrid != Value) {
        FShowGrid = Value;
        RefreshView(true, false);
    }
}

void TCtlRecorderView::SetFullGraphsRange(bool Value) {
    // FForceFullRange keeps full range on whatever value is asked for.
    const bool v = Value || FForceFullRange;
    if (FGraphsFullRange != v) {
        FGraphsFullRange = v;
        RefreshView(true, false);
    }
}

bool TCtlRecorderView::DataStripesVisible() const {
    return PntRecDataStripes->isVisibleTo(ScrBRecView);
}

void TCtlRecorderView::SetDataStripesVisible(bool Value) {
    // The time line's lower part is filled only when the stripes are hidden, so the strip is laid
    // out and repainted again.
    PntRecDataStripes->setVisible(Value);
    ScrBRecViewResize();
}

// ------------------------------------------------------------------------------------------------
// Events

void TCtlRecorderView::ChannelOrderChanged() {
    // The new order goes to the other views, then this view repaints in full.
    SendSync({rspVariables});
    RefreshView(true, false);
}

void TCtlRecorderView::ChannelVisibleChanged() {
    SendSync({rspVisible});
    PntRecScale->update();
    PntRecGraph->update();
}

void TCtlRecorderView::ZoomChanged(const TMessageParams&) {
    // While recording, zooming keeps the record position at the right edge; otherwise the review
    // position is placed near the left-middle.
    if (FRecorder && FRecorder->Recording()) {
        ApplyZoom(FRecorder->Position(), false);
    } else {
        ApplyZoom(FReviewPosition, true);
    }
}

void TCtlRecorderView::SelectedCylinderChanged(const TMessageParams&) {
    PntRecDataStripes->update();
}

// ------------------------------------------------------------------------------------------------
// Navigation

void TCtlRecorderView::Beep(const char* Caller) const {
    if (::Common) {
        ::Common->WarningBeep(QString::fromLatin1(Caller), false);
    }
}

void TCtlRecorderView::GrowViewControls(int nCount) {
    // The paint boxes stay as wide as the visible part; the canvas is the scroll bar's range.
    FCanvasWidth = nCount * RecorderZoom;
    const int visible = std::max(1, ScrBRecView->width());
    // setRange may clamp the value and emit valueChanged; the flag keeps that from counting as a
    // user move.
    FSettingScroll = true;
    // The range is the canvas minus one screen: 2048 samples at zoom 2 with 600 visible pixels
    // give 0 to 3496.
    FScrollBar->setRange(0, std::max(0, nCount * RecorderZoom - visible));
    FScrollBar->setPageStep(visible);
    FScrollBar->setSingleStep(RecorderZoom);
    FSettingScroll = false;
}

void TCtlRecorderView::ResizeView(bool CanChangePos) {
    const int z = RecorderZoom;
    const int W = ScrBRecView->width();
    const int N = FRecorder ? FRecorder->DataCount() : 0;
    const int P = FRecorder ? FRecorder->Position() : 0;
    // Whole steps of 512 samples with at least 512 samples and one screen to spare.
    int n = (N / 512 + 1) * 512;
    n = std::max(n, 512 / z + W) + 512;
    if (FCanvasWidth != n * z || FScrollBar->pageStep() != std::max(1, W)) {
        GrowViewControls(n);
    }
    if (!CanChangePos) {
        return;
    }
    const int S = ScrollPosition();
    // p is just right of the last recorded column. While the recorder is clearing, the view goes
    // back to the start; otherwise, when p is off screen, it scrolls so p lands on the right edge.
    const int p = (P - 1) * z + 3;
    if (FRecorder && FRecorder->Clearing()) {
        SetScrollValue(0);
    } else if (p < S || p > S + W) {
        SetScrollValue(p - W);
    }
}

void TCtlRecorderView::ChangeReviewPosition(int Position, bool KeepVisible) {
    if (Position == FReviewPosition) {
        // An unchanged position does nothing and sends no sync.
        return;
    }
    // Negative positions, such as a step back from the first samples, clamp to 0 without scrolling
    // and sync the position only.
    if (Position < 0) {
        FReviewPosition = 0;
        RefreshView(false, false);
        SendSync({rspPosition});
        return;
    }
    FReviewPosition = Position;
    const int z = RecorderZoom;
    // c is the cursor's column counted from the first visible sample. When it is off screen and
    // must stay visible, ScrollToReviewPosition does the refresh and sync.
    const int c = Position - ScrollPosition() / z;
    if (KeepVisible && (c < 0 || c * z >= PntRecGraph->width())) {
        ScrollToReviewPosition(Position);
        return;
    }
    RefreshView(false, false);
    SendSync({rspPosition, rspMiddle});
}

void TCtlRecorderView::ScrollToReviewPosition(int Position) {
    // While recording, the view only follows the record position, and the review position is not
    // stored.
    if (FRecorder && FRecorder->Recording()) {
        ResizeView(true);
        return;
    }
    const int z = RecorderZoom;
    const int S = ScrollPosition();
    const int first = S / z;
    const int last = first + PntRecGraph->width() / z - 1;
    int target = S;
    // Scrolls as little as possible: a position left of the view becomes its first column, one
    // right of it its last. At zoom 1, scroll 100 and width 500, position 650 gives target 151, so
    // the last column becomes 650.
    if (Position < first) {
        target = Position * z;
    } else if (Position > last) {
        target = (first + Position - last) * z;
    }
    // The canvas reaches the position before the scroll bar is set.
    ResizeView(false);
    if (target != S) {
        SetScrollValue(target);
    }
    FReviewPosition = Position;
    // A full repaint is needed only when the scroll actually moved.
    RefreshView(ScrollPosition() != S, false);
    SendSync({rspPosition, rspMiddle});
}

void TCtlRecorderView::JumpToPosition(int Position, bool InTheMiddle) {
    ResizeView(true);
    const int z = RecorderZoom;
    const int S = ScrollPosition();
    // In the middle puts the position 250 pixels from the left (position 1000 at zoom 2 scrolls to
    // 1750); otherwise it goes to the right edge plus one pixel. Both are clamped at the start.
    const int target =
        InTheMiddle ? std::max(Position * z - 250, 0) : std::max(Position * z - ScrBRecView->width(), 0) + 1;
    SetScrollValue(target);
    FReviewPosition = Position;
    RefreshView(ScrollPosition() != S, false);
    if (InTheMiddle) {
        SendSync({rspPosition, rspMiddle});
    } else {
        SendSync({rspPosition});
    }
}

void TCtlRecorderView::ApplyZoom(int Position, bool InTheMiddle) {
    JumpToPosition(Position, InTheMiddle);
    // The label changes only after the jump has applied the new zoom to the scroll range.
    UpdateZoomLabel();
}

void TCtlRecorderView::FindAndMarkValueInBlock(int VariableIdx, bool FindMaximum) {
    const int N = FRecorder ? FRecorder->DataCount() : 0;
    // Beeps instead of searching while recording or replaying, or when there is no data.
    if (!ReviewMode() || N == 0) {
        Beep("FindAndMarkValueInBlock");
        return;
    }
    const TVariableRecList* current = FRecorder->CurrentVariables();
    if (!current || VariableIdx < 0 || VariableIdx >= current->Count() ||
        !current->Items(VariableIdx)->Source) {
        Beep("FindAndMarkValueInBlock");
        return;
    }
    const QString name = current->Items(VariableIdx)->Source->Name();
    int start = FReviewPosition + 1;
    // Starts right after the cursor; starting at or past the last sample wraps to 0. The scan then
    // runs to the end without coming back round, so with the cursor at 10 and 100 samples it
    // checks 11 to 99.
    if (start >= N - 1) {
        start = 0;
    }
    // From the sample after the cursor inclusive, so that neighbour (and sample 0 after a wrap)
    // can be found; strictly better values only, so the first of equal extremes wins.
    int result = start;
    double best = FindMaximum ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
    const TRecorderSet* mappedSet = nullptr;
    int index = -1;
    const TRecorderBlock* ref = nullptr;
    for (int s = start; s < N; ++s) {
        if (!ref || s >= ref->StartIndex() + ref->DataCount()) {
            ref = BlockAt(s);
            if (!ref) {
                continue;
            }
        }
        const TRecDataArray sample = ref->Sample(s - ref->StartIndex());
        const TRecorderSet* set = ref->Owner();
        // The variable's index is looked up again only when the set changes; samples from sets
        // without it are skipped.
        if (set != mappedSet) {
            mappedSet = set;
            index = set->RecList() ? set->RecList()->IndexOf(name) : -1;
        }
        if (!sample || index < 0 || index >= sample.Count()) {
            continue;
        }
        const double v = sample.Value(index);
        // NaN never compares true, so NaN samples are never chosen. Without any better value the
        // result stays at the start sample.
        if (FindMaximum ? v > best : v < best) {
            best = v;
            result = s;
        }
    }
    JumpToPosition(result, true);
}

void TCtlRecorderView::ActPreviousSampleExecute(QObject*) {
    if (!ReviewMode()) {
        Beep("ActPreviousSampleExecute");
        return;
    }
    // Steps of 16 or 1. Stepping before 0 clamps to 0 in ChangeReviewPosition, and the step
    // scrolls the cursor into view.
    ChangeReviewPosition(FReviewPosition - (ChBReviewBigStep->isChecked() ? 16 : 1), true);
}

void TCtlRecorderView::ActNextSampleExecute(QObject*) {
    if (!ReviewMode()) {
        Beep("ActNextSampleExecute");
        return;
    }
    ChangeReviewPosition(FReviewPosition + (ChBReviewBigStep->isChecked() ? 16 : 1), true);
}

void TCtlRecorderView::EnableHiddenActions(const QString& HostCaption, bool Active) {
    TOrvexControllerVcl* controller = ::OrvexControllerVcl;
    if (!controller) {
        return;
    }
    // Zoom actions are enabled for the host in every case; the step actions only when Active.
    controller->EnableHiddenZoomActions(HostCaption);
    if (!Active) {
        return;
    }
    // The controller can call these after the view is gone, so the callbacks hold a QPointer and
    // do nothing then.
    QPointer<TCtlRecorderView> self(this);
    controller->EnableHiddenRecorderActions(
        HostCaption,
        [self](QObject* Sender) {
            if (self) {
                self->ActPreviousSampleExecute(Sender);
            }
        },
        [self](QObject* Sender) {
            if (self) {
                self->ActNextSampleExecute(Sender);
            }
        });
    // Tooltip text is the translated hint followed by the action's short-cut in native text, or
    // empty brackets when the action is not found.
    const auto hint = [controller](const char* Text, const char* Action) {
        const TAction* action = controller->Action(Action);
        const QString keys =
            action ? ShortCutToKeySequence(action->ShortCut()).toString(QKeySequence::NativeText) : QString();
        return ::Translate(Text) + Format(QStringLiteral(" [%s]"), {keys});
    };
    FActNextSample->setToolTip(hint("Go to next recorder sample", "ActRecorderNextSample"));
    FActPreviousSample->setToolTip(hint("Go to previous recorder sample", "ActRecorderPreviousSample"));
}

void TCtlRecorderView::GraphMouseDown(const QPoint& Pos) {
    if (!ReviewMode() || FReviewDragging) {
        return;
    }
    const int s = (ScrollPosition() + Pos.x()) / RecorderZoom;
    const int r = FReviewPosition;
    // A click more than two samples from the cursor moves it there at once. With the cursor at 50,
    // a click on 53 moves it, while one on 52 grabs it with a delta of -2.
    if (s < r - 2 || s > r + 2) {
        ChangeReviewPosition(s, false);
        return;
    }
    // Within two samples of the cursor: the cursor is grabbed (the box holds the mouse meanwhile).
    FReviewDragDeltaX = r - s;
    FReviewDragging = true;
}

void TCtlRecorderView::GraphMouseMove(const QPoint& Pos) {
    const int z = RecorderZoom;
    const int X = ScrollPosition() + Pos.x();
    const int r = FReviewPosition;
    // The split cursor shows within two pixels of the cursor line, or at any point while dragging.
    const bool overCursor = ReviewMode() && (FReviewDragging || (X >= r * z - 2 && X <= r * z + 2));
    PntRecGraph->setCursor(overCursor ? Qt::SplitHCursor : Qt::ArrowCursor);
    QString hint;
    if (FReviewDragging) {
        // No hint while the cursor is dragged.
        ChangeReviewPosition(X / z + FReviewDragDeltaX, false);
        PnlRecValues->repaint();
    } else if (overCursor) {
        // The hint repeats both read-outs' caption and value texts, including the hidden one.
        hint = SpBRecDateText->text() + QStringLiteral("\n") + PnlRecTimeValue->text() +
               QStringLiteral("\n\n") + SpBRecTimeSpanText->text() + QStringLiteral("\n") +
               PnlRecTimeSpanValue->text();
    }
    // Shown at once at the mouse, or the shown one cancelled, and kept to the scroll box, by the
    // common helper.
    PntRecGraph->setToolTip(hint);
    TVclCommon::LargeControlHintMouseMove(PntRecGraph, ScrBRecView, Pos.x(), Pos.y());
}

void TCtlRecorderView::GraphMouseUp(const QPoint&) {
    if (!FReviewDragging) {
        return;
    }
    FReviewDragging = false;
    // Dragging has already synced each step; the release sends one last sync.
    SendSync({rspPosition, rspMiddle});
}

void TCtlRecorderView::ScrollBarMoved() {
    // Outside review the labels follow the record position, so scrolling needs no refresh.
    if (!ReviewMode()) {
        return;
    }
    RefreshView(false, false);
    PnlRecValues->repaint();
    SendSync({rspPosition});
}

// ------------------------------------------------------------------------------------------------
// Synchronisation

void TCtlRecorderView::SendSync(const TRecorderSyncParams& Params) {
    // Returns at once while this view is syncing or being synced, so broadcasts do not echo.
    if (FPreventSync || !FRecorder) {
        return;
    }
    TRecorderSyncData data;
    data.Sender = this;
    // Only the parts named in Params are filled in.
    if (Params.Contains(rspVariables)) {
        GetVariablesOrder(data.Order);
    }
    if (Params.Contains(rspVisible)) {
        for (int i = 0; i < KPanels && i < FCtlPanel->ValuesCount(); ++i) {
            data.Visible[static_cast<std::size_t>(i)] = FCtlPanel->GetValue(i).CVisible->isChecked();
        }
    }
    // A zoom sync goes to the sender's review position too, so all views stay aligned.
    if (Params.Contains(rspPosition) || Params.Contains(rspZoom)) {
        data.Position = FReviewPosition;
    }
    data.Params = Params;
    // The view's own send set is always added to the requested parameters.
    data.Params.Include(FRecorderParamSend);
    FPreventSync = true;
    // The flag stays set while the recorder delivers to other views and is cleared on return, or
    // on an exception, by the guard.
    auto release = qScopeGuard([this] { FPreventSync = false; });
    FRecorder->SyncViews(data);
}

void TCtlRecorderView::SyncView(const TRecorderSyncData& Data) {
    // Ignores its own broadcast and anything that arrives while it is already syncing.
    if (Data.Sender == this || FPreventSync) {
        return;
    }
    // Data whose parameters share nothing with this view's accepted set is ignored.
    if ((Data.Params * FRecorderParamsAccept).IsEmpty()) {
        return;
    }
    FPreventSync = true;
    // While this runs, any SendSync reached from the changes below returns at once, so nothing is
    // sent back.
    auto release = qScopeGuard([this] { FPreventSync = false; });
    if (Data.Params.Contains(rspVariables)) {
        SetVariablesOrder(Data.Order);
        RetranslateSelfAndPanel();
        PntRecScale->update();
        PntRecGraph->update();
    }
    if (Data.Params.Contains(rspVisible)) {
        for (int i = 0; i < KPanels && i < FCtlPanel->ValuesCount(); ++i) {
            FCtlPanel->GetValue(i).CVisible->setChecked(Data.Visible[static_cast<std::size_t>(i)]);
        }
        PntRecScale->update();
        PntRecGraph->update();
    }
    const bool middle = Data.Params.Contains(rspMiddle);
    if (Data.Params.Contains(rspPosition)) {
        // A position sync jumps with the sender's choice of centring. A zoom sync jumps to the
        // same sent position and also updates the zoom label.
        JumpToPosition(Data.Position, middle);
    }
    if (Data.Params.Contains(rspZoom)) {
        ApplyZoom(Data.Position, middle);
    }
}
