// The preferences file: read into the settings, which stay within their
// ranges, and written back so that reading it again gives the same settings.
#include <cmath>

#include "FuzzSupport.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"

using namespace fyrnel;

namespace {

MorphSettings load(const std::filesystem::path& file) { return readMorphSettings(*Preferences::fromFile(file)); }

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  const auto file = box.input / "preferences.json";
  fuzz::putFile(file, data, size);

  MorphSettings first = load(file);
  FUZZ_CHECK(first.keepTime >= 0.01f && first.keepTime <= 10.0f);
  FUZZ_CHECK(first.transTime >= 0.01f && first.transTime <= 10.0f);
  // Whatever the file holds, the crop parameters are those of one face mode.
  FUZZ_CHECK(first.face == faceModeCrop(first.faceMode()));
  auto store = Preferences::fromFile(file);
  const Preferences& prefs = *store;
  for (const char* key : {kKeepTimeKey, kTransTimeKey, kScreenModeKey, kFaceModeKey, kRepeatModeKey, "other"}) {
    (void)prefs.floatForKey(key);
    (void)prefs.integerForKey(key);
    (void)prefs.stringForKey(key);
  }

  writeMorphSettings(first, *store);
  MorphSettings second = load(file);
  FUZZ_CHECK(same(first.keepTime, second.keepTime) && same(first.transTime, second.transTime));
  FUZZ_CHECK(first.face.facemode == second.face.facemode && first.face.cropRatio == second.face.cropRatio);
  FUZZ_CHECK(first.screenMode == second.screenMode && first.repeatMode == second.repeatMode);
  return 0;
}
