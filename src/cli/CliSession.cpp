#include "cli/CliSession.h"

extern "C" {
#include <libavutil/log.h>
}

#include "cli/Progress.h"
#include "detect/LandmarkDetector.h"
#include "detect/LandmarkModel.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/ThreadLimits.h"
#include "render/MovieWriter.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"

namespace fyrnel::cli {

MorphSettings startSession(const SessionOptions& options) {
  fitLibraryThreadsToLimits();
  setDebugLines(options.verbose);
  if (!options.verbose) {
    setLogSink([](std::string_view) {});
    av_log_set_level(AV_LOG_ERROR);  // no encoder statistics on the terminal
  }

  return readMorphSettings(*Preferences::fromFile(paths::preferencesFile()));
}

bool startDetection() {
  if (!loadLandmarkModel()) {
    sayError("faces cannot be detected: " + landmarkModelProblem());
    return false;
  }
  return true;
}

bool startRendering() {
  // The CPU renderer draws the movie when GL would itself run on the CPU or
  // could not be started safely: then no GL context is made at all.
  if (!movieNeedsGl(MovieRenderer::Automatic)) return true;
  if (!initRenderCore()) {
    sayError("OpenGL ES cannot be started (EGL with Mesa is needed; see scripts/setup-deps)");
    return false;
  }
  return true;
}

}  // namespace fyrnel::cli
