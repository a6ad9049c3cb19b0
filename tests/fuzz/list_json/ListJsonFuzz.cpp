// "list.json", the index from source pictures to stored faces: looked up for
// a few of its own keys, then given a new member.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/AtomicFile.h"

using namespace fyrnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  const MorphSettings settings = fuzz::settingsIn(FaceMode::Face, ScreenMode::Square);
  const auto file = box.documents / kListJsonName;
  fuzz::putFile(file, data, size);

  std::vector<std::string> keys = {"k", "/pics/a.jpg"};
  auto parsed = nlohmann::json::parse(data, data + size, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    for (const auto& [key, value] : parsed.items()) {
      if (keys.size() >= 6) break;
      keys.push_back(key);
    }
  }
  for (const std::string& key : keys) {
    if (FaceRef face = FaceItem::loadForPhoto(key, settings)) {
      fuzz::checkFace(*face);
      FUZZ_CHECK(face->photoFile == key);
    }
  }

  // Recording a new source keeps the file a JSON object holding it.
  FaceItem face;
  face.galleryName = "a";
  face.photoFile = "new source";
  face.recordInFaceList();
  auto bytes = readWholeFile(file);
  FUZZ_CHECK(bytes.has_value());
  const bool unchanged = bytes->size() == size && std::equal(bytes->begin(), bytes->end(), data);
  if (!unchanged) {
    auto after = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    FUZZ_CHECK(!after.is_discarded() && after.is_object());
    FUZZ_CHECK(after.contains("new source") && after["new source"] == "a");
    // Every member the index held is still there.
    if (!parsed.is_discarded() && parsed.is_object()) {
      for (const auto& [key, value] : parsed.items()) FUZZ_CHECK(key == "new source" || after.contains(key));
    }
  }
  return 0;
}
