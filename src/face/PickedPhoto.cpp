/*
 * Shrinks and re-encodes a photo for making faces, and records the date and size of the photo
 * itself.
 */
#include "face/PickedPhoto.h"

#include "platform/PhotoDate.h"

namespace fyrnel {

Image preparePickedPhoto(const Image& photo) {
  if (!photo) return {};
  Image limited = photo.limitSize(kPickedPhotoLimit);
  Image again = Image::fromPixelsAsJpeg(limited.pixels(), kPickedPhotoQuality, photo.cache());
  return again ? again : limited;
}

PhotoOrigin photoOriginOf(const std::filesystem::path& file, const Image& upright) {
  PhotoOrigin origin;
  origin.taken = photoDateSeconds(file);
  // Without a picture, width and height keep PhotoOrigin's initial values.
  if (upright) {
    origin.width = upright.width();
    origin.height = upright.height();
  }
  return origin;
}

}  // namespace fyrnel
