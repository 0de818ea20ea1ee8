#pragma once
// Other programs, started with an argument list and never through a shell, so no text can change
// what runs. Both calls block their caller (at most for the time-out given); any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TSysCommandResult {
    bool Started = false;
    bool Finished = false;  // ended within the time-out
    int ExitCode = -1;      // when Finished and not crashed
    QByteArray Output;      // standard output; standard error is dropped
};

// Runs Program (a path, or a name looked up in PATH) in Dir (empty: the current folder) and
// collects its output. TimeoutMs < 0 waits without limit. A child still running after TimeoutMs is
// killed, so a hung query leaves nothing behind.
TSysCommandResult RunSysCommand(const QString& Program, const QStringList& Arguments, const QString& Dir,
                                int TimeoutMs);

// Starts Program detached: it is no child of the program and outlives it. Without Wait: whether it
// started. With Wait: true only when it started and ended within TimeoutMs (< 0: no limit); when it
// is still running then, the result is false and it is left running.
// Whether a process whose /proc/<pid>/stat holds Stat has ended: a zombie, dead, or a line
// without the state after its name.
bool ProcessStatEnded(const QByteArray& Stat);

bool StartSysCommand(const QString& Program, const QStringList& Arguments, const QString& Dir, int TimeoutMs,
                     bool Wait);
