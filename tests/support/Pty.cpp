/*
 * Opens a non-blocking master pseudo-terminal, grants and unlocks it, resolves the slave's path
 * and opens one slave descriptor that the pair keeps; each failure closes what was opened and
 * throws.
 */
#include "Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

TPty::TPty() {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
        // errno is saved before close can overwrite it.
        const int code = errno;
        if (FMaster >= 0) {
            ::close(FMaster);
        }
        throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(code));
    }
    char name[128];
    if (::ptsname_r(FMaster, name, sizeof name) != 0) {
        ::close(FMaster);
        throw std::runtime_error("ptsname_r failed");
    }
    FSlavePath = QString::fromLocal8Bit(name);
    FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlave < 0) {
        ::close(FMaster);
        throw std::runtime_error(std::string("cannot open ") + name);
    }
}

TPty::~TPty() {
    CloseMaster();
    if (FSlave >= 0) {
        ::close(FSlave);
    }
}

void TPty::CloseMaster() {
    if (FMaster >= 0) {
        ::close(FMaster);
        // Resetting to -1 lets the destructor call this again without closing twice.
        FMaster = -1;
    }
}
