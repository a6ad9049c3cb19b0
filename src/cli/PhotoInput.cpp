/*
 * Expands the photo arguments of a command into a flat list of paths, and loads a single photo
 * with a reason when it cannot be used. expandPhotoArguments sends folders to addFolder and lists
 * to addList, which append to one shared vector, so the order of the arguments is kept. Paths are
 * not opened as pictures at that stage; readPhoto does so later, checking the header before it
 * decodes.
 */
#include "cli/PhotoInput.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "face/PickedPhoto.h"
#include "platform/AtomicFile.h"
#include "platform/ImageHeader.h"
#include "platform/RegularFile.h"
#include "cli/Progress.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;

namespace {

// The extension is compared in lower case and with its dot, so "A.JPG" matches ".jpg". The
// unsigned char matters because std::tolower is undefined for negative values.
bool hasPhotoExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* known : pictureExtensions()) {
    if (ext == known) return true;
  }
  return false;
}

bool addFolder(const fs::path& folder, std::vector<std::string>& photos) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // An entry whose type cannot be read is passed over instead of throwing.
    std::error_code typeError;
    if (entry.is_regular_file(typeError) && hasPhotoExtension(entry.path())) found.push_back(entry.path().string());
  }
  if (ec) {
    sayError(folder.string() + ": the folder cannot be read");
    return false;
  }
  if (found.empty()) {
    sayError(folder.string() + ": the folder has no photos (" + readableFormatNames() + ")");
    return false;
  }
  // Only this folder's finds are sorted, before they are appended, so photos from earlier
  // arguments keep their places.
  std::sort(found.begin(), found.end(), naturalLess);
  photos.insert(photos.end(), found.begin(), found.end());
  return true;
}

// The list's lines: "# ..." and empty lines skipped, relative paths taken
// from `base` when it is not empty.
void addListLines(std::istream& in, const fs::path& base, std::vector<std::string>& photos) {
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Trailing blanks are already gone, so a line of spaces counts as empty. Leading blanks stay:
    // " #a.jpg" is a path, not a comment.
    if (line.empty() || line.front() == '#') continue;
    fs::path photo(line);
    // With the list /a/list.txt, "b.jpg" becomes /a/b.jpg. The path is added as it is, so a folder
    // named in a list is not expanded.
    photos.push_back((photo.is_relative() && !base.empty() ? base / photo : photo).string());
  }
}

bool addList(const fs::path& list, std::vector<std::string>& photos) {
  if (list == "-") {
    // The list on standard input: paths as given, relative to the current folder.
    addListLines(std::cin, {}, photos);
    return true;
  }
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
  // For a list in the current folder parent_path() is empty, and its paths are then left as
  // written.
  addListLines(in, list.parent_path(), photos);
  return true;
}

}  // namespace

// Walks both names in step, i in a and j in b, which can drift apart when runs of digits differ in
// length. No run is converted to an integer, so long ones cannot overflow.
bool naturalLess(const std::string& a, const std::string& b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      // Runs of digits compare as numbers: without leading zeros, the longer
      // is larger, else the first differing digit decides.
      std::size_t ia = i, jb = j;
      while (ia < a.size() && a[ia] == '0') ++ia;
      while (jb < b.size() && b[jb] == '0') ++jb;
      std::size_t ea = ia, eb = jb;
      while (ea < a.size() && digit(a[ea])) ++ea;
      while (eb < b.size() && digit(b[eb])) ++eb;
      // "img9" and "img10" differ in run length, 1 against 2, so "img9" comes first.
      if (ea - ia != eb - jb) return ea - ia < eb - jb;
      // The runs are equally long here, so comparing them as text gives the order of the numbers.
      if (int c = a.compare(ia, ea - ia, b, jb, eb - jb); c != 0) return c < 0;
      // Equal numbers: fewer leading zeros first, then go on after them.
      if (ia - i != jb - j) return ia - i < jb - j;
      i = ea;
      j = eb;
      continue;
    }
    // Bytes compare as unsigned, which puts the bytes of non-ASCII UTF-8 characters after ASCII.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // One name is used up: the one with less left comes first, "img" before "img1". Equal names give
  // 0 < 0, false, as a strict order for std::sort needs.
  return a.size() - i < b.size() - j;
}

std::optional<std::vector<std::string>> expandPhotoArguments(const std::vector<std::string>& args) {
  std::vector<std::string> photos;
  for (const std::string& arg : args) {
    std::error_code ec;
    // A lone "@" is taken as a path. The "@" test comes before the folder test, so a file really
    // named "@x" has to be given as "./@x".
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

Image readPhoto(const std::string& path, std::string& reason, const std::shared_ptr<ImageCache>& cache) {
  // At most 512 MiB (512 << 20 bytes) are accepted from the file.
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
    reason = std::string("is not a picture Fyrnel reads (") + readableFormatNames() + ")";
    return {};
  }
  const std::int64_t limit = header.format == ImageFormat::Jpeg ? Image::kMaxJpegPixels : Image::kMaxPixels;
  // The size is judged from the header, before memory is spent on decoding. The product is taken
  // in 64 bits: 70000 x 70000 is 4.9 billion, too much for 32.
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
