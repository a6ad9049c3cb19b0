#pragma once
// User preferences: a flat key-value store of numbers and strings.
// File-backed (a JSON object, written atomically) or in memory.
// A missing key reads as 0 (or the empty string).
//
// There is no process-wide store: the application shell makes the one for the
// user's preferences file and hands it by reference to the editor (which reads
// its morph settings from it and writes every change back); the command-line
// tool makes its own, read only. Every member may be called from any thread
// (one lock guards the values); in the application only the GUI thread uses it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fyrnel {

class Preferences {
 public:
  // An in-memory store; synchronize() does nothing.
  static std::shared_ptr<Preferences> inMemory();
  // A store backed by a JSON file. A missing, unreadable or malformed file
  // reads as empty, and is rewritten whole at the next synchronize().
  static std::shared_ptr<Preferences> fromFile(const std::filesystem::path& file);

  float floatForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  std::string stringForKey(const std::string& key) const;
  bool hasKey(const std::string& key) const;

  void setFloat(const std::string& key, float value);
  void setInteger(const std::string& key, std::int64_t value);
  void setString(const std::string& key, const std::string& value);
  void removeKey(const std::string& key);

  // Writes a file-backed store to disk. Returns false if the write failed.
  bool synchronize();

  std::optional<std::filesystem::path> file() const { return file_; }

 private:
  Preferences() = default;
  mutable std::mutex mutex_;
  nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
  std::optional<std::filesystem::path> file_;
};

}  // namespace fyrnel
