// What crops show beyond their photos: with the eyes aligned, cut around the
// face or from the whole picture, the same fill, and never a mirrored copy of
// the photo; projects saved before the choice keep their look.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "face/CropFill.h"
#include "face/FaceFixtures.h"
#include "face/FaceItem.h"
#include "face/SeriesZoom.h"
#include "settings/EdgeFill.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {

// A plain grey photo with a black-and-white checker mark a few pixels inside
// its left and top edges: a mirrored continuation of the edge shows the mark
// again beyond the photo; the photo's edge itself is plain grey.
constexpr int kGrey = 120;
cv::Mat markedPhoto(cv::Size size) {
  cv::Mat photo(size, CV_8UC3, cv::Scalar::all(kGrey));
  for (int y = 6; y < 90; ++y) {
    for (int x = 6; x < 90; ++x) {
      if (((x / 12) + (y / 12)) % 2 == 0) photo.at<cv::Vec3b>(y, x) = cv::Vec3b(255, 255, 255);
      else photo.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 0, 0);
    }
  }
  return photo;
}

struct Beyond {
  int pixels = 0;       // crop pixels some way beyond the photo
  int marked = 0;       // of them, nearly white or nearly black (the mark)
  double meanGrey = 0;  // their mean
  double maxOff = 0;    // the largest distance of any of them from the colour expected
};

// The crop's pixels beyond its photo, found through the face's map from the
// photo into the crop.
Beyond beyondThePhoto(const FaceItem& f, cv::Size photo, cv::Scalar expected) {
  const cv::Mat crop = f.cropImage.pixels();
  const cv::Matx33d m(f.cropFromImage(0, 0), f.cropFromImage(0, 1), f.cropFromImage(0, 2), f.cropFromImage(1, 0),
                      f.cropFromImage(1, 1), f.cropFromImage(1, 2), 0, 0, 1);
  const cv::Matx33d back = m.inv();
  constexpr double kMargin = 10;  // JPEG blocks and the warp's blend at the photo's edge
  Beyond b;
  double sum = 0;
  for (int y = 0; y < crop.rows; ++y) {
    for (int x = 0; x < crop.cols; ++x) {
      const cv::Vec3d p = back * cv::Vec3d(x, y, 1);
      const bool outside = p[0] < -kMargin || p[1] < -kMargin || p[0] > photo.width - 1 + kMargin ||
                           p[1] > photo.height - 1 + kMargin;
      if (!outside) continue;
      const cv::Vec3b v = crop.at<cv::Vec3b>(y, x);
      ++b.pixels;
      const int grey = (v[0] + v[1] + v[2]) / 3;
      sum += grey;
      b.marked += grey > 200 || grey < 50;
      for (int c = 0; c < 3; ++c) b.maxOff = std::max(b.maxOff, std::abs(v[c] - expected[c]));
    }
  }
  b.meanGrey = b.pixels > 0 ? sum / b.pixels : 0;
  return b;
}

struct Placement {
  const char* what;
  FaceMode faceMode;
  ScreenMode screenMode;
  bool alignEyes;
  float ratio;
  float faceSize;
};
const Placement kPlacements[] = {
    {"aligned on the eyes", FaceMode::Headshot, ScreenMode::Square, true, 0.6f, 300},
    {"around the face", FaceMode::Headshot, ScreenMode::Square, false, 0.6f, 300},
    // A face too tall for a 16:9 band of the tall photo: the whole photo
    // with bands at its sides.
    {"whole picture", FaceMode::WholePhoto, ScreenMode::Landscape, false, 10.0f, 500},
};

MorphSettings settingsFor(const Placement& where, const EdgeFill& fill) {
  MorphSettings settings;
  settings.setFaceMode(where.faceMode);
  settings.screenMode = where.screenMode;
  settings.face.alignEyes = where.alignEyes;
  settings.face.edge = fill;
  return settings;
}

// A face near the photo's top-left corner (by default), so that every crop
// reaches beyond the photo there, next to the mark.
FaceItem cropped(const cv::Mat& photo, const Placement& where, const EdgeFill& fill, cv::Point2f at = {60, 40}) {
  FaceItem f;
  f.sourcePicture = Image::fromPixels(photo);
  f.sourcePoints = syntheticFace(at.x, at.y, where.faceSize);
  f.adjustRatio(where.ratio, where.screenMode, settingsFor(where, fill).face);
  return f;
}

TEST(CropFill, NoModeShowsAMirroredCopyAndAllFillAlike) {
  const cv::Mat photo = markedPhoto({700, 1000});
  const double darkened = kGrey * kEdgeBlurBrightness;
  struct Fill {
    const char* what;
    EdgeFill fill;
    cv::Scalar expected;
  };
  const Fill fills[] = {
      {"blur", EdgeFill{}, cv::Scalar::all(darkened)},
      {"colour", EdgeFill{EdgeFillKind::Colour, 0x3366cc}, cv::Scalar(0xcc, 0x66, 0x33)},
  };
  for (const Placement& where : kPlacements) {
    for (const Fill& fill : fills) {
      SCOPED_TRACE(std::string(where.what) + ", " + fill.what);
      const FaceItem f = cropped(photo, where, fill.fill);
      ASSERT_FALSE(f.cropImage.pixels().empty());
      const Beyond b = beyondThePhoto(f, photo.size(), fill.expected);
      ASSERT_GT(b.pixels, 1000) << "the crop must reach beyond the photo";
      EXPECT_EQ(b.marked, 0) << "the mark shows beyond the photo";
      // Where the photo's edge is plain, its blurred continuation is that
      // grey darkened; the colour is itself (up to the JPEG the crop is kept
      // as, whose halved colour resolution blurs it into the photo a little).
      EXPECT_LT(b.maxOff, 20) << "mean " << b.meanGrey;
    }
  }
}

TEST(CropFill, InsideZoomsTheWholeSeriesUntilEveryCropLiesInItsPhoto) {
  // Two faces: one near its photo's corner, whose crop reaches beyond it,
  // one in the middle of a large photo. The series is zoomed in as far as
  // the first needs: both crops then lie inside their photos, and both are
  // zoomed alike (aligned faces keep their eyes on the same points).
  const cv::Mat photo = markedPhoto({1000, 1000});
  const cv::Mat large(2400, 2400, CV_8UC3, cv::Scalar::all(kGrey));
  const EdgeFill inside{EdgeFillKind::Inside};
  for (const Placement& where : kPlacements) {
    SCOPED_TRACE(where.what);
    auto near = std::make_shared<FaceItem>(cropped(photo, where, inside));
    auto middle = std::make_shared<FaceItem>(cropped(large, where, inside, {1000, 1000}));
    ASSERT_GT(beyondThePhoto(*near, photo.size(), cv::Scalar::all(0)).pixels, 1000);
    MorphSettings settings = settingsFor(where, inside);
    ASSERT_TRUE(fitSeriesInside({near, middle}, settings));
    const float zoom = settings.face.zoom;
    EXPECT_GT(zoom, 1.05f);
    EXPECT_LT(zoom, kMaxInsideZoom);
    EXPECT_EQ(near->cropZoom, zoom);
    EXPECT_EQ(middle->cropZoom, zoom);
    // Nothing beyond the photo (up to the crop window's whole pixels).
    EXPECT_EQ(beyondThePhoto(*near, photo.size(), cv::Scalar::all(0)).pixels, 0);
    if (where.alignEyes) {
      for (int e : {landmark::kLeftEyeCentre, landmark::kRightEyeCentre}) {
        auto inCrop = [e](const FaceItem& f) {
          const cv::Matx23d& m = f.cropFromImage;
          const double x = f.sourcePoints.x[e], y = f.sourcePoints.y[e];
          return cv::Point2d((m(0, 0) * x + m(0, 1) * y + m(0, 2)) / f.width,
                             (m(1, 0) * x + m(1, 1) * y + m(1, 2)) / f.height);
        };
        EXPECT_LT(cv::norm(inCrop(*near) - inCrop(*middle)), 1e-3) << "eye " << e;
      }
    }
    // Fitted once, the series is not cropped again.
    EXPECT_FALSE(fitSeriesInside({near, middle}, settings));
    // Back to the blur: zoom 1, every face cropped again.
    settings.face.edge = EdgeFill{};
    EXPECT_TRUE(fitSeriesInside({near, middle}, settings));
    EXPECT_EQ(settings.face.zoom, 1.0f);
    EXPECT_EQ(near->cropZoom, 1.0f);
  }
  // A face at the very corner of its photo needs more than the zoom allows:
  // the series stops there, and what is still beyond the photo is blurred.
  auto corner = std::make_shared<FaceItem>(cropped(photo, kPlacements[0], inside, {-60, -80}));
  MorphSettings settings = settingsFor(kPlacements[0], inside);
  fitSeriesInside({corner}, settings);
  EXPECT_FLOAT_EQ(settings.face.zoom, static_cast<float>(kMaxInsideZoom));
  const Beyond b = beyondThePhoto(*corner, photo.size(), cv::Scalar::all(kGrey * kEdgeBlurBrightness));
  EXPECT_GT(b.pixels, 0);
  EXPECT_EQ(b.marked, 0);
}

TEST(CropFill, ProjectsSavedBeforeTheChoiceKeepTheirFill) {
  // Unset: aligned crops continue the photo mirrored (the mark shows again),
  // the others are white beyond the photo.
  const cv::Mat photo = markedPhoto({700, 1000});
  const FaceItem aligned = cropped(photo, kPlacements[0], EdgeFill{EdgeFillKind::Unset});
  EXPECT_GT(beyondThePhoto(aligned, photo.size(), cv::Scalar::all(0)).marked, 500);
  for (const Placement& where : {kPlacements[1], kPlacements[2]}) {
    SCOPED_TRACE(where.what);
    const FaceItem f = cropped(photo, where, EdgeFill{EdgeFillKind::Unset});
    const Beyond b = beyondThePhoto(f, photo.size(), cv::Scalar::all(255));
    ASSERT_GT(b.pixels, 1000);
    EXPECT_LT(b.maxOff, 12);
  }
}

TEST(CropFill, EdgeFillsReadAsTheyAreWritten) {
  struct Case {
    const char* text;
    std::optional<EdgeFill> fill;
    const char* written;
  };
  const Case cases[] = {
      {"blur", EdgeFill{}, "blur"},
      {"BLUR", EdgeFill{}, "blur"},
      {"#3366cc", EdgeFill{EdgeFillKind::Colour, 0x3366cc}, "#3366cc"},
      {"3366CC", EdgeFill{EdgeFillKind::Colour, 0x3366cc}, "#3366cc"},
      {"#fff", EdgeFill{EdgeFillKind::Colour, 0xffffff}, "#ffffff"},
      {"black", EdgeFill{EdgeFillKind::Colour, 0}, "#000000"},
      {"grey", EdgeFill{EdgeFillKind::Colour, 0x808080}, "#808080"},
      {"", std::nullopt, nullptr},
      {"#12345", std::nullopt, nullptr},
      {"#gg0000", std::nullopt, nullptr},
      {"Inside", EdgeFill{EdgeFillKind::Inside}, "inside"},
      {"mirror", std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<EdgeFill> fill = parseEdgeFill(c.text);
    ASSERT_EQ(fill.has_value(), c.fill.has_value());
    if (!fill) continue;
    EXPECT_EQ(*fill, *c.fill);
    EXPECT_EQ(edgeFillText(*fill), c.written);
  }
  EXPECT_EQ(edgeFillText(EdgeFill{EdgeFillKind::Unset}), "");
}

}  // namespace
}  // namespace fyrnel::test
