/*
 * Keeps face detections as small JSON files named by the hash of the photo's bytes. A caller gets
 * a key from keyOfFile(), tries find(), and after a miss detects and passes the result to store().
 * Both check the key before it becomes a path. The two must agree on the layout: a change to what
 * store() writes needs the same change in find().
 */
#include "detect/DetectionCache.h"

#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/ContentHash.h"

namespace fyrnel {
namespace {

using nlohmann::json;

// A full entry, with 68 point pairs, takes a few kilobytes, so this leaves ample room while
// bounding what is read.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// Exactly 64 lowercase hex digits, as the key becomes part of a path: no separator or dot can get
// in, and fileOf() can rely on the first two characters.
bool isKey(const std::string& key) {
  if (key.size() != 64) return false;
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool finite(double v) { return std::isfinite(v); }

}  // namespace

std::optional<std::string> DetectionCache::keyOfFile(const std::filesystem::path& photo) {
  return fileSha256Hex(photo);
}

std::filesystem::path DetectionCache::fileOf(const std::string& key) const {
  return folder_ / key.substr(0, 2) / (key + ".json");
}

std::optional<LargestFace> DetectionCache::find(const std::string& key) const {
  if (!isKey(key)) return std::nullopt;
  const std::optional<Bytes> bytes = readWholeFile(fileOf(key), kMaxEntryBytes);
  if (!bytes) return std::nullopt;
  // Parsing with exceptions off turns broken text into a discarded value, which the object test
  // below refuses.
  const json doc = json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  // Anything not exactly as store() writes it is not this detector's result.
  const auto version = doc.find("version");
  const auto faces = doc.find("faces");
  const auto degrees = doc.find("degrees");
  const auto box = doc.find("box");
  const auto points = doc.find("points");
  if (version == doc.end() || !version->is_number_integer() || *version != kDetectionVersion) return std::nullopt;
  // The key is repeated inside the entry, so a file copied to another hash's path is not taken for
  // that photo's result.
  if (doc.value("key", std::string()) != key) return std::nullopt;
  if (faces == doc.end() || !faces->is_number_integer() || degrees == doc.end() || !degrees->is_number() ||
      box == doc.end() || !box->is_array() || box->size() != 5 || points == doc.end() || !points->is_array()) {
    return std::nullopt;
  }
  LargestFace found;
  found.faces = faces->get<int>();
  found.degrees = degrees->get<double>();
  if (found.faces < 0 || !finite(found.degrees)) return std::nullopt;
  double b[5];
  for (int i = 0; i < 5; ++i) {
    // JSON has no NaN or infinity and the library writes them as null, so such a value fails the
    // number test here.
    if (!(*box)[i].is_number() || !finite(b[i] = (*box)[i].get<double>())) return std::nullopt;
  }
  // The order is centre x, centre y, width, height, angle, as store() writes it.
  found.box = cv::RotatedRect(cv::Point2f(static_cast<float>(b[0]), static_cast<float>(b[1])),
                              cv::Size2f(static_cast<float>(b[2]), static_cast<float>(b[3])), static_cast<float>(b[4]));
  // An empty list is valid and leaves the points unset; otherwise there must be 68 points and at
  // least one face.
  if (!points->empty()) {
    if (points->size() != 68 || found.faces == 0) return std::nullopt;
    Landmarks marks{};
    marks.count = 68;
    for (int i = 0; i < 68; ++i) {
      const json& p = (*points)[i];
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return std::nullopt;
      const double x = p[0].get<double>(), y = p[1].get<double>();
      if (!finite(x) || !finite(y)) return std::nullopt;
      marks.x[i] = static_cast<float>(x);
      marks.y[i] = static_cast<float>(y);
    }
    found.points = marks;
  }
  return found;
}

bool DetectionCache::store(const std::string& key, const LargestFace& found) const {
  if (!isKey(key)) return false;
  json points = json::array();
  if (found.points) {
    // find() accepts only 68 points, so any other count would make an entry that could not be read
    // back.
    if (found.points->count != 68) return false;
    for (int i = 0; i < 68; ++i) points.push_back({found.points->x[i], found.points->y[i]});
  }
  const json doc = {
      {"version", kDetectionVersion},
      {"key", key},
      {"faces", found.faces},
      {"degrees", found.degrees},
      {"box", {found.box.center.x, found.box.center.y, found.box.size.width, found.box.size.height, found.box.angle}},
      {"points", points},
  };
  const std::filesystem::path file = fileOf(key);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // The error code is tested, not the return value, which is also false when the folder already
  // exists.
  if (ec) return false;
  return writeCacheFileAtomic(file, doc.dump());
}

}  // namespace fyrnel
