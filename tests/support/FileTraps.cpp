/*
 * Builds file-system traps for loader tests and guards against hangs. RunWithin polls a flag set
 * by a worker thread and ends the process when the limit passes. TPermissionBitsHold uses raw
 * capget and capset to remove the two DAC override capabilities from the calling thread's
 * effective set, then puts the saved effective sets back on destruction.
 */
#include "FileTraps.h"

#include "WaitFor.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

void MakeFifo(const QString& Path) {
    if (::mkfifo(QFile::encodeName(Path).constData(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
}

void MakeSparseFile(const QString& Path, qint64 Size) {
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(Size)) {
        throw std::runtime_error("sparse file not made");
    }
}

void RunWithin(const std::function<void()>& Work, std::chrono::milliseconds Limit, const char* What) {
    // Shared so the flag outlives this frame in the worker, which is never joined on the failure
    // path.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([Work, done] {
        Work();
        done->store(true);
    });
    if (!WaitFor([&done] { return done->load(); }, Limit)) {
        // Flushed explicitly because _Exit does not flush stdio. _Exit also skips destroying the
        // joinable worker, which would call std::terminate.
        std::fprintf(stderr, "FAILED: %s did not return within %lld ms\n", What,
                     static_cast<long long>(Limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    worker.join();
}

namespace {
// Both capability numbers are below 32, so they sit in data[0] of the two-word version-3 layout.
constexpr unsigned KOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool CapGet(__user_cap_data_struct (&Data)[2]) {
    // Pid 0 addresses the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, Data) == 0;
}
bool CapSet(__user_cap_data_struct (&Data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, Data) == 0;
}
}  // namespace

TPermissionBitsHold::TPermissionBitsHold() {
    __user_cap_data_struct data[2]{};
    // When capget fails or neither capability is effective, FDropped stays false and the
    // destructor does nothing.
    if (!CapGet(data) || (data[0].effective & KOverrides) == 0) {
        return;
    }
    FSaved[0] = data[0].effective;
    FSaved[1] = data[1].effective;
    // Only the effective set is cleared; permitted is kept so the destructor may raise them again.
    data[0].effective &= ~KOverrides;
    FDropped = CapSet(data);
}

TPermissionBitsHold::~TPermissionBitsHold() {
    if (!FDropped) {
        return;
    }
    __user_cap_data_struct data[2]{};
    // Reads the current sets afresh so that only the effective words are replaced.
    if (CapGet(data)) {
        data[0].effective = FSaved[0];
        data[1].effective = FSaved[1];
        CapSet(data);
    }
}
