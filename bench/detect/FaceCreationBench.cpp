// Face creation on the London photos, split into its stages:
//
//   detection        locateLargestFace: dlib's   vs the Haar approach this replaced: the
//                    HOG detector on a copy of      cascade loaded per call and run on the
//                    at most 480 px, landmarks      full-size picture, the enlarged box cut
//                    fitted at full size            out as a PNG, dlib's detector run again
//                                                   on the cut-out and the landmarks fitted
//                                                   there (the whole photo when that fails
//                                                   and the cascade saw two or more faces)
//   crop + mesh      FaceItem::adjustRatio       vs cutting the same window and a JPEG
//                                                   round trip with plain OpenCV
//   buildCropMesh    on the face's points        vs copying the face's mm and trimesh records
//   createFromImage  the whole operation         vs decoding the photo with cv::imdecode
//
// Both detections use the same landmark model, loaded once (its load time is
// printed and added once to each side's total). Beside the times: each
// detection's landmark error against the photos' templates, and how many of
// the photos turned by 20 and 35 degrees each finds. Last, faces at any
// angle: five photos turned by 90, 180, 270, +50, -50 and 30 degrees, each
// turn's detection time beside the same photos' upright time.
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

#include <dlib/image_processing.h>
#include <dlib/image_transforms.h>
#include <dlib/opencv.h>
#include <fstream>

#include "detect/FaceLandmarks.h"
#include "detect/FaceRegion.h"
#include "detect/LandmarkModel.h"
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

// ---- the Haar reference: detection as it was done before -------------------

// The cascade's box made generous: a quarter of the width to the left, an
// eighth of the height above, 1.5 x the width and 1.625 x the height.
cv::Rect enlargeFaceBox(const cv::Rect& face, int pictureWidth, int pictureHeight) {
  int x = face.x - face.width / 4, y = face.y - face.height / 8;
  int w = face.width + face.width / 2, h = face.height + (5 * face.height) / 8;
  x = std::max(x, 0);
  y = std::max(y, 0);
  h = std::min(h, pictureHeight);
  w = std::min(w, pictureWidth);
  return {x, y, w, h};
}

// dlib's detector on the whole matrix (twice the size when nothing is found
// and the matrix is at most 1000 px), the landmarks of the largest face.
std::optional<Landmarks> dlibOnWhole(const cv::Mat& bgr) {
  const LandmarkModel* model = landmarkModel();
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  dlib::frontal_face_detector detector = model->faceDetector;
  dlib::cv_image<unsigned char> img(grey);
  std::vector<dlib::rectangle> faces = detector(img);
  if (faces.empty() && std::max(grey.cols, grey.rows) <= 1000) {
    dlib::array2d<unsigned char> up;
    dlib::pyramid_up(img, up, dlib::pyramid_down<2>());
    for (const dlib::rectangle& r : detector(up)) {
      faces.push_back(dlib::rectangle(r.left() / 2, r.top() / 2, r.right() / 2, r.bottom() / 2));
    }
  }
  if (faces.empty()) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t i = 1; i < faces.size(); ++i) {
    if (faces[i].area() > faces[best].area()) best = i;
  }
  dlib::full_object_detection shape = model->predictor(img, faces[best]);
  Landmarks out{};
  for (int i = 0; i < 68; ++i) {
    out.x[i] = static_cast<float>(shape.part(static_cast<unsigned long>(i)).x());
    out.y[i] = static_cast<float>(shape.part(static_cast<unsigned long>(i)).y());
  }
  out.count = 68;
  return out;
}

std::optional<Landmarks> haarDetection(const Image& picture, const fs::path& cascadePath) {
  cv::Mat grey;
  cv::cvtColor(picture.pixels(), grey, cv::COLOR_BGR2GRAY);
  cv::CascadeClassifier cascade(cascadePath.string());
  std::vector<cv::Rect> found;
  cascade.detectMultiScale(grey, found, 1.1, 2, cv::CASCADE_SCALE_IMAGE, cv::Size(30, 30));
  int best = selectLargestFace(found);
  if (best < 0) return std::nullopt;
  cv::Rect box = enlargeFaceBox(found[static_cast<std::size_t>(best)], grey.cols, grey.rows);
  Image region = picture.cropped(box);  // kept as a PNG
  box &= cv::Rect(0, 0, grey.cols, grey.rows);
  if (auto points = dlibOnWhole(region.pixels())) {
    for (int i = 0; i < 68; ++i) {
      points->x[i] += static_cast<float>(box.x);
      points->y[i] += static_cast<float>(box.y);
    }
    return points;
  }
  if (found.size() >= 2) return dlibOnWhole(picture.pixels());
  return std::nullopt;
}

// ---- accuracy ---------------------------------------------------------------

std::optional<std::vector<cv::Point2f>> readTemplate(const fs::path& photo) {
  fs::path tem = photo;
  tem.replace_extension(".tem");
  std::ifstream in(tem);
  int n = 0;
  if (!(in >> n) || n < 130 || n > 1000) return std::nullopt;
  std::vector<cv::Point2f> pts(static_cast<std::size_t>(n));
  for (auto& p : pts) {
    if (!(in >> p.x >> p.y)) return std::nullopt;
  }
  return pts;
}

// Mean distance of 12 landmarks (eye centres and corners, nose, mouth, chin)
// from the template, relative to the template's eye distance.
double landmarkError(const Landmarks& p, const std::vector<cv::Point2f>& truth) {
  auto at = [&](int i) { return cv::Point2f(p.x[i], p.y[i]); };
  auto centre = [&](int a, int b, int c, int d) { return (at(a) + at(b) + at(c) + at(d)) * 0.25f; };
  const std::pair<int, cv::Point2f> pairs[] = {
      {0, centre(37, 38, 40, 41)}, {1, centre(43, 44, 46, 47)}, {18, at(36)}, {22, at(39)}, {23, at(42)},
      {27, at(45)}, {55, at(33)}, {87, at(48)}, {90, at(51)}, {93, at(54)}, {106, at(57)}, {129, at(8)}};
  double sum = 0;
  for (const auto& [t, q] : pairs) sum += cv::norm(q - truth[static_cast<std::size_t>(t)]);
  return sum / (std::size(pairs) * cv::norm(truth[18] - truth[27]));
}

// The picture turned by `degrees` on a canvas holding all of it.
cv::Mat turned(const cv::Mat& pixels, double degrees) {
  const cv::Point2f centre(pixels.cols / 2.0f, pixels.rows / 2.0f);
  cv::Mat turn = cv::getRotationMatrix2D(centre, degrees, 1.0);
  const cv::Rect2f bounds = cv::RotatedRect(centre, pixels.size(), static_cast<float>(degrees)).boundingRect2f();
  turn.at<double>(0, 2) += bounds.width / 2.0 - centre.x;
  turn.at<double>(1, 2) += bounds.height / 2.0 - centre.y;
  cv::Mat out;
  cv::warpAffine(pixels, out, turn, cv::Size(static_cast<int>(bounds.width), static_cast<int>(bounds.height)),
                 cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(128, 128, 128));
  return out;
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

  fs::path cascadePath = FYRNEL_FACE_CASCADE;  // opencv-data's, where Debian keeps it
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

  Row detection{"detection", {}, "Haar approach (reference)", {}};
  Row crop{"crop + mesh", {}, "OpenCV cut + JPEG round trip", {}};
  Row mesh{"buildCropMesh", {}, "copying the mm + trimesh records", {}};
  Row total{"createFromImage", {}, "cv::imdecode of the photo", {}};
  int misses = 0, refMisses = 0;
  std::vector<double> errors, refErrors;
  double sumOurs = 0, sumRef = 0;

  for (const fs::path& path : photos) {
    auto bytes = readWholeFile(path);
    Image picture = Image::fromFile(path);
    if (!bytes || !picture) continue;
    picture.pixels();  // decoded once, outside the timings
    auto truth = readTemplate(path);

    std::optional<Landmarks> ours, ref;
    detection.ours.push_back(timeMedian(reps, [&] { ours = locateLargestFace(picture.pixels()).points; }));
    detection.ref.push_back(timeMedian(reps, [&] { ref = haarDetection(picture, cascadePath); }));
    sumOurs += detection.ours.back();
    sumRef += detection.ref.back();
    if (!ours) ++misses;
    if (!ref) ++refMisses;
    if (truth && ours) errors.push_back(landmarkError(*ours, *truth));
    if (truth && ref) refErrors.push_back(landmarkError(*ref, *truth));
    if (!ours) continue;

    std::shared_ptr<FaceItem> face;
    total.ours.push_back(timeMedian(reps, [&] { face = FaceItem::createFromImage(picture, std::nullopt, settings); }));
    total.ref.push_back(timeMedian(reps, [&] {
      cv::Mat m = cv::imdecode(*bytes, cv::IMREAD_COLOR);
      (void)m;
    }));
    if (!face) continue;

    float ratio = settings.face.cropRatio;
    ScreenMode screen = settings.screenMode;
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
    mm points = face->sourcePoints;
    for (int i = 0; i < 130; ++i) {
      points.x[i] -= face->xoff;
      points.y[i] -= face->yoff;
    }
    const FaceMode faceMode = settings.faceMode();
    const int meshReps = 200;
    auto start = Clock::now();
    for (int i = 0; i < meshReps; ++i) {
      mm work = points;
      trimesh m = buildCropMesh(face->width, face->height, work, faceMode);
      if (m.stnum == 0) std::abort();
    }
    mesh.ours.push_back(msSince(start) / meshReps);
    // The reference: the record copies every caller of the mesh builder makes.
    static trimesh sink;
    start = Clock::now();
    for (int i = 0; i < meshReps; ++i) {
      mm work = points;
      benchmarkBarrier(&work);
      sink = face->cropMesh;
      benchmarkBarrier(&sink);
    }
    mesh.ref.push_back(msSince(start) / meshReps);
  }

  // The turned copies: ten photos spread over the set, at 20 and 35 degrees.
  int tilted = 0, tiltedOurs = 0, tiltedRef = 0;
  for (std::size_t n = 0; n < 5 && n < photos.size(); ++n) {
    Image picture = Image::fromFile(photos[n * photos.size() / 5]);
    for (double degrees : {20.0, -35.0}) {
      Image copy = Image::fromPixels(turned(picture.pixels(), n % 2 ? -degrees : degrees));
      ++tilted;
      if (locateLargestFace(copy.pixels()).points) ++tiltedOurs;
      if (haarDetection(copy, cascadePath)) ++tiltedRef;
    }
  }

  // Faces at any angle: the same photos upright and turned (saved sideways,
  // upside down, heads tilted beyond the detector's reach), timed in turn,
  // each against the upright photo of the same run.
  const double turns[] = {90, 180, 270, 50, -50, 30};
  std::vector<double> uprightMs;
  std::vector<std::vector<double>> turnedMs(std::size(turns));
  std::vector<int> turnedFound(std::size(turns), 0);
  int turnedPhotos = 0;
  for (std::size_t n = 0; n < 5 && n < photos.size(); ++n) {
    Image picture = Image::fromFile(photos[n * photos.size() / 5]);
    const cv::Mat upright = picture.pixels();
    if (upright.empty()) continue;
    ++turnedPhotos;
    uprightMs.push_back(timeMedian(reps, [&] { (void)locateLargestFace(upright); }));
    for (std::size_t k = 0; k < std::size(turns); ++k) {
      cv::Mat copy;
      if (turns[k] == 90) cv::rotate(upright, copy, cv::ROTATE_90_COUNTERCLOCKWISE);
      else if (turns[k] == 180) cv::rotate(upright, copy, cv::ROTATE_180);
      else if (turns[k] == 270) cv::rotate(upright, copy, cv::ROTATE_90_CLOCKWISE);
      else copy = turned(upright, turns[k]);
      bool found = false;
      turnedMs[k].push_back(timeMedian(reps, [&] { found = locateLargestFace(copy).points.has_value(); }));
      turnedFound[k] += found;
    }
  }

  auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  std::printf("%zu London photos, %d runs each; landmark model load %.0f ms (once, for both)\n", photos.size(), reps,
              loadMs);
  std::printf("median per photo:\n");
  for (const Row* r : {&detection, &total, &crop, &mesh}) print(*r);
  std::printf("detection over all photos with the model load counted once: ours %.0f ms, reference %.0f ms, "
              "ratio %.3f\n",
              loadMs + sumOurs, loadMs + sumRef, (loadMs + sumOurs) / std::max(1e-9, loadMs + sumRef));
  std::printf("landmark error (x eye distance): ours median %.4f worst %.4f, %d missed; reference median %.4f "
              "worst %.4f, %d missed\n",
              median(errors), worst(errors), misses, median(refErrors), worst(refErrors), refMisses);
  std::printf("turned by 20 and 35 degrees: ours found %d of %d, reference %d of %d\n", tiltedOurs, tilted, tiltedRef,
              tilted);
  std::printf("buildCropMesh is %.3f%% of crop + mesh\n", 100.0 * median(mesh.ours) / std::max(1e-9, median(crop.ours)));
  std::printf("faces at any angle (%d photos, median per photo; reference: the same photos upright, %.1f ms):\n",
              turnedPhotos, median(uprightMs));
  for (std::size_t k = 0; k < std::size(turns); ++k) {
    std::printf("  turned %+4.0f degrees %10.1f ms   ratio %5.2f   found %d of %d\n", turns[k], median(turnedMs[k]),
                median(turnedMs[k]) / std::max(1e-9, median(uprightMs)), turnedFound[k], turnedPhotos);
  }

  fs::remove_all(home, ec);
  return 0;
}
