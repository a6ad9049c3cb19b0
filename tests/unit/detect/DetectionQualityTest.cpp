// Detection on real photographs: every London portrait is found and its
// landmarks lie close to the hand-placed template; no photo without a face
// yields one.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "detect/DetectFixtures.h"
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
    double interOcular = cv::norm((*truth)[18] - (*truth)[27]);
    double error = 0;
    for (const Pair& p : kPairs) {
      error += cv::norm((*found)[static_cast<std::size_t>(p.landmark)] -
                        (*truth)[static_cast<std::size_t>(p.templatePoint)]);
    }
    error /= std::size(kPairs) * interOcular;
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
