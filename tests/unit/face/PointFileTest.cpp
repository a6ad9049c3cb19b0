/*
 * Checks the bytes of an encoded point file, its way back through decoding, and which file sizes
 * the reader takes. A block is 2048 bytes: 256 x floats, then 256 y floats, with the crop ratio in
 * the slot of x[250], so a point's own x at that index is not kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "face/PointFile.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

mm samplePoints() {
  mm p;
  std::memset(&p, 0, sizeof p);
  // These values are exact in binary, so the tests can compare them with EXPECT_EQ.
  p.x[0] = 1.5f;
  p.y[0] = -2.0f;
  p.x[67] = 640.25f;
  p.y[255] = 3.0f;
  return p;
}

TEST(PointFileTest, LayoutIsLittleEndianXThenY) {
  Bytes b = encodePointFile(samplePoints(), 1.0f);
  ASSERT_EQ(b.size(), 2048u);
  // 1.5f = 0x3FC00000, little-endian at offset 0.
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[2], 0xC0);
  EXPECT_EQ(b[3], 0x3F);
  // y[0] = -2.0f = 0xC0000000 at offset 1024.
  EXPECT_EQ(b[1024 + 3], 0xC0);
  // x[250] holds the relative crop ratio: 1.0f = 0x3F800000.
  EXPECT_EQ(b[4 * 250 + 3], 0x3F);
  EXPECT_EQ(b[4 * 250 + 2], 0x80);
}

TEST(PointFileTest, RoundTripAndRelativeRatio) {
  auto back = decodePointFile(encodePointFile(samplePoints(), 0.75f));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->x[0], 1.5f);
  EXPECT_EQ(back->y[0], -2.0f);
  EXPECT_EQ(back->x[67], 640.25f);
  EXPECT_EQ(back->y[255], 3.0f);
  EXPECT_EQ(relativeCropRatio(*back), 0.75f);
}

TEST(PointFileTest, NanRatioReadsAsOne) {
  auto back = decodePointFile(encodePointFile(samplePoints(), NAN));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(relativeCropRatio(*back), 1.0f);
}

TEST(PointFileTest, ReaderNeedsOneWholeBlock) {
  auto dir = paths::tempDir();
  Bytes whole = encodePointFile(samplePoints(), 1.0f);
  struct Case {
    std::size_t size;
    bool accepted;
  };
  // The resize cuts the block short or pads it with 0xAB. One byte too few is refused, while bytes
  // after the first 2048 are ignored.
  for (Case c : {Case{0, false}, Case{2047, false}, Case{2048, true}, Case{4096, true}}) {
    Bytes data = whole;
    data.resize(c.size, 0xAB);
    auto file = dir / ("points-" + std::to_string(c.size) + ".pt");
    ASSERT_TRUE(writeFileAtomic(file, data));
    auto read = readPointFile(file);
    EXPECT_EQ(read.has_value(), c.accepted) << c.size << " bytes";
    if (read) {
      EXPECT_EQ(read->x[67], 640.25f);
    }
  }
  EXPECT_FALSE(readPointFile(dir / "missing.pt").has_value());
}

}  // namespace
}  // namespace fyrnel
