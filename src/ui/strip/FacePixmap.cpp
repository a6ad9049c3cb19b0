/*
 * Converts core pictures to Qt ones by wrapping the matrix memory in a QImage without copying,
 * then converting it to a format that owns its pixels. iconFromImage shrinks the picture first.
 */
#include "strip/FacePixmap.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/Image.h"

namespace ui {

QImage qimageFromImage(const fyrnel::Image& image) {
  if (image.isNull()) return {};
  cv::Mat bgr = image.pixels();
  // Format_BGR888 describes only three 8-bit channels; other layouts give a null image.
  if (bgr.empty() || bgr.type() != CV_8UC3) return {};
  QImage view(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step), QImage::Format_BGR888);
  return view.convertToFormat(QImage::Format_RGB32);  // a deep copy the pixels outlive
}

QPixmap pixmapFromImage(const fyrnel::Image& image) { return QPixmap::fromImage(qimageFromImage(image)); }

QPixmap iconFromImage(const fyrnel::Image& image, int longSide) {
  if (image.isNull() || longSide <= 0) return {};
  cv::Mat bgr = image.pixels();
  if (bgr.empty() || bgr.type() != CV_8UC3) return {};
  const int longer = std::max(bgr.cols, bgr.rows);
  if (longer > longSide) {
    // For 4000 x 3000 and a limit of 256, f is 0.064 and the result 256 x 192. The minimum of 1
    // keeps very thin pictures from rounding to nothing.
    const double f = static_cast<double>(longSide) / longer;
    cv::Mat small;
    cv::resize(bgr, small, cv::Size(std::max(1, static_cast<int>(std::lround(bgr.cols * f))),
                                    std::max(1, static_cast<int>(std::lround(bgr.rows * f)))),
               0, 0, cv::INTER_AREA);
    bgr = small;
  }
  QImage view(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step), QImage::Format_BGR888);
  return QPixmap::fromImage(view.convertToFormat(QImage::Format_RGB32));
}

}  // namespace ui
