/*
 * Exercises editing of a stored face: mirroring, writing back a list of points, archiving and
 * decoding, and re-creating for other modes. Most tests let storedFace write the files of a face
 * to disk and load them again, copy sourcePoints, call an editing method and compare points, crop
 * and files with the copy. The archive tests decode records that carry a name, so the face's files
 * must be on disk before initWithCoder runs. The settings object is shared state: changing its
 * modes between two calls decides which crop the later call makes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "face/FaceItem.h"
#include "face/PointFile.h"
#include "FaceFixtures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so a mode set in settings does not carry over. The
// documents folder does outlast a test, which is why SetUp clears it.
class FaceEditingTest : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    test::clearDocuments();
  }
  test::ScopedResources resources;
  // A stored user face on a picture whose left half is red and right half blue.
  FaceRef storedFace(const std::string& name, int folderKind = 0) const {
    // cv::Mat takes rows before columns, so the picture is 600 wide and 700 high. Scalars are in
    // blue, green, red order, so (255, 0, 0) fills it with blue.
    cv::Mat picture(700, 600, CV_8UC3, cv::Scalar(255, 0, 0));
    picture(cv::Rect(0, 0, 300, 700)).setTo(cv::Scalar(0, 0, 255));
    // The folder written here has to be the one loadStored looks in for the same folderKind: 0 is
    // the documents folder, and 1 the sample gallery below the temporary resources.
    fs::path folder = folderKind == 0 ? FaceItem::docDir() : resources.dir() / "Gallery.bundle";
    test::writeStoredFace(folder, name, test::syntheticFace(120, 200, 300), 1.0f, picture);
    return FaceItem::loadStored(name, folderKind, settings);
  }
};

TEST_F(FaceEditingTest, FlipTwiceRestoresThePointsAndMirrorsPairs) {
  FaceRef f = storedFace("f");
  ASSERT_NE(f, nullptr);
  const mm before = f->sourcePoints;
  // Mirroring maps x to W - x, here with W = 600, and gives the result to the partner landmark.
  // Jaw end 16 lies at 120 + 0.9712 * 300 = 411.36, so after the flip jaw end 0 is at 188.64.
  const float W = static_cast<float>(f->sourcePicture.width());
  f->flip(settings);
  EXPECT_TRUE(f->flipped);
  struct Pair {
    int a, b;
  };
  // The pairs are jaw ends, outer eye corners, eye centres, forehead ends and the inner lip
  // points. The lip pairs are 60/62 and 63/65 because the two inner mouth corners of the 68-point
  // markup are not kept, which shifts the later indices.
  for (Pair p : {Pair{0, 16}, Pair{36, 45}, Pair{66, 67}, Pair{120, 126}, Pair{63, 65}, Pair{60, 62}}) {
    EXPECT_FLOAT_EQ(f->sourcePoints.x[p.a], W - before.x[p.b]) << p.a;
    EXPECT_FLOAT_EQ(f->sourcePoints.y[p.a], before.y[p.b]) << p.a;
    EXPECT_FLOAT_EQ(f->sourcePoints.x[p.b], W - before.x[p.a]) << p.b;
  }
  // Points on the middle line have no partner: they keep their index, and just their x is
  // mirrored.
  for (int self : {8, 27, 30, 33, 51, 57, 61, 64, 123}) {
    EXPECT_FLOAT_EQ(f->sourcePoints.x[self], W - before.x[self]) << self;
    EXPECT_FLOAT_EQ(f->sourcePoints.y[self], before.y[self]) << self;
  }
  // The picture is mirrored too: red now on the right.
  cv::Vec3b right = f->sourcePicture.pixels().at<cv::Vec3b>(350, 550);
  // Channel 2 is red and channel 0 blue. The limits leave room for the JPEG loss of the stored
  // picture.
  EXPECT_GT(right[2], 200);
  EXPECT_LT(right[0], 60);
  EXPECT_EQ(f->cropMesh.stnum, 167);

  f->flip(settings);
  EXPECT_FALSE(f->flipped);
  // All 256 entries are compared, not just the landmarks. x has gone through two float
  // subtractions from 600 and may be off by rounding, while y is merely swapped and swapped back
  // and must match exactly.
  for (int i = 0; i < 256; ++i) {
    ASSERT_NEAR(f->sourcePoints.x[i], before.x[i], 1e-3) << i;
    ASSERT_EQ(f->sourcePoints.y[i], before.y[i]) << i;
  }
  cv::Vec3b left = f->sourcePicture.pixels().at<cv::Vec3b>(350, 50);
  EXPECT_GT(left[2], 200);
  EXPECT_EQ(f->sourcePicture.width(), 600);
}

TEST_F(FaceEditingTest, FlipRecropsForTheCurrentScreenModeAndWritesNothing) {
  FaceRef f = storedFace("f");
  ASSERT_NE(f, nullptr);
  // The time is taken after storedFace has written the point file, so a later write by flip would
  // show as a different time.
  const auto ptTime = fs::last_write_time(FaceItem::docDir() / "f.pt");
  // The mode changes after the face is loaded, so flip has to take the crop type from the settings
  // it is given and not from the crop made at loading.
  settings.screenMode = ScreenMode::Portrait;
  f->flip(settings);
  EXPECT_EQ(f->cropType, 2.0f);
  EXPECT_EQ(fs::last_write_time(FaceItem::docDir() / "f.pt"), ptTime);
}

// A record whose crop type lies beyond every screen mode, at the int's limit
// (a float cannot hold it: it reads as 2^31): the re-crop after a point edit
// keeps the type as it was read, and the record is written back with it.
TEST_F(FaceEditingTest, CropTypeAtTheIntLimitSurvivesTheRecropAndIsWrittenBackAsRead) {
  // The returned face is not needed here. The call puts the files on disk that "gurl" names in the
  // records below.
  ASSERT_NE(storedFace("f"), nullptr);
  // INT32_MIN is exactly -2^31 as a float, but INT32_MAX rounds up to 2^31, one more than an int32
  // can hold. Getting INT32_MAX back from the archive therefore takes a conversion that stops at
  // the limit instead of a plain cast.
  for (const std::int32_t stored : {INT32_MAX, INT32_MIN}) {
    KeyedUnarchiver record(nlohmann::ordered_json{{"$class", "FaceItem"}, {"gurl", "f"},      {"issystem", 0},
                                                  {"cropratio", 1.0},     {"croptype", stored}, {"stilltime", 1.0},
                                                  {"translatetime", 1.0}, {"flip", 0}});
    FaceRef f = FaceItem::initWithCoder(record, settings);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->cropImage) << stored;
    // Writing back the list just read is the smallest point edit: it runs the whole path of
    // rebuilding and re-cropping without moving the landmarks the list carries.
    f->writePointArray(f->readPointArray(0, settings.face), settings.face);
    // Any number but 1 and 2 is the square.
    EXPECT_EQ(f->cropType, static_cast<float>(stored)) << stored;
    EXPECT_EQ(f->width, f->height) << stored;
    auto back = KeyedUnarchiver::fromText(KeyedArchiver::archivedText(*f));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->decodeInt32("croptype"), stored);
  }
}

TEST_F(FaceEditingTest, PointListWithSeventyEntriesTakesTheForeheadAndRebuildsTheNose) {
  FaceRef f = storedFace("f");
  ASSERT_NE(f, nullptr);
  // Mode 1 gives 70 entries: the 63 of mode 0 followed by the seven forehead points 120 to 126.
  // The 63 are the 68 face points less the five nose points that are rebuilt: 27, 28, 29, 32 and
  // 34.
  std::vector<cv::Point2d> list = f->readPointArray(1, settings.face);
  ASSERT_EQ(list.size(), 70u);
  // The shift comes before the two assignments below, so (400, 20) and (111, 222) are final
  // positions and are not moved again. Entry 65 is forehead point 122 because 65 - 63 = 2 and 120
  // + 2 = 122.
  for (auto& pt : list) pt += cv::Point2d(5, -3);  // the whole face moved
  list[65] = {400, 20};                          // forehead point 122
  list[27] = {111, 222};                         // inner lower lip 63, carried in the nose's place
  f->writePointArray(list, settings.face);
  const mm& p = f->sourcePoints;
  EXPECT_FLOAT_EQ(p.x[122], 400);
  EXPECT_FLOAT_EQ(p.y[122], 20);
  EXPECT_FLOAT_EQ(p.x[63], 111);
  EXPECT_FLOAT_EQ(p.y[63], 222);
  // Slot 32 belongs to a rebuilt nose point, so the list uses it to carry eye centre 66.
  EXPECT_FLOAT_EQ(p.x[66], static_cast<float>(list[32].x));  // eye centre
  // The nose follows from its neighbours, whatever the list said.
  EXPECT_FLOAT_EQ(p.x[32], (p.x[31] + p.x[33]) * 0.5f);
  EXPECT_FLOAT_EQ(p.y[34], (p.y[33] + p.y[35]) * 0.5f);
  // Point 27 is the mean of the inner brow ends 21 and 22 and the inner eye corners 39 and 42. It
  // has to be known before 28, and 28 before 29.
  EXPECT_FLOAT_EQ(p.x[27], (p.x[21] + p.x[22] + p.x[39] + p.x[42]) * 0.25f);
  // 28 is 27 mirrored through the midpoint of 39 and 42; 29 halfway between 28 and 30.
  EXPECT_NEAR((p.x[28] + p.x[27]) * 0.5f, (p.x[39] + p.x[42]) * 0.5f, 1e-3);
  EXPECT_NEAR((p.y[28] + p.y[27]) * 0.5f, (p.y[39] + p.y[42]) * 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(p.x[29], (p.x[28] + p.x[30]) * 0.5f);
  EXPECT_FLOAT_EQ(p.y[29], (p.y[28] + p.y[30]) * 0.5f);
  // Stored under the same name.
  std::optional<mm> stored = readPointFile(FaceItem::docDir() / "f.pt");
  ASSERT_TRUE(stored);
  EXPECT_FLOAT_EQ(stored->x[122], 400);
  // Storing the edit replaces the face's own point file. A new name would show up here as a second
  // face.
  EXPECT_EQ(FaceItem::enumFaces(0), std::vector<std::string>{"f"});
}

TEST_F(FaceEditingTest, PointListWithSixtyThreeEntriesKeepsTheForehead) {
  FaceRef f = storedFace("f");
  ASSERT_NE(f, nullptr);
  // The forehead is compared with this copy, since a list of 63 has no entries for points 120 to
  // 126.
  const mm before = f->sourcePoints;
  ASSERT_EQ(settings.faceMode(), FaceMode::Face);
  std::vector<cv::Point2d> list = f->readPointArray(0, settings.face);
  ASSERT_EQ(list.size(), 63u);
  // Moves one jaw point and leaves the other entries as read, so a change elsewhere would come
  // from the unpacking.
  list[10] = {123, 456};
  f->writePointArray(list, settings.face);
  for (int i = 120; i <= 126; ++i) {
    EXPECT_EQ(f->sourcePoints.x[i], before.x[i]) << i;
    EXPECT_EQ(f->sourcePoints.y[i], before.y[i]) << i;
  }
  EXPECT_FLOAT_EQ(f->sourcePoints.x[10], 123);
  // Points the list carries come back where they were.
  for (int i : {0, 26, 30, 31, 33, 35, 62}) EXPECT_FLOAT_EQ(f->sourcePoints.y[i], before.y[i]) << i;
  // The inner lower lip and the eye centres travel in nose slots, so they must be unpacked to 63
  // to 67 before the nose is rebuilt over those slots.
  for (int i : {63, 64, 65, 66, 67}) EXPECT_FLOAT_EQ(f->sourcePoints.x[i], before.x[i]) << i;
}

TEST_F(FaceEditingTest, PointListOfAnotherLengthChangesNothing) {
  FaceRef f = storedFace("f");
  ASSERT_NE(f, nullptr);
  const mm before = f->sourcePoints;
  test::LogCapture log;
  // 64 entries fit neither layout, so the list is rejected as a whole, before a single point is
  // written.
  f->writePointArray(std::vector<cv::Point2d>(64, cv::Point2d(1, 1)), settings.face);
  // Comparing bytes also covers the entries of the record that hold no landmark.
  EXPECT_EQ(std::memcmp(&before, &f->sourcePoints, sizeof before), 0);
  EXPECT_TRUE(log.contains("63 or 70"));
}

TEST_F(FaceEditingTest, EditedSampleFaceIsRecroppedButNotStored) {
  // Folder kind 1 writes to the gallery alone, so the documents folder stays empty unless the edit
  // itself puts something there.
  FaceRef f = storedFace("anna", 1);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->isBuiltIn);
  std::vector<cv::Point2d> list = f->readPointArray(1, settings.face);
  for (auto& pt : list) pt += cv::Point2d(40, 0);
  const float oldXoff = f->xoff;
  f->writePointArray(list, settings.face);
  // The crop follows the face: moving each point 40 pixels to the right moves the crop's left
  // offset by as much, give or take one pixel.
  EXPECT_NEAR(f->xoff, oldXoff + 40, 1.0);
  EXPECT_EQ(test::entryCount(FaceItem::docDir()), 0u);
}

TEST_F(FaceEditingTest, ArchivedMirroredFaceDecodesMirrored) {
  FaceRef f = storedFace("f");
  ASSERT_NE(f, nullptr);
  // flip leaves the point file as it was, so the files still hold these unmirrored points and the
  // archive's "flip" value is what tells the decoder to mirror them again.
  const mm stored = f->sourcePoints;
  f->adjustRatio(0.5f, ScreenMode::Square, settings.face);
  f->keepTime = 1.25f;
  f->transformTime = 2.5f;
  f->flip(settings);
  // Set after the last crop of f, so the crop type expected of g depends on the mode at decoding.
  settings.screenMode = ScreenMode::Landscape;
  std::string text = KeyedArchiver::archivedText(*f);
  auto coder = KeyedUnarchiver::fromText(text);
  ASSERT_TRUE(coder);
  EXPECT_EQ(coder->decodeInt32("flip"), 1);
  FaceRef g = FaceItem::initWithCoder(*coder, settings);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->flipped);
  EXPECT_EQ(*g->galleryName, "f");
  EXPECT_FLOAT_EQ(g->cropRatio, 0.5f);
  // 1.25 and 2.5 have exact binary forms, so they must come through the text unchanged.
  EXPECT_EQ(g->keepTime, 1.25f);
  EXPECT_EQ(g->transformTime, 2.5f);
  EXPECT_EQ(g->cropType, 1.0f);  // re-cropped by the mirroring for the current screen mode
  const float W = static_cast<float>(g->sourcePicture.width());
  // Mirrored exactly once against the stored points. A second mirroring would bring back the
  // stored x.
  EXPECT_FLOAT_EQ(g->sourcePoints.x[0], W - stored.x[16]);
  EXPECT_FLOAT_EQ(g->sourcePoints.x[36], W - stored.x[45]);
}

// Times from a damaged or foreign archive: not numbers, negative or endless
// ones would make the morph empty or never end; they are pinned to 0..60 s.
TEST_F(FaceEditingTest, ArchivedTimesOutsideTheirRangeArePinned) {
  ASSERT_NE(storedFace("f"), nullptr);
  struct Case {
    const char* stored;
    float expected;
  };
  // JSON has no literals for nan and infinity, so those are stored as strings. 1e300 fits a double
  // but not a float, 1e30 fits both, and either ends at 60. The last two cases lie within the
  // range and stay as they are.
  for (Case c : {Case{"\"nan\"", 0.0f}, Case{"-3", 0.0f}, Case{"\"-inf\"", 0.0f}, Case{"\"inf\"", 60.0f},
                 Case{"1e30", 60.0f}, Case{"1e300", 60.0f}, Case{"59.5", 59.5f}, Case{"0.25", 0.25f}}) {
    const std::string text = std::string(R"({"$archive": "fyrnel", "$version": 1, "$top": {"$class": "FaceItem",)") +
                             R"( "gurl": "f", "cropratio": 0.8, "stilltime": )" + c.stored +
                             R"(, "translatetime": )" + c.stored + "}}";
    auto coder = KeyedUnarchiver::fromText(text);
    ASSERT_TRUE(coder) << text;
    FaceRef g = FaceItem::initWithCoder(*coder, settings);
    // A bad time must not cost the face: the record still loads with its picture.
    ASSERT_TRUE(g && g->sourcePicture) << c.stored;
    EXPECT_EQ(g->keepTime, c.expected) << c.stored;
    EXPECT_EQ(g->transformTime, c.expected) << c.stored;
  }
}

// When the photo was taken and its size are kept with the face in the
// project; faces written without them, or with values that are not what
// they say, load as not knowing them.
TEST_F(FaceEditingTest, ArchivedPhotoOriginComesBackAndOddValuesReadAsUnknown) {
  ASSERT_NE(storedFace("f"), nullptr);
  struct Case {
    const char* keys;  // added to the archived face
    // The time needs an optional because negative values are valid, so no number is free to mean
    // unknown. For width and height 0 can do that.
    std::optional<std::int64_t> taken;
    int width, height;
  };
  // The time must be a JSON integer that fits 64 signed bits: 1.5e9 is a whole value but written
  // as a floating number, and 18446744073709551615 is 2^64 - 1. Width and height count as a pair,
  // so if one is absent, not positive or too large, both read as 0.
  const Case cases[] = {
      {"", std::nullopt, 0, 0},
      {R"(, "taken": 1500000000, "photowidth": 4032, "photoheight": 3024)", 1500000000, 4032, 3024},
      {R"(, "taken": -86400)", -86400, 0, 0},  // a scan of a photo from 1969
      {R"(, "taken": "2017:07:14 02:40:00")", std::nullopt, 0, 0},
      {R"(, "taken": 1.5e9)", std::nullopt, 0, 0},
      {R"(, "taken": 18446744073709551615)", std::nullopt, 0, 0},
      {R"(, "photowidth": 4032)", std::nullopt, 0, 0},
      {R"(, "photowidth": 0, "photoheight": 3024)", std::nullopt, 0, 0},
      {R"(, "photowidth": -4032, "photoheight": 3024)", std::nullopt, 0, 0},
      {R"(, "photowidth": 4032, "photoheight": 1000000)", std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"$archive": "fyrnel", "$version": 1, "$top": {"$class": "FaceItem",)") +
                             R"( "gurl": "f", "cropratio": 0.8, "stilltime": 1, "translatetime": 1)" + c.keys + "}}";
    auto coder = KeyedUnarchiver::fromText(text);
    ASSERT_TRUE(coder) << text;
    FaceRef g = FaceItem::initWithCoder(*coder, settings);
    ASSERT_TRUE(g && g->sourcePicture) << c.keys;
    EXPECT_EQ(g->origin.taken, c.taken) << c.keys;
    EXPECT_EQ(g->origin.width, c.width) << c.keys;
    EXPECT_EQ(g->origin.height, c.height) << c.keys;
    // Written again, the face says what it knows and nothing else.
    auto again = KeyedUnarchiver::fromText(KeyedArchiver::archivedText(*g));
    ASSERT_TRUE(again);
    // An unknown value is left out when writing, not written as 0, so a second load sees the same
    // as the first.
    EXPECT_EQ(again->containsValueForKey("taken"), c.taken.has_value()) << c.keys;
    EXPECT_EQ(again->containsValueForKey("photowidth"), c.width > 0) << c.keys;
    if (c.taken) {
      EXPECT_EQ(again->decodeInt64("taken"), *c.taken) << c.keys;
    }
  }
}

TEST_F(FaceEditingTest, ArchiveOfAFaceWithoutFilesDecodesAsAnEmptyRecord) {
  // This face was never saved, so its archive names files that do not exist.
  FaceItem ghost;
  ghost.galleryName = "gone";
  ghost.cropRatio = 0.6f;
  auto coder = KeyedUnarchiver::fromText(KeyedArchiver::archivedText(ghost));
  ASSERT_TRUE(coder);
  FaceRef g = FaceItem::initWithCoder(*coder, settings);
  // Callers get an object even when the files are gone, so they have to test the picture and not
  // the pointer. The archived ratio 0.6 and the name are dropped too.
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->sourcePicture.isNull());
  EXPECT_TRUE(g->cropImage.isNull());
  EXPECT_EQ(g->cropMesh.stnum, 0);
  EXPECT_EQ(g->cropRatio, 0.0f);
  EXPECT_FALSE(g->galleryName);
}

TEST_F(FaceEditingTest, ReCreateKeepsTheRatioRelativeToTheFaceMode) {
  settings.setFaceMode(FaceMode::Headshot);
  FaceRef f = storedFace("f");
  ASSERT_NE(f, nullptr);
  // The scale is relative to the default ratio of the face mode. In Face mode, with a default of
  // 0.8, reCreate gives 1.5 * 0.8 = 1.2.
  f->cropRatioScale = 1.5f;
  settings.setFaceMode(FaceMode::Face);
  settings.screenMode = ScreenMode::Portrait;
  f->reCreate(settings);
  EXPECT_FLOAT_EQ(f->cropRatio, 1.2f);
  EXPECT_EQ(f->cropType, 2.0f);
  EXPECT_EQ(f->cropMesh.stnum, 167);
  // Going to the whole photo also changes the mesh, from 167 to 220, so the crop and the mesh have
  // to be rebuilt together.
  settings.setFaceMode(FaceMode::WholePhoto);
  f->reCreate(settings);
  EXPECT_FLOAT_EQ(f->cropRatio, 30.0f);  // whole picture
  EXPECT_EQ(f->cropMesh.stnum, 220);
}

}  // namespace
}  // namespace fyrnel
