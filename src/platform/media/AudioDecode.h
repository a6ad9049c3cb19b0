#pragma once
// Decoding one audio stream of a file to PCM at the render format.
#include <atomic>
#include <filesystem>
#include <optional>

#include "platform/media/Pcm.h"

namespace fyrnel::media {

// The whole stream resampled to `sampleRate` and `channels`; none when the
// file or stream cannot be decoded at all. A damaged stream gives what could
// be decoded. `cancel` (when given) stops the work early, giving none.
std::optional<PcmBuffer> decodeAudioStream(const std::filesystem::path& file, int stream,
                                           int sampleRate = kRenderSampleRate,
                                           int channels = kRenderChannels,
                                           const std::atomic<bool>* cancel = nullptr);

}  // namespace fyrnel::media
