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

// Draws into the bound target (no clear): the source picture cut by the
// source mesh at the destination mesh's positions, as warpImage does. With
// topRowFirst the picture lands upside down in GL terms: target row 0 holds
// the top row, as video frames are stored.
void drawWarp(const TextureProgram& program, std::uint32_t sourceTexture, const trimesh& sourceMesh,
              const trimesh& destinationMesh, bool topRowFirst);

// Draws into the bound target (no clear) the cross-dissolve of two warps onto
// one destination mesh in a single pass: picture A cut by mesh A times alpha
// plus picture B cut by mesh B times (1 - alpha), over the destination mesh's
// stnum triangles (A and B must have as many). Pixels covered by no triangle
// are left as they are.
void drawMorph(const MorphProgram& program, std::uint32_t textureA, const trimesh& meshA, std::uint32_t textureB,
               const trimesh& meshB, const trimesh& destinationMesh, float alpha, bool topRowFirst);

// A * alpha + B * (1 - alpha), every channel, into the stage's own target.
// Returns the stage's texture (overwritten by every call).
std::uint32_t blendTextures(const BlendStage& stage, std::uint32_t textureA, std::uint32_t textureB, float alpha);

}  // namespace fyrnel
