/*
 * Builds and runs the "Recorder map" dialog: the user picks a value variable, an X variable and an
 * optional depth variable, adds condition rows, and the generate button searches the recorder and
 * turns the matching runs into averaged points. Choosing a variable stores both its index in the
 * current list and its name, and RecorderMapPoints reads each recorded set by those names.
 * Condition rows are widgets over FConditionPanels, and each row finds its element through its
 * "Tag" property, which LayoutConditionPanels renumbers after every change. ShowChart draws the
 * points on the QCustomPlot graph, or on a 3D scatter made once from the plugin when OpenGL works.
 * Clicking a point shows a hint, and leaving a chart takes the hint away.
 */
#include "Win.DlgRecorderMap.h"

#include "AdvGlowButton.h"
#include "Lib.Common.h"
#include "Lib.DataRecorderMenu.h"
#include "Lib.Plugins.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.Variables.h"
#include "Modules.Common.h"
#include "Win.ScatterChart3D.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <unordered_map>

namespace {

// The fixed height of one condition row; rows are stacked at (i - 1) * KRowHeight, so three rows
// take 75 pixels of the host.
constexpr int KRowHeight = 25;
constexpr int KRowWidth = 370;
// The relation combo box lists these in this order, and SetRelation takes the combo position as
// the TRelationType value.
const char* const KRelationCaptions[] = {"Mniejsze", "Rowne",    "Wieksze",  "Rozne",       "Stale",
                                         "Rosnace",  "Malejace", "Niestale", "Niemalejace", "Nierosnace"};
// Indexed by Which (0 value, 1 X, 2 depth), like KMenuNames, FIdx, FNames and FVariableMenus.
const char* const KButtonNames[] = {"AdvGwBValue", "AdvGwBRange1", "AdvGwBRange2"};
const char* const KMenuNames[] = {"PopMnValue", "PopMnRange1", "PopMnRange2"};

// Whether OpenGL contexts can be made and used here: the 3D chart needs one.
bool OpenGLAvailable() {
    // The context and surface are local, so both are destroyed on return; the test only checks
    // that a context can be made current once.
    QOpenGLContext context;
    if (!context.create()) {
        return false;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        return false;
    }
    context.doneCurrent();
    return true;
}

}  // namespace

std::vector<TRecorderMapPoint> RecorderMapPoints(const TDataRecorder& Recorder,
                                                 const TRecSearchArray& Results, const QString& ValueName,
                                                 const QString& XName, const QString& DepthName,
                                                 int Averaging) {
    std::vector<TRecorderMapPoint> points;
    // An Averaging of 0 or less is treated as 1, so each sample then makes its own point.
    const int n = std::max(1, Averaging);
    const bool depth = !DepthName.isEmpty();
    // The three indexes in each set's variable list (-1: the set lacks the variable).
    struct TIndexes {
        int Value, X, Depth;
    };
    // Caches the variable indexes per set, so each set's list is searched by name only once,
    // however many samples it gives.
    std::unordered_map<const TRecorderSet*, TIndexes> indexes;
    // Scratch buffers of n slots for one averaging window, overwritten in place and never cleared
    // between windows.
    std::vector<double> values(static_cast<std::size_t>(n)), xs(values), zs(values);
    for (const TRecSearch& result : Results) {
        if (result.Last < result.First) {
            continue;
        }
        // k counts the samples in the current window and restarts for every run, so a window never
        // spans two runs and the leftovers of a run are dropped. Example: Averaging 3 and a run
        // from 10 to 17 give points from samples 10-12 and 13-15, while 16 and 17 are dropped.
        int k = 0;
        for (int p = result.First; p <= result.Last; ++p) {
            const TRecorderBlock* block = Recorder.FindBlock(p);
            if (!block) {
                // A position with no block ends this run; the samples gathered so far in the
                // window are dropped with it.
                break;
            }
            const TRecDataArray sample = block->Sample(p - block->StartIndex());
            const TRecorderSet* set = block->Owner();
            auto found = indexes.find(set);
            if (found == indexes.end()) {
                const TVariableRecList* list = set ? set->RecList() : nullptr;
                const auto index = [list](const QString& Name) { return list ? list->IndexOf(Name) : -1; };
                found =
                    indexes
                        .emplace(set, TIndexes{index(ValueName), index(XName), depth ? index(DepthName) : 0})
                        .first;
            }
            const TIndexes& i = found->second;
            const int count = sample.Count();
            if (!sample || i.Value < 0 || i.X < 0 || i.Depth < 0 || i.Value >= count || i.X >= count ||
                i.Depth >= count) {
                // A skipped sample does not advance k, so the window is filled from the next
                // usable samples of the same run.
                continue;
            }
            const auto at = static_cast<std::size_t>(k);
            values[at] = sample.Value(i.Value);
            xs[at] = sample.Value(i.X);
            zs[at] = depth ? sample.Value(i.Depth) : 0;
            if (++k == n) {
                const auto mean = [n](const std::vector<double>& V) {
                    double sum = 0;
                    for (double v : V) {
                        sum += v;
                    }
                    return sum / n;
                };
                points.push_back({mean(xs), mean(values), depth ? mean(zs) : 0});
                k = 0;
            }
        }
    }
    // The stable sort keeps points with equal X and Z in search order; ShowChart relies on the X
    // order when it hands the data to the graph as already sorted.
    std::stable_sort(points.begin(), points.end(),
                     [](const TRecorderMapPoint& A, const TRecorderMapPoint& B) {
                         return A.X < B.X || (A.X == B.X && A.Z < B.Z);
                     });
    return points;
}

// ------------------------------------------------------------------------------------------------
// TDlgRecorderMap

TDlgRecorderMap::TDlgRecorderMap(QWidget* AParent, TDataRecorder* ARecorder)
    : QDialog(AParent), FRecorder(ARecorder ? ARecorder : ::DataRecorder) {
    setObjectName(QStringLiteral("DlgRecorderMap"));
    setWindowTitle(QStringLiteral("Recorder map"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The form's own texts stand as they are.
    if (Common) {
        Common->GnuGetText().IgnoreClass(QStringLiteral("TDlgRecorderMap"));
    }
    // The designed size; LayOutPage reads its right and bottom offsets from this 997 x 532 window
    // with a 506 high page.
    resize(997, 532);
    BuildForm();
    // Element 0 stands for the hidden template row.
    FConditionPanels.push_back(TConditionPanel{});
}

// The 3D graph window belongs to its container, a child of the dialog.
TDlgRecorderMap::~TDlgRecorderMap() {
    // The chart goes with the widgets, after this object's own members.
    if (FScatter) {
        // Dropping the callback keeps a point selection made during teardown from reaching
        // ClickPoint after this dialog's members are gone.
        FScatter->OnPointSelected = nullptr;
    }
}

void TDlgRecorderMap::BuildForm() {
    // Every geometry set here is the designed one; LayOutPage later moves the right and bottom
    // parts when the window size changes.
    auto* note = new QLabel(QStringLiteral("MOCNO TESTOWY MECHANIZM..."), this);
    note->setObjectName(QStringLiteral("Panel1"));
    note->setGeometry(700, 4, 290, 20);
    note->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    FNote = note;
    auto* tab = new QLabel(QStringLiteral("Parametry"), this);
    tab->setObjectName(QStringLiteral("AdvPage1Params1"));
    tab->setGeometry(8, 4, 200, 20);
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PnlParamrBack"));
    page->setGeometry(0, 26, 997, 506);
    FPage = page;

    const auto label = [page](const char* Name, const char* Caption, int Left, int Top, int Width) {
        auto* l = new QLabel(QLatin1String(Caption), page);
        l->setObjectName(QLatin1String(Name));
        l->setGeometry(Left, Top, Width, 20);
        return l;
    };
    const auto select = [this, page](int Which, int Left, int Top) {
        auto* button = new TAdvGlowButton(page);
        button->setObjectName(QLatin1String(KButtonNames[Which]));
        button->SetCaption(QStringLiteral("Select"));
        button->setGeometry(Left, Top, 300, 24);
        auto* menu = new QMenu(button);
        menu->setObjectName(QLatin1String(KMenuNames[Which]));
        // The menu is a child of its button, and PopupVariableMenu fills it anew before each
        // popup.
        FVariableMenus[static_cast<std::size_t>(Which)] = menu;
        connect(button, &QAbstractButton::clicked, this, [this, Which] { PopupVariableMenu(Which); });
        return button;
    };
    label("LblValueCaption", "Values", 8, 8, 90);
    AdvGwBValue = select(0, 100, 6);
    label("LblRange1", "Os X", 8, 36, 90);
    AdvGwBRange1 = select(1, 100, 34);
    label("LblRange2", "Os Y", 8, 64, 90);
    AdvGwBRange2 = select(2, 100, 62);
    BtBDeleteRange2 = new QPushButton(QStringLiteral("X"), page);
    BtBDeleteRange2->setObjectName(QStringLiteral("BtBDeleteRange2"));
    BtBDeleteRange2->setGeometry(404, 62, 24, 24);
    connect(BtBDeleteRange2, &QPushButton::clicked, this, [this] { BtBDeleteRange2Click(); });

    label("Label4", "Dodatkowe warunki:", 8, 96, 150);
    BtnConditionAdd = new QPushButton(QStringLiteral("Add"), page);
    BtnConditionAdd->setObjectName(QStringLiteral("BtnConditionAdd"));
    BtnConditionAdd->setGeometry(160, 94, 60, 24);
    connect(BtnConditionAdd, &QPushButton::clicked, this, [this] { BtnConditionAddClick(); });
    ScrBConditions = new QScrollArea(page);
    ScrBConditions->setObjectName(QStringLiteral("ScrBConditions"));
    ScrBConditions->setGeometry(8, 122, 410, 250);
    // With widgetResizable off, the host keeps the height LayoutConditionPanels gives it, so the
    // scroll bar appears once the rows outgrow the 250 pixel view.
    ScrBConditions->setWidgetResizable(false);
    // Made without a parent; setWidget below hands it to the scroll area.
    FRowsHost = new QWidget;
    FRowsHost->setObjectName(QStringLiteral("PnlConditions"));
    FRowsHost->resize(KRowWidth, 0);
    ScrBConditions->setWidget(FRowsHost);
    FPopMnVars = new QMenu(this);
    FPopMnVars->setObjectName(QStringLiteral("PopMnVars"));

    FBottomLabels[0] = label("Label3", "Usrednianie", 8, 382, 100);
    TrBAveragging = new QSlider(Qt::Horizontal, page);
    TrBAveragging->setObjectName(QStringLiteral("TrBAveragging"));
    TrBAveragging->setGeometry(110, 380, 300, 24);
    // The number of consecutive samples averaged into one point, passed as Averaging to
    // RecorderMapPoints.
    TrBAveragging->setRange(1, 50);
    TrBAveragging->setValue(1);
    AdvGwBGenerateChart = new TAdvGlowButton(page);
    AdvGwBGenerateChart->setObjectName(QStringLiteral("AdvGwBGenerateChart"));
    AdvGwBGenerateChart->SetCaption(QStringLiteral("Generuj wykres"));
    AdvGwBGenerateChart->setGeometry(8, 414, 410, 32);
    connect(AdvGwBGenerateChart, &QAbstractButton::clicked, this, [this] { AdvGwBGenerateChartClick(); });

    PnlCharts = new QStackedWidget(page);
    PnlCharts->setObjectName(QStringLiteral("PnlCharts"));
    PnlCharts->setGeometry(430, 6, 551, 355);
    ChtRecorderMap = new QCustomPlot(PnlCharts);
    ChtRecorderMap->setObjectName(QStringLiteral("ChtRecorderMap"));
    QCPGraph* series = ChtRecorderMap->addGraph();
    series->setName(QStringLiteral("SeriesChart2D"));
    series->setLineStyle(QCPGraph::lsNone);
    series->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 6));
    // Single-point selection makes plottableClick report a data index; because the graph keeps the
    // order of FPoints, that index is passed straight to ClickPoint.
    series->setSelectable(QCP::stSingleData);
    ChtRecorderMap->setInteractions(QCP::iSelectPlottables | QCP::iRangeZoom | QCP::iRangeDrag);
    connect(ChtRecorderMap, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable*, int DataIndex, QMouseEvent*) { ClickPoint(DataIndex); });
    // The filter catches Leave so eventFilter can clear the point hint.
    ChtRecorderMap->installEventFilter(this);
    PnlCharts->addWidget(ChtRecorderMap);
    LblNo3D = new QLabel(QStringLiteral("3D chart needs OpenGL, which is not available here."), PnlCharts);
    LblNo3D->setObjectName(QStringLiteral("LblNo3D"));
    LblNo3D->setAlignment(Qt::AlignCenter);
    LblNo3D->setWordWrap(true);
    PnlCharts->addWidget(LblNo3D);

    FBottomLabels[1] = label("Label1", "Obrot (tylko 3D)", 430, 372, 120);
    TrBRotation = new QSlider(Qt::Horizontal, page);
    TrBRotation->setObjectName(QStringLiteral("TrBRotation"));
    TrBRotation->setGeometry(552, 370, 429, 24);
    // Degrees, spanning 240 to 420 so that the start, 345, lies mid-range; Apply3DView wraps the
    // value modulo 360.
    TrBRotation->setRange(240, 420);
    TrBRotation->setValue(345);
    FBottomLabels[2] = label("Label2", "Zoom (tylko 3D)", 430, 402, 120);
    TrBZoom = new QSlider(Qt::Horizontal, page);
    TrBZoom->setObjectName(QStringLiteral("TrBZoom"));
    TrBZoom->setGeometry(552, 400, 429, 24);
    TrBZoom->setRange(10, 130);
    TrBZoom->setValue(85);
    connect(TrBRotation, &QSlider::valueChanged, this, [this] { Apply3DView(); });
    connect(TrBZoom, &QSlider::valueChanged, this, [this] { Apply3DView(); });
}

void TDlgRecorderMap::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    LayOutPage();
}

void TDlgRecorderMap::LayOutPage() {
    // Before BuildForm has set FPage, the widgets do not exist yet, so there is nothing to place.
    if (!FPage) {
        return;
    }
    // Offsets from the right and bottom edges are the designed ones (page 997 x 506).
    FNote->move(width() - 297, FNote->y());
    FPage->setGeometry(0, 26, width(), std::max(0, height() - 26));
    const int w = FPage->width();
    const int h = FPage->height();
    // Example: at the designed page height 506, the list is 506 - 256 = 250 high and the averaging
    // label sits at 506 - 124 = 382, which are the values BuildForm sets.
    ScrBConditions->setGeometry(8, 122, 410, std::max(40, h - 256));
    FBottomLabels[0]->move(8, h - 124);
    TrBAveragging->move(110, h - 126);
    AdvGwBGenerateChart->move(8, h - 92);
    // At the designed 997 x 506, the chart gets 997 - 446 = 551 by 506 - 151 = 355; the floors of
    // 100 keep it visible in a small window.
    PnlCharts->setGeometry(430, 6, std::max(100, w - 446), std::max(100, h - 151));
    FBottomLabels[1]->move(430, h - 134);
    TrBRotation->setGeometry(552, h - 136, std::max(100, w - 568), 24);
    FBottomLabels[2]->move(430, h - 104);
    TrBZoom->setGeometry(552, h - 106, std::max(100, w - 568), 24);
}

// --- the three variables

TRecorderMenuContext TDlgRecorderMap::MenuContext() const {
    return ProgramRecorderMenuContext(FRecorder);
}

void TDlgRecorderMap::PopupVariableMenu(int Which) {
    // All three variable menus are cleared, not just the one about to open, so actions from an
    // earlier popup do not pile up.
    for (QMenu* menu : FVariableMenus) {
        menu->clear();
    }
    FPopMnVars->clear();
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    const int chosen = FIdx[static_cast<std::size_t>(Which)];
    // The current choice is looked up by index in the list as it is now; an index outside it marks
    // nothing.
    TVariable* current =
        list && chosen >= 0 && chosen < list->Count() ? list->Items(chosen)->Source : nullptr;
    QMenu* menu = FVariableMenus[static_cast<std::size_t>(Which)];
    BuildRecorderChannelMenu(
        menu, current, [list] { return list ? list->Count() : 0; },
        [list](int I) { return list ? list->Items(I) : nullptr; }, false, false, false,
        [this, Which](QAction* Item) {
            // Action data holds the variable's index plus one; 0 (or no action) means an entry
            // that is not a variable, so nothing is selected.
            const int tag = Item ? Item->data().toInt() : 0;
            if (tag > 0) {
                SelectVariable(Which, tag - 1);
            }
        },
        nullptr, {}, {}, {}, {}, MenuContext());
    QWidget* button = Which == 0 ? AdvGwBValue : Which == 1 ? AdvGwBRange1 : AdvGwBRange2;
    // The menu opens just below the left edge of the button it belongs to.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TDlgRecorderMap::SelectVariable(int Which, int Index) {
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    if (!list || Index < 0 || Index >= list->Count() || Which < 0 || Which > 2) {
        return;
    }
    const TVariableRec* rec = list->Items(Index);
    const auto w = static_cast<std::size_t>(Which);
    FIdx[w] = Index;
    // The name is what RecorderMapPoints looks up in each sample's set, so it must be stored along
    // with the index.
    FNames[w] = rec->Source ? rec->Source->Name() : QString();
    TVariable* ui = FRecorder->GetUIVariable(rec);
    TAdvGlowButton* button = Which == 0 ? AdvGwBValue : Which == 1 ? AdvGwBRange1 : AdvGwBRange2;
    // Falls back to the bare name when the recorder has no UI variable for this record.
    button->SetCaption(ui ? TModuleCommon::FormatRecorderDesc(ui) : FNames[w]);
}

int TDlgRecorderMap::VariableIndex(int Which) const {
    return FIdx.at(static_cast<std::size_t>(Which));
}

void TDlgRecorderMap::BtBDeleteRange2Click() {
    // With no depth variable, the next generation makes a 2D chart.
    FIdx[2] = -1;
    FNames[2].clear();
    AdvGwBRange2->SetCaption(::Translate("Select"));
}

// --- condition rows

void TDlgRecorderMap::BtnConditionAddClick() {
    auto* row = new TConditionRow(FRowsHost);
    row->resize(KRowWidth, KRowHeight);
    {
        // Signals are blocked while the combo box is filled, because the new row has no Tag yet
        // and a currentIndexChanged here would reach SetRelation with a wrong row.
        const QSignalBlocker block(row->CmBRelation);
        row->CmBRelation->clear();
        for (const char* caption : KRelationCaptions) {
            row->CmBRelation->addItem(QLatin1String(caption));
        }
        row->CmBRelation->setMaxVisibleItems(16);
    }
    row->CmBRelation->setGeometry(175, 2, 79, 22);
    row->EdtValue->setGeometry(258, 2, 70, 22);
    row->BtnConditionDelete->setGeometry(332, 2, 25, 22);
    // The counter only grows, so object names stay unique even after rows are deleted.
    ++FPanelCtlNumber;
    row->setObjectName(QStringLiteral("PnlCondition%1").arg(FPanelCtlNumber));
    TConditionPanel panel;
    panel.Panel = row;
    // A new condition has no variable, the greater-than relation and the text "0", so
    // MarkConditionPanel flags it until a variable is chosen.
    panel.ConditionData.VarIndex = -1;
    panel.ConditionData.Relation = RELATION_GREATER_THAN;
    panel.ConditionData.ValueText = QStringLiteral("0");
    FConditionPanels.push_back(panel);
    connect(row->BtnVariable, &QToolButton::clicked, this,
            [this, row] { PopupConditionMenu(row->property("Tag").toInt()); });
    connect(row->CmBRelation, &QComboBox::currentIndexChanged, this,
            [this, row](int Index) { SetRelation(row->property("Tag").toInt(), Index); });
    connect(row->EdtValue, &QLineEdit::textChanged, this,
            [this, row](const QString& Text) { SetValueText(row->property("Tag").toInt(), Text); });
    connect(row->BtnConditionDelete, &QPushButton::clicked, this,
            [this, row] { BtnConditionDeleteClick(row->property("Tag").toInt()); });
    row->show();
    LayoutConditionPanels();
}

void TDlgRecorderMap::BtnConditionDeleteClick(int Row) {
    if (Row < 1 || Row > RowCount()) {
        return;
    }
    // The later elements move up; the last row's controls go.
    for (int i = Row; i < RowCount(); ++i) {
        FConditionPanels[static_cast<std::size_t>(i)].ConditionData =
            FConditionPanels[static_cast<std::size_t>(i + 1)].ConditionData;
    }
    TConditionRow* last = FConditionPanels.back().Panel;
    FConditionPanels.pop_back();
    last->hide();
    // deleteLater, because the click being handled can come from a button inside this very row.
    last->deleteLater();
    LayoutConditionPanels();
}

void TDlgRecorderMap::SelectConditionVariable(int Row, int VariableIndex) {
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    if (Row < 1 || Row > RowCount() || !list || VariableIndex < 0 || VariableIndex >= list->Count() ||
        !list->Items(VariableIndex)->Visible) {
        return;
    }
    FConditionPanels[static_cast<std::size_t>(Row)].ConditionData.VarIndex = VariableIndex;
    LayoutConditionPanels();
}

void TDlgRecorderMap::SetRelation(int Row, int RelationIndex) {
    if (Row < 1 || Row > RowCount() || RelationIndex < 0 ||
        RelationIndex >= TEnumTraits<TRelationType>::Count) {
        return;
    }
    FConditionPanels[static_cast<std::size_t>(Row)].ConditionData.Relation = TRelationType(RelationIndex);
    TConditionRow* row = RowPanel(Row);
    // The combo box is updated only when it differs, with its signals blocked, so a call from code
    // does not come back through currentIndexChanged.
    if (row->CmBRelation->currentIndex() != RelationIndex) {
        const QSignalBlocker block(row->CmBRelation);
        row->CmBRelation->setCurrentIndex(RelationIndex);
    }
}

void TDlgRecorderMap::SetValueText(int Row, const QString& Text) {
    if (Row < 1 || Row > RowCount()) {
        return;
    }
    FConditionPanels[static_cast<std::size_t>(Row)].ConditionData.ValueText = Text;
    TConditionRow* row = RowPanel(Row);
    if (row->EdtValue->text() != Text) {
        const QSignalBlocker block(row->EdtValue);
        row->EdtValue->setText(Text);
    }
    // The number is reparsed and the row remarked on each keystroke, so its colour and hint follow
    // the text.
    ParseConditionValue(Row);
    MarkConditionPanel(Row);
}

void TDlgRecorderMap::LayoutConditionPanels() {
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    for (int i = 1; i <= RowCount(); ++i) {
        TConditionPanel& panel = FConditionPanels[static_cast<std::size_t>(i)];
        TConditionRow* row = panel.Panel;
        // Places the row by its position and renumbers its Tag; both must follow each insert or
        // delete, because the slots find their element through the Tag.
        row->move(0, (i - 1) * KRowHeight);
        row->SetTag(i);
        const int var = panel.ConditionData.VarIndex;
        TVariable* ui =
            list && var >= 0 && var < list->Count() ? FRecorder->GetUIVariable(list->Items(var)) : nullptr;
        row->BtnVariable->setText(ui ? TModuleCommon::FormatRecorderDesc(ui) : ::Translate("Select"));
        row->BtnVariable->setToolTip(ui ? TModuleCommon::FormatRecorderHint(ui) : QString());
        {
            const QSignalBlocker block(row->CmBRelation);
            row->CmBRelation->setCurrentIndex(static_cast<int>(panel.ConditionData.Relation));
        }
        if (row->EdtValue->text() != panel.ConditionData.ValueText) {
            const QSignalBlocker block(row->EdtValue);
            row->EdtValue->setText(panel.ConditionData.ValueText);
        }
        ParseConditionValue(i);
        MarkConditionPanel(i);
    }
    // The host height is rows times KRowHeight, which is what lets the scroll area scroll.
    FRowsHost->resize(KRowWidth, std::max(0, RowCount()) * KRowHeight);
}

void TDlgRecorderMap::ParseConditionValue(int Row) {
    TConditionData& data = FConditionPanels[static_cast<std::size_t>(Row)].ConditionData;
    double value = 0;
    // If the text does not parse, Value keeps its previous number; MarkConditionPanel flags the
    // row and generation refuses to run.
    if (TCommon::TryStringToFloatWithCommonSeparators(data.ValueText, value)) {
        data.Value = value;
    }
}

void TDlgRecorderMap::MarkConditionPanel(int Row) {
    const TConditionData& data = FConditionPanels[static_cast<std::size_t>(Row)].ConditionData;
    TConditionRow* row = FConditionPanels[static_cast<std::size_t>(Row)].Panel;
    double value = 0;
    const bool parses = TCommon::TryStringToFloatWithCommonSeparators(data.ValueText, value);
    // Starts from the dialog's palette, so a row whose problem is fixed loses its warning colour.
    QPalette p = palette();
    QStringList hint;
    // A missing variable decides the colour even when the value is bad too; in that case the hint
    // lists both problems.
    if (data.VarIndex < 0) {
        p.setColor(QPalette::Window, ColorToQColor(TDlgRecorderSearch::KRowMissingVariable));
        hint << ::Translate("All conditions must have selected parameters.");
    } else if (!parses) {
        p.setColor(QPalette::Window, ColorToQColor(TDlgRecorderSearch::KRowBadValue));
    }
    if (!parses) {
        hint << ::Translate("All values must have correct format.");
    }
    row->setPalette(p);
    row->setToolTip(hint.join(QLatin1Char('\n')));
}

void TDlgRecorderMap::PopupConditionMenu(int Row) {
    for (QMenu* menu : FVariableMenus) {
        menu->clear();
    }
    const TVariableRecList* list = FRecorder ? FRecorder->CurrentVariables() : nullptr;
    TVariable* current = nullptr;
    if (list && Row >= 1 && Row <= RowCount()) {
        const int var = Condition(Row).VarIndex;
        current = var >= 0 && var < list->Count() ? list->Items(var)->Source : nullptr;
    }
    BuildRecorderChannelMenu(
        FPopMnVars, current, [list] { return list ? list->Count() : 0; },
        [list](int I) { return list ? list->Items(I) : nullptr; }, false, false, false,
        [this, Row](QAction* Item) {
            const int tag = Item ? Item->data().toInt() : 0;
            if (tag > 0) {
                SelectConditionVariable(Row, tag - 1);
            }
        },
        nullptr, {}, {}, {}, {}, MenuContext());
    TConditionRow* row = Row >= 1 && Row <= RowCount() ? RowPanel(Row) : nullptr;
    // The menu opens under the row's variable button, or at the cursor if Row no longer names a
    // row.
    FPopMnVars->popup(row ? row->BtnVariable->mapToGlobal(QPoint(0, row->BtnVariable->height()))
                          : QCursor::pos());
}

// --- the chart

void TDlgRecorderMap::AdvGwBGenerateChartClick() {
    const auto beep = [] {
        if (Common) {
            Common->WarningBeep(QStringLiteral("AdvGwBGenerateChartClick"), false);
        }
    };
    // A value and an X variable are required; without a depth variable the chart is 2D.
    if (!FRecorder || FIdx[0] < 0 || FIdx[1] < 0) {
        beep();
        return;
    }
    TConditionDataArray conditions;
    for (std::size_t i = 0; i < FConditionPanels.size(); ++i) {
        const TConditionData& data = FConditionPanels[i].ConditionData;
        // Element 0 is the template row's and is never searched with.
        if (i > 0) {
            double value = 0;
            // Generation stops at the first row that has no variable or whose text is not a
            // number, so a search never runs with a half-filled row.
            if (data.VarIndex < 0 || !TCommon::TryStringToFloatWithCommonSeparators(data.ValueText, value)) {
                beep();
                return;
            }
        }
        conditions.push_back(data);
    }
    FChart3D = FIdx[2] >= 0;
    TSearchResultHolder holder;
    FRecorder->PerformSearch(conditions, true, false, &holder);
    // The captions are kept as of this generation, so choosing other variables later does not
    // relabel the chart already shown or its point hints.
    FCaptions = {AdvGwBValue->Caption(), AdvGwBRange1->Caption(), AdvGwBRange2->Caption()};
    FPoints = RecorderMapPoints(*FRecorder, holder.SearchResults(), FNames[0], FNames[1],
                                FChart3D ? FNames[2] : QString(), TrBAveragging->value());
    ShowChart();
}

void TDlgRecorderMap::ShowChart() {
    QCPGraph* series = ChtRecorderMap->graph(0);
    // Both charts are emptied first, so the one not shown does not keep points from an earlier
    // generation.
    series->data()->clear();
    if (FScatter) {
        FScatter->SetPoints({});
    }
    if (!FChart3D) {
        QVector<double> keys, values;
        for (const TRecorderMapPoint& point : FPoints) {
            keys << point.X;
            values << point.Y;
        }
        // The data is passed as already sorted because RecorderMapPoints orders the points by X;
        // this also keeps graph data indexes equal to FPoints indexes.
        series->setData(keys, values, true);
        ChtRecorderMap->xAxis->setLabel(FCaptions[1]);
        ChtRecorderMap->yAxis->setLabel(FCaptions[0]);
        ChtRecorderMap->rescaleAxes();
        PnlCharts->setCurrentWidget(ChtRecorderMap);
        ChtRecorderMap->replot();
        return;
    }
    // The plugin is created at most once. If OpenGL is unavailable, FScatter stays null and the
    // check is repeated at the next 3D generation.
    if (!FScatter && OpenGLAvailable()) {
        const auto create = reinterpret_cast<TCreateScatterChart3D>(
            PluginSymbol(KScatterChart3DPlugin, KCreateScatterChart3D));
        FScatter = create ? create(PnlCharts) : nullptr;
        if (!create) {
            // With no factory symbol, the note names the missing library instead of OpenGL.
            LblNo3D->setText(QStringLiteral("3D chart library (orvex_chart3d) is missing."));
        }
        if (FScatter) {
            // A negative index means that no point is selected, which hides any hint.
            FScatter->OnPointSelected = [this](int Index) {
                if (Index >= 0) {
                    ClickPoint(Index);
                } else {
                    QToolTip::hideText();
                }
            };
            FScatterContainer = FScatter->Widget();
            FScatterContainer->setObjectName(QStringLiteral("SeriesChart3D"));
            FScatterContainer->installEventFilter(this);
            PnlCharts->addWidget(FScatterContainer);
        }
    }
    if (!FScatter) {
        PnlCharts->setCurrentWidget(LblNo3D);
        return;
    }
    std::vector<QVector3D> points;
    points.reserve(FPoints.size());
    for (const TRecorderMapPoint& point : FPoints) {
        points.emplace_back(float(point.X), float(point.Y), float(point.Z));
    }
    FScatter->SetPoints(points);
    // The titles are given in X, Y, Z order, so the value caption labels Y and the depth caption
    // labels Z.
    FScatter->SetAxisTitles(FCaptions[1], FCaptions[0], FCaptions[2]);
    Apply3DView();
    PnlCharts->setCurrentWidget(FScatterContainer);
}

void TDlgRecorderMap::Apply3DView() {
    if (!FScatter) {
        return;
    }
    // Example: a rotation slider value of 400 gives 40 degrees, so the slider runs from 240
    // through 0 to 60 degrees; zoom is passed as the raw 10 to 130.
    FScatter->SetView(float(TrBRotation->value() % 360), float(TrBZoom->value()));
}

QString TDlgRecorderMap::PointHint(int I) const {
    // An index outside the current points gives an empty hint, which ClickPoint uses to clear the
    // tooltip.
    if (I < 0 || I >= static_cast<int>(FPoints.size())) {
        return {};
    }
    const TRecorderMapPoint& p = FPoints[static_cast<std::size_t>(I)];
    if (FChart3D) {
        // In 3D the hint lists X, then depth, then value, each with two decimals.
        return Format(QStringLiteral("%s: %.2f\r\n%s: %.2f\r\n%s: %.2f"),
                      {FCaptions[1], p.X, FCaptions[2], p.Z, FCaptions[0], p.Y});
    }
    return Format(QStringLiteral("%s: %.2f\r\n%s: %.2f"), {FCaptions[1], p.X, FCaptions[0], p.Y});
}

void TDlgRecorderMap::ClickPoint(int I) {
    const QString hint = PointHint(I);
    QWidget* chart =
        FChart3D && FScatterContainer ? FScatterContainer : static_cast<QWidget*>(ChtRecorderMap);
    // The hint also becomes the chart's tooltip, so hovering shows it again until the mouse leaves
    // the chart.
    chart->setToolTip(hint);
    if (!hint.isEmpty()) {
        QToolTip::showText(QCursor::pos(), hint, chart);
    }
}

bool TDlgRecorderMap::eventFilter(QObject* Watched, QEvent* Event) {
    // Leaving a chart takes its point hint away.
    if (Event->type() == QEvent::Leave && (Watched == ChtRecorderMap || Watched == FScatterContainer)) {
        static_cast<QWidget*>(Watched)->setToolTip(QString());
        QToolTip::hideText();
    }
    // The event is never consumed, so the charts still receive their Leave events.
    return QDialog::eventFilter(Watched, Event);
}
