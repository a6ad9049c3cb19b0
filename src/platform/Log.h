#pragma once
// Console diagnostics: short formatted lines, no levels.
#include <functional>
#include <string>
#include <string_view>

namespace fyrnel {

// Formats like printf and writes one line to the console (a newline is added
// unless the text already ends with one).
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where log lines go; an empty function restores the default (standard error).
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);

}  // namespace fyrnel
