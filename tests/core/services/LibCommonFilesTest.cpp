// labels: core
// File and form services of the common services: names, folder listings, the save-dialog check
// with its warning, and creating and closing forms through the start-up's checks.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

namespace {

class CommonFilesTest : public ::testing::Test {
protected:
    // Every test writes into this temporary folder, so a folder that could not be created would
    // make every later path meaningless.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    // Creates an empty file in the temporary folder; the QFile closes it when it goes out of
    // scope, so only the name matters to the listings below.
    void Touch(const QString& Name) {
        QFile f(Dir.filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }

    // Declared before Common, so by C++ member order it is constructed first and destroyed last;
    // the message boxes Common shows are recorded in it.
    TFakePlatform Platform;
    TCommon Common;
    // Removed with its contents when the fixture is destroyed, since a QTemporaryDir removes
    // itself by default.
    QTemporaryDir Dir;
};

TEST_F(CommonFilesTest, Names) {
    // Only the folders and the last extension go: "archive.tar.gz" keeps ".tar", and a name with
    // no dot comes back whole.
    EXPECT_EQ(TCommon::ExtractBaseName("/home/user/car.sdf"), QStringLiteral("car"));
    EXPECT_EQ(TCommon::ExtractBaseName("archive.tar.gz"), QStringLiteral("archive.tar"));
    EXPECT_EQ(TCommon::ExtractBaseName("/data/README"), QStringLiteral("README"));
    // The filter is in description|pattern form with a trailing "|".
    EXPECT_EQ(TCommon::DialogFilterAllFiles(), QStringLiteral("All files (*.*)|*.*|"));
    // A plain name may hold spaces and extra single dots, and may start with a dot.
    for (const char* good : {"wiring.pdf", "_en_schema v2.pdf", ".hidden"}) {
        EXPECT_TRUE(TCommon::IsPlainFileName(QString::fromUtf8(good))) << good;
    }
    // Rejected: empty text, the dot entries, a path separator of either kind, a double dot
    // anywhere in the name, and an absolute path.
    for (const char* bad : {"", ".", "..", "../x.pdf", "a/b.pdf", "a\\b.pdf", "x..pdf", "/etc/passwd"}) {
        EXPECT_FALSE(TCommon::IsPlainFileName(QString::fromUtf8(bad))) << bad;
    }
}

TEST_F(CommonFilesTest, FindAllListsMatchingNamesInTheAskedOrder) {
    for (const char* name : {"c.txt", "a.txt", "B.txt", ".hidden.txt", "notes.log"}) {
        Touch(QString::fromLatin1(name));
    }
    // A folder whose name matches the pattern, to show that directories are left out unless
    // faDirectory is asked for.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("sub.txt"));
    // The stale entry shows that FindAll replaces the list instead of appending to it.
    QStringList list{"stale"};
    // Plain files come back whatever the mask, and ascending order ignores case: a, B, c.
    TCommon::FindAll(Path("*.txt"), faAnyFile & ~(faDirectory | faHidden), list, soAscending);
    EXPECT_EQ(list, (QStringList{"a.txt", "B.txt", "c.txt"}));
    // A mask of 0 gives the same plain files as above; descending reverses the case-insensitive
    // order.
    TCommon::FindAll(Path("*.txt"), 0, list, soDescending);
    EXPECT_EQ(list, (QStringList{"c.txt", "B.txt", "a.txt"}));
    // faDirectory and faHidden add the hidden file and the sub.txt folder to the plain files.
    TCommon::FindAll(Path("*.txt"), faDirectory | faHidden, list, soAscending);
    EXPECT_EQ(list, (QStringList{".hidden.txt", "a.txt", "B.txt", "c.txt", "sub.txt"}));
    // "*.*" also matches notes.log; with soUnsorted the order is whatever the listing gives, so
    // the test sorts case-sensitively, which puts "B" before "a".
    TCommon::FindAll(Path("*.*"), 0, list, soUnsorted);
    list.sort();
    EXPECT_EQ(list, (QStringList{"B.txt", "a.txt", "c.txt", "notes.log"}));
    // No match gives an empty list, with the earlier contents dropped again.
    TCommon::FindAll(Path("*.pdf"), faAnyFile, list, soAscending);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(CommonFilesTest, SaveDialogNameGetsTheDefaultExtension) {
    // Each row holds a chosen name, the files already in the folder and the name expected after
    // the check.
    struct Row {
        const char* Chosen;
        QStringList Existing;
        const char* Result;  // nullptr: unchanged, no warning
    } rows[] = {
        {"car.txt", {}, "car.sdf"},
        {"car.txt", {"car.sdf"}, "car (1).sdf"},
        {"car.txt", {"car.sdf", "car (1).sdf"}, "car (2).sdf"},
        {"car.SDF", {}, "car.sdf"},  // the extension's case counts
        {"car", {}, "car.sdf"},
        {"car.sdf", {"car.sdf"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Chosen);
        // A fresh folder per row, so files made for one row do not take names in the next.
        QTemporaryDir folder;
        for (const QString& name : row.Existing) {
            QFile f(folder.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Cleared per row so that the single warning box checked below belongs to this row alone.
        Platform.MessageBoxes.clear();
        QString fileName = folder.filePath(QString::fromLatin1(row.Chosen));
        // A wrong or missing extension is replaced by sdf; when that name exists, " (n)" is added
        // with the smallest free n, e.g. car.sdf and car (1).sdf existing give car (2).sdf.
        const bool changed = Common.VerifySaveFileName(fileName, QStringLiteral("sdf"));
        // A name that already has the default extension is kept even though the file exists, and
        // no box is shown.
        if (!row.Result) {
            EXPECT_FALSE(changed);
            EXPECT_EQ(fileName, folder.filePath(QString::fromLatin1(row.Chosen)));
            EXPECT_TRUE(Platform.MessageBoxes.empty());
            continue;
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(fileName, folder.filePath(QString::fromLatin1(row.Result)));
        // Every change is reported with exactly one warning box naming the chosen and the new file
        // name.
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(Platform.MessageBoxes[0].DlgType, mtWarning);
        EXPECT_EQ(Platform.MessageBoxes[0].Msg,
                  QStringLiteral("File name has been changed.\r\n"
                                 "\r\n"
                                 "Original file name:\r\n"
                                 "   * \"%1\"\r\n"
                                 "\r\n"
                                 "New file name:\r\n"
                                 "   * \"%2\"")
                      .arg(QString::fromLatin1(row.Chosen), QString::fromLatin1(row.Result)));
    }
    QString name = QStringLiteral("car.txt");
    // With no default extension nothing is changed and false is returned.
    EXPECT_FALSE(Common.VerifySaveFileName(name, QString()));
}

TEST_F(CommonFilesTest, FormsGoThroughTheStartUpsChecks) {
    // Translation is set up first because the checks' messages are compared below as exact English
    // text.
    Common.GnuGetText().SetLocaleDir(QStringLiteral(ORVEX_TEST_LOCALE_DIR));
    Common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"), nullptr);
    QStringList calls;
    // The hook sees the class before the object exists; throwing here stands for the start-up
    // refusing a view class, and the exception leaves the caller's pointer null.
    Common.SetOnCreateForm([&](const QMetaObject* Class) {
        calls << QStringLiteral("create ") + QString::fromLatin1(Class->className());
        if (QByteArray(Class->className()) == "TVersionInfo") {
            throw EProgrammingError(QStringLiteral("Do not use Common.CreateForm for BaseView [%s]. Use "
                                                   "ViewSwitcher.CreateView instead"),
                                    {QString::fromLatin1(Class->className())});
        }
    });
    // The close hook reads the name set below, so it runs while the object still exists.
    Common.SetOnCloseForm([&](QObject* Sender) { calls << QStringLiteral("close ") + Sender->objectName(); });

    QObject* form = nullptr;
    // With the check flag the create hook runs once and the pointer receives a new object.
    Common.CreateForm(form, true);
    ASSERT_NE(form, nullptr);
    form->setObjectName(QStringLiteral("frmSettings"));
    try {
        // An assigned pointer is refused before the hook runs: calls gets no second "create
        // QObject".
        Common.CreateForm(form, true);
        ADD_FAILURE();
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$  Form already assigned"));
    }
    QPointer<QObject> watch(form);
    // The close hook runs, then the object is freed and the pointer reset to null.
    Common.CloseForm(form, true);
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(watch.isNull());  // not a widget: freed at once
    try {
        // Closing a null pointer with the check on raises instead of doing nothing.
        Common.CloseForm(form, true);
        ADD_FAILURE();
    } catch (const EProgrammingError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$$$$  Form not assigned"));
    }
    TVersionInfo* view = nullptr;  // stands for a view class
    // The hook's exception passes through CreateForm, which leaves view null.
    EXPECT_THROW(Common.CreateForm(view, true), EProgrammingError);
    EXPECT_EQ(view, nullptr);
    // Without the flag neither hook runs, so the expected calls below hold three entries only.
    Common.CreateForm(form, false);  // no check asked
    Common.CloseForm(form, false);
    // Hook order: the first create, the close, then the refused view class.
    EXPECT_EQ(calls, (QStringList{"create QObject", "close frmSettings", "create TVersionInfo"}));
}

TEST_F(CommonFilesTest, ClearListFreesTheItems) {
    // The list and its items are on the heap because ClearList frees both.
    auto* list = new QList<QObject*>{new QObject, new QObject};
    QPointer<QObject> first(list->at(0));
    // false keeps the list object but deletes every item and empties it.
    TCommon::ClearList(list, false);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(first.isNull());
    list->append(new QObject);
    // true also deletes the list itself and sets the caller's pointer to null.
    TCommon::ClearList(list, true);
    EXPECT_EQ(list, nullptr);
}

TEST_F(CommonFilesTest, DestroyGuardReportsItsOwner) {
    QObject* seen = nullptr;
    auto* owner = new QObject;
    // The callback receives the guard as sender, and deleting the owner fires it with OwnerRef
    // still giving that owner.
    auto* guard = new TComponentDestroyGuard(
        owner, [&](QObject* Sender) { seen = static_cast<TComponentDestroyGuard*>(Sender)->OwnerRef(); });
    EXPECT_EQ(guard->OwnerRef(), owner);
    delete owner;
    // seen is only compared as an address; the owner is already freed here.
    EXPECT_EQ(seen, owner);
}

}  // namespace
