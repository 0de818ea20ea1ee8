// The chart of the DI oscilloscope page: measurement series on axes of their own, the cursors and
// their read-out in the four channel panels, offset editing, the legend and the value axes.

#include "ChartReplot.h"
#include "Win.PageDIOscilloscope.h"

#include "ResizeHelper.h"

#include "AdvGlowButton.h"
#include "AdvMenus.h"
#include "AdvSmoothPanel.h"
#include "Lib.Common.h"
#include "Lib.Images.h"
#include "Lib.Logging.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.DI.Module.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"

#include <qcustomplot.h>
#include <QActionGroup>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSlider>
#include <cmath>

namespace {

// Compared after pixelToCoord, so the tolerance is in axis units rather than pixels: time samples
// on the bottom axis and raw levels on the hidden raw axis. A cursor at 150 is picked by a click
// that maps to 163 (distance 13).
constexpr int KCursorPickDistance = 15;
// Top of the hidden raw axis that the trigger line and both cursor kinds are drawn against; the
// value slider is built on the same 0..255 range.
constexpr int KRawMax = 255;
// Last sample index of a short measurement and the bottom axis range when no long one is shown.
constexpr int KShortMax = 511;
// Last index used for a long measurement drawn with its linked first half, and the far end of
// every horizontal line.
constexpr int KLongMax = 1023;
// Number of vertical separators drawn over a linked long series, at whole multiples of its sample
// count.
constexpr int KSeparators = 8;
constexpr TColor KCursorColors[4] = {0x01A3B2, 0x0080FF, 0x404080, 0xC8378E};
constexpr TColor KPanelSilver = 0xC0C0C0;
const QString KNone = QStringLiteral("...");
// Created below "main", so separators are drawn under the measurement curves.
const char* const KSeparatorLayer = "separators";
// Created above "main", so the trigger and cursor lines are drawn over the curves.
const char* const KCursorLayer = "cursors";

QString Tr(const char* Text) {
    return ::Translate(Text);
}

QString Tr(const QString& Text) {
    return ::Translate(Text.toUtf8().constData());
}

QPen Pen(TColor Color, int Width, Qt::PenStyle Style = Qt::SolidLine) {
    QPen pen(ColorToQColor(Color), Width);
    pen.setStyle(Style);
    return pen;
}

// Moves a layerable to the end of its layer, so it is drawn over the others there.
void ToFront(QCPLayerable* Item, QCPLayer* Temporary) {
    QCPLayer* layer = Item->layer();
    // Leaving the layer and entering it again appends the item at the end of the layer's list,
    // which is drawn last; calling this for each graph in order rebuilds the drawing order.
    Item->setLayer(Temporary);
    Item->setLayer(layer);
}

}  // namespace

TColor TPageDIOscilloscope::MeasurementColor(int Index) {
    // Red, green, fuchsia, blue; a loaded file may hold more measurements than a run gives.
    static constexpr TColor colors[] = {0x0000FF, 0x008000, 0xFF00FF, 0xFF0000, 0x008080,
                                        0x800080, 0x808000, 0x000080, 0x004080, 0x808080};
    // The index wraps over the ten entries: measurement 12 gets entry 12 % 10 = 2.
    return colors[std::size_t(Index) % std::size(colors)];
}

QCPAxis* TPageDIOscilloscope::BottomAxis() const {
    return ChtOsciloscope->xAxis;
}

// Returns null when there is no scope or the index is outside 0..DataCount()−1. It does not take
// the store's lock itself; callers that need the result to stay valid wrap it in the atomic
// section.
TOscilloscopeData* TPageDIOscilloscope::MeasurementAt(int Index) const {
    TOscilloscope* scope = Scope();
    if (!scope || Index < 0 || Index >= scope->DataCount()) {
        return nullptr;
    }
    return scope->DataItem(Index);
}

// Builds the chart area once: four channel panels, the plot with its hidden raw axis and cursor
// graphs, the cursor and offset sliders, and the view menu. The order matters: the axis menus must
// exist before the start state is applied at the end.
void TPageDIOscilloscope::CreateChart() {
    PnlChart = new QWidget(PnlPage);
    PnlChart->setObjectName(QStringLiteral("PnlChart"));
    PnlChart->setGeometry(246, 0, 550, 402);
    for (int i = 0; i < 4; ++i) {
        auto* panel = new TAdvSmoothPanel(PnlChart);
        panel->setObjectName(QStringLiteral("AdvSmPnlChannel%1").arg(i + 1));
        // Panels are 135 wide at x = 0, 137, 274 and 411; the three read-out lines are at y = 28,
        // 43 and 58.
        panel->setGeometry(i * 137, 2, 135, 76);
        panel->SetCaptionAlignment(Qt::AlignTop | Qt::AlignHCenter);
        // Panels and labels feed this page's event filter, so mouse events on them reach the page.
        panel->installEventFilter(this);
        FDetailPanels[std::size_t(i)] = panel;
        static const char* const lines[3] = {"Cursor1", "Cursor2", "Delta"};
        for (int l = 0; l < 3; ++l) {
            auto* label = new QLabel(panel);
            label->setObjectName(QStringLiteral("LblChannel%1%2").arg(i + 1).arg(QLatin1String(lines[l])));
            label->setGeometry(4, 28 + l * 15, 127, 15);
            label->installEventFilter(this);
            FPanelLabels[std::size_t(i)][std::size_t(l)] = label;
        }
        auto* badge = new QLabel(panel);
        badge->setObjectName(QStringLiteral("LblChannel%1Badge").arg(i + 1));
        badge->setGeometry(2, 2, 30, 16);
        // Mouse clicks pass through the badge to the panel beneath it.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->hide();
    }
    ChtOsciloscope = new TCustomPlot(PnlChart);
    ChtOsciloscope->setObjectName(QStringLiteral("ChtOsciloscope"));
    ChtOsciloscope->setGeometry(0, 80, 516, 272);
    // Built-in drag and zoom are off; all mouse handling goes through the press, move and release
    // handlers connected below.
    ChtOsciloscope->setInteractions({});
    ChtOsciloscope->setNoAntialiasingOnDrag(true);
    // The two extra layers bracket "main"; which layer a graph lands on depends on the current
    // layer at the moment addGraph is called.
    ChtOsciloscope->addLayer(QLatin1String(KSeparatorLayer), ChtOsciloscope->layer(QStringLiteral("main")),
                             QCustomPlot::limBelow);
    ChtOsciloscope->addLayer(QLatin1String(KCursorLayer), ChtOsciloscope->layer(QStringLiteral("main")),
                             QCustomPlot::limAbove);
    QCPAxis* bottom = ChtOsciloscope->xAxis;
    bottom->setLabel(QStringLiteral("Time [us]"));
    bottom->setTickLabels(false);
    bottom->setTicks(false);
    bottom->setRange(0, KShortMax);
    ChtOsciloscope->yAxis2->setVisible(true);
    // An invisible left axis fixed to 0..255. The trigger and cursors use it, so they keep raw
    // scale whatever the visible axes show.
    FRawAxis = ChtOsciloscope->axisRect()->addAxis(QCPAxis::atLeft);
    FRawAxis->setRange(0, KRawMax);
    FRawAxis->setVisible(false);
    ChtOsciloscope->legend->setVisible(false);
    ChtOsciloscope->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    // While this layer is current, the trigger and the four cursor graphs are created on it.
    // Measurement graphs are added later, after "main" is restored.
    ChtOsciloscope->setCurrentLayer(QLatin1String(KCursorLayer));
    Series_OSC_TRIGGER = ChtOsciloscope->addGraph(bottom, FRawAxis);
    Series_OSC_TRIGGER->setName(QStringLiteral("OSC_Trigger"));
    Series_OSC_TRIGGER->setPen(Pen(0x00FF00, 2));
    Series_OSC_TRIGGER->removeFromLegend();
    for (int k = 0; k < 2; ++k) {
        QCPGraph* time = ChtOsciloscope->addGraph(bottom, FRawAxis);
        time->setName(QStringLiteral("OSC_Time_Cursor %1").arg(k + 1));
        time->setPen(Pen(KCursorColors[k], 3, Qt::DashLine));
        time->removeFromLegend();
        // A time cursor is a two-point vertical line, x = 150 (cursor 1) or 200 (cursor 2), from 0
        // to 255 on the raw axis; its position is the key of its first point.
        time->setData({150.0 + 50 * k, 150.0 + 50 * k}, {0, double(KRawMax)});
        FTimeCursors[std::size_t(k)] = time;
    }
    for (int k = 0; k < 2; ++k) {
        QCPGraph* value = ChtOsciloscope->addGraph(bottom, FRawAxis);
        value->setName(QStringLiteral("OSC_Value_Cursor %1").arg(k + 1));
        value->setPen(Pen(KCursorColors[k + 2], 3, Qt::DashLine));
        value->removeFromLegend();
        // A value cursor is a horizontal line from x 0 to 1023 at level 100 or 150; its level is
        // the value of its first point.
        value->setData({0, double(KLongMax)}, {100.0 + 50 * k, 100.0 + 50 * k});
        FValueCursors[std::size_t(k)] = value;
    }
    ChtOsciloscope->setCurrentLayer(QStringLiteral("main"));
    connect(ChtOsciloscope, &QCustomPlot::mousePress, this, [this](QMouseEvent* E) { ChartMousePress(E); });
    connect(ChtOsciloscope, &QCustomPlot::mouseMove, this, [this](QMouseEvent* E) { ChartMouseMove(E); });
    // Releasing any button ends a cursor drag.
    connect(ChtOsciloscope, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { FDragCursor = 0; });
    connect(ChtOsciloscope, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable* Plottable, int, QMouseEvent*) {
                // A press that started a cursor drag is not also treated as a click on a curve.
                if (FDragCursor != 0) {
                    return;
                }
                // Maps the clicked graph to its position in FResults; plottables that are not
                // measurements, such as cursors, are ignored.
                const auto found = std::find(FResults.begin(), FResults.end(), Plottable);
                if (found != FResults.end()) {
                    BringMeasurementToFront(int(found - FResults.begin()));
                }
            });
    connect(ChtOsciloscope, &QCustomPlot::legendClick, this,
            [this](QCPLegend*, QCPAbstractLegendItem* Item, QMouseEvent*) {
                auto* item = qobject_cast<QCPPlottableLegendItem*>(Item);
                const auto found =
                    item ? std::find(FResults.begin(), FResults.end(), item->plottable()) : FResults.end();
                if (found != FResults.end()) {
                    // Passes the opposite of the graph's current visibility, so each legend click
                    // toggles it.
                    ClickLegend(int(found - FResults.begin()), !(*found)->visible());
                }
            });
    // After every drawing, the sliders and corner labels are aligned to the plot rectangle, which
    // moves with axis labels and legend.
    connect(ChtOsciloscope, &QCustomPlot::afterReplot, this, [this] { LayoutChartControls(); });

    LblOscWires = new QLabel(ChtOsciloscope);
    LblOscWires->setObjectName(QStringLiteral("LblOscWires"));
    LblOscWires->setAttribute(Qt::WA_TransparentForMouseEvents);
    LblOscAutoMode = new QLabel(ChtOsciloscope);
    LblOscAutoMode->setObjectName(QStringLiteral("LblOscAutoMode"));
    LblOscAutoMode->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The automatic-mode label is shown in red and starts hidden.
    LblOscAutoMode->setStyleSheet(QStringLiteral("QLabel { color: #FF0000; }"));
    LblOscAutoMode->hide();

    PnlValueCursor = new QWidget(PnlChart);
    PnlValueCursor->setObjectName(QStringLiteral("PnlValueCursor"));
    PnlValueCursor->setGeometry(518, 80, 30, 272);
    TrBValueCursor = new QSlider(Qt::Vertical, PnlValueCursor);
    TrBValueCursor->setObjectName(QStringLiteral("TrBValueCursor"));
    TrBValueCursor->setRange(0, KRawMax);
    // Runs top-down like the value it sets: position = 255 - level.
    TrBValueCursor->setInvertedAppearance(true);
    TrBValueCursor->setGeometry(4, 0, 22, 272);
    PnlBottom = new QWidget(PnlChart);
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    PnlBottom->setGeometry(0, 354, 516, 46);
    NtBTrackBars = new TRWNotebook(PnlBottom);
    NtBTrackBars->setObjectName(QStringLiteral("NtBTrackBars"));
    NtBTrackBars->setGeometry(PnlBottom->rect());
    TRWPage* cursors = NtBTrackBars->AppendPage(QStringLiteral("Cursors"));
    TRWPage* offsets = NtBTrackBars->AppendPage(QStringLiteral("Offsets"));
    TrBTimeCursor = new QSlider(Qt::Horizontal, cursors);
    TrBTimeCursor->setObjectName(QStringLiteral("TrBTimeCursor"));
    TrBTimeCursor->setRange(0, KShortMax);
    TrBTimeCursor->setGeometry(0, 4, 516, 24);
    PnlDataOffset = new QWidget(offsets);
    PnlDataOffset->setObjectName(QStringLiteral("PnlDataOffset"));
    PnlDataOffset->setGeometry(0, 0, 516, 46);
    TrBDataOffset = new QSlider(Qt::Horizontal, PnlDataOffset);
    TrBDataOffset->setObjectName(QStringLiteral("TrBDataOffset"));
    // The offset slider spans −511..511, one short measurement's length in either direction.
    TrBDataOffset->setRange(-KShortMax, KShortMax);
    TrBDataOffset->setGeometry(0, 4, 516, 24);
    for (QSlider* bar : {TrBTimeCursor, TrBValueCursor, TrBDataOffset}) {
        bar->installEventFilter(this);
    }
    connect(TrBTimeCursor, &QSlider::valueChanged, this, [this](int V) { TimeCursorBarChanged(V); });
    connect(TrBValueCursor, &QSlider::valueChanged, this, [this](int V) { ValueCursorBarChanged(V); });
    connect(TrBDataOffset, &QSlider::valueChanged, this, [this](int V) { DataOffsetBarChanged(V); });

    // --- the view menu
    AdvPopMnOscilloscopeViewOptions = new TAdvPopupMenu(AdvGwBOscilloscopeOptions);
    AdvPopMnOscilloscopeViewOptions->setObjectName(QStringLiteral("AdvPopMnOscilloscopeViewOptions"));
    AdvGwBOscilloscopeOptions->SetDropDownMenu(AdvPopMnOscilloscopeViewOptions);
    AdvGwBOscilloscopeOptions->SetDropDownButton(true);
    // The options button opens the menu just below its own lower-left corner.
    AdvGwBOscilloscopeOptions->OnClick = [this](TAdvGlowButton* Sender) {
        AdvPopMnOscilloscopeViewOptions->popup(Sender->mapToGlobal(QPoint(0, Sender->height())));
    };
    const auto check = [this](const char* Name, const char* Caption, bool Checked) {
        QAction* item = AdvPopMnOscilloscopeViewOptions->addAction(QLatin1String(Caption));
        item->setObjectName(QLatin1String(Name));
        item->setCheckable(true);
        item->setChecked(Checked);
        return item;
    };
    MnIShowLegend = check("MnIShowLegend", "Show legend", false);
    MnIShowCursors = check("MnIShowCursors", "Show cursors", true);
    MnIEditOffsets = check("MnIEditOffsets", "Edit offsets", false);
    connect(MnIShowLegend, &QAction::triggered, this, [this](bool On) { SetLegendShown(On); });
    connect(MnIShowCursors, &QAction::triggered, this, [this](bool On) { SetCursorsShown(On); });
    connect(MnIEditOffsets, &QAction::triggered, this, [this](bool On) { SetOffsetEditMode(On); });
    AdvPopMnOscilloscopeViewOptions->addSeparator();
    MnILeftAxis = AdvPopMnOscilloscopeViewOptions->addMenu(QStringLiteral("Left axis"));
    MnILeftAxis->setObjectName(QStringLiteral("MnILeftAxis"));
    MnIRightAxis = AdvPopMnOscilloscopeViewOptions->addMenu(QStringLiteral("Right axis"));
    MnIRightAxis->setObjectName(QStringLiteral("MnIRightAxis"));
    // Must run before any SetAxisType call that should update the menus: UpdateOptionsMenus does
    // nothing until both hide items exist.
    BuildAxisMenu(MnILeftAxis, true);
    BuildAxisMenu(MnIRightAxis, false);

    // The start state: axes, cursors selected, offset editing left, the legend as the menu says.
    SetAxisType(1, true);
    SetAxisType(-1, false);
    SetOffsetEditMode(false);
    // Selecting cursor 1 first sets the indexes that the two bar-change calls below use to choose
    // which cursor line to move.
    SelectTimeCursor(1);
    SelectValueCursor(1);
    TimeCursorBarChanged(TrBTimeCursor->value());
    ValueCursorBarChanged(TrBValueCursor->value());
    SetCursorsShown(true);
    SetLegendShown(MnIShowLegend->isChecked());
}

void TPageDIOscilloscope::BuildAxisMenu(QMenu* Menu, bool Left) {
    // Exclusive: exactly one of "Hide axis" and the seven types is checked in each menu.
    auto* group = new QActionGroup(Menu);
    group->setExclusive(true);
    QAction* hide = Menu->addAction(QStringLiteral("Hide axis"));
    hide->setObjectName(Left ? QStringLiteral("MnIHideLeftAxis") : QStringLiteral("MnIHideRightAxis"));
    hide->setCheckable(true);
    group->addAction(hide);
    connect(hide, &QAction::triggered, this, [this, Left] { SetAxisType(-1, Left); });
    (Left ? MnIHideLeftAxis : MnIHideRightAxis) = hide;
    Menu->addSeparator();
    for (int type = 0; type < 7; ++type) {
        const QString name = QLatin1String(DIOscChannelType(type).Name);
        QAction* item = Menu->addAction(name);
        // The object name is the menu's name followed by the type name with spaces replaced by
        // underscores.
        item->setObjectName(Menu->objectName() + QString(name).replace(QLatin1Char(' '), QLatin1Char('_')));
        item->setCheckable(true);
        // The channel type number is stored as the action's "Tag" property.
        item->setProperty("Tag", type);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, Left, type] { SetAxisType(type, Left); });
        (Left ? FLeftItems : FRightItems)[std::size_t(type)] = item;
    }
}

// Type −1 hides an axis's labels and grid but keeps the axis. Types 0..6 label it "Name [Unit]"
// and set its range to 0..MaxValue. The type is stored first so the menus reflect it.
void TPageDIOscilloscope::SetAxisType(int Type, bool Left) {
    (Left ? FLeftAxisType : FRightAxisType) = Type;
    QCPAxis* axis = Left ? ChtOsciloscope->yAxis : ChtOsciloscope->yAxis2;
    if (Type < 0) {
        axis->setTickLabels(false);
        axis->setLabel(QString());
        axis->grid()->setVisible(false);
    } else {
        const TDIOscChannelType& channel = DIOscChannelType(Type);
        axis->setTickLabels(true);
        axis->setLabel(Tr(channel.Name) + QStringLiteral(" [") + Tr(channel.Unit) + QStringLiteral("]"));
        axis->grid()->setVisible(true);
        axis->setRange(0, channel.MaxValue);
    }
    UpdateOptionsMenus();
    Replot();
}

// Syncs the check marks with the stored axis types and option states. It returns early while the
// axis menus are not yet built.
void TPageDIOscilloscope::UpdateOptionsMenus() {
    if (!MnIHideLeftAxis || !MnIHideRightAxis) {
        return;
    }
    const auto checkAxis = [](int Type, QAction* Hide, const std::array<QAction*, 7>& Items) {
        // Any type outside 0..6 counts as hidden.
        if (Type < 0 || Type > 6) {
            Hide->setChecked(true);
        } else {
            Items[std::size_t(Type)]->setChecked(true);
        }
    };
    checkAxis(FLeftAxisType, MnIHideLeftAxis, FLeftItems);
    checkAxis(FRightAxisType, MnIHideRightAxis, FRightItems);
    for (auto [menu, type] :
         {std::pair{MnILeftAxis, FLeftAxisType}, std::pair{MnIRightAxis, FRightAxisType}}) {
        menu->menuAction()->setCheckable(true);
        // The submenu's own entry is checked while its axis shows a type.
        menu->menuAction()->setChecked(type >= 0);
    }
    const bool any = MnIShowLegend->isChecked() || MnIShowCursors->isChecked() ||
                     MnIEditOffsets->isChecked() || FLeftAxisType >= 0 || FRightAxisType >= 0;
    // The button's font colour changes as soon as any view option is on or either axis shows a
    // type.
    AdvGwBOscilloscopeOptions->SetFontColor(any ? 0x008000 : clWindowText);
}

void TPageDIOscilloscope::SetTriggerLine(int Level) {
    // A horizontal line at the raw Level across the full 0..1023 width.
    Series_OSC_TRIGGER->setData({0, double(KLongMax)}, {double(Level), double(Level)});
    Replot();
}

void TPageDIOscilloscope::ShowTriggerLine(bool On) {
    Series_OSC_TRIGGER->setVisible(On);
    Replot();
}

void TPageDIOscilloscope::Replot() {
    // Queued: many changes in one tick give one drawing.
    QueueReplot(ChtOsciloscope);
}

// --- the measurement series

void TPageDIOscilloscope::RemoveMeasurementSeries() {
    for (QCPGraph* graph : FResults) {
        ChtOsciloscope->removeGraph(graph);
    }
    for (QCPGraph* graph : FSeparators) {
        ChtOsciloscope->removeGraph(graph);
    }
    for (QCPAxis* axis : FMeasurementAxes) {
        ChtOsciloscope->axisRect()->removeAxis(axis);
    }
    FResults.clear();
    FSeparators.clear();
    FMeasurementAxes.clear();
}

// Redraws all measurements from the store under its lock. FRebuilding stops nested rebuilds, and
// the scope guard releases the lock and clears the flag on every path. Each measurement gets its
// own hidden value and time axes, so each one scales to its own maximum and length.
void TPageDIOscilloscope::RebuildOscilloscopeChart() {
    TOscilloscope* scope = Scope();
    if (!scope || FRebuilding) {
        return;
    }
    FRebuilding = true;
    // Counts rebuilds.
    ++FRebuildCount;
    scope->EnterAtomicSection();
    auto release = qScopeGuard([&] {
        scope->LeaveAtomicSection();
        FRebuilding = false;
    });
    RemoveMeasurementSeries();
    const int count = scope->DataCount();
    // Starts with the identity mapping, measurement i shown by FResults[i];
    // BringMeasurementToFront later reorders it.
    FSeriesIndexes.resize(std::size_t(count));
    bool anyLong = false;
    TOscilloscopeData* linkTo = nullptr;
    for (int i = 0; i < count; ++i) {
        TOscilloscopeData* data = scope->DataItem(i);
        FSeriesIndexes[std::size_t(i)] = i;
        anyLong = anyLong || data->IsLongMeasure();
        QCPAxis* value = ChtOsciloscope->axisRect()->addAxis(QCPAxis::atLeft);
        QCPAxis* time = ChtOsciloscope->axisRect()->addAxis(QCPAxis::atBottom);
        for (QCPAxis* axis : {value, time}) {
            axis->setVisible(false);
            FMeasurementAxes.push_back(axis);
        }
        value->setRange(0, data->MaxValue());
        QCPGraph* graph = ChtOsciloscope->addGraph(time, value);
        graph->setName(Tr(data->Title()));
        graph->setPen(Pen(MeasurementColor(i), 2));
        graph->setVisible(data->Visible() && !data->ForceHide());
        FResults.push_back(graph);
        // A measurement that follows an unlinked long one is linked to it and drawn over 0..1023.
        // Example: long A and then B gives A force-hidden, and B linked to A and spread over 1024
        // points with separators.
        int last = KShortMax;
        if (linkTo) {
            last = KLongMax;
            data->SetLinkedData(linkTo);
            linkTo = nullptr;
        }
        time->setRange(0, last);
        QVector<double> xs, ys;
        xs.reserve(last + 1);
        ys.reserve(last + 1);
        for (int idx = 0; idx <= last; ++idx) {
            int x = 0;
            double y = 0;
            // Only indexes for which the measurement returns a point are plotted, keyed by the
            // index itself; the returned x is not used here.
            if (data->GetXYWithOffset(idx, x, y)) {
                xs.push_back(idx);
                ys.push_back(y);
            }
        }
        // The final true tells the graph the keys are already sorted, since they come in rising
        // order.
        graph->setData(xs, ys, true);
        if (last == KLongMax) {
            ChtOsciloscope->setCurrentLayer(QLatin1String(KSeparatorLayer));
            for (int k = 1; k <= KSeparators; ++k) {
                QCPGraph* separator = ChtOsciloscope->addGraph(time, value);
                // Separator k sits at k · SampleCount on the measurement's own time axis, with y
                // from −1 to 200 on its value axis.
                const double at = double(k) * data->SampleCount();
                separator->setData({at, at}, {-1, 200});
                separator->setPen(Pen(clBlack, 2));
                separator->removeFromLegend();
                FSeparators.push_back(separator);
            }
            ChtOsciloscope->setCurrentLayer(QStringLiteral("main"));
        } else if (data->IsLongMeasure()) {
            // The first half is drawn by the second, which links to it.
            data->SetForceHide(true);
            linkTo = data;
        }
        if (data->ForceHide()) {
            graph->setVisible(false);
            graph->removeFromLegend();
        }
    }
    // A single long measurement is enough to widen the shared bottom axis and the time slider to
    // 1023.
    const int bottomMax = anyLong ? KLongMax : KShortMax;
    ChtOsciloscope->xAxis->setRange(0, bottomMax);
    TrBTimeCursor->setMaximum(bottomMax);
    TimeCursorBarChanged(TrBTimeCursor->value());
    ValueCursorBarChanged(TrBValueCursor->value());
    // Restores the slider for the edited measurement with signals blocked, so the change does not
    // call DataOffsetBarChanged and trigger another rebuild.
    if (FOffsetEditMode) {
        if (TOscilloscopeData* selected = MeasurementAt(FOffsetEditIdx - 1)) {
            const QSignalBlocker block(TrBDataOffset);
            TrBDataOffset->setValue(selected->ChartOffset());
        }
    }
    // A cursor beyond the axis goes back to where it starts.
    for (int k = 0; k < 2; ++k) {
        QCPGraph* cursor = FTimeCursors[std::size_t(k)];
        // The check uses >=, so a cursor at exactly the axis end also resets. Example: after a
        // long view, a cursor at 600 with bottomMax 511 returns to 150 or 200.
        if (cursor->data()->begin()->key >= bottomMax) {
            const double at = k == 0 ? 150 : 200;
            cursor->setData({at, at}, {0, double(KRawMax)});
        }
    }
    {
        const QSignalBlocker block(TrBTimeCursor);
        TrBTimeCursor->setValue(int(Round(TimeCursorX(FSelectedTimeCursor))));
    }
    UpdateChannelPanels();
    Replot();
}

// Toggles emphasis and drawing order. If the clicked curve is already 3 wide, every curve goes
// back to 2; otherwise it becomes 3 and the rest 2. The clicked graph then swaps places with the
// last entry so it is drawn on top.
void TPageDIOscilloscope::BringMeasurementToFront(int Position) {
    if (Position < 0 || Position >= int(FResults.size())) {
        return;
    }
    QCPGraph* clicked = FResults[std::size_t(Position)];
    const bool thick = clicked->pen().width() != 3;
    for (QCPGraph* graph : FResults) {
        QPen pen = graph->pen();
        pen.setWidth(graph == clicked && thick ? 3 : 2);
        graph->setPen(pen);
    }
    const int last = int(FResults.size()) - 1;
    if (Position != last) {
        std::swap(FResults[std::size_t(Position)], FResults[std::size_t(last)]);
        // Keeps measurement-to-graph mapping correct after the swap. Example with three graphs and
        // a click on position 0: the measurement that pointed at 0 now points at 2, and the one at
        // 2 now points at 0.
        for (int& index : FSeriesIndexes) {
            if (index == Position) {
                index = last;
            } else if (index == last) {
                index = Position;
            }
        }
        // The separator layer only serves as the temporary layer; each graph returns to its own
        // layer.
        QCPLayer* temporary = ChtOsciloscope->layer(QLatin1String(KSeparatorLayer));
        for (QCPGraph* graph : FResults) {
            ToFront(graph, temporary);
        }
    }
    UpdateChannelPanels();
    Replot();
}

void TPageDIOscilloscope::ClickLegend(int Position, bool Active) {
    if (Position < 0 || Position >= int(FResults.size())) {
        return;
    }
    // Position is an index into FResults. The loop below copies each graph's visibility back to
    // its measurement through FSeriesIndexes, so the store keeps the state for later rebuilds.
    FResults[std::size_t(Position)]->setVisible(Active);
    if (TOscilloscope* scope = Scope()) {
        scope->EnterAtomicSection();
        for (int i = 0; i < scope->DataCount() && i < int(FSeriesIndexes.size()); ++i) {
            scope->DataItem(i)->SetVisible(FResults[std::size_t(FSeriesIndexes[std::size_t(i)])]->visible());
        }
        scope->LeaveAtomicSection();
    }
    UpdateChannelPanels();
    Replot();
}

// --- cursors

double TPageDIOscilloscope::TimeCursorX(int K) const {
    return FTimeCursors[std::size_t(K - 1)]->data()->begin()->key;
}

double TPageDIOscilloscope::ValueCursorY(int K) const {
    return FValueCursors[std::size_t(K - 1)]->data()->begin()->value;
}

// Cancels any drag and shows the selected cursor 4 wide, the other 3. The slider is moved with
// signals blocked so it only reflects the cursor, then takes focus so keyboard steps move this
// cursor.
void TPageDIOscilloscope::SelectTimeCursor(int K) {
    FDragCursor = 0;
    FSelectedTimeCursor = K;
    for (int k = 1; k <= 2; ++k) {
        QPen pen = FTimeCursors[std::size_t(k - 1)]->pen();
        pen.setWidth(k == K ? 4 : 3);
        FTimeCursors[std::size_t(k - 1)]->setPen(pen);
    }
    const QSignalBlocker block(TrBTimeCursor);
    TrBTimeCursor->setValue(int(Round(TimeCursorX(K))));
    TrBTimeCursor->setFocus();
    Replot();
}

void TPageDIOscilloscope::SelectValueCursor(int K) {
    FDragCursor = 0;
    FSelectedValueCursor = K;
    for (int k = 1; k <= 2; ++k) {
        QPen pen = FValueCursors[std::size_t(k - 1)]->pen();
        pen.setWidth(k == K ? 4 : 3);
        FValueCursors[std::size_t(k - 1)]->setPen(pen);
    }
    const QSignalBlocker block(TrBValueCursor);
    // The slider runs top-down: level 100 gives position 255 − 100 = 155.
    TrBValueCursor->setValue(KRawMax - int(Round(ValueCursorY(K))));
    TrBValueCursor->setFocus();
    Replot();
}

// Returns 1 or 2 for the nearest time cursor within the pick distance, or 0. Example: cursors at
// 150 and 160 and a click at 156 give distances 6 and 4, so cursor 2. On a tie, cursor 1 wins
// because the comparison is strict.
int TPageDIOscilloscope::FindTimeCursorAt(double X) const {
    const auto at = Round(X);
    int best = 0;
    std::int64_t bestDistance = KCursorPickDistance + 1;
    for (int k = 1; k <= 2; ++k) {
        const std::int64_t distance = std::abs(Round(TimeCursorX(k)) - at);
        if (distance <= KCursorPickDistance && distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

int TPageDIOscilloscope::FindValueCursorAt(double Y) const {
    const auto at = Round(Y);
    int best = 0;
    std::int64_t bestDistance = KCursorPickDistance + 1;
    for (int k = 1; k <= 2; ++k) {
        const std::int64_t distance = std::abs(Round(ValueCursorY(k)) - at);
        if (distance <= KCursorPickDistance && distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

// Moves only the selected cursor; the panels read both cursors again.
void TPageDIOscilloscope::TimeCursorBarChanged(int Position) {
    FTimeCursors[std::size_t(FSelectedTimeCursor - 1)]->setData({double(Position), double(Position)},
                                                                {0, double(KRawMax)});
    UpdateChannelPanels();
    Replot();
}

void TPageDIOscilloscope::ValueCursorBarChanged(int Position) {
    // Converts the inverted slider back to a level: position 155 gives level 100.
    const double level = KRawMax - Position;
    FValueCursors[std::size_t(FSelectedValueCursor - 1)]->setData({0, double(KLongMax)}, {level, level});
    UpdateChannelPanels();
    Replot();
}

// Time cursors are tested first, so where the lines cross, a time cursor is picked. FDragCursor
// holds 1..2 for a time cursor and 3..4 for a value cursor (v + 2).
void TPageDIOscilloscope::ChartMousePress(QMouseEvent* Event) {
    if (!MnIShowCursors->isChecked() || Event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF at = Event->position();
    if (int k = FindTimeCursorAt(ChtOsciloscope->xAxis->pixelToCoord(at.x()))) {
        SelectTimeCursor(k);
        FDragCursor = k;
        ChtOsciloscope->setCursor(Qt::SplitHCursor);
    } else if (int v = FindValueCursorAt(FRawAxis->pixelToCoord(at.y()))) {
        SelectValueCursor(v);
        FDragCursor = v + 2;
        ChtOsciloscope->setCursor(Qt::SplitVCursor);
    }
}

void TPageDIOscilloscope::ChartMouseMove(QMouseEvent* Event) {
    if (!MnIShowCursors->isChecked()) {
        return;
    }
    const QPointF at = Event->position();
    const double x = ChtOsciloscope->xAxis->pixelToCoord(at.x());
    const double y = FRawAxis->pixelToCoord(at.y());
    // While dragging, only the slider is set; its valueChanged handler moves the selected cursor,
    // so the slider and the line stay in step.
    if (FDragCursor >= 3) {
        TrBValueCursor->setValue(KRawMax - int(Round(y)));
        return;
    }
    if (FDragCursor >= 1) {
        TrBTimeCursor->setValue(int(Round(x)));
        return;
    }
    // Without a drag the pointer shape shows what a press would do: split arrows over the selected
    // cursor, a hand over the other one.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (int k = FindTimeCursorAt(x)) {
        shape = k == FSelectedTimeCursor ? Qt::SplitHCursor : Qt::PointingHandCursor;
    } else if (int v = FindValueCursorAt(y)) {
        shape = v == FSelectedValueCursor ? Qt::SplitVCursor : Qt::PointingHandCursor;
    }
    ChtOsciloscope->setCursor(shape);
}

// --- channel panels

QString TPageDIOscilloscope::ChannelBadge(int I) const {
    return FBadges[std::size_t(I - 1)];
}

// Fills panel i from measurement i, in store order, and finds its graph through FSeriesIndexes.
// Panels 1 and 2 are captioned "pattern course", panels 3 and 4 "actual course". This runs under
// the store's lock.
void TPageDIOscilloscope::UpdateChannelPanels() {
    TOscilloscope* scope = Scope();
    if (!scope) {
        return;
    }
    scope->EnterAtomicSection();
    auto release = qScopeGuard([scope] { scope->LeaveAtomicSection(); });
    // When the selected offset measurement has gone, the lock is released by hand and the guard
    // dismissed before the call. SelectOffsetMeasurement(−1) calls back into this method with the
    // index cleared, and that second pass takes the lock again and fills the panels.
    if (FOffsetEditIdx != -1 && !MeasurementAt(FOffsetEditIdx - 1)) {
        release.dismiss();
        scope->LeaveAtomicSection();
        SelectOffsetMeasurement(-1);
        return;
    }
    const QString dots = KNone + QStringLiteral(" / ") + KNone;
    for (int i = 0; i < 4; ++i) {
        TAdvSmoothPanel* panel = FDetailPanels[std::size_t(i)];
        const auto& labels = FPanelLabels[std::size_t(i)];
        auto* badge = panel->findChild<QLabel*>(QStringLiteral("LblChannel%1Badge").arg(i + 1));
        TOscilloscopeData* data = MeasurementAt(i);
        QCPGraph* series = data && i < int(FSeriesIndexes.size())
                               ? FResults[std::size_t(FSeriesIndexes[std::size_t(i)])]
                               : nullptr;
        TGDIPFill fill = panel->Fill();
        fill.BorderWidth = 1;
        fill.BorderColor = clSilver;
        panel->setCursor(Qt::ArrowCursor);
        // In offset mode, each visible measurement gets a 4-pixel border, black when selected and
        // white otherwise, and a hand pointer invites the click that selects it.
        if (FOffsetEditMode && data && series && series->visible()) {
            const bool selected = FOffsetEditIdx == i + 1;
            fill.BorderWidth = 4;
            fill.BorderColor = selected ? clBlack : clWhite;
            panel->setCursor(selected ? Qt::ArrowCursor : Qt::PointingHandCursor);
        }
        FBadges[std::size_t(i)].clear();
        if (!data || data->ForceHide() || !series) {
            panel->SetCaption(KNone + QStringLiteral("\n") + KNone);
            fill.Color = fill.ColorTo = KPanelSilver;
            for (QLabel* label : labels) {
                label->setText(dots);
                label->setToolTip(QString());
            }
        } else {
            panel->SetCaption(Format(QStringLiteral("%s [%s]"), {Tr(data->Title()), Tr(data->UnitSign())}) +
                              QStringLiteral("\n") + Tr(i < 2 ? "pattern course" : "actual course"));
            panel->setToolTip(QString());
            // The red badge shows the offset while offsets are being edited, or whenever the
            // offset is non-zero; a hidden measurement gets none.
            if ((FOffsetEditMode || data->ChartOffset() != 0) && data->Visible()) {
                FBadges[std::size_t(i)] =
                    Format(QStringLiteral("<FONT bgcolor=\"#FF0000\" ><B>%d</B></FONT>"),
                           {int(data->ChartOffset())});
            }
            const QColor pen = series->pen().color();
            const TColor color = RGBToColor(pen.red(), pen.green(), pen.blue());
            // The panel is tinted 35% of the way between white and the curve's colour, so each
            // panel matches its curve.
            fill.Color = fill.ColorTo = TCommon::GradientColorPercent(clWhite, color, 35);
            if (!data->Visible()) {
                for (QLabel* label : labels) {
                    label->setText(dots);
                    label->setToolTip(QString());
                }
            } else {
                std::array<int, 2> realX{};
                std::array<bool, 2> found{};
                std::array<double, 2> values{};
                for (int k = 0; k < 2; ++k) {
                    // The time read-out is the cursor's sample index times Step. The value is the
                    // cursor's raw level times the measurement's factor, not the sampled curve
                    // value.
                    const int idx = int(Round(TimeCursorX(k + 1)));
                    double y = 0;
                    found[std::size_t(k)] = data->GetXYWithOffset(idx, realX[std::size_t(k)], y);
                    const double level = ValueCursorY(k + 1);
                    values[std::size_t(k)] = level * data->GetFactor();
                    const QString time = found[std::size_t(k)]
                                             ? Format(QStringLiteral("%d"), {idx * int(data->Step())})
                                             : KNone;
                    const QString value =
                        found[std::size_t(k)] ? FormatFixedOrShort(values[std::size_t(k)], 2) : KNone;
                    QLabel* label = labels[std::size_t(k)];
                    label->setText(Format(QStringLiteral("t%d: %s / %s%d: %s"),
                                          {k + 1, time, data->UnitSymbol(), k + 1, value}));
                    label->setToolTip(
                        data->ChannelTypeId() == 0 && found[std::size_t(k)]
                            ? Format(QStringLiteral("%s%d: %s [%s] -> %.0f"),
                                     {data->UnitSymbol(), k + 1, value, Tr(data->UnitSign()), level})
                            : QString());
                }
                QLabel* delta = labels[2];
                if (found[0] && found[1]) {
                    // Δt uses the x values returned for the two cursors: 150 and 200 with Step 2
                    // give 100.
                    const int dt = std::abs(realX[0] - realX[1]) * int(data->Step());
                    delta->setText(Format(QStringLiteral("Δt: %s / Δ%s: %s"),
                                          {Format(QStringLiteral("%d"), {dt}), data->UnitSymbol(),
                                           FormatFixedOrShort(std::abs(values[0] - values[1]), 2)}));
                    // For channel type 0 the tooltip adds dt / 10 in whole numbers: 105 gives 10.
                    delta->setToolTip(data->ChannelTypeId() == 0 ? Format(QStringLiteral("Δt: %d [%s] -> %d"),
                                                                          {dt, Tr("us"), dt / 10})
                                                                 : QString());
                } else {
                    delta->setText(
                        Format(QStringLiteral("Δt: %s / Δ%s: %s"), {KNone, data->UnitSymbol(), KNone}));
                    delta->setToolTip(QString());
                }
            }
        }
        badge->setText(FBadges[std::size_t(i)]);
        badge->setStyleSheet(QStringLiteral("QLabel { background: #FF0000; color: white; }"));
        badge->setVisible(!FBadges[std::size_t(i)].isEmpty());
        // The fill is set only when it differs, so unchanged panels are not repainted.
        if (!(fill == panel->Fill())) {
            panel->SetFill(fill);
        }
        FitChannelCaptionFont(i);
    }
}

// Shrinks a panel's caption font one step at a time until the wrapped caption fits above the first
// read-out line. Example: a page font height of 13 gives full = 13 · 7 / 9 = 10 and smallest = 22
// / 3 = 7. Sizes are passed negated to the helper.
void TPageDIOscilloscope::FitChannelCaptionFont(int Index) {
    TAdvSmoothPanel* panel = FDetailPanels[std::size_t(Index)];
    const QLabel* first = FPanelLabels[std::size_t(Index)][0];
    const int full = std::max(8, std::abs(TResizeHelper::FontHeightOf(PnlPage)) * 7 / 9);
    const int smallest = std::max(1, (full * 2 + 2) / 3);
    QRect room = panel->CaptionRect();
    // The caption may not run into the first label, so its room ends one pixel above that label.
    room.setBottom(std::min(room.bottom(), first->y() - 1));
    const auto fits = [&] {
        return QFontMetrics(panel->font())
                   .boundingRect(room, int(panel->CaptionAlignment()) | Qt::TextWordWrap, panel->Caption())
                   .height() <= room.height();
    };
    int size = full;
    TResizeHelper::SetFontHeight(panel, -size);
    while (size > smallest && !fits()) {
        TResizeHelper::SetFontHeight(panel, -(--size));
    }
}

// --- offsets, legend, cursors shown

void TPageDIOscilloscope::SetOffsetEditMode(bool On) {
    MnIEditOffsets->setChecked(On);
    FOffsetEditMode = On;
    if (!On) {
        FOffsetEditIdx = -1;
    }
    NtBTrackBars->SetPageIndex(On ? 1 : 0);
    PnlBottom->setVisible(MnIShowCursors->isChecked() || On);
    if (On) {
        SelectOffsetMeasurement(-1);
    } else {
        UpdateChannelPanels();
    }
    UpdateOptionsMenus();
}

// N is 1-based, −1 for none. Without a match the slider panel is disabled and asks for a panel
// click; with a match the slider shows that measurement's offset with signals blocked, so nothing
// moves.
void TPageDIOscilloscope::SelectOffsetMeasurement(int N) {
    FOffsetEditIdx = N;
    // Looked up and read under the store's lock: the polling thread replaces measurements.
    bool found = false;
    int offset = 0;
    if (TOscilloscope* scope = Scope(); scope && N >= 1) {
        scope->EnterAtomicSection();
        if (TOscilloscopeData* data = MeasurementAt(N - 1)) {
            found = true;
            offset = data->ChartOffset();
        }
        scope->LeaveAtomicSection();
    }
    if (found) {
        PnlDataOffset->setEnabled(true);
        PnlDataOffset->setToolTip(QString());
        const QSignalBlocker block(TrBDataOffset);
        TrBDataOffset->setValue(offset);
        TrBDataOffset->setFocus();
    } else {
        PnlDataOffset->setEnabled(false);
        PnlDataOffset->setToolTip(Tr("Click panel on top of the page to select data to move"));
    }
    UpdateChannelPanels();
}

// Only acts in offset mode. The offset is stored under the lock, and the lock is released before
// RebuildOscilloscopeChart, which takes it itself and redraws with the new offset.
void TPageDIOscilloscope::DataOffsetBarChanged(int Position) {
    if (!FOffsetEditMode) {
        return;
    }
    TOscilloscope* scope = Scope();
    if (!scope) {
        SelectOffsetMeasurement(-1);
        return;
    }
    // The measurement is looked up under the same lock that its change is made under.
    scope->EnterAtomicSection();
    TOscilloscopeData* data = MeasurementAt(FOffsetEditIdx - 1);
    if (data) {
        data->SetChartOffset(Position);
    }
    scope->LeaveAtomicSection();
    if (!data) {
        SelectOffsetMeasurement(-1);
        return;
    }
    RebuildOscilloscopeChart();
}

void TPageDIOscilloscope::SetLegendShown(bool On) {
    MnIShowLegend->setChecked(On);
    // The legend is drawn inside the plot at its top right, as set up in CreateChart.
    ChtOsciloscope->legend->setVisible(On);
    UpdateOptionsMenus();
    Replot();
}

// Hides the value slider and all four cursor lines together. The bottom strip stays if offset
// editing still needs its slider.
void TPageDIOscilloscope::SetCursorsShown(bool On) {
    MnIShowCursors->setChecked(On);
    PnlValueCursor->setVisible(On);
    for (QCPGraph* cursor : FTimeCursors) {
        cursor->setVisible(On);
    }
    for (QCPGraph* cursor : FValueCursors) {
        cursor->setVisible(On);
    }
    PnlBottom->setVisible(On || MnIEditOffsets->isChecked());
    UpdateOptionsMenus();
    Replot();
}

// --- layout

void TPageDIOscilloscope::LayoutChartControls() {
    const QRect plot = ChtOsciloscope->axisRect()->rect();
    if (plot.width() <= 0) {
        return;
    }
    const QPoint origin = ChtOsciloscope->mapTo(PnlBottom->parentWidget(), QPoint(0, 0));
    const int left = origin.x() + plot.left() - 12;
    const int width = plot.width() + 12 + 11;
    for (QSlider* bar : {TrBTimeCursor, TrBDataOffset}) {
        const QRect target(left - PnlBottom->x(), bar->y(), width, bar->height());
        // Geometry is set only when it changes, since this runs after every replot.
        if (bar->geometry() != target) {
            bar->setGeometry(target);
        }
    }
    const QRect valueTarget(TrBValueCursor->x(), plot.top() - 6, TrBValueCursor->width(), plot.height() + 12);
    if (TrBValueCursor->geometry() != valueTarget) {
        TrBValueCursor->setGeometry(valueTarget);
    }
    for (QLabel* label : {LblOscWires, LblOscAutoMode}) {
        label->adjustSize();
    }
    // Both labels are right-aligned 5 pixels inside the plot's top-right corner; the auto-mode
    // label goes 7 pixels below the wires label.
    LblOscWires->move(plot.right() - 5 - LblOscWires->width(), plot.top() + 2);
    LblOscAutoMode->move(plot.right() - 5 - LblOscAutoMode->width(),
                         LblOscWires->y() + LblOscWires->height() + 7);
}

// Lays the page out in designed measures scaled by the recording resize helper, or scale 1 without
// one. Example at scale 1 with a page 402 high: the chart starts at 80 and is 402 − 80 − 48 = 274
// high.
void TPageDIOscilloscope::UpdateControlSize(QWidget* AControl) {
    const int w = PnlPage->width();
    const int h = PnlPage->height();
    // The designed measures, grown with the page as the resize helper grows its controls.
    const TResizeHelper* helper = TResizeHelper::RecordingHelper(PnlValues);
    const double fw = helper ? helper->FWidthScale : 1.0;
    const double fh = helper ? helper->FHeightScale : 1.0;
    const auto sx = [fw](int Value) { return int(std::lround(Value * fw)); };
    const auto sy = [fh](int Value) { return int(std::lround(Value * fh)); };
    const int valuesWidth = sx(232);
    // When the values column is hidden, the show/hide strip and the chart move to the left edge.
    const int left = PnlValues->isVisible() ? valuesWidth : 0;
    PnlValues->setGeometry(0, 0, valuesWidth, h);
    PnlShowHide->setGeometry(left, 0, sx(12), h);
    PnlChart->setGeometry(left + sx(14), 0, std::max(0, w - left - sx(14)), h);
    const int cw = PnlChart->width();
    // Four panels share the width with 2-pixel gaps: a chart 550 wide gives (550 − 6) / 4 = 136,
    // and never less than 40.
    const int panelWidth = std::max(40, (cw - 6) / 4);
    const int top = sy(80);
    for (int i = 0; i < 4; ++i) {
        FDetailPanels[std::size_t(i)]->setGeometry(i * (panelWidth + 2), 2, panelWidth, top - 4);
        const int lineHeight = sy(15);
        for (int l = 0; l < 3; ++l) {
            FPanelLabels[std::size_t(i)][std::size_t(l)]->setGeometry(4, sy(28) + l * lineHeight,
                                                                      panelWidth - 8, lineHeight);
        }
        // A null AControl refits every caption; otherwise only the caption of the panel that is
        // named is refitted.
        if (!AControl || AControl == FDetailPanels[std::size_t(i)]) {
            FitChannelCaptionFont(i);
        }
    }
    const int chartHeight = std::max(40, h - top - sy(48));
    ChtOsciloscope->setGeometry(0, top, std::max(40, cw - sx(32)), chartHeight);
    PnlValueCursor->setGeometry(cw - sx(30), top, sx(30), chartHeight);
    PnlBottom->setGeometry(0, top + chartHeight + 2, std::max(40, cw - sx(32)), sy(46));
    NtBTrackBars->setGeometry(PnlBottom->rect());
    PnlDataOffset->setGeometry(0, 0, PnlBottom->width(), PnlBottom->height());
    AdvSmPnlOscilloscopeInProgress->move((w - AdvSmPnlOscilloscopeInProgress->width()) / 2,
                                         (h - AdvSmPnlOscilloscopeInProgress->height()) / 2);
    if (!AControl || AControl == AdvGwBOscilloscopeOptions) {
        TImages::ApplySettingsImages(AdvGwBOscilloscopeOptions);
    }
    Replot();
}

// Setting each axis to its current type again translates its label anew. The rebuild translates
// the series names, and the final layout fits the resized labels.
void TPageDIOscilloscope::RetranslateUI() {
    SetAxisType(FLeftAxisType, true);
    SetAxisType(FRightAxisType, false);
    LblOscAutoMode->setText(Tr("Automatic oscilloscope mode"));
    ChtOsciloscope->xAxis->setLabel(Tr("Time [us]"));
    RebuildOscilloscopeChart();
    LayoutChartControls();
}
