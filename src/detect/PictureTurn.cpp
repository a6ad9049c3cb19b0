/*
 * Computes the geometry of a turned and scaled picture copy once, then applies it to points and
 * pixels alike. pictureTurn builds the canvas size and two matrices that are each other's inverse;
 * turnedOf and pictureOf map points through them, and turnPicture makes the copy from the same
 * record, so the points and the pixels agree.
 */
#include "detect/PictureTurn.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace fyrnel {

namespace {

// cos and sin of the angle, exact for multiples of 90 degrees.
void cosSin(double degrees, double& c, double& s) {
  const double quarters = degrees / 90.0;
  if (quarters == std::round(quarters)) {
    // The remainder of a negative number is negative in C++, hence the added 4: -90 degrees gives
    // -1, then 3, so cos 0 and sin -1.
    const long q = ((static_cast<long>(std::round(quarters)) % 4) + 4) % 4;
    static constexpr double kCos[] = {1, 0, -1, 0};
    static constexpr double kSin[] = {0, 1, 0, -1};
    c = kCos[q];
    s = kSin[q];
    return;
  }
  const double r = degrees * CV_PI / 180.0;
  c = std::cos(r);
  s = std::sin(r);
}

cv::Point2d apply(const cv::Matx23d& m, cv::Point2d p) {
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2), m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)};
}

bool isQuarterTurn(const PictureTurn& turn) {
  const double quarters = turn.degrees / 90.0;
  return quarters == std::round(quarters);
}

}  // namespace

cv::Point2d PictureTurn::turnedOf(cv::Point2d p) const { return apply(toTurned, p); }
cv::Point2d PictureTurn::pictureOf(cv::Point2d p) const { return apply(toPicture, p); }

PictureTurn pictureTurn(cv::Size size, double degrees, double scale) {
  double c = 1, s = 0;
  cosSin(degrees, c, s);
  PictureTurn turn;
  turn.degrees = degrees;
  const double w = size.width, h = size.height;
  turn.turnedSize = cv::Size(std::max(1, static_cast<int>(std::lround(scale * (std::abs(c) * w + std::abs(s) * h)))),
                             std::max(1, static_cast<int>(std::lround(scale * (std::abs(s) * w + std::abs(c) * h)))));
  // About the centres of the two canvases, in pixel-centre coordinates.
  const double cx = (w - 1) / 2, cy = (h - 1) / 2;
  const double tx = (turn.turnedSize.width - 1) / 2.0, ty = (turn.turnedSize.height - 1) / 2.0;
  const double a = scale * c, b = scale * s;
  // Carries centre to centre. A 100 x 50 picture turned by 90 degrees gets a 50 x 100 canvas and
  // the rows (0, 1, 0) and (-1, 0, 99), so its top right pixel (99, 0) lands on (0, 0).
  turn.toTurned = cv::Matx23d(a, b, tx - a * cx - b * cy,  //
                              -b, a, ty + b * cx - a * cy);
  // The inverse: the transposed rotation divided by the scale.
  const double ia = c / scale, ib = s / scale;
  turn.toPicture = cv::Matx23d(ia, -ib, cx - ia * tx + ib * ty,  //
                               ib, ia, cy - ib * tx - ia * ty);
  return turn;
}

cv::Mat turnPicture(const cv::Mat& picture, const PictureTurn& turn) {
  if (picture.empty()) return {};
  // For a quarter turn this sum is the scale itself, because cosSin gives exact zeros and ones; at
  // other angles it can reach 1 by chance, so the angle is tested too.
  const bool unscaled = std::abs(turn.toTurned(0, 0)) + std::abs(turn.toTurned(0, 1)) == 1.0;
  if (isQuarterTurn(turn) && unscaled) {
    const long q = ((static_cast<long>(std::round(turn.degrees / 90.0)) % 4) + 4) % 4;
    // The returned Mat shares its pixels with the picture, so writing to it changes both.
    if (q == 0) return picture;
    cv::Mat out;
    cv::rotate(picture, out,
               q == 1 ? cv::ROTATE_90_COUNTERCLOCKWISE : q == 2 ? cv::ROTATE_180 : cv::ROTATE_90_CLOCKWISE);
    return out;
  }
  cv::Mat out;
  cv::warpAffine(picture, out, cv::Mat(turn.toTurned), turn.turnedSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

}  // namespace fyrnel
