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

// n items spread evenly over the list, in its order (all of them when n or
// fewer).
std::vector<std::filesystem::path> spread(const std::vector<std::filesystem::path>& all, std::size_t n);

// The photos the sample gallery is made from: a dozen spread over the folder.
std::vector<std::filesystem::path> galleryPhotos(const std::vector<std::filesystem::path>& all);

// The 68 landmarks of the photo's largest face in its own pixels, or none
// (the reason is printed).
std::optional<Landmarks> detect68(const std::filesystem::path& photo);

// The record as a 68-point transfer file: 2052 bytes, little-endian.
std::vector<std::uint8_t> transferFileBytes(const Landmarks& points);

}  // namespace fyrnel::tools
