// How sharp the mid-transition frame between two copies of one face is,
// beside the held frames: one London photo at ten sizes, places and tilts,
// each copy's face made with the eyes aligned (as a series is), and the mid
// frame of each consecutive pair drawn by the CPU renderer (meshes and
// pictures half way). Sharpness is the variance of the Laplacian of the grey
// frame inside the landmark box; the ratio is the mid frame's over the mean
// of the two held frames' (1: no loss; a second outline or blur lowers it).
//
//   fyrnel_bench_sharpness [PHOTO]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "detect/LandmarkDetector.h"
#include "face/FaceItem.h"
#include "render/CpuMorph.h"
#include "settings/Settings.h"

namespace {
using namespace fyrnel;
namespace fs = std::filesystem;

constexpr int kFrame = 720;

cv::Mat copyOf(const cv::Mat& photo, double scale, double degrees, cv::Point2d shift) {
  const cv::Point2f centre(photo.cols / 2.0f, photo.rows / 2.0f);
  cv::Mat m = cv::getRotationMatrix2D(centre, degrees, scale);
  m.at<double>(0, 2) += shift.x;
  m.at<double>(1, 2) += shift.y;
  cv::Mat out;
  cv::warpAffine(photo, out, m, photo.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(128, 128, 128));
  return out;
}

trimesh halfWay(const trimesh& a, const trimesh& b) {
  trimesh out = a;
  for (int t = 0; t < a.stnum; ++t) {
    tri& d = out.st[t];
    const tri &p = a.st[t], &q = b.st[t];
    d.x1 = (p.x1 + q.x1) / 2; d.y1 = (p.y1 + q.y1) / 2;
    d.x2 = (p.x2 + q.x2) / 2; d.y2 = (p.y2 + q.y2) / 2;
    d.x3 = (p.x3 + q.x3) / 2; d.y3 = (p.y3 + q.y3) / 2;
  }
  return out;
}

// Points first..last of a face (by default landmarks 0..65) in frame pixels.
std::vector<cv::Point2f> framePoints(const FaceItem& f, int firstPoint = 0, int lastPoint = 65) {
  std::vector<cv::Point2f> out;
  const cv::Matx23d& m = f.cropFromImage;
  for (int k = firstPoint; k <= lastPoint; ++k) {
    const double x = f.sourcePoints.x[k], y = f.sourcePoints.y[k];
    out.emplace_back(static_cast<float>((m(0, 0) * x + m(0, 1) * y + m(0, 2)) / f.width * kFrame),
                     static_cast<float>((m(1, 0) * x + m(1, 1) * y + m(1, 2)) / f.height * kFrame));
  }
  return out;
}

double sharpness(const cv::Mat& bgra, const cv::Rect& box) {
  cv::Mat grey, lap;
  cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
  cv::Laplacian(grey, lap, CV_64F);
  cv::Scalar mean, dev;
  cv::meanStdDev(lap(box & cv::Rect(0, 0, lap.cols, lap.rows)), mean, dev);
  return dev[0] * dev[0];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path photoPath = argc > 1 ? fs::path(argv[1]) : fs::path(FYRNEL_DATA_DIR) / "faces" / "london" / "001_03.jpg";
  const Image photo = Image::fromFile(photoPath);
  if (!photo) {
    std::fprintf(stderr, "%s cannot be read\n", photoPath.c_str());
    return 1;
  }
  MorphSettings settings;
  settings.setFaceMode(FaceMode::Headshot);
  settings.screenMode = ScreenMode::Square;
  settings.face.alignEyes = true;
  struct Copy { double scale, degrees, dx, dy; };
  const Copy copies[] = {{1.0, 0, 0, 0},      {0.8, 6, 40, -30},  {0.6, -12, -60, 50}, {0.9, 12, 20, 80},
                         {0.7, -5, 90, 0},    {1.0, 18, -40, -40}, {0.55, 0, 0, 60},    {0.85, -18, 60, 20},
                         {0.75, 9, -80, -20}, {0.65, -9, 30, -70}};
  std::vector<FaceRef> faces;
  for (const Copy& c : copies) {
    const cv::Mat pixels = copyOf(photo.pixels(), c.scale, c.degrees, {c.dx, c.dy});
    FaceRef f = FaceItem::prepareFromImage(Image::fromPixels(pixels), nullptr, settings);
    if (!f) {
      std::fprintf(stderr, "no face on the copy at scale %.2f, %.0f degrees\n", c.scale, c.degrees);
      return 1;
    }
    faces.push_back(f);
  }
  cv::Mat frameA(kFrame, kFrame, CV_8UC4), frameB(kFrame, kFrame, CV_8UC4), mid(kFrame, kFrame, CV_8UC4);
  double lowest = 1e9, highest = 0;
  for (std::size_t i = 0; i + 1 < faces.size(); ++i) {
    const FaceItem &a = *faces[i], &b = *faces[i + 1];
    auto sa = MorphSource::fromPixels(a.cropImage.pixels(), MorphSourceForm::Bgra);
    auto sb = MorphSource::fromPixels(b.cropImage.pixels(), MorphSourceForm::Bgra);
    const trimesh between = halfWay(a.cropMesh, b.cropMesh);
    drawMorphBgra(frameA, sa.get(), a.cropMesh, nullptr, a.cropMesh, a.cropMesh, 1.0f, 2);
    drawMorphBgra(frameB, sb.get(), b.cropMesh, nullptr, b.cropMesh, b.cropMesh, 1.0f, 2);
    drawMorphBgra(mid, sa.get(), a.cropMesh, sb.get(), b.cropMesh, between, 0.5f, 2);
    const cv::Rect box = cv::boundingRect(framePoints(a)) | cv::boundingRect(framePoints(b));
    const double held = (sharpness(frameA, box) + sharpness(frameB, box)) / 2;
    const double ratio = sharpness(mid, box) / held;
    lowest = std::min(lowest, ratio);
    highest = std::max(highest, ratio);
    std::printf("copies %zu -> %zu: held %.1f, mid %.1f, ratio %.3f\n", i + 1, i + 2, held, sharpness(mid, box), ratio);
  }
  std::printf("mid-transition sharpness / held: %.3f .. %.3f over %zu pairs\n", lowest,
              highest, faces.size() - 1);
  // The landmarks of each copy against the first's, in the aligned frame:
  // how far the meshes of identical faces disagree (eye distance units).
  const std::vector<cv::Point2f> first = framePoints(*faces[0]);
  const std::vector<cv::Point2f> firstForehead = framePoints(*faces[0], landmark::kForeheadFirst, landmark::kForeheadLast);
  const double eyes = cv::norm(first[36] - first[45]);
  auto meanOff = [eyes](const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += cv::norm(a[k] - b[k]);
    return sum / static_cast<double>(a.size()) / eyes;
  };
  for (std::size_t i = 1; i < faces.size(); ++i) {
    std::printf("copy %zu: off the first copy's by %.4f (landmarks), %.4f (forehead) of the eye distance\n", i + 1,
                meanOff(framePoints(*faces[i]), first),
                meanOff(framePoints(*faces[i], landmark::kForeheadFirst, landmark::kForeheadLast), firstForehead));
  }
  return 0;
}
