/*
 * Formats printf-style lines and passes each to the installed sink, or to standard error when
 * there is none. Both line functions end in writeLine, but debugLine first reads an atomic flag
 * and skips the formatting when it is off.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

namespace fyrnel {
namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
LogSink& sink() {
  static LogSink s;
  return s;
}
std::atomic<bool>& debugOn() {
  static std::atomic<bool> on{false};
  return on;
}

void writeLine(const char* format, va_list args) {
  va_list copy;
  // The first vsnprintf only measures, and it uses up its argument list, so it gets a copy. For
  // "abc" it returns 3, and the buffer takes 4 to hold the closing NUL.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    text.assign(buf.data(), static_cast<size_t>(n));
  }
  if (text.empty() || text.back() != '\n') text.push_back('\n');

  // Formatting is done before locking. The sink is called with the lock held, so it must not log
  // or call setLogSink.
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}
}  // namespace

void setLogSink(LogSink s) {
  std::lock_guard lock(sinkMutex());
  sink() = std::move(s);
}

void setDebugLines(bool on) { debugOn().store(on, std::memory_order_relaxed); }
bool debugLinesOn() { return debugOn().load(std::memory_order_relaxed); }

bool debugLinesWanted(int argc, const char* const* argv, const char* debugVariable) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && std::strcmp(argv[i], "--verbose") == 0) return true;
  }
  if (debugVariable == nullptr || *debugVariable == '\0') return false;
  for (const char* off : {"0", "no", "false", "off"}) {
    // Case is ignored, so "FALSE" gives false, while "2" or "yes" gives true.
    if (strcasecmp(debugVariable, off) == 0) return false;
  }
  return true;
}

void logLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeLine(format, args);
  va_end(args);
}

void debugLine(const char* format, ...) {
  if (!debugLinesOn()) return;
  va_list args;
  va_start(args, format);
  writeLine(format, args);
  va_end(args);
}

}  // namespace fyrnel
