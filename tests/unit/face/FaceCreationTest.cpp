#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "face/CropFill.h"
#include "face/FaceItem.h"
#include "face/FacePoints.h"
#include "face/PointFile.h"
#include "platform/Dispatch.h"
#include "FaceFixtures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

fs::path london(const char* name) { return test::dataDir() / "faces" / "london" / name; }

// Pupils (template points 0 and 1) of a London photo's hand-placed template.
std::vector<cv::Point2f> templatePupils(const fs::path& tem) {
  std::ifstream in(tem);
  int count = 0;
  in >> count;
  std::vector<cv::Point2f> pts;
  for (int i = 0; i < 2 && in; ++i) {
    float x, y;
    in >> x >> y;
    pts.emplace_back(x, y);
  }
  return pts;
}

class FaceCreationTest : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    test::clearDocuments();
    ASSERT_TRUE(fs::exists(test::dataDir())) << "the test photographs are missing: " << test::dataDir();
  }
};

TEST_F(FaceCreationTest, RealPhotoGivesAStoredFaceInImageSpace) {
  Image photo = Image::fromFile(london("001_03.jpg"));
  ASSERT_FALSE(photo.isNull());
  FaceRef f = FaceItem::createFromImage(photo, std::nullopt, settings);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->galleryName);
  const fs::path docs = FaceItem::docDir();
  EXPECT_TRUE(fs::exists(docs / (*f->galleryName + ".pt")));
  EXPECT_TRUE(fs::exists(docs / (*f->galleryName + ".jpg")));
  EXPECT_TRUE(fs::exists(docs / (*f->galleryName + "_thumb.jpg")));
  EXPECT_FALSE(fs::exists(docs / "list.json"));  // made without an identifier
  EXPECT_TRUE(f->isStored);
  EXPECT_FALSE(f->isBuiltIn);
  EXPECT_EQ(f->cropRatioScale, 1.0f);
  EXPECT_EQ(f->cropRatio, settings.face.cropRatio);
  EXPECT_EQ(f->keepTime, settings.keepTime);
  EXPECT_EQ(f->cropMesh.stnum, 167);
  EXPECT_EQ(f->width, f->height);

  // Eye centres land on the pupils of the hand-placed template (the face
  // finder's offset has been added back).
  std::vector<cv::Point2f> pupils = templatePupils(london("001_03.tem"));
  ASSERT_EQ(pupils.size(), 2u);
  const float iod = std::hypot(pupils[1].x - pupils[0].x, pupils[1].y - pupils[0].y);
  EXPECT_LT(std::hypot(f->sourcePoints.x[66] - pupils[0].x, f->sourcePoints.y[66] - pupils[0].y), 0.1f * iod);
  EXPECT_LT(std::hypot(f->sourcePoints.x[67] - pupils[1].x, f->sourcePoints.y[67] - pupils[1].y), 0.1f * iod);
  // Forehead above the brows, chin below the mouth.
  EXPECT_LT(f->sourcePoints.y[123], f->sourcePoints.y[19]);
  EXPECT_GT(f->sourcePoints.y[8], f->sourcePoints.y[57]);

  // Loading it back gives the same points.
  FaceRef g = FaceItem::loadStored(*f->galleryName, 0, settings);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(std::memcmp(g->sourcePoints.x, f->sourcePoints.x, 250 * sizeof(float)), 0);
}

// The detection pass as the editor runs it: one worker takes the picked
// photos one after another and hands each new face to the main loop, which
// appends it. A second pass running at the same time (the detector keeps its
// results in process-wide records) changes nothing about either.
TEST_F(FaceCreationTest, DetectionPassOnWorkersHandsFacesToTheMainLoop) {
  const std::vector<fs::path> photos = {london("001_03.jpg"), london("002_03.jpg"), london("003_03.jpg")};
  std::vector<Image> pictures;
  for (const fs::path& p : photos) pictures.push_back(Image::fromFile(p).limitSize(600));

  // Alone first, for the points to compare with.
  std::vector<mm> alone;
  for (const Image& picture : pictures) {
    FaceRef f = FaceItem::prepareFromImage(picture, nullptr, settings);
    ASSERT_NE(f, nullptr);
    alone.push_back(f->sourcePoints);
  }

  dispatch::setMainThread();
  std::vector<FaceRef> project, other;
  bool workerOffMain = true;
  {
    dispatch::SerialQueue pass, secondPass;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      pass.post([&, i] {
        workerOffMain = workerOffMain && !dispatch::isMainThread();
        FaceRef face = FaceItem::createFromImage(pictures[i], std::nullopt, settings);
        dispatch::postMain([&, face] { project.push_back(face); });
      });
      secondPass.post([&, i] {
        FaceRef face = FaceItem::prepareFromImage(pictures[pictures.size() - 1 - i], nullptr, settings);
        dispatch::postMain([&, face] { other.push_back(face); });
      });
    }
    ASSERT_TRUE(dispatch::runMainUntil([&] { return project.size() == 3 && other.size() == 3; },
                                       std::chrono::minutes(2)));
  }
  EXPECT_TRUE(workerOffMain);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_NE(project[i], nullptr);
    ASSERT_NE(other[i], nullptr);
    // In the order the photos were picked, each with its own points.
    EXPECT_EQ(std::memcmp(&project[i]->sourcePoints, &alone[i], sizeof(mm)), 0) << i;
    EXPECT_EQ(std::memcmp(&other[i]->sourcePoints, &alone[pictures.size() - 1 - i], sizeof(mm)), 0) << i;
    ASSERT_TRUE(project[i]->galleryName);
    EXPECT_TRUE(fs::exists(FaceItem::docDir() / (*project[i]->galleryName + ".pt")));
  }
}

TEST_F(FaceCreationTest, AKnownIdentifierReusesTheStoredFaceWithoutDetecting) {
  Image photo = Image::fromFile(london("002_03.jpg"));
  FaceRef first = FaceItem::createFromImage(photo, std::string("/photos/002.jpg"), settings);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(fs::exists(FaceItem::docDir() / "list.json"));
  // A picture without a face: only the stored face can answer.
  Image noFace = Image::fromFile(test::dataDir() / "nofaces" / "bled-2608425_640.jpg");
  FaceRef again = FaceItem::createFromImage(noFace, std::string("/photos/002.jpg"), settings);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again->galleryName, *first->galleryName);
  EXPECT_EQ(*again->photoFile, "/photos/002.jpg");
  EXPECT_EQ(test::entryCount(FaceItem::docDir()), 4u);  // three face files and list.json
}

TEST_F(FaceCreationTest, NoFaceOrNoPictureGivesNothingAndWritesNothing) {
  for (const char* name : {"bled-2608425_640.jpg", "butterfly-142506_640.jpg"}) {
    test::LogCapture log;
    EXPECT_EQ(FaceItem::createFromImage(Image::fromFile(test::dataDir() / "nofaces" / name), std::nullopt, settings), nullptr)
        << name;
    EXPECT_TRUE(log.contains("no face") || log.contains("no landmarks")) << log.all();
  }
  test::LogCapture log;
  EXPECT_EQ(FaceItem::createFromImage(Image(), std::string("/x.jpg"), settings), nullptr);
  EXPECT_TRUE(log.contains("cannot be read"));
  // A face far smaller than the finder's 30 x 30 minimum.
  Image tiny = Image::fromFile(london("003_03.jpg")).resized(24, 24);
  EXPECT_EQ(FaceItem::createFromImage(tiny, std::nullopt, settings), nullptr);
  EXPECT_EQ(test::entryCount(FaceItem::docDir()), 0u);
}

TEST_F(FaceCreationTest, WholePictureModeOnAPortraitPhoto) {
  settings.setFaceMode(FaceMode::WholePhoto);
  settings.screenMode = ScreenMode::Square;
  Image photo = Image::fromFile(test::dataDir() / "faces" / "wild" / "lisa1.jpg");  // 600 x 800
  ASSERT_EQ(photo.width(), 600);
  FaceRef f = FaceItem::createFromImage(photo, std::nullopt, settings);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cropRatio, 20.0f);
  EXPECT_EQ(f->cropMesh.stnum, 220);
  // The face with its forehead is taller than the 600-pixel square band, so
  // the whole picture is fitted into the square with bands at the sides,
  // which continue the photo's edge blurred and darkened.
  float minY = f->sourcePoints.y[0], maxY = f->sourcePoints.y[0];
  for (int i = 0; i < 126; ++i) {
    if (i >= 66 && i < 120) continue;
    minY = std::min(minY, f->sourcePoints.y[i]);
    maxY = std::max(maxY, f->sourcePoints.y[i]);
  }
  ASSERT_GT(std::min(maxY, 800.0f) - std::max(minY, 0.0f), 600.0f);
  EXPECT_EQ(f->width, 800);
  EXPECT_EQ(f->height, 800);
  EXPECT_EQ(f->xoff, -100.0f);
  EXPECT_EQ(f->yoff, 0.0f);
  const cv::Vec3b band = f->cropImage.pixels().at<cv::Vec3b>(400, 50);
  const cv::Scalar edge = cv::mean(photo.pixels()(cv::Rect(0, 360, 3, 80)));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(band[c], kEdgeBlurBrightness * edge[c], 30) << c;
}

TEST(FacePointsTest, ForeheadMirrorsTheJawAcrossTheLineOfItsEnds) {
  struct Case {
    const char* what;
    float y16;    // jaw end 0 is at (100, 200), end 16 at (300, y16)
    float chinY;  // jaw point 8 at x 200
    float expectX, expectY;
  };
  const Case cases[] = {
      {"level", 200, 350, 200, 50},
      // Slope 0.5: (200, 400) reflected across the line through (100, 200)
      // and (300, 300); the midpoint (260, 280) lies on the line.
      {"tilted", 300, 400, 320, 160},
      {"above the top", 200, 450, 200, 1},  // y' = -50 is stored as 1
  };
  for (const Case& c : cases) {
    mm p;
    std::memset(&p, 0, sizeof p);
    for (int i = 0; i <= 16; ++i) {
      p.x[i] = 100.0f + 12.5f * static_cast<float>(i);
      p.y[i] = 200.0f + (c.y16 - 200.0f) * static_cast<float>(i) / 16.0f + 50.0f;
    }
    p.x[0] = 100;
    p.y[0] = 200;
    p.x[16] = 300;
    p.y[16] = c.y16;
    p.x[8] = 200;
    p.y[8] = c.chinY;
    addForeheadPoints(p);
    EXPECT_FLOAT_EQ(p.x[123], c.expectX) << c.what;
    EXPECT_FLOAT_EQ(p.y[123], c.expectY) << c.what;
  }
}

TEST(FacePointsTest, JawEndsAboveEachOtherDoNotGiveNaN) {
  mm p = test::syntheticFace(0, 0, 300);
  p.x[16] = p.x[0];
  addForeheadPoints(p);
  for (int i = 120; i <= 126; ++i) EXPECT_TRUE(std::isfinite(p.x[i]) && std::isfinite(p.y[i])) << i;
}

TEST(FacePointsTest, AFaceLyingOnItsSideGetsItsForeheadAboveItsEyes) {
  // A face found on a photo saved sideways or upside down keeps its points in
  // the photo's pixels: its forehead is the upright face's, turned with it.
  mm upright = test::syntheticFace(300, 200, 400);
  addForeheadPoints(upright);
  struct Case {
    const char* what;
    cv::Point2f (*turn)(cv::Point2f);
  };
  const Case cases[] = {
      {"chin to the right", [](cv::Point2f p) { return cv::Point2f(p.y, 2000 - p.x); }},
      {"upside down", [](cv::Point2f p) { return cv::Point2f(2000 - p.x, 2000 - p.y); }},
      {"chin to the left", [](cv::Point2f p) { return cv::Point2f(2000 - p.y, p.x); }},
  };
  for (const Case& c : cases) {
    mm turned;
    std::memset(&turned, 0, sizeof turned);
    for (int i = 0; i < 68; ++i) {
      const cv::Point2f t = c.turn({upright.x[i], upright.y[i]});
      turned.x[i] = t.x;
      turned.y[i] = t.y;
    }
    addForeheadPoints(turned);
    for (int i = 120; i <= 126; ++i) {
      const cv::Point2f expected = c.turn({upright.x[i], upright.y[i]});
      EXPECT_NEAR(turned.x[i], expected.x, 1e-3) << c.what << " point " << i;
      EXPECT_NEAR(turned.y[i], expected.y, 1e-3) << c.what << " point " << i;
    }
  }
}

TEST(FacePointsTest, ForeheadTurnsScalesAndMovesWithTheFace) {
  // The forehead of a face turned, scaled and moved is the upright face's
  // forehead turned, scaled and moved alike: its points keep their place on
  // the head between copies of one face at any tilt.
  mm upright = test::syntheticFace(300, 200, 400);
  addForeheadPoints(upright);
  struct Case {
    double degrees, scale, dx, dy;
  };
  const Case cases[] = {{12, 1, 0, 400},   {-12, 1, 0, 400},        {30, 0.5, 40, 900},   {-45, 2, 700, 1200},
                        {90, 1, 1500, 0}, {170, 1.3, 1600, 2200}, {0, 0.7, -100, 300}, {5, 1, 3.5, 99.75}};
  for (const Case& c : cases) {
    const double r = c.degrees * CV_PI / 180.0;
    const cv::Matx23d m(c.scale * std::cos(r), -c.scale * std::sin(r), c.dx,  //
                        c.scale * std::sin(r), c.scale * std::cos(r), c.dy);
    auto move = [&](float x, float y) { return m * cv::Vec3d(x, y, 1); };
    mm turned;
    std::memset(&turned, 0, sizeof turned);
    for (int i = 0; i < 68; ++i) {
      const cv::Vec2d t = move(upright.x[i], upright.y[i]);
      turned.x[i] = static_cast<float>(t[0]);
      turned.y[i] = static_cast<float>(t[1]);
    }
    addForeheadPoints(turned);
    for (int i = 120; i <= 126; ++i) {
      const cv::Vec2d expected = move(upright.x[i], upright.y[i]);
      ASSERT_GT(expected[1], 0) << "the case must keep the forehead inside the picture";
      EXPECT_NEAR(turned.x[i], expected[0], 2e-3 * c.scale * 400) << c.degrees << " degrees, point " << i;
      EXPECT_NEAR(turned.y[i], expected[1], 2e-3 * c.scale * 400) << c.degrees << " degrees, point " << i;
    }
  }
}

// Faces placed from the reference face "default.pt".
class NoDetectTest : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    test::clearDocuments();
    reference = test::syntheticFace(112, 150, 800);  // in the 1024 x 1024 frame
    for (int i = 150; i < 256; ++i) {
      reference.x[i] = 1000.0f + static_cast<float>(i);
      reference.y[i] = -static_cast<float>(i);
    }
  }
  void writeReference(std::size_t size = 2048) {
    Bytes bytes = encodePointFile(reference, 1.0f);
    bytes.resize(size);
    writeFileAtomic(resources.dir() / "default.pt", bytes);
  }
  test::ScopedResources resources;
  mm reference;
};

TEST_F(NoDetectTest, ReferenceFaceIsFittedIntoTheCentredSquare) {
  writeReference();
  struct Case {
    int w, h;
    float side, dx, dy;
  };
  for (Case c : {Case{600, 800, 600, 0, 100}, Case{800, 600, 600, 100, 0}, Case{700, 700, 700, 0, 0}}) {
    FaceRef f = FaceItem::createNoDetect(Image::fromPixels(test::greyPicture(c.w, c.h)), std::string("/a.jpg"), settings);
    ASSERT_NE(f, nullptr);
    for (int i : {0, 8, 30, 66, 123}) {
      EXPECT_FLOAT_EQ(f->sourcePoints.x[i], c.dx + reference.x[i] * c.side / 1024.0f) << c.w << "x" << c.h << " point " << i;
      EXPECT_FLOAT_EQ(f->sourcePoints.y[i], c.dy + reference.y[i] * c.side / 1024.0f) << c.w << "x" << c.h << " point " << i;
    }
    EXPECT_EQ(f->sourcePoints.x[200], reference.x[200]);  // beyond 149: as in the file
    EXPECT_EQ(*f->photoFile, "/a.jpg");
    EXPECT_FALSE(f->galleryName);
    EXPECT_FALSE(f->isStored);
    EXPECT_EQ(f->cropRatioScale, 1.0f);
    EXPECT_EQ(f->cropMesh.stnum, 167);
  }
  EXPECT_EQ(test::entryCount(FaceItem::docDir()), 0u);
}

TEST_F(NoDetectTest, UnusableReferenceFaceGivesNothing) {
  Image picture = Image::fromPixels(test::greyPicture(600, 800));
  {
    test::LogCapture log;
    EXPECT_EQ(FaceItem::createNoDetect(picture, std::nullopt, settings), nullptr);
    EXPECT_TRUE(log.contains("default.pt"));
  }
  writeReference(2047);
  EXPECT_EQ(FaceItem::createNoDetect(picture, std::nullopt, settings), nullptr);
  reference.x[30] = NAN;
  writeReference();
  EXPECT_EQ(FaceItem::createNoDetect(picture, std::nullopt, settings), nullptr);
  EXPECT_EQ(FaceItem::createNoDetect(Image(), std::nullopt, settings), nullptr);
}

TEST_F(NoDetectTest, TransferFileOfAnotherLengthOrAMissingPictureStoresNothing) {
  const fs::path dir = resources.dir();
  writeFileAtomic(dir / "p.jpg", Image::fromPixels(test::greyPicture(400, 400)).jpegData(0.9));
  std::ofstream(dir / "short.pt", std::ios::binary) << std::string(2048, '\0');
  std::ofstream(dir / "long.pt", std::ios::binary) << std::string(2056, '\0');
  std::string good(2052, '\0');
  std::ofstream(dir / "good.pt", std::ios::binary) << good;
  // Finite points whose eye centres and forehead overflow the float range.
  std::string far(2052, '\0');
  for (int i = 0; i < 68; ++i) {
    const float v = 3.0e38f;
    std::memcpy(far.data() + 4 * i, &v, 4);
    std::memcpy(far.data() + 1024 + 4 * i, &v, 4);
  }
  std::ofstream(dir / "far.pt", std::ios::binary) << far;
  struct Case {
    const char* points;
    const char* picture;
    const char* title;
  };
  for (Case c : {Case{"short.pt", "p.jpg", "a"}, Case{"long.pt", "p.jpg", "b"}, Case{"missing.pt", "p.jpg", "c"},
                 Case{"good.pt", "missing.jpg", "d"}, Case{"good.pt", "p.jpg", "../e"},
                 Case{"far.pt", "p.jpg", "f"}}) {
    test::LogCapture log;
    EXPECT_EQ(FaceItem::createFromTransfer(dir / c.points, dir / c.picture, c.title, settings), nullptr) << c.points;
    EXPECT_FALSE(log.all().empty()) << c.points;
  }
  EXPECT_EQ(test::entryCount(FaceItem::docDir()), 0u);
}

}  // namespace
}  // namespace fyrnel
