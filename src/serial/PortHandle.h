#pragma once
// An open serial device held exclusively. Closing flushes both directions
// first: a tty close otherwise waits (up to 30 s) for unsent output to drain.
#include <string>

namespace serial {

class PortHandle {
public:
    enum class OpenError { None, CannotOpen, NotCharDevice, NotTerminal };

    PortHandle() = default;
    ~PortHandle() { close(); }
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;

    // Opens the device non-blocking and takes it for this process alone:
    // an advisory lock (which also binds root) plus TIOCEXCL. A device that
    // another holder has locked or made exclusive gives CannotOpen.
    OpenError open(const std::string& path);
    void close();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool exclusive_ = false;
};

// The device path of a port name: names without a folder live in /dev.
std::string DevicePath(const std::string& commName);

// True when the device opens and nobody holds it; leaves nothing behind.
bool ProbePort(const std::string& path);

}  // namespace serial
