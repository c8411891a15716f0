#pragma once
// What one opening of a port shares between the component (UI thread) and
// its receive and transmit threads, on Windows. The component joins both
// threads before it destroys the session, so the threads may hold it by
// reference.
#include "serial/Win32Api.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "serial/CommTypes.h"

namespace serial {

// A Windows event handle, closed with its owner.
class EventHandle {
public:
    EventHandle() = default;
    ~EventHandle();
    EventHandle(const EventHandle&) = delete;
    EventHandle& operator=(const EventHandle&) = delete;
    bool create(bool manualReset, bool signalled);
    HANDLE get() const { return handle_; }
    void signal() { SetEvent(handle_); }
    bool signalled() const { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }

private:
    HANDLE handle_ = nullptr;
};

// Blocks handed over by SendData, in order, to the transmit thread.
class WriteQueue {
public:
    explicit WriteQueue(std::atomic<bool>& sendIdle) : sendIdle_(sendIdle) {}
    bool create() { return wake_.create(false, false); }
    // Clears SendIdle and wakes the transmit thread; false, changing
    // nothing, once the transmit thread has ended.
    bool push(std::vector<uint8_t> block);
    // The next block; none: SendIdle is set, under the same lock as push
    // clears it, so it never stays clear over an empty queue.
    std::optional<std::vector<uint8_t>> take();
    // Signalled while blocks may be waiting.
    HANDLE wakeEvent() const { return wake_.get(); }
    // The transmit thread is ending: drops what was not written and refuses
    // further blocks.
    void discard();

private:
    std::mutex mutex_;
    std::deque<std::vector<uint8_t>> blocks_;
    bool ended_ = false;
    EventHandle wake_;
    std::atomic<bool>& sendIdle_;
};

class PortSession {
public:
    using Post = std::function<void(Notification)>;

    PortSession(Post post, std::atomic<bool>& sendIdle) : writes(sendIdle), sendIdle(sendIdle), post_(std::move(post)) {}
    // Aborts what is pending and closes the port.
    ~PortSession();

    // The close event (manual reset, not signalled) and the queue's wake-up.
    bool createEvents() { return closeEvent.create(true, false) && writes.create(); }

    // Posts to the UI thread; false when that failed (out of memory).
    bool notify(Notification notification) noexcept;
    bool notify(CommMessage message, uint32_t value = 0) noexcept;
    // A call failed: the thread ends after this.
    void hangup() noexcept { notify(MSG_COMM_HANGUP); }
    // What a thread does when a call failed: ERROR_INVALID_HANDLE means the
    // port was closed under it and ends it silently; anything else hangs up.
    void failed(DWORD error) noexcept {
        if (error != ERROR_INVALID_HANDLE) hangup();
    }

    // Received chunks posted and not yet handled: the receive thread holds
    // back while kWin32MaxQueuedChunks wait (the events hold it too).
    std::shared_ptr<std::atomic<uint32_t>> queuedChunks = std::make_shared<std::atomic<uint32_t>>(0);

    HANDLE port = INVALID_HANDLE_VALUE;
    EventHandle closeEvent;  // signalled once by ClosePort, never reset
    WriteQueue writes;
    std::atomic<bool>& sendIdle;

private:
    Post post_;
};

}  // namespace serial
