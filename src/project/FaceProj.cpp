#include "project/FaceProj.h"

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
}

std::shared_ptr<FaceProj> FaceProj::initWithCoder(const KeyedUnarchiver& coder, const MorphSettings& settings) {
  auto p = std::make_shared<FaceProj>();
  for (const KeyedUnarchiver& face : coder.decodeObjects("photo")) {
    if (FaceRef f = FaceItem::initWithCoder(face, settings)) p->ar.push_back(std::move(f));
  }
  if (auto music = coder.decodeObject("music")) p->muobj = MusicObj::initWithCoder(*music);
  p->screenmode = coder.decodeInt32("screenmode");
  p->facemode = coder.decodeInt32("facemode");
  return p;
}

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
