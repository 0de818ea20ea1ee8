#pragma once
// A pseudo-terminal pair for link tests: the slave path is the "serial port" the transport opens,
// the master is the controller's end of the line.
//
// The pair also keeps one descriptor of the slave open, so the master never sees a hang-up while the
// transport has the port closed; only CloseMaster hangs the line up (the transport then gets EIO).

#include <QString>

class TPty {
public:
    // Raises std::runtime_error when no pseudo-terminal can be had.
    TPty();
    ~TPty();
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    // Non-blocking, close-on-exec; -1 after CloseMaster.
    int MasterFd() const { return FMaster; }
    // The descriptor of the slave kept by the pair (for tcsetattr/tcgetattr in tests).
    int SlaveFd() const { return FSlave; }
    const QString& SlavePath() const { return FSlavePath; }
    // Hangs the line up: the slave side reads EIO from now on.
    void CloseMaster();

private:
    int FMaster = -1;
    int FSlave = -1;
    QString FSlavePath;
};
