// A series of photos as people make them: one tilted and smaller than the
// others (the eyes must stay still and level from face to face), photos in the
// order they were taken, and landmarks corrected outside Fyrnel coming in.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CliSupport.h"
#include "detect/FaceLandmarks.h"
#include "face/PtsFile.h"
#include "platform/ChildProcess.h"
#include "project/ProjectStore.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

using test::cli;
using test::CliRun;

fs::path london(const char* name) { return test::dataDir() / "faces/london" / name; }

void run(const std::vector<std::string>& argv) {
  ASSERT_FALSE(argv[0].empty()) << "a tool is missing (scripts/setup-deps tests)";
  ProcessResult r = runProcess(argv);
  ASSERT_TRUE(r.succeeded()) << argv[0] << ": " << r.output;
}

fs::path freshDir(const std::string& name) {
  const fs::path dir = paths::tempDir() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The JSON document that starts at the first '[' or '{' of the output.
nlohmann::json jsonIn(const std::string& output, char open) {
  const auto start = output.find(open);
  if (start == std::string::npos) return nlohmann::json();
  return nlohmann::json::parse(output.substr(start), nullptr, false);
}

// Eye centres (means of landmarks 36-41 and 42-47) of the face on a frame.
std::optional<std::pair<cv::Point2d, cv::Point2d>> eyesOn(const cv::Mat& frame) {
  const LargestFace face = locateLargestFace(frame);
  if (!face.points) return std::nullopt;
  cv::Point2d left, right;
  for (int i = 36; i < 42; ++i) left += cv::Point2d(face.points->x[i], face.points->y[i]) / 6.0;
  for (int i = 42; i < 48; ++i) right += cv::Point2d(face.points->x[i], face.points->y[i]) / 6.0;
  return std::make_pair(left, right);
}

// The share of each corner triangle (a tenth of the width on each side)
// that is blank: white or black to within 2 of 255 or 0 (a white shirt or a
// bright wall of a photo stays below that); the largest of the four. A wedge
// of 12 degrees from the corner would cover a fifth of it.
double blankCorner(const cv::Mat& bgr) {
  const int n = std::max(4, bgr.cols / 10);
  double worst = 0;
  for (int cy : {0, bgr.rows - 1}) {
    for (int cx : {0, bgr.cols - 1}) {
      int blank = 0, all = 0;
      for (int dy = 0; dy < n; ++dy) {
        for (int dx = 0; dx + dy < n; ++dx) {
          const cv::Vec3b v = bgr.at<cv::Vec3b>(std::abs(cy - dy), std::abs(cx - dx));
          blank += (v[0] >= 253 && v[1] >= 253 && v[2] >= 253) || (v[0] <= 2 && v[1] <= 2 && v[2] <= 2);
          ++all;
        }
      }
      worst = std::max(worst, static_cast<double>(blank) / all);
    }
  }
  return worst;
}

TEST(PhotoSeries, EyesStayLevelAndStillThroughTheHeldFramesInEveryMode) {
  const fs::path in = freshDir("series-in");
  // The third photo turned by 12 degrees and shrunk to 0.8 about its centre,
  // its edge repeated outwards (a photo of its own, with no blank corners).
  cv::Mat photo = cv::imread(london("020_03.jpg").string());
  ASSERT_FALSE(photo.empty()) << "the London test photographs are missing";
  cv::Mat turned;
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(photo.cols / 2.0f, photo.rows / 2.0f), 12.0, 0.8);
  cv::warpAffine(photo, turned, turn, photo.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const fs::path tilted = in / "tilted.jpg";
  ASSERT_TRUE(cv::imwrite(tilted.string(), turned, {cv::IMWRITE_JPEG_QUALITY, 95}));

  // Held 1 s, changing over 0.5 s, at 24 frames a second: the middle of each
  // hold is at 0.5, 2 and 3.5 s, frames 13, 49 and 85 counted from 1.
  const int heldFrames[] = {13, 49, 85};
  for (const char* mode : {"headshot", "face", "portrait", "landscape"}) {
    SCOPED_TRACE(mode);
    const fs::path frames = freshDir(std::string("series-") + mode);
    CliRun r = cli({"make", "--quiet", "--mode", mode, "--keep", "1", "--transform", "0.5", "--no-loop", "--fps", "24",
                    "--size", "480", "-o", (frames / "%05d.png").string(), london("005_03.jpg").string(),
                    london("012_03.jpg").string(), tilted.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    std::optional<std::pair<cv::Point2d, cv::Point2d>> first;
    for (int n : heldFrames) {
      char name[16];
      std::snprintf(name, sizeof name, "%05d.png", n);
      SCOPED_TRACE(name);
      const cv::Mat frame = cv::imread((frames / name).string());
      ASSERT_FALSE(frame.empty());
      const auto eyes = eyesOn(frame);
      ASSERT_TRUE(eyes.has_value()) << "no face on the held frame";
      const cv::Point2d line = eyes->second - eyes->first;
      EXPECT_LT(std::abs(std::atan2(line.y, line.x)) * 180 / CV_PI, 1.0) << "the eye line is not level";
      if (!first) first = eyes;
      const double tolerance = 0.01 * frame.cols;
      EXPECT_LT(cv::norm(eyes->first - first->first), tolerance) << "image-left eye moved";
      EXPECT_LT(cv::norm(eyes->second - first->second), tolerance) << "image-right eye moved";
      EXPECT_LT(blankCorner(frame), 0.05) << "a blank wedge in a corner";
    }
  }
}

TEST(PhotoSeries, PhotosGoInTheOrderTheyWereTaken) {
  const fs::path in = freshDir("order-in");
  // Given as a b c d e: a, b and c carry EXIF dates (2019, 2015, 2017), d
  // none but its file's time (2016), e cannot be read at all.
  const char* sources[] = {"001_03.jpg", "002_03.jpg", "003_03.jpg", "004_03.jpg"};
  const char* names[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
  for (int i = 0; i < 4; ++i) fs::copy_file(london(sources[i]), in / names[i]);
  const std::pair<const char*, const char*> dates[] = {
      {"a.jpg", "2019:06:01 10:00:00"}, {"b.jpg", "2015:06:01 10:00:00"}, {"c.jpg", "2017:06:01 10:00:00"}};
  for (const auto& [name, date] : dates) {
    run({FYRNEL_EXIFTOOL, "-q", "-overwrite_original", std::string("-DateTimeOriginal=") + date,
         (in / name).string()});
  }
  // File times against the EXIF order, so that only the EXIF date gives it.
  const std::pair<const char*, time_t> fileTimes[] = {
      {"a.jpg", 1300000000}, {"b.jpg", 1700000000}, {"c.jpg", 1200000000}, {"d.jpg", 1460000000}};  // d: 2016
  for (const auto& [name, seconds] : fileTimes) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (in / name).c_str(), times, 0), 0);
  }
  const std::string e = (in / "e.jpg").string();  // missing
  auto usedOrder = [&](const std::string& order) {
    CliRun r = cli({"make", "--quiet", "--json", "--order", order, "--keep", "0.1", "--transform", "0.1", "--size",
                    "480", "--mode", "face", "-o", (in / ("movie-" + order + ".mp4")).string(), (in / "c.jpg").string(),
                    e, (in / "a.jpg").string(), (in / "d.jpg").string(), (in / "b.jpg").string()});
    EXPECT_EQ(r.status, 0) << r.output;
    const nlohmann::json report = jsonIn(r.output, '{');
    EXPECT_TRUE(report.contains("photos")) << r.output;
    std::vector<std::string> photos;
    for (const auto& p : report["photos"]) photos.push_back(fs::path(p["photo"].get<std::string>()).filename());
    return photos;
  };
  EXPECT_EQ(usedOrder("date"), (std::vector<std::string>{"b.jpg", "d.jpg", "c.jpg", "a.jpg", "e.jpg"}));
  // A saved project keeps each face's date taken (the EXIF date as local
  // time, else the file's time) and the photo's size, for the application.
  {
    CliRun saved = cli({"make", "--quiet", "--json", "--save-project", "--order", "date", "--keep", "0.1",
                        "--transform", "0.1", "--size", "480", "--mode", "face", "-o", (in / "saved.mp4").string(),
                        (in / "a.jpg").string(), (in / "d.jpg").string(), (in / "b.jpg").string()});
    ASSERT_EQ(saved.status, 0) << saved.output;
    const std::string name = jsonIn(saved.output, '{')["project"].get<std::string>();
    auto project = ProjectStore(paths::documentsDir()).load(name, test::settingsIn(FaceMode::Face, ScreenMode::Square));
    ASSERT_TRUE(project && project->faces.size() == 3u);
    auto localTime = [](int year) {
      std::tm t{};
      t.tm_year = year - 1900;
      t.tm_mon = 5;
      t.tm_mday = 1;
      t.tm_hour = 10;
      t.tm_isdst = -1;
      return static_cast<std::int64_t>(std::mktime(&t));
    };
    const std::optional<std::int64_t> expected[] = {localTime(2015), 1460000000, localTime(2019)};  // b, d, a
    const cv::Mat first = cv::imread((in / "b.jpg").string());
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(project->faces[k]->origin.taken, expected[k]) << "face " << k;
      EXPECT_EQ(project->faces[k]->origin.width, first.cols) << "face " << k;
      EXPECT_EQ(project->faces[k]->origin.height, first.rows) << "face " << k;
    }
  }
  EXPECT_EQ(usedOrder("name"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
  EXPECT_EQ(usedOrder("given"), (std::vector<std::string>{"c.jpg", "e.jpg", "a.jpg", "d.jpg", "b.jpg"}));
  CliRun bad = cli({"make", "--order", "size", (in / "a.jpg").string(), (in / "b.jpg").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.says("--order must be given, name or date, not 'size'")) << bad.output;
}

TEST(PhotoSeries, PointsEditedInTheDetectorsJsonAreThePointsTheMorphUses) {
  const fs::path dir = freshDir("points");
  const std::string one = london("006_03.jpg").string(), two = london("007_03.jpg").string();
  CliRun detected = cli({"detect", "--json", "--quiet", "--pts", dir.string(), one, two});
  ASSERT_EQ(detected.status, 0) << detected.output;
  nlohmann::json doc = jsonIn(detected.output, '[');
  ASSERT_TRUE(doc.is_array() && doc.size() == 2u) << detected.output;

  // The .pts files hold the same landmarks as the JSON.
  for (const auto& [photo, entry] : {std::pair{one, doc[0]}, std::pair{two, doc[1]}}) {
    std::string error;
    auto markup = readPtsFile(dir / (fs::path(photo).stem().string() + ".pts"), error);
    ASSERT_TRUE(markup.has_value()) << error;
    const mm face = faceOfMarkup(*markup);
    for (int i = 0; i < 68; ++i) {
      EXPECT_NEAR(face.x[i], entry["points"][i][0].get<double>(), 1e-3) << photo << " point " << i;
      EXPECT_NEAR(face.y[i], entry["points"][i][1].get<double>(), 1e-3) << photo << " point " << i;
    }
  }

  // The nose tip (landmark 30) of the first photo moved by hand, 40 px right and 25 down.
  const double noseX = doc[0]["points"][30][0].get<double>() + 40;
  const double noseY = doc[0]["points"][30][1].get<double>() + 25;
  doc[0]["points"][30] = {noseX, noseY};
  const fs::path edited = dir / "edited.json";
  {
    std::ofstream(edited) << doc.dump(2);
  }
  CliRun made = cli({"make", "--quiet", "--json", "--save-project", "--points", edited.string(), "--mode", "face",
                     "--keep", "0.1", "--transform", "0.1", "--size", "480", "-o", (dir / "m.mp4").string(), one, two});
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string name = jsonIn(made.output, '{')["project"].get<std::string>();
  auto project = ProjectStore(paths::documentsDir()).load(name, test::settingsIn(FaceMode::Face, ScreenMode::Square));
  ASSERT_TRUE(project && project->faces.size() == 2u);
  const FaceItem& face = *project->faces[0];
  EXPECT_FLOAT_EQ(face.sourcePoints.x[30], static_cast<float>(noseX));
  EXPECT_FLOAT_EQ(face.sourcePoints.y[30], static_cast<float>(noseY));
  // A vertex of the mesh sits on the moved point (mesh space: 0..1 over the crop).
  const cv::Matx23d& m = face.cropFromImage;
  const cv::Point2d target((m(0, 0) * noseX + m(0, 1) * noseY + m(0, 2)) / face.width,
                           (m(1, 0) * noseX + m(1, 1) * noseY + m(1, 2)) / face.height);
  bool onMesh = false;
  for (int t = 0; t < face.cropMesh.stnum && !onMesh; ++t) {
    const tri& s = face.cropMesh.st[t];
    for (cv::Point2d v : {cv::Point2d(s.x1, s.y1), cv::Point2d(s.x2, s.y2), cv::Point2d(s.x3, s.y3)}) {
      onMesh = onMesh || cv::norm(v - target) < 1e-3;
    }
  }
  EXPECT_TRUE(onMesh) << "no mesh vertex at the edited point";
  // The other photo kept the detector's points.
  EXPECT_NEAR(project->faces[1]->sourcePoints.x[30], doc[1]["points"][30][0].get<double>(), 1e-3);

  // A points file that is not one is refused, naming it.
  std::ofstream(dir / "bad.json") << "[{\"photo\": \"x.jpg\", \"points\": [[1, 2]]}]";
  CliRun bad = cli({"make", "--quiet", "--points", (dir / "bad.json").string(), "-o", (dir / "b.mp4").string(), one, two});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.says((dir / "bad.json").string() + ": entry 1 (x.jpg): \"points\" must hold 75")) << bad.output;
}

}  // namespace
}  // namespace fyrnel
