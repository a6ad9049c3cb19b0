/*
 * Keeps one translator for the whole process behind a lock and returns the English text unchanged
 * while none is set. The translator runs with the lock held, so it must not call localized or
 * setTranslator.
 */
#include "platform/Localize.h"

#include <mutex>

namespace fyrnel {
namespace {
std::mutex& translatorMutex() {
  static std::mutex m;
  return m;
}
std::function<std::string(const std::string&)>& translatorSlot() {
  static std::function<std::string(const std::string&)> t;
  return t;
}
}  // namespace

std::string localized(const std::string& english) {
  std::lock_guard lock(translatorMutex());
  if (translatorSlot()) return translatorSlot()(english);
  return english;
}

void setTranslator(std::function<std::string(const std::string&)> translator) {
  std::lock_guard lock(translatorMutex());
  translatorSlot() = std::move(translator);
}

}  // namespace fyrnel
