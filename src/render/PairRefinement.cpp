#include "render/PairRefinement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <map>
#include <utility>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "render/CpuMorph.h"

namespace fyrnel {
namespace {

// The flow is measured on pictures this long on their longer side.
constexpr int kWorkingSide = 320;
// Shares of the working picture's longer side: the smoothing's standard
// deviation, the largest displacement, the width of the fade at the edge and
// the shortest edge subdivision bothers to split.
constexpr double kSmoothing = 0.03;
constexpr double kLargestShift = 0.05;
constexpr double kEdgeFade = 0.08;
constexpr double kShortestSplit = 0.03;
// The refined mesh's triangles at most: every triangle costs the renderers a
// setup per row it spans, so the budget keeps a frame's drawing time within
// about a third above the plain mesh's.
constexpr std::size_t kTriangleBudget = 560;

struct Vertex {
  cv::Point2f h, a, b;  // halfway, picture A, picture B (mesh space)
};
using Triangle = std::array<Vertex, 3>;

Vertex middle(const Vertex& p, const Vertex& q) {
  return {(p.h + q.h) * 0.5f, (p.a + q.a) * 0.5f, (p.b + q.b) * 0.5f};
}

// Splits every edge longer than `length` (halfway space, in working pixels)
// at its middle: a triangle with one, two or three long edges becomes two,
// three or four, keeping its orientation.
std::vector<Triangle> split(const std::vector<Triangle>& in, float length, cv::Size2f scale) {
  auto isLong = [&](const Vertex& p, const Vertex& q) {
    const float dx = (p.h.x - q.h.x) * scale.width, dy = (p.h.y - q.h.y) * scale.height;
    return dx * dx + dy * dy > length * length;
  };
  std::vector<Triangle> out;
  out.reserve(in.size() * 2);
  for (const Triangle& t : in) {
    const bool s[3] = {isLong(t[0], t[1]), isLong(t[1], t[2]), isLong(t[2], t[0])};
    const int count = int(s[0]) + int(s[1]) + int(s[2]);
    if (count == 0) {
      out.push_back(t);
      continue;
    }
    if (count == 3) {
      const Vertex m0 = middle(t[0], t[1]), m1 = middle(t[1], t[2]), m2 = middle(t[2], t[0]);
      out.push_back({t[0], m0, m2});
      out.push_back({m0, t[1], m1});
      out.push_back({m2, m1, t[2]});
      out.push_back({m0, m1, m2});
      continue;
    }
    // Turn the triangle (keeping its orientation) so that edge 0 is split
    // and, with two splits, edge 1 too.
    int k = 0;
    if (count == 1) {
      while (!s[k]) ++k;
    } else {
      while (s[k]) ++k;  // the edge not split
      k = (k + 1) % 3;
    }
    const Vertex& p0 = t[k];
    const Vertex& p1 = t[(k + 1) % 3];
    const Vertex& p2 = t[(k + 2) % 3];
    const Vertex m0 = middle(p0, p1);
    if (count == 1) {
      out.push_back({p0, m0, p2});
      out.push_back({m0, p1, p2});
    } else {
      const Vertex m1 = middle(p1, p2);
      out.push_back({m0, p1, m1});
      out.push_back({p0, m0, m1});
      out.push_back({p0, m1, p2});
    }
  }
  return out;
}

float signedArea(cv::Point2f p, cv::Point2f q, cv::Point2f r) {
  return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

// Where a halfway point lies in pictures A and B: through the affine map of
// the original triangle that holds it. False outside every triangle.
bool locate(const std::vector<Triangle>& original, cv::Point2f p, cv::Point2f& a, cv::Point2f& b) {
  for (const Triangle& t : original) {
    const float area = signedArea(t[0].h, t[1].h, t[2].h);
    if (std::abs(area) < 1e-12f) continue;
    const float w0 = signedArea(p, t[1].h, t[2].h) / area;
    const float w1 = signedArea(t[0].h, p, t[2].h) / area;
    const float w2 = 1.0f - w0 - w1;
    constexpr float kSlack = -1e-5f;
    if (w0 < kSlack || w1 < kSlack || w2 < kSlack) continue;
    a = t[0].a * w0 + t[1].a * w1 + t[2].a * w2;
    b = t[0].b * w0 + t[1].b * w1 + t[2].b * w2;
    return true;
  }
  return false;
}

cv::Mat warpToHalfway(const cv::Mat& picture, cv::Size size, const trimesh& mesh, const trimesh& halfway) {
  cv::Mat small;
  cv::resize(picture, small, size, 0, 0, cv::INTER_AREA);
  const auto source = MorphSource::fromPixels(small, MorphSourceForm::Bgra);
  cv::Mat warped(size, CV_8UC4, cv::Scalar::all(0));
  drawMorphBgra(warped, source.get(), mesh, nullptr, mesh, halfway, 1.0f, 1);
  cv::Mat grey;
  cv::cvtColor(warped, grey, cv::COLOR_BGRA2GRAY);
  return grey;
}

// The flow from A's warp to B's (B at p + F(p) shows what A shows at p), in
// working pixels: smoothed, limited in length and faded out at the edge.
cv::Mat confinedFlow(const cv::Mat& greyA, const cv::Mat& greyB) {
  cv::Mat flow;
  cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
  dis->calc(greyA, greyB, flow);
  const double side = std::max(greyA.cols, greyA.rows);
  cv::GaussianBlur(flow, flow, cv::Size(), kSmoothing * side, kSmoothing * side, cv::BORDER_REPLICATE);
  const float largest = static_cast<float>(kLargestShift * side);
  const float fade = static_cast<float>(kEdgeFade * side);
  for (int y = 0; y < flow.rows; ++y) {
    auto* row = flow.ptr<cv::Point2f>(y);
    for (int x = 0; x < flow.cols; ++x) {
      cv::Point2f& f = row[x];
      const float length = std::hypot(f.x, f.y);
      if (length > largest) f *= largest / length;
      const float edge = static_cast<float>(std::min({x, y, flow.cols - 1 - x, flow.rows - 1 - y}));
      f *= std::clamp(edge / fade, 0.0f, 1.0f);
    }
  }
  return flow;
}

cv::Point2f sampleFlow(const cv::Mat& flow, cv::Point2f h) {
  const float x = std::clamp(h.x * static_cast<float>(flow.cols) - 0.5f, 0.0f, static_cast<float>(flow.cols - 1));
  const float y = std::clamp(h.y * static_cast<float>(flow.rows) - 0.5f, 0.0f, static_cast<float>(flow.rows - 1));
  const int x0 = std::min(static_cast<int>(x), flow.cols - 2), y0 = std::min(static_cast<int>(y), flow.rows - 2);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const auto& f00 = flow.at<cv::Point2f>(y0, x0);
  const auto& f01 = flow.at<cv::Point2f>(y0, x0 + 1);
  const auto& f10 = flow.at<cv::Point2f>(y0 + 1, x0);
  const auto& f11 = flow.at<cv::Point2f>(y0 + 1, x0 + 1);
  const cv::Point2f f = (f00 * (1 - fx) + f01 * fx) * (1 - fy) + (f10 * (1 - fx) + f11 * fx) * fy;
  return {f.x / static_cast<float>(flow.cols), f.y / static_cast<float>(flow.rows)};
}

bool onEdge(cv::Point2f p) { return p.x <= 0.0f || p.y <= 0.0f || p.x >= 1.0f || p.y >= 1.0f; }

// Whether the triangle keeps its orientation, and a tenth of its area at
// least, at every moment of the transition.
bool keepsItsShape(const Triangle& plain, const Triangle& moved) {
  for (const float r : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    auto at = [r](const Vertex& v) { return v.a * (1 - r) + v.b * r; };
    const float before = signedArea(at(plain[0]), at(plain[1]), at(plain[2]));
    const float after = signedArea(at(moved[0]), at(moved[1]), at(moved[2]));
    if (before != 0.0f && after / before < 0.1f) return false;
  }
  return true;
}

void store(trimesh& out, const std::vector<Triangle>& triangles, bool pictureB) {
  out.stnum = static_cast<std::int32_t>(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const Triangle& t = triangles[i];
    auto p = [&](int k) { return pictureB ? t[k].b : t[k].a; };
    out.st[i] = tri{p(0).x, p(0).y, p(1).x, p(1).y, p(2).x, p(2).y};
  }
}

}  // namespace

std::optional<RefinedPair> refinePair(const cv::Mat& pictureA, const trimesh& meshA, const cv::Mat& pictureB,
                                      const trimesh& meshB) {
  if (pictureA.empty() || pictureB.empty() || pictureA.type() != CV_8UC3 || pictureB.type() != CV_8UC3 ||
      meshA.stnum <= 0 || meshA.stnum != meshB.stnum || meshA.stnum > trimesh::kCapacity) {
    return std::nullopt;
  }
  std::vector<Triangle> original(static_cast<std::size_t>(meshA.stnum));
  trimesh halfway{};
  halfway.stnum = meshA.stnum;
  for (int i = 0; i < meshA.stnum; ++i) {
    const tri& s = meshA.st[i];
    const tri& d = meshB.st[i];
    const cv::Point2f a[3] = {{s.x1, s.y1}, {s.x2, s.y2}, {s.x3, s.y3}};
    const cv::Point2f b[3] = {{d.x1, d.y1}, {d.x2, d.y2}, {d.x3, d.y3}};
    for (int k = 0; k < 3; ++k) original[i][k] = Vertex{(a[k] + b[k]) * 0.5f, a[k], b[k]};
    const Triangle& t = original[i];
    halfway.st[i] = tri{t[0].h.x, t[0].h.y, t[1].h.x, t[1].h.y, t[2].h.x, t[2].h.y};
  }

  const double aspect = static_cast<double>(pictureA.cols) / pictureA.rows;
  const cv::Size size = aspect >= 1 ? cv::Size(kWorkingSide, std::max(16, int(std::lround(kWorkingSide / aspect))))
                                    : cv::Size(std::max(16, int(std::lround(kWorkingSide * aspect))), kWorkingSide);
  const cv::Mat flow = confinedFlow(warpToHalfway(pictureA, size, meshA, halfway),
                                    warpToHalfway(pictureB, size, meshB, halfway));

  // Subdivide as finely as the budget allows, down to the shortest edge
  // worth splitting.
  const cv::Size2f scale(static_cast<float>(size.width), static_cast<float>(size.height));
  float longest = 0;
  for (const Triangle& t : original) {
    for (int k = 0; k < 3; ++k) {
      const cv::Point2f d = t[k].h - t[(k + 1) % 3].h;
      longest = std::max(longest, std::hypot(d.x * scale.width, d.y * scale.height));
    }
  }
  const float shortest = static_cast<float>(kShortestSplit * kWorkingSide);
  std::vector<Triangle> plain = original;
  for (float length = longest * 0.7f; length > shortest; length *= 0.8f) {
    std::vector<Triangle> finer = split(plain, length, scale);
    if (finer.size() > std::min<std::size_t>(kTriangleBudget, trimesh::kCapacity)) break;
    plain = std::move(finer);
  }

  // The displacement of every vertex, a function of its halfway place alone
  // (so every triangle it belongs to sees the same). Where a triangle would
  // turn over or collapse, its corners' shares of the flow are halved, and
  // after a few rounds taken away, until none does.
  std::map<std::pair<float, float>, float> share;
  auto shareOf = [&](const Vertex& v) -> float& { return share.try_emplace({v.h.x, v.h.y}, 1.0f).first->second; };
  auto place = [&](const Vertex& v) {
    Vertex w = v;
    if (onEdge(v.h)) return w;
    const cv::Point2f f = sampleFlow(flow, v.h) * (0.5f * shareOf(v));
    if (f.x == 0.0f && f.y == 0.0f) return w;
    cv::Point2f a, b, unused;
    // A point pushed out of the picture keeps its place.
    if (locate(original, v.h - f, a, unused) && locate(original, v.h + f, unused, b)) {
      w.a = a;
      w.b = b;
    }
    return w;
  };
  std::vector<Triangle> shifted(plain.size());
  constexpr int kRounds = 8;
  for (int round = 0; round <= kRounds; ++round) {
    for (std::size_t i = 0; i < plain.size(); ++i) {
      for (int k = 0; k < 3; ++k) shifted[i][k] = place(plain[i][k]);
    }
    bool sound = true;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      if (keepsItsShape(plain[i], shifted[i])) continue;
      sound = false;
      for (int k = 0; k < 3; ++k) {
        float& s = shareOf(plain[i][k]);
        s = round + 1 >= kRounds ? 0.0f : s * 0.5f;
      }
    }
    if (sound) break;
    if (round == kRounds) return RefinedPair{meshA, meshB, 0.0f};
  }
  RefinedPair result;
  store(result.a, shifted, false);
  store(result.b, shifted, true);
  float total = 0;
  for (const auto& [point, s] : share) total += s;
  result.flowScale = share.empty() ? 0.0f : total / static_cast<float>(share.size());
  return result;
}

}  // namespace fyrnel
