#pragma once
// The audio join: several music sources played one after another, exported
// as one M4A file ("ao8.m4a" in the temporary folder).
#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

#include "audio/MusicSource.h"
#include "export/ExportCommon.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"

namespace fyrnel {

// One audio track holding the first audio track of every asset that has one,
// back to back in list order. Assets without audio (and none entries) are
// skipped and leave no gap. None when no asset has audio.
std::shared_ptr<media::Composition> joinAudio(const std::vector<std::shared_ptr<const media::Asset>>& assets);

// The sources of the items as joinAudio takes them: each item's music with
// the default setting (whole source, speed 1, volume 1); items whose music
// cannot be opened are left out.
std::vector<std::shared_ptr<const media::Asset>> joinSources(const std::vector<MusicSource>& items);

// Where the join is written: "ao8.m4a" in the temporary folder.
std::filesystem::path joinedAudioPath();

// Exports the composition to an M4A file (AAC), moov atom first. Deletes an
// existing file first; reports state 0, then state 1 with the fraction every
// 0.1 s, then 2 or 3, on the main loop. A stop asked for through `stop`
// cancels the export at the next tick (state 4).
void exportAudio(std::shared_ptr<const media::Asset> composition, const std::filesystem::path& outputPath,
                 ExportCallback callback, std::stop_token stop = {});

}  // namespace fyrnel
