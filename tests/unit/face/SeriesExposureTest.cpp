// Even exposure: one photo at exposures 20 % apart either way makes a series
// whose held faces jump in brightness; evened, they hold still.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "detect/DetectFixtures.h"
#include "face/FaceItem.h"
#include "face/SeriesExposure.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {

// The mean grey level of the face (inside the outline of landmarks 0..65) as
// its crop picture shows it.
double faceBrightness(const FaceItem& f) {
  const cv::Mat pixels = f.cropImage.pixels();
  std::vector<cv::Point> outline, hull;
  const cv::Matx23d& m = f.cropFromImage;
  for (int k = 0; k < 66; ++k) {
    const double x = f.sourcePoints.x[k], y = f.sourcePoints.y[k];
    outline.emplace_back(cvRound(m(0, 0) * x + m(0, 1) * y + m(0, 2)), cvRound(m(1, 0) * x + m(1, 1) * y + m(1, 2)));
  }
  cv::convexHull(outline, hull);
  cv::Mat mask(pixels.size(), CV_8UC1, cv::Scalar(0)), grey;
  cv::fillConvexPoly(mask, hull, cv::Scalar(255));
  cv::cvtColor(pixels, grey, cv::COLOR_BGR2GRAY);
  return cv::mean(grey, mask)[0];
}

struct Jumps {
  double mean = 0, max = 0;
};
Jumps jumps(const std::vector<FaceRef>& faces) {
  Jumps j;
  for (std::size_t i = 1; i < faces.size(); ++i) {
    const double d = std::abs(faceBrightness(*faces[i]) - faceBrightness(*faces[i - 1]));
    j.mean += d / static_cast<double>(faces.size() - 1);
    j.max = std::max(j.max, d);
  }
  return j;
}

TEST(SeriesExposure, FacesOfOnePhotoInDifferentLightAreHeldAtOneBrightness) {
  auto photos = londonPhotos();
  ASSERT_FALSE(photos.empty()) << "the London test photographs are missing from " << londonDir();
  const cv::Mat photo = Image::fromFile(photos[3]).pixels();
  ASSERT_FALSE(photo.empty());
  const double exposures[] = {1.0, 1.2, 0.8, 1.15, 0.85, 1.1, 0.9, 1.2, 0.8, 1.05};
  for (bool aligned : {true, false}) {
    SCOPED_TRACE(aligned ? "aligned" : "not aligned");
    MorphSettings settings = settingsIn(FaceMode::Headshot, ScreenMode::Square);
    settings.face.alignEyes = aligned;
    std::vector<FaceRef> faces;
    for (double exposure : exposures) {
      cv::Mat lit;
      photo.convertTo(lit, -1, exposure);
      FaceRef f = FaceItem::prepareFromImage(Image::fromPixels(lit), nullptr, settings);
      ASSERT_TRUE(f);
      faces.push_back(f);
    }
    const Jumps before = jumps(faces);
    ASSERT_TRUE(evenSeriesExposure(faces, true, settings));
    const Jumps after = jumps(faces);
    std::printf("brightness jumps between held faces: mean %.2f, max %.2f; evened: mean %.2f, max %.2f\n",
                before.mean, before.max, after.mean, after.max);
    EXPECT_GT(before.mean, 10.0);
    EXPECT_LE(after.mean, 1.5);
    EXPECT_LE(after.max, 4.0);
    // Evened once, the series stays as it is; switched off, it is as it was.
    EXPECT_FALSE(evenSeriesExposure(faces, true, settings));
    ASSERT_TRUE(evenSeriesExposure(faces, false, settings));
    for (const FaceRef& f : faces) EXPECT_EQ(f->cropGain, cv::Vec3f(1, 1, 1));
    EXPECT_NEAR(jumps(faces).mean, before.mean, 0.5);
  }
}

}  // namespace
}  // namespace fyrnel::test
