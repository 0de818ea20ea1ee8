#pragma once
// The update service's answer records and the updater's exception classes. Every exception carries
// only its message; the class tells the updater what happened.

#include "Lib.Rtl.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <vector>

// The answer of the product-information request; a member missing from the JSON leaves its field
// false or empty.
struct TProductInfo {
    bool Available = false;
    QString Name;
    QString VersionId;
    QString NewestVersionName;
    QString NewestVersionNumber;
    QString ProductPath;
    QString VersionKey;
    QString FileName;
    QString Args;
    QString Changelog;
};

struct TUpdateInfo {
    QString FileLocation;
};

struct TClientInfo {
    std::vector<int> Products;
};

// The body of a refused request (status 400).
struct TApiError {
    QString Message;
    int Code = 0;
};

class EUpdateError : public Exception {
public:
    using Exception::Exception;
    // The failure a wrapper stands for (the download and digest wrappers); empty otherwise.
    EUpdateError(const QString& Msg, std::exception_ptr Inner)
        : Exception(Msg), InnerException(std::move(Inner)) {}
    std::exception_ptr InnerException;
};
class EUpdateProcessError : public Exception {
public:
    using Exception::Exception;
};
class EUpdateFileNotExists : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
class EUpdateFileAccessError : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
class EUpdateFileDownloadError : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
class EUpdateFileVerificationError : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
class ECancelException : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
class EServerError : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
class EServerError500 : public EServerError {
public:
    using EServerError::EServerError;
};
class EAuthFailed : public EServerError {
public:
    using EServerError::EServerError;
};
class EApiError : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
class EUnknownApiException : public EApiError {
public:
    using EApiError::EApiError;
};
class EProductDoesNotExist : public EApiError {
public:
    using EApiError::EApiError;
};
class EVersionDoesNotExist : public EApiError {
public:
    using EApiError::EApiError;
};
class ESupportExpired : public EApiError {
public:
    using EApiError::EApiError;
};
class EClientDoesNotExist : public EApiError {
public:
    using EApiError::EApiError;
};
class EConservationError : public EApiError {
public:
    using EApiError::EApiError;
};
class EChangelogFileError : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
// Transport failures: name resolution, refused or broken connections, time-outs, TLS errors. The
// updater counts these as communication failures, apart from every other error.
class ESocketError : public Exception {
public:
    using Exception::Exception;
};
// A local file of the updater could not be created, written or read; the message holds the
// system's text.
class EFileSystemError : public Exception {
public:
    using Exception::Exception;
};
// An answer body that is not the JSON object the request expects.
class EUpdateAnswerError : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};

// Reads the answers; a body that is not a JSON object raises EUpdateAnswerError.
TProductInfo ReadProductInfo(const QByteArray& Json);
TClientInfo ReadClientInfo(const QByteArray& Json);
TApiError ReadApiError(const QByteArray& Json);

// The exception the service's answer with an HTTP error status stands for (status 400: by the
// error code of Body). ReasonText is the status's own text, used for unlisted statuses.
[[noreturn]] void RaiseServerStatus(int Status, const QByteArray& Body, const QString& ReasonText);

// True when a file name from the server names one file directly inside a folder: not empty, not
// ".", not absolute, no "/", "\" or "..". Anything else could write outside the update folder.
bool IsPlainServerFileName(const QString& Name);

// Folder + "/" + the server's file name; raises EUpdateFileDownloadError for an unsafe name.
QString UpdateFilePath(const QString& Folder, const QString& ServerFileName);
// Folder + "/" + Name + "-Changelog.txt"; raises EChangelogFileError for an unsafe name.
QString ChangelogFilePath(const QString& Folder, const QString& ProductName);
