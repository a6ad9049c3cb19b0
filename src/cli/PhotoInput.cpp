#include "cli/PhotoInput.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "face/PickedPhoto.h"
#include "platform/AtomicFile.h"
#include "platform/ImageHeader.h"
#include "platform/RegularFile.h"
#include "cli/Progress.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;

namespace {

bool hasPhotoExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* known : {".jpg", ".jpeg", ".jpe", ".png", ".heic", ".heif", ".hif", ".avif", ".webp", ".tif", ".tiff"}) {
    if (ext == known) return true;
  }
  return false;
}

bool addFolder(const fs::path& folder, std::vector<std::string>& photos) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code typeError;
    if (entry.is_regular_file(typeError) && hasPhotoExtension(entry.path())) found.push_back(entry.path().string());
  }
  if (ec) {
    sayError(folder.string() + ": the folder cannot be read");
    return false;
  }
  if (found.empty()) {
    sayError(folder.string() + ": the folder has no photos (JPEG, PNG, HEIC, AVIF, WebP or TIFF)");
    return false;
  }
  std::sort(found.begin(), found.end());
  photos.insert(photos.end(), found.begin(), found.end());
  return true;
}

bool addList(const fs::path& list, std::vector<std::string>& photos) {
  std::error_code ec;
  if (!fs::is_regular_file(list, ec)) {
    sayError("@" + list.string() + ": " + (fs::exists(list, ec) ? "the list is not a file" : "no such list file"));
    return false;
  }
  std::ifstream in(list);
  if (!in) {
    sayError("@" + list.string() + ": the list cannot be read");
    return false;
  }
  const fs::path base = list.parent_path();
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    fs::path photo(line);
    photos.push_back((photo.is_relative() && !base.empty() ? base / photo : photo).string());
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> expandPhotoArguments(const std::vector<std::string>& args) {
  std::vector<std::string> photos;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (arg.size() > 1 && arg.front() == '@') {
      if (!addList(arg.substr(1), photos)) return std::nullopt;
    } else if (fs::is_directory(arg, ec)) {
      if (!addFolder(arg, photos)) return std::nullopt;
    } else {
      photos.push_back(arg);
    }
  }
  return photos;
}

std::vector<std::string> listFilesOf(const std::vector<std::string>& args) {
  std::vector<std::string> lists;
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg.front() == '@') lists.push_back(arg.substr(1));
  }
  return lists;
}

Image readPhoto(const std::string& path, std::string& reason, const std::shared_ptr<ImageCache>& cache) {
  auto bytes = readRegularFile(path, std::size_t{512} << 20, reason);
  if (!bytes) {
    if (reason == "is a folder") reason = "is a folder, not a photo";
    return {};
  }
  if (bytes->empty()) {
    reason = "is empty";
    return {};
  }
  ImageHeader header = readImageHeader(*bytes);
  if (header.format == ImageFormat::Unknown) {
    reason = "is not a picture Fyrnel reads (JPEG, PNG, HEIC, AVIF, WebP or TIFF)";
    return {};
  }
  const std::int64_t limit = header.format == ImageFormat::Jpeg ? Image::kMaxJpegPixels : Image::kMaxPixels;
  if (static_cast<std::int64_t>(header.width) * header.height > limit) {
    reason = "is too large (" + std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels)";
    return {};
  }
  if (!header.complete) {
    reason = "is truncated or damaged";
    return {};
  }
  Image img = Image::fromEncoded(std::move(*bytes), cache);
  if (!img) reason = "cannot be decoded (damaged picture)";
  return img;
}

Image pickedPhoto(const Image& photo) { return preparePickedPhoto(photo); }

}  // namespace fyrnel::cli
