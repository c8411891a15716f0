#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/Controls.h"
#include "kit/EventQueue.h"
#include "kit/Gbk.h"

namespace {

TEST(Gbk, ChineseRoundTrip) {
    const std::string text = "找到设备1 ：Rombex200ZOZ V2.14!";
    const std::string gbk = kit::Utf8ToGbk(text);
    // 找 is D5 D2 in GBK.
    ASSERT_GE(gbk.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(gbk[0]), 0xD5);
    EXPECT_EQ(static_cast<unsigned char>(gbk[1]), 0xD2);
    EXPECT_EQ(kit::GbkToUtf8(gbk), text);
}

TEST(Gbk, UnmappableBecomesQuestionMark) {
    EXPECT_EQ(kit::Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");  // an emoji has no GBK form
    EXPECT_EQ(kit::Utf8ToGbk("plain"), "plain");
}

TEST(EventQueue, EventsFromManyThreadsKeepEachThreadsOrder) {
    kit::EventQueue queue;
    std::vector<std::pair<int, int>> seen;
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) queue.post([&seen, t, i] { seen.emplace_back(t, i); });
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(queue.drain(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : seen) EXPECT_EQ(i, next[t]++);
    EXPECT_TRUE(queue.empty());
}

TEST(EventQueue, WakeupOnlyWhenTurningNonEmptyAndEventsPostedWhileDrainingRun) {
    kit::EventQueue queue;
    int wakes = 0;
    queue.setWakeup([&] { ++wakes; });
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    EXPECT_EQ(wakes, 1);
    queue.drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(queue.waitFor(std::chrono::milliseconds(1)));
}

TEST(Controls, ProgramChangesFireClickHandlersOnlyOnChange) {
    kit::CheckBox box;
    int clicks = 0;
    box.onClick = [&] { ++clicks; };
    box.setChecked(true);
    box.setChecked(true);
    box.setChecked(false);
    EXPECT_EQ(clicks, 2);

    kit::RadioGroup group;
    group.setItems({"a", "b"});
    group.onClick = [&] { ++clicks; };
    group.setItemIndex(1);
    group.setItemIndex(1);
    EXPECT_EQ(clicks, 3);
}

TEST(Controls, SortedComboAndSpinEditReading) {
    kit::ComboBox combo;
    combo.setSorted(true);
    for (const char* name : {"ttyX3", "ttyX10", "ttyX1"}) combo.addItem(name);
    EXPECT_EQ(combo.items(), (std::vector<std::string>{"ttyX1", "ttyX10", "ttyX3"}));

    kit::SpinEdit spin;
    spin.setRange(300, 1500, 10);
    spin.setText("abc");
    EXPECT_EQ(spin.value(), 300);  // a text that is not a number reads as the minimum
    spin.setText("500");
    EXPECT_EQ(spin.value(), 500);
}

}  // namespace
