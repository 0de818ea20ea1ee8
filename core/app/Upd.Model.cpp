/*
 * Turns the update service's JSON answers into the model records and maps HTTP error statuses to
 * the updater's exception classes. Each reader goes through ReadObject, so a body that is not a
 * JSON object raises EUpdateAnswerError before any field is read. The path helpers check a name
 * that came from the server with IsPlainServerFileName before joining it to a folder.
 */
#include "Upd.Model.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject ReadObject(const QByteArray& Json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(Json, &error);
    // An empty body, a parse error and a top-level array such as [1] all end here.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EUpdateAnswerError(QStringLiteral("The update service's answer is not a JSON object"));
    return doc.object();
}

}  // namespace

TProductInfo ReadProductInfo(const QByteArray& Json) {
    const QJsonObject o = ReadObject(Json);
    TProductInfo info;
    // Qt's lookups give false or an empty string for a missing member, and also for a value of
    // another type, so a numeric NewestVersionNumber such as 5 reads as empty.
    info.Available = o.value(QLatin1String("Available")).toBool();
    info.Name = o.value(QLatin1String("Name")).toString();
    info.VersionId = o.value(QLatin1String("VersionId")).toString();
    info.NewestVersionName = o.value(QLatin1String("NewestVersionName")).toString();
    info.NewestVersionNumber = o.value(QLatin1String("NewestVersionNumber")).toString();
    info.ProductPath = o.value(QLatin1String("ProductPath")).toString();
    info.VersionKey = o.value(QLatin1String("VersionKey")).toString();
    info.FileName = o.value(QLatin1String("FileName")).toString();
    info.Args = o.value(QLatin1String("Args")).toString();
    info.Changelog = o.value(QLatin1String("Changelog")).toString();
    return info;
}

TClientInfo ReadClientInfo(const QByteArray& Json) {
    const QJsonObject o = ReadObject(Json);
    TClientInfo info;
    for (const QJsonValue& v : o.value(QLatin1String("Products")).toArray())
        info.Products.push_back(v.toInt());
    return info;
}

TApiError ReadApiError(const QByteArray& Json) {
    const QJsonObject o = ReadObject(Json);
    TApiError e;
    e.Message = o.value(QLatin1String("Message")).toString();
    e.Code = o.value(QLatin1String("Code")).toInt();
    return e;
}

void RaiseServerStatus(int Status, const QByteArray& Body, const QString& ReasonText) {
    const QString prefix = QStringLiteral("[%1] ").arg(Status);
    switch (Status) {
        case 400: {
            // A 400 body that is not a JSON object raises EUpdateAnswerError from here instead of
            // an API exception.
            const TApiError e = ReadApiError(Body);
            const QString msg = QStringLiteral("400") + e.Message;
            // Only the low byte of Code selects the class: Code 258 (0x102) gives 2, which is
            // EVersionDoesNotExist.
            switch (e.Code & 0xFF) {
                case 1:
                    throw EProductDoesNotExist(msg);
                case 2:
                    throw EVersionDoesNotExist(msg);
                case 3:
                    throw ESupportExpired(msg);
                case 4:
                    throw EClientDoesNotExist(msg);
                default:
                    throw EUnknownApiException(msg);
            }
        }
        case 401:
        // Both statuses give the same class, and the prefix keeps the number, for example "[403]
        // Auth failed".
        case 403:
            throw EAuthFailed(prefix + QStringLiteral("Auth failed"));
        case 423:
            throw EConservationError(QStringLiteral("[423] Conservation"));
        case 500:
            throw EServerError500(QStringLiteral("[500] Internal server error"));
        // Any other status, for example 404, gives EServerError with "[404] " followed by the
        // reason text.
        default:
            throw EServerError(prefix + ReasonText);
    }
}

bool IsPlainServerFileName(const QString& Name) {
    // The ".." test matches anywhere in the name, so a..b.exe is refused as well; setup.exe
    // passes.
    return !Name.isEmpty() && Name != QLatin1String(".") && !QDir::isAbsolutePath(Name) &&
           !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\')) &&
           !Name.contains(QLatin1String(".."));
}

QString UpdateFilePath(const QString& Folder, const QString& ServerFileName) {
    if (!IsPlainServerFileName(ServerFileName))
        throw EUpdateFileDownloadError(QStringLiteral("The update service named an invalid installer file"));
    return QDir(Folder).filePath(ServerFileName);
}

QString ChangelogFilePath(const QString& Folder, const QString& ProductName) {
    if (!IsPlainServerFileName(ProductName))
        throw EChangelogFileError(QStringLiteral("The update service named an invalid product"));
    return QDir(Folder).filePath(ProductName + QStringLiteral("-Changelog.txt"));
}
