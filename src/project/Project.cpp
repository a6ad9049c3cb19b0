/*
 * Writes a project to a keyed archive, rebuilds it from one, and works out its length and cover.
 * Loading depends on order: eye alignment and edge fill are read first because the settings passed
 * to each face carry them. The faces follow, then the steps that treat them as a series, and last
 * the music and modes.
 */
#include "project/Project.h"

#include <map>
#include <string>

#include "face/SeriesExposure.h"
#include "face/SeriesZoom.h"
#include "platform/Log.h"
#include "platform/StoredNames.h"

namespace fyrnel {

void Project::encodeWithCoder(KeyedArchiver& coder) const {
  std::vector<const Archivable*> records;
  records.reserve(faces.size());
  for (const FaceRef& f : faces) {
    // Empty references are skipped, so the archive holds a record only for real faces.
    if (f) records.push_back(f.get());
  }
  coder.encodeObjects(stored::kProjectFacesKey, records);
  if (music) coder.encodeObject(stored::kProjectMusicKey, *music);
  coder.encodeInt32(stored::kProjectScreenModeKey, storedScreenMode(screenmode));
  coder.encodeInt32(stored::kProjectFaceModeKey, facemode);
  // These options get a key only when they are set; a project without them is stored without the
  // keys.
  if (aligneyes) coder.encodeBool(stored::kProjectAlignEyesKey, true);
  if (edge.kind != EdgeFillKind::Unset) coder.encodeString(stored::kProjectEdgeKey, edgeFillText(edge));
  if (matchexposure) coder.encodeBool(stored::kProjectMatchExposureKey, true);
}

std::shared_ptr<Project> Project::initWithCoder(const KeyedUnarchiver& coder, const MorphSettings& given) {
  auto p = std::make_shared<Project>();
  p->aligneyes = coder.decodeBool(stored::kProjectAlignEyesKey);
  // A copy, so the project's own alignment and edge fill apply to this load and the caller's
  // settings stay as they were.
  MorphSettings settings = given;
  settings.face.alignEyes = p->aligneyes;
  if (const std::optional<std::string> edge = coder.decodeString(stored::kProjectEdgeKey)) {
    if (std::optional<EdgeFill> fill = parseEdgeFill(*edge)) {
      p->edge = *fill;
    } else {
      logLine("project edge fill \"%s\" is not known; the crops are filled as in older projects", edge->c_str());
    }
  }
  settings.face.edge = p->edge;
  const std::vector<KeyedUnarchiver> entries = coder.decodeObjects(stored::kProjectFacesKey);
  // The full count in the archive, including entries beyond the limit or that fail to load, so it
  // can exceed faces.size().
  p->storedFaces = entries.size();
  if (entries.size() > kMaxProjectFaces) {
    logLine("project of %zu faces: only the first %zu are loaded", entries.size(), kMaxProjectFaces);
  }
  // An entry that repeats an earlier one (same face, crop and flip) shares its
  // pictures instead of loading and cropping them again: what one entry costs
  // is its record, not another copy of the pictures.
  std::map<std::string, FaceRef> loaded;
  for (std::size_t i = 0; i < entries.size() && i < kMaxProjectFaces; ++i) {
    const KeyedUnarchiver& face = entries[i];
    // Line breaks keep neighbouring fields apart: name "a.jpg", type 0, ratio 1, crop type 2,
    // mirrored gives "a.jpg", "0", "1.000000", "2", "1" on five lines. The two times are left out
    // because they may differ between repeats.
    const std::string key = face.decodeString(stored::kFaceNameKey).value_or("") + '\n' +
                            std::to_string(face.decodeInt32(stored::kFaceTypeKey)) + '\n' +
                            std::to_string(face.decodeFloat(stored::kFaceCropRatioKey)) + '\n' +
                            std::to_string(face.decodeInt32(stored::kFaceCropTypeKey)) + '\n' +
                            std::to_string(face.decodeInt32(stored::kFaceMirroredKey) != 0);
    FaceRef f;
    if (auto it = loaded.find(key); it != loaded.end() && it->second->sourcePicture) {
      // A new item rather than the same reference, since setting the times below would otherwise
      // change the earlier entry as well.
      f = std::make_shared<FaceItem>(*it->second);
      f->keepTime = storedSeconds(face.decodeDouble(stored::kFaceStillTimeKey));
      f->transformTime = storedSeconds(face.decodeDouble(stored::kFaceTransitionTimeKey));
    } else {
      f = FaceItem::initWithCoder(face, settings);
      if (f) loaded.emplace(key, f);
    }
    if (f) p->faces.push_back(std::move(f));
  }
  // This and the exposure step take the whole list, so they must wait until the loop has filled
  // it.
  fitSeriesInside(p->faces, settings);
  p->matchexposure = coder.decodeBool(stored::kProjectMatchExposureKey);
  if (p->matchexposure) evenSeriesExposure(p->faces, true, settings);
  if (auto stored = coder.decodeObject(stored::kProjectMusicKey)) p->music = MusicSetting::initWithCoder(*stored);
  p->screenmode = screenModeFromStored(coder.decodeInt32(stored::kProjectScreenModeKey));
  p->facemode = coder.decodeInt32(stored::kProjectFaceModeKey);
  return p;
}

float Project::totalLen(RepeatMode repeatMode) const {
  float total = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!faces[i]) continue;
    total += faces[i]->keepTime;
    bool last = i + 1 == faces.size();
    // The last face's transition leads back to the first and counts only in a loop. Three faces
    // with 2 s still and 1 s transition last 8 s, or 9 s looped.
    if (!last || repeatMode == RepeatMode::Loop) total += faces[i]->transformTime;
  }
  return total;
}

Image Project::coverPicture() const {
  // An empty image when there are no faces or the first reference is empty; later faces are not
  // tried.
  if (faces.empty() || !faces.front()) return {};
  return faces.front()->cropImage;
}

}  // namespace fyrnel
