#include "Upd.Common.h"

#include <spawn.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <cerrno>
#include <string>
#include <vector>
#include "Lib.Translate.h"

extern char** environ;

bool TUpdCommon::CheckNewestVersionInstalled(const TProductInfo& Info) const {
    if (!Info.Available)
        return true;
    return InstalledVersion == Info.NewestVersionNumber;
}

bool TUpdCommon::CheckOpenSSLDll() {
    return QSslSocket::supportsSsl();
}

bool TUpdCommon::CallInstaller(const QString& Installer, const QString& Params, int& ErrorCode) {
    ErrorCode = 0;
    QFile file(Installer);
    if (!file.exists())
        throw EUpdateFileNotExists(Installer + QStringLiteral(" does not exists"));
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner)) {
        ErrorCode = EACCES;
        return false;
    }
    const QByteArray path = QFile::encodeName(Installer);
    std::vector<QByteArray> args{path};
    for (const QString& a : QProcess::splitCommand(Params))
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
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
