// The built-in tracks and sound effects the build generates: present where
// the music list looks, readable as music, of the promised lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "audio/MusicSource.h"
#include "audio/MusicSetting.h"
#include "platform/Paths.h"
#include "platform/media/Asset.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Checks that the generated audio can be found, opened and is of a suitable length. Both tests
// list a directory and examine each entry, so a file added there later has to meet the same
// limits.
TEST(BuiltInAudioTest, TrackBundleHoldsFourPiecesOfHalfAMinuteToNinetySeconds) {
  fs::path dir = paths::resourceDir() / "track.bundle";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_GE(names.size(), 4u);
  for (const char* needed : {"A06_Morning Snowflake.mp4", "A02_Landra's Dream.mp4"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
  }
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    MusicSource item;
    item.type = 0;
    item.url = name;
    // The item carries only a type and a bare name, so this also tests that fullurl() finds a file
    // for each name listed.
    auto asset = media::FileAsset::open(*item.fullurl());
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(asset->firstTrack(media::MediaKind::Audio), nullptr);
    EXPECT_GE(asset->duration(), 30.0);
    EXPECT_LE(asset->duration(), 90.0);
    auto music = MusicSetting::defaultsFor(item).fullass(kNoLengthLimit);
    ASSERT_NE(music, nullptr);
  }
}

TEST(BuiltInAudioTest, EverySoundEffectFolderHasShortEffects) {
  for (int type : {5, 10, 11, 12, 13, 14, 15, 16, 17}) {
    SCOPED_TRACE(type);
    fs::path folder = *musicFolderForType(type);
    int count = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
      auto asset = media::FileAsset::open(e.path());
      // The asset is dereferenced next, so a file that cannot be opened ends the test here.
      ASSERT_NE(asset, nullptr) << e.path();
      EXPECT_NE(asset->firstTrack(media::MediaKind::Audio), nullptr);
      EXPECT_GT(asset->duration(), 0.03);
      EXPECT_LT(asset->duration(), 10.0);
      ++count;
    }
    // Also catches an empty folder, where the checks in the loop would never run.
    EXPECT_GE(count, 2);
  }
}

}  // namespace
}  // namespace fyrnel
