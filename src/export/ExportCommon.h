#pragma once
// What the exports share: the progress callback and its states.
#include <functional>
#include <optional>

#include "platform/media/MediaError.h"

namespace fyrnel {

enum ExportEvent : int {
  kExportStarted = 0,
  kExportProgress = 1,   // fraction valid
  kExportFinished = 2,   // no error
  kExportFailed = 3,     // error set, fraction 1.0
  kExportCancelled = 4,  // stopped through its stop token; nothing was written
};

using ExportCallback =
    std::function<void(int state, const std::optional<media::MediaError>& error, float fraction)>;

}  // namespace fyrnel
