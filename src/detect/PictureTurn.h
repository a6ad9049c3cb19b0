#pragma once
// A picture turned about its centre onto a canvas that holds all of it, and
// the maps between the picture's pixels and the turned copy's. Quarter turns
// are exact (every pixel lands on a pixel); other angles are resampled.
//
// Angles are in degrees, positive counter-clockwise as the picture is seen
// (OpenCV's getRotationMatrix2D convention, y downwards). Pixel coordinates
// are those of the pixels' centres (dlib's and OpenCV's), so a point maps
// onto the same picture content in the copy.
//
// Plain values and pure functions: any thread.
#include <opencv2/core.hpp>

namespace fyrnel {

struct PictureTurn {
  double degrees = 0;
  cv::Size turnedSize;     // the canvas of the turned copy
  cv::Matx23d toTurned;    // picture pixels -> turned copy pixels
  cv::Matx23d toPicture;   // turned copy pixels -> picture pixels

  cv::Point2d turnedOf(cv::Point2d p) const;
  cv::Point2d pictureOf(cv::Point2d p) const;
};

// The turn of a picture of `size` by `degrees`; multiples of 90 give the
// exact quarter turns (the canvas has the picture's sides swapped for 90 and
// 270). `scale` shrinks (or enlarges) the turned copy as well.
PictureTurn pictureTurn(cv::Size size, double degrees, double scale = 1.0);

// The turned copy of `picture` (any type warpAffine takes). Where the canvas
// lies beyond the picture its edge pixels are repeated, so that no hard edge
// appears that a detector could take for a feature.
cv::Mat turnPicture(const cv::Mat& picture, const PictureTurn& turn);

}  // namespace fyrnel
