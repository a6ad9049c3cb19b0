#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "DetectFixtures.h"
#include "detect/LandmarkModel.h"
#include "detect/ModelCache.h"
#include "platform/Paths.h"

namespace fyrnel {
namespace {
namespace fs = std::filesystem;

fs::path datFile() {
  return resolveModelFile(paths::resourceDir() / "model.bundle" / "model" / "main_clnf_general.txt");
}

fs::path freshFolder(const std::string& name) {
  fs::path dir = paths::tempDir() / "model-cache-tests" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Every point dlib's own predictor gives, from the .dat, on faces of the
// London photos, in the boxes the detector found and in boxes moved and
// scaled around them (so that features fall outside the picture as well).
TEST(ModelCacheTest, TheMappedModelGivesDlibsOwnPointsAndFaces) {
  const fs::path dat = datFile();
  ASSERT_TRUE(fs::is_regular_file(dat)) << dat;
  std::string problem;
  auto model = loadModelCache(dat, freshFolder("same"), &problem);
  ASSERT_NE(model, nullptr) << problem;
  dlib::shape_predictor reference;
  dlib::deserialize(dat.string()) >> reference;
  dlib::frontal_face_detector referenceDetector = dlib::get_frontal_face_detector();
  dlib::frontal_face_detector detector = model->faceDetector();

  const std::vector<fs::path> photos = test::londonPhotos();
  ASSERT_GE(photos.size(), 5u);
  int compared = 0;
  for (std::size_t p = 0; p < 5; ++p) {
    cv::Mat grey = cv::imread(photos[p * 5].string(), cv::IMREAD_GRAYSCALE);
    cv::Mat small;
    cv::resize(grey, small, cv::Size(), 0.4, 0.4, cv::INTER_AREA);
    const dlib::cv_image<unsigned char> img(grey), smallImg(small);
    const std::vector<dlib::rectangle> found = detector(smallImg);
    ASSERT_EQ(found, referenceDetector(smallImg)) << photos[p * 5];
    ASSERT_FALSE(found.empty()) << photos[p * 5];
    const dlib::rectangle face(found[0].left() / 0.4, found[0].top() / 0.4, found[0].right() / 0.4,
                               found[0].bottom() / 0.4);
    for (const dlib::rectangle& box : {face, dlib::translate_rect(face, 37, -21), dlib::grow_rect(face, 60),
                                       dlib::shrink_rect(face, 40), dlib::translate_rect(face, -face.left() - 80, 0)}) {
      const dlib::full_object_detection ours = model->predictor()(img, box);
      const dlib::full_object_detection theirs = reference(img, box);
      ASSERT_EQ(ours.num_parts(), 68u);
      ASSERT_EQ(theirs.num_parts(), 68u);
      for (unsigned long k = 0; k < 68; ++k) {
        ASSERT_EQ(ours.part(k), theirs.part(k)) << photos[p * 5] << " point " << k;
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 25);
}

// A model file that is damaged, cut short, from another dlib version's form,
// or made from another .dat, is refused when opened and made anew by
// loadModelCache.
TEST(ModelCacheTest, ADamagedOrStaleFileIsRefusedAndMadeAnew) {
  const fs::path dat = datFile();
  const fs::path dir = freshFolder("damage");
  const fs::path file = dir / kModelCacheName;
  std::string problem;
  ASSERT_TRUE(writeModelFile(file, dat, &problem)) << problem;
  const auto whole = fs::file_size(file);
  ASSERT_NE(openModelFile(file, dat, &problem), nullptr) << problem;

  // Another .dat: the same bytes but one, so that only its hash tells.
  const fs::path otherDat = dir / "other.dat";
  fs::copy_file(dat, otherDat);
  {
    std::fstream f(otherDat, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(otherDat) / 2));
    f.put('\x5a');
  }
  problem.clear();
  EXPECT_EQ(openModelFile(file, otherDat, &problem), nullptr);
  EXPECT_NE(problem.find("made from another"), std::string::npos) << problem;

  const fs::path good = dir / "good.model";
  fs::copy_file(file, good);
  struct Damage {
    const char* what;
    std::function<void()> apply;
    const char* reason;
  };
  auto poke = [&](std::uintmax_t at, char value) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.put(value);
  };
  const Damage damages[] = {
      {"a byte of a leaf changed", [&] { poke(whole - 200000, '\x11'); }, "damaged"},
      {"cut short", [&] { fs::resize_file(file, whole - 4096); }, "do not add up"},
      {"the header's magic", [&] { poke(7, '9'); }, "not a model file"},
      {"the dlib version", [&] { poke(16, '\x02'); }, "another version of dlib"},
      {"the recorded size of the .dat", [&] { poke(32, '\x07'); }, "made from another"},
      {"an empty file", [&] { fs::resize_file(file, 0); }, "not a regular file with content"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    fs::copy_file(good, file, fs::copy_options::overwrite_existing);
    d.apply();
    problem.clear();
    EXPECT_EQ(openModelFile(file, dat, &problem), nullptr);
    EXPECT_NE(problem.find(d.reason), std::string::npos) << problem;
    // Made anew, whole, and then it opens.
    auto model = loadModelCache(dat, dir, &problem);
    ASSERT_NE(model, nullptr) << problem;
    EXPECT_EQ(fs::file_size(file), whole);
    EXPECT_NE(openModelFile(file, dat, &problem), nullptr) << problem;
  }
}

// Two processes that find no model file make it at the same time: both get
// a sound model and the file left is whole, with no temporary file beside it.
TEST(ModelCacheTest, TwoProcessesMakingTheFileAtOnceBothSucceed) {
  const fs::path dat = datFile();
  const fs::path dir = freshFolder("race");
  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string problem;
      auto model = loadModelCache(dat, dir, &problem);
      ::_exit(model != nullptr && model->predictor().numParts() == 68 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::string problem;
  EXPECT_NE(openModelFile(dir / kModelCacheName, dat, &problem), nullptr) << problem;
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{kModelCacheName});
}

}  // namespace
}  // namespace fyrnel
