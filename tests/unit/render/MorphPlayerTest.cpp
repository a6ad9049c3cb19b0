// The morph player's timeline, playback and frame output on real GL.
#include <chrono>
#include <cmath>
#include <thread>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "platform/Dispatch.h"
#include "render/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

using test::RecordingDelegate;
using test::RecordingHook;

const cv::Vec3b kRed(0, 0, 255);   // BGR
const cv::Vec3b kBlue(255, 0, 0);  // BGR

// A gradient cut into four triangles meeting at (centre, centre): when the
// centre moves between two faces, the transition bends both pictures.
FaceRef bentGradientFace(int phase, float centre, float keep, float trans) {
  cv::Mat bgr(64, 64, CV_8UC3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(4 * x, 4 * y, (phase + 3 * (x + y)) % 256);
  FaceRef f = test::makeFace(bgr, keep, trans);
  f->cropMesh.stnum = 4;
  f->cropMesh.st[0] = tri{0, 0, 1, 0, centre, centre};
  f->cropMesh.st[1] = tri{1, 0, 1, 1, centre, centre};
  f->cropMesh.st[2] = tri{1, 1, 0, 1, centre, centre};
  f->cropMesh.st[3] = tri{0, 1, 0, 0, centre, centre};
  return f;
}

// Keeps every presented view whole, upright, as BGR.
class WholeFrameHook : public PresentHook {
 public:
  void present(const FrameBufferObject& view) override {
    cv::Mat rgba(static_cast<int>(view.height), static_cast<int>(view.width), CV_8UC4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, rgba.cols, rgba.rows, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data);
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    cv::flip(bgr, bgr, 0);
    frames.push_back(bgr);
  }
  std::vector<cv::Mat> frames;
};

class MorphPlayerTest : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    test::requireGL();
    if (IsSkipped()) return;
    ticker_ = std::make_shared<test::ManualTicker::State>();
  }

  std::unique_ptr<MorphPlayer> makeView() {
    auto v = std::make_unique<MorphPlayer>(ViewFrame{0, 0, 8, 8}, settings, 1,
                                          std::make_unique<test::ManualTicker>(ticker_), [this] { return now_; });
    v->setPresentHook(&hook_);
    v->setDelegate(&delegate_);
    return v;
  }

  // The example morph: keep 1 s then transform 3 s, keep 2 s then transform 4 s.
  std::shared_ptr<FaceList> exampleFaces() {
    return std::make_shared<FaceList>(
        FaceList{test::solidFace(kRed, 1, 3), test::solidFace(kBlue, 2, 4)});
  }

  // Red share of the last presented frame, 0..1 (the blue share is 1 minus it).
  double lastRedShare() const {
    EXPECT_FALSE(hook_.frames.empty());
    if (hook_.frames.empty()) return -1;
    return hook_.frames.back()[0] / 255.0;
  }

  std::shared_ptr<test::ManualTicker::State> ticker_;
  std::uint64_t now_ = 1'000'000'000;
  RecordingHook hook_;
  RecordingDelegate delegate_;
};

TEST_F(MorphPlayerTest, OutputSizeFollowsTheScreenModeAtStart) {
  struct Case {
    ScreenMode mode;
    int w, h;
  };
  for (Case c : {Case{ScreenMode::Square, 1280, 1280}, Case{ScreenMode::Landscape, 1920, 1080},
                 Case{ScreenMode::Portrait, 1080, 1920}}) {
    settings.screenMode = c.mode;
    auto view = makeView();
    EXPECT_EQ(view->outputWidth(), c.w) << storedScreenMode(c.mode);
    EXPECT_EQ(view->outputHeight(), c.h) << storedScreenMode(c.mode);
  }
}

TEST_F(MorphPlayerTest, ExampleTimelineInBothRepeatModes) {
  auto list = exampleFaces();
  const FaceRef f0 = (*list)[0], f1 = (*list)[1];
  struct Case {
    int repeat;
    int frame;
    int result;  // 0 drawn, 1 past the end
    FaceRef first, second;
    double redShare;
  };
  const Case cases[] = {
      // repeat mode 0: 10 s
      {0, 0, 0, f0, f1, 1.0},
      {0, 30, 0, f0, f1, 1.0},       // first transform frame of face 0, ratio 0
      {0, 75, 0, f0, f1, 0.5},       // halfway through face 0's transform
      {0, 120, 0, f0, f1, 0.0},      // face 1 held: the end state of the same pair
      {0, 179, 0, f0, f1, 0.0},
      {0, 180, 0, f1, f0, 0.0},      // face 1 into face 0, ratio 0
      {0, 240, 0, f1, f0, 0.5},
      {0, 300, 1, f1, f0, -1},       // past the end: nothing drawn
      // repeat mode 1: 6 s
      {1, 30, 0, f0, f1, 1.0},
      {1, 120, 0, f0, f1, 0.0},
      {1, 179, 0, f0, f1, 0.0},
      {1, 180, 1, f0, f1, -1},
      {1, 300, 1, f0, f1, -1},
  };
  for (int repeat : {0, 1}) {
    settings.repeatMode = repeat == 0 ? RepeatMode::Loop : RepeatMode::EndOnLast;
    auto view = makeView();
    EXPECT_FLOAT_EQ(view->playInit(list), repeat == 0 ? 10.0f : 6.0f);
    EXPECT_FLOAT_EQ(view->duration(), repeat == 0 ? 10.0f : 6.0f);
    for (const Case& c : cases) {
      if (c.repeat != repeat) continue;
      SCOPED_TRACE(::testing::Message() << "repeat " << repeat << " frame " << c.frame);
      std::size_t presented = hook_.frames.size();
      EXPECT_EQ(view->seekFrame(c.frame), c.result);
      auto [a, b] = view->loadedPair();
      EXPECT_EQ(a, c.first);
      EXPECT_EQ(b, c.second);
      if (c.result == 0) {
        ASSERT_EQ(hook_.frames.size(), presented + 1);
        EXPECT_NEAR(lastRedShare(), c.redShare, 0.02);
        EXPECT_NEAR(hook_.frames.back()[2] / 255.0, 1.0 - c.redShare, 0.02);
        EXPECT_EQ(hook_.frames.back()[3], 255);
      } else {
        EXPECT_EQ(hook_.frames.size(), presented);
      }
    }
  }
}

TEST_F(MorphPlayerTest, SeekTruncatesToTheFrame) {
  auto list = exampleFaces();
  auto view = makeView();
  view->playInit(list);
  view->seek(1.999f);
  EXPECT_FLOAT_EQ(view->currentTime() * 30.0f, 59.0f);
  view->seek(2.0f);
  EXPECT_FLOAT_EQ(view->currentTime() * 30.0f, 60.0f);
}

TEST_F(MorphPlayerTest, SeekIndexShowsTheKeepOfThatFaceAndIgnoresStrangers) {
  auto list = exampleFaces();
  auto view = makeView();
  view->playInit(list);
  view->seek(0.5f);
  delegate_.events.clear();
  std::size_t presented = hook_.frames.size();

  view->seekIndex(test::solidFace(kRed, 1, 1));  // not in the list
  EXPECT_FLOAT_EQ(view->currentTime(), 0.5f);
  EXPECT_TRUE(delegate_.events.empty());
  EXPECT_EQ(hook_.frames.size(), presented);

  view->seekIndex((*list)[1]);
  EXPECT_FLOAT_EQ(view->currentTime(), 4.0f);
  ASSERT_EQ(delegate_.positions.size(), 1u);
  EXPECT_FLOAT_EQ(delegate_.positions[0], 0.4f);
  EXPECT_NEAR(lastRedShare(), 0.0, 0.02);
}

TEST_F(MorphPlayerTest, PlayFollowsTheClockAndRewindsAtTheEnd) {
  settings.repeatMode = RepeatMode::EndOnLast;
  auto list = std::make_shared<FaceList>(FaceList{test::solidFace(kRed, 0.2f, 0.2f), test::solidFace(kBlue, 0.2f, 0)});
  auto view = makeView();
  EXPECT_FLOAT_EQ(view->playInit(list), 0.6f);  // 18 frames
  view->play();
  ASSERT_TRUE(ticker_->running);
  EXPECT_NEAR(ticker_->interval, 1.0 / 30.0, 1e-9);
  EXPECT_TRUE(view->isPlaying());

  // A slow tick: 100 ms pass each time, so three frames are skipped per tick.
  std::vector<float> seen;
  for (int i = 0; i < 20 && ticker_->running; ++i) {
    now_ += 100'000'000;
    ticker_->tick();
    seen.push_back(view->currentTime());
  }
  EXPECT_FALSE(ticker_->running);
  EXPECT_FALSE(view->isPlaying());
  ASSERT_GE(seen.size(), 3u);
  EXPECT_FLOAT_EQ(seen[0] * 30, 3.0f);
  EXPECT_FLOAT_EQ(seen[1] * 30, 6.0f);
  // End: rewound to frame 0 showing face 0, then position 0 and the end, in that order.
  EXPECT_FLOAT_EQ(view->currentTime(), 0.0f);
  EXPECT_NEAR(lastRedShare(), 1.0, 0.02);
  ASSERT_GE(delegate_.events.size(), 2u);
  EXPECT_EQ(delegate_.events[delegate_.events.size() - 2], "position");
  EXPECT_EQ(delegate_.events.back(), "end");
  EXPECT_FLOAT_EQ(delegate_.positions.back(), 0.0f);
  // The tick that found the end reported a fraction past 1.
  EXPECT_GE(delegate_.positions[delegate_.positions.size() - 2], 1.0f);
}

TEST_F(MorphPlayerTest, PauseKeepsThePositionAndPlayIsIdempotent) {
  auto list = exampleFaces();
  auto view = makeView();
  view->playInit(list);
  view->play();
  now_ += 500'000'000;
  ticker_->tick();
  view->play();  // already playing: the start point stays
  now_ += 500'000'000;
  ticker_->tick();
  view->pause();
  EXPECT_FALSE(ticker_->running);
  EXPECT_FALSE(view->isPlaying());
  EXPECT_FLOAT_EQ(view->currentTime(), 1.0f);
}

TEST_F(MorphPlayerTest, MovieFramesAreTopRowFirstAndLeaveTheTextureAlonePastTheEnd) {
  // Face 0 is red on top, blue below.
  cv::Mat split(16, 16, CV_8UC3, cv::Scalar(0, 0, 255));
  split.rowRange(8, 16).setTo(cv::Scalar(255, 0, 0));
  auto list = std::make_shared<FaceList>(FaceList{test::makeFace(split, 1, 1), test::solidFace(kBlue, 1, 1)});
  FrameRenderer movie(list, settings);
  const int w = movie.outputWidth(), h = movie.outputHeight();
  acquireGL();
  std::uint32_t tex = test::textureWithPixels(test::solid(w, h, 1, 2, 3, 4), w, h);
  releaseGL();

  EXPECT_EQ(movie.renderToTexture(tex, 4 * 30), 0);
  acquireGL();
  EXPECT_EQ(test::readTexture(tex, w, h), test::solid(w, h, 1, 2, 3, 4));
  releaseGL();

  EXPECT_EQ(movie.renderToTexture(tex, 0), 1);
  acquireGL();
  auto px = test::readTexture(tex, w, h);
  glDeleteTextures(1, &tex);
  releaseGL();
  const std::uint8_t* first = &px[(static_cast<std::size_t>(2) * w + w / 2) * 4];
  const std::uint8_t* last = &px[(static_cast<std::size_t>(h - 3) * w + w / 2) * 4];
  EXPECT_EQ(first[0], 255) << "texture row 0 is the top of the frame (red)";
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(last[2], 255);
  EXPECT_EQ(last[0], 0);
}

// Movie frames are drawn by a renderer of their own, with no player, in one
// pass straight into the texture; the player's frame is drawn at output size
// when it is captured. Both must be the same picture, held frames included,
// whichever texture the next frame goes to.
TEST_F(MorphPlayerTest, MovieFramesWithoutAPlayerAreThePlayersCapturedFrames) {
  settings.repeatMode = RepeatMode::EndOnLast;
  auto list = std::make_shared<FaceList>(
      FaceList{bentGradientFace(0, 0.35f, 0.5f, 1.0f), bentGradientFace(90, 0.65f, 0.5f, 0)});
  auto view = makeView();
  view->playInit(list);  // frames 0-14 hold face 0, 15-44 transform, 45-59 hold face 1
  FrameRenderer movie(list, settings);
  const int w = movie.outputWidth(), h = movie.outputHeight();
  ASSERT_EQ(w, view->outputWidth());
  ASSERT_EQ(h, view->outputHeight());
  // Two movie textures, each filled with a colour no frame has.
  std::vector<std::uint8_t> fill(static_cast<std::size_t>(w) * h * 4, 9);
  acquireGL();
  std::uint32_t texA = test::textureWithPixels(fill, w, h);
  std::uint32_t texB = test::textureWithPixels(fill, w, h);
  releaseGL();
  // The frame as the view captures it, top row first like a movie frame.
  auto captured = [&](int frame) {
    view->seekFrame(frame);
    cv::Mat bgr = view->capture().pixels();
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
  };
  auto largestDifference = [&](std::uint32_t tex, const cv::Mat& expected) {
    acquireGL();
    std::vector<std::uint8_t> px = test::readTexture(tex, w, h);
    releaseGL();
    cv::Mat got(h, w, CV_8UC4, px.data());
    cv::Mat diff;
    cv::absdiff(got, expected, diff);
    double most = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &most);
    return most;
  };
  struct Step {
    std::uint32_t tex;
    int frame;
  };
  // Held frames in one texture, a held frame moving to another texture,
  // transition frames, the second face held, and a jump back.
  const std::vector<Step> steps = {{texA, 0},  {texA, 1},  {texB, 2},  {texB, 3},  {texA, 20},
                                   {texA, 21}, {texA, 45}, {texA, 46}, {texB, 47}, {texA, 5}};
  for (const Step& s : steps) {
    ASSERT_EQ(movie.renderToTexture(s.tex, s.frame), 1) << s.frame;
    EXPECT_LE(largestDifference(s.tex, captured(s.frame)), 2.0) << "frame " << s.frame;
  }
  // The renderer's own capture right after a movie frame, without a seek: that frame.
  ASSERT_EQ(movie.renderToTexture(texB, 30), 1);
  cv::Mat shot = movie.capture().pixels();
  cv::Mat expected = captured(30);
  cv::Mat expectedBgr;
  cv::cvtColor(expected, expectedBgr, cv::COLOR_RGBA2BGR);
  EXPECT_EQ(cv::norm(shot, expectedBgr, cv::NORM_INF), 0.0);
  acquireGL();
  glDeleteTextures(1, &texA);
  glDeleteTextures(1, &texB);
  releaseGL();
}

// On screen the frame is drawn at the view's size only; it must be the
// output-size frame scaled into the view, upright, held or moving, and a
// capture after playing still gets the full frame.
TEST_F(MorphPlayerTest, PresentedViewIsTheCapturedFrameScaledDown) {
  settings.repeatMode = RepeatMode::EndOnLast;
  auto list = std::make_shared<FaceList>(
      FaceList{bentGradientFace(0, 0.35f, 0.5f, 1.0f), bentGradientFace(90, 0.65f, 0.5f, 0)});
  WholeFrameHook whole;
  auto view = std::make_unique<MorphPlayer>(ViewFrame{0, 0, 96, 96}, settings, 2,
                                           std::make_unique<test::ManualTicker>(ticker_), [this] { return now_; });
  view->setPresentHook(&whole);
  view->playInit(list);
  for (int frame : {0, 20, 30, 44, 50}) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    const std::size_t before = whole.frames.size();
    ASSERT_EQ(view->seekFrame(frame), 0);
    ASSERT_EQ(whole.frames.size(), before + 1);
    const cv::Mat shown = whole.frames.back();
    ASSERT_EQ(shown.cols, 192);
    ASSERT_EQ(shown.rows, 192);
    cv::Mat full = view->capture().pixels();
    ASSERT_EQ(full.cols, 1280);
    cv::Mat expected;
    cv::resize(full, expected, shown.size(), 0, 0, cv::INTER_AREA);
    cv::Mat diff;
    cv::absdiff(shown, expected, diff);
    const cv::Scalar mean = cv::mean(diff);
    EXPECT_LT(std::max({mean[0], mean[1], mean[2]}), 2.0);
    // Sampling differs at the triangles' edges only.
    cv::Mat big;
    cv::threshold(diff.reshape(1), big, 24, 1, cv::THRESH_BINARY);
    EXPECT_LT(cv::countNonZero(big), static_cast<int>(diff.total() / 50));
  }
  // Presenting the shown frame again draws nothing new and shows the same.
  const cv::Mat last = whole.frames.back().clone();
  view->redraw();
  EXPECT_EQ(cv::norm(whole.frames.back(), last, cv::NORM_INF), 0.0);
}

TEST_F(MorphPlayerTest, CaptureIsTheCurrentFrameUpright) {
  cv::Mat split(16, 16, CV_8UC3, cv::Scalar(0, 0, 255));
  split.rowRange(8, 16).setTo(cv::Scalar(255, 0, 0));
  auto list = std::make_shared<FaceList>(FaceList{test::makeFace(split, 1, 1), test::solidFace(kBlue, 1, 1)});
  auto view = makeView();
  view->playInit(list);
  view->seekFrame(0);
  Image shot = view->capture();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), 1280);
  EXPECT_EQ(shot.height(), 1280);
  cv::Mat px = shot.pixels();
  EXPECT_EQ(px.at<cv::Vec3b>(10, 640), kRed);
  EXPECT_EQ(px.at<cv::Vec3b>(1270, 640), kBlue);
}

TEST_F(MorphPlayerTest, FaceWithoutPictureDrawsBlackAndEmptyMeshDrawsNothing) {
  auto noPicture = test::makeFace(cv::Mat(), 1, 1);
  auto noMesh = test::solidFace(kRed, 1, 1);
  noMesh->cropMesh.stnum = 0;
  auto list = std::make_shared<FaceList>(FaceList{noPicture, test::solidFace(kBlue, 1, 1), noMesh});
  auto view = makeView();
  view->playInit(list);
  view->seekFrame(45);  // halfway from the faceless picture into blue
  EXPECT_NEAR(lastRedShare(), 0.0, 0.02);
  EXPECT_NEAR(hook_.frames.back()[2] / 255.0, 0.5, 0.02);
  view->seekFrame(4 * 30);  // the face without a mesh, held
  EXPECT_EQ(hook_.frames.back(), cv::Vec4b(0, 0, 0, 0));
}

TEST_F(MorphPlayerTest, ReframeRebuildsAtTheNewScreenModeAndReloadsThePair) {
  auto list = exampleFaces();
  auto view = makeView();
  view->playInit(list);
  view->seekFrame(0);
  settings.screenMode = ScreenMode::Landscape;
  view->setSettings(settings);
  view->reframe(ViewFrame{0, 0, 16, 9});
  EXPECT_EQ(view->outputWidth(), 1920);
  EXPECT_EQ(view->outputHeight(), 1080);
  EXPECT_EQ(view->viewWidth(), 16);
  EXPECT_EQ(view->loadedPair().first, nullptr);
  view->seekFrame(0);
  EXPECT_NEAR(lastRedShare(), 1.0, 0.02);
}

TEST_F(MorphPlayerTest, ClearCacheAndUpdateMesh) {
  auto list = exampleFaces();
  auto view = makeView();
  view->playInit(list);
  view->seekFrame(0);
  view->clearCache((*list)[1]);
  EXPECT_EQ(view->loadedPair().first, (*list)[0]);
  EXPECT_EQ(view->loadedPair().second, nullptr);

  // Moving face 0's mesh off the left half shows only after updateMesh.
  view->seekFrame(0);
  (*list)[0]->cropMesh.st[0] = tri{0.6f, 0, 1, 0, 0.6f, 1};
  (*list)[0]->cropMesh.st[1] = tri{1, 0, 1, 1, 0.6f, 1};
  view->seekFrame(0);
  EXPECT_NEAR(lastRedShare(), 1.0, 0.02);
  view->updateMesh();
  view->seekFrame(0);
  EXPECT_EQ(hook_.frames.back()[3], 0) << "the centre is no longer covered";
}

TEST_F(MorphPlayerTest, UpdateDurationAndTapReachTheDelegate) {
  auto list = exampleFaces();
  auto view = makeView();
  view->playInit(list);
  view->seek(5.0f);
  (*list)[1]->transformTime = 14;  // the length becomes 20 s
  view->updateDuration();
  EXPECT_FLOAT_EQ(view->duration(), 20.0f);
  ASSERT_FALSE(delegate_.positions.empty());
  EXPECT_FLOAT_EQ(delegate_.positions.back(), 0.25f);

  delegate_.events.clear();
  view->handleTap();
  EXPECT_EQ(delegate_.events, (std::vector<std::string>{"tapped"}));
}

TEST_F(MorphPlayerTest, EmptyOrVanishedListIsPastTheEnd) {
  auto view = makeView();
  EXPECT_EQ(view->seekFrame(0), 1);
  {
    auto list = exampleFaces();
    EXPECT_FLOAT_EQ(view->playInit(list), 10.0f);
  }
  EXPECT_EQ(view->seekFrame(0), 1);
  EXPECT_FLOAT_EQ(view->duration(), 0.0f);
}

}  // namespace
}  // namespace fyrnel

namespace fyrnel {
namespace {

TEST(MainLoopTickerTest, TicksOnTheMainQueueUntilStopped) {
  dispatch::setMainThread();
  MainLoopTicker ticker;
  int ticks = 0;
  bool onMain = true;
  ticker.start(0.005, [&] {
    ++ticks;
    onMain = onMain && dispatch::isMainThread();
  });
  EXPECT_TRUE(dispatch::runMainUntil([&] { return ticks >= 3; }, std::chrono::seconds(5)));
  ticker.stop();
  int stoppedAt = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  dispatch::drainMain();
  EXPECT_EQ(ticks, stoppedAt) << "no tick after stop";
  EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace fyrnel
