/*
 * Works out where a caption stands and mixes its outline and fill masks into a planar frame with
 * half-size chroma. blendCaption converts the colours to YUV, clips the caption to the frame, then
 * blends luma per pixel and chroma per two-by-two block. In both the outline goes first, so that
 * the fill covers it.
 */
#include "export/CaptionOverlay.h"

#include <algorithm>
#include <cmath>

namespace fyrnel {
namespace {

struct Yuv {
  float y, u, v;
};

// BT.709, limited range, as the movie frames are.
Yuv toYuv(Rgb c) {
  // White gives (235, 128, 128) and black (16, 128, 128): greys leave both chroma values at their
  // midpoint.
  const float r = c[0] / 255.0f, g = c[1] / 255.0f, b = c[2] / 255.0f;
  return {16 + 219 * (0.2126f * r + 0.7152f * g + 0.0722f * b), 128 + 224 * (-0.1146f * r - 0.3854f * g + 0.5f * b),
          128 + 224 * (0.5f * r - 0.4542f * g - 0.0458f * b)};
}

// Moves `under` towards `over` by the share alpha: 100 towards 235 at 0.5 is 167.5, stored as 168.
// The clamp keeps the narrowing cast from wrapping.
std::uint8_t mixed(std::uint8_t under, float over, float alpha) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(under + (over - under) * alpha, 0.0f, 255.0f)));
}

}  // namespace

std::array<int, 2> captionPosition(int frameWidth, int frameHeight, int captionWidth, int captionHeight,
                                   CaptionCorner corner, int margin) {
  int x = margin, y = margin;
  switch (corner) {
    case CaptionCorner::BottomLeft: case CaptionCorner::TopLeft: x = margin; break;
    case CaptionCorner::BottomCentre: case CaptionCorner::TopCentre: x = (frameWidth - captionWidth) / 2; break;
    case CaptionCorner::BottomRight: case CaptionCorner::TopRight: x = frameWidth - margin - captionWidth; break;
  }
  const bool bottom = corner == CaptionCorner::BottomLeft || corner == CaptionCorner::BottomCentre ||
                      corner == CaptionCorner::BottomRight;
  y = bottom ? frameHeight - margin - captionHeight : margin;
  // Clearing the lowest bit rounds down to even, for negative values too. A caption 301 wide
  // centred in 1920 gets 809, then 808. One wider than the frame can get a negative x, which
  // blendCaption clips.
  return {x & ~1, y & ~1};
}

void blendCaption(YuvFrame& frame, const CaptionBitmap& caption, int left, int top, Rgb colour, float opacity) {
  opacity = std::clamp(opacity, 0.0f, 1.0f);
  if (caption.empty() || opacity <= 0 || frame.width <= 0) return;
  const Yuv ink = toYuv(colour), shade = toYuv({0, 0, 0});
  constexpr float kOutline = 0.7f;  // the outline lets a little of the picture through
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(left + caption.width, frame.width), y1 = std::min(top + caption.height, frame.height);
  if (x0 >= x1 || y0 >= y1) return;
  // Takes frame coordinates and is valid only inside the clipped rectangle; outside it the index
  // would leave the mask.
  auto at = [&](const std::vector<std::uint8_t>& mask, int x, int y) {
    return mask[static_cast<std::size_t>(y - top) * caption.width + (x - left)] / 255.0f;
  };
  std::uint8_t* luma = frame.y();
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::uint8_t& p = luma[static_cast<std::size_t>(y) * frame.width + x];
      p = mixed(p, shade.y, at(caption.outline, x, y) * kOutline * opacity);
      p = mixed(p, ink.y, at(caption.fill, x, y) * opacity);
    }
  }
  // Chroma at half size: each sample takes the mean cover of its four pixels.
  const int cw = frame.chromaWidth();
  std::uint8_t* u = frame.u();
  std::uint8_t* v = frame.v();
  // The end is rounded up so that a half-covered block is included: rows 3 to 5 (y0 = 3, y1 = 6)
  // touch chroma rows 1 and 2.
  for (int cy = y0 / 2; cy < (y1 + 1) / 2; ++cy) {
    for (int cx = x0 / 2; cx < (x1 + 1) / 2; ++cx) {
      float outline = 0, fill = 0;
      int n = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int x = 2 * cx + dx, y = 2 * cy + dy;
          // Pixels outside the clipped rectangle have no mask value and are not counted, so the
          // mean is over the remaining ones.
          if (x < x0 || x >= x1 || y < y0 || y >= y1) continue;
          outline += at(caption.outline, x, y);
          fill += at(caption.fill, x, y);
          ++n;
        }
      }
      if (n == 0) continue;
      outline /= static_cast<float>(n);
      fill /= static_cast<float>(n);
      const std::size_t i = static_cast<std::size_t>(cy) * cw + cx;
      u[i] = mixed(mixed(u[i], shade.u, outline * kOutline * opacity), ink.u, fill * opacity);
      v[i] = mixed(mixed(v[i], shade.v, outline * kOutline * opacity), ink.v, fill * opacity);
    }
  }
}

}  // namespace fyrnel
