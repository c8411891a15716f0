#pragma once
// Dates and times as the records' selections take them: ISO 8601 texts of
// the calendar, each field within its range (a month 1..12, a day that the
// month has, February 29 only in a leap year, an hour 0..23, minutes and
// seconds 0..59).
#include <string_view>

namespace kit {

bool IsLeapYear(int year);

// YYYY-MM-DD, a day of the calendar.
bool IsCalendarDate(std::string_view text);

// YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS, each a moment of the
// calendar.
bool IsCalendarTime(std::string_view text);

}  // namespace kit
