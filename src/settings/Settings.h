#pragma once
// The five process-wide settings that shape every morph: keep time,
// transform time, screen mode, face mode (with its crop parameters) and
// repeat mode. Kept in memory, persisted in the standard preferences store.
#include <cstdint>

namespace fyrnel {

// Crop parameters derived from the face mode, plus the two integer modes.
struct ModeSettings {
  float cropratio = 0;  // default crop ratio for new faces
  float cropmin = 0;    // crop tool slider bounds
  float cropmax = 0;
  float headroom = 0;   // how far face crops reach upwards
  float facemode = 0;   // 0.0, 1.0 or 2.0
  std::int32_t repeatmode = 0;  // 0 loops back to the first face, 1 ends on the last
  std::int32_t screenmode = 0;  // 0 square, 1 landscape 16:9, 2 portrait 9:16
};

// Preference keys.
inline constexpr const char* kKeepTimeKey = "keeptime";
inline constexpr const char* kTransTimeKey = "transtime";
inline constexpr const char* kScreenModeKey = "screenmode";
inline constexpr const char* kFaceModeKey = "facemode";
inline constexpr const char* kRepeatModeKey = "repeatmode";

void loadSettings();
void saveSettings();

void setScreenMode(std::int32_t mode);
std::int32_t currentScreenMode();
void setRepeatMode(std::int32_t mode);
std::int32_t currentRepeatMode();
void setFaceMode(std::int32_t mode);
const ModeSettings& currentModeSettings();
void setKeepTime(float seconds);
float currentKeepTime();
void setTransTime(float seconds);
float currentTransTime();

// The stored face-mode convention (0 and 1 exchanged), shared with projects.
std::int32_t storedFaceModeFromFaceMode(float facemode);
// The face mode that a stored value stands for: 0 -> 1, 1 -> 0, anything else -> 2.
std::int32_t faceModeFromStored(std::int64_t stored);

// Back to the values before the first load (for tests).
void resetSettingsForTesting();

}  // namespace fyrnel
