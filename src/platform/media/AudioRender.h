#pragma once
// Rendering the audio of an asset with its mix to PCM (previews, export,
// and tests that check what was made).
#include <atomic>
#include <functional>
#include <optional>

#include "platform/media/Asset.h"
#include "platform/media/AudioMix.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

namespace fyrnel::media {

struct RenderOptions {
  int sampleRate = kRenderSampleRate;
  int channels = kRenderChannels;
  // Only this part of the asset's timeline (default: all of it).
  std::optional<TimeRange> timeRange;
  // Fraction done, 0 to 1, called on the rendering thread.
  std::function<void(float)> progress;
  // Set from another thread to stop; the render then gives none.
  const std::atomic<bool>* cancel = nullptr;
};

// Every audio track of the asset: segments decoded, re-timed (tempo changes
// keep the pitch), placed, run through the track's tap and volume curve, and
// summed with clipping to [-1, 1]. Silence where no segment plays. None when
// the asset has no audio track, a source cannot be decoded at all, or the
// render was cancelled.
std::optional<PcmBuffer> renderAudio(const Asset& asset, const AudioMix* mix, const RenderOptions& options = {});

// The first audio track of a file, decoded whole (no mix).
std::optional<PcmBuffer> decodeAudioFile(const std::filesystem::path& file);

}  // namespace fyrnel::media
