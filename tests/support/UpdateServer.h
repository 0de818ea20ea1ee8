/*
 * Gives tests a local HTTPS endpoint built from three parts. Certs() makes the key material on
 * first use. Each TTestServer loads a certificate and key from it by base name, listens on a free
 * loopback port and passes every accepted socket to Serve. Serve buffers bytes until the head, and
 * any announced body, is complete. It then records the bytes in Requests, asks OnRequest for a
 * TAnswer and writes a response that closes the connection. UpdateTestApp supplies the
 * QCoreApplication whose event processing the sockets depend on.
 */
#pragma once
// A local HTTPS update service for tests: a CA and a certificate for 127.0.0.1 signed by it, made
// once per test program with the openssl command, and a one-request-per-connection server on
// 127.0.0.1 answering from a handler. It is served by the event loop of the thread that made it
// (the client's own wait loop, when the client runs on the same thread).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <QCoreApplication>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

extern char** environ;

// Creates the application on the first call and never deletes it, so it lives until the process
// exits. argc and argv are static because QCoreApplication keeps references to them for its whole
// life.
inline QCoreApplication& UpdateTestApp() {
    static int argc = 1;
    static char name[] = "UpdateTest";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Handler result turned into a response. Status goes on the status line, and ExtraHeaders is
// inserted verbatim, so each header in it must end with \r\n. With AnnounceLength false no
// Content-Length is sent, and the client can find the end of the body only when the connection
// closes. A default TAnswer is an empty 200 with length 0.
struct TAnswer {
    TAnswer(int S = 200, QByteArray B = {}, bool Len = true, QByteArray Extra = {})
        : Status(S), Body(std::move(B)), AnnounceLength(Len), ExtraHeaders(std::move(Extra)) {}
    int Status;
    QByteArray Body;
    bool AnnounceLength;
    QByteArray ExtraHeaders;
};

// Certificates made once per test program with the openssl command: a CA and a certificate for
// 127.0.0.1 signed by it, and a second, self-signed one that no client trusts.
struct TCerts {
    // The generated files live here; QTemporaryDir removes them when destroyed, which for the
    // static instance in Certs() is at program exit.
    QTemporaryDir Dir;
    // True only when every openssl run in the constructor succeeded.
    bool Ok = false;
    // posix_spawn rather than QProcess: ThreadSanitizer cannot follow QProcess's own clone().
    QString Run(const QStringList& Args) {
        // Returns an empty string on success and a message otherwise, so several runs can be
        // joined with + and checked once.
        std::vector<QByteArray> args{"openssl"};
        for (const QString& a : Args)
            args.push_back(a.toLocal8Bit());
        // argv points into the buffers of args, so args must stay unchanged until posix_spawnp
        // returns; the final null pointer ends the list as exec-style calls require.
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child works inside Dir, so the relative file names in the arguments are read and
        // written there.
        posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(Dir.path()).constData());
        // openssl's output is discarded; only its exit status reports success.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawnp searches PATH for the program, and the child gets this process's
        // environment.
        const int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return QStringLiteral("openssl could not be started");
        int status = 0;
        // A wait error, death by a signal and any non-zero exit all count as failure; the message
        // names the arguments because openssl's own output was thrown away.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return QStringLiteral("openssl %1 failed").arg(Args.join(QLatin1Char(' ')));
        return {};
    }
    // Each Run's message is empty on success, so the concatenated err is empty only when all of
    // them succeeded.
    TCerts() {
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // ext.cnf gives the CA-signed certificate an IP subjectAltName, so it names the address
        // the client connects to.
        QFile ext(Dir.filePath("ext.cnf"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        const QString err =
            Run(QStringList{"req", "-x509"} + ec +
                QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test CA"}) +
            Run(QStringList{"req"} + ec +
                QStringList{"-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"}) +
            Run({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", "srv.pem", "-days", "2", "-extfile", "ext.cnf"}) +
            Run(QStringList{"req", "-x509"} + ec +
                QStringList{"-keyout", "other.key", "-out", "other.pem", "-days", "2", "-subj",
                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        // ADD_FAILURE fails whichever test first calls Certs(), while later tests go on with Ok
        // false.
        Ok = err.isEmpty();
        if (!Ok)
            ADD_FAILURE() << err.toStdString();
    }
    // Full path of a base name inside Dir; callers append ".pem" or ".key".
    QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
};

// The certificates are made on the first call only, through a function-local static, and every
// later server reuses them.
inline TCerts& Certs() {
    static TCerts c;
    return c;
}

// An unreadable file yields an empty array, which gives a null certificate or key instead of
// failing here.
inline QByteArray ReadAll(const QString& Path) {
    QFile f(Path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// One-request-per-connection HTTPS server on 127.0.0.1, served by the client's own event loop.
class TTestServer {
public:
    // Receives the method and target from the request line; when it is unset, every request gets
    // an empty 200.
    std::function<TAnswer(const QByteArray& Method, const QUrl& Url)> OnRequest;
    // Each entry is all bytes received for one request, including the body when Content-Length
    // announced one, in arrival order.
    QList<QByteArray> Requests;  // raw request heads

    // Cert and Key are base names of files in Dir: the defaults give the CA-signed pair, and
    // "other" gives the self-signed one. Keys are read as EC, matching how they were generated.
    explicit TTestServer(const char* Cert = "srv", const char* Key = "srv") {
        QSslConfiguration cfg = QSslConfiguration::defaultConfiguration();
        cfg.setLocalCertificate(QSslCertificate(ReadAll(Certs().Path(Cert) + ".pem")));
        cfg.setPrivateKey(QSslKey(ReadAll(Certs().Path(Key) + ".key"), QSsl::Ec));
        FServer.setSslConfiguration(cfg);
        // Handshake limit in milliseconds, here 15 seconds.
        FServer.setHandshakeTimeout(15000);
        // QSslServer queues a socket only after its handshake, so the loop drains every ready
        // connection and each one arrives encrypted; the cast relies on QSslServer producing
        // QSslSocket objects.
        QObject::connect(&FServer, &QTcpServer::pendingConnectionAvailable, [this] {
            while (auto* s = static_cast<QSslSocket*>(FServer.nextPendingConnection()))
                Serve(s);
        });
        // With no port given, the system picks a free one; Base() reads it back.
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost));
    }
    QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(FServer.serverPort()); }

private:
    // Each connection gets its own buffer, held by shared_ptr so the copied lambda keeps it alive;
    // the socket deletes itself once it disconnects.
    void Serve(QSslSocket* S) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(S, &QSslSocket::disconnected, S, &QObject::deleteLater);
        // With S as context the connection ends when the socket is deleted; the lambda also uses
        // this, so the TTestServer must outlive its sockets.
        QObject::connect(S, &QSslSocket::readyRead, S, [this, S, head] {
            *head += S->readAll();
            // Bytes accumulate across readyRead signals, and nothing is answered until the blank
            // line that ends the head has arrived.
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // The search runs on a lowercased copy because header names ignore case; positions
            // still match the original, and 15 is the length of "content-length:".
            const qsizetype lenAt = head->toLower().indexOf("content-length:");
            if (lenAt >= 0) {
                const qsizetype lineEnd = head->indexOf("\r\n", lenAt);
                // Example: if the head ends at end = 100 and announces 12 bytes, the request is
                // complete only once head holds 100 + 4 + 12 = 116 bytes.
                const qsizetype len = head->mid(lenAt + 15, lineEnd - lenAt - 15).trimmed().toLongLong();
                if (head->size() < end + 4 + len)
                    return;
            }
            Requests << *head;
            // "GET /path HTTP/1.1" splits into "GET" and "/path"; value() gives an empty array for
            // any missing part.
            const QList<QByteArray> first = head->left(head->indexOf("\r\n")).split(' ');
            const TAnswer a =
                OnRequest ? OnRequest(first.value(0), QUrl(QString::fromLatin1(first.value(1)))) : TAnswer{};
            // The reason phrase is always "Status". Connection: close, together with the
            // disconnect below, limits each connection to one request.
            QByteArray out = "HTTP/1.1 " + QByteArray::number(a.Status) + " Status\r\nConnection: close\r\n" +
                             a.ExtraHeaders;
            if (a.AnnounceLength)
                out += "Content-Length: " + QByteArray::number(a.Body.size()) + "\r\n";
            out += "\r\n" + a.Body;
            S->write(out);
            // disconnectFromHost first sends the pending written data; the disconnected signal
            // then deletes the socket.
            S->disconnectFromHost();
        });
    }
    QSslServer FServer;
};
