#pragma once
// The 68 landmarks of the largest face of a photo in the photo's own pixels:
// the face finder on a reduced copy, then the shape predictor fitted on the
// full-size picture inside the largest face's box. This is the detection
// face preparation, the resource tools and the command line all use.
//
// Any thread may call, also several at once: the landmark model is loaded
// once per process and only read afterwards. Results are returned by value.
#include <optional>

#include <opencv2/core.hpp>

#include "detect/LandmarkDetector.h"
#include "platform/Image.h"

namespace fyrnel {

struct LargestFace {
  int faces = 0;              // faces the finder saw
  std::optional<Landmarks> points;  // the largest one's 68 points (count 68), none when no face
  double degrees = 0;         // the turn of the picture that showed the faces (FaceFinder.h)
  cv::RotatedRect box;        // the largest one's box in the picture's pixels, turned clockwise by `degrees`
};

// For 8-bit BGR, BGRA or grey pixels; no face for anything else. When the
// picture as it is shows no face it is searched turned (findFacesAtAnyAngle);
// the points and the box are always in the picture's own pixels.
LargestFace locateLargestFace(const cv::Mat& pixels);

// The points (count 68), or none when no face was found.
std::optional<Landmarks> locateFaceLandmarks(const Image& picture);

}  // namespace fyrnel
