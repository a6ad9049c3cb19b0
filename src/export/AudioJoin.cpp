/*
 * Lays the audio of several sources end to end in a composition and exports a composition as M4A.
 * joinSources opens the items as assets, joinAudio places them on one track, and exportAudio sets
 * up a session that runExport then drives to its end.
 */
#include "export/AudioJoin.h"

#include <system_error>

#include "audio/MusicSetting.h"
#include "export/ExportRun.h"
#include "platform/Paths.h"

namespace fyrnel {
namespace fs = std::filesystem;
using media::MediaKind;
using media::MediaTime;
using media::TimeRange;

namespace {
// Fine enough that the cursor does not drift over many sources.
constexpr std::int32_t kJoinTimeScale = 1000000;
}

// Track 0 stands for "none yet": the track is added at the first asset with audio, so a list
// without audio gives null and not an empty composition.
std::shared_ptr<media::Composition> joinAudio(const std::vector<std::shared_ptr<const media::Asset>>& assets) {
  auto comp = std::make_shared<media::Composition>();
  std::int32_t track = 0;
  double cursor = 0;
  for (const auto& asset : assets) {
    if (!asset) continue;
    const media::AssetTrack* source = asset->firstTrack(MediaKind::Audio);
    if (!source) continue;
    if (track == 0) track = comp->addMutableTrack(MediaKind::Audio);
    const double d = asset->duration();
    comp->insertTimeRange(track, TimeRange::fromSeconds(0, d, kJoinTimeScale), *source,
                          MediaTime::fromSeconds(cursor, kJoinTimeScale));
    // Advances by the asset's whole duration: sources of 2.5 s and 4 s start at 0 and 2.5, and a
    // third would start at 6.5.
    cursor += d;
  }
  if (track == 0) return nullptr;
  return comp;
}

// The result can be shorter than `items`, so positions in the two lists need not match.
std::vector<std::shared_ptr<const media::Asset>> joinSources(const std::vector<MusicSource>& items) {
  std::vector<std::shared_ptr<const media::Asset>> out;
  for (const auto& item : items) {
    if (auto music = MusicSetting::defaultsFor(item).fullass(kNoLengthLimit)) out.push_back(music->ass);
  }
  return out;
}

fs::path joinedAudioPath() { return paths::tempDir() / "ao8.m4a"; }

void exportAudio(std::shared_ptr<const media::Asset> composition, const fs::path& outputPath,
                 ExportCallback callback, std::stop_token stop) {
  std::error_code ec;
  fs::remove(outputPath, ec);
  // Called directly, before the session exists, so a caller sees the start even when the failure
  // below follows at once.
  if (callback) callback(kExportStarted, std::nullopt, 0.0f);

  auto session = media::ExportSession::create(composition, media::ExportPreset::AudioOnly);
  if (!session) {
    reportExportFailure(media::MediaError{media::kMediaErrorDomain, -11800, "There is no audio to export"}, callback);
    return;
  }
  session->outputURL = outputPath;
  session->outputFileType = media::ExportFileType::M4a;
  session->shouldOptimizeForNetworkUse = true;
  session->timeRange = TimeRange::fromSeconds(0, composition->duration(), kJoinTimeScale);
  // The session must be fully set up by now, because runExport starts it.
  runExport(std::move(session), outputPath, std::move(callback), std::move(stop));
}

}  // namespace fyrnel
