// The voice recorder's writer: microphone samples of any layout become an
// AAC file at 44.1 kHz with 2 channels, put in place only when finished.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "AudioTestSupport.h"
#include "audio/RecordingWriter.h"
#include "platform/Paths.h"
#include "platform/media/Asset.h"
#include "platform/media/AudioRender.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// The defaults double as the failure result: a file that can't be read leaves the codec at
// AV_CODEC_ID_NONE, and the comparison with AAC then fails.
struct StreamInfo {
  AVCodecID codec = AV_CODEC_ID_NONE;
  int sampleRate = 0;
  int channels = 0;
  std::string container;
};

// Reads the stream parameters straight from libavformat, so the check on the written file doesn't
// lean on the program's own decoder.
StreamInfo probe(const fs::path& file) {
  StreamInfo info;
  AVFormatContext* fmt = nullptr;
  // On failure avformat_open_input frees the context itself, so there is nothing to close on this
  // path. The other paths go through avformat_close_input.
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return info;
  // A file with more than one stream is left at the defaults, so the test also requires the
  // recording to hold a single stream.
  if (avformat_find_stream_info(fmt, nullptr) >= 0 && fmt->nb_streams == 1) {
    const AVCodecParameters* par = fmt->streams[0]->codecpar;
    info.codec = par->codec_id;
    info.sampleRate = par->sample_rate;
    info.channels = par->ch_layout.nb_channels;
    info.container = fmt->iformat->name;
  }
  avformat_close_input(&fmt);
  return info;
}

// `seconds` of a tone in the given layout, interleaved.
template <class T>
std::vector<T> tone(double hz, double seconds, int rate, int channels, double scale) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<T> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    // The peak is half of full scale, so scaling to an integer type can't overflow. The rms of
    // such a sine is about 0.35, which leaves room above the 0.2 the tests ask for.
    const double v = 0.5 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) out[i * channels + c] = static_cast<T>(v * scale);
  }
  return out;
}

// The tests share this folder and it isn't emptied between them, so they use different file names
// or remove what they made.
fs::path workDir() {
  fs::path dir = paths::tempDir() / "recording-test";
  fs::create_directories(dir);
  return dir;
}

TEST(RecordingWriterTest, AnyInputLayoutGivesAac44100Stereo) {
  struct Case {
    const char* name;
    int rate;
    int channels;
    RecordingWriter::SampleFormat format;
  };
  // The cases vary the rate, the channel count and the sample format. One input already has the
  // output rate and channels, while the others need converting.
  const Case cases[] = {
      {"int16 mono 48k", 48000, 1, RecordingWriter::SampleFormat::Int16},
      {"float stereo 44.1k", 44100, 2, RecordingWriter::SampleFormat::Float},
      {"int32 stereo 22.05k", 22050, 2, RecordingWriter::SampleFormat::Int32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = workDir() / "ao0.m4a";
    std::string error;
    auto writer = RecordingWriter::open(file, c.rate, c.channels, c.format, &error);
    ASSERT_NE(writer, nullptr) << error;
    // Written in uneven pieces, as a microphone delivers them.
    const double seconds = 1.5;
    bool ok = true;
    if (c.format == RecordingWriter::SampleFormat::Int16) {
      auto s = tone<std::int16_t>(440, seconds, c.rate, c.channels, 32767);
      // Counts in frames, not samples. The 1.5 s at 48000 Hz are 72000 frames: 92 pieces of 777
      // and a last one of 516. The step uses the n chosen in the body, so the loop ends exactly at
      // the end.
      for (std::size_t at = 0, n = 0; at < s.size() / c.channels; at += n) {
        n = std::min<std::size_t>(777, s.size() / c.channels - at);
        ok = ok && writer->write(s.data() + at * c.channels, n);
      }
    } else if (c.format == RecordingWriter::SampleFormat::Int32) {
      auto s = tone<std::int32_t>(440, seconds, c.rate, c.channels, 2147483647.0);
      // The second argument is the number of frames, so the sample count is divided by the
      // channels.
      ok = writer->write(s.data(), s.size() / c.channels);
    } else {
      auto s = tone<float>(440, seconds, c.rate, c.channels, 1.0);
      ok = writer->write(s.data(), s.size() / c.channels);
    }
    EXPECT_TRUE(ok);
    // The length is already known before finish(), in seconds of input at its own rate.
    EXPECT_NEAR(writer->seconds(), seconds, 1e-3);
    EXPECT_FALSE(fs::exists(file)) << "the file appears only when finished";
    ASSERT_TRUE(writer->finish());
    // Until then the take is written under this name beside the target; it must be gone once the
    // file is in place.
    EXPECT_FALSE(fs::exists(workDir() / "ao0.part.m4a"));

    const StreamInfo info = probe(file);
    EXPECT_EQ(info.codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(info.sampleRate, kRecordingSampleRate);
    EXPECT_EQ(info.channels, kRecordingChannels);
    // libavformat names this demuxer with a comma-separated list of formats, so the test searches
    // for "m4a" and doesn't compare the whole string.
    EXPECT_NE(info.container.find("m4a"), std::string::npos) << info.container;
    auto asset = media::FileAsset::open(file);
    ASSERT_NE(asset, nullptr);
    // AAC is coded in frames of 1024 samples, about 0.023 s at 44.1 kHz, so the length can't be
    // expected to match exactly.
    EXPECT_NEAR(asset->duration(), seconds, 0.06);
    auto pcm = media::decodeAudioFile(file);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_NEAR(test::peakFrequency(*pcm, 0.2, 1.2), 440.0, 2.0);
    EXPECT_GT(test::rms(*pcm, 0.2, 1.2), 0.2);
    // The next case writes to the same path and checks that nothing is there before finish().
    fs::remove(file);
  }
}

TEST(RecordingWriterTest, DroppedOrAbortedTakeLeavesNothing) {
  const fs::path file = workDir() / "dropped.m4a";
  auto s = tone<float>(300, 0.5, 44100, 2, 1.0);
  {
    auto writer = RecordingWriter::open(file, 44100, 2, RecordingWriter::SampleFormat::Float);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->write(s.data(), s.size() / 2));
    // Shows that the partial file did exist, so its absence after the block is the work of the
    // writer's destructor.
    EXPECT_TRUE(fs::exists(workDir() / "dropped.part.m4a"));
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(workDir() / "dropped.part.m4a"));

  auto writer = RecordingWriter::open(file, 44100, 2, RecordingWriter::SampleFormat::Float);
  ASSERT_NE(writer, nullptr);
  writer->write(s.data(), s.size() / 2);
  // After abort() the writer object still exists but refuses further calls: write and finish
  // return false, and neither file name remains on disk.
  writer->abort();
  EXPECT_FALSE(writer->write(s.data(), s.size() / 2));
  EXPECT_FALSE(writer->finish());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(workDir() / "dropped.part.m4a"));
}

TEST(RecordingWriterTest, FinishReplacesAnEarlierTake) {
  // Both takes use this path. They differ in length and pitch, 1 s at 500 Hz and 0.5 s at 800 Hz,
  // so the decoded file tells which one is there.
  const fs::path file = workDir() / "retake.m4a";
  auto first = RecordingWriter::open(file, 44100, 2, RecordingWriter::SampleFormat::Float);
  ASSERT_NE(first, nullptr);
  auto s = tone<float>(500, 1.0, 44100, 2, 1.0);
  first->write(s.data(), s.size() / 2);
  ASSERT_TRUE(first->finish());
  // The finished first take is still in place when this writer opens, and that must not stop it.
  auto second = RecordingWriter::open(file, 44100, 2, RecordingWriter::SampleFormat::Float);
  ASSERT_NE(second, nullptr);
  auto t = tone<float>(800, 0.5, 44100, 2, 1.0);
  second->write(t.data(), t.size() / 2);
  ASSERT_TRUE(second->finish());
  auto pcm = media::decodeAudioFile(file);
  ASSERT_TRUE(pcm.has_value());
  EXPECT_NEAR(pcm->seconds(), 0.5, 0.06);
  EXPECT_NEAR(test::peakFrequency(*pcm, 0.1, 0.4), 800.0, 2.0);
}

TEST(RecordingWriterTest, RefusesWhatItCannotWrite) {
  std::string error;
  // The parent folder doesn't exist. The writer doesn't create it, but returns null and fills in
  // the error text.
  EXPECT_EQ(RecordingWriter::open(workDir() / "no-such-dir" / "ao0.m4a", 44100, 2,
                                  RecordingWriter::SampleFormat::Float, &error),
            nullptr);
  EXPECT_FALSE(error.empty());
  // A rate of zero, no channels and too many channels. The error argument is left out here, so a
  // refusal must work without a place to put the text.
  for (auto [rate, channels] : {std::pair{0, 2}, std::pair{44100, 0}, std::pair{44100, 64}}) {
    EXPECT_EQ(RecordingWriter::open(workDir() / "x.m4a", rate, channels, RecordingWriter::SampleFormat::Int16),
              nullptr)
        << rate << " " << channels;
  }
}

}  // namespace
}  // namespace fyrnel
