#include "serial/ReadThread.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "serial/FrameEnd.h"
#include "serial/LineCounters.h"
#include "serial/ReadTiming.h"

namespace serial {

namespace {

using Clock = std::chrono::steady_clock;

// Drivers announce no line errors or modem changes by themselves: their
// counters are looked at this often, and at the end of every chunk.
constexpr auto kCounterPeriod = std::chrono::milliseconds(50);

enum class Wake { Close, Input, LineGone, TimeUp, Failed };

Wake waitForInput(PortSession& s, std::optional<Clock::time_point> until) {
    pollfd fds[2] = {{s.closeEvent.fd(), POLLIN, 0}, {s.port.fd(), POLLIN, 0}};
    for (;;) {
        timespec limit{};
        timespec* timeout = nullptr;
        if (until) {
            const auto left = std::max(Clock::duration::zero(), *until - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            timeout = &limit;
        }
        const int r = ppoll(fds, 2, timeout, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            return Wake::Failed;
        }
        if (fds[0].revents) return Wake::Close;
        if (fds[1].revents & POLLIN) return Wake::Input;
        if (fds[1].revents) return Wake::LineGone;  // POLLHUP, POLLERR or POLLNVAL and nothing to read
        return Wake::TimeUp;
    }
}

class Receiver {
public:
    explicit Receiver(PortSession& s) : s_(s), counters_(s.port.fd()) {}

    void run() {
        for (;;) {
            const Outcome outcome = readChunk();
            if (outcome == Outcome::Closed) return;
            // Errors first: the handler drops the partial frame, then the
            // chunk that came with the error starts afresh.
            if (!reportCounters()) gone_ = true;
            if (outcome == Outcome::Failed) gone_ = true;
            if (received_ > 0 && !deliver()) return;
            if (gone_) {
                s_.hangup();
                return;
            }
        }
    }

private:
    enum class Outcome { Done, Closed, Failed };

    // One read: until its time-outs end it, the buffer fills, the line goes
    // or, when the session asks for it, a frame has ended.
    Outcome readChunk() {
        received_ = 0;
        ReadTiming timing(s_.readTimeouts(), kReadChunkSize, Clock::now());
        for (;;) {
            std::optional<Clock::time_point> wake = timing.deadline();
            if (counters_.available()) wake = wake ? std::min(*wake, nextSample_) : nextSample_;
            switch (waitForInput(s_, wake)) {
                case Wake::Close: return Outcome::Closed;
                case Wake::Failed: return Outcome::Failed;
                case Wake::LineGone: gone_ = true; return Outcome::Done;
                case Wake::TimeUp: break;
                case Wake::Input: {
                    const ssize_t n = ::read(s_.port.fd(), buffer_.data() + received_, kReadChunkSize - received_);
                    if (n > 0) {
                        const uint8_t* fresh = buffer_.data() + received_;
                        received_ += static_cast<size_t>(n);
                        readAt_ = Clock::now();
                        timing.arrived(static_cast<size_t>(n), readAt_);
                        if (s_.replyOnDelimiter && frameEnd_.Feed(fresh, static_cast<size_t>(n))) return Outcome::Done;
                    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                        // 0 is end of file: the other end hung up. EIO, ENXIO
                        // and ENODEV say the device has gone.
                        gone_ = true;
                        return Outcome::Done;
                    }
                    break;
                }
            }
            if (received_ == kReadChunkSize) return Outcome::Done;
            const Clock::time_point now = Clock::now();
            if (counters_.available() && now >= nextSample_ && !reportCounters()) {
                gone_ = true;
                return Outcome::Done;
            }
            const auto due = timing.deadline();
            if (due && now >= *due) return Outcome::Done;
        }
    }

    // False when the driver stopped answering.
    bool reportCounters() {
        if (!counters_.available()) return true;
        nextSample_ = Clock::now() + kCounterPeriod;
        const LineCounters::Change change = counters_.sample();
        if (change.failed) return false;
        if (change.errors && !s_.notify(MSG_COMM_ERROR, change.errors)) return false;
        if (change.modem && !s_.notify(MSG_COMM_MODEM, change.modem)) return false;
        return true;
    }

    // Waits while the UI thread has kMaxQueuedChunks to handle; false when
    // the port is closed meanwhile.
    bool waitForRoom() {
        while (s_.queuedChunks->load() >= kMaxQueuedChunks) {
            pollfd fd{s_.closeEvent.fd(), POLLIN, 0};
            if (poll(&fd, 1, 2) > 0) return false;
        }
        return true;
    }

    bool deliver() {
        size_t count = received_;
        if (s_.ignoreNullChar) count = std::remove(buffer_.begin(), buffer_.begin() + count, 0) - buffer_.begin();
        if (count == 0) return true;
        if (!waitForRoom()) return true;  // closed: the next read ends the thread
        return s_.deliver(buffer_.data(), count, readAt_);
    }

    PortSession& s_;
    LineCounters counters_;
    Clock::time_point nextSample_ = Clock::now() + kCounterPeriod;
    std::array<uint8_t, kReadChunkSize> buffer_{};
    size_t received_ = 0;
    Clock::time_point readAt_{};  // when the chunk's last bytes were read
    FrameEnd frameEnd_;
    bool gone_ = false;
};

}  // namespace

std::thread StartReadThread(PortSession& session) {
    return std::thread([&session] {
        // Bytes come every 11 us at 1,000,000 baud: take them promptly, and
        // end a chunk on time rather than within the default 50 us slack.
        RaiseThreadPriority(2);
        prctl(PR_SET_TIMERSLACK, 1UL);
        Receiver(session).run();
    });
}

}  // namespace serial
