#pragma once
// The five settings that shape every morph: keep time, transform time,
// screen mode, face mode (with its crop parameters) and repeat mode, as one
// value. Whoever owns the settings (the application shell, the settings
// screen, the command-line option handling) reads them from and writes them
// to a preferences store; everything else takes them as a value.
#include <cstdint>

#include "platform/StoredNames.h"
#include "settings/EdgeFill.h"
#include "settings/FaceMode.h"
#include "settings/ScreenMode.h"

namespace fyrnel {

class Preferences;

// The crop parameters a face mode stands for.
struct FaceModeCrop {
  float cropRatio = 0.8f;  // default crop ratio for new faces
  float cropmin = 0.4f;    // crop tool slider bounds
  float cropmax = 1.0f;
  float headroom = 0.0f;   // how far face crops reach upwards
  FaceMode facemode = FaceMode::Face;
  // Each face turned and scaled so that its eyes sit on the same two points
  // of the crop (EyeAlignment.h); off: the crop is cut from the photo as it is.
  bool alignEyes = false;
  // What a crop shows beyond its photo (EdgeFill.h).
  EdgeFill edge;
  // How far every crop is zoomed in about its centre (1: not at all). Only
  // the Inside fill zooms; its zoom belongs to the series and is set for
  // all its faces at once (fitSeriesInside, SeriesZoom.h).
  float zoom = 1.0f;

  bool operator==(const FaceModeCrop&) const = default;
};

FaceModeCrop faceModeCrop(FaceMode mode);

// Whether the morph goes on from the last face back to the first, or ends on
// the last (stored as 0 and 1).
enum class RepeatMode { Loop, EndOnLast };

struct MorphSettings {
  float keepTime = 0.3f;          // default keep time of a new face, seconds
  float transTime = 4.0f;         // default transform time of a new face, seconds
  ScreenMode screenMode = ScreenMode::Square;
  RepeatMode repeatMode = RepeatMode::Loop;
  FaceModeCrop face;              // the face alone unless chosen otherwise
  // Transitions follow the dense flow between the pair's pictures beyond
  // the landmark mesh (PairRefinement).
  bool refineTransitions = false;

  // Keeps the eye alignment and the edge fill, which are not part of a face mode.
  void setFaceMode(FaceMode mode) {
    const FaceModeCrop kept = face;
    face = faceModeCrop(mode);
    face.alignEyes = kept.alignEyes;
    face.edge = kept.edge;
  }
  FaceMode faceMode() const { return face.facemode; }
  // The same settings in another screen mode.
  MorphSettings withScreenMode(ScreenMode mode) const {
    MorphSettings s = *this;
    s.screenMode = mode;
    return s;
  }

  bool operator==(const MorphSettings&) const = default;
};

// Preference keys.
inline constexpr const char* kKeepTimeKey = stored::kKeepTimePref;
inline constexpr const char* kTransTimeKey = stored::kTransitionTimePref;
inline constexpr const char* kScreenModeKey = stored::kScreenModePref;
inline constexpr const char* kFaceModeKey = stored::kFaceModePref;
inline constexpr const char* kRepeatModeKey = stored::kRepeatModePref;

// The settings a store holds: missing keys give the first-launch values,
// stored times below 0.01 s their defaults and above 10 s 10 s.
MorphSettings readMorphSettings(const Preferences& prefs);
// Writes all five keys and synchronizes the store; false when that failed.
bool writeMorphSettings(const MorphSettings& settings, Preferences& prefs);

}  // namespace fyrnel
