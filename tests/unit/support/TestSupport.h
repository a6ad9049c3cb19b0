#pragma once
// Helpers shared by the unit tests.
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "settings/Settings.h"
#include "support/TestPictures.h"

namespace fyrnel {

// Face modes by name in test messages and failed expectations.
inline std::ostream& operator<<(std::ostream& out, FaceMode mode) {
  switch (mode) {
    case FaceMode::Headshot:
      return out << "headshot";
    case FaceMode::Face:
      return out << "face";
    case FaceMode::WholePhoto:
      return out << "whole photo";
  }
  return out << "face mode?";
}

}  // namespace fyrnel

namespace fyrnel::test {

inline std::filesystem::path dataDir() { return FYRNEL_DATA_DIR; }

// The settings of a first launch in the face and screen mode (and repeat mode).
inline MorphSettings settingsIn(FaceMode faceMode, ScreenMode screenMode = ScreenMode::Square, int repeatMode = 0) {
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
