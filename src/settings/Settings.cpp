#include "settings/Settings.h"

#include "platform/Preferences.h"

namespace fyrnel {
namespace {

float gKeepTime = 0.3f;
float gTransTime = 4.0f;
ModeSettings gMode{};

struct FaceModeRow {
  float cropratio, cropmin, cropmax, headroom;
};
constexpr FaceModeRow kRows[3] = {
    {0.6f, 0.2f, 1.0f, 0.5f},
    {0.8f, 0.4f, 1.0f, 0.0f},
    {20.0f, 0.4f, 1.0f, 0.0f},
};

void applyFaceMode(std::int32_t mode) {
  int row = (mode == 0 || mode == 1) ? mode : 2;
  gMode.cropratio = kRows[row].cropratio;
  gMode.cropmin = kRows[row].cropmin;
  gMode.cropmax = kRows[row].cropmax;
  gMode.headroom = kRows[row].headroom;
  gMode.facemode = static_cast<float>(row);
}

float clampTime(double stored, float fallback) {
  double v = stored < 0.01 ? fallback : stored;
  return static_cast<float>(v < 10.0 ? v : 10.0);
}

}  // namespace

std::int32_t faceModeFromStored(std::int64_t stored) {
  if (static_cast<std::uint64_t>(stored) < 2) return static_cast<std::int32_t>(1 - stored);
  return 2;
}

std::int32_t storedFaceModeFromFaceMode(float facemode) {
  if (facemode == 0.0f || facemode == 1.0f) return static_cast<std::int32_t>(1.0f - facemode);
  return static_cast<std::int32_t>(facemode);
}

void loadSettings() {
  Preferences& prefs = Preferences::standard();
  // The stored floats are compared in double precision.
  gKeepTime = clampTime(static_cast<double>(prefs.floatForKey(kKeepTimeKey)), 0.3f);
  gTransTime = clampTime(static_cast<double>(prefs.floatForKey(kTransTimeKey)), 4.0f);
  gMode.screenmode = static_cast<std::int32_t>(prefs.integerForKey(kScreenModeKey));
  gMode.repeatmode = static_cast<std::int32_t>(prefs.integerForKey(kRepeatModeKey));
  applyFaceMode(faceModeFromStored(prefs.integerForKey(kFaceModeKey)));
}

void saveSettings() {
  Preferences& prefs = Preferences::standard();
  prefs.setFloat(kKeepTimeKey, gKeepTime);
  prefs.setFloat(kTransTimeKey, gTransTime);
  prefs.setInteger(kScreenModeKey, gMode.screenmode);
  prefs.setInteger(kRepeatModeKey, gMode.repeatmode);
  prefs.setInteger(kFaceModeKey, storedFaceModeFromFaceMode(gMode.facemode));
  prefs.synchronize();
}

void setScreenMode(std::int32_t mode) {
  gMode.screenmode = mode;
  saveSettings();
}
std::int32_t currentScreenMode() { return gMode.screenmode; }

void setRepeatMode(std::int32_t mode) {
  gMode.repeatmode = mode;
  saveSettings();
}
std::int32_t currentRepeatMode() { return gMode.repeatmode; }

void setFaceMode(std::int32_t mode) {
  applyFaceMode(mode);
  saveSettings();
}
const ModeSettings& currentModeSettings() { return gMode; }

void setKeepTime(float seconds) {
  gKeepTime = seconds;
  saveSettings();
}
float currentKeepTime() { return gKeepTime; }

void setTransTime(float seconds) {
  gTransTime = seconds;
  saveSettings();
}
float currentTransTime() { return gTransTime; }

void resetSettingsForTesting() {
  gKeepTime = 0.3f;
  gTransTime = 4.0f;
  gMode = ModeSettings{};
}

}  // namespace fyrnel
