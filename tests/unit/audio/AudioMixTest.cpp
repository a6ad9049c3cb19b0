// The audio mix built for the music: volume, fade-in and fade-out (each at
// most half the playing length), measured on the rendered audio of a steady
// tone of amplitude 0.5 (RMS 0.354).
#include <gtest/gtest.h>

#include <cmath>

#include "audio/MusicMixBuilder.h"
#include "audio/MusicSetting.h"
#include "platform/Paths.h"
#include "audio/AudioTestSupport.h"

namespace fyrnel {
namespace {

constexpr double kToneRms = 0.5 / M_SQRT2;

class AudioMixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "tone6.m4a", 500, 6));
    ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "tone10.m4a", 500, 10));
  }
  static std::shared_ptr<MusicMixBuilder> working(const char* file) {
    MusicSetting m = MusicSetting::noMusic();
    m.musicurl = file;
    m.musictype = 3;
    return m.dvobj();
  }
  // Loudness relative to the unfaded tone over a short window around t.
  static double level(const media::PcmBuffer& pcm, double t) {
    return test::rms(pcm, t - 0.02, t + 0.02) / kToneRms;
  }
};

TEST_F(AudioMixTest, FadeInIsCappedAtHalfTheLengthAndRisesLinearly) {
  auto dv = working("tone6.m4a");
  dv->vol = 1;
  dv->fadein = 10;
  auto item = dv->recreateAss(kNoLengthLimit);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->audioMix, nullptr);
  const auto& params = item->audioMix->inputParameters.at(0);
  EXPECT_EQ(params.rampCount(), 1u);
  auto pcm = media::renderAudio(*item->ass, item->audioMix.get());
  ASSERT_TRUE(pcm);
  EXPECT_LT(level(*pcm, 0.03), 0.03);  // from silence
  for (double t : {0.75, 1.5, 2.25}) EXPECT_NEAR(level(*pcm, t), t / 3.0, 0.03) << "at " << t;
  for (double t : {3.2, 4.5, 5.8}) EXPECT_NEAR(level(*pcm, t), 1.0, 0.03) << "at " << t;
}

TEST_F(AudioMixTest, FadeOutEndsInSilenceExactlyAtTheMixLength) {
  struct Case {
    const char* file;
    float maxLength;
    float fadeout;
    double end;  // where silence must begin
  };
  // The second case: the maximum length (4 s) is shorter than the music (10 s).
  for (const Case& c : {Case{"tone6.m4a", kNoLengthLimit, 2, 6.0}, Case{"tone10.m4a", 4, 1, 4.0}}) {
    SCOPED_TRACE(c.file);
    auto dv = working(c.file);
    dv->vol = 1;
    dv->fadeout = c.fadeout;
    auto item = dv->recreateAss(c.maxLength);
    ASSERT_NE(item, nullptr);
    auto pcm = media::renderAudio(*item->ass, item->audioMix.get());
    ASSERT_TRUE(pcm);
    const double start = c.end - c.fadeout;
    EXPECT_NEAR(level(*pcm, start - 0.3), 1.0, 0.03);
    EXPECT_NEAR(level(*pcm, start + 0.5 * c.fadeout), 0.5, 0.03);
    EXPECT_LT(test::rms(*pcm, c.end - 0.01, c.end) / kToneRms, 0.02);
    // Silence from the mix length on, to the end of the music.
    EXPECT_LT(test::rms(*pcm, c.end, pcm->seconds()), 1e-6);
    EXPECT_LT(test::rms(*pcm, c.end, c.end + 0.005), 1e-6);
  }
}

TEST_F(AudioMixTest, VolumeWithoutFadesAddsNoRamps) {
  auto dv = working("tone6.m4a");
  dv->vol = 0.25f;
  auto item = dv->recreateAss(kNoLengthLimit);
  ASSERT_NE(item, nullptr);
  const auto& params = item->audioMix->inputParameters.at(0);
  EXPECT_EQ(params.rampCount(), 0u);
  EXPECT_EQ(params.audioTapProcessor(), nullptr);
  auto pcm = media::renderAudio(*item->ass, item->audioMix.get());
  ASSERT_TRUE(pcm);
  for (double t : {0.03, 3.0, 5.95}) EXPECT_NEAR(level(*pcm, t), 0.25, 0.01) << "at " << t;
}

TEST_F(AudioMixTest, TrackZeroHasNoMix) {
  auto dv = working("tone6.m4a");
  dv->vol = 1;
  dv->fadein = 1;
  EXPECT_EQ(dv->recreateMix(0, 6), nullptr);
}

TEST_F(AudioMixTest, BothFadesOnAShortMixMeetInTheMiddle) {
  auto dv = working("tone6.m4a");
  dv->vol = 1;
  dv->fadein = 5;
  dv->fadeout = 5;
  auto mix = dv->recreateMix(1, 6);
  ASSERT_NE(mix, nullptr);
  const auto& p = mix->inputParameters.at(0);
  EXPECT_EQ(p.rampCount(), 2u);
  EXPECT_NEAR(p.volumeAt(1.5), 0.5, 1e-4);
  EXPECT_NEAR(p.volumeAt(3.0), 1.0, 1e-4);
  EXPECT_NEAR(p.volumeAt(4.5), 0.5, 1e-4);
  EXPECT_NEAR(p.volumeAt(6.0), 0.0, 1e-6);
  EXPECT_NEAR(p.volumeAt(7.0), 0.0, 1e-6);
}

}  // namespace
}  // namespace fyrnel
