// Builds the sample project that "Sample 2" opens:
//
//   fyrnel-sample-project <photo folder> <resource folder> <work folder>
//
// 1. takes five photos spread over the folder (the repository keeps the
//    sample project's photos apart from the gallery's), detects their faces and imports them (as the batch import does) under
//    the names "sample2_<photo>" into a private documents folder under <work>,
//    in the square screen mode and the head-shot face mode (crops around the face);
// 2. archives the project "2023-11-21_14_23_46" with the project store
//    (.dat, cover .jpg, .inf), its faces marked as built-in sample faces;
// 3. puts the project files and the faces' files (.pt, .jpg, _thumb.jpg) into
//    <resources>/newui.bundle, replacing what an earlier run put there and
//    leaving anything else in that folder alone.
//
// Without photos the earlier output is removed and nothing is made.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "face/FaceItem.h"
#include "platform/AtomicFile.h"
#include "platform/StoredNames.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kProjectName = fyrnel::stored::kSampleProjectName;
constexpr const char* kFacePrefix = "sample2_";
constexpr std::size_t kProjectFaces = 5;
constexpr float kKeepTime = 1.0f;
constexpr float kTransformTime = 1.5f;

bool isOurs(const std::string& name) {
  return name.rfind(kFacePrefix, 0) == 0 || name.rfind(std::string(kProjectName) + ".", 0) == 0;
}

// Removes what an earlier run put into the bundle.
void removeEarlierOutput(const fs::path& bundle) {
  std::error_code ec;
  std::vector<fs::path> old;
  for (const auto& e : fs::directory_iterator(bundle, ec)) {
    if (isOurs(e.path().filename().string())) old.push_back(e.path());
  }
  for (const auto& p : old) fs::remove(p, ec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <photo folder> <resource folder> <work folder>\n", argv[0]);
    return 2;
  }
  fs::path photos = argv[1], resources = argv[2], work = argv[3];
  const fs::path bundle = resources / fyrnel::stored::kSampleProjectBundle;
  std::error_code ec;
  fs::create_directories(bundle, ec);
  std::vector<fs::path> photoFiles = fyrnel::tools::photosIn(photos);
  if (photoFiles.empty()) {
    std::printf("No sample photographs in %s: no sample project\n", photos.c_str());
    removeEarlierOutput(bundle);
    return 0;
  }

  fs::remove_all(work, ec);
  const fs::path transfer = work / "transfer", fresh = work / fyrnel::stored::kSampleProjectBundle;
  fs::create_directories(transfer, ec);
  fs::create_directories(fresh, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", work.c_str(), ec.message().c_str());
    return 1;
  }
  // The import writes only into the private documents folder; the user's
  // preferences are never read or written.
  ::setenv("FYRNEL_RESOURCES", resources.c_str(), 1);
  ::setenv("FYRNEL_HOME", (work / "home").c_str(), 1);
  fyrnel::MorphSettings settings;
  settings.screenMode = fyrnel::ScreenMode::Square;
  settings.setFaceMode(fyrnel::FaceMode::Headshot);

  auto project = std::make_shared<fyrnel::Project>();
  project->screenmode = fyrnel::ScreenMode::Square;
  project->setFaceMode(fyrnel::FaceMode::Headshot);
  std::vector<std::string> names;
  for (const fs::path& photo : fyrnel::tools::spread(photoFiles, kProjectFaces)) {
    auto points = fyrnel::tools::detect68(photo);
    if (!points) continue;
    const std::string name = kFacePrefix + photo.stem().string();
    const fs::path pt = transfer / (name + fyrnel::stored::kPointExt), jpg = transfer / (name + fyrnel::stored::kPictureExt);
    if (!fyrnel::writeFileAtomic(pt, fyrnel::tools::transferFileBytes(*points))) {
      std::fprintf(stderr, "cannot write %s\n", pt.c_str());
      continue;
    }
    fs::create_symlink(fs::absolute(photo), jpg, ec);
    if (ec) fs::copy_file(photo, jpg, ec);
    auto face = fyrnel::FaceItem::createFromTransfer(pt, jpg, name, settings);
    if (!face) continue;
    face->isBuiltIn = true;  // a built-in face: read from the resources, never changed there
    face->keepTime = kKeepTime;
    face->transformTime = kTransformTime;
    project->faces.push_back(face);
    names.push_back(name);
  }
  if (project->faces.size() < 2) {
    std::fprintf(stderr, "only %zu faces found in %s: a sample project needs at least 2\n", project->faces.size(),
                 photos.c_str());
    return 1;
  }

  const fs::path docs = fyrnel::FaceItem::docDir();
  for (const std::string& name : names) {
    for (const char* suffix : {fyrnel::stored::kPointExt, fyrnel::stored::kPictureExt, fyrnel::stored::kThumbnailSuffix}) {
      fs::copy_file(docs / (name + suffix), fresh / (name + suffix), fs::copy_options::overwrite_existing, ec);
      if (ec) {
        std::fprintf(stderr, "%s%s: %s\n", name.c_str(), suffix, ec.message().c_str());
        return 1;
      }
    }
  }
  if (!fyrnel::ProjectStore(fresh).save(*project, kProjectName, settings)) {
    std::fprintf(stderr, "cannot write the project %s in %s\n", kProjectName, fresh.c_str());
    return 1;
  }

  removeEarlierOutput(bundle);
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(fresh, ec)) made.push_back(e.path());
  for (const fs::path& file : made) {
    fs::path target = bundle / file.filename();
    fs::rename(file, target, ec);
    if (ec) {
      std::fprintf(stderr, "cannot move %s to %s: %s\n", file.c_str(), target.c_str(), ec.message().c_str());
      return 1;
    }
  }
  std::printf("sample project %s: %zu faces from %s in %s\n", kProjectName, names.size(), photos.c_str(),
              bundle.c_str());
  return 0;
}
