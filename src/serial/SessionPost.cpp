/*
 * Posts notifications through the stored callback. Any exception it throws becomes a false return,
 * so none leaves the noexcept methods.
 */
#include "serial/SessionPost.h"

#include <algorithm>
#include <vector>

namespace serial {

bool SessionPost::notify(Notification notification) noexcept {
    try {
        post_(std::move(notification));
        return true;
    } catch (...) {
        return false;
    }
}

bool SessionPost::notify(CommMessage message, uint32_t value) noexcept {
    try {
        return notify(Notification{message, value, {}, {}});
    } catch (...) {
        return false;
    }
}

bool SessionPost::deliver(const uint8_t* bytes, size_t count, Stamp readAt) noexcept {
    try {
        // The block is zero-filled and one byte longer than count, so a zero follows the copied
        // bytes.
        Notification data{MSG_COMM_DATA, static_cast<uint32_t>(count), std::vector<uint8_t>(count + 1, 0), readAt};
        std::copy_n(bytes, count, data.block.begin());
        if (notify(std::move(data))) return true;
    } catch (...) {
    }
    hangup();
    return false;
}

}  // namespace serial
