#pragma once
// The crop window of a face and the crop picture cut from the source picture.
//
// Two geometries: around the face (crop ratio up to 5), where the landmark
// box enlarged by the face mode's headroom and divided by the ratio fixes one
// side of the window inside the picture and the screen shape gives the other;
// and the whole picture (ratio above 5), where the picture is cut or padded to
// the screen shape. Where the window reaches beyond the picture the crop
// picture is filled as the edge fill says (CropFill.h; white for Unset).
#include "face/FaceTypes.h"
#include "platform/Image.h"
#include "settings/EdgeFill.h"
#include "settings/ScreenMode.h"

namespace fyrnel {

// Width and height of the screen shape of a screen mode: 16:9, 9:16 or 1:1.
struct ScreenShape {
  float aw;
  float ah;
};
ScreenShape screenShape(ScreenMode screenMode);

// A rectangle in image space in whole pixels (held as floats, as the face
// keeps its offsets); it may lie partly outside the picture.
struct CropWindow {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  float width() const { return right - left; }
  float height() const { return bottom - top; }
};

// The window around the face of a W x H picture for ratio r (<= 5).
CropWindow cropAroundFaceWindow(int W, int H, const mm& points, ScreenMode screenMode, float ratio, float headroom);
// The window for the whole W x H picture.
CropWindow cropWholePictureWindow(int W, int H, const mm& points, ScreenMode screenMode);

// The crop picture's pixels (8-bit BGR): a canvas of the window's size with
// the visible part of the picture, clipped to (limitX, limitY), copied
// unscaled into place, and the rest filled as `fill` says (white for Unset).
// Empty when the window has no pixels or is too large. Kept as pixels so the
// caller encodes the crop once, as the JPEG it keeps.
cv::Mat composeCrop(const Image& picture, const CropWindow& window, float limitX, float limitY, const EdgeFill& fill);

struct CropResult {
  cv::Mat pixels;
  float left = 0;
  float top = 0;
};
// The window shrunk about its centre by `zoom` (FaceModeCrop::zoom), in
// whole pixels; as it is for a zoom of 1 or one that is not a number above 0.
CropWindow zoomedWindow(const CropWindow& window, double zoom);

// The crops, their windows zoomed by `zoom`.
CropResult cropAroundFace(const Image& picture, const mm& points, ScreenMode screenMode, float ratio, float headroom,
                          const EdgeFill& fill, double zoom = 1.0);
CropResult cropWholePicture(const Image& picture, const mm& points, ScreenMode screenMode, const EdgeFill& fill,
                            double zoom = 1.0);

}  // namespace fyrnel
