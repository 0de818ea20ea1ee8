// Start-up figures of the program against a bare Qt Widgets window started the same way: the time
// from the launch to the first paint of the main window and the resident memory then (current and
// peak) and the number of shared libraries mapped then, printed as one line, after which the process ends at
// once. The program starts as its main block starts it, splash screen included. Built twice:
// orvex_startup_probe (the program) and orvex_bare_probe (ORVEX_BARE_PROBE, linked with Qt Widgets alone: a
// bare main window). For scripts/startup-bench.sh; not part of the program.
//   orvex_startup_probe --launched <ns since the epoch when the caller started it> [--trace]
//     --trace: each start-up step's start, in ms since the launch, on the error output
//   orvex_bare_probe --launched <ns>

#ifndef ORVEX_BARE_PROBE
#include "App.Startup.h"
#include "ExceptDlgMail.h"
#include "Win.FormMain.h"
#include "Win.SplashScreenOrvexQuarn.h"
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// kB of a line "Name:   1234 kB" of /proc/self/status.
long StatusKib(const QByteArray& Status, const char* Name) {
    for (const QByteArray& line : Status.split('\n')) {
        if (line.startsWith(Name)) {
            return line.mid(static_cast<int>(qstrlen(Name))).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Shared libraries in /proc/self/maps, each counted once.
long MappedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return -1;
    }
    QSet<QByteArray> paths;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.indexOf(".so", slash) >= 0) {
            paths.insert(line.mid(slash));
        }
    }
    return paths.size();
}

double SinceMs(qint64 LaunchedNs) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() -
                               LaunchedNs) /
           1e6;
}

// Reports once the first paint of any widget of the watched window has ended, then quits.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(qint64 LaunchedNs) : FLaunchedNs(LaunchedNs) {}
    void Watch(QWidget* Window) {
        FWindow = Window;
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        auto* widget = Event->type() == QEvent::Paint ? qobject_cast<QWidget*>(Watched) : nullptr;
        if (widget && FWindow && widget->window() == FWindow && !FDone) {
            FDone = true;
            QTimer::singleShot(0, this, [this] { Report(); });
        }
        return false;
    }

private:
    void Report() {
        const double ms = SinceMs(FLaunchedNs);
        QFile status(QStringLiteral("/proc/self/status"));
        const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
        std::printf("first_paint_ms=%.1f rss_kib=%ld hwm_kib=%ld libs=%ld\n", ms, StatusKib(text, "VmRSS:"),
                    StatusKib(text, "VmHWM:"), MappedLibraries());
        std::fflush(stdout);
        // Gone at once: closing would ask the user, and tearing down is no part of the figure.
        std::_Exit(0);
    }
    qint64 FLaunchedNs;
    QWidget* FWindow = nullptr;
    bool FDone = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    qint64 launched = 0;
    [[maybe_unused]] bool trace = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--launched") == 0 && i + 1 < argc) {
            launched = QByteArray(argv[++i]).toLongLong();
        } else if (qstrcmp(argv[i], "--trace") == 0) {
            trace = true;
        }
    }
    TFirstPaint probe(launched);
#ifdef ORVEX_BARE_PROBE
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1016, 529);
    probe.Watch(&window);
    window.show();
    return app.exec();
#else
    TOrvexApplication app(argc, argv);
    // As the main block starts the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvex"));
    InstallEditionSplashScreen();
    TExceptionDialogMail::Install(QStringLiteral("support@orvex.example"));
    // The build tree is no complete installation: start anyway.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = QApplication::activeModalWidget();
        auto* text = box ? box->findChild<QLabel*>(QStringLiteral("Message")) : nullptr;
        auto* yes = box ? box->findChild<QPushButton*>(QStringLiteral("Yes")) : nullptr;
        if (text && yes &&
            text->text().startsWith(QLatin1String("The following components could not be found:"))) {
            yes->click();
        }
    });
    answer.start(20);
    std::function<void(const QString&)> onTrace;
    if (trace) {
        onTrace = [launched](const QString& What) {
            std::fprintf(stderr, "%8.1f %s\n", SinceMs(launched), qPrintable(What));
        };
    }
    return RunProgram(
        app,
        [&](TFormMainOrvex* Form) {
            if (onTrace) {
                onTrace(QStringLiteral("shown"));
            }
            probe.Watch(Form);
        },
        onTrace);
#endif
}
