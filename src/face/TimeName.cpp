#include "face/TimeName.h"

#include <atomic>
#include <cstdio>

namespace fyrnel {
namespace {
// Process-wide on purpose: two faces named within the same second, by any
// thread, never get the same name.
std::atomic<int> gNameCounter{1};
}  // namespace

std::string makeTimeName(const std::tm& t) {
  int counter = gNameCounter.fetch_add(1);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d_%02d_%02d_%02d_%02d_%02d_%d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, counter);
  return buf;
}

std::string makeTimeName() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return makeTimeName(local);
}

}  // namespace fyrnel
