// Renders a morph of two sample portraits at 1280 x 1280, 1920 x 1080 and
// 1080 x 1920 at 30 frames per second, then 2160 x 3840 at 30 and
// 1080 x 1920 at 60 (the same morph in seconds, so twice the frames), and
// prints, per size and rate: frames per second of rendering alone, of
// rendering and encoding into an MP4 (MovieWriter), and of the ffmpeg
// command-line tool encoding the same frames (raw RGBA read from a file)
// with the same encoder settings, with the ratio of the two encode times.
// The same for the CPU renderer (frames drawn straight into YUV 4:2:0, what
// the movie writer uses on a software rasteriser), against ffmpeg encoding
// its frames as raw YUV 4:2:0: encode alone, without any conversion.
//
// Every frame is a transition frame (both faces warped and dissolved): the
// most expensive kind. Each measurement is repeated and the fastest run
// counts, for ours and the reference alike, so that other work on the
// machine disturbs the figures less. The CPU time per frame of each part
// (all threads) shows where the time goes: rendering and encoding share the
// machine's cores, so render+encode cannot take less than
// (render CPU + encoder CPU) / cores per frame; that bound is printed as a
// ratio to ffmpeg's time too.
//
// Usage: fyrnel_bench_render [frames] [runs]   (default 90 frames at 30 fps:
// a 3-second transform; 3 runs)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
extern "C" {
#include <libavutil/log.h>
}
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EncoderTiming.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/gl/GLContext.h"
#include "platform/video/H264Mp4Writer.h"
#include "render/MovieWriter.h"
#include "render/MorphDraw.h"
#include "render/QuadDraw.h"
#include "render/RenderCore.h"
#include "render/FrameRenderer.h"
#include "settings/Settings.h"

using namespace fyrnel;
using Clock = std::chrono::steady_clock;

namespace {

const std::filesystem::path kLondon = std::filesystem::path(FYRNEL_DATA_DIR) / "faces" / "london";

std::vector<cv::Point2f> readTemplate(const std::filesystem::path& file) {
  std::ifstream in(file);
  int n = 0;
  in >> n;
  std::vector<cv::Point2f> pts;
  for (int i = 0; i < n && in; ++i) {
    float x = 0, y = 0;
    in >> x >> y;
    pts.emplace_back(x, y);
  }
  return pts;
}

// The centre part of the photo with the output's aspect, at output size, and
// the template points in mesh space of that crop.
struct Sample {
  cv::Mat crop;
  std::vector<cv::Point2f> mesh;
};

Sample loadSample(const std::string& stem, int w, int h) {
  cv::Mat photo = cv::imread((kLondon / (stem + ".jpg")).string());
  std::vector<cv::Point2f> pts = readTemplate(kLondon / (stem + ".tem"));
  double aspect = static_cast<double>(w) / h;
  cv::Rect r(0, 0, photo.cols, photo.rows);
  if (aspect > 1) {
    r.height = static_cast<int>(photo.cols / aspect);
    r.y = (photo.rows - r.height) / 2;
  } else {
    r.width = static_cast<int>(photo.rows * aspect);
    r.x = (photo.cols - r.width) / 2;
  }
  Sample s;
  cv::resize(photo(r), s.crop, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  for (const auto& p : pts) {
    s.mesh.emplace_back(std::clamp((p.x - r.x) / r.width, 0.0f, 1.0f), std::clamp((p.y - r.y) / r.height, 0.0f, 1.0f));
  }
  for (float x : {0.0f, 0.5f, 1.0f})
    for (float y : {0.0f, 0.5f, 1.0f})
      if (x != 0.5f || y != 0.5f) s.mesh.emplace_back(x, y);
  return s;
}

// One triangle list (Delaunay over face A's points) applied to both faces.
std::vector<cv::Vec3i> triangulate(const std::vector<cv::Point2f>& pts) {
  cv::Subdiv2D sub(cv::Rect(-1, -1, 1003, 1003));
  for (const auto& p : pts) sub.insert(cv::Point2f(p.x * 1000, p.y * 1000));
  std::vector<cv::Vec6f> tris;
  sub.getTriangleList(tris);
  std::vector<cv::Vec3i> out;
  auto index = [&](float x, float y) {
    for (std::size_t i = 0; i < pts.size(); ++i)
      if (std::abs(pts[i].x * 1000 - x) < 0.01f && std::abs(pts[i].y * 1000 - y) < 0.01f) return static_cast<int>(i);
    return -1;
  };
  for (const auto& t : tris) {
    cv::Vec3i v(index(t[0], t[1]), index(t[2], t[3]), index(t[4], t[5]));
    if (v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && out.size() < trimesh::kCapacity) out.push_back(v);
  }
  return out;
}

FaceRef makeFace(const Sample& s, const std::vector<cv::Vec3i>& tris, float keep, float trans) {
  auto f = std::make_shared<FaceItem>();
  f->cropImage = Image::fromPixels(s.crop);
  f->width = s.crop.cols;
  f->height = s.crop.rows;
  f->cropMesh.stnum = static_cast<std::int32_t>(tris.size());
  for (std::size_t i = 0; i < tris.size(); ++i) {
    const auto& a = s.mesh[tris[i][0]];
    const auto& b = s.mesh[tris[i][1]];
    const auto& c = s.mesh[tris[i][2]];
    f->cropMesh.st[i] = tri{a.x, a.y, b.x, b.y, c.x, c.y};
  }
  f->keepTime = keep;
  f->transformTime = trans;
  return f;
}


// The frame drawn step by step, as the player draws the frames it shows:
// both warps into targets of their own, the blend stage, then an upside-down
// copy into the movie's texture. The reference for the one-pass movie frame.
struct StepByStep {
  StepByStep(const FaceItem& a, const FaceItem& b, int w, int h, int frames)
      : meshA(a.cropMesh), meshB(b.cropMesh), width(w), height(h), count(frames) {
    GLLock lock;
    imageA = textureFromImage(a.cropImage);
    imageB = textureFromImage(b.cropImage);
    warp = createTextureProgram();
    copy = createTextureProgram();
    tex1 = createEmptyTexture(w, h);
    tex2 = createEmptyTexture(w, h);
    target = wrapTexture(w, h, tex1);
    blend = createBlendStage(w, h);
  }
  ~StepByStep() {
    GLLock lock;
    for (std::uint32_t t : {imageA, imageB, tex1, tex2}) glDeleteTextures(1, &t);
    releaseWrappedTarget(target);
    releaseTextureProgram(warp);
    releaseTextureProgram(copy);
    releaseBlendStage(blend);
  }
  int draw(std::uint32_t texture, int frame) {
    if (frame >= count) return 0;
    GLLock lock;
    const float ratio = static_cast<float>(frame) / static_cast<float>(count);
    interpolateMesh(mesh, meshA, meshB, ratio);
    if (ratio < 1.0f) warpImage(*warp, target->framebuffer, width, height, imageA, tex1, meshA, mesh);
    if (ratio > 0.0f) warpImage(*warp, target->framebuffer, width, height, imageB, tex2, meshB, mesh);
    std::uint32_t frameTex = blendTextures(*blend, tex1, tex2, 1.0f - ratio);
    bindRenderTarget(target->framebuffer, texture, width, height);
    QuadDraw q;
    q.texture = frameTex;
    q.source = {0, 0, 1, 1};
    q.destination = {0, 1, 1, -1};
    q.blendMode = BlendNone;
    drawQuad(*copy, q);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    return 1;
  }
  trimesh meshA, meshB, mesh{};
  int width, height, count;
  std::uint32_t imageA = 0, imageB = 0, tex1 = 0, tex2 = 0;
  FrameBufferObject* target = nullptr;
  TextureProgram* warp = nullptr;
  TextureProgram* copy = nullptr;
  BlendStage* blend = nullptr;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double tv(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }
// CPU time (user + system) of this process, all threads.
double processCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return tv(u.ru_utime) + tv(u.ru_stime);
}
double lastToolCpu = 0;

int runTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  lastToolCpu = tv(u.ru_utime) + tv(u.ru_stime);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames30 = argc > 1 ? std::max(2, std::atoi(argv[1])) : 90;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  MorphSettings settings;
  settings.repeatMode = RepeatMode::EndOnLast;
  dispatch::setMainThread();
  std::string error;
  if (!initRenderCore(&error)) {
    std::fprintf(stderr, "no GL: %s\n", error.c_str());
    return 1;
  }
  av_log_set_level(AV_LOG_ERROR);       // the encoder's statistics
  setLogSink([](std::string_view) {});  // the per-frame log lines would dominate the run
  const std::filesystem::path work = paths::tempDir() / "bench-render";
  std::filesystem::create_directories(work);
  H264Settings enc;
  const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));

  std::printf("morph of 2 portraits, %d transition frames per size at 30 fps (twice at 60), best of %d runs, "
              "%ld cores; encoder libx264 preset %s crf %d profile %s keyint 2 s\n",
              frames30, runs, cores, enc.preset, enc.crf, enc.profile);
  std::printf("%-14s %6s %11s %15s %11s %11s %18s %12s\n", "size", "tris", "render fps", "render+enc fps",
              "ffmpeg fps", "enc fps", "render+enc/ffmpeg", "enc/ffmpeg");
  struct Size {
    ScreenMode mode;
    int w, h, fps;
  };
  // Fastest wall time and least CPU time of the runs of one part.
  struct Best {
    double wall = 1e30, cpu = 1e30;
    void add(double w, double c) {
      wall = std::min(wall, w);
      cpu = std::min(cpu, c);
    }
  };
  for (Size sz : {Size{ScreenMode::Square, 1280, 1280, 30}, Size{ScreenMode::Landscape, 1920, 1080, 30},
                  Size{ScreenMode::Portrait, 1080, 1920, 30}, Size{ScreenMode::Portrait, 2160, 3840, 30},
                  Size{ScreenMode::Portrait, 1080, 1920, 60}}) {
    settings.screenMode = sz.mode;
    const int frames = frames30 * sz.fps / 30;
    enc.keyframeInterval = 2 * sz.fps;
    Sample a = loadSample("001_03", sz.w, sz.h);
    Sample b = loadSample("002_03", sz.w, sz.h);
    auto tris = triangulate(a.mesh);
    // Face A transforms into face B over the whole run (repeat mode 1, B held 0 s).
    const float trans = static_cast<float>(frames30) / 30.0f;
    auto list = std::make_shared<FaceList>(FaceList{makeFace(a, tris, 0, trans), makeFace(b, tris, 0, 0)});
    FrameRenderer view(list, settings, FrameSize{sz.w, sz.h}, sz.fps);
    const float dur = view.duration();
    const int w = view.outputWidth(), h = view.outputHeight();
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string label = size + "@" + std::to_string(sz.fps);

    // The frames as raw RGBA (top row first) for the command-line reference
    // and for our encoder alone.
    const std::filesystem::path raw = work / "frames.rgba";
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    FrameBufferObject* target = nullptr;
    {
      GLLock lock;
      target = createOffscreenTarget(w, h);
    }
    {
      std::ofstream out(raw, std::ios::binary);
      for (int k = 0; k < frames; ++k) {
        view.renderToTexture(target->texture, k);
        GLLock lock;
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
      }
    }
    const std::vector<std::string> cmd = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size,
        "-framerate", std::to_string(sz.fps), "-i", raw.string(), "-vf",
        "scale=out_color_matrix=bt709:out_range=tv:flags=bilinear+accurate_rnd", "-pix_fmt", "yuv420p", "-c:v",
        "libx264", "-preset", enc.preset, "-crf", std::to_string(enc.crf), "-profile:v", enc.profile, "-g",
        std::to_string(enc.keyframeInterval), "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace",
        "bt709", "-video_track_timescale", std::to_string(10 * sz.fps), (work / "ffmpeg.mp4").string()};

    StepByStep steps(*(*list)[0], *(*list)[1], w, h, frames);
    const MovieFrameFunc renderFrame = [&view](std::uint32_t t, int k) { return view.renderToTexture(t, k); };
    const MovieYuvFrameFunc renderYuv = [&view](YuvFrame& out, int k, bool previousDrawn) {
      return view.drawMovieFrame(out, k, previousDrawn);
    };

    // Renders every frame into a new texture (so no frame is found already
    // drawn); false when a frame is missing.
    auto timeRender = [&](Best& best, auto draw) {
      {
        GLLock lock;
        releaseOffscreenTarget(target);
        target = createOffscreenTarget(w, h);
      }
      auto t0 = Clock::now();
      double c0 = processCpu();
      int rendered = 0;
      for (int k = 0; k < frames; ++k) rendered += draw(target->texture, k);
      best.add(seconds(Clock::now() - t0), processCpu() - c0);
      return rendered == frames;
    };
    // Renders and encodes into an MP4 through the movie writer.
    auto timeMovie = [&](Best& best, MovieFrameFunc fn, MovieYuvFrameFunc yuv = nullptr) {
      MovieWriter movie;
      movie.settings = enc;
      movie.fps = sz.fps;
      movie.yuvFn = yuv;
      movie.renderer = yuv != nullptr ? MovieRenderer::Cpu : MovieRenderer::Gl;
      bool done = false;
      MovieResult result;
      auto t0 = Clock::now();
      double c0 = processCpu();
      movie.startWrite(work / "ours.mp4", w, h, fn,
                       [&](const MovieResult& r) {
                         result = r;
                         done = true;
                       },
                       nullptr, dur);
      dispatch::runMainUntil([&] { return done; });
      best.add(seconds(Clock::now() - t0), processCpu() - c0);
      if (!result.ok || result.frames != frames) {
        std::fprintf(stderr, "movie failed (%d frames): %s\n", result.frames, result.error.c_str());
        return false;
      }
      return true;
    };

    // The CPU renderer's frames as raw YUV 4:2:0 for the command-line reference.
    const std::filesystem::path rawYuv = work / "frames.yuv";
    {
      std::ofstream out(rawYuv, std::ios::binary);
      YuvFrame f;
      for (int k = 0; k < frames; ++k) {
        view.drawMovieFrame(f, k, false);
        out.write(reinterpret_cast<const char*>(f.data.data()), static_cast<std::streamsize>(f.data.size()));
      }
    }
    std::vector<std::string> cmdYuv = cmd;
    for (std::size_t i = 0; i + 1 < cmdYuv.size(); ++i) {
      if (cmdYuv[i] == "-pix_fmt" && cmdYuv[i + 1] == "rgba") cmdYuv[i + 1] = "yuv420p";
      if (cmdYuv[i] == "-i") cmdYuv[i + 1] = rawYuv.string();
      if (cmdYuv[i] == "-vf") {
        cmdYuv.erase(cmdYuv.begin() + static_cast<std::ptrdiff_t>(i), cmdYuv.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
      }
    }
    // Every frame drawn on the CPU, none taken as a repeat.
    auto timeCpuRender = [&](Best& best) {
      YuvFrame f;
      auto t0 = Clock::now();
      double c0 = processCpu();
      int rendered = 0;
      for (int k = 0; k < frames; ++k) rendered += view.drawMovieFrame(f, k, false);
      best.add(seconds(Clock::now() - t0), processCpu() - c0);
      return rendered == frames;
    };

    Best render, ours, tool, encoder, stepRender, stepOurs, cpuRender, cpuOurs, toolYuv;
    for (int run = 0; run < runs; ++run) {
      bool ok = timeRender(render, [&](std::uint32_t t, int k) { return view.renderToTexture(t, k); }) &&
                timeRender(stepRender, [&](std::uint32_t t, int k) { return steps.draw(t, k); }) &&
                timeMovie(stepOurs, [&steps](std::uint32_t t, int k) { return steps.draw(t, k); }) &&
                timeMovie(ours, renderFrame) && timeCpuRender(cpuRender) &&
                timeMovie(cpuOurs, renderFrame, renderYuv);
      if (!ok) return 1;
      {
        auto t0 = Clock::now();
        int rc = runTool(cmdYuv);
        toolYuv.add(seconds(Clock::now() - t0), lastToolCpu);
        if (rc != 0) {
          std::fprintf(stderr, "ffmpeg (yuv) failed (%d)\n", rc);
          return 1;
        }
      }

      // The command-line tool encoding the same frames with the same settings.
      auto t0 = Clock::now();
      int rc = runTool(cmd);
      tool.add(seconds(Clock::now() - t0), lastToolCpu);
      if (rc != 0) {
        std::fprintf(stderr, "ffmpeg failed (%d)\n", rc);
        return 1;
      }

      // Our encoder alone on the same raw frames, read from the same file.
      const bench::EncodingTime e =
          bench::timeEncoding(raw, bench::RawFrames::Rgba, frames, w, h, sz.fps, enc, work / "enc.mp4");
      encoder.add(e.wall, e.cpu);
      if (!e.ok) {
        std::fprintf(stderr, "encoding failed: %s\n", e.error.c_str());
        return 1;
      }
    }
    {
      GLLock lock;
      releaseOffscreenTarget(target);
    }
    std::printf("%-14s %6zu %11.1f %15.1f %11.1f %11.1f %18.2f %12.2f\n", label.c_str(), tris.size(),
                frames / render.wall, frames / ours.wall, frames / tool.wall, frames / encoder.wall,
                ours.wall / tool.wall, encoder.wall / tool.wall);
    const double perFrame = 1e3 / frames;
    std::printf("            drawn step by step (2 warps, blend, flipped copy): render %.1f fps, render+enc %.1f "
                "fps, render+enc/ffmpeg %.2f\n",
                frames / stepRender.wall, frames / stepOurs.wall, stepOurs.wall / tool.wall);
    std::printf("            cpu ms/frame: render %.1f (step by step %.1f), render+enc %.1f, our encoder %.1f, "
                "ffmpeg %.1f\n",
                render.cpu * perFrame, stepRender.cpu * perFrame, ours.cpu * perFrame, encoder.cpu * perFrame,
                tool.cpu * perFrame);
    // Cores kept busy: well below the machine's count means other work
    // shared the machine and the wall-clock figures above are off.
    std::printf("            cores busy: render+enc %.2f, ffmpeg %.2f; cpu (render+encoder)/ffmpeg %.2f; "
                "lowest render+enc/ffmpeg on %ld cores: (render+encoder cpu)/%ld/ffmpeg time = %.2f\n",
                ours.cpu / ours.wall, tool.cpu / tool.wall, (render.cpu + encoder.cpu) / tool.cpu, cores, cores,
                (render.cpu + encoder.cpu) / static_cast<double>(cores) / tool.wall);
    std::printf("            CPU renderer: render %.1f fps (cpu %.1f ms/frame), render+enc %.1f fps (cpu %.1f "
                "ms/frame, cores busy %.2f); ffmpeg on its YUV frames %.1f fps (cpu %.1f ms/frame); "
                "render+enc/ffmpeg(yuv) %.2f, render+enc/ffmpeg(rgba) %.2f\n",
                frames / cpuRender.wall, cpuRender.cpu * perFrame, frames / cpuOurs.wall, cpuOurs.cpu * perFrame,
                cpuOurs.cpu / cpuOurs.wall, frames / toolYuv.wall, toolYuv.cpu * perFrame, cpuOurs.wall / toolYuv.wall,
                cpuOurs.wall / tool.wall);
    std::printf("            file sizes: ours %.1f MB, ffmpeg %.1f MB\n",
                static_cast<double>(std::filesystem::file_size(work / "ours.mp4")) / 1e6,
                static_cast<double>(std::filesystem::file_size(work / "ffmpeg.mp4")) / 1e6);
    std::fflush(stdout);
    std::filesystem::remove(raw);
    std::filesystem::remove(rawYuv);
  }
  std::filesystem::remove_all(work);
  return 0;
}
