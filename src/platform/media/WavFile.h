#pragma once
// 16-bit PCM WAV files of decoded audio (what the screens' players play).
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/media/Pcm.h"

namespace fyrnel::media {

// The WAV file's bytes: samples clipped to [-1, 1], NaN written as silence.
Bytes wavBytes(const PcmBuffer& pcm);
// Writes the file crash-safely (temporary name, then rename); false on failure.
bool writeWavFile(const std::filesystem::path& file, const PcmBuffer& pcm);

}  // namespace fyrnel::media
