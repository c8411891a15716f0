#pragma once
// The blocks handed over by SendData, in order, to the transmit thread; the
// same on every system. The wake-up that tells the transmit thread to look
// (an eventfd, or a Windows event) is the backend's session's, called by
// push after the block is in.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace serial {

class WriteQueue {
public:
    WriteQueue(std::atomic<bool>& sendIdle, std::function<void()> wake)
        : sendIdle_(sendIdle), wake_(std::move(wake)) {}
    // Clears SendIdle and wakes the transmit thread; false, changing
    // nothing, once the transmit thread has ended.
    bool push(std::vector<uint8_t> block);
    // The next block; none: SendIdle is set, under the same lock as push
    // clears it, so it never stays clear over an empty queue.
    std::optional<std::vector<uint8_t>> take();
    // The transmit thread is ending: drops what was not written and refuses
    // further blocks.
    void discard();

private:
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> blocks_;
    bool ended_ = false;
    std::atomic<bool>& sendIdle_;
    std::function<void()> wake_;
};

}  // namespace serial
