// The CPU renderer of movie frames: the same picture as the GL path for held
// and transition frames in every screen mode, no seams between triangles,
// black where no triangle lies, and movies written through it.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libswscale/swscale.h>
}

#include "detect/DetectFixtures.h"
#include "face/FaceItem.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "render/CpuMorph.h"
#include "render/MorphDraw.h"
#include "render/MovieWriter.h"
#include "render/MovieDecode.h"
#include "render/RenderCore.h"
#include "render/ViewTestSupport.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

// A GL frame (RGBA, top row first) in the encoder's layout, converted the way
// the movie writer converts it.
YuvFrame toYuv(const std::vector<std::uint8_t>& rgba, int w, int h) {
  YuvFrame out;
  out.allocate(w, h);
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  const std::uint8_t* src[1] = {rgba.data()};
  const int srcStride[1] = {w * 4};
  std::uint8_t* dst[3] = {out.y(), out.u(), out.v()};
  const int dstStride[3] = {w, w / 2, w / 2};
  sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
  sws_freeContext(sws);
  return out;
}

// Peak signal to noise ratio over all samples of the three planes, dB.
double psnr(const YuvFrame& a, const YuvFrame& b) {
  if (a.data.size() != b.data.size() || a.data.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.data.size(); ++i) {
    const double d = static_cast<double>(a.data[i]) - static_cast<double>(b.data[i]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.data.size());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A picture with smooth gradients, hard edges and fine stripes.
cv::Mat pattern(int w, int h, int phase) {
  cv::Mat bgr(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool stripe = ((x + phase) / 3) % 2 == 0 && y > h / 2;
      const bool block = ((x / 40) + (y / 40) + phase) % 2 == 0;
      bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<std::uint8_t>(255 * x / w), block ? 200 : 40,
                                          stripe ? 255 : static_cast<std::uint8_t>((phase + 255 * y / h) % 256));
    }
  }
  return bgr;
}

// A face of the pattern with a mesh of 2 x n x n triangles whose inner
// corners are pushed about, differently for every phase.
FaceRef patternFace(int phase, float keep, float trans) {
  FaceRef f = test::makeFace(pattern(300, 380, phase), keep, trans);
  constexpr int n = 6;
  auto corner = [&](int i, int j) {
    float x = static_cast<float>(i) / n, y = static_cast<float>(j) / n;
    if (i > 0 && i < n && j > 0 && j < n) {
      x += 0.04f * std::sin(static_cast<float>(phase + 3 * i + j));
      y += 0.04f * std::cos(static_cast<float>(phase + i - 2 * j));
    }
    return cv::Point2f(x, y);
  };
  f->cropMesh.stnum = 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      cv::Point2f a = corner(i, j), b = corner(i + 1, j), c = corner(i, j + 1), d = corner(i + 1, j + 1);
      f->cropMesh.st[f->cropMesh.stnum++] = tri{a.x, a.y, b.x, b.y, c.x, c.y};
      f->cropMesh.st[f->cropMesh.stnum++] = tri{b.x, b.y, d.x, d.y, c.x, c.y};
    }
  }
  return f;
}

class CpuMorphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::requireGL();
    if (IsSkipped()) return;
    dispatch::setMainThread();
  }
};

TEST_F(CpuMorphTest, CpuFramesAreTheGlFramesInEveryScreenMode) {
  // Pattern faces, and real faces from the London photos (prepared for each
  // mode: crop, mesh and all).
  auto photos = test::londonPhotos();
  ASSERT_GE(photos.size(), 2u) << "the London test photographs are missing from " << test::londonDir();
  for (ScreenMode mode : {ScreenMode::Square, ScreenMode::Landscape, ScreenMode::Portrait}) {
    MorphSettings settings;  // a first launch's, in this screen mode, ending on the last face
    settings.screenMode = mode;
    settings.repeatMode = RepeatMode::EndOnLast;
    std::vector<std::pair<std::string, std::shared_ptr<FaceList>>> sets;
    // Held 0.5 s (frames 0-14), transition 1 s (15-44), the second held.
    sets.emplace_back("pattern", std::make_shared<FaceList>(
                                     FaceList{patternFace(0, 0.5f, 1.0f), patternFace(5, 0.5f, 0.0f)}));
    FaceRef a = FaceItem::prepareFromImage(Image::fromFile(photos[0]), nullptr, settings);
    FaceRef b = FaceItem::prepareFromImage(Image::fromFile(photos[photos.size() / 2]), nullptr, settings);
    ASSERT_TRUE(a && b);
    a->keepTime = 0.5f;
    a->transformTime = 1.0f;
    b->keepTime = 0.5f;
    sets.emplace_back("london", std::make_shared<FaceList>(FaceList{a, b}));
    for (const auto& [name, list] : sets) {
      FrameRenderer view(list, settings);
      const int w = view.outputWidth(), h = view.outputHeight();
      acquireGL();
      std::uint32_t tex = test::textureWithPixels(std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 9), w, h);
      releaseGL();
      for (int frame : {0, 15, 22, 30, 44, 50}) {
        SCOPED_TRACE("mode " + std::to_string(storedScreenMode(mode)) + ", " + name + " faces, frame " +
                     std::to_string(frame));
        ASSERT_EQ(view.renderToTexture(tex, frame), 1);
        acquireGL();
        std::vector<std::uint8_t> rgba = test::readTexture(tex, w, h);
        releaseGL();
        YuvFrame cpu;
        ASSERT_EQ(view.drawMovieFrame(cpu, frame, false), 1);
        ASSERT_EQ(cpu.width, w);
        ASSERT_EQ(cpu.height, h);
        const double db = psnr(cpu, toYuv(rgba, w, h));
        EXPECT_GT(db, 45.0);
        std::printf("mode %d (%dx%d) %s frame %d: %.1f dB\n", storedScreenMode(mode), w, h, name.c_str(), frame, db);
      }
      acquireGL();
      glDeleteTextures(1, &tex);
      releaseGL();
    }
  }
}

TEST(CpuMorph, TrianglesMeetWithoutSeamsAndBareAreasAreBlack) {
  // A white picture over meshes of many thin triangles: every covered pixel
  // is white; only the bare part of the frame is black.
  auto white = MorphSource::fromPixels(cv::Mat(50, 70, CV_8UC3, cv::Scalar(255, 255, 255)));
  struct Case {
    const char* what;
    int fan;       // triangles around the centre
    float extent;  // the mesh covers x in [0, extent]
  };
  const Case cases[] = {{"fan of 100", 100, 1.0f}, {"fan of 360", 360, 1.0f}, {"left half", 64, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trimesh mesh{};
    // A fan around an off-centre point to the square's border, walked once
    // round (a multiple of 4 steps, so the corners are among them).
    auto border = [&](int k) {
      const float t = 4.0f * static_cast<float>(k) / static_cast<float>(c.fan);
      const float s = t - std::floor(t);
      switch (static_cast<int>(t) % 4) {
        case 0: return cv::Point2f(s, 0);
        case 1: return cv::Point2f(1, s);
        case 2: return cv::Point2f(1 - s, 1);
        default: return cv::Point2f(0, 1 - s);
      }
    };
    const cv::Point2f centre(0.43f, 0.57f);
    for (int k = 0; k < c.fan; ++k) {
      cv::Point2f p = border(k), q = border(k + 1);
      mesh.st[mesh.stnum++] = tri{centre.x * c.extent, centre.y, p.x * c.extent, p.y, q.x * c.extent, q.y};
    }
    // The source mesh spans the whole picture.
    trimesh source = mesh;
    for (int k = 0; k < mesh.stnum; ++k) {
      tri& s = source.st[k];
      for (float* x : {&s.x1, &s.x2, &s.x3}) *x /= c.extent;
    }
    YuvFrame out;
    out.allocate(334, 250);
    drawMorphYuv(out, white.get(), source, nullptr, source, mesh, 1.0f, 3);
    const int coveredColumns = static_cast<int>(std::lround(c.extent * 334));
    int seams = 0, stray = 0;
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const std::uint8_t luma = out.y()[y * out.width + x];
        if (x < coveredColumns - 1 && luma != 235) ++seams;
        if (x > coveredColumns && luma != 16) ++stray;
      }
    }
    EXPECT_EQ(seams, 0);
    EXPECT_EQ(stray, 0);
    // Chroma of white and of black is neutral.
    for (std::size_t i = 0; i < out.chromaSize(); ++i) {
      ASSERT_EQ(out.u()[i], 128);
      ASSERT_EQ(out.v()[i], 128);
    }
  }
}

TEST(CpuMorph, TheWeightsPickAndMixThePictures) {
  // Pure colours through a two-triangle mesh: alpha 1 is picture A (B may be
  // missing), alpha 0 picture B, one half an even mix; the expected values
  // are BT.709 limited range worked out by hand.
  auto red = MorphSource::fromPixels(cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 255)));
  auto blue = MorphSource::fromPixels(cv::Mat(8, 8, CV_8UC3, cv::Scalar(255, 0, 0)));
  const trimesh mesh = test::fullSquareMesh();
  struct Case {
    const MorphSource* a;
    const MorphSource* b;
    float alpha;
    int y, u, v;
  };
  // Red: Y = 16 + 219 * 0.2126 = 62.6, Cb = 128 - 224 * 0.1146 = 102.3, Cr = 240.
  // Blue: Y = 16 + 219 * 0.0722 = 31.8, Cb = 240, Cr = 128 - 224 * 0.0458 = 117.7.
  // Half of each (127.5): Y = 16 + 219 * 0.2848 / 2 = 47.2, Cb = 171.2, Cr = 178.9.
  const Case cases[] = {{red.get(), nullptr, 1.0f, 63, 102, 240},
                        {nullptr, blue.get(), 0.0f, 32, 240, 118},
                        {red.get(), blue.get(), 0.5f, 47, 171, 179}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    YuvFrame out;
    out.allocate(64, 48);
    drawMorphYuv(out, c.a, mesh, c.b, mesh, mesh, c.alpha, 2);
    for (int i : {0, 1000, 64 * 48 - 1}) EXPECT_NEAR(out.y()[i], c.y, 1) << i;
    for (int i : {0, 300, 32 * 24 - 1}) {
      EXPECT_NEAR(out.u()[i], c.u, 1) << i;
      EXPECT_NEAR(out.v()[i], c.v, 1) << i;
    }
  }
}

TEST(CpuMorph, SamplesOutsideThePictureRepeatItsEdge) {
  // A picture dark on the left half and light on the right, read through
  // source meshes that lie beside it, near and far (far enough that the
  // fixed-point walk along a row no longer fits 32 bits): every pixel takes
  // the colour of the nearest edge, as GL's CLAMP_TO_EDGE textures do.
  cv::Mat halves(20, 40, CV_8UC3, cv::Scalar(30, 30, 30));
  halves(cv::Rect(20, 0, 20, 20)).setTo(cv::Scalar(220, 220, 220));
  auto source = MorphSource::fromPixels(halves, MorphSourceForm::Yuv);
  // Grey g in limited range: 16 + 219 * g / 255.
  const int dark = 16 + (219 * 30 + 127) / 255, light = 16 + (219 * 220 + 127) / 255;
  struct Case {
    const char* what;
    float x0, x1;  // the source mesh's left and right, in picture widths
    int luma;
  };
  const Case cases[] = {{"just right of it", 1.2f, 1.9f, light},
                        {"just left of it", -3.0f, -0.1f, dark},
                        {"far right", 3.0e4f, 9.0e4f, light},
                        {"far left, reversed", -2.0e4f, -9.0e4f, dark}};
  const trimesh frame = test::fullSquareMesh();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trimesh mesh = frame;
    for (int k = 0; k < mesh.stnum; ++k) {
      tri& t = mesh.st[k];
      for (float* x : {&t.x1, &t.x2, &t.x3}) *x = c.x0 + *x * (c.x1 - c.x0);
    }
    YuvFrame out;
    out.allocate(96, 64);
    drawMorphYuv(out, source.get(), mesh, nullptr, mesh, frame, 1.0f, 2);
    int wrong = 0;
    for (std::size_t i = 0; i < out.lumaSize(); ++i) wrong += std::abs(out.y()[i] - c.luma) > 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    for (std::size_t i = 0; i < out.chromaSize(); ++i) {
      ASSERT_NEAR(out.u()[i], 128, 1) << i;
      ASSERT_NEAR(out.v()[i], 128, 1) << i;
    }
  }
}

TEST(CpuMorph, EveryKernelDrawsTheBytesOfThePlainLoop) {
  // The vector kernels against the plain C++ one, byte for byte, on warped
  // meshes whose spans start and end anywhere (tails of every length), one
  // picture and two mixed, over a frame whose width is no multiple of 16,
  // on source meshes a little and far outside the picture (clamped runs and
  // walks), and on
  // frames where the byte-permute kernel's runs fit no window and gather.
  std::vector<MorphKernel> kernels;
  for (MorphKernel k : {MorphKernel::Avx2, MorphKernel::Avx512, MorphKernel::Avx512Vbmi}) {
    if (morphKernelAvailable(k)) kernels.push_back(k);
  }
  if (kernels.empty()) GTEST_SKIP() << "this processor has neither AVX2 nor AVX-512";
  FaceRef first = patternFace(0, 1, 1), second = patternFace(5, 1, 1);
  auto a = MorphSource::fromPixels(first->cropImage.pixels(), MorphSourceForm::Yuv);
  auto b = MorphSource::fromPixels(second->cropImage.pixels(), MorphSourceForm::Yuv);
  auto halfB = MorphSource::fromPixels(second->cropImage.pixels(), MorphSourceForm::Yuv, ChromaDetail::Half);
  const trimesh& meshA = first->cropMesh;
  const trimesh& meshB = second->cropMesh;
  trimesh between{};
  interpolateMesh(between, meshA, meshB, 0.37f);
  trimesh far = meshA;
  for (int k = 0; k < far.stnum; ++k) {
    for (float* x : {&far.st[k].x1, &far.st[k].x2, &far.st[k].x3}) *x = 4.0e4f + *x * 5.0e4f;
  }
  // The frame's mesh moved about its centre: the pictures drawn at a fifth
  // of their size (16 pixels step over more units than a run's window
  // holds), and turned by 40 degrees and mirrored (walks going left and
  // crossing rows within a run).
  auto moved = [&](const trimesh& from, float scale, float degrees, bool mirror) {
    trimesh m = from;
    const float c = std::cos(degrees * 3.14159265f / 180.0f) * scale, s = std::sin(degrees * 3.14159265f / 180.0f) * scale;
    for (int k = 0; k < m.stnum; ++k) {
      tri& t = m.st[k];
      for (auto [x, y] : {std::pair{&t.x1, &t.y1}, std::pair{&t.x2, &t.y2}, std::pair{&t.x3, &t.y3}}) {
        const float dx = (mirror ? 0.5f - *x : *x - 0.5f), dy = *y - 0.5f;
        *x = 0.5f + c * dx - s * dy;
        *y = 0.5f + s * dx + c * dy;
      }
    }
    return m;
  };
  const trimesh small = moved(between, 0.2f, 0.0f, false), turned = moved(between, 1.1f, 40.0f, true);
  // A's mesh reaching a little past its picture's edges (runs clamped to
  // them).
  const trimesh wide = moved(meshA, 1.3f, 0.0f, false);
  struct Case {
    const char* what;
    const MorphSource* a;
    const trimesh* meshA;
    const MorphSource* b;
    const trimesh* destination;
    float alpha;
  };
  const Case cases[] = {{"picture A alone", a.get(), &meshA, nullptr, &meshB, 1.0f},
                        {"picture B alone", nullptr, &meshA, b.get(), &meshA, 0.0f},
                        {"both mixed", a.get(), &meshA, b.get(), &between, 0.63f},
                        {"both mixed, B with half-size chroma", a.get(), &meshA, halfB.get(), &between, 0.3f},
                        {"A far outside, mixed", a.get(), &far, b.get(), &between, 0.5f},
                        {"both drawn at a fifth of their size", a.get(), &meshA, halfB.get(), &small, 0.45f},
                        {"both turned and mirrored", a.get(), &meshA, b.get(), &turned, 0.55f},
                        {"A alone, turned and mirrored", a.get(), &meshA, nullptr, &turned, 1.0f},
                        {"A's mesh past its edges, mixed", a.get(), &wide, b.get(), &between, 0.5f}};
  for (const Case& c : cases) {
    YuvFrame plain;
    plain.allocate(334, 250);
    drawMorphYuv(plain, c.a, *c.meshA, c.b, meshB, *c.destination, c.alpha, 2, MorphKernel::Plain);
    for (MorphKernel k : kernels) {
      SCOPED_TRACE(std::string(c.what) + ", kernel " + std::to_string(static_cast<int>(k)));
      YuvFrame vector;
      vector.allocate(334, 250);
      std::fill(vector.data.begin(), vector.data.end(), std::uint8_t{99});
      drawMorphYuv(vector, c.a, *c.meshA, c.b, meshB, *c.destination, c.alpha, 2, k);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < plain.data.size(); ++i) differ += plain.data[i] != vector.data[i] ? 1 : 0;
      EXPECT_EQ(differ, 0u);
    }
  }
}

TEST(CpuMorph, SourcesDrawOnlyWhatTheyWerePreparedFor) {
  // A source prepared for one drawing counts as no picture in the other:
  // black, not garbage.
  const cv::Mat white(8, 8, CV_8UC3, cv::Scalar(255, 255, 255));
  const trimesh mesh = test::fullSquareMesh();
  struct Case {
    MorphSourceForm form;
    bool yuvDrawn, bgraDrawn;
  };
  const Case cases[] = {{MorphSourceForm::Yuv, true, false},
                        {MorphSourceForm::Bgra, false, true},
                        {MorphSourceForm::Both, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    auto source = MorphSource::fromPixels(white, c.form);
    YuvFrame yuv;
    yuv.allocate(16, 16);
    drawMorphYuv(yuv, source.get(), mesh, nullptr, mesh, mesh, 1.0f, 1);
    EXPECT_EQ(yuv.y()[7 * 16 + 7], c.yuvDrawn ? 235 : 16);
    cv::Mat bgra(16, 16, CV_8UC4, cv::Scalar::all(7));
    drawMorphBgra(bgra, source.get(), mesh, nullptr, mesh, mesh, 1.0f, 1);
    EXPECT_EQ(bgra.at<cv::Vec4b>(7, 7), c.bgraDrawn ? cv::Vec4b(255, 255, 255, 255) : cv::Vec4b(0, 0, 0, 0));
  }
}

TEST(MovieRendererChoice, TheCpuDrawsMovieFramesOnlyWhereGlRunsOnTheCpu) {
  struct Case {
    MovieRenderer renderer;
    const char* glRenderer;
    bool yuvCallback;
    bool cpu;
  };
  const Case cases[] = {
      // Mesa's software rasterisers, as their renderer strings read.
      {MovieRenderer::Automatic, "llvmpipe (LLVM 15.0.6, 256 bits)", true, true},
      {MovieRenderer::Automatic, "softpipe", true, true},
      {MovieRenderer::Automatic, "Software Rasterizer", true, true},
      {MovieRenderer::Automatic, "Mesa swrast", true, true},
      {MovieRenderer::Automatic, "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true, true},
      // GPUs, one of them naming LLVM (its shader compiler), and no context.
      {MovieRenderer::Automatic, "AMD Radeon RX 6600 (navy_flounder, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", true,
       false},
      {MovieRenderer::Automatic, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, false},
      {MovieRenderer::Automatic, "NVIDIA GeForce GTX 1080/PCIe/SSE2", true, false},
      {MovieRenderer::Automatic, "", true, false},
      // What is asked for explicitly, whatever GL is.
      {MovieRenderer::Gl, "llvmpipe (LLVM 15.0.6, 256 bits)", true, false},
      {MovieRenderer::Cpu, "NVIDIA GeForce GTX 1080/PCIe/SSE2", true, true},
      // Without a YUV callback only GL can draw.
      {MovieRenderer::Automatic, "llvmpipe (LLVM 15.0.6, 256 bits)", false, false},
      {MovieRenderer::Cpu, "llvmpipe (LLVM 15.0.6, 256 bits)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.glRenderer) + ", renderer " + std::to_string(static_cast<int>(c.renderer)));
    EXPECT_EQ(drawsMovieOnCpu(c.renderer, c.glRenderer, c.yuvCallback), c.cpu);
  }
}

TEST_F(CpuMorphTest, MoviesFromEitherRendererAgree) {
  MorphSettings settings;
  settings.screenMode = ScreenMode::Square;
  settings.repeatMode = RepeatMode::EndOnLast;
  // Plain meshes, and the pair's meshes refined by its flow.
  for (const bool refine : {false, true}) {
    SCOPED_TRACE(refine ? "refined" : "plain");
    settings.refineTransitions = refine;
    auto list = std::make_shared<FaceList>(FaceList{patternFace(0, 0.5f, 1.0f), patternFace(5, 0.5f, 0.0f)});
    const std::filesystem::path dir = paths::tempDir() / "cpu-morph-movies";
    std::filesystem::create_directories(dir);
    struct Run {
      MovieRenderer renderer;
      std::filesystem::path file;
      bool onCpu = false;
      MovieResult result;
    };
    Run runs[] = {{MovieRenderer::Gl, dir / "gl.mp4"},
                  {MovieRenderer::Cpu, dir / "cpu.mp4"},
                  {MovieRenderer::Automatic, dir / "automatic.mp4"}};
    for (Run& run : runs) {
      FrameRenderer view(list, settings);
      const float duration = view.duration();
      MovieWriter movie;
      movie.renderer = run.renderer;
      movie.yuvFn = [&view](YuvFrame& out, int frame, bool previousDrawn) {
        return view.drawMovieFrame(out, frame, previousDrawn);
      };
      bool done = false;
      movie.startWrite(
          run.file, view.outputWidth(), view.outputHeight(),
          [&view](std::uint32_t texture, int frame) { return view.renderToTexture(texture, frame); },
          [&](const MovieResult& r) {
            run.result = r;
            done = true;
          },
          nullptr, duration);
      run.onCpu = movie.drawsOnCpu();
      ASSERT_TRUE(dispatch::runMainUntil([&] { return done; }, std::chrono::minutes(5)));
      dispatch::drainMain();
      ASSERT_TRUE(run.result.ok) << run.result.error;
    }
    EXPECT_FALSE(runs[0].onCpu);
    EXPECT_TRUE(runs[1].onCpu);
    // Automatic asks the GL in use: on Mesa's llvmpipe (the test machines) the CPU.
    EXPECT_EQ(runs[2].onCpu, isSoftwareRasteriser(glRendererName())) << glRendererName();
    for (const Run& run : runs) EXPECT_EQ(run.result.frames, 60);
    const std::vector<int> keep = {0, 14, 15, 30, 44, 45, 59};
    test::DecodedMovie gl = test::decodeMovie(runs[0].file, keep);
    test::DecodedMovie cpu = test::decodeMovie(runs[1].file, keep);
    ASSERT_EQ(cpu.pts, gl.pts);
    for (int k : keep) {
      SCOPED_TRACE(k);
      EXPECT_GT(cv::PSNR(cpu.frames[static_cast<std::size_t>(k)], gl.frames[static_cast<std::size_t>(k)]), 40.0);
    }
    // Held frames are the same picture throughout the hold.
    EXPECT_GT(cv::PSNR(cpu.frames[0], cpu.frames[14]), 45.0);
    EXPECT_GT(cv::PSNR(cpu.frames[45], cpu.frames[59]), 45.0);
    std::filesystem::remove_all(dir);
  }
}


// Movie frames are numbered at the movie's rate on a timeline in seconds, and
// the smooth pace reshapes only the transition's progress. Pattern faces: the
// first held 1 s, then a 3.2 s transition, then the second held.
TEST_F(CpuMorphTest, FramesFollowTheTimelineAtEveryRateAndPace) {
  MorphSettings settings;
  settings.repeatMode = RepeatMode::EndOnLast;
  auto list = std::make_shared<FaceList>(FaceList{patternFace(0, 1.0f, 3.2f), patternFace(5, 1.0f, 0.0f)});
  auto frameAt = [&](int fps, Ease ease, int frame) {
    FrameRenderer view(list, settings, FrameSize{}, fps);
    view.setEase(ease);
    YuvFrame out;
    EXPECT_EQ(view.drawMovieFrame(out, frame, false), 1) << fps << " fps, frame " << frame;
    return out;
  };
  struct Case {
    const char* what;
    int fpsA;
    Ease easeA;
    int frameA;
    int fpsB;
    Ease easeB;
    int frameB;
    double minDb;
  };
  const Case same[] = {
      // Frame 2k at 60 fps is the moment of frame k at 30 fps: held, mid-transition, held again.
      {"held at 60 fps", 60, Ease::Linear, 30, 30, Ease::Linear, 15, 99},
      {"transition at 60 fps", 60, Ease::Linear, 150, 30, Ease::Linear, 75, 99},
      {"transition at 24 fps", 24, Ease::Linear, 48, 30, Ease::Linear, 60, 99},
      {"end at 60 fps", 60, Ease::Linear, 270, 30, Ease::Linear, 135, 99},
      // A quarter into the transition (1.8 s) the smooth pace has gone
      // 3/16 - 2/64 = 0.15625 of the way: where the linear one is at 1.5 s.
      {"smooth quarter", 30, Ease::Smooth, 54, 30, Ease::Linear, 45, 50},
      // Halfway both are at one half.
      {"smooth half", 30, Ease::Smooth, 78, 30, Ease::Linear, 78, 50},
  };
  for (const Case& c : same) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(psnr(frameAt(c.fpsA, c.easeA, c.frameA), frameAt(c.fpsB, c.easeB, c.frameB)), c.minDb);
  }
  // And the smooth quarter is not the linear quarter (the pace was applied).
  EXPECT_LT(psnr(frameAt(30, Ease::Smooth, 54), frameAt(30, Ease::Linear, 54)), 40);
}

}  // namespace
}  // namespace fyrnel
