// Photos as phones and cameras save them: HEIC, AVIF, WebP and TIFF made
// from a shared JPEG with Debian's converters, stored sideways with an EXIF
// orientation, must give the landmarks that JPEG gives. The converters run
// lossless, so any difference is ours; a format read sideways would be off
// by hundreds of pixels or find no face at all.
#include <gtest/gtest.h>

#include <cmath>

#include <lcms2.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CliSupport.h"
#include "platform/ChildProcess.h"
#include "platform/Image.h"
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
      {"photo.jxl", {FYRNEL_CJXL, "--quiet", "-d", "0", "{in}", "{out}"}},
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
  // JPEG XL keeps the JPEG's coefficients but decodes them with its own
  // transform and upsampling, a pixel-level difference.
  for (std::size_t i = 2; i < photos.size(); ++i) {
    EXPECT_LE(distances(i, 1).first, photos[i].ends_with(".jxl") ? 5.0 : 2.0) << photos[i];
  }

  // Formats without an orientation tag, made from the upright photo: BMP and
  // PPM keep its pixels as they are, PGM makes them grey and GIF reduces
  // them to 256 colours, which moves a landmark by a few pixels.
  const char* upright_formats[] = {"photo.bmp", "photo.ppm", "photo.pgm", "photo.gif"};
  std::vector<std::string> plain = {upright.string()};
  for (const char* name : upright_formats) {
    run({FYRNEL_IM_CONVERT, upright.string(), (dir / name).string()});
    plain.push_back((dir / name).string());
  }
  nlohmann::json plainFound = detect(plain);
  ASSERT_EQ(plainFound.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_TRUE(plainFound[i]["points"].is_array()) << plainFound[i];
    double worst = 0;
    for (std::size_t k = 0; k < 68; ++k) {
      worst = std::max(worst, std::hypot(plainFound[i]["points"][k][0].get<double>() - plainFound[0]["points"][k][0].get<double>(),
                                         plainFound[i]["points"][k][1].get<double>() - plainFound[0]["points"][k][1].get<double>()));
    }
    EXPECT_LE(worst, i >= 3 ? 8.0 : 2.0) << plain[i];
  }

  // And they make a movie.
  const fs::path movie = dir / "formats.mp4";
  std::vector<std::string> make = {"make", "--keep", "0.25", "--transform", "0.25", "-o", movie.string()};
  make.insert(make.end(), photos.begin() + 2, photos.end());
  CliRun made = cli(make);
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_TRUE(made.says("5 faces detected in 5 photos")) << made.output;
  EXPECT_EQ(test::probe(movie).frames, 75);  // five faces, 0.25 + 0.25 s each, looping
}

// A ProPhoto RGB (ROMM) profile: D50 white, gamma 1.8, primaries far
// outside sRGB's.
void writeProPhotoProfile(const fs::path& file) {
  const cmsCIExyY white{0.3457, 0.3585, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  ASSERT_NE(profile, nullptr);
  ASSERT_TRUE(cmsSaveProfileToFile(profile, file.c_str()));
  cmsCloseProfile(profile);
  cmsFreeToneCurve(gamma);
}

TEST(PhotoFormatsTest, PhotosWithAWideGamutProfileDecodeToTheColoursOfTheSrgbOriginal) {
  const fs::path dir = paths::tempDir() / "profiles";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path original = test::dataDir() / "faces/london/019_03.jpg";
  const fs::path srgb = "/usr/share/color/icc/sRGB.icc";
  const fs::path adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
  ASSERT_TRUE(fs::exists(adobe)) << "icc-profiles-free is missing (scripts/setup-deps tests)";
  const fs::path prophoto = dir / "prophoto.icc";
  writeProPhotoProfile(prophoto);

  // The face region: the landmarks' box on the original.
  nlohmann::json found = detect({original.string()});
  ASSERT_TRUE(found.size() == 1 && found[0]["points"].is_array()) << found;
  std::vector<cv::Point2f> points;
  for (const auto& p : found[0]["points"]) points.emplace_back(p[0].get<float>(), p[1].get<float>());
  const cv::Rect face = cv::boundingRect(points);
  const cv::Mat reference = Image::fromFile(original).pixels();
  ASSERT_FALSE(reference.empty());
  const cv::Scalar expected = cv::mean(reference(face));

  for (const fs::path& profile : {adobe, prophoto}) {
    const std::string stem = profile.stem().string();
    const fs::path png = dir / (stem + ".png");
    run({FYRNEL_IM_CONVERT, original.string(), "-profile", srgb.string(), "-profile", profile.string(), "-depth", "8",
         png.string()});
    std::vector<fs::path> files = {png};
    for (const char* ext : {".jpg", ".tif", ".webp"}) {
      files.push_back(dir / (stem + ext));
      run({FYRNEL_IM_CONVERT, png.string(), "-quality", "98", files.back().string()});
    }
    files.push_back(dir / (stem + ".jxl"));
    run({FYRNEL_CJXL, "--quiet", "-d", "0", png.string(), files.back().string()});
    files.push_back(dir / (stem + ".heic"));
    run({FYRNEL_HEIF_ENC, "-L", "-p", "chroma=444", "--matrix_coefficients=0", "-o", files.back().string(), png.string()});

    // Read as sRGB, the converted pixels differ from the original by far more.
    const cv::Scalar raw = cv::mean(cv::imread(png.string())(face));
    EXPECT_GT(cv::norm(raw - expected, cv::NORM_INF), 6.0) << stem;
    for (const fs::path& file : files) {
      const cv::Mat decoded = Image::fromFile(file).pixels();
      ASSERT_EQ(decoded.size(), reference.size()) << file;
      const cv::Scalar mean = cv::mean(decoded(face));
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], expected[c], 3.0) << file << " channel " << c;
    }
  }
}

}  // namespace
}  // namespace fyrnel
