#pragma once
// The triangle mesh laid over a face's crop picture. Every mesh built under
// one face mode has the same triangles in the same order over the same point
// indices, which is what lets the morph interpolate two faces triangle by
// triangle.
#include <cstdint>

#include "face/FaceTypes.h"
#include "settings/FaceMode.h"

namespace fyrnel {

// Working point indices filled by the builder.
namespace meshpoint {
inline constexpr int kFrameFirst = 70;    // 70..102: the crop's edges
inline constexpr int kRingFirst = 150;    // 150..174: face outline pushed outwards
inline constexpr int kBorderFirst = 180;  // 180..204: evenly spaced on the crop's edge
inline constexpr int kRingCount = 25;
}  // namespace meshpoint

inline constexpr int kInnerTriangleCount = 107;
inline constexpr int kFrameTriangleCount = 60;
inline constexpr int kForeheadTriangleCount = 17;
// Meshes of FaceMode::Face: the inner and frame triangles.
inline constexpr int kFaceOnlyTriangleCount = 167;
// Meshes of the head shot and the whole photo: the inner and forehead
// triangles and the ring out to the crop's edge.
inline constexpr int kOutlineTriangleCount = 220;

// Builds the mesh (in mesh space, 0..1 over the crop picture) for a crop of
// cropWidth x cropHeight pixels. `points` is a working copy of the landmarks
// in crop space; the build normalises it and fills the frame, ring and
// border points, and the caller discards it afterwards. A crop without
// pixels gives an empty mesh (stnum 0).
trimesh buildCropMesh(std::int32_t cropWidth, std::int32_t cropHeight, mm& points, FaceMode faceMode);

}  // namespace fyrnel
