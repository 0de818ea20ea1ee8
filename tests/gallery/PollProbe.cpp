// The running program's CPU while it polls: the whole program starts as usual, connects to the
// end-to-end tests' simulated controller (a child process on a pseudo-terminal, answering at the
// pace of a 38400 baud line), answers the checks after connecting, and once nothing is left to ask
// or write measures its own CPU time over the seconds given, nothing changing on the screen. Prints
// one line (CPU of the whole program, of the UI thread and of the other threads (the polling thread's
// share), in percent of one core; exchanges a second) and ends at once; each busy thread, with its
// wake-ups a second, goes to the error output. For scripts/bench.sh; not part of the program.
//   orvex_poll_probe [--seconds 60]

#include "App.Startup.h"
#include "ExceptDlgMail.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "MainWindowScenario.h"
#include "Win.FormMain.h"
#include "Win.SplashScreenOrvexQuarn.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace std::chrono_literals;

// The simulated controller in a child process, made before the program has any thread: its CPU is
// not the program's. Asked over a pipe, it tells how many requests it has answered; it ends when
// the pipe closes.
struct TSimChild {
    pid_t Pid = -1;
    int Ask = -1;
    int Answer = -1;
    QString Port;

    bool Start() {
        int ask[2];
        int answer[2];
        if (::pipe2(ask, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0) {
            return false;
        }
        Pid = ::fork();
        if (Pid < 0) {
            return false;
        }
        if (Pid == 0) {
            ::close(ask[1]);
            ::close(answer[0]);
            Serve(ask[0], answer[1]);
            std::_Exit(0);
        }
        ::close(ask[0]);
        ::close(answer[1]);
        Ask = ask[1];
        Answer = answer[0];
        const std::string line = ReadLine();
        Port = QString::fromStdString(line);
        return !Port.isEmpty();
    }
    long Requests() {
        if (::write(Ask, "?", 1) != 1) {
            return -1;
        }
        return std::atol(ReadLine().c_str());
    }
    std::string ReadLine() const {
        std::string line;
        char c = 0;
        while (::read(Answer, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    static void Serve(int Ask, int Answer) {
        TSimControllerRig rig;
        rig.sim.SetBaudRate(38400);
        auto say = [Answer](const std::string& Text) {
            const std::string line = Text + '\n';
            return ::write(Answer, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        };
        if (!say(rig.sim.PortPath().toStdString())) {
            return;
        }
        char c = 0;
        while (::read(Ask, &c, 1) == 1) {
            if (!say(std::to_string(rig.sim.Requests().size()))) {
                return;
            }
        }
    }
};

// CPU time in seconds of each thread of this process, by thread id, with its name and how often
// it went to sleep waiting for something (each wait ends in a wake-up).
struct TThreadTime {
    QString Name;
    double Seconds = 0;
    long Waits = 0;
};

long VoluntarySwitches(const QString& Tid) {
    QFile file(QStringLiteral("/proc/self/task/%1/status").arg(Tid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:")) {
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return 0;
}

std::map<QString, TThreadTime> ThreadTimes() {
    std::map<QString, TThreadTime> times;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray stat = file.readAll();
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open) {
            continue;
        }
        // After the name: state, then fields 4 on; utime and stime are fields 14 and 15.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13) {
            continue;
        }
        times[tid] = {QString::fromUtf8(stat.mid(open + 1, close - open - 1)),
                      (fields[11].toDouble() + fields[12].toDouble()) / tick, VoluntarySwitches(tid)};
    }
    return times;
}

double ProcessSeconds() {
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 13 ? 0
                              : (fields[11].toDouble() + fields[12].toDouble()) /
                                    static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void Report(TSimChild& Sim, long Requests0, double Process0, const std::map<QString, TThreadTime>& Threads0,
            const QElapsedTimer& Wall) {
    const double elapsed = static_cast<double>(Wall.elapsed()) / 1000;
    const long requests = Sim.Requests() - Requests0;
    const double process = ProcessSeconds() - Process0;
    const auto threads = ThreadTimes();
    double ui = 0;
    double others = 0;
    const QString main = QString::number(::getpid());
    for (const auto& [tid, time] : threads) {
        const auto before = Threads0.find(tid);
        const bool known = before != Threads0.end();
        const double used = time.Seconds - (known ? before->second.Seconds : 0);
        const long waits = time.Waits - (known ? before->second.Waits : 0);
        (tid == main ? ui : others) += used;
        if (used / elapsed >= 0.001) {
            std::fprintf(stderr, "thread %s: %.2f %%, %.0f wake-ups/s\n", qUtf8Printable(time.Name),
                         100 * used / elapsed, waits / elapsed);
        }
    }
    std::printf(
        "cpu_percent=%.2f ui_thread_percent=%.2f other_threads_percent=%.2f exchanges_per_s=%.1f "
        "seconds=%.1f\n",
        100 * process / elapsed, 100 * ui / elapsed, 100 * others / elapsed, requests / elapsed, elapsed);
    std::fflush(stdout);
    std::_Exit(0);  // closing would ask the user, and tearing down is no part of the figure
}

}  // namespace

int main(int argc, char* argv[]) {
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    TSimChild sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "the simulated controller did not start\n");
        return 2;
    }
    TOrvexApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("orvex"));
    InstallEditionSplashScreen();
    TExceptionDialogMail::Install(QStringLiteral("support@orvex.example"));

    // The build tree is no complete installation: start anyway. Later questions (the checks after
    // connecting offer to repair the simulated controller's blank settings) are answered Yes.
    QTimer answer;
    AnswerModalDialogs(answer);

    // A port search (the start's, a reconnection) finds the simulated controller alone.
    auto* startup = new TSimPortStartup;
    startup->Port = sim.Port;
    bool checksDone = false;
    const auto measure = [&] {
        ConnectToPort(*startup, sim.Port);
        TOrvexManager* manager = startup->Manager();
        if (!manager->IsApplicationModeActive() || !WaitFor(
                                                       [&] {
                                                           return checksDone &&
                                                                  !QApplication::activeModalWidget() &&
                                                                  !manager->GetPendingSettingsWrite();
                                                       },
                                                       60s)) {
            std::fprintf(stderr, "not connected: %s\n", qUtf8Printable(DescribeWindows()));
            std::_Exit(3);
        }
        // Measured in the program's own event loop (a wait here would poll the loop itself), from
        // 2 s on, once what connecting started has settled. The dialog answerer, the probe's work
        // and not the program's, looks every 5 ms until then and only now and then while measuring
        // (a message that still comes, the update check's, is read and closed as a user would).
        QTimer::singleShot(2000, [&sim, &answer, seconds] {
            answer.setInterval(250);
            const long requests0 = sim.Requests();
            const double process0 = ProcessSeconds();
            const auto threads0 = ThreadTimes();
            auto* wall = new QElapsedTimer;
            wall->start();
            QTimer::singleShot(seconds * 1000, [&sim, requests0, process0, threads0, wall] {
                Report(sim, requests0, process0, threads0, *wall);
            });
        });
    };
    const auto onShown = [&](TFormMainOrvex* Form) {
        NoteWhenRun(OrvexControllerVcl->FOnCheckVariablesAfterConnect, checksDone);
        // Connected by the measurement, as choosing the port in the Port menu connects.
        OrvexControllerVcl->MarkGasEcuOffline(true, false, false);
        StartScenario(Form, measure);
    };
    return RunProgram(app, onShown, {}, startup);
}
