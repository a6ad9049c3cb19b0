#pragma once
// The user's choices for the movies the application writes: the kind of
// output (one of the movie formats' output types), the frame size by its
// short side, the frame rate, the constant quality and the pace of the
// transitions. Kept in the preferences under keys of their own; a
// preferences file without them (or with values that are not offered) reads
// as today's output: an H.264 MP4 at the screen mode's usual size, 30 frames
// per second, the codec's usual quality, linear transitions.
//
// A plain value; load and save on the GUI thread (the preferences' owner).
#include <QMetaType>

#include <optional>

#include "export/MovieFormat.h"
#include "render/Ease.h"
#include "settings/ScreenMode.h"

namespace fyrnel {
class Preferences;
}

struct ExportOptions {
  int type = 0;                // index in fyrnel::kOutputTypes
  int shortSide = 0;           // 0: the screen mode's usual size; else one of fyrnel::kShortSides
  int fps = 30;                // one of fyrnel::kMovieRates
  std::optional<int> quality;  // none: the codec's usual constant quality
  fyrnel::Ease ease = fyrnel::Ease::Linear;

  bool operator==(const ExportOptions&) const = default;

  const fyrnel::OutputType& outputType() const;
  // The quality the movie gets: the chosen one, else the codec's usual one.
  int effectiveQuality() const;
  // The movie format for a project in screen mode `screenMode` (its size in
  // pixels of that mode's shape, none for the usual size).
  fyrnel::MovieFormat movieFormat(fyrnel::ScreenMode screenMode) const;
  // The same kind of output as `type`, keeping the quality only when the
  // codec stays the same.
  ExportOptions withType(int type) const;

  static ExportOptions load(const fyrnel::Preferences& prefs);
  // Writes every key (not synchronised: the caller decides when).
  void save(fyrnel::Preferences& prefs) const;
};

// The index in fyrnel::kOutputTypes of the container and codec, -1 for none.
int outputTypeIndex(fyrnel::MovieContainer container, fyrnel::VideoCodec codec);

Q_DECLARE_METATYPE(ExportOptions)
