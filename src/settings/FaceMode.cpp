/*
 * Converts face modes to their stored numbers and back; a stored 7 reads as WholePhoto and is
 * written back as 2.
 */
#include "settings/FaceMode.h"

namespace fyrnel {

FaceMode faceModeFromStored(std::int64_t stored) {
  switch (stored) {
    case 0:
      return FaceMode::Face;
    case 1:
      return FaceMode::Headshot;
    default:
      return FaceMode::WholePhoto;
  }
}

std::int32_t storedFaceMode(FaceMode mode) {
  switch (mode) {
    case FaceMode::Headshot:
      return 1;
    case FaceMode::Face:
      return 0;
    case FaceMode::WholePhoto:
      break;
  }
  return 2;
}

}  // namespace fyrnel
