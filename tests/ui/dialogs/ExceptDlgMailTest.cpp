// labels: ui
// The crash-report dialog: the message's final "." and CR LF breaks, a thrown non-exception shown
// by its type, one dialog at a time, the log file's stamp, byte-order mark and trimmed CR LF lines
// across two saves, the copied report, the details toggle, the mail's address, and an exception a
// worker thread hands over.

#include "ExceptDlgMail.h"
#include "Lib.Types.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Creates the one QApplication on the first call and keeps it for the whole process. argc and argv
// are static because QApplication holds on to them for its lifetime, so they must outlive it.
// Every fixture calls this before any widget is built.
QApplication& App() {
    static int argc = 1;
    static char name[] = "ExceptDlgMailTest";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A thrown value that is no exception class at all. It sits in the unnamed namespace, so the
// dialog must name it as (anonymous namespace)::TNotAnException, both in the memo and in the
// details.
struct TNotAnException {
    int Code = 7;
};

// The line break the report is built with. It is used to split the composed report into lines and
// to check that the mail body is cut right before one.
const QString CRLF = QStringLiteral("\r\n");

// Runs Check on the dialog once its report is complete, then closes it with OK.
void WithDialog(const std::function<void()>& Raise, const std::function<void(TExceptionDialogMail*)>& Check) {
    // Set on the first poll that finds a finished report, so Check and the OK click run once even
    // if the timer fires again before the dialog has gone.
    bool checked = false;
    // The timer lives on this stack and nothing here spins events, so it can only fire while Raise
    // runs an event loop, either the dialog's own or one Raise waits in. Polling every 10 ms lets
    // the test reach a dialog whose showing call does not return until it closes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TExceptionDialogMail* dialog = TExceptionDialogMail::CurrentExceptionDialog();
        // An enabled Save button is taken as the sign that the report is complete. A dialog
        // without that button, or one whose report is still filling, is polled again on the next
        // tick.
        auto* save = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("SaveBtn")) : nullptr;
        if (!dialog || !save || !save->isEnabled() || checked) {
            return;
        }
        checked = true;
        Check(dialog);
        // Clicking OK ends the dialog so that Raise can return to the checks below.
        dialog->findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
    });
    poll.start(10);
    Raise();
    // Once Raise returns, Check must have run, and no dialog may remain current or showing, so the
    // next test starts with none.
    EXPECT_TRUE(checked);
    EXPECT_EQ(TExceptionDialogMail::CurrentExceptionDialog(), nullptr);
    EXPECT_FALSE(TExceptionDialogMail::DialogShowing());
}

struct ExceptDlgMail : ::testing::Test {
    // Pins the report clock to one fixed moment, so the log stamp and the "Generated on" line are
    // known exactly. Also sets the address the mail goes to.
    ExceptDlgMail() {
        App();
        TExceptionDialogMail::CurrentTime = [] { return QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)); };
        TExceptionDialogMail::BugReportAddress = QStringLiteral("bugs@orvex.example");
    }
    // Only the clock is put back; the address stays as set, and each test's fixture sets it again.
    ~ExceptDlgMail() override {
        TExceptionDialogMail::CurrentTime = [] { return QDateTime::currentDateTime(); };
    }
};

TEST_F(ExceptDlgMail, MessagesEndWithOneStopAndCrLfBreaks) {
    // Each pair is a message and the text the dialog shows for it. A stop is added only when the
    // message lacks one, and every bare LF becomes CR LF. In the last case "a\r\nb\n" keeps its CR
    // LF, its final LF becomes CR LF, and the stop goes after that break, giving "a\r\nb\r\n.".
    const std::pair<const char*, const char*> cases[] = {
        {"Bad value", "Bad value."},
        {"Bad value.", "Bad value."},
        {"a\nb", "a\r\nb."},
        {"a\r\nb\n", "a\r\nb\r\n."},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(TExceptionDialogMail::MessageText(QString::fromLatin1(message)), QString::fromLatin1(shown))
            << message;
    }
    WithDialog(
        [] {
            TExceptionDialogMail::ExceptionHandler(
                std::make_exception_ptr(Exception(QStringLiteral("a\nb"))));
        },
        [](TExceptionDialogMail* Dialog) {
            // The memo is three fixed warning lines, an empty line, then the message as
            // MessageText renders it; here "a\nb" is shown as "a\r\nb.".
            EXPECT_EQ(
                Dialog->TextMemoText(),
                QStringLiteral("There was an error during the execution of this program.\r\n"
                               "The application might become unstable and even useless.\r\n"
                               "It is recommended that you save your work and close this application.\r\n"
                               "\r\na\r\nb."));
            EXPECT_TRUE(Dialog->DetailsLines().contains(QStringLiteral("Exception class: Exception")));
            EXPECT_TRUE(Dialog->DetailsLines().contains(QStringLiteral("Exception message: a\r\nb.")));
            EXPECT_TRUE(Dialog->DetailsLines().contains(QStringLiteral("Exception stack")));
        });
}

TEST_F(ExceptDlgMail, AThrownNonExceptionShowsItsType) {
    WithDialog([] { TExceptionDialogMail::ExceptionHandler(std::make_exception_ptr(TNotAnException{})); },
               [](TExceptionDialogMail* Dialog) {
                   EXPECT_TRUE(Dialog->TextMemoText().endsWith(
                       QStringLiteral("\r\n\r\n(anonymous namespace)::TNotAnException.")))
                       << Dialog->TextMemoText().toStdString();
                   const QStringList details = Dialog->DetailsLines();
                   EXPECT_TRUE(details.contains(
                       QStringLiteral("Exception class: (anonymous namespace)::TNotAnException")));
                   // A non-exception carries no message, so no details line may start a message
                   // entry.
                   EXPECT_TRUE(details.filter(QStringLiteral("Exception message:")).isEmpty());
                   // Its stack is where it was caught, and says so.
                   EXPECT_TRUE(details.contains(QStringLiteral("Exception stack (where it was caught)")));
               });
}

TEST_F(ExceptDlgMail, ASecondExceptionWhileTheDialogShowsOpensNone) {
    TExceptionDialogMail* first = nullptr;
    bool secondReturned = false;
    WithDialog(
        [] {
            TExceptionDialogMail::ExceptionHandler(
                std::make_exception_ptr(EProgrammingError(QStringLiteral("one"))));
        },
        [&](TExceptionDialogMail* Dialog) {
            // A second exception is raised while the first dialog is up. The handler must return
            // at once instead of opening another dialog, and the dialog in view keeps the first
            // report.
            first = Dialog;
            TExceptionDialogMail::ExceptionHandler(
                std::make_exception_ptr(EProgrammingError(QStringLiteral("two"))));
            secondReturned = true;
            EXPECT_EQ(TExceptionDialogMail::CurrentExceptionDialog(), first);
            EXPECT_TRUE(Dialog->TextMemoText().endsWith(QStringLiteral("one.")));
        });
    EXPECT_TRUE(secondReturned);
}

// The log: byte-order mark once, each report after its stamp, the second after an empty line; lines
// right-trimmed and ended by CR LF.
TEST_F(ExceptDlgMail, SavingTwiceIntoOneFileKeepsBothReports) {
    // The log lies in a fresh temporary directory, which is removed together with the log when dir
    // leaves scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.log"));
    QByteArray expected;
    WithDialog(
        [] {
            TExceptionDialogMail::ExceptionHandler(
                std::make_exception_ptr(Exception(QStringLiteral("Bad value   \nsecond line"))));
        },
        [&](TExceptionDialogMail* Dialog) {
            // Both writes go into the same file from inside Check, because the expected text is
            // built from the live dialog's ComposeReportText.
            ASSERT_TRUE(Dialog->WriteReportToLog(path));
            ASSERT_TRUE(Dialog->WriteReportToLog(path));
            // The stamp is three lines of 78 characters each, every line ended by CR LF. The first
            // and third are 78 "=". The middle one is "= " (2), the 19-character time, 74 - 19 =
            // 55 spaces and " =" (2), which also adds up to 78.
            const QByteArray stamp = QByteArray(78, '=') + "\r\n= 2026-12-13 10:20:30" +
                                     QByteArray(74 - 19, ' ') + " =\r\n" + QByteArray(78, '=') + "\r\n";
            QByteArray report;
            // The expected report splits the composed text at CR LF, drops trailing spaces from
            // each piece, and ends every piece with CR LF, the last one included.
            for (QString line : Dialog->ComposeReportText().split(CRLF)) {
                while (line.endsWith(QLatin1Char(' '))) {
                    line.chop(1);
                }
                report += line.toUtf8() + "\r\n";
            }
            // The byte-order mark comes only before the first stamp. The second report follows an
            // empty line, that is, one extra CR LF after the first report's last line.
            expected = "\xEF\xBB\xBF" + stamp + report + "\r\n" + stamp + report;
        });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_EQ(written, expected);
    // The trailing blanks of the message's first line are gone, the line break is CR LF.
    EXPECT_TRUE(written.contains("\r\n\r\nBad value\r\nsecond line.\r\n"));
    // Appending must not write the mark a second time.
    EXPECT_EQ(written.count("\xEF\xBB\xBF"), 1);
}

TEST_F(ExceptDlgMail, AnUnwritableLogIsReportedAndNothingIsWritten) {
    QTemporaryDir dir;
    // The "missing" subdirectory is never created, so opening the log for writing fails.
    // WriteReportToLog must then return false and leave no file behind.
    const QString path = dir.filePath(QStringLiteral("missing/crash.log"));
    WithDialog(
        [] {
            TExceptionDialogMail::ExceptionHandler(std::make_exception_ptr(Exception(QStringLiteral("x"))));
        },
        [&](TExceptionDialogMail* Dialog) { EXPECT_FALSE(Dialog->WriteReportToLog(path)); });
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExceptDlgMail, CopyDetailsToggleAndMail) {
    WithDialog(
        [] {
            TExceptionDialogMail::ExceptionHandler(
                std::make_exception_ptr(Exception(QStringLiteral("Bad value"))));
        },
        [](TExceptionDialogMail* Dialog) {
            // Ctrl+C: the warning, an empty line, the whole details.
            QTest::keyClick(Dialog->findChild<QWidget*>(QStringLiteral("DetailsMemo")), Qt::Key_C,
                            Qt::ControlModifier);
            // Ctrl+C on the details memo puts the whole report on the clipboard, not only a
            // selection.
            const QString copied = QApplication::clipboard()->text();
            EXPECT_TRUE(copied.startsWith(
                Dialog->TextMemoText() + QStringLiteral("\r\n\r\n") + QString(78, QLatin1Char('-')) +
                QStringLiteral("\r\nException log with detailed tech info. Generated on "
                               "2026-12-13 10:20:30.\r\n")))
                << copied.left(400).toStdString();
            // The copy runs to the very last details line.
            EXPECT_TRUE(copied.endsWith(Dialog->DetailsLines().last()));

            // Opens with the details; hiding them fixes the height at the bevel; showing restores it.
            auto* details = Dialog->findChild<QPushButton*>(QStringLiteral("DetailsBtn"));
            EXPECT_TRUE(Dialog->DetailsVisible());
            EXPECT_EQ(details->text(), QStringLiteral("<< &Details"));
            // The expanded height is kept so the test can check that showing the details again
            // restores it exactly.
            const int full = Dialog->height();
            details->click();
            EXPECT_EQ(details->text(), QStringLiteral("&Details >>"));
            // Collapsed, the dialog is 110 high and its minimum equals its maximum, so it cannot
            // be resized.
            EXPECT_EQ(Dialog->height(), 110);
            EXPECT_EQ(Dialog->minimumHeight(), Dialog->maximumHeight());
            details->click();
            EXPECT_EQ(details->text(), QStringLiteral("<< &Details"));
            EXPECT_EQ(Dialog->height(), full);

            // The mail: recipient, subject, the report cut at a line end below the limit.
            const QUrl mail = Dialog->MailUrl();
            // MailUrl builds a mailto URL. Its path is the configured address, its subject is
            // "Error report - " plus the application name, and the report goes into a body query
            // item.
            EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
            EXPECT_EQ(mail.path(), QStringLiteral("bugs@orvex.example"));
            const QUrlQuery query(mail);
            EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                      QStringLiteral("Error report - ExceptDlgMailTest"));
            const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
            // The body must end with this request to attach the saved log, placed after the cut
            // report.
            const QString ask =
                QStringLiteral("\r\nPlease attach the log file saved with \"Save\" to this mail.");
            ASSERT_TRUE(body.endsWith(ask)) << body.right(200).toStdString();
            // The limit covers the whole body, the request included.
            EXPECT_LE(body.size(), TExceptionDialogMail::MailBodyLimit);
            // The full report is longer than a mail takes: it is cut where a line ends.
            const QString report = Dialog->ComposeReportText();
            ASSERT_GT(report.size(), TExceptionDialogMail::MailBodyLimit);
            // Once the request is removed, what remains must be a prefix of the report that stops
            // right before a CR LF, that is, at a line end.
            const QString kept = body.chopped(ask.size());
            EXPECT_TRUE(report.startsWith(kept));
            EXPECT_EQ(report.mid(kept.size(), 2), CRLF);
            // ... the last line that fits: one more would not.
            qsizetype next = report.indexOf(CRLF, kept.size() + 2);
            // The next line end is searched from just past that CR LF; if there is none, the
            // report's end counts. Adding that whole next line plus the request must exceed the
            // limit, which proves the cut kept as many lines as fit.
            next = next < 0 ? report.size() : next;
            EXPECT_GT(next + ask.size(), TExceptionDialogMail::MailBodyLimit);
        });
}

TEST_F(ExceptDlgMail, AWorkerThreadsExceptionIsHandedOverWithItsIdAndName) {
    // Written by the worker and read in Check. The join comes before the wait, so the write is
    // complete before it is read.
    qint64 workerId = 0;
    bool seen = false;
    WithDialog(
        [&] {
            std::thread worker([&] {
                // The name the details must show. At 10 characters it is within the 15 a Linux
                // thread name may hold.
                pthread_setname_np(pthread_self(), "PollThread");
                // gettid gives the kernel thread id. The details must print it both for the thread
                // and as the exception's thread id.
                workerId = gettid();
                try {
                    throw Exception(QStringLiteral("Lost in the worker"));
                } catch (...) {
                    // The worker only hands the exception over; no dialog is built on this thread.
                    TExceptionDialogMail::HandOverThreadException(std::current_exception());
                }
            });
            worker.join();
            // The report opens once the main thread's loop runs the handed-over call.
            ASSERT_TRUE(WaitFor([&] { return seen && !TExceptionDialogMail::DialogShowing(); }, 10s));
        },
        [&](TExceptionDialogMail* Dialog) {
            const QStringList details = Dialog->DetailsLines();
            EXPECT_TRUE(details.contains(QStringLiteral("Thread: %1 \"PollThread\"").arg(workerId)));
            EXPECT_TRUE(details.contains(QStringLiteral("Exception thread ID = %1").arg(workerId)));
            EXPECT_TRUE(Dialog->TextMemoText().endsWith(QStringLiteral("Lost in the worker.")));
            // seen is set only after the checks, so the wait in Raise ends once Check has run and
            // the dialog has gone.
            seen = true;
        });
}

}  // namespace
