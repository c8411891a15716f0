#pragma once
// What one opening of a port shares between the component (UI thread) and
// its receive and transmit threads. The component joins both threads before
// it destroys the session, so the threads may hold it by reference.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "serial/CommTypes.h"
#include "serial/PortHandle.h"
#include "serial/SessionPost.h"
#include "serial/WriteQueue.h"

namespace serial {

// An eventfd used as a signal that stays set until cleared.
class EventFd {
public:
    EventFd() = default;
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    bool create();
    int fd() const { return fd_; }
    void signal();
    void clear();
    bool signalled() const;

private:
    int fd_ = -1;
};

class PortSession : public SessionPost {
public:
    PortSession(Post post, std::atomic<bool>& sendIdle)
        : SessionPost(std::move(post)), writes(sendIdle, [this] { writeWake.signal(); }), sendIdle(sendIdle) {}

    // The close event and the transmit queue's wake-up.
    bool createEvents() { return closeEvent.create() && writeWake.create(); }

    void setTimeouts(const CommTimeouts& timeouts);
    CommTimeouts readTimeouts() const;

    // Received chunks posted and not yet handled. The receive thread stops
    // reading while kMaxQueuedChunks wait, so a unit that sends faster than
    // the UI thread handles is held back by the line instead of growing the
    // event queue; the posted events hold it too, so it outlives the session.
    std::shared_ptr<std::atomic<uint32_t>> queuedChunks = std::make_shared<std::atomic<uint32_t>>(0);

    PortHandle port;
    EventFd closeEvent;  // signalled once by ClosePort, never reset
    EventFd writeWake;   // readable while blocks may be waiting
    WriteQueue writes;
    std::atomic<bool>& sendIdle;
    std::atomic<bool> ignoreNullChar{false};
    // Set before the receive thread starts: a read ends at a frame's end.
    bool replyOnDelimiter = false;

private:
    std::atomic<uint32_t> readInterval_{0}, readMultiplier_{0}, readConstant_{0};
};

// Raises the calling thread's priority by the given number of nice steps
// where the system allows it; a refusal is ignored.
void RaiseThreadPriority(int steps);

}  // namespace serial
