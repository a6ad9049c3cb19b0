#pragma once
// The drawing steps of a morph frame: mesh interpolation, the warp of a face
// picture through its mesh, and the cross-dissolve of two warped pictures.
#include <cstdint>

#include "face/FaceTypes.h"
#include "render/GLPrograms.h"

namespace fyrnel {

// out = (1 - t) * a + t * b over a's stnum triangles (b must have at least as
// many). No GL needed.
void interpolateMesh(trimesh& out, const trimesh& a, const trimesh& b, float t);

// Renders the source picture, cut by the source mesh (mesh space, texture
// coordinates), at the destination mesh's positions into the target texture
// through the framebuffer. Uncovered pixels are transparent black; the
// picture's top lands in the target's top rows.
void warpImage(const TextureProgram& program, std::uint32_t framebuffer, int width, int height,
               std::uint32_t sourceTexture, std::uint32_t targetTexture, const trimesh& sourceMesh,
               const trimesh& destinationMesh);

// A * alpha + B * (1 - alpha), every channel, into the stage's own target.
// Returns the stage's texture (overwritten by every call).
std::uint32_t blendTextures(const BlendStage& stage, std::uint32_t textureA, std::uint32_t textureB, float alpha);

}  // namespace fyrnel
