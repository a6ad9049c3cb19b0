/*
 * Sets FFmpeg's global log level under a once_flag, so callers may overlap.
 */
#include "platform/media/MediaInit.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace fyrnel::media {

void initMedia() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace fyrnel::media
