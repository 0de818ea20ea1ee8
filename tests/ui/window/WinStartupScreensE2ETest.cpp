// labels: e2e
// The whole program offscreen: it starts on the status page with its version lines filled and the
// default logo, while the edition's splash screen stands until the main window has been painted;
// an exception a queued call raises opens the crash-report dialog with the throwing function in
// its stack; "Exit program" and "Restart program" end the program with code 255, as a parent
// process sees it, and Restart leaves a new instance running.

#include "AdvMenus.h"
#include "AdvToolBarPager.h"
#include "ExceptDlgMail.h"
#include "Lib.BaseView.h"
#include "Lib.Types.h"
#include "Lib.VclCommon.h"
#include "MainWindowScenario.h"
#include "RwNotebook.h"
#include "TestApplication.h"
#include "WaitFor.h"
#include "Win.FormMain.h"
#include "Win.SplashScreenOrvexQuarn.h"
#include "Win.ViewSwitcherRibbon.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// Answers what the start of a build-tree program asks (Yes, OK; Cancel to a connection's retry);
// the crash-report dialog is left to the test.
void AnswerQuestions(QTimer& Timer) {
    // Each 5 ms tick looks only at the active modal widget, so a question is answered on a tick
    // soon after it opens and a non-modal window is never touched; a crash-report dialog is passed
    // over so that ClickInReport alone picks its button.
    QObject::connect(&Timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || qobject_cast<TExceptionDialogMail*>(box)) {
            return;
        }
        // Buttons are found by object name, and the first match wins: a box with Yes and Cancel
        // gets Yes, and Cancel is clicked only where neither Yes nor OK exists.
        for (const char* name : {"Yes", "OK", "Cancel"}) {
            if (auto* button = box->findChild<QPushButton*>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    Timer.start(5);
}

// noinline keeps this function as a frame of its own, so its name can show up in the exception
// stack that the second test searches.
[[gnu::noinline]] void RaiseFromQueuedCall() {
    throw EProgrammingError(QStringLiteral("Queued call went wrong"));
}

// Clicks Button of the crash-report dialog once its report is complete; Seen gets the details.
void ClickInReport(QTimer& Timer, const char* Button, QStringList& Seen) {
    // An enabled Save button is taken as the sign that the report is complete; until then each 10
    // ms tick returns and tries again. The details are copied before the click, while the dialog
    // still holds them.
    QObject::connect(&Timer, &QTimer::timeout, [&Seen, Button] {
        TExceptionDialogMail* dialog = TExceptionDialogMail::CurrentExceptionDialog();
        auto* save = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("SaveBtn")) : nullptr;
        if (!save || !save->isEnabled()) {
            return;
        }
        Seen = dialog->DetailsLines();
        dialog->findChild<QPushButton*>(QLatin1String(Button))->click();
    });
    Timer.start(10);
}

TEST(StartupScreensE2E, TheProgramStartsOnTheStatusPageBehindItsSplashScreen) {
    TOrvexApplication& app = TestApplication("WinStartupScreensE2ETest");
    QStringList shown;
    TOrvexApplication::OnShowException = [&](const QString& Text) { shown << Text; };
    InstallEditionSplashScreen();
    QTimer answer;
    AnswerQuestions(answer);
    double barAtShown = -1;
    double expectedBar = -2;
    double coreAtShown = -1;
    double showAtShown = -1;
    bool splashAtShown = false;
    bool splashGone = false;
    bool statusActive = false;
    int logoPage = -1;
    QString softVer;
    QString bootColour;
    QString hint;
    const auto onShown = [&](TFormMainOrvex* Form) {
        // Read at the moment the main window is first shown: true means the splash screen still
        // stood when the window appeared.
        splashAtShown = TBaseSplashScreen::ActiveSplashScreen() != nullptr;
        if (TBaseSplashScreen* splash = TBaseSplashScreen::ActiveSplashScreen()) {
            // The bar is checked against the ribbon's own count of the pages built so far. For
            // example, a view creation progress of 50 gives 10 + 44 + 2 = 56.
            barAtShown = splash->Position();
            coreAtShown = splash->CoreInitProgress();
            showAtShown = splash->MainFormShowProgress();
            // The pages built so far, as the ribbon counts them.
            expectedBar = 100 * 0.1 + Form->Switcher()->ViewCreationProgress() * 0.88 + 100 * 0.02;
        }
        statusActive = ViewSwitcher->HasActiveView(QStringLiteral("PageStatus"));
        QWidget* page = Form->findChild<QWidget*>(QStringLiteral("PageStatus_PnlView"));
        if (page) {
            softVer = page->findChild<QLabel*>(QStringLiteral("LblSoftVer"))->text();
            bootColour = page->findChild<QLabel*>(QStringLiteral("LblFirmBootVer"))
                             ->palette()
                             .color(QPalette::WindowText)
                             .name();
            auto* label = page->findChild<QLabel*>(QStringLiteral("LblProgramVersion"));
            // An Enter event is sent to the label, as the pointer would send, before its tool tip
            // is read.
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(label, &enter);
            hint = label->toolTip();
            logoPage = page->findChild<TRWNotebook*>(QStringLiteral("NtBCompanyLogo"))->PageIndex();
        }
        // The timer belongs to Form and polls every 20 ms. It closes the window only after the
        // splash screen has gone, so splashGone also proves that the splash leaves; the flag keeps
        // KeepClosing from being called a second time.
        auto* closer = new QTimer(Form);
        QObject::connect(closer, &QTimer::timeout, Form, [Form, &splashGone] {
            if (TBaseSplashScreen::ActiveSplashScreen() == nullptr && !splashGone) {
                splashGone = true;
                KeepClosing(Form);
            }
        });
        closer->start(20);
    };
    // RunProgram hands back the program's exit code; a window closed by KeepClosing is expected to
    // give 0.
    EXPECT_EQ(RunProgram(app, onShown), 0);
    answer.stop();
    // Clears what InstallEditionSplashScreen set up, so later tests in the same process start
    // without the edition's splash screen.
    TBaseSplashScreen::CustomSplashScreenClass = {};
    TVclCommon::SetSplashScreenProc({});
    EXPECT_TRUE(splashAtShown);
    EXPECT_EQ(coreAtShown, 100.0);
    EXPECT_EQ(showAtShown, 100.0);
    EXPECT_DOUBLE_EQ(barAtShown, expectedBar);
    EXPECT_TRUE(splashGone);
    EXPECT_TRUE(statusActive);
    EXPECT_TRUE(softVer.contains(QStringLiteral("1.0.0"))) << softVer.toStdString();
    // The boot version label is expected in the palette's ordinary text colour, not in a colour of
    // its own.
    EXPECT_EQ(bootColour, QApplication::palette().color(QPalette::WindowText).name());
    EXPECT_TRUE(hint.contains(QStringLiteral(
        "Last loaded settings file:\r\n *  -----\r\n\r\nLast loaded recorder file:\r\n *  -----")))
        << hint.toStdString();
    EXPECT_EQ(logoPage, 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    TOrvexApplication::OnShowException = nullptr;
}

TEST(StartupScreensE2E, AnExceptionOfAQueuedCallOpensTheCrashReport) {
    TOrvexApplication& app = TestApplication("WinStartupScreensE2ETest");
    TOrvexApplication::OnShowException = nullptr;
    QTimer answer;
    AnswerQuestions(answer);
    QStringList details;
    QTimer report;
    ClickInReport(report, "OkBtn", details);
    const auto onShown = [&](TFormMainOrvex* Form) {
        // A queued call runs later from the event loop, not inside onShown, so the exception is
        // raised from a queued call, as the test's name says.
        QMetaObject::invokeMethod(
            Form, [] { RaiseFromQueuedCall(); }, Qt::QueuedConnection);
        auto* closer = new QTimer(Form);
        // Closes only when three things hold: details were copied (the button was clicked), the
        // report is no longer showing and no other dialog is open. The timer then stops itself, so
        // KeepClosing runs once.
        QObject::connect(closer, &QTimer::timeout, Form, [Form, closer, &details] {
            if (!details.isEmpty() && !TExceptionDialogMail::DialogShowing() && NoDialogOpen()) {
                closer->stop();
                KeepClosing(Form);
            }
        });
        closer->start(20);
    };
    EXPECT_EQ(RunProgram(app, onShown), 0);
    answer.stop();
    ASSERT_FALSE(details.isEmpty());
    // Either form passes: the exact message line with its prefix, or any line that holds the text
    // with its full stop.
    EXPECT_TRUE(details.contains(QStringLiteral("Exception message: $$$$  Queued call went wrong.")) ||
                !details.filter(QStringLiteral("Queued call went wrong.")).isEmpty());
    const qsizetype stack = details.indexOf(QStringLiteral("Exception stack"));
    ASSERT_GE(stack, 0);
    // The stack part runs from "Exception stack" to the next line of 78 dashes after it.
    const qsizetype end = details.indexOf(QString(78, QLatin1Char('-')), stack);
    const QStringList frames = details.mid(stack, end - stack);
    EXPECT_FALSE(frames.filter(QStringLiteral("RaiseFromQueuedCall")).isEmpty())
        << frames.join('\n').toStdString();

    // The report's parts in their order: the exception, the stacks, the system, then the modules,
    // the program's with its version and the registry's units, the others without version.
    const char* const parts[] = {"Exception log with detailed tech info. Generated on ",
                                 "Exception class: EProgrammingError",
                                 "Exception message: ",
                                 "Exception address: ",
                                 "Main thread ID = ",
                                 "Exception thread ID = ",
                                 "Exception stack",
                                 "Call stack for main thread",
                                 "System   : ",
                                 "Processor: ",
                                 "Memory: ",
                                 "Display  : ",
                                 "List of loaded modules:",
                                 "Unit versioning information:"};
    qsizetype at = -1;
    for (const char* part : parts) {
        qsizetype found = -1;
        for (qsizetype i = at + 1; i < details.size() && found < 0; ++i) {
            if (details[i].trimmed().startsWith(QLatin1String(part))) {
                found = i;
            }
        }
        ASSERT_GT(found, at) << part << "\n" << details.join('\n').toStdString();
        at = found;
    }
    // The program's module line must match as a whole: a bracketed address of at least eight hex
    // digits, a space, then the canonical path of this executable. Exactly one such line is
    // required.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QStringList programLine = details.filter(QRegularExpression(
        QStringLiteral("^\\[[0-9A-Fa-f]{8,}\\] ") + QRegularExpression::escape(program) + QLatin1Char('$')));
    ASSERT_EQ(programLine.size(), 1) << program.toStdString();
    const qsizetype line = details.indexOf(programLine[0]);
    // The line under the program's own module must carry version information, while at least one
    // other module has the no-version marker.
    EXPECT_NE(details.value(line + 1).trimmed(), QStringLiteral("(no module version info)"));
    EXPECT_FALSE(details.filter(QStringLiteral("(no module version info)")).isEmpty());
    // A unit of the registry is listed indented by 13 spaces, with its name, number and date.
    EXPECT_FALSE(
        details.filter(QRegularExpression(QStringLiteral("^ {13} CommunicatorSerial 152 2019-08-12$")))
            .isEmpty())
        << details.mid(at, 20).join('\n').toStdString();
}

// The child's side of the next test: the program, an exception, then the button the parent asked for.
TEST(StartupScreensE2E, ChildEndsFromTheCrashReport) {
    // Both variables are set only by the parent test, so a direct run of this test is skipped.
    const QByteArray button = qgetenv("ORVEX_CRASH_CHILD_BUTTON");
    const QString dir = QString::fromLocal8Bit(qgetenv("ORVEX_CRASH_CHILD_DIR"));
    if (button.isEmpty() || dir.isEmpty()) {
        GTEST_SKIP() << "run by the parent-process test";
    }
    QFile started(QDir(dir).filePath(QStringLiteral("started")));
    // The first run in the directory writes "started". The run that Restart launches finds it,
    // writes "restarted" and ends at once through std::_Exit, which runs no destructors or gtest
    // reporting.
    if (started.exists()) {
        // The instance Restart started: it says so and ends.
        QFile restarted(QDir(dir).filePath(QStringLiteral("restarted")));
        restarted.open(QIODevice::WriteOnly);
        restarted.close();
        std::_Exit(0);
    }
    started.open(QIODevice::WriteOnly);
    started.close();
    // Restart starts the program with its arguments: this test alone again.
    TOrvexApplication& app = TestApplication(
        "WinStartupScreensE2ETest", {"--gtest_filter=StartupScreensE2E.ChildEndsFromTheCrashReport"});
    TOrvexApplication::OnShowException = nullptr;
    QTimer answer;
    AnswerQuestions(answer);
    QStringList details;
    QTimer report;
    ClickInReport(report, button.constData(), details);
    const auto onShown = [](TFormMainOrvex* Form) {
        QMetaObject::invokeMethod(
            Form, [] { RaiseFromQueuedCall(); }, Qt::QueuedConnection);
    };
    // The code RunProgram returns becomes the process's exit code directly, bypassing gtest's own
    // result.
    std::_Exit(RunProgram(app, onShown));
}

TEST(StartupScreensE2E, ExitAndRestartEndWithCode255) {
    if (!qEnvironmentVariableIsEmpty("ORVEX_CRASH_CHILD_DIR")) {
        GTEST_SKIP() << "a child starts no children";
    }
    TestApplication("WinStartupScreensE2ETest");
    for (const char* button : {"BtnClose", "BtnRestart"}) {
        // A fresh directory for each button keeps the Close run's "started" file from making the
        // Restart run act as the restarted instance.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEX_CRASH_CHILD_BUTTON"), QLatin1String(button));
        env.insert(QStringLiteral("ORVEX_CRASH_CHILD_DIR"), dir.path());
        // The child runs the whole program with windows, so it gets the offscreen platform. Its
        // error output is forwarded to this process.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StartupScreensE2E.ChildEndsFromTheCrashReport")});
        ASSERT_TRUE(child.waitForFinished(120000)) << button;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << button;
        EXPECT_EQ(child.exitCode(), 255) << button;
        // The restarted instance is a separate process that is not waited on, so its marker is
        // polled: up to 30 s for Restart, and 1 s for Close, where the file must never appear.
        const bool restarted =
            WaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("restarted"))); },
                    std::string(button) == "BtnRestart" ? 30s : 1s);
        EXPECT_EQ(restarted, std::string(button) == "BtnRestart") << button;
    }
}

}  // namespace
