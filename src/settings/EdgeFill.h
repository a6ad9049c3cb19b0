#pragma once
// What a face's crop shows where it reaches beyond its photo: one rule for
// every face of a series, aligned on the eyes or not, and for the average
// face made from them.
//
// Plain values and pure functions: any thread.
#include <cstdint>
#include <optional>
#include <string>

namespace fyrnel {

enum class EdgeFillKind {
  // A series saved before the choice existed: crops aligned on the eyes
  // continue the photo's edge mirrored, the others are white there. Kept
  // only so that such a project looks and saves as it did.
  Unset,
  // The photo's edge continued outwards, blurred and a little darkened.
  Blur,
  // One solid colour.
  Colour,
  // The whole series zoomed in so far that every crop lies inside its photo
  // (FaceModeCrop::zoom, fitSeriesInside); what a zoom of at most
  // kMaxInsideZoom cannot bring inside is blurred.
  Inside,
};

struct EdgeFill {
  EdgeFillKind kind = EdgeFillKind::Blur;
  std::uint32_t rgb = 0xffffff;  // the colour of Colour, 0xRRGGBB

  bool operator==(const EdgeFill&) const = default;
};

// "blur", "inside", or the colour as "#rrggbb"; empty for Unset.
std::string edgeFillText(const EdgeFill& fill);

// The fill "blur", "inside" or a colour ("#rgb", "#rrggbb", "rrggbb", or one of
// black, white, grey/gray), as edgeFillText writes it and a user types it;
// none for anything else.
std::optional<EdgeFill> parseEdgeFill(const std::string& text);

}  // namespace fyrnel
