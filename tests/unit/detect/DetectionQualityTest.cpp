// Detection on real photographs: every London portrait is found and its
// landmarks lie close to the hand-placed template; no photo without a face
// yields one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include "detect/DetectFixtures.h"
#include "detect/FaceLandmarks.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {
namespace fs = std::filesystem;

// Template point -> landmark index of the face record (66/67 are the eye centres).
struct Pair {
  int templatePoint;
  int landmark;
};
constexpr Pair kPairs[] = {{0, 66},  {1, 67},  {18, 36}, {22, 39}, {23, 42},  {27, 45},
                           {55, 33}, {87, 48}, {90, 51}, {93, 54}, {106, 57}, {129, 8}};

// Mean distance of the paired points from the template, relative to the
// distance between the template's eyes.
double relativeError(const std::vector<cv::Point2f>& found, const std::vector<cv::Point2f>& truth) {
  double interOcular = cv::norm(truth[18] - truth[27]);
  double error = 0;
  for (const Pair& p : kPairs) {
    error += cv::norm(found[static_cast<std::size_t>(p.landmark)] - truth[static_cast<std::size_t>(p.templatePoint)]);
  }
  return error / (std::size(kPairs) * interOcular);
}

TEST(DetectionQuality, LondonPortraitsAreFoundWithAccurateLandmarks) {
  auto photos = londonPhotos();
  ASSERT_FALSE(photos.empty()) << "the London test photographs are missing from " << londonDir();
  ASSERT_GE(photos.size(), 20u);

  double sum = 0;
  double worst = 0;
  std::string worstName;
  int misses = 0;
  for (const auto& photo : photos) {
    SCOPED_TRACE(photo.filename().string());
    auto tem = photo;
    tem.replace_extension(".tem");
    auto truth = readTemplate(tem);
    ASSERT_TRUE(truth.has_value());
    ASSERT_GE(truth->size(), 130u);

    Image picture = Image::fromFile(photo);
    ASSERT_TRUE(picture);
    auto found = detectLikeFaceCreation(picture);
    if (!found) {
      ++misses;
      ADD_FAILURE() << "no face found";
      continue;
    }
    double error = relativeError(*found, *truth);
    sum += error;
    if (error > worst) {
      worst = error;
      worstName = photo.filename().string();
    }
    // One badly placed face is a fault even when the mean hides it.
    EXPECT_LT(error, 0.06);
  }
  double mean = sum / static_cast<double>(photos.size() - static_cast<std::size_t>(misses));
  std::printf("london: %zu photos, %d misses, mean error %.4f, worst %.4f (%s)\n", photos.size(), misses, mean, worst,
              worstName.c_str());
  EXPECT_EQ(misses, 0);
  EXPECT_LE(mean, 0.025);
}

TEST(DetectionQuality, TiltedPortraitsAreFound) {
  // Photos spread over the set, each turned by 20 and by 35 degrees (one way
  // for the even ones, the other way for the odd ones) on a canvas that holds
  // the whole turned photo; the template is turned with it.
  auto photos = londonPhotos();
  ASSERT_FALSE(photos.empty()) << "the London test photographs are missing from " << londonDir();
  constexpr std::size_t kPhotos = 5;
  double worst = 0;
  for (std::size_t n = 0; n < kPhotos; ++n) {
    const auto& photo = photos[n * photos.size() / kPhotos];
    auto tem = photo;
    tem.replace_extension(".tem");
    auto truth = readTemplate(tem);
    ASSERT_TRUE(truth.has_value());
    cv::Mat pixels = Image::fromFile(photo).pixels();
    ASSERT_FALSE(pixels.empty());
    for (double degrees : {20.0, 35.0}) {
      const double angle = n % 2 == 0 ? degrees : -degrees;
      SCOPED_TRACE(photo.filename().string() + " turned " + std::to_string(angle));
      const cv::Point2f centre(pixels.cols / 2.0f, pixels.rows / 2.0f);
      cv::Mat turn = cv::getRotationMatrix2D(centre, angle, 1.0);
      const cv::Rect2f bounds = cv::RotatedRect(centre, pixels.size(), static_cast<float>(angle)).boundingRect2f();
      turn.at<double>(0, 2) += bounds.width / 2.0 - centre.x;
      turn.at<double>(1, 2) += bounds.height / 2.0 - centre.y;
      cv::Mat turned;
      cv::warpAffine(pixels, turned, turn, cv::Size(static_cast<int>(bounds.width), static_cast<int>(bounds.height)),
                     cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(128, 128, 128));
      std::vector<cv::Point2f> turnedTruth;
      cv::transform(*truth, turnedTruth, turn);

      auto found = detectLikeFaceCreation(Image::fromPixels(turned));
      ASSERT_TRUE(found.has_value()) << "no face found";
      double error = relativeError(*found, turnedTruth);
      worst = std::max(worst, error);
      EXPECT_LT(error, 0.1);
    }
  }
  std::printf("tilted: %zu photos at 20 and 35 degrees, worst error %.4f\n", kPhotos, worst);
}

// The photo turned counter-clockwise by `degrees` as the test makes it (on its
// own, not with the detector's turning): quarter turns by OpenCV's rotation,
// other angles on a canvas holding the whole turned photo with a grey border.
// The template's points are turned with it.
cv::Mat turnedPhoto(const cv::Mat& pixels, double degrees, const std::vector<cv::Point2f>& truth,
                    std::vector<cv::Point2f>& turnedTruth) {
  const float w = static_cast<float>(pixels.cols), h = static_cast<float>(pixels.rows);
  turnedTruth.clear();
  cv::Mat out;
  if (degrees == 90 || degrees == 180 || degrees == 270) {
    cv::rotate(pixels, out,
               degrees == 90 ? cv::ROTATE_90_COUNTERCLOCKWISE : degrees == 180 ? cv::ROTATE_180 : cv::ROTATE_90_CLOCKWISE);
    for (const cv::Point2f& p : truth) {
      if (degrees == 90) turnedTruth.emplace_back(p.y, w - 1 - p.x);
      if (degrees == 180) turnedTruth.emplace_back(w - 1 - p.x, h - 1 - p.y);
      if (degrees == 270) turnedTruth.emplace_back(h - 1 - p.y, p.x);
    }
    return out;
  }
  const cv::Point2f centre(w / 2.0f, h / 2.0f);
  cv::Mat turn = cv::getRotationMatrix2D(centre, degrees, 1.0);
  const cv::Rect2f bounds = cv::RotatedRect(centre, pixels.size(), static_cast<float>(degrees)).boundingRect2f();
  turn.at<double>(0, 2) += bounds.width / 2.0 - centre.x;
  turn.at<double>(1, 2) += bounds.height / 2.0 - centre.y;
  cv::warpAffine(pixels, out, turn, cv::Size(static_cast<int>(bounds.width), static_cast<int>(bounds.height)),
                 cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(128, 128, 128));
  cv::transform(truth, turnedTruth, turn);
  return out;
}

// A photo's landmark error upright and turned by each of `angles` (in that
// order; -1 where no face was found, which is a failure). With
// `oneFaceEach`, each turned photo must also show exactly one face.
struct TurnErrors {
  double upright = -1;
  std::vector<double> turned;
};
TurnErrors errorsAtTurns(const fs::path& photo, const std::vector<double>& angles, bool oneFaceEach) {
  TurnErrors out;
  auto tem = photo;
  tem.replace_extension(".tem");
  auto truth = readTemplate(tem);
  cv::Mat pixels = Image::fromFile(photo).pixels();
  if (!truth || pixels.empty()) {
    ADD_FAILURE() << photo << " or its template cannot be read";
    return out;
  }
  auto found = detectLikeFaceCreation(Image::fromPixels(pixels));
  if (!found) ADD_FAILURE() << "no face found on " << photo;
  else out.upright = relativeError(*found, *truth);
  for (double angle : angles) {
    SCOPED_TRACE(photo.filename().string() + " turned " + std::to_string(angle));
    std::vector<cv::Point2f> turnedTruth;
    const cv::Mat turned = turnedPhoto(pixels, angle, *truth, turnedTruth);
    if (oneFaceEach) {
      EXPECT_EQ(locateLargestFace(turned).faces, 1);
    }
    auto points = detectLikeFaceCreation(Image::fromPixels(turned));
    if (!points) ADD_FAILURE() << "no face found";
    out.turned.push_back(points ? relativeError(*points, turnedTruth) : -1);
  }
  return out;
}

TEST(DetectionQuality, PhotosAtAnyAngleAreFoundAsAccuratelyAsUpright) {
  // Photos saved sideways or upside down, and heads tilted beyond what the
  // detector finds on its own: every face is found, and the landmarks,
  // mapped back into the turned photo, are about as good as upright.
  auto photos = londonPhotos();
  ASSERT_GE(photos.size(), 20u) << "the London test photographs are missing from " << londonDir();
  constexpr std::size_t kPhotos = 4;
  const std::vector<double> angles = {90, 180, 270, 50, -50, 30, -30};
  double upright = 0;
  std::map<double, double> turnedSum;
  for (std::size_t n = 0; n < kPhotos; ++n) {
    const auto& photo = photos[n * photos.size() / kPhotos + 1];
    const TurnErrors errors = errorsAtTurns(photo, angles, true);
    ASSERT_EQ(errors.turned.size(), angles.size());
    upright += errors.upright;
    for (std::size_t i = 0; i < angles.size(); ++i) {
      // One face badly placed is a fault even when the mean hides it.
      EXPECT_LT(errors.turned[i], 0.08) << photo.filename() << " turned " << angles[i];
      turnedSum[angles[i]] += errors.turned[i];
    }
  }
  upright /= kPhotos;
  for (const auto& [angle, sum] : turnedSum) {
    const double mean = sum / kPhotos;
    std::printf("turned %+5.0f degrees: mean error %.4f (upright %.4f)\n", angle, mean, upright);
    EXPECT_LE(mean, 1.5 * upright) << "turned " << angle << " degrees";
  }
}

TEST(DetectionQuality, EveryPortraitAtEveryTurnIsFittedTheRightWayUp) {
  // Every London photo saved sideways, upside down and turned by 45 degrees:
  // the detector also takes some of these faces the wrong way up, and none
  // may be fitted so. No face is placed badly (an upside-down fit is off by
  // about the face's height), and at each turn the mean error stays within a
  // tenth of the upright one.
  auto photos = londonPhotos();
  ASSERT_GE(photos.size(), 20u) << "the London test photographs are missing from " << londonDir();
  const std::vector<double> angles = {90, 180, 270, 45};
  double upright = 0;
  std::map<double, double> turnedSum;
  int wrong = 0;
  for (const auto& photo : photos) {
    const TurnErrors errors = errorsAtTurns(photo, angles, false);
    ASSERT_EQ(errors.turned.size(), angles.size());
    upright += errors.upright;
    for (std::size_t i = 0; i < angles.size(); ++i) {
      if (errors.turned[i] > 0.1 || errors.turned[i] < 0) {
        ++wrong;
        ADD_FAILURE() << photo.filename() << " turned " << angles[i] << " fitted with error " << errors.turned[i];
      }
      turnedSum[angles[i]] += errors.turned[i];
    }
  }
  const double count = static_cast<double>(photos.size());
  upright /= count;
  std::printf("%zu photos: %d wrong fits; upright mean error %.4f\n", photos.size(), wrong, upright);
  for (const auto& [angle, sum] : turnedSum) {
    const double mean = sum / count;
    std::printf("turned %3.0f degrees: mean error %.4f (%.3f of upright)\n", angle, mean, mean / upright);
    EXPECT_LE(mean, 1.1 * upright) << "turned " << angle << " degrees";
  }
  EXPECT_EQ(wrong, 0);
}

TEST(DetectionQuality, DetectionsAtTheSameTimeGiveTheSameResults) {
  // The shared model is only read: two threads detecting at once find what
  // one thread finds alone.
  auto photos = londonPhotos();
  ASSERT_GE(photos.size(), 4u) << "the London test photographs are missing from " << londonDir();
  std::vector<cv::Mat> pictures;
  for (std::size_t i = 0; i < 4; ++i) pictures.push_back(Image::fromFile(photos[i * 3]).pixels());
  std::vector<std::optional<Landmarks>> alone;
  for (const cv::Mat& p : pictures) alone.push_back(locateLargestFace(p).points);
  std::vector<std::optional<Landmarks>> together(pictures.size());
  auto work = [&](std::size_t first) {
    for (std::size_t i = first; i < pictures.size(); i += 2) together[i] = locateLargestFace(pictures[i]).points;
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(alone[i].has_value());
    ASSERT_TRUE(together[i].has_value());
    EXPECT_EQ(std::memcmp(&*alone[i], &*together[i], sizeof(Landmarks)), 0);
  }
}

TEST(DetectionQuality, CasualPhotosAreFound) {
  // Webcam pictures and a selfie: smaller faces, busy backgrounds.
  const char* names[] = {"lisa1.jpg", "lisa2.jpg", "lisa4.jpg", "30cm.jpg"};
  fs::path dir = dataDir() / "faces" / "wild";
  ASSERT_TRUE(fs::exists(dir)) << "the test photographs are missing from " << dir;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Image picture = Image::fromFile(dir / name);
    ASSERT_TRUE(picture);
    auto found = detectLikeFaceCreation(picture);
    ASSERT_TRUE(found.has_value());
    const cv::Point2f& left = (*found)[66];
    const cv::Point2f& right = (*found)[67];
    EXPECT_LT(left.x, right.x);
    EXPECT_TRUE(cv::Rect2f(0, 0, static_cast<float>(picture.width()), static_cast<float>(picture.height())).contains(left));
    EXPECT_LT(left.y, (*found)[8].y);  // eyes above the chin
  }
}

TEST(DetectionQuality, PhotosWithoutFacesYieldNone) {
  std::vector<std::filesystem::path> photos;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dataDir() / "nofaces", ec)) {
    if (e.path().extension() == ".jpg") photos.push_back(e.path());
  }
  ASSERT_FALSE(photos.empty()) << "the pictures without faces are missing from " << dataDir() / "nofaces";
  for (const auto& photo : photos) {
    SCOPED_TRACE(photo.filename().string());
    Image picture = Image::fromFile(photo);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(detectLikeFaceCreation(picture).has_value());
  }
}

}  // namespace
}  // namespace fyrnel::test
