/*
 * Carries out the web updater's support checks and actions: the version comparison, a two-step TLS
 * check (a plugin file is present, then the OpenSSL library loads), starting the installer through
 * posix_spawn, and deleting old installers. Results come back through return values and out
 * parameters, and a missing installer raises an exception.
 */
#include "Upd.Common.h"

#include <spawn.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <cerrno>
#include <string>
#include <vector>
#include "Lib.Translate.h"

extern char** environ;

bool TUpdCommon::CheckNewestVersionInstalled(const TProductInfo& Info) const {
    // A product that the service marks unavailable counts as installed, so no update is offered
    // for it.
    if (!Info.Available)
        return true;
    return InstalledVersion == Info.NewestVersionNumber;
}

bool TUpdCommon::CheckOpenSSLDll() {
    return TlsBackendInstalled(QCoreApplication::libraryPaths()) && OpenSslLoadable();
}

bool TUpdCommon::TlsBackendInstalled(const QStringList& PluginFolders) {
    for (const QString& folder : PluginFolders) {
        if (!QDir(folder + QStringLiteral("/tls"))
                 .entryList({QStringLiteral("*openssl*")}, QDir::Files)
                 .isEmpty())
            return true;
    }
    return false;
}

bool TUpdCommon::OpenSslLoadable() {
    // The releases Qt's back end loads at run time, newest first. Loading maps the libraries (the
    // crypto library stays mapped: it cannot be unloaded) without initialising them.
    for (const char* version : {"3", "1.1"}) {
        // Given a version, QLibrary looks for the versioned file name, for example libssl.so.3
        // first and then libssl.so.1.1.
        QLibrary ssl(QStringLiteral("ssl"), QLatin1String(version));
        if (ssl.load() && ssl.resolve("OPENSSL_init_ssl"))
            return true;
    }
    return false;
}

bool TUpdCommon::CallInstaller(const QString& Installer, const QString& Params, int& ErrorCode) {
    ErrorCode = 0;
    QFile file(Installer);
    if (!file.exists())
        throw EUpdateFileNotExists(Installer + QStringLiteral(" does not exists"));
    // Without the owner's execute bit the spawn cannot run the file, so a refused permission
    // change is reported as EACCES.
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner)) {
        ErrorCode = EACCES;
        return false;
    }
    const QByteArray path = QFile::encodeName(Installer);
    // args owns the bytes that argv points into, so it must outlive the spawn call; argv[0] is the
    // installer path and the list ends with a null pointer.
    std::vector<QByteArray> args{path};
    // splitCommand honours quotes, so --dir "a b" -q gives three arguments.
    for (const QString& a : QProcess::splitCommand(Params))
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself rather than setting errno; the child gets the
    // current environment and is not waited for.
    ErrorCode = posix_spawn(&pid, path.constData(), nullptr, nullptr, argv.data(), environ);
    return ErrorCode == 0;
}

QString TUpdCommon::DeleteOldWebUpdateFiles(const QString& Dir, int& DelCnt) {
    DelCnt = 0;
    if (Dir.isEmpty() || !QDir(Dir).exists())
        return Translate(QStringLiteral("Directory with update files does not exist."));
    QString result;
    const QDir dir(Dir);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The test is case-sensitive, so a file named SETUP.EXE is kept; hidden files are included
        // in the listing.
        if (!name.endsWith(QLatin1String(".exe"), Qt::CaseSensitive))
            continue;
        QFile file(dir.filePath(name));
        if (file.remove()) {
            ++DelCnt;
            continue;
        }
        if (!result.isEmpty())
            result += QStringLiteral("\r\n\r\n");
        result += Translate(QStringLiteral("Could not delete file")) +
                  QStringLiteral(": \"%1\".\r\n").arg(file.fileName()) + file.errorString();
    }
    return result;
}
