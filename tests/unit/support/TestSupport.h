#pragma once
// Helpers shared by the unit tests.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"

namespace fyrnel::test {

inline std::filesystem::path dataDir() { return FYRNEL_DATA_DIR; }

// A fresh in-memory preferences store and the settings as at first launch.
inline void freshSettings() {
  Preferences::setStandard(Preferences::inMemory());
  resetSettingsForTesting();
  loadSettings();
}

// Empties the documents folder of this test program.
inline void clearDocuments() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(paths::documentsDir(), ec)) {
    std::filesystem::remove_all(e.path(), ec);
  }
}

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

}  // namespace fyrnel::test
