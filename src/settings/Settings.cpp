#include "settings/Settings.h"

#include "platform/Preferences.h"

namespace fyrnel {
namespace {

constexpr FaceModeCrop kRows[3] = {
    {0.6f, 0.2f, 1.0f, 0.5f, 0.0f},
    {0.8f, 0.4f, 1.0f, 0.0f, 1.0f},
    {20.0f, 0.4f, 1.0f, 0.0f, 2.0f},
};

float clampTime(double stored, float fallback) {
  double v = stored < 0.01 ? fallback : stored;
  return static_cast<float>(v < 10.0 ? v : 10.0);
}

}  // namespace

FaceModeCrop faceModeCrop(std::int32_t mode) { return kRows[(mode == 0 || mode == 1) ? mode : 2]; }

std::int32_t faceModeFromStored(std::int64_t stored) {
  if (static_cast<std::uint64_t>(stored) < 2) return static_cast<std::int32_t>(1 - stored);
  return 2;
}

std::int32_t storedFaceModeFromFaceMode(float facemode) {
  if (facemode == 0.0f || facemode == 1.0f) return static_cast<std::int32_t>(1.0f - facemode);
  return static_cast<std::int32_t>(facemode);
}

MorphSettings readMorphSettings(const Preferences& prefs) {
  MorphSettings s;
  // The stored floats are compared in double precision.
  s.keepTime = clampTime(static_cast<double>(prefs.floatForKey(kKeepTimeKey)), 0.3f);
  s.transTime = clampTime(static_cast<double>(prefs.floatForKey(kTransTimeKey)), 4.0f);
  s.screenMode = screenModeFromStored(prefs.integerForKey(kScreenModeKey));
  s.repeatMode = prefs.integerForKey(kRepeatModeKey) == 0 ? RepeatMode::Loop : RepeatMode::EndOnLast;
  s.setFaceMode(faceModeFromStored(prefs.integerForKey(kFaceModeKey)));
  return s;
}

bool writeMorphSettings(const MorphSettings& s, Preferences& prefs) {
  prefs.setFloat(kKeepTimeKey, s.keepTime);
  prefs.setFloat(kTransTimeKey, s.transTime);
  prefs.setInteger(kScreenModeKey, storedScreenMode(s.screenMode));
  prefs.setInteger(kRepeatModeKey, s.repeatMode == RepeatMode::Loop ? 0 : 1);
  prefs.setInteger(kFaceModeKey, storedFaceModeFromFaceMode(s.face.facemode));
  return prefs.synchronize();
}

}  // namespace fyrnel
