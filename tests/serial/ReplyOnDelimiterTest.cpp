// Reads that end as soon as a frame's closing delimiter has come.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SerialFixture.h"

namespace {

using namespace serial_test;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The quiet time is stretched far beyond the pumps' limits: a chunk that
// comes within them was ended by its frame's end.
constexpr uint32_t kLongQuietMs = 60000;

struct DelimiterPort : PortUnderTest {
    std::vector<serial::Stamp> stamps;
    explicit DelimiterPort(bool onDelimiter) {
        port->SetReadIntervalTimeout(kLongQuietMs);
        port->SetReplyOnDelimiter(onDelimiter);
        const auto record = port->OnReceiveData;
        port->OnReceiveData = [this, record](const uint8_t* buffer, uint16_t length) {
            stamps.push_back(port->ReceivedAt());
            record(buffer, length);
        };
        port->OpenPort();
    }
};

TEST(TCommDelimiter, AFrameIsPostedAtItsClosingDelimiterWithTheTimeItWasRead) {
    DelimiterPort t(true);
    const Clock::time_point before = Clock::now();
    ASSERT_TRUE(t.unit.write({0x33, 0xC0, 0x01, 0x02}));
    t.pumpFor(ms(50));
    EXPECT_TRUE(t.chunks.empty());  // an unfinished frame waits for the quiet time
    ASSERT_TRUE(t.unit.write({0x03, 0xC0}));
    ASSERT_TRUE(t.pumpUntil([&] { return t.chunks.size() == 1; }, ms(10000)));
    EXPECT_EQ(t.chunks[0], (Bytes{0x33, 0xC0, 0x01, 0x02, 0x03, 0xC0}));
    ASSERT_EQ(t.stamps.size(), 1u);
    EXPECT_GT(t.stamps[0], before);
    EXPECT_LE(t.stamps[0], Clock::now());
    EXPECT_TRUE(t.everyChunkEndsWithZero);
}

TEST(TCommDelimiter, WithoutTheSettingAFrameWaitsForTheQuietTime) {
    DelimiterPort t(false);
    ASSERT_TRUE(t.unit.write({0xC0, 0x01, 0xC0, 0xFF}));
    t.pumpFor(ms(300));
    EXPECT_TRUE(t.chunks.empty());
}

}  // namespace
