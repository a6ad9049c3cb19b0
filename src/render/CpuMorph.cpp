#include "render/CpuMorph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace fyrnel {

namespace {

// BT.709 limited range in 16-bit fixed point, from 8-bit R, G, B.
constexpr std::int32_t kYr = 11966, kYg = 40254, kYb = 4064;
constexpr std::int32_t kUr = -6596, kUg = -22189, kUb = 28784;
constexpr std::int32_t kVr = 28784, kVg = -26145, kVb = -2639;

inline std::uint8_t clampByte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The 2 x 2 neighbourhoods of an 8-bit plane (CV_8UC1), edges repeated.
void makeQuads(const cv::Mat& plane, QuadPlane& out) {
  const int w = plane.cols, h = plane.rows;
  out.width = w;
  out.height = h;
  out.stride = w + 1;
  out.quads.resize(static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1));
  for (int y = -1; y < h; ++y) {
    const std::uint8_t* top = plane.ptr<std::uint8_t>(std::max(y, 0));
    const std::uint8_t* bottom = plane.ptr<std::uint8_t>(std::min(y + 1, h - 1));
    std::uint32_t* q = out.quads.data() + static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(out.stride);
    for (int x = -1; x < w; ++x) {
      const int left = std::max(x, 0), right = std::min(x + 1, w - 1);
      q[x + 1] = static_cast<std::uint32_t>(top[left]) | static_cast<std::uint32_t>(top[right]) << 8 |
                 static_cast<std::uint32_t>(bottom[left]) << 16 | static_cast<std::uint32_t>(bottom[right]) << 24;
    }
  }
}

}  // namespace

std::shared_ptr<const MorphSource> MorphSource::fromPixels(const cv::Mat& bgr, MorphSourceForm form) {
  auto out = std::make_shared<MorphSource>();
  if (bgr.empty() || bgr.type() != CV_8UC3) return out;
  if (form != MorphSourceForm::Yuv) {
    cv::Mat bgrx;
    cv::cvtColor(bgr, bgrx, cv::COLOR_BGR2BGRA);
    cv::copyMakeBorder(bgrx, out->padded_, 1, 1, 1, 1, cv::BORDER_REPLICATE);
  }
  if (form != MorphSourceForm::Bgra) {
    // All three at full size: the movie's chroma samples are taken at the
    // centres of its 2 x 2 blocks from these (a picture's own half-size chroma
    // would blur fine colour detail a second time).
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
    makeQuads(y, out->luma_);
    makeQuads(u, out->chromaBlue_);
    makeQuads(v, out->chromaRed_);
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
inline Walk walkFrom(const Affine& m, int x, int row) {
  const double xc = x + 0.5, yc = row + 0.5;
  return {std::llround((m.x0 + static_cast<double>(m.xx) * xc + static_cast<double>(m.xy) * yc) * 65536.0),
          std::llround((m.y0 + static_cast<double>(m.yx) * xc + static_cast<double>(m.yy) * yc) * 65536.0),
          std::llround(static_cast<double>(m.xx) * 65536.0), std::llround(static_cast<double>(m.yx) * 65536.0)};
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

// One quad plane of a source read through 16.16 fixed-point coordinates
// (pixel centres at whole numbers), clamped to the picture's edge as GL's
// CLAMP_TO_EDGE does, with 8-bit fractions as GL's samplers use.
struct PlaneReader {
  const std::uint32_t* __restrict origin = nullptr;
  std::int32_t stride = 0;
  std::int32_t maxX = 0, maxY = 0;  // (width - 0.5) and (height - 0.5), fixed point

  PlaneReader() = default;
  explicit PlaneReader(const QuadPlane& plane)
      : origin(plane.origin()), stride(plane.stride), maxX((plane.width << 16) - 32768),
        maxY((plane.height << 16) - 32768) {}

  // The bilinear sample at (x, y), 8.16 fixed point.
  std::int32_t at(std::int32_t x, std::int32_t y) const {
    x = std::clamp(x, -32768, maxX);
    y = std::clamp(y, -32768, maxY);
    const std::uint32_t q = origin[(y >> 16) * stride + (x >> 16)];
    const std::int32_t fx = (x >> 8) & 255, fy = (y >> 8) & 255;
    const auto p00 = static_cast<std::int32_t>(q & 255u), p01 = static_cast<std::int32_t>((q >> 8) & 255u);
    const auto p10 = static_cast<std::int32_t>((q >> 16) & 255u), p11 = static_cast<std::int32_t>(q >> 24);
    const std::int32_t top = (p00 << 8) + (p01 - p00) * fx;
    const std::int32_t bottom = (p10 << 8) + (p11 - p10) * fx;
    return (top << 8) + (bottom - top) * fy;
  }
};

// The source positions (16.16) of n pixels along a walk, into x and y. A
// walk whose positions do not fit 32 bits (a span mapped far outside the
// picture: degenerate meshes only) is clamped far outside, which the
// sampler's own clamp then takes to the picture's edge.
inline void walkPositions(std::int32_t* x, std::int32_t* y, int n, const Walk& w) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 30;
  const std::int64_t last = n - 1;
  auto fits = [&](std::int64_t v) { return v > -kLimit && v < kLimit; };
  if (fits(w.x) && fits(w.y) && fits(w.x + w.dx * last) && fits(w.y + w.dy * last)) {
    const auto x0 = static_cast<std::int32_t>(w.x), y0 = static_cast<std::int32_t>(w.y);
    const auto dx = static_cast<std::int32_t>(w.dx), dy = static_cast<std::int32_t>(w.dy);
    for (int i = 0; i < n; ++i) {
      x[i] = x0 + i * dx;
      y[i] = y0 + i * dy;
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<std::int32_t>(std::clamp(w.x + w.dx * i, -kLimit, kLimit));
    y[i] = static_cast<std::int32_t>(std::clamp(w.y + w.dy * i, -kLimit, kLimit));
  }
}

// One row of an output plane from the source positions of its pixels:
// picture A alone, or both mixed with B's share mixB / 256; `blank` where no
// triangle covers the pixel. Whole rows, so the vector loops run long. The
// readers are copies, so that their fields are known not to change in the
// loop, and the loops are functions of their own, not inlined, so that the
// compiler knows the output is no picture's plane. Built for AVX-512
// (x86-64-v4), AVX2 and plain x86-64, chosen when the program is loaded.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void sampleRowOne(
    std::uint8_t* __restrict out, int n, const std::int32_t* __restrict ax, const std::int32_t* __restrict ay,
    const std::uint8_t* __restrict covered, const PlaneReader a, std::uint8_t blank) {
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>((a.at(ax[i], ay[i]) + 32768) >> 16);
    out[i] = covered[i] != 0 ? v : blank;
  }
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void sampleRowTwo(
    std::uint8_t* __restrict out, int n, const std::int32_t* __restrict ax, const std::int32_t* __restrict ay,
    const std::int32_t* __restrict bx, const std::int32_t* __restrict by, const std::uint8_t* __restrict covered,
    const PlaneReader a, const PlaneReader b, std::int32_t mixB, std::uint8_t blank) {
  const std::int32_t mixA = 256 - mixB;
  for (int i = 0; i < n; ++i) {
    const std::int32_t va = (a.at(ax[i], ay[i]) + 128) >> 8;
    const std::int32_t vb = (b.at(bx[i], by[i]) + 128) >> 8;
    const auto v = static_cast<std::uint8_t>((va * mixA + vb * mixB + 32768) >> 16);
    out[i] = covered[i] != 0 ? v : blank;
  }
}

// What one band of the frame draws: a plane of the output and the matching
// planes of the pictures (either may be absent).
struct PlaneJob {
  std::uint8_t* plane = nullptr;  // the output plane's row 0
  int width = 0;                  // its width (= its stride)
  std::uint8_t blank = 0;         // the value where no triangle lies
  const std::vector<Triangle>* triangles = nullptr;
  const PlaneReader* a = nullptr;
  const PlaneReader* b = nullptr;
};

// A worker's rows of source positions and coverage, reused row after row.
struct RowScratch {
  std::vector<std::int32_t> ax, ay, bx, by;
  std::vector<std::uint8_t> covered;
  std::vector<const Triangle*> band;  // the triangles touching the band
  explicit RowScratch(int width)
      : ax(static_cast<std::size_t>(width)), ay(ax), bx(ax), by(ax), covered(static_cast<std::size_t>(width)) {}
};

// Rows [top, top + rows) of one output plane.
void drawRows(const PlaneJob& job, int top, int rows, std::int32_t mixB, RowScratch& scratch) {
  const PlaneReader* first = job.a != nullptr ? job.a : job.b;
  if (first == nullptr) {
    std::fill_n(job.plane + static_cast<std::size_t>(top) * static_cast<std::size_t>(job.width),
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(job.width), job.blank);
    return;
  }
  const bool both = job.a != nullptr && job.b != nullptr;
  scratch.band.clear();
  for (const Triangle& t : *job.triangles) {
    if (t.rowLast >= top && t.rowFirst < top + rows) scratch.band.push_back(&t);
  }
  for (int row = top; row < top + rows; ++row) {
    std::uint8_t* out = job.plane + static_cast<std::size_t>(row) * static_cast<std::size_t>(job.width);
    std::fill_n(scratch.covered.begin(), job.width, std::uint8_t{0});
    bool any = false;
    for (const Triangle* t : scratch.band) {
      int begin = 0, end = 0;
      if (row < t->rowFirst || row > t->rowLast || !span(*t, row, job.width, begin, end)) continue;
      any = true;
      const int n = end - begin;
      std::fill_n(scratch.covered.begin() + begin, n, std::uint8_t{1});
      // Picture A's map when A is drawn, else B's.
      walkPositions(scratch.ax.data() + begin, scratch.ay.data() + begin, n,
                    walkFrom(job.a != nullptr ? t->a : t->b, begin, row));
      if (both) walkPositions(scratch.bx.data() + begin, scratch.by.data() + begin, n, walkFrom(t->b, begin, row));
    }
    if (!any) {
      std::fill_n(out, job.width, job.blank);
    } else if (both) {
      sampleRowTwo(out, job.width, scratch.ax.data(), scratch.ay.data(), scratch.bx.data(), scratch.by.data(),
                   scratch.covered.data(), *job.a, *job.b, mixB, job.blank);
    } else {
      sampleRowOne(out, job.width, scratch.ax.data(), scratch.ay.data(), scratch.covered.data(), *first, job.blank);
    }
  }
}

// One band: luma rows [top, top + rows) and the chroma rows under them (top
// and rows even).
void drawBand(const PlaneJob* jobs, int top, int rows, std::int32_t mixB, RowScratch& scratch) {
  drawRows(jobs[0], top, rows, mixB, scratch);
  drawRows(jobs[1], top / 2, rows / 2, mixB, scratch);
  drawRows(jobs[2], top / 2, rows / 2, mixB, scratch);
}

}  // namespace

void drawMorphYuv(YuvFrame& out, const MorphSource* a, const trimesh& meshA, const MorphSource* b,
                  const trimesh& meshB, const trimesh& destination, float alpha, int workers) {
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
  const std::vector<Triangle> chromaTriangles =
      setUp(out.chromaWidth(), out.chromaHeight(), sa, meshA, sb, meshB, destination);
  PlaneReader readers[6];
  auto reader = [&](const MorphSource* s, int plane) -> const PlaneReader* {
    if (s == nullptr) return nullptr;
    const int slot = (s == sa ? 0 : 3) + plane;
    const QuadPlane& q = plane == 0 ? s->luma() : plane == 1 ? s->chromaBlue() : s->chromaRed();
    readers[slot] = PlaneReader(q);
    return &readers[slot];
  };
  const PlaneJob jobs[3] = {
      {out.y(), out.width, 16, &lumaTriangles, reader(sa, 0), reader(sb, 0)},
      {out.u(), out.chromaWidth(), 128, &chromaTriangles, reader(sa, 1), reader(sb, 1)},
      {out.v(), out.chromaWidth(), 128, &chromaTriangles, reader(sa, 2), reader(sb, 2)},
  };
  const int chunks = (out.height + kChunkRows - 1) / kChunkRows;
  std::atomic<int> next{0};
  auto work = [&] {
    RowScratch scratch(out.width);
    for (int chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1)) {
      const int top = chunk * kChunkRows;
      drawBand(jobs, top, std::min(kChunkRows, out.height - top), mixB, scratch);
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
