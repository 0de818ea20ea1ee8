// labels: ui
// The connection dialog's tick: the percentage of the ports tried, a long port name cut, the
// found controller's line, the dialog closing itself when the search ends, and the status line
// showing its texts whole.

#include "Win.DlgConnection.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

namespace {

void App() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "WinDlgConnectionTest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

TEST(DlgConnection, ShowsThePortTriedAndTheShareOfPortsDone) {
    App();
    struct TCase {
        int Max;
        int Step;
        QString Name;
        QString Status;
        QString Percent;
    };
    const QString name35(35, QLatin1Char('a'));
    const QString name36 = QString(32, QLatin1Char('b')) + QStringLiteral("cccc");
    const TCase cases[] = {
        {4, 3, QStringLiteral("ttyUSB0"), QStringLiteral("Searching for device ttyUSB0"),
         QStringLiteral("(75%)")},
        {0, 0, QString(), QStringLiteral("Waiting"), QStringLiteral("(0%)")},
        {4, 1, name35, QStringLiteral("Searching for device ") + name35, QStringLiteral("(25%)")},
        {4, 1, name36,
         QStringLiteral("Searching for device ") + QString(32, QLatin1Char('b')) + QStringLiteral("..."),
         QStringLiteral("(25%)")},
    };
    for (const TCase& c : cases) {
        TDlgConnection dlg;
        dlg.FOnUpdate = [&c](int& Max, int& Step, QString&, QString& Name) {
            Max = c.Max;
            Step = c.Step;
            Name = c.Name;
            return true;
        };
        // Qt animates a bar whose minimum equals its maximum as busy: never the case here.
        EXPECT_LT(dlg.PrbSearch->minimum(), dlg.PrbSearch->maximum()) << "before the first tick";
        dlg.TimerSearchTimer();
        EXPECT_EQ(dlg.LblStatus->text(), c.Status);
        EXPECT_EQ(dlg.LblPercent->text(), c.Percent) << c.Max << "/" << c.Step;
        EXPECT_EQ(dlg.PrbSearch->value(), c.Step);
        EXPECT_LT(dlg.PrbSearch->minimum(), dlg.PrbSearch->maximum()) << c.Max << "/" << c.Step;
    }
}

TEST(DlgConnection, TheFoundControllerReplacesTheProgressAndTheSearchEndCloses) {
    App();
    TDlgConnection dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Device connection"));
    bool running = true;
    dlg.FOnUpdate = [&running](int& Max, int& Step, QString&, QString& Name) {
        Max = 2;
        Step = 1;
        Name = QStringLiteral("ttyUSB1");
        return running;
    };
    dlg.FOnCheckInitStatus = [](bool& Init, bool& App) {
        Init = true;
        App = true;
    };
    QLabel elsewhere;
    dlg.FSearchPortLabel = &elsewhere;
    dlg.TimerSearchTimer();
    EXPECT_EQ(dlg.LblStatus->text(), QStringLiteral("Device found: ttyUSB1"));
    EXPECT_TRUE(dlg.LblPercent->isHidden());
    EXPECT_EQ(dlg.LblProgress->text(), QStringLiteral("Reading settings..."));
    EXPECT_TRUE(elsewhere.text().isEmpty());

    dlg.FOnCheckInitStatus = [](bool& Init, bool&) { Init = false; };
    dlg.TimerSearchTimer();
    EXPECT_EQ(elsewhere.text(), QStringLiteral("Searching for device ttyUSB1"));
    EXPECT_EQ(dlg.LblProgress->text(), QStringLiteral("..."));
    EXPECT_FALSE(dlg.LblPercent->isHidden());

    running = false;
    dlg.TimerSearchTimer();
    EXPECT_EQ(dlg.result(), TDlgConnection::mrClose);
}

// The status line shows each of its texts whole, side by side inside the line: while searching
// the port tried and the percentage, once found the port and "Reading settings...".
TEST(DlgConnection, TheStatusLineShowsItsTextsWhole) {
    App();
    struct TCase {
        QString Port;
        bool Found;
        const char* Shown[2];  // the texts left to right, the dots left out
    };
    const TCase cases[] = {
        {QStringLiteral("ttyUSB0 - FT232R USB UART"), false, {"LblStatus", "LblPercent"}},
        {QStringLiteral("ttyUSB0 - FT232R USB UART"), true, {"LblStatus", "LblProgress"}},
        // The longest name shown whole.
        {QStringLiteral("ttyUSB10 - USB-Serial Controller DX"), false, {"LblStatus", "LblPercent"}},
    };
    for (const TCase& c : cases) {
        TDlgConnection dlg;
        dlg.FOnUpdate = [&c](int& Max, int& Step, QString&, QString& Name) {
            Max = 4;
            Step = 2;
            Name = c.Port;
            return true;
        };
        dlg.FOnCheckInitStatus = [&c](bool& Init, bool& App) {
            Init = c.Found;
            App = c.Found;
        };
        dlg.TimerSearchTimer();
        int left = 0;
        for (const char* name : c.Shown) {
            auto* label = dlg.PnlStatus->findChild<QLabel*>(QLatin1String(name));
            const int need = QFontMetrics(label->font()).horizontalAdvance(label->text());
            EXPECT_GE(label->width(), need) << name << " \"" << label->text().toStdString() << "\"";
            EXPECT_GE(label->x(), left) << name;
            left = label->geometry().right() + 1;
            EXPECT_LE(left, dlg.PnlStatus->width()) << name;
        }
    }
}

}  // namespace
