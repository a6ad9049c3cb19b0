#include "render/CpuMorph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

// The vector kernels are x86-64's (AVX2, AVX-512, chosen at run time by what
// the processor has); elsewhere, or built with FYRNEL_SIMD off, the plain
// loop draws everything.
#if defined(__x86_64__) && !defined(FYRNEL_NO_SIMD)
#define FYRNEL_X86_KERNELS 1
// GCC 12 takes the intrinsics' deliberately undefined starting values for
// uninitialised uses (its bug 105593); the warnings point into the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include <opencv2/imgproc.hpp>

namespace fyrnel {

namespace {

// BT.709 limited range in 16-bit fixed point, from 8-bit R, G, B.
constexpr std::int32_t kYr = 11966, kYg = 40254, kYb = 4064;
constexpr std::int32_t kUr = -6596, kUg = -22189, kUb = 28784;
constexpr std::int32_t kVr = 28784, kVg = -26145, kVb = -2639;

inline std::uint8_t clampByte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The row pairs of an 8-bit plane (CV_8UC1), edges repeated.
void makePairs(const cv::Mat& plane, RowPairPlane& out) {
  const int w = plane.cols, h = plane.rows;
  out.width = w;
  out.height = h;
  out.stride = w + 2;
  // One more row and 32 units past the last pair: the AVX-512 byte-permute
  // kernel loads two 64-byte blocks from a window's corner, which may be
  // the last pair's unit.
  out.pairs.assign(static_cast<std::size_t>(w + 2) * static_cast<std::size_t>(h + 2) + 32, 0);
  for (int y = -1; y < h; ++y) {
    const std::uint8_t* top = plane.ptr<std::uint8_t>(std::max(y, 0));
    const std::uint8_t* bottom = plane.ptr<std::uint8_t>(std::min(y + 1, h - 1));
    std::uint16_t* row = out.pairs.data() + static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(out.stride);
    for (int x = -1; x <= w; ++x) {
      const int c = std::clamp(x, 0, w - 1);
      row[x + 1] = static_cast<std::uint16_t>((top[c] ^ 0x80) | (bottom[c] ^ 0x80) << 8);
    }
  }
}

}  // namespace

std::shared_ptr<const MorphSource> MorphSource::fromPixels(const cv::Mat& bgr, MorphSourceForm form,
                                                           ChromaDetail chroma) {
  auto out = std::make_shared<MorphSource>();
  if (bgr.empty() || bgr.type() != CV_8UC3) return out;
  if (form != MorphSourceForm::Yuv) {
    cv::Mat bgrx;
    cv::cvtColor(bgr, bgrx, cv::COLOR_BGR2BGRA);
    cv::copyMakeBorder(bgrx, out->padded_, 1, 1, 1, 1, cv::BORDER_REPLICATE);
  }
  if (form != MorphSourceForm::Bgra) {
    // Y at full size; U and V at full size too, the movie's chroma samples
    // taken at the centres of its 2 x 2 blocks from them, or averaged over
    // 2 x 2 blocks when asked for (see ChromaDetail).
    cv::Mat y(bgr.size(), CV_8UC1), u(bgr.size(), CV_8UC1), v(bgr.size(), CV_8UC1);
    for (int r = 0; r < bgr.rows; ++r) {
      const std::uint8_t* p = bgr.ptr<std::uint8_t>(r);
      std::uint8_t* py = y.ptr<std::uint8_t>(r);
      std::uint8_t* pu = u.ptr<std::uint8_t>(r);
      std::uint8_t* pv = v.ptr<std::uint8_t>(r);
      for (int x = 0; x < bgr.cols; ++x, p += 3) {
        const std::int32_t blue = p[0], green = p[1], red = p[2];
        py[x] = static_cast<std::uint8_t>(16 + ((kYr * red + kYg * green + kYb * blue + 32768) >> 16));
        pu[x] = clampByte(128 + ((kUr * red + kUg * green + kUb * blue + 32768) >> 16));
        pv[x] = clampByte(128 + ((kVr * red + kVg * green + kVb * blue + 32768) >> 16));
      }
    }
    makePairs(y, out->luma_);
    if (chroma == ChromaDetail::Half) {
      const cv::Size half((bgr.cols + 1) / 2, (bgr.rows + 1) / 2);
      cv::resize(u, u, half, 0, 0, cv::INTER_AREA);
      cv::resize(v, v, half, 0, 0, cv::INTER_AREA);
      out->halfChroma_ = true;
    }
    makePairs(u, out->chromaBlue_);
    makePairs(v, out->chromaRed_);
  }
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

// A triangle edge from its upper corner (the one with the smaller y, or on a
// level the smaller x), so that the two triangles sharing it compute the
// same x on every row: x = x0 + (y - y0) * slope for y0 <= y < y1.
struct Edge {
  double x0 = 0, y0 = 0, y1 = 0, slope = 0;
};

// A source's affine map for the YUV drawing's walks, in 32.32 fixed point:
// its position at the centre of frame pixel (0, 0) and its steps along a row
// and down a column. Not usable for a map reaching further than 32.32
// holds over the frame (degenerate meshes), which walks in doubles instead.
struct FixedAffine {
  bool usable = false;
  std::int64_t x = 0, xAlong = 0, xDown = 0;
  std::int64_t y = 0, yAlong = 0, yDown = 0;
};

struct Triangle {
  double px[3], py[3];  // corners in frame pixels
  Edge edges[3];
  int rowFirst, rowLast;
  Affine a, b;
  FixedAffine fixedA, fixedB;  // set by fixWalks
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
    for (int k = 0; k < 3; ++k) {
      int i = k, j = (k + 1) % 3;
      if (t.py[j] < t.py[i] || (t.py[j] == t.py[i] && t.px[j] < t.px[i])) std::swap(i, j);
      Edge& e = t.edges[k];
      e.x0 = t.px[i];
      e.y0 = t.py[i];
      e.y1 = t.py[j];
      // A level edge crosses no row centre and keeps slope 0.
      if (t.py[j] > t.py[i]) e.slope = (t.px[j] - t.px[i]) / (t.py[j] - t.py[i]);
    }
    t.a = affineFor(t, det, meshA.st[i], a);
    t.b = affineFor(t, det, meshB.st[i], b);
    out.push_back(t);
  }
  return out;
}

// The maps of a frame's triangles (at most `extent` pixels wide and high)
// in fixed point.
void fixWalks(std::vector<Triangle>& triangles, int extent) {
  constexpr double kScale = 4294967296.0;  // 2^32
  constexpr double kReach = 268435456.0;   // 2^28 pixels: 32.32 holds it with room to spare
  auto fixed = [&](const Affine& m) {
    FixedAffine f;
    const double x = m.x0 + 0.5 * m.xx + 0.5 * m.xy, y = m.y0 + 0.5 * m.yx + 0.5 * m.yy;
    const double far = extent + 1.0;
    f.usable = std::abs(x) + (std::abs(m.xx) + std::abs(m.xy)) * far < kReach &&
               std::abs(y) + (std::abs(m.yx) + std::abs(m.yy)) * far < kReach;  // false for NaN
    if (!f.usable) return f;
    f.x = std::llround(x * kScale);
    f.xAlong = std::llround(static_cast<double>(m.xx) * kScale);
    f.xDown = std::llround(static_cast<double>(m.xy) * kScale);
    f.y = std::llround(y * kScale);
    f.yAlong = std::llround(static_cast<double>(m.yx) * kScale);
    f.yDown = std::llround(static_cast<double>(m.yy) * kScale);
    return f;
  };
  for (Triangle& t : triangles) {
    t.fixedA = fixed(t.a);
    t.fixedB = fixed(t.b);
  }
}

// ceil(v) within [lo, hi] (NaN gives lo), without the library call the
// baseline instruction set makes of std::ceil.
inline int ceilWithin(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (!(v < hi)) return hi;
  const int i = static_cast<int>(v);
  return i + (v > i ? 1 : 0);
}

// The pixels of row `row` whose centres lie inside the triangle: [first, end).
// Each edge is evaluated from its upper corner, whichever triangle it belongs
// to, so neighbours sharing an edge meet without a gap or an overlap.
bool span(const Triangle& t, int row, int width, int& first, int& end) {
  const double yc = row + 0.5;
  double xs[2];
  int found = 0;
  for (int k = 0; k < 3 && found < 2; ++k) {
    const Edge& e = t.edges[k];
    if (!(e.y0 <= yc && yc < e.y1)) continue;
    xs[found++] = e.x0 + (yc - e.y0) * e.slope;
  }
  if (found < 2) return false;
  const double left = std::min(xs[0], xs[1]), right = std::max(xs[0], xs[1]);
  first = ceilWithin(left - 0.5, 0, width);
  end = ceilWithin(right - 0.5, 0, width);
  return first < end;
}

// Blends two BGRX pixels, two channels at a time in 16-bit lanes:
// a * (256 - f) / 256 + b * f / 256, rounded, f in 0..255.
inline std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t g = 256u - f;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ga = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u)) & 0xFF00FF00u;
  return rb | ga;
}

// A source picture read through fixed-point coordinates (16.16, pixel
// centres at whole numbers), with 8-bit fractions as GL's samplers use.
struct Sampler {
  const std::uint32_t* origin = nullptr;  // pixel (0, 0)
  std::ptrdiff_t stride = 0;              // pixels per row
  std::int32_t maxX = 0, maxY = 0;        // (width - 0.5) and (height - 0.5), fixed point

  explicit Sampler(const MorphSource* s) {
    if (s == nullptr || s->width() <= 0) return;
    origin = s->row(0);
    stride = s->row(1) - s->row(0);
    maxX = (s->width() << 16) - 32768;
    maxY = (s->height() << 16) - 32768;
  }
  bool inside(std::int64_t x, std::int64_t y) const { return x >= -32768 && x <= maxX && y >= -32768 && y <= maxY; }
  std::uint32_t at(std::int32_t x, std::int32_t y) const {
    const std::uint32_t* p = origin + (y >> 16) * stride + (x >> 16);
    const std::uint32_t fx = (static_cast<std::uint32_t>(x) >> 8) & 255u;
    const std::uint32_t fy = (static_cast<std::uint32_t>(y) >> 8) & 255u;
    return lerp(lerp(p[0], p[1], fx), lerp(p[stride], p[stride + 1], fx), fy);
  }
  std::uint32_t clamped(std::int32_t x, std::int32_t y) const {
    return at(std::clamp(x, -32768, maxX), std::clamp(y, -32768, maxY));
  }
};

// A source's position at the frame pixel (x, y), fixed point, and its step
// along the row.
struct Walk {
  std::int64_t x, y, dx, dy;
};
// v rounded to the nearest integer, halves away from zero (as llround, but
// inline: it runs for every span), kept within +-2^62 (NaN at the low end).
inline std::int64_t roundFixed(double v) {
  constexpr double kMax = 4.611686018427387904e18;
  if (!(v > -kMax)) return static_cast<std::int64_t>(-kMax);
  if (!(v < kMax)) return static_cast<std::int64_t>(kMax);
  return static_cast<std::int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

inline Walk walkFrom(const Affine& m, int x, int row) {
  const double xc = x + 0.5, yc = row + 0.5;
  return {roundFixed((m.x0 + static_cast<double>(m.xx) * xc + static_cast<double>(m.xy) * yc) * 65536.0),
          roundFixed((m.y0 + static_cast<double>(m.yx) * xc + static_cast<double>(m.yy) * yc) * 65536.0),
          roundFixed(static_cast<double>(m.xx) * 65536.0), roundFixed(static_cast<double>(m.yx) * 65536.0)};
}

// The same from a fixed-point map (usable), rounded to 16.16.
inline Walk fixedWalk(const FixedAffine& f, int x, int row) {
  constexpr std::int64_t kHalf = std::int64_t{1} << 15;
  return {(f.x + f.xAlong * x + f.xDown * row + kHalf) >> 16, (f.y + f.yAlong * x + f.yDown * row + kHalf) >> 16,
          (f.xAlong + kHalf) >> 16, (f.yAlong + kHalf) >> 16};
}

// Whether the walk stays inside the picture (edge pixels repeated) over n pixels.
inline bool staysInside(const Sampler& s, const Walk& w, int n) {
  const std::int64_t last = n - 1;
  return s.inside(w.x, w.y) && s.inside(w.x + w.dx * last, w.y + w.dy * last);
}

inline std::int32_t clampFixed(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

// One span of a triangle into the row of BGRX pixels.
void fillSpan(std::uint32_t* line, const Triangle& t, const Sampler& a, const Sampler& b, bool useA, bool useB,
              std::uint32_t mixB, int row, int first, int end) {
  const int n = end - first;
  std::uint32_t* out = line + first;
  if (useA && !useB) {
    const Walk w = walkFrom(t.a, first, row);
    if (staysInside(a, w, n)) {
      std::int32_t x = static_cast<std::int32_t>(w.x), y = static_cast<std::int32_t>(w.y);
      const auto dx = static_cast<std::int32_t>(w.dx), dy = static_cast<std::int32_t>(w.dy);
      for (int i = 0; i < n; ++i, x += dx, y += dy) out[i] = a.at(x, y);
    } else {
      for (int i = 0; i < n; ++i) out[i] = a.clamped(clampFixed(w.x + w.dx * i), clampFixed(w.y + w.dy * i));
    }
    return;
  }
  if (useB && !useA) {
    const Walk w = walkFrom(t.b, first, row);
    if (staysInside(b, w, n)) {
      std::int32_t x = static_cast<std::int32_t>(w.x), y = static_cast<std::int32_t>(w.y);
      const auto dx = static_cast<std::int32_t>(w.dx), dy = static_cast<std::int32_t>(w.dy);
      for (int i = 0; i < n; ++i, x += dx, y += dy) out[i] = b.at(x, y);
    } else {
      for (int i = 0; i < n; ++i) out[i] = b.clamped(clampFixed(w.x + w.dx * i), clampFixed(w.y + w.dy * i));
    }
    return;
  }
  if (!useA && !useB) return;
  const Walk wa = walkFrom(t.a, first, row), wb = walkFrom(t.b, first, row);
  if (staysInside(a, wa, n) && staysInside(b, wb, n)) {
    std::int32_t ax = static_cast<std::int32_t>(wa.x), ay = static_cast<std::int32_t>(wa.y);
    std::int32_t bx = static_cast<std::int32_t>(wb.x), by = static_cast<std::int32_t>(wb.y);
    const auto adx = static_cast<std::int32_t>(wa.dx), ady = static_cast<std::int32_t>(wa.dy);
    const auto bdx = static_cast<std::int32_t>(wb.dx), bdy = static_cast<std::int32_t>(wb.dy);
    for (int i = 0; i < n; ++i, ax += adx, ay += ady, bx += bdx, by += bdy) {
      out[i] = lerp(a.at(ax, ay), b.at(bx, by), mixB);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      out[i] = lerp(a.clamped(clampFixed(wa.x + wa.dx * i), clampFixed(wa.y + wa.dy * i)),
                    b.clamped(clampFixed(wb.x + wb.dx * i), clampFixed(wb.y + wb.dy * i)), mixB);
    }
  }
}

}  // namespace

namespace {

// Draws the frame's rows in chunks of BGRX pixels (0 where no triangle
// covers a pixel), each handed to `sink(pixels, top, rows)`, on `workers`
// threads at once.
template <typename Sink>
void drawChunks(int width, int height, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                const trimesh& meshB, const trimesh& destination, float alpha, int workers, const Sink& sink) {
  const bool useA = alpha > 0.0f && a != nullptr && a->width() > 0 && a->hasBgra();
  const bool useB = alpha < 1.0f && b != nullptr && b->width() > 0 && b->hasBgra();
  // Picture B's share in 1/256, as an 8-bit blend.
  const auto mixB = static_cast<std::uint32_t>(std::clamp(std::lround((1.0f - alpha) * 256.0f), 0L, 255L));
  const Sampler sa(useA ? a : nullptr), sb(useB ? b : nullptr);
  const std::vector<Triangle> tris = setUp(width, height, a, meshA, b, meshB, destination);
  const int chunks = (height + kChunkRows - 1) / kChunkRows;
  std::atomic<int> next{0};

  auto work = [&] {
    std::vector<std::uint32_t> bgrx(static_cast<std::size_t>(kChunkRows) * static_cast<std::size_t>(width));
    for (int chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1)) {
      const int top = chunk * kChunkRows;
      const int rows = std::min(kChunkRows, height - top);
      std::fill(bgrx.begin(), bgrx.end(), 0u);
      for (const Triangle& t : tris) {
        if (t.rowLast < top || t.rowFirst >= top + rows) continue;
        const int from = std::max(t.rowFirst, top), to = std::min(t.rowLast, top + rows - 1);
        for (int row = from; row <= to; ++row) {
          int first = 0, end = 0;
          if (!span(t, row, width, first, end)) continue;
          std::uint32_t* line = bgrx.data() + static_cast<std::size_t>(row - top) * static_cast<std::size_t>(width);
          fillSpan(line, t, sa, sb, useA, useB, mixB, row, first, end);
        }
      }
      sink(bgrx.data(), top, rows);
    }
  };

  std::vector<std::thread> helpers;
  for (int i = 1; i < std::max(1, workers); ++i) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
}

}  // namespace

namespace {

// What the span kernels read of a source: one quad plane (luma), or two of
// one size (the chroma planes, which share their positions and so their
// taps), through 16.16 fixed-point coordinates (pixel centres at whole
// numbers) clamped to the picture's edge as GL's CLAMP_TO_EDGE does, with
// 8-bit fractions as GL's samplers use.
struct Planes {
  const std::uint16_t* first = nullptr;   // the (0, 0) unit of the first plane
  const std::uint16_t* second = nullptr;  // of the second plane, or null
  std::int32_t stride = 0;                // units per row
  std::int32_t maxX = 0, maxY = 0;        // (width - 0.5) and (height - 0.5), fixed point

  Planes() = default;
  Planes(const RowPairPlane& one, const RowPairPlane* two)
      : first(one.origin()), second(two != nullptr ? two->origin() : nullptr), stride(one.stride),
        maxX((one.width << 16) - 32768), maxY((one.height << 16) - 32768) {}
};

// A span's source positions: at its first pixel and the step from pixel to
// pixel, 16.16 fixed point. x + dx * (n - 1) and y + dy * (n - 1) fit 32 bits.
struct Steps {
  std::int32_t x, y, dx, dy;
};

// The span kernels: n pixels into out[0] (and out[1] for the second plane),
// picture A alone, or A and B mixed with B's share mixB / 256.
using SpanOne = void (*)(std::uint8_t* const* out, int n, const Planes& a, Steps sa);
using SpanTwo = void (*)(std::uint8_t* const* out, int n, const Planes& a, Steps sa, const Planes& b, Steps sb,
                         std::int32_t mixB);

// ---- the arithmetic every kernel shares ----
//
// Plane samples are stored less 128, as signed bytes (see RowPairPlane), so
// that the vector kernels' byte multiply-add (unsigned weights times signed
// samples) takes them. Fractions are 7 bits. A picture's sample is the exact
// sum of its four taps times their weights, (128 - fy, fy) down a column
// pair and then (128 - fx, fx) across: 8.14 fixed point, 0 to 255 << 14
// once the 128 is added back (kBiasBack). Two pictures are mixed from their
// samples rounded to 8.7, with B's share m / 256.

constexpr std::int32_t kBiasBack = 128 << 14;

// ---- plain C++ (any processor) ----

// Where a sample reads: its unit and its 7-bit fractions.
struct Tap {
  std::int32_t index, fx, fy;
};
inline Tap tapAt(const Planes& p, std::int32_t x, std::int32_t y) {
  x = std::clamp(x, -32768, p.maxX);
  y = std::clamp(y, -32768, p.maxY);
  return {(y >> 16) * p.stride + (x >> 16), (x >> 9) & 127, (y >> 9) & 127};
}
// The sample of the 2 x 2 neighbourhood read from a unit on, 8.14 fixed
// point, less kBiasBack.
inline std::int32_t bilinear(const std::uint16_t* unit, std::int32_t fx, std::int32_t fy) {
  std::uint32_t q = 0;
  std::memcpy(&q, unit, sizeof q);  // x86 is little-endian: the first unit is the low half
  const auto signedByte = [&](int shift) { return static_cast<std::int32_t>(static_cast<std::int8_t>(q >> shift)); };
  const std::int32_t left = signedByte(0) * (128 - fy) + signedByte(8) * fy;
  const std::int32_t right = signedByte(16) * (128 - fy) + signedByte(24) * fy;
  return left * (128 - fx) + right * fx;
}
inline std::uint8_t sampleByte(std::int32_t v) { return static_cast<std::uint8_t>((v + kBiasBack + 8192) >> 14); }
inline std::uint8_t mixByte(std::int32_t va, std::int32_t vb, std::int32_t mixB) {
  const std::int32_t sa = (va + kBiasBack + 64) >> 7, sb = (vb + kBiasBack + 64) >> 7;
  return static_cast<std::uint8_t>((sa * (256 - mixB) + sb * mixB + 16384) >> 15);
}

void spanOnePlain(std::uint8_t* const* out, int n, const Planes& a, Steps s) {
  for (int i = 0; i < n; ++i, s.x += s.dx, s.y += s.dy) {
    const Tap t = tapAt(a, s.x, s.y);
    out[0][i] = sampleByte(bilinear(a.first + t.index, t.fx, t.fy));
    if (a.second != nullptr) out[1][i] = sampleByte(bilinear(a.second + t.index, t.fx, t.fy));
  }
}

void spanTwoPlain(std::uint8_t* const* out, int n, const Planes& a, Steps sa, const Planes& b, Steps sb,
                  std::int32_t mixB) {
  for (int i = 0; i < n; ++i, sa.x += sa.dx, sa.y += sa.dy, sb.x += sb.dx, sb.y += sb.dy) {
    const Tap ta = tapAt(a, sa.x, sa.y), tb = tapAt(b, sb.x, sb.y);
    out[0][i] = mixByte(bilinear(a.first + ta.index, ta.fx, ta.fy), bilinear(b.first + tb.index, tb.fx, tb.fy), mixB);
    if (a.second != nullptr) {
      out[1][i] =
          mixByte(bilinear(a.second + ta.index, ta.fx, ta.fy), bilinear(b.second + tb.index, tb.fx, tb.fy), mixB);
    }
  }
}

#ifdef FYRNEL_X86_KERNELS
// ---- AVX2: 8 pixels at a time, the same arithmetic ----
//
// The compiler does not turn the plain loops' table reads into gather
// instructions (it reads them one by one), so the vector kernels are written
// out. Lanes past the span's end compute clamped positions too (their reads
// stay inside the planes) and are not stored.

#define FYRNEL_AVX2 __attribute__((target("avx2")))

// A lane's unit and its weights: the bytes (128 - fy, fy) twice, and the
// 16-bit words (128 - fx, fx).
struct Tap8 {
  __m256i index, wy, wx;
};

FYRNEL_AVX2 inline Tap8 tap8(const Planes& p, __m256i x, __m256i y) {
  x = _mm256_min_epi32(_mm256_max_epi32(x, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(p.maxX));
  y = _mm256_min_epi32(_mm256_max_epi32(y, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(p.maxY));
  const __m256i fraction = _mm256_set1_epi32(127);
  const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(x, 9), fraction);
  const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(y, 9), fraction);
  // Per 16 bits, 128 + 255 fy is the bytes 128 - fy and fy.
  return {_mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), _mm256_set1_epi32(p.stride)),
                           _mm256_srai_epi32(x, 16)),
          _mm256_add_epi32(_mm256_mullo_epi32(fy, _mm256_set1_epi32(0x00FF00FF)), _mm256_set1_epi32(0x00800080)),
          _mm256_add_epi32(_mm256_slli_epi32(fx, 16), _mm256_sub_epi32(_mm256_set1_epi32(128), fx))};
}

FYRNEL_AVX2 inline __m256i bilinear8(const std::uint16_t* plane, const Tap8& t) {
  const __m256i q = _mm256_i32gather_epi32(reinterpret_cast<const int*>(plane), t.index, 2);
  return _mm256_madd_epi16(_mm256_maddubs_epi16(t.wy, q), t.wx);
}

FYRNEL_AVX2 inline __m256i sampleBytes8(__m256i v) {
  return _mm256_srli_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(kBiasBack + 8192)), 14);
}

// B's share in the high 16 bits of each lane, A's in the low.
FYRNEL_AVX2 inline __m256i mixBytes8(__m256i va, __m256i vb, __m256i shares) {
  const __m256i round = _mm256_set1_epi32(kBiasBack + 64);
  va = _mm256_srli_epi32(_mm256_add_epi32(va, round), 7);
  vb = _mm256_srli_epi32(_mm256_add_epi32(vb, round), 7);
  const __m256i sum = _mm256_madd_epi16(_mm256_or_si256(va, _mm256_slli_epi32(vb, 16)), shares);
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(16384)), 15);
}

// Stores the low bytes of the 8 lanes (each 0..255), the first `count` of them.
FYRNEL_AVX2 inline void storeBytes8(std::uint8_t* out, __m256i v, int count) {
  const __m256i words = _mm256_packus_epi32(v, v);        // lanes 0-3 | 4-7, as 16 bits
  const __m256i bytes = _mm256_packus_epi16(words, words);  // the same, as bytes
  const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
  if (count >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), eight);
  } else {
    alignas(16) std::uint8_t tail[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tail), eight);
    std::memcpy(out, tail, static_cast<std::size_t>(count));
  }
}

// The positions of lanes 0..7 and the step of 8 pixels (wrapping: only the
// positions of pixels inside the span are known to fit).
struct Walk8 {
  __m256i x, y, stepX, stepY;
};
FYRNEL_AVX2 inline Walk8 walk8(const Steps& s) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return {_mm256_add_epi32(_mm256_set1_epi32(s.x), _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.dx))),
          _mm256_add_epi32(_mm256_set1_epi32(s.y), _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.dy))),
          _mm256_slli_epi32(_mm256_set1_epi32(s.dx), 3), _mm256_slli_epi32(_mm256_set1_epi32(s.dy), 3)};
}
FYRNEL_AVX2 inline void advance8(Walk8& w) {
  w.x = _mm256_add_epi32(w.x, w.stepX);
  w.y = _mm256_add_epi32(w.y, w.stepY);
}

FYRNEL_AVX2 void spanOneAvx2(std::uint8_t* const* out, int n, const Planes& a, Steps s) {
  Walk8 w = walk8(s);
  for (int i = 0; i < n; i += 8, advance8(w)) {
    const Tap8 t = tap8(a, w.x, w.y);
    storeBytes8(out[0] + i, sampleBytes8(bilinear8(a.first, t)), n - i);
    if (a.second != nullptr) storeBytes8(out[1] + i, sampleBytes8(bilinear8(a.second, t)), n - i);
  }
}

FYRNEL_AVX2 void spanTwoAvx2(std::uint8_t* const* out, int n, const Planes& a, Steps sa, const Planes& b, Steps sb,
                             std::int32_t mixB) {
  const __m256i shares = _mm256_set1_epi32(mixB << 16 | (256 - mixB));
  Walk8 wa = walk8(sa), wb = walk8(sb);
  for (int i = 0; i < n; i += 8, advance8(wa), advance8(wb)) {
    const Tap8 ta = tap8(a, wa.x, wa.y), tb = tap8(b, wb.x, wb.y);
    storeBytes8(out[0] + i, mixBytes8(bilinear8(a.first, ta), bilinear8(b.first, tb), shares), n - i);
    if (a.second != nullptr) {
      storeBytes8(out[1] + i, mixBytes8(bilinear8(a.second, ta), bilinear8(b.second, tb), shares), n - i);
    }
  }
}

#undef FYRNEL_AVX2

// ---- AVX-512: 16 pixels at a time, the same arithmetic ----
//
// A run of 16 pixels of a span reads its sources along a straight line. When
// that line stays within two neighbouring rows and 31 units of a plane (a
// picture drawn at about its own size or larger, which is what a morph
// does), its 16 quads lie inside two 64-byte blocks of the plane: with
// AVX-512 VBMI both are loaded and each lane's 4 bytes picked by one
// two-table byte permute, cheaper than a gather. Other runs, and processors
// without VBMI, gather.

#define FYRNEL_AVX512 __attribute__((target("avx512f,avx512bw")))
#define FYRNEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Tap16 {
  __m512i index, wy, wx;
};

// Weights as in tap8, from positions already clamped.
struct Weights16 {
  __m512i wy, wx;
};
FYRNEL_AVX512 inline Weights16 weights16(__m512i x, __m512i y) {
  const __m512i fraction = _mm512_set1_epi32(127);
  const __m512i fx = _mm512_and_si512(_mm512_srli_epi32(x, 9), fraction);
  const __m512i fy = _mm512_and_si512(_mm512_srli_epi32(y, 9), fraction);
  return {_mm512_add_epi32(_mm512_mullo_epi32(fy, _mm512_set1_epi32(0x00FF00FF)), _mm512_set1_epi32(0x00800080)),
          _mm512_add_epi32(_mm512_slli_epi32(fx, 16), _mm512_sub_epi32(_mm512_set1_epi32(128), fx))};
}

FYRNEL_AVX512 inline void clamp16(const Planes& p, __m512i& x, __m512i& y) {
  x = _mm512_min_epi32(_mm512_max_epi32(x, _mm512_set1_epi32(-32768)), _mm512_set1_epi32(p.maxX));
  y = _mm512_min_epi32(_mm512_max_epi32(y, _mm512_set1_epi32(-32768)), _mm512_set1_epi32(p.maxY));
}

FYRNEL_AVX512 inline Tap16 tap16(const Planes& p, __m512i x, __m512i y) {
  clamp16(p, x, y);
  const Weights16 w = weights16(x, y);
  return {_mm512_add_epi32(_mm512_mullo_epi32(_mm512_srai_epi32(y, 16), _mm512_set1_epi32(p.stride)),
                           _mm512_srai_epi32(x, 16)),
          w.wy, w.wx};
}

FYRNEL_AVX512 inline __m512i weigh16(__m512i quads, const Weights16& w) {
  return _mm512_madd_epi16(_mm512_maddubs_epi16(w.wy, quads), w.wx);
}

FYRNEL_AVX512 inline __m512i bilinear16(const std::uint16_t* plane, const Tap16& t) {
  return weigh16(_mm512_i32gather_epi32(t.index, plane, 2), Weights16{t.wy, t.wx});
}

FYRNEL_AVX512 inline __m512i sampleBytes16(__m512i v) {
  return _mm512_srli_epi32(_mm512_add_epi32(v, _mm512_set1_epi32(kBiasBack + 8192)), 14);
}

FYRNEL_AVX512 inline __m512i mixBytes16(__m512i va, __m512i vb, __m512i shares) {
  const __m512i round = _mm512_set1_epi32(kBiasBack + 64);
  va = _mm512_srli_epi32(_mm512_add_epi32(va, round), 7);
  vb = _mm512_srli_epi32(_mm512_add_epi32(vb, round), 7);
  const __m512i sum = _mm512_madd_epi16(_mm512_or_si512(va, _mm512_slli_epi32(vb, 16)), shares);
  return _mm512_srli_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(16384)), 15);
}

struct Walk16 {
  __m512i x, y, stepX, stepY;
};
FYRNEL_AVX512 inline Walk16 walk16(const Steps& s) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return {_mm512_add_epi32(_mm512_set1_epi32(s.x), _mm512_mullo_epi32(lane, _mm512_set1_epi32(s.dx))),
          _mm512_add_epi32(_mm512_set1_epi32(s.y), _mm512_mullo_epi32(lane, _mm512_set1_epi32(s.dy))),
          _mm512_slli_epi32(_mm512_set1_epi32(s.dx), 4), _mm512_slli_epi32(_mm512_set1_epi32(s.dy), 4)};
}
FYRNEL_AVX512 inline void advance16(Walk16& w) {
  w.x = _mm512_add_epi32(w.x, w.stepX);
  w.y = _mm512_add_epi32(w.y, w.stepY);
}
// The lanes of the 16 pixels from i that lie inside the span.
inline __mmask16 lanesLeft(int n, int i) {
  return n - i >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << (n - i)) - 1u);
}

// The samples of one run of 16 pixels: of the first plane, returned, and of
// the second into *second when the planes have one. Gathered.
FYRNEL_AVX512 inline __m512i gatherRun16(const Planes& p, __m512i x, __m512i y, __m512i* second) {
  const Tap16 t = tap16(p, x, y);
  if (p.second != nullptr) *second = bilinear16(p.second, t);
  return bilinear16(p.first, t);
}

FYRNEL_AVX512 void spanOneAvx512(std::uint8_t* const* out, int n, const Planes& a, Steps s) {
  Walk16 w = walk16(s);
  for (int i = 0; i < n; i += 16, advance16(w)) {
    const __mmask16 keep = lanesLeft(n, i);
    __m512i second;
    const __m512i first = gatherRun16(a, w.x, w.y, &second);
    _mm512_mask_cvtepi32_storeu_epi8(out[0] + i, keep, sampleBytes16(first));
    if (a.second != nullptr) _mm512_mask_cvtepi32_storeu_epi8(out[1] + i, keep, sampleBytes16(second));
  }
}

FYRNEL_AVX512 void spanTwoAvx512(std::uint8_t* const* out, int n, const Planes& a, Steps sa, const Planes& b,
                                 Steps sb, std::int32_t mixB) {
  const __m512i shares = _mm512_set1_epi32(mixB << 16 | (256 - mixB));
  Walk16 wa = walk16(sa), wb = walk16(sb);
  for (int i = 0; i < n; i += 16, advance16(wa), advance16(wb)) {
    const __mmask16 keep = lanesLeft(n, i);
    __m512i secondA, secondB;
    const __m512i firstA = gatherRun16(a, wa.x, wa.y, &secondA);
    const __m512i firstB = gatherRun16(b, wb.x, wb.y, &secondB);
    _mm512_mask_cvtepi32_storeu_epi8(out[0] + i, keep, mixBytes16(firstA, firstB, shares));
    if (a.second != nullptr) _mm512_mask_cvtepi32_storeu_epi8(out[1] + i, keep, mixBytes16(secondA, secondB, shares));
  }
}

// Where pixels first..last of a run read: the unit at the corner of their
// window (its top row, its leftmost unit) when they fit one, and whether
// their positions need no clamping.
struct Window {
  bool fits = false, inside = false;
  std::int32_t row = 0, unit = 0;
};
inline Window windowOf(const Planes& p, const Steps& s, int first, int last) {
  const std::int64_t x0 = s.x + std::int64_t{s.dx} * first, x1 = s.x + std::int64_t{s.dx} * last;
  const std::int64_t y0 = s.y + std::int64_t{s.dy} * first, y1 = s.y + std::int64_t{s.dy} * last;
  auto clampX = [&](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, p.maxX)); };
  auto clampY = [&](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, p.maxY)); };
  const std::int32_t cx0 = clampX(x0), cx1 = clampX(x1), cy0 = clampY(y0), cy1 = clampY(y1);
  Window w;
  w.inside = cx0 == x0 && cx1 == x1 && cy0 == y0 && cy1 == y1;
  const std::int32_t u0 = cx0 >> 16, u1 = cx1 >> 16, r0 = cy0 >> 16, r1 = cy1 >> 16;
  w.unit = std::min(u0, u1);
  w.row = std::min(r0, r1);
  w.fits = std::max(u0, u1) - w.unit <= 30 && std::max(r0, r1) - w.row <= 1;
  return w;
}

// Whether every full run of 16 pixels of a span fits a window without
// clamping, so that its corner follows from its first position alone: the
// span lies inside the picture, 15 steps cover less than 30 units across
// and at most one row down. `back` is then the offset from a run's first
// position to its corner's (15 steps back where the walk goes left or up).
struct QuickRuns {
  bool quick = false;
  std::int32_t backX = 0, backY = 0;
};
inline QuickRuns quickRuns(const Planes& p, const Steps& s, int n) {
  QuickRuns q;
  if (n < 16 || std::abs(s.dx) >= (2 << 16) || std::abs(s.dy) > 65535 / 15) return q;
  const std::int64_t lastX = s.x + std::int64_t{s.dx} * (n - 1), lastY = s.y + std::int64_t{s.dy} * (n - 1);
  auto inX = [&](std::int64_t v) { return v >= -32768 && v <= p.maxX; };
  auto inY = [&](std::int64_t v) { return v >= -32768 && v <= p.maxY; };
  q.quick = inX(s.x) && inX(lastX) && inY(s.y) && inY(lastY);
  q.backX = s.dx < 0 ? 15 * s.dx : 0;
  q.backY = s.dy < 0 ? 15 * s.dy : 0;
  return q;
}
// The window of the run from pixel i, quick or not.
inline Window runWindow(const Planes& p, const Steps& s, const QuickRuns& q, int i, int last) {
  if (!q.quick || last != i + 15) return windowOf(p, s, i, last);
  Window w;
  w.fits = w.inside = true;
  w.unit = (s.x + s.dx * i + q.backX) >> 16;
  w.row = (s.y + s.dy * i + q.backY) >> 16;
  return w;
}

// The quads of the 16 lanes from a plane's two blocks at the window:
// `indices` holds, in each lane's 4 bytes, (row - window row) * 64 + (unit -
// window unit) * 2 + 0, 1, 2, 3.
FYRNEL_VBMI inline __m512i permuteQuads16(const std::uint16_t* plane, std::int32_t stride, const Window& w,
                                          __m512i indices) {
  const std::uint16_t* corner = plane + static_cast<std::ptrdiff_t>(w.row) * stride + w.unit;
  return _mm512_permutex2var_epi8(_mm512_loadu_si512(corner), indices, _mm512_loadu_si512(corner + stride));
}

// As gatherRun16, for the pixels first..last of a span (the other lanes are
// not stored): by byte permutes when they fit a window.
FYRNEL_VBMI inline __m512i run16(const Planes& p, const Window& w, __m512i x, __m512i y, __m512i* second) {
  if (!w.fits) return gatherRun16(p, x, y, second);
  if (!w.inside) clamp16(p, x, y);
  const __m512i offset =
      _mm512_add_epi32(_mm512_slli_epi32(_mm512_sub_epi32(_mm512_srai_epi32(y, 16), _mm512_set1_epi32(w.row)), 6),
                       _mm512_slli_epi32(_mm512_sub_epi32(_mm512_srai_epi32(x, 16), _mm512_set1_epi32(w.unit)), 1));
  const __m512i indices = _mm512_add_epi8(
      _mm512_shuffle_epi8(offset, _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0x00000000)),
      _mm512_set1_epi32(0x03020100));
  const Weights16 weights = weights16(x, y);
  if (p.second != nullptr) *second = weigh16(permuteQuads16(p.second, p.stride, w, indices), weights);
  return weigh16(permuteQuads16(p.first, p.stride, w, indices), weights);
}

FYRNEL_VBMI void spanOneVbmi(std::uint8_t* const* out, int n, const Planes& a, Steps s) {
  Walk16 w = walk16(s);
  const QuickRuns quick = quickRuns(a, s, n);
  for (int i = 0; i < n; i += 16, advance16(w)) {
    const __mmask16 keep = lanesLeft(n, i);
    const int last = std::min(i + 15, n - 1);
    __m512i second;
    const __m512i first = run16(a, runWindow(a, s, quick, i, last), w.x, w.y, &second);
    _mm512_mask_cvtepi32_storeu_epi8(out[0] + i, keep, sampleBytes16(first));
    if (a.second != nullptr) _mm512_mask_cvtepi32_storeu_epi8(out[1] + i, keep, sampleBytes16(second));
  }
}

FYRNEL_VBMI void spanTwoVbmi(std::uint8_t* const* out, int n, const Planes& a, Steps sa, const Planes& b, Steps sb,
                             std::int32_t mixB) {
  const __m512i shares = _mm512_set1_epi32(mixB << 16 | (256 - mixB));
  Walk16 wa = walk16(sa), wb = walk16(sb);
  const QuickRuns quickA = quickRuns(a, sa, n), quickB = quickRuns(b, sb, n);
  for (int i = 0; i < n; i += 16, advance16(wa), advance16(wb)) {
    const __mmask16 keep = lanesLeft(n, i);
    const int last = std::min(i + 15, n - 1);
    __m512i secondA, secondB;
    const __m512i firstA = run16(a, runWindow(a, sa, quickA, i, last), wa.x, wa.y, &secondA);
    const __m512i firstB = run16(b, runWindow(b, sb, quickB, i, last), wb.x, wb.y, &secondB);
    _mm512_mask_cvtepi32_storeu_epi8(out[0] + i, keep, mixBytes16(firstA, firstB, shares));
    if (a.second != nullptr) _mm512_mask_cvtepi32_storeu_epi8(out[1] + i, keep, mixBytes16(secondA, secondB, shares));
  }
}

#undef FYRNEL_VBMI
#undef FYRNEL_AVX512
#endif  // FYRNEL_X86_KERNELS

struct Kernels {
  SpanOne one;
  SpanTwo two;
};

MorphKernel widestKernel() {
  if (morphKernelAvailable(MorphKernel::Avx512Vbmi)) return MorphKernel::Avx512Vbmi;
  if (morphKernelAvailable(MorphKernel::Avx512)) return MorphKernel::Avx512;
  if (morphKernelAvailable(MorphKernel::Avx2)) return MorphKernel::Avx2;
  return MorphKernel::Plain;
}

Kernels kernelsFor(MorphKernel kernel) {
  if (kernel == MorphKernel::Best) {
    static const MorphKernel widest = widestKernel();
    kernel = widest;
  }
  if (!morphKernelAvailable(kernel)) kernel = MorphKernel::Plain;
  switch (kernel) {
#ifdef FYRNEL_X86_KERNELS
    case MorphKernel::Avx512Vbmi: return {spanOneVbmi, spanTwoVbmi};
    case MorphKernel::Avx512: return {spanOneAvx512, spanTwoAvx512};
    case MorphKernel::Avx2: return {spanOneAvx2, spanTwoAvx2};
#endif
    default: return {spanOnePlain, spanTwoPlain};
  }
}

// The span's positions when they fit the kernels' 32 bits.
inline bool fitsSteps(const Walk& w, int n, Steps& s) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 30;
  const std::int64_t last = n - 1;
  auto fits = [&](std::int64_t v) { return v > -kLimit && v < kLimit; };
  if (!(fits(w.x) && fits(w.y) && fits(w.x + w.dx * last) && fits(w.y + w.dy * last))) return false;
  s = Steps{static_cast<std::int32_t>(w.x), static_cast<std::int32_t>(w.y), static_cast<std::int32_t>(w.dx),
            static_cast<std::int32_t>(w.dy)};
  return true;
}

// Pixel i of a walk that does not fit 32 bits (a span mapped far outside
// the picture: degenerate meshes only), clamped far outside, which the
// kernels' own clamp then takes to the picture's edge.
inline Steps clampedStep(const Walk& w, int i) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 30;
  return {static_cast<std::int32_t>(std::clamp(w.x + w.dx * i, -kLimit, kLimit)),
          static_cast<std::int32_t>(std::clamp(w.y + w.dy * i, -kLimit, kLimit)), 0, 0};
}

// What one band of the frame draws: one output plane (luma) or two of one
// size (chroma), and the matching planes of the pictures (either may be
// absent).
struct PlaneJob {
  std::uint8_t* planes[2] = {nullptr, nullptr};  // the output planes' row 0; the second may be null
  int width = 0;                                 // their width (= their stride)
  std::uint8_t blank = 0;                        // the value where no triangle lies
  const std::vector<Triangle>* triangles = nullptr;
  const Planes* a = nullptr;
  const Planes* b = nullptr;
};

// Rows [top, top + rows) of a job's planes: each row blank, then every
// triangle's span over it sampled by the kernels.
void drawRows(const PlaneJob& job, int top, int rows, std::int32_t mixB, const Kernels& kernels,
              std::vector<const Triangle*>& band) {
  const int planes = job.planes[1] != nullptr ? 2 : 1;
  for (int p = 0; p < planes; ++p) {
    std::fill_n(job.planes[p] + static_cast<std::size_t>(top) * static_cast<std::size_t>(job.width),
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(job.width), job.blank);
  }
  const Planes* first = job.a != nullptr ? job.a : job.b;
  if (first == nullptr) return;
  const bool both = job.a != nullptr && job.b != nullptr;
  band.clear();
  for (const Triangle& t : *job.triangles) {
    if (t.rowLast >= top && t.rowFirst < top + rows) band.push_back(&t);
  }
  for (int row = top; row < top + rows; ++row) {
    const std::size_t rowStart = static_cast<std::size_t>(row) * static_cast<std::size_t>(job.width);
    for (const Triangle* t : band) {
      int begin = 0, end = 0;
      if (row < t->rowFirst || row > t->rowLast || !span(*t, row, job.width, begin, end)) continue;
      const int n = end - begin;
      std::uint8_t* out[2] = {job.planes[0] + rowStart + begin,
                              planes == 2 ? job.planes[1] + rowStart + begin : nullptr};
      // Picture A's map when A is drawn, else B's.
      const FixedAffine& fixedFirst = job.a != nullptr ? t->fixedA : t->fixedB;
      const Walk wa = fixedFirst.usable ? fixedWalk(fixedFirst, begin, row)
                                        : walkFrom(job.a != nullptr ? t->a : t->b, begin, row);
      Steps sa{}, sb{};
      if (!both) {
        if (fitsSteps(wa, n, sa)) {
          kernels.one(out, n, *first, sa);
        } else {
          for (int i = 0; i < n; ++i) {
            std::uint8_t* pixel[2] = {out[0] + i, out[1] != nullptr ? out[1] + i : nullptr};
            spanOnePlain(pixel, 1, *first, clampedStep(wa, i));
          }
        }
        continue;
      }
      const Walk wb = t->fixedB.usable ? fixedWalk(t->fixedB, begin, row) : walkFrom(t->b, begin, row);
      if (fitsSteps(wa, n, sa) && fitsSteps(wb, n, sb)) {
        kernels.two(out, n, *job.a, sa, *job.b, sb, mixB);
      } else {
        for (int i = 0; i < n; ++i) {
          std::uint8_t* pixel[2] = {out[0] + i, out[1] != nullptr ? out[1] + i : nullptr};
          spanTwoPlain(pixel, 1, *job.a, clampedStep(wa, i), *job.b, clampedStep(wb, i), mixB);
        }
      }
    }
  }
}

}  // namespace

bool morphKernelAvailable(MorphKernel kernel) {
  switch (kernel) {
    case MorphKernel::Best:
    case MorphKernel::Plain: return true;
#ifdef FYRNEL_X86_KERNELS
    case MorphKernel::Avx2: return __builtin_cpu_supports("avx2") != 0;
    case MorphKernel::Avx512: return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    case MorphKernel::Avx512Vbmi:
      return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
             __builtin_cpu_supports("avx512vbmi") != 0;
#else
    case MorphKernel::Avx2:
    case MorphKernel::Avx512:
    case MorphKernel::Avx512Vbmi: return false;
#endif
  }
  return false;
}

void drawMorphYuv(YuvFrame& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                  const trimesh& meshB, const trimesh& destination, float alpha, int workers, MorphKernel kernel) {
  if (out.width <= 0 || out.height <= 0 || out.width % 2 != 0 || out.height % 2 != 0 ||
      out.data.size() != out.lumaSize() + 2 * out.chromaSize()) {
    return;
  }
  const bool useA = alpha > 0.0f && a != nullptr && a->width() > 0 && a->hasYuv();
  const bool useB = alpha < 1.0f && b != nullptr && b->width() > 0 && b->hasYuv();
  // Picture B's share in 1/256, as an 8-bit blend.
  const auto mixB = static_cast<std::int32_t>(std::clamp(std::lround((1.0f - alpha) * 256.0f), 0L, 255L));
  const MorphSource* sa = useA ? a : nullptr;
  const MorphSource* sb = useB ? b : nullptr;
  // Luma on the frame's pixels; chroma on the half-size grid, whose sample
  // (i, j) lies at the centre of the frame's block (2i..2i+1, 2j..2j+1): the
  // same triangles scaled by one half.
  std::vector<Triangle> lumaTriangles = setUp(out.width, out.height, sa, meshA, sb, meshB, destination);
  std::vector<Triangle> chromaTriangles =
      setUp(out.chromaWidth(), out.chromaHeight(), sa, meshA, sb, meshB, destination);
  // A picture's half-size chroma: its sample (i, j) is the mean of pixels
  // 2i..2i+1, 2j..2j+1, centred on 2i + 0.5, 2j + 0.5 in pixel terms.
  const bool halfA = sa != nullptr && sa->hasHalfChroma(), halfB = sb != nullptr && sb->hasHalfChroma();
  for (Triangle& t : chromaTriangles) {
    for (Affine* m : {halfA ? &t.a : nullptr, halfB ? &t.b : nullptr}) {
      if (m == nullptr) continue;
      m->x0 = (m->x0 - 0.5f) * 0.5f;
      m->y0 = (m->y0 - 0.5f) * 0.5f;
      m->xx *= 0.5f;
      m->xy *= 0.5f;
      m->yx *= 0.5f;
      m->yy *= 0.5f;
    }
  }
  fixWalks(lumaTriangles, std::max(out.width, out.height));
  fixWalks(chromaTriangles, std::max(out.chromaWidth(), out.chromaHeight()));
  Planes luma[2], chroma[2];
  if (sa != nullptr) {
    luma[0] = Planes(sa->luma(), nullptr);
    chroma[0] = Planes(sa->chromaBlue(), &sa->chromaRed());
  }
  if (sb != nullptr) {
    luma[1] = Planes(sb->luma(), nullptr);
    chroma[1] = Planes(sb->chromaBlue(), &sb->chromaRed());
  }
  PlaneJob lumaJob, chromaJob;
  lumaJob.planes[0] = out.y();
  lumaJob.width = out.width;
  lumaJob.blank = 16;
  lumaJob.triangles = &lumaTriangles;
  lumaJob.a = sa != nullptr ? &luma[0] : nullptr;
  lumaJob.b = sb != nullptr ? &luma[1] : nullptr;
  chromaJob.planes[0] = out.u();
  chromaJob.planes[1] = out.v();
  chromaJob.width = out.chromaWidth();
  chromaJob.blank = 128;
  chromaJob.triangles = &chromaTriangles;
  chromaJob.a = sa != nullptr ? &chroma[0] : nullptr;
  chromaJob.b = sb != nullptr ? &chroma[1] : nullptr;
  const Kernels kernels = kernelsFor(kernel);
  const int chunks = (out.height + kChunkRows - 1) / kChunkRows;
  std::atomic<int> next{0};
  auto work = [&] {
    std::vector<const Triangle*> band;
    for (int chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1)) {
      const int top = chunk * kChunkRows;
      const int rows = std::min(kChunkRows, out.height - top);
      drawRows(lumaJob, top, rows, mixB, kernels, band);
      drawRows(chromaJob, top / 2, rows / 2, mixB, kernels, band);
    }
  };
  std::vector<std::thread> helpers;
  for (int i = 1; i < std::max(1, workers); ++i) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
}

void drawMorphBgra(cv::Mat& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                   const trimesh& meshB, const trimesh& destination, float alpha, int workers) {
  if (out.empty() || out.type() != CV_8UC4) return;
  drawChunks(out.cols, out.rows, a, meshA, b, meshB, destination, alpha, workers,
             [&](const std::uint32_t* bgrx, int top, int rows) {
               for (int r = 0; r < rows; ++r) {
                 std::copy_n(bgrx + static_cast<std::size_t>(r) * static_cast<std::size_t>(out.cols), out.cols,
                             out.ptr<std::uint32_t>(top + r));
               }
             });
}

}  // namespace fyrnel
