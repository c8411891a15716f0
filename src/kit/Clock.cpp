#include "kit/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "kit/System.h"

namespace kit {

std::string SystemClock::LongTimeText() const { return LocalLongTimeText(); }
std::string SystemClock::ShortDateText() const { return LocalShortDateText(); }

std::string Clock::IsoLocalTimeText() const {
    const std::time_t now = std::time(nullptr);
    char buffer[64] = {};
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S%z", std::localtime(&now));
    const std::string text = buffer;
    // strftime writes the offset as +0800; ISO 8601's extended form has +08:00.
    if (text.size() < 5) return text;
    const size_t minutes = text.size() - 2;
    return text.substr(0, minutes) + ":" + text.substr(minutes);
}

int64_t Clock::ElapsedMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms) const { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kit
