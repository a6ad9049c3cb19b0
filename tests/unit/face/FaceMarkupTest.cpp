// A face's point list as the 68-point markup of its photo and back: the
// photo's own pixels (a face made from a reduced copy is scaled up, a
// mirrored face mirrored back), and .pts files refused when they do not
// belong on the photo.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "face/FaceFixtures.h"
#include "face/FaceMarkup.h"
#include "face/FacePoints.h"
#include "face/PtsFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {

// A face on a grey picture of w x h pixels made from a photo of the size
// `origin` gives (0 x 0: unknown), its points a plausible face whose
// coordinates are not round, mirrored with the picture when `flipped`.
FaceItem faceOn(int w, int h, PhotoOrigin origin, bool flipped) {
  FaceItem face;
  face.sourcePicture = Image::fromPixels(greyPicture(w, h));
  mm points = syntheticFace(0.21f * w, 0.13f * h, 0.5f * std::min(w, h) + 0.37f);
  setEyeCentres(points);
  addForeheadPoints(points);
  // A mirrored face holds the mirror image of the points found on its photo.
  face.sourcePoints = flipped ? FaceItem::mirroredPoints(points, static_cast<float>(w)) : points;
  face.origin = origin;
  face.flipped = flipped;
  return face;
}

PhotoOrigin photoOfSize(int w, int h) {
  PhotoOrigin origin;
  origin.width = w;
  origin.height = h;
  return origin;
}

TEST(FaceMarkup, ThePhotosScaleIsKnownOnlyForAPhotoOfTheSameShape) {
  struct Case {
    const char* name;
    int pictureW, pictureH;
    PhotoOrigin origin;
    cv::Point2d expected;
  };
  const Case cases[] = {
      {"size unknown", 2048, 1536, {}, {1, 1}},
      {"picked at its own size", 1350, 1350, photoOfSize(1350, 1350), {1, 1}},
      {"a 4032 x 3024 photo reduced to 2048 x 1536", 2048, 1536, photoOfSize(4032, 3024), {1.96875, 1.96875}},
      // 2000 * 2048 / 3000 = 1365.33, rounded to 1365 in the picture.
      {"a side rounded to whole pixels", 2048, 1365, photoOfSize(3000, 2000), {3000.0 / 2048, 2000.0 / 1365}},
      {"another photo's shape", 2048, 1536, photoOfSize(4000, 1000), {1, 1}},
  };
  for (const Case& c : cases) {
    const cv::Point2d s = photoScale(faceOn(c.pictureW, c.pictureH, c.origin, false));
    EXPECT_DOUBLE_EQ(s.x, c.expected.x) << c.name;
    EXPECT_DOUBLE_EQ(s.y, c.expected.y) << c.name;
  }
}

// A jaw point worked out by hand: the picture is the photo at half size, and
// a mirrored face's left jaw end is the photo's right one.
TEST(FaceMarkup, AListPointLandsWhereItIsOnThePhoto) {
  for (bool flipped : {false, true}) {
    FaceItem face = faceOn(1000, 500, photoOfSize(2000, 1000), flipped);
    std::vector<cv::Point2d> list = face.readPointArray(1, MorphSettings{}.face);
    list[0] = {10.5, 20.25};
    const Markup68 markup = photoMarkupOfList(face, list);
    const cv::Point2d at = flipped ? markup[16] : markup[0];
    EXPECT_DOUBLE_EQ(at.x, flipped ? (1000 - 10.5) * 2 : 21.0) << "flipped " << flipped;
    EXPECT_DOUBLE_EQ(at.y, 40.5) << "flipped " << flipped;
  }
}

TEST(FaceMarkup, AListGoesOutAndComesBackUnchanged) {
  struct Case {
    const char* name;
    int w, h;
    PhotoOrigin origin;
    bool flipped;
    int count;
  };
  const Case cases[] = {
      {"as picked", 600, 800, {}, false, 70},
      {"mirrored", 600, 800, {}, true, 70},
      {"reduced from a larger photo", 2048, 1536, photoOfSize(4032, 3024), false, 70},
      {"reduced and mirrored", 2048, 1365, photoOfSize(3000, 2000), true, 70},
      {"face mode 1 without the forehead", 600, 800, {}, false, 63},
  };
  for (const Case& c : cases) {
    const FaceItem face = faceOn(c.w, c.h, c.origin, c.flipped);
    std::vector<cv::Point2d> list = FaceItem::pointList(face.sourcePoints, c.count);
    // An eye centre and a forehead point placed by hand, off where the
    // points around them would put them.
    list[32] += cv::Point2d(3.25, -1.5);
    if (c.count == 70) list[65] += cv::Point2d(-7.5, 4.75);
    const std::filesystem::path file = paths::tempDir() / "roundtrip.pts";
    ASSERT_TRUE(writePtsFile(file, photoMarkupOfList(face, list))) << c.name;
    std::string error;
    const auto back = readPtsForFace(file, face, list, error);
    ASSERT_TRUE(back.has_value()) << c.name << ": " << error;
    ASSERT_EQ(back->size(), list.size()) << c.name;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_NEAR((*back)[i].x, list[i].x, 1e-3) << c.name << ", entry " << i;
      EXPECT_NEAR((*back)[i].y, list[i].y, 1e-3) << c.name << ", entry " << i;
    }
  }
}

// Points from elsewhere: the landmarks are the file's, and the eye centres
// and the forehead, which it does not hold, go along with them, keeping how
// far the held ones were placed off their usual place.
TEST(FaceMarkup, ImportedPointsTakeTheEyeCentresAndForeheadAlong) {
  for (bool flipped : {false, true}) {
    // Tall enough that the forehead stays inside the picture.
    const FaceItem face = faceOn(1000, 2000, photoOfSize(2000, 4000), flipped);
    std::vector<cv::Point2d> held = face.readPointArray(1, MorphSettings{}.face);
    held[34] += cv::Point2d(2, 2);  // the image-right eye centre, by hand
    // The whole face 40 photo pixels right and 10 down: 20 and 5 in the picture.
    Markup68 moved = photoMarkupOfList(face, face.readPointArray(1, MorphSettings{}.face));
    for (cv::Point2d& p : moved) p += cv::Point2d(40, 10);
    const std::vector<cv::Point2d> list = listOfPhotoMarkup(face, moved, held);
    ASSERT_EQ(list.size(), held.size());
    const double dx = flipped ? -20 : 20;  // the picture is mirrored
    for (std::size_t i : {std::size_t{0}, std::size_t{8}, std::size_t{30}, std::size_t{32}, std::size_t{63},
                          std::size_t{66}, std::size_t{69}}) {
      EXPECT_NEAR(list[i].x, held[i].x + dx, 1e-3) << "flipped " << flipped << ", entry " << i;
      EXPECT_NEAR(list[i].y, held[i].y + 5, 1e-3) << "flipped " << flipped << ", entry " << i;
    }
    EXPECT_NEAR(list[34].x, held[34].x + dx, 1e-3) << "flipped " << flipped;  // still 2 px off
  }
}

TEST(FaceMarkup, FilesThatDoNotBelongOnThePhotoAreRefusedWithTheReason) {
  // The picture is 1000 x 500 of a 2000 x 1000 photo: a point may reach a
  // quarter of the photo's width past its edge, 500 photo pixels.
  const FaceItem face = faceOn(1000, 500, photoOfSize(2000, 1000), false);
  const Markup68 good = photoMarkupOfList(face, face.readPointArray(1, MorphSettings{}.face));
  struct Case {
    const char* name;
    std::function<std::string()> text;  // none: no file
    const char* reason;                  // empty: accepted
  };
  auto withPoint = [good](std::size_t i, cv::Point2d p) {
    Markup68 m = good;
    m[i] = p;
    return ptsText(m);
  };
  auto withoutLastPoint = [good] {
    std::string text = ptsText(good);
    text.replace(text.find("n_points: 68"), 12, "n_points: 67");
    return text;
  };
  const Case cases[] = {
      {"a point just inside the margin", [&] { return withPoint(5, {2000 + 480, 300}); }, ""},
      {"a point far right of the photo", [&] { return withPoint(5, {2000 + 520, 300}); }, "point 6"},
      {"a point far above the photo", [&] { return withPoint(30, {700, -260}); }, "far outside"},
      {"67 points", withoutLastPoint, "67 points, not 68"},
      {"not a .pts file", [] { return std::string("<svg>not points</svg>\n"); }, "not a .pts file"},
      {"a missing file", nullptr, "no such file"},
  };
  const std::filesystem::path file = paths::tempDir() / "check.pts";
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    if (c.text) std::ofstream(file) << c.text();
    std::string error;
    const auto list = readPtsForFace(file, face, face.readPointArray(1, MorphSettings{}.face), error);
    if (std::string(c.reason).empty()) {
      EXPECT_TRUE(list.has_value()) << c.name << ": " << error;
    } else {
      EXPECT_FALSE(list.has_value()) << c.name;
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
  }
}

}  // namespace
}  // namespace fyrnel::test
