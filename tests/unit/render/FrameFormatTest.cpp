// Frame sizes for a chosen short side in each screen mode, and the pace of
// transitions.
#include <gtest/gtest.h>

#include "render/Ease.h"
#include "render/OutputSize.h"

namespace fyrnel {
namespace {

// Checks table by table, with no GL set up, that output sizes and transition pace come out as
// fixed numbers. One function builds a frame size from a short side and another judges whether a
// size has a mode's shape, so the two must agree on rounding: 480x854 is both produced and
// accepted. The last test covers the curve that turns transition time into progress, and the
// lookup of a pace by name.
TEST(FrameSize, TheShortSideWithTheScreenModesShape) {
  struct Case {
    ScreenMode mode;
    // May be odd: 721 comes back as 720, and the long side follows from that 720 (1280), not from
    // 721 (1281.8).
    int shortSide;
    FrameSize expected;
  };
  // 16:9 long sides: 480 * 16 / 9 = 853.3 -> 854 (even), 720 -> 1280, 1440 -> 2560, 2160 -> 3840.
  const Case cases[] = {
      {ScreenMode::Portrait, 720, {720, 1280}},    {ScreenMode::Landscape, 720, {1280, 720}},
      {ScreenMode::Square, 720, {720, 720}},       {ScreenMode::Portrait, 480, {480, 854}},
      {ScreenMode::Landscape, 480, {854, 480}},    {ScreenMode::Portrait, 1080, {1080, 1920}},
      {ScreenMode::Portrait, 1440, {1440, 2560}},  {ScreenMode::Portrait, 2160, {2160, 3840}},
      {ScreenMode::Landscape, 2160, {3840, 2160}}, {ScreenMode::Square, 2160, {2160, 2160}},
      {ScreenMode::Portrait, 721, {720, 1280}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frameSizeForShortSide(c.mode, c.shortSide), c.expected)
        << "mode " << storedScreenMode(c.mode) << ", " << c.shortSide;
  }
  // The usual sizes are those of their short sides.
  for (ScreenMode mode : {ScreenMode::Square, ScreenMode::Landscape, ScreenMode::Portrait}) {
    const FrameSize usual = defaultFrameSize(mode);
    EXPECT_EQ(frameSizeForShortSide(mode, std::min(usual.width, usual.height)), usual) << storedScreenMode(mode);
  }
  // The loop above would accept any self-consistent size, so the actual sizes are fixed here.
  EXPECT_EQ(defaultFrameSize(ScreenMode::Square), (FrameSize{1280, 1280}));
  EXPECT_EQ(defaultFrameSize(ScreenMode::Landscape), (FrameSize{1920, 1080}));
  EXPECT_EQ(defaultFrameSize(ScreenMode::Portrait), (FrameSize{1080, 1920}));
}

TEST(FrameSize, ShapesOfTheScreenModes) {
  struct Case {
    ScreenMode mode;
    FrameSize size;
    bool fits;
  };
  // The long side must be the rounded one, so 480x852 fails though its ratio is near 16:9. 0x0
  // must fail too, though it would satisfy a cross-multiplied ratio check.
  const Case cases[] = {
      {ScreenMode::Portrait, {720, 1280}, true},  {ScreenMode::Portrait, {1280, 720}, false},
      {ScreenMode::Landscape, {1280, 720}, true}, {ScreenMode::Square, {500, 500}, true},
      {ScreenMode::Square, {500, 502}, false},    {ScreenMode::Portrait, {480, 854}, true},
      {ScreenMode::Portrait, {480, 852}, false},  {ScreenMode::Portrait, {700, 700}, false},
      {ScreenMode::Landscape, {0, 0}, false},     {ScreenMode::Portrait, {-720, 1280}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasScreenShape(c.mode, c.size), c.fits)
        << "mode " << storedScreenMode(c.mode) << ", " << c.size.width << "x" << c.size.height;
  }
}

TEST(Ease, PacesOfTheTransition) {
  struct Case {
    Ease ease;
    float t, expected;
  };
  // The Smooth values lie on 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625. Time is
  // clamped first; unclamped, 1.5 would give 0 instead of 1.
  const Case cases[] = {
      {Ease::Linear, 0.0f, 0.0f},   {Ease::Linear, 0.3f, 0.3f},     {Ease::Linear, 1.0f, 1.0f},
      {Ease::Smooth, 0.0f, 0.0f},   {Ease::Smooth, 0.25f, 0.15625f}, {Ease::Smooth, 0.5f, 0.5f},
      {Ease::Smooth, 0.75f, 0.84375f}, {Ease::Smooth, 1.0f, 1.0f},  {Ease::Smooth, -0.5f, 0.0f},
      {Ease::Smooth, 1.5f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(easedRatio(c.ease, c.t), c.expected, 1e-6) << static_cast<int>(c.ease) << " at " << c.t;
  }
  // Smooth never goes back and starts and ends at rest.
  float last = 0;
  for (int i = 1; i <= 100; ++i) {
    const float r = easedRatio(Ease::Smooth, static_cast<float>(i) / 100.0f);
    EXPECT_GE(r, last);
    last = r;
  }
  // About 0.0003 on the curve, where a linear pace would give 0.01 and fail.
  EXPECT_LT(easedRatio(Ease::Smooth, 0.01f), 0.001f);
  EXPECT_GT(easedRatio(Ease::Smooth, 0.99f), 0.999f);
  EXPECT_EQ(easeNamed("linear"), Ease::Linear);
  EXPECT_EQ(easeNamed("smooth"), Ease::Smooth);
  // Names are case-sensitive, and an unknown one yields a false result, not a default pace.
  EXPECT_FALSE(easeNamed("Smooth"));
  EXPECT_FALSE(easeNamed(""));
}

}  // namespace
}  // namespace fyrnel
