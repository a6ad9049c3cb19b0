#pragma once
// Shared fixtures of the detection tests: the London photos with their
// hand-placed templates, synthetic pictures made from them, and a log capture.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/LandmarkDetector.h"
#include "platform/Image.h"

namespace fyrnel::test {

std::filesystem::path londonDir();
std::vector<std::filesystem::path> londonPhotos();  // sorted

// The template's points (image pixels), or none if it cannot be read.
std::optional<std::vector<cv::Point2f>> readTemplate(const std::filesystem::path& tem);

// The detection face preparation uses, converted to 66 points, plus the eye
// centres as 66/67; or none.
std::optional<std::vector<cv::Point2f>> detectLikeFaceCreation(const Image& picture);

// A face cut from a London photo around its template (eyes to chin, with a
// margin), as BGR pixels.
cv::Mat faceCrop(const std::filesystem::path& photo, double margin = 0.6);

// A plain grey canvas with the face scaled to `width` pixels pasted with its
// top-left corner at `at` (parts outside the canvas are cut off).
cv::Mat canvasWithFace(cv::Size canvas, const cv::Mat& face, int width, cv::Point at);

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(const std::string& text) const;
  // The "x y w h" boxes the face finder reported, in order.
  std::vector<cv::Rect> faceBoxes() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace fyrnel::test
