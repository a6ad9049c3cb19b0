// Processed music: range, range mode, speed and the fallbacks, checked on a
// 10 s staircase source (second k is a tone of stairHz(k)), so every probe of
// the output tells which second of the source plays there and at what pitch.
#include <gtest/gtest.h>

#include <vector>

#include "audio/MusicMixBuilder.h"
#include "audio/MusicSetting.h"
#include "platform/Paths.h"
#include "audio/AudioTestSupport.h"

namespace fyrnel {
namespace {

using test::peakFrequency;
using test::stairHz;

// The ten-second source is written once and shared by the suite. Each test starts from a fresh
// setting that points at it, with the volume of noMusic(), and changes just the fields it is
// about.
class ProcessedMusicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(test::makeStairs(paths::documentsDir() / "record" / "stairs.m4a", 10));
  }

  static MusicSetting stairsSetting() {
    MusicSetting m = MusicSetting::noMusic();
    m.musicurl = "stairs.m4a";
    m.musictype = 3;
    return m;
  }

  // A failed render is recorded and an empty buffer returned, because ASSERT macros can't be used
  // in a function that returns a value.
  static media::PcmBuffer render(const VideoItem& item) {
    auto pcm = media::renderAudio(*item.ass, item.audioMix.get());
    EXPECT_TRUE(pcm.has_value());
    return pcm.value_or(media::PcmBuffer{});
  }
};

struct Probe {
  double at;         // output seconds
  int sourceSecond;  // which step of the staircase must play there
};

// An et of 0 stands for the end of the source and a rate of 0 for normal speed. Mode 0 keeps the
// range and 1 removes it; length is the expected output in seconds.
struct RangeCase {
  const char* name;
  float st, et, rate;
  int mode;
  double length;
  std::vector<Probe> probes;
};

TEST_F(ProcessedMusicTest, RangeModeAndSpeedGiveTheRightPiecesAtTheRightPitch) {
  // Take the last case: cutting [4,6) leaves 8 s, and speed 2 makes that 4 s. Output 1.75 is 3.5 s
  // into the remaining music, so step 3. Output 2.25 is 4.5 s in, past the cut, so 2 s are added:
  // 6.5, step 6. Output 3.75 gives 7.5 + 2 = 9.5, step 9.
  const std::vector<RangeCase> cases = {
      {"all zero keep: whole source", 0, 0, 0, 0, 10, {{0.5, 0}, {9.5, 9}}},
      {"all zero cut: whole source", 0, 0, 0, 1, 10, {{0.5, 0}, {9.5, 9}}},
      {"keep [2,6)", 2, 6, 0, 0, 4, {{0.5, 2}, {3.5, 5}}},
      {"keep [2,end) with et 0", 2, 0, 0, 0, 8, {{0.5, 2}, {7.5, 9}}},
      {"keep with st at the length falls back", 10, 0, 0, 0, 10, {{0.5, 0}, {9.5, 9}}},
      {"keep with st beyond the length falls back", 12, 15, 1, 0, 10, {{0.5, 0}, {9.5, 9}}},
      {"cut [3,5)", 3, 5, 0, 1, 8, {{2.5, 2}, {3.5, 5}, {7.5, 9}}},
      {"cut with et beyond the length keeps [0,st)", 3, 12, 0, 1, 3, {{0.5, 0}, {2.5, 2}}},
      {"cut with st beyond the length: whole source re-timed", 12, 0, 2, 1, 5, {{0.25, 0}, {4.75, 9}}},
      {"speed 2", 0, 10, 2, 0, 5, {{0.25, 0}, {2.25, 4}, {4.75, 9}}},
      {"speed 0.5", 0, 10, 0.5f, 0, 20, {{1.0, 0}, {9.0, 4}, {19.0, 9}}},
      {"cut [4,6) at speed 2", 4, 6, 2, 1, 4, {{1.75, 3}, {2.25, 6}, {3.75, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MusicSetting m = stairsSetting();
    m.st = c.st;
    m.et = c.et;
    m.rate = c.rate;
    m.mode = c.mode == 0 ? MusicRangeMode::Keep : MusicRangeMode::Cut;
    auto item = m.fullass(kNoLengthLimit);
    ASSERT_NE(item, nullptr);
    EXPECT_NEAR(item->ass->duration(), c.length, 1e-3);
    media::PcmBuffer pcm = render(*item);
    // The rendered length may be off by two frames at most, which is tighter than the check on the
    // asset above.
    EXPECT_NEAR(pcm.seconds(), c.length, 2.0 / pcm.sampleRate);
    for (const auto& p : c.probes) {
      // The window must stay inside one step. At speed 2 a step lasts 0.5 s, so 0.25 plus or minus
      // 0.1 covers source time 0.3 to 0.7.
      double f = peakFrequency(pcm, p.at - 0.1, p.at + 0.1);
      EXPECT_NEAR(f, stairHz(p.sourceSecond), stairHz(p.sourceSecond) * 0.02) << "at " << p.at << " s";
    }
  }
}

TEST_F(ProcessedMusicTest, RateZeroIsRateOneAndEtZeroIsTheSourceEnd) {
  // Returns an empty buffer when no item is made, so the callers check the frame count before
  // comparing.
  auto renderWith = [&](float st, float et, float rate, int mode) {
    MusicSetting m = stairsSetting();
    m.st = st;
    m.et = et;
    m.rate = rate;
    m.mode = mode == 0 ? MusicRangeMode::Keep : MusicRangeMode::Cut;
    auto item = m.fullass(kNoLengthLimit);
    EXPECT_NE(item, nullptr);
    return item ? render(*item) : media::PcmBuffer{};
  };
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    auto rate0 = renderWith(2, 6, 0, mode);
    auto rate1 = renderWith(2, 6, 1, mode);
    // Two empty buffers would compare equal, so the comparison below means something just when
    // there is sound.
    ASSERT_GT(rate0.frames(), 0u);
    EXPECT_EQ(rate0.samples, rate1.samples);
    // In keep mode both runs give [2,10). In cut mode both remove that range and leave [0,2). The
    // samples must match exactly, not just sound alike.
    auto et0 = renderWith(2, 0, 1, mode);
    auto etD = renderWith(2, 10, 1, mode);
    ASSERT_GT(et0.frames(), 0u);
    EXPECT_EQ(et0.samples, etD.samples);
  }
}

TEST_F(ProcessedMusicTest, AllZeroGivesTheSourceUnprocessed) {
  MusicSetting m = stairsSetting();
  m.mode = MusicRangeMode::Cut;  // ignored when st, et and rate are all 0
  auto dv = m.dvobj();
  ASSERT_NE(dv->ass, nullptr);
  auto item = dv->recreateAss(kNoLengthLimit);
  ASSERT_NE(item, nullptr);
  const auto* track = item->ass->firstTrack(media::MediaKind::Audio);
  ASSERT_NE(track, nullptr);
  // One segment from source time 0 at speed 1 means that nothing was cut or re-timed, even though
  // the mode asks for a cut.
  ASSERT_EQ(track->segments.size(), 1u);
  EXPECT_DOUBLE_EQ(track->segments[0].srcStart, 0.0);
  EXPECT_DOUBLE_EQ(track->segments[0].speed(), 1.0);
  EXPECT_NEAR(track->segments[0].dstDuration, dv->ass->duration(), 1e-6);
  // The mix is bound to that track and spans the whole music.
  ASSERT_NE(item->audioMix, nullptr);
  ASSERT_EQ(item->audioMix->inputParameters.size(), 1u);
  // The mix addresses its track by ID. Settings bound to another ID would not apply to this music.
  EXPECT_EQ(item->audioMix->inputParameters[0].trackID(), track->trackID);
}

// Plain resampling would move the tone to 880 Hz at speed 2 and to 220 Hz at speed 0.5, so a
// steady 440 Hz shows that just the time is stretched.
TEST_F(ProcessedMusicTest, SpeedKeepsThePitchOfASteadyTone) {
  ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "tone440.m4a", 440, 10));
  for (float rate : {2.0f, 0.5f}) {
    SCOPED_TRACE(rate);
    MusicSetting m = MusicSetting::noMusic();
    m.musicurl = "tone440.m4a";
    m.musictype = 3;
    m.rate = rate;
    auto item = m.fullass(kNoLengthLimit);
    ASSERT_NE(item, nullptr);
    media::PcmBuffer pcm = render(*item);
    // 5 s at speed 2 and 20 s at speed 0.5. The probes are placed at fractions of this, so they
    // fall inside both outputs.
    double expected = 10.0 / rate;
    EXPECT_NEAR(pcm.seconds(), expected, 1e-3);
    for (double at : {0.25 * expected, 0.5 * expected, 0.75 * expected}) {
      EXPECT_NEAR(peakFrequency(pcm, at - 0.2, at + 0.2), 440.0, 440.0 * 0.02) << "at " << at;
    }
    // Sound all the way: no silent stretch from the re-timing.
    EXPECT_GT(test::rms(pcm, expected - 0.5, expected - 0.1), 0.2);
  }
}

}  // namespace
}  // namespace fyrnel
