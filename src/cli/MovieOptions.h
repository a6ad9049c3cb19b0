#pragma once
// The movie options of the commands and their checks, and the front end of
// the movie job (export/MovieJob): the request handed over, progress and the
// result printed.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "cli/ArgParser.h"
#include "export/MovieFormat.h"
#include "project/Project.h"
#include "settings/Settings.h"

namespace fyrnel::cli {

// What a finished render wrote, for --json.
struct MovieSummary {
  int frames = 0;
  double seconds = 0;
  int width = 0, height = 0;
};

struct MovieRequest {
  std::shared_ptr<Project> project;
  MorphSettings settings;  // in the project's modes
  std::filesystem::path output;
  std::optional<std::filesystem::path> gif;
  int gifWidth = 200;
  MovieFormat format;               // its size is worked out by renderMovie
  std::optional<int> shortSide;     // --size N
  std::optional<FrameSize> exactSize;  // --size WxH
  std::string unknownName;  // set when the output's name names no format (reported by checkOutputTargets)
  bool quiet = false;
  bool timings = false;  // print the time of each stage (for the benchmark)
  MovieSummary* summary = nullptr;  // filled when the movie was written (caller's)
  std::stop_token stop;  // the run's interrupts
  // Run once the outputs are in place; an error text takes them back (the
  // command has said what failed). make --save-project saves the project here.
  std::function<std::optional<std::string>(std::stop_token)> alongside;
};

// "timing <stage> <seconds> s" on standard error.
void printTiming(const char* stage, double seconds);

// Takes the output options into the request (the movie defaults to
// `defaultOutput`), the container from --format or the output's name. Returns
// 0, or 1 after a message naming the bad option, "-" (standard output) as a
// file included: a movie needs a seekable file. An output name that names no
// format is left to checkOutputTargets.
int takeOutputOptions(const OutputOptions& options, const std::filesystem::path& defaultOutput,
                      MovieRequest& request);

// Checks that a file can be created at the path (its folder exists and is
// writable); false with a message naming the path otherwise.
bool checkOutputPath(const std::filesystem::path& path);

// Checks that the movie can be written where the request says: pictures go
// into a folder that is empty or new (made when they are put in place, in a
// folder that exists and can be written), so that the frames of two runs
// never mix; anything else as checkOutputPath. False after a message naming
// the file or folder.
bool checkMovieOutput(const MovieRequest& request);

// Checks that --size WxH has the shape of the screen mode; false after a
// message naming the shape. Needs nothing but the options and the mode, so
// the commands call it before any work.
bool checkFrameShape(const MovieRequest& request, ScreenMode screenMode);

// Checks the outputs against the inputs: an output that is one of the input
// files is refused with a message (3); then an output name that names no
// format, with the list of known ones (a usage error, 1). 0 when all is well.
int checkOutputTargets(const MovieRequest& request, const std::vector<std::filesystem::path>& inputs);

// Returns the exit status; messages name what failed.
int renderMovie(const MovieRequest& request);

}  // namespace fyrnel::cli
