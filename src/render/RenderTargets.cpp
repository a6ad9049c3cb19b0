/*
 * Creates and frees the textures and framebuffers that frames are drawn into. Pictures pass
 * through RGBA pixels into a texture; a target is a framebuffer with one texture attached, either
 * the caller's (wrapped) or its own (offscreen), and each kind has its own release function. An
 * existing framebuffer can also be pointed at another texture of the same size through
 * bindRenderTarget.
 */
#include "render/RenderTargets.h"

#include <GLES2/gl2.h>

#include "platform/Log.h"
#include "platform/gl/GLContext.h"
#include "render/PixelBuffers.h"

namespace fyrnel {
namespace {

GLuint newTexture(int width, int height, const void* pixels) {
  makeSharedContextCurrent();
  // Rows are packed without padding; an alignment of 8 would misread pictures of odd width, whose
  // rows are not a multiple of 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // OpenGL ES 2.0 needs a filter without mipmaps and clamped edges for textures whose sides are
  // not powers of two; with the default settings such a texture is incomplete and samples as
  // black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return tex;
}

// Generates and binds a framebuffer with the texture attached; 0 when incomplete.
GLuint attach(GLuint texture) {
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    return 0;
  }
  return fb;
}

}  // namespace

std::uint32_t textureFromImage(const Image& image) {
  auto pixels = imageToPixels(image, true);
  if (!pixels) return 0;
  return textureFromPixels(*pixels);
}

std::uint32_t textureFromPixels(const PixelBuffer& pixels) {
  if (!pixels.data || pixels.width <= 0 || pixels.height <= 0) return 0;
  GLuint tex = newTexture(pixels.width, pixels.height, pixels.data.get());
  // glTexImage2D has read the pixels by the time it returns; this waits for the upload itself as
  // well.
  glFinish();
  return tex;
}

std::uint32_t createEmptyTexture(int width, int height) {
  // Null pixels allocate storage with undefined contents, so the texture must be drawn or cleared
  // before it is sampled.
  GLuint tex = newTexture(width, height, nullptr);
  debugLine("gl clear");
  return tex;
}

FrameBufferObject* wrapTexture(int width, int height, std::uint32_t texture) {
  GLuint fb = attach(texture);
  // attach has already deleted the incomplete framebuffer, and the texture stays with the caller.
  if (fb == 0) return nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  auto* fbo = new FrameBufferObject;
  fbo->width = static_cast<std::uint32_t>(width);
  fbo->height = static_cast<std::uint32_t>(height);
  fbo->framebuffer = fb;
  fbo->texture = texture;
  return fbo;
}

FrameBufferObject* createOffscreenTarget(int width, int height) {
  GLuint tex = createEmptyTexture(width, height);
  GLuint fb = attach(tex);
  if (fb == 0) {
    glDeleteTextures(1, &tex);
    return nullptr;
  }
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, width, height);
  // attach left the new framebuffer bound, so this clear empties the new texture.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  auto* fbo = new FrameBufferObject;
  fbo->width = static_cast<std::uint32_t>(width);
  fbo->height = static_cast<std::uint32_t>(height);
  fbo->framebuffer = fb;
  fbo->texture = tex;
  return fbo;
}

void bindRenderTarget(std::uint32_t framebuffer, std::uint32_t texture, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // Attaching on each call lets one framebuffer serve several textures in turn; the texture stays
  // attached until the next call.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  glViewport(0, 0, width, height);
  // GL keeps an error until it is queried, so the one logged here may stem from an earlier call.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) logLine("Error uploading texture. glError: 0x%04X", err);
}

void releaseWrappedTarget(FrameBufferObject* fbo) {
  if (fbo == nullptr) return;
  if (fbo->framebuffer != 0) glDeleteFramebuffers(1, &fbo->framebuffer);
  delete fbo;
}

// Meant for targets from createOffscreenTarget: a wrapped one would lose the caller's texture too.
void releaseOffscreenTarget(FrameBufferObject* fbo) {
  if (fbo == nullptr) return;
  if (fbo->texture != 0) glDeleteTextures(1, &fbo->texture);
  if (fbo->framebuffer != 0) glDeleteFramebuffers(1, &fbo->framebuffer);
  delete fbo;
}

}  // namespace fyrnel
