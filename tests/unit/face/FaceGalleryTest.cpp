/*
 * Checks how stored faces are found again: listing and ordering a folder, thumbnails, removal,
 * import of transfer files and loading the sample set from default.json. The tests lay out files
 * in the documents folder and in two bundles under a temporary resource folder, call the static
 * FaceItem methods or loadSampleFaces, and look at the names returned, the files left and the log.
 * Names are the link between the steps: a listing returns them, and thumbnails and removal take
 * that list with an index and a folder number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "detect/LandmarkDetector.h"
#include "face/FaceItem.h"
#include "face/SampleFaces.h"
#include "FaceFixtures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the file is on disk before
// the next call looks for it.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// A 68-point transfer file (2052 bytes) of the mean face, `extra` bytes longer or shorter.
void writeTransferFile(const fs::path& file, float left, float top, float size, int extra = 0) {
  Landmarks rec;
  // Clears the entries past the 68th too, so the file has the same bytes on each run.
  std::memset(&rec, 0, sizeof rec);
  for (int i = 0; i < 68; ++i) {
    rec.x[i] = left + test::kMeanFace68[i][0] * size;
    rec.y[i] = top + test::kMeanFace68[i][1] * size;
  }
  // The count follows the 2048 bytes of coordinates and brings the record to 2052 bytes.
  rec.count = 68;
  std::string bytes(reinterpret_cast<const char*>(&rec), sizeof rec);
  if (extra > 0) bytes.append(static_cast<std::size_t>(extra), '\0');
  // With extra = -4 the file shrinks to 2048 bytes, which is the size of a stored point file, so
  // length alone tells the two formats apart.
  if (extra < 0) bytes.resize(bytes.size() + extra);
  std::ofstream(file, std::ios::binary) << bytes;
}

void writeJson(const fs::path& file, const nlohmann::json& j) { std::ofstream(file) << j.dump(); }

class FaceGalleryTest : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    test::clearDocuments();
  }
  // The resource folder starts out empty, so neither bundle exists until a test writes a face into
  // it.
  test::ScopedResources resources;
  fs::path gallery() const { return resources.dir() / "Gallery.bundle"; }
  fs::path fallback() const { return resources.dir() / "newui.bundle"; }
  // The face spans roughly 150 to 470 in both directions, which fits the 600 pixel pictures used
  // by the tests that load and crop it.
  static mm face() { return test::syntheticFace(150, 150, 300); }
};

TEST_F(FaceGalleryTest, ListsCompleteFacesNewestFirst) {
  const fs::path docs = FaceItem::docDir();
  // Written out of order, so the sorted result cannot come from the order of creation.
  for (const char* name : {"2016_05_01_09_03_07_3", "2017_01_02_00_00_00_1", "2016_12_31_23_59_59_2"}) {
    test::writeStoredFace(docs, name, face(), 1.0f, test::greyPicture(600, 600));
  }
  // A face counts as complete with its point file, picture and thumbnail. This one lacks the
  // thumbnail, and "nopicture" below lacks the picture.
  test::writeStoredFace(docs, "nothumb", face(), 1.0f, test::greyPicture(600, 600), false);
  // a.b.pt has two dots; the matching pictures exist for "a" and for "a.b".
  touch(docs / "a.b.pt");
  touch(docs / "a.b.jpg");
  touch(docs / "a.b_thumb.jpg");
  touch(docs / "a.jpg");
  touch(docs / "a_thumb.jpg");
  touch(docs / "nopicture.pt");
  touch(docs / "nopicture_thumb.jpg");
  touch(docs / "list.json");
  touch(docs / ".pt");  // no name at all
  touch(docs / ".jpg");
  touch(docs / "_thumb.jpg");

  std::vector<std::string> names = FaceItem::enumFaces(0);
  // Names start with zero-padded dates, so sorting them as text in descending order puts the
  // newest first.
  EXPECT_EQ(names, (std::vector<std::string>{"2017_01_02_00_00_00_1", "2016_12_31_23_59_59_2", "2016_05_01_09_03_07_3"}));
}

TEST_F(FaceGalleryTest, SampleNamesWithoutALeadingDigitSortAsIfTheyStartedWithZero) {
  for (const char* name : {"anna", "2_bob", "9_carl", "0zed", "1_dora"}) {
    test::writeStoredFace(gallery(), name, face(), 1.0f, test::greyPicture(300, 300));
  }
  // "anna" compares as "0anna": after every name starting with 1..9 and after "0zed".
  EXPECT_EQ(FaceItem::enumFaces(1), (std::vector<std::string>{"9_carl", "2_bob", "1_dora", "0zed", "anna"}));
  // The user's folder compares names as they are.
  EXPECT_TRUE(FaceItem::enumFaces(0).empty());
}

TEST_F(FaceGalleryTest, MissingFolderListsNothing) {
  // Number 3 stands for the sample gallery, as each number but 0 does here, and a folder that does
  // not exist gives an empty list and no exception.
  EXPECT_TRUE(FaceItem::enumFaces(3).empty());  // no Gallery.bundle in these resources
}

TEST_F(FaceGalleryTest, ThumbnailAndRemoval) {
  const fs::path docs = FaceItem::docDir();
  test::writeStoredFace(docs, "2016_01_01_00_00_00_1", face(), 1.0f, test::greyPicture(600, 600));
  std::vector<std::string> names = FaceItem::enumFaces(0);
  ASSERT_EQ(names.size(), 1u);
  Image thumb = FaceItem::loadThumb(names, 0, 0);
  ASSERT_FALSE(thumb.isNull());
  // 40 is the width of the thumbnail that writeStoredFace makes, so the small file was loaded and
  // not the 600 pixel picture.
  EXPECT_EQ(thumb.width(), 40);
  // An index past the end and a name with a path in it both give a null image.
  EXPECT_TRUE(FaceItem::loadThumb(names, 5, 0).isNull());
  EXPECT_TRUE(FaceItem::loadThumb({"../x"}, 0, 0).isNull());

  // A member of list.json pointing at the face survives its removal and then finds nothing.
  writeJson(docs / "list.json", {{"/photos/a.jpg", names[0]}});
  ASSERT_NE(FaceItem::loadForPhoto("/photos/a.jpg", settings), nullptr);
  // Removal has to go on to the other files when one of the three is already gone.
  fs::remove(docs / (names[0] + "_thumb.jpg"));  // a missing file is ignored
  FaceItem::removeItem(names, 0, 0);
  EXPECT_FALSE(fs::exists(docs / (names[0] + ".pt")));
  EXPECT_FALSE(fs::exists(docs / (names[0] + ".jpg")));
  EXPECT_TRUE(fs::exists(docs / "list.json"));
  // The entry in list.json still names the face, so the lookup gets as far as the missing files
  // and then returns null.
  EXPECT_EQ(FaceItem::loadForPhoto("/photos/a.jpg", settings), nullptr);
  EXPECT_TRUE(FaceItem::enumFaces(0).empty());
}

TEST_F(FaceGalleryTest, SampleFacesAreNeverRemoved) {
  test::writeStoredFace(gallery(), "anna", face(), 1.0f, test::greyPicture(300, 300));
  // The capture has to exist before removeItem runs, since it collects lines from its construction
  // on.
  test::LogCapture log;
  FaceItem::removeItem({"anna"}, 0, 1);
  EXPECT_TRUE(fs::exists(gallery() / "anna.pt"));
  EXPECT_TRUE(log.contains("cannot be removed"));
}

TEST_F(FaceGalleryTest, ConvertFacesImportsTransferFilesWithPictures) {
  const fs::path source = fs::path(std::getenv("FYRNEL_HOME")) / "transfer";
  fs::create_directories(source);
  cv::Mat picture = test::greyPicture(800, 800);
  // Two good faces and three that must be skipped: one file of the wrong length, one without a
  // picture and one with a dot in its name.
  for (const char* name : {"london_001", "london_002", "short", "nopicture", "x.y"}) {
    std::string n = name;
    writeTransferFile(source / (n + ".pt"), 200, 200, 400, n == "short" ? -4 : 0);
    if (n != "nopicture") writeFileAtomic(source / (n + ".jpg"), Image::fromPixels(picture).jpegData(0.9));
  }
  test::LogCapture log;
  std::vector<std::string> made = FaceItem::convertFaces(source, settings);
  // The result lists just the faces that were imported, under their old names and in descending
  // order like a listing.
  EXPECT_EQ(made, (std::vector<std::string>{"london_002", "london_001"}));
  EXPECT_TRUE(log.contains("short.pt"));

  const fs::path docs = FaceItem::docDir();
  for (const std::string& n : made) {
    EXPECT_TRUE(fs::exists(docs / (n + ".pt")));
    EXPECT_TRUE(fs::exists(docs / (n + ".jpg")));
    EXPECT_TRUE(fs::exists(docs / (n + "_thumb.jpg")));
  }
  EXPECT_FALSE(fs::exists(docs / "short.pt"));

  // The stored face: 66 points plus eye centres and forehead, square crop at ratio 0.6.
  auto f = FaceItem::loadStored("london_001", 0, settings);
  ASSERT_NE(f, nullptr);
  // Index 60 of the stored face is 61 of the 68-point markup, as one mouth corner has been dropped
  // before it: 200 + 0.4780 * 400 = 391.2.
  EXPECT_FLOAT_EQ(f->sourcePoints.x[60], 200 + test::kMeanFace68[61][0] * 400);  // inner mouth corner dropped
  // From here on both corners are gone, so the indices differ by two: 63 is 65 of the markup.
  EXPECT_FLOAT_EQ(f->sourcePoints.x[63], 200 + test::kMeanFace68[65][0] * 400);
  // y grows downwards, so a forehead point above the nose bridge has the smaller value.
  EXPECT_LT(f->sourcePoints.y[123], f->sourcePoints.y[27]);
  std::optional<mm> stored = readPointFile(docs / "london_001.pt");
  ASSERT_TRUE(stored);
  // Stored at 0.6 while the current face mode (1) defaults to 0.8.
  EXPECT_FLOAT_EQ(stored->x[250], 0.6f / 0.8f);
}

TEST_F(FaceGalleryTest, SampleSetWithParameters) {
  settings.setFaceMode(FaceMode::Headshot);
  test::writeStoredFace(gallery(), "anna", face(), 1.0f, test::greyPicture(600, 600));
  test::writeStoredFace(fallback(), "bob", face(), 1.0f, test::greyPicture(600, 600));
  test::writeStoredFace(FaceItem::docDir(), "carl", face(), 1.0f, test::greyPicture(600, 600));
  // "param" holds four values for each name: crop ratio, crop type, still time and transition
  // time. The face called "missing" is skipped, but its four values still count, so "bob" takes
  // values 8 to 11 and "carl" 12 to 15.
  writeJson(resources.dir() / "default.json",
            {{"url", {"anna", "missing", "bob", "carl"}},
             {"system", {1, 1, 1, 0}},
             {"param", {0.5, 0, 1.0, 2.0, 0.5, 0, 1.0, 2.0, 0.9, 1, 0.7, 3.5, 0.4, 2.9, 0.2, 1.5}},
             {"audiourl", "track.bundle/01.m4a"},
             {"audiostart", 12.5}});
  std::optional<std::string> music;
  double start = -1;
  std::vector<FaceRef> faces = loadSampleFaces(settings, &music, &start);
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(*faces[0]->galleryName, "anna");
  EXPECT_TRUE(faces[0]->isBuiltIn);
  EXPECT_EQ(*faces[1]->galleryName, "bob");  // found through the sample project's folder
  EXPECT_TRUE(faces[1]->isBuiltIn);
  // The ratio from "param" is used as it stands and not multiplied by the default of the mode,
  // unlike the ratio in a point file.
  EXPECT_EQ(faces[1]->cropRatio, 0.9f);
  EXPECT_EQ(faces[1]->cropType, 1.0f);
  EXPECT_EQ(faces[1]->keepTime, 0.7f);
  EXPECT_EQ(faces[1]->transformTime, 3.5f);
  EXPECT_FALSE(faces[2]->isBuiltIn);
  EXPECT_EQ(faces[2]->cropType, 2.0f);  // 2.9 truncated
  // Type 2 is the portrait crop, 9 / 16 = 0.5625. The tolerance covers sizes in whole pixels.
  EXPECT_NEAR(static_cast<double>(faces[2]->width) / faces[2]->height, 9.0 / 16.0, 0.01);
  ASSERT_TRUE(music);
  EXPECT_EQ(*music, "track.bundle/01.m4a");
  EXPECT_EQ(start, 12.5);
}

TEST_F(FaceGalleryTest, ParamOfTheWrongLengthKeepsTheLoadedCropAndDefaultTimes) {
  settings.setFaceMode(FaceMode::Headshot);
  settings.screenMode = ScreenMode::Landscape;
  test::writeStoredFace(gallery(), "anna", face(), 1.5f, test::greyPicture(600, 600));
  // One face needs four values and three are given, so "param" is ignored as a whole and not used
  // as far as it goes.
  writeJson(resources.dir() / "default.json", {{"url", {"anna"}}, {"system", {1}}, {"param", {0.4, 0, 1.0}}});
  std::optional<std::string> music;
  // -1 is a marker: without audio keys in the file the loader must leave both outputs untouched.
  double start = -1;
  std::vector<FaceRef> faces = loadSampleFaces(settings, &music, &start);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0]->keepTime, 0.3f);
  EXPECT_EQ(faces[0]->transformTime, 4.0f);
  EXPECT_FLOAT_EQ(faces[0]->cropRatio, 0.9f);  // 1.5 x 0.6, as loaded
  EXPECT_EQ(faces[0]->cropType, 1.0f);
  EXPECT_FALSE(music);
  EXPECT_EQ(start, -1);
}

TEST_F(FaceGalleryTest, UnusableSampleSetsGiveNothing) {
  test::writeStoredFace(gallery(), "anna", face(), 1.0f, test::greyPicture(300, 300));
  const fs::path json = resources.dir() / "default.json";
  std::optional<std::string> music;
  double start = 0;
  // This check has to come first, while default.json does not exist yet.
  EXPECT_TRUE(loadSampleFaces(settings, &music, &start).empty()) << "missing default.json";
  // Valid JSON, but an array, so there are no keys to read.
  std::ofstream(json) << "[1, 2]";
  EXPECT_TRUE(loadSampleFaces(settings, &music, &start).empty()) << "not an object";
  writeJson(json, {{"url", {"anna", "anna"}}, {"system", {1}}});
  EXPECT_TRUE(loadSampleFaces(settings, &music, &start).empty()) << "url and system differ in length";
  writeJson(json, {{"url", {"missing"}}, {"system", {1}}});
  EXPECT_TRUE(loadSampleFaces(settings, &music, &start).empty()) << "no face loads";
  // A name that is a path is refused, the others load.
  test::LogCapture log;
  // The path leads back into the gallery to a face that exists, so it is refused for its form and
  // not because nothing is found.
  writeJson(json, {{"url", {"../Gallery.bundle/anna", "anna"}}, {"system", {1, 1}}});
  EXPECT_EQ(loadSampleFaces(settings, &music, &start).size(), 1u);
  EXPECT_TRUE(log.contains("refused"));
  EXPECT_FALSE(music);
}

}  // namespace
}  // namespace fyrnel
