/*
 * Shows one corrections map: a 15 × 15 grid of correction values with row and column range
 * headers, a crosshair at the live working point, and a settings column with step buttons, the
 * enable box and bank options. Values, ranges and settings live in the TMapCorrs variables. Binder
 * pushes their changes into grid texts and panels, while edits go back through SetCellValue, which
 * can also invalidate the gas map. UpdateCyclicValues, called repeatedly, restores the edit mode,
 * refreshes pressure points about every two seconds, recomputes the working point and may move the
 * selection onto it. FInverted decides whether data rows run top-down or reversed; DisplayRow
 * converts between data rows and grid rows in both directions.
 */
#include "Win.CtlCorrsMap.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvStringGrid.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Clock.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.GridPaste.h"
#include "Lib.MessageQueue.h"
#include "Lib.OrvexController.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.DI.Module.h"
#include "Modules.Emul.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "Win.DlgMapCorrConfig.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <cmath>

namespace {

// The number of rows and columns of the map. FCorrValue holds KPoints × KPoints cells row by row:
// index i is data row i / 15, column i % 15.
constexpr int KPoints = 15;
// The thickness in pixels of the two crosshair lines.
constexpr int KCrossLine = 2;
// UpdateCyclicValues refreshes the pressure points once this much time has passed since the last
// refresh, whatever triggered that refresh.
constexpr std::uint32_t KPressureRefreshMs = 2000;
// Designed widths of the settings column and the show/hide strip, scaled by the resize helper's
// width factor in UpdateControlSize. KHeaderSize is the height of the column header strip.
constexpr int KRightWidth = 226;
constexpr int KShowHideWidth = 14;
constexpr int KHeaderSize = 26;

// Colours for value cells, the working-point block, marks, crosshair, the nearest header and the
// auto-jump label.
constexpr TColor KEqual = RGBToColor(232, 232, 232);
constexpr TColor KBelowMin = RGBToColor(0, 0, 255);
constexpr TColor KAboveMax = RGBToColor(255, 0, 255);
constexpr TColor KPaleGreen = RGBToColor(202, 233, 202);
constexpr TColor KGreen = RGBToColor(0, 255, 0);
constexpr TColor KPaleRed = RGBToColor(223, 202, 202);
constexpr TColor KRedGradient = RGBToColor(255, 85, 85);
constexpr TColor KMarked = RGBToColor(186, 90, 90);
constexpr TColor KSilver = RGBToColor(192, 192, 192);
constexpr TColor KHatch = RGBToColor(96, 96, 96);
constexpr TColor KCross = RGBToColor(210, 210, 210);
constexpr TColor KNearestHeader = RGBToColor(160, 160, 164);
constexpr TColor KAutoJumpFollows = RGBToColor(128, 0, 0);
constexpr TColor KAutoJumpHeld = RGBToColor(255, 128, 0);

QString Tr(const char* Text) {
    return ::Translate(Text);
}

// Does nothing when Common is missing. Reason is passed on to the warning beep.
void Beep(const QString& Reason) {
    if (Common) {
        Common->WarningBeep(Reason, false);
    }
}

// autoFillBackground is needed for the Window colour to be painted.
void Fill(QWidget* Widget, TColor Color) {
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(Color));
    Widget->setPalette(palette);
    Widget->setAutoFillBackground(true);
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text = QString()) {
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    return label;
}

QWidget* MakePanel(QWidget* Parent, const char* Name) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    return panel;
}

// Default drawing is off, so OnDrawCell paints every cell. Scroll bars are off because
// UpdateControlSize sizes rows and columns to fill each grid.
TAdvStringGrid* MakeGrid(QWidget* Parent, const char* Name, int Cols, int Rows) {
    auto* grid = new TAdvStringGrid(Parent);
    grid->setObjectName(QLatin1String(Name));
    grid->SetColCount(Cols);
    grid->SetRowCount(Rows);
    grid->SetDefaultDrawing(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setShowGrid(false);
    return grid;
}

// Maps 1 to 4 and 10 count as gas maps. Only they get the bank warning bindings and checks.
bool IsGasMap(TMapCorrsNumber N) {
    return N == cmCorrsMap1 || N == cmCorrsMap2 || N == cmCorrsMap3 || N == cmCorrsMap4 || N == cmCorrsMap10;
}

// Maps 5, 6, 7 and 9 count as petrol-adding maps. Only they show the DI "do not subtract gas time"
// option.
bool IsPetrolAddingMap(TMapCorrsNumber N) {
    return N == cmCorrsMap5 || N == cmCorrsMap6 || N == cmCorrsMap7 || N == cmCorrsMap9;
}

// Copies the current values of the range variables, so one computation works on a single set.
std::array<double, KPoints> Values(const std::array<TDoubleVariable*, KPoints>& Ranges) {
    std::array<double, KPoints> values{};
    for (int i = 0; i < KPoints; ++i) {
        values[std::size_t(i)] = Ranges[std::size_t(i)]->DoubleValue();
    }
    return values;
}

// A missing variable reads as off.
bool Enabled(TVariable* Variable) {
    return Variable && Variable->IntValue() != 0;
}

}  // namespace

// --- shared routines

int TCtlCorrsMap::FindRangeCellNumber(TModuleCommon*, std::span<TDoubleVariable* const> Ranges,
                                      double Value) {
    // The module argument is not used; the ranges' current values go to the plain overload.
    std::vector<double> values;
    values.reserve(Ranges.size());
    for (TDoubleVariable* v : Ranges) {
        values.push_back(v->DoubleValue());
    }
    return FindRangeCellNumber(std::span<const double>(values), Value);
}

// Returns the 1-based number of the first point at or above Value, with 0.001 tolerance; a value
// at or past the last point gives 15. With points 0, 10, 20 … 140, the value 12 gives 3, 10 gives
// 2, -5 gives 1 and 145 gives 15. An empty list gives 1.
int TCtlCorrsMap::FindRangeCellNumber(std::span<const double> Ranges, double Value) {
    if (Ranges.empty()) {
        return 1;
    }
    const int last = int(Ranges.size()) - 1;
    if (Ranges[std::size_t(last)] <= Value + 0.001) {
        return last + 1;
    }
    for (int i = 0; i <= last; ++i) {
        if (Ranges[std::size_t(i)] >= Value - 0.001) {
            return i + 1;
        }
    }
    return 1;
}

// Returns the 0-based index of the nearest point: a point wins once it is no lower than Value
// minus half the gap to the next point. With points 0, 10, 20, the value 14 gives 1, 16 gives 2,
// and 15, halfway, gives 1. An empty list gives 0; anything at or past the last point gives the
// last index.
int TCtlCorrsMap::NearestRangeIndex(std::span<const double> Ranges, double Value) {
    const int last = int(Ranges.size()) - 1;
    if (last < 0) {
        return 0;
    }
    if (Ranges[std::size_t(last)] <= Value + 0.001) {
        return last;
    }
    for (int i = 0; i <= last; ++i) {
        const double h = i < last ? (Ranges[std::size_t(i + 1)] - Ranges[std::size_t(i)]) / 2 : 0;
        if (Ranges[std::size_t(i)] >= Value - h - 0.001) {
            return i;
        }
    }
    return last;
}

// V is the cell value and D the default. Equality within a relative 1e-12 gives grey; below Min
// gives blue and above Max magenta. Otherwise TCommon::GradientColor gets the green pair with the
// span Min to D for values under the default, or the red pair with D to Max for values over it.
TColor TCtlCorrsMap::CellValueColor(double V, double D, double Min, double Max) {
    if (std::fabs(V - D) <= std::max(std::min(std::fabs(V), std::fabs(D)) * 1e-12, 1e-12)) {
        return KEqual;
    }
    if (V < D) {
        if (V < Min) {
            return KBelowMin;
        }
        return TCommon::GradientColor(KPaleGreen, KGreen, Min, D, V, D);
    }
    if (V > Max) {
        return KAboveMax;
    }
    return TCommon::GradientColor(KPaleRed, KRedGradient, D, Max, V, D);
}

// Picks the decimals for step captions: 0.05 gives "%.2f", 0.5 gives "%.1f", and 1 or more gives
// "%.0f". A step of 0.5 labels the buttons "+0.5", "+2.5" and "+5.0".
QString TCtlCorrsMap::StepCaptionFormat(double Step) {
    if (Step < 0.1) {
        return QStringLiteral("%.2f");
    }
    return Step >= 1 ? QStringLiteral("%.0f") : QStringLiteral("%.1f");
}

// --- creation

TCtlCorrsMap::TCtlCorrsMap(QWidget* AOwner, TMapCorrs* AMapCorrs) : QWidget(AOwner), FMapCorrs(AMapCorrs) {
    setObjectName(QStringLiteral("CtlCorrsMap"));
    // Starts hidden; the owner shows it.
    hide();
    if (Config) {
        FInverted = Config->Preferences()->InvertedCorrsMap();
    }
    if (OrvexControllerVcl) {
        FInput1Action = OrvexControllerVcl->Action("ActPreferenceInput1OnCorrsMap");
        FOutput1Action = OrvexControllerVcl->Action("ActPreferenceOutput1OnCorrsMap");
    }
    // The widgets are built first because the subscriptions and bindings below refer to them.
    BuildControls();
    if (MessageQueue) {
        MessageQueue->Subscribe(QStringLiteral("INVERTED_CORRS_MAP"), false,
                                TMessageHandler(this, &TCtlCorrsMap::InvertedChanged));
        MessageQueue->Subscribe(QStringLiteral("OUTPUT_1_CORRS_MAP"), false,
                                TMessageHandler(this, &TCtlCorrsMap::Output1Changed));
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_ADD"), false,
                                TMessageHandler(this, &TCtlCorrsMap::MarkingsAdd));
        MessageQueue->Subscribe(QStringLiteral("MARKINGS_CLEAR"), false,
                                TMessageHandler(this, &TCtlCorrsMap::MarkingsClear));
    }
    // Bindings only follow later changes. The calls after this one fill the current texts, units
    // and enabled state once.
    BindVariables();
    RefreshAllTexts();
    RefreshUnits();
    EnabledChanged();
    UpdateButtonCaptions();
    // Map 8 shows no name label.
    LblMapCorrsName->setVisible(FMapCorrs->FCorrNum != cmCorrsMap8);
}

TCtlCorrsMap::~TCtlCorrsMap() {
    // Set first so the key-press handler ignores keys that arrive during teardown.
    FDestroying = true;
    if (Binder) {
        // Removes the bindings whose handlers capture this, so a later variable change reaches no
        // destroyed control.
        Binder->UnbindControls(PnlCorrsMap);
        Binder->UnbindControls(this);
    }
}

TModuleTarvo* TCtlCorrsMap::Tarvo() const {
    // Returns nullptr without a manager or a Tarvo module; callers check for it.
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

void TCtlCorrsMap::BuildControls() {
    PnlCorrsMap = MakePanel(this, "PnlCorrsMap");
    // A starting size only; UpdateControlSize replaces every geometry once the panel is resized.
    PnlCorrsMap->setGeometry(0, 0, 800, 460);
    // eventFilter handles resizes of this panel and of the values grid, painting of the row unit
    // strip, clicks on the show/hide strip and double clicks on the header grids.
    PnlCorrsMap->installEventFilter(this);
    PnlCorrsMapLeft = MakePanel(PnlCorrsMap, "PnlCorrsMapLeft");
    PnlCorrsMapLeftGrids = MakePanel(PnlCorrsMapLeft, "PnlCorrsMapLeftGrids");
    PnlCorrsMapLeftGrids->installEventFilter(this);
    PnlCorrsMapDisabled = MakeLabel(PnlCorrsMapLeftGrids, "PnlCorrsMapDisabled");
    PnlCorrsMapDisabled->setAlignment(Qt::AlignCenter);
    PnlCorrsMapRangeCols = MakePanel(PnlCorrsMapLeftGrids, "PnlCorrsMapRangeCols");
    auto* colsUnits = MakePanel(PnlCorrsMapRangeCols, "PnlRangeColsUnits");
    colsUnits->setGeometry(0, 0, 40, KHeaderSize);
    LblColsUnit = MakeLabel(colsUnits, "LblColsUnit");
    LblColsUnit->setGeometry(0, 0, 40, KHeaderSize);
    LblColsUnit->setAlignment(Qt::AlignCenter);
    AdvStGRangeCols = MakeGrid(PnlCorrsMapRangeCols, "AdvStGRangeCols", KPoints, 1);
    PnlCorrsMapValues = MakePanel(PnlCorrsMapLeftGrids, "PnlCorrsMapValues");
    auto* rowsUnits = MakePanel(PnlCorrsMapValues, "PnlRangeRowsUnits");
    rowsUnits->setGeometry(0, 0, 16, 400);
    PntRowsUnit = MakePanel(rowsUnits, "PntRowsUnit");
    PntRowsUnit->setGeometry(0, 0, 16, 400);
    PntRowsUnit->installEventFilter(this);
    AdvStGRangeRows = MakeGrid(PnlCorrsMapValues, "AdvStGRangeRows", 1, KPoints);
    AdvStGValues = MakeGrid(PnlCorrsMapValues, "AdvStGValues", KPoints, KPoints);
    AdvStGValues->setSelectionMode(QAbstractItemView::ContiguousSelection);
    AdvStGValues->installEventFilter(this);
    AdvStGValues->viewport()->installEventFilter(this);
    for (TAdvStringGrid* header : {AdvStGRangeCols, AdvStGRangeRows}) {
        header->setSelectionMode(QAbstractItemView::SingleSelection);
        header->viewport()->installEventFilter(this);
    }
    // The crosshair panels are children of the values viewport, so CrossPosition's viewport
    // coordinates place them directly. Mouse events pass through them to the cells beneath.
    AdvPnlActualCrossRows = new TAdvSmoothPanel(AdvStGValues->viewport());
    AdvPnlActualCrossRows->setObjectName(QStringLiteral("AdvPnlActualCrossRows"));
    AdvPnlActualCrossCols = new TAdvSmoothPanel(AdvStGValues->viewport());
    AdvPnlActualCrossCols->setObjectName(QStringLiteral("AdvPnlActualCrossCols"));
    for (TAdvSmoothPanel* cross : {AdvPnlActualCrossRows, AdvPnlActualCrossCols}) {
        TVclCommon::PrepareCrossPanel(cross);
        cross->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    PnlShowHide = MakeLabel(PnlCorrsMap, "PnlShowHide", QStringLiteral(">"));
    PnlShowHide->setAlignment(Qt::AlignCenter);
    PnlShowHide->setToolTip(Tr("Show/hide corrections map settings"));
    PnlShowHide->installEventFilter(this);
    PnlShowHide->setCursor(Qt::PointingHandCursor);

    PnlCorrsMapRight = MakePanel(PnlCorrsMap, "PnlCorrsMapRight");
    LblMapCorrsName = MakeLabel(PnlCorrsMapRight, "LblMapCorrsName");
    LblMapCorrsName->setGeometry(4, 2, 218, 20);
    QFont bold = LblMapCorrsName->font();
    bold.setBold(true);
    LblMapCorrsName->setFont(bold);
    PnlMapCorrsRangeError = MakeLabel(PnlCorrsMapRight, "PnlMapCorrsRangeError", QStringLiteral("!"));
    PnlMapCorrsRangeError->setGeometry(200, 2, 22, 20);
    PnlMapCorrsRangeError->setAlignment(Qt::AlignCenter);
    Fill(PnlMapCorrsRangeError, RGBToColor(255, 0, 0));
    PnlMapCorrsRangeError->hide();
    ChBMapCorrsEnabled = new QCheckBox(Tr("Enable map"), PnlCorrsMapRight);
    ChBMapCorrsEnabled->setObjectName(QStringLiteral("ChBMapCorrsEnabled"));
    ChBMapCorrsEnabled->setGeometry(4, 24, 218, 22);
    PnlAutoJumpWarning = MakeLabel(PnlCorrsMapRight, "PnlAutoJumpWarning", Tr("Auto jump is active"));
    PnlAutoJumpWarning->setGeometry(4, 48, 218, 18);
    PnlAutoJumpWarning->hide();

    PnlMapCorrsInfo = MakePanel(PnlCorrsMapRight, "PnlMapCorrsInfo");
    PnlMapCorrsInfo->setGeometry(4, 68, 218, 104);
    // Three tables read together by index: even entries step up and odd entries step down, by 1, 5
    // and 10 in turn. UpdateButtonCaptions relies on the same order.
    static const char* const stepNames[] = {"BtnMapCorrPlus1",  "BtnMapCorrMinus1", "BtnMapCorrPlus5",
                                            "BtnMapCorrMinus5", "BtnMapCorrPlus10", "BtnMapCorrMinus10"};
    static const char* const stepHints[] = {"(Ctrl+Up) / (NumPad[+])",
                                            "(Ctrl+Down) / (NumPad[-])",
                                            "(Ctrl+NumPad[+])",
                                            "(Ctrl+NumPad[-])",
                                            "(Ctrl+Shift+Up) / (Shift+NumPad[+])",
                                            "(Ctrl+Shift+Down) / (Shift+NumPad[-])"};
    static const int stepDeltas[] = {1, -1, 5, -5, 10, -10};
    for (int i = 0; i < 6; ++i) {
        auto* button = new TAdvGlowButton(PnlMapCorrsInfo);
        button->setObjectName(QLatin1String(stepNames[i]));
        // Two columns of three rows; for example, i = 3 sits at (108, 26).
        button->setGeometry((i % 2) * 108, (i / 2) * 26, 106, 24);
        button->setToolTip(QLatin1String(stepHints[i]));
        // NoFocus keeps focus on the grid during a click, and EnterEditMode after each action
        // returns focus to it in any case.
        button->setFocusPolicy(Qt::NoFocus);
        const int delta = stepDeltas[i];
        button->OnClick = [this, delta](TAdvGlowButton*) {
            ChangeSelectedValues(delta);
            EnterEditMode();
        };
        StepButtons[std::size_t(i)] = button;
    }
    BtnMapCorrZero = new TAdvGlowButton(PnlMapCorrsInfo);
    BtnMapCorrZero->setObjectName(QStringLiteral("BtnMapCorrZero"));
    BtnMapCorrZero->setGeometry(0, 78, 106, 24);
    BtnMapCorrZero->setToolTip(QStringLiteral("(Ctrl+0)"));
    BtnMapCorrZero->setFocusPolicy(Qt::NoFocus);
    BtnMapCorrZero->OnClick = [this](TAdvGlowButton*) {
        BtnMapCorrZeroClick();
        EnterEditMode();
    };
    BtnMapCorrReset = new TAdvGlowButton(PnlMapCorrsInfo);
    BtnMapCorrReset->setObjectName(QStringLiteral("BtnMapCorrReset"));
    BtnMapCorrReset->setGeometry(108, 78, 106, 24);
    BtnMapCorrReset->setToolTip(Tr("Reset"));
    BtnMapCorrReset->setFocusPolicy(Qt::NoFocus);
    BtnMapCorrReset->OnClick = [this](TAdvGlowButton*) {
        BtnMapCorrResetClick();
        EnterEditMode();
    };
    BtnMapCorrConf = new TAdvGlowButton(PnlCorrsMapRight);
    BtnMapCorrConf->setObjectName(QStringLiteral("BtnMapCorrConf"));
    BtnMapCorrConf->SetCaption(Tr("Ranges..."));
    BtnMapCorrConf->setToolTip(Tr("Corrections map ranges"));
    BtnMapCorrConf->setGeometry(4, 176, 218, 26);
    BtnMapCorrConf->OnClick = [this](TAdvGlowButton*) {
        BtnMapCorrConfClick();
        EnterEditMode();
    };

    AdvGrBFuncAndVal = new TAdvGroupBox(PnlCorrsMapRight);
    AdvGrBFuncAndVal->setObjectName(QStringLiteral("AdvGrBFuncAndVal"));
    AdvGrBFuncAndVal->setGeometry(4, 206, 218, 66);
    GwBConfMapCorrFunction = new TAdvGlowButton(AdvGrBFuncAndVal);
    GwBConfMapCorrFunction->setObjectName(QStringLiteral("GwBConfMapCorrFunction"));
    GwBConfMapCorrFunction->setToolTip(Tr("Corrections map function"));
    GwBConfMapCorrFunction->setGeometry(4, 8, 210, 26);
    GwBConfMapCorrValuesRW = new TAdvGlowButton(AdvGrBFuncAndVal);
    GwBConfMapCorrValuesRW->setObjectName(QStringLiteral("GwBConfMapCorrValuesRW"));
    GwBConfMapCorrValuesRW->setToolTip(Tr("Corrections map values"));
    GwBConfMapCorrValuesRW->setGeometry(4, 36, 210, 26);

    GrBBanksConfig = new TAdvGroupBox(PnlCorrsMapRight);
    GrBBanksConfig->setObjectName(QStringLiteral("GrBBanksConfig"));
    GrBBanksConfig->setGeometry(4, 276, 218, 92);
    BtnMapCorrConfBanks = new TAdvGlowButton(GrBBanksConfig);
    BtnMapCorrConfBanks->setObjectName(QStringLiteral("BtnMapCorrConfBanks"));
    BtnMapCorrConfBanks->SetCaption(Tr("Banks..."));
    BtnMapCorrConfBanks->setGeometry(4, 8, 100, 26);
    if (OrvexControllerVcl) {
        BtnMapCorrConfBanks->SetAction(OrvexControllerVcl->Action("ActDlgConfigBanks"));
    }
    {
        // The Banks button keeps its action and then gives the keys back to the grid.
        auto previous = BtnMapCorrConfBanks->OnClick;
        BtnMapCorrConfBanks->OnClick = [this, previous](TAdvGlowButton* Sender) {
            if (previous) {
                previous(Sender);
            }
            EnterEditMode();
        };
    }
    GwBConfMapCorrBank = new TAdvGlowButton(GrBBanksConfig);
    GwBConfMapCorrBank->setObjectName(QStringLiteral("GwBConfMapCorrBank"));
    GwBConfMapCorrBank->setGeometry(108, 8, 106, 26);
    PnlBanksInfo = MakePanel(GrBBanksConfig, "PnlBanksInfo");
    PnlBanksInfo->setGeometry(4, 38, 210, 50);
    LblBankInfo = MakeLabel(PnlBanksInfo, "LblBankInfo");
    LblBankInfo->setGeometry(0, 0, 210, 50);
    LblBankInfo->setWordWrap(true);

    PnlDITbAddDoNotSubstGas = MakePanel(PnlCorrsMapRight, "PnlDITbAddDoNotSubstGas");
    PnlDITbAddDoNotSubstGas->setGeometry(4, 372, 218, 26);
    ChBDITbAddDoNotSubstGas = new QCheckBox(Tr("Do not subtract gas time"), PnlDITbAddDoNotSubstGas);
    ChBDITbAddDoNotSubstGas->setObjectName(QStringLiteral("ChBDITbAddDoNotSubstGas"));
    ChBDITbAddDoNotSubstGas->setGeometry(2, 2, 214, 22);
    PnlDITbAddDoNotSubstGas->hide();

    // Grids: texts and hints, painting, editing and keys.
    const auto draw = [this](TAdvStringGrid* Sender, QPainter& Painter, int ACol, int ARow, const QRect& Rect,
                             const TAdvStringGrid::TGridDrawState& State) {
        // One drawing handler serves all three grids; only the values grid gets value colours and
        // pressure points.
        if (Sender == AdvStGValues) {
            DrawValueCell(Painter, ACol, ARow, Rect, State.Selected, State.Focused);
        } else {
            DrawHeaderCell(Sender, Painter, ACol, ARow, Rect, State.Focused);
        }
    };
    for (TAdvStringGrid* grid : {AdvStGRangeCols, AdvStGRangeRows, AdvStGValues}) {
        grid->OnDrawCell = draw;
    }
    AdvStGValues->OnGridHint = [this](TAdvStringGrid*, int ARow, int ACol, QString& HintStr) {
        // Hints appear only for cells outside the value limits; a value within range leaves
        // HintStr as it was. The first cell's limits serve every cell, and ARow is turned into a
        // data row first.
        if (ARow < 0 || ARow >= KPoints || ACol < 0 || ACol >= KPoints) {
            return;
        }
        TMapCorrsValueVariable* cell = FMapCorrs->Cell(DisplayRow(ARow), ACol);
        double min = 0;
        double max = 0;
        FMapCorrs->FCorrValue[0]->GetValidValuesMinMax(min, max);
        const double v = cell->DoubleValue();
        if (v < min) {
            HintStr = Tr("Value is BELOW MINIMUM supported value");
        } else if (v > max) {
            HintStr = Tr("Value is ABOVE MAXIMUM supported value");
        }
    };
    AdvStGValues->OnCellValidate = [this](TAdvStringGrid*, int ACol, int ARow, QString& Value, bool& Valid) {
        Valid = ValidateCellValue(ACol, ARow, Value);
    };
    AdvStGValues->OnKeyDown = [](TAdvStringGrid*, TVirtualKey& Key, TShiftState) {
        // NumPad + and - are kept from the grid's own key handling; stepping on those keys is left
        // to GridKeyboardEvent.
        if (Key == VK_ADD || Key == VK_SUBTRACT) {
            Key = 0;
        }
    };
    // "+" and "-" never start an edit; typed inside the editor they stay.
    AdvStGValues->OnKeyPress = [this](TAdvStringGrid* Sender, QChar& Key) {
        if (!FDestroying && !Sender->IsEditing() && (Key == QLatin1Char('+') || Key == QLatin1Char('-'))) {
            Key = QChar();
        }
    };
    // The header grids step a range point up or down; the bool tells RangeHeaderKeyDown which
    // axis.
    AdvStGRangeCols->OnKeyDown = [this](TAdvStringGrid*, TVirtualKey& Key, TShiftState Shift) {
        RangeHeaderKeyDown(false, Key, Shift);
    };
    AdvStGRangeRows->OnKeyDown = [this](TAdvStringGrid*, TVirtualKey& Key, TShiftState Shift) {
        RangeHeaderKeyDown(true, Key, Shift);
    };
    UpdateHeaderCursors();
    ApplyShowHide(true);  // lays the controls out
}

void TCtlCorrsMap::BindVariables() {
    // Without a Binder nothing follows the variables, and the texts stay as RefreshAllTexts wrote
    // them.
    if (!Binder) {
        return;
    }
    for (int i = 0; i < KPoints * KPoints; ++i) {
        // Each cell variable refreshes only its own grid text and then calls OnValueChanged.
        Binder->BindReadOnly(FMapCorrs->FCorrValue[std::size_t(i)], AdvStGValues,
                             [this, i](const TVariableChange&) {
                                 RefreshCell(i);
                                 if (OnValueChanged) {
                                     OnValueChanged();
                                 }
                             });
    }
    for (int i = 0; i < KPoints; ++i) {
        // FLocalRangeX holds the row points and FLocalRangeY the column points. A range change
        // also moves the pressure points, whose positions come from the ranges.
        Binder->BindReadOnly(FMapCorrs->FLocalRangeX[std::size_t(i)], AdvStGRangeRows,
                             [this](const TVariableChange&) {
                                 RefreshRangeHeaders();
                                 UpdateFuelPressureMap();
                             });
        Binder->BindReadOnly(FMapCorrs->FLocalRangeY[std::size_t(i)], AdvStGRangeCols,
                             [this](const TVariableChange&) {
                                 RefreshRangeHeaders();
                                 UpdateFuelPressureMap();
                             });
    }
    for (TVariable* v : {static_cast<TVariable*>(FMapCorrs->FLocalRangeRow),
                         static_cast<TVariable*>(FMapCorrs->FLocalRangeCol)}) {
        // The working-point indices decide which cells form the silver block, so a change here
        // only repaints.
        Binder->BindReadOnly(v, AdvStGValues, [this](const TVariableChange&) { RepaintValues(); });
    }
    Binder->BindReadOnly(FMapCorrs->FCorrsRangeRows, PntRowsUnit,
                         [this](const TVariableChange&) { RefreshUnits(); });
    Binder->BindReadOnly(FMapCorrs->FCorrsRangeCols, LblColsUnit,
                         [this](const TVariableChange&) { RefreshUnits(); });
    // The three custom menus of this map are selected by its map number.
    const int n = FMapCorrs->FCorrNum;
    if (Custom && BindingUtils) {
        const auto changed = BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_VariableChanged);
        const auto clicked = BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_MenuClicked);
        Binder->BindCustomParam(FMapCorrs->FCorrsFunction, Custom->FCustomMapCorrsFunction[std::size_t(n)],
                                GwBConfMapCorrFunction, changed, clicked);
        Binder->BindCustomParam(FMapCorrs->FCorrsValuesTypeRW,
                                Custom->FCustomMapCorrsValuesRW[std::size_t(n)], GwBConfMapCorrValuesRW,
                                changed, clicked);
        Binder->BindCustomParam(FMapCorrs->FCorrsBank, Custom->FCustomMapCorrsBank[std::size_t(n)],
                                GwBConfMapCorrBank, changed, clicked);
    }
    Binder->Bind(FMapCorrs->FCorrsEnabled, ChBMapCorrsEnabled, QStringLiteral("Checked"),
                 {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
    // After the binding has written the click: the invalidation check and the DI proposals.
    connect(ChBMapCorrsEnabled, &QCheckBox::clicked, this, [this] {
        InvalidateGasMapIfNeeded(false);
        const TMapCorrsNumber num = FMapCorrs->FCorrNum;
        // Proposals run only when the map has just been enabled, direct injection is present, the
        // map has no values yet and a controller exists. Maps 6 and 7 also need no active EZP; map
        // 8 is proposed regardless.
        if (!Enabled(FMapCorrs->FCorrsEnabled) || !OrvexManager || !OrvexManager->GetDirectInjection() ||
            FMapCorrs->HasCorrValues() || !OrvexController) {
            return;
        }
        auto* emul = OrvexManager->FindModule<TModuleEmul>();
        const bool ezp = emul && emul->UIState()->IsAnyEzpActive();
        if (num == cmCorrsMap6 && !ezp) {
            OrvexController->EnableDIPetrolAddingAfterStop();
        } else if (num == cmCorrsMap7 && !ezp) {
            OrvexController->EnableDIPetrolPetrolAddingSmart();
        } else if (num == cmCorrsMap8) {
            OrvexController->EnableDIAngleDelayMap();
        }
    });
    Binder->BindReadOnly(FMapCorrs->FCorrsEnabled, PnlCorrsMapValues,
                         [this](const TVariableChange&) { EnabledChanged(); });
    Binder->BindReadOnly(FMapCorrs->FLocalProblemsWithFuncOrValueRW, AdvGrBFuncAndVal,
                         [this](const TVariableChange&) {
                             const bool problem = Enabled(FMapCorrs->FLocalProblemsWithFuncOrValueRW);
                             // Magenta while the function or value type has a problem; no fill
                             // otherwise.
                             Fill(AdvGrBFuncAndVal, problem ? RGBToColor(255, 0, 255) : clNone);
                             AdvGrBFuncAndVal->setAutoFillBackground(problem);
                         });
    TModuleTarvo* tarvo = Tarvo();
    // Without the Tarvo module, the range error, bank and DI bindings below are all skipped.
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* t = tarvo->UIState();
    Binder->BindReadOnly(t->FRealMapCorrsRangeError, PnlMapCorrsRangeError,
                         [this, t](const TVariableChange&) {
                             PnlMapCorrsRangeError->setVisible(Enabled(t->FRealMapCorrsRangeError));
                             PnlMapCorrsRangeError->setToolTip(t->FRealMapCorrsRangeError->VarDesc());
                         });
    for (TVariable* v :
         {static_cast<TVariable*>(t->FBankInjectorBits), static_cast<TVariable*>(t->FConfigCylindersCount)}) {
        Binder->BindReadOnly(v, LblBankInfo, [this](const TVariableChange&) {
            UpdateBankInfo();
            UpdateBanksWarning();
        });
    }
    // These are the bank warning inputs for gas maps. Other maps get no warning and lose the group
    // title.
    if (IsGasMap(FMapCorrs->FCorrNum)) {
        for (TVariable* v :
             {static_cast<TVariable*>(FMapCorrs->FCorrsEnabled),
              static_cast<TVariable*>(FMapCorrs->FCorrsBank), static_cast<TVariable*>(t->FBankInjectorBits),
              static_cast<TVariable*>(t->FLocalAllActiveGasCorrsMapsB1),
              static_cast<TVariable*>(t->FLocalAllActiveGasCorrsMapsB2)}) {
            Binder->BindReadOnly(v, GrBBanksConfig, [this](const TVariableChange&) { UpdateBanksWarning(); });
        }
    } else {
        GrBBanksConfig->setTitle(QString());
    }
    // OrvexManager is set here, because Tarvo() found its module through it.
    if (auto* di = OrvexManager->FindModule<TModuleDI>()) {
        Binder->Bind(di->UIState()->FDIDoNotSubstGasForTbAdd, ChBDITbAddDoNotSubstGas,
                     QStringLiteral("Checked"), {boReadWrite, boBoolValue}, QStringLiteral("OnClick"));
        if (BindingUtils) {
            Binder->BindReadOnly(di->UIState()->FDIDoNotSubstGasForTbAdd, PnlDITbAddDoNotSubstGas,
                                 BindingUtils->Handler(&TBindingUtils::PanelWarnOptionEnabled));
        }
    }
}

// --- texts

int TCtlCorrsMap::DisplayRow(int Row) const {
    // Maps a data row to a grid row and back. With FInverted, row 0 is drawn at the bottom: 0 and
    // 14 swap, 3 and 11 swap.
    return FInverted ? KPoints - 1 - Row : Row;
}

void TCtlCorrsMap::RefreshCell(int Index) {
    // Index runs row-major over data rows; DisplayRow gives the grid row.
    const int row = Index / KPoints;
    const int col = Index % KPoints;
    AdvStGValues->SetCells(col, DisplayRow(row), FMapCorrs->FCorrValue[std::size_t(Index)]->Formatted());
}

void TCtlCorrsMap::RefreshRangeHeaders() {
    for (int i = 0; i < KPoints; ++i) {
        // Only the row header follows the inversion; columns keep their order.
        AdvStGRangeRows->SetCells(0, DisplayRow(i), FMapCorrs->FLocalRangeX[std::size_t(i)]->Formatted());
        AdvStGRangeCols->SetCells(i, 0, FMapCorrs->FLocalRangeY[std::size_t(i)]->Formatted());
    }
}

void TCtlCorrsMap::RefreshAllTexts() {
    for (int i = 0; i < KPoints * KPoints; ++i) {
        RefreshCell(i);
    }
    RefreshRangeHeaders();
}

void TCtlCorrsMap::RefreshUnits() {
    if (Custom) {
        LblColsUnit->setText(Custom->MapMapCorrRangeToShortName(FMapCorrs->FCorrsRangeCols->IntValue()));
        // The row unit is kept as a property and drawn by the paint filter in eventFilter;
        // update() asks for that paint.
        PntRowsUnit->setProperty("UnitText",
                                 Custom->MapMapCorrRangeToShortName(FMapCorrs->FCorrsRangeRows->IntValue()));
    }
    PntRowsUnit->update();
}

void TCtlCorrsMap::InvertedChanged(const TMessageParams&) {
    // Without Config the value stays as it is, so nothing changes.
    const bool inverted = Config ? Config->Preferences()->InvertedCorrsMap() : FInverted;
    if (inverted == FInverted) {
        return;
    }
    // Read before the flip, while the grid rows still follow the old order. After the flip, grid
    // rows 2 to 4 become 10 to 12.
    const QRect selection = Selection();
    FInverted = inverted;
    RefreshAllTexts();
    // The column header moves between top and bottom with the inversion, so the layout is redone.
    UpdateControlSize(nullptr);
    // The selection keeps covering the same data cells.
    SetSelection(selection.left(), KPoints - 1 - selection.bottom(), selection.right(),
                 KPoints - 1 - selection.top());
    RepaintValues();
}

void TCtlCorrsMap::Output1Changed(const TMessageParams&) {
    // The grid repaint is left to the next UpdateCyclicValues, and happens there only while the
    // map is enabled.
    UpdateFuelPressureMap();
    FRepaintGridRequired = true;
}

void TCtlCorrsMap::MarkingsAdd(const TMessageParams&) {
    // Marks the working point from the last calculation, as a data row, and never marks the same
    // cell twice. The CalculateActualRangeIdx call afterwards only refreshes crosshair and
    // headers.
    const int col = FActualRangeColsIdx;
    const int row = FActualRangeRowsIdx;
    if (IsMarked(col, row)) {
        return;
    }
    CalculateActualRangeIdx();
    FMarkings.push_back({col, row});
    RepaintValues();
}

void TCtlCorrsMap::MarkingsClear(const TMessageParams&) {
    FMarkings.clear();
    RepaintValues();
}

// Col and DataRow are data coordinates, so marks stay on the same cells when the view inverts.
bool TCtlCorrsMap::IsMarked(int Col, int DataRow) const {
    return std::any_of(FMarkings.begin(), FMarkings.end(), [Col, DataRow](const TCtlCorrsMapMarking& M) {
        return M.Col == Col && M.Row == DataRow;
    });
}

void TCtlCorrsMap::EnabledChanged() {
    const bool enabled = Enabled(FMapCorrs->FCorrsEnabled);
    PnlMapCorrsInfo->setVisible(enabled);
    PnlCorrsMapRangeCols->setVisible(enabled);
    PnlCorrsMapValues->setVisible(enabled);
    PnlCorrsMapDisabled->setVisible(!enabled);
    // Focus is taken only when the grid can accept it.
    if (enabled && AdvStGValues->isVisible()) {
        AdvStGValues->setFocus();
    }
    PositionCrosshair();
}

void TCtlCorrsMap::UpdateBankInfo() {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        return;
    }
    // Builds a text of the form "B1: … B2: …" with each bank's injectors in compact form.
    LblBankInfo->setText(Format(QStringLiteral("%s: %s   %s: %s"),
                                {QStringLiteral("B1"), tarvo->GetBankInjectorsString(1, bfCompactNumbers),
                                 QStringLiteral("B2"), tarvo->GetBankInjectorsString(2, bfCompactNumbers)}));
}

void TCtlCorrsMap::UpdateBanksWarning() {
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo || !IsGasMap(FMapCorrs->FCorrNum)) {
        return;
    }
    TUIStateTarvo* t = tarvo->UIState();
    const bool a = Enabled(t->FLocalAllActiveCylsB1);
    const bool b = Enabled(t->FLocalAllActiveCylsB2);
    const bool o = Enabled(t->FLocalOptionCorrsMapActive);
    const bool g1 = Enabled(t->FLocalAllActiveGasCorrsMapsB1);
    const bool g2 = Enabled(t->FLocalAllActiveGasCorrsMapsB2);
    // p is the bank-wide case and needs the option flag. q means this map is enabled and assigned
    // to bank 2 while a holds, or to bank 1 while b holds. If neither holds, the frame is plain
    // grey with no hint. p gives a red frame and q alone an orange one, and the hint says which
    // held and lists the enabled maps' banks.
    const bool p = o && ((a && g2) || (!a && b && g1) || (!a && !b && (g1 || g2)));
    const int bank = FMapCorrs->FCorrsBank->IntValue();
    const bool q = Enabled(FMapCorrs->FCorrsEnabled) &&
                   ((a && bank == MapCorrs_BANK_2) || (b && bank == MapCorrs_BANK_1));
    if (!p && !q) {
        GrBBanksConfig->SetBorderStyle(TAdvGroupBox::bsNone);
        GrBBanksConfig->SetBorderColor(RGBToColor(128, 128, 128));
        GrBBanksConfig->setToolTip(QString());
        return;
    }
    GrBBanksConfig->SetBorderStyle(TAdvGroupBox::bsSingle);
    GrBBanksConfig->SetBorderColor(p ? RGBToColor(255, 0, 0) : RGBToColor(255, 128, 0));
    QStringList lines;
    if (p) {
        lines << QStringLiteral("!!! ") +
                     Tr("Active correction maps do not allow gas time correction for both banks.");
    }
    if (q) {
        lines << QStringLiteral("!!! ") + Tr("This corrections map does not affect gas time correction.");
    }
    lines << QString() << Tr("Please check the assignment of correction maps to banks.") << QString()
          << Tr("Banks for active correction maps") + QStringLiteral(":");
    // Only the first four maps of the Tarvo state are listed.
    for (int m = 0; m < 4; ++m) {
        TMapCorrs* map = t->FMapCorrs[std::size_t(m)];
        if (Enabled(map->FCorrsEnabled)) {
            lines << QStringLiteral("* ") + map->FormatMapCorrsName(cfoShortCaption) + QStringLiteral(": ") +
                         map->FormatBankAssignment();
        }
    }
    lines << QString() << Tr("Bank assignment") + QStringLiteral(": ") + LblBankInfo->text();
    GrBBanksConfig->setToolTip(lines.join(QLatin1Char('\n')));
}

// --- view operations

void TCtlCorrsMap::PrepareControls(TResizeHelper* AHelper) {
    // The helper's width scale sizes the settings column. The crosshair panels are left out of its
    // resizing because PositionCrosshair sizes them.
    FResizeHelper = AHelper;
    if (AHelper) {
        AHelper->AddIgnoredControl(AdvPnlActualCrossRows, true, true);
        AHelper->AddIgnoredControl(AdvPnlActualCrossCols, true, true);
    }
}

// GridRow is a grid row, not a data row. Returns false when out of range or when the cell has no
// valid rectangle, such as before the grid is laid out.
bool TCtlCorrsMap::CellRect(int Col, int GridRow, QRect& Rect) const {
    if (Col < 0 || Col >= KPoints || GridRow < 0 || GridRow >= KPoints) {
        return false;
    }
    Rect = AdvStGValues->visualRect(AdvStGValues->model()->index(GridRow, Col));
    return Rect.isValid();
}

// At 1000 × 460, with scale 1 and the settings shown, the settings column is 226 wide at x 774,
// the strip 14 wide at x 760 and the grids 760 wide. Not inverted, the column header takes the top
// 26 pixels and the values grid is 720 × 434 from x 40. Cells are then 720 / 15 = 48 wide and 434
// / 15 = 28 high, so the font size is min(25, 15) = 15, clamped to 14 pixels.
void TCtlCorrsMap::UpdateControlSize(QWidget* AControl) {
    // Left part: the grids; the settings column keeps its designed width, scaled as its controls.
    const int w = PnlCorrsMap->width();
    const int h = PnlCorrsMap->height();
    const double scale = FResizeHelper ? FResizeHelper->FWidthScale : 1.0;
    const int rightWidth = int(std::lround(KRightWidth * scale));
    const int showHideWidth = int(std::lround(KShowHideWidth * scale));
    // A hidden settings column takes no width, and its panel is placed just past the right edge.
    const int right = PnlCorrsMapRight->isVisible() ? rightWidth : 0;
    PnlCorrsMapRight->setGeometry(w - right, 0, rightWidth, h);
    PnlShowHide->setGeometry(w - right - showHideWidth, 0, showHideWidth, h);
    PnlCorrsMapLeft->setGeometry(0, 0, std::max(0, w - right - showHideWidth), h);
    PnlCorrsMapLeftGrids->setGeometry(PnlCorrsMapLeft->rect());
    const int gw = PnlCorrsMapLeftGrids->width();
    const int gh = PnlCorrsMapLeftGrids->height();
    PnlCorrsMapDisabled->setGeometry(0, 0, gw, gh);
    // The column header stands under the grid while the rows are inverted.
    const int headerTop = FInverted ? gh - KHeaderSize : 0;
    PnlCorrsMapRangeCols->setGeometry(0, headerTop, gw, KHeaderSize);
    LblColsUnit->parentWidget()->setGeometry(0, 0, 40, KHeaderSize);
    AdvStGRangeCols->setGeometry(40, 0, std::max(0, gw - 40), KHeaderSize);
    PnlCorrsMapValues->setGeometry(0, FInverted ? 0 : KHeaderSize, gw, std::max(0, gh - KHeaderSize));
    const int vh = PnlCorrsMapValues->height();
    PntRowsUnit->parentWidget()->setGeometry(0, 0, 16, vh);
    PntRowsUnit->setGeometry(0, 0, 16, vh);
    AdvStGRangeRows->setGeometry(16, 0, 24, vh);
    AdvStGValues->setGeometry(40, 0, std::max(0, gw - 40), vh);
    for (TAdvStringGrid* grid : {AdvStGRangeCols, AdvStGRangeRows, AdvStGValues}) {
        // A resize of one grid equalises only that grid; nullptr equalises all three.
        if (AControl && AControl != grid) {
            continue;
        }
        TVclCommon::ResizeStringGridColumnsEqual(grid, grid->ColCount());
        TVclCommon::ResizeStringGridRowsEqual(grid, grid->RowCount());
    }
    // One font for the three grids, from the values grid's cells: four characters across, one
    // line down.
    const int rowHeight = std::max(0, vh) / KPoints;
    const int colWidth = std::max(0, gw - 40) / KPoints;
    QFont font = AdvStGValues->font();
    font.setPixelSize(std::clamp(std::min(rowHeight - 3, colWidth * 10 / 32), 6, 14));
    font.setBold(false);
    for (TAdvStringGrid* grid : {AdvStGRangeCols, AdvStGRangeRows, AdvStGValues}) {
        if (grid->font() != font) {
            grid->setFont(font);
        }
    }
    PositionCrosshair();
    // Pressure-point pixels depend on the value cells' rectangles.
    if (!AControl || AControl == AdvStGValues) {
        UpdateFuelPressureMap();
    }
}

void TCtlCorrsMap::RetranslateUI() {
    if (Custom) {
        // The custom tables of this map are refreshed first, because the texts below read from
        // them.
        Custom->CustomizeMapCorrs(FMapCorrs->FCorrNum);
    }
    ChBDITbAddDoNotSubstGas->setToolTip(
        Tr("Do not subtract gas time when adding petrol (eg. for EZP)") + QStringLiteral("\n\n") +
        Format(QStringLiteral("(%s)"), {Tr("This option is common for all petrol adding maps")}));
    LblMapCorrsName->setText(FMapCorrs->FormatMapCorrsName(cfoShortCaption));
    UpdateButtonCaptions();
    RefreshUnits();
}

void TCtlCorrsMap::UpdateButtonCaptions() {
    // Captions follow the step of the current value type. A step of 1 gives "+1", "-1", "+5",
    // "-5", "+10" and "-10".
    const double s = FMapCorrs->GetMapCorrsValueStepFromValuesTypeRW();
    const QString format = StepCaptionFormat(s);
    static const int multipliers[] = {1, 1, 5, 5, 10, 10};
    for (int i = 0; i < 6; ++i) {
        StepButtons[std::size_t(i)]->SetCaption((i % 2 == 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                                                Format(format, {s * multipliers[i]}));
    }
    // "=" followed by the rounded default, so a default of 100 shows "=100".
    BtnMapCorrZero->SetCaption(
        Format(QStringLiteral("=%.0f"), {FMapCorrs->FLocalDefaultCorrValue->DoubleValue()}));
    BtnMapCorrReset->SetCaption(QStringLiteral("R"));
}

void TCtlCorrsMap::PrepareShowHideConfigSetting() {
    // Registers once per control and only with Config. Until then, ApplyShowHide does not store
    // the visibility.
    if (!Config || FShowHideRegistered) {
        return;
    }
    FShowHideRegistered = true;
    // The callback reapplies the stored setting whenever the show/hide configuration changes it.
    Config->ShowHide()->AddSetting(objectName(), [this](QObject*) {
        ApplyShowHide(Config->ShowHide()->GetShowHideSetting(objectName()));
    });
    ApplyShowHide(Config->ShowHide()->GetShowHideSetting(objectName()));
}

void TCtlCorrsMap::ApplyShowHide(bool Visible) {
    PnlCorrsMapRight->setVisible(Visible);
    PnlShowHide->setText(Visible ? QStringLiteral(">") : QStringLiteral("<"));
    // Stored only once registered, so the layout call from BuildControls leaves the setting alone.
    if (FShowHideRegistered && Config) {
        Config->ShowHide()->SetShowHideSetting(objectName(), Visible);
    }
    UpdateControlSize(nullptr);
    if (MessageQueue) {
        // Announces the new layout to other subscribers.
        MessageQueue->Publish(this, QStringLiteral("MAP_CORRS_SHOW_HIDE_CHANGED"));
    }
}

void TCtlCorrsMap::UpdateGUIToHardware() {
    const TMapCorrsNumber n = FMapCorrs->FCorrNum;
    const bool direct = OrvexController && OrvexController->UIFlags()[uiDirect];
    // The DI option needs a petrol-adding map and a direct controller. EnableControlsForVer below
    // receives the panel, the module and a version number.
    PnlDITbAddDoNotSubstGas->setVisible(IsPetrolAddingMap(n) && direct);
    if (OrvexManager) {
        if (auto* di = OrvexManager->FindModule<TModuleDI>(); di && IsPetrolAddingMap(n)) {
            TBindingUtils::EnableControlsForVer(PnlDITbAddDoNotSubstGas, di, 5);
        }
        if (TModuleTarvo* tarvo = Tarvo(); tarvo && n == cmCorrsMap8) {
            TBindingUtils::EnableControlsForVer(PnlCorrsMapLeft, tarvo, 7);
            TBindingUtils::EnableControlsForVer(PnlCorrsMapRight, tarvo, 7);
        }
    }
    UpdateFuelPressureMap();
}

void TCtlCorrsMap::EnableEditing(TCellEditingOption Option) {
    // Editing stays on but starts only with a double click. ceEditAndClipboard also allows a
    // rectangular selection for copy and paste.
    AdvStGValues->SetEditing(true);
    AdvStGValues->SetEditOnDblClickOnly(true);
    if (Option == ceEditAndClipboard) {
        AdvStGValues->setSelectionMode(QAbstractItemView::ContiguousSelection);
    }
}

void TCtlCorrsMap::EnterEditMode() {
    // Focus goes back only while the values are shown, that is, while the map is enabled.
    if (PnlCorrsMapValues->isVisible()) {
        TCommonUi::SetFocusControl(AdvStGValues);
    }
}

void TCtlCorrsMap::UpdateCyclicValues() {
    // An edit that ended, Esc or a warning: back to the state where only a double click edits.
    if (!AdvStGValues->IsEditing() && (!AdvStGValues->EditOnDblClickOnly() || !AdvStGValues->Editing())) {
        FCancelEditing = true;
    }
    // FCancelEditing is also set by Esc and by every validation warning. The open editor is closed
    // and double-click-only editing is restored.
    if (FCancelEditing) {
        if (AdvStGValues->IsEditing()) {
            AdvStGValues->HideInplaceEdit();
        }
        AdvStGValues->SetEditing(true);
        AdvStGValues->SetEditOnDblClickOnly(true);
        FCancelEditing = false;
    }
    const std::uint32_t now = TickCount();
    // Unsigned subtraction stays correct when the tick counter wraps.
    if (now - FLastUpdatePressureMapTime > KPressureRefreshMs) {
        UpdateFuelPressureMap();
    }
    const bool enabled = Enabled(FMapCorrs->FCorrsEnabled);
    // The deferred repaint and the working point are skipped while the map is disabled.
    if (enabled && FRepaintGridRequired) {
        FRepaintGridRequired = false;
        RepaintValues();
    }
    if (enabled) {
        CalculateActualRangeIdx();
        // Auto jump also needs FAllowAutoJumpForView; AutoJump checks the preference and the
        // application mode itself.
        if (FAllowAutoJumpForView) {
            AutoJump();
        }
    }
    // The warning label follows the preference alone; the application mode only decides whether
    // AutoJump moves the selection.
    const bool warning = Config && Config->Preferences()->PermitPointAutoJump();
    if (warning != FAutoJumpWarningVisible) {
        FAutoJumpWarningVisible = warning;
        PnlAutoJumpWarning->setVisible(warning);
        RepaintValues();
    }
    // Runs every cycle because the auto-jump state can change without a message.
    UpdateHeaderCursors();
}

// --- working point

bool TCtlCorrsMap::ReadingOfRangeType(int RangeType, double& Value) const {
    // Finds the live variable that gives the working point on an axis of the given range type.
    // Returns false without the Tarvo module, for an unknown type, or when the module holding the
    // variable is missing; Value is then left untouched.
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        return false;
    }
    TUIStateTarvo* t = tarvo->UIState();
    // OrvexManager is set, because Tarvo() found its module through it.
    auto* di = OrvexManager->FindModule<TModuleDI>();
    auto* emul = OrvexManager->FindModule<TModuleEmul>();
    auto* obd = OrvexManager->FindModule<TModuleOBD>();
    const bool direct = OrvexController && OrvexController->UIFlags()[uiDirect];
    TVariable* v = nullptr;
    switch (RangeType) {
        case MapCorrs_Range_Tb:
        case MapCorrs_Range_TbWide:
            v = t->FRealAvgTb;
            break;
        case MapCorrs_Range_Rpm:
        case MapCorrs_Range_RpmWide:
            v = t->FRealRPM;
            break;
        case MapCorrs_Range_Pcol:
        case MapCorrs_Range_PcolWide:
            v = t->FRealPcol;
            break;
        case MapCorrs_Range_RawTb_DI:
            // The raw DI time needs both the DI module and a direct controller.
            v = di && direct ? di->UIState()->FDIRealAvgRawTb : nullptr;
            break;
        // The inputs are indexed by their number (index 0 is unused); the outputs by eot1, eot2.
        case MapCorrs_Range_VoltAnIn1:
            v = emul ? emul->UIState()->FRealAnalogInput[1] : nullptr;
            break;
        case MapCorrs_Range_VoltAnIn2:
            v = emul ? emul->UIState()->FRealAnalogInput[2] : nullptr;
            break;
        case MapCorrs_Range_VoltAnIn3:
            v = emul ? emul->UIState()->FRealAnalogInput[3] : nullptr;
            break;
        case MapCorrs_Range_VoltAnIn4:
            v = emul ? emul->UIState()->FRealAnalogInput[4] : nullptr;
            break;
        case MapCorrs_Range_VoltAnIn5:
            v = emul ? emul->UIState()->FRealAnalogInput[5] : nullptr;
            break;
        case MapCorrs_Range_VoltAnOut1:
            v = emul ? emul->UIState()->FRealAnalogOutput[eot1] : nullptr;
            break;
        case MapCorrs_Range_VoltAnOut2:
            v = emul ? emul->UIState()->FRealAnalogOutput[eot2] : nullptr;
            break;
        case MapCorrs_Range_Pred:
            v = t->FRealPred;
            break;
        case MapCorrs_Range_Tgas:
            v = t->FRealTgas;
            break;
        case MapCorrs_Range_Tred:
            v = t->FRealTred;
            break;
        case MapCorrs_Range_Teng:
            v = obd ? obd->UIState()->FOBDCoolantTemp : nullptr;
            break;
        case MapCorrs_Range_Psys:
        case MapCorrs_Range_PsysWide:
            v = t->FRealPsys;
            break;
        case MapCorrs_Range_TbDelta:
            v = t->FRealDeltaAvgTb;
            break;
        case MapCorrs_Range_RawTbDelta_DI:
            v = di ? di->UIState()->FDIRealDeltaAvgRawTb : nullptr;
            break;
        case MapCorrs_Range_PcolDelta:
            v = t->FRealDeltaPcol;
            break;
        case MapCorrs_Range_AnIn1Delta:
            v = emul ? emul->UIState()->FEmulRealDeltaIn1 : nullptr;
            break;
        case MapCorrs_Range_AnOut1Delta:
            v = emul ? emul->UIState()->FEmulRealDeltaOut1 : nullptr;
            break;
        case MapCorrs_Range_LoadTb:
            v = t->FRealLoadTb;
            break;
        case MapCorrs_Range_LoadTg:
            v = t->FRealLoadTg;
            break;
        case MapCorrs_Range_LoadEngine:
            v = t->FRealEngineLoad;
            break;
        case MapCorrs_Range_LoadObd:
            v = obd ? obd->UIState()->FOBDLoad : nullptr;
            break;
        case MapCorrs_Range_SpeedObd:
            v = obd ? obd->UIState()->FOBDSpeed : nullptr;
            break;
        case MapCorrs_Range_Supply12VwG:
            v = t->FRealSupply12VwG;
            break;
        case MapCorrs_Range_CalcedPcol:
        case MapCorrs_Range_CalcedPcolWide:
            v = t->FRealCaledPcolForMaps;
            break;
        default:
            break;
    }
    if (!v) {
        return false;
    }
    Value = v->DoubleValue();
    return true;
}

// Keeps two results per axis. FLocalRangeRow/Col get the 0-based index of the first point at or
// above the reading, which drives the silver block and the crosshair bracket. FActualRange…Idx
// gets the nearest point, which drives header highlight, marks and auto jump. With points 0, 10,
// 20 … and a reading of 12, these are 2 and 1.
void TCtlCorrsMap::CalculateActualRangeIdx() {
    const int oldRows = FActualRangeRowsIdx;
    const int oldCols = FActualRangeColsIdx;
    // Rows first; a type without a reading leaves its axis and the ones after it as they are.
    double v = 0;
    if (ReadingOfRangeType(FMapCorrs->FCorrsRangeRows->IntValue(), v)) {
        const auto ranges = Values(FMapCorrs->FLocalRangeX);
        // This write reaches the bindings, which repaint the values grid.
        FMapCorrs->FLocalRangeRow->SetIntValue(FindRangeCellNumber(ranges, v) - 1);
        FActualRangeRowsIdx = std::min(NearestRangeIndex(ranges, v), KPoints - 1);
        FRowValue = v;
        // Kept so PositionCrosshair can place the line again after a resize without a new reading.
        FRowValueKnown = true;
        if (ReadingOfRangeType(FMapCorrs->FCorrsRangeCols->IntValue(), v)) {
            const auto cols = Values(FMapCorrs->FLocalRangeY);
            FMapCorrs->FLocalRangeCol->SetIntValue(FindRangeCellNumber(cols, v) - 1);
            FActualRangeColsIdx = std::min(NearestRangeIndex(cols, v), KPoints - 1);
            FColValue = v;
            FColValueKnown = true;
        }
    }
    PositionCrosshair();
    // Headers and values are repainted only when a nearest point changed.
    if (oldRows != FActualRangeRowsIdx || oldCols != FActualRangeColsIdx) {
        AdvStGRangeCols->viewport()->update();
        AdvStGRangeRows->viewport()->update();
        RepaintValues();
    }
}

// Returns the pixel position of a crosshair line in viewport coordinates. The bracket [lower,
// upper] comes from the stored index minus one. The line moves from the centre of the lower
// point's cell by the gap fraction times the cell size less the line width. With points 10 and 20,
// Value 12 and 28-pixel rows: (12 - 10) / 10 × 26 = 5.2, so 5 pixels below that centre.
int TCtlCorrsMap::CrossPosition(bool Rows, double Value) const {
    const auto ranges = Values(Rows ? FMapCorrs->FLocalRangeX : FMapCorrs->FLocalRangeY);
    int k = (Rows ? FMapCorrs->FLocalRangeRow : FMapCorrs->FLocalRangeCol)->IntValue();
    k = std::clamp(k, 0, KPoints - 1);
    if (k > 0) {
        --k;
    }
    int lower = k;
    int upper = k;
    // Below the point at k, the bracket becomes the point before it; at k = 0 it collapses to
    // point 0 and the line stays at that cell's centre.
    if (Value < ranges[std::size_t(k)]) {
        lower = k == 0 ? 0 : k - 1;
        upper = k == 0 ? 0 : k;
    } else if (k < KPoints - 1) {
        upper = k + 1;
    }
    // Any cell on the other axis has the same row height or column width; its clamped index only
    // supplies a valid rectangle.
    const int otherAxis =
        std::max(0, (Rows ? FMapCorrs->FLocalRangeCol : FMapCorrs->FLocalRangeRow)->IntValue() - 1);
    QRect rect;
    const bool ok = Rows ? CellRect(std::min(otherAxis, KPoints - 1), DisplayRow(lower), rect)
                         : CellRect(lower, DisplayRow(std::min(otherAxis, KPoints - 1)), rect);
    // Without a cell rectangle the line goes to 0.
    if (!ok) {
        return 0;
    }
    const int size = Rows ? rect.height() : rect.width();
    const int centre = Rows ? (rect.top() + rect.bottom() + 1) / 2 : (rect.left() + rect.right() + 1) / 2;
    const bool inverted = Rows && FInverted;
    const int s = inverted ? size + KCrossLine : size - KCrossLine;
    const double diff = ranges[std::size_t(upper)] - ranges[std::size_t(lower)];
    const int offset =
        (s == 0 || diff == 0) ? 0 : int(Round((Value - ranges[std::size_t(lower)]) / diff * s));
    const QSize client = AdvStGValues->viewport()->size();
    // Inverted rows grow upward, so the offset is subtracted and the result held at 0 or more.
    // Otherwise the result is held inside the viewport less the line width.
    if (inverted) {
        return std::max(0, centre - offset);
    }
    return std::min(centre + offset, (Rows ? client.height() : client.width()) - KCrossLine);
}

void TCtlCorrsMap::PositionCrosshair() {
    const QSize client = AdvStGValues->viewport()->size();
    // An axis without a known reading keeps its line where it was. Each line spans the whole
    // viewport.
    AdvPnlActualCrossRows->setGeometry(
        0, FRowValueKnown ? CrossPosition(true, FRowValue) : AdvPnlActualCrossRows->y(), client.width(),
        KCrossLine);
    AdvPnlActualCrossCols->setGeometry(
        FColValueKnown ? CrossPosition(false, FColValue) : AdvPnlActualCrossCols->x(), 0, KCrossLine,
        client.height());
    AdvPnlActualCrossRows->update();
    AdvPnlActualCrossCols->update();
}

bool TCtlCorrsMap::IsAutoJumpActive() const {
    // Needs both the preference and the application mode; without Config or a manager it is off.
    return Config && Config->Preferences()->PermitPointAutoJump() && OrvexManager &&
           OrvexManager->IsApplicationModeActive();
}

void TCtlCorrsMap::AutoJump() {
    if (!IsAutoJumpActive()) {
        return;
    }
    const QRect selection = Selection();
    const bool single = selection.width() == 1 && selection.height() == 1;
    // The selection follows the working point only while one cell is selected and the left button
    // is not held. A block selection or a drag is left alone, and the label colour shows which
    // case holds.
    if (single && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        PnlAutoJumpWarning->setStyleSheet(QStringLiteral("color: ") + ColorToQColor(KAutoJumpFollows).name());
        // The nearest point becomes the selection and the current cell of both headers, with the
        // row passed through DisplayRow.
        SetSelection(FActualRangeColsIdx, DisplayRow(FActualRangeRowsIdx), FActualRangeColsIdx,
                     DisplayRow(FActualRangeRowsIdx));
        AdvStGRangeCols->setCurrentCell(0, FActualRangeColsIdx);
        AdvStGRangeRows->setCurrentCell(DisplayRow(FActualRangeRowsIdx), 0);
        QWidget* focus = QApplication::focusWidget();
        // Focus left on a header moves to the values grid.
        if (focus == AdvStGRangeCols || focus == AdvStGRangeRows) {
            AdvStGValues->setFocus();
        }
    } else {
        PnlAutoJumpWarning->setStyleSheet(QStringLiteral("color: ") + ColorToQColor(KAutoJumpHeld).name());
    }
}

void TCtlCorrsMap::UpdateHeaderCursors() {
    const bool active = IsAutoJumpActive();
    const QString hint =
        active ? Tr("Auto jump is active")
               : Tr("Left click to edit ranges") + QStringLiteral("\n\n") + Tr("Increase value") +
                     QStringLiteral(":\n") +
                     QStringLiteral("(Ctrl+Up) / (NumPad[+])\n(Ctrl+Shift+Up) / (Shift+NumPad[+])\n\n") +
                     Tr("Decrease value") + QStringLiteral(":\n") +
                     QStringLiteral("(Ctrl+Down) / (NumPad[-])\n(Ctrl+Shift+Down) / (Shift+NumPad[-])");
    for (TAdvStringGrid* header : {AdvStGRangeCols, AdvStGRangeRows}) {
        // While auto jump is active, the headers take no selection and show a forbidden cursor,
        // because the selection is being moved automatically.
        header->setSelectionMode(active ? QAbstractItemView::NoSelection
                                        : QAbstractItemView::SingleSelection);
        header->viewport()->setCursor(active ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
        header->setToolTip(hint);
    }
}

// --- painting

bool TCtlCorrsMap::InWorkingPointBlock(int Col, int DataRow) const {
    // Tests for the two-by-two block around the working point: FLocalRangeRow and the row before
    // it, and the same for columns. With FLocalRangeRow 2, rows 1 and 2 are in the block; 0 is
    // treated like 1, giving rows 0 and 1.
    const int row = std::max(1, FMapCorrs->FLocalRangeRow->IntValue());
    const int col = std::max(1, FMapCorrs->FLocalRangeCol->IntValue());
    return (DataRow == row - 1 || DataRow == row) && (Col == col - 1 || Col == col);
}

// Colours in order of priority: the working-point block (silver, or the mark colour when marked),
// then a mark, then the value colour against the default and the first cell's limits.
TColor TCtlCorrsMap::CellFillColor(int Col, int GridRow) const {
    const int dataRow = DisplayRow(GridRow);
    const bool marked = IsMarked(Col, dataRow);
    if (InWorkingPointBlock(Col, dataRow)) {
        return marked ? KMarked : KSilver;
    }
    if (marked) {
        return KMarked;
    }
    double min = 0;
    double max = 0;
    FMapCorrs->FCorrValue[0]->GetValidValuesMinMax(min, max);
    return CellValueColor(FMapCorrs->Cell(dataRow, Col)->DoubleValue(),
                          FMapCorrs->FLocalDefaultCorrValue->DoubleValue(), min, max);
}

void TCtlCorrsMap::DrawValueCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect, bool Selected,
                                 bool Focused) {
    if (ACol < 0 || ACol >= KPoints || ARow < 0 || ARow >= KPoints) {
        return;
    }
    Painter.save();
    // One pixel is left free at the top and left, so cells stay visibly apart without grid lines.
    const QRect inner = Rect.adjusted(1, 1, 0, 0);
    Painter.fillRect(inner, ColorToQColor(CellFillColor(ACol, ARow)));
    QColor textColor = AdvStGValues->palette().color(QPalette::Text);
    if (Selected) {
        textColor = ColorToQColor(RGBToColor(0, 0, 255));
        // Selected cells keep their fill under a diagonal hatch and get blue text.
        Painter.fillRect(inner, QBrush(ColorToQColor(KHatch), Qt::BDiagPattern));
    }
    Painter.setPen(ColorToQColor(KCross));
    // A light cross through the cell centre; crosshair offsets are measured from that centre.
    const QPoint c = Rect.center();
    Painter.drawLine(c.x(), Rect.top(), c.x(), Rect.bottom());
    Painter.drawLine(Rect.left(), c.y(), Rect.right(), c.y());
    Painter.setPen(textColor);
    Painter.drawText(Rect, Qt::AlignCenter, AdvStGValues->Cells(ACol, ARow));
    if (Focused) {
        Painter.setPen(Qt::white);
        Painter.drawRect(Rect.adjusted(1, 1, -2, -2));
        Painter.drawRect(Rect.adjusted(2, 2, -3, -3));
    }
    // The pressure points inside this cell.
    const bool input =
        FInput1Action && FInput1Action->isEnabled() && Config && Config->Preferences()->Input1OnCorrsMap();
    const bool output =
        FOutput1Action && FOutput1Action->isEnabled() && Config && Config->Preferences()->Output1OnCorrsMap();
    const auto circles = [&Painter, &Rect](const TGridPressureCoords& Coords, TColor Color) {
        Painter.setPen(QPen(ColorToQColor(Color), 1));
        Painter.setBrush(Qt::NoBrush);
        for (const TGridPressureCoord& p : Coords) {
            // Only points inside this cell's rectangle are drawn, as circles of radius 4 pixels.
            if (p.Preset && Rect.contains(p.X, p.Y)) {
                Painter.drawEllipse(QPoint(p.X, p.Y), 4, 4);
            }
        }
    };
    if (input) {
        circles(FInput1CoordsPetrol, RGBToColor(255, 255, 128));
        circles(FInput1CoordsGas, RGBToColor(0, 128, 255));
    }
    if (output) {
        circles(FOutput1CoordsPetrol, RGBToColor(128, 128, 0));
        circles(FOutput1CoordsGas, RGBToColor(255, 0, 255));
    }
    Painter.restore();
}

void TCtlCorrsMap::DrawHeaderCell(TAdvStringGrid* Grid, QPainter& Painter, int ACol, int ARow,
                                  const QRect& Rect, bool Focused) {
    Painter.save();
    Painter.fillRect(Rect, Qt::white);
    // The nearest point's header cell is grey only while the map is enabled and auto jump is off;
    // with auto jump on it stays white.
    const bool nearest =
        Grid == AdvStGRangeCols ? ACol == FActualRangeColsIdx : DisplayRow(ARow) == FActualRangeRowsIdx;
    if (nearest && Enabled(FMapCorrs->FCorrsEnabled)) {
        Painter.fillRect(Rect, IsAutoJumpActive() ? QColor(Qt::white) : ColorToQColor(KNearestHeader));
    }
    Painter.setPen(Grid->palette().color(QPalette::Text));
    Painter.drawText(Rect, Qt::AlignCenter, Grid->Cells(ACol, ARow));
    if (Focused) {
        Painter.setPen(Qt::white);
        Painter.drawRect(Rect.adjusted(1, 1, -2, -2));
        Painter.drawRect(Rect.adjusted(2, 2, -3, -3));
    }
    Painter.restore();
}

void TCtlCorrsMap::RepaintValues() {
    ++FRepaintCount;
    AdvStGValues->viewport()->update();
}

// --- pressure points

void TCtlCorrsMap::ProcessPressurePoints(TGridPressureCoords& Coords, int Count,
                                         const std::function<void(int I, double& P, double& Pcol)>& Point,
                                         bool Standard) {
    // Fills the 80 entries of Coords: the first Count come from Point and the rest are cleared.
    // Standard puts the pressure on the rows and Pcol on the columns; otherwise the other way
    // round. Only cells whose point appeared, moved or vanished are repainted, the old and the new
    // cell both.
    const auto rows = Values(FMapCorrs->FLocalRangeX);
    const auto cols = Values(FMapCorrs->FLocalRangeY);
    // Gives the index of the first point strictly above V (with 0.001 tolerance), or the last
    // index when none is.
    const auto firstAbove = [](const std::array<double, KPoints>& Ranges, double V) {
        for (int i = 0; i < KPoints; ++i) {
            if (Ranges[std::size_t(i)] > V + 0.001) {
                return i;
            }
        }
        return KPoints - 1;
    };
    const auto position = [this](const std::array<double, KPoints>& Ranges, int Index, double V, bool Rows) {
        // The crosshair rule with this point's bracket.
        const int k = Index > 0 ? Index - 1 : 0;
        // Unlike the crosshair, the full cell size is scaled, and the bracket comes from
        // firstAbove's index.
        int lower = k;
        int upper = std::min(k + 1, KPoints - 1);
        if (V < Ranges[std::size_t(k)]) {
            lower = upper = 0;
        }
        QRect rect;
        if (!(Rows ? CellRect(0, DisplayRow(lower), rect) : CellRect(lower, 0, rect))) {
            return 0;
        }
        const int size = Rows ? rect.height() : rect.width();
        const int centre = Rows ? (rect.top() + rect.bottom() + 1) / 2 : (rect.left() + rect.right() + 1) / 2;
        const double diff = Ranges[std::size_t(upper)] - Ranges[std::size_t(lower)];
        const int offset = diff == 0 ? 0 : int(Round((V - Ranges[std::size_t(lower)]) / diff * size));
        return Rows && FInverted ? centre - offset : centre + offset;
    };
    // Coords has 80 entries; UpdateFuelPressureMap caps Count at 80.
    for (int i = 0; i < 80; ++i) {
        TGridPressureCoord& entry = Coords[std::size_t(i)];
        if (i >= Count) {
            // A cleared point repaints its old cell once. Then entry = {} marks it not Preset, so
            // later calls skip it.
            if (entry.Preset) {
                QRect rect;
                if (CellRect(entry.Col, entry.Row, rect)) {
                    AdvStGValues->viewport()->update(rect);
                }
            }
            entry = {};
            continue;
        }
        double pressure = 0;
        double pcol = 0;
        Point(i, pressure, pcol);
        const double rowValue = Standard ? pressure : pcol;
        const double colValue = Standard ? pcol : pressure;
        TGridPressureCoord next;
        next.Preset = true;
        next.Col = firstAbove(cols, colValue);
        const int dataRow = firstAbove(rows, rowValue);
        next.Row = DisplayRow(dataRow);
        next.X = position(cols, next.Col, colValue, false);
        next.Y = position(rows, dataRow, rowValue, true);
        if (entry.Preset != next.Preset || entry.X != next.X || entry.Y != next.Y) {
            QRect rect;
            if (entry.Preset && CellRect(entry.Col, entry.Row, rect)) {
                AdvStGValues->viewport()->update(rect);
            }
            if (CellRect(next.Col, next.Row, rect)) {
                AdvStGValues->viewport()->update(rect);
            }
        }
        entry = next;
    }
}

void TCtlCorrsMap::UpdateFuelPressureMap() {
    // Restarts the two-second throttle used by UpdateCyclicValues.
    FLastUpdatePressureMapTime = TickCount();
    ++FPressureRefreshCount;
    TModuleTarvo* tarvo = Tarvo();
    // Points are shown only with the Tarvo module, the map enabled and the module allowing
    // pressure maps for this map. Otherwise both counts are 0 and every stored point is cleared.
    const bool show =
        tarvo && Enabled(FMapCorrs->FCorrsEnabled) && tarvo->CanShowPressureMaps(FMapCorrs->FCorrNum);
    TUIStateTarvo* t = tarvo ? tarvo->UIState() : nullptr;
    const int rowsType = FMapCorrs->FCorrsRangeRows->IntValue();
    const int colsType = FMapCorrs->FCorrsRangeCols->IntValue();
    // Standard when the rows are analog input 1 or output 1 and the columns are a Pcol kind.
    const bool standard =
        (rowsType == MapCorrs_Range_VoltAnIn1 || rowsType == MapCorrs_Range_VoltAnOut1) &&
        (colsType == MapCorrs_Range_Pcol || colsType == MapCorrs_Range_PcolWide ||
         colsType == MapCorrs_Range_CalcedPcol || colsType == MapCorrs_Range_CalcedPcolWide);
    const int petrol = show ? std::min(80, t->FLocalLastPetrolMapPointIdx->IntValue()) : 0;
    const int gas = show ? std::min(80, t->FLocalLastGasMapPointIdx->IntValue()) : 0;
    // Repaints are held back while the four passes run and released together.
    AdvStGValues->setUpdatesEnabled(false);
    // Builds the per-point reader: input coordinates read the fuel pressure, output coordinates
    // the output-1 value, and both use the point's Pcol.
    const auto pressure = [t](const TMapPointArray& Points, bool Output) {
        return [t, &Points, Output](int I, double& P, double& Pcol) {
            (void)t;
            TMapPoint* point = Points[std::size_t(I)];
            P = (Output ? point->FOutput1 : point->FFuelPressure)->DoubleValue();
            Pcol = point->FLocalPcol->DoubleValue();
        };
    };
    // Used when there is no Tarvo state; the counts are then 0, so it is never indexed.
    static const TMapPointArray none{};
    const TMapPointArray& petrolPoints = t ? t->FLocalMapPetrol : none;
    const TMapPointArray& gasPoints = t ? t->FLocalMapGas : none;
    ProcessPressurePoints(FInput1CoordsPetrol, petrol, pressure(petrolPoints, false), standard);
    ProcessPressurePoints(FOutput1CoordsPetrol, petrol, pressure(petrolPoints, true), standard);
    ProcessPressurePoints(FInput1CoordsGas, gas, pressure(gasPoints, false), standard);
    ProcessPressurePoints(FOutput1CoordsGas, gas, pressure(gasPoints, true), standard);
    AdvStGValues->setUpdatesEnabled(true);
}

// --- editing

QRect TCtlCorrsMap::Selection() const {
    // Returns the bounding box of all selected ranges in grid coordinates. With no selection it
    // returns the current cell, or (0, 0) when there is none.
    const QList<QTableWidgetSelectionRange> ranges = AdvStGValues->selectedRanges();
    if (!ranges.isEmpty()) {
        QRect r(QPoint(ranges.front().leftColumn(), ranges.front().topRow()),
                QPoint(ranges.front().rightColumn(), ranges.front().bottomRow()));
        for (const QTableWidgetSelectionRange& range : ranges) {
            r = r.united(QRect(QPoint(range.leftColumn(), range.topRow()),
                               QPoint(range.rightColumn(), range.bottomRow())));
        }
        return r;
    }
    const int col = std::max(0, AdvStGValues->currentColumn());
    const int row = std::max(0, AdvStGValues->currentRow());
    return QRect(QPoint(col, row), QPoint(col, row));
}

void TCtlCorrsMap::SetSelection(int Left, int Top, int Right, int Bottom) {
    // Clamped to the grid; Top may exceed Bottom, because the range is normalised below.
    Left = std::clamp(Left, 0, KPoints - 1);
    Right = std::clamp(Right, 0, KPoints - 1);
    Top = std::clamp(Top, 0, KPoints - 1);
    Bottom = std::clamp(Bottom, 0, KPoints - 1);
    // The current cell moves to the top-left without changing the selection, which is then
    // replaced by the one range.
    AdvStGValues->setCurrentCell(Top, Left, QItemSelectionModel::NoUpdate);
    AdvStGValues->clearSelection();
    AdvStGValues->setRangeSelected(QTableWidgetSelectionRange(std::min(Top, Bottom), std::min(Left, Right),
                                                              std::max(Top, Bottom), std::max(Left, Right)),
                                   true);
}

void TCtlCorrsMap::InvalidateGasMapIfNeeded(bool Changed) {
    const TMapCorrsNumber n = FMapCorrs->FCorrNum;
    // Maps 8, 11 and 12 never invalidate the gas map.
    if (n == cmCorrsMap8 || n == cmCorrsMap11 || n == cmCorrsMap12) {
        return;
    }
    // Changed forces the invalidation; otherwise only a map that holds correction values triggers
    // it.
    if ((Changed || FMapCorrs->HasCorrValues()) && OrvexLogic) {
        OrvexLogic->InvalidateGasMap();
    }
}

void TCtlCorrsMap::SetCellValue(TMapCorrsValueVariable* Cell, double Value) {
    // An unchanged value writes nothing and invalidates nothing.
    if (Value == Cell->DoubleValue()) {
        return;
    }
    Cell->SetNewValue(Value);
    InvalidateGasMapIfNeeded(true);
}

// Rows are grid rows. A non-zero Delta moves the value by that many raw steps: the current raw
// byte and |Delta| are both turned into values of the cell's type, then added or subtracted. Delta
// 0 sets the rounded default. Results are held to the cell's limits, NaN becomes the minimum, and
// Clamped is set when either happens; it is never reset here.
void TCtlCorrsMap::ChangeCellValues(int ColFrom, int ColTo, int RowFrom, int RowTo, int Delta,
                                    bool& Clamped) {
    for (int col = ColFrom; col <= ColTo; ++col) {
        for (int row = RowFrom; row <= RowTo; ++row) {
            TMapCorrsValueVariable* cell = FMapCorrs->Cell(DisplayRow(row), col);
            double min = 0;
            double max = 0;
            cell->GetValidValuesMinMax(min, max);
            double value = 0;
            if (Delta != 0) {
                const double current = cell->CorrsValueTypeDoubleValue(cell->GetRawByte(0));
                const double step = cell->CorrsValueTypeDoubleValue(std::uint8_t(std::abs(Delta)));
                value = Delta > 0 ? current + step : current - step;
            } else {
                value = double(Round(FMapCorrs->FLocalDefaultCorrValue->DoubleValue()));
            }
            if (value > max) {
                value = max;
                Clamped = true;
            } else if (value < min || std::isnan(value)) {
                value = min;
                Clamped = true;
            }
            SetCellValue(cell, value);
        }
    }
}

void TCtlCorrsMap::ChangeSelectedValues(int Delta) {
    // A refused authorisation beeps and changes nothing.
    if (OrvexLogic && !OrvexLogic->AuthorizedOfflineAction()) {
        Beep(QStringLiteral("ChangeSelectedValues - Auth"));
        return;
    }
    // Clamped to the grid, so the smoothing ring is only taken where it exists.
    const QRect s = Selection();
    const int left = std::max(0, s.left());
    const int top = std::max(0, s.top());
    const int right = std::min(KPoints - 1, s.right());
    const int bottom = std::min(KPoints - 1, s.bottom());
    bool clamped = false;
    for (int row = top; row <= bottom; ++row) {
        ChangeCellValues(left, right, row, row, Delta, clamped);
    }
    // For example, a selection of rows 3–4 and columns 5–6 also changes rows 2 and 5 in columns
    // 5–6, and columns 4 and 7 in rows 3–4, each cell once.
    if (Config && Config->Preferences()->SmoothingCorrsMap()) {
        // The ring around the selection, without its four diagonal corners.
        if (top > 0) {
            ChangeCellValues(left, right, top - 1, top - 1, Delta, clamped);
        }
        if (bottom < KPoints - 1) {
            ChangeCellValues(left, right, bottom + 1, bottom + 1, Delta, clamped);
        }
        if (left > 0) {
            ChangeCellValues(left - 1, left - 1, top, bottom, Delta, clamped);
        }
        if (right < KPoints - 1) {
            ChangeCellValues(right + 1, right + 1, top, bottom, Delta, clamped);
        }
    }
    // One beep for the whole change, however many cells hit a limit.
    if (clamped) {
        Beep(QStringLiteral("ChangeSelectedValues - Range"));
    }
}

void TCtlCorrsMap::BtnMapCorrZeroClick() {
    // A locked controller would never receive the default: the same check as a step.
    if (OrvexLogic && !OrvexLogic->AuthorizedOfflineAction()) {
        Beep(QStringLiteral("BtnMapCorrZeroClick - Auth"));
        return;
    }
    const QRect s = Selection();
    bool clamped = false;
    // Sets the default in the selection only, without the smoothing ring.
    ChangeCellValues(std::max(0, s.left()), std::min(KPoints - 1, s.right()), std::max(0, s.top()),
                     std::min(KPoints - 1, s.bottom()), 0, clamped);
}

void TCtlCorrsMap::BtnMapCorrResetClick() {
    // Asks first; without Common nothing is reset.
    if (Common && Common->YesNoQuestion(Tr("Reset this correction map?"))) {
        FMapCorrs->ResetCorrValues();
    }
}

void TCtlCorrsMap::BtnMapCorrConfClick() {
    if (!OrvexControllerVcl) {
        return;
    }
    // One dialog pointer shared by every map control, passed to ShowDialog with the factory.
    static QWidget* dialog = nullptr;
    // The dialog reads the map from ConfigMapCorrs; the guard clears it when ShowDialog returns or
    // throws.
    ConfigMapCorrs = FMapCorrs;
    const auto clear = qScopeGuard([] { ConfigMapCorrs = nullptr; });
    OrvexControllerVcl->ShowDialog(
        [] {
            return new TDlgMapCorrConfig(OrvexControllerVcl->MainForm(),
                                         OrvexControllerVcl->ActionManagerMain());
        },
        dialog, false);
}

void TCtlCorrsMap::SetSelectedValues(double Value) {
    const QRect s = Selection();
    // Writes Value into every selected cell through SetCellValue, with rows taken as grid rows.
    for (int row = std::max(0, s.top()); row <= std::min(KPoints - 1, s.bottom()); ++row) {
        for (int col = std::max(0, s.left()); col <= std::min(KPoints - 1, s.right()); ++col) {
            SetCellValue(FMapCorrs->Cell(DisplayRow(row), col), Value);
        }
    }
}

// Runs when an edited cell is accepted and checks, in order, authorisation, the number, the cell
// position and the cell's limits. Every refusal sets FCancelEditing, so the next
// UpdateCyclicValues closes the editor. On success the cell takes the value, the editor text
// becomes the cell's formatted value, and the whole selection gets the same value.
bool TCtlCorrsMap::ValidateCellValue(int ACol, int ARow, QString& Value) {
    const QString caption = Tr("Corrections map");
    const auto warn = [this](const QString& Text) {
        if (Common) {
            Common->WarningMessage(Text);
        }
        FCancelEditing = true;
    };
    // A locked controller would never receive the value: the same check as a step.
    if (OrvexLogic && !OrvexLogic->AuthorizedOfflineAction()) {
        Beep(QStringLiteral("ValidateCellValue - Auth"));
        FCancelEditing = true;
        return false;
    }
    double v = 0;
    const QString text = Value.trimmed();
    if (!text.isEmpty() && !TCommon::TryStringToFloat(text, v)) {
        warn(Format(QStringLiteral("%s -> %s: %s"), {caption, Tr("Incorrect value"), Value}));
        return false;
    }
    if (ACol < 0 || ACol >= KPoints || ARow < 0 || ARow >= KPoints) {
        warn(Format(QStringLiteral("%s -> %s (%d:%d)"), {caption, Tr("Cannot edit cell at"), ACol, ARow}));
        return false;
    }
    TMapCorrsValueVariable* cell = FMapCorrs->Cell(DisplayRow(ARow), ACol);
    double min = 0;
    double max = 0;
    cell->GetValidValuesMinMax(min, max);
    // The message shows the limits in the cell's own number format.
    if (v < min || v > max) {
        const QString format = cell->CorrsValueTypeFormatString();
        warn(Format(QStringLiteral("%s -> %s (%s) %s [") + format + QStringLiteral(" ; ") + format +
                        QStringLiteral("]"),
                    {caption, Tr("Cell value"), Value, Tr("out of range"), min, max}));
        return false;
    }
    SetCellValue(cell, v);
    Value = cell->Formatted();
    // Typing into one cell of a selected block fills the whole block.
    SetSelectedValues(cell->DoubleValue());
    return true;
}

void TCtlCorrsMap::CopySelectionToClipboard() {
    const QRect s = Selection();
    QStringList lines;
    // Copies grid rows in display order with the texts as shown, columns split by tabs and rows by
    // line breaks.
    for (int row = s.top(); row <= s.bottom(); ++row) {
        QStringList cells;
        for (int col = s.left(); col <= s.right(); ++col) {
            cells << AdvStGValues->Cells(col, row);
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void TCtlCorrsMap::PasteSelectionFromClipboard() {
    const QRect s = Selection();
    // Clipboard cells are placed from the selection's top-left and limited to the 15 × 15 grid.
    for (TPastedCell& pasted :
         ParsePastedCells(QApplication::clipboard()->text(), s.left(), s.top(), KPoints, KPoints)) {
        TMapCorrsValueVariable* cell = FMapCorrs->Cell(DisplayRow(pasted.Row), pasted.Col);
        double min = 0;
        double max = 0;
        cell->GetValidValuesMinMax(min, max);
        const double v = pasted.Value;
        if (!pasted.IsNumber || v < min || v > max ||
            (OrvexLogic && !OrvexLogic->AuthorizedOfflineAction())) {
            // The check with its messages; a refused cell is not pasted.
            ValidateCellValue(pasted.Col, pasted.Row, pasted.Text);
            // Each refused cell gives its own message, and the remaining cells still paste.
            continue;
        }
        SetCellValue(cell, v);
    }
}

// Steps the selection from the keyboard when the values grid has focus or auto jump is active.
// Ctrl+Up/Down steps ±1, Ctrl+NumPad± ±5, and Ctrl+0 sets the default. Ctrl+Shift+Up/Down and
// Shift+NumPad± step ±10, and NumPad± alone ±1. Any Alt combination and any other key is left
// unhandled.
void TCtlCorrsMap::GridKeyboardEvent(QObject*, TVirtualKey& Key, bool& Handled, TShiftState Shift) {
    QWidget* focus = QApplication::focusWidget();
    const bool gridFocused = focus && (focus == AdvStGValues || AdvStGValues->isAncestorOf(focus));
    if (!IsAutoJumpActive() && !gridFocused) {
        Handled = false;
        return;
    }
    Handled = true;
    if (Key == VK_ESCAPE) {
        // Esc only sets the flag; UpdateCyclicValues closes the editor.
        FCancelEditing = true;
        return;
    }
    const bool numPad = Key == VK_ADD || Key == VK_SUBTRACT;
    // While editing, NumPad + and - are taken here without stepping any values.
    if (AdvStGValues->IsEditing() && numPad) {
        return;
    }
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool shift = Shift.Contains(ssShift);
    if (Shift.Contains(ssAlt)) {
        Handled = false;
        return;
    }
    int delta = 0;
    bool zero = false;
    if (ctrl && !shift) {
        switch (Key) {
            case VK_UP:
                delta = 1;
                break;
            case VK_DOWN:
                delta = -1;
                break;
            case VK_ADD:
                delta = 5;
                break;
            case VK_SUBTRACT:
                delta = -5;
                break;
            case '0':
                zero = true;
                break;
            default:
                break;
        }
    } else if (ctrl && shift) {
        delta = Key == VK_UP ? 10 : Key == VK_DOWN ? -10 : 0;
    } else if (shift) {
        delta = Key == VK_ADD ? 10 : Key == VK_SUBTRACT ? -10 : 0;
    } else {
        delta = Key == VK_ADD ? 1 : Key == VK_SUBTRACT ? -1 : 0;
    }
    if (zero) {
        BtnMapCorrZeroClick();
    } else if (delta != 0) {
        ChangeSelectedValues(delta);
    } else {
        Handled = false;
        return;
    }
    EnterEditMode();
}

// Direction 0 raises and 1 lowers the point under the header's current cell. Ctrl+Up/Down or
// NumPad +/- chooses the direction, and Shift is passed on. The row index becomes a data index,
// and the limits become the axis's raw values before UpDMapCorrRangeChanged. A change may
// invalidate the gas map.
void TCtlCorrsMap::RangeHeaderKeyDown(bool Rows, TVirtualKey Key, TShiftState Shift) {
    const bool ctrl = Shift.Contains(ssCtrl);
    int direction = -1;
    if ((Key == VK_UP && ctrl) || Key == VK_ADD) {
        direction = 0;
    } else if ((Key == VK_DOWN && ctrl) || Key == VK_SUBTRACT) {
        direction = 1;
    }
    if (direction < 0) {
        return;
    }
    TAdvStringGrid* grid = Rows ? AdvStGRangeRows : AdvStGRangeCols;
    const int index = Rows ? DisplayRow(std::max(0, grid->currentRow())) : std::max(0, grid->currentColumn());
    const TMapCorrsRange range = Rows ? FMapCorrs->CorrsRangeX() : FMapCorrs->CorrsRangeY();
    const auto raw = [this, Rows](double V) {
        return Rows ? FMapCorrs->RangeXRawValue(V) : FMapCorrs->RangeYRawValue(V);
    };
    if (UpDMapCorrRangeChanged(FMapCorrs, direction, Rows ? FMapCorrs->FRangeX : FMapCorrs->FRangeY,
                               Shift.Contains(ssShift), range.Signed, index, raw(range.RangeInc),
                               raw(range.RangeMax), raw(range.RangeMin))) {
        InvalidateGasMapIfNeeded(false);
    }
}

bool TCtlCorrsMap::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type type = Event->type();
    // A resize of PnlCorrsMap lays out everything; a resize of PnlCorrsMapLeftGrids is only
    // matched here and passed on.
    if (type == QEvent::Resize && (Watched == PnlCorrsMap || Watched == PnlCorrsMapLeftGrids)) {
        if (Watched == PnlCorrsMap) {
            UpdateControlSize(nullptr);
        }
    } else if (type == QEvent::Resize && Watched == AdvStGValues) {
        // A values-grid resize equalises only that grid's own cells.
        UpdateControlSize(AdvStGValues);
    } else if (type == QEvent::Paint && Watched == PntRowsUnit) {
        // The row unit strip is painted here with the text kept by RefreshUnits, and the event is
        // consumed.
        QPainter painter(PntRowsUnit);
        painter.fillRect(PntRowsUnit->rect(), PntRowsUnit->palette().color(QPalette::Window));
        TVclCommon::PntRowsUnitPaint(PntRowsUnit, &painter, PntRowsUnit->property("UnitText").toString());
        return true;
    } else if (type == QEvent::MouseButtonPress && Watched == PnlShowHide) {
        // Toggles the settings column.
        ApplyShowHide(!PnlCorrsMapRight->isVisible());
        return true;
    } else if (type == QEvent::MouseButtonDblClick &&
               (Watched == AdvStGRangeCols->viewport() || Watched == AdvStGRangeRows->viewport())) {
        // A double click on either header opens the ranges dialog.
        BtnMapCorrConfClick();
        return true;
    }
    // All other events are passed on unchanged.
    return QWidget::eventFilter(Watched, Event);
}
