/*
 * Checks a cache that keeps face detections on disk under a hash of the photo's bytes. Each test
 * writes small files into its own empty folder, turns them into keys with `keyOfFile`, and passes
 * those keys to `store` and `find`. The files hold plain text, since only their bytes matter here
 * and no detector runs. The last test edits a stored JSON entry on disk to see which changes make
 * `find` return nothing.
 */
#include "detect/DetectionCache.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

class DetectionCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders; the
    // removal below clears what an earlier run with the same id left behind.
    dir_ = fs::temp_directory_path() / ("fyrnel-cache-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned. Binary mode keeps them exactly as given, which the hash depends on.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

// Coordinates such as 100 + 3 * 0.123456 have no short decimal form, so they come back equal only
// if the entry keeps enough digits for a float.
LargestFace someFace() {
  LargestFace f;
  f.faces = 2;
  f.degrees = -90;
  f.box = cv::RotatedRect(cv::Point2f(120.5f, 80.25f), cv::Size2f(64, 72), 90);
  Landmarks m{};
  m.count = 68;
  for (int i = 0; i < 68; ++i) {
    m.x[i] = 100.0f + i * 0.123456f;
    m.y[i] = 50.0f - i * 1.0e-3f;
  }
  f.points = m;
  return f;
}

TEST_F(DetectionCacheTest, KeysFollowTheContentNotTheName) {
  const fs::path a = write("a.jpg", "abc");
  const fs::path copy = write("renamed copy.jpg", "abc");
  const fs::path changed = write("a2.jpg", "abd");
  // The FIPS 180-2 test vector for "abc".
  EXPECT_EQ(DetectionCache::keyOfFile(a).value_or(""),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two empty optionals would also compare equal; the check of the known hash above rules that out
  // for `a`.
  EXPECT_EQ(DetectionCache::keyOfFile(copy), DetectionCache::keyOfFile(a));
  EXPECT_NE(DetectionCache::keyOfFile(changed), DetectionCache::keyOfFile(a));
  EXPECT_FALSE(DetectionCache::keyOfFile(dir_ / "missing.jpg").has_value());
  EXPECT_FALSE(DetectionCache::keyOfFile(dir_).has_value()) << "a folder has no content key";
}

TEST_F(DetectionCacheTest, StoredDetectionsComeBackExactlyAndFacelessOnesToo) {
  const DetectionCache cache(dir_ / "cache");
  const std::string key = DetectionCache::keyOfFile(write("p.jpg", "photo")).value();
  EXPECT_FALSE(cache.find(key).has_value());
  const LargestFace f = someFace();
  ASSERT_TRUE(cache.store(key, f));
  const std::optional<LargestFace> back = cache.find(key);
  ASSERT_TRUE(back && back->points);
  EXPECT_EQ(back->faces, 2);
  EXPECT_EQ(back->degrees, -90);
  EXPECT_EQ(back->box.center, f.box.center);
  EXPECT_EQ(back->box.size, f.box.size);
  for (int i = 0; i < 68; ++i) {
    ASSERT_EQ(back->points->x[i], f.points->x[i]) << i;
    ASSERT_EQ(back->points->y[i], f.points->y[i]) << i;
  }

  const std::string none = DetectionCache::keyOfFile(write("n.jpg", "no face here")).value();
  ASSERT_TRUE(cache.store(none, LargestFace{}));
  // The outer optional tells whether the photo has an entry, `points` whether a face was found in
  // it.
  const std::optional<LargestFace> empty = cache.find(none);
  ASSERT_TRUE(empty.has_value()) << "a photo without a face is not detected again either";
  EXPECT_EQ(empty->faces, 0);
  EXPECT_FALSE(empty->points.has_value());
}

TEST_F(DetectionCacheTest, DamagedOrForeignEntriesAreNotTrusted) {
  const DetectionCache cache(dir_ / "cache");
  const std::string key = DetectionCache::keyOfFile(write("p.jpg", "photo")).value();
  ASSERT_TRUE(cache.store(key, someFace()));
  const fs::path entry = dir_ / "cache" / key.substr(0, 2) / (key + ".json");
  ASSERT_TRUE(fs::exists(entry));
  const std::optional<Bytes> good = readWholeFile(entry);
  ASSERT_TRUE(good);
  const std::string text(good->begin(), good->end());
  // Edits a copy of the good entry at the first match. A pattern that is not found fails the test,
  // as the entry would otherwise stay undamaged unnoticed.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    const auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  };
  // As long as a real key and all hex digits, so the entry differs only in whose key it names.
  const std::string other(64, 'a');
  const std::string damaged[] = {
      text.substr(0, text.size() / 2),                                            // cut short
      replaced("\"version\":" + std::to_string(kDetectionVersion),
               "\"version\":" + std::to_string(kDetectionVersion - 1)),               // another detector
      replaced("\"key\":\"" + key + "\"", "\"key\":\"" + other + "\""),           // another photo's
      replaced("\"faces\":2", "\"faces\":-1"),
      replaced("\"points\":[[", "\"points\":[[1e999,0],["),                       // not a number
      replaced("\"points\":[[", "\"points\":[["),                                 // (control: unchanged)
  };
  // Stops before the last element, the control. Each write replaces the whole entry, so damages do
  // not add up.
  for (std::size_t i = 0; i + 1 < std::size(damaged); ++i) {
    ASSERT_TRUE(writeFileAtomic(entry, damaged[i]));
    EXPECT_FALSE(cache.find(key).has_value()) << i << ": " << damaged[i].substr(0, 80);
  }
  ASSERT_TRUE(writeFileAtomic(entry, damaged[std::size(damaged) - 1]));
  EXPECT_TRUE(cache.find(key).has_value()) << "the unchanged entry still reads";
  EXPECT_FALSE(cache.find("../../etc/passwd").has_value()) << "only hex keys name files";
  EXPECT_FALSE(cache.store("../x", someFace()));

  // A regular file cannot hold subfolders, so the entry has nowhere to go and `store` must report
  // failure.
  write("blocker", "a file where the cache folder should be");
  EXPECT_FALSE(DetectionCache(dir_ / "blocker").store(key, someFace()));
}

}  // namespace
}  // namespace fyrnel
