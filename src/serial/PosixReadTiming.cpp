/*
 * Works out when one read ends under the comm time-outs. arrived records the bytes that came and
 * the time of the last one. deadline derives the end point afresh from those, the start and the
 * byte count asked for each time it is called. clampedMs caps every wait at 30 days.
 */
#include "serial/ReadTiming.h"

#include <algorithm>
#include <cstdint>

namespace serial {

namespace {

constexpr uint32_t kMaxDword = 0xFFFFFFFF;
// Longer waits are treated as this long, which keeps time arithmetic in range.
constexpr uint64_t kLongestWaitMs = 30ull * 24 * 3600 * 1000;

std::chrono::milliseconds clampedMs(uint64_t ms) { return std::chrono::milliseconds(std::min(ms, kLongestWaitMs)); }

}  // namespace

ReadTiming::ReadTiming(const CommTimeouts& timeouts, size_t requested, Clock::time_point start)
    : timeouts_(timeouts), requested_(requested), start_(start), lastByte_(start) {}

void ReadTiming::arrived(size_t count, Clock::time_point when) {
    if (count == 0) return;
    received_ += count;
    lastByte_ = when;
}

std::optional<ReadTiming::Clock::time_point> ReadTiming::deadline() const {
    const CommTimeouts& t = timeouts_;
    // With the interval time-out at its maximum, two combinations are special cases; any other
    // falls through to the general rules below.
    if (t.ReadIntervalTimeout == kMaxDword) {
        if (t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
            // lastByte_ is already past, so a read that has bytes ends at once.
            if (received_ > 0) return lastByte_;
            return std::nullopt;
        }
        // With the multiplier also at its maximum and a finite constant, the read waits up to the
        // constant for a first byte, then returns at once.
        if (t.ReadTotalTimeoutMultiplier == kMaxDword && t.ReadTotalTimeoutConstant != 0 &&
            t.ReadTotalTimeoutConstant != kMaxDword) {
            if (received_ > 0) return lastByte_;
            return start_ + clampedMs(t.ReadTotalTimeoutConstant);
        }
    }
    std::optional<Clock::time_point> due;
    if (t.ReadIntervalTimeout != 0 && received_ > 0) due = lastByte_ + clampedMs(t.ReadIntervalTimeout);
    if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
        // For example, multiplier 2, 2048 bytes asked for and constant 100 give 4196 ms after the
        // start.
        const uint64_t totalMs =
            uint64_t{t.ReadTotalTimeoutMultiplier} * requested_ + uint64_t{t.ReadTotalTimeoutConstant};
        const Clock::time_point total = start_ + clampedMs(totalMs);
        // The earlier of the interval and total limits ends the read.
        due = due ? std::min(*due, total) : total;
    }
    return due;
}

}  // namespace serial
