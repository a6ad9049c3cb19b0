// Faces placed by their eyes: whatever the tilt, size and place of a face in
// its photo, the crop shows its eyes level on the same two points, the mesh
// follows them, and no blank wedge fills the corners.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "face/EyeAlignment.h"
#include "face/FaceCrop.h"
#include "face/FaceFixtures.h"
#include "face/FaceItem.h"
#include "face/FacePoints.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {

// The points of a face turned by `degrees` (counter-clockwise as seen) about
// its eye midpoint, `size` pixels wide, its unit box at (left, top).
mm tiltedFace(float left, float top, float size, double degrees) {
  mm p = syntheticFace(left, top, size);
  const double cx = (p.x[66] + p.x[67]) / 2.0, cy = (p.y[66] + p.y[67]) / 2.0;
  const double c = std::cos(degrees * CV_PI / 180), s = std::sin(degrees * CV_PI / 180);
  for (int i = 0; i < 130; ++i) {
    const double x = p.x[i] - cx, y = p.y[i] - cy;
    p.x[i] = static_cast<float>(cx + c * x + s * y);
    p.y[i] = static_cast<float>(cy - s * x + c * y);
  }
  return p;
}

// A mid-grey textured photo with a white spot on each eye centre.
cv::Mat photoWithEyeSpots(cv::Size size, const mm& p) {
  cv::Mat photo(size, CV_8UC3);
  cv::randu(photo, cv::Scalar(60, 60, 60), cv::Scalar(160, 160, 160));
  for (int e : {landmark::kLeftEyeCentre, landmark::kRightEyeCentre}) {
    cv::circle(photo, cv::Point2d(p.x[e], p.y[e]), 5, cv::Scalar(255, 255, 255), cv::FILLED);
  }
  return photo;
}

// The centres of the bright spots of a picture (the photo's edge is mirrored
// beyond it, so a crop that reaches far out may show mirrored spots too).
std::vector<cv::Point2d> brightSpots(const cv::Mat& bgr) {
  cv::Mat grey, mask;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::threshold(grey, mask, 220, 255, cv::THRESH_BINARY);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  std::vector<cv::Point2d> spots;
  for (const auto& contour : contours) {
    const cv::Moments m = cv::moments(contour);
    if (m.m00 > 4) spots.emplace_back(m.m10 / m.m00, m.m01 / m.m00);
  }
  return spots;
}

// The distance from `target` to the nearest spot.
double nearestSpot(const std::vector<cv::Point2d>& spots, cv::Point2d target) {
  double best = 1e9;
  for (const cv::Point2d& s : spots) best = std::min(best, cv::norm(s - target));
  return best;
}

// How much of a corner triangle (a tenth of the crop's width on each side)
// is plain white or plain black.
double blankShareOfCorners(const cv::Mat& bgr) {
  const int n = std::max(4, bgr.cols / 10);
  int blank = 0, all = 0;
  for (int cy : {0, bgr.rows - 1}) {
    for (int cx : {0, bgr.cols - 1}) {
      for (int dy = 0; dy < n; ++dy) {
        for (int dx = 0; dx + dy < n; ++dx) {
          const cv::Vec3b v = bgr.at<cv::Vec3b>(std::abs(cy - dy), std::abs(cx - dx));
          const bool white = v[0] > 245 && v[1] > 245 && v[2] > 245;
          const bool black = v[0] < 10 && v[1] < 10 && v[2] < 10;
          blank += white || black;
          ++all;
        }
      }
    }
  }
  return static_cast<double>(blank) / all;
}

TEST(EyeAlignment, EveryFaceHasItsEyesLevelOnTheSameTwoPoints) {
  struct Photo {
    cv::Size size;
    float left, top, width;
    double degrees;
  };
  // Upright, tilted either way, small and near a corner, large and overhanging.
  const Photo photos[] = {{{900, 700}, 250, 150, 400, 0},
                          {{900, 700}, 300, 200, 350, 15},
                          {{800, 1000}, 200, 300, 420, -40},
                          {{1200, 900}, 40, 60, 160, 12},
                          {{700, 700}, 50, 100, 650, -8}};
  struct Mode {
    ScreenMode screenMode;
    float ratio;
  };
  // Square head-shot and face crops, and the whole photo in portrait and landscape.
  const Mode modes[] = {{ScreenMode::Square, 0.6f},
                        {ScreenMode::Square, 0.8f},
                        {ScreenMode::Portrait, 20.0f},
                        {ScreenMode::Landscape, 20.0f}};
  for (const Mode& mode : modes) {
    MorphSettings settings = settingsIn(mode.ratio > 5 ? FaceMode::WholePhoto : FaceMode::Face, mode.screenMode);
    settings.face.alignEyes = true;
    const EyeTargets targets = eyeTargets(mode.screenMode, mode.ratio, settings.face.headroom);
    EXPECT_DOUBLE_EQ(targets.left.y, targets.right.y);
    EXPECT_LT(targets.left.x, targets.right.x);
    for (const Photo& photo : photos) {
      SCOPED_TRACE("screen mode " + std::to_string(storedScreenMode(mode.screenMode)) + " ratio " +
                   std::to_string(mode.ratio) + ", face turned " + std::to_string(photo.degrees));
      FaceItem f;
      f.sourcePoints = tiltedFace(photo.left, photo.top, photo.width, photo.degrees);
      f.sourcePicture = Image::fromPixels(photoWithEyeSpots(photo.size, f.sourcePoints));
      f.adjustRatio(mode.ratio, mode.screenMode, settings.face);
      const cv::Mat crop = f.cropImage.pixels();
      ASSERT_FALSE(crop.empty());
      ASSERT_EQ(crop.cols, f.width);
      const ScreenShape shape = screenShape(mode.screenMode);
      EXPECT_NEAR(static_cast<double>(crop.cols) / crop.rows, shape.aw / shape.ah, 0.01);
      // The spots painted on the eyes are where the targets say, on one level.
      const std::vector<cv::Point2d> spots = brightSpots(crop);
      const double tolerance = 0.01 * crop.cols;
      EXPECT_LT(nearestSpot(spots, {targets.left.x * crop.cols, targets.left.y * crop.rows}), tolerance);
      EXPECT_LT(nearestSpot(spots, {targets.right.x * crop.cols, targets.right.y * crop.rows}), tolerance);
      // The mesh has its eye vertices there too (mesh space is 0..1 over the crop).
      auto meshHas = [&](cv::Point2d target) {
        for (int t = 0; t < f.cropMesh.stnum; ++t) {
          const tri& s = f.cropMesh.st[t];
          for (cv::Point2d v : {cv::Point2d(s.x1, s.y1), cv::Point2d(s.x2, s.y2), cv::Point2d(s.x3, s.y3)}) {
            if (std::abs(v.x - target.x) < 0.01 && std::abs(v.y - target.y) < 0.01) return true;
          }
        }
        return false;
      };
      const mm& p = f.sourcePoints;
      const cv::Matx23d& m = f.cropFromImage;
      for (int e : {36, 39, 42, 45}) {  // eye corners, carried by the same transform
        const cv::Point2d c(m(0, 0) * p.x[e] + m(0, 1) * p.y[e] + m(0, 2), m(1, 0) * p.x[e] + m(1, 1) * p.y[e] + m(1, 2));
        EXPECT_TRUE(meshHas({c.x / crop.cols, c.y / crop.rows})) << "eye corner " << e;
      }
      // The corners show the photo's own edge, not a blank fill.
      EXPECT_LT(blankShareOfCorners(crop), 0.02);
    }
  }
}

TEST(EyeAlignment, WithoutItTheCropIsCutFromThePhotoAsItIs) {
  // The setting off keeps the crop of old: no turn, white beyond the photo.
  MorphSettings settings = settingsIn(FaceMode::Face, ScreenMode::Square);
  ASSERT_FALSE(settings.face.alignEyes);
  FaceItem f;
  f.sourcePoints = tiltedFace(100, 100, 300, 15);  // the crop stays inside the photo
  f.sourcePicture = Image::fromPixels(photoWithEyeSpots({600, 600}, f.sourcePoints));
  f.adjustRatio(0.6f, ScreenMode::Square, settings.face);
  EXPECT_EQ(f.cropFromImage, cv::Matx23d(1, 0, -f.xoff, 0, 1, -f.yoff));
  // The eye spots are where they were in the photo, shifted only: still tilted.
  const std::vector<cv::Point2d> spots = brightSpots(f.cropImage.pixels());
  for (int e : {landmark::kLeftEyeCentre, landmark::kRightEyeCentre}) {
    EXPECT_LT(nearestSpot(spots, {f.sourcePoints.x[e] - f.xoff, f.sourcePoints.y[e] - f.yoff}), 2.0) << e;
  }
}

TEST(EyeAlignment, EyesAtOnePlaceGiveNoTransform) {
  mm p = syntheticFace(0, 0, 100);
  p.x[67] = p.x[66];
  p.y[67] = p.y[66];
  EXPECT_FALSE(eyeTransform(p, eyeTargets(ScreenMode::Square, 0.8f, 0), {100, 100}).has_value());
  p.x[67] = std::nanf("");
  EXPECT_FALSE(eyeTransform(p, eyeTargets(ScreenMode::Square, 0.8f, 0), {100, 100}).has_value());
}

}  // namespace
}  // namespace fyrnel::test
