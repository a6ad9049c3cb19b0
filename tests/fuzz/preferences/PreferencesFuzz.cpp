// The preferences file: read into the settings, which stay within their
// ranges, and written back so that reading it again gives the same settings.
#include <cmath>

#include "FuzzSupport.h"
#include "platform/Preferences.h"
#include "settings/Settings.h"

using namespace fyrnel;

namespace {

struct Snapshot {
  float keep, trans;
  ModeSettings mode;
};

Snapshot load(const std::filesystem::path& file) {
  Preferences::setStandard(Preferences::fromFile(file));
  resetSettingsForTesting();
  loadSettings();
  return {currentKeepTime(), currentTransTime(), currentModeSettings()};
}

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Sandbox& box = fuzz::sandbox();
  const auto file = box.input / "preferences.json";
  fuzz::putFile(file, data, size);

  Snapshot first = load(file);
  FUZZ_CHECK(first.keep >= 0.01f && first.keep <= 10.0f);
  FUZZ_CHECK(first.trans >= 0.01f && first.trans <= 10.0f);
  const float fm = first.mode.facemode;
  FUZZ_CHECK(fm == 0.0f || fm == 1.0f || fm == 2.0f);
  Preferences& prefs = Preferences::standard();
  for (const char* key : {kKeepTimeKey, kTransTimeKey, kScreenModeKey, kFaceModeKey, kRepeatModeKey, "other"}) {
    (void)prefs.floatForKey(key);
    (void)prefs.integerForKey(key);
    (void)prefs.stringForKey(key);
  }

  saveSettings();
  Snapshot second = load(file);
  FUZZ_CHECK(same(first.keep, second.keep) && same(first.trans, second.trans));
  FUZZ_CHECK(first.mode.facemode == second.mode.facemode && first.mode.cropratio == second.mode.cropratio);
  FUZZ_CHECK(first.mode.screenmode == second.mode.screenmode && first.mode.repeatmode == second.mode.repeatmode);
  return 0;
}
