/*
 * Sets up an export session for one composed movie and passes it to runExport(); the start is
 * reported and the old output deleted first, and reportExportFailure() ends the run when there is
 * no session.
 */
#include "export/MovieExport.h"

#include <system_error>

#include "export/ExportRun.h"
#include "platform/media/ExportSession.h"

namespace fyrnel {
namespace fs = std::filesystem;

void exportMovie(std::shared_ptr<const VideoItem> item, const fs::path& outputPath, ExportCallback callback,
                 media::ExportFileType container, std::stop_token stop) {
  if (callback) callback(kExportStarted, std::nullopt, 0.0f);
  std::error_code ec;
  fs::remove(outputPath, ec);

  // A null item never reaches create(), so a missing movie and a session that could not be made
  // share the failure path below.
  auto session = item ? media::ExportSession::create(item->ass, media::ExportPreset::HighestQuality) : nullptr;
  if (!session) {
    reportExportFailure(media::MediaError{media::kMediaErrorDomain, -11800, "There is no movie to export"}, callback);
    return;
  }
  session->outputURL = outputPath;
  session->outputFileType = container;
  session->shouldOptimizeForNetworkUse = true;
  session->audioMix = item->audioMix;  // the video composition is always none
  runExport(std::move(session), outputPath, std::move(callback), std::move(stop));
}

}  // namespace fyrnel
