// Still pictures from video streams, and WAV files of decoded audio.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/Paths.h"
#include "platform/media/AudioRender.h"
#include "platform/media/VideoFrames.h"
#include "platform/media/WavFile.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Tests frame grabbing, display rotation and WAV writing on small generated files, kept together
// in one folder under the temporary directory. Colours stand in for time and position: red or blue
// at a pixel tells which second, or which half of the picture, was delivered. The WAV test instead
// writes known samples and compares them with what the decoder reads back.
fs::path workDir() {
  fs::path dir = paths::tempDir() / "pictures-test";
  fs::create_directories(dir);
  return dir;
}

struct Rgb {
  int r, g, b;
};

Rgb at(const media::RgbaPicture& p, int x, int y) {
  // Rows follow each other without padding, four bytes to a pixel: (16, 12) in a picture 32 wide
  // starts at (12 * 32 + 16) * 4 = 1600.
  const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
  return {p.pixels[i], p.pixels[i + 1], p.pixels[i + 2]};
}

// The wide limits leave room for lossy coding and scaling; a blend of the two colours counts as
// neither.
bool reddish(Rgb c) { return c.r > 180 && c.g < 80 && c.b < 80; }
bool bluish(Rgb c) { return c.b > 180 && c.r < 80 && c.g < 80; }

// A 64 x 48 movie: red for its first second, blue for the second.
fs::path redThenBlue() {
  fs::path out = workDir() / "redblue.mp4";
  if (!fs::exists(out)) {
    // At 10 frames a second, -g 5 puts key frames at most half a second apart, so times such as
    // 0.9 s fall between them.
    EXPECT_TRUE(test::runFfmpeg("-f lavfi -i color=red:s=64x48:r=10:d=1 -f lavfi -i color=blue:s=64x48:r=10:d=1 "
                                "-filter_complex concat=n=2:v=1 -c:v mpeg4 -g 5 " + test::quoted(out)));
  }
  return out;
}

TEST(VideoFramesTest, PicturesAtTheAskedTimesInTheAskedOrderScaledToFit) {
  const fs::path movie = redThenBlue();
  // Deliberately unsorted, with 30.0 far beyond the two-second movie; pics[i] has to belong to
  // times[i].
  const std::vector<double> times = {1.5, 0.2, 0.9, 1.95, 0.0, 30.0};
  auto pics = media::grabVideoFrames(movie, -1, times, 32, 32);
  ASSERT_EQ(pics.size(), times.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE(times[i]);
    ASSERT_TRUE(pics[i].has_value());
    EXPECT_EQ(pics[i]->width, 32);
    // The tighter side decides the scale: min(32 / 64, 32 / 48) = 0.5, so 64 x 48 becomes 32 x 24,
    // and (16, 12) below is its centre.
    EXPECT_EQ(pics[i]->height, 24);
    const Rgb c = at(*pics[i], 16, 12);
    // Past the end gives the last picture.
    EXPECT_EQ(times[i] < 1.0 ? reddish(c) : bluish(c), true) << c.r << " " << c.g << " " << c.b;
  }
  // Never enlarged.
  auto big = media::grabVideoFrames(movie, -1, {0.5}, 640, 640);
  ASSERT_EQ(big.size(), 1u);
  ASSERT_TRUE(big[0].has_value());
  EXPECT_EQ(big[0]->width, 64);
  EXPECT_EQ(big[0]->height, 48);
}

TEST(VideoFramesTest, DisplayRotationIsAppliedAsTheFfmpegToolDoes) {
  const fs::path plain = workDir() / "halves.mp4";
  const fs::path turned = workDir() / "halves-turned.mp4";
  ASSERT_TRUE(test::runFfmpeg("-f lavfi -i \"color=red:s=64x48:r=10:d=1,drawbox=x=32:y=0:w=32:h=48:color=blue:t=fill\" "
                              "-c:v mpeg4 " + test::quoted(plain)));
  // The stream is copied, so the two files differ in their rotation data and not in their coded
  // pictures.
  ASSERT_TRUE(test::runFfmpeg("-i " + test::quoted(plain) + " -c copy -metadata:s:v:0 rotate=90 " + test::quoted(turned)));
  // The ffmpeg tool's own upright picture is the reference.
  const fs::path ref = workDir() / "halves-turned.ppm";
  ASSERT_TRUE(test::runFfmpeg("-i " + test::quoted(turned) + " -frames:v 1 " + test::quoted(ref)));
  std::ifstream in(ref, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  in >> magic >> w >> h >> maxv;
  // Skips the single whitespace byte that ends a PPM header; the extraction above leaves it
  // unread, and it would shift every colour value by one byte.
  in.get();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  ASSERT_EQ(w, 48);
  ASSERT_EQ(h, 64);

  EXPECT_NE(media::videoRotation(turned), 0);
  EXPECT_EQ(media::videoRotation(plain), 0);
  // The box is larger than the turned picture, so nothing is scaled and the coordinates match
  // those of the reference.
  auto pics = media::grabVideoFrames(turned, -1, {0.5}, 480, 640);
  ASSERT_EQ(pics.size(), 1u);
  ASSERT_TRUE(pics[0].has_value());
  ASSERT_EQ(pics[0]->width, 48);
  ASSERT_EQ(pics[0]->height, 64);
  // One point near each corner, four pixels in (47 - 4 = 43, 63 - 4 = 59), which tells a quarter
  // turn one way from a turn the other way.
  for (auto [x, y] : {std::pair{4, 4}, std::pair{43, 4}, std::pair{4, 59}, std::pair{43, 59}}) {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    const Rgb want{rgb[i], rgb[i + 1], rgb[i + 2]};
    const Rgb got = at(*pics[0], x, y);
    EXPECT_EQ(reddish(got), reddish(want)) << x << "," << y;
    EXPECT_EQ(bluish(got), bluish(want)) << x << "," << y;
  }
}

TEST(VideoFramesTest, NoVideoNoPictures) {
  const fs::path tone = workDir() / "tone.m4a";
  ASSERT_TRUE(test::makeTone(tone, 440, 1.0));
  EXPECT_TRUE(media::grabVideoFrames(tone, -1, {0.5}, 32, 32).empty());
  EXPECT_TRUE(media::grabVideoFrames(workDir() / "missing.mp4", -1, {0.5}, 32, 32).empty());
  fs::path junk = workDir() / "junk.mp4";
  std::ofstream(junk) << "not a movie";
  EXPECT_TRUE(media::grabVideoFrames(junk, -1, {0.5}, 32, 32).empty());
  EXPECT_TRUE(media::grabVideoFrames(redThenBlue(), -1, {0.5}, 0, 32).empty());
  // Set before the call, so the grab is cancelled from the start.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(media::grabVideoFrames(redThenBlue(), -1, {0.5}, 32, 32, &cancel).empty());
}

TEST(WavFileTest, WrittenSamplesReadBackClippedAnd16Bit) {
  media::PcmBuffer pcm;
  pcm.sampleRate = 44100;
  pcm.channels = 2;
  pcm.resizeFrames(4410);
  for (std::size_t i = 0; i < pcm.frames(); ++i) {
    pcm.samples[i * 2] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * i / 44100.0));
    pcm.samples[i * 2 + 1] = -0.25f;
  }
  pcm.samples[10] = 2.0f;  // clipped to full scale
  // Even indexes are the left channel, so this is frame 6 and the clipped sample above is frame 5.
  pcm.samples[12] = std::numeric_limits<float>::quiet_NaN();
  const fs::path file = workDir() / "x.wav";
  ASSERT_TRUE(media::writeWavFile(file, pcm));
  // A 44-byte header and two bytes per sample: 4410 frames x 2 channels x 2 + 44 = 17684 bytes.
  EXPECT_EQ(fs::file_size(file), 44u + pcm.samples.size() * 2);
  auto back = media::decodeAudioFile(file);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->frames(), pcm.frames());
  for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
    // NaN is tested first because clamp would pass it through; it is expected back as silence.
    float want = std::isnan(pcm.samples[i]) ? 0.0f : std::clamp(pcm.samples[i], -1.0f, 1.0f);
    // About two steps of 16-bit audio (1 / 32768 each), which leaves room for rounding.
    ASSERT_NEAR(back->samples[i], want, 1.0 / 16000) << i;
  }
  EXPECT_FALSE(media::writeWavFile(workDir() / "no-dir" / "x.wav", pcm));
}

}  // namespace
}  // namespace fyrnel
