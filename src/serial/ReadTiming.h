#pragma once
// When a read completes, by the rules of the comm time-outs: the interval
// time-out runs from each received byte once the first has come, the total
// time-out (multiplier x bytes asked for + constant) from the start of the
// read. ReadIntervalTimeout 0xFFFFFFFF asks for whatever bytes have come.
#include <chrono>
#include <cstddef>
#include <optional>

#include "serial/CommTypes.h"

namespace serial {

class ReadTiming {
public:
    using Clock = std::chrono::steady_clock;

    ReadTiming(const CommTimeouts& timeouts, size_t requested, Clock::time_point start);

    // Bytes came in at this time.
    void arrived(size_t count, Clock::time_point when);
    size_t received() const { return received_; }

    // When the read completes unless more bytes come first; none: it waits
    // for a byte without limit.
    std::optional<Clock::time_point> deadline() const;

private:
    CommTimeouts timeouts_;
    size_t requested_;
    Clock::time_point start_;
    Clock::time_point lastByte_;
    size_t received_ = 0;
};

}  // namespace serial
