#pragma once
// Decoding one audio stream of a file to PCM at the render format.
#include <atomic>
#include <filesystem>
#include <optional>

#include "platform/media/Pcm.h"

namespace fyrnel::media {

// A part of the stream resampled to `sampleRate` and `channels`: the frames
// from round(from * rate) on, at most round(length * rate) of them (a negative
// length: to the end). Decoding streams through the file and keeps only that
// part, so memory follows the part, not the file; the samples are exactly
// those of the whole stream at those positions. None when the file or stream
// cannot be decoded at all. A damaged stream gives what could be decoded.
// `cancel` (when given) stops the work early, giving none.
std::optional<PcmBuffer> decodeAudioStream(const std::filesystem::path& file, int stream,
                                           int sampleRate = kRenderSampleRate,
                                           int channels = kRenderChannels,
                                           const std::atomic<bool>* cancel = nullptr, double from = 0.0,
                                           double length = -1.0);

}  // namespace fyrnel::media
