#include "project/FaceProject.h"

#include <cmath>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/Localize.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "project/InfoObj.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

fs::path fileOf(const fs::path& folder, const std::string& name, const char* ext) {
  return folder / (name + "." + ext);
}

class FaceProjectClass : public ProjectItemProtocol {
 public:
  std::shared_ptr<ProjectItem> makeItem() const override { return std::make_shared<FaceProject>(); }
  std::string coverName(const std::string& name) const override { return FaceProject::coverName(name); }
  std::optional<std::map<std::string, std::string>> infoName(const std::string& name,
                                                            const fs::path& folder) const override {
    return FaceProject::infoName(name, folder);
  }
  void removeItem(const std::string& name, const fs::path& folder) const override {
    FaceProject::removeItem(name, folder);
  }
  void copyItem(const std::string& name, const std::string& newname, const fs::path& folder) const override {
    FaceProject::copyItem(name, newname, folder);
  }
  std::string fileExt() const override { return FaceProject::fileExt(); }
  std::string fileExt2() const override { return FaceProject::fileExt2(); }
};

}  // namespace

const ProjectItemProtocol& FaceProject::itemClass() {
  static const FaceProjectClass cls;
  return cls;
}

bool FaceProject::saveItem(const std::string& name, const fs::path& folder) {
  if (!paths::isSingleComponent(name)) {
    logLine("Refusing project name \"%s\"", name.c_str());
    return false;
  }
  std::shared_ptr<FaceProj> project = prj ? prj : currentProject();
  if (!project) return false;
  bool ok = KeyedArchiver::archiveToFile(*project, fileOf(folder, name, "dat"));
  logLine("%s", ok ? "Success" : "False");
  if (!project->ar.empty()) {
    Image cover = project->thumbjpg();
    if (cover) {
      Bytes jpg = cover.jpegData(0.8);
      if (jpg.empty() || !writeFileAtomic(fileOf(folder, name, "jpg"), jpg)) {
        logLine("project cover %s not written", fileOf(folder, name, "jpg").c_str());
      }
    }
    InfoObj info;
    info.np = static_cast<std::int32_t>(project->ar.size());
    info.fd = project->totalLen();
    if (!KeyedArchiver::archiveToFile(info, fileOf(folder, name, "inf"))) {
      logLine("project summary %s not written", fileOf(folder, name, "inf").c_str());
    }
  }
  return ok;
}

void FaceProject::loadItem(const std::string& name, const fs::path& folder) {
  prj.reset();
  if (!paths::isSingleComponent(name)) return;
  if (auto archive = KeyedUnarchiver::fromFile(fileOf(folder, name, "dat"));
      archive && archive->className() == "FaceProj") {
    prj = FaceProj::initWithCoder(*archive);
  }
  if (!prj) prj = loadItem2(name, folder);
}

std::string FaceProject::coverName(const std::string& name) { return name + ".jpg"; }

std::string FaceProject::durationText(float seconds) {
  long total = std::lround(static_cast<double>(seconds));
  if (total < 0) total = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
  return buf;
}

std::optional<std::map<std::string, std::string>> FaceProject::infoName(const std::string& name,
                                                                       const fs::path& folder) {
  if (!paths::isSingleComponent(name)) return std::nullopt;
  auto archive = KeyedUnarchiver::fromFile(fileOf(folder, name, "inf"));
  if (!archive) return std::nullopt;
  auto info = InfoObj::initWithCoder(*archive);
  if (!info) return std::nullopt;
  std::string photos = localized(info->np == 1 ? "1 photo" : "%d photos");
  if (auto pos = photos.find("%d"); pos != std::string::npos) photos.replace(pos, 2, std::to_string(info->np));
  return std::map<std::string, std::string>{{"photo", photos}, {"duration", durationText(info->fd)}};
}

void FaceProject::removeItem(const std::string& name, const fs::path& folder) {
  if (!paths::isSingleComponent(name)) return;
  std::error_code ec;
  for (const char* ext : {"js", "jpg", "dat"}) fs::remove(fileOf(folder, name, ext), ec);
}

void FaceProject::copyItem(const std::string& name, const std::string& newname, const fs::path& folder) {
  if (!paths::isSingleComponent(name) || !paths::isSingleComponent(newname)) return;
  for (const char* ext : {"js", "jpg", "dat"}) {
    std::error_code ec;
    fs::copy_file(fileOf(folder, name, ext), fileOf(folder, newname, ext), fs::copy_options::none, ec);
  }
}

}  // namespace fyrnel
