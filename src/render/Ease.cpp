/*
 * Eases t, unclamped when Linear, and matches ease names case-sensitively.
 */
#include "render/Ease.h"

namespace fyrnel {

float easedRatio(Ease ease, float t) {
  if (ease == Ease::Linear) return t;
  // The negated test also sends NaN to 0.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // 0.25 gives 0.15625.
  return t * t * (3.0f - 2.0f * t);
}

std::optional<Ease> easeNamed(const std::string& name) {
  if (name == "linear") return Ease::Linear;
  if (name == "smooth") return Ease::Smooth;
  return std::nullopt;
}

}  // namespace fyrnel
