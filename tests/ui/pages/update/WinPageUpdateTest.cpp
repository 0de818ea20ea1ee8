// labels: ui
// The firmware-update page gives the updater its file list, the selected file and the progress
// controls: a refresh lists the files that pass their checks, a selected row is the file the update
// takes, no selection is none, and the updater's progress reaches the bar and the labels.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Win.PageUpdate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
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
    QTableWidget* grid = page.findChild<QTableWidget*>(QStringLiteral("GrdUpdateFiles"));
};

TEST_F(PageUpdate, ListsTheFilesThatPassAndGivesTheSelectedOne) {
    updater.AddExtraFile(Write("first.sua", ValidFile()));
    QByteArray broken = ValidFile();
    broken[36 + 57] = 0;
    updater.AddExtraFile(Write("broken.sua", broken));
    updater.AddExtraFile(Write("second.sua", ValidFile()));
    page.Refresh();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("first.sua"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("second.sua"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("1.2a r3"));

    EXPECT_EQ(updater.FOnPageUpdateGetFile(), nullptr);
    grid->selectRow(1);
    TUpdateFile* selected = updater.FOnPageUpdateGetFile();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->FileName, QStringLiteral("second.sua"));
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
