#pragma once
// Encoded pictures made at test time.
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/AtomicFile.h"

namespace fyrnel::test {

// A picture with a distinct colour in each quadrant, so orientation and
// cropping mistakes show.
inline cv::Mat quadrants(int w, int h) {
  cv::Mat m(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool right = x >= w / 2;
      bool bottom = y >= h / 2;
      cv::Vec3b c = !right && !bottom ? cv::Vec3b(0, 0, 255)      // red
                    : right && !bottom ? cv::Vec3b(0, 255, 0)     // green
                    : !right && bottom ? cv::Vec3b(255, 0, 0)     // blue
                                       : cv::Vec3b(0, 255, 255);  // yellow
      m.at<cv::Vec3b>(y, x) = c;
    }
  }
  return m;
}

// The pixels encoded as JPEG, with an EXIF APP1 segment carrying the
// orientation tag (1..8) right after the start marker.
inline Bytes jpegWithOrientation(const cv::Mat& m, int orientation, int quality = 95) {
  std::vector<std::uint8_t> jpg;
  cv::imencode(".jpg", m, jpg, {cv::IMWRITE_JPEG_QUALITY, quality});
  const std::uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,  // header, IFD0 at 8
                               1, 0,                          // one entry
                               0x12, 0x01, 3, 0, 1, 0, 0, 0,  // Orientation, SHORT, count 1
                               static_cast<std::uint8_t>(orientation), 0, 0, 0,
                               0, 0, 0, 0};  // no next IFD
  Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), std::begin(tiff), std::end(tiff));
  std::size_t len = app1.size() - 2;
  app1[2] = static_cast<std::uint8_t>(len >> 8);
  app1[3] = static_cast<std::uint8_t>(len & 0xFF);
  jpg.insert(jpg.begin() + 2, app1.begin(), app1.end());
  return jpg;
}

}  // namespace fyrnel::test
