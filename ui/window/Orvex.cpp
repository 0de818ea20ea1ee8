// The program's main block: the start-up object builds everything in its fixed order.

#include "App.Startup.h"
#include "ExceptDlgMail.h"
#include "Win.SplashScreenOrvexQuarn.h"

int main(int argc, char* argv[]) {
    TOrvexApplication app(argc, argv);
    // The launcher entry the desktop shows the program and its progress under.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvex"));
    // The edition's units: its splash screen, the crash report and its recipient.
    InstallEditionSplashScreen();
    TExceptionDialogMail::Install(QStringLiteral("support@orvex.example"));
    return RunProgram(app);
}
