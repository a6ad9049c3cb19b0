// The pitch processor: a shift in cents that keeps the length, created only
// when a pitch is set, and the process-wide list of the ten most recent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/MusicMixBuilder.h"
#include "audio/PitchShifter.h"
#include "audio/MusicSetting.h"
#include "platform/Paths.h"
#include "audio/AudioTestSupport.h"

namespace fyrnel {
namespace {

// The source tone is written once for the suite, and the tests just read it. Each test takes its
// own builder from working(), so a changed fade or a rebuilt mix doesn't reach another test.
class PitchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(test::makeTone(paths::documentsDir() / "record" / "tone440_4s.m4a", 440, 4));
  }
  static std::shared_ptr<MusicMixBuilder> working(float pitch) {
    MusicSetting m = MusicSetting::noMusic();
    m.musicurl = "tone440_4s.m4a";
    m.musictype = 3;
    m.pitch = pitch;
    return m.dvobj();
  }
};

TEST_F(PitchTest, ShiftsByCentsAndKeepsTheLength) {
  struct Case {
    float cents;
    double hz;
  };
  // 1200 cents double the frequency, 440 to 880 Hz. For -700 the factor is 2^(-7/12), about 0.667,
  // giving roughly 293.7 Hz.
  for (const Case& c : {Case{1200, 880.0}, Case{-700, 440.0 * std::pow(2.0, -700.0 / 1200.0)}}) {
    SCOPED_TRACE(c.cents);
    auto item = working(c.cents)->recreateAss(kNoLengthLimit);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->audioMix->inputParameters.at(0).audioTapProcessor(), nullptr);
    auto pcm = media::renderAudio(*item->ass, item->audioMix.get());
    ASSERT_TRUE(pcm);
    // A shift made by playing faster would halve the length to 2 s at +1200 cents.
    EXPECT_NEAR(pcm->seconds(), 4.0, 1e-3);
    for (double at : {1.0, 2.0, 3.0}) EXPECT_NEAR(test::peakFrequency(*pcm, at - 0.2, at + 0.2), c.hz, c.hz * 0.02);
    EXPECT_GT(test::rms(*pcm, 3.0, 3.8), 0.2);  // audible to the end, not cut short
  }
}

TEST_F(PitchTest, PitchZeroNeverCreatesAProcessor) {
  // The counter covers the whole process and earlier tests may have raised it, so the difference
  // is what matters.
  auto before = PitchShifter::createdCount();
  auto dv = working(0);
  // The fade gives the mix something to do, so the missing processor isn't due to an untouched
  // mix.
  dv->fadein = 1;
  auto item = dv->recreateAss(kNoLengthLimit);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->audioMix->inputParameters.at(0).audioTapProcessor(), nullptr);
  EXPECT_EQ(PitchShifter::createdCount(), before);
}

TEST_F(PitchTest, TheEleventhProcessorReleasesTheFirst) {
  // Weak pointers observe without owning. Each strong reference is moved into keep(), so a
  // processor expires once the list drops it.
  std::vector<std::weak_ptr<PitchShifter>> made;
  for (int i = 0; i < 11; ++i) {
    auto p = PitchShifter::create();
    made.push_back(p);
    PitchShifter::keep(std::move(p));
    EXPECT_LE(PitchShifter::keptCount(), 10u);
  }
  EXPECT_TRUE(made[0].expired());
  for (int i = 1; i < 11; ++i) EXPECT_FALSE(made[i].expired()) << i;
}

TEST_F(PitchTest, AMixOutlivingItsProcessorStillShifts) {
  auto dv = working(1200);
  // This item holds its own mix, which must still render shifted after the list has let go of the
  // processor.
  auto item = dv->recreateAss(kNoLengthLimit);
  ASSERT_NE(item, nullptr);
  // Ten newer mixes push this mix's processor out of the list.
  for (int i = 0; i < 10; ++i) dv->recreateMix(1, 4);
  auto pcm = media::renderAudio(*item->ass, item->audioMix.get());
  ASSERT_TRUE(pcm);
  EXPECT_NEAR(test::peakFrequency(*pcm, 1.8, 2.2), 880.0, 880.0 * 0.02);
}

}  // namespace
}  // namespace fyrnel
