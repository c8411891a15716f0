#include "kit/Clock.h"

#include <chrono>
#include <thread>

#include "kit/System.h"

namespace kit {

std::string SystemClock::LongTimeText() const { return LocalLongTimeText(); }
std::string SystemClock::ShortDateText() const { return LocalShortDateText(); }

void SystemClock::SleepMs(int ms) const { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kit
