/*
 * Runs a prepared export session and reports its course through the callback. A 100 ms timer
 * passes progress on while the session works; its completion handler then posts the final state to
 * the main loop, where the timer is stopped and the outcome reported.
 */
#include "export/ExportRun.h"

#include <chrono>
#include <system_error>

#include "export/VideoProgress.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"

namespace fyrnel {
namespace fs = std::filesystem;

void reportExportFailure(const media::MediaError& error, const ExportCallback& callback) {
  debugLine("Export Status %d %s", static_cast<int>(media::ExportStatus::Failed), error.localizedDescription.c_str());
  logLine("save error");
  if (callback) callback(kExportFailed, error, 1.0f);
}

void runExport(std::shared_ptr<media::ExportSession> session, const fs::path& outputPath, ExportCallback callback,
               std::stop_token stop) {
  auto progress = std::make_shared<VideoProgress>();
  progress->perfunc = [callback](float f) {
    if (callback) callback(kExportProgress, std::nullopt, f);
  };
  // The timer holds the session only weakly, so it does not keep it alive; a tick after the
  // session is gone does nothing.
  std::weak_ptr<media::ExportSession> weak = session;
  auto timer = std::make_shared<MainLoopTimer>(std::chrono::milliseconds(100), [progress, weak, stop]() {
    if (auto s = weak.lock()) progress->updateProgress(*s, stop);
  });

  // The handler's captures keep the session and the timer alive after runExport has returned.
  session->exportAsynchronously([session, timer, outputPath, callback]() {
    auto status = session->status();
    auto error = session->error();
    debugLine("Export Status %d %s", static_cast<int>(status),
            error ? error->localizedDescription.c_str() : "(null)");
    dispatch::postMain([session, timer, outputPath, callback, status, error]() {
      // Stopped before the outcome is reported, so that no progress report follows the final
      // state.
      timer->stop();
      if (status == media::ExportStatus::Completed) {
        debugLine("save done");
        std::error_code sizeError;
        // The size is only logged; failing to read it does not change the outcome.
        auto size = fs::file_size(outputPath, sizeError);
        if (!sizeError) debugLine("filesize=%d\n", static_cast<int>(size));
        if (callback) callback(kExportFinished, std::nullopt, 1.0f);
      } else if (status == media::ExportStatus::Cancelled) {
        if (callback) callback(kExportCancelled, std::nullopt, 1.0f);
      } else {
        logLine("save error");
        // Any status but completed or cancelled ends here, and one without an error gets a general
        // one, because kExportFailed promises that an error is set.
        media::MediaError err = error ? *error
                                      : media::MediaError{media::kMediaErrorDomain, -11800, "The export failed"};
        if (callback) callback(kExportFailed, err, 1.0f);
      }
    });
  });
}

}  // namespace fyrnel
