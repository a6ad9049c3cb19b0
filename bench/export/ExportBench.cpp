// Times the export stage of a share: a rendered H.264 movie (1280 x 1280,
// 30 frames per second) and a longer music file become one MP4 with the
// video packets copied, the music cut at the movie's end with a fade-out and
// encoded as AAC, moov atom first. The reference is the ffmpeg command-line
// tool making the same file from the same inputs (stream copy, afade, aac,
// +faststart). Prints the median of several runs of each and their ratio.
//
// Usage: fyrnel_bench_export [movie seconds] [runs]   (defaults 10 and 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/MusicSetting.h"
#include "export/MovieExport.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"

using namespace fyrnel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// True only when the command exits with 0. The redirection is appended to the text, so it covers
// just the last command of a compound one.
bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Takes a copy, so the caller's order stays. An even count gives the upper middle value: with 4
// runs, the third smallest. The list must not be empty, which the minimum of one run ensures.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is no number reads as 0 and is raised to 1.
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::string tmpl = (fs::temp_directory_path() / "fyrnel-bench-export-XXXXXX").string();
  // mkdtemp writes the final name over the X's in tmpl, so home may be taken from it only
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) return 2;
  const fs::path home = tmpl;
  ::setenv("FYRNEL_HOME", home.c_str(), 1);
  dispatch::setMainThread();

  const fs::path movie = paths::tempDir() / "video.mp4";
  const fs::path music = paths::documentsDir() / "record" / "music.m4a";
  // ffmpeg does not create missing folders for its output.
  fs::create_directories(music.parent_path());
  const std::string ff = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
  // The movie gets no audio track, and the music lasts 20 s longer than it, so there is always a
  // tail to cut: 10 s of video against 30 s of music.
  if (!run(ff + "-f lavfi -i testsrc2=size=1280x1280:rate=30:duration=" + std::to_string(seconds) +
           " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p '" + movie.string() + "'") ||
      !run(ff + "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*550*t):s=44100:d=" +
           std::to_string(seconds + 20) + "\" -c:a aac -b:a 160k '" + music.string() + "'")) {
    std::fprintf(stderr, "ffmpeg could not make the inputs\n");
    return 1;
  }

  MusicSetting m = MusicSetting::noMusic();
  m.musicurl = "music.m4a";
  m.musictype = 3;
  m.vol = 1;
  m.fadeout = 2;
  auto video = media::FileAsset::open(movie);
  auto processed = m.fullass(kNoLengthLimit);
  if (!video || !processed) return 1;
  const double len = video->duration();

  std::vector<double> ours, reference;
  for (int r = 0; r < runs; ++r) {
    auto comp = std::make_shared<media::Composition>();
    // One range serves both tracks. Taking 0 to len from the longer music is what cuts it at the
    // movie's end.
    auto range = media::TimeRange::fromSeconds(0, len, 1000000000);
    auto a = comp->addMutableTrack(media::MediaKind::Audio);
    comp->insertTimeRange(a, range, *processed->ass->firstTrack(media::MediaKind::Audio), media::MediaTime{0, 1000000000});
    auto v = comp->addMutableTrack(media::MediaKind::Video);
    comp->insertTimeRange(v, range, *video->firstTrack(media::MediaKind::Video), media::MediaTime{0, 1000000000});
    auto item = std::make_shared<VideoItem>();
    item->ass = comp;
    // The mix ends 0.1 s before the movie, or with the music if that is shorter: 9.9 s for a 10 s
    // movie. The reference's fade below uses the same end.
    item->audioMix = m.recreateMix(a, static_cast<float>(std::min(processed->ass->duration(), len - 0.1)));

    const fs::path out = paths::tempDir() / "out_bench.mp4";
    bool done = false, ok = false;
    // The clock starts after the composition and mix are built, so their cost is left out.
    auto t0 = Clock::now();
    exportMovie(item, out, [&](int state, const std::optional<media::MediaError>&, float) {
      // States below 2 leave the wait going; 2 ends it as a success and anything higher as a
      // failure.
      if (state >= 2) {
        done = true;
        ok = state == 2;
      }
    });
    // The callback holds references to done and ok, so this wait also keeps them alive until the
    // export has reported its end.
    dispatch::runMainUntil([&] { return done; });
    ours.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!ok) {
      std::fprintf(stderr, "export failed\n");
      return 1;
    }

    // The fade takes 2 s, or half the length for short movies. For 10 s it starts at 9.9 - 2 =
    // 7.9; for 1 s it starts at 0.9 - 0.45 = 0.45 and lasts 0.45 s.
    const double fadeStart = len - 0.1 - std::min(2.0, (len - 0.1) / 2);
    char filter[160];
    // apad adds silence without end, so the -t in the command is needed to stop the output at the
    // movie's length.
    std::snprintf(filter, sizeof filter, "afade=t=out:st=%.3f:d=%.3f,apad", fadeStart, len - 0.1 - fadeStart);
    t0 = Clock::now();
    bool refOk = run(ff + "-i '" + movie.string() + "' -i '" + music.string() +
                     "' -map 0:v -map 1:a -c:v copy -af " + filter + " -c:a aac -b:a 192k -t " +
                     std::to_string(len) + " -movflags +faststart '" + (paths::tempDir() / "ref.mp4").string() + "'");
    reference.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    if (!refOk) {
      std::fprintf(stderr, "reference ffmpeg run failed\n");
      return 1;
    }
  }
  std::printf("movie %.1f s at 1280x1280, music %d s, %d runs (median)\n", len, seconds + 20, runs);
  std::printf("exportMovie:  %.3f s\n", median(ours));
  std::printf("ffmpeg tool:  %.3f s\n", median(reference));
  // Below 1 means exportMovie was faster than the tool.
  std::printf("ratio ours / ffmpeg: %.2f\n", median(ours) / median(reference));
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
