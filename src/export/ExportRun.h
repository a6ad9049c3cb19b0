#pragma once
// Running a prepared export session the way both exports do: state 0 has
// been reported by the caller; a 0.1 s progress timer on the main loop
// reports state 1 and cancels the session once `stop` is asked to stop
// (state 4 then);
// the end is logged ("Export Status %d %@", then "save done" with
// "filesize=%d\n", or "save error") and reported as state 2 or 3 on the main
// loop.
#include <filesystem>
#include <memory>
#include <stop_token>

#include "export/ExportCommon.h"
#include "platform/media/ExportSession.h"

namespace fyrnel {

void runExport(std::shared_ptr<media::ExportSession> session, const std::filesystem::path& outputPath,
               ExportCallback callback, std::stop_token stop = {});

// Reports a session that could not even be made: the log lines of a failed
// export, then state 3 with the error.
void reportExportFailure(const media::MediaError& error, const ExportCallback& callback);

}  // namespace fyrnel
