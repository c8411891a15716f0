#include "kit/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kit {

namespace {

std::string formatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

}  // namespace

// %X and %x follow LC_TIME, which the application takes from the environment.
std::string SystemClock::LongTimeText() const { return formatNow("%X"); }
std::string SystemClock::ShortDateText() const { return formatNow("%x"); }

void SystemClock::SleepMs(int ms) const { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kit
