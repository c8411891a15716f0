#include "serial/WriteThread.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace serial {

namespace {

enum class Wake { Close, Ready, LineGone, Failed };

// Waits for the close event or for `events` on `fd`.
Wake waitFor(PortSession& s, int fd, short events) {
    pollfd fds[2] = {{s.closeEvent.fd(), POLLIN, 0}, {fd, events, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return Wake::Failed;
        }
        if (fds[0].revents) return Wake::Close;
        if (fds[1].revents & events) return Wake::Ready;
        return Wake::LineGone;
    }
}

// False when the thread must end: the port is closing (quietly) or the
// line failed (after posting the hang-up).
bool writeBlock(PortSession& s, const std::vector<uint8_t>& block) {
    size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::write(s.port.fd(), block.data() + done, block.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The driver's queue is full: wait for room, or for the close.
            const Wake wake = waitFor(s, s.port.fd(), POLLOUT);
            if (wake == Wake::Ready) continue;
            if (wake != Wake::Close) s.hangup();
            return false;
        }
        // EIO, ENXIO, ENODEV: the device has gone.
        s.hangup();
        return false;
    }
    return true;
}

void transmit(PortSession& s) {
    RunTransmitter(s.writes, s,
                   {.closing = [&s] { return s.closeEvent.signalled(); },
                    .waitForBlocks =
                        [&s] {
                            const Wake wake = waitFor(s, s.writeWake.fd(), POLLIN);
                            if (wake == Wake::Ready) {
                                s.writeWake.clear();
                                return true;
                            }
                            if (wake != Wake::Close) s.hangup();
                            return false;
                        },
                    .write = [&s](std::vector<uint8_t>& block) { return writeBlock(s, block); }});
}

}  // namespace

std::thread StartWriteThread(PortSession& session) {
    return std::thread([&session] {
        RaiseThreadPriority(1);
        transmit(session);
        // What was not written is dropped, so that closing never waits for it.
        tcflush(session.port.fd(), TCOFLUSH);
        session.writes.discard();
    });
}

}  // namespace serial
