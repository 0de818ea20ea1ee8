/*
 * Draws a chart of the collected petrol and gas map points (injection time against the pcol
 * value), optional per-point parameter voltages on a right axis, and live crosshair lines and
 * points built from the current readings. The constructor builds every series, the overlay labels
 * and the legends. It then binds UI-state variables to handlers and subscribes to queue messages.
 * DrawMapChart rebuilds the map series and queues a full replot. UpdateCyclicValues moves only the
 * live series, which sit on a separate buffered layer, and after the first full replot it repaints
 * just that layer. Hint texts are stored per series in FLabels in data order and read back by
 * HintAt on mouse moves. The show/hide strip toggles FMapControlsPanel, stores that choice in the
 * config and keeps other instances in step through MAP_PANEL_SHOW/HIDE messages.
 */
#include "Win.CtlMapChart.h"

#include "AdvSmoothPanel.h"
#include "AdvStyler.h"
#include "App.Preferences.h"
#include "ChartReplot.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Emul.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Capacity of each map: the bound for the point loops in UpdateCyclicValues and the denominator of
// the legend percentages, so 20 collected points show as 25%.
constexpr int KMapPoints = 80;
// Colours shared by the parameter series, the legend labels and the live lines, so a parameter has
// the same colour in all three places.
constexpr TColor KPetrolInput1 = 8454143;
constexpr TColor KGasInput1 = 16744448;
constexpr TColor KGasInput3 = 20736;
constexpr TColor KMarkings = 5921466;

// Every colour passed to QCustomPlot and the legend palettes goes through this conversion.
QColor Qc(TColor Color) {
    return ColorToQColor(Color);
}

// Replaces the graph data with exactly two points; the true flag tells QCustomPlot the keys are
// already sorted, so callers pass X1 <= X2, as every call here does.
void SetLine(QCPGraph* Graph, double X1, double Y1, double X2, double Y2) {
    Graph->setData(QVector<double>{X1, X2}, QVector<double>{Y1, Y2}, true);
}

// Replaces the graph data with a single point, which is how the live markers move.
void SetPoint(QCPGraph* Graph, double X, double Y) {
    Graph->setData(QVector<double>{X}, QVector<double>{Y}, true);
}

// Markers only, with no connecting line; outline and fill use the same colour.
void SetScatter(QCPGraph* Graph, QCPScatterStyle::ScatterShape Shape, TColor Color, double Size) {
    Graph->setLineStyle(QCPGraph::lsNone);
    Graph->setScatterStyle(QCPScatterStyle(Shape, Qc(Color), Qc(Color), Size));
}

// Rounds Count/Of*100 to an integer percentage, e.g. 60 of 80 gives 75%; Of must be nonzero, and a
// Count above Of gives more than 100%.
QString Percent(int Count, int Of) {
    return Format(QStringLiteral("%d%%"), {int(Round(double(Count) / Of * 100))});
}

// Copies the map's point pointers into a vector, so the draw helpers can bound their loops by its
// size.
std::vector<TMapPoint*> Points(const TMapPointArray& Map) {
    return std::vector<TMapPoint*>(Map.begin(), Map.end());
}

}  // namespace

// Starts hidden. FPanel holds the chart and the 12 px show/hide strip, and the event filter on
// FPanel relays them out on every resize.
TCtlMapChart::TCtlMapChart(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(QStringLiteral("CtlMapChart"));
    hide();
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("PnlMap"));
    FPanel->resize(700, 420);
    FPanel->installEventFilter(this);

    FChart = new TCustomPlot(FPanel);
    FChart->setObjectName(QStringLiteral("ChtMap"));
    FChart->setGeometry(0, 0, 688, 420);
    // Built-in zoom and drag are turned off; hover hints come from eventFilter and HintAt instead.
    FChart->setInteractions({});
    FChart->legend->setVisible(false);
    FChart->setMouseTracking(true);
    FChart->installEventFilter(this);
    // Initial range only; the FLocalMapPcolRange binding replaces the upper bound.
    FChart->xAxis->setRange(0, 2.5);
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(0.1);
    FChart->xAxis->setTicker(ticker);
    FChart->yAxis->setRange(0, 10);
    // Right axis for the parameter voltages; it stays hidden until SeriesVisibilityChanged finds a
    // parameter switched on.
    FChart->yAxis2->setRange(0, 5);
    // The live layer sits above main, so the crosshair and live points draw over the map points.
    // Buffered mode lets ReplotLayer repaint only this layer without re-rendering the map.
    FChart->addLayer(QStringLiteral("live"), FChart->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    FLiveLayer = FChart->layer(QStringLiteral("live"));
    FLiveLayer->setMode(QCPLayer::lmBuffered);

    // Graphs added earlier on the same layer are drawn first, so this order decides which markers
    // end up on top.
    Series_MAP_PETROL = AddSeries("MAP_PETROL", false, false);
    Series_MAP_PETROL->setLineStyle(QCPGraph::lsNone);
    Series_MAP_PETROL->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qc(clRed), Qc(4210943), 6));
    Series_MAP_GAS = AddSeries("MAP_GAS", false, false);
    SetScatter(Series_MAP_GAS, QCPScatterStyle::ssSquare, clLime, 5);
    Series_MAP_PETROL_FUELPRESS = AddSeries("MAP_PETROL_FUELPRESS", true, false);
    SetScatter(Series_MAP_PETROL_FUELPRESS, QCPScatterStyle::ssDiamond, KPetrolInput1, 5);
    Series_MAP_GAS_FUELPRESS = AddSeries("MAP_GAS_FUELPRESS", true, false);
    SetScatter(Series_MAP_GAS_FUELPRESS, QCPScatterStyle::ssDiamond, KGasInput1, 5);
    Series_MAP_PETROL_OUTPUT_1 = AddSeries("MAP_PETROL_OUTPUT_1", true, false);
    SetScatter(Series_MAP_PETROL_OUTPUT_1, QCPScatterStyle::ssDiamond, clOlive, 5);
    Series_MAP_GAS_OUTPUT_1 = AddSeries("MAP_GAS_OUTPUT_1", true, false);
    SetScatter(Series_MAP_GAS_OUTPUT_1, QCPScatterStyle::ssDiamond, clFuchsia, 5);
    Series_MAP_PETROL_INPUT_3 = AddSeries("MAP_PETROL_INPUT_3", true, false);
    SetScatter(Series_MAP_PETROL_INPUT_3, QCPScatterStyle::ssDiamond, clMaroon, 5);
    Series_MAP_GAS_INPUT_3 = AddSeries("MAP_GAS_INPUT_3", true, false);
    SetScatter(Series_MAP_GAS_INPUT_3, QCPScatterStyle::ssDiamond, KGasInput3, 5);
    // The RPM series are created hidden and kept in FRpmSeries only so DrawMapChart can clear
    // them.
    for (const char* name :
         {"MAP_PETROL2000", "MAP_PETROL3000", "MAP_PETROL4000", "MAP_PETROL5000", "MAP_PETROL6000",
          "MAP_GAS2000", "MAP_GAS3000", "MAP_GAS4000", "MAP_GAS5000", "MAP_GAS6000"}) {
        QCPGraph* rpm = AddSeries(name, false, false);
        rpm->setVisible(false);
        FRpmSeries.push_back(rpm);
    }
    // Series created with Live=true go on the buffered live layer and are moved by
    // UpdateCyclicValues; the markings also live there so AddMarking needs only a layer repaint.
    Series_MAP_VLINE = AddSeries("MAP_VLINE", false, true);
    Series_MAP_HLINE = AddSeries("MAP_HLINE", false, true);
    Series_MAP_HLINE_PRESS = AddSeries("MOD_HLINE_PRESS", true, true);
    Series_MAP_HLINE_EMUL = AddSeries("MAP_HLINE_EMUL", true, true);
    Series_MAP_HLINE_INPUT_3 = AddSeries("MAP_HLINE_INPUT_3", true, true);
    Series_MAP_ACTUAL = AddSeries("MAP_ACTUAL", false, true);
    Series_MAP_ACTUAL_PRESS = AddSeries("MAP_ACTUAL_PRESS", true, true);
    Series_MAP_ACTUAL_EMUL = AddSeries("MAP_ACTUAL_EMUL", true, true);
    Series_MAP_ACTUAL_INPUT_3 = AddSeries("MAP_ACTUAL_INPUT_3", true, true);
    Series_MAP_MARKINGS = AddSeries("MAP_MARKINGS", false, true);
    Series_MAP_MARKINGS_PRESS = AddSeries("MAP_MARKINGS_PRESS", true, true);
    // An alpha of 204 out of 255 keeps the map points under the markings visible.
    QColor marking = Qc(KMarkings);
    marking.setAlpha(204);
    for (QCPGraph* g : {Series_MAP_MARKINGS, Series_MAP_MARKINGS_PRESS}) {
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangle, marking, marking, 9));
    }
    // The five level lines have two points, the four live points one; the lines are active.
    for (QCPGraph* line : {Series_MAP_VLINE, Series_MAP_HLINE, Series_MAP_HLINE_PRESS, Series_MAP_HLINE_EMUL,
                           Series_MAP_HLINE_INPUT_3}) {
        // A zero-length placeholder, so each line already has two points before the first
        // UpdateCyclicValues call.
        SetLine(line, 0, 0, 0, 0);
        line->setVisible(true);
    }
    // Dash and dot tell the Output 1 and Input 3 lines apart. SystemStateChanged edits a copy of
    // the existing pen, so these styles survive its recolouring.
    Series_MAP_HLINE_EMUL->setPen(QPen(Qt::black, 2, Qt::DashLine));
    Series_MAP_HLINE_INPUT_3->setPen(QPen(Qt::black, 2, Qt::DotLine));
    for (QCPGraph* point :
         {Series_MAP_ACTUAL, Series_MAP_ACTUAL_PRESS, Series_MAP_ACTUAL_EMUL, Series_MAP_ACTUAL_INPUT_3}) {
        // No scatter style is set here; SystemStateChanged gives these points their diamond shape
        // and colour at the end of the constructor.
        SetPoint(point, 0, 0);
        point->setLineStyle(QCPGraph::lsNone);
    }
    FChart->yAxis2->setVisible(false);

    // Builds an overlay label parented to the chart, so it moves with the chart and is positioned
    // by PlaceLabels.
    const auto smooth = [this](const char* Name, const QString& Caption, const QString& Hint) {
        auto* label = new TAdvSmoothLabel(FChart);
        label->setObjectName(QString::fromLatin1(Name));
        label->SetCaption(Caption);
        label->setToolTip(Hint);
        label->resize(110, 18);
        return label;
    };
    // Only the y of 6 set here persists; PlaceLabels moves it horizontally, and the legends and
    // the right-axis label are placed relative to it.
    LblLeftAxis = smooth("LblLeftAxis", QStringLiteral("P [msec]"), QStringLiteral("Petrol injection time"));
    LblLeftAxis->move(40, 6);
    LblRightAxis = smooth("LblRightAxis", QStringLiteral("High press. [V]"),
                          QStringLiteral("Fuel rail pressure (high)"));
    LblRightAxis->hide();
    // PcolTypeChanged replaces this caption and border according to the calculated pcol type.
    auto* bottom = new QLabel(QStringLiteral("MAP [bar]"), FChart);
    bottom->setObjectName(QStringLiteral("LblBottomAxis"));
    bottom->setToolTip(QStringLiteral("Vacuum"));
    bottom->setAlignment(Qt::AlignCenter);
    bottom->resize(150, 20);
    LblBottomAxis = bottom;
    const auto note = [this](const char* Name, const QString& Text) {
        auto* label = new QLabel(Text, FChart);
        label->setObjectName(QString::fromLatin1(Name));
        label->resize(320, 20);
        return label;
    };
    note("PnlLeftDescr", QStringLiteral("TOO LEAN"))->move(50, 30);
    // PlaceLabels finds this label and PnlLeftDescr with findChild by object name, so the names
    // here must match those lookups.
    note("PnlBottomDescr", QStringLiteral("TOO RICH"));
    // Shown by the FRealTred binding below only while the application mode is active and settings
    // are not being read from a file.
    AdvSLblCollectingMapInfo =
        note("AdvSLblCollectingMapInfo", QStringLiteral("Reducer temperature too low (min. 40C.deg)"));
    AdvSLblCollectingMapInfo->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    AdvSLblCollectingMapInfo->move(200, 40);
    AdvSLblCollectingMapInfo->hide();
    AdvSLblClearInvalidGasMap =
        note("AdvSLblClearInvalidGasMap", QStringLiteral("Gas map is cleared after modifications"));
    AdvSLblClearInvalidGasMap->move(200, 62);
    AdvSLblClearInvalidGasMap->hide();

    // Its visibility follows FLocalMapPanelAutoVerifyVisible. While it is visible,
    // UpdateCyclicValues pins the live injection time to 0.
    AdvPanelAutoVerify = new QWidget(FChart);
    AdvPanelAutoVerify->setObjectName(QStringLiteral("AdvPanelAutoVerify"));
    AdvPanelAutoVerify->setGeometry(180, 120, 340, 120);
    AdvPanelAutoVerify->setAutoFillBackground(true);
    auto* verifyTitle = new QLabel(QStringLiteral("Auto-Setup verification in progress"), AdvPanelAutoVerify);
    verifyTitle->setGeometry(8, 4, 324, 20);
    AdvLblAutoVerify = new QLabel(AdvPanelAutoVerify);
    AdvLblAutoVerify->setObjectName(QStringLiteral("AdvLblAutoVerify"));
    AdvLblAutoVerify->setGeometry(8, 26, 324, 56);
    AdvLblAutoVerify->setWordWrap(true);
    auto* abort = new QPushButton(QStringLiteral("Abort Auto-Setup verification"), AdvPanelAutoVerify);
    abort->setObjectName(QStringLiteral("BtnAbortAutoVerify"));
    abort->setGeometry(8, 86, 324, 28);
    // Does nothing when no controller exists or it has no ActAbortAutoVerify action.
    connect(abort, &QPushButton::clicked, this, [] {
        if (OrvexControllerVcl) {
            if (QAction* action = OrvexControllerVcl->Action("ActAbortAutoVerify")) {
                action->trigger();
            }
        }
    });
    AdvPanelAutoVerify->hide();

    // The glyph shows the state: ">" while the controls panel is shown and "<" while it is hidden.
    // A mouse release here reaches PnlShowHideClick through eventFilter.
    PnlShowHide = new QLabel(QStringLiteral(">"), FPanel);
    PnlShowHide->setObjectName(QStringLiteral("PnlShowHide"));
    PnlShowHide->setToolTip(QStringLiteral("Show/hide map settings"));
    PnlShowHide->setAlignment(Qt::AlignCenter);
    PnlShowHide->setGeometry(688, 0, 12, 420);
    PnlShowHide->setCursor(Qt::PointingHandCursor);
    PnlShowHide->installEventFilter(this);

    // The legends: the compact one with the two percentages, the basic one with symbols, the full
    // one also with the pressure symbols of both maps.
    const auto legend = [this](const char* Name, const char* Suffix, bool Symbols, bool Params) {
        // Each legend is a chart child whose labels are laid out left to right by the add lambda.
        auto* panel = new QWidget(FChart);
        panel->setObjectName(QString::fromLatin1(Name));
        panel->setAutoFillBackground(true);
        panel->installEventFilter(this);
        // Running x position. Single-character labels are 12 px wide and longer ones 36 px, each
        // followed by a 2 px gap: Compact gives 4+38+38 = 80 and a width of 84, Basic
        // 4+14+38+14+38 = 108 and a width of 112.
        int x = 4;
        const auto add = [panel, &x](const QString& Text, TColor Color,
                                     const QString& ObjectName = QString()) {
            auto* label = new QLabel(Text, panel);
            label->setObjectName(ObjectName);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qc(Color));
            label->setPalette(palette);
            label->setGeometry(x, 2, Text.size() > 1 ? 36 : 12, 16);
            // Mouse tracking lets eventFilter receive MouseMove over a label without a button
            // pressed, which expands the legend on hover.
            label->setMouseTracking(true);
            x += label->width() + 2;
            return label;
        };
        if (Symbols) {
            add(QStringLiteral("P"), clRed);
        }
        // Every legend adds its percentage labels to LblPetrolPointsCount and LblGasPointsCount,
        // so UpdateCyclicValues updates all three; the suffix keeps the object names distinct.
        QLabel* petrol =
            add(QStringLiteral("0%"), clRed, QStringLiteral("LblPetrolPointsCount") + QLatin1String(Suffix));
        petrol->setToolTip(QStringLiteral("Number of petrol map points"));
        LblPetrolPointsCount.push_back(petrol);
        if (Symbols) {
            add(QStringLiteral("G"), clLime);
        }
        QLabel* gas =
            add(QStringLiteral("0%"), clGreen, QStringLiteral("LblGasPointsCount") + QLatin1String(Suffix));
        gas->setToolTip(QStringLiteral("Number of gas map points"));
        LblGasPointsCount.push_back(gas);
        // Petrol In1/Out1/In3 first, then gas, in the same colours as the parameter series.
        if (Params) {
            add(QStringLiteral("In1"), KPetrolInput1);
            add(QStringLiteral("Out1"), clOlive);
            add(QStringLiteral("In3"), clMaroon);
            add(QStringLiteral("In1"), KGasInput1);
            add(QStringLiteral("Out1"), clFuchsia);
            add(QStringLiteral("In3"), KGasInput3);
        }
        panel->resize(x + 4, 20);
        // The filter goes on every child, so hovering over a label counts as hovering over its
        // legend.
        for (QWidget* child : panel->findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
        return panel;
    };
    // Only the compact legend is visible at first; UpdateLegendVisibility later picks the one
    // named by the preference.
    PnlMapLegendCompact = legend("PnlMapLegendCompact", "Compact", false, false);
    PnlMapLegendBasic = legend("PnlMapLegendBasic", "Basic", true, false);
    PnlMapLegendFull = legend("PnlMapLegendFull", "Full", true, true);
    PnlMapLegendBasic->hide();
    PnlMapLegendFull->hide();

    PnlRpmMapsPoints = new QWidget(FChart);
    PnlRpmMapsPoints->setObjectName(QStringLiteral("PnlRpmMapsPoints"));
    PnlRpmMapsPoints->hide();

    // Each replot can change the pixel positions of the axis ends, so the overlays are
    // repositioned after every replot.
    connect(FChart, &QCustomPlot::afterReplot, this, &TCtlMapChart::PlaceLabels);

    // Bindings exist only if the Tarvo state and Binder were available at construction time;
    // otherwise these overlays keep their initial state.
    if (TUIStateTarvo* s = State(); s && Binder) {
        for (TVariable* v : {static_cast<TVariable*>(s->FLocalBaseMapVisible),
                             static_cast<TVariable*>(s->FLocalShowMapFuelPressure),
                             static_cast<TVariable*>(s->FLocalShowMapEmulPressure),
                             static_cast<TVariable*>(s->FLocalShowMapInput3)}) {
            // All four visibility flags share one handler, which reapplies the whole visibility
            // set each time.
            Binder->BindReadOnly(v, FChart, [this](const TVariableChange& C) { SeriesVisibilityChanged(C); });
        }
        Binder->BindReadOnly(s->FRealSystemState, Series_MAP_ACTUAL->parentPlot(),
                             [this](const TVariableChange& C) { SystemStateChanged(C); });
        Binder->BindReadOnly(s->FLocalMapPcolRange, FPanel, [this](const TVariableChange& C) {
            // A floor of 0.1 keeps the range positive, so a value of 0 or below gives 0..0.1. The
            // map is only flagged for redraw here, not redrawn.
            FChart->xAxis->setRange(0, std::max(0.1, C.Variable->DoubleValue()));
            FUpdateMapRequired = true;
        });
        Binder->BindReadOnly(s->FConfigCalcedPcolType, LblBottomAxis,
                             [this](const TVariableChange& C) { PcolTypeChanged(C); });
        for (TVariable* v : {static_cast<TVariable*>(s->FRealTred)}) {
            Binder->BindReadOnly(v, AdvSLblCollectingMapInfo, [this](const TVariableChange& C) {
                const bool connected = OrvexManager && OrvexManager->IsApplicationModeActive();
                const bool reading = OrvexLogic && OrvexLogic->ReadingSettingsFromFile();
                // For example a value of 35 while connected and not reading a file shows the
                // warning; 40 or more hides it.
                AdvSLblCollectingMapInfo->setVisible(connected && !reading && C.Variable->DoubleValue() < 40);
            });
        }
        // Any of these four changes recomputes FLocalMapPanelAutoVerifyVisible, which in turn
        // drives the panel through the next binding.
        for (TVariable* v :
             {static_cast<TVariable*>(s->FOptionAutoVerifyEnabled),
              static_cast<TVariable*>(s->FIdlePointIsReady), static_cast<TVariable*>(s->FRealSystemState),
              static_cast<TVariable*>(s->FRealPanelOutputs)}) {
            Binder->BindReadOnly(v, AdvLblAutoVerify,
                                 [this](const TVariableChange&) { UpdateOptionAutoVerify(); });
        }
        Binder->BindReadOnly(s->FLocalMapPanelAutoVerifyVisible, AdvPanelAutoVerify,
                             [this](const TVariableChange& C) {
                                 AdvPanelAutoVerify->setVisible(C.Variable->IntValue() != 0);
                             });
        Binder->BindReadOnly(s->FLocalOptionClearInvalidGasMap, AdvSLblClearInvalidGasMap,
                             [this](const TVariableChange& C) {
                                 AdvSLblClearInvalidGasMap->setVisible(C.Variable->IntValue() != 0);
                             });
        if (BindingUtils) {
            for (TAdvSmoothLabel* label : {LblLeftAxis, LblRightAxis}) {
                BindingUtils->BindSignalization(
                    label,
                    BindingUtils->Handler(&TBindingUtils::SignalizationFlagChanged_MapModelChartSmoothLabel),
                    false);
            }
        }
    }
    // Each subscription is removed in the destructor with an identical handler.
    if (MessageQueue) {
        MessageQueue->Subscribe(QStringLiteral("MAP_LEGEND_CHANGED"), false,
                                TMessageHandler(this, &TCtlMapChart::OnLegendChanged));
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                                TMessageHandler(this, &TCtlMapChart::AddMarking));
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_CLEAR"), false,
                                TMessageHandler(this, &TCtlMapChart::ClearMarkings));
    }
    // Applies the initial live colours; the handler ignores its argument, so an empty change is
    // enough, and without state it uses the petrol colours.
    SystemStateChanged({});
}

// Removes exactly what was subscribed: the legend and marking messages always, and the panel
// messages only if InitShowHideDependencies ran.
TCtlMapChart::~TCtlMapChart() {
    if (MessageQueue) {
        MessageQueue->UnSubscribe(QStringLiteral("MAP_LEGEND_CHANGED"),
                                  TMessageHandler(this, &TCtlMapChart::OnLegendChanged));
        MessageQueue->UnSubscribe(QStringLiteral("MARKINGS_ADD"),
                                  TMessageHandler(this, &TCtlMapChart::AddMarking));
        MessageQueue->UnSubscribe(QStringLiteral("MARKINGS_CLEAR"),
                                  TMessageHandler(this, &TCtlMapChart::ClearMarkings));
        if (FSubscribed) {
            for (const char* name : {"MAP_PANEL_SHOW", "MAP_PANEL_HIDE"}) {
                MessageQueue->UnSubscribe(QString::fromLatin1(name),
                                          TMessageHandler(this, &TCtlMapChart::OnPanelShowHide));
            }
        }
    }
    if (Binder && FPanel) {
        Binder->UnbindControls(FPanel);
    }
}

// Returns null when there is no manager or Tarvo module; the callers that check it return early.
TUIStateTarvo* TCtlMapChart::State() const {
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    return tarvo ? tarvo->UIState() : nullptr;
}

// Right-axis series plot parameter voltages; live series go onto the buffered layer so ReplotLive
// can repaint them alone.
QCPGraph* TCtlMapChart::AddSeries(const char* Name, bool RightAxis, bool Live) {
    QCPGraph* g = FChart->addGraph(FChart->xAxis, RightAxis ? FChart->yAxis2 : FChart->yAxis);
    g->setName(QString::fromLatin1(Name));
    if (Live) {
        g->setLayer(FLiveLayer);
    }
    return g;
}

// Linear search by graph name, returning the first match or nullptr.
QCPGraph* TCtlMapChart::Series(const QString& Name) const {
    for (int i = 0; i < FChart->graphCount(); ++i) {
        if (FChart->graph(i)->name() == Name) {
            return FChart->graph(i);
        }
    }
    return nullptr;
}

// Linear search of FLabels, adding an empty entry on first use. Adding an entry can reallocate the
// vector, so a returned pointer is only good until the next call that adds a series.
std::vector<QString>* TCtlMapChart::Labels(QCPGraph* Series) {
    for (auto& [graph, labels] : FLabels) {
        if (graph == Series) {
            return &labels;
        }
    }
    FLabels.emplace_back(Series, std::vector<QString>{});
    return &FLabels.back().second;
}

// --- drawing

QString TCtlMapChart::GetPointText(TMapPoint* Pt, const QString& AHeader, int Idx) {
    const QString br = QStringLiteral("\r\n");
    QString text =
        QString::number(Idx + 1) + QStringLiteral(" - ") + AHeader + QStringLiteral(":") + br +
        Format(QStringLiteral("%s: %s [%s] (%s)"), {Translate("MAP"), Pt->FLocalPcol->Formatted(),
                                                    Translate("bar"), Pt->FPcolClass->Formatted()}) +
        br +
        Format(QStringLiteral("%s: %s [%s]"), {Translate("Avg. P"), Pt->FTb->Formatted(), Translate("ms")});
    // Adds the three voltage lines only under direct injection and when the point reports
    // parameters.
    if (OrvexManager && OrvexManager->GetDirectInjection() && Pt->HasParams()) {
        const std::pair<const char*, TVariable*> params[] = {
            {"Input 1", Pt->FFuelPressure}, {"Output 1", Pt->FOutput1}, {"Input 3", Pt->FInput3}};
        for (const auto& [name, v] : params) {
            text +=
                br + Format(QStringLiteral("%s: %s [%s]"), {Translate(name), v->Formatted(), Translate("V")});
        }
    }
    return text;
}

// Hides the series when there is no state or the base-map flag is off. It then adds no data, and
// the data was already cleared by DrawMapChart.
void TCtlMapChart::DrawBaseMap(QCPGraph* Series, const std::vector<TMapPoint*>& Points, int Count,
                               const QString& Header) {
    TUIStateTarvo* s = State();
    const bool visible = s && s->FLocalBaseMapVisible->IntValue() != 0;
    Series->setVisible(visible);
    if (!visible) {
        return;
    }
    std::vector<QString>* labels = Labels(Series);
    QVector<double> x, y;
    // Count is capped by the point vector, so a Count of 100 with 80 points draws 80. Labels are
    // pushed in the same order as the data, so label i belongs to data point i.
    for (int i = 0; i < Count && i < int(Points.size()); ++i) {
        x << Points[std::size_t(i)]->FLocalPcol->DoubleValue();
        y << Points[std::size_t(i)]->FTb->DoubleValue();
        labels->push_back(GetPointText(Points[std::size_t(i)], Header, i));
    }
    Series->setData(x, y, true);
}

// Expects a non-null State(); it is only called from DrawMapChart after that check.
void TCtlMapChart::DrawMapParams(QCPGraph* Input1, QCPGraph* Output1, QCPGraph* Input3,
                                 const std::vector<TMapPoint*>& Points, int Count, const QString& Header) {
    TUIStateTarvo* s = State();
    const bool in1 = s->FLocalShowMapFuelPressure->IntValue() != 0;
    const bool out1 = s->FLocalShowMapEmulPressure->IntValue() != 0;
    const bool in3 = s->FLocalShowMapInput3->IntValue() != 0;
    for (int i = 0; i < Count && i < int(Points.size()); ++i) {
        TMapPoint* p = Points[std::size_t(i)];
        const double x = p->FLocalPcol->DoubleValue();
        const QString label = GetPointText(p, Header, i);
        const std::tuple<bool, QCPGraph*, TVariable*> params[] = {
            {in1, Input1, p->FFuelPressure}, {out1, Output1, p->FOutput1}, {in3, Input3, p->FInput3}};
        for (const auto& [shown, series, v] : params) {
            // A parameter is added only when its switch is on and the variable exists. A skipped
            // point also gets no label in that series, which keeps the label count equal to the
            // data count.
            if (shown && v) {
                series->addData(x, v->DoubleValue());
                Labels(series)->push_back(label);
            }
        }
    }
}

// Empties one side's four series and their hint texts, then counts a full replot so ReplotLive may
// afterwards repaint just the live layer.
void TCtlMapChart::ClearMapSeries(bool Petrol) {
    for (QCPGraph* g : Petrol ? std::vector<QCPGraph*>{Series_MAP_PETROL, Series_MAP_PETROL_FUELPRESS,
                                                       Series_MAP_PETROL_OUTPUT_1, Series_MAP_PETROL_INPUT_3}
                              : std::vector<QCPGraph*>{Series_MAP_GAS, Series_MAP_GAS_FUELPRESS,
                                                       Series_MAP_GAS_OUTPUT_1, Series_MAP_GAS_INPUT_3}) {
        g->data()->clear();
        Labels(g)->clear();
    }
    ++FFullReplots;
    QueueReplot(FChart);
}

// Clears FUpdateMapRequired even when there is no state, so a missing module does not leave the
// redraw request pending.
void TCtlMapChart::DrawMapChart() {
    TUIStateTarvo* s = State();
    FUpdateMapRequired = false;
    if (!s) {
        return;
    }
    ++FDrawCount;
    for (QCPGraph* g : {Series_MAP_PETROL, Series_MAP_GAS, Series_MAP_PETROL_FUELPRESS,
                        Series_MAP_GAS_FUELPRESS, Series_MAP_PETROL_OUTPUT_1, Series_MAP_GAS_OUTPUT_1,
                        Series_MAP_PETROL_INPUT_3, Series_MAP_GAS_INPUT_3}) {
        g->data()->clear();
        Labels(g)->clear();
    }
    for (QCPGraph* g : FRpmSeries) {
        g->data()->clear();
    }
    const QString petrol = Translate("PETROL");
    const QString gas = Translate("GAS");
    // These indices serve as point counts: each draws points 0 to count-1.
    const int petrolCount = s->FLocalLastPetrolMapPointIdx->IntValue();
    const int gasCount = s->FLocalLastGasMapPointIdx->IntValue();
    DrawBaseMap(Series_MAP_PETROL, Points(s->FLocalMapPetrol), petrolCount, petrol);
    DrawMapParams(Series_MAP_PETROL_FUELPRESS, Series_MAP_PETROL_OUTPUT_1, Series_MAP_PETROL_INPUT_3,
                  Points(s->FLocalMapPetrol), petrolCount, petrol);
    DrawBaseMap(Series_MAP_GAS, Points(s->FLocalMapGas), gasCount, gas);
    DrawMapParams(Series_MAP_GAS_FUELPRESS, Series_MAP_GAS_OUTPUT_1, Series_MAP_GAS_INPUT_3,
                  Points(s->FLocalMapGas), gasCount, gas);
    // The petrol-time axis grows to the largest point.
    double top = 1;
    for (QCPGraph* g : {Series_MAP_PETROL, Series_MAP_GAS}) {
        bool found = false;
        const QCPRange r = g->data()->valueRange(found);
        if (found) {
            top = std::max(top, r.upper);
        }
    }
    // 10% headroom rounded up, e.g. a top of 7.3 gives 8.03 and a range of 0..9. With no points
    // the top stays 1, giving 0..2.
    FChart->yAxis->setRange(0, std::ceil(top * 1.1));
    // A nonzero FFullReplots tells ReplotLive the main layer has been rendered.
    ++FFullReplots;
    QueueReplot(FChart);
}

// Runs only through bindings made when State() was non-null, and assumes it still is. The vertical
// line, the emul/Input 3 lines and their live points are not touched here; UpdateCyclicValues sets
// their visibility each cycle.
void TCtlMapChart::SeriesVisibilityChanged(const TVariableChange&) {
    TUIStateTarvo* s = State();
    const bool base = s->FLocalBaseMapVisible->IntValue() != 0;
    const bool in1 = s->FLocalShowMapFuelPressure->IntValue() != 0;
    const bool out1 = s->FLocalShowMapEmulPressure->IntValue() != 0;
    const bool in3 = s->FLocalShowMapInput3->IntValue() != 0;
    LblRightAxis->setVisible(in1 || out1 || in3);
    FChart->yAxis2->setVisible(in1 || out1 || in3);
    for (QCPGraph* g : {Series_MAP_PETROL, Series_MAP_GAS, Series_MAP_HLINE, Series_MAP_ACTUAL}) {
        g->setVisible(base);
    }
    for (QCPGraph* g : {Series_MAP_PETROL_FUELPRESS, Series_MAP_GAS_FUELPRESS, Series_MAP_HLINE_PRESS,
                        Series_MAP_ACTUAL_PRESS, Series_MAP_MARKINGS_PRESS}) {
        g->setVisible(in1);
    }
    for (QCPGraph* g : {Series_MAP_PETROL_OUTPUT_1, Series_MAP_GAS_OUTPUT_1}) {
        g->setVisible(out1);
    }
    for (QCPGraph* g : {Series_MAP_PETROL_INPUT_3, Series_MAP_GAS_INPUT_3}) {
        g->setVisible(in3);
    }
    // Only flags the map for redraw; no replot is queued here.
    FUpdateMapRequired = true;
}

// Uses the gas colours only in SS_RUN_GAS; any other state, or no state, gives the petrol colours.
void TCtlMapChart::SystemStateChanged(const TVariableChange&) {
    TUIStateTarvo* s = State();
    const bool gas = s && s->FRealSystemState->IntValue() == SS_RUN_GAS;
    // Edits a copy of the current pen so the dash and dot styles set in the constructor are kept.
    const auto pen = [](QCPGraph* g, TColor Color) {
        QPen p = g->pen();
        p.setColor(Qc(Color));
        p.setWidth(2);
        g->setPen(p);
    };
    const auto point = [](QCPGraph* g, TColor Color, double Size) {
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDiamond, Qc(Color), Qc(Color), Size));
    };
    pen(Series_MAP_HLINE, gas ? clGreen : clRed);
    pen(Series_MAP_VLINE, gas ? clGreen : clRed);
    point(Series_MAP_ACTUAL, gas ? clLime : clRed, 7);
    pen(Series_MAP_HLINE_PRESS, gas ? KGasInput1 : TColor(32896));
    point(Series_MAP_ACTUAL_PRESS, gas ? KGasInput1 : KPetrolInput1, 6);
    pen(Series_MAP_HLINE_EMUL, gas ? clFuchsia : clOlive);
    point(Series_MAP_ACTUAL_EMUL, gas ? clFuchsia : clOlive, 6);
    pen(Series_MAP_HLINE_INPUT_3, gas ? KGasInput3 : clMaroon);
    point(Series_MAP_ACTUAL_INPUT_3, gas ? KGasInput3 : clMaroon, 6);
    ReplotLive();
}

void TCtlMapChart::PcolTypeChanged(const TVariableChange& Change) {
    static const char* const KNames[] = {"Unknown", "MAP", ".MAP * Load OBD"};
    const int type = Change.Variable->IntValue();
    // Types 0 to 2 index KNames; any other value gives the translated "Unknown" with the number,
    // e.g. 7 gives "Unknown [7]".
    QString caption = type >= 0 && type <= 2
                          ? Translate(KNames[type])
                          : Format(QStringLiteral("%s [%d]"), {Translate("Unknown"), type});
    // Only the MAP type gets the unit suffix and the 1 px border; every other type gets a 2 px
    // border in another colour.
    if (type == CALCED_PCOL_MAP) {
        caption += QStringLiteral(" ") + QStringLiteral("[bar]");
        LblBottomAxis->setStyleSheet(QStringLiteral("border: 1px solid ") + Qc(12632256).name());
    } else {
        LblBottomAxis->setStyleSheet(QStringLiteral("border: 2px solid ") + Qc(33023).name());
    }
    LblBottomAxis->setText(caption);
}

// Converts the x-axis ends to pixels and anchors the overlays to them: the top row at the left
// edge, and the bottom caption 6 px inside the right edge and 35 px above the chart bottom.
void TCtlMapChart::PlaceLabels() {
    const int left = int(FChart->xAxis->coordToPixel(FChart->xAxis->range().lower));
    const int right = int(FChart->xAxis->coordToPixel(FChart->xAxis->range().upper));
    LblLeftAxis->move(left, LblLeftAxis->y());
    const int legendTop = LblLeftAxis->y() + LblLeftAxis->height() + 4;
    for (QWidget* legend : {PnlMapLegendCompact, PnlMapLegendBasic, PnlMapLegendFull, PnlRpmMapsPoints}) {
        legend->move(left, legendTop);
    }
    // Below the legend, so that neither covers the other.
    if (QWidget* lean = FChart->findChild<QWidget*>(QStringLiteral("PnlLeftDescr"))) {
        // Every legend panel is 20 px tall, so the compact legend's height is valid whichever
        // legend is visible.
        lean->move(left + 6, legendTop + PnlMapLegendCompact->height() + 4);
    }
    LblBottomAxis->move(right - 6 - LblBottomAxis->width(), FChart->height() - 35 - LblBottomAxis->height());
    if (QWidget* rich = FChart->findChild<QWidget*>(QStringLiteral("PnlBottomDescr"))) {
        rich->move(right - 6 - rich->width(), LblBottomAxis->y() - 6 - rich->height());
    }
    LblRightAxis->move(right - 6 - LblRightAxis->width(), LblLeftAxis->y());
}

// Uses the calculated load when the controller reports one, else the raw pcol. Assumes a non-null
// State(). The live point and AddMarking share it, so a marking lands exactly where the live point
// was.
double TCtlMapChart::LiveX() const {
    TUIStateTarvo* s = State();
    return s->FHasCalcedLoadForMaps->IntValue() != 0 ? s->FRealCaledPcolForMaps->DoubleValue()
                                                     : s->FRealPcol->DoubleValue();
}

// Returns early without state. Without an emul module the three parameter lines and points sit at
// 0.
void TCtlMapChart::UpdateCyclicValues() {
    TUIStateTarvo* s = State();
    if (!s) {
        return;
    }
    auto* emulModule = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    TUIStateEmul* emul = emulModule ? emulModule->UIState() : nullptr;
    const double x = LiveX();
    const double y = AdvPanelAutoVerify->isVisible() ? 0 : s->FRealAvgTb->DoubleValue();
    const double in1 = emul ? emul->FRealAnalogInput[1]->DoubleValue() : 0;
    const double out1 = emul ? emul->FRealAnalogOutput[eot1]->DoubleValue() : 0;
    const double in3 = emul ? emul->FRealAnalogInput[3]->DoubleValue() : 0;
    double top = y;
    // The vertical line spans the highest collected injection time, capped at KMapPoints per map,
    // plus 1, rounded: a top of 6.4 gives 7.4 and a line to 7.
    for (int i = 0; i < s->FRealLastPetrolMapPointIdx->IntValue() && i < KMapPoints; ++i) {
        top = std::max(top, s->FLocalMapPetrol[std::size_t(i)]->FTb->DoubleValue());
    }
    for (int i = 0; i < s->FRealLastGasMapPointIdx->IntValue() && i < KMapPoints; ++i) {
        top = std::max(top, s->FLocalMapGas[std::size_t(i)]->FTb->DoubleValue());
    }
    const double xMax = FChart->xAxis->range().upper;
    SetLine(Series_MAP_VLINE, x + 0.00001, 0, x + 0.00001, double(Round(top + 1)));
    // Horizontal lines run to the current x-axis upper bound, so after a range change they reach
    // the new edge on the next call.
    SetLine(Series_MAP_HLINE, 0, y, xMax, y);
    SetPoint(Series_MAP_ACTUAL, x, y);
    SetLine(Series_MAP_HLINE_PRESS, 0, in1, xMax, in1);
    SetLine(Series_MAP_HLINE_EMUL, 0, out1, xMax, out1);
    SetLine(Series_MAP_HLINE_INPUT_3, 0, in3, xMax, in3);
    // Visibility of the Output 1 and Input 3 lines and points is applied here on every call rather
    // than in SeriesVisibilityChanged.
    const bool showOut1 = s->FLocalShowMapEmulPressure->IntValue() != 0;
    const bool showIn3 = s->FLocalShowMapInput3->IntValue() != 0;
    Series_MAP_HLINE_EMUL->setVisible(showOut1);
    Series_MAP_HLINE_INPUT_3->setVisible(showIn3);
    SetPoint(Series_MAP_ACTUAL_PRESS, x, in1);
    SetPoint(Series_MAP_ACTUAL_EMUL, x, out1);
    SetPoint(Series_MAP_ACTUAL_INPUT_3, x, in3);
    Series_MAP_ACTUAL_EMUL->setVisible(showOut1);
    Series_MAP_ACTUAL_INPUT_3->setVisible(showIn3);
    // Copies the preference into FLocalOptionClearInvalidGasMap under a section lock; the binding
    // on that variable shows or hides the gas-map note.
    if (Config) {
        TVariable::TSectionLock lock("TCtlMapChart.UpdateCyclicValues");
        s->FLocalOptionClearInvalidGasMap->SetIntValue(Config->Preferences()->ClearInvalidGasMap() ? 1 : 0);
    }
    // The legends show the collection progress of the controller.
    for (QLabel* label : LblPetrolPointsCount) {
        label->setText(Percent(s->FRealLastPetrolMapPointIdx->IntValue(), KMapPoints));
    }
    for (QLabel* label : LblGasPointsCount) {
        label->setText(Percent(s->FRealLastGasMapPointIdx->IntValue(), KMapPoints));
    }
    ReplotLive();
}

// Until a full replot has been queued, the first call queues one and counts it. After that only
// the buffered live layer is repainted, leaving the map points untouched.
void TCtlMapChart::ReplotLive() {
    if (FFullReplots == 0) {
        ++FFullReplots;
        QueueReplot(FChart);
        return;
    }
    ReplotLayer(FLiveLayer);
}

// Writes the panel flag under a section lock; the binding on FLocalMapPanelAutoVerifyVisible then
// shows or hides the panel.
void TCtlMapChart::UpdateOptionAutoVerify() {
    auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
    if (!tarvo) {
        return;
    }
    TVariable::TSectionLock lock("TCtlMapChart.UpdateOptionAutoVerify");
    tarvo->UIState()->FLocalMapPanelAutoVerifyVisible->SetIntValue(
        tarvo->UIState()->IsAutoVerifyActiveForMap() ? 1 : 0);
}

// Refreshes the message only while the panel is visible.
void TCtlMapChart::UpdateAutoVerifyControls() {
    if (!AdvPanelAutoVerify->isVisible()) {
        return;
    }
    if (auto* tarvo = OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr) {
        AdvLblAutoVerify->setText(tarvo->PrepareAutoVerifyMessage());
    }
}

// Falls back to the compact legend without Config, and resets FFullLegendShown so the hover state
// starts collapsed.
void TCtlMapChart::UpdateLegendVisibility() {
    const TMapLegend legend = Config ? Config->Preferences()->MapLegend() : mlCompact;
    FFullLegendShown = false;
    PnlMapLegendCompact->setVisible(legend == mlCompact);
    PnlMapLegendBasic->setVisible(legend == mlBasic);
    PnlMapLegendFull->setVisible(legend == mlFull);
}

// Hover expansion applies only to the compact and basic preferences; with the full preference the
// full legend stays as UpdateLegendVisibility set it.
void TCtlMapChart::ShowFullLegend(bool Full) {
    const TMapLegend legend = Config ? Config->Preferences()->MapLegend() : mlCompact;
    if (legend != mlCompact && legend != mlBasic) {
        return;
    }
    FFullLegendShown = Full;
    PnlMapLegendFull->setVisible(Full);
    (legend == mlCompact ? PnlMapLegendCompact : PnlMapLegendBasic)->setVisible(!Full);
}

void TCtlMapChart::OnLegendChanged(const TMessageParams&) {
    UpdateLegendVisibility();
}

// --- hints

QString TCtlMapChart::HintAt(const QPoint& Pos) const {
    QStringList labels;
    for (const auto& [graph, texts] : FLabels) {
        if (!graph->visible() || texts.empty()) {
            continue;
        }
        QVariant details;
        const double distance = graph->selectTest(Pos, false, &details);
        // selectTest returns a negative value when the series cannot be hit at this position.
        if (distance < 0 || distance > FChart->selectionTolerance()) {
            continue;
        }
        const QCPDataSelection selection = details.value<QCPDataSelection>();
        if (selection.isEmpty()) {
            continue;
        }
        const int index = selection.dataRange().begin();
        if (index < 0 || index >= int(texts.size())) {
            continue;
        }
        const QString& label = texts[std::size_t(index)];
        // Identical texts appear once, so coincident points from two series of the same map point
        // give one entry.
        if (labels.contains(label)) {
            continue;
        }
        labels << label;
        // At the fifth distinct text the list is cut off with "...".
        if (labels.size() == 5) {
            return labels.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n...");
        }
    }
    return labels.join(QStringLiteral("\r\n\r\n"));
}

// Hovering over a small legend expands it. A mouse move over the chart outside the full legend
// collapses it and updates the tooltip. A release on the strip toggles the panel, and a resize of
// FPanel relays out the chart and the strip.
bool TCtlMapChart::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseMove || Event->type() == QEvent::Enter) {
        auto* widget = qobject_cast<QWidget*>(Watched);
        const bool onSmallLegend = widget && (widget == PnlMapLegendCompact || widget == PnlMapLegendBasic ||
                                              widget->parentWidget() == PnlMapLegendCompact ||
                                              widget->parentWidget() == PnlMapLegendBasic);
        if (onSmallLegend) {
            ShowFullLegend(true);
            // Passes to the base filter, so the hover event is not consumed.
            return QWidget::eventFilter(Watched, Event);
        }
        if (Watched == FChart && Event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(Event)->position().toPoint();
            // The full legend is a chart child, so its geometry and the mouse position share chart
            // coordinates.
            if (FFullLegendShown && !PnlMapLegendFull->geometry().contains(pos)) {
                ShowFullLegend(false);
            }
            const QString hint = HintAt(pos);
            if (hint.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(FChart->mapToGlobal(pos), hint, FChart);
            }
        }
    } else if (Watched == PnlShowHide && Event->type() == QEvent::MouseButtonRelease) {
        PnlShowHideClick();
        // Consumes the release so it goes no further.
        return true;
    } else if (Watched == FPanel && Event->type() == QEvent::Resize && PnlShowHide) {
        // The strip keeps its designed width, scaled as its glyph.
        const TResizeHelper* helper = TResizeHelper::RecordingHelper(PnlShowHide);
        // Scales the 12 px strip by the recorded width scale, e.g. a scale of 1.5 gives 18 px;
        // without a helper it stays 12.
        const int strip = int(std::lround(12 * (helper ? helper->FWidthScale : 1.0)));
        FChart->setGeometry(0, 0, FPanel->width() - strip, FPanel->height());
        PnlShowHide->setGeometry(FPanel->width() - strip, 0, strip, FPanel->height());
    }
    return QWidget::eventFilter(Watched, Event);
}

// --- markings

void TCtlMapChart::AddMarking(const TMessageParams&) {
    TUIStateTarvo* s = State();
    if (!s) {
        return;
    }
    auto* emulModule = OrvexManager ? OrvexManager->FindModule<TModuleEmul>() : nullptr;
    const double x = LiveX();
    Series_MAP_MARKINGS->addData(x, s->FRealAvgTb->DoubleValue());
    if (emulModule) {
        Series_MAP_MARKINGS_PRESS->addData(x, emulModule->UIState()->FRealAnalogInput[1]->DoubleValue());
    }
    ReplotLive();
}

// Removes every marking from both series; they are on the live layer, so a layer repaint suffices.
void TCtlMapChart::ClearMarkings(const TMessageParams&) {
    Series_MAP_MARKINGS->data()->clear();
    Series_MAP_MARKINGS_PRESS->data()->clear();
    ReplotLive();
}

// --- the show/hide strip

void TCtlMapChart::PrepareShowHideConfigSetting() {
    if (FShowHideRegistered || !Config || !Config->ShowHide()) {
        return;
    }
    Config->ShowHide()->AddSetting(objectName(), [this](QObject* Sender) { PnlShowHideConfigLoad(Sender); });
    FShowHideRegistered = true;
}

// Subscribes once. FSubscribed tells the destructor to remove these subscriptions.
void TCtlMapChart::InitShowHideDependencies() {
    if (!MessageQueue || FSubscribed) {
        return;
    }
    for (const char* name : {"MAP_PANEL_SHOW", "MAP_PANEL_HIDE"}) {
        MessageQueue->Subscribe(QString::fromLatin1(name), false,
                                TMessageHandler(this, &TCtlMapChart::OnPanelShowHide));
    }
    FSubscribed = true;
}

// Applies the state to the controls panel if one is set, updates the glyph, stores the setting if
// registered, and broadcasts it only when bNotify is set.
void TCtlMapChart::PnlShowHideUpdate(bool Value, bool bNotify) {
    if (FMapControlsPanel) {
        FMapControlsPanel->setVisible(Value);
    }
    PnlShowHide->setText(Value ? QStringLiteral(">") : QStringLiteral("<"));
    if (FShowHideRegistered && Config && Config->ShowHide()) {
        Config->ShowHide()->SetShowHideSetting(objectName(), Value);
    }
    if (bNotify && MessageQueue) {
        MessageQueue->Publish(this,
                              Value ? QStringLiteral("MAP_PANEL_SHOW") : QStringLiteral("MAP_PANEL_HIDE"));
    }
}

// isVisibleTo checks the panel's own state rather than whether the window is on screen. With no
// panel set, the click always shows.
void TCtlMapChart::PnlShowHideClick() {
    PnlShowHideUpdate(
        !(FMapControlsPanel && FMapControlsPanel->isVisibleTo(FMapControlsPanel->parentWidget())), true);
}

// Restores the stored state without notifying, so loading settings does not broadcast to other
// instances.
void TCtlMapChart::PnlShowHideConfigLoad(QObject*) {
    if (Config && Config->ShowHide()) {
        PnlShowHideUpdate(Config->ShowHide()->GetShowHideSetting(objectName()), false);
    }
}

// Skips its own messages and applies others without notifying, so two instances do not echo each
// other endlessly.
void TCtlMapChart::OnPanelShowHide(const TMessageParams& Params) {
    if (Params.Sender() == this) {
        return;
    }
    PnlShowHideUpdate(Params.MessageName() == QLatin1String("MAP_PANEL_SHOW"), false);
}
