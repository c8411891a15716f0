/*
 * Checks the kit layer: conversion between UTF-8 and GBK text, the EventQueue that collects
 * closures posted from any thread and runs them when drained, and controls whose value changes
 * made by the program raise the operator's own event. The control tests connect counters to each
 * signal, change values through setters, and count how often each signal fires. A QuietChange
 * guard held on a control stops the operator's event from firing while the changed signal still
 * fires, so a bound view keeps up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/Controls.h"
#include "kit/EventQueue.h"
#include "kit/Gbk.h"

namespace {

TEST(Gbk, ChineseRoundTrip) {
    // Chinese characters, a full-width colon and plain ASCII in one string, so the round trip
    // covers both one-byte and two-byte GBK forms.
    const std::string text = "找到设备1 ：Rombex200ZOZ V2.14!";
    const std::string gbk = kit::Utf8ToGbk(text);
    // 找 is D5 D2 in GBK.
    ASSERT_GE(gbk.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(gbk[0]), 0xD5);
    EXPECT_EQ(static_cast<unsigned char>(gbk[1]), 0xD2);
    // Converting back must give the exact UTF-8 bytes, with nothing lost or replaced.
    EXPECT_EQ(kit::GbkToUtf8(gbk), text);
}

TEST(Gbk, UnmappableBecomesQuestionMark) {
    // The literal is split so that the hex escape \x80 ends there; written as one literal, the
    // following b would be read as another hex digit of that escape.
    EXPECT_EQ(kit::Utf8ToGbk("a\xF0\x9F\x98\x80"
                             "b"),
              "a?b");  // an emoji has no GBK form
    // ASCII text has the same bytes in both encodings and passes through unchanged.
    EXPECT_EQ(kit::Utf8ToGbk("plain"), "plain");
}

TEST(EventQueue, EventsFromManyThreadsKeepEachThreadsOrder) {
    kit::EventQueue queue;
    std::vector<std::pair<int, int>> seen;
    // 4 threads of 2000 posts each, so drain must run 8000 events.
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each closure only records its thread and index; seen is touched only when drain runs
            // the closures on this thread, after every poster has joined.
            for (int i = 0; i < kEach; ++i) queue.post([&seen, t, i] { seen.emplace_back(t, i); });
        });
    for (auto& th : threads) th.join();
    // drain returns how many events it ran.
    EXPECT_EQ(queue.drain(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    // next[t] holds the index expected next from thread t, so each thread's events must arrive as
    // 0, 1, 2 and so on, however the threads interleave.
    for (auto [t, i] : seen) EXPECT_EQ(i, next[t]++);
    EXPECT_TRUE(queue.empty());
}

TEST(EventQueue, WakeupOnlyWhenTurningNonEmptyAndEventsPostedWhileDrainingRun) {
    kit::EventQueue queue;
    int wakes = 0;
    // The wakeup callback counts how often the queue signals that it has work.
    queue.setWakeup([&] { ++wakes; });
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        // Posted while drain is running this event, after event 2 was already queued.
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    // Only the first post finds the queue empty and wakes; the second joins a queue that already
    // has work.
    EXPECT_EQ(wakes, 1);
    queue.drain();
    // The nested event runs after the one queued before it, within the same drain.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Nothing is left to wait for after one millisecond, so the event posted during draining did
    // not stay queued.
    EXPECT_FALSE(queue.waitFor(std::chrono::milliseconds(1)));
}

// The operator's event of each control that holds a value, and a change
// the program makes to that value.
struct ValueEvent {
    const char* name;
    // Returns the control's signal by reference, since the signal belongs to the control the list
    // was built from.
    std::function<kit::Signal<>&()> event;
    std::function<void(int)> set;  // a different value for each n
    // Used for the control's changed signal and as the target of QuietChange.
    kit::Control* control;
};

// Items are set first so indexes 0 to 2 are valid for the group and the combo. The lambdas keep
// references to the controls, which must outlive the returned list. For n = 1, 2, 3 the setters
// give checked true, false, true; index 1, 2, 0; text "1", "2", "3", so each call differs from the
// one before it.
std::vector<ValueEvent> ValueEvents(kit::CheckBox& box, kit::RadioGroup& group, kit::Edit& edit, kit::ComboBox& combo) {
    group.setItems({"a", "b", "c"});
    combo.setItems({"a", "b", "c"});
    return {
        {"CheckBox", [&]() -> kit::Signal<>& { return box.clicked; }, [&](int n) { box.setChecked(n % 2 == 1); }, &box},
        {"RadioGroup", [&]() -> kit::Signal<>& { return group.clicked; }, [&](int n) { group.setItemIndex(n % 3); },
         &group},
        {"Edit", [&]() -> kit::Signal<>& { return edit.textChanged; }, [&](int n) { edit.setText(std::to_string(n)); },
         &edit},
        {"ComboBox", [&]() -> kit::Signal<>& { return combo.selectionChanged; },
         [&](int n) { combo.setItemIndex(n % 3); }, &combo},
    };
}

TEST(Controls, ProgramChangesFireTheOperatorsEventOnlyOnChangeUnlessQuiet) {
    kit::CheckBox box;
    kit::RadioGroup group;
    kit::Edit edit;
    kit::ComboBox combo;
    for (const ValueEvent& v : ValueEvents(box, group, edit, combo)) {
        SCOPED_TRACE(v.name);
        int events = 0, changes = 0;
        // Both connections are held for the loop body, so the counters stop at the end of each
        // pass.
        kit::Connection onEvent = v.event().connect([&] { ++events; });
        kit::Connection onChange = v.control->changed.connect([&] { ++changes; });
        v.set(1);
        v.set(1);  // the same value again is no change
        EXPECT_EQ(events, 1);
        EXPECT_EQ(changes, 1);
        {
            // The guard covers only this block; its destruction makes events fire again.
            kit::QuietChange quiet(*v.control);
            v.set(2);
        }
        EXPECT_EQ(events, 1);   // quiet: the handlers do not run...
        EXPECT_EQ(changes, 2);  // ...but the view still sees the change
        // Value 3 differs from value 2 for every control, so this is a real change once more.
        v.set(3);
        EXPECT_EQ(events, 2);  // the guard is gone
    }
}

TEST(Controls, CommandsFireOnlyWhenClickedAndEnabled) {
    kit::Button button;
    kit::MenuItem item("Item1", "Item");
    int clicks = 0;
    kit::Connections listeners;
    listeners += button.clicked.connect([&] { ++clicks; });
    listeners += item.clicked.connect([&] { ++clicks; });
    // A caption change does not count as a click.
    button.setCaption("Press");  // no property change is a click
    button.click();
    item.click();
    EXPECT_EQ(clicks, 2);
    // While a command is disabled, click() runs no handler, so the count stays at 2.
    button.setEnabled(false);
    item.setEnabled(false);
    button.click();
    item.click();
    EXPECT_EQ(clicks, 2);
}

TEST(Controls, EveryListenerSeesAChangeAndAGoneListenerLeavesTheControlWorking) {
    kit::CheckBox box;
    int view = 0, other = 0, handler = 0;
    kit::Connection binding = box.changed.connect([&] { ++view; });
    // Held through unique_ptr so reset can destroy this one connection in the middle of the test
    // while the others stay connected.
    auto observer = std::make_unique<kit::Connection>(box.changed.connect([&] { ++other; }));
    kit::Connection onClick = box.clicked.connect([&] { ++handler; });
    box.setChecked(true);
    EXPECT_EQ(view, 1);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(handler, 1);

    observer.reset();  // the second listener goes
    box.setChecked(false);
    box.setCaption("Limit");
    // view counts setChecked(true), setChecked(false) and setCaption: the changed signal fires for
    // a caption change as well.
    EXPECT_EQ(view, 3);
    EXPECT_EQ(other, 1);
    // The caption change does not fire clicked, so the handler saw only the two checked changes.
    EXPECT_EQ(handler, 2);
    EXPECT_FALSE(box.checked());
}

TEST(Controls, SortedComboAndSpinEditReading) {
    kit::ComboBox combo;
    combo.setSorted(true);
    for (const char* name : {"ttyX3", "ttyX10", "ttyX1"}) combo.addItem(name);
    // Sorting compares plain text, so ttyX10 comes before ttyX3 because '1' sorts before '3'.
    EXPECT_EQ(combo.items(), (std::vector<std::string>{"ttyX1", "ttyX10", "ttyX3"}));

    kit::SpinEdit spin;
    // Range 300 to 1500 in steps of 10.
    spin.setRange(300, 1500, 10);
    spin.setText("abc");
    EXPECT_EQ(spin.value(), 300);  // a text that is not a number reads as the minimum
    spin.setText("500");
    EXPECT_EQ(spin.value(), 500);
}

}  // namespace
