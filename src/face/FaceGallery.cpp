// Listing, thumbnails and removal of the stored faces, and the batch import
// of 68-point transfer files.
#include <algorithm>
#include <cctype>

#include "face/FaceItem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    logLine("face folder %s cannot be listed", folder.c_str());
    return names;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  return names;
}

// "X.pt" with exactly one dot and a non-empty X: X; otherwise none.
std::optional<std::string> pointFileStem(const std::string& fileName) {
  const auto dot = fileName.find('.');
  if (dot == 0) return std::nullopt;
  if (dot == std::string::npos || fileName.find('.', dot + 1) != std::string::npos) return std::nullopt;
  if (fileName.compare(dot + 1, std::string::npos, stored::kPointExt + 1) != 0) return std::nullopt;
  return fileName.substr(0, dot);
}

bool fileExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The name at the index, if there is one and it is a plain file name.
std::optional<std::string> nameAt(const std::vector<std::string>& names, std::size_t index) {
  if (index >= names.size()) {
    logLine("no face at index %zu of a list of %zu", index, names.size());
    return std::nullopt;
  }
  if (!paths::isSingleComponent(names[index])) {
    logLine("face name \"%s\" refused: not a single file name", names[index].c_str());
    return std::nullopt;
  }
  return names[index];
}

}  // namespace

std::vector<std::string> FaceItem::enumFaces(int type) {
  const fs::path folder = facePath(type);
  std::vector<std::string> files = folderNames(folder);
  // Sample names that do not start with a digit sort as if they did with a
  // "0", so they follow the numbered ones.
  auto key = [type](const std::string& n) {
    if (type != 0 && (n.empty() || !std::isdigit(static_cast<unsigned char>(n[0])))) return "0" + n;
    return n;
  };
  std::sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) { return key(a) > key(b); });

  std::vector<std::string> faces;
  for (const std::string& file : files) {
    std::optional<std::string> stem = pointFileStem(file);
    if (!stem) continue;
    if (fileExists(folder / (*stem + stored::kPictureExt)) && fileExists(folder / (*stem + stored::kThumbnailSuffix))) faces.push_back(*stem);
  }
  return faces;
}

Image FaceItem::loadThumb(const std::vector<std::string>& names, std::size_t index, int type) {
  std::optional<std::string> name = nameAt(names, index);
  if (!name) return {};
  return Image::fromFile(facePath(type) / (*name + stored::kThumbnailSuffix));
}

void FaceItem::removeItem(const std::vector<std::string>& names, std::size_t index, int type) {
  if (type != 0) {
    // The sample faces belong to the application's resources and never change.
    logLine("sample faces cannot be removed");
    return;
  }
  std::optional<std::string> name = nameAt(names, index);
  if (!name) return;
  const fs::path folder = facePath(type);
  std::error_code ec;
  for (const char* suffix : {stored::kPointExt, stored::kPictureExt, stored::kThumbnailSuffix}) fs::remove(folder / (*name + suffix), ec);
}

std::vector<std::string> FaceItem::convertFaces(const fs::path& source, const MorphSettings& settings) {
  std::vector<std::string> files = folderNames(source);
  std::sort(files.begin(), files.end(), std::greater<>());
  std::vector<std::string> made;
  for (const std::string& file : files) {
    std::optional<std::string> stem = pointFileStem(file);
    if (!stem || !fileExists(source / (*stem + stored::kPictureExt))) continue;
    // One face at a time: each is stored and released before the next.
    if (createFromTransfer(source / file, source / (*stem + stored::kPictureExt), *stem, settings)) {
      made.push_back(*stem);
    } else {
      logLine("convertFaces: %s was not imported", file.c_str());
    }
  }
  return made;
}

}  // namespace fyrnel
