/*
 * Keeps a project as files that share one name and differ in extension, and offers the project
 * list what it needs to show, copy and remove them. Saving builds all parts in memory, stages each
 * on disk and only then commits them. Loading tries the keyed record and falls back to loadItem2.
 * The list reads its texts from the small summary file, so it does not have to load any faces.
 * Names are checked to be a single path component before a file is touched.
 */
#include "project/FaceProject.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Localize.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "project/InfoObj.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// The extension is appended, not replaced, so a project called a.b is stored as a.b.dat.
fs::path fileOf(const fs::path& folder, const std::string& name, const char* ext) {
  return folder / (name + "." + ext);
}

// Passes FaceProject's static functions through the virtual interface, so code holding a
// ProjectItemProtocol can handle projects without naming their class. It has no state, which lets
// itemClass() share one instance.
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
  // Every part is written beside its place first and the parts are renamed
  // into place only when all of them were written: a full disk leaves the
  // previous project as it was, never a record without its cover or summary.
  struct Part {
    const char* ext;
    std::string bytes;
  };
  std::vector<Part> parts;
  parts.push_back({"dat", KeyedArchiver::archivedText(*project)});
  // A project without faces consists of its record alone. With faces the summary is added even
  // when the first face gives no cover picture.
  if (!project->ar.empty()) {
    if (Image cover = project->thumbjpg()) {
      Bytes jpg = cover.jpegData(0.8);
      // A cover that exists but cannot be encoded fails the save before anything is staged.
      if (jpg.empty()) {
        logLine("project cover of %s cannot be made", name.c_str());
        logLine("False");
        lastSaveError_ = "the cover picture of " + name + " cannot be made";
        return false;
      }
      parts.push_back({"jpg", std::string(jpg.begin(), jpg.end())});
    }
    InfoObj info;
    info.np = static_cast<std::int32_t>(project->ar.size());
    info.fd = project->totalLen();
    parts.push_back({"inf", KeyedArchiver::archivedText(info)});
  }
  std::vector<StagedFile> staged;
  for (const Part& part : parts) {
    std::string error;
    auto file = StagedFile::create(fileOf(folder, name, part.ext), error);
    // The steps run left to right and stop at the first failure, so error holds that step's
    // message. No file is committed until the loop has finished all parts.
    if (!file || !file->write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(part.bytes.data()),
                                                            part.bytes.size()),
                              error) ||
        !file->finish(error)) {
      logLine("project %s not saved: %s", name.c_str(), error.c_str());
      logLine("False");
      lastSaveError_ = error;
      return false;
    }
    staged.push_back(std::move(*file));
  }
  for (StagedFile& file : staged) {
    std::string error;
    if (!file.commit(error)) {
      logLine("project %s not saved: %s", name.c_str(), error.c_str());
      logLine("False");
      lastSaveError_ = error;
      return false;
    }
  }
  // An earlier failure's message must not outlast a successful save.
  lastSaveError_.clear();
  logLine("Success");
  return true;
}

void FaceProject::loadItem(const std::string& name, const fs::path& folder) {
  // Cleared first, so a refused name or a failed load leaves no project from before.
  prj.reset();
  if (!paths::isSingleComponent(name)) return;
  if (auto archive = KeyedUnarchiver::fromFile(fileOf(folder, name, "dat"));
      archive && archive->className() == "FaceProj") {
    prj = FaceProj::initWithCoder(*archive);
  }
  if (!prj) prj = loadItem2(name, folder);
}

std::string FaceProject::coverName(const std::string& name) { return name + ".jpg"; }

// Rounding comes before the split, so 59.6 s gives 60 and then 1:00, not 0:60. There is no hours
// field: 3725 s gives 62:05. Negative lengths show as 0:00.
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
  // The number is put in by search, so a translation may place %d anywhere or, like the singular
  // text, have none. A count of 3 gives "3 photos" in English.
  if (auto pos = photos.find("%d"); pos != std::string::npos) photos.replace(pos, 2, std::to_string(info->np));
  return std::map<std::string, std::string>{{"photo", photos}, {"duration", durationText(info->fd)}};
}

void FaceProject::removeItem(const std::string& name, const fs::path& folder) {
  if (!paths::isSingleComponent(name)) return;
  // With an error code a missing file raises no exception, so the loop goes on to the next
  // extension.
  std::error_code ec;
  for (const char* ext : {"js", "jpg", "dat"}) fs::remove(fileOf(folder, name, ext), ec);
}

void FaceProject::copyItem(const std::string& name, const std::string& newname, const fs::path& folder) {
  if (!paths::isSingleComponent(name) || !paths::isSingleComponent(newname)) return;
  for (const char* ext : {"js", "jpg", "dat"}) {
    std::error_code ec;
    // With copy_options::none an existing target is kept and reported in ec, which is dropped; a
    // source that does not exist is passed over the same way.
    fs::copy_file(fileOf(folder, name, ext), fileOf(folder, newname, ext), fs::copy_options::none, ec);
  }
}

}  // namespace fyrnel
