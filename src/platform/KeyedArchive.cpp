/*
 * Turns a tree of objects into one JSON document and back. On writing, each object gets a coder of
 * its own, fills it in encodeWithCoder, and the finished JSON goes under a key of its parent or
 * under the top key. On reading, the outer document is checked once and dropped, and nested
 * objects are handed out as separate readers with their own copy of the data. An absent number
 * decodes to 0, so a caller that must tell it from a stored 0 asks containsValueForKey first.
 */
#include "platform/KeyedArchive.h"

#include <cmath>

#include "platform/JsonDepth.h"
#include "platform/JsonNumbers.h"
#include "platform/StoredNames.h"

namespace fyrnel {

namespace {
constexpr const char* kArchiveName = stored::kArchiveName;
constexpr int kArchiveVersion = 1;
constexpr std::size_t kMaxArchiveFile = 64u << 20;

// An object's encodeWithCoder may call encodeObject or encodeObjects, which come back here, so
// nesting is plain recursion. The objects must form a tree: a cycle would never end, and an object
// reached by two paths is written twice.
nlohmann::ordered_json encodeRoot(const Archivable& object) {
  KeyedArchiver coder(object.archiveClassName());
  object.encodeWithCoder(coder);
  return coder.json();
}
}  // namespace

KeyedArchiver::KeyedArchiver(const std::string& className) {
  object_ = nlohmann::ordered_json::object();
  // Set before the object adds anything, so the class name comes first in the ordered JSON.
  // Encoding a value under this same key would replace it.
  object_[stored::kClassKey] = className;
}

// Encoding a key a second time replaces its value but keeps its first position.
void KeyedArchiver::encodeInt32(const std::string& key, std::int32_t value) { object_[key] = value; }
void KeyedArchiver::encodeInt64(const std::string& key, std::int64_t value) { object_[key] = value; }
void KeyedArchiver::encodeFloat(const std::string& key, float value) {
  object_[key] = json_numbers::fromFloat(value);
}
void KeyedArchiver::encodeDouble(const std::string& key, double value) {
  // JSON has no number for infinity or NaN, so these take the same route as floats. The cast keeps
  // them what they are: an infinite double is still infinite as a float.
  if (std::isfinite(value)) {
    object_[key] = value;
  } else {
    object_[key] = json_numbers::fromFloat(static_cast<float>(value));
  }
}
void KeyedArchiver::encodeBool(const std::string& key, bool value) { object_[key] = value; }
void KeyedArchiver::encodeString(const std::string& key, const std::optional<std::string>& value) {
  if (value) object_[key] = *value;
}
void KeyedArchiver::encodeObject(const std::string& key, const Archivable& object) {
  object_[key] = encodeRoot(object);
}
void KeyedArchiver::encodeObjects(const std::string& key, const std::vector<const Archivable*>& objects) {
  auto arr = nlohmann::ordered_json::array();
  for (const Archivable* o : objects) {
    // A null pointer leaves no gap: {a, null, b} becomes an array of two, with b at index 1
    // instead of 2.
    if (o) arr.push_back(encodeRoot(*o));
  }
  object_[key] = std::move(arr);
}

std::string KeyedArchiver::archivedText(const Archivable& root) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc[stored::kArchiveKey] = kArchiveName;
  doc[stored::kVersionKey] = kArchiveVersion;
  doc[stored::kTopKey] = encodeRoot(root);
  return doc.dump(1) + "\n";
}

bool KeyedArchiver::archiveToFile(const Archivable& root, const std::filesystem::path& file) {
  return writeFileAtomic(file, archivedText(root));
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromText(std::string_view text) {
  auto doc = parseJsonBounded<nlohmann::ordered_json>(text);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto archive = doc.find(stored::kArchiveKey);
  // A marker of another JSON type, such as a number, compares unequal and is refused like a wrong
  // name.
  if (archive == doc.end() || *archive != kArchiveName) return std::nullopt;
  auto top = doc.find(stored::kTopKey);
  if (top == doc.end() || !top->is_object()) return std::nullopt;
  return KeyedUnarchiver(std::move(*top));
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::fromFile(const std::filesystem::path& file) {
  auto bytes = readWholeFile(file, kMaxArchiveFile);
  if (!bytes) return std::nullopt;
  // The view borrows from bytes, which outlives the call; the reader that comes back owns its
  // values.
  return fromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

KeyedUnarchiver::KeyedUnarchiver(nlohmann::ordered_json object) : object_(std::move(object)) {
  // The lookups need a JSON object, so anything else is replaced by an empty one and every key
  // then reads as missing.
  if (!object_.is_object()) object_ = nlohmann::ordered_json::object();
}

// The pointer leads into object_, so it must not be kept longer than this reader.
const nlohmann::ordered_json* KeyedUnarchiver::find(const std::string& key) const {
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

std::string KeyedUnarchiver::className() const {
  const auto* v = find(stored::kClassKey);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool KeyedUnarchiver::containsValueForKey(const std::string& key) const { return find(key) != nullptr; }

std::int32_t KeyedUnarchiver::decodeInt32(const std::string& key) const {
  const auto* v = find(key);
  return v ? json_numbers::toInt32(*v) : 0;
}
std::int64_t KeyedUnarchiver::decodeInt64(const std::string& key) const {
  const auto* v = find(key);
  return v ? json_numbers::toInt64(*v) : 0;
}
float KeyedUnarchiver::decodeFloat(const std::string& key) const {
  return static_cast<float>(decodeDouble(key));
}
double KeyedUnarchiver::decodeDouble(const std::string& key) const {
  const auto* v = find(key);
  return v ? json_numbers::toDouble(*v) : 0.0;
}
bool KeyedUnarchiver::decodeBool(const std::string& key) const {
  const auto* v = find(key);
  return v && json_numbers::toDouble(*v) != 0.0;
}
std::optional<std::string> KeyedUnarchiver::decodeString(const std::string& key) const {
  const auto* v = find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}
std::optional<KeyedUnarchiver> KeyedUnarchiver::decodeObject(const std::string& key) const {
  const auto* v = find(key);
  if (!v || !v->is_object()) return std::nullopt;
  // Copies the nested object, so the result stays usable after this reader is gone.
  return KeyedUnarchiver(*v);
}
std::vector<KeyedUnarchiver> KeyedUnarchiver::decodeObjects(const std::string& key) const {
  std::vector<KeyedUnarchiver> out;
  const auto* v = find(key);
  if (!v || !v->is_array()) return out;
  for (const auto& e : *v) {
    // Positions can shift: [{...}, 5, {...}] gives two readers, the second from index 2.
    if (e.is_object()) out.emplace_back(e);
  }
  return out;
}

}  // namespace fyrnel
