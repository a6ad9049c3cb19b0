#include "cli/PhotoInput.h"

#include <filesystem>

#include "face/PickedPhoto.h"
#include "platform/AtomicFile.h"
#include "platform/ImageHeader.h"
#include "platform/RegularFile.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;

Image readPhoto(const std::string& path, std::string& reason) {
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
    reason = "is not a JPEG or PNG picture";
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
  Image img = Image::fromEncoded(std::move(*bytes));
  if (!img) reason = "cannot be decoded (damaged picture)";
  return img;
}

Image pickedPhoto(const Image& photo) { return preparePickedPhoto(photo); }

}  // namespace fyrnel::cli
