#pragma once
// Where the player's frames go on screen. The desktop widget implements it by
// reading the view-size target back and painting it.
#include "render/RenderTargets.h"

namespace fyrnel {

class PresentHook {
 public:
  virtual ~PresentHook() = default;
  // Called with the GL lock held once the frame is in `view` (view size, GL
  // orientation: row 0 is the bottom row).
  virtual void present(const FrameBufferObject& view) = 0;
};

}  // namespace fyrnel
