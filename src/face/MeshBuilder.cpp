/*
 * Turns a face's landmarks into a list of triangles over the crop picture. The points are scaled
 * to 0..1, helper points are derived from them into fixed index ranges of the same record, and
 * constant index tables then pick the corners of the triangles. Tables and loops depend on the
 * face mode but not on the coordinates, so the triangle order is fixed for a mode. Triangles hold
 * copies of coordinates, so the points must be final before the first one is emitted.
 */
#include "face/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Log.h"

namespace fyrnel {
namespace {

struct Triple {
  int a, b, c;
};

// Eyes, brows, nose, mouth and jaw; the same in every face mode.
constexpr Triple kInner[kInnerTriangleCount] = {
    {36, 1, 41}, {0, 1, 36}, {36, 37, 66}, {37, 38, 66}, {38, 39, 66}, {39, 40, 66},
    {40, 41, 66}, {41, 36, 66}, {0, 36, 17}, {17, 36, 37}, {17, 18, 37}, {18, 19, 37},
    {19, 20, 37}, {20, 37, 38}, {20, 21, 38}, {21, 22, 27}, {21, 38, 27}, {1, 41, 29},
    {1, 2, 31}, {1, 29, 31}, {2, 31, 49}, {2, 49, 48}, {2, 3, 48}, {3, 4, 48},
    {4, 48, 59}, {4, 5, 58}, {4, 59, 58}, {5, 6, 58}, {6, 58, 57}, {6, 57, 7},
    {7, 8, 57}, {8, 9, 57}, {9, 10, 57}, {10, 57, 56}, {10, 11, 56}, {11, 56, 12},
    {12, 56, 55}, {12, 55, 54}, {12, 13, 54}, {13, 14, 54}, {14, 53, 54}, {14, 53, 35},
    {14, 15, 35}, {15, 35, 29}, {15, 46, 29}, {15, 16, 45}, {15, 45, 46}, {16, 26, 45},
    {26, 44, 45}, {26, 25, 44}, {25, 24, 44}, {23, 24, 44}, {23, 43, 44}, {22, 23, 43},
    {22, 27, 43}, {27, 43, 42}, {42, 43, 67}, {43, 44, 67}, {44, 45, 67}, {45, 46, 67},
    {46, 47, 67}, {47, 42, 67}, {27, 28, 39}, {27, 28, 42}, {27, 38, 39}, {29, 39, 40},
    {28, 29, 39}, {29, 42, 47}, {28, 42, 29}, {47, 46, 29}, {41, 40, 29}, {29, 30, 35},
    {29, 30, 31}, {30, 31, 32}, {30, 32, 33}, {30, 33, 34}, {30, 34, 35}, {31, 49, 50},
    {31, 32, 50}, {32, 33, 50}, {33, 50, 51}, {33, 51, 52}, {33, 34, 52}, {34, 35, 52},
    {35, 52, 53}, {48, 49, 60}, {49, 50, 51}, {49, 60, 51}, {51, 60, 61}, {51, 61, 62},
    {51, 52, 53}, {51, 53, 62}, {53, 62, 54}, {48, 59, 65}, {48, 60, 65}, {60, 61, 65},
    {61, 64, 65}, {65, 64, 58}, {58, 59, 65}, {64, 58, 57}, {57, 56, 64}, {61, 64, 63},
    {64, 56, 63}, {56, 55, 63}, {55, 54, 63}, {62, 54, 63}, {61, 62, 63},
};

// FaceMode::Face: from the brows and the jaw line out to the crop's edges.
constexpr Triple kFrame[kFrameTriangleCount] = {
    {70, 17, 102}, {70, 71, 17}, {71, 72, 17}, {72, 17, 18}, {72, 73, 18}, {73, 18, 19},
    {73, 74, 19}, {74, 20, 75}, {74, 19, 20}, {75, 20, 21}, {75, 76, 21}, {21, 22, 76},
    {76, 22, 23}, {76, 77, 23}, {77, 23, 24}, {77, 78, 24}, {78, 24, 25}, {78, 79, 25},
    {79, 25, 26}, {79, 80, 26}, {80, 81, 26}, {81, 26, 82}, {82, 26, 16}, {82, 83, 16},
    {83, 16, 15}, {83, 84, 15}, {84, 15, 14}, {84, 85, 14}, {85, 14, 13}, {85, 86, 13},
    {86, 12, 13}, {86, 87, 12}, {87, 11, 12}, {87, 88, 11}, {88, 11, 89}, {89, 11, 10},
    {89, 10, 90}, {90, 10, 9}, {90, 9, 91}, {91, 9, 8}, {91, 92, 8}, {92, 8, 93},
    {93, 94, 7}, {93, 7, 8}, {94, 6, 7}, {94, 6, 95}, {95, 6, 5}, {95, 96, 5},
    {96, 97, 5}, {97, 98, 4}, {97, 4, 5}, {98, 3, 4}, {98, 99, 3}, {99, 2, 3},
    {99, 100, 2}, {100, 101, 1}, {100, 1, 2}, {101, 0, 1}, {101, 0, 102}, {102, 0, 17},
};

// Face modes 0 and 2: between the brows and the forehead points.
constexpr Triple kForehead[kForeheadTriangleCount] = {
    {0, 17, 120}, {120, 17, 18}, {120, 121, 18}, {121, 18, 19}, {121, 122, 19}, {122, 19, 20},
    {122, 123, 20}, {123, 20, 21}, {123, 21, 22}, {123, 124, 22}, {124, 22, 23}, {124, 125, 23},
    {23, 24, 125}, {125, 24, 25}, {125, 126, 25}, {25, 26, 126}, {126, 26, 16},
};

// A closed loop around the face: the jaw line, then the forehead back to 0.
constexpr int kRingSource[meshpoint::kRingCount] = {0,   1,   2,   3,   4,   5,   6,   7,   8,
                                                     9,   10,  11,  12,  13,  14,  15,  16,  126,
                                                     125, 124, 123, 122, 121, 120, 0};

constexpr int kBrowFirst = 17;
// The ring is pushed away from this point, and its distance to the chin is the measure of face
// size.
constexpr int kNoseTop = 27;
constexpr int kChin = 8;

void setPoint(mm& p, int i, float x, float y) {
  p.x[i] = x;
  p.y[i] = y;
}

// Projects the brows straight up, and the jaw sideways and down, onto the crop's edges, going
// round from the top-left corner: 70..80 top, 81..87 right, 88..95 bottom, 96..102 left. Jaw
// points 11 and 5 serve twice, once for a side and once for the bottom. Needs coordinates already
// scaled to 0..1.
void addFramePoints(mm& p) {
  setPoint(p, 70, 0.0f, 0.0f);
  for (int i = 0; i < 10; ++i) setPoint(p, 71 + i, p.x[kBrowFirst + i], 0.0f);  // brows 17..26
  setPoint(p, 81, 1.0f, 0.0f);
  for (int i = 0; i < 6; ++i) setPoint(p, 82 + i, 1.0f, p.y[16 - i]);  // jaw 16..11
  setPoint(p, 88, 1.0f, 1.0f);
  for (int i = 0; i < 7; ++i) setPoint(p, 89 + i, p.x[11 - i], 1.0f);  // jaw 11..5
  setPoint(p, 96, 0.0f, 1.0f);
  for (int i = 0; i < 6; ++i) setPoint(p, 97 + i, 0.0f, p.y[5 - i]);  // jaw 5..0
}

float distance(const mm& p, int a, int b) {
  float dx = p.x[a] - p.x[b];
  float dy = p.y[a] - p.y[b];
  return std::sqrt(dx * dx + dy * dy);
}

// Moves each outline point away from the nose top by the same distance: with a reach of 0.15, a
// point 0.5 away ends up 0.65 away.
void addRingPoints(mm& p) {
  float top = p.y[landmark::kForeheadFirst];
  for (int i = landmark::kForeheadFirst + 1; i <= landmark::kForeheadLast; ++i) top = std::min(top, p.y[i]);
  if (top < 0.0f) top = 1.0f;
  double byForehead = 0.8 * static_cast<double>(top);
  double byFace = static_cast<double>(distance(p, kNoseTop, kChin) / 3.0f);
  // With the smallest forehead y at 0.2 and 0.45 from nose top to chin, the limits are 0.16 and
  // 0.15, and 0.15 wins. The first limit keeps a raised forehead point from crossing the top edge.
  const float reach = static_cast<float>(std::min(byForehead, byFace));
  for (int i = 0; i < meshpoint::kRingCount; ++i) {
    const int s = kRingSource[i];
    const float dx = p.x[s] - p.x[kNoseTop];
    const float dy = p.y[s] - p.y[kNoseTop];
    const float len = distance(p, s, kNoseTop);
    float x = p.x[s];
    float y = p.y[s];
    // A source point on top of the nose has no direction to move in.
    if (len > 0.0f) {
      x = p.x[s] + dx * reach / len;
      y = p.y[s] + dy * reach / len;
    }
    setPoint(p, meshpoint::kRingFirst + i, x, y);
  }
}

// Starts at (0, 1/6) and runs down the left edge, along the bottom, up the right and back along
// the top in steps of 1/6. This is the direction of kRingSource, so border point 180 + i pairs
// with ring point 150 + i. The 25th point repeats the first to close the loop.
void addBorderPoints(mm& p) {
  for (int j = 0; j < 25; ++j) {
    double x;
    double y;
    if (j <= 5) {
      x = 0.0;
      y = (j + 1) / 6.0;
    } else if (j <= 11) {
      x = (j - 5) / 6.0;
      y = 1.0;
    } else if (j <= 17) {
      x = 1.0;
      y = (17 - j) / 6.0;
    } else if (j <= 23) {
      x = (23 - j) / 6.0;
      y = 0.0;
    } else {
      x = 0.0;
      y = 1.0 / 6.0;
    }
    setPoint(p, meshpoint::kBorderFirst + j, static_cast<float>(x), static_cast<float>(y));
  }
}

// Does not check kCapacity; the larger of the two mesh kinds has 220 triangles, well below 1024.
void emit(trimesh& mesh, const mm& p, int a, int b, int c) {
  tri& t = mesh.st[mesh.stnum++];
  t = tri{p.x[a], p.y[a], p.x[b], p.y[b], p.x[c], p.y[c]};
}

}  // namespace

trimesh buildCropMesh(std::int32_t cropWidth, std::int32_t cropHeight, mm& points, FaceMode faceMode) {
  trimesh mesh;
  // emit counts up from stnum, and the early return below hands it out as 0.
  std::memset(&mesh, 0, sizeof mesh);
  if (cropWidth <= 0 || cropHeight <= 0) {
    logLine("no mesh for a crop of %d x %d pixels", cropWidth, cropHeight);
    return mesh;
  }

  const float w = static_cast<float>(cropWidth);
  const float h = static_cast<float>(cropHeight);
  for (int i = 0; i < 256; ++i) {
    points.x[i] /= w;
    points.y[i] /= h;
  }
  // Before the clamp, so a frame point is limited like the landmark it came from: a brow at x =
  // 1.1 and its point on the top edge both end at 1.
  addFramePoints(points);
  for (int i = 0; i < 256; ++i) {
    // NaN compares false both ways and would survive std::clamp; pin it to 0.
    points.x[i] = points.x[i] >= 0.0f ? std::min(points.x[i], 1.0f) : 0.0f;
    points.y[i] = points.y[i] >= 0.0f ? std::min(points.y[i], 1.0f) : 0.0f;
  }
  // After the clamp, so the ring is measured from outline points that are within 0..1 and not NaN.
  addRingPoints(points);
  addBorderPoints(points);

  for (const Triple& t : kInner) emit(mesh, points, t.a, t.b, t.c);
  // The ring and border points are filled in this mode too, but no triangle uses them.
  if (faceMode == FaceMode::Face) {
    for (const Triple& t : kFrame) emit(mesh, points, t.a, t.b, t.c);
    return mesh;
  }
  for (const Triple& t : kForehead) emit(mesh, points, t.a, t.b, t.c);
  // One step fewer than there are ring points, as the last repeats the first. Each step closes the
  // gap between an outline edge and a ring edge with two triangles sharing a diagonal: for i = 0,
  // (150, 151, 0) and (1, 151, 0).
  for (int i = 0; i < meshpoint::kRingCount - 1; ++i) {
    const int s = kRingSource[i];
    const int next = kRingSource[i + 1];
    const int r = meshpoint::kRingFirst + i;
    emit(mesh, points, r, r + 1, s);
    emit(mesh, points, next, r + 1, s);
  }
  for (int i = 0; i < meshpoint::kRingCount - 1; ++i) {
    const int border = meshpoint::kBorderFirst + i;
    const int r = meshpoint::kRingFirst + i;
    emit(mesh, points, border, border + 1, r);
    emit(mesh, points, r + 1, border + 1, r);
  }
  return mesh;
}

}  // namespace fyrnel
