/*
 * Checks how a crop window is chosen around a face and how the picture is copied into it. Some
 * tests ask cropAroundFaceWindow or cropWholePictureWindow for the window alone; others build a
 * FaceItem with faceOn, call adjustRatio and read back the offsets, size, pixels and mesh it
 * leaves in the item. The fixture fills the area beyond the picture with white, so white against a
 * grey picture shows where the copy stopped. Window edges are whole pixels cut toward zero, which
 * is why several expected values look one off from the rounded result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "face/FaceCrop.h"
#include "face/FaceItem.h"
#include "FaceFixtures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

// Takes x before y, while cv::Mat::at wants the row first, hence the swap. The threshold accepts
// near-white and cannot overlap isGrey, whose channels end at 147.
bool isWhite(const cv::Mat& m, int x, int y) {
  cv::Vec3b c = m.at<cv::Vec3b>(y, x);
  return c[0] > 235 && c[1] > 235 && c[2] > 235;
}
bool isGrey(const cv::Mat& m, int x, int y) {
  cv::Vec3b c = m.at<cv::Vec3b>(y, x);
  return std::abs(c[0] - 128) < 20 && std::abs(c[1] - 128) < 20 && std::abs(c[2] - 128) < 20;
}

// Landmark box including forehead points 120..125 (the whole-picture crop's box).
test::Box boxWithForehead(const mm& p) {
  test::Box b = test::landmarkBox(p);
  for (int i = 120; i <= 125; ++i) {
    b.minX = std::min(b.minX, p.x[i]);
    b.maxX = std::max(b.maxX, p.x[i]);
    b.minY = std::min(b.minY, p.y[i]);
    b.maxY = std::max(b.maxY, p.y[i]);
  }
  return b;
}

// Sets just the picture and the points, so no detection runs. The crop image, offsets, size and
// mesh mean nothing until the test calls adjustRatio.
FaceItem faceOn(const cv::Mat& picture, const mm& points) {
  FaceItem f;
  f.sourcePicture = Image::fromPixels(picture);
  f.sourcePoints = points;
  return f;
}

class FaceCropTest : public ::testing::Test {
 protected:
  // White beyond the picture (the fill of projects saved before the choice),
  // which shows where the window lies; CropFillTest checks the other fills.
  FaceCropTest() { settings.face.edge = EdgeFill{EdgeFillKind::Unset}; }
  // Each test gets a fresh copy from the fixture. Tests that go through adjustRatio pass
  // settings.face, so the white fill holds only as long as a test does not replace the whole
  // object.
  MorphSettings settings;
};

TEST_F(FaceCropTest, CropHeightIsTheLandmarkBoxEnlargedByHeadroomOverRatio) {
  settings.setFaceMode(FaceMode::Headshot);  // headroom 0.5
  ASSERT_EQ(settings.face.headroom, 0.5f);
  const mm p = test::syntheticFace(700, 800, 400);
  const test::Box b = test::landmarkBox(p);
  const float h = b.maxY - b.minY;
  const float cx = (b.minX + b.maxX) * 0.5f;
  struct Case {
    float ratio;
    ScreenMode screenMode;
    float heightFactor;
  };
  for (Case c : {Case{1.0f, ScreenMode::Square, 1.5f}, Case{0.6f, ScreenMode::Square, 2.5f},
                 Case{1.0f, ScreenMode::Landscape, 1.5f}, Case{0.6f, ScreenMode::Landscape, 2.5f}}) {
    // The 2400-pixel picture leaves enough room above and below the face. If the window reached
    // the top or bottom edge it would be shortened and the factor would no longer hold.
    CropWindow w = cropAroundFaceWindow(2400, 2400, p, c.screenMode, c.ratio, 0.5f);
    // A tolerance of one pixel is needed because top and bottom are each cut to a whole pixel,
    // which can change their difference by just under 1.
    EXPECT_NEAR(w.height(), c.heightFactor * h, 1.0)
        << "ratio " << c.ratio << " screen mode " << storedScreenMode(c.screenMode);
    float aspect = c.screenMode == ScreenMode::Landscape ? 16.0f / 9.0f : 1.0f;
    EXPECT_NEAR(w.width(), w.height() * aspect, 1.0);
    EXPECT_NEAR((w.left + w.right) * 0.5f, cx, 1.0);
    // Raised by headroom: the window's centre sits h/4 above the box centre.
    EXPECT_NEAR((w.top + w.bottom) * 0.5f, (b.minY + b.maxY) * 0.5f - h * 0.25f, 1.0);
    EXPECT_EQ(w.left, std::trunc(w.left));
    EXPECT_EQ(w.top, std::trunc(w.top));
  }
}

TEST_F(FaceCropTest, PortraitCropFixesTheWidthInsideThePicture) {
  settings.setFaceMode(FaceMode::Face);  // headroom 0
  const mm p = test::syntheticFace(300, 400, 300);
  const test::Box b = test::landmarkBox(p);
  const float h = b.maxY - b.minY;
  CropWindow w = cropAroundFaceWindow(1200, 1600, p, ScreenMode::Portrait, 0.8f, 0.0f);
  // In 9:16 the roles swap: the ratio sets the width from the box height, and the height then
  // follows as width * 16 / 9.
  EXPECT_NEAR(w.width(), h / 0.8f, 1.0);
  EXPECT_NEAR(w.height(), w.width() * 16.0f / 9.0f, 1.0);
  // Clipped to the picture on the left, the other side stays.
  CropWindow edge =
      cropAroundFaceWindow(1200, 1600, test::syntheticFace(-100, 400, 300), ScreenMode::Portrait, 0.8f, 0.0f);
  EXPECT_EQ(edge.left, 0.0f);
  EXPECT_LT(edge.width(), w.width());
}

// Landmarks whose box is exactly (left, top) to (left + 200, top + 200).
mm boxFace(float left, float top) {
  mm p{};
  // The filler points sit at the box centre so that they cannot widen the box; left at zero they
  // would drag it to the picture's origin. Points from 66 on do stay at zero, so the expected
  // windows also show that the face crop ignores them.
  for (int i = 0; i < 66; ++i) {
    p.x[i] = left + 100;
    p.y[i] = top + 100;
  }
  p.x[0] = left;
  p.y[0] = top;
  p.x[1] = left + 200;
  p.y[1] = top + 200;
  return p;
}

TEST_F(FaceCropTest, CropAroundTheFaceIsClampedToTheFixedSidesOfThePicture) {
  // A 1000 x 800 picture, headroom 0.5 and ratio 0.75 on a 200-pixel box:
  // half height 1.5 * 200 / 2 / 0.75 = 200 around a centre raised by 50.
  // Square and 16:9 fix the height inside rows 0..799 and centre the width
  // on the face (it may leave the picture); 9:16 fixes the width inside
  // columns 0..999 and lets the height leave the picture.
  struct Case {
    const char* edge;
    float left, top;  // of the landmark box
    ScreenMode screenMode;
    CropWindow want;
  };
  // Worked case "top", square: the box spans rows 20 to 220, its centre 120 is raised to 70, and
  // 200 either way gives -130 to 270. The top is held at 0, leaving a height of 270, and the width
  // becomes 270 around x 500, so 365 to 635. In 9:16 the same face keeps its width of 400 and gets
  // 711.1 rows around 70: -285.56 to 425.56, cut toward zero to -285 and 425.
  const Case cases[] = {
      {"left", 10, 300, ScreenMode::Square, {-90, 150, 310, 550}},
      {"right", 790, 300, ScreenMode::Square, {690, 150, 1090, 550}},
      {"top", 400, 20, ScreenMode::Square, {365, 0, 635, 270}},
      {"bottom", 400, 580, ScreenMode::Square, {315, 430, 684, 799}},   // 830 held at 799; 369 wide around x 500
      {"left", 10, 300, ScreenMode::Landscape, {-245, 150, 465, 550}},  // 711.1 wide around x 110, toward zero
      {"right", 790, 300, ScreenMode::Landscape, {534, 150, 1245, 550}},
      {"top", 400, 20, ScreenMode::Landscape, {260, 0, 740, 270}},
      {"bottom", 400, 580, ScreenMode::Landscape, {172, 430, 828, 799}},  // 369 * 16 / 9 = 656 wide
      {"left", 10, 300, ScreenMode::Portrait, {0, 74, 310, 625}},         // 310 * 16 / 9 = 551.1 high around y 350
      {"right", 790, 300, ScreenMode::Portrait, {690, 75, 999, 624}},     // 1090 held at 999; 549.3 high
      {"top", 400, 20, ScreenMode::Portrait, {300, -285, 700, 425}},
      {"bottom", 400, 580, ScreenMode::Portrait, {300, 274, 700, 985}},
  };
  for (const Case& c : cases) {
    // Ratio and headroom are passed directly, so the fixture's settings play no part. The results
    // are compared exactly, which pins the direction of the cut as well as the clamping.
    const CropWindow w = cropAroundFaceWindow(1000, 800, boxFace(c.left, c.top), c.screenMode, 0.75f, 0.5f);
    EXPECT_EQ(w.left, c.want.left) << c.edge << " edge, screen mode " << storedScreenMode(c.screenMode);
    EXPECT_EQ(w.top, c.want.top) << c.edge << " edge, screen mode " << storedScreenMode(c.screenMode);
    EXPECT_EQ(w.right, c.want.right) << c.edge << " edge, screen mode " << storedScreenMode(c.screenMode);
    EXPECT_EQ(w.bottom, c.want.bottom) << c.edge << " edge, screen mode " << storedScreenMode(c.screenMode);
  }
}

TEST_F(FaceCropTest, FaceNearTheRightEdgeLeavesAWhiteStripWithoutThePicturesLastColumn) {
  settings.setFaceMode(FaceMode::Headshot);
  cv::Mat picture = test::greyPicture(1000, 800);
  const mm p = test::syntheticFace(680, 200, 300);
  FaceItem f = faceOn(picture, p);
  f.adjustRatio(0.6f, ScreenMode::Square, settings.face);
  CropWindow w = cropAroundFaceWindow(1000, 800, p, ScreenMode::Square, 0.6f, 0.5f);
  // Without a window reaching past column 999 there would be no strip to look at, and the white
  // checks below would fail for the wrong reason.
  ASSERT_GT(w.right, 999.0f);
  EXPECT_EQ(f.xoff, w.left);
  EXPECT_EQ(f.yoff, w.top);
  ASSERT_EQ(f.width, static_cast<int>(w.width()));
  ASSERT_EQ(f.height, static_cast<int>(w.height()));
  cv::Mat crop = f.cropImage.pixels();
  // Subtracting the window's left edge turns a picture column into a crop column. The samples are
  // taken a few pixels to either side of this border.
  const int lastCopied = 998 - static_cast<int>(w.left);  // picture column 998
  const int y = f.height / 2;
  EXPECT_TRUE(isGrey(crop, lastCopied - 2, y));
  // Column 999 of the picture is beyond the face crop's limit and stays white.
  EXPECT_TRUE(isWhite(crop, lastCopied + 3, y));
  EXPECT_TRUE(isWhite(crop, f.width - 1, y));
  EXPECT_EQ(f.cropMesh.stnum, 220);
}

TEST_F(FaceCropTest, CropWiderThanThePictureHasANegativeOffset) {
  settings.setFaceMode(FaceMode::Headshot);
  cv::Mat picture = test::greyPicture(500, 1000);
  const mm p = test::syntheticFace(40, 250, 420);
  FaceItem f = faceOn(picture, p);
  f.adjustRatio(0.6f, ScreenMode::Square, settings.face);
  ASSERT_LT(f.xoff, 0.0f);
  cv::Mat crop = f.cropImage.pixels();
  // With a negative offset the picture's column 0 lies at crop column -xoff, with fill on its
  // left. The picture is also narrower than the crop on the right, so the last column is fill too.
  const int pictureStart = static_cast<int>(-f.xoff);
  const int y = f.height / 2;
  EXPECT_TRUE(isWhite(crop, 0, y));
  EXPECT_TRUE(isWhite(crop, pictureStart - 3, y));
  EXPECT_TRUE(isGrey(crop, pictureStart + 3, y));
  EXPECT_TRUE(isWhite(crop, f.width - 1, y));
  // The mesh is in crop space: point 0 of the jaw is shifted by the offset.
  const tri& first = f.cropMesh.st[1];  // (0, 1, 36)
  // Mesh coordinates are fractions of the crop size. For instance, a point at x 40 with an offset
  // of -100 in a crop 800 wide would lie at (40 + 100) / 800 = 0.175.
  EXPECT_NEAR(first.x1, (p.x[0] - f.xoff) / f.width, 1e-5);
}

TEST_F(FaceCropTest, ComposeCopiesUnscaledAndLeavesTheRestWhite) {
  // Every pixel of the picture tells where it came from.
  cv::Mat src(40, 50, CV_8UC3);
  // Blue holds the column and green the row; both stay below 256, so the casts lose nothing. The
  // constant 7 in red keeps a copied pixel from ever equalling the white fill.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) src.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(y), 7);
  }
  Image picture = Image::fromPixels(src);
  const CropWindow w{-10, -5, 45, 60};  // beyond the left, top and bottom edges
  struct Case {
    float limitX, limitY;
  };
  // The limits are exclusive: 49 and 39 drop the picture's last column and row, as a face crop
  // does, while 50 and 40 copy the picture to its end.
  for (Case c : {Case{49, 39}, Case{50, 40}}) {
    cv::Mat crop = composeCrop(picture, w, c.limitX, c.limitY, EdgeFill{EdgeFillKind::Unset});
    ASSERT_EQ(crop.cols, 55);
    ASSERT_EQ(crop.rows, 65);
    for (int y = 0; y < crop.rows; ++y) {
      for (int x = 0; x < crop.cols; ++x) {
        const int px = x - 10, py = y - 5;  // picture pixel under this crop pixel
        const bool copied = px >= 0 && py >= 0 && px < c.limitX && py < c.limitY;
        const cv::Vec3b want = copied ? cv::Vec3b(static_cast<uchar>(px), static_cast<uchar>(py), 7) : cv::Vec3b(255, 255, 255);
        // ASSERT stops at the first wrong pixel; EXPECT could print thousands of messages for one
        // shifted copy.
        ASSERT_EQ(crop.at<cv::Vec3b>(y, x), want) << "crop pixel " << x << "," << y << " limits " << c.limitX;
      }
    }
  }
  // A window whose left equals its right has no columns, and a null picture has nothing to copy.
  // Both must give an empty Mat, not a white one.
  EXPECT_TRUE(composeCrop(picture, CropWindow{5, 5, 5, 30}, 49, 39, EdgeFill{}).empty());
  EXPECT_TRUE(composeCrop(Image(), w, 49, 39, EdgeFill{}).empty());
}

TEST_F(FaceCropTest, SquarePictureInSquareModeIsTheWholePicture) {
  settings.setFaceMode(FaceMode::WholePhoto);
  FaceItem f = faceOn(test::quadrants(900, 900), test::syntheticFace(300, 300, 300));
  f.adjustRatio(settings.face.cropRatio, ScreenMode::Square, settings.face);
  EXPECT_EQ(f.xoff, 0.0f);
  EXPECT_EQ(f.yoff, 0.0f);
  EXPECT_EQ(f.width, 900);
  EXPECT_EQ(f.height, 900);
  EXPECT_EQ(f.cropMesh.stnum, 220);
  // The last column and row are part of a whole-picture crop.
  cv::Vec3b corner = f.cropImage.pixels().at<cv::Vec3b>(899, 899);
  EXPECT_GT(corner[1], 200);  // yellow quadrant: green and red high
  EXPECT_GT(corner[2], 200);
  EXPECT_LT(corner[0], 60);
}

TEST_F(FaceCropTest, LandscapePictureInPortraitModeIsAFullHeightStripAroundTheFace) {
  const int W = 1600, H = 900;
  const float strip = 9.0f * H / 16.0f;  // 506.25
  struct Case {
    const char* what;
    float faceLeft;
    float expectLeft;  // NAN: centred on the face box
  };
  // At the right edge the window starts at 1600 - 506 = 1094, so it ends exactly at the picture's
  // edge. Cutting 1600 - 506.25 would give 1093 instead.
  for (Case c : {Case{"centre", 900, NAN}, Case{"right edge", 1290, W - 506.0f}, Case{"left edge", 0, 0.0f}}) {
    mm p = test::syntheticFace(c.faceLeft, 300, 300);
    test::Box b = boxWithForehead(p);
    CropWindow w = cropWholePictureWindow(W, H, p, ScreenMode::Portrait);
    EXPECT_EQ(w.top, 0.0f) << c.what;
    EXPECT_EQ(w.bottom, static_cast<float>(H)) << c.what;
    EXPECT_EQ(w.width(), 506.0f) << c.what;
    // NAN marks the case that is computed from the face box; it needs isnan, since NAN never
    // compares equal to itself.
    if (std::isnan(c.expectLeft)) {
      EXPECT_EQ(w.left, std::trunc((b.minX + b.maxX) * 0.5f - strip * 0.5f)) << c.what;
    } else {
      EXPECT_EQ(w.left, c.expectLeft) << c.what;
    }
    // A face box may hang over the picture's edge, so only the part of it inside the picture has
    // to be covered by the strip.
    EXPECT_LE(w.left, std::max(b.minX, 0.0f)) << c.what;
    EXPECT_GE(w.right, std::min(b.maxX, static_cast<float>(W))) << c.what;
  }
}

TEST_F(FaceCropTest, FaceWiderThanTheStripFitsTheWholePictureWithBandsAboveAndBelow) {
  settings.setFaceMode(FaceMode::WholePhoto);
  const mm p = test::syntheticFace(400, 50, 700);  // about 625 pixels wide, the strip is 506
  CropWindow w = cropWholePictureWindow(1600, 900, p, ScreenMode::Portrait);
  EXPECT_EQ(w.left, 0.0f);
  EXPECT_EQ(w.right, 1600.0f);
  EXPECT_EQ(w.top, -972.0f);  // (900 - 2844.44) / 2, truncated
  EXPECT_EQ(w.bottom, -972.0f + 2844.0f);

  FaceItem f = faceOn(test::greyPicture(1600, 900), p);
  f.adjustRatio(20.0f, ScreenMode::Portrait, settings.face);
  ASSERT_EQ(f.width, 1600);
  ASSERT_EQ(f.height, 2844);
  EXPECT_EQ(f.yoff, -972.0f);
  cv::Mat crop = f.cropImage.pixels();
  // The picture's rows 0 to 899 land on crop rows 972 to 1871, so rows 960 and 1882 are in the
  // bands while 980 and 1862 are picture.
  EXPECT_TRUE(isWhite(crop, 800, 960));
  EXPECT_TRUE(isGrey(crop, 800, 980));
  EXPECT_TRUE(isGrey(crop, 800, 972 + 890));
  EXPECT_TRUE(isWhite(crop, 800, 972 + 910));
}

TEST_F(FaceCropTest, TallPictureInSquareModeIsAFullWidthBandKeptInsideThePicture) {
  const int W = 900, H = 1600;
  struct Case {
    const char* what;
    float faceTop;
  };
  for (Case c : {Case{"middle", 700}, Case{"bottom", 1250}, Case{"top", 100}}) {
    mm p = test::syntheticFace(300, c.faceTop, 300);
    test::Box b = boxWithForehead(p);
    CropWindow w = cropWholePictureWindow(W, H, p, ScreenMode::Square);
    EXPECT_EQ(w.left, 0.0f) << c.what;
    EXPECT_EQ(w.right, 900.0f) << c.what;
    EXPECT_EQ(w.height(), 900.0f) << c.what;
    EXPECT_GE(w.top, 0.0f) << c.what;
    EXPECT_LE(w.bottom, 1600.0f) << c.what;
    // Only the middle face leaves the band free to follow it, with the centre raised by a quarter
    // of the box height. For the other two the exact position is not compared, just that the band
    // stays inside the picture.
    if (c.faceTop == 700) {
      float cy = (b.minY + b.maxY) * 0.5f;
      EXPECT_EQ(w.top, std::trunc(cy - (b.maxY - b.minY) * 0.25f - 450.0f));
    }
  }
}

TEST_F(FaceCropTest, BrokenPointsOrRatioGiveAnEmptyOrDefaultCropNotACrash) {
  settings.setFaceMode(FaceMode::Headshot);
  // All points at one spot: a window without pixels.
  FaceItem empty = faceOn(test::greyPicture(300, 300), mm{});
  empty.adjustRatio(0.6f, ScreenMode::Square, settings.face);
  EXPECT_TRUE(empty.cropImage.isNull());
  EXPECT_EQ(empty.cropMesh.stnum, 0);
  // A ratio of 0 (an archive without one) falls back to the face mode's default.
  FaceItem f = faceOn(test::greyPicture(1000, 1000), test::syntheticFace(300, 300, 300));
  // Capturing has to start before adjustRatio, which reports the replaced ratio while it runs. The
  // 0.6 expected below is the Headshot default, and a ratio of 0 could not be used as a divisor.
  test::LogCapture log;
  f.adjustRatio(0.0f, ScreenMode::Square, settings.face);
  EXPECT_EQ(f.cropRatio, 0.6f);
  EXPECT_FALSE(f.cropImage.isNull());
  EXPECT_TRUE(log.contains("crop ratio"));
}

TEST_F(FaceCropTest, FaceRectangleForThePointEditor) {
  // No picture is set: the rectangle is worked out from the points and the face settings alone.
  FaceItem f;
  f.sourcePoints = test::syntheticFace(100, 200, 400);
  const test::Box inner = test::landmarkBox(f.sourcePoints);
  const test::Box withForehead = boxWithForehead(f.sourcePoints);
  struct Case {
    FaceMode facemode;
    int flag;
    bool forehead;
    double k;
  };
  // Flag 1 brings the forehead into the box in Face mode, while Headshot includes it even with
  // flag 0. The factor k enlarges the box about its centre: a box 200 wide with k 1.1 becomes 220
  // wide and starts 110 left of the centre.
  for (Case c : {Case{FaceMode::Headshot, 0, true, 1.5}, Case{FaceMode::Face, 0, false, 1.1},
                 Case{FaceMode::Face, 1, true, 1.1}, Case{FaceMode::WholePhoto, 0, false, 1.1}}) {
    // Starting from default settings keeps one case's mode from leaking into the next. This also
    // drops the fixture's white fill, which does not matter here because no crop is composed.
    settings = MorphSettings{};
    settings.setFaceMode(c.facemode);
    const test::Box& b = c.forehead ? withForehead : inner;
    const double cx = (b.minX + b.maxX) * 0.5, cy = (b.minY + b.maxY) * 0.5;
    const double hx = (b.maxX - b.minX) * 0.5, hy = (b.maxY - b.minY) * 0.5;
    cv::Rect2d r = f.faceRect(c.flag, settings.face);
    EXPECT_NEAR(r.x, cx - c.k * hx, 1e-3) << "face mode " << c.facemode << " flag " << c.flag;
    EXPECT_NEAR(r.y, cy - c.k * hy, 1e-3) << "face mode " << c.facemode << " flag " << c.flag;
    EXPECT_NEAR(r.width, 2 * c.k * hx, 1e-3);
    EXPECT_NEAR(r.height, 2 * c.k * hy, 1e-3);
  }
}

}  // namespace
}  // namespace fyrnel
