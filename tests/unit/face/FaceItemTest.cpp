/*
 * Checks the in-memory face record on its own, without loading a picture: its zero state, the
 * point list taken from its 256 landmark slots, and the archive form it is stored in. The
 * point-list tests fill the slots with numbers that identify their index and then look for those
 * numbers in the list. The archive tests encode a face and read the result either directly from
 * the archiver's JSON or after a trip through text, so key order, number conversion and absent
 * values are each seen from outside.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>

#include "face/FaceItem.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

// Gives each slot its own value: slot 5 holds (5.25, 1005). The x values end at 255.25, below the
// first y, so a wrong index or swapped axes cannot compare equal, and all of them are exact as
// floats.
FaceItem faceWithNumberedPoints() {
  FaceItem f;
  for (int i = 0; i < 256; ++i) {
    f.sourcePoints.x[i] = static_cast<float>(i) + 0.25f;
    f.sourcePoints.y[i] = 1000.0f + static_cast<float>(i);
  }
  return f;
}

TEST(FaceItemTest, FreshRecordIsAllZero) {
  FaceItem f;
  EXPECT_TRUE(f.sourcePicture.isNull());
  EXPECT_TRUE(f.cropImage.isNull());
  EXPECT_FALSE(f.galleryName.has_value());
  EXPECT_FALSE(f.photoFile.has_value());
  EXPECT_EQ(f.cropMesh.stnum, 0);
  EXPECT_EQ(f.width, 0);
  EXPECT_EQ(f.keepTime, 0.0f);
  EXPECT_FALSE(f.isStored);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(f.sourcePoints.x[i], 0.0f);
    ASSERT_EQ(f.sourcePoints.y[i], 0.0f);
  }
}

TEST(FaceItemTest, PointListLengthByFaceModeAndFlag) {
  struct Case {
    FaceMode facemode;
    int flag;
    std::size_t expected;
  };
  // Only face mode Face with flag 0 drops the last seven entries, 70 - 7 = 63; a nonzero flag
  // brings them back.
  const Case cases[] = {{FaceMode::Face, 0, 63},     {FaceMode::Face, 1, 70},       {FaceMode::Headshot, 0, 70},
                        {FaceMode::Headshot, 1, 70}, {FaceMode::WholePhoto, 0, 70}, {FaceMode::WholePhoto, 1, 70}};
  FaceItem f = faceWithNumberedPoints();
  for (const Case& c : cases) {
    EXPECT_EQ(f.readPointArray(c.flag, faceModeCrop(c.facemode)).size(), c.expected)
        << "face mode " << c.facemode << " flag " << c.flag;
  }
}

TEST(FaceItemTest, PointListMapsEntriesToLandmarks) {
  FaceItem f = faceWithNumberedPoints();
  auto list = f.readPointArray(1, MorphSettings{}.face);
  ASSERT_EQ(list.size(), 70u);
  // Spells out the mapping independently of the code under test. For example, entry 28 must come
  // from landmark 28 + 36 = 64 and so read (64.25, 1064), while entry 69 comes from 69 + 57 = 126.
  auto landmarkOf = [](std::size_t j) -> int {
    if (j <= 26) return static_cast<int>(j);
    if (j >= 27 && j <= 29) return static_cast<int>(j) + 36;  // 63..65
    if (j == 32) return 66;
    if (j == 34) return 67;
    if (j >= 63) return static_cast<int>(j) + 57;  // 120..126
    return static_cast<int>(j);
  };
  for (std::size_t j = 0; j < list.size(); ++j) {
    int L = landmarkOf(j);
    EXPECT_DOUBLE_EQ(list[j].x, static_cast<double>(f.sourcePoints.x[L])) << "entry " << j;
    EXPECT_DOUBLE_EQ(list[j].y, static_cast<double>(f.sourcePoints.y[L])) << "entry " << j;
  }
}

TEST(FaceItemTest, ArchiveWritesTheSevenKeysInOrderAndRoundTrips) {
  FaceItem f;
  f.galleryName = "2016_05_01_09_03_07_3";
  f.isBuiltIn = true;
  f.cropRatio = 0.6f;
  f.cropType = 2.7f;
  f.keepTime = 0.3f;
  f.transformTime = 4.0f;
  f.flipped = true;

  KeyedArchiver coder(f.archiveClassName());
  f.encodeWithCoder(coder);
  std::vector<std::string> keys;
  for (auto it = coder.json().begin(); it != coder.json().end(); ++it) keys.push_back(it.key());
  // This order is not alphabetical, so the JSON object has to keep the order of insertion.
  const std::vector<std::string> expected = {"$class", "gurl", "issystem", "cropratio", "croptype",
                                             "stilltime", "translatetime", "flip"};
  EXPECT_EQ(keys, expected);

  auto back = KeyedUnarchiver::fromText(KeyedArchiver::archivedText(f));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->className(), "FaceItem");
  EXPECT_EQ(back->decodeString("gurl"), f.galleryName);
  EXPECT_EQ(back->decodeInt32("issystem"), 1);
  EXPECT_EQ(back->decodeFloat("cropratio"), 0.6f);
  EXPECT_EQ(back->decodeInt32("croptype"), 2);  // truncated
  EXPECT_EQ(back->decodeFloat("stilltime"), 0.3f);
  EXPECT_EQ(back->decodeFloat("translatetime"), 4.0f);
  EXPECT_EQ(back->decodeInt32("flip"), 1);
}

// The crop type is kept as a float but stored as an int: every float gives a
// defined number, pinned to the int range.
TEST(FaceItemTest, CropTypeIsStoredAsAPinnedWholeNumber) {
  struct Case {
    float cropType;
    std::int32_t stored;
  };
  // Truncation goes toward zero, so -1.5 gives -1, not -2. INT32_MAX rounds up to 2^31 as a float,
  // one past the range, where a plain cast to int would be undefined.
  const Case cases[] = {
      {2.0f, 2},
      {2.7f, 2},
      {-1.5f, -1},
      {static_cast<float>(INT32_MAX), INT32_MAX},  // 2^31 as a float
      {static_cast<float>(INT32_MIN), INT32_MIN},
      {1e30f, INT32_MAX},
      {-1e30f, INT32_MIN},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    FaceItem f;
    f.cropType = c.cropType;
    KeyedArchiver coder(f.archiveClassName());
    f.encodeWithCoder(coder);
    EXPECT_EQ(coder.json()["croptype"], c.stored) << c.cropType;
  }
}

TEST(FaceItemTest, ArchiveOfAnUnnamedFaceHasNoName) {
  FaceItem f;
  auto back = KeyedUnarchiver::fromText(KeyedArchiver::archivedText(f));
  ASSERT_TRUE(back.has_value());
  // An absent name must come back as no value, not as an empty string.
  EXPECT_FALSE(back->decodeString("gurl").has_value());
}

}  // namespace
}  // namespace fyrnel
