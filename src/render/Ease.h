#pragma once
// The pace of a transition: how far a morph from one face into the next has
// gone (warp and dissolve alike) at a fraction of its transform time.
// Plain functions of values; any thread.
#include <optional>
#include <string>

namespace fyrnel {

enum class Ease {
  Linear,  // at an even pace
  Smooth,  // slow at both ends, fastest halfway (3t^2 - 2t^3)
};

// The morph's ratio at fraction t (0..1) of the transform time: 0 at 0, 1 at 1.
float easedRatio(Ease ease, float t);

// "linear" or "smooth"; none for anything else.
std::optional<Ease> easeNamed(const std::string& name);

}  // namespace fyrnel
