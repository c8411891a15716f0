/*
 * Checks the signal and its connections: slots run in connection order, a slot goes when its
 * connection is disconnected or dropped, a slot that edits the slot list during a run follows
 * fixed rules, and a connection may outlive its signal.
 */
#include "kit/Signal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Leaving the scope drops the second connection, which removes its slot before signal(2); once
// first disconnects, no slots remain.
TEST(Signal, CallsEverySlotInConnectionOrderUntilItsConnectionGoes) {
    kit::Signal<int> signal;
    std::vector<std::string> calls;
    auto first = signal.connect([&](int v) { calls.push_back("first " + std::to_string(v)); });
    {
        auto second = signal.connect([&](int v) { calls.push_back("second " + std::to_string(v)); });
        signal(1);
    }
    signal(2);
    first.disconnect();
    signal(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "first 2"}));
    EXPECT_TRUE(signal.empty());
}

// A slot disconnected during a run is skipped in that same run, while one connected during a run
// is first called in the next.
TEST(Signal, SlotsChangingTheListDuringARun) {
    kit::Signal<> signal;
    std::vector<std::string> calls;
    kit::Connection second;
    std::optional<kit::Connection> late;
    auto first = signal.connect([&] {
        calls.push_back("first");
        second.disconnect();                                                 // not called in this run
        if (!late) late = signal.connect([&] { calls.push_back("late"); });  // called from the next run
    });
    second = signal.connect([&] { calls.push_back("second"); });
    signal();
    signal();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

// release() lets the temporary connection go without removing its slot, which otherwise would end
// with the statement; disconnecting after the signal is destroyed does nothing.
TEST(Signal, ConnectionsOutliveTheSignalAndReleaseKeepsTheSlot) {
    kit::Connection kept;
    int calls = 0;
    {
        kit::Signal<> signal;
        kept = signal.connect([&] { ++calls; });
        signal.connect([&] { ++calls; }).release();
        signal();
    }
    kept.disconnect();  // the signal is gone: nothing to do, nothing to crash
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(kept.active());
}

}  // namespace
