#pragma once
// Textures and offscreen render targets. Everything here runs with the GL
// lock held. Targets and textures follow the GL convention: row 0 is the
// bottom row; pictures are uploaded flipped so that texture row 0 holds the
// bottom row of the picture.
#include <cstdint>

#include "platform/Image.h"
#include "render/PixelBuffers.h"

namespace fyrnel {

// An offscreen render target; no depth or stencil buffer is attached.
struct FrameBufferObject {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t framebuffer = 0;
  std::uint32_t texture = 0;  // colour attachment 0
  void* userData = nullptr;   // always null
};

// Uploads the picture as an RGBA texture (linear filtering, clamped), or 0
// when the picture cannot be turned into pixels.
std::uint32_t textureFromImage(const Image& image);
// The same from pixels already decoded (imageToPixels with flip).
std::uint32_t textureFromPixels(const PixelBuffer& pixels);
// An RGBA texture of the given size without contents.
std::uint32_t createEmptyTexture(int width, int height);
// A framebuffer around the caller's texture, or null when incomplete.
FrameBufferObject* wrapTexture(int width, int height, std::uint32_t texture);
// A new texture with a framebuffer, cleared to transparent black; null when
// the framebuffer is incomplete.
FrameBufferObject* createOffscreenTarget(int width, int height);
// Binds the framebuffer with the texture as colour attachment 0 and sets the
// viewport to the whole size.
void bindRenderTarget(std::uint32_t framebuffer, std::uint32_t texture, int width, int height);

// Deletes the framebuffer only (the texture belongs to the caller).
void releaseWrappedTarget(FrameBufferObject* fbo);
// Deletes the framebuffer and its texture.
void releaseOffscreenTarget(FrameBufferObject* fbo);

}  // namespace fyrnel
