#include "series/CaptionText.h"

#include <charconv>
#include <ctime>
#include <vector>

namespace fyrnel {
namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a calendar day (proleptic Gregorian).
std::int64_t dayNumber(const CalendarDate& d) {
  const int y = d.year - (d.month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (d.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + d.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// Whole months from birth to day: a month is complete on the same day of
// the month (or the month's last day when it is shorter).
int wholeMonths(const CalendarDate& birth, const CalendarDate& day) {
  int months = (day.year - birth.year) * 12 + (day.month - birth.month);
  const int anniversary = std::min(birth.day, daysInMonth(day.year, day.month));
  if (day.day < anniversary) --months;
  return months;
}

std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::optional<CalendarDate> parseCalendarDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  CalendarDate d;
  auto number = [&](std::size_t at, std::size_t len, int& out) {
    const char* first = text.data() + at;
    auto [end, err] = std::from_chars(first, first + len, out);
    return err == std::errc() && end == first + len;
  };
  if (!number(0, 4, d.year) || !number(5, 2, d.month) || !number(8, 2, d.day)) return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month)) return std::nullopt;
  return d;
}

CalendarDate localDate(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&t, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::optional<std::string> ageText(const CalendarDate& birth, const CalendarDate& day) {
  const std::int64_t days = dayNumber(day) - dayNumber(birth);
  if (days < 0) return std::nullopt;
  const int months = wholeMonths(birth, day);
  if (months < 3) return counted(static_cast<int>(days / 7), "week", "weeks");
  if (months < 24) return counted(months, "month", "months");
  return counted(months / 12, "year", "years");
}

std::string captionText(std::string_view format, std::int64_t seconds, const std::optional<CalendarDate>& birth) {
  std::string age;
  if (birth) age = ageText(*birth, localDate(seconds)).value_or("");
  // {age} first, with any % in the age text escaped for strftime.
  std::string pattern;
  for (std::size_t i = 0; i < format.size();) {
    if (format.substr(i, 5) == "{age}") {
      for (char c : age) pattern += c == '%' ? std::string("%%") : std::string(1, c);
      i += 5;
    } else {
      pattern += format[i++];
    }
  }
  if (pattern.empty()) return {};
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&t, &parts);
  // strftime returns 0 both for an empty result and for a full buffer:
  // grow until it fits (a caption is short; the bound keeps a hostile
  // format from taking memory).
  for (std::size_t size = 64; size <= 4096; size *= 2) {
    std::vector<char> out(size);
    const std::size_t n = std::strftime(out.data(), out.size(), pattern.c_str(), &parts);
    if (n > 0) return std::string(out.data(), n);
  }
  return {};
}

}  // namespace fyrnel
