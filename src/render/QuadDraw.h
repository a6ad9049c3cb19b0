#pragma once
// Textured rectangles, plain or through a circular mask, with a small set of
// blend modes. The caller binds the target framebuffer and viewport.
#include <cstdint>

#include "render/GLPrograms.h"

namespace fyrnel {

struct QuadRect {
  float x = 0, y = 0, w = 0, h = 0;
};

enum : std::int32_t {
  BlendClear = 0,  // blending off; the target is cleared to (0, 0, 0, 0) first
  BlendMax = 1,    // (ONE, ONE), MAX
  BlendMin = 2,    // (ONE, ONE), MIN
  BlendOver = 3,   // (ONE, ONE_MINUS_SRC_ALPHA), ADD: premultiplied over
  BlendNone = 4,   // blending off
};

struct QuadDraw {
  std::uint32_t texture = 0;
  std::int32_t textureWidth = 1;  // units of the source rectangle
  std::int32_t textureHeight = 1;
  std::int32_t viewWidth = 1;  // viewport of the bound target, pixels
  std::int32_t viewHeight = 1;
  QuadRect source;       // texture units; y counts from texture row 0
  QuadRect destination;  // target pixels, +y up; negative h draws upside down
  std::int32_t blendMode = BlendNone;  // any other value leaves blending as it is
  std::uint32_t maskTexture = 0;       // masked draw only
  QuadRect mask;                       // masked draw only: where the whole mask lies, +y up
};

void drawQuad(const TextureProgram& program, const QuadDraw& q);
void drawMaskedQuad(const MaskProgram& program, const QuadDraw& q);

}  // namespace fyrnel
