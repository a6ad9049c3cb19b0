// The landmark detector's record, the 68 -> 66 conversion, transfer files and
// model loading.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "detect/DetectFixtures.h"
#include "support/TestSupport.h"
#include "detect/FaceFinder.h"
#include "detect/LandmarkDetector.h"
#include "detect/LandmarkModel.h"
#include "platform/AtomicFile.h"

namespace fyrnel::test {
namespace {
namespace fs = std::filesystem;

// Point i at (i, 1000 + i), so every moved point shows where it came from.
Landmarks numbered(int count) {
  // The arrays are filled to their full 256 slots whatever count says, so a test can pass any
  // count and still check both the moved points and the untouched tail.
  Landmarks p{};
  for (int i = 0; i < 256; ++i) {
    p.x[i] = static_cast<float>(i);
    p.y[i] = 1000.0f + static_cast<float>(i);
  }
  p.count = count;
  return p;
}

// The record's raw memory is the transfer file's format: 256 floats of x, 256 floats of y and the
// count make 1024 + 1024 + 4 = 2052 bytes.
Bytes bytesOf(const Landmarks& p) {
  Bytes b(sizeof p);
  std::memcpy(b.data(), &p, sizeof p);
  return b;
}

// Creates the folder but not the file, so a test that needs a missing file must pick a name that
// no other test writes.
fs::path scratch(const std::string& name) {
  fs::path dir = paths::tempDir() / "detect-tests";
  fs::create_directories(dir);
  return dir / name;
}

// The old indices skip 60 and 64: points up to 59 stay, 61 to 63 move down by one, and 65 to 67
// move down by two.
TEST(Convert68To66, DropsTheInnerMouthCornersAndAlwaysCounts66) {
  // New index -> old index of the 68-point markup.
  const std::pair<int, int> moves[] = {{0, 0},   {30, 30}, {59, 59}, {60, 61},
                                       {61, 62}, {62, 63}, {63, 65}, {64, 66}, {65, 67}};
  // Counts that do not match the points show that the conversion ignores the incoming count and
  // sets 66 itself.
  for (int count : {68, 0, 66, 255}) {
    SCOPED_TRACE(count);
    Landmarks p = numbered(count);
    convert68To66(p);
    EXPECT_EQ(p.count, 66);
    for (auto [now, before] : moves) {
      EXPECT_EQ(p.x[now], static_cast<float>(before)) << "index " << now;
      EXPECT_EQ(p.y[now], 1000.0f + static_cast<float>(before)) << "index " << now;
    }
  }
}

TEST(TransferPoints, ReadsExactly2052BytesConvertedTo66) {
  fs::path file = scratch("ok.pt");
  ASSERT_TRUE(writeFileAtomic(file, bytesOf(numbered(68))));
  std::optional<Landmarks> p = readTransferPoints(file);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->count, 66);
  // New index 63 holds old point 65, which proves that the conversion ran as part of the read.
  EXPECT_EQ(p->x[63], 65.0f);
  EXPECT_EQ(p->y[63], 1065.0f);
  EXPECT_EQ(p->x[59], 59.0f);
  EXPECT_EQ(p->x[200], 200.0f);  // the rest of the record is the file's
}

TEST(TransferPoints, RefusesAnyOtherLengthAndPointsThatAreNotNumbers) {
  Bytes good = bytesOf(numbered(68));
  // One byte less and one byte more than 2052, so the length check has to be exact in both
  // directions.
  Bytes shorter(good.begin(), good.end() - 1);
  Bytes longer = good;
  longer.push_back(0);
  Landmarks nanPoint = numbered(68);
  // A single bad coordinate must refuse the whole file. NaN is tried in y and infinity in x, so
  // both arrays have to be checked.
  nanPoint.y[40] = std::numeric_limits<float>::quiet_NaN();
  Landmarks infPoint = numbered(68);
  infPoint.x[0] = std::numeric_limits<float>::infinity();

  const std::pair<const char*, Bytes> cases[] = {
      {"2051.pt", shorter}, {"2053.pt", longer}, {"empty.pt", {}}, {"nan.pt", bytesOf(nanPoint)},
      {"inf.pt", bytesOf(infPoint)}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    fs::path file = scratch(name);
    ASSERT_TRUE(writeFileAtomic(file, bytes));
    // Capturing starts after the file is written, so the path found in the log can only come from
    // the read.
    LogCapture log;
    EXPECT_FALSE(readTransferPoints(file));
    EXPECT_TRUE(log.contains(file.string()));
  }
  EXPECT_FALSE(readTransferPoints(scratch("missing.pt")));
  EXPECT_FALSE(readTransferPoints(paths::tempDir()));  // a folder
}

class LandmarkDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    auto photos = londonPhotos();
    ASSERT_FALSE(photos.empty()) << "the London test photographs are missing from " << londonDir();
    // A fatal assertion in SetUp makes googletest skip the test body, so the tests can use region_
    // without checking it again.
    region_ = Image::fromPixels(faceCrop(photos.front()));
    ASSERT_TRUE(region_);
  }
  Image region_;
};

TEST_F(LandmarkDetection, GivesThe68PointMarkupInThePicturesPixels) {
  std::optional<Landmarks> p = LandmarkDetector::doImage(region_);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->count, 68);
  for (int i = 0; i < 68; ++i) {
    EXPECT_GE(p->x[i], 0.0f);
    EXPECT_LT(p->x[i], static_cast<float>(region_.width()));
    EXPECT_GE(p->y[i], 0.0f);
    EXPECT_LT(p->y[i], static_cast<float>(region_.height()));
  }
  // The markup's order: image-left eye left of image-right eye, brows above
  // eyes, nose tip above the upper lip, chin lowest.
  EXPECT_LT(p->x[36], p->x[45]);
  EXPECT_LT(p->y[19], p->y[37]);
  EXPECT_LT(p->y[30], p->y[51]);
  // One pixel of slack, because the points next to 8 on the jaw may lie level with it or a
  // fraction lower.
  for (int i = 0; i < 68; ++i) EXPECT_LE(p->y[i], p->y[8] + 1.0f) << i;
  for (int i = 68; i < 256; ++i) ASSERT_EQ(p->x[i], 0.0f);  // the record is cleared first
  // This copy is taken before the later detections, so comparing it with p at the end shows
  // whether they wrote into an earlier result.
  const Landmarks first = *p;

  // A grey matrix gives the same points.
  cv::Mat grey;
  cv::cvtColor(region_.pixels(), grey, cv::COLOR_BGR2GRAY);
  std::optional<Landmarks> again = LandmarkDetector::detect(grey);
  ASSERT_TRUE(again);
  // Comparing whole records byte for byte also covers the slots past 68, which works only because
  // they are cleared.
  EXPECT_EQ(std::memcmp(&first, &*again, sizeof first), 0);

  // detectFacePoints is the same detection converted to 66 points.
  std::optional<Landmarks> converted = detectFacePoints(region_);
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->count, 66);
  EXPECT_EQ(converted->x[63], first.x[65]);
  EXPECT_EQ(converted->y[60], first.y[61]);
  // Every result is a value of its own: later detections leave it alone.
  EXPECT_EQ(std::memcmp(&first, &*p, sizeof first), 0);
  EXPECT_EQ(again->count, 68);
}

TEST(LandmarkDetectionInput, NoPixelsOrNoFaceGiveNone) {
  EXPECT_FALSE(LandmarkDetector::doImage(Image()));
  EXPECT_FALSE(LandmarkDetector::detect(cv::Mat()));
  EXPECT_FALSE(detectFacePoints(Image()));
  // A single flat colour has valid pixels but no face, which separates this case from the empty
  // images above.
  cv::Mat plain(240, 320, CV_8UC3, cv::Scalar(30, 160, 90));
  EXPECT_FALSE(LandmarkDetector::doImage(Image::fromPixels(plain)));
  EXPECT_FALSE(LandmarkDetector::detect(cv::Mat(50, 50, CV_32FC1, cv::Scalar(0.5))));
}

// Points the resource folder elsewhere while it lives, and reloads the model
// from the real one afterwards.
class ResourceFolder {
 public:
  explicit ResourceFolder(const fs::path& dir) {
    // The old value is copied into a string before setenv, since setenv may invalidate the pointer
    // that getenv returned.
    const char* old = std::getenv("FYRNEL_RESOURCES");
    old_ = old ? old : "";
    ::setenv("FYRNEL_RESOURCES", dir.c_str(), 1);
    // The reset must follow the change of the variable, so that the next load looks in the new
    // folder instead of keeping an earlier outcome.
    resetLandmarkModelForTesting();
  }
  ~ResourceFolder() {
    // An empty old_ stands for a variable that was not set, so it is removed again instead of
    // being set to an empty string.
    if (old_.empty()) {
      ::unsetenv("FYRNEL_RESOURCES");
    } else {
      ::setenv("FYRNEL_RESOURCES", old_.c_str(), 1);
    }
    resetLandmarkModelForTesting();
  }

 private:
  std::string old_;
};

TEST(LandmarkModelLoading, LoadsOnceAndLogsBothLocations) {
  // The folder stays the same. What matters is the reset in the constructor, which makes the next
  // load a real one that writes to the log.
  ResourceFolder same(paths::resourceDir());
  {
    LogCapture log;
    EXPECT_TRUE(loadLandmarkModel());
    std::string resources = paths::resourceDir().string();
    EXPECT_TRUE(log.contains("model_location = " + resources + "/model.bundle/model/main_clnf_general.txt"));
  }
  LogCapture log;
  LandmarkDetector detector;  // loading again does nothing
  EXPECT_TRUE(loadLandmarkModel());
  EXPECT_TRUE(log.lines().empty());
}

TEST(LandmarkModelLoading, MissingOrBrokenModelGivesNoneWithoutCrashing) {
  // Without a model nothing is searched, whatever the picture shows.
  cv::Mat face = test::quadrants(400, 400);
  fs::path empty = scratch("no-resources");
  fs::create_directories(empty);
  {
    // Declared before the log capture, so the capture ends first and the folder is restored last.
    ResourceFolder missing(empty);
    LogCapture log;
    EXPECT_FALSE(loadLandmarkModel());
    EXPECT_FALSE(LandmarkDetector::detect(face));
    EXPECT_TRUE(log.contains("not found"));
    EXPECT_TRUE(log.contains("no landmark model loaded"));
  }
  fs::path broken = scratch("broken-resources");
  fs::create_directories(broken / "model.bundle" / "model");
  ASSERT_TRUE(writeFileAtomic(broken / "model.bundle/model/main_clnf_general.txt",
                              std::string(8192, 'x') + "not a model"));
  {
    ResourceFolder bad(broken);
    LogCapture log;
    // Here the file exists but cannot be read as a model, hence a different message from the
    // missing file above.
    EXPECT_FALSE(loadLandmarkModel());
    EXPECT_TRUE(log.contains("cannot load"));
  }
}

TEST(LandmarkModelLoading, TheProblemNamesWhatIsMissing) {
  // A resource folder without the model's entry, one whose link points at a
  // model that is not installed, and no resource folder at all.
  fs::path incomplete = scratch("incomplete-resources");
  fs::path dangling = scratch("dangling-resources");
  // Leftovers of an earlier run would spoil the cases, and create_symlink fails if the link is
  // already there.
  fs::remove_all(incomplete);
  fs::remove_all(dangling);
  fs::create_directories(incomplete / "ui");
  fs::create_directories(dangling / "model.bundle" / "model");
  // scratch makes only the parent folder, so no-dlib does not exist and the link to this path
  // dangles.
  const fs::path absent = scratch("no-dlib") / "shape_predictor_68_face_landmarks.dat";
  fs::create_symlink(absent, dangling / "model.bundle/model/main_clnf_general.txt");
  const fs::path nowhere = scratch("never-made");
  struct Case {
    fs::path resources;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {incomplete, {"resource folder " + incomplete.string(), "main_clnf_general.txt"}},
      {dangling, {absent.string() + " is missing", "libdlib-data"}},
      {nowhere, {"resource folder " + nowhere.string() + " is missing"}},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so each case starts from a reset model and leaves the
    // variable as it was.
    ResourceFolder folder(c.resources);
    EXPECT_FALSE(loadLandmarkModel()) << c.resources;
    const std::string problem = landmarkModelProblem();
    for (const std::string& part : c.named) EXPECT_NE(problem.find(part), std::string::npos) << problem;
  }
  ResourceFolder real(paths::resourceDir());
  EXPECT_TRUE(loadLandmarkModel());
  // A successful load leaves no problem text behind from the failures above.
  EXPECT_EQ(landmarkModelProblem(), "");
}

TEST(LandmarkModelLoading, APointerFileNamesTheModel) {
  fs::path dir = scratch("pointer");
  fs::create_directories(dir / "sub");
  fs::path pointer = dir / "sub" / "main_clnf_general.txt";
  ASSERT_TRUE(writeFileAtomic(pointer, "# dlib's 68-point model\n/usr/share/dlib/model.dat  \n"));
  // The comment line is skipped and the blanks after the path are trimmed.
  EXPECT_EQ(resolveModelFile(pointer), fs::path("/usr/share/dlib/model.dat"));
  ASSERT_TRUE(writeFileAtomic(pointer, "../model.dat\n"));
  // A relative path is taken from the pointer file's own folder. Path comparison is by element, so
  // the ".." has to be still there, not resolved.
  EXPECT_EQ(resolveModelFile(pointer), dir / "sub" / ".." / "model.dat");
  // Binary content is the model itself.
  ASSERT_TRUE(writeFileAtomic(pointer, std::string("\x01\x02\x00model", 8)));
  EXPECT_EQ(resolveModelFile(pointer), pointer);
}

}  // namespace
}  // namespace fyrnel::test
