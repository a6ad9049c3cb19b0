/*
 * Converts between numbers and JSON values so that odd input still gives a defined result. The
 * integer conversions build on one another: 32 bits narrows the 64-bit result, which goes through
 * double for whatever is not stored as an integer.
 */
#include "platform/JsonNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace fyrnel::json_numbers {

nlohmann::ordered_json fromFloat(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same float;
  // parsing that as a double gives 0.3 for 0.3f.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, res.ptr);
  return std::strtod(text.c_str(), nullptr);
}

double toDouble(const nlohmann::ordered_json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  return 0.0;
}

std::int64_t toInt64(const nlohmann::ordered_json& v) {
  // Integers skip the double, which cannot hold all of them exactly above 2^53.
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(u);
    }
    return v.get<std::int64_t>();
  }
  double d = toDouble(v);
  if (std::isnan(d)) return 0;
  // The limit is 2^63, exact as a double. Testing before the cast matters because converting an
  // out-of-range double is undefined.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

std::int32_t toInt32(const nlohmann::ordered_json& v) {
  std::int64_t i = toInt64(v);
  if (i > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (i < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(i);
}

}  // namespace fyrnel::json_numbers
