/*
 * Checks the mesh that buildCropMesh lays over a cropped face: how many triangles each face mode
 * gives, which points they join, and where the ring, border and frame points land. The call takes
 * landmarks in crop pixels and rewrites the same mm in place, scaled to 0..1 and with the added
 * points filled in. The tests therefore compare triangle corners with the mm as it is after the
 * call, and read anything they need from the input beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "face/MeshBuilder.h"
#include "FaceFixtures.h"
#include "support/TestSupport.h"

namespace fyrnel {
namespace {

// A synthetic face in crop space of a 400 x 500 crop.
constexpr int kW = 400;
constexpr int kH = 500;
mm cropFace() { return test::syntheticFace(60.0f, 150.0f, 280.0f); }

struct Vertex {
  float x, y;
};
// v counts from 0 while the fields of tri count from 1; a v other than 0 or 1 gives the third
// corner.
Vertex vertex(const tri& t, int v) {
  if (v == 0) return {t.x1, t.y1};
  if (v == 1) return {t.x2, t.y2};
  return {t.x3, t.y3};
}

// Every working index whose point is exactly at the vertex.
std::set<int> indicesAt(const mm& p, Vertex v) {
  // A set, because several indices can share one position: in a headshot mesh 150 and 174
  // coincide, as do 180 and 204.
  std::set<int> out;
  for (int i = 0; i < 256; ++i) {
    if (p.x[i] == v.x && p.y[i] == v.y) out.insert(i);
  }
  return out;
}

// Triangles hold coordinates, not indices, so this compares positions exactly. p must be the mm
// that buildCropMesh has already rewritten; the pixel values from before the call would not match.
void expectVertexIs(const trimesh& mesh, const mm& p, int t, int v, int index) {
  Vertex got = vertex(mesh.st[t], v);
  EXPECT_EQ(got.x, p.x[index]) << "triangle " << t << " vertex " << v + 1 << " should be point " << index;
  EXPECT_EQ(got.y, p.y[index]) << "triangle " << t << " vertex " << v + 1 << " should be point " << index;
}

void expectTriangleIs(const trimesh& mesh, const mm& p, int t, int a, int b, int c) {
  expectVertexIs(mesh, p, t, 0, a);
  expectVertexIs(mesh, p, t, 1, b);
  expectVertexIs(mesh, p, t, 2, c);
}

// Half the cross product of two edges, without its sign, so the winding does not matter. It is
// zero when two corners coincide.
float area(const tri& t) {
  return std::fabs((t.x2 - t.x1) * (t.y3 - t.y1) - (t.x3 - t.x1) * (t.y2 - t.y1)) * 0.5f;
}

TEST(MeshBuilderTest, TriangleCountByFaceMode) {
  struct Case {
    FaceMode facemode;
    int expected;
  };
  // 220 is 107 inner, 17 forehead, 48 ring band and 48 border band triangles; 167 is the same 107
  // inner ones and 60 for the frame.
  for (Case c : {Case{FaceMode::Headshot, 220}, Case{FaceMode::Face, 167}, Case{FaceMode::WholePhoto, 220}}) {
    mm p = cropFace();
    trimesh mesh = buildCropMesh(kW, kH, p, c.facemode);
    EXPECT_EQ(mesh.stnum, c.expected) << "face mode " << c.facemode;
    for (int t = 0; t < mesh.stnum; ++t) {
      for (int v = 0; v < 3; ++v) {
        Vertex xy = vertex(mesh.st[t], v);
        // A NaN coordinate fails here too, since its comparisons are false.
        ASSERT_TRUE(xy.x >= 0.0f && xy.x <= 1.0f && xy.y >= 0.0f && xy.y <= 1.0f)
            << "triangle " << t << " leaves the crop in face mode " << c.facemode;
      }
    }
  }
}

TEST(MeshBuilderTest, SectionsStartWithTheirFixedTriangles) {
  mm p1 = cropFace();
  trimesh m1 = buildCropMesh(kW, kH, p1, FaceMode::Face);
  expectTriangleIs(m1, p1, 0, 36, 1, 41);      // first inner triangle
  expectTriangleIs(m1, p1, 106, 61, 62, 63);   // last inner triangle
  expectTriangleIs(m1, p1, 107, 70, 17, 102);  // first frame triangle
  expectTriangleIs(m1, p1, 166, 102, 0, 17);   // last frame triangle

  mm p0 = cropFace();
  trimesh m0 = buildCropMesh(kW, kH, p0, FaceMode::Headshot);
  expectTriangleIs(m0, p0, 107, 0, 17, 120);     // first forehead triangle
  expectTriangleIs(m0, p0, 123, 126, 26, 16);    // last forehead triangle
  // Step k of the band fills triangles 124 + 2k and 125 + 2k, between ring points 150 + k and 151
  // + k and the outline points they start from. For k = 8 these are triangles 140 and 141, joining
  // 158 and 159 to jaw points 8 and 9.
  expectTriangleIs(m0, p0, 124, 150, 151, 0);    // ring band
  expectTriangleIs(m0, p0, 125, 1, 151, 0);
  expectTriangleIs(m0, p0, 140, 158, 159, 8);
  expectTriangleIs(m0, p0, 141, 9, 159, 8);
  expectTriangleIs(m0, p0, 170, 173, 174, 120);  // closing the loop back at point 0
  expectTriangleIs(m0, p0, 171, 0, 174, 120);
  // The same pattern one loop further out: border points 180 + k and 181 + k against ring points
  // 150 + k and 151 + k, ending with k = 23 at triangles 218 and 219.
  expectTriangleIs(m0, p0, 172, 180, 181, 150);  // border band
  expectTriangleIs(m0, p0, 173, 151, 181, 150);
  expectTriangleIs(m0, p0, 218, 203, 204, 173);
  expectTriangleIs(m0, p0, 219, 174, 204, 173);
}

// Triangles of two faces can be paired by number only if each number joins the same points in
// both. The indices are recovered from the positions, and as points may coincide, one index common
// to both faces is enough.
TEST(MeshBuilderTest, TwoDifferentFacesShareTheVertexIndicesOfEveryTriangle) {
  for (FaceMode facemode : {FaceMode::Headshot, FaceMode::Face}) {
    mm pa = cropFace();
    trimesh a = buildCropMesh(kW, kH, pa, facemode);
    mm pb = test::syntheticFace(-30.0f, 40.0f, 520.0f);  // larger, partly outside the crop
    pb.x[30] += 17.0f;
    pb.y[57] -= 9.0f;
    trimesh b = buildCropMesh(640, 360, pb, facemode);
    ASSERT_EQ(a.stnum, b.stnum);
    for (int t = 0; t < a.stnum; ++t) {
      for (int v = 0; v < 3; ++v) {
        std::set<int> ia = indicesAt(pa, vertex(a.st[t], v));
        std::set<int> ib = indicesAt(pb, vertex(b.st[t], v));
        ASSERT_FALSE(ia.empty()) << "triangle " << t << " vertex not a working point";
        std::vector<int> common;
        std::set_intersection(ia.begin(), ia.end(), ib.begin(), ib.end(), std::back_inserter(common));
        EXPECT_FALSE(common.empty()) << "face mode " << facemode << " triangle " << t << " vertex " << v + 1
                                     << " joins different points in the two faces";
      }
    }
  }
}

TEST(MeshBuilderTest, RingAndBorderLoopsCloseOnThemselves) {
  mm p = cropFace();
  buildCropMesh(kW, kH, p, FaceMode::Headshot);
  EXPECT_EQ(p.x[174], p.x[150]);
  EXPECT_EQ(p.y[174], p.y[150]);
  EXPECT_EQ(p.x[204], p.x[180]);
  EXPECT_EQ(p.y[204], p.y[180]);
  // The border runs down the left edge, along the bottom, up the right, back along the top.
  struct Expect {
    int index;
    double x, y;
  };
  // Each side has six points a sixth apart and ends on its corner, so 180 lies a sixth down the
  // left edge and the top-left corner is 203, the last before the loop closes.
  for (Expect e : {Expect{180, 0, 1.0 / 6}, Expect{185, 0, 1}, Expect{186, 1.0 / 6, 1}, Expect{191, 1, 1},
                   Expect{192, 1, 5.0 / 6}, Expect{197, 1, 0}, Expect{198, 5.0 / 6, 0}, Expect{203, 0, 0}}) {
    EXPECT_EQ(p.x[e.index], static_cast<float>(e.x)) << "border point " << e.index;
    EXPECT_EQ(p.y[e.index], static_cast<float>(e.y)) << "border point " << e.index;
  }
}

TEST(MeshBuilderTest, RingPointsMoveAwayFromTheNoseByTheReach) {
  mm original = cropFace();
  mm p = original;
  buildCropMesh(kW, kH, p, FaceMode::WholePhoto);
  // Expected reach from the normalised landmarks.
  auto nx = [&](int i) { return original.x[i] / kW; };
  auto ny = [&](int i) { return original.y[i] / kH; };
  float topForehead = 1.0f;
  for (int i = 120; i <= 126; ++i) topForehead = std::min(topForehead, std::clamp(ny(i), 0.0f, 1.0f));
  double noseToChin = std::hypot(nx(27) - nx(8), ny(27) - ny(8)) / 3.0;
  // Distances are taken after x is divided by 400 and y by 500. The 0.8 keeps the ring inside the
  // top edge: a forehead point moves up by at most 0.8 of the highest one's distance from that
  // edge.
  double reach = std::min(0.8 * topForehead, noseToChin);
  ASSERT_GT(reach, 0.01);
  // The outline in ring order: the jaw from 0 to 16, the forehead back from 126 to 120, then 0
  // again to close the loop.
  const int source[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 126, 125, 124, 123, 122, 121, 120, 0};
  for (int i = 0; i < 25; ++i) {
    int s = source[i];
    double moved = std::hypot(p.x[150 + i] - p.x[s], p.y[150 + i] - p.y[s]);
    EXPECT_NEAR(moved, reach, 1e-5) << "ring point " << 150 + i;
    // Straight away from point 27: farther from it by exactly the reach.
    double before = std::hypot(p.x[s] - p.x[27], p.y[s] - p.y[27]);
    double after = std::hypot(p.x[150 + i] - p.x[27], p.y[150 + i] - p.y[27]);
    EXPECT_NEAR(after - before, reach, 1e-5) << "ring point " << 150 + i;
  }
}

// The highest forehead point clamps to 0, which makes the reach 0, so each ring point stays on its
// source. The band's 48 triangles collapse but keep their numbers, and the count stays 220.
TEST(MeshBuilderTest, ForeheadOnTheTopEdgeGivesNoReachButAWholeMesh) {
  for (float foreheadY : {0.0f, -25.0f}) {
    mm p = cropFace();
    p.y[123] = foreheadY;  // on or above the crop's top edge
    trimesh mesh = buildCropMesh(kW, kH, p, FaceMode::Headshot);
    ASSERT_EQ(mesh.stnum, 220);
    EXPECT_EQ(p.y[123], 0.0f);
    const int source[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 126, 125, 124, 123, 122, 121, 120, 0};
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(p.x[150 + i], p.x[source[i]]) << "ring point " << 150 + i;
      EXPECT_EQ(p.y[150 + i], p.y[source[i]]) << "ring point " << 150 + i;
    }
    for (int t = 124; t < 172; ++t) EXPECT_EQ(area(mesh.st[t]), 0.0f) << "ring band triangle " << t;
  }
}

TEST(MeshBuilderTest, FramePointsProjectBrowsAndJawOntoTheEdgesBeforeClamping) {
  mm p = cropFace();
  p.x[0] = -40.0f;  // jaw end outside the crop on the left
  p.y[16] = 700.0f; // and one below it (the crop is 500 high)
  // Read before the call, which overwrites p with scaled and clamped values.
  const float brow20x = p.x[20] / kW;
  const float jaw13y = p.y[13] / kH;
  const float jaw8x = p.x[8] / kW;
  buildCropMesh(kW, kH, p, FaceMode::Face);
  EXPECT_EQ(p.x[70], 0.0f);
  EXPECT_EQ(p.y[70], 0.0f);
  EXPECT_EQ(p.x[74], brow20x);
  EXPECT_EQ(p.y[74], 0.0f);
  EXPECT_EQ(p.x[81], 1.0f);
  EXPECT_EQ(p.y[81], 0.0f);
  // 700 / 500 = 1.4, which is cut to 1.
  EXPECT_EQ(p.y[82], 1.0f);  // from jaw 16, clamped
  EXPECT_EQ(p.x[85], 1.0f);
  EXPECT_EQ(p.y[85], jaw13y);
  EXPECT_EQ(p.x[92], jaw8x);
  EXPECT_EQ(p.y[92], 1.0f);
  EXPECT_EQ(p.x[96], 0.0f);
  EXPECT_EQ(p.y[96], 1.0f);
  EXPECT_EQ(p.x[0], 0.0f);  // clamped landmark
  EXPECT_EQ(p.y[102], p.y[0]);
}

TEST(MeshBuilderTest, DegenerateInputGivesNoNaN) {
  // No crop pixels: no mesh.
  mm p = cropFace();
  EXPECT_EQ(buildCropMesh(0, kH, p, FaceMode::Headshot).stnum, 0);
  // Every point on the nose: no direction for the ring, but nothing undefined.
  mm same;
  for (int i = 0; i < 256; ++i) {
    same.x[i] = 100.0f;
    same.y[i] = 120.0f;
  }
  // Point 8 also enters the nose to chin distance, so a NaN here could spread through the reach to
  // the whole ring.
  same.x[8] = std::nanf("");
  trimesh mesh = buildCropMesh(kW, kH, same, FaceMode::Headshot);
  ASSERT_EQ(mesh.stnum, 220);
  for (int t = 0; t < mesh.stnum; ++t) {
    const tri& s = mesh.st[t];
    for (float v : {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3}) ASSERT_FALSE(std::isnan(v)) << "triangle " << t;
  }
}

}  // namespace
}  // namespace fyrnel
