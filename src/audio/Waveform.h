#pragma once
// The envelope of a sound for drawing it as a waveform: one level per
// column, the loudest sample of the column's span in decibels, clipped at a
// floor and scaled to 0..1 (0 at the floor or quieter, 1 at full scale).
#include <vector>

#include "platform/media/Pcm.h"

namespace fyrnel {

constexpr float kWaveformFloorDb = -50.0f;

// Column i covers frames [i * n / columns, (i + 1) * n / columns) of the n
// frames, all channels together. No columns for an empty buffer or a
// non-positive count.
std::vector<float> waveformLevels(const media::PcmBuffer& pcm, int columns, float floorDb = kWaveformFloorDb);

// One amplitude (0..1 and beyond) as a level: 20 log10(|a|) clipped at the
// floor, scaled so that the floor gives 0 and 0 dB gives 1.
float levelForAmplitude(float amplitude, float floorDb = kWaveformFloorDb);

}  // namespace fyrnel
