/*
 * Edits the break-points of a corrections map's two axes, 15 raw byte points for rows and 15 for
 * columns, using the map taken from the global ConfigMapCorrs once per dialog. Each point steps by
 * the axis increment through its arrow buttons or keys, kept within its neighbours and the range's
 * raw limits, and a step that would leave either axis not strictly rising is undone. The spread
 * panel works on a copy of one axis's raw points: the two sliders pick a span, arrows set its min
 * and max ends, Spread fills the span linearly on the increment's grid, and Apply writes the copy
 * back only when every point rises. Accepted changes ask for the gas map to be invalidated, except
 * for maps 8, 11 and 12. The range type menu is rebuilt from the Tarvo module's offered items each
 * time it opens.
 */
#include "Win.DlgMapCorrConfig.h"

#include "AdvGlowButton.h"
#include "AdvStyler.h"
#include "App.Custom.h"
#include "App.Styles.h"
#include "Lib.BaseView.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.Types.h"
#include "Lib.Variables.h"
#include "Lib.VclCommon.h"
#include "Modules.Tarvo.Maps.h"
#include "Modules.Tarvo.Module.h"
#include "ResizeHelper.h"
#include "YEdits.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <cmath>

// Set by whoever opens the dialog: the constructor takes the map and resets this to nullptr, so
// each map set here serves one dialog, and a dialog built without a fresh map throws.
TMapCorrs* ConfigMapCorrs = nullptr;

namespace {

// Break-points per axis; every per-point array and the sliders' 1 .. 15 range are sized by it.
constexpr int KPoints = 15;
constexpr TColor KMagenta = RGBToColor(255, 0, 255);
constexpr TColor KRed = RGBToColor(255, 0, 0);
constexpr TColor KBlack = RGBToColor(0, 0, 0);
constexpr TColor KSelected = RGBToColor(255, 255, 96);
constexpr TColor KPurple = RGBToColor(128, 0, 128);
// Highest range type the caption logic treats as known; types 1 to this are shown as offered or
// "Unavailable", any other in red.
constexpr int KLastKnownRangeType = 33;

// Warning beeps carry a reason text; without a Common instance they are dropped.
void Beep(const QString& Reason) {
    if (Common) {
        Common->WarningBeep(Reason, false);
    }
}

// Sets both WindowText and ButtonText so the colour shows on labels and buttons alike.
void SetTextColor(QWidget* Widget, TColor Color) {
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(Color));
    palette.setColor(QPalette::ButtonText, ColorToQColor(Color));
    Widget->setPalette(palette);
}

void SetBackground(QWidget* Widget, const QColor& Color) {
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, Color);
    Widget->setPalette(palette);
    // Without auto-fill the palette's Window colour is not painted.
    Widget->setAutoFillBackground(true);
}

// nullptr when there is no manager or no Tarvo module; callers then offer no range types.
TModuleTarvo* Tarvo() {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// A pair of arrow buttons standing for the form's up/down control; the up arrow is "Up".
QWidget* MakeUpDown(QWidget* Parent, const QString& Name, int X, int Y,
                    const std::function<void(bool Up)>& Click) {
    auto* box = new QWidget(Parent);
    box->setObjectName(Name);
    box->setGeometry(X, Y, 18, 22);
    auto* up = new QToolButton(box);
    up->setObjectName(QStringLiteral("Up"));
    up->setArrowType(Qt::UpArrow);
    up->setGeometry(0, 0, 18, 11);
    auto* down = new QToolButton(box);
    down->setObjectName(QStringLiteral("Down"));
    down->setArrowType(Qt::DownArrow);
    down->setGeometry(0, 11, 18, 11);
    // Click is copied into each lambda, so the caller's function object may go out of scope.
    QObject::connect(up, &QToolButton::clicked, box, [Click] { Click(true); });
    QObject::connect(down, &QToolButton::clicked, box, [Click] { Click(false); });
    return box;
}

// Read at click time, so Shift held while clicking an arrow gives the tenfold step.
bool ShiftHeld() {
    return QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

// The form's read-only number edits: floating-point characters, no button.
TYEdit* NumberEdit(QWidget* Parent, const QString& Name) {
    auto* edit = new TYEdit(Parent);
    edit->setObjectName(Name);
    edit->SetEditCharsType(etFloat);
    edit->SetButtonActive(false);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

// --- the shared step rule

bool UpDMapCorrRangeChanged(TMapCorrs* Map, int Direction, const TMapCorrsRangeArray& Ranges, bool BigStep,
                            bool Signed, int Index, int Unit, int RawMax, int RawMin) {
    // Index picks the break-point and must be 0 .. 14.
    if (Index < 0 || Index >= KPoints) {
        throw EProgrammingError(QStringLiteral("Unknown UpDown"));
    }
    // Neighbour values are read with the axis's sign, e.g. raw 0xF6 is -10 when Signed and 246
    // otherwise.
    const auto at = [&Ranges, Signed](int I) {
        return MapCorrSpread::Value(std::uint8_t(Ranges[std::size_t(I)]->IntValue()), Signed);
    };
    // Kept raw so a rejected step can put back the exact byte.
    const int old = Ranges[std::size_t(Index)]->IntValue();
    // The point must stay at least one Unit above its lower neighbour and one below its upper one;
    // end points use the range's raw limits instead. Example: neighbours 20 and 40 with Unit 5
    // allow 25 .. 35.
    const int lower = Index == 0 ? RawMin : at(Index - 1) + Unit;
    const int upper = Index == KPoints - 1 ? RawMax : at(Index + 1) - Unit;
    int delta = 0;
    // Direction 0 is up and 1 is down; any other value changes nothing and returns false.
    if (Direction == 0) {
        delta = Unit;
    } else if (Direction == 1) {
        delta = -Unit;
    } else {
        return false;
    }
    if (BigStep) {
        delta *= 10;
    }
    int value = MapCorrSpread::Value(std::uint8_t(old), Signed) + delta;
    // Overshoot is clamped, not refused: from 30 in the example above, a big step up (+50) lands
    // on 35, with a beep.
    if (value < lower) {
        value = lower;
        Beep(QStringLiteral("UpDMapCorrRangeChanged"));
    } else if (value > upper) {
        value = upper;
        Beep(QStringLiteral("UpDMapCorrRangeChanged"));
    }
    // Masked to a byte so a negative signed value is stored as its two's complement, e.g. -10 as
    // 246.
    Ranges[std::size_t(Index)]->SetIntValue(value & 0xFF);
    // Both axes must still rise: a step may not cross a neighbour whose own limits were stale.
    for (int i = 0; i + 1 < KPoints; ++i) {
        for (const bool rows : {true, false}) {
            const auto& axis = rows ? Map->FRangeX : Map->FRangeY;
            const bool sign = rows ? Map->FSignedRangeRows : Map->FSignedRangeCols;
            TByteVariable* low = axis[std::size_t(i)];
            TByteVariable* high = axis[std::size_t(i + 1)];
            const int a = MapCorrSpread::Value(std::uint8_t(low->IntValue()), sign);
            const int b = MapCorrSpread::Value(std::uint8_t(high->IntValue()), sign);
            if (!(b > a)) {
                Beep(Format(QStringLiteral("UpDMapCorrRangeChanged / %s:%d >= %s:%d"),
                            {low->Name(), a, high->Name(), b}));
                Ranges[std::size_t(Index)]->SetIntValue(old);
                return false;
            }
        }
    }
    return true;
}

namespace MapCorrSpread {

// Reads a stored byte as signed (-128 .. 127) or unsigned (0 .. 255).
int Value(std::uint8_t Raw, bool Signed) {
    return Signed ? int(std::int8_t(Raw)) : int(Raw);
}

// Fills Work[From..To] on a straight line between the two end values, each point snapped to a
// multiple of Inc; returns false, changing nothing, when Inc is 0 or the span lies outside 0 .. 14
// or runs backwards.
bool SpreadValues(TMapCorrsRawRangeArray& Work, int From, int To, bool Signed, int Inc) {
    if (Inc == 0 || From < 0 || To >= KPoints || From > To) {
        return false;
    }
    const int c = Value(Work[std::size_t(From)], Signed);
    const int b = Value(Work[std::size_t(To)], Signed);
    // A one-point span keeps its value.
    if (From == To) {
        Work[std::size_t(From)] = std::uint8_t(c & 0xFF);
        return true;
    }
    for (int i = From; i <= To; ++i) {
        const int k = i - From;
        // Example: From 0, To 2, ends 0 and 20, Inc 3: the line gives 0, 10, 20, which snap to 0,
        // 9 and 21, so the end points themselves can move onto the grid.
        const double v = double(b - c) * k / double(To - From) + c;
        const std::int64_t snapped = Round(v / Inc) * Inc;
        Work[std::size_t(i)] = std::uint8_t(snapped & 0xFF);
    }
    return true;
}

// Point Index is valid when it is above every earlier point, not only its direct neighbour; point
// 0 is always valid.
bool IsValidRange(const TMapCorrsRawRangeArray& Work, int Index, bool Signed) {
    const int v = Value(Work[std::size_t(Index)], Signed);
    for (int i = 0; i < Index; ++i) {
        if (!(v > Value(Work[std::size_t(i)], Signed))) {
            return false;
        }
    }
    return true;
}

// True only when the whole work array strictly rises.
bool IsValidWork(const TMapCorrsRawRangeArray& Work, bool Signed) {
    for (int i = 0; i < KPoints; ++i) {
        if (!IsValidRange(Work, i, Signed)) {
            return false;
        }
    }
    return true;
}

}  // namespace MapCorrSpread

// The right slider is read reversed: with range 1 .. 15 a value of 15 gives 1 and a value of 1
// gives 15; it gives the span's start.
int TMapCorrsRangeParams::SelectedRangeFrom() const {
    return SpreadSliderRight->minimum() + SpreadSliderRight->maximum() - SpreadSliderRight->value();
}

// The left slider gives the span's end, read the same reversed way.
int TMapCorrsRangeParams::SelectedRangeTo() const {
    return SpreadSliderLeft->minimum() + SpreadSliderLeft->maximum() - SpreadSliderLeft->value();
}

// --- the dialog

TDlgMapCorrConfig::TDlgMapCorrConfig(QWidget* AParent, QObject* ActionList)
    : QDialog(AParent),
      FRangeParamsRows(std::make_unique<TMapCorrsRangeParams>()),
      FRangeParamsCols(std::make_unique<TMapCorrsRangeParams>()) {
    if (!ConfigMapCorrs) {
        throw EProgrammingError(QStringLiteral("ConfigMapCorrs cannot be nil"));
    }
    FMapCorrs = ConfigMapCorrs;
    ConfigMapCorrs = nullptr;
    setObjectName(QStringLiteral("DlgMapCorrConfig"));
    setWindowTitle(::Translate("Corrections map"));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    resize(780, 470);
    // The layout to scale is the one complete at the first show, not the first polish's.
    ResizeHelperDlg = new TResizeHelper(this);
    ResizeHelperDlg->setObjectName(QStringLiteral("ResizeHelperDlg"));
    ResizeHelperDlg->SetAutoFormCreate(false);
    // After each scaling, the shared control overlays are re-laid out when CommonUi exists.
    ResizeHelperDlg->OnAfterResize = [](QObject*) {
        if (CommonUi) {
            CommonUi->ResizeControlOverlays();
        }
    };
    PnlDialog = new QWidget(this);
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    PnlDialog->setGeometry(rect());
    auto* rows = new QGroupBox(::Translate("Map ranges for rows"), PnlDialog);
    rows->setObjectName(QStringLiteral("GrBMapCorrRows"));
    rows->setGeometry(5, 5, 380, 430);
    auto* cols = new QGroupBox(::Translate("Map ranges for columns"), PnlDialog);
    cols->setObjectName(QStringLiteral("GrBMapCorrColumns"));
    cols->setGeometry(395, 5, 380, 430);
    FRangeParamsRows->Rows = true;
    FRangeParamsCols->Rows = false;
    // Each axis's spread ends are held in the map's own local variables, X for rows and Y for
    // columns.
    FRangeParamsRows->LocalSpreadMin = FMapCorrs->FLocalSpreadXMin;
    FRangeParamsRows->LocalSpreadMax = FMapCorrs->FLocalSpreadXMax;
    FRangeParamsCols->LocalSpreadMin = FMapCorrs->FLocalSpreadYMin;
    FRangeParamsCols->LocalSpreadMax = FMapCorrs->FLocalSpreadYMax;
    BuildAxis(true, rows);
    BuildAxis(false, cols);
    auto* navigation =
        new QLabel(::Translate("Changing ranges using the keyboard: Up, Down, PageUp, PageDown"), PnlDialog);
    navigation->setObjectName(QStringLiteral("LblNavigation"));
    navigation->setGeometry(10, 440, 500, 20);
    auto* sync = new QLabel(::Translate("Sync. ranges (map 6 and 7)"), PnlDialog);
    sync->setObjectName(QStringLiteral("LblSyncRanges"));
    sync->setGeometry(520, 440, 250, 20);
    // Built but kept hidden.
    sync->hide();
    // The menu only carries short-cuts: Esc and the main window's hidden actions.
    MnuDialog = new QMenuBar(this);
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnuDialog->setVisible(false);
    MnIDialogClose = MnuDialog->addAction(QStringLiteral("Close"));
    MnIDialogClose->setObjectName(QStringLiteral("MnIDialogClose"));
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    // Added to the dialog too, so its short-cut works while the menu bar is hidden.
    addAction(MnIDialogClose);
    connect(MnIDialogClose, &QAction::triggered, this, &QDialog::reject);
    // Lends the main window's hidden actions to this dialog as short-cuts.
    TVclCommon::AddMainWindowShortCuts(this, ActionList, MnuDialog);
    // Must follow BuildAxis: PrepareParams reads the display format of the first local range value
    // set there, and RangeTypeChanged calls PrepareParams again after the caption.
    for (const bool axisRows : {true, false}) {
        PrepareParams(axisRows);
        RangeTypeChanged(axisRows);
        RefreshEdits(axisRows);
    }
    // Replaces the constructor's title with the map's full description plus "ranges".
    RetranslateUI();
}

// Reports the view inactive if it is still reported active, then drops the bindings made for this
// dialog's controls.
TDlgMapCorrConfig::~TDlgMapCorrConfig() {
    ReportInactive();
    if (Binder) {
        Binder->UnbindControls(this);
    }
}

void TDlgMapCorrConfig::BuildAxis(bool Rows, QWidget* Group) {
    TMapCorrsRangeParams& p = Params(Rows);
    const QString axis = Rows ? QStringLiteral("Row") : QStringLiteral("Col");
    const QString axes = Rows ? QStringLiteral("Rows") : QStringLiteral("Cols");
    // The axis's raw and local variable arrays come from the map; rows use X and columns Y
    // throughout.
    p.RawRangeValue = Rows ? FMapCorrs->FRangeX : FMapCorrs->FRangeY;
    p.LocalRangeValue = Rows ? FMapCorrs->FLocalRangeX : FMapCorrs->FLocalRangeY;
    p.RangeTypeButton = new TAdvGlowButton(Group);
    p.RangeTypeButton->setObjectName(QStringLiteral("GwBConfMapCorrRange") + axes);
    p.RangeTypeButton->setGeometry(8, 20, 364, 26);
    auto* menu = new QMenu(p.RangeTypeButton);
    menu->setObjectName(QStringLiteral("PopMnMapCorr") + axes + QStringLiteral("Type"));
    p.RangeTypeButton->SetDropDownMenu(menu);
    p.RangeTypeButton->SetDropDownButton(true);
    // The menu is filled anew at each opening, so it follows the current type and the module's
    // debug state.
    connect(menu, &QMenu::aboutToShow, this, [this, Rows] { PopulateRangeTypeMenu(Rows); });
    // The button's own click pops the same menu just below the button.
    p.RangeTypeButton->OnClick = [menu](TAdvGlowButton* Sender) {
        menu->popup(Sender->mapToGlobal(QPoint(0, Sender->height())));
    };
    for (int i = 0; i < KPoints; ++i) {
        // Rows are 25 pixels apart, matching the spread labels so each label sits beside its
        // point.
        const int y = 52 + i * 25;
        auto* panel = new QWidget(Group);
        panel->setObjectName(QStringLiteral("PnlMapCorr%1%2").arg(axis).arg(i + 1));
        panel->setGeometry(8, y, 120, 24);
        auto* label = new QLabel(QString::number(i + 1), panel);
        label->setObjectName(QStringLiteral("LblMapCorr%1%2").arg(axis).arg(i + 1));
        label->setGeometry(0, 2, 22, 20);
        p.LocalRangeUpDown[std::size_t(i)] =
            MakeUpDown(panel, QStringLiteral("UpDMapCorr%1%2").arg(axis).arg(i + 1), 24, 1,
                       [this, Rows, i](bool Up) { StepBreakPoint(Rows, i, Up ? 0 : 1, ShiftHeld()); });
        TYEdit* edit = NumberEdit(panel, QStringLiteral("YedMapCorr%1%2").arg(axis).arg(i + 1));
        edit->setGeometry(44, 1, 74, 22);
        edit->setAlignment(Qt::AlignRight);
        // No filter keys: the arrow and page keys step the break-point instead of clicking.
        edit->SetFilterKeys({});
        // Up, Down, PageUp and PageDown step this point, see BreakPointKeyDown.
        edit->OnKeyDown = [this, Rows, i](QObject*, QKeyEvent* Event) {
            BreakPointKeyDown(Rows, i, Event->key());
        };
        p.LocalRangeEdit[std::size_t(i)] = edit;
        // The edit follows the local value read-only; a change to any one point redraws all edits
        // of the axis.
        if (Binder) {
            Binder->BindReadOnly(
                p.LocalRangeValue[std::size_t(i)], edit,
                [this, Rows](const TVariableChange&) { RefreshEdits(Rows); }, objectName());
        }
    }
    auto* show = new QPushButton(QStringLiteral("<>"), Group);
    show->setObjectName(QStringLiteral("BtBSpread") + axes + QStringLiteral("Show"));
    show->setToolTip(::Translate("Spread values"));
    show->setGeometry(135, 52, 40, 24);
    connect(show, &QPushButton::clicked, this, [this, Rows] { ShowSpreadValuesPanel(Rows); });
    p.SpreadShowButton = show;

    auto* spread = new QWidget(Group);
    spread->setObjectName(QStringLiteral("PnlSpread") + axes);
    // Laid over the area right of the edits, covering the "<>" button; shown only while spreading.
    spread->setGeometry(132, 50, 244, 376);
    spread->hide();
    p.SpreadPanel = spread;
    for (int s = 0; s < 2; ++s) {
        auto* slider = new QSlider(Qt::Vertical, spread);
        slider->setObjectName(QStringLiteral("AdvSldSpread") + axes +
                              (s == 0 ? QStringLiteral("Left") : QStringLiteral("Right")));
        slider->setRange(1, KPoints);
        slider->setGeometry(4 + s * 18, 0, 16, 374);
        (s == 0 ? p.SpreadSliderLeft : p.SpreadSliderRight) = slider;
        // Moving either slider redraws the work copy's labels and the span, which also rewrites
        // the end edits from the work copy.
        connect(slider, &QSlider::valueChanged, this, [this, Rows] {
            UpdateRangeValues(Rows);
            UpdateSelectedRanges(Rows);
        });
    }
    p.SpreadTrackLabel = new QLabel(spread);
    p.SpreadTrackLabel->setObjectName(QStringLiteral("LblSpread") + axes + QStringLiteral("Track"));
    p.SpreadTrackLabel->setGeometry(112, 170, 124, 18);
    for (int i = 0; i < KPoints; ++i) {
        auto* label = new QLabel(spread);
        label->setObjectName(QStringLiteral("LblSpread%1%2").arg(axis).arg(i + 1));
        label->setGeometry(44, 2 + i * 25, 60, 20);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        p.SpreadRangeLabel[std::size_t(i)] = label;
    }
    // Builds one end's caption, number edit and arrows; the reference parameters fill the params'
    // Max or Min fields.
    const auto endRow = [this, spread, axes, Rows](bool Max, int Y, TYEdit*& Edit, QWidget*& UpDown) {
        auto* caption = new QLabel(::Translate(Max ? "Max. value" : "Min. value"), spread);
        caption->setGeometry(112, Y, 120, 18);
        Edit = NumberEdit(spread, QStringLiteral("YedSpread") + axes +
                                      (Max ? QStringLiteral("Max") : QStringLiteral("Min")));
        Edit->setGeometry(112, Y + 20, 80, 22);
        UpDown = MakeUpDown(
            spread,
            QStringLiteral("UpDSpread") + axes + (Max ? QStringLiteral("Max") : QStringLiteral("Min")), 196,
            Y + 20, [this, Rows, Max](bool Up) { UpDSpreadClick(Rows, Max, Up, ShiftHeld()); });
    };
    endRow(true, 4, p.SpreadMaxEdit, p.SpreadMaxUpDown);
    endRow(false, 56, p.SpreadMinEdit, p.SpreadMinUpDown);
    p.SpreadValsButton = new QPushButton(::Translate("Spread"), spread);
    p.SpreadValsButton->setObjectName(QStringLiteral("BtnSpread") + axes + QStringLiteral("Vals"));
    p.SpreadValsButton->setGeometry(112, 112, 120, 26);
    connect(p.SpreadValsButton, &QPushButton::clicked, this, [this, Rows] { SpreadValues(Rows); });
    auto* step = new QLabel(::Translate("Step:"), spread);
    step->setObjectName(QStringLiteral("LblSpread") + axes + QStringLiteral("Step"));
    step->setGeometry(112, 146, 40, 18);
    p.SpreadDistanceLabel = new QLabel(spread);
    p.SpreadDistanceLabel->setObjectName(QStringLiteral("LblSpread") + axes + QStringLiteral("Distance"));
    p.SpreadDistanceLabel->setGeometry(154, 146, 80, 18);
    p.SpreadApplyButton = new QPushButton(::Translate("Apply"), spread);
    p.SpreadApplyButton->setObjectName(QStringLiteral("BtBSpread") + axes + QStringLiteral("Apply"));
    p.SpreadApplyButton->setGeometry(112, 310, 120, 26);
    // Apply writes the work copy to the map; Cancel only closes the panel, discarding the copy.
    connect(p.SpreadApplyButton, &QPushButton::clicked, this, [this, Rows] { ApplySpread(Rows); });
    auto* cancel = new QPushButton(::Translate("Cancel"), spread);
    cancel->setObjectName(QStringLiteral("BtBSpread") + axes + QStringLiteral("Cancel"));
    cancel->setGeometry(112, 342, 120, 26);
    connect(cancel, &QPushButton::clicked, this, [this, Rows] { CloseSpreadValuesPanel(Rows); });
}

// Shows every point's local value with its own formatting.
void TDlgMapCorrConfig::RefreshEdits(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    for (int i = 0; i < KPoints; ++i) {
        p.LocalRangeEdit[std::size_t(i)]->setText(p.LocalRangeValue[std::size_t(i)]->Formatted());
    }
}

// Re-reads the range of the axis's current type and converts its min, max and increment to raw
// units; called before each step since the type can change.
void TDlgMapCorrConfig::PrepareParams(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    const TMapCorrsRange range = Rows ? FMapCorrs->CorrsRangeX() : FMapCorrs->CorrsRangeY();
    const int type = (Rows ? FMapCorrs->FCorrsRangeRows : FMapCorrs->FCorrsRangeCols)->IntValue();
    p.DistanceFormat = TMapCorrs::GetMapCorrsRangeDisplayFormat(type);
    p.RangeFormat = p.LocalRangeValue[0]->DisplayFormat();
    // RangeSinged is the sign the spread panel uses for the work copy.
    p.RangeSinged = range.Signed;
    const auto raw = [this, Rows](double V) {
        return Rows ? FMapCorrs->RangeXRawValue(V) : FMapCorrs->RangeYRawValue(V);
    };
    p.RawRangeMin = raw(range.RangeMin);
    p.RawRangeMax = raw(range.RangeMax);
    p.RawRangeInc = raw(range.RangeInc);
}

// Params are refreshed first so limits follow the current range type; the edits are redrawn even
// after a refused step, when the old byte is back.
void TDlgMapCorrConfig::StepBreakPoint(bool Rows, int Index, int Direction, bool BigStep) {
    PrepareParams(Rows);
    const TMapCorrsRangeParams& p = Params(Rows);
    const bool sign = Rows ? FMapCorrs->FSignedRangeRows : FMapCorrs->FSignedRangeCols;
    if (UpDMapCorrRangeChanged(FMapCorrs, Direction, p.RawRangeValue, BigStep, sign, Index, p.RawRangeInc,
                               p.RawRangeMax, p.RawRangeMin)) {
        InvalidateGasMapCheck();
    }
    RefreshEdits(Rows);
}

// Maps 8, 11 and 12 never invalidate the gas map; others only when the map holds correction
// values.
void TDlgMapCorrConfig::InvalidateGasMapCheck() {
    const auto n = FMapCorrs->FCorrNum;
    if (n == cmCorrsMap8 || n == cmCorrsMap11 || n == cmCorrsMap12) {
        return;
    }
    if (FMapCorrs->HasCorrValues() && OrvexLogic) {
        OrvexLogic->InvalidateGasMap();
    }
}

// Caption rule: a type in 1 .. 33 that the Tarvo module offers (public items, or debug items in
// debug mode) shows its long name in black; a known type not offered shows "Unavailable [n]" in
// magenta; any other type shows its long name in red. Without the module nothing counts as
// offered.
void TDlgMapCorrConfig::RangeTypeChanged(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    const int type = (Rows ? FMapCorrs->FCorrsRangeRows : FMapCorrs->FCorrsRangeCols)->IntValue();
    TModuleTarvo* tarvo = Tarvo();
    bool offered = false;
    if (tarvo) {
        TMapCorrsRangeTypeArray publicItems;
        TMapCorrsRangeTypeArray debugItems;
        tarvo->GetMapCorrsItems(FMapCorrs, publicItems, debugItems);
        const auto has = [type](const TMapCorrsRangeTypeArray& Items) {
            return std::find(Items.begin(), Items.end(), TMapCorrsRangeType(type)) != Items.end();
        };
        offered = has(publicItems) || (tarvo->Debug() && has(debugItems));
    }
    const QString longName = Custom ? Custom->MapMapCorrRangeToLongName(type) : QString::number(type);
    if (type >= 1 && type <= KLastKnownRangeType) {
        if (offered) {
            p.RangeTypeButton->SetCaption(longName);
            p.RangeTypeButton->SetFontColor(KBlack);
        } else {
            p.RangeTypeButton->SetCaption(::Translate("Unavailable") +
                                          Format(QStringLiteral(" [%d]"), {type}));
            p.RangeTypeButton->SetFontColor(KMagenta);
        }
    } else {
        p.RangeTypeButton->SetCaption(longName);
        p.RangeTypeButton->SetFontColor(KRed);
    }
    // A type change alters formats and raw limits, so the params are re-read.
    PrepareParams(Rows);
}

void TDlgMapCorrConfig::PopulateRangeTypeMenu(bool Rows) {
    QMenu* menu = Params(Rows).RangeTypeButton->DropDownMenu();
    // Cleared first since this runs at each opening of the menu.
    menu->clear();
    TModuleTarvo* tarvo = Tarvo();
    if (!tarvo) {
        return;
    }
    TMapCorrsRangeTypeArray publicItems;
    TMapCorrsRangeTypeArray debugItems;
    tarvo->GetMapCorrsItems(FMapCorrs, publicItems, debugItems);
    const int current = (Rows ? FMapCorrs->FCorrsRangeRows : FMapCorrs->FCorrsRangeCols)->IntValue();
    // Adds a checkable item for Type, ticked when it is the current type, and returns that tick.
    const auto add = [this, Rows, current](QMenu* Into, int Type) {
        QAction* item =
            Into->addAction(Custom ? Custom->MapMapCorrRangeToFullName(Type) : QString::number(Type));
        item->setData(Type);
        item->setCheckable(true);
        item->setChecked(Type == current);
        connect(item, &QAction::triggered, this, [this, Rows, Type] { SelectRangeType(Rows, Type); });
        return Type == current;
    };
    for (TMapCorrsRangeType type : publicItems) {
        add(menu, type);
    }
    // Debug items go in a submenu shown only in debug mode, itself ticked when the current type is
    // among them.
    if (tarvo->Debug() && !debugItems.empty()) {
        menu->addSeparator();
        QMenu* trusted = menu->addMenu(QStringLiteral(".(Trusted)"));
        bool any = false;
        for (TMapCorrsRangeType type : debugItems) {
            // add is called before the ||, so every debug item is added even after a ticked one.
            any = add(trusted, type) || any;
        }
        trusted->menuAction()->setCheckable(true);
        trusted->menuAction()->setChecked(any);
    }
}

void TDlgMapCorrConfig::SelectRangeType(bool Rows, int RangeType) {
    TByteVariable* variable = Rows ? FMapCorrs->FCorrsRangeRows : FMapCorrs->FCorrsRangeCols;
    // Choosing the current type again does nothing; otherwise the variable is set before the map's
    // change routine, then caption, params and edits follow.
    if (variable->IntValue() == RangeType) {
        return;
    }
    variable->SetIntValue(RangeType);
    if (Rows) {
        FMapCorrs->ChangeMapCorrsRangeRows(RangeType);
    } else {
        FMapCorrs->ChangeMapCorrsRangeCols(RangeType);
    }
    InvalidateGasMapCheck();
    RangeTypeChanged(Rows);
    RefreshEdits(Rows);
}

// --- spread panel

void TDlgMapCorrConfig::ShowSpreadValuesPanel(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    // The work copy starts from the axis's raw bytes; if reading params or values throws, the
    // panel stays closed and a beep names the range type.
    try {
        PrepareParams(Rows);
        for (int i = 0; i < KPoints; ++i) {
            p.SpreadRawRange[std::size_t(i)] = std::uint8_t(p.RawRangeValue[std::size_t(i)]->IntValue());
        }
    } catch (const std::exception&) {
        const int type = (Rows ? FMapCorrs->FCorrsRangeRows : FMapCorrs->FCorrsRangeCols)->IntValue();
        Beep(QStringLiteral("ShowSpreadValuesPanel /CorrsRangeType=") + QString::number(type));
        return;
    }
    // Opens, fills the labels, marks the span, then copies the work ends into the min and max
    // holders.
    SetSpreadOpen(Rows, true);
    UpdateRangeValues(Rows);
    UpdateSelectedRanges(Rows);
    UpdateSpreadValues(Rows, false);
}

void TDlgMapCorrConfig::CloseSpreadValuesPanel(bool Rows) {
    SetSpreadOpen(Rows, false);
}

// While open, the per-point arrows are hidden and the edits and type button disabled, so the map's
// axis cannot change under the work copy.
void TDlgMapCorrConfig::SetSpreadOpen(bool Rows, bool Open) {
    TMapCorrsRangeParams& p = Params(Rows);
    for (int i = 0; i < KPoints; ++i) {
        p.LocalRangeUpDown[std::size_t(i)]->setVisible(!Open);
        p.LocalRangeEdit[std::size_t(i)]->setEnabled(!Open);
    }
    p.SpreadPanel->setVisible(Open);
    p.SpreadShowButton->setVisible(!Open);
    p.RangeTypeButton->setEnabled(!Open);
}

void TDlgMapCorrConfig::SetSpreadSelection(bool Rows, int From, int To) {
    TMapCorrsRangeParams& p = Params(Rows);
    // Signals are blocked so setting one slider does not run the update with the other still
    // stale; the updates run once afterwards.
    const QSignalBlocker left(p.SpreadSliderLeft);
    const QSignalBlocker right(p.SpreadSliderRight);
    // Reversed reading: from = min + max - right, to = min + max - left.
    p.SpreadSliderRight->setValue(1 + KPoints - From);
    // Example: From 3 sets the right slider to 13, read back as 1 + 15 - 13 = 3.
    p.SpreadSliderLeft->setValue(1 + KPoints - To);
    UpdateRangeValues(Rows);
    UpdateSelectedRanges(Rows);
}

void TDlgMapCorrConfig::UpdateRangeValues(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    for (int i = 0; i < KPoints; ++i) {
        // Labels show the work copy, not the map's values, converted to display units.
        const double value = Rows ? FMapCorrs->RangeXDoubleValue(p.SpreadRawRange[std::size_t(i)])
                                  : FMapCorrs->RangeYDoubleValue(p.SpreadRawRange[std::size_t(i)]);
        p.SpreadRangeLabel[std::size_t(i)]->setText(Format(p.RangeFormat, {value}));
    }
}

void TDlgMapCorrConfig::UpdateSelectedRanges(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    p.SpreadTrackLabel->setText(
        Format(::Translate("From: %d  To: %d"), {p.SelectedRangeFrom(), p.SelectedRangeTo()}));
    // Validated again inside UpdateSpreadValues, after the distance label has its new text.
    ValidateRangeValues(Rows);
    UpdateSpreadValues(Rows, false);
}

void TDlgMapCorrConfig::UpdateSpreadValues(bool Rows, bool UpdateValueFromPosition) {
    TMapCorrsRangeParams& p = Params(Rows);
    const int from = p.SelectedMapCorrsRangeFrom();
    const int to = p.SelectedMapCorrsRangeTo();
    const auto display = [this, Rows](std::uint8_t Raw) {
        return Rows ? FMapCorrs->RangeXDoubleValue(Raw) : FMapCorrs->RangeYDoubleValue(Raw);
    };
    // For one span end: an index outside 0 .. 14 is skipped; with UpdateValueFromPosition the
    // holder's byte goes into the work copy, else the work byte goes into the holder; then the
    // end's edit and point label show it.
    const auto end = [&](int Index, TIntVariable* Holder, TYEdit* Edit) {
        if (Index < 0 || Index >= KPoints) {
            return;
        }
        std::uint8_t& work = p.SpreadRawRange[std::size_t(Index)];
        if (UpdateValueFromPosition) {
            work = std::uint8_t(Holder->IntValue() & 0xFF);
        } else {
            Holder->SetIntValue(work);
        }
        const QString text = Format(p.RangeFormat, {display(work)});
        Edit->setText(text);
        p.SpreadRangeLabel[std::size_t(Index)]->setText(text);
    };
    // Min is done before max, so when both ends name the same point and holders are read, the max
    // holder's byte is the one kept.
    end(from, p.LocalSpreadMin, p.SpreadMinEdit);
    end(to, p.LocalSpreadMax, p.SpreadMaxEdit);
    // The step is the average distance per point between the span's ends in display units; 0 for
    // an empty or reversed span.
    double d = 0;
    if (from < to) {
        d = (display(p.SpreadRawRange[std::size_t(to)]) - display(p.SpreadRawRange[std::size_t(from)])) /
            (to - from);
    }
    const TMapCorrsRange range = Rows ? FMapCorrs->CorrsRangeX() : FMapCorrs->CorrsRangeY();
    // An axis without an increment has no grid to miss: its step counts as exact.
    const double nearest = range.RangeInc != 0 ? double(Round(d / range.RangeInc)) * range.RangeInc : d;
    // Example: ends 10 and 27 over two steps give 8.5; with increment 5 the nearest grid step is
    // 10, so the label gets the " ~ " prefix. A negative step is never marked approximate.
    const bool approximate = d >= 0 && std::fabs(d - nearest) > 0.00001;
    p.SpreadDistanceLabel->setText((approximate ? QStringLiteral(" ~ ") : QStringLiteral(" ")) +
                                   Format(p.DistanceFormat, {d}));
    // Runs after the label text is set, since the colour given there depends on its "~".
    ValidateRangeValues(Rows);
}

void TDlgMapCorrConfig::ValidateRangeValues(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    const int from = p.SelectedMapCorrsRangeFrom();
    const int to = p.SelectedMapCorrsRangeTo();
    // Points inside the span get the selected colour, others the palette's dark shade; a point not
    // above every earlier point gets red text.
    const QColor shadow = QApplication::palette().color(QPalette::Dark);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    for (int i = 0; i < KPoints; ++i) {
        QLabel* label = p.SpreadRangeLabel[std::size_t(i)];
        SetBackground(label, i >= from && i <= to ? ColorToQColor(KSelected) : shadow);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, MapCorrSpread::IsValidRange(p.SpreadRawRange, i, p.RangeSinged)
                                                   ? text
                                                   : ColorToQColor(KRed));
        label->setPalette(palette);
    }
    // The span rises only when it has at least two points within 0 .. 14 and its end is above its
    // start.
    const bool rising = from < to && from >= 0 && to < KPoints &&
                        MapCorrSpread::Value(p.SpreadRawRange[std::size_t(from)], p.RangeSinged) <
                            MapCorrSpread::Value(p.SpreadRawRange[std::size_t(to)], p.RangeSinged);
    if (rising) {
        // Purple for an approximate step, the panel's own colours for an exact one, red whenever
        // the span does not rise.
        if (p.SpreadDistanceLabel->text().contains(QLatin1Char('~'))) {
            SetTextColor(p.SpreadDistanceLabel, KPurple);
        } else {
            p.SpreadDistanceLabel->setPalette(p.SpreadPanel->palette());
        }
    } else {
        SetTextColor(p.SpreadDistanceLabel, KRed);
    }
    // Spread needs a rising span and a nonzero increment; Apply needs a nonzero increment and a
    // fully rising work copy.
    p.SpreadValsButton->setEnabled(rising && p.RawRangeInc != 0);
    p.SpreadApplyButton->setEnabled(p.RawRangeInc != 0 &&
                                    MapCorrSpread::IsValidWork(p.SpreadRawRange, p.RangeSinged));
}

void TDlgMapCorrConfig::SpreadValues(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    // Only the work copy changes; a failed spread beeps and leaves it as it was.
    if (!MapCorrSpread::SpreadValues(p.SpreadRawRange, p.SelectedMapCorrsRangeFrom(),
                                     p.SelectedMapCorrsRangeTo(), p.RangeSinged, p.RawRangeInc)) {
        Beep(QStringLiteral("SpreadValues"));
        return;
    }
    // Redraws all point labels and their validity colours.
    UpdateRangeValues(Rows);
    ValidateRangeValues(Rows);
}

void TDlgMapCorrConfig::ApplySpread(bool Rows) {
    TMapCorrsRangeParams& p = Params(Rows);
    // Checks again what enables Apply, so a stale click writes nothing.
    if (p.RawRangeInc == 0 || !MapCorrSpread::IsValidWork(p.SpreadRawRange, p.RangeSinged)) {
        return;
    }
    for (int i = 0; i < KPoints; ++i) {
        // Each raw variable takes its work byte; then the panel closes and the edits show the new
        // values.
        p.RawRangeValue[std::size_t(i)]->SetIntValue(p.SpreadRawRange[std::size_t(i)]);
    }
    InvalidateGasMapCheck();
    CloseSpreadValuesPanel(Rows);
    RefreshEdits(Rows);
}

void TDlgMapCorrConfig::UpDSpreadClick(bool Rows, bool Max, bool Up, bool BigStep) {
    TMapCorrsRangeParams& p = Params(Rows);
    // Steps the span's min or max holder by the raw increment (tenfold with Shift), first clamped
    // to the range's raw limits.
    TIntVariable* holder = Max ? p.LocalSpreadMax : p.LocalSpreadMin;
    const int step = (BigStep ? 10 : 1) * p.RawRangeInc * (Up ? 1 : -1);
    int value = MapCorrSpread::Value(std::uint8_t(holder->IntValue() & 0xFF), p.RangeSinged) + step;
    if (value < p.RawRangeMin || value > p.RawRangeMax) {
        value = std::clamp(value, p.RawRangeMin, p.RawRangeMax);
        Beep(QStringLiteral("UpDSpreadClick"));
    }
    const int from = p.SelectedMapCorrsRangeFrom();
    const int to = p.SelectedMapCorrsRangeTo();
    const int min = MapCorrSpread::Value(std::uint8_t(p.LocalSpreadMin->IntValue() & 0xFF), p.RangeSinged);
    const int max = MapCorrSpread::Value(std::uint8_t(p.LocalSpreadMax->IntValue() & 0xFF), p.RangeSinged);
    // A span of one point or fewer leaves the holder unchanged and beeps with both ends and the
    // step count.
    if (from >= to) {
        Beep(Max ? Format(QStringLiteral("CheckSpreadMaxValue / Min:%d Steps:%d NewMax:%d"),
                          {min, to - from, value})
                 : Format(QStringLiteral("CheckSpreadMinValue / NewMin:%d Steps:%d Max:%d"),
                          {value, to - from, max}));
        return;
    }
    const int steps = to - from;
    // Keeps room for one increment per step between the ends. Example: min 10, increment 5, span
    // from 2 to 6: the max cannot go below 10 + 4 * 5 = 30.
    if (Max) {
        value = std::max(value, min + steps * p.RawRangeInc);
    } else {
        value = std::min(value, max - steps * p.RawRangeInc);
    }
    holder->SetIntValue(value & 0xFF);
    // The first pass copies both holders into the work ends, the label pass redraws all points,
    // and the second pass rewrites the end texts over those labels and re-validates.
    UpdateSpreadValues(Rows, true);
    UpdateRangeValues(Rows);
    UpdateSpreadValues(Rows, true);
}

// --- keys and view operations

void TDlgMapCorrConfig::BreakPointKeyDown(bool Rows, int Index, int Key) {
    // Up and PageUp are Direction 0; the page keys make the tenfold step; other keys are ignored.
    switch (Key) {
        case Qt::Key_Up:
            StepBreakPoint(Rows, Index, 0, false);
            break;
        case Qt::Key_Down:
            StepBreakPoint(Rows, Index, 1, false);
            break;
        case Qt::Key_PageUp:
            StepBreakPoint(Rows, Index, 0, true);
            break;
        case Qt::Key_PageDown:
            StepBreakPoint(Rows, Index, 1, true);
            break;
        default:
            break;
    }
}

void TDlgMapCorrConfig::UpdateControlColors() {
    // Without Styles the panel keeps its palette.
    if (Styles) {
        SetBackground(PnlDialog, ColorToQColor(Styles->CustomDialogColor()));
    }
}

void TDlgMapCorrConfig::RetranslateUI() {
    setWindowTitle(Format(QStringLiteral("%s - %s"),
                          {FMapCorrs->FormatMapCorrsName(cfoFullDesc), ::Translate("ranges")}));
}

void TDlgMapCorrConfig::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Set only on the first show; later shows keep the first target.
    if (!ResizeHelperDlg->Target()) {
        ResizeHelperDlg->SetTarget(this);
    }
    // Reported active once; FReportedActive stops later shows from reporting again until
    // ReportInactive.
    if (!FReportedActive && ViewSwitcher) {
        FReportedActive = true;
        ViewSwitcher->UpdateActiveView(this, true);
    }
    if (Binder) {
        // Forces the bindings to fire so the edits get the current values on show.
        Binder->ForceBindingEvents(objectName());
    }
}

void TDlgMapCorrConfig::ReportInactive() {
    // Only a reported view is reported inactive, so closeEvent, done and the destructor together
    // report it once.
    if (FReportedActive && ViewSwitcher) {
        FReportedActive = false;
        ViewSwitcher->UpdateActiveView(this, false);
    }
}

void TDlgMapCorrConfig::closeEvent(QCloseEvent* Event) {
    ReportInactive();
    QDialog::closeEvent(Event);
}

void TDlgMapCorrConfig::done(int Result) {
    // QDialog's accept and reject end in done, so Esc and the close menu item also report the view
    // inactive here.
    ReportInactive();
    QDialog::done(Result);
}
