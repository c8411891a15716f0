#pragma once
// How a port's receive and transmit threads post to the UI thread, the same
// on every system; each backend's PortSession is one.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "serial/CommTypes.h"

namespace serial {

class SessionPost {
public:
    using Post = std::function<void(Notification)>;

    explicit SessionPost(Post post) : post_(std::move(post)) {}

    // Posts to the UI thread; false when that failed (out of memory).
    bool notify(Notification notification) noexcept;
    bool notify(CommMessage message, uint32_t value = 0) noexcept;
    // The line is gone or a call failed: the thread ends after this.
    void hangup() noexcept { notify(MSG_COMM_HANGUP); }
    // Posts received bytes (MSG_COMM_DATA, the block one zero byte longer)
    // read at the given time; when that fails, hangs up and returns false.
    bool deliver(const uint8_t* bytes, size_t count, Stamp readAt) noexcept;
    bool deliver(const uint8_t* bytes, size_t count) noexcept {
        return deliver(bytes, count, std::chrono::steady_clock::now());
    }

private:
    Post post_;
};

}  // namespace serial
