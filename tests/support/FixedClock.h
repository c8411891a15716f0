/*
 * Gives the code under test time, date and ISO texts and an elapsed count that the test assigns
 * directly. SleepMs adds every requested span to sleptMs and blocks the calling thread only while
 * realSleep is true.
 */
#pragma once
// A clock whose texts the test sets; sleeping is real unless disabled.
#include <chrono>
#include <string>
#include <thread>

#include "kit/Clock.h"

namespace testing_support {

class FixedClock : public kit::Clock {
public:
    std::string time = "14:03:59";
    std::string date = "2024-05-17";
    std::string iso = "2024-05-17T14:03:59+08:00";
    int64_t elapsedMs = 0;
    bool realSleep = true;
    // This field is mutable because SleepMs is const. With realSleep off, a test can still check
    // the total wait the code asked for.
    mutable int sleptMs = 0;

    std::string LongTimeText() const override { return time; }
    std::string ShortDateText() const override { return date; }
    std::string IsoLocalTimeText() const override { return iso; }
    int64_t ElapsedMs() const override { return elapsedMs; }
    void SleepMs(int ms) const override {
        sleptMs += ms;
        if (realSleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

}  // namespace testing_support
