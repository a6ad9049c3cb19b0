// Builds the built-in sample gallery from the sample photographs:
//
//   fyrnel-sample-gallery <photo folder> <resource folder> <work folder>
//
// 1. detects the faces of a dozen photos spread over the folder and writes
//    their 68-point transfer files (2052 bytes) into <work>/transfer, each
//    beside a link to its photo;
// 2. imports them with the batch import (FaceItem::convertFaces) into a
//    private documents folder under <work>, with the settings at their first
//    launch values and the head-shot face mode, so every face keeps the default crop;
// 3. replaces <resources>/Gallery.bundle with the imported faces and writes
//    <resources>/default.json naming six of them for the built-in sample.
//
// Without photos the gallery is left empty and default.json is removed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolSupport.h"
#include "face/FaceItem.h"
#include "platform/AtomicFile.h"
#include "platform/StoredNames.h"
#include "settings/Settings.h"

namespace {
namespace fs = std::filesystem;

constexpr std::size_t kSampleFaces = 6;

// The built-in sample plays in portrait screen mode on whole pictures (face
// mode 2): crop ratio above 5 (whole picture), screen mode 2, then keep time
// and transform time in seconds.
constexpr double kSampleParam[4] = {20.0, 2.0, 0.5, 2.0};

bool replaceFolder(const fs::path& fresh, const fs::path& target) {
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::rename(fresh, target, ec);
  if (ec) std::fprintf(stderr, "cannot move %s to %s: %s\n", fresh.c_str(), target.c_str(), ec.message().c_str());
  return !ec;
}

int emptyGallery(const fs::path& photos, const fs::path& resources) {
  std::printf("No sample photographs in %s: the sample gallery is empty\n", photos.c_str());
  std::error_code ec;
  fs::remove_all(resources / fyrnel::stored::kGalleryBundle, ec);
  fs::create_directories(resources / fyrnel::stored::kGalleryBundle, ec);
  fs::remove(resources / fyrnel::stored::kSampleSetFile, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <photo folder> <resource folder> <work folder>\n", argv[0]);
    return 2;
  }
  fyrnel::tools::quietDetectionLog();
  fs::path photos = argv[1], resources = argv[2], work = argv[3];
  std::vector<fs::path> all = fyrnel::tools::photosIn(photos);
  if (all.empty()) return emptyGallery(photos, resources);

  std::error_code ec;
  fs::remove_all(work, ec);
  fs::path transfer = work / "transfer";
  fs::create_directories(transfer, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", transfer.c_str(), ec.message().c_str());
    return 1;
  }
  // Everything the import writes goes to a private documents folder, and the
  // user's preferences are never read or written.
  ::setenv("FYRNEL_RESOURCES", resources.c_str(), 1);
  ::setenv("FYRNEL_HOME", (work / "home").c_str(), 1);
  fyrnel::MorphSettings settings;
  settings.setFaceMode(fyrnel::FaceMode::Headshot);

  for (const fs::path& photo : fyrnel::tools::galleryPhotos(all)) {
    auto points = fyrnel::tools::detect68(photo);
    if (!points) continue;
    std::string name = photo.stem().string();
    if (!fyrnel::writeFileAtomic(transfer / (name + fyrnel::stored::kPointExt), fyrnel::tools::transferFileBytes(*points))) {
      std::fprintf(stderr, "cannot write %s\n", (transfer / (name + fyrnel::stored::kPointExt)).c_str());
      continue;
    }
    fs::create_symlink(fs::absolute(photo), transfer / (name + fyrnel::stored::kPictureExt), ec);
    if (ec) fs::copy_file(photo, transfer / (name + fyrnel::stored::kPictureExt), ec);
  }

  std::vector<std::string> names = fyrnel::FaceItem::convertFaces(transfer, settings);
  fs::path docs = fyrnel::FaceItem::docDir();
  fs::path fresh = resources / (std::string(fyrnel::stored::kGalleryBundle) + ".new");
  fs::remove_all(fresh, ec);
  fs::create_directories(fresh, ec);
  std::vector<std::string> stored;
  for (const std::string& name : names) {
    bool ok = true;
    for (const char* suffix : {fyrnel::stored::kPointExt, fyrnel::stored::kPictureExt, fyrnel::stored::kThumbnailSuffix}) {
      fs::copy_file(docs / (name + suffix), fresh / (name + suffix), fs::copy_options::overwrite_existing, ec);
      if (ec) {
        std::fprintf(stderr, "%s%s: %s\n", name.c_str(), suffix, ec.message().c_str());
        ok = false;
      }
    }
    if (ok) stored.push_back(name);
  }
  if (!replaceFolder(fresh, resources / fyrnel::stored::kGalleryBundle)) return 1;

  // The sample set: every second gallery face, in name order.
  std::sort(stored.begin(), stored.end());
  nlohmann::json url = nlohmann::json::array(), system = nlohmann::json::array(), param = nlohmann::json::array();
  for (std::size_t i = 0; i < stored.size() && url.size() < kSampleFaces; i += 2) {
    url.push_back(stored[i]);
    system.push_back(1);
    for (double v : kSampleParam) param.push_back(v);
  }
  if (url.empty()) {
    fs::remove(resources / fyrnel::stored::kSampleSetFile, ec);
  } else {
    nlohmann::json sample = {{fyrnel::stored::kJsonUrlKey, url}, {fyrnel::stored::kJsonSystemKey, system}, {fyrnel::stored::kJsonParamKey, param}};
    if (!fyrnel::writeFileAtomic(resources / fyrnel::stored::kSampleSetFile, sample.dump(2) + "\n")) {
      std::fprintf(stderr, "cannot write %s\n", (resources / fyrnel::stored::kSampleSetFile).c_str());
      return 1;
    }
  }
  std::printf("sample gallery: %zu of %zu photos in %s, %zu in default.json\n", stored.size(),
              fyrnel::tools::galleryPhotos(all).size(), (resources / fyrnel::stored::kGalleryBundle).c_str(), url.size());
  return 0;
}
