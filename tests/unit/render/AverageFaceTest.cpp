// The average face: one face (or one face with all the weight) comes back as
// its own crop picture, the average of the London set is a face whose
// detected landmarks are the average shape, and bad weights or mixed modes
// are refused with a reason.
#include <cmath>

#include <gtest/gtest.h>

#include "detect/DetectFixtures.h"
#include "face/FaceItem.h"
#include "render/AverageFace.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

// Peak signal to noise ratio of two 8-bit BGR pictures of one size, dB.
double psnr(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type() || a.empty()) return 0;
  const double mse = cv::norm(a, b, cv::NORM_L2SQR) / static_cast<double>(a.total() * a.channels());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

FaceRef prepared(const std::filesystem::path& photo, const MorphSettings& settings) {
  return FaceItem::prepareFromImage(Image::fromFile(photo), nullptr, settings);
}

TEST(AverageFace, AFaceWithAllTheWeightComesBackAsItsCrop) {
  auto photos = test::londonPhotos();
  ASSERT_GE(photos.size(), 2u) << "the London test photographs are missing from " << test::londonDir();
  for (FaceMode mode : {FaceMode::Headshot, FaceMode::Face}) {  // different meshes
    const MorphSettings settings = test::settingsIn(mode, ScreenMode::Square);
    FaceRef a = prepared(photos[0], settings), b = prepared(photos[1], settings);
    ASSERT_TRUE(a && b);
    const cv::Mat crop = a->cropImage.pixels();
    struct Case {
      const char* what;
      std::vector<FaceRef> faces;
      std::vector<double> weights;
    };
    const Case cases[] = {
        {"alone", {a}, {}},
        {"with itself", {a, a}, {}},
        {"with another at weight 0", {a, b}, {1.0, 0.0}},
        {"first at weight 0", {b, a}, {0.0, 2.5}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", face mode " + ::testing::PrintToString(mode));
      std::string error;
      auto avg = averageFaces(c.faces, c.weights, 2, &error);
      ASSERT_TRUE(avg) << error;
      ASSERT_EQ(avg->pixels.size(), crop.size());
      EXPECT_GT(psnr(avg->pixels, crop), 40.0);
      // The average shape is the face's own landmarks.
      ASSERT_EQ(avg->landmarks.size(), 68u);
      for (int k : {0, 30, landmark::kLeftEyeCentre, landmark::kRightEyeCentre}) {
        EXPECT_NEAR(avg->landmarks[k].x, a->sourcePoints.x[k] - a->xoff, 0.01) << k;
        EXPECT_NEAR(avg->landmarks[k].y, a->sourcePoints.y[k] - a->yoff, 0.01) << k;
      }
    }
    // Two different faces at equal weights are neither of them.
    auto both = averageFaces({a, b}, {}, 2, nullptr);
    ASSERT_TRUE(both);
    EXPECT_LT(psnr(both->pixels, crop), 30.0);
  }
}

TEST(AverageFace, TheAverageOfTheLondonSetIsAFaceOfTheAverageShape) {
  auto photos = test::londonPhotos();
  ASSERT_GE(photos.size(), 27u) << "the London test photographs are missing from " << test::londonDir();
  const MorphSettings settings = test::settingsIn(FaceMode::Headshot, ScreenMode::Square);
  std::vector<FaceRef> faces;
  for (const auto& photo : photos) {
    FaceRef f = prepared(photo, settings);
    ASSERT_TRUE(f) << photo;
    faces.push_back(f);
  }
  std::string error;
  auto avg = averageFaces(faces, {}, 2, &error);
  ASSERT_TRUE(avg) << error;

  int found = 0;
  FaceRef again = FaceItem::prepareFromImage(Image::fromPixels(avg->pixels), &found, settings);
  ASSERT_TRUE(again);
  EXPECT_EQ(found, 1);
  const cv::Point2f eyes = avg->landmarks[landmark::kLeftEyeCentre] - avg->landmarks[landmark::kRightEyeCentre];
  const double interocular = std::hypot(eyes.x, eyes.y);
  ASSERT_GT(interocular, 20.0);
  double sum = 0, worst = 0;
  for (int k = 0; k < 68; ++k) {
    const double d = std::hypot(again->sourcePoints.x[k] - avg->landmarks[k].x, again->sourcePoints.y[k] - avg->landmarks[k].y);
    sum += d;
    worst = std::max(worst, d);
  }
  const double mean = sum / 68.0;
  std::printf("average of %zu faces: landmarks off by %.2f %% of the inter-ocular distance on average, %.2f %% at most\n",
              faces.size(), 100.0 * mean / interocular, 100.0 * worst / interocular);
  EXPECT_LT(mean / interocular, 0.02);
}

TEST(AverageFace, BadWeightsAndMixedModesAreRefused) {
  auto photos = test::londonPhotos();
  ASSERT_GE(photos.size(), 2u) << "the London test photographs are missing from " << test::londonDir();
  FaceRef a = prepared(photos[0], test::settingsIn(FaceMode::Headshot, ScreenMode::Square)),
          b = prepared(photos[1], test::settingsIn(FaceMode::Headshot, ScreenMode::Square));
  FaceRef wide = prepared(photos[1], test::settingsIn(FaceMode::WholePhoto, ScreenMode::Landscape));
  ASSERT_TRUE(a && b && wide);
  struct Case {
    std::vector<FaceRef> faces;
    std::vector<double> weights;
    const char* reason;
  };
  const Case cases[] = {
      {{}, {}, "no faces"},
      {{a, b}, {1.0}, "1 weights for 2 faces"},
      {{a, b}, {1.0, -0.5}, "weight 2 is not a number of at least 0"},
      {{a, b}, {1.0, NAN}, "weight 2 is not a number"},
      {{a, b}, {0.0, 0.0}, "add up to 0"},
      {{a, wide}, {}, "face 2 was made in another face or screen mode"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(averageFaces(c.faces, c.weights, 1, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace fyrnel
