// The loop a front-end without a view runs: posted events as they come,
// until its condition holds or the time is up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/HeadlessLoop.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// The form has no ports. RunHeadless drains the events queue.
struct Headless {
    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    app::MainForm form{app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::NoPorts()}};
};

// The event is posted from another thread after 30 ms. The condition becomes true once the loop
// has run it, long before the 5-second limit.
TEST(HeadlessLoop, RunsPostedEventsUntilDone) {
    Headless h;
    bool ran = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(30ms);
        h.events.post([&] { ran = true; });
    });
    EXPECT_TRUE(app::RunHeadless(
        h.form, [&] { return ran; }, 5s));
    poster.join();
}

// The throwing event does not end the loop: its message goes to an error box with a period
// appended. The false condition keeps the loop running the whole 100 ms, and it then returns
// false.
TEST(HeadlessLoop, GivesUpWhenTheTimeIsUpAndGuardsEachEvent) {
    Headless h;
    h.events.post([] { throw std::runtime_error("broken handler"); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(app::RunHeadless(
        h.form, [] { return false; }, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(h.ui.texts("error"), (std::vector<std::string>{"broken handler."}));
}

}  // namespace
