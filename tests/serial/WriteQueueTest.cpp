// The transmit queue both serial backends share: blocks come out in order,
// SendIdle follows what is waiting, and once the transmit thread has ended
// nothing more is taken in.
#include <gtest/gtest.h>

#include <atomic>

#include "serial/WriteQueue.h"

namespace {

TEST(WriteQueue, BlocksComeOutInOrderAndSendIdleFollowsTheQueue) {
    std::atomic<bool> idle{true};
    int wakes = 0;
    serial::WriteQueue queue(idle, [&] { ++wakes; });

    EXPECT_TRUE(queue.push({1, 2}));
    EXPECT_FALSE(idle);
    EXPECT_TRUE(queue.push({3}));
    EXPECT_EQ(wakes, 2);

    EXPECT_EQ(queue.take(), (std::vector<uint8_t>{1, 2}));
    EXPECT_FALSE(idle);  // a block still waits
    EXPECT_EQ(queue.take(), (std::vector<uint8_t>{3}));
    EXPECT_FALSE(idle);  // set only when the taker finds the queue empty
    EXPECT_EQ(queue.take(), std::nullopt);
    EXPECT_TRUE(idle);
}

TEST(WriteQueue, AfterDiscardNothingIsTakenInOrWoken) {
    std::atomic<bool> idle{true};
    int wakes = 0;
    serial::WriteQueue queue(idle, [&] { ++wakes; });
    ASSERT_TRUE(queue.push({1}));

    queue.discard();
    EXPECT_TRUE(idle);
    EXPECT_FALSE(queue.push({2}));
    EXPECT_TRUE(idle);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(queue.take(), std::nullopt);
}

}  // namespace
