// What the dense refinement of a pair does to the middle of its transition,
// on the CPU renderer: for pairs of photos, the sharpness of the middle
// frame (variance of the Laplacian of its luma over the landmarks' box) as a
// share of the two held frames' sharpness, with and without refinement, and
// the PSNR between the refined and the plain middle frame at 1/8 scale (how
// far the refinement moves the picture as a whole; a tear or fold would
// show as a low figure). The time of one refinement is printed beside the
// time of drawing one frame of the pair (measured in the same run; one core
// for the refinement, all cores for the frame).
//
//   fyrnel_bench_refine [MODE]   MODE: portrait (default), headshot, face
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face/FaceItem.h"
#include "face/MeshBuilder.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "render/CpuMorph.h"
#include "render/MorphDraw.h"
#include "render/PairRefinement.h"
#include "settings/Settings.h"

namespace fs = std::filesystem;
using namespace fyrnel;

namespace {

const fs::path kFaces = fs::path(FYRNEL_DATA_DIR) / "faces";

cv::Mat draw(const MorphSource& a, const trimesh& meshA, const MorphSource& b, const trimesh& meshB, float ratio,
             int width, int height) {
  trimesh destination{};
  interpolateMesh(destination, meshA, meshB, ratio);
  cv::Mat out(height, width, CV_8UC4, cv::Scalar::all(0));
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  drawMorphBgra(out, &a, meshA, &b, meshB, destination, 1.0f - ratio, workers);
  cv::Mat grey;
  cv::cvtColor(out, grey, cv::COLOR_BGRA2GRAY);
  return grey;
}

// The box of the landmark triangles' vertices of the mesh at the ratio.
cv::Rect landmarkBox(const trimesh& a, const trimesh& b, float ratio, int width, int height) {
  float x0 = 1, y0 = 1, x1 = 0, y1 = 0;
  for (int i = 0; i < kInnerTriangleCount && i < a.stnum; ++i) {
    const float xs[3] = {a.st[i].x1, a.st[i].x2, a.st[i].x3}, ys[3] = {a.st[i].y1, a.st[i].y2, a.st[i].y3};
    const float xt[3] = {b.st[i].x1, b.st[i].x2, b.st[i].x3}, yt[3] = {b.st[i].y1, b.st[i].y2, b.st[i].y3};
    for (int k = 0; k < 3; ++k) {
      const float x = xs[k] * (1 - ratio) + xt[k] * ratio, y = ys[k] * (1 - ratio) + yt[k] * ratio;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  return cv::Rect(cv::Point(int(x0 * width), int(y0 * height)), cv::Point(int(x1 * width), int(y1 * height))) &
         cv::Rect(0, 0, width, height);
}

double sharpness(const cv::Mat& grey, const cv::Rect& box) {
  cv::Mat lap;
  cv::Laplacian(grey(box), lap, CV_64F);
  cv::Scalar mean, dev;
  cv::meanStdDev(lap, mean, dev);
  return dev[0] * dev[0];
}

double psnrEighth(const cv::Mat& x, const cv::Mat& y) {
  cv::Mat a, b;
  cv::resize(x, a, cv::Size(x.cols / 8, x.rows / 8), 0, 0, cv::INTER_AREA);
  cv::resize(y, b, cv::Size(y.cols / 8, y.rows / 8), 0, 0, cv::INTER_AREA);
  return cv::PSNR(a, b);
}

FaceRef face(const fs::path& photo, const MorphSettings& settings) {
  FaceRef f = FaceItem::prepareFromImage(Image::fromFile(photo), nullptr, settings);
  if (!f) std::fprintf(stderr, "no face on %s\n", photo.c_str());
  return f;
}

struct Pair {
  const char* kind;
  fs::path a, b;
};

}  // namespace

int main(int argc, char** argv) {
  setLogSink([](std::string_view) {});
  const std::string modeName = argc > 1 ? argv[1] : "portrait";
  MorphSettings settings;
  if (modeName == "headshot") {
    settings.setFaceMode(FaceMode::Headshot);
    settings.screenMode = ScreenMode::Square;
  } else if (modeName == "face") {
    settings.setFaceMode(FaceMode::Face);
    settings.screenMode = ScreenMode::Square;
  } else {
    settings.setFaceMode(FaceMode::WholePhoto);
    settings.screenMode = ScreenMode::Portrait;
  }
  const fs::path wild = kFaces / "wild", london = kFaces / "london";
  const std::vector<Pair> pairs = {
      {"same person", wild / "lisa1.jpg", wild / "lisa2.jpg"},
      {"same person", wild / "lisa2.jpg", wild / "lisa4.jpg"},
      {"same person", wild / "lisa1.jpg", wild / "lisa4.jpg"},
      {"different", wild / "30cm.jpg", wild / "lisa1.jpg"},
      {"different", london / "001_03.jpg", london / "002_03.jpg"},
      {"different", london / "003_03.jpg", london / "004_03.jpg"},
  };
  std::printf("mode %s; sharpness: middle frame / mean of the held frames (landmark box)\n", modeName.c_str());
  std::printf("%-12s %-28s %8s %8s %10s %8s %8s %6s %9s\n", "pair", "photos", "plain", "refined", "PSNR 1/8",
              "refine", "frame", "scale", "triangles");
  for (const Pair& p : pairs) {
    if (!fs::exists(p.a) || !fs::exists(p.b)) {
      std::printf("%-12s %s or %s missing\n", p.kind, p.a.c_str(), p.b.c_str());
      continue;
    }
    FaceRef fa = face(p.a, settings), fb = face(p.b, settings);
    if (!fa || !fb) return 1;
    const cv::Mat pa = fa->cropImage.pixels(), pb = fb->cropImage.pixels();
    const int w = pa.cols, h = pa.rows;
    const auto sa = MorphSource::fromPixels(pa, MorphSourceForm::Bgra);
    const auto sb = MorphSource::fromPixels(pb, MorphSourceForm::Bgra);
    const trimesh& ma = fa->cropMesh;
    const trimesh& mb = fb->cropMesh;

    const auto t0 = std::chrono::steady_clock::now();
    const auto refined = refinePair(pa, ma, pb, mb);
    const auto t1 = std::chrono::steady_clock::now();
    if (!refined) return 1;
    const cv::Mat heldA = draw(*sa, ma, *sb, mb, 0.0f, w, h);
    const cv::Mat heldB = draw(*sa, ma, *sb, mb, 1.0f, w, h);
    const cv::Mat plainMid = draw(*sa, ma, *sb, mb, 0.5f, w, h);
    const auto t2 = std::chrono::steady_clock::now();
    const cv::Mat refinedMid = draw(*sa, refined->a, *sb, refined->b, 0.5f, w, h);
    const auto t3 = std::chrono::steady_clock::now();

    const double held =
        0.5 * (sharpness(heldA, landmarkBox(ma, mb, 0, w, h)) + sharpness(heldB, landmarkBox(ma, mb, 1, w, h)));
    const cv::Rect mid = landmarkBox(ma, mb, 0.5f, w, h);
    const std::string names = p.a.filename().string() + " > " + p.b.filename().string();
    std::printf("%-12s %-28s %8.3f %8.3f %10.2f %6.1fms %6.1fms %6.2f %4d>%4d\n", p.kind, names.c_str(),
                sharpness(plainMid, mid) / held, sharpness(refinedMid, mid) / held, psnrEighth(plainMid, refinedMid),
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t3 - t2).count(), refined->flowScale, ma.stnum,
                refined->a.stnum);
    if (const char* dir = std::getenv("FYRNEL_REFINE_SHOTS")) {
      const std::string stem = std::string(dir) + "/" + p.a.stem().string() + "-" + p.b.stem().string();
      cv::imwrite(stem + "-plain.png", plainMid);
      cv::imwrite(stem + "-refined.png", refinedMid);
    }
  }
  return 0;
}
