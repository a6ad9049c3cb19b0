// The GL rendering core on real OpenGL ES 2.0 (llvmpipe when there is no GPU).
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "render/GLPrograms.h"
#include "render/MorphDraw.h"
#include "render/PixelBuffers.h"
#include "render/QuadDraw.h"
#include "render/GLTestSupport.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

using test::readTexture;
using test::solid;
using test::textureWithPixels;

// Holds the GL lock from SetUp to TearDown, so the tests can call GL and the render functions
// directly. The helpers make a test picture and compare it with pixels read back from a texture,
// taking care of the different row and channel orders.
class RenderCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::requireGL();
    if (IsSkipped()) return;
    acquireGL();
    // TearDown also runs after a skipped SetUp; the flag keeps it from releasing a lock that was
    // not taken.
    locked_ = true;
  }
  void TearDown() override {
    if (locked_) releaseGL();
  }

  // A picture with a different colour at every pixel, so any shift, flip or
  // row-stride mistake shows.
  static cv::Mat noise(int w, int h) {
    cv::Mat m(h, w, CV_8UC3);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        m.at<cv::Vec3b>(y, x) = cv::Vec3b(rng() & 255, rng() & 255, rng() & 255);
    return m;
  }

  // Largest difference between GL-ordered RGBA and the picture (BGR, top row first).
  static int maxDiff(const std::vector<std::uint8_t>& gl, const cv::Mat& bgr) {
    int worst = 0;
    for (int y = 0; y < bgr.rows; ++y) {
      for (int x = 0; x < bgr.cols; ++x) {
        // GL's first row is the bottom one, so picture row y is found at rows - 1 - y: in a
        // picture of 3 rows, row 0 is read from GL row 2. Each pixel takes 4 bytes.
        const std::uint8_t* p = &gl[(static_cast<std::size_t>(bgr.rows - 1 - y) * bgr.cols + x) * 4];
        cv::Vec3b c = bgr.at<cv::Vec3b>(y, x);
        // The channels are crossed, RGBA against BGR, and alpha has to be 255 because the picture
        // has none of its own.
        worst = std::max({worst, std::abs(p[0] - c[2]), std::abs(p[1] - c[1]), std::abs(p[2] - c[0]),
                          std::abs(p[3] - 255)});
      }
    }
    return worst;
  }

  bool locked_ = false;
};

TEST_F(RenderCoreTest, OddWidthPictureUploadsRowForRow) {
  // With three bytes a pixel these widths give rows of 189, 3 and 387 bytes, none a multiple of 4.
  // GL's default unpack alignment is 4, so an upload that gets the row length wrong skews the
  // picture.
  for (cv::Size size : {cv::Size(63, 47), cv::Size(1, 5), cv::Size(129, 2)}) {
    cv::Mat pic = noise(size.width, size.height);
    std::uint32_t tex = textureFromImage(Image::fromPixels(pic));
    ASSERT_NE(tex, 0u);
    EXPECT_EQ(maxDiff(readTexture(tex, size.width, size.height), pic), 0) << size;
    glDeleteTextures(1, &tex);
  }
}

TEST_F(RenderCoreTest, NoPictureGivesTextureZero) { EXPECT_EQ(textureFromImage(Image()), 0u); }

TEST_F(RenderCoreTest, WarpWithIdenticalMeshesReproducesThePicture) {
  const int w = 40, h = 30;
  cv::Mat pic = noise(w, h);
  std::uint32_t src = textureFromImage(Image::fromPixels(pic));
  FrameBufferObject* target = createOffscreenTarget(w, h);
  ASSERT_NE(target, nullptr);
  TextureProgram* prog = createTextureProgram();
  ASSERT_NE(prog->program, 0u);
  trimesh mesh = test::fullSquareMesh();
  // Triangle i of the first mesh is cut from the source and drawn at triangle i of the second, so
  // equal meshes must give the picture back. One level of difference is allowed for rounding.
  warpImage(*prog, target->framebuffer, w, h, src, target->texture, mesh, mesh);
  EXPECT_LE(maxDiff(readTexture(target->texture, w, h), pic), 1);

  // A mesh split in four triangles around the centre does the same.
  trimesh fan{};
  // Each triangle joins two corners of the square to the centre, which adds inner edges: a gap or
  // an overlap along them would show as wrong pixels.
  fan.stnum = 4;
  fan.st[0] = tri{0, 0, 1, 0, 0.5f, 0.5f};
  fan.st[1] = tri{1, 0, 1, 1, 0.5f, 0.5f};
  fan.st[2] = tri{1, 1, 0, 1, 0.5f, 0.5f};
  fan.st[3] = tri{0, 1, 0, 0, 0.5f, 0.5f};
  warpImage(*prog, target->framebuffer, w, h, src, target->texture, fan, fan);
  EXPECT_LE(maxDiff(readTexture(target->texture, w, h), pic), 1);

  releaseTextureProgram(prog);
  releaseOffscreenTarget(target);
  glDeleteTextures(1, &src);
}

TEST_F(RenderCoreTest, WarpMovesTheCutTriangleToTheDestination) {
  // The left half of the picture stretched over the whole target.
  const int w = 32, h = 16;
  cv::Mat pic = test::quadrants(w, h);
  std::uint32_t src = textureFromImage(Image::fromPixels(pic));
  FrameBufferObject* target = createOffscreenTarget(w, h);
  TextureProgram* prog = createTextureProgram();
  // Two triangles that cover x from 0 to 0.5 over the full height. Paired with the two of the full
  // square, they double every x and leave y as it is.
  trimesh from{};
  from.stnum = 2;
  from.st[0] = tri{0, 0, 0.5f, 0, 0, 1};
  from.st[1] = tri{0.5f, 0, 0.5f, 1, 0, 1};
  trimesh to = test::fullSquareMesh();
  warpImage(*prog, target->framebuffer, w, h, src, target->texture, from, to);
  auto px = readTexture(target->texture, w, h);
  // Takes y from the top and turns it into a GL row: yTop 1 of 16 is row 14. The probes at x = 30
  // have their centre at 30.5, which comes from source x 15.25, still left of the middle at 16.
  auto at = [&](int x, int yTop) { return &px[(static_cast<std::size_t>(h - 1 - yTop) * w + x) * 4]; };
  // Top right of the target shows the top-left quadrant (red), bottom right the blue one.
  EXPECT_EQ(at(w - 2, 1)[0], 255);
  EXPECT_EQ(at(w - 2, 1)[2], 0);
  EXPECT_EQ(at(w - 2, h - 2)[2], 255);
  EXPECT_EQ(at(w - 2, h - 2)[0], 0);
  releaseTextureProgram(prog);
  releaseOffscreenTarget(target);
  glDeleteTextures(1, &src);
}

TEST_F(RenderCoreTest, EmptyMeshWarpsToTransparentTarget) {
  const int w = 16, h = 16;
  std::uint32_t src = textureFromImage(Image::fromPixels(test::quadrants(w, h)));
  // Filled with 9s beforehand, so a warp that drew nothing and also cleared nothing would be
  // noticed.
  std::uint32_t dst = textureWithPixels(solid(w, h, 9, 9, 9, 9), w, h);
  FrameBufferObject* fbo = wrapTexture(w, h, dst);
  ASSERT_NE(fbo, nullptr);
  TextureProgram* prog = createTextureProgram();
  // No triangles at all (stnum 0); the target must still be cleared, not left with its old
  // content.
  trimesh empty{};
  warpImage(*prog, fbo->framebuffer, w, h, src, dst, empty, empty);
  EXPECT_EQ(readTexture(dst, w, h), solid(w, h, 0, 0, 0, 0));
  releaseTextureProgram(prog);
  // Releasing a wrapped target leaves the texture to its owner, so the test deletes dst itself.
  // Targets from createOffscreenTarget need no such extra delete.
  releaseWrappedTarget(fbo);
  glDeleteTextures(1, &dst);
  glDeleteTextures(1, &src);
}

TEST_F(RenderCoreTest, BlendTexturesMixesEveryChannel) {
  const int w = 8, h = 8;
  std::uint32_t a = textureWithPixels(solid(w, h, 200, 100, 40, 255), w, h);
  std::uint32_t b = textureWithPixels(solid(w, h, 0, 60, 240, 0), w, h);
  BlendStage* stage = createBlendStage(w, h);
  ASSERT_NE(stage->program, 0u);
  ASSERT_NE(stage->target, nullptr);
  struct Case {
    float alpha;
    std::vector<std::uint8_t> expect;
  };
  // alpha is the weight of the first texture, in the alpha channel too. At 0.25 red is 200 * 0.25
  // = 50, green 25 + 45 = 70, blue 10 + 180 = 190 and alpha 63.75, rounded to 64.
  for (const Case& c : {Case{1.0f, solid(w, h, 200, 100, 40, 255)}, Case{0.0f, solid(w, h, 0, 60, 240, 0)},
                        Case{0.25f, solid(w, h, 50, 70, 190, 64)}}) {
    std::uint32_t out = blendTextures(*stage, a, b, c.alpha);
    // The result lives in the stage's own texture, which the next blend overwrites, so the pixels
    // are read before the loop goes on.
    EXPECT_EQ(out, stage->target->texture);
    auto px = readTexture(out, w, h);
    for (std::size_t i = 0; i < px.size(); ++i) {
      ASSERT_NEAR(px[i], c.expect[i], 1) << "alpha " << c.alpha << " byte " << i;
    }
  }
  releaseBlendStage(stage);
  glDeleteTextures(1, &a);
  glDeleteTextures(1, &b);
}

TEST_F(RenderCoreTest, NegativeHeightQuadDrawsUpsideDown) {
  const int w = 12, h = 10;
  cv::Mat pic = noise(w, h);
  std::uint32_t src = textureFromImage(Image::fromPixels(pic));
  FrameBufferObject* target = createOffscreenTarget(w, h);
  TextureProgram* prog = createTextureProgram();
  QuadDraw q;
  q.texture = src;
  q.viewWidth = w;
  q.viewHeight = h;
  // No texture size is set in this test, so the source rectangle is in fractions of the texture: 0
  // to 1 is all of it.
  q.source = {0, 0, 1, 1};
  q.blendMode = BlendClear;

  bindRenderTarget(target->framebuffer, target->texture, w, h);
  q.destination = {0, 0, float(w), float(h)};
  drawQuad(*prog, q);
  EXPECT_EQ(maxDiff(readTexture(target->texture, w, h), pic), 0);

  bindRenderTarget(target->framebuffer, target->texture, w, h);
  // Starts at the far edge and runs back by h, so it covers the same pixels with the rows
  // reversed. Both draws must be exact, since each texel lands on one pixel.
  q.destination = {0, float(h), float(w), -float(h)};
  drawQuad(*prog, q);
  cv::Mat flipped;
  cv::flip(pic, flipped, 0);
  EXPECT_EQ(maxDiff(readTexture(target->texture, w, h), flipped), 0);

  releaseTextureProgram(prog);
  releaseOffscreenTarget(target);
  glDeleteTextures(1, &src);
}

TEST_F(RenderCoreTest, QuadSourceAndDestinationInPixelUnits) {
  // The top-right quadrant of the picture (green), given in texture pixels,
  // drawn into the bottom-left quarter of a larger target.
  const int w = 16, h = 8;
  std::uint32_t src = textureFromImage(Image::fromPixels(test::quadrants(w, h)));
  FrameBufferObject* target = createOffscreenTarget(32, 32);
  TextureProgram* prog = createTextureProgram();
  bindRenderTarget(target->framebuffer, target->texture, 32, 32);
  QuadDraw q;
  q.texture = src;
  // With the texture size given, the source rectangle is read in texels: {8, 4, 8, 4} of 16 x 8 is
  // the quarter from (0.5, 0.5) to (1, 1).
  q.textureWidth = w;
  q.textureHeight = h;
  q.viewWidth = 32;
  q.viewHeight = 32;
  q.source = {w / 2.0f, h / 2.0f, w / 2.0f, h / 2.0f};  // texture rows h/2.. hold the picture's top half
  q.destination = {0, 0, 16, 16};
  q.blendMode = BlendClear;
  drawQuad(*prog, q);
  auto px = readTexture(target->texture, 32, 32);
  // Unlike the helper in the warp test, this one takes GL rows, counted from the bottom.
  auto at = [&](int x, int glRow) { return &px[(static_cast<std::size_t>(glRow) * 32 + x) * 4]; };
  // The quadrant's inner edges land on the left and bottom sides of the destination, where
  // filtering mixes in the neighbouring colours; the probes keep at least 4 pixels from them.
  for (auto [x, y] : {std::pair{8, 8}, std::pair{4, 12}, std::pair{14, 14}}) {  // away from the bilinear seam
    EXPECT_EQ(at(x, y)[0], 0);
    EXPECT_EQ(at(x, y)[1], 255);
    EXPECT_EQ(at(x, y)[3], 255);
  }
  EXPECT_EQ(at(20, 20)[3], 0) << "outside the destination stays clear";
  releaseTextureProgram(prog);
  releaseOffscreenTarget(target);
  glDeleteTextures(1, &src);
}

TEST_F(RenderCoreTest, QuadBlendModes) {
  const int n = 4;
  std::uint32_t src = textureWithPixels(solid(n, n, 200, 20, 100, 128), n, n);
  TextureProgram* prog = createTextureProgram();
  struct Case {
    std::int32_t mode;
    std::vector<std::uint8_t> expect;  // drawn over (100, 100, 100, 255)
  };
  // BlendClear and BlendNone both replace what was there. The maximum and minimum are taken
  // channel by channel, alpha included. For BlendOver red is 200 + 100 * 127 / 255 = 249.8,
  // rounded to 250, and alpha 128 + 127 = 255.
  for (const Case& c : {Case{BlendClear, solid(n, n, 200, 20, 100, 128)},
                        Case{BlendNone, solid(n, n, 200, 20, 100, 128)},
                        Case{BlendMax, solid(n, n, 200, 100, 100, 255)},
                        Case{BlendMin, solid(n, n, 100, 20, 100, 128)},
                        // premultiplied over: src + dst * (1 - 128/255)
                        Case{BlendOver, solid(n, n, 250, 70, 150, 255)}}) {
    // Made anew for each mode, because the draw changes it and every expectation starts from the
    // same grey.
    std::uint32_t dst = textureWithPixels(solid(n, n, 100, 100, 100, 255), n, n);
    FrameBufferObject* fbo = wrapTexture(n, n, dst);
    bindRenderTarget(fbo->framebuffer, dst, n, n);
    QuadDraw q;
    q.texture = src;
    q.viewWidth = n;
    q.viewHeight = n;
    q.source = {0, 0, 1, 1};
    q.destination = {0, 0, float(n), float(n)};
    q.blendMode = c.mode;
    drawQuad(*prog, q);
    auto px = readTexture(dst, n, n);
    for (std::size_t i = 0; i < px.size(); ++i) ASSERT_NEAR(px[i], c.expect[i], 1) << "mode " << c.mode;
    GLboolean blending = glIsEnabled(GL_BLEND);
    EXPECT_FALSE(blending) << "blending is left off after a draw";
    releaseWrappedTarget(fbo);
    glDeleteTextures(1, &dst);
  }
  releaseTextureProgram(prog);
  glDeleteTextures(1, &src);
}

TEST_F(RenderCoreTest, MaskBelowHalfCutsThePixelAtHalfKeepsIt) {
  // Mask: left column alpha 125 (0.49), right column 128 (0.50).
  const int w = 2, h = 1;
  std::vector<std::uint8_t> maskPx = {0, 0, 0, 125, 0, 0, 0, 128};
  std::uint32_t mask = textureWithPixels(maskPx, w, h);
  std::uint32_t img = textureWithPixels(solid(w, h, 200, 100, 50, 255), w, h);
  FrameBufferObject* target = createOffscreenTarget(w, h);
  MaskProgram* prog = createMaskProgram();
  ASSERT_NE(prog->program, 0u);
  bindRenderTarget(target->framebuffer, target->texture, w, h);
  QuadDraw q;
  q.texture = img;
  q.viewWidth = w;
  q.viewHeight = h;
  q.source = {0, 0, 1, 1};
  q.destination = {0, 0, float(w), float(h)};
  q.blendMode = BlendOver;
  q.maskTexture = mask;
  // The mask rectangle is in target pixels, here the whole target, so each mask texel falls on one
  // pixel.
  q.mask = {0, 0, float(w), float(h)};
  drawMaskedQuad(*prog, q);
  auto px = readTexture(target->texture, w, h);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], 0) << "cut pixel, byte " << i;
  // The image is scaled by the mask's alpha: 200 * 128 / 255 is about 100. Without the cut the
  // left pixel would be nearly as bright, 200 * 125 / 255 = 98, so the zeros above can only come
  // from the threshold.
  const int kept[4] = {100, 50, 25, 128};  // premultiplied by 128/255
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(px[4 + i], kept[i], 1) << "kept pixel, byte " << i;
  releaseMaskProgram(prog);
  releaseOffscreenTarget(target);
  glDeleteTextures(1, &mask);
  glDeleteTextures(1, &img);
}

TEST_F(RenderCoreTest, MaskRectanglePlacesTheWholeMaskIndependentlyOfTheImage) {
  // A 2x1 mask (left cut, right kept) laid over the right half of a 4x1 target;
  // the image covers the whole target, so the left half has no mask coverage
  // (clamped to the mask's left, cut) and only the last pixel survives.
  const int w = 4, h = 1;
  std::uint32_t mask = textureWithPixels({0, 0, 0, 0, 0, 0, 0, 255}, 2, 1);
  std::uint32_t img = textureWithPixels(solid(w, h, 255, 255, 255, 255), w, h);
  FrameBufferObject* target = createOffscreenTarget(w, h);
  MaskProgram* prog = createMaskProgram();
  bindRenderTarget(target->framebuffer, target->texture, w, h);
  QuadDraw q;
  q.texture = img;
  q.viewWidth = w;
  q.viewHeight = h;
  q.source = {0, 0, 1, 1};
  q.destination = {0, 0, float(w), float(h)};
  q.blendMode = BlendOver;
  q.maskTexture = mask;
  // Starts at x = 2 and is 2 wide, so the cut texel falls on pixel 2 and the kept one on pixel 3.
  q.mask = {2, 0, 2, 1};
  drawMaskedQuad(*prog, q);
  auto px = readTexture(target->texture, w, h);
  // Bytes 3, 7, 11 and 15 are the alpha values of the four pixels from left to right.
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[7], 0);
  EXPECT_EQ(px[11], 0);
  EXPECT_EQ(px[15], 255);
  releaseMaskProgram(prog);
  releaseOffscreenTarget(target);
  glDeleteTextures(1, &mask);
  glDeleteTextures(1, &img);
}

TEST_F(RenderCoreTest, ShaderThatFailsYieldsProgramZeroWithItsLog) {
  struct Case {
    const char* vs;
    const char* fs;
    const char* line;
  };
  // Each case pairs one broken shader with a working one, so the log line has to name the stage
  // that failed.
  for (const Case& c : {Case{"void main() { nonsense }", shaders::kTextureFragment, "VS shader error:"},
                        Case{shaders::kTextureVertex, "void main() { gl_FragColor = 1; }", "FS shader error:"}}) {
    ::testing::internal::CaptureStdout();
    std::uint32_t p = buildProgram(c.vs, c.fs);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, 0u);
    // rfind with position 0 can match only at the start, so the log must begin with this line.
    EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
  }
  // The counterpart: working shaders, with an attribute bound to location 1, give a program other
  // than 0.
  EXPECT_NE(buildProgram(shaders::kMaskVertex, shaders::kMaskFragment, {{"g_vVertex2", 1}}), 0u);
}

TEST_F(RenderCoreTest, ProgramsBindTheirAttributesAndFindTheirUniforms) {
  BlendStage* stage = createBlendStage(4, 4);
  // The locations must be exactly 0 and 1. A draw call that feeds its vertex arrays by these
  // numbers would otherwise read the wrong data.
  EXPECT_EQ(glGetAttribLocation(stage->program, "g_vVertex"), 0);
  EXPECT_EQ(glGetAttribLocation(stage->program, "inputTextureCoordinate"), 1);
  // GL reports a uniform it cannot find as -1, while 0 is a valid location, hence the comparison
  // with 0.
  EXPECT_GE(stage->fTexture, 0);
  EXPECT_GE(stage->bTexture, 0);
  EXPECT_GE(stage->alpha, 0);
  MaskProgram* mask = createMaskProgram();
  EXPECT_EQ(glGetAttribLocation(mask->program, "g_vVertex2"), 1);
  EXPECT_GE(mask->imageTexture, 0);
  EXPECT_GE(mask->maskTexture, 0);
  releaseMaskProgram(mask);
  releaseBlendStage(stage);
}

TEST(InterpolateMeshTest, EndsReproduceTheMeshesAndTheMiddleIsHalfway) {
  trimesh a{}, b{}, out{};
  // The counts differ on purpose: the result takes the first mesh's 3, even at 1.0 where the
  // coordinates are the second mesh's. All five triangles are filled in both, so the comparison
  // reads real values.
  a.stnum = 3;
  b.stnum = 5;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < 5; ++i) {
    a.st[i] = tri{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    b.st[i] = tri{u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
  }
  interpolateMesh(out, a, b, 0.0f);
  EXPECT_EQ(out.stnum, 3);
  // Compares bytes, so the ends must be exact copies; a formula that is off by one rounding step
  // at 0 or 1 fails here.
  EXPECT_EQ(std::memcmp(out.st, a.st, sizeof(tri) * 3), 0);
  interpolateMesh(out, a, b, 1.0f);
  EXPECT_EQ(out.stnum, 3);
  EXPECT_EQ(std::memcmp(out.st, b.st, sizeof(tri) * 3), 0);
  interpolateMesh(out, a, b, 0.5f);
  EXPECT_FLOAT_EQ(out.st[2].y3, (a.st[2].y3 + b.st[2].y3) / 2);
}

TEST(PixelBuffersTest, RoundTripWithAndWithoutFlip) {
  cv::Mat pic = test::quadrants(5, 4);
  Image img = Image::fromPixels(pic);
  auto up = imageToPixels(img, false);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->data[0], 255);  // top-left red, R first
  EXPECT_EQ(up->data[3], 255);
  auto flipped = imageToPixels(img, true);
  ASSERT_TRUE(flipped);
  EXPECT_EQ(flipped->data[2], 255);  // first row is the bottom row: blue
  // release() gives up the buffer and the flags ask imageFromPixels to take it over and to turn
  // the rows back. The next conversion passes get() with both flags false, so there up keeps its
  // buffer.
  Image back = imageFromPixels(flipped->data.release(), 5, 4, true, true);
  cv::Mat diff;
  cv::absdiff(back.pixels(), pic, diff);
  // countNonZero accepts one channel, so the three-channel difference is viewed as a
  // single-channel one first.
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
  Image same = imageFromPixels(up->data.get(), 5, 4, false, false);
  cv::absdiff(same.pixels(), pic, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
  EXPECT_FALSE(imageToPixels(Image(), false));
}

TEST(GLLockTest, ContextIsCurrentOnlyWhileTheLockIsHeld) {
  test::requireGL();
  if (::testing::Test::IsSkipped()) return;
  // A new thread starts without a current EGL context, so what it sees comes from its own acquire
  // and release calls alone.
  std::thread worker([] {
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    acquireGL();
    EXPECT_EQ(eglGetCurrentContext(), sharedGLContext().context);
    // The same thread may take the lock again without blocking. The depth goes to 2, and the
    // context is let go when the outermost release brings it back to 0.
    acquireGL();
    EXPECT_EQ(glLockDepth(), 2);
    releaseGL();
    EXPECT_EQ(eglGetCurrentContext(), sharedGLContext().context) << "inner release keeps the context";
    releaseGL();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  });
  worker.join();
  // The lock excludes other threads while held.
  acquireGL();
  // A plain bool is enough: it is written and first read under the GL lock, and read again after
  // the join.
  bool entered = false;
  std::thread other([&] {
    acquireGL();
    entered = true;
    releaseGL();
  });
  // Gives the other thread time to reach the lock. If it starts late the check still passes, so a
  // slow machine cannot cause a false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  releaseGL();
  other.join();
  EXPECT_TRUE(entered);
}

// In a fresh process where EGL finds no driver at all: initRenderCore reports
// why, and the rest of the core keeps working without GL instead of crashing.
TEST(GLContextTest, InitWithoutAnyEGLDriverReportsAClearError) {
  // The threadsafe style starts the test program again for the child, so it does not inherit a GL
  // context that earlier tests set up in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The variable has to be set before initRenderCore, as libglvnd reads it when it looks for
  // drivers. The child exits with 0 only if the start failed and the texture is 0, and the pattern
  // is matched against what it wrote to stderr.
  EXPECT_EXIT(
      {
        ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
        std::string error;
        bool ok = initRenderCore(&error);
        std::fprintf(stderr, "init: %s\n", error.c_str());
        acquireGL();
        std::uint32_t tex = textureFromImage(Image::fromPixels(test::quadrants(4, 4)));
        releaseGL();
        std::exit(!ok && tex == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "init: no EGL display");
}

TEST(GLContextTest, NoDisplayIsAClearErrorNotACrash) {
  std::string error;
  // The function that supplies the display is passed in, so the failure can be produced in this
  // process without touching the shared context.
  SharedGLContext ctx = createGLContext([] { return EGL_NO_DISPLAY; }, &error);
  EXPECT_EQ(ctx.context, EGL_NO_CONTEXT);
  EXPECT_NE(error.find("no EGL display"), std::string::npos) << error;
}

}  // namespace
}  // namespace fyrnel
