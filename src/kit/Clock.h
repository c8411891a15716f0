#pragma once
// Time and date texts in the formats of the system's locale.
#include <cstdint>
#include <string>

namespace kit {

class Clock {
public:
    virtual ~Clock() = default;
    // The locale's long time format ("14:03:59").
    virtual std::string LongTimeText() const = 0;
    // The locale's short date format ("2024-05-17", "05/17/24", ...).
    virtual std::string ShortDateText() const = 0;
    // Blocks the calling thread; used where a handler must give a unit time.
    virtual void SleepMs(int ms) const = 0;
    // The local time in ISO 8601 with its offset ("2024-05-17T14:03:59+08:00").
    virtual std::string IsoLocalTimeText() const;
    // Milliseconds on a clock that never jumps back: only differences count.
    virtual int64_t ElapsedMs() const;
};

class SystemClock : public Clock {
public:
    std::string LongTimeText() const override;
    std::string ShortDateText() const override;
    void SleepMs(int ms) const override;
};

}  // namespace kit
