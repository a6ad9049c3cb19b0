#pragma once
// What gets played or exported: a composition with its audio mix.
#include <memory>

#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"

namespace fyrnel {

struct VideoItem {
  struct Size {
    double width = 0;
    double height = 0;
  };

  std::shared_ptr<media::Composition> ass;
  std::shared_ptr<media::AudioMix> audioMix;  // may be none
  Size renderSize;
  Size orgSize;
  Size playSize;
};

}  // namespace fyrnel
