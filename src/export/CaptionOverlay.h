#pragma once
// A caption blended into a movie frame: the outline in black, then the
// glyphs in the caption's colour, both at the given opacity (a caption
// fades out with its face across a transition while the next one fades in).
//
// Pure functions on the caller's frame; any thread.
#include <array>
#include <cstdint>

#include "render/YuvFrame.h"
#include "series/CaptionRaster.h"

namespace fyrnel {

using Rgb = std::array<std::uint8_t, 3>;

// Where a caption stands in the frame.
enum class CaptionCorner { BottomLeft, BottomCentre, BottomRight, TopLeft, TopCentre, TopRight };

// The top-left corner of a caption of that size in a frame of that size,
// `margin` pixels from the edges; even, as the frame's chroma wants.
std::array<int, 2> captionPosition(int frameWidth, int frameHeight, int captionWidth, int captionHeight,
                                   CaptionCorner corner, int margin);

// Blends the caption with its top-left corner at (left, top); what falls
// outside the frame is left out. Opacity 0..1.
void blendCaption(YuvFrame& frame, const CaptionBitmap& caption, int left, int top, Rgb colour, float opacity);

}  // namespace fyrnel
