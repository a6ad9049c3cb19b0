#include "render/CpuMorph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

// GCC 12 takes the intrinsics' deliberately undefined starting values for
// uninitialised uses (its bug 105593); the warnings point into the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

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
  out.pairs.resize(static_cast<std::size_t>(w + 2) * static_cast<std::size_t>(h + 1));
  for (int y = -1; y < h; ++y) {
    const std::uint8_t* top = plane.ptr<std::uint8_t>(std::max(y, 0));
    const std::uint8_t* bottom = plane.ptr<std::uint8_t>(std::min(y + 1, h - 1));
    std::uint16_t* row = out.pairs.data() + static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(out.stride);
    for (int x = -1; x <= w; ++x) {
      const int c = std::clamp(x, 0, w - 1);
      row[x + 1] = static_cast<std::uint16_t>(top[c] | bottom[c] << 8);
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

struct Triangle {
  double px[3], py[3];  // corners in frame pixels
  Edge edges[3];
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
  first = std::max(0, static_cast<int>(std::ceil(left - 0.5)));
  end = std::min(width, static_cast<int>(std::ceil(right - 0.5)));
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

// ---- plain C++ (any x86-64) ----

// Where a sample reads: its unit and its fractions.
struct Tap {
  std::int32_t index, fx, fy;
};
inline Tap tapAt(const Planes& p, std::int32_t x, std::int32_t y) {
  x = std::clamp(x, -32768, p.maxX);
  y = std::clamp(y, -32768, p.maxY);
  return {(y >> 16) * p.stride + (x >> 16), (x >> 8) & 255, (y >> 8) & 255};
}
// The bilinear sample of the 2 x 2 neighbourhood read from a unit on, 8.16
// fixed point.
inline std::int32_t bilinear(const std::uint16_t* unit, std::int32_t fx, std::int32_t fy) {
  std::uint32_t q = 0;
  std::memcpy(&q, unit, sizeof q);  // x86 is little-endian: the first unit is the low half
  const auto p00 = static_cast<std::int32_t>(q & 255u), p10 = static_cast<std::int32_t>((q >> 8) & 255u);
  const auto p01 = static_cast<std::int32_t>((q >> 16) & 255u), p11 = static_cast<std::int32_t>(q >> 24);
  const std::int32_t top = (p00 << 8) + (p01 - p00) * fx;
  const std::int32_t bottom = (p10 << 8) + (p11 - p10) * fx;
  return (top << 8) + (bottom - top) * fy;
}
inline std::uint8_t sampleByte(std::int32_t v) { return static_cast<std::uint8_t>((v + 32768) >> 16); }
inline std::uint8_t mixByte(std::int32_t va, std::int32_t vb, std::int32_t mixB) {
  return static_cast<std::uint8_t>((((va + 128) >> 8) * (256 - mixB) + ((vb + 128) >> 8) * mixB + 32768) >> 16);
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

// ---- AVX2: 8 pixels at a time, the same arithmetic ----
//
// The compiler does not turn the plain loops' table reads into gather
// instructions (it reads them one by one), so the vector kernels are written
// out. Lanes past the span's end compute clamped positions too (their reads
// stay inside the planes) and are not stored.

#define FYRNEL_AVX2 __attribute__((target("avx2")))

struct Tap8 {
  __m256i index, fx, fy;
};

FYRNEL_AVX2 inline Tap8 tap8(const Planes& p, __m256i x, __m256i y) {
  x = _mm256_min_epi32(_mm256_max_epi32(x, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(p.maxX));
  y = _mm256_min_epi32(_mm256_max_epi32(y, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(p.maxY));
  const __m256i byte = _mm256_set1_epi32(255);
  return {_mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 16), _mm256_set1_epi32(p.stride)),
                           _mm256_srai_epi32(x, 16)),
          _mm256_and_si256(_mm256_srli_epi32(x, 8), byte), _mm256_and_si256(_mm256_srli_epi32(y, 8), byte)};
}

FYRNEL_AVX2 inline __m256i bilinear8(const std::uint16_t* plane, const Tap8& t) {
  const __m256i q = _mm256_i32gather_epi32(reinterpret_cast<const int*>(plane), t.index, 2);
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i p00 = _mm256_and_si256(q, byte), p10 = _mm256_and_si256(_mm256_srli_epi32(q, 8), byte);
  const __m256i p01 = _mm256_and_si256(_mm256_srli_epi32(q, 16), byte), p11 = _mm256_srli_epi32(q, 24);
  const __m256i top = _mm256_add_epi32(_mm256_slli_epi32(p00, 8), _mm256_mullo_epi32(_mm256_sub_epi32(p01, p00), t.fx));
  const __m256i bottom =
      _mm256_add_epi32(_mm256_slli_epi32(p10, 8), _mm256_mullo_epi32(_mm256_sub_epi32(p11, p10), t.fx));
  return _mm256_add_epi32(_mm256_slli_epi32(top, 8), _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), t.fy));
}

FYRNEL_AVX2 inline __m256i sampleBytes8(__m256i v) {
  return _mm256_srli_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(32768)), 16);
}

FYRNEL_AVX2 inline __m256i mixBytes8(__m256i va, __m256i vb, __m256i mixA, __m256i mixB) {
  const __m256i half = _mm256_set1_epi32(128);
  va = _mm256_srli_epi32(_mm256_add_epi32(va, half), 8);
  vb = _mm256_srli_epi32(_mm256_add_epi32(vb, half), 8);
  const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(va, mixA), _mm256_mullo_epi32(vb, mixB));
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32768)), 16);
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
  const __m256i shareA = _mm256_set1_epi32(256 - mixB), shareB = _mm256_set1_epi32(mixB);
  Walk8 wa = walk8(sa), wb = walk8(sb);
  for (int i = 0; i < n; i += 8, advance8(wa), advance8(wb)) {
    const Tap8 ta = tap8(a, wa.x, wa.y), tb = tap8(b, wb.x, wb.y);
    storeBytes8(out[0] + i, mixBytes8(bilinear8(a.first, ta), bilinear8(b.first, tb), shareA, shareB), n - i);
    if (a.second != nullptr) {
      storeBytes8(out[1] + i, mixBytes8(bilinear8(a.second, ta), bilinear8(b.second, tb), shareA, shareB), n - i);
    }
  }
}

#undef FYRNEL_AVX2

// ---- AVX-512: 16 pixels at a time, the same arithmetic ----

#define FYRNEL_AVX512 __attribute__((target("avx512f")))

struct Tap16 {
  __m512i index, fx, fy;
};

FYRNEL_AVX512 inline Tap16 tap16(const Planes& p, __m512i x, __m512i y) {
  x = _mm512_min_epi32(_mm512_max_epi32(x, _mm512_set1_epi32(-32768)), _mm512_set1_epi32(p.maxX));
  y = _mm512_min_epi32(_mm512_max_epi32(y, _mm512_set1_epi32(-32768)), _mm512_set1_epi32(p.maxY));
  const __m512i byte = _mm512_set1_epi32(255);
  return {_mm512_add_epi32(_mm512_mullo_epi32(_mm512_srai_epi32(y, 16), _mm512_set1_epi32(p.stride)),
                           _mm512_srai_epi32(x, 16)),
          _mm512_and_si512(_mm512_srli_epi32(x, 8), byte), _mm512_and_si512(_mm512_srli_epi32(y, 8), byte)};
}

FYRNEL_AVX512 inline __m512i bilinear16(const std::uint16_t* plane, const Tap16& t) {
  const __m512i q = _mm512_i32gather_epi32(t.index, plane, 2);
  const __m512i byte = _mm512_set1_epi32(255);
  const __m512i p00 = _mm512_and_si512(q, byte), p10 = _mm512_and_si512(_mm512_srli_epi32(q, 8), byte);
  const __m512i p01 = _mm512_and_si512(_mm512_srli_epi32(q, 16), byte), p11 = _mm512_srli_epi32(q, 24);
  const __m512i top = _mm512_add_epi32(_mm512_slli_epi32(p00, 8), _mm512_mullo_epi32(_mm512_sub_epi32(p01, p00), t.fx));
  const __m512i bottom =
      _mm512_add_epi32(_mm512_slli_epi32(p10, 8), _mm512_mullo_epi32(_mm512_sub_epi32(p11, p10), t.fx));
  return _mm512_add_epi32(_mm512_slli_epi32(top, 8), _mm512_mullo_epi32(_mm512_sub_epi32(bottom, top), t.fy));
}

FYRNEL_AVX512 inline __m512i sampleBytes16(__m512i v) {
  return _mm512_srli_epi32(_mm512_add_epi32(v, _mm512_set1_epi32(32768)), 16);
}

FYRNEL_AVX512 inline __m512i mixBytes16(__m512i va, __m512i vb, __m512i mixA, __m512i mixB) {
  const __m512i half = _mm512_set1_epi32(128);
  va = _mm512_srli_epi32(_mm512_add_epi32(va, half), 8);
  vb = _mm512_srli_epi32(_mm512_add_epi32(vb, half), 8);
  const __m512i sum = _mm512_add_epi32(_mm512_mullo_epi32(va, mixA), _mm512_mullo_epi32(vb, mixB));
  return _mm512_srli_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(32768)), 16);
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

FYRNEL_AVX512 void spanOneAvx512(std::uint8_t* const* out, int n, const Planes& a, Steps s) {
  Walk16 w = walk16(s);
  for (int i = 0; i < n; i += 16, advance16(w)) {
    const __mmask16 keep = lanesLeft(n, i);
    const Tap16 t = tap16(a, w.x, w.y);
    _mm512_mask_cvtepi32_storeu_epi8(out[0] + i, keep, sampleBytes16(bilinear16(a.first, t)));
    if (a.second != nullptr) _mm512_mask_cvtepi32_storeu_epi8(out[1] + i, keep, sampleBytes16(bilinear16(a.second, t)));
  }
}

FYRNEL_AVX512 void spanTwoAvx512(std::uint8_t* const* out, int n, const Planes& a, Steps sa, const Planes& b,
                                 Steps sb, std::int32_t mixB) {
  const __m512i shareA = _mm512_set1_epi32(256 - mixB), shareB = _mm512_set1_epi32(mixB);
  Walk16 wa = walk16(sa), wb = walk16(sb);
  for (int i = 0; i < n; i += 16, advance16(wa), advance16(wb)) {
    const __mmask16 keep = lanesLeft(n, i);
    const Tap16 ta = tap16(a, wa.x, wa.y), tb = tap16(b, wb.x, wb.y);
    _mm512_mask_cvtepi32_storeu_epi8(out[0] + i, keep,
                                     mixBytes16(bilinear16(a.first, ta), bilinear16(b.first, tb), shareA, shareB));
    if (a.second != nullptr) {
      _mm512_mask_cvtepi32_storeu_epi8(
          out[1] + i, keep, mixBytes16(bilinear16(a.second, ta), bilinear16(b.second, tb), shareA, shareB));
    }
  }
}

#undef FYRNEL_AVX512

struct Kernels {
  SpanOne one;
  SpanTwo two;
};

MorphKernel widestKernel() {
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
    case MorphKernel::Avx512: return {spanOneAvx512, spanTwoAvx512};
    case MorphKernel::Avx2: return {spanOneAvx2, spanTwoAvx2};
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
      const Walk wa = walkFrom(job.a != nullptr ? t->a : t->b, begin, row);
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
      const Walk wb = walkFrom(t->b, begin, row);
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
    case MorphKernel::Avx2: return __builtin_cpu_supports("avx2") != 0;
    case MorphKernel::Avx512: return __builtin_cpu_supports("avx512f") != 0;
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
  const std::vector<Triangle> lumaTriangles = setUp(out.width, out.height, sa, meshA, sb, meshB, destination);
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
