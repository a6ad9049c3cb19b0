#include <gtest/gtest.h>

#include "platform/Preferences.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  std::shared_ptr<Preferences> prefs_ = Preferences::inMemory();
};

TEST_F(SettingsTest, FirstLaunchValues) {
  for (const MorphSettings& m : {readMorphSettings(*prefs_), MorphSettings{}}) {
    EXPECT_FLOAT_EQ(m.keepTime, 0.3f);
    EXPECT_FLOAT_EQ(m.transTime, 4.0f);
    EXPECT_EQ(m.screenMode, ScreenMode::Square);
    EXPECT_EQ(m.repeatMode, RepeatMode::Loop);
    EXPECT_EQ(m.faceMode(), FaceMode::Face);
    EXPECT_FALSE(m.face.alignEyes);
    EXPECT_FLOAT_EQ(m.face.cropRatio, 0.8f);
    EXPECT_FLOAT_EQ(m.face.cropmin, 0.4f);
    EXPECT_FLOAT_EQ(m.face.cropmax, 1.0f);
    EXPECT_FLOAT_EQ(m.face.headroom, 0.0f);
  }
  // Reading writes nothing back.
  EXPECT_FALSE(prefs_->hasKey(kKeepTimeKey));
  EXPECT_FALSE(prefs_->hasKey(kFaceModeKey));
}

TEST_F(SettingsTest, StoredTimesAreClampedOnRead) {
  struct Case {
    float stored;
    float keep;   // as keep time
    float trans;  // as transform time
  };
  const Case cases[] = {
      {25.0f, 10.0f, 10.0f}, {0.005f, 0.3f, 4.0f}, {0.0f, 0.3f, 4.0f},  {-3.0f, 0.3f, 4.0f},
      // 0.01f is just below 0.01 in double precision, so it takes the default.
      {0.01f, 0.3f, 4.0f},   {0.02f, 0.02f, 0.02f}, {10.0f, 10.0f, 10.0f}, {2.5f, 2.5f, 2.5f},
  };
  for (const Case& c : cases) {
    prefs_->setFloat(kKeepTimeKey, c.stored);
    prefs_->setFloat(kTransTimeKey, c.stored);
    const MorphSettings m = readMorphSettings(*prefs_);
    EXPECT_FLOAT_EQ(m.keepTime, c.keep) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.transTime, c.trans) << "stored " << c.stored;
  }
}

// The face mode is stored as 1 (head shot), 0 (face) or 2 (whole photo), as
// projects store it; any other number, from a damaged or hand-edited file, is
// the whole photo and is written back as 2. Each mode brings its crop
// parameters.
TEST_F(SettingsTest, StoredFaceModeConvention) {
  struct Case {
    std::int64_t stored;
    FaceMode facemode;
    float cropRatio;
    float cropmin;
    float headroom;
    std::int64_t writtenBack;
  };
  const Case cases[] = {
      {0, FaceMode::Face, 0.8f, 0.4f, 0.0f, 0},
      {1, FaceMode::Headshot, 0.6f, 0.2f, 0.5f, 1},
      {2, FaceMode::WholePhoto, 20.0f, 0.4f, 0.0f, 2},
      {7, FaceMode::WholePhoto, 20.0f, 0.4f, 0.0f, 2},
      {-1, FaceMode::WholePhoto, 20.0f, 0.4f, 0.0f, 2},
      {INT64_MAX, FaceMode::WholePhoto, 20.0f, 0.4f, 0.0f, 2},
      {std::int64_t{1} << 32, FaceMode::WholePhoto, 20.0f, 0.4f, 0.0f, 2},
      {std::int64_t{1} << 32 | 1, FaceMode::WholePhoto, 20.0f, 0.4f, 0.0f, 2},
  };
  for (const Case& c : cases) {
    prefs_->setInteger(kFaceModeKey, c.stored);
    const MorphSettings m = readMorphSettings(*prefs_);
    EXPECT_EQ(m.faceMode(), c.facemode) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.face.cropRatio, c.cropRatio) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.face.cropmin, c.cropmin) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.face.cropmax, 1.0f) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.face.headroom, c.headroom) << "stored " << c.stored;
    auto out = Preferences::inMemory();
    ASSERT_TRUE(writeMorphSettings(m, *out));
    EXPECT_EQ(out->integerForKey(kFaceModeKey), c.writtenBack) << "stored " << c.stored;
  }
}

// The repeat mode is stored as 0 (loop back to the first face) or 1 (end on
// the last); any other stored number ends on the last face, and is written
// back as 1.
TEST_F(SettingsTest, StoredRepeatModeConvention) {
  struct Case {
    std::int64_t stored;
    RepeatMode mode;
    std::int64_t writtenBack;
  };
  const Case cases[] = {
      {0, RepeatMode::Loop, 0},
      {1, RepeatMode::EndOnLast, 1},
      {2, RepeatMode::EndOnLast, 1},
      {-1, RepeatMode::EndOnLast, 1},
  };
  for (const Case& c : cases) {
    prefs_->setInteger(kRepeatModeKey, c.stored);
    const MorphSettings m = readMorphSettings(*prefs_);
    EXPECT_EQ(m.repeatMode, c.mode) << "stored " << c.stored;
    auto out = Preferences::inMemory();
    ASSERT_TRUE(writeMorphSettings(m, *out));
    EXPECT_EQ(out->integerForKey(kRepeatModeKey), c.writtenBack) << "stored " << c.stored;
  }
}

// The screen mode is stored as 0 (square), 1 (landscape) or 2 (portrait);
// any other number, from a damaged or hand-edited file, is the square mode
// of a first launch and is written back as 0.
TEST_F(SettingsTest, StoredScreenModeConvention) {
  struct Case {
    std::int64_t stored;
    ScreenMode mode;
    std::int64_t writtenBack;
  };
  const Case cases[] = {
      {0, ScreenMode::Square, 0},         {1, ScreenMode::Landscape, 1},
      {2, ScreenMode::Portrait, 2},       {3, ScreenMode::Square, 0},
      {-1, ScreenMode::Square, 0},        {7, ScreenMode::Square, 0},
      {INT64_MAX, ScreenMode::Square, 0}, {std::int64_t{1} << 32 | 1, ScreenMode::Square, 0},
  };
  for (const Case& c : cases) {
    prefs_->setInteger(kScreenModeKey, c.stored);
    const MorphSettings m = readMorphSettings(*prefs_);
    EXPECT_EQ(m.screenMode, c.mode) << "stored " << c.stored;
    auto out = Preferences::inMemory();
    ASSERT_TRUE(writeMorphSettings(m, *out));
    EXPECT_EQ(out->integerForKey(kScreenModeKey), c.writtenBack) << "stored " << c.stored;
  }
}

// Each mode written gives its number, whatever the mode before it was.
TEST_F(SettingsTest, EachFaceModeIsWrittenAsItsStoredNumber) {
  struct Case {
    FaceMode mode;
    std::int64_t stored;
  };
  const Case cases[] = {{FaceMode::Headshot, 1}, {FaceMode::Face, 0}, {FaceMode::WholePhoto, 2}};
  for (const Case& c : cases) {
    for (FaceMode before : {FaceMode::Headshot, FaceMode::Face, FaceMode::WholePhoto}) {
      MorphSettings m;
      m.setFaceMode(before);
      m.setFaceMode(c.mode);
      EXPECT_EQ(m.faceMode(), c.mode);
      ASSERT_TRUE(writeMorphSettings(m, *prefs_));
      EXPECT_EQ(prefs_->integerForKey(kFaceModeKey), c.stored) << c.mode << " after " << before;
      EXPECT_EQ(readMorphSettings(*prefs_).face, m.face) << c.mode << " after " << before;
    }
  }
}

// A face mode brings its crop parameters but leaves the eye alignment, which
// belongs to the project, as it was.
TEST_F(SettingsTest, ChoosingAFaceModeKeepsTheEyeAlignment) {
  for (bool align : {true, false}) {
    MorphSettings m;
    m.face.alignEyes = align;
    m.setFaceMode(FaceMode::Headshot);
    EXPECT_FLOAT_EQ(m.face.headroom, 0.5f);
    EXPECT_EQ(m.face.alignEyes, align);
    m.setFaceMode(FaceMode::WholePhoto);
    EXPECT_FLOAT_EQ(m.face.cropRatio, 20.0f);
    EXPECT_EQ(m.face.alignEyes, align);
  }
}

TEST_F(SettingsTest, WritingStoresAllFiveKeysAsGiven) {
  MorphSettings m;
  m.keepTime = 15.0f;  // stored as given, clamped only when read again
  m.transTime = 3.0f;
  m.screenMode = ScreenMode::Portrait;
  m.repeatMode = RepeatMode::EndOnLast;
  m.setFaceMode(FaceMode::Headshot);
  ASSERT_TRUE(writeMorphSettings(m, *prefs_));
  EXPECT_FLOAT_EQ(prefs_->floatForKey(kKeepTimeKey), 15.0f);
  EXPECT_FLOAT_EQ(prefs_->floatForKey(kTransTimeKey), 3.0f);
  EXPECT_EQ(prefs_->integerForKey(kScreenModeKey), 2);
  EXPECT_EQ(prefs_->integerForKey(kRepeatModeKey), 1);
  EXPECT_EQ(prefs_->integerForKey(kFaceModeKey), 1);
  EXPECT_FLOAT_EQ(readMorphSettings(*prefs_).keepTime, 10.0f);
}

TEST_F(SettingsTest, SettingsPersistThroughThePreferencesFile) {
  auto file = paths::documentsDir().parent_path() / "settings-roundtrip.json";
  std::filesystem::remove(file);
  MorphSettings m;
  m.keepTime = 1.5f;
  m.screenMode = ScreenMode::Landscape;
  m.repeatMode = RepeatMode::EndOnLast;
  m.setFaceMode(FaceMode::Headshot);
  ASSERT_TRUE(writeMorphSettings(m, *Preferences::fromFile(file)));

  EXPECT_EQ(readMorphSettings(*Preferences::fromFile(file)), m);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace fyrnel
