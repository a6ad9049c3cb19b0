#pragma once
// What every command sets up: the log, the settings read from the user's
// preferences (the user's file is never written; changes stay in the
// command), the landmark model and, for rendering, the GL core.
#include <string>

#include "settings/Settings.h"

namespace fyrnel::cli {

// The exit status of every command (fyrnel-cli(1), EXIT STATUS): input errors
// are photos, lists, points or music that cannot be read and too few faces;
// failures are outputs that cannot be written and runs that fail; a run
// stopped by a signal exits with 128 + its number.
enum ExitCode {
  kOk = 0,
  kUsage = 1,
  kInput = 2,
  kFailure = 3,
  kHangUp = 128 + 1,
  kInterrupted = 128 + 2,
  kTerminated = 128 + 15,
};

struct SessionOptions {
  bool verbose = false;  // pass the core's diagnostic lines through
  bool quiet = false;
};

// Returns the user's settings, the defaults of every command.
MorphSettings startSession(const SessionOptions& options);
// Loads the landmark model; false (with a message) when it cannot.
bool startDetection();
// Starts the GL core; false (with a message) when it cannot.
bool startRendering();

}  // namespace fyrnel::cli
