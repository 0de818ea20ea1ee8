// The program's main block: the application-wide objects in the order they need each other, then
// the main window.

#include "App.Custom.h"
#include "App.Preferences.h"
#include "Lib.Common.h"
#include "Lib.CommonUi.h"
#include "Lib.CommonWidgets.h"
#include "Lib.MessageQueue.h"
#include "Lib.Updater.h"
#include "Lib.VclCommon.h"
#include "Platform.Qt.h"
#include "Win.FormMain.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    // The platform object first: every other object shows its messages through it.
    TPlatformQt platform;
    TVclCommon vclCommon;
    TCommon common;
    TCommonUi commonUi;
    InstallCommonWidgets(common);
    TCommonUi::InstallShellServices(common);
    common.RegisterApplicationInstance();
    // The edition's look and languages before translation starts: the system's language is the
    // first one only when the edition offers it.
    TCustom custom;
    custom.Initialize(CPV_QUARN_ORVEX, true);
    common.InitGnuGetText(QStringLiteral("Darudedo"), QStringLiteral("en"),
                          [&custom](const QString& Lang) { return custom.ValidateInitialLanguage(Lang); });
    // The program's scrambler for its own files, before any of them is read.
    SetCryptStreamHandlers([&common](QByteArray& Stream) { common.CryptStream(Stream); },
                           [&common](QByteArray& Stream) { common.CryptStream(Stream); });

    TConfig config;
    const QString product = vclCommon.VerInfo->FileDescription().trimmed();
    config.Init(product.isEmpty() ? QStringLiteral("Orvex") : product);
    config.LoadIniFile();
    common.SetCryptKey(config.Settings()->ScrambleKey());
    common.SwitchLanguage(config.Settings()->Language());
    common.LoadOBDErrorCodes();
    platform.SetTempDir(config.TempFilesDir());
    platform.SetPreventScreenLockPreference([&config] { return config.Preferences()->PreventScreenLock(); });

    TMessageQueue messageQueue;
    TUpdater updater;
    TFormMainOrvex mainForm;
    common.Translate(&mainForm);
    mainForm.show();
    // The catalogues are checked once the window is up, so a warning has a window to sit on.
    QTimer::singleShot(0, &common, [&common] { common.ValidateMoFiles(); });
    const int result = app.exec();
    config.SaveIniFile();
    SetCryptStreamHandlers({}, {});
    return result;
}
