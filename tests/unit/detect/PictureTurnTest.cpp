// Turned copies of a picture: the pixel a point names in the picture is the
// pixel its mapped point names in the turned copy, and the maps undo each
// other; quarter turns match OpenCV's own rotation pixel for pixel.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "detect/PictureTurn.h"

namespace fyrnel::test {
namespace {

// A dark picture with one bright 3 x 3 spot centred on (x, y).
cv::Mat spotAt(cv::Size size, int x, int y) {
  cv::Mat m(size, CV_8UC1, cv::Scalar(0));
  cv::rectangle(m, cv::Rect(x - 1, y - 1, 3, 3), cv::Scalar(255), cv::FILLED);
  return m;
}

TEST(PictureTurn, APointAndItsPixelTravelTogether) {
  const cv::Size size(120, 80);  // not square: the canvas of a quarter turn swaps the sides
  const cv::Point spot(30, 20);
  struct Case {
    double degrees;
    double scale;
    cv::Size canvas;  // worked out by hand: the bounding box of the turned picture
  };
  const Case cases[] = {{0, 1, {120, 80}},   {90, 1, {80, 120}},  {-90, 1, {80, 120}}, {180, 1, {120, 80}},
                        {270, 1, {80, 120}}, {90, 0.5, {40, 60}}, {50, 1, {138, 143}}, {-50, 1, {138, 143}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.degrees) + " degrees, scale " + std::to_string(c.scale));
    const PictureTurn turn = pictureTurn(size, c.degrees, c.scale);
    EXPECT_NEAR(turn.turnedSize.width, c.canvas.width, 1);
    EXPECT_NEAR(turn.turnedSize.height, c.canvas.height, 1);
    const cv::Mat turned = turnPicture(spotAt(size, spot.x, spot.y), turn);
    ASSERT_EQ(turned.size(), turn.turnedSize);
    // The brightest pixel of the turned copy is where the map puts the spot.
    cv::Mat blurred;
    cv::GaussianBlur(turned, blurred, cv::Size(5, 5), 0);
    cv::Point brightest;
    cv::minMaxLoc(blurred, nullptr, nullptr, nullptr, &brightest);
    const cv::Point2d mapped = turn.turnedOf(cv::Point2d(spot));
    EXPECT_NEAR(brightest.x, mapped.x, 1.0);
    EXPECT_NEAR(brightest.y, mapped.y, 1.0);
    // And back.
    for (cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(119, 79), cv::Point2d(37.25, 61.5)}) {
      const cv::Point2d back = turn.pictureOf(turn.turnedOf(p));
      EXPECT_NEAR(back.x, p.x, 1e-9);
      EXPECT_NEAR(back.y, p.y, 1e-9);
    }
  }
}

TEST(PictureTurn, QuarterTurnsAreOpenCvsRotationsExactly) {
  cv::Mat picture(7, 11, CV_8UC1);
  cv::randu(picture, 0, 256);
  const std::pair<double, cv::RotateFlags> cases[] = {
      {90, cv::ROTATE_90_COUNTERCLOCKWISE}, {-90, cv::ROTATE_90_CLOCKWISE}, {180, cv::ROTATE_180}};
  for (const auto& [degrees, flag] : cases) {
    SCOPED_TRACE(degrees);
    cv::Mat expected;
    cv::rotate(picture, expected, flag);
    const PictureTurn turn = pictureTurn(picture.size(), degrees);
    const cv::Mat turned = turnPicture(picture, turn);
    ASSERT_EQ(turned.size(), expected.size());
    EXPECT_EQ(cv::countNonZero(turned != expected), 0);
    // Every pixel's map lands on the whole pixel it went to.
    for (int y = 0; y < picture.rows; ++y) {
      for (int x = 0; x < picture.cols; ++x) {
        const cv::Point2d t = turn.turnedOf({static_cast<double>(x), static_cast<double>(y)});
        ASSERT_EQ(t.x, std::round(t.x));
        ASSERT_EQ(t.y, std::round(t.y));
        ASSERT_EQ(turned.at<uchar>(static_cast<int>(t.y), static_cast<int>(t.x)), picture.at<uchar>(y, x));
      }
    }
  }
}

}  // namespace
}  // namespace fyrnel::test
