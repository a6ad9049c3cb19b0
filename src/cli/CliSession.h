#pragma once
// What every command sets up: settings read from the user's preferences
// into a store of its own (the user's file is never written), the log, the
// landmark model and, for rendering, the GL core.
#include <string>

namespace fyrnel::cli {

enum ExitCode { kOk = 0, kUsage = 1, kTooFewFaces = 2, kFailure = 3 };

struct SessionOptions {
  bool verbose = false;  // pass the core's diagnostic lines through
  bool quiet = false;
};

void startSession(const SessionOptions& options);
// Loads the landmark model; false (with a message) when it cannot.
bool startDetection();
// Starts the GL core; false (with a message) when it cannot.
bool startRendering();

}  // namespace fyrnel::cli
