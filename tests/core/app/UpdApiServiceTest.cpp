// labels: core
// The update service client against a local HTTPS server whose CA and certificate are made at test
// time: the status table, the statistics query, the digest, the download into a missing folder,
// cancelling, credentials only to the verified origin and never in the log, the server's unsafe
// file names.

#include "LogCapture.h"
#include "Upd.ApiService.h"
#include "UpdateServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <functional>
#include <memory>

namespace {

// Each test gets its own application reference, test server, service and temporary folder. SetUp
// stops the test early if the test certificates could not be made. It then points the service at
// the server, with the test CA as an extra trusted root and a fixed user and password that later
// tests search for in requests and logs.
class UpdApiService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Certs().Ok);
        Service.SetExtraCaFile(Certs().Path("ca.pem"));
        Service.Initialize(Server.Base(), QStringLiteral("techuser"), QStringLiteral("s3cret-pw"));
    }
    // Members are built in declaration order, so the application reference is taken before Server
    // and Service are constructed and is released after they are destroyed.
    QCoreApplication& Application = UpdateTestApp();  // before the server
    TTestServer Server;
    TApiService Service;
    QTemporaryDir Dir;
};

// A product answer with no ProductPath member, so the test can check how the service handles that
// missing member.
const char kProduct[] =
    R"({"Available":true,"Name":"Orvex","VersionId":"v 7","NewestVersionName":"Orvex 2.1",)"
    R"("NewestVersionNumber":"2.1.0.5","FileName":"setup.exe","Args":"/S","Changelog":"fixes"})";

TEST_F(UpdApiService, StatusTableMapsToTheServicesExceptions) {
    struct Case {
        int Status;
        QByteArray Body;
        const char* Class;
        QString Message;
    };
    // Code 260 is 256 + 4, so only its low byte decides the class. Only the 400 cases have a body,
    // so every other class follows from the status alone. For 404, the test expects the generic
    // EServerError with nothing after its prefix.
    const Case cases[] = {
        {400, R"({"Message":"No such product","Code":1})", "EProductDoesNotExist", "400No such product"},
        {400, R"({"Message":"v","Code":2})", "EVersionDoesNotExist", "400v"},
        {400, R"({"Message":"expired","Code":3})", "ESupportExpired", "400expired"},
        {400, R"({"Message":"c","Code":260})", "EClientDoesNotExist", "400c"},  // low 8 bits: 4
        {400, R"({"Message":"x","Code":7})", "EUnknownApiException", "400x"},
        {401, "", "EAuthFailed", "[401] Auth failed"},
        {403, "", "EAuthFailed", "[403] Auth failed"},
        {423, "", "EConservationError", "[423] Conservation"},
        {500, "", "EServerError500", "[500] Internal server error"},
        {404, "", "EServerError", "[404] "},
    };
    for (const Case& c : cases) {
        // The lambda captures the loop's case by reference, and the service is called within the
        // same iteration, so each request answers with the current case.
        Server.OnRequest = [&](const QByteArray&, const QUrl&) { return TAnswer{c.Status, c.Body}; };
        QString cls, msg;
        try {
            Service.GetProductInfo(5);
        } catch (const EProductDoesNotExist& e) {
            cls = "EProductDoesNotExist", msg = e.Message();
        } catch (const EVersionDoesNotExist& e) {
            cls = "EVersionDoesNotExist", msg = e.Message();
        } catch (const ESupportExpired& e) {
            cls = "ESupportExpired", msg = e.Message();
        } catch (const EClientDoesNotExist& e) {
            cls = "EClientDoesNotExist", msg = e.Message();
        } catch (const EUnknownApiException& e) {
            cls = "EUnknownApiException", msg = e.Message();
        } catch (const EConservationError& e) {
            cls = "EConservationError", msg = e.Message();
        } catch (const EAuthFailed& e) {
            cls = "EAuthFailed", msg = e.Message();
        } catch (const EServerError500& e) {
            cls = "EServerError500", msg = e.Message();
        } catch (const EServerError& e) {
            cls = "EServerError", msg = e.Message();
        }
        EXPECT_EQ(cls.toStdString(), c.Class) << c.Status << " " << c.Body.constData();
        // Only the start of the message is fixed, so any text the service adds after it does not
        // matter.
        EXPECT_TRUE(msg.startsWith(c.Message)) << msg.toStdString();
    }
    // None of the ten error answers is counted as a response.
    EXPECT_EQ(Service.UpdResponses(), 0);
}

TEST_F(UpdApiService, ProductInfoAndTheStatisticsQueryOnlyWithAHandler) {
    QUrl seen;
    Server.OnRequest = [&](const QByteArray&, const QUrl& Url) {
        seen = Url;
        return TAnswer{200, kProduct};
    };
    const TProductInfo info = Service.GetProductInfo(12);
    EXPECT_EQ(seen.path(), "/productInfo/12");
    // Without a statistics handler, the request carries no query at all.
    EXPECT_FALSE(seen.hasQuery());
    EXPECT_TRUE(info.Available);
    EXPECT_EQ(info.NewestVersionNumber, "2.1.0.5");
    EXPECT_EQ(info.FileName, "setup.exe");
    EXPECT_EQ(info.ProductPath, "");  // missing member

    // Setting the handler turns on the statistics query. Its value holds & and =, which must be
    // encoded so the value stays a single item.
    Service.OnGetUpdLogInfo = [](TUpdParams& P) { P.insert("Serial no", "A&B=1"); };
    Service.UpdManual = true;
    Service.GetProductInfo(12);
    const QUrlQuery q(seen);
    // On the second call the request count is 2 and the response count is 1: the request count
    // includes the request being sent, and the response count covers only earlier ones. The six
    // items are the five counters and flags plus the handler's one.
    EXPECT_EQ(q.queryItemValue("UpdRequestCount"), "2");
    EXPECT_EQ(q.queryItemValue("UpdResponseCount"), "1");
    EXPECT_EQ(q.queryItemValue("UpdLastResponse"), "0");
    EXPECT_EQ(q.queryItemValue("Manual"), "1");
    EXPECT_EQ(q.queryItemValue("UpdAfter24H"), "0");
    EXPECT_EQ(q.queryItemValue("Serial no", QUrl::FullyDecoded), "A&B=1");
    EXPECT_EQ(q.queryItems().size(), 6);

    Server.OnRequest = [](const QByteArray&, const QUrl&) { return TAnswer{200, "not json"}; };
    // An answer that is not JSON raises EUpdateAnswerError. The request counter still moves to 3,
    // but the response counter stays at 2.
    EXPECT_THROW(Service.GetProductInfo(12), EUpdateAnswerError);
    EXPECT_EQ(Service.UpdRequests(), 3);
    EXPECT_EQ(Service.UpdResponses(), 2);
}

TEST_F(UpdApiService, DigestComparesTheFirstSixteenBytes) {
    const QString file = Dir.filePath("setup.exe");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("installer bytes");
    f.close();
    const QByteArray md5 = QCryptographicHash::hash("installer bytes", QCryptographicHash::Md5);
    QByteArray answer;
    Server.OnRequest = [&](const QByteArray&, const QUrl&) { return TAnswer{200, answer}; };
    // Fifteen bytes are too few to match, bytes after the first sixteen are ignored, and one
    // flipped bit in the fourth byte fails the check.
    answer = md5.left(15);
    EXPECT_FALSE(Service.CheckMd5("v1", file));
    answer = md5 + "tail";
    EXPECT_TRUE(Service.CheckMd5("v1", file));
    answer = md5;
    answer[3] = char(answer[3] ^ 1);
    EXPECT_FALSE(Service.CheckMd5("v1", file));
    // The answer is reset to the correct digest, so the exception can only come from the missing
    // local file.
    answer = md5;
    EXPECT_THROW(Service.CheckMd5("v1", Dir.filePath("missing.exe")), EFileSystemError);
}

TEST_F(UpdApiService, DownloadCreatesTheFolderAndReplacesOnlyWhenComplete) {
    const QByteArray payload(300000, 'x');
    QList<int> progress;
    QUrl seen;
    Server.OnRequest = [&](const QByteArray&, const QUrl& Url) {
        seen = Url;
        return TAnswer{200, payload};
    };
    const QString target = Dir.filePath("new/sub/setup.exe");
    // The folders new/sub do not exist yet and are created by the download. The returned location
    // is the target path.
    EXPECT_EQ(Service.DownloadNewestVersion("v 7/../x", target).FileLocation, target);
    // The version id is percent-encoded as a single path segment, with the space as %20 and each
    // slash as %2F, so "../" cannot climb out of /newestVersionFile.
    EXPECT_EQ(seen.path(QUrl::FullyEncoded), "/newestVersionFile/v%207%2F..%2Fx");
    EXPECT_EQ(ReadAll(target), payload);
    EXPECT_EQ(Service.Progress(), 100);

    // A refused download and one without the length: the old file stays byte for byte.
    Server.OnRequest = [](const QByteArray&, const QUrl&) { return TAnswer{423, {}}; };
    // Status 423 raises EConservationError. The earlier file remains, and no other file is left
    // beside it in the folder.
    EXPECT_THROW(Service.DownloadNewestVersion("v", target), EConservationError);
    EXPECT_EQ(ReadAll(target), payload);
    EXPECT_EQ(QDir(Dir.filePath("new/sub")).entryList(QDir::Files), QStringList{"setup.exe"});

    Server.OnRequest = [](const QByteArray&, const QUrl&) { return TAnswer{200, "short", false}; };
    // Without a length, the download still completes and replaces the file, but progress reads 0.
    Service.DownloadNewestVersion("v", target);
    EXPECT_EQ(ReadAll(target), "short");
    EXPECT_EQ(Service.Progress(), 0);
}

TEST_F(UpdApiService, CancelEndsTheRequestAndKeepsTheOldFile) {
    const QString target = Dir.filePath("setup.exe");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    Server.OnRequest = [&](const QByteArray&, const QUrl&) {
        // Cancel is called while the server is still handling the request.
        Service.Cancel();
        return TAnswer{200, QByteArray(1000, 'n')};
    };
    try {
        Service.DownloadNewestVersion("v", target);
        ADD_FAILURE() << "no exception";
    } catch (const ECancelException& e) {
        EXPECT_EQ(e.Message(), "Cancelled");
    }
    EXPECT_EQ(ReadAll(target), "old");
    // No partial file is left beside the old one.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"setup.exe"});
    // The next request starts uncancelled.
    Server.OnRequest = [](const QByteArray&, const QUrl&) { return TAnswer{200, kProduct}; };
    // Getting the product back shows that a cancel does not carry over to the next request.
    EXPECT_EQ(Service.GetProductInfo(1).Name, "Orvex");
}

TEST_F(UpdApiService, CredentialsGoOnlyToTheVerifiedOrigin) {
    // Every message logged meanwhile, the debug ones of every category included.
    const TLogCapture logged(QStringLiteral("*.debug=true"));
    Server.OnRequest = [](const QByteArray&, const QUrl&) { return TAnswer{200, kProduct}; };
    Service.GetProductInfo(1);
    ASSERT_EQ(Server.Requests.size(), 1);
    // The header carries the Base64 of "user:password", the same form the log check at the end
    // searches for.
    EXPECT_TRUE(
        Server.Requests[0].contains("Authorization: Basic " + QByteArray("techuser:s3cret-pw").toBase64()));

    // A certificate from no trusted CA: refused before any request reaches the server.
    TTestServer stranger("other", "other");
    // The stranger server gets the same handler, so a refusal can only come from the certificate
    // check, not from the answer.
    stranger.OnRequest = Server.OnRequest;
    Service.Initialize(stranger.Base(), "techuser", "s3cret-pw");
    try {
        Service.GetProductInfo(1);
        ADD_FAILURE() << "untrusted server accepted";
    } catch (const ESocketError& e) {
        EXPECT_FALSE(e.Message().contains("s3cret-pw"));
        EXPECT_FALSE(e.Message().contains("techuser"));
    }
    // The empty request list shows the connection failed before any request, and so before any
    // Authorization header, was sent.
    EXPECT_TRUE(stranger.Requests.isEmpty());

    // Another host name for the same server: the certificate names 127.0.0.1 only.
    Service.Initialize(Server.Base().replace("127.0.0.1", "localhost"), "techuser", "s3cret-pw");
    EXPECT_THROW(Service.GetProductInfo(1), ESocketError);
    // The count is still one: the host-name mismatch also ends the exchange before the request is
    // sent.
    EXPECT_EQ(Server.Requests.size(), 1);

    // A redirect to another origin is not followed.
    Service.Initialize(Server.Base(), "techuser", "s3cret-pw");
    Server.OnRequest = [&](const QByteArray&, const QUrl&) {
        // The Location header names the stranger server, a different origin whose certificate the
        // service does not trust.
        return TAnswer{302, {}, true, "Location: " + stranger.Base().toLatin1() + "/productInfo/1\r\n"};
    };
    // The 302 itself is reported as EServerError, and the stranger receives nothing.
    EXPECT_THROW(Service.GetProductInfo(1), EServerError);
    EXPECT_TRUE(stranger.Requests.isEmpty());

    // Every captured line, covering all three refusals above, is searched for the user, the
    // password and their Base64 form.
    for (const QString& line : logged.Lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("techuser")) || line.contains(QLatin1String("s3cret-pw")) ||
                     line.contains(QLatin1String(QByteArray("techuser:s3cret-pw").toBase64())))
            << line.toStdString();
    }
}

TEST(UpdModel, ServerFileNamesStayInsideTheUpdateFolder) {
    struct Case {
        const char* Name;
        bool Plain;
    };
    // Only a single plain name passes. Empty, absolute, either slash, "." and ".." are refused,
    // and so is any name containing "..", as "x..exe" shows.
    const Case cases[] = {{"setup.exe", true}, {"", false},        {"../x", false},
                          {"/tmp/x", false},   {"a/b.exe", false}, {"a\\b.exe", false},
                          {"..", false},       {"x..exe", false},  {".", false}};  // the folder itself
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainServerFileName(QString::fromLatin1(c.Name)), c.Plain) << c.Name;
    // UpdateFilePath joins the folder and the name, and throws EUpdateFileDownloadError for
    // refused names. ChangelogFilePath appends "-Changelog.txt" to the product name, and throws
    // EChangelogFileError when that name holds a slash.
    EXPECT_EQ(UpdateFilePath("/u", "setup.exe"), "/u/setup.exe");
    EXPECT_THROW(UpdateFilePath("/u", "../x"), EUpdateFileDownloadError);
    EXPECT_THROW(UpdateFilePath("/u", "/tmp/x"), EUpdateFileDownloadError);
    EXPECT_EQ(ChangelogFilePath("/u", "P"), "/u/P-Changelog.txt");
    EXPECT_THROW(ChangelogFilePath("/u", "a/b"), EChangelogFileError);
}

}  // namespace
