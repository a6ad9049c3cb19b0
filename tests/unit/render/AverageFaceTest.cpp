// The average face: one face (or one face with all the weight) comes back as
// its own crop picture, the average of the London set is a face whose
// detected landmarks are the average shape, and bad weights or mixed modes
// are refused with a reason.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "detect/DetectFixtures.h"
#include "face/FaceItem.h"
#include "render/AverageFace.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

// Peak signal to noise ratio of two 8-bit BGR pictures of one size, dB.
double psnr(const cv::Mat& a, const cv::Mat& b) {
  // Pictures that can't be compared score 0, so the checks that ask for a minimum likeness fail on
  // a wrong size or type instead of OpenCV throwing inside norm.
  if (a.size() != b.size() || a.type() != b.type() || a.empty()) return 0;
  // The squared differences are summed over all channels, so the divisor counts samples, not
  // pixels: a 100 x 100 BGR picture has 30000.
  const double mse = cv::norm(a, b, cv::NORM_L2SQR) / static_cast<double>(a.total() * a.channels());
  // Identical pictures have no error and would divide by zero, so they get a fixed 99 dB. For
  // scale, 40 dB is a mean squared error of about 6.5 and 30 dB one of about 65.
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

// Variance of the Laplacian of the picture's grey levels inside the box of
// `points`, with the picture scaled so that the eye centres are 100 pixels
// apart: how sharp a face is, at a size faces are compared at.
double sharpness(const cv::Mat& bgr, const std::vector<cv::Point2f>& points) {
  const cv::Point2f eyes = points[landmark::kLeftEyeCentre] - points[landmark::kRightEyeCentre];
  const double scale = 100.0 / std::hypot(eyes.x, eyes.y);
  cv::Mat grey, scaled, laplacian;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::resize(grey, scaled, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  cv::Laplacian(scaled, laplacian, CV_64F);
  std::vector<cv::Point2f> box(points.begin(), points.begin() + 66);
  for (cv::Point2f& p : box) p *= static_cast<float>(scale);
  const cv::Rect inside = cv::boundingRect(box) & cv::Rect(0, 0, laplacian.cols, laplacian.rows);
  cv::Scalar mean, deviation;
  cv::meanStdDev(laplacian(inside), mean, deviation);
  return deviation[0] * deviation[0];
}

TEST(AverageFace, TheAverageIsAsSharpAsAFaceAndFilledLikeItsCrops) {
  // Ten faces of the London set: the plain mean of so many is soft (its
  // fine detail averages out; about 24 here); the average keeps its faces'
  // detail. Where the crops reach beyond their photos the average shows
  // their blurred edge, not white strips.
  auto photos = test::londonPhotos();
  ASSERT_GE(photos.size(), 10u) << "the London test photographs are missing from " << test::londonDir();
  const MorphSettings settings = test::settingsIn(FaceMode::Headshot, ScreenMode::Square);
  ASSERT_EQ(settings.face.edge.kind, EdgeFillKind::Blur);
  std::vector<FaceRef> faces;
  double faceSharpness = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    FaceRef f = prepared(photos[i], settings);
    ASSERT_TRUE(f) << photos[i];
    faces.push_back(f);
    std::vector<cv::Point2f> own;
    for (int k = 0; k < 68; ++k) own.emplace_back(f->sourcePoints.x[k] - f->xoff, f->sourcePoints.y[k] - f->yoff);
    faceSharpness += sharpness(f->cropImage.pixels(), own) / 10;
  }
  std::string error;
  auto avg = averageFaces(faces, {}, 2, &error);
  ASSERT_TRUE(avg) << error;
  const double sharp = sharpness(avg->pixels, avg->landmarks);
  std::printf("average of 10 faces: sharpness %.1f (the faces: %.1f on average)\n", sharp, faceSharpness);
  EXPECT_GE(sharp, 60.0);
  // No column at the sides is white from top to bottom.
  for (int x : {0, 2, avg->pixels.cols - 3, avg->pixels.cols - 1}) {
    cv::Mat column;
    cv::cvtColor(avg->pixels.col(x), column, cv::COLOR_BGR2GRAY);
    double lowest = 0;
    cv::minMaxLoc(column, &lowest);
    EXPECT_LT(lowest, 235) << "column " << x;
  }
}

TEST(AverageFace, BadWeightsAndMixedModesAreRefused) {
  auto photos = test::londonPhotos();
  ASSERT_GE(photos.size(), 2u) << "the London test photographs are missing from " << test::londonDir();
  FaceRef a = prepared(photos[0], test::settingsIn(FaceMode::Headshot, ScreenMode::Square)),
          b = prepared(photos[1], test::settingsIn(FaceMode::Headshot, ScreenMode::Square));
  // The same photograph as b, so only the modes can be the cause of the refusal.
  FaceRef wide = prepared(photos[1], test::settingsIn(FaceMode::WholePhoto, ScreenMode::Landscape));
  ASSERT_TRUE(a && b && wide);
  struct Case {
    std::vector<FaceRef> faces;
    std::vector<double> weights;
    const char* reason;
  };
  // Messages count faces and weights from 1, so the bad second entry is "weight 2". Each reason is
  // only a part of the message, looked up with find.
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
