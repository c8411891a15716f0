/*
 * Gives a thread a Linux eventfd it can poll as a wake-up flag, keeps the session's read
 * time-outs, and raises the calling thread's priority. signal adds one to the eventfd counter,
 * clear reads the counter back to zero, and signalled polls it without waiting. setTimeouts keeps
 * only the three read fields, and readTimeouts hands them back as a CommTimeouts.
 */
#include "serial/PortSession.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace serial {

EventFd::~EventFd() {
    if (fd_ >= 0) ::close(fd_);
}

bool EventFd::create() {
    if (fd_ < 0) fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd_ >= 0;
}

void EventFd::signal() {
    const uint64_t one = 1;
    // Only a counter at its maximum refuses, and that is signalled anyway.
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void EventFd::clear() {
    uint64_t count = 0;
    // A non-blocking read returns the whole counter and resets it; on a zero counter it fails with
    // EAGAIN, which changes nothing.
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}

bool EventFd::signalled() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void PortSession::setTimeouts(const CommTimeouts& t) {
    readInterval_ = t.ReadIntervalTimeout;
    readMultiplier_ = t.ReadTotalTimeoutMultiplier;
    readConstant_ = t.ReadTotalTimeoutConstant;
}

CommTimeouts PortSession::readTimeouts() const {
    CommTimeouts t;
    t.ReadIntervalTimeout = readInterval_;
    t.ReadTotalTimeoutMultiplier = readMultiplier_;
    t.ReadTotalTimeoutConstant = readConstant_;
    return t;
}

void RaiseThreadPriority(int steps) {
    // Linux keeps a nice value per thread; five nice levels make one step.
    const id_t self = static_cast<id_t>(gettid());
    // getpriority may return -1 as a real nice value, so only errno, cleared first, shows a
    // failure.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (errno != 0) return;
    // For example, steps 2 from nice 0 gives -10, and from -15 it stops at -20.
    setpriority(PRIO_PROCESS, self, std::max(-20, current - 5 * steps));
}

}  // namespace serial
