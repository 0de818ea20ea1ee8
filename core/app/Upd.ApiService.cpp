/*
 * TApiService talks to the update web service over https and turns every failure into an
 * exception. Initialize sets the base address and the Basic credentials, and SetExtraCaFile adds
 * trusted certificates. Each public call builds a path and goes through Request. Request runs one
 * blocking request in a local event loop, capping the answer's size and optionally streaming it to
 * a QSaveFile. Cancel can come from another thread: it sets FCancelled and, under FReplyLock,
 * aborts the reply Request has published. The Authorization header goes only to the base address's
 * https origin, and redirects are followed only to that origin.
 */
#include "Upd.ApiService.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QUrl>

namespace {

// The whole value is percent-encoded, '/' included, so it stays one path segment; "a/b" becomes
// "a%2Fb".
QString PathSegment(const QString& Value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(Value));
}

QString BoolParam(bool Value) {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

TApiService::TApiService(QObject* Owner) : QObject(Owner) {}

TApiService::~TApiService() = default;

void TApiService::Initialize(const QString& sBaseAddress, const QString& User, const QString& Passwd) {
    FBaseAddress = sBaseAddress;
    // "User:Passwd" as UTF-8, Base64-encoded, built once here; Request sends it only to the same
    // origin.
    FAuthorization = "Basic " + (User + QLatin1Char(':') + Passwd).toUtf8().toBase64();
}

void TApiService::SetExtraCaFile(const QString& Path) {
    // Cleared first, so an empty path drops earlier extra certificates and a failed read leaves
    // none.
    FExtraCa.clear();
    if (Path.isEmpty())
        return;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileSystemError(QStringLiteral("Cannot read the CA file %1: %2").arg(Path, f.errorString()));
    // Only PEM is parsed; a file without a PEM certificate throws below.
    FExtraCa = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    if (FExtraCa.isEmpty())
        throw EFileSystemError(QStringLiteral("The CA file %1 holds no certificate").arg(Path));
}

bool TApiService::SameOrigin(const QUrl& Url) const {
    const QUrl base(FBaseAddress);
    return base.scheme() == QLatin1String("https") && Url.scheme() == QLatin1String("https") &&
           Url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && Url.port(443) == base.port(443);
}

void TApiService::Cancel() {
    // Set before taking the lock, so a Request that has not yet published its reply still sees it
    // at the check after publishing.
    FCancelled = true;
    QMutexLocker lock(&FReplyLock);
    // The reply lives on the worker thread: abort it there. A reply deleted before the call runs
    // drops the call.
    if (FReply)
        QMetaObject::invokeMethod(FReply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

QByteArray TApiService::Request(const QString& Path, const TUpdParams* Params, TTransfer Transfer,
                                QIODevice* Upload, QSaveFile* Sink) {
    // Reset so that a Cancel of an earlier request does not stop this one; a Cancel arriving
    // before the reply is published is caught by the check right after.
    FCancelled = false;
    // StrictMode rejects a malformed address, and only https passes, so the credentials never
    // travel over plain http.
    QUrl url(FBaseAddress + Path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        throw EServerError(QStringLiteral("The update service's address is not a valid https address"));
    if (Params) {
        QStringList items;
        for (auto it = Params->cbegin(); it != Params->cend(); ++it)
            items << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                         QUrl::toPercentEncoding(it.value()));
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    }

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Extra certificates are added to the default ones, not put in their place; the peer is always
    // verified.
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!FExtraCa.isEmpty())
        ssl.addCaCertificates(FExtraCa);

    QNetworkRequest req(url);
    req.setRawHeader("Accept", "text/html, */*");
    req.setTransferTimeout(TimeoutMs);
    req.setSslConfiguration(ssl);
    // Qt waits for redirectAllowed, which the redirected handler emits only for the same origin.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (SameOrigin(url))
        req.setRawHeader("Authorization", FAuthorization);

    FProgress = 0;
    // A manager of its own per request: a fresh connection each time, made on this thread.
    QNetworkAccessManager nam;
    // No cookie jar, so cookies are neither stored nor sent.
    nam.setCookieJar(nullptr);
    QNetworkReply* reply = Transfer == TTransfer::Post ? nam.post(req, Upload) : nam.get(req);
    // Declared after nam, so the reply is deleted before its manager when Request returns or
    // throws.
    std::unique_ptr<QNetworkReply> owner(reply);
    {
        QMutexLocker lock(&FReplyLock);
        // Published under the lock so Cancel can abort it from another thread.
        FReply = reply;
    }
    if (FCancelled)
        reply->abort();

    QByteArray body;
    bool redirectRefused = false;
    bool tooLarge = false;
    bool writeFailed = false;
    // A download into a file may be larger than an answer kept in memory.
    const qint64 cap = Sink ? MaxDownloadBytes : MaxAnswerBytes;
    qint64 received = 0;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& To) {
        if (SameOrigin(To)) {
            emit reply->redirectAllowed();
        } else {
            redirectRefused = true;
            reply->abort();
        }
    });
    // Only the length the answer announces counts: Qt reports the received size as the total at the
    // end of an answer without one.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply](qint64 Received, qint64) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() ? length.toLongLong() : 0;
        // Percent of the announced length; 512 of 2048 bytes gives 25, and no length gives 0.
        FProgress = total > 0 ? int(100 * Received / total) : 0;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // The cap counts every chunk of the transfer, error bodies included, and is checked before
        // anything is stored.
        if (received > cap) {
            tooLarge = true;
            reply->abort();
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only a 2xx answer goes to the file; an error answer's body stays in memory for
        // RaiseServerStatus.
        if (Sink && status >= 200 && status < 300) {
            if (Sink->write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
            }
        } else {
            body += chunk;
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply aborted before the loop is already finished and will not emit finished again. The
    // loop also keeps user input out while waiting.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    {
        QMutexLocker lock(&FReplyLock);
        // Cleared before any exception, so Cancel never touches a reply that is about to be
        // deleted.
        FReply = nullptr;
    }

    // The code's own aborts are checked first, because they also leave OperationCanceledError on
    // the reply. After them come the HTTP status, cancellation, then the network error.
    if (redirectRefused)
        throw EServerError(QStringLiteral("The update service redirected to another address; refused"));
    if (tooLarge)
        throw EServerError(QStringLiteral("The update service's answer is too large"));
    if (writeFailed)
        throw EFileSystemError(Sink->errorString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        RaiseServerStatus(status, body, reason);
    }
    if (FCancelled)
        throw ECancelException(QStringLiteral("Cancelled"));
    if (reply->error() != QNetworkReply::NoError) {
        // Every abort of the code's own has been handled above, so the one left is the transfer
        // timeout.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            throw ESocketError(QStringLiteral("Connection timed out"));
        throw ESocketError(reply->errorString());
    }
    return body;
}

TProductInfo TApiService::GetProductInfo(int ProductId) {
    // Counted before the request, while responses are counted only after a parsed answer, so the
    // server sees the unanswered requests.
    ++FUpdRequests;
    std::unique_ptr<TUpdParams> params;
    // The log parameters are sent only with OnGetUpdLogInfo set; otherwise the request has no
    // query.
    if (OnGetUpdLogInfo) {
        params = std::make_unique<TUpdParams>();
        OnGetUpdLogInfo(*params);
        params->insert(QStringLiteral("UpdRequestCount"), QString::number(FUpdRequests.load()));
        params->insert(QStringLiteral("UpdResponseCount"), QString::number(FUpdResponses.load()));
        params->insert(QStringLiteral("UpdLastResponse"), BoolParam(FUpdLastResponse));
        params->insert(QStringLiteral("Manual"), BoolParam(UpdManual));
        params->insert(QStringLiteral("UpdAfter24H"), BoolParam(UpdAfter24H));
    }
    const QByteArray body = Request(QStringLiteral("/productInfo/") + QString::number(ProductId),
                                    params.get(), TTransfer::Get, nullptr, nullptr);
    TProductInfo info = ReadProductInfo(body);
    ++FUpdResponses;
    return info;
}

TClientInfo TApiService::GetClientInfo(int ClientId) {
    return ReadClientInfo(Request(QStringLiteral("/clientInfo/") + QString::number(ClientId), nullptr,
                                  TTransfer::Get, nullptr, nullptr));
}

TUpdateInfo TApiService::DownloadNewestVersion(const QString& VerId, const QString& tempLocation) {
    const QFileInfo target(tempLocation);
    if (!QDir().mkpath(target.absolutePath()))
        throw EFileSystemError(QStringLiteral("Cannot create the folder %1").arg(target.absolutePath()));
    // QSaveFile writes to a temporary file, and the target is replaced only by commit.
    QSaveFile file(tempLocation);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileSystemError(QStringLiteral("Cannot write %1: %2").arg(tempLocation, file.errorString()));
    // The uncommitted temporary file is removed on every failure, when `file` goes.
    Request(QStringLiteral("/newestVersionFile/") + PathSegment(VerId), nullptr, TTransfer::Get, nullptr,
            &file);
    if (!file.commit())
        throw EFileSystemError(QStringLiteral("Cannot write %1: %2").arg(tempLocation, file.errorString()));
    return TUpdateInfo{tempLocation};
}

bool TApiService::CheckMd5(const QString& VerId, const QString& FileName) {
    const QByteArray digest =
        Request(QStringLiteral("/checkMd5/") + PathSegment(VerId), nullptr, TTransfer::Get, nullptr, nullptr)
            .left(16);
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileSystemError(QStringLiteral("Cannot read %1: %2").arg(FileName, f.errorString()));
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&f))
        throw EFileSystemError(QStringLiteral("Cannot read %1: %2").arg(FileName, f.errorString()));
    const QByteArray local = md5.result();
    // A shorter answer gives false rather than an exception.
    return digest.size() == 16 && local.size() == 16 && digest == local;
}

void TApiService::SendEDocumentation(const QString& AFileName, std::unique_ptr<TUpdParams> Params) {
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileSystemError(QStringLiteral("Cannot read %1: %2").arg(AFileName, f.errorString()));
    // The body is read from f while Request blocks, so the file stays open for the whole upload.
    Request(QStringLiteral("/eDocs"), Params.get(), TTransfer::Post, &f, nullptr);
}
