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
#include "serial/SessionPost.h"
#include "serial/WriteQueue.h"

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

class PortSession : public SessionPost {
public:
    PortSession(Post post, std::atomic<bool>& sendIdle)
        : SessionPost(std::move(post)), writes(sendIdle, [this] { writeWake.signal(); }), sendIdle(sendIdle) {}
    // Aborts what is pending and closes the port.
    ~PortSession();

    // The close event (manual reset, not signalled) and the queue's wake-up.
    bool createEvents() { return closeEvent.create(true, false) && writeWake.create(false, false); }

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
    EventHandle writeWake;   // signalled while blocks may be waiting
    WriteQueue writes;
    std::atomic<bool>& sendIdle;
};

}  // namespace serial
