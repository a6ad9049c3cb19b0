#pragma once
// Running PCM through a libavfilter chain (tempo and pitch changes with
// rubberband, for example "rubberband=tempo=2").
#include <optional>
#include <string>

#include "platform/media/Pcm.h"

namespace fyrnel::media {

// The buffer after the filters; same sample rate and channel count. None when
// the chain cannot be built or fails.
std::optional<PcmBuffer> filterPcm(const PcmBuffer& in, const std::string& filters);

// Runs a filter that changes the length (tempo) or delays the end (pitch)
// and gives exactly `outFrames` frames: the input is padded with silence so
// the filter's last block comes out, and the result is cut to length.
std::optional<PcmBuffer> stretchPcm(const PcmBuffer& in, const std::string& filters, std::size_t outFrames);

// Tempo factor (2 plays twice as fast) keeping the pitch, and pitch factor
// (2 is an octave up) keeping the tempo, as filter descriptions.
std::string tempoFilter(double tempo);
std::string pitchFilter(double ratio);

}  // namespace fyrnel::media
