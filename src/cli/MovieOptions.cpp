/*
 * Reads the movie options of the command line into a MovieRequest, checks its paths and frame
 * shape, and runs it as a job. takeOutputOptions comes first, since the checks use the output,
 * container and size it stores. renderMovie copies the request into a MovieJobRequest, hands it to
 * runMovieJob, and turns the stages reported back into progress lines and the result into messages
 * and an exit status. The rendering, mixing and placing of files are left to that job.
 */
#include "cli/MovieOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/CliSession.h"
#include "cli/Progress.h"
#include "export/MovieJob.h"
#include "settings/Settings.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;

namespace {

// The same file (one inode, through any name or link), or one name for a file
// that does not exist yet.
bool sameFile(const fs::path& a, const fs::path& b) {
  // Device and inode together identify a file, whatever links lead to it; the inode number alone
  // could repeat on another file system.
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // Reached when either file is missing, as a new output usually is. The errors are read after
  // both calls have run, and either one makes the answer no.
  std::error_code ea, eb;
  return fs::weakly_canonical(a, ea) == fs::weakly_canonical(b, eb) && !ea && !eb;
}

// Makes OUT.PNG and out.png alike for the test of --format png; a name without an extension gives
// an empty string.
std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

void printTiming(const char* stage, double seconds) { std::fprintf(stderr, "timing %s %.3f s\n", stage, seconds); }


// Stops at the first bad option with a message and kUsage, leaving later fields of the request as
// they were. A name of unknown format is not refused here but kept in unknownName for
// checkOutputTargets.
int takeOutputOptions(const OutputOptions& options, const fs::path& defaultOutput, MovieRequest& request) {
  for (const auto& [option, value] : {std::pair{"-o", options.output}, std::pair{"--gif", options.gif}}) {
    if (value && *value == "-") {
      sayError(std::string(option) +
               " -: a movie cannot be written to standard output (it needs a file that can be sought); "
               "give a file name");
      return kUsage;
    }
  }
  request.output = options.output ? fs::path(*options.output) : defaultOutput;
  if (options.gif) request.gif = fs::path(*options.gif);
  if (options.gifWidth) {
    auto w = parseInteger(*options.gifWidth);
    // Both limits are allowed: 64 and 640 pass, 63 and 641 do not. Text that is not a whole number
    // fails in the same place.
    if (!w || *w < 64 || *w > 640) {
      sayError("--gif-width must be a whole number from 64 to 640, not '" + *options.gifWidth + "'");
      return kUsage;
    }
    request.gifWidth = static_cast<int>(*w);
  }
  MovieFormat& format = request.format;
  const std::optional<MovieContainer> named = containerForName(request.output.string());
  if (options.format) {
    auto c = containerNamed(*options.format);
    if (!c) {
      sayError("--format must be mp4, mov, mkv, webm, gif or png, not '" + *options.format + "'");
      return kUsage;
    }
    // The name may leave the extension out, but not name another container.
    if (!request.output.extension().empty() && named != c &&
        !(*c == MovieContainer::Pictures && lowerExtension(request.output) == ".png")) {
      // The suggested ending follows --format, not the name given, so out.mp4 with --format webm
      // is told the ending for webm.
      sayError(request.output.string() + ": the name does not fit --format " + *options.format +
               "; give a name ending in " + (*c == MovieContainer::Pictures ? std::string("%05d.png")
                                                                             : "." + containerName(*c)));
      return kUsage;
    }
    // named is Pictures only for a name that containerForName takes as a numbered sequence, so a
    // bare name without an extension is stopped here too.
    if (*c == MovieContainer::Pictures && named != MovieContainer::Pictures) {
      sayError(request.output.string() + ": pictures need a frame number in the name, such as frames/%05d.png");
      return kUsage;
    }
    format.container = *c;
  } else if (named) {
    format.container = *named;
  } else {
    // Said after the check against the inputs: an input given as the output
    // is the more useful thing to hear about.
    request.unknownName = request.output.string() + ": fyrnel-cli cannot tell the format from this name; give a name "
                          "ending in " + knownOutputNames() + " (or choose one with --format)";
  }
  // Must follow the choice of container and come before --codec, which replaces it only after
  // containerTakes has agreed.
  format.codec = defaultCodec(format.container);
  if (options.codec) {
    auto c = codecNamed(*options.codec);
    if (!c) {
      sayError("--codec must be h264, hevc or vp9, not '" + *options.codec + "'");
      return kUsage;
    }
    if (!containerTakes(format.container, *c)) {
      sayError("--codec " + *options.codec + " cannot go into " + containerName(format.container) +
               " (mp4 and mov take h264 and hevc, mkv all three, webm vp9; gif and png choose none)");
      return kUsage;
    }
    format.codec = *c;
  }
  if (request.gif && format.container == MovieContainer::Gif) {
    sayError("-o is a GIF already; --gif goes with a movie");
    return kUsage;
  }
  if (request.gif && format.container == MovieContainer::Pictures) {
    sayError("--gif goes with a movie, not with pictures");
    return kUsage;
  }
  if (options.size) {
    const std::string& text = *options.size;
    // The first x of either case divides the text, so 1280X720 is read as width 1280 and height
    // 720.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) {
      auto n = parseInteger(text);
      if (!n || std::find(std::begin(kShortSides), std::end(kShortSides), *n) == std::end(kShortSides)) {
        sayError("--size must be 480, 720, 1080, 1440, 2160 or WxH, not '" + text + "'");
        return kUsage;
      }
      request.shortSide = static_cast<int>(*n);
    } else {
      auto w = parseInteger(text.substr(0, x)), h = parseInteger(text.substr(x + 1));
      if (!w || !h || *w < 16 || *h < 16 || *w > 4320 || *h > 4320 || *w % 2 != 0 || *h % 2 != 0) {
        sayError("--size WxH needs even numbers of pixels from 16 to 4320, not '" + text + "'");
        return kUsage;
      }
      request.exactSize = FrameSize{static_cast<int>(*w), static_cast<int>(*h)};
    }
  }
  if (options.fps) {
    auto n = parseInteger(*options.fps);
    if (!n || std::find(std::begin(kMovieRates), std::end(kMovieRates), *n) == std::end(kMovieRates)) {
      sayError("--fps must be 24, 25, 30, 50 or 60, not '" + *options.fps + "'");
      return kUsage;
    }
    format.fps = static_cast<int>(*n);
  }
  if (options.quality) {
    // Read after --codec has been handled, because the same number may be allowed for one codec
    // and out of range for another.
    const QualityRange range = qualityRange(format.codec);
    auto q = parseInteger(*options.quality);
    if (!q || *q < range.best || *q > range.worst) {
      sayError("--quality for " + codecName(format.codec) + " must be a whole number from " +
               std::to_string(range.best) + " (best) to " + std::to_string(range.worst) + ", not '" +
               *options.quality + "'");
      return kUsage;
    }
    format.quality = static_cast<int>(*q);
  }
  if (options.preset) {
    if (std::find_if(std::begin(kPresets), std::end(kPresets),
                     [&](const char* p) { return *options.preset == p; }) == std::end(kPresets)) {
      sayError("--preset must be one of ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, "
               "veryslow, not '" + *options.preset + "'");
      return kUsage;
    }
    format.preset = *options.preset;
  }
  if (options.ease) {
    auto e = easeNamed(*options.ease);
    if (!e) {
      sayError("--ease must be linear or smooth, not '" + *options.ease + "'");
      return kUsage;
    }
    format.ease = *e;
  }
  return kOk;
}

// Prints the reason and returns false at the first problem found. Nothing is created or opened, so
// a path that passes can still fail when the file is written.
bool checkOutputPath(const fs::path& path) {
  std::error_code ec;
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (path.filename().empty() || fs::is_directory(path, ec)) {
    sayError(path.string() + ": is a folder, not a file name");
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    sayError(path.string() + ": the folder " + dir.string() + " does not exist");
    return false;
  }
  if (::access(dir.c_str(), W_OK) != 0) {
    sayError(path.string() + ": the folder " + dir.string() + " cannot be written");
    return false;
  }
  return true;
}

bool checkMovieOutput(const MovieRequest& request) {
  if (request.format.container != MovieContainer::Pictures) return checkOutputPath(request.output);
  const fs::path folder = request.output.parent_path().empty() ? fs::path(".") : request.output.parent_path();
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling one is reported as not a folder here and
  // does not pass for a new name.
  if (fs::exists(fs::symlink_status(folder, ec))) {
    if (!fs::is_directory(folder, ec)) {
      sayError(request.output.string() + ": " + folder.string() + " is not a folder");
      return false;
    }
    if (!fs::is_empty(folder, ec)) {
      sayError(request.output.string() + ": the folder " + folder.string() +
               " is not empty; pictures go only into an empty or new folder");
      return false;
    }
    // The folder exists and is empty; what is left to test is that it can be written and that the
    // pattern is not itself a folder.
    return checkOutputPath(request.output);
  }
  // A new folder, made when the pictures are put in place.
  return checkOutputPath(folder);
}

// The inputs are compared first, then movie with GIF, and the unknown format last, so a clash of
// files is the message that wins.
int checkOutputTargets(const MovieRequest& request, const std::vector<fs::path>& inputs) {
  for (const fs::path& input : inputs) {
    for (const fs::path* out : {&request.output, request.gif ? &*request.gif : nullptr}) {
      if (out && sameFile(*out, input)) {
        sayError(out->string() + ": is one of the inputs (" + input.string() + "); choose another output name");
        return kFailure;
      }
    }
  }
  if (request.gif && sameFile(*request.gif, request.output)) {
    sayError(request.output.string() + ": the movie and the GIF cannot be the same file");
    return kFailure;
  }
  if (!request.unknownName.empty()) {
    sayError(request.unknownName);
    return kUsage;
  }
  return kOk;
}

namespace {

// The frame size the request asks for in the screen mode; none after a
// message when WxH does not have the mode's shape.
std::optional<FrameSize> frameSizeFor(const MovieRequest& request, ScreenMode screenMode) {
  // An exact size is checked for shape but a short side is not, as its frame size is derived from
  // the screen mode itself.
  if (request.shortSide) return frameSizeForShortSide(screenMode, *request.shortSide);
  if (request.exactSize) {
    if (!hasScreenShape(screenMode, *request.exactSize)) {
      const FrameSize example = frameSizeForShortSide(screenMode, 720);
      sayError("--size " + std::to_string(request.exactSize->width) + "x" + std::to_string(request.exactSize->height) +
               " does not have the shape of the screen mode (" +
               (screenMode == ScreenMode::Square      ? std::string("square")
                : screenMode == ScreenMode::Landscape ? "16:9"
                                                      : "9:16") +
               ", for example " + std::to_string(example.width) + "x" + std::to_string(example.height) + ")");
      return std::nullopt;
    }
    return request.exactSize;
  }
  // An empty size means that none was asked for; it goes into the job's format as it is and is not
  // an error.
  return FrameSize{};
}

}  // namespace

// Asks the same function as renderMovie, so a shape accepted here is accepted there for the same
// request and mode.
bool checkFrameShape(const MovieRequest& request, ScreenMode screenMode) {
  return frameSizeFor(request, screenMode).has_value();
}

// The shape is checked again against the mode in the request's own settings, and a misfit ends
// with kUsage before any job is started. request.project must be set.
int renderMovie(const MovieRequest& request) {
  auto size = frameSizeFor(request, request.settings.screenMode);
  if (!size) return kUsage;
  MovieJobRequest job;
  job.faces = request.project->faces;
  job.settings = request.settings;
  job.music = request.project->music;
  job.format = request.format;
  // Has to come after the format is copied, which would otherwise overwrite the size.
  job.format.size = *size;
  job.output = request.output;
  job.gif = request.gif;
  job.gifWidth = request.gifWidth;
  job.alongside = request.alongside;

  // One progress line per stage, as the stages come.
  std::optional<Progress> progress;
  // Empty at first, so the first report counts as a change of stage and opens a line even if its
  // fraction is already above zero.
  std::optional<JobStage> shown;
  auto onProgress = [&](JobStage stage, float fraction) {
    if (shown != stage) {
      if (progress) progress->finish();
      // The old line is finished and dropped before the new one opens. A stage without a line
      // below then leaves progress empty, which the test before updateFraction allows for.
      progress.reset();
      shown = stage;
      // Without music the mixing stage is still reported by the job, but there is nothing to tell
      // the user about it.
      const bool silentMix = stage == JobStage::Mixing && !request.project->music;
      if (stage == JobStage::Rendering) progress.emplace("Rendering", 100, "", request.quiet);
      else if (stage == JobStage::Mixing) progress.emplace("Mixing music", 100, "", request.quiet || silentMix);
      else if (stage == JobStage::Gif) progress.emplace("Making GIF", 100, "", request.quiet);
    }
    if (progress) progress->updateFraction(fraction);
  };
  // The job is moved from and must not be used afterwards. onProgress refers to progress and
  // shown, so both are declared before the call and outlive it.
  const MovieJobResult result = runMovieJob(std::move(job), request.stop, onProgress);
  if (progress) progress->finish();
  if (result.musicLeftOut) {
    // Not progress: the user hears about it even with --quiet.
    say(false, "The music cannot be played; the movie is made without it.");
  }
  // Printed before the outcome is looked at, so a cancelled or failed job shows its timings as
  // well.
  if (request.timings) {
    printTiming("render+encode", result.renderSeconds);
    std::fprintf(stderr, "timing frames %d %dx%d\n", result.frames, result.width, result.height);
    printTiming("audio+mux", result.mixSeconds);
  }
  // Cancelled and Failed both return kFailure; they are told apart only by the message, as a
  // cancelled job has no error worth showing.
  if (result.end == JobEnd::Cancelled) {
    sayError("interrupted; nothing was written");
    return kFailure;
  }
  if (result.end == JobEnd::Failed) {
    sayError(result.error + "; nothing was written");
    return kFailure;
  }
  if (request.format.container == MovieContainer::Pictures) {
    say(request.quiet, "Wrote " + std::to_string(result.frames) + " pictures " + request.output.string());
  } else {
    say(request.quiet, "Wrote " + request.output.string() + (request.gif ? " and " + request.gif->string() : ""));
  }
  // Filled only when the job went through; after a failure the caller's summary is left as it was.
  if (request.summary) *request.summary = {result.frames, result.seconds, result.width, result.height};
  return kOk;
}

}  // namespace fyrnel::cli
