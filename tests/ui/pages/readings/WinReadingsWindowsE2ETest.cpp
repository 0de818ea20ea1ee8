// labels: e2e
// The whole program offscreen with the simulated controller: Ctrl+F3 shows the small readings
// window with its five standard readings, a look chosen in a display's menu is in the INI file at
// once, an OBD reading chosen for a display switches its "Read from OBD" box on, on the OBD
// page and in the controller, and Ctrl+F4's big window, given "1 Column" in a display's menu,
// closes and opens again with one column and the same variables, the layout kept in the INI file.
// The program started again shows every one of these choices.

#include "App.Startup.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Modules.OBD.Data.h"
#include "Modules.OBD.Module.h"
#include "Platform.IniFiles.h"
#include "RActions.h"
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
#include <QCheckBox>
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

// The OBD PID bitmap's read and the allow bitmap's write.
constexpr std::uint8_t KObdPids = 163;
constexpr std::uint8_t KObdAllowsWrite = 168;

struct TBench {
    TBench() {
        sim.SetIdentity(identity);
        // The OBD link is up: its readings are offered. The car gives the intake pressure (PID
        // 0x0B: the third bit from the top of the PID bitmap's second byte).
        obd.SetReading(SimObdReadings::ActionMain, 4);
        TSimBytes pids(16, 0);
        pids[1] = 0x20;
        obd.SetSection(KObdPids, pids);
    }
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

// The requests with Code since request From.
int CountSent(const TSimulatedController& Sim, std::uint8_t Code, std::size_t From) {
    int count = 0;
    const auto requests = Sim.Requests();
    for (std::size_t i = From; i < requests.size(); ++i) {
        count += requests[i].Code() == Code ? 1 : 0;
    }
    return count;
}

// What a display's "Read from OBD" box shows.
struct TObdBox {
    bool Shown = false;
    bool Checked = false;
    bool PageChecked = false;
};

TObdBox ObdBox(TCtlReadingsDisplay* Ctl, int N) {
    const TReadingsDisplayInfo& info = Ctl->Display(N);
    return {!info.CAllow->isHidden(), info.CAllow->checkState() == Qt::Checked,
            info.OAllow && info.OAllow->checkState() == Qt::Checked};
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
    // The big windows opened after the first, and whether each showed one column.
    std::vector<QStringList> laterBig;
    std::vector<bool> laterOneColumn;
    int bigOpenings = 0;
    QString layoutKey;
    // The OBD reading chosen for small display 2 and what its box showed; the allow writes sent.
    TObdBox obdChosen;
    bool obdFlagOn = false;
    int allowWrites = 0;

    // Inside the big window's modal loop: the first one gets "1 Column", every later one is looked
    // at and closed. A close the controller refuses (a write still pending) is asked again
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
                laterBig.push_back(Variables(big->CtlReadingsDisplay()));
                laterOneColumn.push_back(!big->Column(0)->isHidden() && big->Column(1)->isHidden() &&
                                         big->Column(2)->isHidden() && big->Column(0)->width() == 1016 - 1);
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

        // The intake pressure from the OBD, offered once the OBD link is known to be up; its box
        // on the OBD page is off in the controller.
        const QString obdItem = QStringLiteral("MnIChannel_Rec%1").arg(ctl->GetIndexOfVariableRec("OBDMAP"));
        if (!WaitFor(
                [&] {
                    ctl->PopMnChannels()->setProperty("Tag", 2);
                    ctl->PopMnChannelsPopup();
                    return ctl->PopMnChannels()->findChild<QAction*>(obdItem) != nullptr;
                },
                10s)) {
            failure = QStringLiteral("the OBD reading is not offered");
            return;
        }
        TBoolByteVariable* flag =
            startup->Manager()->FindModule<TModuleOBD>()->UIState()->FOBDAllowVariable[0x0B];
        const std::size_t before = bench.sim.Requests().size();
        if (!RunMenuItem(ctl, 1, obdItem)) {
            failure = QStringLiteral("no OBD reading item");
            return;
        }
        WaitFor([&] { return CountSent(bench.sim, KObdAllowsWrite, before) > 0; }, 5s);
        allowWrites = CountSent(bench.sim, KObdAllowsWrite, before);
        obdChosen = ObdBox(ctl, 1);
        obdFlagOn = flag->Enabled();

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

    // Started again: both windows as they were left, the OBD box read back from the controller.
    QStringList againSmall;
    QString againTemplate;
    TObdBox obdAgain;
    const QString again = RunConnected(app, new TStartup, bench.sim.PortPath(), [&](QString& Failure) {
        OrvexControllerVcl->Action("ActReadingsSmall")->Execute();
        auto* small = qobject_cast<TDlgReadingsSmall*>(OrvexControllerVcl->FDlgReadingsSmall);
        if (!small || !small->isVisible()) {
            Failure = QStringLiteral("no small readings window after the restart");
            return;
        }
        TCtlReadingsDisplay* ctl = small->CtlReadingsDisplay();
        againSmall = Variables(ctl);
        againTemplate = ctl->Display(0).Template;
        obdAgain = ObdBox(ctl, 1);
        // Returns when the big window has closed.
        OrvexControllerVcl->Action("ActReadings")->Execute();
        small->close();
    });
    drive.stop();

    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(smallVariables, (QStringList{"RealAvgTb", "RealAvgTg", "RealPsys", "RealPcol", "RealTgas"}));
    ASSERT_EQ(smallCaptions.size(), 5);
    for (const QString& caption : smallCaptions) {
        EXPECT_FALSE(caption.isEmpty() || caption == QLatin1String("---")) << caption.toStdString();
    }
    EXPECT_EQ(smallTemplate, "DISPLAY");
    EXPECT_EQ(templateKey, "DISPLAY");
    EXPECT_TRUE(obdChosen.Shown);
    EXPECT_TRUE(obdChosen.Checked);
    EXPECT_TRUE(obdChosen.PageChecked);
    EXPECT_TRUE(obdFlagOn);
    EXPECT_EQ(allowWrites, 1);
    EXPECT_EQ(bigOpenings, 3);
    ASSERT_EQ(firstBig.size(), 24);
    EXPECT_EQ(firstBig.first(), "RealAvgTb");
    ASSERT_EQ(laterBig.size(), 2u);
    EXPECT_EQ(laterBig[0], firstBig);
    EXPECT_TRUE(laterOneColumn[0]);
    EXPECT_EQ(layoutKey, "1");

    EXPECT_TRUE(again.isEmpty()) << again.toStdString();
    EXPECT_EQ(againSmall, (QStringList{"RealAvgTb", "OBDMAP", "RealPsys", "RealPcol", "RealTgas"}));
    EXPECT_EQ(againTemplate, "DISPLAY");
    EXPECT_TRUE(obdAgain.Shown);
    EXPECT_TRUE(obdAgain.Checked);
    EXPECT_EQ(laterBig[1], firstBig);
    EXPECT_TRUE(laterOneColumn[1]);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

}  // namespace
