// The movie job end to end: what it writes (movie, GIF, both), how two jobs
// of one process stop separately, how a failure late in the job takes every
// output back, and that a 60 fps movie draws each frame at its own moment.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "export/ExportTestSupport.h"
#include "export/MovieJob.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/media/GifWriter.h"
#include "render/MovieDecode.h"
#include "render/ViewTestSupport.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class MovieJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::requireGL();
    if (IsSkipped()) return;
    dispatch::setMainThread();
    out_ = paths::tempDir() / ("job-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    work_ = out_ / "work";
    fs::remove_all(out_);
    fs::create_directories(work_);
  }

  // Three faces kept 0.2 s and morphing 0.3 s each, looping: 1.5 s.
  MovieJobRequest request(const fs::path& output) const {
    MovieJobRequest r;
    r.faces = {test::makeFace(test::quadrants(64, 64), 0.2f, 0.3f),
               test::solidFace(cv::Vec3b(200, 40, 40), 0.2f, 0.3f),
               test::solidFace(cv::Vec3b(40, 200, 40), 0.2f, 0.3f)};
    r.settings.screenMode = ScreenMode::Square;
    r.format.size = FrameSize{128, 128};
    r.format.preset = "ultrafast";
    r.output = output;
    r.workDir = work_;
    return r;
  }

  fs::path out_, work_;
};

TEST_F(MovieJobTest, TheMovieAndItsGifComeFromOneRenderAndAGifAloneNeedsNoMovie) {
  struct Case {
    const char* what;
    bool movie;
  };
  for (const Case& c : {Case{"movie and GIF", true}, Case{"GIF alone", false}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out_ / "o");
    fs::create_directories(out_ / "o");
    MovieJobRequest r = request(out_ / "o" / (c.movie ? "m.mp4" : "g.gif"));
    r.gifWidth = 64;
    if (c.movie) r.gif = out_ / "o" / "g.gif";
    else r.format.container = MovieContainer::Gif;
    const MovieJobResult result = runMovieJob(r, {});
    ASSERT_TRUE(result.ok()) << result.error;
    // 1.5 s at the GIF's 10 frames a second, 64 pixels wide.
    EXPECT_EQ(test::gifDelays(out_ / "o" / "g.gif").size(), 15u);
    EXPECT_EQ(test::gifSize(out_ / "o" / "g.gif"), std::pair(64, 64));
    if (c.movie) {
      EXPECT_EQ(names(out_ / "o"), (std::vector<std::string>{"g.gif", "m.mp4"}));
      test::DecodedMovie movie = test::decodeMovie(out_ / "o" / "m.mp4");
      EXPECT_EQ(movie.pts.size(), 45u);
      EXPECT_EQ(movie.width, 128);
    } else {
      // Drawn at the GIF's own size and rate: no movie frame was made.
      EXPECT_EQ(names(out_ / "o"), std::vector<std::string>{"g.gif"});
      EXPECT_EQ(result.frames, 15);
      EXPECT_EQ(result.width, 64);
    }
    EXPECT_TRUE(names(work_).empty()) << "the job's work folder goes with it";
  }
}

TEST_F(MovieJobTest, TwoJobsOfOneProcessAreStoppedSeparately) {
  std::stop_source stopA, stopB;
  std::optional<MovieJobResult> a, b;
  MovieJobRequest ra = request(out_ / "a.mp4"), rb = request(out_ / "b.mp4");
  ra.gif = out_ / "a.gif";
  startMovieJob(ra, stopA.get_token(),
                [&](JobStage, float) { stopA.request_stop(); },  // stopped as soon as it reports
                [&](const MovieJobResult& r) { a = r; });
  startMovieJob(rb, stopB.get_token(), nullptr, [&](const MovieJobResult& r) { b = r; });
  ASSERT_TRUE(dispatch::runMainUntil([&] { return a && b; }, std::chrono::seconds(120)));
  EXPECT_EQ(a->end, JobEnd::Cancelled);
  EXPECT_FALSE(fs::exists(out_ / "a.mp4"));
  EXPECT_FALSE(fs::exists(out_ / "a.gif"));
  ASSERT_TRUE(b->ok()) << b->error;
  EXPECT_FALSE(stopB.stop_requested());
  test::DecodedMovie movie = test::decodeMovie(out_ / "b.mp4");
  EXPECT_EQ(movie.pts.size(), 45u) << "the other job's movie is whole";
}

TEST_F(MovieJobTest, AnOutputThatCannotBePutInPlaceTakesEveryOtherBack) {
  struct Case {
    const char* what;
    std::function<void(MovieJobRequest&)> spoil;
    const char* named;  // in the error
  };
  const fs::path movie = out_ / "m.mp4", gif = out_ / "g.gif";
  const Case cases[] = {
      // Staged fine, but the rename onto a folder fails after the movie is in place.
      {"the GIF's name is a folder", [&](MovieJobRequest&) { fs::create_directories(gif / "x"); }, "g.gif"},
      {"the GIF's folder does not exist", [&](MovieJobRequest& r) { r.gif = out_ / "none" / "g.gif"; }, "none"},
      {"the step alongside fails",
       [&](MovieJobRequest& r) {
         r.alongside = [](std::stop_token) { return std::optional<std::string>("the project could not be saved"); };
       },
       "the project could not be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(gif);
    ASSERT_TRUE(writeFileAtomic(movie, std::string_view("the movie made before")));
    MovieJobRequest r = request(movie);
    r.gif = gif;
    c.spoil(r);
    const auto before = names(out_);
    const MovieJobResult result = runMovieJob(r, {});
    EXPECT_EQ(result.end, JobEnd::Failed);
    EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
    // The movie it replaced is back, and nothing else is left beside it.
    auto bytes = readWholeFile(movie);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "the movie made before");
    EXPECT_EQ(names(out_), before);
  }
}

TEST_F(MovieJobTest, SixtyFramesASecondDrawEachFrameAtItsOwnMoment) {
  MovieJobRequest r = request(out_ / "60.mp4");
  r.faces = {test::solidFace(cv::Vec3b(220, 20, 20), 0.2f, 0.3f), test::solidFace(cv::Vec3b(20, 220, 20), 0.2f, 0.3f)};
  r.format.fps = 60;
  const MovieJobResult result = runMovieJob(r, {});
  ASSERT_TRUE(result.ok()) << result.error;
  // The first morph runs from 0.2 s to 0.5 s: frames 12 to 30 at 60 fps. A
  // movie that drew frames 2k and 2k+1 at the same moment of a 30 fps timeline
  // would show them alike.
  const std::vector<int> pairs = {14, 18, 22, 26};
  std::vector<int> keep;
  for (int k : pairs) keep.insert(keep.end(), {k, k + 1});
  test::DecodedMovie movie = test::decodeMovie(out_ / "60.mp4", keep);
  EXPECT_EQ(movie.pts.size(), 60u);
  ASSERT_GE(movie.frames.size(), 28u);  // indexed by frame number
  for (int k : pairs) {
    const double change = cv::norm(movie.frames[k], movie.frames[k + 1], cv::NORM_L1) /
                          static_cast<double>(movie.frames[k].total() * 3);
    EXPECT_GT(change, 2.0) << "frames " << k << " and " << k + 1;
  }
}

}  // namespace
}  // namespace fyrnel
