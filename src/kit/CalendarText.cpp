/*
 * Checks ISO 8601 calendar dates and times by fixed character positions. Each numeric field is
 * read with Digits and held to its range, with the days of each month including leap-year
 * Februaries.
 */
#include "kit/CalendarText.h"

namespace kit {

namespace {

// The number of count digits at text[at...], or -1 when they are not all digits.
int Digits(std::string_view text, size_t at, size_t count) {
    // A text too short for the field gives -1, so a missing field fails the caller's range checks.
    if (text.size() < at + count) return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must already be 1..12, which IsCalendarDate checks before calling here.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

// 1900 is not a leap year; 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsCalendarDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1) return false;
    return day <= DaysInMonth(year, month);
}

bool IsCalendarTime(std::string_view text) {
    // A text shorter than 10 characters fails here, because the substring keeps its short length.
    if (!IsCalendarDate(text.substr(0, 10))) return false;
    if (text.size() == 10) return true;
    if (text.size() != 16 && text.size() != 19) return false;
    if (text[10] != 'T' || text[13] != ':') return false;
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
    if (text.size() == 16) return true;
    const int second = Digits(text, 17, 2);
    // "2024-02-29T23:59:59" passes, while "2023-02-29" fails in the date check.
    return text[16] == ':' && second >= 0 && second <= 59;
}

}  // namespace kit
