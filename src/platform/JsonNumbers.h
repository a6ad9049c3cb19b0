#pragma once
// Number conversions shared by the JSON-backed stores (preferences, keyed archive).
#include <cstdint>

#include <nlohmann/json.hpp>

namespace fyrnel::json_numbers {

// A float as the JSON number with the shortest decimal form that reads back
// as the same float (0.3f is stored as 0.3, not 0.30000001192092896).
// NaN and infinities, which JSON cannot hold, are stored as strings.
nlohmann::ordered_json fromFloat(float value);

// Any JSON value as a number: numbers as they are, booleans as 0/1, the
// strings "nan", "inf" and "-inf" as such, everything else 0.
double toDouble(const nlohmann::ordered_json& v);
// As toDouble, truncated and saturated to the 64-bit range (NaN gives 0).
std::int64_t toInt64(const nlohmann::ordered_json& v);
// As toInt64, saturated to the 32-bit range.
std::int32_t toInt32(const nlohmann::ordered_json& v);

}  // namespace fyrnel::json_numbers
