/*
 * Builds the list of sample faces from a JSON file in the resource folder. The file's parallel
 * lists are validated first, then each entry is loaded through FaceItem::loadStored and, when
 * usable parameters exist, cropped again with its own ratio and given its own times. Entries that
 * fail are left out, and an empty list means there is no sample set. The music outputs are written
 * last, only after at least one face has loaded.
 */
#include "face/SampleFaces.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "face/FaceBatch.h"
#include "platform/JsonDepth.h"
#include "platform/JsonNumbers.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"

namespace fyrnel {

std::vector<FaceRef> loadSampleFaces(const MorphSettings& settings, std::optional<std::string>* musicPath,
                                     double* musicStart) {
  const auto file = paths::resourceDir() / stored::kSampleSetFile;
  auto bytes = readWholeFile(file, 16u << 20);
  if (!bytes) {
    logLine("no sample set: %s cannot be read", file.c_str());
    return {};
  }
  auto set = parseJsonBounded<nlohmann::ordered_json>(*bytes);
  if (set.is_discarded() || !set.is_object()) {
    logLine("no sample set: default.json is not a JSON object");
    return {};
  }
  // Checks for the key first, since operator[] on a non-const object would insert a missing one.
  // An absent key yields null, which fails the type tests below.
  auto member = [&](const char* key) { return set.contains(key) ? set[key] : nlohmann::ordered_json(); };
  const nlohmann::ordered_json urls = member(stored::kJsonUrlKey);
  const nlohmann::ordered_json systems = member(stored::kJsonSystemKey);
  const nlohmann::ordered_json params = member(stored::kJsonParamKey);
  if (!urls.is_array() || !systems.is_array() || urls.size() != systems.size()) {
    logLine("no sample set: \"url\" and \"system\" are not lists of the same length");
    return {};
  }
  const std::size_t count = systems.size();
  // Four numbers per face: ratio, crop type, keep time, transform time. Five faces need 20, and
  // face 2 uses 8 to 11. One value that is not a number drops the whole list, so the conversions
  // in loadFace cannot meet a wrong type.
  bool withParams = params.is_array() && params.size() == 4 * count;
  if (withParams) {
    for (const auto& v : params) withParams = withParams && v.is_number();
    if (!withParams) logLine("sample set: \"param\" holds values that are not numbers; ignored");
  }

  // Each face is read and cropped on the face pool, in the set's order.
  auto loadFace = [&](std::size_t i) -> PhotoFace {
    if (!urls[i].is_string() || !systems[i].is_number()) {
      logLine("sample set: entry %zu is not a name and a kind; skipped", i);
      return {};
    }
    const std::string name = urls[i].get<std::string>();
    if (!paths::isSingleComponent(name)) {
      logLine("sample set: face name \"%s\" refused: not a single file name", name.c_str());
      return {};
    }
    FaceRef face = FaceItem::loadStored(name, json_numbers::toInt32(systems[i]), settings);
    if (!face) return {};
    if (withParams) {
      // This ratio is absolute, unlike the factor in the point file, and is not held to
      // cropmin..cropmax. It replaces the crop loadStored has just made.
      face->adjustRatioFromStored(params[4 * i].get<float>(), json_numbers::toInt32(params[4 * i + 1]), settings.face);
      face->keepTime = storedSeconds(params[4 * i + 2].get<double>());
      face->transformTime = storedSeconds(params[4 * i + 3].get<double>());
    } else {
      // Replaces the times loadStored took from the settings.
      face->keepTime = 0.3f;
      face->transformTime = 4.0f;
    }
    return {face, {}};
  };
  std::vector<FaceRef> faces;
  makeFacesInOrder(count, loadFace, [&](std::size_t, PhotoFace loaded) {
    // Skipped entries close up: if entry 1 of three fails, entry 2 becomes faces[1]. There is no
    // lock here, so calls must come one at a time.
    if (loaded.face) faces.push_back(std::move(loaded.face));
  });
  if (faces.empty()) {
    logLine("no sample set: none of its faces could be loaded");
    return {};
  }
  const nlohmann::ordered_json audio = member(stored::kJsonAudioUrlKey);
  if (audio.is_string()) {
    // Either output may be null. Without an audio string both keep the caller's values; a start
    // that is not a number becomes 0.
    if (musicPath) *musicPath = audio.get<std::string>();
    const nlohmann::ordered_json start = member(stored::kJsonAudioStartKey);
    if (musicStart) *musicStart = start.is_number() ? start.get<double>() : 0.0;
  }
  return faces;
}

}  // namespace fyrnel
