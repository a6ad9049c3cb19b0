// The movie writer, checked by decoding the files it writes.
#include <algorithm>
#include <atomic>
#include <fstream>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "render/MovieWriter.h"
#include "render/MovieDecode.h"
#include "render/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

// What a frame callback saw and how many frames it agrees to render.
struct CallbackLog {
  int frames = 0;  // frames 0..frames-1 are rendered
  int hold = 1;    // paintFrame: each grey lasts this many frames
  std::vector<int> indexes;
  bool texturesOk = true;  // every call was given a texture
  int width = 0, height = 0;
  FrameRenderer* view = nullptr;
};

// Integer division keeps the grey the same for a whole run: with hold 10, frames 0 to 9 give 0, 10
// to 19 give 7 and frame 44 gives 28. The remainder keeps it below 200, so with hold 1 frame 299
// gives 2093 % 200 = 93. hold must not be 0.
int greyOf(int frame, int hold) { return (frame / hold * 7) % 200; }

// Paints the top half red and the bottom half a grey that changes with k
// (every `hold` frames).
int paintFrame(CallbackLog* log, std::uint32_t texture, int frame) {
  const int width = log->width, height = log->height;
  log->indexes.push_back(frame);
  log->texturesOk = log->texturesOk && texture != 0;
  if (frame >= log->frames) return 0;
  GLLock lock;
  FrameBufferObject* fbo = wrapTexture(width, height, texture);
  if (fbo == nullptr) return 0;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo->framebuffer);
  glViewport(0, 0, width, height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width, height / 2);  // texture rows 0.. are the top of the video frame
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, height / 2, width, height - height / 2);
  float g = static_cast<float>(greyOf(frame, log->hold)) / 255.0f;
  glClearColor(g, g, g, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  releaseWrappedTarget(fbo);
  return 1;
}

int viewFrame(CallbackLog* log, std::uint32_t texture, int frame) {
  log->indexes.push_back(frame);
  return log->view->renderToTexture(texture, frame);
}

class MovieWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::requireGL();
    // A skip raised inside requireGL leaves that function alone, so SetUp has to look for it and
    // return as well.
    if (IsSkipped()) return;
    dispatch::setMainThread();
    dir_ = paths::tempDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }

  // Writes a movie and waits on the main loop for its completion.
  using Frame = int (*)(CallbackLog*, std::uint32_t texture, int frame);
  MovieResult write(const std::filesystem::path& path, int w, int h, Frame frame, CallbackLog& log, float dur,
                    const std::atomic<bool>* stop = nullptr) {
    MovieWriter movie;
    movie.stop = stop;
    bool done = false;
    MovieResult result;
    movie.startWrite(
        path, w, h, [frame, &log](std::uint32_t texture, int k) { return frame(&log, texture, k); },
        [&](const MovieResult& r) {
          result = r;
          done = true;
        },
        [&](float f) { progress_.push_back(f); }, dur);
    EXPECT_TRUE(dispatch::runMainUntil([&] { return done; }, std::chrono::minutes(5)));
    dispatch::drainMain();
    return result;
  }

  std::filesystem::path dir_;
  // write() appends and does not clear it, so a test that checks progress should write one movie.
  std::vector<float> progress_;
};

TEST_F(MovieWriterTest, ThreeHundredFramesMakeTenSecondsAtThirtyFramesPerSecond) {
  const auto path = dir_ / "video.mp4";
  { std::ofstream(path) << "an older file that must be replaced"; }
  CallbackLog log;
  log.frames = 300;
  log.width = 96;
  log.height = 64;
  MovieResult r = write(path, 96, 64, paintFrame, log, 10.0f);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.frames, 300);

  // The callback: frames 0..300 in order (300 refused).
  ASSERT_EQ(log.indexes.size(), 301u);
  EXPECT_TRUE(log.texturesOk);
  for (int k = 0; k <= 300; ++k) ASSERT_EQ(log.indexes[k], k);
  // Progress after every frame, ending slightly past 1 (the refused call counts).
  ASSERT_EQ(progress_.size(), 301u);
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_NEAR(progress_.back(), 301.0f / 300.0f, 1e-5);

  test::DecodedMovie m = test::decodeMovie(path, {0, 299});
  ASSERT_TRUE(m.opened);
  EXPECT_EQ(m.videoStreams, 1);
  EXPECT_EQ(m.otherStreams, 0);
  EXPECT_EQ(m.codec, "h264");
  EXPECT_EQ(m.width, 96);
  EXPECT_EQ(m.height, 64);
  EXPECT_EQ(m.timeBase.num, 1);
  EXPECT_EQ(m.timeBase.den, 300);
  EXPECT_EQ(av_q2d(m.frameRate), 30.0);
  EXPECT_DOUBLE_EQ(m.durationSeconds, 10.0);
  ASSERT_EQ(m.pts.size(), 300u);
  for (int k = 0; k < 300; ++k) ASSERT_EQ(m.pts[k], 10 * k) << k;
  // Top row first: the top half is red, the bottom the frame's grey.
  for (int k : {0, 299}) {
    const cv::Mat& f = m.frames[k];
    cv::Vec3b top = f.at<cv::Vec3b>(4, 48), bottom = f.at<cv::Vec3b>(60, 48);
    EXPECT_GT(top[2], 230) << k;
    EXPECT_LT(top[0], 25) << k;
    EXPECT_NEAR(bottom[1], greyOf(k, 1), 4) << k;
  }
}

TEST_F(MovieWriterTest, HeldFramesKeepTheirPicturesAndTimes) {
  // Runs of identical frames (a face held still) are encoded as repeats of
  // the picture before; every frame must still be there, at its own time.
  const auto path = dir_ / "held.mp4";
  CallbackLog log;
  log.frames = 45;
  // Gives five runs with the greys 0, 7, 14, 21 and 28, the last of them only five frames long.
  log.hold = 10;
  log.width = 64;
  log.height = 64;
  MovieResult r = write(path, 64, 64, paintFrame, log, 1.5f);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.frames, 45);
  std::vector<int> all(45);
  // Every picture is kept, so a repeat that shows the wrong run is found at its exact frame.
  for (int k = 0; k < 45; ++k) all[k] = k;
  test::DecodedMovie m = test::decodeMovie(path, all);
  ASSERT_EQ(m.pts.size(), 45u);
  EXPECT_DOUBLE_EQ(m.durationSeconds, 1.5);
  for (int k = 0; k < 45; ++k) {
    ASSERT_EQ(m.pts[k], 10 * k) << k;
    const cv::Mat& f = m.frames[k];
    EXPECT_GT(f.at<cv::Vec3b>(4, 32)[2], 230) << k;
    // The greys of neighbouring runs are 7 apart, so a picture from the wrong run falls outside
    // the tolerance of 4.
    EXPECT_NEAR(f.at<cv::Vec3b>(60, 32)[1], greyOf(k, 10), 4) << k;
  }
}

TEST_F(MovieWriterTest, CallbackRefusingTheFirstFrameGivesAMovieWithoutFrames) {
  const auto path = dir_ / "empty.mp4";
  CallbackLog log;
  log.frames = 0;
  log.width = 64;
  log.height = 64;
  MovieResult r = write(path, 64, 64, paintFrame, log, 0.0f);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.frames, 0);
  EXPECT_EQ(log.indexes, std::vector<int>{0});
  // A length of 0 counts as 1 for the progress fraction.
  ASSERT_EQ(progress_.size(), 1u);
  EXPECT_FLOAT_EQ(progress_[0], 1.0f / 30.0f);
  test::DecodedMovie m = test::decodeMovie(path);
  ASSERT_TRUE(m.opened) << "a complete, readable file";
  EXPECT_TRUE(m.pts.empty());
  EXPECT_DOUBLE_EQ(m.durationSeconds, 0.0);
}

TEST_F(MovieWriterTest, AStopSetByTheEndAbandonsTheMovieLeavingNoFile) {
  for (const bool stopped : {true, false}) {
    const auto path = dir_ / (stopped ? "stopped.mp4" : "kept.mp4");
    CallbackLog log;
    log.frames = 20;
    log.width = 64;
    log.height = 64;
    // The flag has its value before the write starts, yet 20 frames are expected in both rounds: a
    // stop that is set does not shorten the rendering here, it decides whether the finished movie
    // is kept.
    std::atomic<bool> stop{stopped};
    MovieResult r = write(path, 64, 64, paintFrame, log, 1.0f, &stop);
    EXPECT_EQ(r.ok, !stopped) << r.error;
    EXPECT_EQ(r.frames, 20);
    EXPECT_EQ(std::filesystem::exists(path), !stopped);
  }
  // Nothing half-written beside it either.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // Both rounds share the folder, so one name is all that may remain. With a single entry the
  // unspecified order of the directory listing does not matter.
  EXPECT_EQ(names, std::vector<std::string>{"kept.mp4"});
}

TEST_F(MovieWriterTest, UnwritableFolderFailsThroughCompletionAndLeavesNoFile) {
  std::filesystem::path notAFolder = dir_ / "file";
  { std::ofstream(notAFolder) << "x"; }
  // Two ways for the parent to be unusable: a folder that does not exist, and a regular file where
  // a folder is needed. Both must be reported through the completion callback, before the first
  // frame is asked for.
  for (const auto& path : {dir_ / "missing" / "video.mp4", notAFolder / "video.mp4"}) {
    CallbackLog log;
    log.frames = 10;
    log.width = 64;
    log.height = 64;
    MovieResult r = write(path, 64, 64, paintFrame, log, 1.0f);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(log.indexes.empty()) << "nothing is rendered for a movie that cannot be written";
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // Nothing but the file made above is left in the folder.
  int entries = 0;
  // Adds 1 for each entry other than the file made above, so a leftover temporary file or a newly
  // created "missing" folder would both show.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) entries += e.path() != notAFolder;
  EXPECT_EQ(entries, 0);
}

TEST_F(MovieWriterTest, OddSizeIsRefusedClearly) {
  CallbackLog log;
  log.frames = 1;
  // One odd side is enough to be refused: 65 wide, 64 high.
  MovieResult r = write(dir_ / "odd.mp4", 65, 64, paintFrame, log, 1.0f);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("even"), std::string::npos) << r.error;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "odd.mp4"));
}

double psnr(const cv::Mat& a, const cv::Mat& b) { return cv::PSNR(a, b); }

TEST_F(MovieWriterTest, DecodedFramesMatchTheCapturedFrames) {
  // Two real portraits whose meshes differ inside, so the transition bends both.
  const MorphSettings settings = test::settingsIn(FaceMode::Face, ScreenMode::Square, 1);
  auto face = [](const char* name, float shift) {
    cv::Mat photo = cv::imread((test::dataDir() / "faces" / "london" / name).string());
    cv::Mat crop;
    cv::resize(photo, crop, cv::Size(640, 640), 0, 0, cv::INTER_AREA);
    FaceRef f = test::makeFace(crop, 0.25f, 0.5f);
    f->cropMesh.stnum = 4;
    float c = 0.5f + shift;
    f->cropMesh.st[0] = tri{0, 0, 1, 0, c, c};
    f->cropMesh.st[1] = tri{1, 0, 1, 1, c, c};
    f->cropMesh.st[2] = tri{1, 1, 0, 1, c, c};
    f->cropMesh.st[3] = tri{0, 1, 0, 0, c, c};
    return f;
  };
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(test::dataDir() / "faces" / "london")) {
    if (e.path().extension() == ".jpg") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 2u);
  auto list = std::make_shared<FaceList>(FaceList{face(names[0].c_str(), -0.1f), face(names[1].c_str(), 0.1f)});
  // The movie from a renderer of its own; the frames it must match from the player.
  FrameRenderer renderer(list, settings);
  const float dur = renderer.duration();  // 1 s: 30 frames
  CallbackLog log;
  log.view = &renderer;
  MovieResult r = write(dir_ / "morph.mp4", renderer.outputWidth(), renderer.outputHeight(), viewFrame, log, dur);
  MorphPlayer view(ViewFrame{0, 0, 8, 8}, settings, 1,
                   std::make_unique<test::ManualTicker>(std::make_shared<test::ManualTicker::State>()));
  view.playInit(list);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.frames, 30);
  const std::vector<int> probe = {0, 8, 15, 22, 29};
  test::DecodedMovie m = test::decodeMovie(dir_ / "morph.mp4", probe);
  ASSERT_EQ(m.pts.size(), 30u);
  for (int k : probe) {
    view.seekFrame(k);
    cv::Mat captured = view.capture().pixels();
    ASSERT_EQ(captured.size(), m.frames[k].size());
    double db = psnr(captured, m.frames[k]);
    EXPECT_GE(db, 35.0) << "frame " << k;
    RecordProperty("psnr_frame_" + std::to_string(k), std::to_string(db));
    std::printf("frame %d: PSNR %.2f dB\n", k, db);
  }
}

// A face's picture kept in a file that goes before the movie is made: the
// same faces give a whole movie before, and afterwards both renderers refuse
// the frame that needs the picture, the movie fails and no file is left; the
// player names the file.
TEST_F(MovieWriterTest, AFacePictureThatCannotBeReadFailsTheMovie) {
  const MorphSettings settings = test::settingsIn(FaceMode::Face, ScreenMode::Square, 1);
  auto list = std::make_shared<FaceList>(
      FaceList{test::solidFace(cv::Vec3b(200, 40, 40), 0.5f, 0.5f), test::solidFace(cv::Vec3b(40, 200, 40), 0.5f, 0.5f)});
  FaceItem& second = *list->back();
  second.cropImage = second.cropImage.keptInWorkFile(dir_);
  ASSERT_FALSE(second.cropImage.file().empty());
  for (const bool present : {true, false}) {
    if (!present) {
      ASSERT_TRUE(std::filesystem::remove(second.cropImage.file()));
    }
    for (const MovieRenderer renderer : {MovieRenderer::Gl, MovieRenderer::Cpu}) {
      FrameRenderer view(list, settings);
      const float dur = view.duration();  // ends on the last face: 1.5 s, 45 frames
      CallbackLog log;
      log.view = &view;
      const auto path = dir_ / "morph.mp4";
      MovieWriter movie;
      movie.yuvFn = [&view](YuvFrame& out, int frame, bool previousDrawn) {
        return view.drawMovieFrame(out, frame, previousDrawn);
      };
      movie.renderer = renderer;
      bool done = false;
      MovieResult r;
      movie.startWrite(
          path, view.outputWidth(), view.outputHeight(),
          [&log](std::uint32_t texture, int frame) { return viewFrame(&log, texture, frame); },
          [&](const MovieResult& result) {
            r = result;
            done = true;
          },
          nullptr, dur);
      ASSERT_TRUE(dispatch::runMainUntil([&] { return done; }, std::chrono::minutes(5)));
      dispatch::drainMain();
      const char* name = renderer == MovieRenderer::Gl ? "GL" : "CPU";
      EXPECT_EQ(movie.drawsOnCpu(), renderer == MovieRenderer::Cpu) << name;
      if (present) {
        EXPECT_TRUE(r.ok) << name << ": " << r.error;
        EXPECT_EQ(r.frames, 45) << name;
        EXPECT_TRUE(view.pictureProblem().empty()) << name;
        continue;
      }
      EXPECT_FALSE(r.ok) << name;
      EXPECT_NE(r.error.find("cannot be drawn"), std::string::npos) << name << ": " << r.error;
      EXPECT_EQ(view.pictureProblem(),
                second.cropImage.file().string() + ": the picture cannot be read (No such file or directory)")
          << name;
      EXPECT_FALSE(std::filesystem::exists(path)) << name;
    }
  }
}

}  // namespace
}  // namespace fyrnel
