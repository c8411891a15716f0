#include "serial/Win32PortSession.h"

namespace serial {

EventHandle::~EventHandle() {
    if (handle_) CloseHandle(handle_);
}

bool EventHandle::create(bool manualReset, bool signalled) {
    if (!handle_) handle_ = CreateEventA(nullptr, manualReset, signalled, nullptr);
    return handle_ != nullptr;
}

bool WriteQueue::push(std::vector<uint8_t> block) {
    {
        std::lock_guard lock(mutex_);
        if (ended_) return false;
        blocks_.push_back(std::move(block));
        sendIdle_ = false;
    }
    wake_.signal();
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

PortSession::~PortSession() {
    if (port == INVALID_HANDLE_VALUE) return;
    PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(port);
}

bool PortSession::notify(Notification notification) noexcept {
    try {
        post_(std::move(notification));
        return true;
    } catch (...) {
        return false;
    }
}

bool PortSession::notify(CommMessage message, uint32_t value) noexcept {
    try {
        return notify(Notification{message, value, {}});
    } catch (...) {
        return false;
    }
}

}  // namespace serial
