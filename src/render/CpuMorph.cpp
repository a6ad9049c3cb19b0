#include "render/CpuMorph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace fyrnel {

std::shared_ptr<const MorphSource> MorphSource::fromPixels(const cv::Mat& bgr) {
  auto out = std::make_shared<MorphSource>();
  if (bgr.empty() || bgr.type() != CV_8UC3) return out;
  cv::Mat bgrx;
  cv::cvtColor(bgr, bgrx, cv::COLOR_BGR2BGRA);
  cv::copyMakeBorder(bgrx, out->padded_, 1, 1, 1, 1, cv::BORDER_REPLICATE);
  out->width_ = bgr.cols;
  out->height_ = bgr.rows;
  return out;
}

namespace {

// Rows drawn together into one float buffer before conversion (even, so a
// chunk holds whole chroma rows).
constexpr int kChunkRows = 16;

// A source picture's affine map: picture pixel coordinates (pixel centres at
// whole numbers) of the frame position (x, y), pixel centres at + 0.5.
struct Affine {
  float x0, xx, xy;
  float y0, yx, yy;
};

struct Triangle {
  double px[3], py[3];  // corners in frame pixels
  int rowFirst, rowLast;
  Affine a, b;
};

// The affine map taking the corners (px, py) to the values f.
void solve(const double* px, const double* py, const double* f, double det, float& c0, float& cx, float& cy) {
  const double dfx = ((f[1] - f[0]) * (py[2] - py[0]) - (f[2] - f[0]) * (py[1] - py[0])) / det;
  const double dfy = ((f[2] - f[0]) * (px[1] - px[0]) - (f[1] - f[0]) * (px[2] - px[0])) / det;
  c0 = static_cast<float>(f[0] - dfx * px[0] - dfy * py[0]);
  cx = static_cast<float>(dfx);
  cy = static_cast<float>(dfy);
}

Affine affineFor(const Triangle& t, double det, const tri& s, const MorphSource* src) {
  Affine m{};
  if (src == nullptr) return m;
  // Texture coordinate u lands on u * width - 0.5 in pixel-centre terms.
  const double w = src->width(), h = src->height();
  const double fx[3] = {s.x1 * w - 0.5, s.x2 * w - 0.5, s.x3 * w - 0.5};
  const double fy[3] = {s.y1 * h - 0.5, s.y2 * h - 0.5, s.y3 * h - 0.5};
  solve(t.px, t.py, fx, det, m.x0, m.xx, m.xy);
  solve(t.px, t.py, fy, det, m.y0, m.yx, m.yy);
  return m;
}

// The frame's triangles with their maps; degenerate ones are left out.
std::vector<Triangle> setUp(int width, int height, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                            const trimesh& meshB, const trimesh& destination) {
  std::vector<Triangle> out;
  const int n = std::clamp(destination.stnum, 0, trimesh::kCapacity);
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const tri& d = destination.st[i];
    Triangle t{};
    const float xs[3] = {d.x1, d.x2, d.x3}, ys[3] = {d.y1, d.y2, d.y3};
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      t.px[k] = static_cast<double>(xs[k]) * width;
      t.py[k] = static_cast<double>(ys[k]) * height;
      finite = finite && std::isfinite(t.px[k]) && std::isfinite(t.py[k]);
    }
    if (!finite) continue;
    const double det = (t.px[1] - t.px[0]) * (t.py[2] - t.py[0]) - (t.px[2] - t.px[0]) * (t.py[1] - t.py[0]);
    if (std::abs(det) < 1e-9) continue;
    const double top = std::min({t.py[0], t.py[1], t.py[2]});
    const double bottom = std::max({t.py[0], t.py[1], t.py[2]});
    // Rows whose centre lies in [top, bottom).
    t.rowFirst = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
    t.rowLast = std::min(height - 1, static_cast<int>(std::ceil(bottom - 0.5)) - 1);
    if (t.rowFirst > t.rowLast) continue;
    t.a = affineFor(t, det, meshA.st[i], a);
    t.b = affineFor(t, det, meshB.st[i], b);
    out.push_back(t);
  }
  return out;
}

// The pixels of row `row` whose centres lie inside the triangle: [first, end).
// Each edge is evaluated from its upper corner, whichever triangle it belongs
// to, so neighbours sharing an edge meet without a gap or an overlap.
bool span(const Triangle& t, int row, int width, int& first, int& end) {
  const double yc = row + 0.5;
  double xs[2];
  int found = 0;
  for (int k = 0; k < 3 && found < 2; ++k) {
    int i = k, j = (k + 1) % 3;
    if (t.py[j] < t.py[i] || (t.py[j] == t.py[i] && t.px[j] < t.px[i])) std::swap(i, j);
    if (!(t.py[i] <= yc && yc < t.py[j])) continue;
    xs[found++] = t.px[i] + (yc - t.py[i]) * (t.px[j] - t.px[i]) / (t.py[j] - t.py[i]);
  }
  if (found < 2) return false;
  const double left = std::min(xs[0], xs[1]), right = std::max(xs[0], xs[1]);
  first = std::max(0, static_cast<int>(std::ceil(left - 0.5)));
  end = std::min(width, static_cast<int>(std::ceil(right - 0.5)));
  return first < end;
}

// Bilinear sample at picture position (x, y), edge pixels repeated, added
// times `weight` into rgb.
inline void sampleInto(const MorphSource& s, float x, float y, float weight, float* rgb) {
  x = std::clamp(x, -0.5f, static_cast<float>(s.width()) - 0.5f);
  y = std::clamp(y, -0.5f, static_cast<float>(s.height()) - 0.5f);
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
  const float fx = x - fx0, fy = y - fy0;
  const std::uint32_t* r0 = s.row(iy) + ix;
  const std::uint32_t* r1 = s.row(iy + 1) + ix;
  const float w00 = (1.0f - fx) * (1.0f - fy) * weight, w01 = fx * (1.0f - fy) * weight;
  const float w10 = (1.0f - fx) * fy * weight, w11 = fx * fy * weight;
  const std::uint32_t p00 = r0[0], p01 = r0[1], p10 = r1[0], p11 = r1[1];
  // BGRX in memory: blue in the low byte.
  for (int c = 0; c < 3; ++c) {
    const int shift = 8 * (2 - c);  // r, g, b
    rgb[c] += static_cast<float>((p00 >> shift) & 255u) * w00 + static_cast<float>((p01 >> shift) & 255u) * w01 +
              static_cast<float>((p10 >> shift) & 255u) * w10 + static_cast<float>((p11 >> shift) & 255u) * w11;
  }
}

template <bool kUseA, bool kUseB>
void fillSpan(float* rgb, const Triangle& t, const MorphSource* a, const MorphSource* b, float alpha, int row,
              int first, int end) {
  const float yc = static_cast<float>(row) + 0.5f;
  const float ax0 = t.a.x0 + t.a.xy * yc, ay0 = t.a.y0 + t.a.yy * yc;
  const float bx0 = t.b.x0 + t.b.xy * yc, by0 = t.b.y0 + t.b.yy * yc;
  const float beta = 1.0f - alpha;
  for (int x = first; x < end; ++x) {
    const float xc = static_cast<float>(x) + 0.5f;
    float* p = rgb + 3 * x;
    p[0] = p[1] = p[2] = 0.0f;
    if constexpr (kUseA) sampleInto(*a, ax0 + t.a.xx * xc, ay0 + t.a.yx * xc, kUseB ? alpha : 1.0f, p);
    if constexpr (kUseB) sampleInto(*b, bx0 + t.b.xx * xc, by0 + t.b.yx * xc, kUseA ? beta : 1.0f, p);
  }
}

inline std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// BT.709, limited range, from RGB of 0..255.
inline float lumaOf(float r, float g, float b) {
  return 16.0f + (0.2126f * r + 0.7152f * g + 0.0722f * b) * (219.0f / 255.0f);
}
inline float cbOf(float r, float g, float b) {
  return 128.0f + (-0.114572f * r - 0.385428f * g + 0.5f * b) * (224.0f / 255.0f);
}
inline float crOf(float r, float g, float b) {
  return 128.0f + (0.5f * r - 0.454153f * g - 0.045847f * b) * (224.0f / 255.0f);
}

// Rows [top, top + rows) of the float RGB chunk into the frame's planes.
void convertChunk(YuvFrame& out, const float* rgb, int top, int rows) {
  const int w = out.width;
  for (int r = 0; r < rows; ++r) {
    const float* src = rgb + static_cast<std::size_t>(r) * 3 * static_cast<std::size_t>(w);
    std::uint8_t* y = out.y() + static_cast<std::size_t>(top + r) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) y[x] = toByte(lumaOf(src[3 * x], src[3 * x + 1], src[3 * x + 2]));
  }
  const int cw = out.chromaWidth();
  for (int r = 0; r + 1 < rows; r += 2) {
    const float* s0 = rgb + static_cast<std::size_t>(r) * 3 * static_cast<std::size_t>(w);
    const float* s1 = s0 + 3 * static_cast<std::size_t>(w);
    const std::size_t offset = static_cast<std::size_t>((top + r) / 2) * static_cast<std::size_t>(cw);
    std::uint8_t* u = out.u() + offset;
    std::uint8_t* v = out.v() + offset;
    for (int x = 0; x < cw; ++x) {
      const int i = 6 * x;
      const float red = 0.25f * (s0[i] + s0[i + 3] + s1[i] + s1[i + 3]);
      const float green = 0.25f * (s0[i + 1] + s0[i + 4] + s1[i + 1] + s1[i + 4]);
      const float blue = 0.25f * (s0[i + 2] + s0[i + 5] + s1[i + 2] + s1[i + 5]);
      u[x] = toByte(cbOf(red, green, blue));
      v[x] = toByte(crOf(red, green, blue));
    }
  }
}

}  // namespace

void drawMorphYuv(YuvFrame& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                  const trimesh& meshB, const trimesh& destination, float alpha, int workers) {
  if (out.width <= 0 || out.height <= 0 || out.data.size() != out.lumaSize() + 2 * out.chromaSize()) return;
  const bool useA = alpha > 0.0f && a != nullptr && a->width() > 0;
  const bool useB = alpha < 1.0f && b != nullptr && b->width() > 0;
  const std::vector<Triangle> tris = setUp(out.width, out.height, a, meshA, b, meshB, destination);
  const int chunks = (out.height + kChunkRows - 1) / kChunkRows;
  std::atomic<int> next{0};

  auto work = [&] {
    std::vector<float> rgb(static_cast<std::size_t>(kChunkRows) * 3 * static_cast<std::size_t>(out.width));
    for (int chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1)) {
      const int top = chunk * kChunkRows;
      const int rows = std::min(kChunkRows, out.height - top);
      std::fill(rgb.begin(), rgb.end(), 0.0f);
      for (const Triangle& t : tris) {
        if (t.rowLast < top || t.rowFirst >= top + rows) continue;
        const int from = std::max(t.rowFirst, top), to = std::min(t.rowLast, top + rows - 1);
        for (int row = from; row <= to; ++row) {
          int first = 0, end = 0;
          if (!span(t, row, out.width, first, end)) continue;
          float* line = rgb.data() + static_cast<std::size_t>(row - top) * 3 * static_cast<std::size_t>(out.width);
          if (useA && useB) {
            fillSpan<true, true>(line, t, a, b, alpha, row, first, end);
          } else if (useA) {
            fillSpan<true, false>(line, t, a, b, alpha, row, first, end);
          } else if (useB) {
            fillSpan<false, true>(line, t, a, b, alpha, row, first, end);
          }
        }
      }
      convertChunk(out, rgb.data(), top, rows);
    }
  };

  std::vector<std::thread> helpers;
  for (int i = 1; i < std::max(1, workers); ++i) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
}

}  // namespace fyrnel
