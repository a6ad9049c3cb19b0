// Audio benchmarks on a 10 s stereo AAC tone. Compare each with the
// reference of the same run:
//   BM_Reference_Decode       decoding the file to PCM (libavcodec + swresample)
//   BM_RenderPlain            the music at speed 1 with volume and fades
//   BM_RenderSpeed2           the music at speed 2 (rubberband, pitch kept)
//   BM_RenderPitch            a +1200 cent pitch shift
//   BM_Reference_FfmpegTool   the ffmpeg tool decoding and encoding AAC to M4A
//   BM_ExportM4A              our export of the same music to M4A
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/MusicSetting.h"
#include "platform/Paths.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/AudioRender.h"
#include "platform/media/ExportSession.h"

namespace {
using namespace fyrnel;
namespace fs = std::filesystem;

// The static is initialised on the first call only, so the directories and FYRNEL_HOME are set up
// once and each later call returns the same path.
fs::path workDir() {
  static fs::path dir = [] {
    // The process id keeps two runs at the same time out of each other's folder.
    fs::path d = fs::temp_directory_path() / ("fyrnel-bench-audio-" + std::to_string(::getpid()));
    // ffmpeg does not create missing folders, so this one must exist before toneFile() writes into
    // it.
    fs::create_directories(d / "Documents" / "record");
    ::setenv("FYRNEL_HOME", d.c_str(), 1);
    return d;
  }();
  return dir;
}

// Encoded once per process, on first use; later calls only return the path.
const fs::path& toneFile() {
  static fs::path f = [] {
    fs::path p = workDir() / "Documents" / "record" / "tone.m4a";
    // The bar separates the left and right channel expressions, and the double quotes keep the
    // shell from taking it as a pipe. 44100 Hz for 10 s gives 441000 samples per channel.
    std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                      "\"aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=10\" -c:a aac '" +
                      p.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return p;
  }();
  return f;
}

MusicSetting setting() {
  // Called for its side effect: tone.m4a has to be on disk before a setting names it.
  toneFile();
  MusicSetting m = MusicSetting::noMusic();
  m.musicurl = "tone.m4a";
  m.musictype = 3;
  m.fadein = 1;
  m.fadeout = 2;
  return m;
}

void BM_Reference_Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(media::decodeAudioStream(toneFile(), 0));
}
BENCHMARK(BM_Reference_Decode)->Unit(benchmark::kMillisecond);

// The item is built once, ahead of the loop, so only renderAudio is timed. m is a copy, so callers
// can change rate or pitch without affecting another benchmark.
void renderWith(benchmark::State& state, MusicSetting m) {
  auto item = m.fullass(kNoLengthLimit);
  for (auto _ : state) benchmark::DoNotOptimize(media::renderAudio(*item->ass, item->audioMix.get()));
}

void BM_RenderPlain(benchmark::State& state) { renderWith(state, setting()); }
BENCHMARK(BM_RenderPlain)->Unit(benchmark::kMillisecond);

void BM_RenderSpeed2(benchmark::State& state) {
  MusicSetting m = setting();
  m.rate = 2;
  renderWith(state, m);
}
BENCHMARK(BM_RenderSpeed2)->Unit(benchmark::kMillisecond);

void BM_RenderPitch(benchmark::State& state) {
  MusicSetting m = setting();
  // 1200 cents are one octave, which takes the 440 Hz tone to 880 Hz.
  m.pitch = 1200;
  renderWith(state, m);
}
BENCHMARK(BM_RenderPitch)->Unit(benchmark::kMillisecond);

void BM_Reference_FfmpegTool(benchmark::State& state) {
  fs::path out = workDir() / "ref.m4a";
  // The time includes starting a shell and the tool; -y lets each iteration overwrite the last
  // one's ref.m4a.
  std::string cmd = "ffmpeg -nostdin -loglevel error -y -threads 1 -i '" + toneFile().string() +
                    "' -c:a aac -b:a 192k '" + out.string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
}
BENCHMARK(BM_Reference_FfmpegTool)->Unit(benchmark::kMillisecond);

void BM_ExportM4A(benchmark::State& state) {
  auto item = setting().fullass(kNoLengthLimit);
  std::shared_ptr<media::AudioMix> mix = item->audioMix;
  for (auto _ : state) {
    // Unlike the item and its mix, the session is made anew in each iteration, so its creation
    // counts in the time.
    auto session = media::ExportSession::create(item->ass, media::ExportPreset::AudioOnly);
    session->outputURL = workDir() / "ours.m4a";
    session->outputFileType = media::ExportFileType::M4a;
    session->shouldOptimizeForNetworkUse = true;
    session->audioMix = mix;
    session->exportSynchronously();
    if (session->status() != media::ExportStatus::Completed) state.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportM4A)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Sets FYRNEL_HOME before any benchmark runs.
  workDir();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // With an error code the call does not throw, so a failed cleanup leaves the exit status at 0.
  fs::remove_all(workDir(), ec);
  return 0;
}
