#pragma once
// Console diagnostics: short formatted lines in two kinds.
//
// logLine is for what a user or a bug report needs (a file that cannot be
// read, a device that cannot be opened); debugLine is for the developer's
// step-by-step trace (frames drawn, touches, saves begun and ended), which is
// dropped unless debug lines have been turned on. Programs decide once at
// start-up (the application with --verbose or FYRNEL_DEBUG=1, the command-line
// tool with --verbose) and the choice holds for the whole process.
//
// Threads: every function may be called from any thread; lines from several
// threads are written whole, one at a time.
#include <functional>
#include <string>
#include <string_view>

namespace fyrnel {

// Formats like printf and writes one line to the console (a newline is added
// unless the text already ends with one).
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, for trace lines: written only while debug lines are on.
void debugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Debug lines are off until turned on.
void setDebugLines(bool on);
bool debugLinesOn();

// Whether a program's command line and environment ask for debug lines:
// the argument --verbose, or FYRNEL_DEBUG set to anything but "", "0", "no",
// "false" or "off". `debugVariable` is FYRNEL_DEBUG's value (null when unset).
bool debugLinesWanted(int argc, const char* const* argv, const char* debugVariable);

// Where log lines go; an empty function restores the default (standard error).
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);

}  // namespace fyrnel
