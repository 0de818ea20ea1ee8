// labels: core
// Shell and process services: only existing local files and folders and http(s) addresses reach
// the desktop, documents fall back from the interface language to Russian (for Ukrainian) and
// English, failures become the warnings with the system's reason, and the running copies of the
// program are counted and ended through their per-user entries, never another program.

#include "FakePlatform.h"
#include "Lib.Common.h"
#include "Lib.VclCommonCore.h"
#include "Platform.IniFiles.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>
#include "WaitFor.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace {

using namespace std::chrono_literals;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "LibCommonShellTest";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// The desktop: records what it is asked to open and answers as told.
class TFakeShell : public TShellServices {
public:
    explicit TFakeShell(QList<QUrl>* Opened, bool* Accept) : FOpened(Opened), FAccept(Accept) {}
    bool OpenUrl(const QUrl& Url, QString& ErrorText) override {
        FOpened->append(Url);
        if (!*FAccept) {
            ErrorText = QStringLiteral("no handler");
        }
        return *FAccept;
    }
    bool IsBluetoothEnabled() override { return true; }

private:
    QList<QUrl>* FOpened;
    bool* FAccept;
};

QString SystemText(int Error) {
    return qt_error_string(Error);
}

class CommonShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Common.SetShellServices(std::make_unique<TFakeShell>(&Opened, &Accept));
    }
    void TearDown() override {
        SetProcessFormatSettings(TFormatSettings::Invariant());
        QLocale::setDefault(QLocale::c());
    }
    QString Touch(const QString& Folder, const QString& Name) {
        const QString path = Folder + QLatin1Char('/') + Name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    QStringList Warnings() {
        QStringList texts;
        for (const auto& box : Platform.MessageBoxes) {
            EXPECT_EQ(box.DlgType, mtWarning);
            texts << box.Msg;
        }
        Platform.MessageBoxes.clear();
        return texts;
    }

    TFakePlatform Platform;
    TCommon Common;
    QTemporaryDir Dir;
    QList<QUrl> Opened;
    bool Accept = true;
};

TEST_F(CommonShellTest, OnlyExistingLocalFilesAndWebAddressesOpen) {
    const QString file = Touch(Dir.path(), QStringLiteral("manual.pdf"));
    struct Row {
        QString Path;
        QString Dir;
        QUrl Url;   // empty: refused before reaching the desktop
        int Error;  // the reason of a refusal
    } rows[] = {
        {file, {}, QUrl::fromLocalFile(file), 0},
        {Dir.path(), {}, QUrl::fromLocalFile(Dir.path()), 0},
        {QStringLiteral("manual.pdf"), Dir.path(), QUrl::fromLocalFile(file), 0},
        {QStringLiteral("https://example.com/update?v=2"),
         {},
         QUrl(QStringLiteral("https://example.com/update?v=2")),
         0},
        {QStringLiteral("HTTP://example.com"), {}, QUrl(QStringLiteral("HTTP://example.com")), 0},
        {QStringLiteral("https://"), {}, {}, EINVAL},
        {Dir.filePath(QStringLiteral("missing.pdf")), {}, {}, ENOENT},
        {QStringLiteral("ftp://example.com/x"), {}, {}, ENOENT},
        {QStringLiteral("file:///etc/passwd"), {}, {}, ENOENT},
        {QStringLiteral("xterm -e rm -rf ~"), {}, {}, ENOENT},
        {QString(), {}, {}, ENOENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Path.toStdString());
        Opened.clear();
        const bool opened = Common.ShellOpen(row.Path, row.Dir);
        if (row.Url.isEmpty()) {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(Opened.isEmpty());
            EXPECT_EQ(Common.LastShellError(), SystemText(row.Error));
        } else {
            EXPECT_TRUE(opened);
            EXPECT_EQ(Opened, QList<QUrl>{row.Url});
        }
    }
    Accept = false;
    EXPECT_FALSE(Common.ShellOpen(file, QString()));
    EXPECT_EQ(Common.LastShellError(), QStringLiteral("no handler"));
    Common.SetShellServices(nullptr);
    EXPECT_FALSE(Common.ShellOpen(file, QString()));
    EXPECT_EQ(Common.LastShellError(), QStringLiteral("There is no program to open it"));
    EXPECT_FALSE(Common.IsBluetoothEnabled());
}

TEST_F(CommonShellTest, FailuresBecomeWarnings) {
    const QString missing = Dir.filePath(QStringLiteral("missing.pdf"));
    Common.ShellOpenFile(missing, true);  // no file: no file browser
    EXPECT_EQ(Warnings(),
              QStringList{"Problem while opening:\r\n" + missing + "\r\n\r\n" + SystemText(ENOENT)});
    EXPECT_TRUE(Opened.isEmpty());

    // The file exists but nothing opens it: the warning, then its folder.
    Accept = false;
    const QString file = Touch(Dir.path(), QStringLiteral("schema.pdf"));
    Common.ShellOpenFile(file, true);
    EXPECT_EQ(Warnings(), QStringList{"Problem while opening:\r\n" + file +
                                      "\r\n\r\nno handler\r\n\r\nTry to open the file manually."});
    EXPECT_EQ(Opened, (QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile(Dir.path())}));
    Opened.clear();
    Common.ShellOpenFile(file, false);
    EXPECT_EQ(Warnings(), QStringList{"Problem while opening:\r\n" + file + "\r\n\r\nno handler"});
    EXPECT_EQ(Opened.size(), 1);

    Common.ShellOpenWeb(QStringLiteral("ftp://example.com"));
    EXPECT_EQ(Warnings(),
              QStringList{"Problem while opening: ftp://example.com\r\n\r\n" + SystemText(ENOENT)});
}

TEST_F(CommonShellTest, DocumentsFallBackToRussianAndEnglish) {
    // The documents folder beside the program, as the start-up names it.
    QTemporaryDir docs(TCommon::GetExePath() + QStringLiteral("DocsXXXXXX"));
    ASSERT_TRUE(docs.isValid());
    Common.SetDocsDir(QFileInfo(docs.path()).fileName() + QLatin1Char('/'));
    const QString folder = TCommon::GetExePath() + Common.DocsDir();
    Touch(docs.path(), QStringLiteral("_ru_wiring.pdf"));
    Touch(docs.path(), QStringLiteral("_en_wiring.pdf"));
    Touch(docs.path(), QStringLiteral("RU_readme.txt"));
    Touch(docs.path(), QStringLiteral("EN_readme.txt"));
    Touch(docs.path(), QStringLiteral("_de_wiring.pdf"));
    struct Row {
        const char* Language;
        const char* Schema;
        const char* ReadMe;
    } rows[] = {
        {"ua", "_ru_wiring.pdf", "RU_readme.txt"},
        {"de", "_de_wiring.pdf", "EN_readme.txt"},
        {"pl", "_en_wiring.pdf", "EN_readme.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Language);
        Common.SwitchLanguage(QString::fromLatin1(row.Language));
        Opened.clear();
        Common.ShellOpenSchemaFile(QStringLiteral("wiring.pdf"));
        Common.ShellOpenReadMeFile(QStringLiteral("readme.txt"));
        EXPECT_EQ(Opened, (QList<QUrl>{QUrl::fromLocalFile(folder + row.Schema),
                                       QUrl::fromLocalFile(folder + row.ReadMe)}));
        EXPECT_TRUE(Warnings().isEmpty());
    }
    // Neither the language's nor the English document: the warning on the English name.
    Opened.clear();
    Common.ShellOpenSchemaFile(QStringLiteral("other.pdf"));
    EXPECT_EQ(Warnings(), QStringList{"Problem while opening:\r\n" + folder + "_en_other.pdf\r\n\r\n" +
                                      SystemText(ENOENT)});
    // A name that leaves the documents folder is refused.
    Common.ShellOpenReadMeFile(QStringLiteral("../../etc/passwd"));
    EXPECT_EQ(Warnings(),
              QStringList{"Problem while opening:\r\n../../etc/passwd\r\n\r\n" + SystemText(EINVAL)});
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(CommonShellTest, ProgramFolderAndResources) {
    const QString program = TCommon::GetExeName();
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(TCommon::GetExePath(), QFileInfo(program).absolutePath() + "/");
    EXPECT_EQ(TCommon::AppRelativeResourcePath("flag.png"), TCommon::GetExePath() + "Resource/_flag.png");
    EXPECT_EQ(TCommon::GetResourceImagePath("logo", ".png", ""),
              TCommon::GetExePath() + "Resource/__logo.png");
    EXPECT_EQ(TCommon::GetResourceImagePath("logo", ".png", "pl"),
              TCommon::GetExePath() + "Resource/_pl_logo.png");
    EXPECT_EQ(Common.GetRegInstallationPath(), TCommon::GetExePath());
    EXPECT_EQ(Common.GetRegInstalledVersion(), QStringLiteral("NotInstalled"));  // no version block read
    TVclCommonCore services;
    EXPECT_FALSE(Common.CurrentVersion().isEmpty());
    EXPECT_EQ(Common.GetRegInstalledVersion(), Common.CurrentVersion());
}

TEST_F(CommonShellTest, RegistryValuesAreKeysOfTheUsersSettings) {
    const QString ini = Dir.filePath(QStringLiteral("orvex.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Update]\r\nLastCheck=2024\r\nChannel=beta\r\n");
    f.close();
    Common.DeleteRegistryValue("Update", "LastCheck");  // no file set yet: nothing
    Common.SetUserSettingsFile(ini);
    Common.DeleteRegistryValue("Missing", "LastCheck");
    Common.DeleteRegistryValue("update", "lastcheck");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Update]\r\nChannel=beta\r\n"));
}

class CommonInstancesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A runtime folder of the test's own, private as the user's is.
        ASSERT_TRUE(Runtime.isValid());
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", OldRuntime); }

    // Another copy of this program: this test program run again as the child below, which
    // registers, listens and quits when asked. Its exit code is its test's result.
    pid_t StartCopy() {
        std::vector<QByteArray> args{QFile::encodeName(TCommon::GetExeName()),
                                     "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=CommonInstancesChild.DISABLED_QuitsWhenAsked"};
        std::vector<char*> argv;
        for (QByteArray& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }

    QTemporaryDir Runtime;
    QByteArray OldRuntime;
    TFakePlatform Platform;
};

TEST_F(CommonInstancesTest, CountsAndEndsOnlyOtherCopiesOfThisProgram) {
    App();  // the socket this copy listens on is served by its event loop
    TCommon common;
    EXPECT_EQ(common.CountThisApplicationInstances(), 1);
    EXPECT_EQ(common.CountThisApplicationInstances(), 1);

    // A leftover of a copy that ended and an entry of another program file are not copies.
    const QString folder = TCommon::InstancesFolder(TCommon::GetExeName());
    QFile leftover(folder + QStringLiteral("/999999.lock"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    TAppInstanceLock other;
    ASSERT_TRUE(other.Acquire(TCommon::InstancesFolder(QStringLiteral("/usr/bin/other-program"))));
    EXPECT_NE(TCommon::InstancesFolder(QStringLiteral("/usr/bin/other-program")), folder);

    const pid_t copy = StartCopy();
    EXPECT_TRUE(WaitFor([&] { return common.CountThisApplicationInstances() == 2; }, 10s));
    EXPECT_FALSE(QFileInfo::exists(leftover.fileName()));

    // Asked over its socket, the copy quits by itself: exit code 0, no signal.
    common.KillOtherInstancesOfThisApplication();
    int status = 0;
    ASSERT_EQ(::waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(common.CountThisApplicationInstances(), 1);  // this one, still running
    EXPECT_EQ(common.ForEachInstanceOfApp(QStringLiteral("/usr/bin/other-program"), {aioCount}), 0);
}

// The copy StartCopy runs: registered and listening until another copy asks it to quit (or 20 s).
TEST(CommonInstancesChild, DISABLED_QuitsWhenAsked) {
    QCoreApplication& app = App();
    TCommon common;
    common.OnQuitRequested = [] { QCoreApplication::exit(0); };
    ASSERT_TRUE(common.RegisterApplicationInstance());
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(app.exec(), 0);
}

}  // namespace
