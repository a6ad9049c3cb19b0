#pragma once
// Helpers shared by the unit tests.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "settings/Settings.h"
#include "support/TestPictures.h"

namespace fyrnel::test {

inline std::filesystem::path dataDir() { return FYRNEL_DATA_DIR; }

// The settings of a first launch in the face and screen mode (and repeat mode).
inline MorphSettings settingsIn(int faceMode, ScreenMode screenMode = ScreenMode::Square, int repeatMode = 0) {
  MorphSettings s;
  s.setFaceMode(faceMode);
  s.screenMode = screenMode;
  s.repeatMode = repeatMode == 0 ? RepeatMode::Loop : RepeatMode::EndOnLast;
  return s;
}

// Empties the documents folder of this test program.
inline void clearDocuments() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(paths::documentsDir(), ec)) {
    std::filesystem::remove_all(e.path(), ec);
  }
}

}  // namespace fyrnel::test
