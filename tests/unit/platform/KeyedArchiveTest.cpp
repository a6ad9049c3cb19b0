/*
 * Writes small objects to JSON text or to a file and reads them back key by key. Writing starts at
 * archivedText or archiveToFile, which get an object's fields through its encodeWithCoder; nested
 * objects take the same route, so the JSON nests as the objects do. Reading starts at fromText or
 * fromFile, whose result is an optional that must be tested before it is used. The two sides share
 * nothing but the key strings, so a key changed in encodeWithCoder must be changed in the tests
 * that read it.
 */
#include <gtest/gtest.h>

#include "platform/KeyedArchive.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

struct Leaf : Archivable {
  std::string name;
  float value = 0;
  std::string archiveClassName() const override { return "Leaf"; }
  void encodeWithCoder(KeyedArchiver& c) const override {
    c.encodeString("name", name);
    c.encodeFloat("value", value);
  }
};

// Covers the kinds of value the coder takes: numbers, a flag, one nested object and a list of
// them. The count is stored apart from the list, so the two can be checked separately.
struct Root : Archivable {
  std::vector<Leaf> leaves;
  Leaf single;
  std::string archiveClassName() const override { return "Root"; }
  void encodeWithCoder(KeyedArchiver& c) const override {
    c.encodeInt32("count", static_cast<std::int32_t>(leaves.size()));
    c.encodeObject("single", single);
    std::vector<const Archivable*> list;
    // The list holds pointers into leaves, not copies, so leaves must not change until
    // encodeObjects has returned.
    for (const auto& l : leaves) list.push_back(&l);
    c.encodeObjects("leaves", list);
    c.encodeDouble("pi", 3.141592653589793);
    c.encodeBool("on", true);
    // 2^40 needs more than 32 bits, so a value cut to an int32 on the way would not compare equal.
    c.encodeInt64("big", 1LL << 40);
  }
};

TEST(KeyedArchiveTest, NestedObjectsRoundTrip) {
  Root r;
  r.single.name = "solo";
  r.single.value = 0.3f;
  r.leaves = {Leaf{}, Leaf{}};
  r.leaves[0].name = "a";
  r.leaves[1].name = "b";
  r.leaves[1].value = -1.25f;

  std::string text = KeyedArchiver::archivedText(r);
  auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["$archive"], "fyrnel");
  EXPECT_EQ(doc["$version"], 1);
  EXPECT_EQ(doc["$top"]["$class"], "Root");
  EXPECT_EQ(doc["$top"]["single"]["$class"], "Leaf");
  // Floats are written in their shortest form.
  EXPECT_NE(text.find("0.3"), std::string::npos);
  // 0.3f widened to a double is about 0.3000000119, so these digits would show up if the float
  // were written with a double's precision.
  EXPECT_EQ(text.find("0.30000001"), std::string::npos);

  auto top = KeyedUnarchiver::fromText(text);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->decodeInt32("count"), 2);
  auto single = top->decodeObject("single");
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->className(), "Leaf");
  // Exact equality is right here: the short text 0.3 still reads back as the same float.
  EXPECT_EQ(single->decodeFloat("value"), 0.3f);
  auto leaves = top->decodeObjects("leaves");
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[1].decodeString("name"), "b");
  EXPECT_EQ(leaves[1].decodeFloat("value"), -1.25f);
  EXPECT_DOUBLE_EQ(top->decodeDouble("pi"), 3.141592653589793);
  EXPECT_TRUE(top->decodeBool("on"));
  EXPECT_EQ(top->decodeInt64("big"), 1LL << 40);
}

// A missing or mistyped key never fails the whole archive. Numbers come back as 0, strings and
// objects as an empty optional, lists as an empty list.
TEST(KeyedArchiveTest, MissingAndMistypedKeysDecodeAsZero) {
  auto u = KeyedUnarchiver::fromText(
      R"({"$archive":"fyrnel","$version":1,"$top":{"$class":"X","s":5,"i":"seven","f":[1],"huge":1e30,"neg":-1e30}})");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->decodeInt32("missing"), 0);
  EXPECT_EQ(u->decodeFloat("missing"), 0.0f);
  EXPECT_FALSE(u->decodeString("missing").has_value());
  EXPECT_FALSE(u->decodeString("s").has_value());  // a number is not a string
  EXPECT_EQ(u->decodeInt32("i"), 0);
  EXPECT_EQ(u->decodeFloat("f"), 0.0f);
  EXPECT_FALSE(u->decodeObject("s").has_value());
  EXPECT_TRUE(u->decodeObjects("s").empty());
  // Numbers too large for the type are clamped, not wrapped: 1e30 becomes 2147483647 and -1e30
  // becomes -2147483648.
  EXPECT_EQ(u->decodeInt32("huge"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(u->decodeInt32("neg"), std::numeric_limits<std::int32_t>::min());
}

// The first two texts are not valid JSON, and the third is JSON but not an object. The others lack
// the archive marker, carry another name in it, or have a list where the top object belongs.
TEST(KeyedArchiveTest, NonArchivesAreRefused) {
  for (const char* text : {"", "{", "[]", R"({"$top":{}})", R"({"$archive":"other","$top":{}})",
                           R"({"$archive":"fyrnel","$top":[]})"}) {
    EXPECT_FALSE(KeyedUnarchiver::fromText(text).has_value()) << text;
  }
  EXPECT_FALSE(KeyedUnarchiver::fromFile("/nonexistent.dat").has_value());
}

// JSON has no number for NaN or infinity, so these values need a form of their own in the text to
// come back.
TEST(KeyedArchiveTest, NonFiniteFloatsSurvive) {
  struct F : Archivable {
    std::string archiveClassName() const override { return "F"; }
    void encodeWithCoder(KeyedArchiver& c) const override {
      c.encodeFloat("nan", NAN);
      c.encodeFloat("inf", INFINITY);
    }
  } f;
  std::string text = KeyedArchiver::archivedText(f);
  auto u = KeyedUnarchiver::fromText(text);
  ASSERT_TRUE(u.has_value()) << text;
  // NaN is not equal even to itself, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(u->decodeFloat("nan")));
  EXPECT_TRUE(std::isinf(u->decodeFloat("inf")));
}

TEST(KeyedArchiveTest, FileRoundTrip) {
  Leaf l;
  l.name = "on disk";
  auto file = paths::tempDir() / "leaf.dat";
  ASSERT_TRUE(KeyedArchiver::archiveToFile(l, file));
  auto u = KeyedUnarchiver::fromFile(file);
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->decodeString("name"), "on disk");
}

}  // namespace
}  // namespace fyrnel
