/*
 * Moves the morph settings between a preferences store and a MorphSettings value, and supplies the
 * crop parameters of each face mode. Reading limits the times and maps unknown mode numbers to
 * valid modes. Eye alignment is neither read nor written here.
 */
#include "settings/Settings.h"

#include "platform/Preferences.h"

namespace fyrnel {
namespace {

// The values follow the field order of FaceModeCrop; alignEyes stays false, and setFaceMode puts
// the present one back.
constexpr FaceModeCrop kHeadshotCrop = {0.6f, 0.2f, 1.0f, 0.5f, FaceMode::Headshot};
constexpr FaceModeCrop kFaceCrop = {0.8f, 0.4f, 1.0f, 0.0f, FaceMode::Face};
constexpr FaceModeCrop kWholePhotoCrop = {20.0f, 0.4f, 1.0f, 0.0f, FaceMode::WholePhoto};

// 0.005 gives the fallback and 25 gives 10. NaN fails both comparisons and also ends as 10.
float clampTime(double stored, float fallback) {
  double v = stored < 0.01 ? fallback : stored;
  return static_cast<float>(v < 10.0 ? v : 10.0);
}

}  // namespace

FaceModeCrop faceModeCrop(FaceMode mode) {
  switch (mode) {
    case FaceMode::Headshot:
      return kHeadshotCrop;
    case FaceMode::Face:
      return kFaceCrop;
    case FaceMode::WholePhoto:
      break;
  }
  return kWholePhotoCrop;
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
  prefs.setInteger(kFaceModeKey, storedFaceMode(s.face.facemode));
  return prefs.synchronize();
}

}  // namespace fyrnel
