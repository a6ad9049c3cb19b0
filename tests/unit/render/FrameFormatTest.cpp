// Frame sizes for a chosen short side in each screen mode, and the pace of
// transitions.
#include <gtest/gtest.h>

#include "render/Ease.h"
#include "render/OutputSize.h"

namespace fyrnel {
namespace {

TEST(FrameSize, TheShortSideWithTheScreenModesShape) {
  struct Case {
    int mode, shortSide;
    FrameSize expected;
  };
  // 16:9 long sides: 480 * 16 / 9 = 853.3 -> 854 (even), 720 -> 1280, 1440 -> 2560, 2160 -> 3840.
  const Case cases[] = {
      {2, 720, {720, 1280}},   {1, 720, {1280, 720}},   {0, 720, {720, 720}},   {2, 480, {480, 854}},
      {1, 480, {854, 480}},    {2, 1080, {1080, 1920}}, {2, 1440, {1440, 2560}}, {2, 2160, {2160, 3840}},
      {1, 2160, {3840, 2160}}, {0, 2160, {2160, 2160}}, {2, 721, {720, 1280}},   {5, 720, {720, 1280}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frameSizeForShortSide(c.mode, c.shortSide), c.expected) << "mode " << c.mode << ", " << c.shortSide;
  }
  // The usual sizes are those of their short sides.
  for (int mode : {0, 1, 2}) {
    const FrameSize usual = defaultFrameSize(mode);
    EXPECT_EQ(frameSizeForShortSide(mode, std::min(usual.width, usual.height)), usual) << mode;
  }
  EXPECT_EQ(defaultFrameSize(0), (FrameSize{1280, 1280}));
  EXPECT_EQ(defaultFrameSize(1), (FrameSize{1920, 1080}));
  EXPECT_EQ(defaultFrameSize(2), (FrameSize{1080, 1920}));
}

TEST(FrameSize, ShapesOfTheScreenModes) {
  struct Case {
    int mode;
    FrameSize size;
    bool fits;
  };
  const Case cases[] = {
      {2, {720, 1280}, true},  {2, {1280, 720}, false}, {1, {1280, 720}, true},  {0, {500, 500}, true},
      {0, {500, 502}, false},  {2, {480, 854}, true},   {2, {480, 852}, false}, {2, {700, 700}, false},
      {1, {0, 0}, false},      {2, {-720, 1280}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasScreenShape(c.mode, c.size), c.fits) << "mode " << c.mode << ", " << c.size.width << "x"
                                                     << c.size.height;
  }
}

TEST(Ease, PacesOfTheTransition) {
  struct Case {
    Ease ease;
    float t, expected;
  };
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
  EXPECT_LT(easedRatio(Ease::Smooth, 0.01f), 0.001f);
  EXPECT_GT(easedRatio(Ease::Smooth, 0.99f), 0.999f);
  EXPECT_EQ(easeNamed("linear"), Ease::Linear);
  EXPECT_EQ(easeNamed("smooth"), Ease::Smooth);
  EXPECT_FALSE(easeNamed("Smooth"));
  EXPECT_FALSE(easeNamed(""));
}

}  // namespace
}  // namespace fyrnel
