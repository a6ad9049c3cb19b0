/*
 * Turns the user's export choices into a movie format and carries them to and from the
 * preferences. The kind of output is held as an index, and outputType() is the way the other
 * methods get its container and codec. An empty quality means the codec's usual one and stays
 * empty through movieFormat and save; effectiveQuality puts a number in its place. load checks
 * stored values against what is offered and keeps the default for those that do not fit.
 */
#include "share/ExportOptions.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/Preferences.h"
#include "platform/StoredNames.h"

namespace {

using fyrnel::stored::kExportCodecPref;
using fyrnel::stored::kExportContainerPref;
using fyrnel::stored::kExportEasePref;
using fyrnel::stored::kExportFrameRatePref;
using fyrnel::stored::kExportQualityPref;
using fyrnel::stored::kExportShortSidePref;

template <class Range>
bool offered(const Range& values, int value) {
  return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

}  // namespace

int outputTypeIndex(fyrnel::MovieContainer container, fyrnel::VideoCodec codec) {
  for (int i = 0; i < static_cast<int>(std::size(fyrnel::kOutputTypes)); ++i) {
    if (fyrnel::kOutputTypes[i].container == container && fyrnel::kOutputTypes[i].codec == codec) return i;
  }
  return -1;
}

// The index is clamped, so -1 gives the first type and one past the end gives the last, and the
// table is not read out of bounds.
const fyrnel::OutputType& ExportOptions::outputType() const {
  const int last = static_cast<int>(std::size(fyrnel::kOutputTypes)) - 1;
  return fyrnel::kOutputTypes[std::clamp(type, 0, last)];
}

int ExportOptions::effectiveQuality() const {
  return quality.value_or(fyrnel::qualityRange(outputType().codec).standard);
}

fyrnel::MovieFormat ExportOptions::movieFormat(fyrnel::ScreenMode screenMode) const {
  fyrnel::MovieFormat format;
  format.container = outputType().container;
  format.codec = outputType().codec;
  format.quality = quality;
  // With shortSide 0 the size is left unset, which stands for the screen mode's usual one.
  if (shortSide > 0) format.size = fyrnel::frameSizeForShortSide(screenMode, shortSide);
  format.fps = fps;
  format.ease = ease;
  return format;
}

ExportOptions ExportOptions::withType(int newType) const {
  ExportOptions out = *this;
  out.type = newType;
  // A quality number belongs to one codec's range, so it is dropped with the codec. A new
  // container with the same codec keeps it.
  if (out.outputType().codec != outputType().codec) out.quality.reset();
  return out;
}

ExportOptions ExportOptions::load(const fyrnel::Preferences& prefs) {
  ExportOptions options;
  if (prefs.hasKey(kExportContainerPref)) {
    const auto container = fyrnel::containerNamed(prefs.stringForKey(kExportContainerPref));
    const auto codec = fyrnel::codecNamed(prefs.stringForKey(kExportCodecPref));
    if (container) {
      // A missing or unknown codec name falls back to the container's default codec; a pair that
      // is not in the table leaves the default type.
      const int index = outputTypeIndex(*container, codec.value_or(fyrnel::defaultCodec(*container)));
      if (index >= 0) options.type = index;
    }
  }
  const auto side = static_cast<int>(prefs.integerForKey(kExportShortSidePref));
  if (offered(fyrnel::kShortSides, side)) options.shortSide = side;
  const auto rate = static_cast<int>(prefs.integerForKey(kExportFrameRatePref));
  if (offered(fyrnel::kMovieRates, rate)) options.fps = rate;
  if (prefs.hasKey(kExportQualityPref)) {
    const auto q = prefs.integerForKey(kExportQualityPref);
    // The range depends on the codec, so the type has to be loaded first. The best quality is the
    // lowest number, which makes best the lower bound.
    const fyrnel::QualityRange range = fyrnel::qualityRange(options.outputType().codec);
    if (q >= range.best && q <= range.worst) options.quality = static_cast<int>(q);
  }
  options.ease = fyrnel::easeNamed(prefs.stringForKey(kExportEasePref)).value_or(fyrnel::Ease::Linear);
  return options;
}

void ExportOptions::save(fyrnel::Preferences& prefs) const {
  prefs.setString(kExportContainerPref, fyrnel::containerName(outputType().container));
  prefs.setString(kExportCodecPref, fyrnel::codecName(outputType().codec));
  prefs.setInteger(kExportShortSidePref, shortSide);
  prefs.setInteger(kExportFrameRatePref, fps);
  // Removing the key lets load tell "usual" from a chosen number, and clears a quality saved
  // earlier.
  if (quality) prefs.setInteger(kExportQualityPref, *quality);
  else prefs.removeKey(kExportQualityPref);
  prefs.setString(kExportEasePref, ease == fyrnel::Ease::Smooth ? "smooth" : "linear");
}
