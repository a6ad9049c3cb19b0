// The face finder: the faces of a picture in its own pixels, the choice of
// the largest, larger copies searched only when the small one shows nothing,
// and what bad input gives.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "detect/DetectFixtures.h"
#include "detect/FaceFinder.h"
#include "detect/FaceLandmarks.h"
#include "detect/FaceRegion.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {

TEST(FaceChoice, LargestAreaWinsAndTheFirstOfEqualOnes) {
  using R = cv::Rect;
  EXPECT_EQ(selectLargestFace({}), -1);
  EXPECT_EQ(selectLargestFace({R(0, 0, 10, 40), R(50, 50, 20, 20)}), 0);  // equal areas: first
  EXPECT_EQ(selectLargestFace({R(0, 0, 20, 20), R(50, 50, 10, 40), R(9, 9, 40, 10)}), 0);
  EXPECT_EQ(selectLargestFace({R(0, 0, 10, 10), R(0, 0, 21, 20), R(50, 50, 20, 20)}), 1);
  EXPECT_EQ(selectLargestFace({R(0, 0, 10, 10), R(0, 0, 20, 20), R(50, 50, 20, 21)}), 2);
}

cv::Mat grey(const cv::Mat& bgr) {
  cv::Mat g;
  cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
  return g;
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

TEST_F(FaceFinderPictures, TheLargestOfTwoFacesGetsTheLandmarks) {
  // Two faces, the second larger. The quick look (a copy 320 pixels long)
  // shows both when the smaller is large enough; when it is not, the quick
  // look shows the larger alone, and only it is reported.
  struct Case {
    const char* what;
    int smallerWidth;
    std::size_t reported;
  };
  const Case cases[] = {{"both in the quick look", 220, 2}, {"the smaller below the quick look's reach", 160, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int half = 450;
    cv::Mat canvas = canvasWithFace({900, 600}, face_, c.smallerWidth, {40, 200});
    canvasWithFace({900, 600}, face_, 260, {half + 50, 150})(cv::Rect(half, 0, half, 600))
        .copyTo(canvas(cv::Rect(half, 0, half, 600)));

    LogCapture log;
    std::vector<cv::Rect> boxes = findFaces(grey(canvas));
    ASSERT_EQ(boxes.size(), c.reported);
    EXPECT_TRUE(log.contains(std::to_string(c.reported) + " face detected"));
    EXPECT_EQ(log.faceBoxes(), boxes);  // each box is reported as it was found
    const cv::Rect& big = boxes[static_cast<std::size_t>(selectLargestFace(boxes))];
    EXPECT_GT(big.x, half);  // the larger face is the one on the right

    LargestFace found = locateLargestFace(canvas);
    EXPECT_EQ(found.faces, static_cast<int>(c.reported));
    ASSERT_TRUE(found.points.has_value());
    ASSERT_EQ(found.points->count, 68);
    // Landmarks fitted at the picture's own size: the eye corners and the
    // nose tip lie inside the larger face's box.
    for (int i : {36, 45, 30}) {
      EXPECT_TRUE(big.contains(cv::Point(static_cast<int>(found.points->x[i]), static_cast<int>(found.points->y[i]))))
          << "point " << i;
    }
  }
}

TEST_F(FaceFinderPictures, SmallFacesInBigPicturesAreFoundOnALargerCopy) {
  struct Case {
    cv::Size canvas;
    int faceWidth;
    cv::Point at;
  };
  // The first copy is at most 480 pixels long: a face of 200 pixels in a
  // 1920-pixel picture is 50 pixels there, too small for the detector, and is
  // found on the copy of twice the size; the same face in a small picture and
  // a big face in a big picture are found on the first copy (the big one
  // already by the quick look before it).
  const Case cases[] = {
      {{1920, 1440}, 200, {1500, 900}},
      {{2400, 1600}, 190, {300, 1200}},
      {{1920, 1440}, 700, {600, 300}},
      {{480, 360}, 200, {100, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.canvas) + " face " + std::to_string(c.faceWidth));
    cv::Mat canvas = canvasWithFace(c.canvas, face_, c.faceWidth, c.at);
    std::vector<cv::Rect> boxes = findFaces(grey(canvas));
    ASSERT_EQ(boxes.size(), 1u);
    // The box lies on the pasted face, in the picture's pixels.
    const int height = face_.rows * c.faceWidth / face_.cols;
    const cv::Rect pasted(c.at, cv::Size(c.faceWidth, height));
    const cv::Rect overlap = boxes[0] & pasted;
    EXPECT_GT(overlap.area(), boxes[0].area() * 8 / 10);
    EXPECT_GT(boxes[0].width, c.faceWidth / 3);
  }
}

TEST(FaceFinder, BadInputOrNoFaceGivesNoneAndSaysWhy) {
  cv::Mat plainBgr(300, 300, CV_8UC3, cv::Scalar(90, 90, 90));
  struct Case {
    const char* what;
    cv::Mat grey;
    const char* logged;
  };
  const Case cases[] = {
      {"no pixels", cv::Mat(), "no 8-bit grey pixels"},
      {"colour", plainBgr, "no 8-bit grey pixels"},
      {"float", cv::Mat(50, 50, CV_32FC1, cv::Scalar(0.5)), "no 8-bit grey pixels"},
      {"plain grey", cv::Mat(300, 300, CV_8UC1, cv::Scalar(90)), "0 face detected"},
      {"plain, big", cv::Mat(2000, 1500, CV_8UC1, cv::Scalar(200)), "0 face detected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_TRUE(findFaces(c.grey).empty());
    EXPECT_TRUE(log.contains(c.logged));
  }
  LargestFace none = locateLargestFace(plainBgr);
  EXPECT_EQ(none.faces, 0);
  EXPECT_FALSE(none.points.has_value());
  EXPECT_FALSE(locateLargestFace(cv::Mat(50, 50, CV_16UC3)).points.has_value());
}

}  // namespace
}  // namespace fyrnel::test
