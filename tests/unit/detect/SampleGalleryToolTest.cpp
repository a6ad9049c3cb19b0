// The sample gallery tool: detected photos become gallery faces and the
// built-in sample set; without photos the gallery is empty.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "detect/DetectFixtures.h"
#include "face/FaceItem.h"
#include "face/PointFile.h"
#include "face/SampleFaces.h"
#include "support/TestSupport.h"

namespace fyrnel::test {
namespace {
namespace fs = std::filesystem;

// Runs the tool; its exit status and what it printed.
std::pair<int, std::string> runTool(const fs::path& photos, const fs::path& resources, const fs::path& work) {
  // The paths are in single quotes so that spaces survive the shell; a path must not contain a
  // single quote itself. The tool's error output is dropped, so the returned text is standard
  // output only.
  std::string command = std::string("'") + FYRNEL_SAMPLE_GALLERY_TOOL + "' '" + photos.string() + "' '" +
                        resources.string() + "' '" + work.string() + "' 2>/dev/null";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, out};
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  // pclose waits for the tool and gives a wait status, which still has to be decoded. A tool ended
  // by a signal is reported as -1, the same as a pipe that could not be opened.
  int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Each test gets its own photo and resource folders under one root. The tool receives them as
// arguments; a test that reads the result through the library must point FYRNEL_RESOURCES at
// resources_ itself, and TearDown puts the old value back.
class SampleGalleryTool : public ::testing::Test {
 protected:
  MorphSettings settings;

  void SetUp() override {
    root_ = paths::tempDir() / "gallery-tool";
    fs::remove_all(root_);
    photos_ = root_ / "photos";
    resources_ = root_ / "resources";
    fs::create_directories(photos_);
    fs::create_directories(resources_);
    // The models come from the build's resources.
    fs::path built = paths::resourceDir();
    // Only the models are linked in, so the gallery and default.json are written to the test's
    // folder and not to the build's. remove_all deletes the link without following it.
    fs::create_directory_symlink(built / "model.bundle", resources_ / "model.bundle");
    const char* old = std::getenv("FYRNEL_RESOURCES");
    oldResources_ = old ? old : "";
  }
  void TearDown() override {
    if (oldResources_.empty()) {
      ::unsetenv("FYRNEL_RESOURCES");
    } else {
      ::setenv("FYRNEL_RESOURCES", oldResources_.c_str(), 1);
    }
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_, photos_, resources_;
  std::string oldResources_;
};

TEST_F(SampleGalleryTool, DetectedPhotosBecomeGalleryFacesAndTheSampleSet) {
  auto london = londonPhotos();
  ASSERT_GE(london.size(), 3u) << "the London test photographs are missing from " << londonDir();
  std::vector<fs::path> used(london.begin(), london.begin() + 3);
  for (const fs::path& p : used) fs::create_symlink(p, photos_ / p.filename());
  // A photo without a face is left out.
  fs::create_symlink(dataDir() / "nofaces" / "butterfly-142506_640.jpg", photos_ / "butterfly.jpg");

  auto [status, out] = runTool(photos_, resources_, root_ / "work");
  ASSERT_EQ(status, 0) << out;
  // Four links are in the folder, three London photos and the butterfly, and only the three with a
  // face count.
  EXPECT_NE(out.find("sample gallery: 3 of 4 photos"), std::string::npos) << out;

  ::setenv("FYRNEL_RESOURCES", resources_.c_str(), 1);
  auto names = FaceItem::enumFaces(1);
  ASSERT_EQ(names.size(), 3u);
  for (const fs::path& p : used) {
    std::string name = p.stem().string();
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    // The stored points are in the photo's pixels: the eye centres sit on the
    // template's pupils.
    auto points = readPointFile(resources_ / "Gallery.bundle" / (name + ".pt"));
    ASSERT_TRUE(points.has_value());
    // The template lies beside the original photo, not beside the link, so its path is made from
    // p.
    fs::path tem = p;
    auto truth = readTemplate(tem.replace_extension(".tem"));
    ASSERT_TRUE(truth.has_value());
    // The tolerance scales with the distance between two template points: at 100 pixels apart,
    // each eye centre may be off by less than 6.
    double interOcular = cv::norm((*truth)[18] - (*truth)[27]);
    EXPECT_LT(cv::norm(cv::Point2f(points->x[66], points->y[66]) - (*truth)[0]), 0.06 * interOcular);
    EXPECT_LT(cv::norm(cv::Point2f(points->x[67], points->y[67]) - (*truth)[1]), 0.06 * interOcular);
    EXPECT_FLOAT_EQ(relativeCropRatio(*points), 1.0f);  // imported with the default crop

    auto face = FaceItem::loadStored(name, 1, settings);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->isBuiltIn);
  }

  // The sample set: every second face, whole pictures in portrait.
  auto samples = loadSampleFaces(settings, nullptr, nullptr);
  // Every second one of three faces means the first and the third, hence used[0] and used[2]
  // below.
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0]->galleryName, used[0].stem().string());
  EXPECT_EQ(samples[1]->galleryName, used[2].stem().string());
  for (const auto& face : samples) {
    EXPECT_FLOAT_EQ(face->cropRatio, 20.0f);
    EXPECT_FLOAT_EQ(face->cropType, 2.0f);
    EXPECT_FLOAT_EQ(face->keepTime, 0.5f);
    EXPECT_FLOAT_EQ(face->transformTime, 2.0f);
    EXPECT_LT(face->width, face->height);
  }
}

TEST_F(SampleGalleryTool, WithoutPhotosTheGalleryIsEmpty) {
  fs::create_directories(resources_ / "Gallery.bundle");
  // Leaves behind an old gallery face and an old sample set, which the tool has to clear even
  // though it has nothing to put in their place.
  ASSERT_TRUE(writeFileAtomic(resources_ / "Gallery.bundle" / "old.pt", std::string(2048, '\0')));
  ASSERT_TRUE(writeFileAtomic(resources_ / "default.json", std::string(R"({"url":["old"],"system":[1]})")));

  // An empty photo folder and one that does not exist must end alike, with success. The old files
  // are there only for the first pass; the second starts from the emptied gallery.
  for (const fs::path& photos : {photos_, root_ / "missing"}) {
    auto [status, out] = runTool(photos, resources_, root_ / "work");
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("the sample gallery is empty"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(resources_ / "Gallery.bundle"));
    EXPECT_TRUE(fs::is_empty(resources_ / "Gallery.bundle"));
    EXPECT_FALSE(fs::exists(resources_ / "default.json"));
  }
}

}  // namespace
}  // namespace fyrnel::test
