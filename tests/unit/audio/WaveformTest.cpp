// Waveform levels: decibels of the loudest sample per column, clipped at
// -50 dB and scaled to 0..1.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/Waveform.h"

namespace fyrnel {
namespace {

TEST(WaveformTest, AmplitudesMapToDecibelsAboveTheFloor) {
  struct Case {
    float amplitude;
    float level;
  };
  const float floorAmp = std::pow(10.0f, -50.0f / 20.0f);
  const Case cases[] = {
      {1.0f, 1.0f},                       // 0 dB
      {-1.0f, 1.0f},                      // sign does not matter
      {2.0f, 1.0f},                       // above full scale stays at the top
      {0.1f, 0.6f},                       // -20 dB
      {0.5f, (20 * std::log10(0.5f) + 50) / 50},
      {floorAmp, 0.0f},                   // exactly -50 dB
      {0.001f, 0.0f},                     // -60 dB is clipped
      {0.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amplitude);
    EXPECT_NEAR(levelForAmplitude(c.amplitude), c.level, 1e-4);
  }
  // Another floor moves the scale: -20 dB is the bottom of a -20 dB floor.
  EXPECT_NEAR(levelForAmplitude(0.1f, -20.0f), 0.0f, 1e-5);
  EXPECT_NEAR(levelForAmplitude(0.316228f, -20.0f), 0.5f, 1e-4);
}

TEST(WaveformTest, EachColumnShowsThePeakOfItsSpanOverAllChannels) {
  media::PcmBuffer pcm;
  pcm.channels = 2;
  pcm.sampleRate = 1000;
  pcm.resizeFrames(1000);
  // First half silent; second half 0.1 on the left, one louder click (0.5)
  // on the right channel in the last tenth.
  for (std::size_t i = 500; i < 1000; ++i) pcm.samples[i * 2] = (i % 2 ? 0.1f : -0.1f);
  pcm.samples[950 * 2 + 1] = 0.5f;
  const auto levels = waveformLevels(pcm, 10);
  ASSERT_EQ(levels.size(), 10u);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(levels[c], 0.0f) << c;
  for (int c = 5; c < 9; ++c) EXPECT_NEAR(levels[c], 0.6f, 1e-4) << c;
  EXPECT_NEAR(levels[9], levelForAmplitude(0.5f), 1e-5);
}

TEST(WaveformTest, MoreColumnsThanFramesAndEmptyInput) {
  media::PcmBuffer pcm;
  pcm.channels = 1;
  pcm.samples = {1.0f, 0.0f};
  const auto levels = waveformLevels(pcm, 4);
  ASSERT_EQ(levels.size(), 4u);  // every column reads at least one frame
  EXPECT_EQ(levels[0], 1.0f);
  EXPECT_EQ(levels[3], 0.0f);
  EXPECT_TRUE(waveformLevels(media::PcmBuffer{}, 10).empty());
  EXPECT_TRUE(waveformLevels(pcm, 0).empty());
}

}  // namespace
}  // namespace fyrnel
