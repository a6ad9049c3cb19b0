// The silent movie of an export: rendering and encoding together (the movie
// writer with the renderer an export chooses, frames drawn while the encoder
// works on the one before) against encoding the same frames alone with the
// same x264 settings, by the ffmpeg command-line tool and by our own encoder
// (frames read from a file of raw YUV 4:2:0, written before the timing).
//
// Faces are made from London photos the way an export makes them (found,
// cropped and meshed for the screen mode), each held and then morphed into
// the next, at 1280 x 1280 (square) and 1080 x 1920 (portrait), 30 frames per
// second. Every measurement is taken in rounds, ours and the references one
// after the other in each round; the minimum and the median of the rounds are
// printed, with the ratios, the cores kept busy (CPU time of all threads /
// wall time) and the load average before and after (the machine is shared:
// compare figures only within one run).
//
// Before that, per size, the CPU time of drawing one transition frame alone
// (both faces warped and dissolved), by GL (drawing and reading the RGBA
// frame back; the writer's colour conversion comes on top) and by the CPU
// renderer (straight into YUV 4:2:0), each the median of the rounds.
//
// Arguments: ROUNDS FACES KEEP TRANSFORM [refine] (defaults 3 4 0.5 1.5);
// `refine` renders with the dense refinement of each pair (PairRefinement).
//
// Usage: fyrnel_bench_render_encode [rounds] [faces] [keep s] [transform s]
//        (defaults 3 rounds, 4 faces, 0.5 s, 1.5 s)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}
#include <GLES2/gl2.h>

#include "EncoderTiming.h"
#include "BenchInputs.h"
#include "face/FaceItem.h"
#include "platform/Dispatch.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/video/H264Mp4Writer.h"
#include "render/MovieWriter.h"
#include "render/RenderCore.h"
#include "render/RenderTargets.h"
#include "render/FrameRenderer.h"
#include "settings/Settings.h"

using namespace fyrnel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kLondon = fs::path(FYRNEL_DATA_DIR) / "faces" / "london";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double tv(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }
// CPU time (user + system) of this process, all threads.
double processCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return tv(u.ru_utime) + tv(u.ru_stime);
}

// Runs a program; its exit status, and its CPU time in *cpu.
int runTool(const std::vector<std::string>& args, double* cpu) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  *cpu = tv(u.ru_utime) + tv(u.ru_stime);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wall and CPU seconds of the rounds of one part.
struct Rounds {
  std::vector<double> wall, cpu;
  void add(double w, double c) {
    wall.push_back(w);
    cpu.push_back(c);
  }
  static double minOf(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
  static double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double minWall() const { return minOf(wall); }
  double medianWall() const { return medianOf(wall); }
  double medianCpu() const { return medianOf(cpu); }
};

std::string loadText() {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int faceCount = argc > 2 ? std::max(2, std::atoi(argv[2])) : 4;
  const float keep = argc > 3 ? static_cast<float>(std::atof(argv[3])) : 0.5f;
  const float transform = argc > 4 ? static_cast<float>(std::atof(argv[4])) : 1.5f;
  const bool refine = argc > 5 && std::string_view(argv[5]) == "refine";

  std::string tmpl = (fs::temp_directory_path() / "fyrnel-bench-render-encode-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return 2;
  const fs::path home = tmpl;
  ::setenv("FYRNEL_HOME", home.c_str(), 1);
  dispatch::setMainThread();
  std::string error;
  if (!initRenderCore(&error)) {
    std::fprintf(stderr, "no GL: %s\n", error.c_str());
    return 1;
  }
  av_log_set_level(AV_LOG_ERROR);
  setLogSink([](std::string_view) {});
  const fs::path work = paths::tempDir() / "bench";
  fs::create_directories(work);

  const std::vector<fs::path> photos = bench::photosIn(kLondon);
  if (static_cast<int>(photos.size()) < faceCount) {
    std::fprintf(stderr, "%d photos needed in %s\n", faceCount, kLondon.c_str());
    return 1;
  }

  const H264Settings enc;
  const std::string gl = glRendererName();
  const bool cpu = drawsMovieOnCpu(MovieRenderer::Automatic, gl, true);
  std::printf("GL renderer: %s; movie frames drawn by %s (Automatic)\n", gl.c_str(), cpu ? "the CPU" : "GL");
  std::printf("%d faces, keep %.2f s, transform %.2f s, 30 fps; libx264 preset %s crf %d profile %s; %ld cores; "
              "%d rounds\n",
              faceCount, keep, transform, enc.preset, enc.crf, enc.profile, sysconf(_SC_NPROCESSORS_ONLN), rounds);
  std::printf("dense refinement of the pairs: %s\n", refine ? "on" : "off");
  std::printf("load average before: %s\n", loadText().c_str());
  std::fflush(stdout);

  for (const bench::MovieSize& size : bench::kMovieSizes) {
    MorphSettings settings;
    settings.screenMode = size.mode;
    settings.repeatMode = RepeatMode::EndOnLast;
    settings.refineTransitions = refine;
    auto faces = std::make_shared<FaceList>();
    for (int i = 0; i < faceCount; ++i) {
      FaceRef f = FaceItem::prepareFromImage(Image::fromFile(photos[static_cast<std::size_t>(i) * 2]), nullptr,
                                             settings);
      if (!f) {
        std::fprintf(stderr, "no face on %s\n", photos[static_cast<std::size_t>(i) * 2].c_str());
        return 1;
      }
      f->keepTime = keep;
      f->transformTime = transform;
      faces->push_back(f);
    }
    FrameRenderer view(faces, settings);
    const float duration = view.duration();
    const int w = view.outputWidth(), h = view.outputHeight();
    const std::string pixels = std::to_string(w) + "x" + std::to_string(h);

    // One transition frame drawn alone, by either renderer: the first two
    // faces morphing over one second, frames 1 to 29.
    {
      auto pair = std::make_shared<FaceList>(FaceList{(*faces)[0], (*faces)[1]});
      const float keep0 = (*faces)[0]->keepTime, trans0 = (*faces)[0]->transformTime;
      (*faces)[0]->keepTime = 0;
      (*faces)[0]->transformTime = 1;
      FrameRenderer still(pair, settings);
      const int pw = still.outputWidth(), ph = still.outputHeight();
      FrameBufferObject* target = nullptr;
      {
        GLLock lock;
        target = createOffscreenTarget(pw, ph);
      }
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph) * 4);
      std::vector<double> glCpu, cpuCpu;
      for (int round = 0; round < rounds; ++round) {
        double c0 = processCpu();
        for (int k = 1; k < 30; ++k) {
          still.renderToTexture(target->texture, k);
          GLLock lock;
          glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
          glPixelStorei(GL_PACK_ALIGNMENT, 1);
          glReadPixels(0, 0, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
          glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        glCpu.push_back((processCpu() - c0) / 29 * 1e3);
        YuvFrame f;
        c0 = processCpu();
        for (int k = 1; k < 30; ++k) still.drawMovieFrame(f, k, false);
        cpuCpu.push_back((processCpu() - c0) / 29 * 1e3);
      }
      {
        GLLock lock;
        releaseOffscreenTarget(target);
      }
      (*faces)[0]->keepTime = keep0;
      (*faces)[0]->transformTime = trans0;
      std::printf("\n%s %dx%d, one transition frame alone, CPU ms (median of %d rounds of 29 frames): GL draw + "
                  "read-back %.1f, CPU renderer %.1f; CPU / GL %.2f\n",
                  size.name, pw, ph, rounds, Rounds::medianOf(glCpu), Rounds::medianOf(cpuCpu),
                  Rounds::medianOf(cpuCpu) / Rounds::medianOf(glCpu));
      std::fflush(stdout);
    }

    // The frames as the CPU renderer draws them, raw YUV 4:2:0, for the
    // references (the same pictures the movie holds, within its 45 dB of GL's).
    const fs::path raw = work / "frames.yuv";
    int frames = 0;
    {
      std::ofstream out(raw, std::ios::binary);
      YuvFrame f;
      while (view.drawMovieFrame(f, frames, false) == 1) {
        out.write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
        ++frames;
      }
    }
    const std::vector<std::string> ffmpeg = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p",
        "-s", pixels, "-framerate", "30", "-i", raw.string(), "-c:v", "libx264", "-preset", enc.preset, "-crf",
        std::to_string(enc.crf), "-profile:v", enc.profile, "-g", std::to_string(enc.keyframeInterval),
        "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv",
        "-video_track_timescale", "300", (work / "ffmpeg.mp4").string()};

    Rounds ours, tool, encoder;
    for (int round = 0; round < rounds; ++round) {
      // Ours: the movie writer as an export runs it.
      {
        MovieWriter movie;
        movie.settings = enc;
        movie.yuvFn = [&view](YuvFrame& out, int frame, bool previousDrawn) {
          return view.drawMovieFrame(out, frame, previousDrawn);
        };
        bool done = false;
        MovieResult result;
        const auto t0 = Clock::now();
        const double c0 = processCpu();
        movie.startWrite(
            work / "ours.mp4", w, h,
            [&view](std::uint32_t texture, int frame) { return view.renderToTexture(texture, frame); },
            [&](const MovieResult& r) {
              result = r;
              done = true;
            },
            nullptr, duration);
        dispatch::runMainUntil([&] { return done; });
        ours.add(seconds(Clock::now() - t0), processCpu() - c0);
        if (!result.ok || result.frames != frames) {
          std::fprintf(stderr, "movie failed (%d of %d frames): %s\n", result.frames, frames, result.error.c_str());
          return 1;
        }
      }
      // The ffmpeg tool on the same frames.
      {
        double toolCpu = 0;
        const auto t0 = Clock::now();
        const int rc = runTool(ffmpeg, &toolCpu);
        tool.add(seconds(Clock::now() - t0), toolCpu);
        if (rc != 0) {
          std::fprintf(stderr, "ffmpeg failed (%d)\n", rc);
          return 1;
        }
      }
      // Our encoder alone on the same frames, read from the same file.
      {
        const bench::EncodingTime e =
            bench::timeEncoding(raw, bench::RawFrames::Yuv420, frames, w, h, 30, enc, work / "encoder.mp4");
        encoder.add(e.wall, e.cpu);
        if (!e.ok) {
          std::fprintf(stderr, "encoding failed: %s\n", e.error.c_str());
          return 1;
        }
      }
    }
    fs::remove(raw);

    const double perFrame = 1e3 / frames;
    std::printf("%s %s, the movie: %d frames (%.1f s)\n", size.name, pixels.c_str(), frames, frames / 30.0);
    std::printf("  %-34s %9s %9s %13s %11s\n", "", "min s", "median s", "cpu ms/frame", "cores busy");
    auto line = [&](const char* what, const Rounds& r) {
      std::printf("  %-34s %9.3f %9.3f %13.1f %11.2f\n", what, r.minWall(), r.medianWall(), r.medianCpu() * perFrame,
                  r.medianCpu() / r.medianWall());
    };
    line("render + encode (movie writer)", ours);
    line("encode alone: ffmpeg tool", tool);
    line("encode alone: our encoder", encoder);
    // Each round's own ratio too: a reference that happened to run in a
    // quiet moment of one round then moves one ratio, not the minimum.
    auto roundRatios = [&](const Rounds& reference) {
      std::vector<double> r;
      for (std::size_t i = 0; i < ours.wall.size(); ++i) r.push_back(ours.wall[i] / reference.wall[i]);
      return Rounds::medianOf(r);
    };
    std::printf("  render+encode / ffmpeg:      min %.2f, median %.2f, median of the rounds' ratios %.2f\n",
                ours.minWall() / tool.minWall(), ours.medianWall() / tool.medianWall(), roundRatios(tool));
    std::printf("  render+encode / our encoder: min %.2f, median %.2f, median of the rounds' ratios %.2f\n",
                ours.minWall() / encoder.minWall(), ours.medianWall() / encoder.medianWall(), roundRatios(encoder));
    std::printf("  CPU time, render+encode / our encoder: %.2f (median of the rounds)\n",
                ours.medianCpu() / encoder.medianCpu());
    std::printf("  rounds (render+encode, ffmpeg, our encoder), s:");
    for (std::size_t i = 0; i < ours.wall.size(); ++i) {
      std::printf(" (%.2f %.2f %.2f)", ours.wall[i], tool.wall[i], encoder.wall[i]);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("\nload average after: %s\n", loadText().c_str());
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
