/*
 * Shows the MOSA learning state of the Tarvo module as a 6×6 grid: a header row of RPM ranges, a
 * header column of load labels, and 5×5 data cells that show adaptive corrections, coloured by how
 * many petrol map points have been learned. Next to the grid are a settings group (enable and lock
 * boxes, two clear buttons, a max-correction up-down) and a row of gas and petrol RPM-map fill
 * labels. Binder callbacks write variable changes into cells and labels. UpdateCyclicValues moves
 * two crosshair panels to the live RPM and average Tb and records the selected and nearest cells.
 * DrawCell then paints each cell through CellColor from those indices and the cross checkbox.
 * SetThreadOptions asks the manager for the polling that feeds these variables while the view is
 * active.
 */
#include "Win.PageMosaAdaptation.h"

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.ControlRtti.h"
#include "Lib.Logging.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "UpDown.h"
#include "Win.CtlCorrsMap.h"
#include "Win.EngineDrivenPage.h"
#include "Win.ObdPageParts.h"
#include "Win.PageOsaAdaptation.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

using namespace ObdPageParts;

namespace {

const QString KCategory = QStringLiteral("PageMosaAdaptation");
// Width in pixels of the two crosshair marker panels; it is also passed to MarkerStart so the
// marker can be centred on the position.
constexpr int KCrossSize = 6;
// Table rows 1..KRowsAtLowPressure count low-pressure petrol map points, and the rows below them
// count high-pressure points.
constexpr int KRowsAtLowPressure = 2;
// Points at or below this pressure, plus a small tolerance, count as low-pressure.
constexpr double KLowPressure = 0.6;  // bar
// Number of points that mean full learning: KFullLow for the low-pressure rows and KFullHigh for
// the others.
constexpr int KFullLow = 4;
constexpr int KFullHigh = 6;
constexpr TColor KCrossCell = 0xC0C0C0;
constexpr TColor KCrossHeader = 0xA4A0A0;
constexpr TColor KHeaderBar = 0x808080;

// Copies the variables' current values in order, so the range arrays can be handed to the
// range-search helpers as plain doubles.
std::vector<double> Values(std::span<TDoubleVariable* const> Variables) {
    std::vector<double> values;
    for (TDoubleVariable* v : Variables) {
        values.push_back(v->DoubleValue());
    }
    return values;
}

std::vector<double> Values(std::span<TWordVariable* const> Variables) {
    std::vector<double> values;
    for (TWordVariable* v : Variables) {
        values.push_back(v->DoubleValue());
    }
    return values;
}

}  // namespace

// Builds the controls before binding them, because the binder callbacks capture the grid and
// labels; RetranslateUI then fills the row labels, and UpdateControlSize(nullptr) sizes every
// column and row.
TPageMosaAdaptation::TPageMosaAdaptation(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    // The switcher files the page under its caption.
    setObjectName(QStringLiteral("PageMosaAdaptation"));
    setWindowTitle(QStringLiteral("PageMosaAdaptation"));
    // Seven colours, one per learning level 0..6, which matches the seven legend labels; entry 0
    // is replaced by the style's grid colour in UpdateControlColors.
    FMosaRpmColors = {0xD0D0D0, 0xC0F8FF, 0x80FFFF, 0x00FFFF, 0x00FFE0, 0x00FFC0, 0x00FF00};
    CreateControls();
    BindControls();
    RetranslateUI();
    UpdateControlSize(nullptr);
}

// Unbinds everything that was bound under the page panel and gives back any polling options this
// view still holds.
TPageMosaAdaptation::~TPageMosaAdaptation() {
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
    if (OrvexManager) {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

// Returns null when there is no manager or no Tarvo module, so every caller checks the result
// before using UI state.
TModuleTarvo* TPageMosaAdaptation::Tarvo() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// --- pure rules

int TPageMosaAdaptation::LevelOf(int Row, int Count) {
    // Low-pressure rows are scaled by 6/4 so both kinds of row reach 6 at full learning, with
    // integer division. Example: row 1 with 3 points gives 18/4 = 4, and row 4 with 7 points is
    // clamped to 6.
    const int level = Row <= KRowsAtLowPressure ? Count * KFullHigh / KFullLow : Count;
    // The counts come from the controller; the colours end at full learning.
    return std::clamp(level, 0, 6);
}

QString TPageMosaAdaptation::FillText(int Count) {
    // Treats 10 points as 100 percent; for example, a count of 7 gives 70, which is formatted as
    // an integer followed by " %".
    const auto percent = Round(Count / 10.0 * 100.0);
    return Format(QStringLiteral("%3.0d"), {int(percent)}) + QStringLiteral(" %");
}

// Returns the 1-based number of the range nearest to Value, with ties going to the lower range.
// For ranges {2200, 3000, 4000}, a value of 2600 gives 1, because 2200 + 0.001 >= 2600 - 400. A
// value of 2700 fails for range 1 and gives 2.
int TPageMosaAdaptation::FindNearestRangeCellNumber(std::span<const double> Ranges, double Value) {
    // With no ranges, the first cell is used.
    if (Ranges.empty()) {
        return 1;
    }
    const std::size_t last = Ranges.size() - 1;
    // Values at or above the last range, within 0.001, select the last cell without running the
    // midpoint loop.
    if (Ranges[last] <= Value + 0.001) {
        return int(Ranges.size());
    }
    for (std::size_t i = 0; i < Ranges.size(); ++i) {
        // Half the gap to the next range is the midpoint test, so a value matches range i when it
        // is no higher than Ranges[i] + halfGap.
        const double halfGap = i < last ? (Ranges[i + 1] - Ranges[i]) / 2 : 0;
        if (Ranges[i] + 0.001 >= Value - halfGap) {
            return int(i) + 1;
        }
    }
    return 1;
}

// --- the table

int TPageMosaAdaptation::LearningCount(int Row, int Col) const {
    TModuleTarvo* tarvo = Tarvo();
    // Rows and columns are data-cell numbers 1..5; header cells and any missing module give a
    // count of 0.
    if (!tarvo || Row < 1 || Row > 5 || Col < 1 || Col > 5) {
        return 0;
    }
    TUIStateTarvo* ui = tarvo->UIState();
    // Finds the petrol map by the column's RPM value rather than by its position, and uses the
    // first map whose range has that RPM.
    const int rpm = ui->FAdaptRangesRpm[std::size_t(Col - 1)]->IntValue();
    for (std::size_t k = 0; k < ui->FAdaptRangesRpm.size(); ++k) {
        if (ui->FAdaptRangesRpm[k]->IntValue() != rpm) {
            continue;
        }
        const TRpmMapPointArray& map = ui->FArrayOfPetrolRpmMapPointArray[k];
        // The live point count is clamped to the array size, so a bad count from the controller
        // cannot index past the map.
        const int points = std::clamp(ui->FRealPetrolRpmMapPointsCount[k]->IntValue(), 0, int(map.size()));
        int count = 0;
        for (int i = 0; i < points; ++i) {
            // The pressure is a single: 0.6 bar stored reads a hair above 0.6.
            const bool low = map[std::size_t(i)]->FLocalPcol->DoubleValue() <= KLowPressure + 0.0001;
            // Each row counts only its own pressure class. This makes every low row in a column
            // show the same count, and likewise every high row.
            if (low == (Row <= KRowsAtLowPressure)) {
                ++count;
            }
        }
        return count;
    }
    return 0;
}

QString TPageMosaAdaptation::CellHint(int Row, int Col) const {
    if (Row < 1 || Col < 1) {
        return QString();
    }
    const int count = LearningCount(Row, Col);
    // The percentage uses integer division. For example, 3 of 4 low-pressure points reads "3 / 4
    // (75%)".
    const int full = Row <= KRowsAtLowPressure ? KFullLow : KFullHigh;
    return Format(QStringLiteral("%s:  %d / %d  (%d%%)"),
                  {::Translate("Petrol map points"), count, full, count * 100 / full});
}

// Takes (Col, Row), which is the reverse of LearningCount's order. Header cells get the darker
// cross colour only on the nearest actual column or row, and only while the cross box is checked.
TColor TPageMosaAdaptation::CellColor(int Col, int Row) const {
    const bool cross = ChBColorCross->isChecked();
    if (Col == 0 || Row == 0) {
        if (cross && ((Row == 0 && Col == FActualColIdx) || (Col == 0 && Row == FActualRowIdx))) {
            return KCrossHeader;
        }
        return AStGMOSAAdaptTable->FixedColor();
    }
    if (cross) {
        // FSelRow and FSelCol mark the lower-right corner of the 2×2 block used for interpolation.
        // Raising them to at least 2 keeps the block inside the data cells; for example, FSelCol 1
        // still highlights columns 1 and 2.
        const int r = std::max(FSelRow, 2);
        const int c = std::max(FSelCol, 2);
        if ((Row == r - 1 || Row == r) && (Col == c - 1 || Col == c)) {
            return KCrossCell;
        }
    }
    // Outside the cross, the cell's learning level picks one of the seven level colours.
    return FMosaRpmColors[std::size_t(LearningLevel(Row, Col))];
}

// Header cells are drawn 3 pixels smaller on their inner edge. That edge is then covered by a
// 2-pixel bar, so the header is set apart from the data, and the corner cell gets both bars.
void TPageMosaAdaptation::DrawCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect) {
    try {
        const QString text = AStGMOSAAdaptTable->Cells(ACol, ARow);
        Painter.setPen(AStGMOSAAdaptTable->palette().color(QPalette::WindowText));
        if (ACol == 0 || ARow == 0) {
            QRect area = Rect;
            if (ACol == 0) {
                area.setRight(area.right() - 3);
            }
            if (ARow == 0) {
                area.setBottom(area.bottom() - 3);
            }
            // Fills the full rectangle with the window colour first, so the strip left outside the
            // shrunk area does not keep old paint.
            Painter.fillRect(Rect, AStGMOSAAdaptTable->palette().color(QPalette::Window));
            Painter.fillRect(area, ColorToQColor(CellColor(ACol, ARow)));
            Painter.drawText(area, Qt::AlignCenter, text);
            if (ACol == 0) {
                Painter.fillRect(QRect(Rect.right() - 1, Rect.top(), 2, Rect.height()),
                                 ColorToQColor(KHeaderBar));
            }
            if (ARow == 0) {
                Painter.fillRect(QRect(Rect.left(), Rect.bottom() - 1, Rect.width(), 2),
                                 ColorToQColor(KHeaderBar));
            }
            return;
        }
        Painter.fillRect(Rect, ColorToQColor(CellColor(ACol, ARow)));
        Painter.drawText(Rect, Qt::AlignCenter, text);
    } catch (const std::exception&) {
        // Any std::exception raised while painting is logged and dropped, so one bad cell does not
        // stop the rest of the grid being painted.
        LogDroppedException(lcUi(), "PageMosaAdaptation.DrawCell");
    }
}

// --- controls

void TPageMosaAdaptation::CreateControls() {
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    // Positions and sizes are fixed pixel values; the grid alone then follows its panel through
    // alClient.
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // --- the settings group
    auto* group = new QFrame(page);
    group->setObjectName(QStringLiteral("GrBMapAdaptation"));
    group->setFrameShape(QFrame::StyledPanel);
    group->setGeometry(8, 4, 250, 230);
    Label(group, "LblMapAdaptation", QStringLiteral("MOSA - Map adaptation"), 8, 4, 234, 18);
    PnlAdaptationEnable = new QFrame(group);
    PnlAdaptationEnable->setObjectName(QStringLiteral("PnlAdaptationEnable"));
    PnlAdaptationEnable->setGeometry(8, 26, 234, 26);
    ChBMapAdaptation =
        CheckBox(PnlAdaptationEnable, "ChBMapAdaptation", QStringLiteral("Enable MOSA"), 6, 3, 222, 20);
    ChBLockMapAdaptation =
        CheckBox(group, "ChBLockMapAdaptation", QStringLiteral("Lock MOSA"), 14, 58, 222, 20);
    const auto glow = [group](const char* Name, int Top) {
        auto* button = new TAdvGlowButton(group);
        button->setObjectName(QLatin1String(Name));
        button->setGeometry(8, Top, 234, 28);
        return button;
    };
    BtnClearAdaptCorr = glow("BtnClearAdaptCorr", 86);
    BtnClearAdaptMaps = glow("BtnClearAdaptMaps", 120);
    TEngineDrivenPage::LinkAction(BtnClearAdaptCorr, "ActClearMosaCorrections");
    TEngineDrivenPage::LinkAction(BtnClearAdaptMaps, "ActClearMosaMaps");
    Label(group, "LblMapAdaptMaxCorr", QStringLiteral("Max. correction"), 8, 160, 120, 18);
    YedMapAdaptMaxCorr = new QLineEdit(group);
    YedMapAdaptMaxCorr->setObjectName(QStringLiteral("YedMapAdaptMaxCorr"));
    YedMapAdaptMaxCorr->setReadOnly(true);
    YedMapAdaptMaxCorr->setAlignment(Qt::AlignRight);
    YedMapAdaptMaxCorr->setGeometry(130, 158, 48, 22);
    UpDMapAdaptMaxCorr = new TUpDown(group);
    UpDMapAdaptMaxCorr->setObjectName(QStringLiteral("UpDMapAdaptMaxCorr"));
    UpDMapAdaptMaxCorr->setGeometry(178, 158, 16, 22);
    // The same 2..25 bounds are passed to UpDownClick in MaxCorrClick.
    UpDMapAdaptMaxCorr->SetRange(2, 25);
    Label(group, "LblMapAdaptMaxCorrUnit", QStringLiteral("[%]"), 200, 160, 34, 18);

    // --- the table with its crosshairs and legend
    Label(page, "LblMosaTable", QStringLiteral("MOSA table"), 268, 4, 300, 18);
    auto* tablePanel = new QWidget(page);
    tablePanel->setObjectName(QStringLiteral("PnlMosaTable"));
    tablePanel->setGeometry(268, 24, 520, 210);
    AStGMOSAAdaptTable = new TAdvStringGrid(tablePanel);
    AStGMOSAAdaptTable->setObjectName(QStringLiteral("AStGMOSAAdaptTable"));
    AStGMOSAAdaptTable->setGeometry(tablePanel->rect());
    SetAlign(AStGMOSAAdaptTable, alClient);
    // Row 0 holds the RPM range values written by the binder, and column 0 holds the translated
    // load labels from RetranslateUI.
    AStGMOSAAdaptTable->SetColCount(6);
    AStGMOSAAdaptTable->SetRowCount(6);
    AStGMOSAAdaptTable->SetFixedCols(1);
    AStGMOSAAdaptTable->SetFixedRows(1);
    AStGMOSAAdaptTable->horizontalHeader()->hide();
    AStGMOSAAdaptTable->verticalHeader()->hide();
    AStGMOSAAdaptTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AStGMOSAAdaptTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the working point is selected, and not shown as a selection.
    AStGMOSAAdaptTable->setSelectionMode(QAbstractItemView::NoSelection);
    AStGMOSAAdaptTable->setFocusPolicy(Qt::NoFocus);
    // With default drawing off, every cell is painted by OnDrawCell, which hands the work to
    // DrawCell.
    AStGMOSAAdaptTable->SetDefaultDrawing(false);
    AStGMOSAAdaptTable->setMouseTracking(true);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            AStGMOSAAdaptTable->SetCells(c, r, QString());
        }
    }
    AStGMOSAAdaptTable->OnDrawCell = [this](TAdvStringGrid*, QPainter& Painter, int ACol, int ARow,
                                            const QRect& Rect, const TAdvStringGrid::TGridDrawState&) {
        DrawCell(Painter, ACol, ARow, Rect);
    };
    // The grid passes the row before the column here, which is the order CellHint takes.
    AStGMOSAAdaptTable->OnGridHint = [this](TAdvStringGrid*, int ARow, int ACol, QString& Hint) {
        Hint = CellHint(ARow, ACol);
    };
    // The crosshair panels are children of the viewport and pass mouse events through, so hints
    // still reach the cells under them.
    for (auto [name, marker] : {std::pair{"AdvPnlActualMosaCols", &AdvPnlActualMosaCols},
                                std::pair{"AdvPnlActualMosaRows", &AdvPnlActualMosaRows}}) {
        *marker = new TAdvSmoothPanel(AStGMOSAAdaptTable->viewport());
        (*marker)->setObjectName(QLatin1String(name));
        (*marker)->setAttribute(Qt::WA_TransparentForMouseEvents);
        TVclCommon::PrepareCrossPanel(*marker);
    }
    Label(page, "LblMosaLegend", QStringLiteral("Level of learning: "), 268, 240, 130, 18);
    // The legend steps are level/6 rounded to whole percent, one label per entry of
    // FMosaRpmColors.
    static const char* const levels[7] = {"0%", "17%", "33%", "50%", "67%", "83%", "100%"};
    for (int i = 0; i < 7; ++i) {
        QLabel* level = ValuePanel(page, QStringLiteral("PnlMosaLevel%1").arg(i).toLatin1().constData(),
                                   QLatin1String(levels[i]), 400 + i * 48, 238, 46, 22);
        level->setAlignment(Qt::AlignCenter);
        FLegend[std::size_t(i)] = level;
    }
    ChBColorCross = CheckBox(page, "ChBColorCross", QString(), 750, 240, 30, 20);
    // CellColor reads this box while painting, so toggling it only needs a repaint of the
    // viewport.
    connect(ChBColorCross, &QCheckBox::toggled, this, [this] { AStGMOSAAdaptTable->viewport()->update(); });

    // --- fill of the RPM maps
    auto* maps = new QFrame(page);
    maps->setObjectName(QStringLiteral("PnlRpmMaps"));
    maps->setFrameShape(QFrame::StyledPanel);
    maps->setGeometry(8, 270, 780, 80);
    Label(maps, "LblRpmMapsGas", QStringLiteral("GAS"), 8, 30, 90, 18);
    Label(maps, "LblRpmMapsPetrol", QStringLiteral("PETROL"), 8, 54, 90, 18);
    static const char* const rpms[5] = {"Rpm 2200", "Rpm 3000", "Rpm 4000", "Rpm 5000", "Rpm 6000"};
    for (int k = 0; k < 5; ++k) {
        // Object names use 2000..6000 in steps of 1000, while the captions come from the rpms
        // table.
        const QByteArray n = QByteArray::number(2000 + 1000 * k);
        Label(maps, ("LblRpmMaps" + n).constData(), QLatin1String(rpms[k]), 110 + k * 130, 6, 120, 18)
            ->setAlignment(Qt::AlignCenter);
        LblRpmMapsGas[std::size_t(k)] =
            Label(maps, ("LblRpmMapsGas" + n).constData(), QString(), 110 + k * 130, 30, 120, 18);
        LblRpmMapsPetrol[std::size_t(k)] =
            Label(maps, ("LblRpmMapsPetrol" + n).constData(), QString(), 110 + k * 130, 54, 120, 18);
        for (QLabel* label : {LblRpmMapsGas[std::size_t(k)], LblRpmMapsPetrol[std::size_t(k)]}) {
            label->setAlignment(Qt::AlignCenter);
        }
    }
}

void TPageMosaAdaptation::BindControls() {
    TModuleTarvo* tarvo = Tarvo();
    // Without the binder, the binding helpers or the Tarvo module, nothing is bound and the
    // controls stay empty.
    if (!Binder || !BindingUtils || !tarvo) {
        return;
    }
    TUIStateTarvo* ui = tarvo->UIState();
    // The enable box is bound read-only; a click goes through MapAdaptationClick and does not
    // write the variable directly.
    Binder->Bind(ui->FOptionMapAdaptationEnabled, ChBMapAdaptation, QStringLiteral("Checked"),
                 {boReadOnly, boBoolValue}, QString(), KCategory);
    Binder->BindReadOnly(ui->FOptionMapAdaptationEnabled, PnlAdaptationEnable,
                         BindingUtils->Handler(&TBindingUtils::PanelWarnAdaptationEnabled), KCategory);
    connect(ChBMapAdaptation, &QCheckBox::clicked, this, [this] { MapAdaptationClick(); });
    Binder->Bind(ui->FOptionMapAdaptationLocked, ChBLockMapAdaptation, QStringLiteral("Checked"),
                 {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory);
    for (std::size_t i = 0; i < ui->FAdaptCorrs.size(); ++i) {
        Binder->BindReadOnly(
            ui->FAdaptCorrs[i], AStGMOSAAdaptTable,
            [this, i](const TVariableChange& Change) {
                // Corrections are stored row by row, five to a row; for example, index 7 goes to
                // column 3, row 2.
                AStGMOSAAdaptTable->SetCells(int(i % 5) + 1, int(i / 5) + 1, Change.Variable->Formatted());
            },
            KCategory);
    }
    for (std::size_t i = 0; i < ui->FAdaptRangesRpm.size(); ++i) {
        Binder->BindReadOnly(
            ui->FAdaptRangesRpm[i], AStGMOSAAdaptTable,
            [this, i](const TVariableChange& Change) {
                // Each RPM range value is shown in header row 0, above its column.
                AStGMOSAAdaptTable->SetCells(int(i) + 1, 0, Change.Variable->Formatted());
            },
            KCategory);
    }
    // The petrol and gas fill counts of each of the five RPM maps are shown as percentages through
    // FillText.
    for (std::size_t k = 0; k < 5; ++k) {
        const std::pair<TVariable*, QLabel*> fills[] = {
            {ui->FRealPetrolRpmMapPointsCount[k], LblRpmMapsPetrol[k]},
            {ui->FRealGasRpmMapPointsCount[k], LblRpmMapsGas[k]}};
        for (const auto& fill : fills) {
            QLabel* label = fill.second;
            Binder->BindReadOnly(
                fill.first, label,
                [label](const TVariableChange& Change) {
                    label->setText(FillText(Change.Variable->IntValue()));
                },
                KCategory);
        }
    }
    // One callback keeps the read-only edit and the up-down position in step with the variable.
    Binder->BindReadOnly(
        ui->FMapAdaptMaxCorr, YedMapAdaptMaxCorr,
        [this](const TVariableChange& Change) {
            YedMapAdaptMaxCorr->setText(Change.Variable->Formatted());
            UpDMapAdaptMaxCorr->SetPosition(Change.Variable->IntValue());
        },
        KCategory);
    connect(UpDMapAdaptMaxCorr, &TUpDown::Clicked, this, [this](TUDBtnType Button) { MaxCorrClick(Button); });
}

void TPageMosaAdaptation::MapAdaptationClick() {
    TModuleTarvo* tarvo = Tarvo();
    auto* obd = OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
    // The change is only handed to EnableAdaptation when both the Tarvo and the OBD modules exist.
    if (tarvo && obd) {
        TBindingUtils::EnableAdaptation(
            ChBMapAdaptation->isChecked(), tarvo->UIState()->FOptionMapAdaptationEnabled,
            obd->UIState()->FOBDConfig_1_EE_isAdaptationEnabled, ::Translate("OSA - OBD System Adaptation"));
    }
    // The box shows the setting, whatever the answer was.
    if (tarvo && Binder) {
        Binder->ForceBindingEvents(tarvo->UIState()->FOptionMapAdaptationEnabled, ChBMapAdaptation);
    }
}

void TPageMosaAdaptation::MaxCorrClick(TUDBtnType Button) {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* ui = tarvo->UIState();
    // The section lock is held until the function returns, so both the step and the flag update
    // happen inside it.
    TVariable::TSectionLock lock("PageMosaAdaptation.MaxCorr");
    // Steps the value within 2..25, with steps of 1 and 5 and the click's modifiers; when the
    // helper returns true, the local invalid-max-correction flag is enabled.
    if (TBindingUtils::UpDownClick(ui->FMapAdaptMaxCorr, Button, 2, 25, 1, 5, 0,
                                   UpDMapAdaptMaxCorr->ClickModifiers())) {
        ui->FLocalInvalidMosaMaxCorr->SetEnabled(true);
    }
}

// --- view operations

void TPageMosaAdaptation::UpdateControlColors() {
    ApplyPageColor(FPnlPage);
    if (::Styles) {
        // Level 0 takes the grid's own colour, so cells with nothing learned blend in; this must
        // happen before the legend loop so legend label 0 matches.
        FMosaRpmColors[0] = ::Styles->CustomDataGridColor();
        SetGridColor(AStGMOSAAdaptTable, ::Styles->CustomDataGridColor());
    }
    for (std::size_t i = 0; i < FLegend.size(); ++i) {
        QPalette palette = FLegend[i]->palette();
        palette.setColor(QPalette::Window, ColorToQColor(FMosaRpmColors[i]));
        FLegend[i]->setPalette(palette);
        FLegend[i]->setAutoFillBackground(true);
    }
    AStGMOSAAdaptTable->viewport()->update();
}

void TPageMosaAdaptation::UpdateControlSize(QWidget* AControl) {
    if (!AControl || AControl == AStGMOSAAdaptTable) {
        // A null control means resize everything. The label column takes 30 percent and the five
        // data columns 14 percent each, which adds up to 100.
        TVclCommon::ResizeStringGridColumnsPercent(AStGMOSAAdaptTable, {0.30, 0.14, 0.14, 0.14, 0.14, 0.14});
        TVclCommon::ResizeStringGridRowsEqual(AStGMOSAAdaptTable, 6);
    }
}

void TPageMosaAdaptation::RetranslateUI() {
    // Only column 0 is translated; the RPM values in row 0 are formatted numbers from the binder.
    static const char* const rows[6] = {"Load\\Rpm", "Very low", "Low", "Medium", "High", "Very high"};
    for (int r = 0; r < 6; ++r) {
        AStGMOSAAdaptTable->SetCells(0, r, ::Translate(rows[r]));
    }
    ChBMapAdaptation->setToolTip(::Translate("Enable/disable MOSA - Map On-board System Adaptation"));
    ChBLockMapAdaptation->setToolTip(::Translate("Lock/unlock MOSA - Map On-board System Adaptation"));
    ChBColorCross->setToolTip(::Translate("Show cells used for interpolation"));
    BtnClearAdaptCorr->SetCaption(::Translate("Clear MOSA corrections"));
    BtnClearAdaptMaps->SetCaption(::Translate("Clear MOSA maps"));
}

void TPageMosaAdaptation::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    // When the view goes inactive, all polling requested for this view is released.
    if (!ViewActive) {
        OrvexManager->ReleaseThreadOptions(this);
        return;
    }
    // Requests the live values, the five petrol RPM maps read by LearningCount, and the MOSA
    // table.
    TThreadOptions options;
    for (TTimerThreadOption option : {optRealVarsMaps, optMapPetrol2000, optMapPetrol3000, optMapPetrol4000,
                                      optMapPetrol5000, optMapPetrol6000, optMosaTable}) {
        options.Include(option);
    }
    OrvexManager->RequestThreadOptions(this, options);
}

void TPageMosaAdaptation::UpdateCyclicValues() {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* ui = tarvo->UIState();
    const double rpm = ui->FRealRPM->DoubleValue();
    const double tb = ui->FRealAvgTb->DoubleValue();
    const std::vector<double> rpms = Values(ui->FAdaptRangesRpm);
    const std::vector<double> tbs = Values(ui->FAdaptRangesTb);
    // FSelCol and FSelRow drive the 2×2 interpolation highlight in CellColor.
    FSelCol = TCtlCorrsMap::FindRangeCellNumber(rpms, rpm);
    FSelRow = TCtlCorrsMap::FindRangeCellNumber(tbs, tb);
    // Collects where each column and row starts and how large it is in viewport pixels, so
    // MarkerStart can turn the live value into a pixel position.
    std::array<int, 6> colStart{}, colSize{}, rowStart{}, rowSize{};
    for (int i = 0; i < 6; ++i) {
        colStart[std::size_t(i)] = AStGMOSAAdaptTable->columnViewportPosition(i);
        colSize[std::size_t(i)] = AStGMOSAAdaptTable->columnWidth(i);
        rowStart[std::size_t(i)] = AStGMOSAAdaptTable->rowViewportPosition(i);
        rowSize[std::size_t(i)] = AStGMOSAAdaptTable->rowHeight(i);
    }
    QWidget* client = AStGMOSAAdaptTable->viewport();
    const int left =
        TPageOsaAdaptation::MarkerStart(rpm, rpms, FSelCol, colStart, colSize, KCrossSize, client->width());
    const int top =
        TPageOsaAdaptation::MarkerStart(tb, tbs, FSelRow, rowStart, rowSize, KCrossSize, client->height());
    const QRect colRect(left, 0, KCrossSize, client->height());
    const QRect rowRect(0, top, client->width(), KCrossSize);
    // setGeometry is only called when the rectangle has changed, so each cycle does not move an
    // unchanged panel.
    if (AdvPnlActualMosaCols->geometry() != colRect) {
        AdvPnlActualMosaCols->setGeometry(colRect);
    }
    if (AdvPnlActualMosaRows->geometry() != rowRect) {
        AdvPnlActualMosaRows->setGeometry(rowRect);
    }
    // The nearest-range indices drive only the darker header cells; the final update repaints the
    // grid with the new indices.
    FActualColIdx = FindNearestRangeCellNumber(rpms, rpm);
    FActualRowIdx = FindNearestRangeCellNumber(tbs, tb);
    AStGMOSAAdaptTable->viewport()->update();
}
