/*
 * Checks when a read ends under the comm time-out rules. Each case builds a ReadTiming from its
 * time-outs, the chunk size and a start time, then reports byte arrivals through arrived(). It
 * then compares deadline() with the expected offset from the start, where an empty deadline means
 * the read waits for a byte without limit.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "serial/ReadThread.h"
#include "serial/ReadTiming.h"

namespace {

using serial::CommTimeouts;
using serial::ReadTiming;
using ms = std::chrono::milliseconds;

// All bits set, the largest value a 32-bit time-out field can hold.
constexpr uint32_t kMax = 0xFFFFFFFF;

struct Arrival {
    size_t count;
    int atMs;
};

struct Case {
    const char* what;
    CommTimeouts timeouts;
    std::vector<Arrival> arrivals;
    std::optional<int> deadlineMs;  // none: waits for a byte without limit
};

CommTimeouts timeouts(uint32_t interval, uint32_t multiplier, uint32_t constant) {
    CommTimeouts t;
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    return t;
}

TEST(ReadTiming, CompletesByTheCommTimeoutRules) {
    // In the quiet-time case the last byte comes at 8 ms, so the read ends at 8 + 5 = 13. With
    // interval 10 and constant 50, a byte at 45 would end at 55, but the total cuts that to 50.
    // With a constant of 500, 55 stands.
    const std::vector<Case> cases = {
        {"programmer port, idle line", timeouts(5, 0, 0), {}, std::nullopt},
        {"programmer port, 5 ms after the first byte", timeouts(5, 0, 0), {{3, 0}}, 5},
        {"programmer port, quiet time runs from the last byte", timeouts(5, 0, 0), {{3, 0}, {1, 4}, {2, 8}}, 13},
        {"component default", timeouts(100, 0, 0), {{1, 2}}, 102},
        {"no time-outs: only a full buffer ends the read", timeouts(0, 0, 0), {{100, 1}}, std::nullopt},
        {"total time-out runs from the start", timeouts(0, 1, 100), {}, 2048 + 100},
        {"total time-out cuts the interval short", timeouts(10, 0, 50), {{1, 45}}, 50},
        {"interval ends before the total", timeouts(10, 0, 500), {{1, 45}}, 55},
        {"whatever has come: idle", timeouts(kMax, 0, 0), {}, std::nullopt},
        {"whatever has come: at once", timeouts(kMax, 0, 0), {{1, 7}}, 7},
        {"first byte or the constant: none came", timeouts(kMax, kMax, 200), {}, 200},
        {"first byte or the constant: a byte came", timeouts(kMax, kMax, 200), {{2, 30}}, 30},
    };
    // A fixed, zero origin serves, since only offsets from start are compared.
    const ReadTiming::Clock::time_point start{};
    for (const Case& c : cases) {
        ReadTiming timing(c.timeouts, serial::kReadChunkSize, start);
        for (const Arrival& a : c.arrivals) timing.arrived(a.count, start + ms(a.atMs));
        const auto deadline = timing.deadline();
        // ASSERT rather than EXPECT, so the dereference below never meets an empty deadline.
        ASSERT_EQ(deadline.has_value(), c.deadlineMs.has_value()) << c.what;
        if (deadline) {
            EXPECT_EQ(*deadline - start, ms(*c.deadlineMs)) << c.what;
        }
    }
}

TEST(ReadTiming, HugeTimeoutsDoNotOverflow) {
    const auto start = ReadTiming::Clock::now();
    // Both total fields at their largest, times the chunk size and then added, exceed 32 bits; the
    // deadline must still come out finite and far ahead.
    ReadTiming timing(timeouts(5, kMax, kMax), serial::kReadChunkSize, start);
    const auto deadline = timing.deadline();
    ASSERT_TRUE(deadline.has_value());
    EXPECT_GT(*deadline, start + std::chrono::hours(24));
}

}  // namespace
