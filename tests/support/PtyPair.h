#pragma once
// A pseudo-terminal pair: the test holds the master (the unit's end) and the
// code under test opens the slave by its path. Every wait is bounded.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

class PtyPair {
public:
    using ms = std::chrono::milliseconds;

    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128];
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave_ = name;
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slave_; }
    int master() const { return master_; }
    // The unit goes away: the slave side hangs up.
    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // Writes everything, waiting for room; false on error or time-out.
    bool write(const std::vector<uint8_t>& bytes, ms timeout = ms(5000)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (!waitUntil(POLLOUT, until)) return false;
        }
        return true;
    }

    // Reads until `count` bytes have come or the time is up.
    std::vector<uint8_t> read(size_t count, ms timeout = ms(5000)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::vector<uint8_t> bytes;
        uint8_t chunk[4096];
        while (bytes.size() < count) {
            const size_t want = std::min(sizeof chunk, count - bytes.size());
            const ssize_t n = ::read(master_, chunk, want);
            if (n > 0) {
                bytes.insert(bytes.end(), chunk, chunk + n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;  // EIO: the slave side is closed
            if (!waitUntil(POLLIN, until)) break;
        }
        return bytes;
    }

private:
    bool waitUntil(short events, std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<ms>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{master_, events, 0};
        return poll(&p, 1, static_cast<int>(std::min<long long>(left, 50))) >= 0;
    }

    int master_ = -1;
    std::string slave_;
};

}  // namespace testing_support
