/*
 * Finds and parses the London photos and their point templates, runs the detector on a picture,
 * and makes synthetic pictures by cutting a face from a photo and pasting it, scaled, onto grey. A
 * photo and its template differ only in extension, so one path gives the other. LogCapture holds
 * the program's log sink while it lives, and its end clears the sink, so two captures must not
 * overlap.
 */
#include "detect/DetectFixtures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <opencv2/imgproc.hpp>

#include "support/TestSupport.h"
#include "detect/FaceLandmarks.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace fyrnel::test {
namespace fs = std::filesystem;

fs::path londonDir() { return dataDir() / "faces" / "london"; }

std::vector<fs::path> londonPhotos() {
  std::vector<fs::path> out;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception; the tests
  // assert on that.
  for (const auto& e : fs::directory_iterator(londonDir(), ec)) {
    if (e.path().extension() == ".jpg") out.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps front() and indexed picks the same on each run.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::vector<cv::Point2f>> readTemplate(const fs::path& tem) {
  std::ifstream in(tem);
  int n = 0;
  if (!(in >> n) || n <= 0 || n > 1000) return std::nullopt;
  std::vector<cv::Point2f> pts(static_cast<std::size_t>(n));
  for (auto& p : pts) {
    if (!(in >> p.x >> p.y)) return std::nullopt;
  }
  return pts;
}

std::optional<std::vector<cv::Point2f>> detectLikeFaceCreation(const Image& picture) {
  std::optional<Landmarks> found = locateLargestFace(picture.pixels()).points;
  if (!found) return std::nullopt;
  convert68To66(*found);
  std::vector<cv::Point2f> pts(68);
  for (int i = 0; i < 66; ++i) pts[static_cast<std::size_t>(i)] = {found->x[i], found->y[i]};
  auto centre = [&](int a, int b, int c, int d) {
    return (pts[static_cast<std::size_t>(a)] + pts[static_cast<std::size_t>(b)] + pts[static_cast<std::size_t>(c)] +
            pts[static_cast<std::size_t>(d)]) *
           0.25f;
  };
  // Indices up to 59 survive the 66-point conversion unchanged. The four lid points are averaged;
  // the eye corners (36, 39 and 42, 45) are left out.
  pts[66] = centre(37, 38, 40, 41);
  pts[67] = centre(43, 44, 46, 47);
  return pts;
}

cv::Mat faceCrop(const fs::path& photo, double margin) {
  cv::Mat pixels = Image::fromFile(photo).pixels();
  fs::path tem = photo;
  tem.replace_extension(".tem");
  auto pts = readTemplate(tem);
  if (pixels.empty() || !pts) return {};
  // Eye corners to chin.
  cv::Point2f l = (*pts)[18], r = (*pts)[27], chin = (*pts)[129];
  float w = r.x - l.x;
  float top = std::min(l.y, r.y) - w * 0.6f;
  // With eye corners 100 pixels apart and margin 0.6, the box reaches 30 pixels past each corner,
  // 60 above the higher one and 15 below the chin.
  cv::Rect box(cv::Point(static_cast<int>(l.x - w * margin * 0.5f), static_cast<int>(top)),
               cv::Point(static_cast<int>(r.x + w * margin * 0.5f), static_cast<int>(chin.y + w * 0.15f)));
  box &= cv::Rect(0, 0, pixels.cols, pixels.rows);
  return pixels(box).clone();
}

cv::Mat canvasWithFace(cv::Size canvas, const cv::Mat& face, int width, cv::Point at) {
  cv::Mat out(canvas, CV_8UC3, cv::Scalar(128, 128, 128));
  int height = static_cast<int>(static_cast<double>(face.rows) * width / face.cols + 0.5);
  cv::Mat scaled;
  cv::resize(face, scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  cv::Rect dst(at, scaled.size());
  cv::Rect visible = dst & cv::Rect(0, 0, canvas.width, canvas.height);
  // Subtracting `at` turns canvas coordinates into face coordinates: pasted at x = -20, the copy
  // starts at the face's column 20.
  if (visible.area() > 0) scaled(visible - at).copyTo(out(visible));
  return out;
}

// The detector's trace (faces found, their boxes, where the model is) is
// made of debug lines: they are captured too.
LogCapture::LogCapture() {
  setLogSink([this](std::string_view line) { lines_.emplace_back(line); });
  setDebugLines(true);
}

LogCapture::~LogCapture() {
  setDebugLines(false);
  setLogSink({});
}

bool LogCapture::contains(const std::string& text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::vector<cv::Rect> LogCapture::faceBoxes() const {
  std::vector<cv::Rect> out;
  for (const std::string& l : lines_) {
    cv::Rect r;
    char rest = 0;
    // The fifth conversion must read the newline right after the fourth number, so "1 2 3 4\n" is
    // a box and "1 2 3 4 x\n" is not.
    if (std::sscanf(l.c_str(), "%d %d %d %d%c", &r.x, &r.y, &r.width, &r.height, &rest) == 5 && rest == '\n') {
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace fyrnel::test
