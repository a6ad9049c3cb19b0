#pragma once
// Detections kept by the content of the photo they were made on, so that a
// series run again with more photos detects only the new ones. One small
// JSON file per photo content, "<folder>/<first two hex digits>/<hash>.json",
// written atomically: two runs storing the same photo at once both leave a
// whole file, and a damaged or foreign file reads as not cached.
//
// The key holds the detector's version (kDetectionVersion): results of a
// different finder or model are never taken for this one's.
//
// Any thread; instances hold only their folder.
#include <filesystem>
#include <optional>
#include <string>

#include "detect/FaceLandmarks.h"

namespace fyrnel {

// Raised whenever the face finder or the landmark fit changes what it finds.
inline constexpr int kDetectionVersion = 2;

class DetectionCache {
 public:
  explicit DetectionCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The key of a photo file: the hash of its bytes; none when it cannot be read.
  static std::optional<std::string> keyOfFile(const std::filesystem::path& photo);

  // The detection stored under the key, none when there is none usable. A
  // photo without a face is kept too (faces 0, no points).
  std::optional<LargestFace> find(const std::string& key) const;
  // False when it could not be written (the caller goes on without it).
  bool store(const std::string& key, const LargestFace& found) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path fileOf(const std::string& key) const;
  std::filesystem::path folder_;
};

}  // namespace fyrnel
