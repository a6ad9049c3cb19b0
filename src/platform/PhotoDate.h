#pragma once
// When a photo was taken, for putting photos in that order: the EXIF
// DateTimeOriginal of the file, else the file's modification time.
//
// Pure functions and file reads on the caller's thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fyrnel {

// Seconds since 1970 of an EXIF date "YYYY:MM:DD HH:MM:SS" read as local time
// (EXIF keeps no time zone); none for anything else, "0000:00:00 00:00:00"
// (what cameras write when they do not know) included.
std::optional<std::int64_t> exifDateSeconds(const std::string& text);

// The photo's date in seconds since 1970: its EXIF date taken, else the
// file's modification time; none when the file cannot be read.
std::optional<std::int64_t> photoDateSeconds(const std::filesystem::path& file);

// The positions of `dates` in date order, earliest first; equal dates keep
// their given order, and the entries without a date follow in their given order.
std::vector<std::size_t> dateOrder(const std::vector<std::optional<std::int64_t>>& dates);

}  // namespace fyrnel
