#pragma once
// What a user may pick in a file dialog that is not a file: FIFOs, devices, huge files, files
// the user may write but not read. For the tests of the loaders and savers.

#include <QString>

#include <chrono>
#include <functional>

// Makes a FIFO at Path (no writer ever opens it).
void MakeFifo(const QString& Path);

// Makes a sparse file of Size bytes at Path (costs no disk space).
void MakeSparseFile(const QString& Path, qint64 Size);

// Runs Work on a thread of its own and waits up to Limit for it. A loader that blocks on a FIFO
// or reads /dev/zero until memory runs out never returns: the test program then ends at once
// with a failure naming What, since the blocked thread cannot be stopped.
void RunWithin(const std::function<void()>& Work, std::chrono::milliseconds Limit, const char* What);

// While alive, the permission bits hold for this thread even when the tests run as root (the
// capabilities that override them are dropped from its effective set and restored at the end).
class TPermissionBitsHold {
public:
    TPermissionBitsHold();
    ~TPermissionBitsHold();
    TPermissionBitsHold(const TPermissionBitsHold&) = delete;
    TPermissionBitsHold& operator=(const TPermissionBitsHold&) = delete;

private:
    bool FDropped = false;
    unsigned FSaved[2] = {0, 0};
};
