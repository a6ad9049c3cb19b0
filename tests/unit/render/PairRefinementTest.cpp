#include "render/PairRefinement.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "render/CpuMorph.h"
#include "render/MorphDraw.h"

namespace fyrnel {
namespace {

constexpr int kSide = 256;

// A regular mesh of n x n cells, two triangles each, over the picture.
trimesh gridMesh(int n) {
  trimesh m{};
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float x0 = float(x) / n, x1 = float(x + 1) / n, y0 = float(y) / n, y1 = float(y + 1) / n;
      m.st[m.stnum++] = tri{x0, y0, x1, y0, x1, y1};
      m.st[m.stnum++] = tri{x0, y0, x1, y1, x0, y1};
    }
  }
  return m;
}

// Blurred noise: texture the flow can follow, fine detail that doubles
// when two copies are dissolved out of place.
cv::Mat texture() {
  cv::Mat noise(kSide + 40, kSide + 40, CV_8UC3);
  cv::RNG rng(7);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 255);
  cv::GaussianBlur(noise, noise, cv::Size(), 1.5);
  return noise;
}

cv::Mat mid(const cv::Mat& a, const trimesh& ma, const cv::Mat& b, const trimesh& mb) {
  const auto sa = MorphSource::fromPixels(a, MorphSourceForm::Bgra);
  const auto sb = MorphSource::fromPixels(b, MorphSourceForm::Bgra);
  trimesh d{};
  interpolateMesh(d, ma, mb, 0.5f);
  cv::Mat out(a.rows, a.cols, CV_8UC4, cv::Scalar::all(0));
  drawMorphBgra(out, sa.get(), ma, sb.get(), mb, d, 0.5f, 2);
  cv::Mat grey;
  cv::cvtColor(out, grey, cv::COLOR_BGRA2GRAY);
  return grey;
}

double sharpness(const cv::Mat& grey) {
  cv::Mat lap;
  cv::Laplacian(grey(cv::Rect(kSide / 4, kSide / 4, kSide / 2, kSide / 2)), lap, CV_64F);
  cv::Scalar mean, dev;
  cv::meanStdDev(lap, mean, dev);
  return dev[0] * dev[0];
}

float area(float x1, float y1, float x2, float y2, float x3, float y3) {
  return (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
}

TEST(PairRefinement, ShiftedDetailMeetsWithoutFoldsOrLooseEdges) {
  const cv::Mat big = texture();
  const cv::Mat a = big(cv::Rect(20, 20, kSide, kSide)).clone();
  const cv::Mat b = big(cv::Rect(25, 17, kSide, kSide)).clone();  // the same detail 5 px left, 3 px down
  const trimesh mesh = gridMesh(6);
  const auto refined = refinePair(a, mesh, b, mesh);
  ASSERT_TRUE(refined);
  ASSERT_EQ(refined->a.stnum, refined->b.stnum);
  EXPECT_GT(refined->a.stnum, mesh.stnum);
  EXPECT_LE(refined->a.stnum, trimesh::kCapacity);
  EXPECT_GT(refined->flowScale, 0.0f);
  // Every triangle keeps its orientation through the transition, and the
  // mesh still covers the whole picture.
  float covered = 0;
  for (const float r : {0.0f, 0.5f, 1.0f}) {
    trimesh d{};
    interpolateMesh(d, refined->a, refined->b, r);
    float sum = 0;
    for (int i = 0; i < d.stnum; ++i) {
      const tri& t = d.st[i];
      const float s = area(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
      EXPECT_GT(s, 0.0f) << "triangle " << i << " at " << r;
      sum += s;
    }
    covered = sum * 0.5f;
    EXPECT_NEAR(covered, 1.0f, 1e-3f) << "at " << r;
  }
  // The detail meets in the middle: the refined mid frame keeps far more of
  // the pictures' sharpness than the dissolve of the two copies out of place.
  const double held = sharpness([&] {
    cv::Mat g;
    cv::cvtColor(a, g, cv::COLOR_BGR2GRAY);
    return g;
  }());
  const double plain = sharpness(mid(a, mesh, b, mesh)) / held;
  const double better = sharpness(mid(a, refined->a, b, refined->b)) / held;
  EXPECT_GT(better, plain + 0.15) << "plain " << plain << ", refined " << better;
}

TEST(PairRefinement, TheSamePictureGivesTheSameMorph) {
  const cv::Mat a = texture()(cv::Rect(20, 20, kSide, kSide)).clone();
  const trimesh mesh = gridMesh(5);
  const auto refined = refinePair(a, mesh, a, mesh);
  ASSERT_TRUE(refined);
  EXPECT_GT(cv::PSNR(mid(a, mesh, a, mesh), mid(a, refined->a, a, refined->b)), 40.0);
}

TEST(PairRefinement, UnusableInputGivesNone) {
  const cv::Mat a = texture()(cv::Rect(0, 0, kSide, kSide)).clone();
  const trimesh mesh = gridMesh(4);
  trimesh fewer = mesh;
  fewer.stnum -= 2;
  EXPECT_FALSE(refinePair(a, mesh, a, fewer));
  EXPECT_FALSE(refinePair(cv::Mat(), mesh, a, mesh));
  EXPECT_FALSE(refinePair(a, trimesh{}, a, trimesh{}));
  cv::Mat grey;
  cv::cvtColor(a, grey, cv::COLOR_BGR2GRAY);
  EXPECT_FALSE(refinePair(grey, mesh, a, mesh));
}

}  // namespace
}  // namespace fyrnel
