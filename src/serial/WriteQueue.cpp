/*
 * Passes blocks from SendData to the transmit thread through a mutex-guarded deque, keeping the
 * shared SendIdle flag in step with it. RunTransmitter loops take, write and wait until a step
 * ends it.
 */
#include "serial/WriteQueue.h"

namespace serial {

bool WriteQueue::push(std::vector<uint8_t> block) {
    {
        std::lock_guard lock(mutex_);
        if (ended_) return false;
        blocks_.push_back(std::move(block));
        sendIdle_ = false;
    }
    // The wake-up runs after the lock is released, so the woken thread does not block on it in
    // take.
    wake_();
    return true;
}

std::optional<std::vector<uint8_t>> WriteQueue::take() {
    std::lock_guard lock(mutex_);
    if (blocks_.empty()) {
        sendIdle_ = true;
        return std::nullopt;
    }
    std::vector<uint8_t> block = std::move(blocks_.front());
    blocks_.pop_front();
    return block;
}

void WriteQueue::discard() {
    std::lock_guard lock(mutex_);
    blocks_.clear();
    ended_ = true;
    sendIdle_ = true;
}

void RunTransmitter(WriteQueue& queue, SessionPost& post, const TransmitSteps& steps) {
    // MSG_COMM_TX_EMPTY goes out once per emptying: empty takes after a wake-up that found nothing
    // stay silent until a block is written.
    bool announce = true;
    for (;;) {
        std::optional<std::vector<uint8_t>> block = queue.take();
        if (!block) {
            if (announce && !post.notify(MSG_COMM_TX_EMPTY)) {
                post.hangup();
                return;
            }
            announce = false;
            if (!steps.waitForBlocks()) return;
            continue;
        }
        // A block taken when closing is seen is dropped unwritten.
        if (steps.closing()) return;
        if (!steps.write(*block)) return;
        announce = true;
    }
}

}  // namespace serial
