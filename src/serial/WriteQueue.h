#pragma once
// The blocks handed over by SendData, in order, to the transmit thread, and
// the loop that empties them; the same on every system. The wake-up that
// tells the transmit thread to look (an eventfd, or a Windows event) and the
// writing itself are the backend's.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "serial/SessionPost.h"

namespace serial {

class WriteQueue {
public:
    WriteQueue(std::atomic<bool>& sendIdle, std::function<void()> wake) : sendIdle_(sendIdle), wake_(std::move(wake)) {}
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

// What the transmit loop asks of a backend. Each returns false when the
// thread must end (having hung up where the line failed).
struct TransmitSteps {
    std::function<bool()> closing;        // the port is closing
    std::function<bool()> waitForBlocks;  // until push wakes the thread
    std::function<bool(std::vector<uint8_t>& block)> write;
};

// Writes the blocks in order and announces an empty queue (MSG_COMM_TX_EMPTY)
// once at start and after each run of writes; returns when a step says the
// thread must end.
void RunTransmitter(WriteQueue& queue, SessionPost& post, const TransmitSteps& steps);

}  // namespace serial
