// The files of /sys, /proc and /etc the platform layer reads, as the bytes one read of each gives:
// the machine id, a process's state line, the FTDI latency timer and an rfcomm port's remote
// address and channel. Byte 0 picks the file (for the rfcomm port, a zero byte parts its two
// attributes). A machine id is 16 bytes or none, a latency timer -1 or a value: any other result,
// crash or sanitizer report is a finding.

#include "Platform.Bluetooth.h"
#include "Platform.MachineIdentity.h"
#include "Platform.SerialPorts.h"
#include "Platform.SysCommand.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(Data + 1), static_cast<qsizetype>(Size - 1));
    switch (Data[0] % 4) {
        case 0: {
            const QByteArray id = MachineIdFromLine(bytes.left(63));
            if (!id.isEmpty() && id.size() != 16) {
                __builtin_trap();
            }
            break;
        }
        case 1:
            (void)ProcessStatEnded(bytes);
            break;
        case 2:
            if (TFtdiLatencyTimer::ParseValue(bytes.left(31)) < -1) {
                __builtin_trap();
            }
            break;
        default: {
            const qsizetype zero = bytes.indexOf('\0');
            const QByteArray address = zero < 0 ? bytes : bytes.left(zero);
            const QByteArray channel = zero < 0 ? QByteArray() : bytes.mid(zero + 1);
            (void)RfcommBindingFromAttributes(address.left(64), channel.left(64));
            break;
        }
    }
    return 0;
}
