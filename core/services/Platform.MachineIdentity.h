#pragma once
// What the program knows of the machine it runs on: the 32-bit computer code (shown on the
// workshop page and sent in the controller's standard-readings request), file-system serials, the
// user and the processor, and the commands that report hardware serial numbers. Any thread.

#include "Lib.Rtl.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// An operating-system call failed; the text is the system's.
class EOSError : public Exception {
public:
    EOSError(int Code, const QString& Text);
    int ErrorCode;
};

// The scrambling of a 32-bit serial into a computer code: rotated right by 3 bits, then XOR
// 0x3C71D0E4 (so 8 gives 0x3C71D0E5 and 0 the mask itself).
std::uint32_t ComputerCodeOf(std::uint32_t Serial);
// "%.4X-%.4X": the high and the low 16 bits.
QString ComputerCodeText(std::uint32_t Code);

// The files that may hold the machine's id, in the order they are tried.
QStringList DefaultMachineIdFiles();
// The machine's serial from its machine id (32 hexadecimal digits, the first line of the first file
// that holds one): the first 32 bits of HMAC-SHA256 keyed with the 128-bit id over the program's
// own application id, so the code is the same on every run and boot while the id itself, which
// the system asks to keep private, never leaves the machine. 0 when no file holds an id.
// The 16 bytes of a machine id from the first line of its file (at most 63 bytes, as read), or
// empty when the line holds no 32 hex digits.
QByteArray MachineIdFromLine(const QByteArray& Line);

std::uint32_t MachineSerial(const QStringList& IdFiles = DefaultMachineIdFiles());
// A serial of the file system that holds Path (its statvfs id, both halves folded into 32 bits);
// 0 when it cannot be read.
std::uint32_t FileSystemSerial(const QString& Path);

// The name of the user running the program; raises EOSError when the system does not know it.
QString LoggedUserName();
// "%d - %d - %d - %d - %d": processor type, processor architecture, 0, level and revision in the
// numbering of the Windows system information the program's reports use (x86-64: 8664 and 9, the
// family as level, model × 256 + stepping as revision), from Qt's architecture name and the text
// of /proc/cpuinfo; 0 for what they do not tell.
QString NativeCpuInfo(const QString& Architecture, const QString& CpuInfo);

// A command that prints one hardware serial number: run without a shell; the serial is the line
// after HeadingLines heading lines.
struct THardwareQuery {
    QString Program;
    QStringList Arguments;
    int HeadingLines = 0;
    bool IsValid() const { return !Program.isEmpty(); }
};
// "cpu", "baseboard", "diskdrive"; no query (invalid) for a class the system cannot report (a
// processor has no readable serial number).
THardwareQuery HardwareQueryFor(const QString& DeviceClass);
// The serial in a query's output, trimmed; false when the output has no line after the headings.
bool HardwareQueryAnswer(const QByteArray& Output, int HeadingLines, QString& Answer);
