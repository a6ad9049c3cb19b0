#pragma once
// The caption of a face in a series: its date in the user's format and the
// age of the person on that day.
//
// Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fyrnel {

// A calendar day.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

// "YYYY-MM-DD" as a real day of the calendar; none for anything else.
std::optional<CalendarDate> parseCalendarDate(std::string_view text);

// The day of a moment given as seconds since 1970, read in local time.
CalendarDate localDate(std::int64_t seconds);

// The age on `day` of someone born on `birth`, as people say it of a child:
// in weeks under 3 months ("2 weeks", "1 week", "0 weeks"), in months under
// 2 years ("5 months", "1 month"), then in years ("3 years", "2 years").
// None when `day` is before `birth`.
std::optional<std::string> ageText(const CalendarDate& birth, const CalendarDate& day);

// The caption for a photo taken at `seconds` (local time): `format` with its
// strftime fields filled in ("%d/%m/%Y") and "{age}" replaced by ageText
// from `birth` (left empty without a birth date or before it).
std::string captionText(std::string_view format, std::int64_t seconds, const std::optional<CalendarDate>& birth);

}  // namespace fyrnel
