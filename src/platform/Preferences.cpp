/*
 * Holds the settings as one JSON object in memory, guarded by a mutex. A file is read once, in
 * fromFile; the setters change only memory, and nothing reaches the disk until synchronize writes
 * the whole object. Keys that were in the file but are unknown to the program are therefore kept
 * and written back.
 */
#include "platform/Preferences.h"

#include <cmath>
#include <limits>

#include "platform/AtomicFile.h"
#include "platform/JsonDepth.h"
#include "platform/JsonNumbers.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxPreferencesFile = 4u << 20;
}  // namespace

std::shared_ptr<Preferences> Preferences::inMemory() {
  // The constructor is private, so std::make_shared cannot be used here.
  return std::shared_ptr<Preferences>(new Preferences());
}

std::shared_ptr<Preferences> Preferences::fromFile(const fs::path& file) {
  std::shared_ptr<Preferences> p(new Preferences());
  p->file_ = file;
  if (auto bytes = readWholeFile(file, kMaxPreferencesFile)) {
    auto parsed = parseJsonBounded<nlohmann::ordered_json>(*bytes);
    // Only an object may replace the empty default, because setting a value by key on a JSON array
    // would throw. No lock is needed while p is still local.
    if (!parsed.is_discarded() && parsed.is_object()) p->values_ = std::move(parsed);
  }
  return p;
}

double Preferences::doubleForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return 0.0;
  return json_numbers::toDouble(*it);
}

float Preferences::floatForKey(const std::string& key) const {
  // Takes no lock itself: doubleForKey does, and the mutex cannot be locked twice by one thread.
  return static_cast<float>(doubleForKey(key));
}

std::int64_t Preferences::integerForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  return json_numbers::toInt64(*it);
}

std::string Preferences::stringForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // A number stored under the key is not converted to text; it reads as an empty string.
  if (it == values_.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

bool Preferences::hasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

void Preferences::setFloat(const std::string& key, float value) {
  std::lock_guard lock(mutex_);
  values_[key] = json_numbers::fromFloat(value);
}

void Preferences::setInteger(const std::string& key, std::int64_t value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

void Preferences::setString(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

void Preferences::removeKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

bool Preferences::synchronize() {
  std::string text;
  std::optional<fs::path> file;
  {
    std::lock_guard lock(mutex_);
    if (!file_) return true;
    // The path and text are copied under the lock and written after it is released, so a slow disk
    // does not hold up other threads.
    file = file_;
    text = values_.dump(2);
  }
  std::error_code ec;
  // The error code is not looked at, since a folder that could not be made shows up as a failed
  // write below.
  if (file->has_parent_path()) fs::create_directories(file->parent_path(), ec);
  return writeFileAtomic(*file, text + "\n");
}

}  // namespace fyrnel
