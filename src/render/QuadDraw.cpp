/*
 * Draws a textured rectangle as a four-vertex triangle strip whose clip-space positions and
 * texture coordinates are computed on the CPU. Both draws set the blend state, derive the corners,
 * bind the program and textures, and then share one clean-up step. That step unbinds the
 * framebuffer as well, so the caller has to bind its target again before the next draw.
 */
#include "render/QuadDraw.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace fyrnel {
namespace {

void applyBlend(std::int32_t mode) {
  switch (mode) {
    case BlendClear:
      glDisable(GL_BLEND);
      // glClear ignores the viewport, so the whole target is emptied and not just the destination
      // rectangle.
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      break;
    case BlendMax:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glBlendEquation(GL_MAX_EXT);
      break;
    case BlendMin:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      glBlendEquation(GL_MIN_EXT);
      break;
    case BlendOver:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glBlendEquation(GL_FUNC_ADD);
      break;
    case BlendNone:
      glDisable(GL_BLEND);
      break;
    default:
      break;
  }
}

// Four strip vertices (x, y, u, v) for the rectangle.
void corners(const QuadDraw& q, float out[16]) {
  // Pixel 0 maps to -1 and pixel size to 1: x = 480 in a view 1920 wide gives -0.5.
  auto clip = [](double p, double size) { return static_cast<float>(2.0 * p / size - 1.0); };
  const QuadRect& d = q.destination;
  const QuadRect& s = q.source;
  float x0 = clip(d.x, q.viewWidth), y0 = clip(d.y, q.viewHeight);
  float x1 = clip(static_cast<double>(d.x) + d.w, q.viewWidth);
  float y1 = clip(static_cast<double>(d.y) + d.h, q.viewHeight);
  float u0 = static_cast<float>(static_cast<double>(s.x) / q.textureWidth);
  float v0 = static_cast<float>(static_cast<double>(s.y) / q.textureHeight);
  float u1 = static_cast<float>((static_cast<double>(s.x) + s.w) / q.textureWidth);
  float v1 = static_cast<float>((static_cast<double>(s.y) + s.h) / q.textureHeight);
  // The order is left-bottom, left-top, right-bottom, right-top for positive sizes. Texture
  // coordinates stay with their corners, so a negative height swaps the y values and turns the
  // picture over.
  const float v[16] = {x0, y0, u0, v0, x0, y1, u0, v1, x1, y0, u1, v0, x1, y1, u1, v1};
  for (int i = 0; i < 16; ++i) out[i] = v[i];
}

void finish() {
  glDisableVertexAttribArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_BLEND);
}

}  // namespace

void drawQuad(const TextureProgram& program, const QuadDraw& q) {
  applyBlend(q.blendMode);
  float v[16];
  corners(q, v);
  glUseProgram(program.program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, q.texture);
  glUniform1i(program.imageTexture, 0);
  // v is a client-side array that GL reads during glDrawArrays, so it must live until then and no
  // buffer may be bound to GL_ARRAY_BUFFER.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, v);
  glEnableVertexAttribArray(0);
  if (program.program != 0) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  finish();
}

void drawMaskedQuad(const MaskProgram& program, const QuadDraw& q) {
  applyBlend(q.blendMode);
  float v[16];
  corners(q, v);
  const QuadRect& d = q.destination;
  const QuadRect& m = q.mask;
  // Mask coordinates run from 0 to 1 across the mask rectangle: with x = 100 and w = 200, pixel
  // 200 gives 0.5. Corners outside the mask fall outside that range, and m.w and m.h must not be
  // 0.
  auto mx = [&](double px) { return static_cast<float>((px - m.x) / m.w); };
  auto my = [&](double py) { return static_cast<float>((py - m.y) / m.h); };
  double xa = d.x, xb = static_cast<double>(d.x) + d.w;
  double ya = d.y, yb = static_cast<double>(d.y) + d.h;
  const float mv[8] = {mx(xa), my(ya), mx(xa), my(yb), mx(xb), my(ya), mx(xb), my(yb)};
  glUseProgram(program.program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, q.texture);
  glUniform1i(program.imageTexture, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, q.maskTexture);
  glUniform1i(program.maskTexture, 1);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, v);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, mv);
  glEnableVertexAttribArray(1);
  if (program.program != 0) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(1);
  glBindTexture(GL_TEXTURE_2D, 0);
  // finish unbinds the texture of the active unit, so unit 0 has to be active again by then.
  glActiveTexture(GL_TEXTURE0);
  finish();
}

}  // namespace fyrnel
