// labels: e2e
// The whole program offscreen with the simulated controller: Ctrl+F3 shows the small readings
// window with its five standard readings, a look chosen in a display's menu is in the INI file at
// once, and Ctrl+F4's big window, given "1 Column" in a display's menu, closes and opens again
// with one column and the same variables, the layout kept in the INI file.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Platform.IniFiles.h"
#include "SimDi.h"
#include "SimEmul.h"
#include "SimObd.h"
#include "SimTarvo.h"
#include "SimulatedController.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.CtlReadingsDisplay.h"
#include "Win.DlgReadings.h"
#include "Win.DlgReadingsSmall.h"
#include "Win.FormMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

struct TBench {
    TBench() { sim.SetIdentity(identity); }
    TSimulatedController sim;
    TSimIdentity identity;
    TSimTarvo tarvo{sim, identity.Record.AppMainModuleVersion};
    TSimDi di{sim, identity.Record.AppExt1ModuleVersion};
    TSimObd obd{sim, identity.Record.AppExt2ModuleVersion};
    TSimEmul emul{sim, identity.Record.AppExt3ModuleVersion};
};

QStringList Variables(TCtlReadingsDisplay* Ctl) {
    QStringList names;
    for (int n = 0; n < Ctl->DisplayCount(); ++n) {
        names << (Ctl->Display(n).Variable ? Ctl->Display(n).Variable->Name() : QString());
    }
    return names;
}

// Opens display N's menu as a click on its description does and runs the item named Item.
bool RunMenuItem(TCtlReadingsDisplay* Ctl, int N, const QString& Item) {
    Ctl->PopMnChannels()->setProperty("Tag", N + 1);
    Ctl->PopMnChannelsPopup();
    QAction* action = Ctl->PopMnChannels()->findChild<QAction*>(Item);
    if (!action) {
        return false;
    }
    action->trigger();
    return true;
}

// The window in front takes the short-cuts.
bool Activate(QWidget* Form) {
    return WaitFor(
        [Form] {
            Form->activateWindow();
            return QApplication::activeWindow() == Form;
        },
        20s);
}

QString ActiveName() {
    QWidget* active = QApplication::activeWindow();
    return active ? QString::fromLatin1(active->metaObject()->className()) + QLatin1Char(' ') +
                        active->objectName()
                  : QStringLiteral("none");
}

TEST(ReadingsWindowsE2E, ShortCutsOpenTheWindowsAndTheirChoicesAreKept) {
    TOrvexApplication& app = TestApplication("WinReadingsWindowsE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    TBench bench;
    auto* startup = new TStartup;
    TFormMainOrvex* form = nullptr;
    QString failure;
    QStringList smallVariables;
    QStringList smallCaptions;
    QString smallTemplate;
    QString templateKey;
    QStringList firstBig;
    QStringList secondBig;
    int bigOpenings = 0;
    bool secondOneColumn = false;
    QString layoutKey;

    // Inside the big window's modal loop: the first one gets "1 Column", the one opened again is
    // looked at and closed. A close the controller refuses (a write still pending) is asked again
    // every 10 ms; a window that stays 20 s is a failure and is ended. Any other question is
    // answered Yes or OK.
    QPointer<TDlgReadings> lastBig;
    QElapsedTimer since;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* big = qobject_cast<TDlgReadings*>(modal)) {
            if (big == lastBig) {
                if (since.elapsed() > 20000) {
                    failure = QStringLiteral("the big readings window does not close");
                    TDlgReadings::ReopenRequested = false;
                    big->done(QDialog::Rejected);
                } else {
                    big->close();
                }
                return;
            }
            lastBig = big;
            since.start();
            ++bigOpenings;
            if (bigOpenings == 1) {
                firstBig = Variables(big->CtlReadingsDisplay());
                if (!RunMenuItem(big->CtlReadingsDisplay(), 0, QStringLiteral("MnILayout_Col1"))) {
                    failure = QStringLiteral("no \"1 Column\" item");
                    big->close();
                }
            } else {
                secondBig = Variables(big->CtlReadingsDisplay());
                secondOneColumn = !big->Column(0)->isHidden() && big->Column(1)->isHidden() &&
                                  big->Column(2)->isHidden() && big->Column(0)->width() == 1016 - 1;
                big->close();
            }
            return;
        }
        if (auto* box = qobject_cast<QDialog*>(modal)) {
            for (const char* name : {"Yes", "OK"}) {
                if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                    button->click();
                    return;
                }
            }
        }
    });
    drive.start(10);

    const auto scenario = [&] {
        auto close = qScopeGuard([&] { KeepClosing(form); });
        ConnectToPort(*startup, bench.sim.PortPath());
        if (!startup->Manager()->IsApplicationModeActive()) {
            failure = QStringLiteral("not connected");
            return;
        }
        if (!Activate(form)) {
            failure = QStringLiteral("the main window is not active: ") + ActiveName() +
                      QStringLiteral("; ") + DescribeWindows();
            return;
        }
        QTest::keyClick(form, Qt::Key_F3, Qt::ControlModifier);
        auto* small = qobject_cast<TDlgReadingsSmall*>(OrvexControllerVcl->FDlgReadingsSmall);
        if (!small || !WaitFor([&] { return small->isVisible(); }, 5s)) {
            failure = QStringLiteral("Ctrl+F3 shows no small readings window");
            return;
        }
        TCtlReadingsDisplay* ctl = small->CtlReadingsDisplay();
        smallVariables = Variables(ctl);
        for (int n = 0; n < ctl->DisplayCount(); ++n) {
            smallCaptions << ctl->Display(n).BDesc->text();
        }
        if (!RunMenuItem(ctl, 0, QStringLiteral("Small_MnITemplate_LblTemplateDISPLAY"))) {
            failure = QStringLiteral("no \"Display (yellow)\" item");
            return;
        }
        smallTemplate = ctl->Display(0).Template;
        templateKey =
            TMemIniFile(Config->IniFilePath())
                .ReadString(QStringLiteral("SmallReadings"), QStringLiteral("Display1_Template"), QString());

        if (!Activate(form)) {
            failure = QStringLiteral("the main window is not active again: ") + ActiveName() +
                      QStringLiteral("; ") + DescribeWindows();
            return;
        }
        // Returns when the big window has closed for good.
        QTest::keyClick(form, Qt::Key_F4, Qt::ControlModifier);
        layoutKey = TMemIniFile(Config->IniFilePath())
                        .ReadString(QStringLiteral("BigReadings"), QStringLiteral("LayoutCols"), QString());
        small->close();
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        form = Form;
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, scenario);
    };
    EXPECT_EQ(RunProgram(app, onShown, {}, startup), 0);
    drive.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(smallVariables, (QStringList{"RealAvgTb", "RealAvgTg", "RealPsys", "RealPcol", "RealTgas"}));
    ASSERT_EQ(smallCaptions.size(), 5);
    for (const QString& caption : smallCaptions) {
        EXPECT_FALSE(caption.isEmpty() || caption == QLatin1String("---")) << caption.toStdString();
    }
    EXPECT_EQ(smallTemplate, "DISPLAY");
    EXPECT_EQ(templateKey, "DISPLAY");
    EXPECT_EQ(bigOpenings, 2);
    ASSERT_EQ(firstBig.size(), 24);
    EXPECT_EQ(firstBig.first(), "RealAvgTb");
    EXPECT_EQ(secondBig, firstBig);
    EXPECT_TRUE(secondOneColumn);
    EXPECT_EQ(layoutKey, "1");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
