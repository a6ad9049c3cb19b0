/*
 * Checks the key-value store, both in memory and backed by a JSON file. The in-memory stores show
 * what a read gives for an absent key or for a value of another kind. The file-backed ones set
 * values, call synchronize and then look at the file again, through a second store or straight
 * through the JSON parser. Files sit in the temporary folder under fixed names, so a test removes
 * or overwrites its own first.
 */
#include <gtest/gtest.h>

#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

fs::path prefsFile(const char* name) { return paths::tempDir() / name; }

TEST(PreferencesTest, MissingKeysReadAsZero) {
  auto p = Preferences::inMemory();
  EXPECT_EQ(p->floatForKey("keeptime"), 0.0f);
  EXPECT_EQ(p->integerForKey("facemode"), 0);
  EXPECT_EQ(p->stringForKey("name"), "");
  EXPECT_FALSE(p->hasKey("keeptime"));
}

TEST(PreferencesTest, NumbersConvertBetweenKinds) {
  auto p = Preferences::inMemory();
  p->setFloat("f", 2.75f);
  p->setInteger("i", -1);
  p->setString("s", "text");
  EXPECT_EQ(p->floatForKey("f"), 2.75f);
  // The fraction is cut off, not rounded: 2.75 gives 2, where rounding would give 3.
  EXPECT_EQ(p->integerForKey("f"), 2);
  EXPECT_EQ(p->floatForKey("i"), -1.0f);
  EXPECT_EQ(p->integerForKey("i"), -1);
  // Text that is no number reads as zero, just like a missing key; only hasKey tells the two
  // apart.
  EXPECT_EQ(p->integerForKey("s"), 0);
  p->removeKey("f");
  EXPECT_FALSE(p->hasKey("f"));
}

TEST(PreferencesTest, FileStoreRoundTrips) {
  auto file = prefsFile("prefs-roundtrip.json");
  // A file left by an earlier run would fail the hasKey check below.
  fs::remove(file);
  {
    auto p = Preferences::fromFile(file);
    EXPECT_FALSE(p->hasKey("keeptime"));
    p->setFloat("keeptime", 0.3f);
    p->setInteger("screenmode", 2);
    ASSERT_TRUE(p->synchronize());
  }
  auto q = Preferences::fromFile(file);
  EXPECT_EQ(q->floatForKey("keeptime"), 0.3f);
  EXPECT_EQ(q->integerForKey("screenmode"), 2);
  // The file is plain JSON with the values as written.
  auto text = readWholeFile(file);
  ASSERT_TRUE(text.has_value());
  auto json = nlohmann::json::parse(text->begin(), text->end());
  EXPECT_EQ(json["screenmode"], 2);
  // The float 0.3f widened to double is about 0.3000000119, which this comparison would reject, so
  // the file has to hold the short decimal 0.3.
  EXPECT_DOUBLE_EQ(json["keeptime"].get<double>(), 0.3);
}

TEST(PreferencesTest, MalformedFileReadsEmptyAndIsRewrittenWhole) {
  // Cut off, valid but not an object, not JSON, and empty: all four must act as a store without
  // keys.
  for (std::string_view bad : {"{\"keeptime\": 2.0,", "[1,2]", "\x01\x02garbage", ""}) {
    auto file = prefsFile("prefs-bad.json");
    ASSERT_TRUE(writeFileAtomic(file, bad));
    auto p = Preferences::fromFile(file);
    EXPECT_FALSE(p->hasKey("keeptime"));
    EXPECT_EQ(p->floatForKey("keeptime"), 0.0f);
    p->setInteger("repeatmode", 1);
    ASSERT_TRUE(p->synchronize());
    auto text = readWholeFile(file);
    ASSERT_TRUE(text.has_value());
    auto json = nlohmann::json::parse(text->begin(), text->end(), nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json, nlohmann::json({{"repeatmode", 1}}));
  }
}

TEST(PreferencesTest, UnwritableFileReportsFailure) {
  auto p = Preferences::fromFile("/proc/fyrnel-cannot-write/preferences.json");
  p->setInteger("x", 1);
  EXPECT_FALSE(p->synchronize());
  EXPECT_EQ(p->integerForKey("x"), 1);  // the value stays in memory
}

}  // namespace
}  // namespace fyrnel
