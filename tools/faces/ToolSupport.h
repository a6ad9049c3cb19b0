#pragma once
// What the face tools share: the photos of a folder and their detected landmarks.
#include <filesystem>
#include <optional>
#include <vector>

#include "detect/LandmarkDetector.h"

namespace fyrnel::tools {

// Keeps the detector's routine lines (faces found, boxes, model locations)
// out of the build's output; everything else still goes to standard error.
void quietDetectionLog();

// The .jpg files of the folder, sorted by name; empty when it cannot be listed.
std::vector<std::filesystem::path> photosIn(const std::filesystem::path& folder);

// The 68 landmarks of the photo's largest face in its own pixels, or none
// (the reason is printed).
std::optional<mmp> detect68(const std::filesystem::path& photo, const std::filesystem::path& resources);

// The record as a 68-point transfer file: 2052 bytes, little-endian.
std::vector<std::uint8_t> transferFileBytes(const mmp& points);

}  // namespace fyrnel::tools
