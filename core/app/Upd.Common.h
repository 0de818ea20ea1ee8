#pragma once
// Stateless support of the web updater: is the newest version installed, the platform's
// requirements, starting the installer.

#include "Upd.Model.h"

#include <QString>
#include <QStringList>

class TUpdCommon {
public:
    // The program's own version text; the newest version is installed when it equals the service's
    // NewestVersionNumber exactly.
    QString InstalledVersion;

    bool CheckNewestVersionInstalled(const TProductInfo& Info) const;
    static bool CheckOsRequirements() { return true; }
    // TLS support is there: Qt's OpenSSL back end is installed and the OpenSSL libraries load. Checked at
    // every start, so OpenSSL itself is not initialised (megabytes and milliseconds); the back end is
    // loaded by the first request.
    static bool CheckOpenSSLDll();
    // A TLS back end named after OpenSSL in the "tls" folder of one of the plugin folders.
    static bool TlsBackendInstalled(const QStringList& PluginFolders);
    // Makes the installer executable for the user and starts it with Params split into an argument
    // list: no shell, no raised rights. Raises EUpdateFileNotExists when the file is missing. On
    // failure returns false with the system's error code in ErrorCode.
    static bool CallInstaller(const QString& Installer, const QString& Params, int& ErrorCode);

    // Deletes the old installers directly in Dir: files whose name ends exactly with ".exe"
    // (changelogs and other files stay). Returns the collected failure texts (translated), empty
    // when every deletion succeeded; DelCnt counts the deleted files.
    static QString DeleteOldWebUpdateFiles(const QString& Dir, int& DelCnt);

private:
    static bool OpenSslLoadable();
};
