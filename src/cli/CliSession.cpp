#include "cli/CliSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

int printReport(const std::string& text) {
  errno = 0;
  if (!text.empty()) printJson(text);
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (written) return kOk;
  const int reason = errno;
  std::clearerr(stdout);
  sayError(std::string("the report cannot be written to standard output (") +
           (reason != 0 ? std::strerror(reason) : "write error") + ")");
  return kFailure;
}

bool startDetection() {
  if (!loadLandmarkModel()) {
    sayError("faces cannot be detected: " + landmarkModelProblem());
    return false;
  }
  return true;
}

bool startRendering() {
  // The run's work folder holds the movie until it is finished: a root that
  // cannot hold it (a file where the folder belongs, no permission) is
  // named now, before any photo is looked at.
  std::error_code ec;
  if (const std::filesystem::path work = paths::tempDir(); !std::filesystem::is_directory(work, ec)) {
    sayError("no work folder can be made in " + paths::tempRoot().string() +
             " (see the temporary folder, TMPDIR or XDG_RUNTIME_DIR)");
    return false;
  }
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
