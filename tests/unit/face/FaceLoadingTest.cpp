/*
 * Loads faces from real files in the documents and resource folders and checks what comes out, or
 * why nothing does. Each test writes a point file and a photo under one name, sometimes damages
 * them, then loads by name, by index into a list of names, or through the photo identifiers in
 * list.json. The stored crop ratio is reinterpreted under the settings in force at loading. Later
 * steps follow the crop's work file through re-cropping and the end of the face.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "face/FaceItem.h"
#include "face/PointFile.h"
#include "platform/Paths.h"
#include "FaceFixtures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so settings start from their defaults, and SetUp
// empties the documents folder so that no stored face is left over from an earlier test.
class FaceLoadingTest : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    test::clearDocuments();
  }
  test::ScopedResources resources;
  // Must return the same points on every call: store() writes one result and the ratio test
  // compares the loaded face with another.
  static mm face() { return test::syntheticFace(150, 200, 300); }
  static void store(const std::string& name, float relative) {
    test::writeStoredFace(FaceItem::docDir(), name, face(), relative, test::greyPicture(600, 700));
  }
};

TEST_F(FaceLoadingTest, StoredRelativeRatioAgainstTheCurrentFaceMode) {
  struct Case {
    float stored;  // x[250]
    FaceMode facemode;
    float cropRatio;
  };
  constexpr FaceMode kHead = FaceMode::Headshot, kFace = FaceMode::Face, kWhole = FaceMode::WholePhoto;
  // The stored value multiplies the face mode's own crop ratio, 0.6 for Headshot and 0.8 for Face:
  // 1.5 * 0.6 = 0.9 is kept. A product that is not accepted, or NaN, gives the mode's own ratio
  // instead of being pinned to a limit, so 0.25 under Headshot ends at 0.6, not 0.2.
  const Case cases[] = {
      {1.0f, kHead, 0.6f},   {1.0f, kFace, 0.8f},
      {1.5f, kHead, 0.9f},   {1.5f, kFace, 0.8f},  // 1.2 is above cropmax 1.0
      {0.25f, kHead, 0.6f},                        // 0.15 is below cropmin 0.2
      {0.25f, kFace, 0.8f},  {NAN, kHead, 0.6f},    {1.0f, kWhole, 20.0f},
      {0.06f, kWhole, 20.0f}, {0.5f, kHead, 0.3f},
  };
  for (const Case& c : cases) {
    // Starting from fresh defaults keeps one row's face mode from affecting the next; store() then
    // replaces the files of the previous row.
    settings = MorphSettings{};
    settings.setFaceMode(c.facemode);
    store("f", c.stored);
    auto f = FaceItem::loadStored("f", 0, settings);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->cropRatio, c.cropRatio) << "x[250] " << c.stored << " face mode " << c.facemode;
    // The scale is relative to the mode's ratio, so an accepted value returns as stored, 0.9 / 0.6
    // = 1.5, and a refused one becomes 1.
    EXPECT_FLOAT_EQ(f->cropRatioScale, c.cropRatio / settings.face.cropRatio);
    EXPECT_EQ(*f->galleryName, "f");
    EXPECT_TRUE(f->isStored);
    EXPECT_FALSE(f->isBuiltIn);
    EXPECT_EQ(f->cropType, 0.0f);
    EXPECT_EQ(f->keepTime, settings.keepTime);
    EXPECT_EQ(f->cropMesh.stnum, c.facemode == FaceMode::Face ? 167 : 220);
    // The stored points are kept as read, all 256 of them.
    EXPECT_EQ(f->sourcePoints.x[30], face().x[30]);
  }
}

TEST_F(FaceLoadingTest, LoadsInTheCurrentScreenMode) {
  settings.screenMode = ScreenMode::Landscape;
  store("f", 1.0f);
  auto f = FaceItem::loadStored("f", 0, settings);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cropType, 1.0f);
  EXPECT_NEAR(static_cast<double>(f->width) / f->height, 16.0 / 9.0, 0.01);
}

TEST_F(FaceLoadingTest, SampleFaceFallsBackToTheSampleProjectsFolder) {
  test::writeStoredFace(resources.dir() / "newui.bundle", "sample", face(), 1.0f, test::greyPicture(600, 700));
  // Gallery.bundle exists but is empty, so the face can only be found in newui.bundle.
  fs::create_directories(resources.dir() / "Gallery.bundle");
  auto s = FaceItem::loadStored("sample", 1, settings);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isBuiltIn);
  EXPECT_EQ(*s->galleryName, "sample");
  // Index 1 picks "sample" from the list. The 0 after it leaves the face not marked as built in,
  // yet the same fallback folder is searched.
  auto u = FaceItem::loadFromFile({"x", "sample"}, 1, 0, settings);
  ASSERT_NE(u, nullptr);
  EXPECT_FALSE(u->isBuiltIn);
  EXPECT_EQ(FaceItem::loadFromFile({"sample"}, 1, 0, settings), nullptr);  // no such index
}

TEST_F(FaceLoadingTest, RefusesBrokenStoredFaces) {
  const fs::path docs = FaceItem::docDir();
  store("short", 1.0f);
  // One byte short of 256 x and 256 y values at four bytes each, 2048 in all.
  fs::resize_file(docs / "short.pt", 2047);
  mm withNaN = face();
  // One bad landmark refuses the whole face, unlike a NaN in x[250], which only costs the stored
  // crop ratio.
  withNaN.y[8] = NAN;
  test::writeStoredFace(docs, "nan", withNaN, 1.0f, test::greyPicture(600, 700));
  store("badpicture", 1.0f);
  std::ofstream(docs / "badpicture.jpg", std::ios::trunc) << "not a picture";
  store("truncated", 1.0f);
  // Half a JPEG still begins like a good one, unlike the text in badpicture.jpg, so the loader has
  // to notice that the rest is absent.
  fs::resize_file(docs / "truncated.jpg", fs::file_size(docs / "truncated.jpg") / 2);
  store("nopicture", 1.0f);
  fs::remove(docs / "nopicture.jpg");

  struct Case {
    const char* name;
    const char* log;
  };
  // All of these return null, so the logged reason is what shows which check refused the name. A
  // fresh capture per case keeps an earlier message from satisfying a later one.
  for (Case c : {Case{"short", "no complete point file"}, Case{"nan", "not numbers"},
                 Case{"badpicture", "cannot be read"}, Case{"truncated", "cannot be read"},
                 Case{"nopicture", "cannot be read"}, Case{"missing", "no complete point file"},
                 Case{"../Documents/short", "not a single file name"}, Case{"", "not a single file name"}}) {
    test::LogCapture log;
    EXPECT_EQ(FaceItem::loadStored(c.name, 0, settings), nullptr) << c.name;
    EXPECT_TRUE(log.contains(c.log)) << c.name << ": " << log.all();
  }
}

// A loaded face holds names of files, not pictures: its photo is read from
// the documents folder and its crop from a work file of its own whenever the
// pixels are needed, and a photo that went missing meanwhile is named.
TEST_F(FaceLoadingTest, LoadedFacesKeepTheirPicturesInFilesNotInMemory) {
  const fs::path docs = FaceItem::docDir();
  store("f", 1.0f);
  auto f = FaceItem::loadStored("f", 0, settings);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->sourcePicture.encodedData().empty());
  EXPECT_EQ(f->sourcePicture.file(), docs / "f.jpg");
  EXPECT_TRUE(f->cropImage.encodedData().empty());
  // Keeps only the path. A copy of the Image would share the work file and keep it on disk after
  // the face drops its crop.
  const fs::path firstCrop = f->cropImage.file();
  EXPECT_EQ(firstCrop.parent_path(), paths::tempDir());
  ASSERT_TRUE(fs::exists(firstCrop));
  const cv::Mat grey = f->cropImage.pixels();
  ASSERT_FALSE(grey.empty());
  EXPECT_LE(cv::norm(grey.at<cv::Vec3b>(grey.rows / 2, grey.cols / 2), cv::Vec3b(128, 128, 128), cv::NORM_INF), 3.0);

  // Another crop: the old one's file goes with it, the new one has its own.
  f->adjustRatio(f->cropRatio * 0.8f, ScreenMode::Square, settings.face);
  EXPECT_FALSE(fs::exists(firstCrop));
  const fs::path secondCrop = f->cropImage.file();
  EXPECT_NE(secondCrop, firstCrop);
  EXPECT_TRUE(fs::exists(secondCrop));

  // The stored photo removed behind the face's back: the next crop says which
  // file is missing instead of showing a stale picture.
  fs::remove(docs / "f.jpg");
  EXPECT_NE(f->sourcePicture.problem().find((docs / "f.jpg").string()), std::string::npos) << f->sourcePicture.problem();
  {
    test::LogCapture log;
    // Even an unchanged ratio makes the crop again from the photo, which is how the missing file
    // comes to be noticed here.
    f->adjustRatio(f->cropRatio, ScreenMode::Square, settings.face);
    EXPECT_TRUE(log.contains((docs / "f.jpg").string())) << log.all();
  }
  // Taken before the reset, since f is null afterwards; this is the last owner, so its release
  // must remove the work file.
  const fs::path thirdCrop = f->cropImage.file();
  f.reset();
  EXPECT_FALSE(fs::exists(secondCrop));
  EXPECT_FALSE(fs::exists(thirdCrop));  // nothing of the face is left in the work folder
}

TEST_F(FaceLoadingTest, SourceIdentifierFindsItsStoredFace) {
  const fs::path docs = FaceItem::docDir();
  store("2016_05_01_09_03_07_3", 1.0f);
  // Pairs that begin with a string make nlohmann::json build an object, here from photo identifier
  // to stored name. The temporary stream closes at the end of the statement, so the file is
  // complete before it is read.
  std::ofstream(docs / "list.json") << nlohmann::json{{"/pics/a.jpg", "2016_05_01_09_03_07_3"},
                                                       {"/pics/b.jpg", 42},
                                                       {"/pics/c.jpg", "../../etc/passwd"}}
                                           .dump();
  auto f = FaceItem::loadForPhoto("/pics/a.jpg", settings);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(*f->photoFile, "/pics/a.jpg");
  EXPECT_EQ(*f->galleryName, "2016_05_01_09_03_07_3");
  // The number 42 is not a name, the path with ".." is not a single file name, and the last
  // identifier is not listed: each means no face rather than an exception.
  EXPECT_EQ(FaceItem::loadForPhoto("/pics/b.jpg", settings), nullptr);
  EXPECT_EQ(FaceItem::loadForPhoto("/pics/c.jpg", settings), nullptr);
  EXPECT_EQ(FaceItem::loadForPhoto("/pics/unknown.jpg", settings), nullptr);
  std::ofstream(docs / "list.json", std::ios::trunc) << "{broken";
  // The identifier that worked above now finds nothing, so the list is read again on each call and
  // broken JSON counts as no entry.
  EXPECT_EQ(FaceItem::loadForPhoto("/pics/a.jpg", settings), nullptr);
}

}  // namespace
}  // namespace fyrnel
