/*
 * Loads landmarks from a JSON file and hands them out by photo path. Reading is all or nothing:
 * the first malformed entry ends it with a message and no result, while an entry without points is
 * passed over. Each stored entry keeps its name as written and the canonical path found at reading
 * time, so a later lookup can also match a photo that is named differently on the command line.
 */
#include "cli/GivenPoints.h"

#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "cli/Progress.h"
#include "platform/AtomicFile.h"
#include "platform/JsonDepth.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPointsFileBytes = std::size_t{64} << 20;

// An empty path stands for failure, such as a file that is not there. Callers must test for it,
// because two failed paths would compare equal.
fs::path canonicalOf(const std::string& photo) {
  std::error_code ec;
  fs::path p = fs::canonical(photo, ec);
  return ec ? fs::path() : p;
}

}  // namespace

// Position k in this list is the position of a pair in the file: 68 + 7 = 75 entries, where
// position 68 leads to index 120 and position 74 to index 126.
std::vector<int> givenPointIndices() {
  std::vector<int> idx;
  for (int i = 0; i <= 67; ++i) idx.push_back(i);
  for (int i = 120; i <= 126; ++i) idx.push_back(i);
  return idx;
}

std::optional<GivenPoints> GivenPoints::read(const fs::path& file) {
  auto bytes = readWholeFile(file, kMaxPointsFileBytes);
  if (!bytes) {
    std::error_code ec;
    sayError(file.string() + ": " + (fs::exists(file, ec) ? "the points file cannot be read" : "no such points file"));
    return std::nullopt;
  }
  auto json = parseJsonBounded<nlohmann::json>(*bytes);
  if (json.is_discarded() || !json.is_array()) {
    sayError(file.string() + ": not a points file (a JSON array as 'fyrnel-cli detect --json' writes)");
    return std::nullopt;
  }
  const std::vector<int> indices = givenPointIndices();
  GivenPoints given;
  for (std::size_t n = 0; n < json.size(); ++n) {
    const nlohmann::json& entry = json[n];
    const std::string where = file.string() + ": entry " + std::to_string(n + 1);
    if (!entry.is_object() || !entry.contains("photo") || !entry["photo"].is_string()) {
      sayError(where + " has no \"photo\" name");
      return std::nullopt;
    }
    const std::string photo = entry["photo"].get<std::string>();
    if (!entry.contains("points") || entry["points"].is_null()) continue;  // a photo without a face
    const nlohmann::json& points = entry["points"];
    if (!points.is_array() || points.size() != indices.size()) {
      sayError(where + " (" + photo + "): \"points\" must hold " + std::to_string(indices.size()) + " [x, y] pairs");
      return std::nullopt;
    }
    Entry e;
    e.photo = photo;
    e.canonical = canonicalOf(photo);
    // Indices outside the list, such as 68 to 119, keep the value 0.
    std::memset(&e.points, 0, sizeof e.points);
    for (std::size_t k = 0; k < indices.size(); ++k) {
      const nlohmann::json& p = points[k];
      const bool pair = p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number();
      const float x = pair ? static_cast<float>(p[0].get<double>()) : 0.0f;
      const float y = pair ? static_cast<float>(p[1].get<double>()) : 0.0f;
      // Tested after the narrowing to float: a number such as 1e300 is finite as a double but not
      // as a float.
      if (!pair || !std::isfinite(x) || !std::isfinite(y)) {
        sayError(where + " (" + photo + "): point " + std::to_string(k + 1) + " is not a pair of finite numbers");
        return std::nullopt;
      }
      e.points.x[indices[k]] = x;
      e.points.y[indices[k]] = y;
    }
    given.entries_.push_back(std::move(e));
  }
  return given;
}

std::optional<mm> GivenPoints::forPhoto(const std::string& photo) const {
  // The name as written wins over the canonical path, and the first of several entries for one
  // photo wins over the later ones.
  for (const Entry& e : entries_) {
    if (e.photo == photo) return e.points;
  }
  const fs::path canonical = canonicalOf(photo);
  // Without this return, an unresolvable photo would match the first entry whose own file was not
  // there.
  if (canonical.empty()) return std::nullopt;
  for (const Entry& e : entries_) {
    if (e.canonical == canonical) return e.points;
  }
  return std::nullopt;
}

}  // namespace fyrnel::cli
