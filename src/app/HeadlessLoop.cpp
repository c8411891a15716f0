/*
 * Drives a MainForm without a view. Each pass runs the posted events, checks done(), fires
 * Timer1Timer through Invoke when a tick is due, then waits on the event queue until the next tick
 * or the deadline.
 */
#include "app/HeadlessLoop.h"

#include <algorithm>

namespace app {

bool RunHeadless(MainForm& form, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + timeout;
    auto nextTick = Clock::now() + kTimer1Interval;
    for (;;) {
        form.ProcessEvents();
        if (done()) return true;
        auto now = Clock::now();
        if (now >= nextTick) {
            form.Invoke([&form] { form.Timer1Timer(); });
            // Late ticks are not made up for, as a window timer skips them too.
            nextTick += kTimer1Interval;
            // When the loop has fallen more than one interval behind, the tick is rescheduled from
            // now. For example, a tick due at 10 ms seen at 35 ms gives 20, still past, so the
            // next tick is set to 45.
            if (nextTick <= now) nextTick = now + kTimer1Interval;
            if (done()) return true;
        }
        now = Clock::now();
        if (now >= until) return false;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextTick, until) - now);
        // The 1 ms floor keeps a wait rounded down to zero from spinning the loop.
        form.Events().waitFor(std::max(wait, std::chrono::milliseconds(1)));
    }
}

}  // namespace app
