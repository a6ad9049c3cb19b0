/*
 * Finds a time for a photo and sorts photos by such times. photoDateSeconds passes the date text
 * of the image header to exifDateSeconds and falls back to the modification time; dateOrder
 * returns positions and leaves the given list as it is.
 */
#include "platform/PhotoDate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "platform/AtomicFile.h"
#include "platform/ImageHeader.h"

namespace fyrnel {

namespace {

// Photos are read whole for their header (a WebP keeps its EXIF at the end).
constexpr std::size_t kMaxPhotoBytes = std::size_t{512} << 20;

}  // namespace

std::optional<std::int64_t> exifDateSeconds(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The extra %c catches trailing text: a plain date fills six fields, while one with "Z" after it
  // fills seven and is refused.
  if (text.size() < 19 || std::sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                                      &second, &tail) != 6) {
    return std::nullopt;
  }
  if (year < 1800 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Makes mktime work out whether daylight saving time applied on that date.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> photoDateSeconds(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (auto bytes = readWholeFile(file, kMaxPhotoBytes)) {
    // A photo whose bytes or date could not be had still gets the time from the stat above.
    if (auto taken = exifDateSeconds(readImageHeader(*bytes).dateTaken)) return taken;
  }
  return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

std::vector<std::size_t> dateOrder(const std::vector<std::optional<std::int64_t>>& dates) {
  std::vector<std::size_t> order(dates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // Two entries without a date count as equal, so the stable sort keeps their order. Dates
    // {none, 5, 3, 5} give {2, 1, 3, 0}.
    if (!dates[a] || !dates[b]) return dates[a].has_value() && !dates[b].has_value();
    return *dates[a] < *dates[b];
  });
  return order;
}

}  // namespace fyrnel
