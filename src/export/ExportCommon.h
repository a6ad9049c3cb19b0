#pragma once
// What the exports share: the progress callback and its states, the
// process-wide interruption flag and the cancellation error.
#include <atomic>
#include <functional>
#include <optional>

#include "platform/media/MediaError.h"

namespace fyrnel {

enum ExportEvent : int {
  kExportStarted = 0,
  kExportProgress = 1,   // fraction valid
  kExportFinished = 2,   // no error
  kExportFailed = 3,     // error set, fraction 1.0
};

using ExportCallback =
    std::function<void(int state, const std::optional<media::MediaError>& error, float fraction)>;

// Set when the application goes to the background: running exports stop at
// their next progress tick and new ones fail at once. Process-wide on
// purpose: leaving the app (or SIGINT / SIGTERM in the command-line tool,
// from a signal handler) stops every export of the process. Any thread.
void setExportInterrupted(bool interrupted);
bool isExportInterrupted();
// The flag itself, for work that polls it (the GIF tool's runs stop when it is set).
const std::atomic<bool>* exportInterruptedFlag();

// Domain "com.user.cancel", code -1000.
media::MediaError exportCancelError();
// True for that error: the export was stopped, nothing failed.
bool isExportCancelError(const media::MediaError& error);

}  // namespace fyrnel
