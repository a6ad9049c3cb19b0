#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/media/GifWriter.h"
#include "export/ExportTestSupport.h"
#include "render/MovieDecode.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

// A 30 fps YUV frame: a white box on black that moves `step` pixels right
// each frame, and a red band along the bottom.
void drawFrame(std::vector<std::uint8_t>& yuv, int w, int h, int frame) {
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  std::fill(yuv.begin(), yuv.begin() + luma, 16);
  std::fill(yuv.begin() + luma, yuv.end(), 128);
  const int x0 = (frame * 4) % (w - 40);
  for (int y = 20; y < 60; ++y)
    for (int x = x0; x < x0 + 40; ++x) yuv[static_cast<std::size_t>(y) * w + x] = 235;
  // Red (BT.709 limited): Y 63, U 102, V 240.
  for (int y = h - 32; y < h; ++y)
    for (int x = 0; x < w; ++x) yuv[static_cast<std::size_t>(y) * w + x] = 63;
  std::uint8_t* u = yuv.data() + luma;
  std::uint8_t* v = u + luma / 4;
  for (int y = (h - 32) / 2; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      u[static_cast<std::size_t>(y) * (w / 2) + x] = 102;
      v[static_cast<std::size_t>(y) * (w / 2) + x] = 240;
    }
}

class GifWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = paths::tempDir() / "gif work";  // a space in the path
    fs::create_directories(dir_);
  }
  fs::path dir_;
};

TEST_F(GifWriterTest, TenFramesASecondAtTheGifsWidthWithThePicturesOwnColours) {
  const fs::path gif = dir_ / "out.gif";
  const int w = 320, h = 240;
  std::string error;
  auto writer = media::GifWriter::open(gif, w, h, media::GifInput::Yuv420, 30, 200, &error);
  ASSERT_TRUE(writer) << error;
  std::vector<std::uint8_t> yuv(static_cast<std::size_t>(w) * h * 3 / 2);
  // Two seconds at 30 fps; the second second holds its first frame still.
  for (int k = 0; k < 60; ++k) {
    if (k > 30) {
      ASSERT_TRUE(writer->repeatFrame(&error)) << error;
      continue;
    }
    drawFrame(yuv, w, h, k);
    ASSERT_TRUE(writer->addFrame(yuv.data(), yuv.data() + w * h, yuv.data() + w * h * 5 / 4, &error)) << error;
  }
  EXPECT_FALSE(fs::exists(gif)) << "the palette needs every frame: nothing is written before finish";
  ASSERT_TRUE(writer->finish(&error)) << error;
  writer.reset();
  EXPECT_EQ(test::gifSize(gif), std::pair(200, 150));  // the height keeps the shape
  const std::vector<int> delays = test::gifDelays(gif);
  EXPECT_EQ(delays.size(), 20u);
  for (int d : delays) EXPECT_EQ(d, 10);
  // The palette holds the picture's colours: the box stays white, the band red,
  // and the box moves between kept frames (1 in 3 of the input).
  std::vector<int> all(20);
  std::iota(all.begin(), all.end(), 0);
  test::DecodedMovie decoded = test::decodeMovie(gif, all);
  ASSERT_EQ(decoded.frames.size(), 20u);
  const cv::Mat& first = decoded.frames[0];
  const cv::Vec3b white = first.at<cv::Vec3b>(25, 10), red = first.at<cv::Vec3b>(145, 100);
  EXPECT_GT(white[0], 230);
  EXPECT_GT(white[2], 230);
  EXPECT_LT(red[0], 30);
  EXPECT_GT(red[2], 220);
  EXPECT_LT(red[1], 30);
  EXPECT_GT(cv::norm(decoded.frames[0], decoded.frames[1], cv::NORM_L1), 0.0);
  // The still second repeats its first picture.
  EXPECT_EQ(cv::norm(decoded.frames[10], decoded.frames[19], cv::NORM_L1), 0.0);
}

TEST_F(GifWriterTest, NothingIsLeftUnlessFinishedAndBadSizesAreRefused) {
  const fs::path gif = dir_ / "abandoned.gif";
  std::string error;
  {
    auto writer = media::GifWriter::open(gif, 64, 64, media::GifInput::Rgba, 30, 64, &error);
    ASSERT_TRUE(writer) << error;
    std::vector<std::uint8_t> rgba(64 * 64 * 4, 200);
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(writer->addFrame(rgba.data(), &error)) << error;
  }
  EXPECT_FALSE(fs::exists(gif));
  EXPECT_FALSE(media::GifWriter::open(gif, 63, 64, media::GifInput::Yuv420, 30, 64, &error));
  EXPECT_FALSE(media::GifWriter::open(gif, 64, 64, media::GifInput::Yuv420, 0, 64, &error));
  // A folder that cannot be written fails at finish, naming the file.
  auto writer = media::GifWriter::open(dir_ / "no such folder" / "x.gif", 64, 64, media::GifInput::Rgba, 10, 64,
                                       &error);
  ASSERT_TRUE(writer);
  std::vector<std::uint8_t> rgba(64 * 64 * 4, 90);
  ASSERT_TRUE(writer->addFrame(rgba.data(), &error));
  EXPECT_FALSE(writer->finish(&error));
  EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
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

  std::atomic<bool> cancel{true};
  ProcessOptions options;
  options.cancel = &cancel;
  ProcessResult stopped = runProcess({"sleep", "30"}, options);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.succeeded());
}

}  // namespace
}  // namespace fyrnel
