#pragma once
// The client of the maker's update service: product information, the newest installer and its MD5
// digest over HTTPS. Every operation blocks its calling thread (the web updater's worker) and makes
// its network objects on that thread, one fresh connection per request; only Cancel and Progress
// may be used from another thread. The service is used by one thread at a time.
//
// Transport: TLS 1.2 or later with the peer's certificate and host name verified against the
// system's CAs plus an optional extra CA file. Basic authentication goes only to the configured
// https origin; a redirect to another origin or to http is refused. The address, the user and the
// password are never logged or put into a message.

#include "Upd.Model.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QIODevice;
class QNetworkReply;
class QSaveFile;
class QUrl;

// Query parameters of a request (key -> value); the service sends them in no particular order.
using TUpdParams = QMap<QString, QString>;
using TUpdLogInfoEvent = std::function<void(TUpdParams& Params)>;

class TApiService : public QObject {
    Q_OBJECT

public:
    // Silence allowed while connecting and between two reads of an answer.
    static constexpr int TimeoutMs = 15000;
    // Largest installer accepted; a longer answer fails the download and writes nothing.
    static constexpr qint64 MaxDownloadBytes = qint64(1) << 30;
    // Largest answer kept in memory (product information, digest, errors).
    static constexpr qint64 MaxAnswerBytes = qint64(1) << 20;

    explicit TApiService(QObject* Owner = nullptr);
    ~TApiService() override;

    // The https base address (no trailing "/") and the basic-authentication credentials.
    void Initialize(const QString& sBaseAddress, const QString& User, const QString& Passwd);
    // PEM certificates trusted besides the system's CAs (a private service's CA); empty: none.
    // Raises EFileSystemError when the file cannot be read or holds no certificate.
    void SetExtraCaFile(const QString& Path);

    TProductInfo GetProductInfo(int ProductId);
    TClientInfo GetClientInfo(int ClientId);
    // Streams the installer of VerId into a temporary file beside tempLocation (creating its folder)
    // that replaces tempLocation only when the whole answer arrived; a failed or cancelled download
    // leaves an old file as it was.
    TUpdateInfo DownloadNewestVersion(const QString& VerId, const QString& tempLocation);
    // True when the first 16 bytes of the service's raw digest equal the MD5 of FileName.
    bool CheckMd5(const QString& VerId, const QString& FileName);
    // POSTs the file's raw content with Params (may be null) as the query; the answer is not read.
    void SendEDocumentation(const QString& AFileName, std::unique_ptr<TUpdParams> Params);

    // Any thread: the request in progress ends with ECancelException "Cancelled".
    void Cancel();
    // Any thread: percentage of the current answer received, 0 while its length is unknown.
    int Progress() const { return FProgress.load(); }

    TUpdLogInfoEvent OnGetUpdLogInfo;
    bool UpdManual = false;
    bool UpdAfter24H = false;

    int UpdRequests() const { return FUpdRequests; }
    int UpdResponses() const { return FUpdResponses; }

private:
    enum class TTransfer { Get, Post };
    // The common request routine; the answer body goes to Sink when given (status 2xx only), else
    // it is returned.
    QByteArray Request(const QString& Path, const TUpdParams* Params, TTransfer Transfer, QIODevice* Upload,
                       QSaveFile* Sink);
    bool SameOrigin(const QUrl& Url) const;

    QString FBaseAddress;
    QByteArray FAuthorization;
    QList<QSslCertificate> FExtraCa;
    std::atomic<int> FProgress{0};
    std::atomic<bool> FCancelled{false};
    std::atomic<int> FUpdRequests{0};  // read by the main thread for statistics
    std::atomic<int> FUpdResponses{0};
    bool FUpdLastResponse = false;
    QMutex FReplyLock;
    QPointer<QNetworkReply> FReply;  // the request in progress, guarded by FReplyLock
};
