// The older project form: one JSON object with "url", "system", "param" and
// "audiourl".
#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/JsonDepth.h"
#include "platform/JsonNumbers.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"
#include "project/ProjectStore.h"

namespace fyrnel {

// Rebuilds a project from the older JSON form, which load() turns to when the record yields no
// project. A file of the wrong shape gives nullptr, while a single bad entry costs only its own
// face. Screen mode, face mode and the other fields not set here keep the defaults of Project.
std::shared_ptr<Project> ProjectStore::loadJson(const std::string& name, const MorphSettings& settings) const {
  if (!paths::isSingleComponent(name)) return nullptr;
  auto bytes = readWholeFile(file(name, stored::kProjectJsonExt), 16u << 20);
  if (!bytes) return nullptr;
  auto doc = parseJsonBounded<nlohmann::ordered_json>(*bytes);
  if (doc.is_discarded() || !doc.is_object()) return nullptr;
  auto url = doc.find(stored::kJsonUrlKey);
  auto system = doc.find(stored::kJsonSystemKey);
  if (url == doc.end() || system == doc.end() || !url->is_array() || !system->is_array()) return nullptr;
  // The two arrays are read in parallel, entry i of each describing face i, so unequal lengths
  // cannot be paired.
  if (url->size() != system->size()) return nullptr;

  const nlohmann::ordered_json* param = nullptr;
  // Four numbers belong to each face: face 2 reads indexes 8 to 11. A wrong count or one
  // non-number drops the whole array, and the faces load without it.
  if (auto p = doc.find(stored::kJsonParamKey); p != doc.end() && p->is_array() && p->size() == 4 * system->size()) {
    bool numeric = true;
    for (const auto& v : *p) numeric = numeric && v.is_number();
    if (numeric) param = &*p;
  }

  auto project = std::make_shared<Project>();
  for (std::size_t i = 0; i < url->size(); ++i) {
    const auto& u = (*url)[i];
    const auto& s = (*system)[i];
    // Skipped entries still advance i, so later faces keep their own four numbers.
    if (!u.is_string() || !s.is_number()) continue;
    // Kinds and crop types far outside the int range are pinned, not wrapped.
    FaceRef face = FaceItem::loadStored(u.get<std::string>(), json_numbers::toInt32(s), settings);
    if (!face) continue;
    if (param) {
      face->adjustRatioFromStored((*param)[4 * i].get<float>(), json_numbers::toInt32((*param)[4 * i + 1]),
                                  settings.face);
      face->keepTime = storedSeconds((*param)[4 * i + 2].get<double>());
      face->transformTime = storedSeconds((*param)[4 * i + 3].get<double>());
    }
    project->faces.push_back(std::move(face));
  }
  // No usable face means no project, even when music is named.
  if (project->faces.empty()) return nullptr;

  if (auto audio = doc.find(stored::kJsonAudioUrlKey); audio != doc.end() && audio->is_string()) {
    MusicSetting music;
    music.musicurl = audio->get<std::string>();
    music.musictype = 1;
    music.mode = MusicRangeMode::Keep;
    music.vol = 1.0f;
    project->music = music;
  }
  return project;
}

}  // namespace fyrnel
