#pragma once
// Colour management of decoded pictures with lcms2: pixels described by an
// embedded ICC profile (Adobe RGB, ProPhoto, Display P3...) are converted to
// sRGB, which is what everything after decoding assumes.
//
// Any thread; nothing is shared between calls.
#include <cstdint>
#include <span>
#include <vector>

#include <opencv2/core.hpp>

namespace fyrnel {

// Converts 8-bit BGR pixels (CV_8UC3) in place from the colour space of
// `icc` to sRGB (perceptual intent). Leaves them as they are when the
// profile is empty, damaged, not an RGB profile, or sRGB already. True when
// the pixels were converted.
bool convertToSrgb(cv::Mat& bgr, std::span<const std::uint8_t> icc);

// An RGB profile from CIE xy primaries and white point with the sRGB tone
// curve (what a HEIF "nclx" colour box describes); empty when the values do
// not make a profile.
std::vector<std::uint8_t> rgbProfile(const double primaries[6], const double white[2]);

}  // namespace fyrnel
