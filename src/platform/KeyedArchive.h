#pragma once
// Keyed archive: objects written as JSON.
//
//   {"$archive": "fyrnel", "$version": 1, "$top": {"$class": "FaceProj", ...}}
//
// Every object carries "$class" and its keys in the order they were encoded.
// Decoding a missing or mistyped key gives 0, an empty string or none, as the
// platform archiver does; nothing throws.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"

namespace fyrnel {

class KeyedArchiver;

// An object that can be written into a keyed archive.
class Archivable {
 public:
  virtual ~Archivable() = default;
  virtual std::string archiveClassName() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

class KeyedArchiver {
 public:
  explicit KeyedArchiver(const std::string& className);

  void encodeInt32(const std::string& key, std::int32_t value);
  void encodeInt64(const std::string& key, std::int64_t value);
  void encodeFloat(const std::string& key, float value);
  void encodeDouble(const std::string& key, double value);
  void encodeBool(const std::string& key, bool value);
  // A string object; none is not written (it decodes as none).
  void encodeString(const std::string& key, const std::optional<std::string>& value);
  void encodeObject(const std::string& key, const Archivable& object);
  void encodeObjects(const std::string& key, const std::vector<const Archivable*>& objects);

  const nlohmann::ordered_json& json() const { return object_; }

  // The whole document for a root object.
  static std::string archivedText(const Archivable& root);
  static bool archiveToFile(const Archivable& root, const std::filesystem::path& file);

 private:
  nlohmann::ordered_json object_;
};

class KeyedUnarchiver {
 public:
  // The root object of a document; none if the text is not a keyed archive.
  static std::optional<KeyedUnarchiver> fromText(std::string_view text);
  static std::optional<KeyedUnarchiver> fromFile(const std::filesystem::path& file);
  // Wraps an object already parsed (used for nested objects and tests).
  explicit KeyedUnarchiver(nlohmann::ordered_json object);

  std::string className() const;
  bool containsValueForKey(const std::string& key) const;

  std::int32_t decodeInt32(const std::string& key) const;
  std::int64_t decodeInt64(const std::string& key) const;
  float decodeFloat(const std::string& key) const;
  double decodeDouble(const std::string& key) const;
  bool decodeBool(const std::string& key) const;
  std::optional<std::string> decodeString(const std::string& key) const;
  std::optional<KeyedUnarchiver> decodeObject(const std::string& key) const;
  // The objects of an array; entries that are not objects are left out.
  std::vector<KeyedUnarchiver> decodeObjects(const std::string& key) const;

  const nlohmann::ordered_json& json() const { return object_; }

 private:
  const nlohmann::ordered_json* find(const std::string& key) const;
  nlohmann::ordered_json object_;
};

}  // namespace fyrnel
