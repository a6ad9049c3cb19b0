#pragma once
// The 68 landmarks of the largest face of a photo in the photo's own pixels,
// found the way face preparation finds them: the landmark detector on the
// face finder's sub-picture, its offset added; the whole picture when that
// fails and the finder saw two or more faces. Used by the resource tools and
// the detection output of the command line.
#include <filesystem>
#include <optional>

#include "detect/LandmarkDetector.h"
#include "platform/Image.h"

namespace fyrnel {

// The points (count 68), or none when no face or no landmarks were found.
std::optional<mmp> locateFaceLandmarks(const Image& picture, const std::filesystem::path& cascadePath);

}  // namespace fyrnel
