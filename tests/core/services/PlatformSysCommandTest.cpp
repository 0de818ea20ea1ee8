// labels: core
// Other programs run without a shell and within their time-out: a query that hangs is stopped and
// reported as not finished; a started program that outlives the wait is left running.

#include "Platform.SysCommand.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

// Writes a /bin/sh script that only its owner may read, write and run. It uses EXPECT rather than
// ASSERT because ASSERT can only be used in functions that return void.
QString Script(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Body) {
    const QString path = Dir.filePath(Name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + Body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(SysCommand, ArgumentsReachTheProgramUninterpreted) {
    QTemporaryDir dir;
    // The argument holds shell syntax; echo prints it back as one literal argument, and no "made"
    // file appears, so no shell read the text.
    const TSysCommandResult echo =
        RunSysCommand(QStringLiteral("echo"), {QStringLiteral("$HOME; touch made")}, dir.path(), 5000);
    EXPECT_TRUE(echo.Started && echo.Finished);
    EXPECT_EQ(echo.ExitCode, 0);
    EXPECT_EQ(echo.Output, QByteArray("$HOME; touch made\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("made"))));

    // A program that does not exist is reported as never started.
    EXPECT_FALSE(RunSysCommand(dir.filePath(QStringLiteral("absent")), {}, QString(), 5000).Started);
}

TEST(SysCommand, AHungQueryIsStoppedAtItsTimeout) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // The script writes its own pid to the file named by its argument, then exec replaces the
    // shell with sleep under the same pid, so the recorded pid is the process that has to be
    // stopped.
    const QString hang = Script(dir, QStringLiteral("hang"), "echo $$ > \"$1\"\nexec sleep 30\n");
    // Ten seconds is well below the 30 s sleep, so the test fails if RunSysCommand waits for the
    // program instead of stopping it at 300 ms.
    QDeadlineTimer limit(10000);
    const TSysCommandResult run = RunSysCommand(hang, {pidFile}, QString(), 300);
    EXPECT_TRUE(run.Started);
    EXPECT_FALSE(run.Finished);
    EXPECT_FALSE(limit.hasExpired());
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pid = file.readAll().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // A killed process that has not been reaped still has a /proc entry, so its absence shows both
    // steps happened.
    EXPECT_FALSE(QDir(QStringLiteral("/proc/") + QString::fromLatin1(pid)).exists()) << "killed and reaped";
}

TEST(SysCommand, StartedProgramsAreWaitedForOrLeftRunning) {
    QTemporaryDir dir;
    const QString quick = Script(dir, QStringLiteral("quick"), "exit 3\n");
    // The script exits with 3 and the call still succeeds.
    EXPECT_TRUE(StartSysCommand(quick, {}, dir.path(), 5000, true)) << "ending in time is all that counts";
    EXPECT_TRUE(StartSysCommand(quick, {}, dir.path(), 0, false));
    EXPECT_FALSE(StartSysCommand(dir.filePath(QStringLiteral("absent")), {}, dir.path(), 5000, true));

    const QString slow = Script(dir, QStringLiteral("slow"), "sleep 1\ntouch \"$PWD/done\"\n");
    // The 100 ms wait runs out before the 1 s sleep ends, so the call reports false. The "done"
    // file that appears later shows the script kept running.
    EXPECT_FALSE(StartSysCommand(slow, {}, dir.path(), 100, true));
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("done"))); }, 10s))
        << "the program was not stopped at the time-out";
}

}  // namespace
