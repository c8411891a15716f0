/*
 * SystemClock takes the locale's time and date texts from the kit system functions and sleeps on
 * the calling thread. Clock's own methods build an ISO 8601 local time, with its UTC offset worked
 * out from the C time functions, and read a steady millisecond count.
 */
#include "kit/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "kit/System.h"

namespace kit {

std::string SystemClock::LongTimeText() const { return LocalLongTimeText(); }
std::string SystemClock::ShortDateText() const { return LocalShortDateText(); }

std::string Clock::IsoLocalTimeText() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{}, utc{};
#ifdef _WIN32
    localtime_s(&local, &now);
    gmtime_s(&utc, &now);
#else
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
#endif
    // The offset from the two broken-down times: strftime's %z is not the
    // same on every system.
    int days = local.tm_yday - utc.tm_yday;
    // Across a year end the day-of-year difference is meaningless (local January 1 against UTC
    // December 31 gives 0 - 364), so the offset is taken as one day either way.
    if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
    // Local 08:00 against UTC 00:00 on the same day gives 480 minutes, shown as "+08:00".
    const int minutes = days * 1440 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    const int offset = minutes < 0 ? -minutes : minutes;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, minutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

int64_t Clock::ElapsedMs() const {
    using namespace std::chrono;
    // The steady clock's epoch is unspecified, so the count means nothing alone.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms) const { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kit
