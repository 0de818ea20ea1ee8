/*
 * Builds the OSA adaptation page and binds it to the OBD and Tarvo modules' UI state. The page
 * holds the enable switch and type menu, minimum RPM, Tred and Teng menus with live actual values,
 * the maximum-correction and STFT/LTFT/RTFT window up-downs on a notebook page chosen by type, and
 * the corrections type and inversion controls. Two 6x6 grids show the bank 1 and bank 2 tables,
 * with breakpoint axes edited from the keyboard. Every write from this page's clicks and keys runs
 * under a TVariable section lock. UpdateCyclicValues finds the working cell from real RPM and Tb,
 * moves the marker panels and repaints when the cell changes, while UpdateTablesVisibility and
 * UpdateGUIToHardware show, hide and enable parts by adaptation type and module version.
 */
#include "Win.PageOsaAdaptation.h"

#include "AdvGlowButton.h"
#include "AdvSmoothPanel.h"
#include "App.ActionCatalogue.h"
#include "App.Custom.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Binder.h"
#include "Lib.BindingUtils.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.Logging.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexLogic.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.Common.h"
#include "Modules.DI.Module.h"
#include "Modules.OBD.Module.h"
#include "Modules.Tarvo.Module.h"
#include "RActions.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "UpDown.h"
#include "Win.CtlCorrsMap.h"
#include "Win.ObdPageParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace ObdPageParts;

namespace {

// Passed as the category of every binding this page registers.
const QString KCategory = QStringLiteral("PageOsaAdaptation");
// Line break used to build the OSA ranges message.
const QString KCrLf = QStringLiteral("\r\n");
// Thickness in pixels of the marker panels; it is also the width that MarkerStart reserves so a
// marker never runs past the viewport.
constexpr int KMarkerSize = 6;
// Colours ($BBGGRR).
constexpr TColor KZeroCell = 0xE8E8E8;
// CellColor grades positive values from this colour toward KPositiveTo.
constexpr TColor KPositiveFrom = 0xCACADF;   // RGB DFCACA
constexpr TColor KPositiveTo = 0x5555FF;     // RGB FF5555
// CellColor grades negative values from this colour toward KNegativeTo.
constexpr TColor KNegativeFrom = 0xCAE9CA;   // RGB CAE9CA
constexpr TColor KNegativeTo = 0x00FF00;     // RGB 00FF00
// Header cell of the working column or row while the cross is shown.
constexpr TColor KAxisHighlight = 0xA4A0A0;  // RGB A0A0A4
// The four data cells around the working point while the cross is shown.
constexpr TColor KInterpolation = 0xC0C0C0;
// 2-pixel bar along the inner edge of the header row and column.
constexpr TColor KAxisBar = 0x808080;
// Breakpoint editing: steps and limits of the two axes.
constexpr double KTbStep = 0.1;
// Lowest and highest first and last time-axis breakpoints; the inner ones are bounded by their
// neighbours.
constexpr double KTbMin = 0.1;
constexpr double KTbMax = 25.5;
// RPM breakpoints move 25 per key press, or 250 with Shift, since a big step is ten steps.
constexpr double KRpmStep = 25;
constexpr double KRpmMin = 400;
constexpr double KRpmMax = 6375;
// Adaptation types that hide the tables.
constexpr int KTypeControlStft = 3;
constexpr int KTypeControlRtft = 4;

// Creates a named glow button with a caption at a fixed designed place.
TAdvGlowButton* GlowButton(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top,
                           int Width, int Height) {
    auto* button = new TAdvGlowButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->SetCaption(Caption);
    button->setGeometry(Left, Top, Width, Height);
    return button;
}

// clDefault empties the style sheet so the label falls back to its inherited colour; any other
// colour sets only the text colour.
void SetLabelColor(QLabel* Label, TColor Color) {
    // A style sheet: the resize helper puts the designed font back on every rescaling.
    Label->setStyleSheet(Color == clDefault
                             ? QString()
                             : QStringLiteral("QLabel { color: %1; }").arg(ColorToQColor(Color).name()));
}

// Runs a write under a named section lock. The up-down clicks and the type menu write through
// this, while UpdateOsaRange takes its own lock.
template <class Fn>
void Write(Fn&& Change) {
    TVariable::TSectionLock lock("PageOsaAdaptation.Write");
    Change();
}

}  // namespace

// CreateControls must run before BindControls, which binds to the fields it fills.
// UpdateControlSize(nullptr) then sizes both grids and all window labels.
TPageOsaAdaptation::TPageOsaAdaptation(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageOsaAdaptation"));
    setWindowTitle(QStringLiteral("PageOsaAdaptation"));
    CreateControls();
    BindControls();
    UpdateControlSize(nullptr);
}

// FPnlPage is a QPointer, so unbinding is skipped once the page widget is gone.
TPageOsaAdaptation::~TPageOsaAdaptation() {
    if (Binder && FPnlPage) {
        Binder->UnbindControls(FPnlPage);
    }
}

// Null without a manager or an OBD module; callers that can run without bindings check for this.
TModuleOBD* TPageOsaAdaptation::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleOBD>() : nullptr;
}

// Null without a manager or a Tarvo module; the page then binds no real RPM or Tred and shows no
// bank captions.
TModuleTarvo* TPageOsaAdaptation::Tarvo() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// --- pure rules

std::vector<double> TPageOsaAdaptation::MinRpmValues() {
    // 65535 comes first, then 400 to 2000 in steps of 25 (65 values) and 2100 to 2500 in steps of
    // 100 (5 values), 71 entries in all. RefreshActualLabels treats 65535 as no limit.
    std::vector<double> values{65535};
    for (int v = 400; v <= 2000; v += 25) {
        values.push_back(v);
    }
    for (int v = 2100; v <= 2500; v += 100) {
        values.push_back(v);
    }
    return values;
}

std::vector<double> TPageOsaAdaptation::MinTredValues() {
    // 65535 and then 15 to 70 in steps of 5, 13 entries in all; 65535 again means no limit to
    // RefreshActualLabels.
    std::vector<double> values{65535};
    for (int v = 15; v <= 70; v += 5) {
        values.push_back(v);
    }
    return values;
}

std::vector<double> TPageOsaAdaptation::MinTengValues() {
    // 255, 35 and then 40 to 90 in steps of 2, 28 entries in all; RefreshActualLabels treats 255
    // as no limit.
    std::vector<double> values{255, 35};
    for (int v = 40; v <= 90; v += 2) {
        values.push_back(v);
    }
    return values;
}

// Shows the window as base minus range to base plus range; for example, Title "STFT [%]:", Base 2
// and Range 5 give "STFT [%]:   -3   -:-   7".
QString TPageOsaAdaptation::WindowLabelText(const QString& Title, int Base, int Range) {
    return Title + QStringLiteral("   ") + Format(QStringLiteral("%d"), {Base - Range}) +
           QStringLiteral("   -:-   ") + Format(QStringLiteral("%d"), {Base + Range});
}

// Shade grows with the share of the maximum correction, capped at 100%. For example, Value -5 with
// MaxCorr 10 gives 50% along the negative gradient. A MaxCorr of 0 or less gives full colour for
// any non-zero value.
TColor TPageOsaAdaptation::CellColor(double Value, double MaxCorr) {
    if (Value == 0) {
        return KZeroCell;
    }
    const double percent = MaxCorr > 0 ? std::min(100.0, std::fabs(Value) / MaxCorr * 100.0) : 100.0;
    return Value > 0 ? TCommon::GradientColorPercent(KPositiveFrom, KPositiveTo, percent)
                     : TCommon::GradientColorPercent(KNegativeFrom, KNegativeTo, percent);
}

// C is the working index as stored in FActualColIdx or FActualRowIdx. The marker starts at the
// centre of grid cell lo+1, the column or row of breakpoint lo, and moves by the value's fraction
// between breakpoints lo and hi times the room left beside the marker. For example, with C 3,
// breakpoints 1000, 2000, 3000, 4000, 5000 and Value 2500, k is 1, so lo is 1 and hi is 2. With
// cell 2 at 156 and 62 wide and Width 6, the offset is 28, the centre is 187 and the start is 215,
// unless the viewport limit is lower.
int TPageOsaAdaptation::MarkerStart(double Value, std::span<const double> Breakpoints, int C,
                                    std::span<const int> CellStart, std::span<const int> CellSize, int Width,
                                    int ClientSize) {
    // k is C less 2 from C 2 upward and C less 1 below that, so C 0 and C 1 give -1 and 0.
    const int k = C >= 2 ? C - 2 : C - 1;
    int lo = 0;
    int hi = 0;
    if (Value < Breakpoints[std::size_t(std::max(k, 0))]) {
        if (k >= 1) {
            lo = k - 1;
            hi = k;
        }
    } else if (k > 3) {
        // Beyond the fourth breakpoint both ends are the last breakpoint, so the offset stays 0
        // and the marker sits at that cell's centre.
        lo = hi = 4;
    } else {
        lo = k;
        hi = k + 1;
    }
    const int cellLeft = CellStart[std::size_t(lo + 1)];
    const int cellWidth = CellSize[std::size_t(lo + 1)];
    const double bLo = Breakpoints[std::size_t(lo)];
    const double bHi = Breakpoints[std::size_t(hi)];
    double offset = 0;
    // With equal ends or a cell exactly the marker's width, the marker stays centred.
    if (cellWidth != Width && bHi != bLo) {
        offset = (Value - bLo) / (bHi - bLo) * (cellWidth - Width);
    }
    const int start = int(Round(offset)) + (cellLeft + cellLeft + cellWidth) / 2;
    // Clamped so the marker stays inside the viewport.
    return std::min(start, ClientSize - Width);
}

// The rpm and ms steps listed, 25/0.1 and 250/1.0 with Shift, match what UpdateOsaRange applies on
// the time and RPM axes.
QString TPageOsaAdaptation::OsaRangesText() {
    // Raise only picks the sign; the rpm step is printed as an integer and the time step with one
    // decimal.
    const auto block = [](const char* Key, bool Raise, int Rpm, double Ms) {
        const QString format = Raise ? QStringLiteral("%s:\r\n  %s: +%d [%s]    |    %s: +%.1f [%s]")
                                     : QStringLiteral("%s:\r\n  %s: -%d [%s]    |    %s: -%.1f [%s]");
        return Format(format, {QString::fromLatin1(Key), ::Translate("Rpm"), Rpm, ::Translate("rpm"),
                               QStringLiteral("P"), Ms, ::Translate("ms")});
    };
    return ::Translate("OSA ranges...") + KCrLf + KCrLf +
           ::Translate(
               "To edit the range, click on the cell with the range you want to change and use one of "
               "the following keyboard shortcuts") +
           QStringLiteral(": ") + KCrLf + KCrLf + block("(Ctrl+Up) / (NumPad[+])", true, 25, 0.1) + KCrLf +
           KCrLf + block("(Ctrl+Down) / (NumPad[-])", false, 25, 0.1) + KCrLf + KCrLf +
           block("(Ctrl+Shift+Up) / (Shift+NumPad[+])", true, 250, 1.0) + KCrLf + KCrLf +
           block("(Ctrl+Shift+Down) / (Shift+NumPad[-])", false, 250, 1.0) + KCrLf + KCrLf +
           ::Translate("Range modification affects both Bank 1 and Bank 2.");
}

// --- controls

TPageOsaAdaptation::TUpDownRow TPageOsaAdaptation::UpDownRow(QWidget* Parent, const char* TitleName,
                                                             const QString& Title, const char* EditName,
                                                             const char* UpDownName, int Left, int Top) {
    // A null TitleName skips the title, while an empty name still creates an unnamed title label.
    // The edit is read-only, so values change only through the up-down.
    if (TitleName) {
        Label(Parent, TitleName, Title, Left, Top + 2, 112, 18);
    }
    TUpDownRow row;
    // Layout of each row: a 112-pixel title, a 44-pixel edit at Left+114 and a 16-pixel up-down at
    // Left+158.
    row.Edit = new QLineEdit(Parent);
    row.Edit->setObjectName(QLatin1String(EditName));
    row.Edit->setReadOnly(true);
    row.Edit->setAlignment(Qt::AlignRight);
    row.Edit->setGeometry(Left + 114, Top, 44, 22);
    row.UpDown = new TUpDown(Parent);
    row.UpDown->setObjectName(QLatin1String(UpDownName));
    row.UpDown->setGeometry(Left + 158, Top, 16, 22);
    return row;
}

void TPageOsaAdaptation::CreateControls() {
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // --- switch, type and conditions
    PnlOBDAdaptationEnable = new QFrame(page);
    PnlOBDAdaptationEnable->setObjectName(QStringLiteral("PnlOBDAdaptationEnable"));
    PnlOBDAdaptationEnable->setGeometry(8, 4, 150, 26);
    ChBOBDAdaptationEnable = CheckBox(PnlOBDAdaptationEnable, "ChBOBDAdaptationEnable",
                                      QStringLiteral("Enable OSA"), 6, 3, 140, 20);
    Label(page, "LblOBDAdaptType", QStringLiteral("Adaptation type"), 8, 38, 110, 18);
    GwBOBDAdaptType = GlowButton(page, "GwBOBDAdaptType", QStringLiteral("Select"), 120, 34, 268, 26);
    const struct {
        const char* Title;
        const char* Button;
        const char* Actual;
        TAdvGlowButton** Field;
        QLabel** Label;
    } conditions[] = {{"Min. RPM", "GwBOBDAdaptMinRPM", "LblOsaRpm", &GwBOBDAdaptMinRPM, &LblOsaRpm},
                      {"Min. Tred", "GwBOBDAdaptMinTred", "LblOsaTred", &GwBOBDAdaptMinTred, &LblOsaTred},
                      {"Min. Teng", "GwBOBDAdaptMinTeng", "LblOsaTeng", &GwBOBDAdaptMinTeng, &LblOsaTeng}};
    // Condition rows are 28 pixels apart, at tops 64, 92 and 120; each has a title, a menu button
    // and a label for the actual value.
    int top = 64;
    for (const auto& c : conditions) {
        Label(page, "", QString::fromLatin1(c.Title), 8, top + 4, 80, 18);
        *c.Field = GlowButton(page, c.Button, QStringLiteral("Select"), 90, top, 110, 26);
        *c.Label = Label(page, c.Actual, QStringLiteral("-----"), 206, top + 4, 80, 18);
        // The unit label is skipped only for the RPM row, found by comparing the field's address.
        if (c.Field != &GwBOBDAdaptMinRPM) {
            Label(page, "", QStringLiteral("[C.deg]"), 290, top + 4, 60, 18);
        }
        top += 28;
    }
    MaxCorr = UpDownRow(page, "LblOBDAdaptMaxCorr", QStringLiteral("Max. correction"), "YedOBDAdaptMaxCorr",
                        "UpDOBDAdaptMaxCorr", 8, 150);
    Label(page, "LblOBDAdaptMaxCorrUnit", QStringLiteral("[%]"), 186, 152, 30, 18);
    // Only this range is set here; the window up-downs get theirs in BindControls.
    MaxCorr.UpDown->SetRange(2, 70);
    ChBOBDAdaptControlLtFt =
        CheckBox(page, "ChBOBDAdaptControlLtFt", QStringLiteral("Control LTFT"), 220, 152, 168, 20);
    PnlOBDAdaptNotUseDivCorrs = new QWidget(page);
    PnlOBDAdaptNotUseDivCorrs->setObjectName(QStringLiteral("PnlOBDAdaptNotUseDivCorrs"));
    PnlOBDAdaptNotUseDivCorrs->setGeometry(8, 176, 380, 24);
    ChBOBDAdaptNotUseDivCorrs = CheckBox(PnlOBDAdaptNotUseDivCorrs, "ChBOBDAdaptNotUseDivCorrs",
                                         QStringLiteral("Advanced correction on idle"), 0, 2, 370, 20);

    // --- the accepted windows, by adaptation type
    NotebookOBDAdapt = new TRWNotebook(page);
    NotebookOBDAdapt->setObjectName(QStringLiteral("NotebookOBDAdapt"));
    NotebookOBDAdapt->setGeometry(8, 202, 380, 126);
    // The page order matters: AdaptTypeChanged shows page 1 for type 3, page 2 for type 4 and page
    // 0 for any other type.
    TRWPage* standard = NotebookOBDAdapt->AppendPage(QStringLiteral("Default"));
    TRWPage* stft = NotebookOBDAdapt->AppendPage(QStringLiteral(".PageOsaStft"));
    TRWPage* rtft = NotebookOBDAdapt->AppendPage(QStringLiteral(".PageOsaRtft"));
    NotebookOBDAdapt->SetPageIndex(0);

    StFtBase = UpDownRow(standard, "LblOBDAdaptStFtBase", QStringLiteral("STFT base"), "EdtOBDAdaptStFtBase",
                         "UpDOBDAdaptStFtBase", 0, 0);
    StFtRange = UpDownRow(standard, "LblOBDAdaptStFtRange", QStringLiteral("STFT range"),
                          "EdtOBDAdaptStFtRange", "UpDOBDAdaptStFtRange", 0, 24);
    LblOBDAdaptStFtValue = Label(standard, "LblOBDAdaptStFtValue", QString(), 184, 14, 190, 18);
    PnlOBDAdaptLTFT = new QWidget(standard);
    PnlOBDAdaptLTFT->setObjectName(QStringLiteral("PnlOBDAdaptLTFT"));
    PnlOBDAdaptLTFT->setGeometry(0, 50, 380, 72);
    LtFtBaseB1 = UpDownRow(PnlOBDAdaptLTFT, "LblOBDAdaptLtFtBaseB1", QStringLiteral("LTFT B1 base"),
                           "EdtOBDAdaptLtFtBaseB1", "UpDOBDAdaptLtFtBaseB1", 0, 0);
    LtFtBaseB2 = UpDownRow(PnlOBDAdaptLTFT, "LblOBDAdaptLtFtBaseB2", QStringLiteral("LTFT B2 base"),
                           "EdtOBDAdaptLtFtBaseB2", "UpDOBDAdaptLtFtBaseB2", 0, 24);
    LtFtRange = UpDownRow(PnlOBDAdaptLTFT, "LblOBDAdaptLtFtRange", QStringLiteral("LTFT range"),
                          "EdtOBDAdaptLtFtRange", "UpDOBDAdaptLtFtRange", 0, 48);
    LblOBDAdaptLtFtB1Value = Label(PnlOBDAdaptLTFT, "LblOBDAdaptLtFtB1Value", QString(), 184, 2, 190, 18);
    LblOBDAdaptLtFtB2Value = Label(PnlOBDAdaptLTFT, "LblOBDAdaptLtFtB2Value", QString(), 184, 26, 190, 18);

    StFtControlBase = UpDownRow(stft, "LblOBDAdaptStFtControlBase", QStringLiteral("STFT base"),
                                "EdtOBDAdaptStFtControlBase", "UpDOBDAdaptStFtControlBase", 0, 0);
    StFtControlRange = UpDownRow(stft, "LblOBDAdaptStFtControlRange", QStringLiteral("STFT range"),
                                 "EdtOBDAdaptStFtControlRange", "UpDOBDAdaptStFtControlRange", 0, 24);
    LblStftAcceptable =
        Label(stft, "LblOBDAdaptStFtAcceptable", QStringLiteral("Acceptable range of STFT"), 184, 2, 190, 18);
    LblOBDAdaptStFtControlValue = Label(stft, "LblOBDAdaptStFtControlValue", QString(), 184, 24, 190, 18);
    RtFtBaseB1 = UpDownRow(rtft, "LblOBDAdaptRtFtBaseB1", QStringLiteral("RTFT B1 base"),
                           "EdtOBDAdaptRtFtBaseB1", "UpDOBDAdaptRtFtBaseB1", 0, 0);
    RtFtBaseB2 = UpDownRow(rtft, "LblOBDAdaptRtFtBaseB2", QStringLiteral("RTFT B2 base"),
                           "EdtOBDAdaptRtFtBaseB2", "UpDOBDAdaptRtFtBaseB2", 0, 24);
    RtFtControlRange = UpDownRow(rtft, "LblOBDAdaptRtFtControlRange", QStringLiteral("RTFT range"),
                                 "EdtOBDAdaptRtFtControlRange", "UpDOBDAdaptRtFtControlRange", 0, 48);
    LblRtftAcceptable =
        Label(rtft, "LblOBDAdaptRtFtAcceptable", QStringLiteral("Acceptable range of RTFT"), 184, 2, 190, 18);
    LblOBDAdaptRtFtControlB1Value = Label(rtft, "LblOBDAdaptRtFtControlB1Value", QString(), 184, 24, 190, 18);
    LblOBDAdaptRtFtControlB2Value = Label(rtft, "LblOBDAdaptRtFtControlB2Value", QString(), 184, 46, 190, 18);
    const struct {
        TRWPage* Page;
        const char* Panel;
        const char* Edit;
        const char* UpDown;
        const char* Title;
        int Top;
        TUpDownRow* Row;
    } ratios[] = {
        {stft, "PnlOBDStftControlAdaptRatio", "EdtOBDStftControlAdaptRatio", "UpDOBDStftControlAdaptRatio",
         "Adaptation multiplier", 50, &StftRatio},
        {stft, "PnlAdaptStftFilter", "EdtAdaptStftFilter", "UpDAdaptStftFilter", "Adaptation delay", 74,
         &StftFilter},
        {rtft, "PnlOBDRtftControlAdaptRatio", "EdtOBDRtftControlAdaptRatio", "UpDOBDRtftControlAdaptRatio",
         "Adaptation multiplier", 74, &RtftRatio},
        {rtft, "PnlAdaptRtftFilter", "EdtAdaptRtftFilter", "UpDAdaptRtftFilter", "Adaptation delay", 98,
         &RtftFilter},
    };
    // The four ratio and filter panels are kept in RatioFilterPanels in table order, so
    // UpdateGUIToHardware can enable them by version; 4 is the table's row count.
    for (std::size_t i = 0; i < 4; ++i) {
        auto* panel = new QWidget(ratios[i].Page);
        panel->setObjectName(QLatin1String(ratios[i].Panel));
        panel->setGeometry(0, ratios[i].Top, 180, 24);
        RatioFilterPanels[i] = panel;
        *ratios[i].Row = UpDownRow(panel, "", QString::fromLatin1(ratios[i].Title), ratios[i].Edit,
                                   ratios[i].UpDown, 0, 1);
    }

    // --- how fuel trims are read
    auto* correctionsType = new QFrame(page);
    correctionsType->setObjectName(QStringLiteral("PnlOBDCorrectionsType"));
    correctionsType->setGeometry(8, 332, 380, 32);
    Label(correctionsType, "LblOBDCorrectionsType", QStringLiteral("OBD corrections type"), 6, 7, 190, 18);
    GwBOBDCorrectionsType =
        GlowButton(correctionsType, "GwBOBDCorrectionsType", QStringLiteral("Select"), 200, 3, 172, 26);
    auto* inverted = new QFrame(page);
    inverted->setObjectName(QStringLiteral("PnlOBDCorrectionsInverted"));
    inverted->setGeometry(8, 368, 380, 28);
    ChBOBDCorrectionsInverted = CheckBox(inverted, "ChBOBDCorrectionsInverted",
                                         QStringLiteral("Inverted OBD corrections"), 6, 4, 366, 20);

    // --- buttons and tables
    BtBOBDAdaptClearCorrs =
        GlowButton(page, "BtBOBDAdaptClearCorrs", QStringLiteral("Reset"), 396, 4, 80, 26);
    BtBOBDAdaptClearCorrs->setToolTip(QStringLiteral("Reset OSA - OBD System Adaptation"));
    BtnConfGasInjectorsBanks =
        GlowButton(page, "BtnConfGasInjectorsBanks", QStringLiteral("Banks..."), 480, 4, 80, 26);
    BtBOsaRanges = GlowButton(page, "BtBOsaRanges", QStringLiteral("OSA ranges..."), 564, 4, 100, 26);
    ChBColorCross = CheckBox(page, "ChBColorCross", QStringLiteral("Show cells used for interpolation"), 396,
                             32, 392, 20);
    // Checked at start; DrawCell reads this box, so a click repaints both grid viewports.
    ChBColorCross->setChecked(true);
    connect(ChBColorCross, &QCheckBox::clicked, this, [this] {
        AStGOBDAdaptB1->viewport()->update();
        AStGOBDAdaptB2->viewport()->update();
    });
    connect(BtBOsaRanges, &QAbstractButton::clicked, this,
            [] { Common->InformationMessage(OsaRangesText()); });
    // Grids are created before the enable box is connected; the status panel follows, and the page
    // is stretched last.
    CreateGrids(page);
    connect(ChBOBDAdaptationEnable, &QCheckBox::clicked, this, [this] { EnableOsaClick(); });

    CreateStatusPanel(page, 200, 130, 396, 120);
    SetAlign(page, alClient);
}

void TPageOsaAdaptation::CreateGrids(QWidget* Parent) {
    // Each grid has row 0 for the RPM axis and column 0 for the time axis, with the 5x5 table
    // inside. Cells that CanSelectCell rejects are enabled but not selectable. Drawing, keys,
    // cursor and hints are routed to this page, and two marker panels sit over the viewport.
    const auto make = [&](const char* Caption, const char* Label_, const char* Panel, const char* GridName,
                          const char* Cols, const char* Rows, QWidget*& CaptionPanel, QLabel*& CaptionLabel,
                          QWidget*& GridPanel, TAdvStringGrid*& Grid, TAdvSmoothPanel*& ColMarker,
                          TAdvSmoothPanel*& RowMarker) {
        CaptionPanel = new QWidget(Parent);
        CaptionPanel->setObjectName(QLatin1String(Caption));
        CaptionPanel->resize(392, 18);
        CaptionLabel = Label(CaptionPanel, Label_, QString(), 0, 0, 392, 18);
        GridPanel = new QWidget(Parent);
        GridPanel->setObjectName(QLatin1String(Panel));
        GridPanel->resize(392, 140);
        Grid = new TAdvStringGrid(GridPanel);
        Grid->setObjectName(QLatin1String(GridName));
        Grid->setGeometry(0, 0, 392, 140);
        SetAlign(Grid, alClient);
        Grid->SetColCount(6);
        Grid->SetRowCount(6);
        Grid->horizontalHeader()->hide();
        Grid->verticalHeader()->hide();
        Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // Default drawing is off, so every cell, including its text, is painted by DrawCell.
        Grid->SetDefaultDrawing(false);
        Grid->setMouseTracking(true);
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 6; ++c) {
                Grid->SetCells(c, r, QString());
                Grid->item(r, c)->setFlags(CanSelectCell(c, r) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                                               : Qt::ItemIsEnabled);
            }
        }
        Grid->SetCells(0, 0, QStringLiteral("P\\Rpm"));
        // The current cell stays on an axis cell.
        connect(Grid, &QTableWidget::currentCellChanged, Grid,
                [Grid](int Row, int Col, int PrevRow, int PrevCol) {
                    // Moving from a selectable cell onto one that CanSelectCell rejects puts the
                    // current cell back. Signals are blocked so this handler does not run again
                    // for that move.
                    if (Row >= 0 && Col >= 0 && !CanSelectCell(Col, Row) && PrevRow >= 0 && PrevCol >= 0 &&
                        CanSelectCell(PrevCol, PrevRow)) {
                        const QSignalBlocker block(Grid);
                        Grid->setCurrentCell(PrevRow, PrevCol, QItemSelectionModel::NoUpdate);
                    }
                });
        Grid->OnDrawCell = [this](TAdvStringGrid* Sender, QPainter& Painter, int ACol, int ARow,
                                  const QRect& Rect, const TAdvStringGrid::TGridDrawState& State) {
            DrawCell(Sender, Painter, ACol, ARow, Rect, State);
        };
        Grid->OnKeyDown = [this](TAdvStringGrid* Sender, TVirtualKey& Key, TShiftState Shift) {
            GridKeyDown(Sender, Key, Shift);
        };
        Grid->OnGetCellCursor = [](TAdvStringGrid*, int ARow, int ACol, Qt::CursorShape& Cursor) {
            if (CanSelectCell(ACol, ARow)) {
                Cursor = Qt::PointingHandCursor;
            }
        };
        Grid->OnGridHint = [](TAdvStringGrid*, int ARow, int ACol, QString& Hint) {
            if (CanSelectCell(ACol, ARow)) {
                Hint = ::Translate("Left click to edit ranges");
            }
        };
        // The markers are children of the viewport and ignore the mouse, so clicks still reach the
        // cells beneath. They stay hidden until PlaceMarkers shows them.
        for (auto [name, marker] : {std::pair{Cols, &ColMarker}, std::pair{Rows, &RowMarker}}) {
            *marker = new TAdvSmoothPanel(Grid->viewport());
            (*marker)->setObjectName(QLatin1String(name));
            (*marker)->setAttribute(Qt::WA_TransparentForMouseEvents);
            TVclCommon::PrepareCrossPanel(*marker);
            (*marker)->hide();
        }
    };
    make("APnlOBDCorrsBank1", "LblOBDCorrsBank1", "APnlOBDAdaptB1", "AStGOBDAdaptB1", "AdvPnlActualOsaB1Cols",
         "AdvPnlActualOsaB1Rows", APnlOBDCorrsBank1, LblOBDCorrsBank1, APnlOBDAdaptB1, AStGOBDAdaptB1,
         AdvPnlActualOsaB1Cols, AdvPnlActualOsaB1Rows);
    make("APnlOBDCorrsBank2", "LblOBDCorrsBank2", "APnlOBDAdaptB2", "AStGOBDAdaptB2", "AdvPnlActualOsaB2Cols",
         "AdvPnlActualOsaB2Rows", APnlOBDCorrsBank2, LblOBDCorrsBank2, APnlOBDAdaptB2, AStGOBDAdaptB2,
         AdvPnlActualOsaB2Cols, AdvPnlActualOsaB2Rows);
    // With the flag false, the call lays the tables out when the type wants them; when the type
    // hides them it returns at once.
    FTablesShown = false;
    UpdateTablesVisibility();
}

// Does nothing unless the wanted state differs from FTablesShown. At scale 1 with the tables
// shown, caption 1 goes to 396,56 and grid 1 to 74. Caption 2 goes to 214 and is 33 high, because
// its label moves down 15, and grid 2 goes to 247. With the tables hidden, caption 2 goes to 74
// and is 18 high. Without a recording helper both scales are 1.
void TPageOsaAdaptation::UpdateTablesVisibility() {
    TModuleOBD* obd = Module();
    const int type = obd ? obd->UIState()->FOBDAdaptType->IntValue() : 0;
    const bool wanted = type != KTypeControlStft && type != KTypeControlRtft;
    if (wanted == FTablesShown) {
        return;
    }
    FTablesShown = wanted;
    APnlOBDAdaptB1->setVisible(wanted);
    APnlOBDAdaptB2->setVisible(wanted);
    // Caption 1, grid 1, caption 2, grid 2 stacked from the top under the buttons; the bank-2
    // caption keeps 15 pixels above it while the tables show. Measures are the designed ones grown
    // as the resize helper has grown the page, which takes the new places as recorded.
    TResizeHelper* helper = TResizeHelper::RecordingHelper(APnlOBDCorrsBank1);
    const double fw = helper ? helper->FWidthScale : 1.0;
    const double fh = helper ? helper->FHeightScale : 1.0;
    const auto sy = [fh](int Value) { return int(std::lround(Value * fh)); };
    const int left = int(std::lround(396 * fw));
    const int gap = wanted ? sy(15) : 0;
    int top = sy(56);
    APnlOBDCorrsBank1->move(left, top);
    top += APnlOBDCorrsBank1->height();
    if (wanted) {
        APnlOBDAdaptB1->move(left, top);
        top += APnlOBDAdaptB1->height();
    }
    APnlOBDCorrsBank2->setGeometry(left, top, APnlOBDCorrsBank2->width(), sy(18) + gap);
    LblOBDCorrsBank2->move(0, gap);
    top += APnlOBDCorrsBank2->height();
    if (wanted) {
        APnlOBDAdaptB2->move(left, top);
    }
    // The helper records the new places so the next rescaling starts from them rather than from
    // the old layout.
    if (helper) {
        for (QWidget* moved : {APnlOBDCorrsBank1, APnlOBDAdaptB1, APnlOBDCorrsBank2,
                               static_cast<QWidget*>(LblOBDCorrsBank2), APnlOBDAdaptB2}) {
            helper->UpdateControlInfo(moved);
        }
    }
    // The cross box, the ranges button and the reset action only make sense with the tables, so
    // they follow the same state.
    ChBColorCross->setVisible(wanted);
    BtBOsaRanges->setVisible(wanted);
    if (OrvexControllerVcl) {
        SetActionVisibleAndEnabled(OrvexControllerVcl->Action("ActOsaAdaptReset"), wanted);
    }
}

// Each window variable drives two rows that sit on different notebook pages. A click writes the
// up-down's position under the lock, and every change updates both rows' up-down and edit and
// rebuilds all window labels.
void TPageOsaAdaptation::BindWindowUpDown(TVariable* Variable, std::initializer_list<TUpDownRow> Rows) {
    for (const TUpDownRow& row : Rows) {
        TUpDown* upDown = row.UpDown;
        QLineEdit* edit = row.Edit;
        connect(upDown, &TUpDown::Clicked, this, [Variable, upDown](TUDBtnType) {
            Write([&] { Variable->SetIntValue(upDown->Position()); });
        });
        Binder->BindReadOnly(
            Variable, upDown,
            [this, upDown, edit](const TVariableChange& Change) {
                upDown->SetPosition(Change.Variable->IntValue());
                edit->setText(Change.Variable->Formatted());
                RefreshWindowLabels();
            },
            KCategory);
    }
}

// Binds nothing if the Binder, BindingUtils or the OBD module is missing. Without Tarvo, the real
// RPM, Tred and bank-caption bindings are left out.
void TPageOsaAdaptation::BindControls() {
    TModuleOBD* obd = Module();
    TModuleTarvo* tarvo = Tarvo();
    if (!Binder || !BindingUtils || !obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    QWidget* page = FPnlPage;
    BindingUtils->BindObdConnectionStatusPanelControls(
        page->findChild<TAdvSmoothPanel*>(QStringLiteral("AdvPanelOBDStatus")));

    // --- switch and type
    Binder->Bind(ui->FOBDConfig_1_EE_isAdaptationEnabled, ChBOBDAdaptationEnable, QStringLiteral("Checked"),
                 {boReadOnly, boBoolValue}, QString(), KCategory);
    Binder->BindReadOnly(ui->FOBDConfig_1_EE_isAdaptationEnabled, PnlOBDAdaptationEnable,
                         BindingUtils->Handler(&TBindingUtils::PanelWarnAdaptationEnabled), KCategory);
    // The type menu exists only when Custom supplies its parameter. A choice goes to
    // AdaptTypeClick, and the binding carries bdInvalidateOsaTables.
    if (Custom && Custom->FCustomOBDAdaptType) {
        Binder
            ->BindCustomParam(
                ui->FOBDAdaptType, Custom->FCustomOBDAdaptType, GwBOBDAdaptType,
                BindingUtils->Handler(&TBindingUtils::GlowButtonMenu_VariableChanged),
                [this](const TVariableChange& Change) { AdaptTypeClick(Change); }, KCategory)
            ->AddDetails({bdInvalidateOsaTables});
    }
    Binder->BindReadOnly(
        ui->FOBDConfig_1_EE_isAdaptationEnabled, GwBOBDAdaptType,
        [this](const TVariableChange& Change) {
            // The type button is usable only while adaptation is enabled; otherwise it is disabled
            // with a translated reason.
            CommonUi->EnableControls(
                GwBOBDAdaptType, Change.Variable->IntValue() != 0, false,
                ::Translate("OSA - OBD System Adaptation") + QStringLiteral(" - ") + ::Translate("disabled"));
        },
        KCategory);
    Binder->BindReadOnly(
        ui->FOBDAdaptType, NotebookOBDAdapt,
        [this](const TVariableChange& Change) { AdaptTypeChanged(Change); }, KCategory);

    // --- conditions
    const struct {
        TVariable* Variable;
        TAdvGlowButton* Button;
        std::vector<double> Values;
        double GroupBy;
    } menus[] = {{ui->FOBDAdaptMinRPM_EE, GwBOBDAdaptMinRPM, MinRpmValues(), 500},
                 {ui->FOBDAdaptMinTRed_EE, GwBOBDAdaptMinTred, MinTredValues(), 0},
                 {ui->FOBDAdaptMinTeng, GwBOBDAdaptMinTeng, MinTengValues(), 30}};
    for (const auto& m : menus) {
        Binder
            ->Bind(m.Variable, m.Button, QStringLiteral("Caption"),
                   {boReadWrite, boDisabledItem, boValueMenu}, QString(), KCategory)
            ->SetMenuValueArray(m.Values, QStringLiteral("%.0f"), QStringLiteral("%.0f"),
                                QStringLiteral("Disabled"), QString(), 1, m.GroupBy);
    }
    // One handler serves every limit and real value and rebuilds all three actual labels.
    // LblOsaTeng is bound to both its limit and the coolant temperature.
    const TVariableChangeEvent actual = [this](const TVariableChange&) { RefreshActualLabels(); };
    std::vector<std::pair<TVariable*, QLabel*>> actuals = {{ui->FOBDAdaptMinRPM_EE, LblOsaRpm},
                                                           {ui->FOBDAdaptMinTRed_EE, LblOsaTred},
                                                           {ui->FOBDAdaptMinTeng, LblOsaTeng},
                                                           {ui->FOBDCoolantTemp, LblOsaTeng}};
    if (tarvo) {
        actuals.emplace_back(tarvo->UIState()->FRealRPM, LblOsaRpm);
        actuals.emplace_back(tarvo->UIState()->FRealTred, LblOsaTred);
    }
    for (const auto& [variable, label] : actuals) {
        Binder->BindReadOnly(variable, label, actual, KCategory);
    }

    // --- maximum correction and the windows
    connect(MaxCorr.UpDown, &TUpDown::Clicked, this, [this, ui](TUDBtnType) {
        Write([&] {
            ui->FOBDAdaptMaxCorr_EE->SetIntValue(MaxCorr.UpDown->Position());
            ui->FLocalInvalidOsaMaxCorr->SetEnabled(true);
        });
    });
    // CellColor grades by the maximum correction, so a change repaints both grids.
    Binder->BindReadOnly(
        ui->FOBDAdaptMaxCorr_EE, MaxCorr.UpDown,
        [this](const TVariableChange& Change) {
            MaxCorr.UpDown->SetPosition(Change.Variable->IntValue());
            MaxCorr.Edit->setText(Change.Variable->Formatted());
            AStGOBDAdaptB1->viewport()->update();
            AStGOBDAdaptB2->viewport()->update();
        },
        KCategory);
    // Bases run from -20 to 20 and ranges from 0 to 20, for each row of every pair.
    StFtBase.UpDown->SetRange(-20, 20);
    StFtControlBase.UpDown->SetRange(-20, 20);
    for (const TUpDownRow* row : {&LtFtBaseB1, &LtFtBaseB2, &RtFtBaseB1, &RtFtBaseB2}) {
        row->UpDown->SetRange(-20, 20);
    }
    for (const TUpDownRow* row : {&StFtRange, &StFtControlRange, &LtFtRange, &RtFtControlRange}) {
        row->UpDown->SetRange(0, 20);
    }
    // The variables are paired as follows: the STFT base and range each serve the Default and STFT
    // pages, and the LTFT B1 base, B2 base and range serve the Default and RTFT pages.
    BindWindowUpDown(ui->FOBDAdaptStFtBase_EE, {StFtBase, StFtControlBase});
    BindWindowUpDown(ui->FOBDAdaptStFtRange_EE, {StFtRange, StFtControlRange});
    BindWindowUpDown(ui->FOBDAdaptLtFtBaseB1_EE, {LtFtBaseB1, RtFtBaseB1});
    BindWindowUpDown(ui->FOBDAdaptLtFtBaseB2_EE, {LtFtBaseB2, RtFtBaseB2});
    BindWindowUpDown(ui->FOBDAdaptLtFtRange_EE, {LtFtRange, RtFtControlRange});
    // Both multiplier rows edit FOBDAdaptRatio and show it divided by 100, so 125 reads "1.25".
    for (const TUpDownRow* row : {&StftRatio, &RtftRatio}) {
        connect(row->UpDown, &TUpDown::Clicked, this, [ui, upDown = row->UpDown](TUDBtnType Button) {
            Write([&] {
                TBindingUtils::UpDownClick(ui->FOBDAdaptRatio, Button, 10, 200, 1, 10, 10,
                                           upDown->ClickModifiers());
            });
        });
        Binder->BindReadOnly(
            ui->FOBDAdaptRatio, row->Edit,
            [edit = row->Edit](const TVariableChange& Change) {
                edit->setText(Format(QStringLiteral("%.2f"), {Change.Variable->DoubleValue() / 100}));
            },
            KCategory);
    }
    // Both delay rows edit FOBDAdaptFTSampleCount and show its formatted value.
    for (const TUpDownRow* row : {&StftFilter, &RtftFilter}) {
        connect(row->UpDown, &TUpDown::Clicked, this, [ui, upDown = row->UpDown](TUDBtnType Button) {
            Write([&] {
                TBindingUtils::UpDownClick(ui->FOBDAdaptFTSampleCount, Button, 1, 8, 1, 2, 4,
                                           upDown->ClickModifiers());
            });
        });
        Binder->BindReadOnly(
            ui->FOBDAdaptFTSampleCount, row->Edit,
            [edit = row->Edit](const TVariableChange& Change) {
                edit->setText(Change.Variable->Formatted());
            },
            KCategory);
    }

    // --- options
    Binder
        ->Bind(ui->FOBDConfig_1_EE_isAdaptControlLtFt, ChBOBDAdaptControlLtFt, QStringLiteral("Checked"),
               {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory)
        ->AddDetails({bdInvalidateOsaTables});
    Binder->BindReadOnly(
        ui->FOBDConfig_1_EE_isAdaptControlLtFt, PnlOBDAdaptLTFT,
        [this](const TVariableChange& Change) {
            // The LTFT panel and the idle-correction panel are shown alternately, never both at
            // once.
            const bool on = Change.Variable->IntValue() != 0;
            PnlOBDAdaptLTFT->setVisible(on);
            PnlOBDAdaptNotUseDivCorrs->setVisible(!on);
        },
        KCategory);
    Binder
        ->Bind(ui->FOBDConfig_1_EE_isNotUseDivCorrs, ChBOBDAdaptNotUseDivCorrs, QStringLiteral("Checked"),
               {boReadWrite, boBoolValue}, QStringLiteral("OnClick"), KCategory)
        ->AddDetails({bdInvalidateOsaTables});
    // The shared helper binds the corrections type and inversion and returns the inversion panel,
    // which then gets the hint below.
    QWidget* invertedPanel = ObdPageParts::BindCorrectionsTypeAndInversion(
        ui, page, GwBOBDCorrectionsType, ChBOBDCorrectionsInverted, KCategory);
    // Each control shows its variable's hint; several variables serve both a control and its
    // panel.
    const std::pair<TVariable*, QWidget*> hints[] = {
        {ui->FOBDConfig_1_EE_isCorrectionsInverted, ChBOBDCorrectionsInverted},
        {ui->FOBDConfig_1_EE_isCorrectionsInverted, invertedPanel},
        {ui->FOBDConfig_1_EE_isAdaptationEnabled, ChBOBDAdaptationEnable},
        {ui->FOBDConfig_1_EE_isNotUseDivCorrs, ChBOBDAdaptNotUseDivCorrs},
        {ui->FOBDConfig_1_EE_isNotUseDivCorrs, PnlOBDAdaptNotUseDivCorrs},
        {ui->FOBDConfig_1_EE_isAdaptControlLtFt, ChBOBDAdaptControlLtFt},
        {ui->FOBDConfig_1_EE_isAdaptControlLtFt, PnlOBDAdaptLTFT},
        {ui->FOBDAdaptStFtRange_EE, StFtRange.UpDown},
        {ui->FOBDAdaptStFtRange_EE, StFtControlRange.UpDown},
        {ui->FOBDAdaptLtFtBaseB1_EE, LtFtBaseB1.UpDown},
        {ui->FOBDAdaptLtFtBaseB2_EE, LtFtBaseB2.UpDown},
        {ui->FOBDAdaptLtFtRange_EE, LtFtRange.UpDown},
        {ui->FOBDAdaptMaxCorr_EE, MaxCorr.UpDown},
        {ui->FOBDAdaptMinRPM_EE, GwBOBDAdaptMinRPM},
        {ui->FOBDAdaptType, GwBOBDAdaptType}};
    for (const auto& [variable, control] : hints) {
        Binder->Bind(variable, control, QStringLiteral("Hint"), {boReadOnly, boVarHint}, QString(),
                     KCategory);
    }
    // Bound under bank 1's label, but the handler rewrites both captions.
    if (tarvo) {
        Binder->BindReadOnly(
            tarvo->UIState()->FBankInjectorBits, LblOBDCorrsBank1,
            [this](const TVariableChange&) { RefreshBankCaptions(); }, KCategory);
    }
    // OrvexManager exists here because Module() found the OBD module through it.
    if (auto* di = OrvexManager->FindModule<TModuleDI>()) {
        Binder->BindReadOnly(di->UIState()->FPredefinedSettings, page,
                             BindingUtils->Handler(&TBindingUtils::DisableOnPredefinedSettings), KCategory);
    }

    // --- the tables and their axes
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const std::pair<TVariable*, TAdvStringGrid*> cells[] = {
                {ui->FOBDAdaptTableB1[std::size_t(i)][std::size_t(j)], AStGOBDAdaptB1},
                {ui->FOBDAdaptTableB2[std::size_t(i)][std::size_t(j)], AStGOBDAdaptB2}};
            for (const auto& cell : cells) {
                TAdvStringGrid* grid = cell.second;
                Binder->BindReadOnly(
                    cell.first, grid,
                    [grid, i, j](const TVariableChange& Change) {
                        grid->SetCells(j + 1, i + 1, Change.Variable->Formatted());
                    },
                    KCategory);
            }
        }
        Binder->BindReadOnly(
            ui->FOBDAdaptRangeRpm[std::size_t(i)], AStGOBDAdaptB1,
            [this, i](const TVariableChange& Change) {
                for (TAdvStringGrid* grid : {AStGOBDAdaptB1, AStGOBDAdaptB2}) {
                    grid->SetCells(i + 1, 0, Change.Variable->Formatted());
                }
            },
            KCategory);
        Binder->BindReadOnly(
            ui->FOBDAdaptRangeTb[std::size_t(i)], AStGOBDAdaptB1,
            [this, i](const TVariableChange& Change) {
                for (TAdvStringGrid* grid : {AStGOBDAdaptB1, AStGOBDAdaptB2}) {
                    grid->SetCells(0, i + 1,
                                   Format(QStringLiteral("%.1f"), {Change.Variable->DoubleValue()}));
                }
            },
            KCategory);
    }
}

// Does nothing without the controller. The buttons act through the controller's named actions.
void TPageOsaAdaptation::InitDependencies() {
    if (!OrvexControllerVcl) {
        return;
    }
    BtBOBDAdaptClearCorrs->SetAction(OrvexControllerVcl->Action("ActOsaAdaptReset"));
    BtnConfGasInjectorsBanks->SetAction(OrvexControllerVcl->Action("ActDlgConfigBanks"));
    BtBOBDAdaptClearCorrs->setToolTip(::Translate("Reset OSA - OBD System Adaptation"));
    // The action's state follows the tables.
    FTablesShown = !FTablesShown;
    UpdateTablesVisibility();
}

// --- handlers

void TPageOsaAdaptation::EnableOsaClick() {
    TModuleOBD* obd = Module();
    TModuleTarvo* tarvo = Tarvo();
    if (obd && tarvo) {
        TBindingUtils::EnableAdaptation(ChBOBDAdaptationEnable->isChecked(),
                                        obd->UIState()->FOBDConfig_1_EE_isAdaptationEnabled,
                                        tarvo->UIState()->FOptionMapAdaptationEnabled,
                                        ::Translate("MOSA - Map On-board System Adaptation"));
    }
    // The box shows the setting, whatever the answer was.
    if (obd && Binder) {
        Binder->ForceBindingEvents(obd->UIState()->FOBDConfig_1_EE_isAdaptationEnabled,
                                   ChBOBDAdaptationEnable);
    }
}

// Reached only through the binding made when the module was found. In application mode, choosing
// type 4 with a module version below 4 shows the required firmware and forces the binding to show
// the old type again. Otherwise the choice is written and the OSA tables are invalidated, each
// under its own lock.
void TPageOsaAdaptation::AdaptTypeClick(const TVariableChange& Change) {
    TModuleOBD* obd = Module();
    const int choice = Change.Tag;
    if (OrvexManager->IsApplicationModeActive() && choice == KTypeControlRtft && obd->VersionVariable() &&
        obd->VersionVariable()->LessThan(4, 0.001)) {
        Common->WarningMessage(
            Common->RequireVer(OrvexLogic ? OrvexLogic->ModVerToFirmwareVer(4) : QString()));
        Binder->ForceBindingEvents(Change);
        return;
    }
    Write([&] { Change.Variable->SetIntValue(choice); });
    if (OrvexLogic) {
        Write([] { OrvexLogic->InvalidateOsaTables(); });
    }
}

// Page index: type 3 gives 1, type 4 gives 2 and any other type gives 0. The tables are then shown
// or hidden and the labels and the bank-2 caption offset are brought in line.
void TPageOsaAdaptation::AdaptTypeChanged(const TVariableChange& Change) {
    const int type = Change.Variable->IntValue();
    NotebookOBDAdapt->SetPageIndex(type == KTypeControlStft ? 1 : type == KTypeControlRtft ? 2 : 0);
    UpdateTablesVisibility();
    RefreshWindowLabels();
    UpdateControlSize(LblOBDCorrsBank2);
}

// Both STFT labels use the same base and range, and the RTFT labels reuse the LTFT bases and
// range, matching the row pairs in BindWindowUpDown.
void TPageOsaAdaptation::RefreshWindowLabels() {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    const int stBase = ui->FOBDAdaptStFtBase_EE->IntValue();
    const int stRange = ui->FOBDAdaptStFtRange_EE->IntValue();
    const int ltRange = ui->FOBDAdaptLtFtRange_EE->IntValue();
    const int b1 = ui->FOBDAdaptLtFtBaseB1_EE->IntValue();
    const int b2 = ui->FOBDAdaptLtFtBaseB2_EE->IntValue();
    const QString stft = ::Translate("STFT [%]:");
    LblOBDAdaptStFtValue->setText(WindowLabelText(stft, stBase, stRange));
    LblOBDAdaptStFtControlValue->setText(WindowLabelText(stft, stBase, stRange));
    LblOBDAdaptLtFtB1Value->setText(WindowLabelText(::Translate("LTFT B1 [%]:"), b1, ltRange));
    LblOBDAdaptLtFtB2Value->setText(WindowLabelText(::Translate("LTFT B2 [%]:"), b2, ltRange));
    LblOBDAdaptRtFtControlB1Value->setText(WindowLabelText(::Translate("RTFT B1 [%]:"), b1, ltRange));
    LblOBDAdaptRtFtControlB2Value->setText(WindowLabelText(::Translate("RTFT B2 [%]:"), b2, ltRange));
}

// A value turns red when it is at or below its limit and the limit is not the no-limit entry. For
// example, a minimum RPM of 800 with a real 750 is red, while 65535 is never red. Teng also needs
// the coolant value to be available.
void TPageOsaAdaptation::RefreshActualLabels() {
    TModuleOBD* obd = Module();
    TModuleTarvo* tarvo = Tarvo();
    if (!obd || !tarvo) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    auto* real = tarvo->UIState();
    const int minRpm = ui->FOBDAdaptMinRPM_EE->IntValue();
    LblOsaRpm->setText(real->FRealRPM->Formatted());
    SetLabelColor(LblOsaRpm, minRpm != 65535 && real->FRealRPM->DoubleValue() <= minRpm ? clRed : clDefault);
    const double minTred = ui->FOBDAdaptMinTRed_EE->DoubleValue();
    LblOsaTred->setText(real->FRealTred->Formatted());
    SetLabelColor(LblOsaTred,
                  ui->FOBDAdaptMinTRed_EE->IntValue() != 65535 && real->FRealTred->DoubleValue() <= minTred
                      ? clRed
                      : clDefault);
    const int minTeng = ui->FOBDAdaptMinTeng->IntValue();
    LblOsaTeng->setText(ui->FOBDCoolantTemp->Formatted());
    SetLabelColor(LblOsaTeng, minTeng != 255 && ui->FOBDCoolantTemp->IsParamAvailable() &&
                                      ui->FOBDCoolantTemp->DoubleValue() <= minTeng
                                  ? clRed
                                  : clDefault);
}

// Without Tarvo the captions keep their last text.
void TPageOsaAdaptation::RefreshBankCaptions() {
    if (TModuleTarvo* tarvo = Tarvo()) {
        LblOBDCorrsBank1->setText(tarvo->GetBankInjectorsString(1, bfFullText));
        LblOBDCorrsBank2->setText(tarvo->GetBankInjectorsString(2, bfFullText));
    }
}

// --- breakpoints

bool TPageOsaAdaptation::UpdateOsaRange(bool TimeAxis, int Index, bool Raise, bool Big) {
    TModuleOBD* obd = Module();
    if (!obd || Index < 0 || Index > 4) {
        return false;
    }
    TUIStateOBD* ui = obd->UIState();
    const auto& axis = TimeAxis ? ui->FOBDAdaptRangeTb : ui->FOBDAdaptRangeRpm;
    const double step = TimeAxis ? KTbStep : KRpmStep;
    const double lowerLimit = TimeAxis ? KTbMin : KRpmMin;
    const double upperLimit = TimeAxis ? KTbMax : KRpmMax;
    // Half a step of slack: the time axis is stored in tenths.
    const double eps = step / 1000;
    // The neighbours are read, the value written and the order checked under one lock, so all
    // three see the same axis.
    TVariable::TSectionLock lock("PageOsaAdaptation.UpdateOsaRange");
    TDoubleVariable* breakpoint = axis[std::size_t(Index)];
    const double old = breakpoint->DoubleValue();
    const double lower = Index == 0 ? lowerLimit : axis[std::size_t(Index - 1)]->DoubleValue() + step;
    const double upper = Index == 4 ? upperLimit : axis[std::size_t(Index + 1)]->DoubleValue() - step;
    double value = old + (Raise ? 1 : -1) * step * (Big ? 10 : 1);
    if (value < lower - eps) {
        Common->WarningBeep(QStringLiteral("UpdateOsaRange"), false);
        value = lower;
    } else if (value > upper + eps) {
        Common->WarningBeep(QStringLiteral("UpdateOsaRange"), false);
        value = upper;
    }
    breakpoint->SetDoubleValue(value);
    bool ascending = true;
    for (int i = 1; i < 5; ++i) {
        ascending =
            ascending && axis[std::size_t(i)]->DoubleValue() > axis[std::size_t(i - 1)]->DoubleValue() + eps;
    }
    if (!ascending) {
        // Restores the old value when the axis would no longer ascend, and leaves the tables
        // untouched.
        breakpoint->SetDoubleValue(old);
        return false;
    }
    if (OrvexLogic) {
        OrvexLogic->InvalidateOsaTables();
    }
    return breakpoint->DoubleValue() != old;
}

// Ctrl+Up or NumPad+ raises and Ctrl+Down or NumPad- lowers; Shift makes the step big. The key is
// consumed once it matches, even without a single selected cell, so the grid never also handles
// it.
void TPageOsaAdaptation::GridKeyDown(TAdvStringGrid* Grid, TVirtualKey& Key, TShiftState Shift) {
    const bool ctrl = Shift.Contains(ssCtrl);
    bool raise = false;
    if ((Key == VK_UP && ctrl) || Key == VK_ADD) {
        raise = true;
    } else if (!((Key == VK_DOWN && ctrl) || Key == VK_SUBTRACT)) {
        return;
    }
    const QList<QTableWidgetSelectionRange> ranges = Grid->selectedRanges();
    Key = 0;
    if (ranges.size() != 1 || ranges[0].rowCount() != 1 || ranges[0].columnCount() != 1) {
        return;
    }
    const int col = ranges[0].leftColumn();
    const int row = ranges[0].topRow();
    const bool big = Shift.Contains(ssShift);
    // Column 0, rows 1 to 5, edits time breakpoint row-1, and row 0, columns 1 to 5, edits RPM
    // breakpoint col-1; the corner cell edits nothing.
    if (col == 0 && row >= 1 && row <= 5) {
        UpdateOsaRange(true, row - 1, raise, big);
    } else if (row == 0 && col >= 1 && col <= 5) {
        UpdateOsaRange(false, col - 1, raise, big);
    }
}

// --- drawing and the working point

void TPageOsaAdaptation::DrawCell(TAdvStringGrid* Grid, QPainter& Painter, int ACol, int ARow,
                                  const QRect& Rect, const TAdvStringGrid::TGridDrawState& State) {
    try {
        const QString text = Grid->Cells(ACol, ARow);
        // Draws only with the cross box checked and both indices at 1 or more. Clamping to at
        // least 2 makes the cross cover rows r-1 and r and columns c-1 and c, so a row index of 1
        // highlights rows 1 and 2. Header cells are highlighted only when they equal the index
        // itself.
        const auto highlight = [&](QRect Area) {
            if (!ChBColorCross->isChecked() || FActualColIdx < 1 || FActualRowIdx < 1) {
                return;
            }
            const int r = std::max(FActualRowIdx, 2);
            const int c = std::max(FActualColIdx, 2);
            bool filled = false;
            if ((ARow == 0 && ACol == FActualColIdx) || (ACol == 0 && ARow == FActualRowIdx)) {
                Painter.fillRect(Area, ColorToQColor(KAxisHighlight));
                filled = true;
            } else if (ACol > 0 && ARow > 0 && (ARow == r - 1 || ARow == r) && (ACol == c - 1 || ACol == c)) {
                Painter.fillRect(Area, ColorToQColor(KInterpolation));
                filled = true;
            }
            if (filled) {
                // The fill covers the text drawn earlier, so the text is drawn again.
                Painter.drawText(Area, Qt::AlignCenter, text);
            }
        };
        Painter.setPen(Grid->palette().color(QPalette::WindowText));
        // A header cell keeps a 3-pixel strip along its inner edge for the 2-pixel axis bar, with
        // the window colour between them.
        if (ACol == 0 || ARow == 0) {
            QRect area = Rect;
            if (ACol == 0) {
                area.setRight(area.right() - 3);
            }
            if (ARow == 0) {
                area.setBottom(area.bottom() - 3);
            }
            Painter.fillRect(Rect, Grid->palette().color(QPalette::Window));
            Painter.fillRect(area, ColorToQColor(Grid->FixedColor()));
            Painter.drawText(area, Qt::AlignCenter, text);
            highlight(area);
            if (ACol == 0) {
                Painter.fillRect(QRect(Rect.right() - 1, Rect.top(), 2, Rect.height()),
                                 ColorToQColor(KAxisBar));
            }
            if (ARow == 0) {
                Painter.fillRect(QRect(Rect.left(), Rect.bottom() - 1, Rect.width(), 2),
                                 ColorToQColor(KAxisBar));
            }
            // Only a focused, selectable header cell gets the double white frame that marks the
            // breakpoint being edited.
            if (State.Focused && CanSelectCell(ACol, ARow)) {
                Painter.setPen(Qt::white);
                Painter.setBrush(Qt::NoBrush);
                Painter.drawRect(area.adjusted(1, 1, -2, -2));
                Painter.drawRect(area.adjusted(2, 2, -3, -3));
            }
            return;
        }
        TModuleOBD* obd = Module();
        const double maxCorr = obd ? obd->UIState()->FOBDAdaptMaxCorr_EE->DoubleValue() : 0;
        // A cell text that does not parse as a number goes to the catch below.
        Painter.fillRect(Rect, ColorToQColor(CellColor(TCommon::StringToFloat(text), maxCorr)));
        highlight(Rect);
        Painter.drawText(Rect, Qt::AlignCenter, text);
    } catch (const std::exception&) {
        // The cell stays as drawn so far.
        LogDroppedException(lcUi(), "PageOsaAdaptation.DrawCell");
    }
}

// Reads each variable's value, in order.
std::vector<double> TPageOsaAdaptation::Values(std::span<TDoubleVariable* const> Variables) const {
    std::vector<double> values;
    for (TDoubleVariable* v : Variables) {
        values.push_back(v->DoubleValue());
    }
    return values;
}

// Reached only from UpdateCyclicValues after its module check. The positions are viewport
// coordinates of all six columns and rows. The column marker spans the viewport's height and the
// row marker its width, and each geometry is set only when it differs.
void TPageOsaAdaptation::PlaceMarkers(TAdvStringGrid* Grid, TAdvSmoothPanel* Cols, TAdvSmoothPanel* Rows,
                                      double Rpm, double Tb) {
    TUIStateOBD* ui = Module()->UIState();
    const std::vector<double> rpms = Values(ui->FOBDAdaptRangeRpm);
    const std::vector<double> tbs = Values(ui->FOBDAdaptRangeTb);
    std::array<int, 6> colStart{}, colSize{}, rowStart{}, rowSize{};
    for (int i = 0; i < 6; ++i) {
        colStart[std::size_t(i)] = Grid->columnViewportPosition(i);
        colSize[std::size_t(i)] = Grid->columnWidth(i);
        rowStart[std::size_t(i)] = Grid->rowViewportPosition(i);
        rowSize[std::size_t(i)] = Grid->rowHeight(i);
    }
    QWidget* client = Grid->viewport();
    const int left = MarkerStart(Rpm, rpms, FActualColIdx, colStart, colSize, KMarkerSize, client->width());
    const int top = MarkerStart(Tb, tbs, FActualRowIdx, rowStart, rowSize, KMarkerSize, client->height());
    const QRect colRect(left, 0, KMarkerSize, client->height());
    const QRect rowRect(0, top, client->width(), KMarkerSize);
    if (Cols->geometry() != colRect) {
        Cols->setGeometry(colRect);
    }
    if (Rows->geometry() != rowRect) {
        Rows->setGeometry(rowRect);
    }
    Cols->show();
    Rows->show();
}

// Does nothing while the tables are hidden, so the markers stay where they were. The markers are
// placed on every tick because the working point moves inside a cell, while the grids repaint only
// when the cell changes, since only the highlight depends on it.
void TPageOsaAdaptation::UpdateCyclicValues() {
    TModuleOBD* obd = Module();
    TModuleTarvo* tarvo = Tarvo();
    if (!obd || !tarvo || !FTablesShown) {
        return;
    }
    TUIStateOBD* ui = obd->UIState();
    const double rpm = tarvo->UIState()->FRealRPM->DoubleValue();
    const double tb = tarvo->UIState()->FRealAvgTb->DoubleValue();
    const int c = TCtlCorrsMap::FindRangeCellNumber(Values(ui->FOBDAdaptRangeRpm), rpm);
    const int r = TCtlCorrsMap::FindRangeCellNumber(Values(ui->FOBDAdaptRangeTb), tb);
    const bool moved = c != FActualColIdx || r != FActualRowIdx;
    FActualColIdx = c;
    FActualRowIdx = r;
    PlaceMarkers(AStGOBDAdaptB1, AdvPnlActualOsaB1Cols, AdvPnlActualOsaB1Rows, rpm, tb);
    PlaceMarkers(AStGOBDAdaptB2, AdvPnlActualOsaB2Cols, AdvPnlActualOsaB2Rows, rpm, tb);
    if (moved) {
        AStGOBDAdaptB1->viewport()->update();
        AStGOBDAdaptB2->viewport()->update();
    }
}

// --- IBaseView

void TPageOsaAdaptation::UpdateControlColors() {
    // The grids take the data-grid colour only when styles exist; the page colour is always
    // applied.
    ApplyPageColor(FPnlPage);
    if (::Styles) {
        for (TAdvStringGrid* grid : {AStGOBDAdaptB1, AStGOBDAdaptB2}) {
            SetGridColor(grid, ::Styles->CustomDataGridColor());
        }
    }
}

// A null control resizes everything; otherwise only a matching grid or label is resized. Column
// fractions are 0.20 for the axis and 0.16 for each table column, which add up to 1.0, and the six
// rows are equal. The bank-2 label offset follows the same 15-pixel rule as
// UpdateTablesVisibility.
void TPageOsaAdaptation::UpdateControlSize(QWidget* AControl) {
    for (TAdvStringGrid* grid : {AStGOBDAdaptB1, AStGOBDAdaptB2}) {
        if (!AControl || AControl == grid) {
            TVclCommon::ResizeStringGridColumnsPercent(grid, {0.20, 0.16, 0.16, 0.16, 0.16, 0.16});
            TVclCommon::ResizeStringGridRowsEqual(grid, 6);
        }
    }
    for (QLabel* label :
         {LblOBDAdaptStFtValue, LblOBDAdaptLtFtB1Value, LblOBDAdaptLtFtB2Value, LblOBDAdaptStFtControlValue,
          LblOBDAdaptRtFtControlB1Value, LblOBDAdaptRtFtControlB2Value}) {
        if (!AControl || AControl == label) {
            label->adjustSize();
        }
    }
    if (!AControl || AControl == LblOBDCorrsBank2) {
        const TResizeHelper* helper = TResizeHelper::RecordingHelper(LblOBDCorrsBank2);
        LblOBDCorrsBank2->move(
            0, FTablesShown ? int(std::lround(15 * (helper ? helper->FHeightScale : 1.0))) : 0);
    }
}

// Rebuilds all text that the page composes itself, including the corner cell, the actual-value
// hints, the window labels and the bank captions, and clears the grids' tooltips.
void TPageOsaAdaptation::RetranslateUI() {
    for (TAdvStringGrid* grid : {AStGOBDAdaptB1, AStGOBDAdaptB2}) {
        grid->SetCells(0, 0, ::Translate("P\\Rpm"));
        grid->setToolTip(QString());
    }
    TModuleTarvo* tarvo = Tarvo();
    TModuleOBD* obd = Module();
    if (tarvo && obd) {
        LblOsaRpm->setToolTip(TModuleCommon::FormatRecorderHint(tarvo->UIState()->FRealRPM));
        LblOsaTred->setToolTip(TModuleCommon::FormatRecorderHint(tarvo->UIState()->FRealTred));
        LblOsaTeng->setToolTip(TModuleCommon::FormatRecorderHint(obd->UIState()->FOBDCoolantTemp));
    }
    RefreshWindowLabels();
    RefreshBankCaptions();
}

// The request is keyed on this page, so hiding it releases only what it asked for.
void TPageOsaAdaptation::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    if (ViewActive) {
        TThreadOptions options;
        options.Include(optOsaTables);
        OrvexManager->RequestThreadOptions(this, options);
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

// Offline, everything counts as available. Online, below(V) is true only when the version variable
// exists and is under V, so a missing version counts as new. For example, at version 5 online, the
// STFT and RTFT acceptable-range labels are hidden. At version 3 the STFT ones show and the STFT
// control range is left as it was.
void TPageOsaAdaptation::UpdateGUIToHardware() {
    TModuleOBD* obd = Module();
    if (!obd) {
        return;
    }
    const bool offline = OrvexManager && OrvexManager->IsOffLineModeActive();
    TByteVariable* version = obd->VersionVariable();
    const auto below = [&](int V) { return !offline && version && version->LessThan(V, 0.001); };
    const bool stftShown = offline || below(4) || !below(7);
    LblStftAcceptable->setVisible(stftShown);
    LblOBDAdaptStFtControlValue->setVisible(stftShown);
    const bool rtftShown = offline || !below(7);
    for (QWidget* control :
         {static_cast<QWidget*>(LblRtftAcceptable), static_cast<QWidget*>(LblOBDAdaptRtFtControlB1Value),
          static_cast<QWidget*>(LblOBDAdaptRtFtControlB2Value)}) {
        control->setVisible(rtftShown);
    }
    // The minimum Teng menu and the four ratio and delay panels need version 4, while the two
    // control ranges need version 7.
    TBindingUtils::EnableControlsForVer(GwBOBDAdaptMinTeng, obd, 4);
    for (QWidget* panel : RatioFilterPanels) {
        TBindingUtils::EnableControlsForVer(panel, obd, 4);
    }
    if (offline || !below(4)) {
        TBindingUtils::EnableControlsForVer(StFtControlRange.Edit, obd, 7);
        TBindingUtils::EnableControlsForVer(StFtControlRange.UpDown, obd, 7);
    }
    TBindingUtils::EnableControlsForVer(RtFtControlRange.Edit, obd, 7);
    TBindingUtils::EnableControlsForVer(RtFtControlRange.UpDown, obd, 7);
}
