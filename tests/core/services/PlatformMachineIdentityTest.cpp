// labels: core
// The computer code: its scrambling, its derivation from the machine id (golden values computed
// independently with HMAC-SHA256), and that separate runs of the program agree on it; the
// processor description and the parsing of hardware queries.

#include "Platform.MachineIdentity.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Writes the content to a file inside the temporary directory and returns its path; a failed open
// is reported but does not stop the test.
QString IdFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Content) {
    const QString path = Dir.filePath(Name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Content);
    return path;
}

TEST(MachineIdentity, ComputerCodeScramblesTheSerial) {
    // Serial 8 scrambles to 1 and serial 1 to 0x20000000 before the XOR; serial 0 leaves the
    // constant itself.
    EXPECT_EQ(ComputerCodeOf(8), 0x00000001u ^ 0x3C71D0E4u);
    EXPECT_EQ(ComputerCodeOf(1), 0x20000000u ^ 0x3C71D0E4u);
    EXPECT_EQ(ComputerCodeOf(0), 0x3C71D0E4u);
    // Eight upper-case hex digits with leading zeros, split four and four by a dash.
    EXPECT_EQ(ComputerCodeText(0x3C71D0E5u), QStringLiteral("3C71-D0E5"));
    EXPECT_EQ(ComputerCodeText(0x000A00B0u), QStringLiteral("000A-00B0"));
}

TEST(MachineIdentity, SerialComesFromTheFirstValidMachineId) {
    QTemporaryDir dir;
    const QString a = IdFile(dir, QStringLiteral("a"), "0123456789abcdef0123456789abcdef\n");
    const QString b = IdFile(dir, QStringLiteral("b"), "FEDCBA9876543210FEDCBA9876543210");
    const QString shortId = IdFile(dir, QStringLiteral("short"), "0123456789abcdef0123456789abcde\n");
    const QString notHex = IdFile(dir, QStringLiteral("nothex"), "0123456789abcdef0123456789abcdeg\n");
    const QString missing = dir.filePath(QStringLiteral("missing"));

    // Golden values for file a: the serial, and the code text derived from it.
    EXPECT_EQ(MachineSerial({a}), 0x388AE03Du);
    EXPECT_EQ(ComputerCodeText(ComputerCodeOf(MachineSerial({a}))), QStringLiteral("9B60-8CE3"));
    EXPECT_EQ(MachineSerial({b}), 0x225F4E30u) << "upper-case digits are the same id";
    // Missing, short (31 digits) and non-hex files are skipped; the first valid one, b, decides
    // the result, so the later a is ignored.
    EXPECT_EQ(MachineSerial({missing, shortId, notHex, b, a}), 0x225F4E30u);
    // No valid id gives serial 0.
    EXPECT_EQ(MachineSerial({missing, notHex}), 0u);
}

// Prints the computer code of the id file named in the environment; run as a separate program by
// the test below.
TEST(MachineIdentity, DISABLED_PrintComputerCode) {
    // The id file path comes from the environment, which the parent test sets for each child run.
    const QString file = qEnvironmentVariable("ORVEX_TEST_MACHINE_ID");
    std::printf("CODE=%s\n", qPrintable(ComputerCodeText(ComputerCodeOf(MachineSerial({file})))));
}

TEST(MachineIdentity, TwoRunsOfTheProgramGiveTheSameCode) {
    QTemporaryDir dir;
    const QString id = IdFile(dir, QStringLiteral("machine-id"), "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    const QString expected = QStringLiteral("CODE=") + ComputerCodeText(ComputerCodeOf(MachineSerial({id})));
    for (int run = 0; run < 2; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEX_TEST_MACHINE_ID"), id);
        child.setProcessEnvironment(env);
        // Starts this same test binary again through /proc/self/exe, running only the disabled
        // printing test, so each result comes from a fresh process.
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=MachineIdentity.DISABLED_PrintComputerCode")});
        // Waits up to 30 seconds for each child before failing.
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_TRUE(QString::fromLocal8Bit(child.readAllStandardOutput()).contains(expected)) << run;
    }
}

TEST(MachineIdentity, NativeCpuInfoInTheReportsNumbering) {
    const QString intel = QStringLiteral(
        "processor\t: 0\ncpu family\t: 6\nmodel\t\t: 158\nmodel name\t: Some CPU\n"
        "stepping\t: 10\n");
    // Golden output for an x86_64 cpuinfo excerpt.
    EXPECT_EQ(NativeCpuInfo(QStringLiteral("x86_64"), intel), QStringLiteral("8664 - 9 - 0 - 6 - 40458"));
    EXPECT_EQ(NativeCpuInfo(QStringLiteral("arm64"), QStringLiteral("CPU part\t: 0xd08\n")),
              QStringLiteral("0 - 12 - 0 - 0 - 0"));
}

TEST(MachineIdentity, QueryAnswerIsTheLineAfterTheHeadings) {
    QString answer;
    // The count 1 skips the single heading line, and the answer is the next line with its blanks
    // trimmed.
    EXPECT_TRUE(HardwareQueryAnswer("SERIAL\r\n  S3Z9NB0K  \r\nOTHER\r\n", 1, answer));
    EXPECT_EQ(answer, QStringLiteral("S3Z9NB0K"));
    // Output with only a heading and no line after it yields no answer.
    EXPECT_FALSE(HardwareQueryAnswer("SERIAL\n", 1, answer)) << "the heading alone answers nothing";
    EXPECT_FALSE(HardwareQueryAnswer("", 0, answer));
    // With no heading to skip, the first line is the answer.
    EXPECT_TRUE(HardwareQueryAnswer("BSN12345\n", 0, answer));
    EXPECT_EQ(answer, QStringLiteral("BSN12345"));
    // "cpu" has no hardware query, while "diskdrive" does.
    EXPECT_FALSE(HardwareQueryFor(QStringLiteral("cpu")).IsValid());
    EXPECT_TRUE(HardwareQueryFor(QStringLiteral("diskdrive")).IsValid());
}

}  // namespace
