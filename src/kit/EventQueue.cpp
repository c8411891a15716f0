/*
 * Threads post events under one mutex; the UI loop drains them one at a time, running each
 * unlocked. Each post notifies waitFor, and a post into an empty queue also calls the wakeup.
 */
#include "kit/EventQueue.h"

namespace kit {

void EventQueue::post(Event event) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        const bool wasEmpty = events_.empty();
        events_.push_back(std::move(event));
        // Copied here and called after unlocking, so the wakeup may itself post without
        // deadlocking.
        if (wasEmpty) wake = wakeup_;
    }
    posted_.notify_all();
    if (wake) wake();
}

size_t EventQueue::drain(const std::function<void(const Event&)>& runner) {
    size_t count = 0;
    for (;;) {
        Event event;
        {
            std::lock_guard lock(mutex_);
            if (events_.empty()) return count;
            // Run unlocked, so an event may post more; the loop takes those too.
            event = std::move(events_.front());
            events_.pop_front();
        }
        ++count;
        if (runner)
            runner(event);
        else
            event();
    }
}

bool EventQueue::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [this] { return !events_.empty(); });
}

bool EventQueue::empty() const {
    std::lock_guard lock(mutex_);
    return events_.empty();
}

void EventQueue::setWakeup(std::function<void()> wakeup) {
    std::lock_guard lock(mutex_);
    wakeup_ = std::move(wakeup);
}

}  // namespace kit
