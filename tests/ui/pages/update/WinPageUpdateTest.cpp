// labels: ui
// The firmware-update page gives the updater its file list, the selected file and the progress
// controls: a reload lists the files that pass their checks (the manually added ones marked "* "),
// newest first and equal dates by version, information and file name; header clicks sort by their
// column with its chain of keys; rows are coloured and framed by their relation to the controller,
// hints name the file and the sort a click would apply; the device row for each kind of connection;
// the updater's progress reaches the bar and the labels.

#include "AdvStringGrid.h"
#include "ConnectionRig.h"
#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Modules.Device.Data.h"
#include "Modules.Device.Module.h"
#include "Win.PageUpdate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "WinPageUpdateTest";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A 36-byte body and a trailer of type 3, target 1, version 1.2, release 'a', revision 3, whose
// check byte (0x03 + 0x01 + 0x12 + 0x61 + 0x03 = 0x7A) and size byte (95 = 0x5F) are right.
QByteArray ValidFile() {
    QByteArray trailer(59, '\0');
    trailer[0] = '#';
    trailer[1] = '#';
    trailer[2] = '#';
    trailer[3] = 3;
    trailer[4] = 1;
    trailer[5] = 0x12;
    trailer[6] = 'a';
    trailer[7] = 3;
    trailer[57] = 0x7A;
    trailer[58] = 0x5F;
    return QByteArray(36, '\x11') + trailer;
}

struct PageUpdate : ::testing::Test {
    PageUpdate() {
        Common.GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_TEST_LOCALE_DIR));
        Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
        page.InitDependencies(&updater);
    }
    QString Write(const char* Name, const QByteArray& Content) {
        const QString path = dir.filePath(QString::fromLatin1(Name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Content);
        return path;
    }

    QApplication& app = App();
    QTemporaryDir dir;
    TFakePlatform Platform;
    TCommon Common;
    TUpdater updater;
    TPageUpdate page;
    TAdvStringGrid* grid = page.findChild<TAdvStringGrid*>(QStringLiteral("StGFileInfo"));

    // A listed file made by hand (as the updater describes one), added as an extra file.
    void AddFile(const char* Path, const char* Date, std::array<std::uint8_t, 4> Version, const char* Info,
                 TFirmwareVersionRelation Relation = fvrNone) {
        TUpdateFile file{QString::fromLatin1(Path)};
        file.Device = QStringLiteral("Device");
        file.ReleaseDate = QString::fromLatin1(Date);
        file.RelDateTime = QDateTime::fromString(file.ReleaseDate, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        file.MainVerIntegral = Version[0];
        file.MainVerDecimal = Version[1];
        file.RelVer = Version[2];
        file.RevVer = Version[3];
        file.Info = QString::fromLatin1(Info);
        file.RelationToConnectedDevice = Relation;
        updater.SetExtraFile(file);
    }
    void Show() { page.DisplayUpdateFileInfo(static_cast<int>(updater.ExtraFiles().size())); }
    // The file name of each data row, top down.
    QStringList Order() const {
        QStringList names;
        for (int row = 1; row < grid->RowCount(); ++row) {
            const TUpdateFile* file = page.RowFile(row);
            names << (file ? QFileInfo(file->FullPath).fileName() : QStringLiteral("-"));
        }
        return names;
    }
};

TEST_F(PageUpdate, ListsTheFilesThatPassAndGivesTheSelectedOne) {
    updater.AddExtraFile(Write("first.sua", ValidFile()));
    QByteArray broken = ValidFile();
    broken[36 + 57] = 0;
    updater.AddExtraFile(Write("broken.sua", broken));
    updater.AddExtraFile(Write("second.sua", ValidFile()));
    updater.ReloadFileInfo(false);
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Device"));
    EXPECT_EQ(grid->Cells(3, 0), QStringLiteral("Information"));
    // Equal dates, versions and information: the file names decide, descending.
    EXPECT_EQ(Order(), (QStringList{"second.sua", "first.sua"}));
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("1.2a r3"));
    EXPECT_TRUE(grid->Cells(3, 1).startsWith(QStringLiteral("* "))) << grid->Cells(3, 1).toStdString();

    EXPECT_EQ(updater.FOnPageUpdateGetFile(), nullptr);
    grid->selectRow(2);
    TUpdateFile* selected = updater.FOnPageUpdateGetFile();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->FileName, QStringLiteral("first.sua"));
}

TEST_F(PageUpdate, WithoutFilesOneEmptyRowAndNoneSelected) {
    updater.ReloadFileInfo(false);
    ASSERT_EQ(grid->RowCount(), 2);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(grid->Cells(column, 1), QString());
    }
    grid->selectRow(1);
    EXPECT_EQ(updater.FOnPageUpdateGetFile(), nullptr);
}

TEST_F(PageUpdate, HeaderClicksSortByTheirColumnAndItsChain) {
    AddFile("/u/c.sua", "2024-03-01 10:00:00", {1, 2, 10, 0}, "beta");
    AddFile("/u/a.sua", "2024-03-01 10:00:00", {1, 2, 3, 0}, "zeta");
    AddFile("/u/B.sua", "2023-01-05 08:00:00", {1, 2, 3, 0}, "Alpha");
    AddFile("/u/d.sua", "2024-03-01 10:00:00", {1, 2, 3, 0}, "ZETA");
    Show();
    // Newest first; equal dates by version, then information (upper-cased), then file name.
    EXPECT_EQ(Order(), (QStringList{"c.sua", "d.sua", "a.sua", "B.sua"}));
    EXPECT_EQ(page.FileGridHint(0, 1, false), QStringLiteral("Sort by release date - ascending"));
    EXPECT_EQ(page.FileGridHint(0, 0, false), QStringLiteral("Sort by file name - descending"));

    page.ClickSortColumn(1);
    EXPECT_EQ(Order(), (QStringList{"B.sua", "a.sua", "d.sua", "c.sua"}));
    // Version bytes differing only in RelVer: 3 before 10 ascending, 10 before 3 descending.
    page.ClickSortColumn(2);
    EXPECT_TRUE(page.SortDescending());
    EXPECT_EQ(Order().first(), QStringLiteral("c.sua"));
    page.ClickSortColumn(2);
    EXPECT_EQ(Order(), (QStringList{"B.sua", "a.sua", "d.sua", "c.sua"}));
    // Column 0 shows the device but sorts by file name, by character code.
    page.ClickSortColumn(0);
    EXPECT_EQ(Order(), (QStringList{"d.sua", "c.sua", "a.sua", "B.sua"}));
    EXPECT_EQ(page.FileGridHint(0, 0, false), QStringLiteral("Sort by file name - ascending"));
    EXPECT_EQ(page.FileGridHint(0, 3, false), QStringLiteral("Sort by additional information - descending"));
}

struct SortRow {
    const char* Case;
    bool AExtra, BExtra, Descending, ExtraOnTop;
    bool Expected;
};

TEST(PageUpdateSort, ManuallyAddedFilesStayOnTopInBothDirectionsOnlyWithThePreference) {
    TUpdateFile older(QStringLiteral("/u/old.sua")), newer(QStringLiteral("/u/new.sua"));
    older.RelDateTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    newer.RelDateTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    // Does the older file (A) sort before the newer one (B) by release date?
    const SortRow rows[] = {
        {.Case = "extra, descending",
         .AExtra = true,
         .BExtra = false,
         .Descending = true,
         .ExtraOnTop = true,
         .Expected = true},
        {.Case = "extra, ascending",
         .AExtra = true,
         .BExtra = false,
         .Descending = false,
         .ExtraOnTop = true,
         .Expected = true},
        {.Case = "folder, descending",
         .AExtra = false,
         .BExtra = true,
         .Descending = true,
         .ExtraOnTop = true,
         .Expected = false},
        {.Case = "folder, ascending",
         .AExtra = false,
         .BExtra = true,
         .Descending = false,
         .ExtraOnTop = true,
         .Expected = false},
        {.Case = "preference off",
         .AExtra = true,
         .BExtra = false,
         .Descending = true,
         .ExtraOnTop = false,
         .Expected = false},
        {.Case = "both extra",
         .AExtra = true,
         .BExtra = true,
         .Descending = true,
         .ExtraOnTop = true,
         .Expected = false},
    };
    for (const SortRow& row : rows) {
        EXPECT_EQ(TPageUpdate::FileSortsBefore(&older, row.AExtra, &newer, row.BExtra, 1, row.Descending,
                                               row.ExtraOnTop),
                  row.Expected)
            << row.Case;
    }
    // A row without a file goes after every file, in both directions.
    EXPECT_TRUE(TPageUpdate::FileSortsBefore(&older, false, nullptr, false, 1, true, true));
    EXPECT_FALSE(TPageUpdate::FileSortsBefore(nullptr, false, &older, false, 1, false, true));
}

TEST_F(PageUpdate, RowsAreColouredAndFramedByTheirRelationAndHintTheirFile) {
    AddFile("/u/dir/newer.sua", "2024-03-01 10:00:00", {1, 2, 3, 0}, "n", fvrFileNewer);
    AddFile("/u/dir/older.sua", "2023-03-01 10:00:00", {1, 2, 3, 0}, "o", fvrDeviceNewer);
    AddFile("/u/dir/same.sua", "2022-03-01 10:00:00", {1, 2, 3, 0}, "s", fvrEqual);
    Show();
    page.resize(800, 400);
    grid->clearSelection();
    const QImage image = grid->viewport()->grab().toImage();
    const QRect newer = grid->visualRect(grid->model()->index(1, 1));
    EXPECT_EQ(image.pixelColor(newer.left() + 3, newer.top() + 3), QColor(202, 255, 202));
    EXPECT_EQ(image.pixelColor(newer.left(), newer.center().y()), QColor(0, 255, 0));
    const QRect older = grid->visualRect(grid->model()->index(2, 1));
    EXPECT_EQ(image.pixelColor(older.left() + 3, older.top() + 3), QColor(255, 207, 159));
    EXPECT_EQ(image.pixelColor(older.left(), older.center().y()), QColor(255, 128, 0));

    EXPECT_EQ(
        page.FileGridHint(1, 2, false),
        QStringLiteral("newer.sua\r\nThis file contains more recent firmware than the connected device"));
    EXPECT_EQ(
        page.FileGridHint(2, 2, true),
        QStringLiteral("/u/dir/older.sua\r\nThis file contains older firmware than the connected device"));
    EXPECT_EQ(page.FileGridHint(3, 0, false),
              QStringLiteral("same.sua\r\nThis file contains the same firmware as the connected device"));
}

TEST_F(PageUpdate, AnAddedFileIsSelectedByItsPath) {
    AddFile("/u/one.sua", "2024-03-01 10:00:00", {1, 2, 3, 0}, "1");
    AddFile("/u/two.sua", "2023-03-01 10:00:00", {1, 2, 3, 0}, "2");
    Show();
    page.SelectUpdateFile(TUpdateFile(QStringLiteral("/u/two.sua")));
    TUpdateFile* selected = updater.FOnPageUpdateGetFile();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->FullPath, QStringLiteral("/u/two.sua"));
}

TEST(PageUpdateDevice, RowForEachKindOfConnection) {
    App();
    TConnectionRig rig{60};
    TUIStateDevice* d = rig.Device->UIState();
    {
        TVariable::TSectionLock lock;
        d->FBootDescription->SetStringValue(QStringLiteral("BL"));
        d->FBootBitOptions->SetIntValue(10);
        d->FBootBitOptions2->SetIntValue(31);
        d->FBootModuleVersion->SetIntValue(3);
        d->FBootMainVersion->SetIntValue(2);
        d->FBootReleaseVersion->SetIntValue(1);
        d->FBootRevisionVersion->SetIntValue(4);
    }
    const auto emergency = TPageUpdate::DeviceRowTexts(rig.Device, TPageUpdate::drkEmergency);
    EXPECT_EQ(emergency[1], QStringLiteral("*"));
    EXPECT_EQ(emergency[2], QStringLiteral("*"));
    EXPECT_EQ(emergency[3], QStringLiteral("BL 0A 1F 3  2.1 r4"));
    const auto none = TPageUpdate::DeviceRowTexts(rig.Device, TPageUpdate::drkNone);
    EXPECT_EQ(none, (std::array<QString, 4>{"-", "-", "-", "-"}));
    const auto boot = TPageUpdate::DeviceRowTexts(rig.Device, TPageUpdate::drkBootloader);
    EXPECT_TRUE(boot[3].startsWith(QStringLiteral("BL 0A 1F 3 "))) << boot[3].toStdString();
    EXPECT_TRUE(boot[3].endsWith(QStringLiteral("  2.1 r4"))) << boot[3].toStdString();
}

TEST_F(PageUpdate, ShowsTheUpdatersProgress) {
    static_cast<IUpdateProgressView&>(page).SetUpdateProgress(5, 20);
    page.SetUpdatePercentText(QStringLiteral("(25%)"));
    auto* bar = page.findChild<QProgressBar*>(QStringLiteral("PrBUpdateProcess"));
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(bar->maximum(), 20);
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("LblUpdatePercent"))->text(), QStringLiteral("(25%)"));
    // Gone page, no handlers left behind.
    page.CleanDependencies();
    EXPECT_FALSE(updater.FOnPageUpdateGetFile);
    EXPECT_FALSE(updater.FOnShowWaitDialog);
}

}  // namespace
