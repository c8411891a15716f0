#pragma once
// Plays the UI thread: runs posted events until a condition holds or the
// time is up.
#include <chrono>
#include <functional>

#include "kit/EventQueue.h"

namespace testing_support {

// `drain` runs the queued events (the queue's own drain or the form's
// ProcessEvents). Returns whether the condition came true in time.
inline bool PumpUntil(kit::EventQueue& queue, const std::function<void()>& drain, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        queue.waitFor(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(until - now),
                               std::chrono::milliseconds(20)));
    }
}

// Runs events for a while, for checks that nothing more arrives.
inline void PumpFor(kit::EventQueue& queue, const std::function<void()>& drain, std::chrono::milliseconds span) {
    PumpUntil(
        queue, drain, [] { return false; }, span);
}

}  // namespace testing_support
