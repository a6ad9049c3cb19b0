#include "project/FaceProj.h"

#include <mutex>

#include "settings/Settings.h"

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

std::shared_ptr<FaceProj> FaceProj::initWithCoder(const KeyedUnarchiver& coder) {
  auto p = std::make_shared<FaceProj>();
  for (const KeyedUnarchiver& face : coder.decodeObjects("photo")) {
    if (FaceRef f = FaceItem::initWithCoder(face)) p->ar.push_back(std::move(f));
  }
  if (auto music = coder.decodeObject("music")) p->muobj = MusicObj::initWithCoder(*music);
  p->screenmode = coder.decodeInt32("screenmode");
  p->facemode = coder.decodeInt32("facemode");
  return p;
}

float FaceProj::totalLen() const {
  float total = 0;
  for (std::size_t i = 0; i < ar.size(); ++i) {
    if (!ar[i]) continue;
    total += ar[i]->stillTime;
    bool last = i + 1 == ar.size();
    if (!last || currentRepeatMode() == 0) total += ar[i]->translateTime;
  }
  return total;
}

Image FaceProj::thumbjpg() const {
  if (ar.empty() || !ar.front()) return {};
  return ar.front()->cropImage;
}

namespace {
std::mutex& currentMutex() {
  static std::mutex m;
  return m;
}
std::weak_ptr<FaceProj>& currentSlot() {
  static std::weak_ptr<FaceProj> slot;
  return slot;
}
}  // namespace

std::shared_ptr<FaceProj> currentProject() {
  std::lock_guard lock(currentMutex());
  return currentSlot().lock();
}

void setCurrentProject(const std::shared_ptr<FaceProj>& project) {
  std::lock_guard lock(currentMutex());
  currentSlot() = project;
}

}  // namespace fyrnel
