#include "render/AverageFace.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "render/CpuMorph.h"

namespace fyrnel {
namespace {

using Point = std::complex<double>;
constexpr int kLandmarks = 68;

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// A similarity transform z -> a z + b of the plane.
struct Similarity {
  Point a{1, 0}, b{0, 0};
  Point operator()(Point z) const { return a * z + b; }
};

// The one taking p1 to q1 and p2 to q2.
Similarity through(Point p1, Point p2, Point q1, Point q2) {
  Similarity s;
  if (std::abs(p2 - p1) > 1e-12) s.a = (q2 - q1) / (p2 - p1);
  s.b = q1 - s.a * p1;
  return s;
}

// A face's geometry in one plane for all: mesh-space x scaled by the crop's
// aspect (width / height), so that rotations keep angles; y as it is.
struct Shape {
  double aspect = 1;
  Point toPlane(double x, double y) const { return {x * aspect, y}; }
  void fromPlane(Point p, double& x, double& y) const {
    x = p.real() / aspect;
    y = p.imag();
  }
};

// Landmark k of the face in mesh space (0..1 over its crop picture).
Point landmarkAt(const FaceItem& f, int k) {
  const cv::Matx23d& m = f.cropFromImage;
  const double x = f.sourcePoints.x[k], y = f.sourcePoints.y[k];
  return {(m(0, 0) * x + m(0, 1) * y + m(0, 2)) / f.width, (m(1, 0) * x + m(1, 1) * y + m(1, 2)) / f.height};
}

bool onEdge(float v) { return v == 0.0f || v == 1.0f; }

// The texture keeps the faces' detail: a plain mean of many faces is soft,
// as their fine detail (skin, lashes, hair strands) lies in different places
// and averages out. So the mean is taken apart into a Laplacian pyramid, and
// each detail band is raised, pixel by pixel, to the faces' own mean detail
// energy there (the square root of the mean of their squared band values,
// over the band of the mean), at most kMaxDetailGain times. Shape and
// colour (the coarsest band) stay the plain mean; one face alone, or faces
// alike, come back unchanged.
constexpr int kCoarsestSide = 24;      // detail bands down to this size
constexpr double kMaxDetailGain = 3.0;
constexpr double kEnergyFloor = 3 * 1.5 * 1.5;  // JPEG noise is not raised
constexpr double kEnergySmoothing = 1.5;        // sigma, in the band's pixels

int detailBands(cv::Size size) {
  int bands = 0;
  while (bands < 8 && std::min(size.width, size.height) >> (bands + 1) >= kCoarsestSide) ++bands;
  return bands;
}

// Bands 0..bands-1 of detail, then the coarsest picture.
std::vector<cv::Mat> laplacianPyramid(const cv::Mat& picture, int bands) {
  std::vector<cv::Mat> out;
  cv::Mat current = picture;
  for (int b = 0; b < bands; ++b) {
    cv::Mat down, up;
    cv::pyrDown(current, down);
    cv::pyrUp(down, up, current.size());
    out.push_back(current - up);
    current = down;
  }
  out.push_back(current);
  return out;
}

cv::Mat collapse(const std::vector<cv::Mat>& pyramid) {
  cv::Mat current = pyramid.back();
  for (std::size_t b = pyramid.size() - 1; b-- > 0;) {
    cv::Mat up;
    cv::pyrUp(current, up, pyramid[b].size());
    current = up + pyramid[b];
  }
  return current;
}

// The squared band values summed over the colour channels.
cv::Mat energyOf(const cv::Mat& band) {
  cv::Mat squared = band.mul(band);
  cv::Mat energy;
  cv::transform(squared, energy, cv::Matx13f(1, 1, 1));
  return energy;
}

// The mean picture with its detail bands raised to `energy` (the faces'
// weighted mean energies, band by band).
cv::Mat withFacesDetail(const cv::Mat& mean, const std::vector<cv::Mat>& energy) {
  std::vector<cv::Mat> pyramid = laplacianPyramid(mean, static_cast<int>(energy.size()));
  for (std::size_t b = 0; b < energy.size(); ++b) {
    cv::Mat faces, own;
    cv::GaussianBlur(energy[b], faces, cv::Size(), kEnergySmoothing);
    cv::GaussianBlur(energyOf(pyramid[b]), own, cv::Size(), kEnergySmoothing);
    cv::Mat gain;
    cv::sqrt((faces + kEnergyFloor) / (own + kEnergyFloor), gain);
    gain = cv::min(cv::max(gain, 1.0), kMaxDetailGain);
    cv::Mat gain3;
    cv::merge(std::vector<cv::Mat>{gain, gain, gain}, gain3);
    pyramid[b] = pyramid[b].mul(gain3);
  }
  return collapse(pyramid);
}

}  // namespace

std::optional<AverageFace> averageFaces(const std::vector<FaceRef>& faces, const std::vector<double>& weights,
                                        int workers, std::string* error,
                                        const std::function<bool(float fraction)>& progress) {
  if (faces.empty()) return fail(error, "no faces to average"), std::nullopt;
  if (!weights.empty() && weights.size() != faces.size()) {
    fail(error, std::to_string(weights.size()) + " weights for " + std::to_string(faces.size()) + " faces");
    return std::nullopt;
  }
  std::vector<double> w(faces.size(), 1.0);
  double total = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!weights.empty()) w[i] = weights[i];
    if (!std::isfinite(w[i]) || w[i] < 0) {
      fail(error, "weight " + std::to_string(i + 1) + " is not a number of at least 0");
      return std::nullopt;
    }
    total += w[i];
  }
  if (!(total > 0)) return fail(error, "the weights add up to 0"), std::nullopt;
  for (double& v : w) v /= total;

  const FaceItem& first = *faces[0];
  int width = 0, height = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FaceItem& f = *faces[i];
    if (f.width <= 0 || f.height <= 0 || f.cropMesh.stnum <= 0 || !f.cropImage) {
      fail(error, "face " + std::to_string(i + 1) + " has no crop picture or mesh");
      return std::nullopt;
    }
    if (f.cropMesh.stnum != first.cropMesh.stnum ||
        std::abs(static_cast<double>(f.width) / f.height - static_cast<double>(first.width) / first.height) > 0.01) {
      fail(error, "face " + std::to_string(i + 1) + " was made in another face or screen mode than face 1");
      return std::nullopt;
    }
    if (w[i] > 0 && f.width > width) {
      width = f.width;
      height = f.height;
    }
  }
  const Shape plane{static_cast<double>(first.width) / first.height};

  // Where the eye centres go: their weighted mean.
  Point leftEye{0, 0}, rightEye{0, 0};
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const Shape own{static_cast<double>(faces[i]->width) / faces[i]->height};
    const Point l = landmarkAt(*faces[i], landmark::kLeftEyeCentre), r = landmarkAt(*faces[i], landmark::kRightEyeCentre);
    leftEye += w[i] * own.toPlane(l.real(), l.imag());
    rightEye += w[i] * own.toPlane(r.real(), r.imag());
  }

  // The mean of the aligned meshes and landmarks. Mesh corners on the crop's
  // edge stay on it: the warped pictures fill the whole frame.
  const int triangles = first.cropMesh.stnum;
  std::vector<Point> meshSum(static_cast<std::size_t>(triangles) * 3, Point{0, 0});
  std::vector<Point> landmarkSum(kLandmarks, Point{0, 0});
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FaceItem& f = *faces[i];
    const Shape own{static_cast<double>(f.width) / f.height};
    const Point l = landmarkAt(f, landmark::kLeftEyeCentre), r = landmarkAt(f, landmark::kRightEyeCentre);
    const Similarity align = through(own.toPlane(l.real(), l.imag()), own.toPlane(r.real(), r.imag()), leftEye, rightEye);
    for (int t = 0; t < triangles; ++t) {
      const tri& s = f.cropMesh.st[t];
      const float xs[3] = {s.x1, s.x2, s.x3}, ys[3] = {s.y1, s.y2, s.y3};
      for (int k = 0; k < 3; ++k) meshSum[static_cast<std::size_t>(t) * 3 + k] += w[i] * align(own.toPlane(xs[k], ys[k]));
    }
    for (int k = 0; k < kLandmarks; ++k) {
      const Point p = landmarkAt(f, k);
      landmarkSum[k] += w[i] * align(own.toPlane(p.real(), p.imag()));
    }
  }
  trimesh destination = first.cropMesh;
  for (int t = 0; t < triangles; ++t) {
    tri& d = destination.st[t];
    float* xs[3] = {&d.x1, &d.x2, &d.x3};
    float* ys[3] = {&d.y1, &d.y2, &d.y3};
    for (int k = 0; k < 3; ++k) {
      double x = 0, y = 0;
      plane.fromPlane(meshSum[static_cast<std::size_t>(t) * 3 + k], x, y);
      if (!onEdge(*xs[k])) *xs[k] = static_cast<float>(std::clamp(x, 0.0, 1.0));
      if (!onEdge(*ys[k])) *ys[k] = static_cast<float>(std::clamp(y, 0.0, 1.0));
    }
  }

  // Every face warped onto the average shape, and the pixels averaged.
  cv::Mat sum(height, width, CV_32FC3, cv::Scalar::all(0));
  cv::Mat cover(height, width, CV_32FC1, cv::Scalar::all(0));
  cv::Mat warped(height, width, CV_8UC4);
  const int bands = detailBands(cv::Size(width, height));
  std::vector<cv::Mat> energy;
  cv::Mat picture;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (w[i] == 0) continue;
    const FaceItem& f = *faces[i];
    auto source = MorphSource::fromPixels(f.cropImage.pixels(), MorphSourceForm::Bgra);
    if (!source || source->width() <= 0) {
      fail(error, "the crop picture of face " + std::to_string(i + 1) + " cannot be read");
      return std::nullopt;
    }
    trimesh own = f.cropMesh;
    own.stnum = triangles;
    drawMorphBgra(warped, source.get(), own, nullptr, own, destination, 1.0f, workers);
    const auto weight = static_cast<float>(w[i]);
    for (int y = 0; y < height; ++y) {
      const auto* in = warped.ptr<cv::Vec4b>(y);
      auto* acc = sum.ptr<cv::Vec3f>(y);
      auto* c = cover.ptr<float>(y);
      for (int x = 0; x < width; ++x) {
        if (in[x][3] == 0) continue;
        acc[x] += weight * cv::Vec3f(in[x][0], in[x][1], in[x][2]);
        c[x] += weight;
      }
    }
    cv::cvtColor(warped, picture, cv::COLOR_BGRA2BGR);
    picture.convertTo(picture, CV_32FC3);
    const std::vector<cv::Mat> pyramid = laplacianPyramid(picture, bands);
    for (int b = 0; b < bands; ++b) {
      cv::Mat e = energyOf(pyramid[static_cast<std::size_t>(b)]) * weight;
      if (energy.size() <= static_cast<std::size_t>(b)) {
        energy.push_back(e);
      } else {
        energy[static_cast<std::size_t>(b)] += e;
      }
    }
    if (progress && !progress(static_cast<float>(i + 1) / static_cast<float>(faces.size()))) {
      return fail(error, "stopped"), std::nullopt;
    }
  }
  AverageFace out;
  cv::Mat mean(height, width, CV_32FC3);
  for (int y = 0; y < height; ++y) {
    const auto* acc = sum.ptr<cv::Vec3f>(y);
    const auto* c = cover.ptr<float>(y);
    auto* px = mean.ptr<cv::Vec3f>(y);
    for (int x = 0; x < width; ++x) {
      // Pixels no face covers (none, with a whole mesh) are mid grey.
      px[x] = c[x] > 0 ? acc[x] / c[x] : cv::Vec3f(128, 128, 128);
    }
  }
  withFacesDetail(mean, energy).convertTo(out.pixels, CV_8UC3);
  out.landmarks.reserve(kLandmarks);
  for (int k = 0; k < kLandmarks; ++k) {
    double x = 0, y = 0;
    plane.fromPlane(landmarkSum[k], x, y);
    // Mesh space to pixels: a landmark at picture pixel p of a face is at
    // mesh position p / size, and the warp shows picture pixel p at frame
    // pixel p when the shapes agree.
    out.landmarks.emplace_back(static_cast<float>(x * width), static_cast<float>(y * height));
  }
  return out;
}

}  // namespace fyrnel
