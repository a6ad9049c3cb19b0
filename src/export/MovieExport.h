#pragma once
// Exporting the finished movie: the composition of the rendered video and
// the processed music, written to MP4 with the video stream copied
// unchanged, the music mixed and encoded as AAC, and the moov atom first.
#include <filesystem>
#include <memory>
#include <stop_token>

#include "audio/VideoItem.h"
#include "export/ExportCommon.h"
#include "platform/media/ExportSession.h"

namespace fyrnel {

// Reports state 0, deletes any file at the path and exports, reporting
// state 1 every 0.1 s and then 2, 3 or (stopped through `stop`) 4 on the main
// loop. A failed or cancelled export leaves no file at the path. The
// container is MP4 unless another is given (the video stream is copied into
// it as it is: it must be one the container takes).
void exportMovie(std::shared_ptr<const VideoItem> item, const std::filesystem::path& outputPath,
                 ExportCallback callback, media::ExportFileType container = media::ExportFileType::MPEG4,
                 std::stop_token stop = {});

}  // namespace fyrnel
