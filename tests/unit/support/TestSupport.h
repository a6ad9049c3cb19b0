#pragma once
// Helpers shared by the unit tests.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"
#include "support/TestPictures.h"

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

}  // namespace fyrnel::test
