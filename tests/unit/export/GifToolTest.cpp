/*
 * Runs the GIF maker and the child process runner against real programs, so ffmpeg and ffprobe
 * must be installed. The fixture makes a short movie, the tests turn it into GIFs, and the results
 * are read back from the file header or counted by ffprobe. Failures are provoked with a missing
 * movie, an unusable path, an overlong line and a missing tool.
 */
#include <gtest/gtest.h>

#include "export/GifTool.h"
#include "platform/ChildProcess.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// Width and height from a GIF's logical screen descriptor.
cv::Size gifSize(const fs::path& gif) {
  auto bytes = readWholeFile(gif);
  if (!bytes || bytes->size() < 10 || std::string(bytes->begin(), bytes->begin() + 3) != "GIF") return {};
  // Both numbers are stored low byte first, in bytes 6 to 9: 0x00 0x05 reads as 0 | 5 << 8 = 1280.
  // The length check above covers index 9; anything else gives an empty size.
  return {(*bytes)[6] | (*bytes)[7] << 8, (*bytes)[8] | (*bytes)[9] << 8};
}

class GifToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = paths::tempDir() / "gif work";  // a space in every path
    fs::create_directories(dir_);
    movie_ = dir_ / "movie one.mp4";
    ProcessResult r = runProcess({"ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "testsrc=size=1280x1280:rate=30:duration=1", "-pix_fmt", "yuv420p",
                                  movie_.string()});
    // A fatal failure in SetUp skips the test body, so no test runs without its movie.
    ASSERT_TRUE(r.succeeded()) << r.output;
  }
  fs::path dir_, movie_;
};

TEST_F(GifToolTest, MakesGifsOfTheChosenWidthOneAfterAnother) {
  fs::path png = dir_ / "out.png", gif = dir_ / "out.gif";
  ASSERT_TRUE(initTool());
  ASSERT_TRUE(saveGIF(200, movie_, png, gif));
  EXPECT_EQ(gifSize(gif), cv::Size(200, 200));
  // One second of movie at 10 frames per second.
  ProcessResult frames = runProcess({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v",
                                     "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", gif.string()});
  ASSERT_TRUE(frames.succeeded()) << frames.output;
  // stoi stops at the line break after the number.
  EXPECT_EQ(std::stoi(frames.output), 10);
  // A second run in the same process starts from scratch.
  ASSERT_TRUE(saveGIF(64, movie_, png, gif));
  // The width differs from the first run's, so a GIF left over from it would show as 200.
  EXPECT_EQ(gifSize(gif), cv::Size(64, 64));
  EXPECT_TRUE(fs::exists(png));
}

TEST_F(GifToolTest, FailureLeavesNoOldGifBehind) {
  fs::path png = dir_ / "out.png", gif = dir_ / "out.gif";
  // The stale file stands in for an earlier result, which must not pass for the output of the
  // failed run.
  ASSERT_TRUE(writeFileAtomic(gif, std::string_view("GIF89a stale")));
  EXPECT_FALSE(saveGIF(64, dir_ / "missing movie.mp4", png, gif));
  EXPECT_FALSE(fs::exists(gif));
  // A path that would change the tool's arguments is refused before anything runs.
  EXPECT_FALSE(saveGIF(64, dir_ / "bad\" -i \"x.mp4", png, gif));
}

TEST_F(GifToolTest, MissingToolAndOverlongLinesAreReported) {
  // This line is 1112 characters long.
  EXPECT_EQ(runTool("ff -version " + std::string(1100, 'x')), -1);
  ::setenv("FYRNEL_FFMPEG", "/nonexistent/ffmpeg", 1);
  EXPECT_EQ(runTool("ff -version"), -1);
  EXPECT_FALSE(saveGIF(64, movie_, dir_ / "out.png", dir_ / "out.gif"));
  ::unsetenv("FYRNEL_FFMPEG");
}

TEST(ChildProcessTest, ExitStatusOutputAndCancel) {
  ProcessResult ok = runProcess({"sh", "-c", "echo hello; echo oops >&2; exit 3"});
  EXPECT_TRUE(ok.started);
  EXPECT_EQ(ok.exitCode, 3);
  EXPECT_FALSE(ok.succeeded());
  EXPECT_NE(ok.output.find("hello"), std::string::npos);
  EXPECT_NE(ok.output.find("oops"), std::string::npos);

  ProcessResult missing = runProcess({"fyrnel-no-such-program"});
  EXPECT_FALSE(missing.started);

  // Set before the start, so the result does not depend on timing. If the flag were ignored, sleep
  // would end normally after 30 seconds and both checks would fail.
  std::atomic<bool> cancel{true};
  ProcessOptions options;
  options.cancel = &cancel;
  ProcessResult stopped = runProcess({"sleep", "30"}, options);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.succeeded());
}

}  // namespace
}  // namespace fyrnel
