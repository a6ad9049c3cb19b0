/*
 * Checks captions from text to pixels: a rasterizer turns a string into a bitmap with a fill and
 * an outline layer, a position is worked out for the frame, and the bitmap is blended into a YUV
 * picture. The first test looks at the bitmap and the UTF-8 decoding alone, the second at the
 * blended frame. The blending is judged by comparing copies of one flat grey frame, so any
 * difference comes from the caption.
 */
#include "export/CaptionOverlay.h"

#include <gtest/gtest.h>

#include "series/CaptionRaster.h"

namespace fyrnel {
namespace {

// A non-fatal check, because a function that returns a value cannot use ASSERT; callers must test
// the pointer before drawing.
std::unique_ptr<CaptionRasterizer> rasterizer() {
  std::string error;
  auto r = CaptionRasterizer::open("DejaVu Sans Mono", error);
  EXPECT_TRUE(r) << error;
  return r;
}

TEST(CaptionRaster, DatesKeepOneWidthAndInvalidTextStillDraws) {
  auto r = rasterizer();
  ASSERT_TRUE(r);
  EXPECT_NE(r->fontFile().find("DejaVuSansMono"), std::string::npos) << r->fontFile();
  const CaptionBitmap ones = r->draw("11/11/1111", 40);
  const CaptionBitmap zeros = r->draw("00/00/0000", 40);
  ASSERT_FALSE(ones.empty());
  EXPECT_EQ(ones.width, zeros.width) << "monospaced digits: the caption does not change width with the date";
  EXPECT_EQ(ones.height, zeros.height);
  // Different pixels at equal size prove that the two dates really were drawn as different glyphs.
  EXPECT_NE(ones.fill, zeros.fill);
  EXPECT_GT(r->draw("00/00/0000", 80).height, ones.height * 3 / 2) << "the size follows the asked height";
  EXPECT_TRUE(r->draw("", 40).empty());
  EXPECT_FALSE(r->draw("\xff\xfe bad", 40).empty()) << "invalid UTF-8 is drawn as replacement characters";
  // The valid pair c3 a9 gives one character, the stray ff one replacement, and the cut-off
  // sequence e2 82 one replacement for each of its two bytes.
  EXPECT_EQ(decodeUtf8("a\xc3\xa9\xff\xe2\x82"), (std::vector<char32_t>{U'a', U'\u00e9', U'\uFFFD', U'\uFFFD', U'\uFFFD'}));
  EXPECT_EQ(decodeUtf8("\xc0\xaf"), (std::vector<char32_t>{U'\uFFFD', U'\uFFFD'})) << "overlong forms are invalid";
  // The outline covers every glyph pixel and more.
  std::size_t grown = 0;
  for (std::size_t i = 0; i < ones.fill.size(); ++i) {
    ASSERT_GE(ones.outline[i], ones.fill[i]);
    grown += ones.outline[i] > 0 && ones.fill[i] == 0;
  }
  EXPECT_GT(grown, 0u);
}

TEST(CaptionOverlay, BlendsOnlyInsideItsBoxAndFadesWithOpacity) {
  auto r = rasterizer();
  ASSERT_TRUE(r);
  const CaptionBitmap caption = r->draw("15/06/2024", 32);
  YuvFrame grey;
  grey.allocate(320, 240);
  // 128 in every plane is mid grey with neutral chroma.
  std::fill(grey.data.begin(), grey.data.end(), std::uint8_t{128});
  const auto [left, top] = captionPosition(320, 240, caption.width, caption.height, CaptionCorner::BottomCentre, 10);
  EXPECT_EQ(left % 2, 0);
  // The margin leaves 240 - 10 = 230 rows. A caption 37 high would start at 193, which is odd, so
  // it moves up to 192 and ends at 229.
  EXPECT_EQ(top + caption.height, 230 - (230 - caption.height) % 2) << "bottom margin, top on an even row";

  YuvFrame full = grey, half = grey, none = grey;
  blendCaption(full, caption, left, top, {255, 255, 255}, 1.0f);
  blendCaption(half, caption, left, top, {255, 255, 255}, 0.5f);
  blendCaption(none, caption, left, top, {255, 255, 255}, 0.0f);
  EXPECT_EQ(none.data, grey.data);
  int brightest = 0, darkest = 255, changedOutside = 0;
  long fullChange = 0, halfChange = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int v = full.y()[y * 320 + x];
      const bool inside = x >= left && x < left + caption.width && y >= top && y < top + caption.height;
      if (!inside) changedOutside += v != 128;
      brightest = std::max(brightest, v);
      darkest = std::min(darkest, v);
      fullChange += std::abs(v - 128);
      halfChange += std::abs(half.y()[y * 320 + x] - 128);
    }
  }
  EXPECT_EQ(changedOutside, 0);
  // Half opacity should give about half the change, so anything between a quarter and three
  // quarters passes.
  EXPECT_GT(halfChange, fullChange / 4) << "half opacity shows the caption...";
  EXPECT_LT(halfChange, fullChange * 3 / 4) << "...fainter";
  EXPECT_GE(brightest, 230) << "white glyphs reach limited-range white";
  EXPECT_LE(darkest, 60) << "the outline darkens around them";
  // White and black carry no colour: chroma stays neutral.
  for (std::size_t i = full.lumaSize(); i < full.data.size(); ++i) ASSERT_NEAR(full.data[i], 128, 1);

  // A caption partly outside the frame is cut, not written past it.
  YuvFrame edge = grey;
  // Half of the caption hangs over the right and bottom edges, so the blend has to clip on both
  // axes and still draw the rest.
  blendCaption(edge, caption, 320 - caption.width / 2, 240 - caption.height / 2, {255, 0, 0}, 1.0f);
  EXPECT_EQ(edge.data.size(), grey.data.size());
  EXPECT_NE(edge.data, grey.data);
}

}  // namespace
}  // namespace fyrnel
