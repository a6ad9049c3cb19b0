#pragma once
// Dense refinement of a pair's correspondence beyond the landmark mesh. Both
// crop pictures are warped onto the pair's halfway mesh (small, grey), the
// optical flow between the two warps is measured there (OpenCV's DIS flow),
// smoothed strongly, limited to a few per cent of the picture and faded to
// nothing at the picture's edge. The pair's meshes are then subdivided (every
// edge longer than a length split at its middle, the same split seen from
// both of its triangles, so no vertex lies loose on another's edge) and each
// new vertex moved in picture A by half the flow backwards and in picture B
// by half of it forwards, so hair, ears and shoulders that the landmarks do
// not reach meet in the middle of the transition instead of showing twice.
//
// The result is a pair of ordinary meshes with the same triangles in the same
// order, drawn by either renderer as any other pair of meshes (the renderers
// agree on it as they do on every mesh). A face held still is drawn by the
// refined mesh onto itself: held frames do not change. Where a triangle would
// turn over or collapse at any moment of the transition, the flow at its
// corners is scaled down until none does (to nothing at worst), so the warp
// can neither tear nor fold.
//
// Threads: pure functions of their arguments; any thread.
#include <optional>

#include <opencv2/core.hpp>

#include "face/FaceTypes.h"

namespace fyrnel {

struct RefinedPair {
  trimesh a{}, b{};
  float flowScale = 0;  // the vertices' mean share of the measured flow (0..1)
};

// The pair's meshes refined by the flow between the two crop pictures (8-bit
// BGR, any sizes; meshes in mesh space, the same triangles in both). None when
// a picture or mesh is empty or the meshes differ in their triangle count.
std::optional<RefinedPair> refinePair(const cv::Mat& pictureA, const trimesh& meshA, const cv::Mat& pictureB,
                                      const trimesh& meshB);

}  // namespace fyrnel
