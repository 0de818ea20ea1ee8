/*
 * Shows the main module's stored diagnostic errors in an eight-column grid, with one row for each
 * error whose occurrence count is above zero, and the freeze frame of the selected row below it.
 * Refresh reads all variables under one section lock into FRows and the cell texts. DrawCell and
 * ShowFreezeFrame then use FRows[row - 1], because grid row 0 holds the headers. Changes to an
 * error's action only set FUpdateRequired, which the next UpdateCyclicValues turns into a Refresh.
 * The context menu and a double click open the action dialog for the selected error through
 * ShowErrorActions.
 */
#include "Win.PageDiagnosticErrors.h"

#include "AdvStringGrid.h"
#include "AdvStyler.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "ImageList.h"
#include "Lib.Binder.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.Tarvo.Data.h"
#include "Modules.Tarvo.Module.h"
#include "Modules.Types.h"
#include "RActions.h"
#include "SelectedImage.h"
#include "Win.ObdPageParts.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

namespace DiagnosticErrors {

// The first range that contains the number wins. Errors 1–8 share one pattern and 9–16 share
// another. Any number outside 1–26 gets "----", for which DrawCell draws no LEDs. Each letter
// picks an LED picture in DrawCell; for example, error 12 gives "RgGg": red on, green off, green
// on, green off.
QString FlashCodePattern(int ErrorNumber) {
    struct TFlashCode {
        int First, Last;
        const char* Pattern;
    };
    static constexpr TFlashCode KCodes[] = {
        {1, 8, "RGgg"},   {9, 16, "RgGg"},  {17, 17, "rGGg"}, {18, 18, "RGGg"},
        {19, 19, "rGgG"}, {20, 20, "RGgG"}, {21, 21, "rgGG"}, {22, 22, "RgGG"},
        {23, 23, "Rggg"}, {24, 24, "rggG"}, {25, 25, "rGgg"}, {26, 26, "rgGg"},
    };
    for (const TFlashCode& code : KCodes) {
        if (ErrorNumber >= code.First && ErrorNumber <= code.Last) {
            return QLatin1String(code.Pattern);
        }
    }
    return QStringLiteral("----");
}

// Scales every designed width in proportion to W and rounds it. For example, W = 1560 doubles them
// to 82, 164, 560, 82, 120, 100, 90. The eighth column is not in this table: UpdateControlSize
// gives it whatever width is left.
std::array<int, 7> ColumnWidths(int W) {
    // The designed widths at a grid 780 pixels wide.
    static constexpr std::array<int, 7> KDesign = {41, 82, 280, 41, 60, 50, 45};
    std::array<int, 7> widths{};
    for (std::size_t i = 0; i < KDesign.size(); ++i) {
        widths[i] = static_cast<int>(::Round(static_cast<double>(KDesign[i]) * W / 780.0));
    }
    return widths;
}

// Whole hours are taken from the seconds, modulo 256, to match the stored hour. For example, 300
// hours of work time becomes 44; with a last occurrence at 250, d = −206, which becomes 50.
int HoursSinceLastOccur(qint64 WorkTimeSeconds, int LastOccur) {
    const int hours = static_cast<int>((WorkTimeSeconds / 3600) % 256);
    int d = hours - LastOccur;
    // Both hours are kept modulo 256, so a wrapped difference is short by exactly 256.
    if (d < 0) {
        d += 256;
    }
    return d;
}

}  // namespace DiagnosticErrors

using namespace DiagnosticErrors;
using namespace ObdPageParts;

namespace {

const QString KCategory = QStringLiteral("PageDiagnosticErrors");
// The placeholder for a freeze-frame value that is not known or not available.
const QString KNoValue = QStringLiteral("-----");
constexpr int KColumns = 8;
// Also the step for the LED pattern: each LED advances 14 + 2 pixels.
constexpr int KPicture = 14;  // LED and freeze-frame pictures, pixels

// The page's pictures: 1 freeze frame, 2 red LED off, 3 red on, 4 green off, 5 green on.
QIcon DrawnPicture(int Index) {
    // Index must be 1–5. Indexes 2–5 read KLeds[Index − 2], and the constructor only ever asks for
    // 1–5.
    QPixmap picture(KPicture, KPicture);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (Index == 1) {
        p.setPen(QPen(QColor(0, 0, 128), 1));
        p.setBrush(QColor(120, 180, 255));
        p.drawRect(QRectF(1.5, 3.5, 11, 9));
        p.drawRect(QRectF(4.5, 1.5, 5, 2));
        p.setBrush(QColor(0, 0, 128));
        p.drawEllipse(QRectF(4.5, 5.5, 5, 5));
    } else {
        static const QColor KLeds[] = {QColor(110, 0, 0), QColor(255, 0, 0), QColor(0, 90, 0),
                                       QColor(0, 255, 0)};
        const QColor led = KLeds[Index - 2];
        // Each LED gets a darker outline of its own colour around the fill.
        p.setPen(QPen(led.darker(160), 1));
        p.setBrush(led);
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    }
    p.end();
    return QIcon(picture);
}

// Freeze-frame panels: caption, hint and the variable(s) of a frame shown.
struct TFramePanelDef {
    const char* Caption;
    const char* Hint;
};
// The order here is the index order used by texts in ShowFreezeFrame and by FFramePanels.
constexpr TFramePanelDef KFramePanels[12] = {
    {"Error number", nullptr},
    {"Rpm", "Engine revolutions per minute"},
    {"Petrol injection time", nullptr},
    {"Gas injection time", nullptr},
    {"Pressure", nullptr},
    {"Vacuum", nullptr},
    {"Gas temperature", nullptr},
    {"Vaporizer temperature", nullptr},
    {"Supply voltage", nullptr},
    {"Sensors voltage (5V)", nullptr},
    {"Temperature 1 / 2", "Temperature 1 / 2 (current sources)"},
    {"Gas level", nullptr},
};

// Gives the text "value [unit]", using the variable's own formatting.
QString ValueText(TVariable* Variable) {
    return Format(QStringLiteral("%s [%s]"), {Variable->Formatted(), Variable->VarUnit()});
}

}  // namespace

TPageDiagnosticErrors::TPageDiagnosticErrors(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView), FPnlPage(new QWidget(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageDiagnosticErrors"));
    setWindowTitle(QStringLiteral("PageDiagnosticErrors"));
    QWidget* page = FPnlPage;
    page->setObjectName(QStringLiteral("PnlPage"));
    page->setGeometry(0, 0, 796, 402);
    page->setAutoFillBackground(true);

    // The list's indexes 1–5 hold the pictures drawn above. The hidden images below pick them by
    // these numbers.
    FImages = new TImageList(this);
    FImages->SetImageSize(QSize(KPicture, KPicture));
    for (int index = 1; index <= 5; ++index) {
        FImages->SetIcon(index, DrawnPicture(index));
    }

    PnlDiagnosticCodesBack = new QWidget(page);
    PnlDiagnosticCodesBack->setObjectName(QStringLiteral("PnlDiagnosticCodesBack"));
    PnlDiagnosticCodesBack->setGeometry(0, 0, 796, 236);
    PnlDiagnosticCodesBack->setAutoFillBackground(true);
    StGDiagnosticCodes = new TAdvStringGrid(PnlDiagnosticCodesBack);
    StGDiagnosticCodes->setObjectName(QStringLiteral("StGDiagnosticCodes"));
    StGDiagnosticCodes->setGeometry(8, 8, 780, 222);
    // Two rows with one fixed row: the header plus a single data row. Refresh never shrinks the
    // grid below this.
    StGDiagnosticCodes->SetColCount(KColumns);
    StGDiagnosticCodes->SetRowCount(2);
    StGDiagnosticCodes->SetFixedRows(1);
    // The designed column widths hold their headers at the form's small grid font.
    QFont font = StGDiagnosticCodes->font();
    font.setPixelSize(11);
    StGDiagnosticCodes->setFont(font);
    StGDiagnosticCodes->setSelectionBehavior(QAbstractItemView::SelectRows);
    StGDiagnosticCodes->setSelectionMode(QAbstractItemView::SingleSelection);
    StGDiagnosticCodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StGDiagnosticCodes->horizontalHeader()->hide();
    StGDiagnosticCodes->verticalHeader()->hide();
    StGDiagnosticCodes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StGDiagnosticCodes->setContextMenuPolicy(Qt::CustomContextMenu);
    // Header cells are left to the grid. For every other cell, DrawCell paints over it, but only
    // in columns 1, 5 and 6.
    StGDiagnosticCodes->OnDrawCell = [this](TAdvStringGrid*, QPainter& Painter, int ACol, int ARow,
                                            const QRect& Rect, const TAdvStringGrid::TGridDrawState& State) {
        if (!State.Fixed) {
            DrawCell(Painter, ACol, ARow, Rect);
        }
    };
    LblZeroDiagnosticCodes = Label(PnlDiagnosticCodesBack, "LblZeroDiagnosticCodes",
                                   QStringLiteral("No registered diagnostic errors"), 8, 110, 780, 24);
    LblZeroDiagnosticCodes->setAlignment(Qt::AlignCenter);
    LblZeroDiagnosticCodes->hide();

    // The hidden sources of the pictures the grid draws; the first also marks a shown freeze frame.
    const struct {
        const char* Name;
        int Index;
        TSelectedImage** Field;
    } images[] = {{"SelImFreezeFrame", 1, &SelImFreezeFrame},
                  {"SelImLedRedOff", 2, &SelImLedRedOff},
                  {"SelImLedRedOn", 3, &SelImLedRedOn},
                  {"SelImLedGreenOff", 4, &SelImLedGreenOff},
                  {"SelImLedGreenOn", 5, &SelImLedGreenOn}};
    PnlFreezeFrameBack = new QWidget(page);
    PnlFreezeFrameBack->setObjectName(QStringLiteral("PnlFreezeFrameBack"));
    PnlFreezeFrameBack->setGeometry(0, 236, 796, 166);
    PnlFreezeFrameBack->setAutoFillBackground(true);
    PnlFreezeFrameText = ValuePanel(PnlFreezeFrameBack, "PnlFreezeFrameText",
                                    QStringLiteral("No freeze frame"), 8, 2, 780, 24);
    // Each image starts hidden. DrawCell uses them only as sources of pictures, and only
    // SelImFreezeFrame is ever shown, by ShowFreezeFrame.
    for (const auto& image : images) {
        auto* selected = new TSelectedImage(PnlFreezeFrameText);
        selected->setObjectName(QLatin1String(image.Name));
        selected->setGeometry(6, 4, 16, 16);
        selected->SetImageList(FImages);
        selected->SetImageIndex(image.Index);
        selected->SetCenter(true);
        selected->hide();
        *image.Field = selected;
    }
    ScrBFreezeFrameInfo = new QScrollArea(PnlFreezeFrameBack);
    ScrBFreezeFrameInfo->setObjectName(QStringLiteral("ScrBFreezeFrameInfo"));
    ScrBFreezeFrameInfo->setGeometry(8, 30, 780, 132);
    ScrBFreezeFrameInfo->setFrameShape(QFrame::NoFrame);
    // The panel is created without a parent; setWidget makes the scroll area its owner. At 776 ×
    // 124 it holds three columns 258 pixels apart and four rows 30 pixels apart.
    PnlFreezeFrameInfo = new QWidget;
    PnlFreezeFrameInfo->setObjectName(QStringLiteral("PnlFreezeFrameInfo"));
    PnlFreezeFrameInfo->setFixedSize(776, 124);
    QFont small = PnlFreezeFrameInfo->font();
    small.setPixelSize(11);
    PnlFreezeFrameInfo->setFont(small);
    BuildFreezeFramePanels(PnlFreezeFrameInfo);
    ScrBFreezeFrameInfo->setWidget(PnlFreezeFrameInfo);
    // The frame panels stay hidden until ShowFreezeFrame finds a frame for the selected row.
    ScrBFreezeFrameInfo->hide();

    // Owned by the page, not the grid: the translation leaves grids and all they hold alone.
    PopMnDiagnosticCodes = new QMenu(this);
    PopMnDiagnosticCodes->setObjectName(QStringLiteral("PopMnDiagnosticCodes"));
    auto* settings = new QAction(QStringLiteral("Action settings"), PopMnDiagnosticCodes);
    settings->setObjectName(QStringLiteral("MnIErrorSettings"));
    settings->setToolTip(QStringLiteral("Set actions for diagnostic codes"));
    connect(settings, &QAction::triggered, this, [this] { ShowErrorActions(); });
    PopMnDiagnosticCodes->addAction(settings);
    // Being the default action lets InitDependencies find this entry again when it rebuilds the
    // menu.
    PopMnDiagnosticCodes->setDefaultAction(settings);
    connect(StGDiagnosticCodes, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        PopMnDiagnosticCodes->popup(StGDiagnosticCodes->viewport()->mapToGlobal(At));
    });
    // Moving the selection shows that row's freeze frame.
    connect(StGDiagnosticCodes, &QTableWidget::currentCellChanged, this,
            [this](int Row, int, int, int) { ShowFreezeFrame(Row); });
    // Scrolling shows the current row's frame again.
    connect(StGDiagnosticCodes->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { ShowFreezeFrame(StGDiagnosticCodes->currentRow()); });
    connect(StGDiagnosticCodes, &QTableWidget::cellDoubleClicked, this, [this] { ShowErrorActions(); });

    SetAlign(page, alClient);
    FStGDiagnosticCodesDefClientWidth = StGDiagnosticCodes->width();
    // Headers are written before sizing, so UpdateControlSize fits the header fonts to the real
    // captions.
    WriteHeaders();
    UpdateControlSize(nullptr);

    // A changed action (polling thread or the action dialog) refreshes on the next tick.
    if (TModuleTarvo* tarvo = Module(); tarvo && Binder) {
        for (TEepromError* error : tarvo->UIState()->FEepromErrors) {
            Binder->BindReadOnly(
                error->FAction, StGDiagnosticCodes,
                [this](const TVariableChange&) { FUpdateRequired = true; }, KCategory);
        }
        FBound = true;
    }
    // The first fill. Without the module, the grid keeps its empty data row.
    Refresh();
}

TPageDiagnosticErrors::~TPageDiagnosticErrors() {
    if (Binder && FBound) {
        Binder->Unbind(StGDiagnosticCodes);
    }
    if (OrvexManager) {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

TModuleTarvo* TPageDiagnosticErrors::Module() const {
    return OrvexManager ? OrvexManager->FindModule<TModuleTarvo>() : nullptr;
}

// Panel i goes in column i / 4 and row i % 4. For example, i = 5 is placed at x = 258, y = 30.
void TPageDiagnosticErrors::BuildFreezeFramePanels(QWidget* Parent) {
    // Three columns of four caption/value pairs.
    for (std::size_t i = 0; i < FFramePanels.size(); ++i) {
        const int column = static_cast<int>(i) / 4;
        const int row = static_cast<int>(i) % 4;
        TFramePanel& panel = FFramePanels[i];
        panel.Panel = new QWidget(Parent);
        panel.Panel->setObjectName(QStringLiteral("PnlFreezeFrame%1").arg(i + 1));
        panel.Panel->setGeometry(column * 258, row * 30, 254, 28);
        panel.Caption = Label(panel.Panel, "", QLatin1String(KFramePanels[i].Caption), 2, 2, 150, 24);
        panel.Caption->setObjectName(QStringLiteral("LblFreezeFrame%1").arg(i + 1));
        if (KFramePanels[i].Hint) {
            panel.Caption->setToolTip(QLatin1String(KFramePanels[i].Hint));
        }
        // Every value starts as the placeholder until a frame is shown.
        panel.Value = ValuePanel(panel.Panel, "", KNoValue, 154, 2, 96, 24);
        panel.Value->setObjectName(QStringLiteral("PnlFreezeFrameValue%1").arg(i + 1));
    }
}

// Without the controller, the menu is left unchanged. Otherwise everything except "Action
// settings" is removed first, so repeated calls do not pile up entries. The result is "Read",
// "Clear errors", a separator, then "Action settings". An action the controller does not have is
// skipped.
void TPageDiagnosticErrors::InitDependencies() {
    if (!OrvexControllerVcl) {
        return;
    }
    // "Read" and "Clear errors" are the controller's actions themselves, then "Action settings".
    QAction* settings = PopMnDiagnosticCodes->defaultAction();
    for (QAction* item : PopMnDiagnosticCodes->actions()) {
        if (item != settings) {
            PopMnDiagnosticCodes->removeAction(item);
        }
    }
    for (const char* name : {"ActDiagnosticReadErrors", "ActDiagnosticClearErrors"}) {
        if (TAction* action = OrvexControllerVcl->Action(name)) {
            PopMnDiagnosticCodes->insertAction(settings, action);
        }
    }
    PopMnDiagnosticCodes->insertSeparator(settings);
}

// The page and both back panels take the page colour. The grid colour follows the style only when
// the styles service exists.
void TPageDiagnosticErrors::UpdateControlColors() {
    for (QWidget* control :
         {static_cast<QWidget*>(FPnlPage.data()), PnlDiagnosticCodesBack, PnlFreezeFrameBack}) {
        ApplyPageColor(control);
    }
    if (::Styles) {
        SetGridColor(StGDiagnosticCodes, ::Styles->CustomWindowColor());
    }
}

// Reacts only to a null control or the grid itself. For example, with a 780-pixel grid and a
// 776-pixel viewport, the seven scaled widths sum to 599, so the action column gets 776 − 599 − 2
// = 175, and never less than 0.
void TPageDiagnosticErrors::UpdateControlSize(QWidget* AControl) {
    if (AControl && AControl != StGDiagnosticCodes) {
        return;
    }
    const std::array<int, 7> widths = ColumnWidths(StGDiagnosticCodes->width());
    int right = 0;
    for (int column = 0; column < 7; ++column) {
        StGDiagnosticCodes->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
        right += widths[static_cast<std::size_t>(column)];
    }
    StGDiagnosticCodes->setColumnWidth(7, std::max(0, StGDiagnosticCodes->viewport()->width() - right - 2));
    TVclCommon::ResizeStringGridRowsEqualFont(StGDiagnosticCodes, 7);
    // The designed widths are narrow for some headers (and more so translated).
    TVclCommon::FitStringGridFixedRowFonts(StGDiagnosticCodes);
}

// The headers are translated again on each call and written into the fixed row 0.
void TPageDiagnosticErrors::WriteHeaders() {
    static const char* const KHeaders[KColumns] = {"Error",     "Flash code", "Description", "Count",
                                                   "Last time", "Present",    "Frame",       "Action"};
    for (int column = 0; column < KColumns; ++column) {
        StGDiagnosticCodes->SetCells(column, 0, ::Translate(KHeaders[column]));
    }
    TVclCommon::FitStringGridFixedRowFonts(StGDiagnosticCodes);
}

// A Refresh is needed as well, because the cell texts hold translated descriptions, the "h" unit
// and the action names.
void TPageDiagnosticErrors::RetranslateUI() {
    WriteHeaders();
    Refresh();
}

// While active, both the extended real variables and the error codes are requested. Leaving
// releases them again.
void TPageDiagnosticErrors::SetThreadOptions(bool ViewActive) {
    if (!OrvexManager) {
        return;
    }
    if (ViewActive) {
        TThreadOptions options;
        options.Include(optRealVarsExtd);
        options.Include(optErrorsCodes);
        OrvexManager->RequestThreadOptions(this, options);
    } else {
        OrvexManager->ReleaseThreadOptions(this);
    }
}

// Rebuilds the grid only after a bound action has changed, and clears the flag first.
void TPageDiagnosticErrors::UpdateCyclicValues() {
    if (FUpdateRequired) {
        FUpdateRequired = false;
        Refresh();
    }
}

// Each activation of the view rebuilds the grid from the current variables.
void TPageDiagnosticErrors::UpdateUI(bool ViewActive) {
    if (ViewActive) {
        Refresh();
    }
}

void TPageDiagnosticErrors::Refresh() {
    // Without the module, the grid is left as it is.
    TModuleTarvo* tarvo = Module();
    if (!tarvo) {
        return;
    }
    TUIStateTarvo* s = tarvo->UIState();
    // The presence list may be shorter than the error list. A missing entry counts as not present.
    const std::vector<bool> present = tarvo->GetActualErrorsPresenceArray();
    static const char* const KActions[] = {"Do not signal", "Switch to petrol",
                                           "Switch to petrol with auto-return"};

    std::vector<TRowInfo> rows;
    std::vector<std::array<QString, KColumns>> texts;
    {
        // Every variable read happens under one lock. The work time is the sum of the petrol and
        // gas times.
        TVariable::TSectionLock lock;
        const qint64 workTime = static_cast<qint64>(s->FRealWorkTimeOnPetrol->IntValue()) +
                                static_cast<qint64>(s->FRealWorkTimeOnGas->IntValue());
        const bool hemi = s->FOptionEngineHemi->Enabled();
        for (std::size_t i = 0; i < s->FEepromErrors.size(); ++i) {
            TEepromError* error = s->FEepromErrors[i];
            // Errors that never occurred get no row, so a grid row maps to an error only through
            // FRows.
            if (error->FOccursCount->IntValue() <= 0) {
                continue;
            }
            // The error number is the error's position in the list plus one.
            const int e = static_cast<int>(i) + 1;
            TRowInfo row;
            row.ErrorNumber = e;
            row.Present = i < present.size() && present[i];
            // Only the first freeze frame recorded for this error is linked to the row.
            for (std::size_t f = 0; f < s->FFreezeFrames.size(); ++f) {
                if (s->FFreezeFrames[f]->FErrorCode->IntValue() == e) {
                    row.Frame = static_cast<int>(f);
                    break;
                }
            }
            std::array<QString, KColumns> line;
            // The number is zero-padded to three digits; for example, error 7 becomes "E007".
            line[0] = Format(QStringLiteral("E%.03d"), {e});
            line[2] = ::Translate(EepromErrorDescription(e));
            line[3] = QString::number(error->FOccursCount->IntValue());
            // When the overflow flag is set, the text is a fixed ">255 h" instead of the computed
            // hours.
            if (error->FTimeOfLastOccurOverflow->IntValue() != 0) {
                line[4] = QStringLiteral(">255 ") + ::Translate("h");
            } else {
                line[4] = Format(QStringLiteral("%d "),
                                 {HoursSinceLastOccur(workTime, error->FTimeOfLastOccur->IntValue())}) +
                          ::Translate("h");
            }
            // An action above 2 shows its raw number. Otherwise errors 1–8 show "HEMI/ECO" while
            // the hemi option is enabled, and every other case shows the action's name, with a
            // negative action clamped to "Do not signal". For example, action 1 on error 12 shows
            // "Switch to petrol".
            const int action = error->FAction->IntValue();
            if (action > 2) {
                line[7] = QString::number(action);
            } else if (e <= 8 && hemi) {
                line[7] = ::Translate("HEMI/ECO");
            } else {
                line[7] = ::Translate(KActions[std::max(action, 0)]);
            }
            rows.push_back(row);
            texts.push_back(line);
        }
    }

    LblZeroDiagnosticCodes->setVisible(rows.empty());
    // The current row is read before the row count changes, so the selection can be restored
    // afterwards.
    const int previous = StGDiagnosticCodes->currentRow();
    // Blocking signals keeps currentCellChanged from showing frames while rows are rewritten.
    // ShowFreezeFrame is called once at the end instead.
    const QSignalBlocker blocker(StGDiagnosticCodes);
    // One header row plus at least one data row. For example, 3 errors make 4 rows and no errors
    // make 2.
    StGDiagnosticCodes->SetRowCount(1 + std::max<int>(1, static_cast<int>(rows.size())));
    if (rows.empty()) {
        // The single data row stands empty.
        rows.emplace_back();
        texts.emplace_back();
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int column = 0; column < KColumns; ++column) {
            StGDiagnosticCodes->SetCells(column, static_cast<int>(r) + 1,
                                         texts[r][static_cast<std::size_t>(column)]);
        }
    }
    FRows = std::move(rows);
    TVclCommon::ResizeStringGridRowsEqualFont(StGDiagnosticCodes, 7);
    // The previous row is kept only if it still exists. For example, previous row 5 with 3 errors
    // (4 rows) falls back to row 1.
    const int current = previous >= 1 && previous < StGDiagnosticCodes->RowCount() ? previous : 1;
    StGDiagnosticCodes->setCurrentCell(current, 0);
    ShowFreezeFrame(current);
    // The drawn columns depend on FRows rather than on cell text, so the viewport is repainted
    // explicitly.
    StGDiagnosticCodes->viewport()->update();
}

// Grid row Row maps to FRows[Row − 1]. A frame is shown only with the module present, a valid
// index, a non-zero error number and a linked frame; otherwise only the "No freeze frame" text
// stays.
void TPageDiagnosticErrors::ShowFreezeFrame(int Row) {
    const int index = Row - 1;
    TModuleTarvo* tarvo = Module();
    const bool shown = tarvo && index >= 0 && index < static_cast<int>(FRows.size()) &&
                       FRows[static_cast<std::size_t>(index)].ErrorNumber != 0 &&
                       FRows[static_cast<std::size_t>(index)].Frame >= 0;
    SelImFreezeFrame->setVisible(shown);
    ScrBFreezeFrameInfo->setVisible(shown);
    if (!shown) {
        PnlFreezeFrameText->setText(::Translate("No freeze frame"));
        return;
    }
    PnlFreezeFrameText->setText(::Translate("Freeze frame for selected error:"));
    TFreezeFrame* frame =
        tarvo->UIState()
            ->FFreezeFrames[static_cast<std::size_t>(FRows[static_cast<std::size_t>(index)].Frame)];
    // Without the controller, the flags are all empty, so both optional panels are shown as
    // unavailable.
    const TUIFlags flags = OrvexControllerVcl ? OrvexControllerVcl->UIFlags() : TUIFlags{};
    std::array<QString, 12> texts;
    {
        TVariable::TSectionLock lock;
        texts[0] = Format(QStringLiteral("E%.03d"), {frame->FErrorCode->IntValue()});
        // These eight variables fill texts 1–8, in the order of the captions in KFramePanels.
        TVariable* const plain[] = {frame->FRpm,  frame->FTb,   frame->FTg,   frame->FPsys,
                                    frame->FPcol, frame->FTgas, frame->FTred, frame->FSupply12VwG};
        for (std::size_t i = 0; i < std::size(plain); ++i) {
            texts[i + 1] = ValueText(plain[i]);
        }
        texts[9] = ValueText(frame->FSupply5Von);
        // Both temperatures share one unit, which is taken from the first.
        texts[10] = Format(
            QStringLiteral("%s/%s [%s]"),
            {frame->FTcurrSrc1->Formatted(), frame->FTcurrSrc2->Formatted(), frame->FTcurrSrc1->VarUnit()});
        texts[11] = ValueText(frame->FTankLevel);
    }
    // Panels that only some controllers fill: greyed with the reason where the controller lacks them.
    const struct {
        std::size_t Panel;
        bool Enabled;
        const char* Hint;
    } optional[] = {
        {9, flags[uiAnalogSens], "Unavailable for this gas ECU"},
        {10, flags[uiDirect], "Available only with direct injection gas ECU"},
    };
    // An unavailable panel gets the placeholder value, is disabled with its reason as a hint, and
    // is greyed. An available panel gets a default palette back, which undoes any earlier grey.
    for (const auto& o : optional) {
        if (!o.Enabled) {
            texts[o.Panel] = KNoValue;
        }
        TFramePanel& panel = FFramePanels[o.Panel];
        if (CommonUi) {
            CommonUi->EnableControls(panel.Panel, o.Enabled, false,
                                     o.Enabled ? QString() : ::Translate(o.Hint));
        }
        QPalette palette;
        if (!o.Enabled) {
            palette = panel.Panel->palette();
            palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
            palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
        }
        panel.Panel->setPalette(palette);
    }
    // All twelve values are written on every call, the placeholders included.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        FFramePanels[i].Value->setText(texts[i]);
    }
}

// Header cells never reach this method. On an empty row, one whose error number is 0, only column
// 5 is drawn.
void TPageDiagnosticErrors::DrawCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect) {
    const int index = ARow - 1;
    if (index < 0 || index >= static_cast<int>(FRows.size())) {
        return;
    }
    const TRowInfo& row = FRows[static_cast<std::size_t>(index)];
    if (row.ErrorNumber == 0) {
        if (ACol != 5) {
            return;
        }
    }
    switch (ACol) {
        case 1: {
            const QString pattern = FlashCodePattern(row.ErrorNumber);
            // The LEDs are centred vertically using the freeze-frame picture's height; every
            // picture is 14 pixels.
            const int top = Rect.top() + (Rect.height() - SelImFreezeFrame->Picture().height()) / 2;
            int left = Rect.left() + 4;
            for (const QChar c : pattern) {
                TSelectedImage* source = nullptr;
                switch (c.toLatin1()) {
                    case 'R':
                        source = SelImLedRedOn;
                        break;
                    case 'r':
                        source = SelImLedRedOff;
                        break;
                    case 'G':
                        source = SelImLedGreenOn;
                        break;
                    case 'g':
                        source = SelImLedGreenOff;
                        break;
                    default:
                        break;
                }
                const QPixmap picture = source ? source->Picture() : QPixmap();
                if (!picture.isNull()) {
                    Painter.drawPixmap(left, top, picture);
                }
                // The position advances even when no picture is drawn. For example, "RGgG" places
                // LEDs at left + 4, + 20, + 36 and + 52.
                left += KPicture + 2;
            }
            break;
        }
        case 5: {
            // The style's own check box, greyed: the box shows, it does not edit.
            QStyleOptionButton option;
            option.state = row.Present ? QStyle::State_On : QStyle::State_Off;
            const QStyle* style = StGDiagnosticCodes->style();
            const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, StGDiagnosticCodes),
                             style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, StGDiagnosticCodes));
            option.rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, Rect);
            option.palette = StGDiagnosticCodes->palette();
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &Painter, StGDiagnosticCodes);
            break;
        }
        case 6:
            // The frame picture is drawn centred, and only for rows with a linked freeze frame.
            if (row.Frame >= 0) {
                const QPixmap picture = SelImFreezeFrame->Picture();
                Painter.drawPixmap(
                    QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, picture.size(), Rect), picture);
            }
            break;
        default:
            break;
    }
}

void TPageDiagnosticErrors::ShowErrorActions() {
    // A missing or disabled dialog action, a missing module or no valid current row only gives a
    // warning beep.
    TAction* action = OrvexControllerVcl ? OrvexControllerVcl->Action("ActDlgErrorsActions") : nullptr;
    const int index = StGDiagnosticCodes->currentRow() - 1;
    TModuleTarvo* tarvo = Module();
    if (!action || !action->isEnabled() || !tarvo || index < 0 || index >= static_cast<int>(FRows.size())) {
        if (Common) {
            Common->WarningBeep(QStringLiteral("PageDiagnosticErrors.ShowErrorActions"), false);
        }
        return;
    }
    // The error number is stored first so the dialog opens on that error. On the empty placeholder
    // row, nothing is stored before the dialog is triggered.
    if (const int e = FRows[static_cast<std::size_t>(index)].ErrorNumber; e != 0) {
        TVariable::TSectionLock lock;
        tarvo->UIState()->FLocalEditErrorAction->SetIntValue(e);
    }
    action->trigger();
}
