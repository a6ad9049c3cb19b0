#include "face/PickedPhoto.h"

namespace fyrnel {

Image preparePickedPhoto(const Image& photo) {
  if (!photo) return {};
  Image limited = photo.limitSize(kPickedPhotoLimit);
  Image again = Image::fromPixelsAsJpeg(limited.pixels(), kPickedPhotoQuality, photo.cache());
  return again ? again : limited;
}

}  // namespace fyrnel
