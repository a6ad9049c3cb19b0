#include <gtest/gtest.h>

#include "platform/Preferences.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = Preferences::inMemory();
    Preferences::setStandard(prefs_);
    resetSettingsForTesting();
  }
  std::shared_ptr<Preferences> prefs_;
};

TEST_F(SettingsTest, ValuesBeforeTheFirstLoad) {
  EXPECT_FLOAT_EQ(currentKeepTime(), 0.3f);
  EXPECT_FLOAT_EQ(currentTransTime(), 4.0f);
  EXPECT_EQ(currentModeSettings().cropratio, 0.0f);
  EXPECT_EQ(currentModeSettings().facemode, 0.0f);
}

TEST_F(SettingsTest, FirstLaunchValues) {
  loadSettings();
  EXPECT_FLOAT_EQ(currentKeepTime(), 0.3f);
  EXPECT_FLOAT_EQ(currentTransTime(), 4.0f);
  EXPECT_EQ(currentScreenMode(), 0);
  EXPECT_EQ(currentRepeatMode(), 0);
  const ModeSettings& m = currentModeSettings();
  EXPECT_EQ(m.facemode, 1.0f);
  EXPECT_FLOAT_EQ(m.cropratio, 0.8f);
  EXPECT_FLOAT_EQ(m.cropmin, 0.4f);
  EXPECT_FLOAT_EQ(m.cropmax, 1.0f);
  EXPECT_FLOAT_EQ(m.headroom, 0.0f);
  // Loading writes nothing back.
  EXPECT_FALSE(prefs_->hasKey(kKeepTimeKey));
  EXPECT_FALSE(prefs_->hasKey(kFaceModeKey));
}

TEST_F(SettingsTest, StoredTimesAreClampedOnLoad) {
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
    loadSettings();
    EXPECT_FLOAT_EQ(currentKeepTime(), c.keep) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(currentTransTime(), c.trans) << "stored " << c.stored;
  }
}

TEST_F(SettingsTest, StoredFaceModeConvention) {
  struct Case {
    std::int64_t stored;
    float facemode;
    float cropratio;
    float cropmin;
    float headroom;
    std::int64_t writtenBack;
  };
  const Case cases[] = {
      {0, 1.0f, 0.8f, 0.4f, 0.0f, 0},
      {1, 0.0f, 0.6f, 0.2f, 0.5f, 1},
      {2, 2.0f, 20.0f, 0.4f, 0.0f, 2},
      {7, 2.0f, 20.0f, 0.4f, 0.0f, 2},
      {-1, 2.0f, 20.0f, 0.4f, 0.0f, 2},
  };
  for (const Case& c : cases) {
    prefs_->setInteger(kFaceModeKey, c.stored);
    loadSettings();
    const ModeSettings& m = currentModeSettings();
    EXPECT_EQ(m.facemode, c.facemode) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.cropratio, c.cropratio) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.cropmin, c.cropmin) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.cropmax, 1.0f) << "stored " << c.stored;
    EXPECT_FLOAT_EQ(m.headroom, c.headroom) << "stored " << c.stored;
    saveSettings();
    EXPECT_EQ(prefs_->integerForKey(kFaceModeKey), c.writtenBack) << "stored " << c.stored;
  }
}

TEST_F(SettingsTest, SetFaceModeStoresTheExchangedValue) {
  loadSettings();
  setFaceMode(1);
  EXPECT_EQ(prefs_->integerForKey(kFaceModeKey), 0);
  setFaceMode(0);
  EXPECT_EQ(prefs_->integerForKey(kFaceModeKey), 1);
  EXPECT_FLOAT_EQ(currentModeSettings().headroom, 0.5f);
  setFaceMode(5);
  EXPECT_EQ(currentModeSettings().facemode, 2.0f);
  EXPECT_FLOAT_EQ(currentModeSettings().cropratio, 20.0f);
  EXPECT_EQ(prefs_->integerForKey(kFaceModeKey), 2);
}

TEST_F(SettingsTest, KeepTimeIsNotClampedUntilTheNextLoad) {
  loadSettings();
  setKeepTime(15.0f);
  EXPECT_FLOAT_EQ(currentKeepTime(), 15.0f);
  EXPECT_FLOAT_EQ(prefs_->floatForKey(kKeepTimeKey), 15.0f);
  loadSettings();
  EXPECT_FLOAT_EQ(currentKeepTime(), 10.0f);
}

TEST_F(SettingsTest, EverySetterWritesAllFiveKeys) {
  loadSettings();
  setKeepTime(2.0f);
  setTransTime(3.0f);
  setScreenMode(2);
  setFaceMode(0);
  // Each setter rewrites every key with its current value: clear the store,
  // toggle the repeat mode, and all five are back.
  auto fresh = Preferences::inMemory();
  Preferences::setStandard(fresh);
  setRepeatMode(1);
  EXPECT_FLOAT_EQ(fresh->floatForKey(kKeepTimeKey), 2.0f);
  EXPECT_FLOAT_EQ(fresh->floatForKey(kTransTimeKey), 3.0f);
  EXPECT_EQ(fresh->integerForKey(kScreenModeKey), 2);
  EXPECT_EQ(fresh->integerForKey(kRepeatModeKey), 1);
  EXPECT_EQ(fresh->integerForKey(kFaceModeKey), 1);
}

TEST_F(SettingsTest, SettingsPersistThroughThePreferencesFile) {
  auto file = paths::documentsDir().parent_path() / "settings-roundtrip.json";
  std::filesystem::remove(file);
  Preferences::setStandard(Preferences::fromFile(file));
  loadSettings();
  setKeepTime(1.5f);
  setScreenMode(1);
  setFaceMode(0);

  Preferences::setStandard(Preferences::fromFile(file));
  resetSettingsForTesting();
  loadSettings();
  EXPECT_FLOAT_EQ(currentKeepTime(), 1.5f);
  EXPECT_FLOAT_EQ(currentTransTime(), 4.0f);
  EXPECT_EQ(currentScreenMode(), 1);
  EXPECT_EQ(currentModeSettings().facemode, 0.0f);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace fyrnel
