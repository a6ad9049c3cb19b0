// Face creation on the London photos, split into its stages:
//
//   face finder      findFaceRegion              vs cv::CascadeClassifier::detectMultiScale
//                                                   alone (cascade loaded once, grey image ready)
//   landmark search  detectFacePoints on the     vs the same search on the whole photo
//                    finder's sub-picture
//   crop + mesh      FaceItem::adjustRatio       vs cutting the same window and a JPEG
//                                                   round trip with plain OpenCV
//   fresh cascade    load + first detection, as  vs detectMultiScale alone on a cascade
//                    the finder does per call       already used
//   buildCropMesh    on the face's points        vs copying the face's mm and trimesh records
//   createFromImage  the whole operation         vs decoding the photo with cv::imdecode
//
// For every photo each stage runs --reps times (default 3) and keeps its
// median; the table shows the median over the photos. Ratios compare with
// the reference of the same run, which is what carries over between machines.
//
//   fyrnel_bench_detect [--reps N] [--photos N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "detect/FaceFinder.h"
#include "detect/LandmarkDetector.h"
#include "face/FaceItem.h"
#include "face/MeshBuilder.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "settings/Settings.h"

namespace {
namespace fs = std::filesystem;
using namespace fyrnel;
using Clock = std::chrono::steady_clock;

// Keeps the compiler from dropping work whose result is not used.
void benchmarkBarrier(void* p) { asm volatile("" : : "g"(p) : "memory"); }

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Median of `reps` runs of f, in milliseconds.
double timeMedian(int reps, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    auto start = Clock::now();
    f();
    t.push_back(msSince(start));
  }
  return median(t);
}

struct Row {
  const char* stage;
  std::vector<double> ours;
  const char* reference;
  std::vector<double> ref;
};

void print(const Row& r) {
  double o = median(r.ours), f = median(r.ref);
  if (r.reference == nullptr) {
    std::printf("%-18s %10.4f ms\n", r.stage, o);
  } else {
    std::printf("%-18s %10.4f ms   %-32s %10.4f ms   ratio %7.2f\n", r.stage, o, r.reference, f, f > 0 ? o / f : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 3;
  std::size_t maxPhotos = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--reps") == 0) reps = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--photos") == 0) maxPhotos = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
  }

  // Private documents folder and preferences: face creation stores its faces.
  std::string home = (fs::temp_directory_path() / "fyrnel-bench-XXXXXX").string();
  if (::mkdtemp(home.data()) == nullptr) return 2;
  ::setenv("FYRNEL_HOME", home.c_str(), 1);
  if (std::getenv("FYRNEL_RESOURCES") == nullptr) ::setenv("FYRNEL_RESOURCES", FYRNEL_BUILD_RESOURCES_DIR, 1);
  const MorphSettings settings;
  setLogSink([](std::string_view) {});  // the per-call log lines would dominate the output

  std::vector<fs::path> photos;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(FYRNEL_DATA_DIR) / "faces/london", ec)) {
    if (e.path().extension() == ".jpg") photos.push_back(e.path());
  }
  std::sort(photos.begin(), photos.end());
  if (photos.size() > maxPhotos) photos.resize(maxPhotos);
  if (photos.empty()) {
    std::printf("no photos in %s/faces/london\n", FYRNEL_DATA_DIR);
    return 0;
  }

  fs::path cascadePath = paths::resourceDir() / "haarcascade_frontalface_alt.xml";
  auto loadStart = Clock::now();
  if (!loadLandmarkModel()) {
    std::printf("the landmark model does not load from %s\n", paths::resourceDir().c_str());
    return 1;
  }
  double loadMs = msSince(loadStart);
  cv::CascadeClassifier cascade(cascadePath.string());
  if (cascade.empty()) {
    std::printf("no cascade at %s\n", cascadePath.c_str());
    return 1;
  }

  Row finder{"face finder", {}, "detectMultiScale alone", {}};
  Row landmarks{"landmark search", {}, "landmark search, whole photo", {}};
  Row crop{"crop + mesh", {}, "OpenCV cut + JPEG round trip", {}};
  Row mesh{"buildCropMesh", {}, "copying the mm + trimesh records", {}};
  Row load{"fresh cascade", {}, "detectMultiScale alone", {}};
  Row total{"createFromImage", {}, "cv::imdecode of the photo", {}};
  int misses = 0;

  for (const fs::path& path : photos) {
    auto bytes = readWholeFile(path);
    Image picture = Image::fromFile(path);
    if (!bytes || !picture) continue;
    cv::Mat grey;
    cv::cvtColor(picture.pixels(), grey, cv::COLOR_BGR2GRAY);

    int ox = 0, oy = 0, faces = 0;
    Image region;
    finder.ours.push_back(timeMedian(reps, [&] { region = findFaceRegion(picture, cascadePath, &ox, &oy, &faces); }));
    finder.ref.push_back(timeMedian(reps, [&] {
      std::vector<cv::Rect> found;
      cascade.detectMultiScale(grey, found, 1.1, 2, cv::CASCADE_SCALE_IMAGE, cv::Size(30, 30));
    }));
    load.ours.push_back(timeMedian(reps, [&] {
      cv::CascadeClassifier fresh(cascadePath.string());
      std::vector<cv::Rect> found;
      fresh.detectMultiScale(grey, found, 1.1, 2, cv::CASCADE_SCALE_IMAGE, cv::Size(30, 30));
    }));
    load.ref = finder.ref;
    if (!region) {
      ++misses;
      continue;
    }
    landmarks.ours.push_back(timeMedian(reps, [&] { detectFacePoints(region); }));
    landmarks.ref.push_back(timeMedian(reps, [&] { detectFacePoints(picture); }));

    std::shared_ptr<FaceItem> face;
    total.ours.push_back(timeMedian(reps, [&] { face = FaceItem::createFromImage(picture, std::nullopt, settings); }));
    total.ref.push_back(timeMedian(reps, [&] {
      cv::Mat m = cv::imdecode(*bytes, cv::IMREAD_COLOR);
      (void)m;
    }));
    if (!face) {
      ++misses;
      continue;
    }

    float ratio = settings.face.cropratio;
    int screen = settings.screenMode;
    crop.ours.push_back(timeMedian(reps, [&] { face->adjustRatio(ratio, screen, settings.face); }));
    cv::Rect window(static_cast<int>(face->xoff), static_cast<int>(face->yoff), face->width, face->height);
    window &= cv::Rect(0, 0, picture.width(), picture.height());
    crop.ref.push_back(timeMedian(reps, [&] {
      cv::Mat cut = picture.pixels()(window).clone();
      std::vector<std::uint8_t> jpg;
      cv::imencode(".jpg", cut, jpg, {cv::IMWRITE_JPEG_QUALITY, 80});
      cv::Mat back = cv::imdecode(jpg, cv::IMREAD_COLOR);
      (void)back;
    }));

    // The mesh builder on the crop-space points, as the crop step calls it.
    mm points = face->orgpos;
    for (int i = 0; i < 130; ++i) {
      points.x[i] -= face->xoff;
      points.y[i] -= face->yoff;
    }
    int facemode = static_cast<int>(settings.face.facemode);
    const int meshReps = 200;
    auto start = Clock::now();
    for (int i = 0; i < meshReps; ++i) {
      mm work = points;
      trimesh m = buildCropMesh(face->width, face->height, work, facemode);
      if (m.stnum == 0) std::abort();
    }
    mesh.ours.push_back(msSince(start) / meshReps);
    // The reference: the record copies every caller of the mesh builder makes.
    static trimesh sink;
    start = Clock::now();
    for (int i = 0; i < meshReps; ++i) {
      mm work = points;
      benchmarkBarrier(&work);
      sink = face->cropmesh;
      benchmarkBarrier(&sink);
    }
    mesh.ref.push_back(msSince(start) / meshReps);
  }

  std::printf("%zu London photos, %d without a face, %d runs each; model load %.0f ms\n", photos.size(), misses, reps,
              loadMs);
  std::printf("median per photo:\n");
  for (const Row* r : {&total, &finder, &load, &landmarks, &crop, &mesh}) print(*r);
  double stages = median(finder.ours) + median(landmarks.ours) + median(crop.ours);
  std::printf("finder + landmarks + crop/mesh = %.1f ms of %.1f ms for the whole operation (the rest: orientation, "
              "forehead, storing the face's files)\n",
              stages, median(total.ours));
  std::printf("buildCropMesh is %.3f%% of crop + mesh\n", 100.0 * median(mesh.ours) / std::max(1e-9, median(crop.ours)));

  fs::remove_all(home, ec);
  return 0;
}
