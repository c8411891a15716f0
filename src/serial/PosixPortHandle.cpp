#include "serial/PortHandle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "serial/PortDiscovery.h"

namespace serial {

namespace {

int openDevice(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

}  // namespace

PortHandle::OpenError PortHandle::open(const std::string& path) {
    close();
    const int fd = openDevice(path);
    if (fd < 0) return OpenError::CannotOpen;
    fd_ = fd;
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        close();
        return OpenError::CannotOpen;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) {
        close();
        return OpenError::NotCharDevice;
    }
    if (!isatty(fd_)) {
        close();
        return OpenError::NotTerminal;
    }
    // Refused for nobody but root, whom the lock above already binds.
    exclusive_ = ioctl(fd_, TIOCEXCL) == 0;
    return OpenError::None;
}

void PortHandle::close() {
    if (fd_ < 0) return;
    if (exclusive_) {
        // The flag outlives this descriptor on a tty that stays allocated
        // (a pty whose other end is still open): clear it for the next user.
        ioctl(fd_, TIOCNXCL);
        exclusive_ = false;
    }
    tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
}

std::string DevicePath(const std::string& commName) {
    if (commName.find('/') != std::string::npos) return commName;
    return "/dev/" + commName;
}

bool ProbePort(const std::string& path) { return ProbePortState(path) == PortState::Free; }

PortState ProbePortState(const std::string& path) {
    const int fd = openDevice(path);
    // A terminal another process made exclusive (TIOCEXCL) refuses the open.
    if (fd < 0) return errno == EBUSY ? PortState::Held : PortState::Unusable;
    PortState state = PortState::Unusable;
    if (isatty(fd)) state = flock(fd, LOCK_EX | LOCK_NB) == 0 ? PortState::Free : PortState::Held;
    ::close(fd);  // releases the lock
    return state;
}

}  // namespace serial
