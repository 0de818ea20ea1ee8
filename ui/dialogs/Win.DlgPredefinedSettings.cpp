/*
 * Lists the predefined settings files of one folder in a sortable grid and passes the chosen file
 * to the settings-file object for loading. Each show done by code runs FormShow. Its FillList
 * reads every file's header and car data into FFiles, and FillGrid then writes one grid row per
 * entry under a header row. SortByColumn reorders FFiles and refills the grid, so grid row r
 * always shows FFiles[r - 1]. resizeEvent places the panel, grid and buttons by hand. Both buttons
 * end in LoadSettings, which needs a direct-injection connection and accepts the dialog only when
 * the load succeeds.
 */
#include "Win.DlgPredefinedSettings.h"

#include "AdvStringGrid.h"
#include "AdvStyler.h"
#include "App.DataConfig.h"
#include "App.SettingsFile.h"
#include "App.Styles.h"
#include "Lib.Common.h"
#include "Lib.Logging.h"
#include "Lib.OrvexManager.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace {

// Seven columns: manufacturer, model, year, capacity, power, reducer and Ezp. CellText, the header
// array in FillGrid and KColumnShares (one entry fewer) all follow this count and order.
constexpr int KColumnCount = 7;
// Each column's share of the grid's client width; the last takes the rest.
constexpr double KColumnShares[KColumnCount - 1] = {0.17, 0.17, 0.08, 0.15, 0.18, 0.10};
// Pixel sizes for the hand layout in resizeEvent. KButtonWidth is only a minimum; a longer caption
// widens its button.
constexpr int KButtonWidth = 160;
constexpr int KButtonHeight = 28;
constexpr int KMargin = 8;

// Gives the text shown in one column for a file. It is also the sort key of the text columns, so
// rows sort by what is seen. Any column past 5 yields the Ezp text.
QString CellText(const TPredefFile& File, int Col) {
    switch (Col) {
        case 0:
            return File.Manu;
        case 1:
            return File.Model;
        case 2:
            return QString::number(File.Year);
        case 3:
            return QString::number(File.Capacity);
        case 4:
            return TDlgPredefinedSettings::FormatPower(File.Power);
        case 5:
            return File.Reducer;
        default:
            return File.Ezp;
    }
}

// Numbers compare as numbers, texts without regard to case.
bool Less(const TPredefFile& A, const TPredefFile& B, int Col) {
    // Power compares on the stored kW value, not on its "kW (HP)" text. So 90 sorts before 110,
    // where the texts would put "110 (150)" first.
    switch (Col) {
        case 2:
            return A.Year < B.Year;
        case 3:
            return A.Capacity < B.Capacity;
        case 4:
            return A.Power < B.Power;
        default:
            return CellText(A, Col).compare(CellText(B, Col), Qt::CaseInsensitive) < 0;
    }
}

}  // namespace

// Files and Manager are kept but not owned. Without a settings-file object FillList lists nothing;
// without a manager LoadSettings refuses. Every widget is a child of the dialog or its panel, so
// Qt deletes them with it.
TDlgPredefinedSettings::TDlgPredefinedSettings(TSettingsFile* Files, TOrvexManager* Manager,
                                               const QString& PredefinedDir, QObject* ActionList,
                                               QWidget* Parent)
    : QDialog(Parent),
      PnlDialog(new QFrame(this)),
      StGFileInfo(new TAdvStringGrid(PnlDialog)),
      BtBLoadSelected(new QPushButton(QStringLiteral("Load selected file"), PnlDialog)),
      BtBLoadCustom(new QPushButton(QStringLiteral("More files..."), PnlDialog)),
      MnuDialog(new QMenuBar(this)),
      MnIDialogClose(MnuDialog->addAction(QStringLiteral("Close"))),
      FSettingsFile(Files),
      FManager(Manager),
      FPredefinedDir(PredefinedDir) {
    setObjectName(QStringLiteral("DlgPredefinedSettings"));
    setWindowTitle(QStringLiteral("Select settings"));
    PnlDialog->setObjectName(QStringLiteral("PnlDialog"));
    StGFileInfo->setObjectName(QStringLiteral("StGFileInfo"));
    BtBLoadSelected->setObjectName(QStringLiteral("BtBLoadSelected"));
    BtBLoadCustom->setObjectName(QStringLiteral("BtBLoadCustom"));
    MnuDialog->setObjectName(QStringLiteral("MnuDialog"));
    MnIDialogClose->setObjectName(QStringLiteral("MnIDialogClose"));
    // Without a style object the panel keeps the default palette. With one, autoFillBackground is
    // needed for the panel to paint its Window colour at all.
    if (::Styles) {
        QPalette palette = PnlDialog->palette();
        palette.setColor(QPalette::Window, ColorToQColor(::Styles->CustomDialogColor()));
        PnlDialog->setPalette(palette);
        PnlDialog->setAutoFillBackground(true);
    }

    // The menu only carries short-cuts: Esc and the main window's hidden actions.
    MnuDialog->setVisible(false);
    MnIDialogClose->setShortcut(QKeySequence(Qt::Key_Escape));
    // The action is also added to the dialog itself, so its Esc shortcut belongs to the dialog
    // window and not only to the hidden menu bar.
    addAction(MnIDialogClose);
    // Esc and Close both reject, so a caller sees Rejected whenever nothing was loaded.
    connect(MnIDialogClose, &QAction::triggered, this, &QDialog::reject);
    if (ActionList) {
        // Actions are looked up by object name among ActionList's children. A name that is not
        // found is skipped without notice.
        for (const char* name : {"ActHiddenSwitchFuel", "ActHiddenSwitchFuelWait", "ActGasEcuConnect",
                                 "ActGasEcuOffline", "ActMarkingsAdd"}) {
            if (auto* action = ActionList->findChild<QAction*>(QLatin1String(name))) {
                MnuDialog->addAction(action);
                addAction(action);
            }
        }
    }

    // Row 0 is the fixed header. At least one data row always exists, so an empty list still shows
    // a blank row.
    StGFileInfo->SetColCount(KColumnCount);
    StGFileInfo->SetRowCount(2);
    StGFileInfo->SetFixedRows(1);
    StGFileInfo->SetFixedCols(0);
    StGFileInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    StGFileInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    StGFileInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StGFileInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only a click on the header row sorts; clicks on data rows just select the row.
    StGFileInfo->OnClickCell = [this](TAdvStringGrid*, int ARow, int ACol) {
        if (ARow == 0) {
            SortByColumn(ACol);
        }
    };
    connect(BtBLoadSelected, &QPushButton::clicked, this, [this] { BtBLoadSelectedClick(); });
    connect(BtBLoadCustom, &QPushButton::clicked, this, [this] { BtBLoadCustomClick(); });
    // This is the starting size; resizeEvent lays the dialog out for this and every later size.
    resize(760, 420);
}

TDlgPredefinedSettings::~TDlgPredefinedSettings() = default;

// Splits on the two-character separator " ;" and fills four fields in order. For "Ford ;Focus ;R1
// ;E2" the fields become "Ford", "Focus", "R1" and "E2". With fewer parts the later fields stay
// empty; with more, whatever follows a fourth separator is dropped.
void TDlgPredefinedSettings::SplitCarInfo(const QString& CarInfo, TPredefFile& File) {
    QString rest = CarInfo;
    // The stored text writes a line break as the two characters backslash and n. They become CR LF
    // before splitting.
    rest.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    const auto next = [&rest] {
        const qsizetype at = rest.indexOf(QStringLiteral(" ;"));
        QString part = at < 0 ? rest : rest.left(at);
        // at + 2 skips both characters of the separator.
        rest = at < 0 ? QString() : rest.mid(at + 2);
        return part;
    };
    File.Manu = next();
    File.Model = next();
    File.Reducer = next();
    File.Ezp = next();
}

// Shows the power in kW followed by horsepower at 1.35962 HP per kW, rounded. For 110: 110 ×
// 1.35962 = 149.56, so the text is "110 (150)".
QString TDlgPredefinedSettings::FormatPower(int Power) {
    return Format(QStringLiteral("%d (%.0f)"), {Power, Power * 1.35962});
}

void TDlgPredefinedSettings::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system, such as restoring a minimised window.
    // Only a show done by code re-reads the folder.
    if (!Event->spontaneous()) {
        FormShow();
    }
}

// At the starting 760 × 420, the grid sits at (8, 8) and measures 744 × (420 - 24 - 28) = 744 ×
// 368. The buttons are right-aligned on the row starting at y 384.
void TDlgPredefinedSettings::resizeEvent(QResizeEvent* Event) {
    QDialog::resizeEvent(Event);
    const int w = Event->size().width();
    const int h = Event->size().height();
    PnlDialog->setGeometry(0, 0, w, h);
    StGFileInfo->setGeometry(KMargin, KMargin, w - 2 * KMargin, h - 3 * KMargin - KButtonHeight);
    const int top = h - KMargin - KButtonHeight;
    // Each button at least as wide as designed, wider where its (translated) caption needs it.
    const auto width = [](const QPushButton* Button) {
        return std::max(KButtonWidth, Button->fontMetrics().horizontalAdvance(Button->text()) + 16);
    };
    const int custom = width(BtBLoadCustom);
    BtBLoadCustom->setGeometry(w - KMargin - custom, top, custom, KButtonHeight);
    const int selected = width(BtBLoadSelected);
    // Placed left of BtBLoadCustom with one margin between them, so BtBLoadCustom must be
    // positioned first.
    BtBLoadSelected->setGeometry(BtBLoadCustom->x() - KMargin - selected, top, selected, KButtonHeight);
    // The grid's viewport width has just changed, so the column widths are recomputed.
    SizeColumns();
}

void TDlgPredefinedSettings::FormShow() {
    FillList();
}

// Rebuilds FFiles from the folder in the name order FindAll returns. Resetting FSortColumn makes
// the next header click sort descending again.
void TDlgPredefinedSettings::FillList() {
    FFiles.clear();
    FSortColumn = -1;
    QStringList names;
    // The pattern is FPredefinedDir followed directly by "*.spc", so the folder string is expected
    // to end with a path separator.
    TCommon::FindAll(FPredefinedDir + QStringLiteral("*.") + QStringLiteral("spc"), faArchive | faNormal,
                     names, soAscending);
    for (const QString& name : names) {
        const QString path = QFileInfo(QDir(FPredefinedDir), name).filePath();
        try {
            TCryptableIniFile ini(path, true);
            bool newerSoft = false;
            // A file is listed only when both the header check and the predefined-info check pass.
            // A failing file is skipped without a message.
            if (!FSettingsFile || !FSettingsFile->LoadSettingsHeader(ini, newerSoft, true, true) ||
                !FSettingsFile->LoadPredefinedSettingsInfo(ini, {dtoSettings}, true)) {
                continue;
            }
            auto file = std::make_unique<TPredefFile>();
            file->Path = path;
            // Code is kept with the entry but shown in no column.
            file->Code = static_cast<int>(
                ini.ReadInteger(QStringLiteral("DIPredefined"), QStringLiteral("PredefinedSettings"), 0));
            const QString diagnostic = QStringLiteral("TarvoDiagnostic");
            SplitCarInfo(ini.ReadString(diagnostic, QStringLiteral("CarInfo"), QString()), *file);
            const auto readInt = [&](const char* Key) {
                return static_cast<int>(ini.ReadInteger(diagnostic, QLatin1String(Key), 0));
            };
            // A missing key reads as 0, which then shows and sorts as 0.
            file->Year = readInt("ConfigYearOfProduction");
            file->Capacity = readInt("ConfigEngineCubicCapacity");
            file->Power = readInt("ConfigEnginePower");
            FFiles.push_back(std::move(file));
        } catch (const std::exception&) {
            LogDroppedException(lcUi(), "predefined settings file left out of the list");
        }
    }
    FillGrid();
}

void TDlgPredefinedSettings::FillGrid() {
    // clearContents keeps the row count. After SetRowCount, the blank row of an empty list and the
    // rows of a shrunken list carry no old texts.
    StGFileInfo->clearContents();
    // One header row plus one row per file, never fewer than 2. No files gives 2 rows; five files
    // give 6.
    StGFileInfo->SetRowCount(std::max<int>(2, static_cast<int>(FFiles.size()) + 1));
    // Translated on every refill, so the headers follow the current language.
    const QString headers[KColumnCount] = {
        Translate("Manufacturer"),
        Translate("Model"),
        Translate("Year"),
        Translate("Engine capacity") + Format(QStringLiteral(" [%s]"), {Translate("ccm")}),
        Translate("Power") + Format(QStringLiteral(" [%s] (%s)"), {Translate("kW"), Translate("HP")}),
        Translate("Reducer"),
        Translate("Ezp"),
    };
    for (int col = 0; col < KColumnCount; ++col) {
        StGFileInfo->SetCells(col, 0, headers[col]);
    }
    for (std::size_t i = 0; i < FFiles.size(); ++i) {
        for (int col = 0; col < KColumnCount; ++col) {
            StGFileInfo->SetCells(col, static_cast<int>(i) + 1, CellText(*FFiles[i], col));
        }
    }
    SizeColumns();
}

// Each column gets its truncated share of the viewport width, and the last column takes the rest.
// For a width of 700, the first six get 119, 119, 56, 105, 126 and 70, together 595, so the last
// gets 105.
void TDlgPredefinedSettings::SizeColumns() {
    const int width = StGFileInfo->viewport()->width();
    int used = 0;
    for (int col = 0; col < KColumnCount - 1; ++col) {
        const int w = static_cast<int>(width * KColumnShares[col]);
        StGFileInfo->setColumnWidth(col, w);
        used += w;
    }
    StGFileInfo->setColumnWidth(KColumnCount - 1, std::max(0, width - used));
    // Runs after the widths change so the header texts fit their new columns.
    TVclCommon::FitStringGridFixedRowFonts(StGFileInfo);
}

void TDlgPredefinedSettings::SortByColumn(int ACol) {
    if (ACol < 0 || ACol >= KColumnCount) {
        return;
    }
    // A click on the sorted column flips the direction; a click on another column starts
    // descending.
    FSortDescending = ACol == FSortColumn ? !FSortDescending : true;
    FSortColumn = ACol;
    const bool descending = FSortDescending;
    // stable_sort keeps the previous order among equal keys. So sorting by model after sorting by
    // manufacturer keeps manufacturers in order within one model. Descending swaps the arguments
    // instead of negating, so equal keys still compare false.
    std::stable_sort(FFiles.begin(), FFiles.end(), [ACol, descending](const auto& A, const auto& B) {
        return descending ? Less(*B, *A, ACol) : Less(*A, *B, ACol);
    });
    FillGrid();
}

void TDlgPredefinedSettings::BtBLoadSelectedClick() {
    const QList<QTableWidgetSelectionRange> ranges = StGFileInfo->selectedRanges();
    // No selection reads as row 0, the header row, and so counts as nothing selected.
    const int row = ranges.isEmpty() ? 0 : ranges.first().topRow();
    // Row r holds FFiles[r - 1]. The blank row of an empty list lies past the end and also warns.
    if (row <= 0 || row > static_cast<int>(FFiles.size())) {
        Common->WarningMessage(Translate("Select file first."));
        return;
    }
    const QString path = FFiles[static_cast<std::size_t>(row - 1)]->Path;
    // The file may have gone since the list was read.
    if (!QFileInfo::exists(path)) {
        Common->WarningMessage(Translate("Selected file does not exist."));
        return;
    }
    LoadSettings(path, true);
}

void TDlgPredefinedSettings::BtBLoadCustomClick() {
    // Passes the folder instead of a file, with Silent false, so the settings-file object asks
    // which file to load.
    LoadSettings(FPredefinedDir, false);
}

void TDlgPredefinedSettings::LoadSettings(const QString& FileName, bool Silent) {
    // The connection is checked first. Without it, even a missing settings-file object leads to
    // this warning.
    if (!FManager || !FManager->IsDirectInjectionConnected()) {
        Common->WarningMessage(
            Translate("Predefined settings may be loaded only when connected to direct injection Gas ECU"));
        return;
    }
    if (!FSettingsFile) {
        return;
    }
    FSettingsFile->SetOpenDialogFileName(FileName);
    // The dialog closes with Accepted only when the load reports success. A failed or cancelled
    // load leaves it open for another choice.
    if (FSettingsFile->PerformLoadSettingsFile(dtoSettings, false, true, Silent, true)) {
        accept();
    }
}
