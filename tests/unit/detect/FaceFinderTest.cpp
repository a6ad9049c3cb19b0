// The face finder: the cascade's faces, the choice of the largest, the
// generous box and its clamping at the picture's edges.
#include <gtest/gtest.h>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <vector>

#include "detect/DetectFixtures.h"
#include "support/TestSupport.h"
#include "detect/FaceFinder.h"
#include "detect/FaceRegion.h"

namespace fyrnel::test {
namespace {

TEST(FaceBox, EnlargesAndClampsInWholeNumbers) {
  struct Case {
    cv::Rect face;
    cv::Size picture;
    cv::Rect expected;
  };
  const Case cases[] = {
      // w/4 = 10, h/8 = 4, w/2 = 20, 5h/8 = 165/8 = 20 (truncated).
      {{100, 80, 41, 33}, {1000, 1000}, {90, 76, 61, 53}},
      // Left/top edge: the corner moves to 0, the size stays enlarged.
      {{5, 3, 40, 40}, {1000, 1000}, {0, 0, 60, 65}},
      // Bigger than the picture: the size is limited to the picture's.
      {{100, 100, 800, 800}, {1000, 700}, {0, 0, 1000, 700}},
      // Near the right/bottom edge: the box keeps its size; the cut happens later.
      {{900, 900, 80, 80}, {1000, 1000}, {880, 890, 120, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.face));
    EXPECT_EQ(enlargeFaceBox(c.face, c.picture.width, c.picture.height), c.expected);
  }
}

TEST(FaceBox, LargestAreaWinsAndTheFirstOfEqualOnes) {
  using R = cv::Rect;
  EXPECT_EQ(selectLargestFace({}), -1);
  EXPECT_EQ(selectLargestFace({R(0, 0, 10, 40), R(50, 50, 20, 20)}), 0);  // equal areas: first
  EXPECT_EQ(selectLargestFace({R(0, 0, 20, 20), R(50, 50, 10, 40), R(9, 9, 40, 10)}), 0);
  EXPECT_EQ(selectLargestFace({R(0, 0, 10, 10), R(0, 0, 21, 20), R(50, 50, 20, 20)}), 1);
  EXPECT_EQ(selectLargestFace({R(0, 0, 10, 10), R(0, 0, 20, 20), R(50, 50, 20, 21)}), 2);
}

class FaceFinderPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    auto photos = londonPhotos();
    ASSERT_FALSE(photos.empty()) << "the London test photographs are missing from " << londonDir();
    face_ = faceCrop(photos.front());
    ASSERT_FALSE(face_.empty());
  }
  cv::Mat face_;
};

TEST_F(FaceFinderPictures, CutsTheEnlargedBoxOfTheLargestFace) {
  // Two faces, the second larger.
  cv::Mat canvas = canvasWithFace({900, 600}, face_, 160, {60, 200});
  canvasWithFace({900, 600}, face_, 260, {500, 150})(cv::Rect(450, 0, 450, 600)).copyTo(canvas(cv::Rect(450, 0, 450, 600)));
  Image picture = Image::fromPixels(canvas);

  LogCapture log;
  int ox = -1, oy = -1, faces = -1;
  Image region = findFaceRegion(picture, faceCascade(), &ox, &oy, &faces);
  ASSERT_TRUE(region);
  auto boxes = log.faceBoxes();
  ASSERT_EQ(faces, 2);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(log.contains("2 face detected"));

  // The cascade's boxes for this canvas (OpenCV 4.6), left to right: the
  // larger face is the one on the right.
  std::sort(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
  ASSERT_EQ(boxes, (std::vector<cv::Rect>{cv::Rect(46, 184, 189, 189), cv::Rect(485, 133, 293, 293)}));
  // Its box widened by a quarter of its width on either side, raised by an
  // eighth of its height and lengthened by five eighths, cut at 900 x 600:
  // 485 - 73, 133 - 36, 293 + 146, 293 + 183 (all inside the picture).
  const cv::Rect expected(412, 97, 439, 476);
  EXPECT_EQ(ox, expected.x);
  EXPECT_EQ(oy, expected.y);
  ASSERT_EQ(region.width(), expected.width);
  ASSERT_EQ(region.height(), expected.height);
  EXPECT_EQ(region.scale(), 1.0);
  // The sub-picture is the picture's own pixels there, unscaled.
  EXPECT_EQ(cv::norm(region.pixels(), picture.pixels()(expected), cv::NORM_INF), 0);
}

TEST_F(FaceFinderPictures, FaceAtTheTopLeftKeepsTheEnlargedSize) {
  Image picture = Image::fromPixels(canvasWithFace({700, 700}, face_, 220, {0, 0}));
  LogCapture log;
  int ox = -1, oy = -1, faces = 0;
  Image region = findFaceRegion(picture, faceCascade(), &ox, &oy, &faces);
  ASSERT_TRUE(region);
  ASSERT_EQ(log.faceBoxes().size(), 1u);
  cv::Rect f = log.faceBoxes()[0];
  ASSERT_LT(f.x, f.width / 4) << "the fixture's face must be near the left edge";
  ASSERT_LT(f.y, f.height / 8) << "the fixture's face must be near the top edge";
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 0);
  EXPECT_EQ(region.width(), f.width + f.width / 2);
  EXPECT_EQ(region.height(), f.height + (5 * f.height) / 8);
}

TEST_F(FaceFinderPictures, BoxBeyondTheRightAndBottomIsCutAtTheEdge) {
  Image picture = Image::fromPixels(canvasWithFace({700, 600}, face_, 220, {700 - 230, 600 - 250}));
  LogCapture log;
  int ox = -1, oy = -1, faces = 0;
  Image region = findFaceRegion(picture, faceCascade(), &ox, &oy, &faces);
  ASSERT_TRUE(region);
  ASSERT_EQ(log.faceBoxes().size(), 1u);
  cv::Rect f = log.faceBoxes()[0];
  int x = f.x - f.width / 4, y = f.y - f.height / 8;
  ASSERT_GT(x + f.width + f.width / 2, 700) << "the fixture's box must reach beyond the right edge";
  ASSERT_GT(y + f.height + (5 * f.height) / 8, 600) << "the fixture's box must reach beyond the bottom edge";
  EXPECT_EQ(ox, x);
  EXPECT_EQ(oy, y);
  EXPECT_EQ(region.width(), 700 - x);
  EXPECT_EQ(region.height(), 600 - y);
}

TEST_F(FaceFinderPictures, FacesBelowThirtyPixelsAreNotFound) {
  // The cascade itself sees this small face (its window is 20 x 20) ...
  cv::Mat small = canvasWithFace({200, 200}, face_, 18, {80, 80});
  cv::CascadeClassifier cascade(faceCascade().string());
  ASSERT_FALSE(cascade.empty());
  std::vector<cv::Rect> any;
  cascade.detectMultiScale(small, any, 1.1, 2, cv::CASCADE_SCALE_IMAGE, cv::Size(20, 20));
  ASSERT_FALSE(any.empty()) << "the fixture's face must be detectable at all";
  for (const cv::Rect& r : any) ASSERT_LT(r.width, 30);

  // ... but the face finder asks for 30 x 30 at least.
  int ox = 0, oy = 0, faces = -1;
  EXPECT_FALSE(findFaceRegion(Image::fromPixels(small), faceCascade(), &ox, &oy, &faces));
  EXPECT_EQ(faces, 0);
}

TEST(FaceFinder, BadInputGivesNoneAndSaysWhy) {
  cv::Mat grey(300, 300, CV_8UC3, cv::Scalar(90, 90, 90));
  Image plain = Image::fromPixels(grey);
  int ox = 5, oy = 5, faces = 5;
  {
    LogCapture log;
    EXPECT_FALSE(findFaceRegion(plain, "/nonexistent/haarcascade_frontalface_alt.xml", &ox, &oy, &faces));
    EXPECT_TRUE(log.contains("/nonexistent/haarcascade_frontalface_alt.xml"));
    EXPECT_EQ(faces, 0);
  }
  EXPECT_FALSE(findFaceRegion(Image(), faceCascade(), &ox, &oy, &faces));
  EXPECT_EQ(faces, 0);
  {
    LogCapture log;
    EXPECT_FALSE(findFaceRegion(plain, faceCascade(), &ox, &oy, &faces));
    EXPECT_TRUE(log.contains("0 face detected"));
  }
  // Out-parameters may be left out.
  EXPECT_FALSE(findFaceRegion(plain, faceCascade(), nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace fyrnel::test
