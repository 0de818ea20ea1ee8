/*
 * Builds the firmware update page: a one-row grid for the connected device, a grid of the update
 * files the updater offers, a progress bar with time and percent labels, and buttons bound to
 * controller actions. InitDependencies hooks the page to a TUpdater through callbacks and makes
 * the page its progress view; CleanDependencies undoes this and also runs from the destructor.
 * Grid rows map to files through FRowFile indices into FLocalList, so drawing, hints, sorting and
 * selection all go through RowFile. Sorting follows the clicked header column, with fixed
 * tie-break chains and optional extra files on top.
 */
#include "Win.PageUpdate.h"

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvMenus.h"
#include "AdvStringGrid.h"
#include "AdvStyler.h"
#include "App.Preferences.h"
#include "App.Styles.h"
#include "ControlAlign.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.OrvexMenus.h"
#include "Lib.Rtl.h"
#include "Lib.Translate.h"
#include "Lib.VclCommon.h"
#include "Modules.Boot.Data.h"
#include "Modules.Boot.Module.h"
#include "Modules.Common.h"
#include "Modules.Device.Data.h"
#include "Modules.Device.Module.h"
#include "RActions.h"
#include "W7TaskBarList.h"
#include "Win.DlgWait.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>
#include <algorithm>

namespace {

// Both grids share these four columns and the same headers.
constexpr int KColumns = 4;
// This prefix marks extra files in the information column.
const QString KPrefixExtra = QStringLiteral("* ");

// The header's sort keys: the clicked column first, then these, all in one direction.
constexpr std::array<std::array<int, 3>, KColumns> KSortChains = {
    {{1, 2, 3}, {2, 3, 0}, {1, 3, 0}, {1, 2, 0}}};

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Caption, const QRect& Geometry) {
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Geometry);
    return label;
}

TAdvStringGrid* NewGrid(QWidget* Parent, const char* Name, const QRect& Geometry) {
    auto* grid = new TAdvStringGrid(Parent);
    grid->setObjectName(QLatin1String(Name));
    grid->setGeometry(Geometry);
    // The grid starts with two rows: row 0 is the fixed header row and row 1 holds data.
    grid->SetColCount(KColumns);
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    // The Qt headers are hidden and table row 0 serves as the header, which is why clicks,
    // cursors, hints and drawing treat row 0 on their own.
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

// The nine-value identity text of an application or a boot loader.
QString ModulesText(TUIStateDevice* D, TVariable* Description, TVariable* Bits1, TVariable* Bits2,
                    const QString& BootVersion) {
    // Example: description X, bits 0x0a and 0x01, module versions 1, 2, 3, 4, 5 and boot text B
    // give "X 0a 01 1 2345  B".
    return Format(QStringLiteral("%s %.2x %.2x %d %d%d%d%d  %s"),
                  {Description->Formatted().trimmed(), Bits1->IntValue(), Bits2->IntValue(),
                   D->FBootModuleVersion->IntValue(), D->FAppMainModuleVersion->IntValue(),
                   D->FAppExt1ModuleVersion->IntValue(), D->FAppExt2ModuleVersion->IntValue(),
                   D->FAppExt3ModuleVersion->IntValue(), BootVersion});
}

}  // namespace

TPageUpdate::TPageUpdate(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView),
      FPnlPage(new QWidget(PnlView())),
      TbLUpdateProcess(new TW7TaskBarList(this)) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageUpdate"));
    setWindowTitle(QStringLiteral("PageUpdate"));
    FPnlPage->setObjectName(QStringLiteral("PnlPage"));
    FPnlPage->setGeometry(0, 0, 796, 402);
    FPnlPage->setAutoFillBackground(true);

    // Group boxes that let the page colour show, as the form's do.
    GrBDeviceInfo = new TAdvGroupBox(FPnlPage);
    GrBDeviceInfo->setTitle(QStringLiteral("Device information"));
    GrBDeviceInfo->setObjectName(QStringLiteral("GrBDeviceInfo"));
    GrBDeviceInfo->setGeometry(8, 4, 780, 82);
    StGDeviceInfo = NewGrid(GrBDeviceInfo, "StGDeviceInfo", QRect(8, 22, 764, 52));
    // The device grid only displays: it has no scroll bar, no selection and no focus.
    StGDeviceInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StGDeviceInfo->setSelectionMode(QAbstractItemView::NoSelection);
    StGDeviceInfo->setFocusPolicy(Qt::NoFocus);

    PnlUpdateButtons = new QWidget(FPnlPage);
    PnlUpdateButtons->setObjectName(QStringLiteral("PnlUpdateButtons"));
    PnlUpdateButtons->setGeometry(0, 90, 796, 312);
    GrBUpdateInfo = new TAdvGroupBox(PnlUpdateButtons);
    GrBUpdateInfo->setTitle(QStringLiteral("Available updates"));
    GrBUpdateInfo->setObjectName(QStringLiteral("GrBUpdateInfo"));
    GrBUpdateInfo->setGeometry(8, 0, 780, 308);
    StGFileInfo = NewGrid(GrBUpdateInfo, "StGFileInfo", QRect(8, 22, 764, 190));
    StGFileInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    StGFileInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StGFileInfo->setMouseTracking(true);
    // The viewport, not the grid, receives the mouse events; eventFilter turns them into tooltips.
    StGFileInfo->viewport()->installEventFilter(this);
    StGFileInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every data cell is drawn again by DrawFileCell, which colours rows by their firmware
    // relation.
    StGFileInfo->OnDrawCell = [this](TAdvStringGrid*, QPainter& Painter, int ACol, int ARow,
                                     const QRect& Rect, const TAdvStringGrid::TGridDrawState&) {
        DrawFileCell(Painter, ACol, ARow, Rect);
    };
    // Header cells show a pointing hand, since a click on them sorts.
    StGFileInfo->OnGetCellCursor = [](TAdvStringGrid*, int ARow, int, Qt::CursorShape& ACursor) {
        if (ARow == 0) {
            ACursor = Qt::PointingHandCursor;
        }
    };
    connect(StGFileInfo, &QTableWidget::cellClicked, this, [this](int Row, int Column) {
        if (Row == 0) {
            ClickSortColumn(Column);
        }
    });
    AdvPopMnUpdate = new QMenu(StGFileInfo);
    AdvPopMnUpdate->setObjectName(QStringLiteral("AdvPopMnUpdate"));
    connect(StGFileInfo, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        // An empty menu, with no action added by InitDependencies yet, is not shown.
        if (!AdvPopMnUpdate->isEmpty()) {
            AdvPopMnUpdate->popup(StGFileInfo->viewport()->mapToGlobal(At));
        }
    });

    PrBUpdateProcess = new QProgressBar(GrBUpdateInfo);
    PrBUpdateProcess->setObjectName(QStringLiteral("PrBUpdateProcess"));
    PrBUpdateProcess->setGeometry(8, 218, 764, 18);
    PrBUpdateProcess->setTextVisible(false);
    PrBUpdateProcess->setValue(0);
    // The bar stays hidden until the first SetUpdateProgress.
    PrBUpdateProcess->hide();
    PnlUpdateProgress = new QWidget(GrBUpdateInfo);
    PnlUpdateProgress->setObjectName(QStringLiteral("PnlUpdateProgress"));
    PnlUpdateProgress->setGeometry(8, 238, 764, 22);
    LblUpdateElapsedTime = NewLabel(PnlUpdateProgress, "LblUpdateElapsedTime",
                                    QStringLiteral("Elapsed time:"), QRect(0, 2, 260, 18));
    LblUpdatePercent =
        NewLabel(PnlUpdateProgress, "LblUpdatePercent", QStringLiteral("(0%)"), QRect(264, 2, 80, 18));
    LblUpdateErrRepeatCnt =
        NewLabel(PnlUpdateProgress, "LblUpdateErrRepeatCnt", QString(), QRect(560, 2, 204, 18));
    LblUpdateErrRepeatCnt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblUpdateErrRepeatCnt->hide();

    // Each entry stores its new button into its member through Field, so one loop makes all three
    // buttons on the same row at y 266.
    const struct {
        const char* Name;
        int Left, Width;
        TAdvGlowButton** Field;
    } buttons[] = {{"BtBUpdateFirmware", 8, 180, &BtBUpdateFirmware},
                   {"BtBUpdateFirmwareFast", 196, 180, &BtBUpdateFirmwareFast},
                   {"BtBUpdateOpenFile", 552, 220, &BtBUpdateOpenFile}};
    for (const auto& b : buttons) {
        auto* button = new TAdvGlowButton(GrBUpdateInfo);
        button->setObjectName(QLatin1String(b.Name));
        button->setGeometry(b.Left, 266, b.Width, 34);
        *b.Field = button;
    }
    BtBUpdateFirmwareFast->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on the fast-update button shows the test menu when the menus module supplies
    // it.
    connect(BtBUpdateFirmwareFast, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        if (QMenu* menu = OrvexMenus ? OrvexMenus->Menu(QStringLiteral("PopMnTestFastUpdate")) : nullptr) {
            menu->popup(BtBUpdateFirmwareFast->mapToGlobal(At));
        }
    });

    SetAlign(FPnlPage, alClient);
    // The start state, before any updater is attached: translated headers, one blank file row (N =
    // 0), the device row from the manager, and a full resize pass.
    WriteHeaders();
    DisplayUpdateFileInfo(0);
    FillDeviceRow();
    UpdateControlSize(nullptr);
}

TPageUpdate::~TPageUpdate() {
    // Detaching removes the updater callbacks that capture this page, so they do not outlive it.
    CleanDependencies();
}

void TPageUpdate::InitDependencies(TUpdater* AUpdater) {
    // Any previous updater is detached first, so repeated calls leave one set of callbacks. A null
    // updater only detaches.
    CleanDependencies();
    FUpdater = AUpdater;
    if (!FUpdater) {
        return;
    }
    // Any N above 0 fills the grid from the updater's lists; 0 empties it.
    FUpdater->FOnPageUpdateDisplayUpdateFileInfo = [this](int N) { DisplayUpdateFileInfo(N); };
    FUpdater->FOnPageUpdateGetFile = [this] { return SelectedFile(); };
    FUpdater->FOnShowWaitDialog = [](const TWaitDialogRequest& R) {
        return TDlgWait::ShowWaitDialog(R.CancelText, R.OnCancel, R.OnGetElapsedTime, R.OnGetProgress,
                                        R.OnGetStatus, R.OnStop);
    };
    FUpdater->SetProgressView(this);
    FUpdater->SetTaskBarProgress(TbLUpdateProcess);
    if (OrvexControllerVcl) {
        OrvexControllerVcl->FOnSelectUpdateFile = [this](const TUpdateFile& AFile) {
            SelectUpdateFile(AFile);
        };
        BtBUpdateFirmware->SetAction(OrvexControllerVcl->Action("ActUpdateFirmware"));
        BtBUpdateFirmwareFast->SetAction(OrvexControllerVcl->Action("ActUpdateFirmwareFast"));
        BtBUpdateOpenFile->SetAction(OrvexControllerVcl->Action("ActUpdateOpenFile"));
        // The menu is rebuilt on each call, so repeated calls do not add the action twice.
        AdvPopMnUpdate->clear();
        if (TAction* onTop = OrvexControllerVcl->Action("ActPreferenceShowCustomFilesOnTop")) {
            AdvPopMnUpdate->addAction(onTop);
        }
    }
}

void TPageUpdate::CleanDependencies() {
    // With no updater attached, nothing is cleared here, including the controller's file-selection
    // callback.
    if (!FUpdater) {
        return;
    }
    FUpdater->FOnPageUpdateDisplayUpdateFileInfo = nullptr;
    FUpdater->FOnPageUpdateGetFile = nullptr;
    FUpdater->FOnShowWaitDialog = nullptr;
    FUpdater->SetProgressView(nullptr);
    FUpdater->SetTaskBarProgress(nullptr);
    FUpdater = nullptr;
    if (OrvexControllerVcl) {
        OrvexControllerVcl->FOnSelectUpdateFile = nullptr;
    }
}

void TPageUpdate::UpdateControlColors() {
    if (!::Styles) {
        return;
    }
    SetPanelColor(FPnlPage, ::Styles->CustomWindowColor());
}

void TPageUpdate::UpdateControlSize(QWidget* AControl) {
    // The last column takes the remainder.
    static const std::vector<double> KPercent = {0.32, 0.20, 0.10, 0.38};
    if (!AControl || AControl == StGDeviceInfo) {
        TVclCommon::ResizeStringGridColumnsPercent(StGDeviceInfo, KPercent);
        TVclCommon::ResizeStringGridRowsEqualFont(StGDeviceInfo);
    }
    if (!AControl || AControl == StGFileInfo) {
        TVclCommon::ResizeStringGridColumnsPercent(StGFileInfo, KPercent);
        TVclCommon::ResizeStringGridRowsEqualFont(StGFileInfo);
    }
    if (!AControl || AControl == PnlUpdateButtons) {
        // At design size the device box ends at row 85 (QRect::bottom counts inclusively), so top
        // is 89 and the panel is 402 - 89 = 313 px high. The height never goes below 0, and the
        // group box keeps 8 px side margins and 4 px at the bottom.
        const int top = GrBDeviceInfo->geometry().bottom() + 4;
        PnlUpdateButtons->setGeometry(0, top, FPnlPage->width(), std::max(0, FPnlPage->height() - top));
        GrBUpdateInfo->setGeometry(8, 0, PnlUpdateButtons->width() - 16, PnlUpdateButtons->height() - 4);
    }
}

void TPageUpdate::WriteHeaders() {
    static const char* const KHeaders[KColumns] = {"Device", "Release date", "Firmware", "Information"};
    for (TAdvStringGrid* grid : {StGDeviceInfo, StGFileInfo}) {
        for (int column = 0; column < KColumns; ++column) {
            // Header texts are translated each time this runs, so RetranslateUI only has to call
            // it again.
            grid->SetCells(column, 0, ::Translate(KHeaders[column]));
        }
    }
}

void TPageUpdate::RetranslateUI() {
    WriteHeaders();
    // The device grid never shows a selection.
    StGDeviceInfo->clearSelection();
}

void TPageUpdate::UpdateCyclicValues() {
    // The error counters show only while an update runs. Otherwise the label keeps its last state.
    if (!FUpdater || !FUpdater->UpdateInProgress()) {
        return;
    }
    const int sum = FUpdater->UpdateSumErrRepeatCnt();
    // A sum of zero or less hides the counters. Otherwise they read a:act/p:prev/s:sum, for
    // example a:1/p:2/s:3.
    if (sum <= 0) {
        LblUpdateErrRepeatCnt->hide();
        return;
    }
    LblUpdateErrRepeatCnt->setText(
        Format(QStringLiteral("a:%d/p:%d/s:%d"),
               {FUpdater->UpdateActErrRepeatCnt(), FUpdater->UpdatePrevErrRepeatCnt(), sum}));
    LblUpdateErrRepeatCnt->show();
}

void TPageUpdate::UpdateGUIToHardware() {
    if (FUpdater) {
        // On a hardware change the updater reloads its file info.
        FUpdater->ReloadFileInfo(true);
    }
}

void TPageUpdate::UpdateUI(bool ViewActive) {
    if (!ViewActive) {
        return;
    }
    if (FUpdater) {
        FUpdater->ReloadFileInfo(true);
    }
    // The device row is refreshed each time the page becomes active.
    FillDeviceRow();
}

// --- the file grid

bool TPageUpdate::IsExtraFile(const TUpdateFile* AFile) const {
    if (!FUpdater || !AFile) {
        return false;
    }
    // Files are matched by identity: a file counts as extra only if it is the very object in the
    // updater's extra list.
    return std::any_of(FUpdater->ExtraFiles().begin(), FUpdater->ExtraFiles().end(),
                       [AFile](const auto& Extra) { return Extra.get() == AFile; });
}

void TPageUpdate::DisplayUpdateFileInfo(int N) {
    // FLocalList holds plain pointers to files owned by the updater's lists, and it is rebuilt
    // from scratch here.
    FLocalList.clear();
    // Signals are blocked while the selection is cleared and the cells are rewritten, so no
    // selection handler runs midway.
    const QSignalBlocker blocker(StGFileInfo);
    StGFileInfo->clearSelection();
    std::vector<std::pair<TUpdateFile*, bool>> files;  // file, is extra
    // Extra files come first, then regular ones. With N of 0 or with no updater the list stays
    // empty.
    if (FUpdater && N > 0) {
        for (const auto& file : FUpdater->ExtraFiles()) {
            files.emplace_back(file.get(), true);
        }
        for (const auto& file : FUpdater->UpdateFiles()) {
            files.emplace_back(file.get(), false);
        }
    }
    // At least one data row remains. With 3 files the grid has 4 rows; with none it keeps a single
    // blank row.
    StGFileInfo->SetRowCount(1 + std::max<int>(1, static_cast<int>(files.size())));
    // Row 0 and any blank row keep -1 and map to no file.
    FRowFile.assign(static_cast<std::size_t>(StGFileInfo->RowCount()), -1);
    for (int column = 0; column < KColumns; ++column) {
        // Row 1 is blanked first, so the empty case leaves no old text.
        StGFileInfo->SetCells(column, 1, QString());
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto [file, extra] = files[i];
        const int row = static_cast<int>(i) + 1;
        StGFileInfo->SetCells(0, row, file->Device);
        StGFileInfo->SetCells(1, row, file->ReleaseDate);
        StGFileInfo->SetCells(2, row, file->Firmware);
        StGFileInfo->SetCells(3, row, extra ? KPrefixExtra + file->Info : file->Info);
        FRowFile[static_cast<std::size_t>(row)] = static_cast<int>(FLocalList.size());
        FLocalList.push_back(file);
    }
    // Sorting runs after the fill, so a new list takes the current sort column and direction.
    SortFiles();
    UpdateControlSize(StGFileInfo);
}

TUpdateFile* TPageUpdate::RowFile(int Row) const {
    // The header row, rows out of range and rows without a file all give null.
    if (Row < 1 || Row >= static_cast<int>(FRowFile.size())) {
        return nullptr;
    }
    const int index = FRowFile[static_cast<std::size_t>(Row)];
    return index >= 0 && index < static_cast<int>(FLocalList.size())
               ? FLocalList[static_cast<std::size_t>(index)]
               : nullptr;
}

TUpdateFile* TPageUpdate::SelectedFile() const {
    const QList<QTableWidgetSelectionRange> ranges = StGFileInfo->selectedRanges();
    if (ranges.isEmpty()) {
        return nullptr;
    }
    // With several selected ranges, the topmost row wins.
    int top = ranges.first().topRow();
    for (const QTableWidgetSelectionRange& range : ranges) {
        top = std::min(top, range.topRow());
    }
    return RowFile(top);
}

void TPageUpdate::SelectUpdateFile(const TUpdateFile& AFile) {
    for (int row = 1; row < StGFileInfo->RowCount(); ++row) {
        const TUpdateFile* file = RowFile(row);
        // Rows are matched by full path, not by pointer identity.
        if (file && file->FullPath == AFile.FullPath) {
            StGFileInfo->selectRow(row);
        }
    }
}

// Returns -1, 0 or 1 for one column, so FileSortsBefore can chain columns.
int TPageUpdate::CompareColumn(int Column, const TUpdateFile& A, const TUpdateFile& B) {
    const auto sign = [](auto Difference) { return Difference < 0 ? -1 : (Difference > 0 ? 1 : 0); };
    switch (Column) {
        case 0:
            // Column 0 compares file names taken from the full path, case-sensitively, not the
            // shown device text.
            return sign(QString::compare(QFileInfo(A.FullPath).fileName(), QFileInfo(B.FullPath).fileName(),
                                         Qt::CaseSensitive));
        case 1:
            // Dates use only operator<, tried in both directions.
            return A.RelDateTime < B.RelDateTime ? -1 : (B.RelDateTime < A.RelDateTime ? 1 : 0);
        case 2: {
            const std::array<int, 4> a = {A.MainVerIntegral, A.MainVerDecimal, A.RelVer, A.RevVer};
            const std::array<int, 4> b = {B.MainVerIntegral, B.MainVerDecimal, B.RelVer, B.RevVer};
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (a[i] != b[i]) {
                    return a[i] < b[i] ? -1 : 1;
                }
            }
            return 0;
        }
        case 3:
            // Upper-casing both texts makes this comparison ignore case.
            return sign(QString::compare(A.Info.toUpper(), B.Info.toUpper(), Qt::CaseSensitive));
        default:
            return 0;
    }
}

bool TPageUpdate::FileSortsBefore(const TUpdateFile* A, bool AExtra, const TUpdateFile* B, bool BExtra,
                                  int SortColumn, bool Descending, bool ExtraOnTop) {
    if (!A || !B) {
        // Rows without a file go after every row with one, and two such rows count as equal.
        return A && !B;
    }
    if (ExtraOnTop && AExtra != BExtra) {
        // With extra files on top, an extra file comes before a regular one whatever the column
        // and direction.
        return AExtra;
    }
    if (SortColumn < 0 || SortColumn >= KColumns) {
        return false;
    }
    // The chain is the clicked column, then its three tie-breakers. For column 2: firmware, then
    // release date, information and file name.
    std::array<int, 4> chain = {SortColumn, 0, 0, 0};
    std::copy(KSortChains[static_cast<std::size_t>(SortColumn)].begin(),
              KSortChains[static_cast<std::size_t>(SortColumn)].end(), chain.begin() + 1);
    for (int column : chain) {
        const int c = CompareColumn(column, *A, *B);
        if (c != 0) {
            // Descending reverses every key in the chain, not only the first.
            return Descending ? c > 0 : c < 0;
        }
    }
    return false;
}

void TPageUpdate::SortFiles() {
    const int rows = StGFileInfo->RowCount();
    // A header plus one row leaves nothing to sort.
    if (rows <= 2) {
        return;
    }
    // Without a config, extra files are not held on top.
    const bool onTop = ::Config && ::Config->Preferences()->CustomUpdFilesOnTop();
    // Cell texts travel with their file index, so the rows are rewritten from this copy after
    // sorting.
    struct TRow {
        int FileIndex;
        std::array<QString, KColumns> Texts;
    };
    std::vector<TRow> order;
    for (int row = 1; row < rows; ++row) {
        TRow r{FRowFile[static_cast<std::size_t>(row)], {}};
        for (int column = 0; column < KColumns; ++column) {
            r.Texts[static_cast<std::size_t>(column)] = StGFileInfo->Cells(column, row);
        }
        order.push_back(std::move(r));
    }
    const auto file = [this](int Index) {
        return Index >= 0 ? FLocalList[static_cast<std::size_t>(Index)] : nullptr;
    };
    // Stable: rows without a file keep their order after all rows with one.
    std::stable_sort(order.begin(), order.end(), [&](const TRow& A, const TRow& B) {
        const TUpdateFile* a = file(A.FileIndex);
        const TUpdateFile* b = file(B.FileIndex);
        // FileSortsBefore is a strict ordering, so stable_sort keeps equal rows in their fill
        // order.
        return FileSortsBefore(a, IsExtraFile(a), b, IsExtraFile(b), FSortColumn, FSortDescending, onTop);
    });
    // Signals are blocked again while the sorted rows are written back.
    const QSignalBlocker blocker(StGFileInfo);
    for (int row = 1; row < rows; ++row) {
        const TRow& r = order[static_cast<std::size_t>(row - 1)];
        FRowFile[static_cast<std::size_t>(row)] = r.FileIndex;
        for (int column = 0; column < KColumns; ++column) {
            StGFileInfo->SetCells(column, row, r.Texts[static_cast<std::size_t>(column)]);
        }
    }
    // A repaint is needed because DrawFileCell colours rows by the file each row now maps to.
    StGFileInfo->viewport()->update();
}

void TPageUpdate::ClickSortColumn(int Column) {
    if (Column < 0 || Column >= KColumns) {
        return;
    }
    // The same column toggles direction, and a new column starts descending: clicking column 1
    // twice gives descending, then ascending.
    if (Column == FSortColumn) {
        FSortDescending = !FSortDescending;
    } else {
        FSortColumn = Column;
        FSortDescending = true;
    }
    // The selection is remembered by file and then restored at that file's new row.
    const TUpdateFile* selected = SelectedFile();
    SortFiles();
    if (selected) {
        for (int row = 1; row < StGFileInfo->RowCount(); ++row) {
            if (RowFile(row) == selected) {
                StGFileInfo->selectRow(row);
            }
        }
    }
}

void TPageUpdate::DrawFileCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect) {
    // The header row keeps the grid's default drawing.
    if (ARow == 0) {
        return;
    }
    const TUpdateFile* file = RowFile(ARow);
    // Rows without a file are drawn like files with no relation.
    const TFirmwareVersionRelation relation = file ? file->RelationToConnectedDevice : fvrNone;
    constexpr int line = 1;  // the grid's line width
    // edge is the cell less the 1 px grid line at right and bottom, so the frame stays inside the
    // cell.
    const QRect edge = Rect.adjusted(0, 0, -line, -line);
    if (relation == fvrFileNewer || relation == fvrDeviceNewer) {
        const bool newer = relation == fvrFileNewer;
        // Selected rows keep the grid's selection background, and only the frame is drawn over it.
        if (!StGFileInfo->selectionModel()->isRowSelected(ARow, QModelIndex())) {
            Painter.fillRect(Rect, newer ? QColor(202, 255, 202) : QColor(255, 207, 159));
            Painter.setPen(StGFileInfo->palette().color(QPalette::Text));
            Painter.setFont(StGFileInfo->font());
            Painter.drawText(Rect.adjusted(2, 0, -2, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             StGFileInfo->Cells(ACol, ARow));
        }
        Painter.setPen(QPen(newer ? QColor(0, 255, 0) : QColor(255, 128, 0), line));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(edge);
    } else {
        // Other rows get only a left separator line over the default cell.
        Painter.setPen(QPen(StGFileInfo->palette().color(QPalette::Mid), line));
        Painter.drawLine(edge.topLeft(), edge.bottomLeft());
    }
}

QString TPageUpdate::FileGridHint(int Row, int Column, bool ButtonHeld) const {
    if (Row == 0) {
        static const char* const KSortHints[KColumns] = {"Sort by file name", "Sort by release date",
                                                         "Sort by firmware version",
                                                         "Sort by additional information"};
        const QString what =
            Column >= 0 && Column < KColumns ? ::Translate(KSortHints[Column]) : QStringLiteral("?");
        // The hint tells what the next click does, as ClickSortColumn will act: the current column
        // flips direction, any other column starts descending.
        const bool descending = Column == FSortColumn ? !FSortDescending : true;
        return Format(QStringLiteral("%s - %s"),
                      {what, descending ? ::Translate("descending") : ::Translate("ascending")});
    }
    const TUpdateFile* file = RowFile(Row);
    if (!file) {
        return {};
    }
    // While a mouse button is held the hint shows the full path; otherwise it shows just the file
    // name.
    QString hint = ButtonHeld ? file->FullPath : QFileInfo(file->FullPath).fileName();
    switch (file->RelationToConnectedDevice) {
        case fvrEqual:
            hint += QStringLiteral("\r\n") +
                    ::Translate("This file contains the same firmware as the connected device");
            break;
        case fvrFileNewer:
            hint += QStringLiteral("\r\n") +
                    ::Translate("This file contains more recent firmware than the connected device");
            break;
        case fvrDeviceNewer:
            hint += QStringLiteral("\r\n") +
                    ::Translate("This file contains older firmware than the connected device");
            break;
        default:
            break;
    }
    return hint;
}

bool TPageUpdate::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == StGFileInfo->viewport()) {
        const QEvent::Type type = Event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
            type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            if (type == QEvent::MouseButtonPress) {
                // FButtonHeld follows press and release on the viewport, so a hint shown during a
                // drag shows full paths.
                FButtonHeld = true;
            } else if (type == QEvent::MouseButtonRelease) {
                FButtonHeld = false;
            }
            const QPoint at = mouse->position().toPoint();
            const QModelIndex index = StGFileInfo->indexAt(at);
            const QString hint =
                index.isValid() ? FileGridHint(index.row(), index.column(), FButtonHeld) : QString();
            if (hint.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(StGFileInfo->viewport()->mapToGlobal(at), hint, StGFileInfo->viewport());
            }
        }
    }
    // The mouse events are still passed on, so the grid's own clicks and selection work.
    return TBaseView::eventFilter(Watched, Event);
}

// --- the device row

std::array<QString, 4> TPageUpdate::DeviceRowTexts(TModuleDevice* Device, TDeviceRowKind Kind) {
    std::array<QString, KColumns> cells;
    // Every cell shows "-" when there is no device or no active mode.
    cells.fill(QStringLiteral("-"));
    if (!Device || Kind == drkNone) {
        return cells;
    }
    TUIStateDevice* d = Device->UIState();
    // A TVariable::TSectionLock stays in scope while the device variables are read.
    TVariable::TSectionLock lock;
    const QString bootVersion = Device->GetBootFirmwareVersion(bfoFull);
    const QString dates = d->FAppDateCompilation->Formatted().trimmed() + QLatin1Char(' ') +
                          d->FAppTimeCompilation->Formatted().trimmed();
    if (Kind == drkApplication) {
        // In application mode, cell 0 joins the application's design info with its bit options,
        // using three spaces as the separator.
        cells[0] = Device->GetAppDesignInfo() +
                   TModuleCommon::GetAppBitOptionsInfo(d->FAppType->IntValue(), d->FAppBitOptions->IntValue(),
                                                       d->FAppBitOptions2->IntValue(), QStringLiteral("   "));
        cells[1] = dates;
        cells[2] = Device->GetAppFirmwareVersion(foFull);
        cells[3] = ModulesText(d, d->FAppDescription, d->FAppBitOptions, d->FAppBitOptions2, bootVersion);
        return cells;
    }
    // In boot-loader modes, cell 0 is built from the tester product name, the designator
    // compatible with it and the tester application type.
    const QStringList design = {d->FTesterProductName->Formatted(),
                                Device->GetBootCompatibleAppDesignator(d->FTesterProductName->IntValue()),
                                d->FTesterApplicationType->Formatted()};
    cells[0] = design.join(QLatin1Char(' ')).trimmed();
    if (Kind == drkEmergency) {
        // Emergency mode has no application dates or version, so both cells show "*". The
        // information cell uses the boot description with the boot module version only.
        cells[1] = cells[2] = QStringLiteral("*");
        cells[3] = Format(QStringLiteral("%s %.2x %.2x %d  %s"),
                          {d->FBootDescription->Formatted().trimmed(), d->FBootBitOptions->IntValue(),
                           d->FBootBitOptions2->IntValue(), d->FBootModuleVersion->IntValue(), bootVersion});
    } else {
        cells[1] = dates;
        cells[2] = Device->GetAppFirmwareVersion(foFull);
        cells[3] = ModulesText(d, d->FBootDescription, d->FBootBitOptions, d->FBootBitOptions2, bootVersion);
    }
    return cells;
}

void TPageUpdate::FillDeviceRow() {
    auto* device = OrvexManager ? OrvexManager->FindModule<TModuleDevice>() : nullptr;
    auto* boot = OrvexManager ? OrvexManager->FindModule<TModuleBoot>() : nullptr;
    TDeviceRowKind kind = drkNone;
    // Application mode is checked first, so it wins over boot-loader mode.
    if (OrvexManager && OrvexManager->IsApplicationModeActive()) {
        kind = drkApplication;
    } else if (OrvexManager && OrvexManager->IsBootloaderModeActive()) {
        if (FUpdater && FUpdater->UpdateInProgress()) {
            return;  // the row keeps its texts while the boot loader is being programmed
        }
        // A nonzero emergency flag on the boot module selects the emergency texts; with no boot
        // module, plain boot-loader texts are used.
        kind = boot && boot->UIState()->FEmergencyActive->IntValue() != 0 ? drkEmergency : drkBootloader;
    }
    const std::array<QString, KColumns> cells = DeviceRowTexts(device, kind);
    for (int column = 0; column < KColumns; ++column) {
        StGDeviceInfo->SetCells(column, 1, cells[static_cast<std::size_t>(column)]);
    }
}

// --- progress, written by the updater's main-thread timer

void TPageUpdate::SetUpdateProgress(int Position, int Maximum) {
    PrBUpdateProcess->show();
    // A negative maximum is clamped to 0, and Qt shows a 0 .. 0 range as a busy indicator.
    PrBUpdateProcess->setRange(0, std::max(Maximum, 0));
    PrBUpdateProcess->setValue(Position);
}

void TPageUpdate::SetUpdatePercentText(const QString& Text) {
    LblUpdatePercent->setText(Text);
}

void TPageUpdate::SetUpdateElapsedTimeText(const QString& Text) {
    LblUpdateElapsedTime->setText(Text);
}
