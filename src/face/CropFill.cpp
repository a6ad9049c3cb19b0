/*
 * Overwrites the pixels of a crop that its mask marks as 0, with a solid colour or with a blurred,
 * darkened copy of the crop itself.
 */
#include "face/CropFill.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace fyrnel {

void fillBeyondPhoto(cv::Mat& crop, const cv::Mat& inside, const EdgeFill& fill) {
  if (crop.empty() || fill.kind == EdgeFillKind::Unset) return;
  const cv::Mat beyond = inside == 0;
  if (cv::countNonZero(beyond) == 0) return;
  if (fill.kind == EdgeFillKind::Colour) {
    // The lowest byte goes to channel 0, blue in BGR: 0xff8000 gives blue 0, green 128, red 255.
    crop.setTo(cv::Scalar(fill.rgb & 0xff, (fill.rgb >> 8) & 0xff, (fill.rgb >> 16) & 0xff), beyond);
    return;
  }
  // Blurred on a small copy: the blur is wide, and its look does not depend
  // on the crop's resolution.
  constexpr double kSmallSide = 128.0;
  constexpr double kBlurShare = 0.05;
  const int longer = std::max(crop.cols, crop.rows);
  const double shrink = std::min(1.0, kSmallSide / longer);
  cv::Mat small;
  cv::resize(crop, small, cv::Size(std::max(1, cvRound(crop.cols * shrink)), std::max(1, cvRound(crop.rows * shrink))),
             0, 0, cv::INTER_AREA);
  // A 1024 x 512 crop shrinks by 0.125 to 128 x 64, so sigma is 0.05 * 128 = 6.4 small pixels.
  const double sigma = kBlurShare * longer * shrink;
  cv::GaussianBlur(small, small, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
  small.convertTo(small, -1, kEdgeBlurBrightness);
  cv::Mat blurred;
  cv::resize(small, blurred, crop.size(), 0, 0, cv::INTER_LINEAR);
  blurred.copyTo(crop, beyond);
}

}  // namespace fyrnel
