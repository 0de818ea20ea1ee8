#include "Platform.SysCommand.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <thread>

TSysCommandResult RunSysCommand(const QString& Program, const QStringList& Arguments, const QString& Dir,
                                int TimeoutMs) {
    TSysCommandResult result;
    QProcess process;
    process.setProgram(Program);
    process.setArguments(Arguments);
    if (!Dir.isEmpty()) {
        process.setWorkingDirectory(Dir);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(TimeoutMs < 0 ? -1 : TimeoutMs)) {
        return result;
    }
    result.Started = true;
    if (!process.waitForFinished(TimeoutMs < 0 ? -1 : TimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.Finished = true;
    if (process.exitStatus() == QProcess::NormalExit) {
        result.ExitCode = process.exitCode();
    }
    result.Output = process.readAllStandardOutput();
    return result;
}

namespace {
// A detached program is no child of ours, so it cannot be waited for: it counts as ended once its
// process is gone or a zombie waiting for its new parent to reap it.
bool ProcessEnded(qint64 Pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    return ProcessStatEnded(stat.readAll());
}
}  // namespace

bool ProcessStatEnded(const QByteArray& Stat) {
    // "pid (name) S ...": the name may hold blanks and parentheses, the state follows the last ')'.
    const qsizetype close = Stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= Stat.size()) {
        return true;
    }
    const char state = Stat.at(close + 2);
    return state == 'Z' || state == 'X';
}

bool StartSysCommand(const QString& Program, const QStringList& Arguments, const QString& Dir, int TimeoutMs,
                     bool Wait) {
    qint64 pid = 0;
    if (!QProcess::startDetached(Program, Arguments, Dir, &pid) || pid <= 0) {
        return false;
    }
    if (!Wait) {
        return true;
    }
    const QDeadlineTimer deadline =
        TimeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(TimeoutMs);
    while (!ProcessEnded(pid)) {
        if (deadline.hasExpired()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
