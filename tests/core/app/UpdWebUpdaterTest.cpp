// labels: core
// The web updater against a local HTTPS update service: checks on the worker thread, the failure
// counter, reuse of a verified installer, a maintenance answer during the download, cancelling,
// the changelog file and the installer started without a shell, or the system's error when it
// cannot start.

#include "Upd.WebUpdater.h"
#include "UpdateServer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>

namespace {

using namespace std::chrono_literals;

// Builds the productInfo answer. Version fills both the shown name and the version number that is
// compared with InstalledVersion. Args carries a JSON-escaped quoted pair, and the changelog's
// escaped \n becomes a real newline once the JSON is decoded, which is what the changelog file
// check expects.
QByteArray Product(const QByteArray& Version, const QByteArray& FileName = "setup.sh") {
    return R"({"Available":true,"Name":"Orvex","VersionId":"77","NewestVersionName":"Orvex )" + Version +
           R"(","NewestVersionNumber":")" + Version + R"(","FileName":")" + FileName +
           R"(","Args":"--quiet \"two words\"","Changelog":"line one\nline two"})";
}

// Application is declared first, so the shared QCoreApplication exists before the server and
// updater members are constructed, since members are built in declaration order.
class UpdWebUpdater : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Certs().Ok);
        Updater.Service().SetExtraCaFile(Certs().Path("ca.pem"));
        Updater.Common().InstalledVersion = "1.0.0.0";
        Updater.RetryPauseMs = 0;
        Updater.VerifiedPauseMs = 0;
        Updater.Initialize(Server.Base(), "u", "p", 2, Dir.path(), 86400000);
        // The handler reads Newest, Download and Installer when each request arrives, not when it
        // is set up, so a test can change them after SetUp. Any path other than productInfo and
        // the file download gets the MD5 of Installer, which serves as the digest the file is
        // checked against.
        Server.OnRequest = [this](const QByteArray&, const QUrl& Url) {
            const QString p = Url.path();
            if (p.startsWith("/productInfo/"))
                return TAnswer{200, Product(Newest)};
            if (p.startsWith("/newestVersionFile/")) {
                ++Downloads;
                return Download;
            }
            return TAnswer{200, QCryptographicHash::hash(Installer, QCryptographicHash::Md5)};
        };
    }
    // Checks and downloads run on the updater's worker thread, so results and stored errors are
    // read only after this wait.
    void Finish() { Updater.WaitForThreadToFinish(); }
    QCoreApplication& Application = UpdateTestApp();
    TTestServer Server;
    QTemporaryDir Dir;
    TWebUpdater Updater;
    QByteArray Newest = "2.0.0.0";
    QByteArray Installer = "#!/bin/sh\necho \"$@\" > \"$0.args\"\n";
    // Download is copied from Installer when the fixture is built, so a test that changes
    // Installer must reassign Download too.
    TAnswer Download{200, Installer};
    // Counts file requests only; the reuse test expects none.
    int Downloads = 0;
};

TEST_F(UpdWebUpdater, ChecksDownloadsVerifiesAndStartsTheInstaller) {
    Updater.CheckForUpdates(true, false);
    Finish();
    // Worker failures are stored rather than thrown, so rethrowing here turns a hidden failure
    // into a test error.
    Updater.RaiseLastException();
    ASSERT_TRUE(Updater.UpdateAvailable());
    EXPECT_TRUE(Updater.ChangelogAvailable());
    EXPECT_FALSE(Updater.CheckForUpdatesRequired());
    // A successful check leaves the counter at 5; the connection-failure test expects the same
    // value after success from 3.
    EXPECT_EQ(Updater.CheckForUpdatesErrorCnt(), 5u);

    Updater.DownloadUpdateFile();
    Finish();
    Updater.RaiseLastException();
    EXPECT_TRUE(Updater.ReadyToInstallUpdate());
    // A real transfer reports 100; a reused file reports 0.
    EXPECT_EQ(Updater.UpdFileProgress(), 100);
    EXPECT_EQ(ReadAll(Dir.filePath("setup.sh")), Installer);

    QString changelog;
    Updater.WriteChangelogToFile(changelog);
    // The file name is the product Name "Orvex" plus "-Changelog.txt", placed in the update
    // directory.
    EXPECT_EQ(changelog, Dir.filePath("Orvex-Changelog.txt"));
    EXPECT_EQ(ReadAll(changelog), "line one\nline two");

    bool terminated = false;
    Updater.OnTerminate = [&] { terminated = true; };
    // InstallUpdate returns true and calls OnTerminate only once the installer has started. The
    // script writes its arguments beside itself, and it runs on its own, so the result is polled.
    ASSERT_TRUE(Updater.InstallUpdate());
    EXPECT_TRUE(terminated);
    // The quote marks from Args do not reach the output, so the argument string was split into
    // arguments rather than passed on whole.
    EXPECT_TRUE(WaitFor([&] { return ReadAll(Dir.filePath("setup.sh.args")) == "--quiet two words\n"; }, 5s));
}

// An installer the system cannot run is the system's error with its code and text, the program goes
// on; a missing one is told by its path.
TEST_F(UpdWebUpdater, AnInstallerThatCannotStartIsASystemErrorAndAMissingOneIsNamed) {
    // With no script line and no executable header, starting the file fails with the system's exec
    // format error, whose errno is 8.
    Installer = QByteArray(64, '\x01');  // neither a script nor a program
    // Reassigned so the server sends the new bytes; the digest answer already hashes the new
    // Installer, so verification succeeds.
    Download = TAnswer{200, Installer};
    Updater.CheckForUpdates(true, false);
    Finish();
    Updater.DownloadUpdateFile();
    Finish();
    Updater.RaiseLastException();
    ASSERT_TRUE(Updater.ReadyToInstallUpdate());

    bool terminated = false;
    Updater.OnTerminate = [&] { terminated = true; };
    // A start failure is stored, not thrown, and the program is not told to terminate.
    EXPECT_FALSE(Updater.InstallUpdate());
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(Updater.ErrorPresent());
    try {
        Updater.RaiseLastException();
        ADD_FAILURE() << "no error stored";
    } catch (const EUpdateProcessError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("System Error.  Code: 8.\r\nExec format error"));
    }
    // The file is now executable for the user.
    EXPECT_TRUE(QFile::permissions(Dir.filePath("setup.sh")) & QFileDevice::ExeOwner);

    // A missing file throws at once from InstallUpdate instead of being stored.
    ASSERT_TRUE(QFile::remove(Dir.filePath("setup.sh")));
    try {
        Updater.InstallUpdate();
        ADD_FAILURE() << "a missing installer started";
    } catch (const EUpdateFileNotExists& e) {
        EXPECT_EQ(e.Message(), Dir.filePath("setup.sh") + QStringLiteral(" does not exists"));
    }
    EXPECT_FALSE(terminated);
}

// Newest equals the installed version, so no update is reported. The download then refuses
// synchronously and no worker starts.
TEST_F(UpdWebUpdater, SameVersionOrUnavailableIsNoUpdate) {
    Newest = "1.0.0.0";
    Updater.CheckForUpdates(true, false);
    Finish();
    EXPECT_FALSE(Updater.UpdateAvailable());
    EXPECT_THROW(Updater.DownloadUpdateFile(), EUpdateError);  // "Newer version not detected", no task
    EXPECT_FALSE(Updater.Working());
}

// A file already on disk whose MD5 matches the served digest is taken as is: no download request
// is made and the progress stays at 0.
TEST_F(UpdWebUpdater, AVerifiedInstallerOnDiskIsNotDownloadedAgain) {
    QFile f(Dir.filePath("setup.sh"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Installer);
    f.close();
    Updater.CheckForUpdates(true, false);
    Finish();
    Updater.DownloadUpdateFile();
    Finish();
    EXPECT_EQ(Downloads, 0);
    EXPECT_TRUE(Updater.ReadyToInstallUpdate());
    EXPECT_EQ(Updater.UpdFileProgress(), 0);
}

// A 423 answer during the download is stored as the EConservationError itself and disables the
// updater. Rethrowing it clears ErrorPresent.
TEST_F(UpdWebUpdater, MaintenanceDuringTheDownloadIsStoredUnwrappedAndDisables) {
    Updater.CheckForUpdates(true, false);
    Finish();
    Download = TAnswer{423};
    Updater.DownloadUpdateFile();
    Finish();
    EXPECT_TRUE(Updater.ErrorPresent());
    EXPECT_FALSE(Updater.Enabled());
    EXPECT_FALSE(Updater.DownloadingVersion());
    EXPECT_THROW(Updater.RaiseLastException(), EConservationError);
    EXPECT_FALSE(Updater.ErrorPresent());

    // Any other failure is wrapped; an unsafe server file name writes nothing.
    Updater.SetEnabled(true);
    // The updater had to be enabled again first, since a check on a disabled updater does nothing.
    // The 404 is stored as EUpdateFileDownloadError, whose message joins the server's status and
    // text, and the updater stays enabled.
    Download = TAnswer{404};
    Updater.CheckForUpdates(true, false);
    Finish();
    Updater.DownloadUpdateFile();
    Finish();
    try {
        Updater.RaiseLastException();
        ADD_FAILURE() << "the failed download left no error";
    } catch (const EUpdateFileDownloadError& e) {
        // The wrapper keeps the failure itself, class and message, for the report.
        EXPECT_EQ(e.Message(), "[404] Status\r\nCould not download update file.");
        EXPECT_THROW(std::rethrow_exception(e.InnerException), EServerError);
    }
    EXPECT_TRUE(Updater.Enabled());
}

// Listening and then closing gives a local port that refuses connections. Each failed check adds
// one to the counter up to 4, and it stays at 4 after that. The communication error is shown only
// at 4.
TEST_F(UpdWebUpdater, ConnectionFailuresCountToFourAndASuccessEndsTheCount) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    TWebUpdater dead;
    dead.RetryPauseMs = 0;
    dead.Initialize(QStringLiteral("https://127.0.0.1:%1").arg(deadPort), "u", "p", 2, Dir.path(), 86400000);
    for (std::uint32_t expected : {1u, 2u, 3u, 4u, 4u}) {
        dead.CheckForUpdates(false, false);
        dead.WaitForThreadToFinish();
        EXPECT_EQ(dead.CheckForUpdatesErrorCnt(), expected);
        EXPECT_EQ(dead.ShouldShowCommunicationError(), expected == 4);
        EXPECT_THROW(dead.RaiseLastException(), ESocketError);
        EXPECT_TRUE(dead.Enabled());  // a socket error does not disable
    }
    // Starting one below that cap, a single success sets the counter to 5 rather than counting on.
    Updater.SetCheckForUpdatesErrorCnt(3);
    Updater.CheckForUpdates(false, false);
    Finish();
    EXPECT_EQ(Updater.CheckForUpdatesErrorCnt(), 5u);
}

// RetryPauseMs keeps its default here, so the worker sits in its pause. The destructor must still
// return well under that pause.
TEST(UpdWebUpdaterEnd, DestructionEndsTheRetryPauseAtOnce) {
    UpdateTestApp();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    QTemporaryDir dir;
    QElapsedTimer clock;
    {
        TWebUpdater dead;  // the 5 s pause after a failed connection
        dead.Initialize(QStringLiteral("https://127.0.0.1:%1").arg(deadPort), "u", "p", 2, dir.path(),
                        86400000);
        dead.CheckForUpdates(false, false);
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 4000);
}

// The old file's digest does not match "broken", so the updater attempts a download. The server
// cancels the updater while answering that request.
TEST_F(UpdWebUpdater, CancelledDownloadShowsNoErrorAndKeepsTheOldFile) {
    Updater.CheckForUpdates(true, false);
    Finish();
    QFile f(Dir.filePath("setup.sh"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    Server.OnRequest = [this](const QByteArray&, const QUrl& Url) {
        if (Url.path().startsWith("/newestVersionFile/"))
            Updater.Cancel();
        return TAnswer{200, "broken"};  // digest of the old file does not match either
    };
    Updater.DownloadUpdateFile();
    Finish();
    EXPECT_TRUE(Updater.Cancelled());
    EXPECT_FALSE(Updater.ErrorPresent());
    // Rethrowing reports nothing for a cancel and clears the Cancelled flag; the old file is left
    // untouched.
    EXPECT_NO_THROW(Updater.RaiseLastException());
    EXPECT_FALSE(Updater.Cancelled());
    EXPECT_EQ(ReadAll(Dir.filePath("setup.sh")), "old");
}

// Checking before Initialize throws even when enabled, and a second Initialize throws. A disabled
// updater's check quietly starts no work.
TEST(UpdWebUpdaterGate, RefusesBeforeInitializeAndTwice) {
    UpdateTestApp();
    TWebUpdater u;
    u.SetEnabled(true);
    try {
        u.CheckForUpdates(true, false);
        ADD_FAILURE();
    } catch (const EUpdateError& e) {
        EXPECT_EQ(e.Message(), "Initialize updater first");
    }
    u.Initialize("https://127.0.0.1:1", "u", "p", 2, "/tmp/x", 1);
    EXPECT_THROW(u.Initialize("https://127.0.0.1:1", "u", "p", 2, "/tmp/x", 1), EUpdateError);
    u.SetEnabled(false);
    EXPECT_NO_THROW(u.CheckForUpdates(true, false));
    EXPECT_FALSE(u.Working());
}

}  // namespace

namespace {

// Only the lowercase ".exe" name is removed, so the match is case-sensitive. The count is preset
// to -1 to show that each call writes it.
TEST(UpdCommon, OnlyNamesEndingExactlyInExeAreDeleted) {
    QTemporaryDir dir;
    for (const char* name : {"a.exe", "b.EXE", "P-Changelog.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    int count = -1;
    // Success is an empty message with the number deleted. A missing directory gives the message
    // and a count of 0.
    EXPECT_EQ(TUpdCommon::DeleteOldWebUpdateFiles(dir.path(), count), "");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"P-Changelog.txt", "b.EXE"}));
    EXPECT_EQ(TUpdCommon::DeleteOldWebUpdateFiles(dir.filePath("none"), count),
              "Directory with update files does not exist.");
    EXPECT_EQ(count, 0);
}

// The start's check answers as Qt's own TLS support does, without loading the back end; a plugin folder
// counts only with an OpenSSL back end in its "tls" folder.
TEST(UpdCommon, TlsCheckFindsTheOpenSslBackEnd) {
    // The check must agree with Qt's own TLS answer.
    UpdateTestApp();
    EXPECT_EQ(TUpdCommon::CheckOpenSSLDll(), QSslSocket::supportsSsl());

    QTemporaryDir plugins;
    ASSERT_TRUE(QDir(plugins.path()).mkpath("tls"));
    // A tls folder without the OpenSSL back end does not count, and neither does another back
    // end's file.
    EXPECT_FALSE(TUpdCommon::TlsBackendInstalled({plugins.path()}));
    QFile other(plugins.filePath("tls/libqcertonlybackend.so"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // The empty entry in the list is passed over without error.
    EXPECT_FALSE(TUpdCommon::TlsBackendInstalled({QString(), plugins.path()}));
    QFile openssl(plugins.filePath("tls/libqopensslbackend.so"));
    ASSERT_TRUE(openssl.open(QIODevice::WriteOnly));
    openssl.close();
    // An empty file with the OpenSSL back end's name is enough, so only its presence is checked
    // and nothing is loaded.
    EXPECT_TRUE(TUpdCommon::TlsBackendInstalled({QString(), plugins.path()}));
}

}  // namespace
