// Photos as phones and cameras save them: HEIC, AVIF, WebP and TIFF made
// from a shared JPEG with Debian's converters, stored sideways with an EXIF
// orientation, must give the landmarks that JPEG gives. The converters run
// lossless, so any difference is ours; a format read sideways would be off
// by hundreds of pixels or find no face at all.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "CliSupport.h"
#include "platform/ChildProcess.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

using test::cli;
using test::CliRun;

void run(const std::vector<std::string>& argv) {
  ASSERT_FALSE(argv[0].empty()) << "a converter is missing (scripts/setup-deps tests)";
  ProcessResult r = runProcess(argv);
  ASSERT_TRUE(r.succeeded()) << argv[0] << ": " << r.output;
}

nlohmann::json detect(const std::vector<std::string>& photos) {
  std::vector<std::string> args = {"detect", "--json", "--quiet"};
  args.insert(args.end(), photos.begin(), photos.end());
  CliRun r = cli(args);
  EXPECT_EQ(r.status, 0) << r.output;
  auto start = r.output.find('[');
  if (start == std::string::npos) return nlohmann::json::array();
  return nlohmann::json::parse(r.output.substr(start), nullptr, false);
}

TEST(PhotoFormatsTest, SidewaysPhotosInEveryFormatGiveTheUprightLandmarks) {
  const fs::path dir = paths::tempDir() / "formats";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path upright = test::dataDir() / "faces/london/019_03.jpg";
  // The pixels turned a quarter to the right, and EXIF orientation 8 (turn a
  // quarter to the left to show): upright again on screen.
  const fs::path sideways = dir / "sideways.jpg";
  run({FYRNEL_IM_CONVERT, upright.string(), "-rotate", "90", sideways.string()});
  run({FYRNEL_EXIFTOOL, "-q", "-overwrite_original", "-n", "-Orientation=8", sideways.string()});

  struct Format {
    const char* file;
    std::vector<std::string> make;  // the converter, then its arguments; {in} and {out} filled in
  };
  const Format formats[] = {
      {"photo.heic", {FYRNEL_HEIF_ENC, "-L", "-p", "chroma=444", "--matrix_coefficients=0", "-o", "{out}", "{in}"}},
      {"photo.avif", {FYRNEL_HEIF_ENC, "-A", "-L", "-p", "chroma=444", "--matrix_coefficients=0", "-o", "{out}", "{in}"}},
      {"photo.webp", {FYRNEL_CWEBP, "-quiet", "-lossless", "-metadata", "exif", "{in}", "-o", "{out}"}},
      {"photo.tif", {FYRNEL_IM_CONVERT, "{in}", "{out}"}},
  };
  std::vector<std::string> photos = {upright.string(), sideways.string()};
  for (const Format& f : formats) {
    std::vector<std::string> argv = f.make;
    for (std::string& a : argv) {
      if (a == "{in}") a = sideways.string();
      if (a == "{out}") a = (dir / f.file).string();
    }
    run(argv);
    photos.push_back((dir / f.file).string());
  }

  nlohmann::json found = detect(photos);
  ASSERT_TRUE(found.is_array());
  ASSERT_EQ(found.size(), photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) ASSERT_TRUE(found[i]["points"].is_array()) << found[i];
  // Landmark distances in pixels: the largest and the mean over the 68 landmarks.
  auto distances = [&](std::size_t a, std::size_t b) {
    const nlohmann::json &p = found[a]["points"], &q = found[b]["points"];
    double worst = 0, sum = 0;
    for (std::size_t k = 0; k < 68; ++k) {
      const double d = std::hypot(p[k][0].get<double>() - q[k][0].get<double>(),
                                  p[k][1].get<double>() - q[k][1].get<double>());
      worst = std::max(worst, d);
      sum += d;
    }
    return std::pair{worst, sum / 68};
  };
  // The sideways JPEG shows the upright face (its pixels went through one
  // more lossy encoding, which moves the jaw line a little).
  EXPECT_LE(distances(1, 0).second, 3.0);
  for (std::size_t i = 2; i < photos.size(); ++i) EXPECT_LE(distances(i, 1).first, 2.0) << photos[i];

  // And they make a movie.
  const fs::path movie = dir / "formats.mp4";
  std::vector<std::string> make = {"make", "--keep", "0.25", "--transform", "0.25", "-o", movie.string()};
  make.insert(make.end(), photos.begin() + 2, photos.end());
  CliRun made = cli(make);
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_TRUE(made.says("4 faces detected in 4 photos")) << made.output;
  EXPECT_EQ(test::probe(movie).frames, 60);  // four faces, 0.25 + 0.25 s each, looping
}

}  // namespace
}  // namespace fyrnel
