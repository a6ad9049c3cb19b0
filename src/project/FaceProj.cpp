/*
 * Writes a face project to a keyed record, reads one back, and works out its length and cover. The
 * loader reads the eye alignment first because it belongs to the settings the faces are loaded
 * under; faces, music and modes follow. Null faces are left out of the record.
 */
#include "project/FaceProj.h"

#include <map>
#include <string>

#include "platform/Log.h"

namespace fyrnel {

void FaceProj::encodeWithCoder(KeyedArchiver& coder) const {
  std::vector<const Archivable*> faces;
  faces.reserve(ar.size());
  for (const FaceRef& f : ar) {
    if (f) faces.push_back(f.get());
  }
  coder.encodeObjects("photo", faces);
  if (muobj) coder.encodeObject("music", *muobj);
  coder.encodeInt32("screenmode", screenmode);
  coder.encodeInt32("facemode", facemode);
  if (aligneyes) coder.encodeBool("aligneyes", true);
}

std::shared_ptr<FaceProj> FaceProj::initWithCoder(const KeyedUnarchiver& coder, const MorphSettings& given) {
  auto p = std::make_shared<FaceProj>();
  p->aligneyes = coder.decodeBool("aligneyes");
  MorphSettings settings = given;
  settings.face.alignEyes = p->aligneyes;
  const std::vector<KeyedUnarchiver> entries = coder.decodeObjects("photo");
  // Counted before the cap and before entries that fail to load drop out, so it can exceed
  // ar.size().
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
    // The times are not in the key, since repeats may differ in them. Flip is reduced to 0 or 1,
    // so stored values 1 and 2 match.
    const std::string key = face.decodeString("gurl").value_or("") + '\n' +
                            std::to_string(face.decodeInt32("issystem")) + '\n' +
                            std::to_string(face.decodeFloat("cropratio")) + '\n' +
                            std::to_string(face.decodeInt32("croptype")) + '\n' +
                            std::to_string(face.decodeInt32("flip") != 0);
    FaceRef f;
    if (auto it = loaded.find(key); it != loaded.end() && it->second->orgImage) {
      // A copy of the item, so that setting its times leaves the earlier face unchanged.
      f = std::make_shared<FaceItem>(*it->second);
      f->stillTime = storedSeconds(face.decodeDouble("stilltime"));
      f->translateTime = storedSeconds(face.decodeDouble("translatetime"));
    } else {
      f = FaceItem::initWithCoder(face, settings);
      if (f) loaded.emplace(key, f);
    }
    if (f) p->ar.push_back(std::move(f));
  }
  if (auto music = coder.decodeObject("music")) p->muobj = MusicObj::initWithCoder(*music);
  p->screenmode = coder.decodeInt32("screenmode");
  p->facemode = coder.decodeInt32("facemode");
  return p;
}

// Three faces of 2 s with transitions of 1 s last 9 s in repeat mode 0, where the last transition
// counts, and 8 s in the others.
float FaceProj::totalLen(std::int32_t repeatMode) const {
  float total = 0;
  for (std::size_t i = 0; i < ar.size(); ++i) {
    if (!ar[i]) continue;
    total += ar[i]->stillTime;
    bool last = i + 1 == ar.size();
    if (!last || repeatMode == 0) total += ar[i]->translateTime;
  }
  return total;
}

Image FaceProj::thumbjpg() const {
  if (ar.empty() || !ar.front()) return {};
  return ar.front()->cropImage;
}

}  // namespace fyrnel
