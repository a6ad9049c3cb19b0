/*
 * Keeps the one atomic flag that asks the exports to stop, and builds and recognises the error
 * that reports such a stop.
 */
#include "export/ExportCommon.h"

#include <atomic>

namespace fyrnel {
namespace {
std::atomic<bool> gInterrupted{false};
}

void setExportInterrupted(bool interrupted) { gInterrupted.store(interrupted); }
bool isExportInterrupted() { return gInterrupted.load(); }
const std::atomic<bool>* exportInterruptedFlag() { return &gInterrupted; }

media::MediaError exportCancelError() {
  return media::MediaError{"com.user.cancel", -1000, "The app entered background and export session is cancelled"};
}

// The message is not compared, so the same domain and code under another wording still count as a
// cancel.
bool isExportCancelError(const media::MediaError& error) {
  const media::MediaError cancel = exportCancelError();
  return error.domain == cancel.domain && error.code == cancel.code;
}

}  // namespace fyrnel
