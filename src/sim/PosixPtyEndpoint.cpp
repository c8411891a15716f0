/*
 * Opens a pseudo-terminal pair, sets the slave side raw at 1,000,000 baud with two stop bits, puts
 * the master in packet mode and non-blocking, and makes a symbolic link at link_ that points to
 * the slave's path. If any step throws, the constructor closes what it opened so far and rethrows.
 * Close removes the link and closes both descriptors; calling it again does nothing more.
 */
#include "sim/PtyEndpoint.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// errno is read when the error is built, so it must be built before any other system call can
// change errno.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PtyEndpoint::PtyEndpoint(std::filesystem::path link) : link_(std::move(link)) {
    try {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0) throw SystemError("posix_openpt");
        if (grantpt(master_) != 0 || unlockpt(master_) != 0) throw SystemError("unlockpt");
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0) throw SystemError("ptsname");
        slavePath_ = name;
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) throw SystemError("open " + slavePath_);

        termios tio{};
        if (tcgetattr(slave_, &tio) != 0) throw SystemError("tcgetattr");
        cfmakeraw(&tio);
        cfsetispeed(&tio, B1000000);
        cfsetospeed(&tio, B1000000);
        tio.c_cflag |= CSTOPB | CLOCAL | CREAD;
        if (tcsetattr(slave_, TCSANOW, &tio) != 0) throw SystemError("tcsetattr");

        int on = 1;
        // In packet mode each read from the master starts with a status byte ahead of the data.
        if (ioctl(master_, TIOCPKT, &on) != 0) throw SystemError("TIOCPKT");
        const int flags = fcntl(master_, F_GETFL);
        if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) throw SystemError("O_NONBLOCK");

        std::error_code ec;
        const auto status = std::filesystem::symlink_status(link_, ec);
        // A link already at the path is replaced; a regular file or directory there is refused.
        if (!ec && std::filesystem::exists(status) && !std::filesystem::is_symlink(status))
            throw std::runtime_error(link_.string() + " exists and is not a link");
        // The link is made under a temporary name and renamed over link_, so an old link there is
        // replaced in one step.
        const std::filesystem::path temporary = link_.string() + ".new";
        std::filesystem::remove(temporary, ec);
        if (symlink(slavePath_.c_str(), temporary.c_str()) != 0) throw SystemError("symlink " + temporary.string());
        if (rename(temporary.c_str(), link_.c_str()) != 0) {
            // Built before unlink so its message keeps the rename's errno.
            const auto error = SystemError("rename to " + link_.string());
            unlink(temporary.c_str());
            throw error;
        }
        linked_ = true;
    } catch (...) {
        Close();
        throw;
    }
}

PtyEndpoint::~PtyEndpoint() { Close(); }

// Resetting both descriptors to -1 makes a second call, such as the destructor's after an explicit
// Close, close nothing twice.
void PtyEndpoint::Close() {
    if (linked_) {
        unlink(link_.c_str());
        linked_ = false;
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    slave_ = master_ = -1;
}

}  // namespace sim
