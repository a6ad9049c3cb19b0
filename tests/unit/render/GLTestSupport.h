#pragma once
// Helpers for tests that draw with the real GL core (llvmpipe without a GPU).
#include <cstdint>
#include <vector>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "face/FaceTypes.h"
#include "render/RenderCore.h"
#include "render/RenderTargets.h"

namespace fyrnel::test {

// Starts the rendering core once; skips when this machine has no EGL at all.
inline void requireGL() {
  std::string error;
  if (!initRenderCore(&error)) GTEST_SKIP() << "no GL: " << error;
}

// The texture's pixels as RGBA, GL row 0 (the bottom row) first. GL lock held.
inline std::vector<std::uint8_t> readTexture(std::uint32_t texture, int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  FrameBufferObject* fbo = wrapTexture(w, h, texture);
  if (fbo == nullptr) return {};
  glBindFramebuffer(GL_FRAMEBUFFER, fbo->framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  releaseWrappedTarget(fbo);
  return px;
}

// A texture holding the given RGBA pixels (row 0 first). GL lock held.
inline std::uint32_t textureWithPixels(const std::vector<std::uint8_t>& rgba, int w, int h) {
  GLuint tex = 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

inline std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                       std::uint8_t a) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  return px;
}

// Two triangles covering the whole mesh space.
inline trimesh fullSquareMesh() {
  trimesh m{};
  m.stnum = 2;
  m.st[0] = tri{0, 0, 1, 0, 0, 1};
  m.st[1] = tri{1, 0, 1, 1, 0, 1};
  return m;
}

}  // namespace fyrnel::test
