#pragma once
// Thread-safe queue of posted events, run in posting order on the UI thread.
// Serial threads post; whoever owns the UI loop drains.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kit {

class EventQueue {
public:
    using Event = std::function<void()>;

    // Safe from any thread. The wake-up callback (if set) runs on the
    // posting thread each time the queue turns from empty to non-empty.
    void post(Event event);

    // UI thread: runs every event queued so far, in order, through the runner
    // (the guard); events posted meanwhile run in the same call. Returns the
    // number of events run.
    size_t drain(const std::function<void(const Event&)>& runner = {});

    // Blocks until something is queued or the time has passed.
    bool waitFor(std::chrono::milliseconds timeout);

    bool empty() const;
    void setWakeup(std::function<void()> wakeup);

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Event> events_;
    std::function<void()> wakeup_;
};

}  // namespace kit
