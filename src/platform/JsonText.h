#pragma once
// The text of a JSON report for people and scripts to read. File names on
// Linux are bytes, and JSON text is UTF-8: every byte of a string that is
// not part of valid UTF-8 is written as U+FFFD (the replacement character),
// so a report is always valid JSON, whatever the names it holds.
#include <string>

#include <nlohmann/json.hpp>

namespace fyrnel {

std::string jsonText(const nlohmann::ordered_json& value, int indent = 2);

}  // namespace fyrnel
