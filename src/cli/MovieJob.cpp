/*
 * Checks the command line's output options into a MovieRequest, tests the paths it names, and
 * makes the movie from it. takeOutputOptions fills the request, and the check functions refuse bad
 * paths, targets and shapes with a message before long work starts. renderMovie then works in the
 * temporary folder: frames to a silent movie, sound mixed under it, a GIF if asked for, and last
 * the copies put at their destinations; pictures and a GIF alone leave that path after the first
 * step. The signal handler and the stages share the export's interrupted flag, which
 * catchInterrupts clears before a run.
 */
#include "cli/MovieJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cctype>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/CliSession.h"
#include "cli/Progress.h"
#include "export/ExportCommon.h"
#include "export/GifTool.h"
#include "export/MovieExport.h"
#include "export/MoviePipeline.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "render/MovieWriter.h"
#include "render/FrameRenderer.h"
#include "settings/Settings.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;

namespace {

// Ctrl-C stops the work the way going to the background stops the
// application's export: the frame source ends and a running export cancels.
// The signal is kept for the exit status (128 + its number, as a shell says).
volatile std::sig_atomic_t gCaughtSignal = 0;
// Does no printing or clean-up itself: the frame callbacks, placePictures and the stages of
// renderMovie ask for the flag and unwind in their own time.
void onInterrupt(int signal) {
  gCaughtSignal = signal;
  setExportInterrupted(true);
}

// The command line has no screens: progress is shown by the commands
// themselves and failures come back as errors.
class NullUi : public ExportUi {
 public:
  void showProgress(const std::string&) override {}
  void setProgress(float) override {}
  void hideProgress() override {}
  void beginIgnoringInteraction() override {}
  void endIgnoringInteraction() override {}
  void showAlert(const ExportAlert&) override {}
  void openSettings() override {}
};

// A finished file copied beside its destination, ready to be put in place.
std::optional<StagedFile> stage(const fs::path& from, const fs::path& to, std::string& error) {
  // Created, filled and finished in that order; the first step to fail leaves its reason in error
  // and gives none. The destination's own name is taken only later, when the caller commits.
  auto staged = StagedFile::create(to, error);
  if (!staged) return std::nullopt;
  if (!staged->copyFrom(from, error) || !staged->finish(error)) return std::nullopt;
  return staged;
}

// The render's failure in words: a full disk names the folder and what the
// job needs there.
std::string failureText(const std::string& error, const fs::path& folder, std::uint64_t needed) {
  // The failure arrives as text only, so the two disk-full wordings are searched for in it. Other
  // errors pass through unchanged and the size needed is not used.
  if (error.find("No space left") != std::string::npos || error.find("quota exceeded") != std::string::npos) {
    return "the temporary folder " + diskFullMessage(folder, needed);
  }
  return error;
}

// Gives 0 when the size cannot be read, so that building a message about one failure does not
// throw another.
std::uint64_t fileSize(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// The same file (one inode, through any name or link), or one name for a file
// that does not exist yet.
bool sameFile(const fs::path& a, const fs::path& b) {
  // stat follows links, so a link and its target compare as equal. The device is compared too
  // because inode numbers are unique only within one file system.
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // At least one file is not there, so the names are compared with their existing part resolved:
  // in an existing folder, frames/./out.mp4 and frames/out.mp4 are the same. A name that cannot be
  // resolved counts as different.
  std::error_code ea, eb;
  return fs::weakly_canonical(a, ea) == fs::weakly_canonical(b, eb) && !ea && !eb;
}

// The dot is kept, so Frame.PNG gives ".png". The cast to unsigned char is needed because tolower
// is undefined for negative values, which a plain char can hold.
std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// Goes to standard error with three decimals: 1.23456 seconds of stage "audio+mux" print as
// "timing audio+mux 1.235 s".
void printTiming(const char* stage, double seconds) { std::fprintf(stderr, "timing %s %.3f s\n", stage, seconds); }

namespace {
// The steady clock keeps a change of the system time from bending the measurement.
double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// Returns kOk, or kUsage after one message; the request may then be partly filled and is not meant
// for rendering. The order of the blocks matters: the container decides the default codec, and the
// codec decides the quality range.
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
    if (!w || *w < 64 || *w > 640) {
      sayError("--gif-width must be a whole number from 64 to 640, not '" + *options.gifWidth + "'");
      return kUsage;
    }
    request.gifWidth = static_cast<int>(*w);
  }
  MovieFormat& format = request.format;
  // Empty when the name tells no container; it is used below both to choose one and to test the
  // name against --format.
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
      // Reached when the extension contradicts the option, as out.mp4 with --format mkv does. A
      // bare name such as out passes, and so does out.png with --format png, which the next check
      // judges.
      sayError(request.output.string() + ": the name does not fit --format " + *options.format +
               "; give a name ending in " + (*c == MovieContainer::Pictures ? std::string("%05d.png")
                                                                             : "." + containerName(*c)));
      return kUsage;
    }
    // A plain out.png gets as far as this: its extension fits, but without a number field every
    // frame would have the same name.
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
  // Set only once the container is settled. With an unknown name the container is still the one
  // the request came with, and the remaining options are checked against that.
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
  // Needs the final container, which may come from the name or from --format, so it cannot be
  // tested where --gif is read.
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
    // Without an x the text is one short side, such as 1080. With one it is split there: 1080x1920
    // has the x at position 4, giving 1080 before it and 1920 after it.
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
      // Both sides must be even and from 16 to 4320: 1080x1920 passes, 1081x1920 does not. Whether
      // the shape suits the screen mode is left to frameSizeFor, since the mode is not known here.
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
    // The range belongs to the codec chosen above, so this must stay after --codec. The best
    // quality is the lowest number accepted and the worst the highest.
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

// Meant to run before the work, so that a long render does not end at a path that cannot be used.
// A name without a folder is taken as lying in the current one.
bool checkOutputPath(const fs::path& path) {
  std::error_code ec;
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  // A trailing slash, as in out/, leaves an empty file name and is refused even when no such
  // folder exists.
  if (path.filename().empty() || fs::is_directory(path, ec)) {
    sayError(path.string() + ": is a folder, not a file name");
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    sayError(path.string() + ": the folder " + dir.string() + " does not exist");
    return false;
  }
  // It is the folder that must be writable, not an existing file in it, because the result is
  // staged beside its destination and then put in place under the name.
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
  // The link itself is looked at, not its target. A link that leads nowhere thus counts as
  // existing and is refused below as no folder, instead of being taken for a folder still to be
  // made.
  if (fs::exists(fs::symlink_status(folder, ec))) {
    if (!fs::is_directory(folder, ec)) {
      sayError(request.output.string() + ": " + folder.string() + " is not a folder");
      return false;
    }
    // An empty folder is required so that the numbered pictures of two runs cannot mix;
    // placePictures looks again when the render is over.
    if (!fs::is_empty(folder, ec)) {
      sayError(request.output.string() + ": the folder " + folder.string() +
               " is not empty; pictures go only into an empty or new folder");
      return false;
    }
    return checkOutputPath(request.output);
  }
  // A new folder, made when the pictures are put in place.
  return checkOutputPath(folder);
}

// Run before rendering: an output that is an input would be replaced by the result. Clashes of
// files give kFailure, a name without a known format kUsage.
int checkOutputTargets(const MovieRequest& request, const std::vector<fs::path>& inputs) {
  for (const fs::path& input : inputs) {
    // The second entry is null when no GIF is asked for, so one loop tests either output against
    // the input.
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

// renderMovie reports an interruption as kFailure; this tells which signal it was. Anything but
// SIGTERM and SIGHUP, no signal included, gives kInterrupted.
int interruptedStatus() { return gCaughtSignal == SIGTERM ? kTerminated : gCaughtSignal == SIGHUP ? kHangUp : kInterrupted; }

// The old state is cleared before the handlers are installed. The other way round, a signal
// arriving in between would be wiped out and the run would go on.
void catchInterrupts() {
  gCaughtSignal = 0;
  setExportInterrupted(false);
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  std::signal(SIGHUP, onInterrupt);
}

namespace {

// The frame size the request asks for in the screen mode; none after a
// message when WxH does not have the mode's shape.
std::optional<FrameSize> frameSizeFor(const MovieRequest& request, ScreenMode screenMode) {
  // The short side wins if both are set, though takeOutputOptions sets at most one of them. With
  // neither, the default FrameSize is returned, which is a value and not a failure.
  if (request.shortSide) return frameSizeForShortSide(screenMode, *request.shortSide);
  if (request.exactSize) {
    if (!hasScreenShape(screenMode, *request.exactSize)) {
      // The example is worked out for the same screen mode with a short side of 720, so the
      // message offers a size that fits.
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
  return FrameSize{};
}

}  // namespace

// Lets a caller hear of a wrong shape early; the message is printed by frameSizeFor.
bool checkFrameShape(const MovieRequest& request, ScreenMode screenMode) {
  return frameSizeFor(request, screenMode).has_value();
}

namespace {

// The file name of picture `index` of a sequence named by `pattern` (one
// "%d" or "%0Nd" field).
std::string pictureName(const std::string& pattern, int index) {
  // With the pattern %05d.png, index 7 gives 00007.png. The pattern is used as a format string, so
  // it must hold exactly one integer field; a name beyond the buffer is cut off.
  char name[4096];
  std::snprintf(name, sizeof name, pattern.c_str(), index);  // NOLINT: the pattern was checked
  return name;
}

// Copies the numbered pictures of `from` beside their destinations in `to`,
// then links them all into place. The folder must be empty (it is made when
// it is not there): another run's pictures, there already or arriving
// meanwhile, fail the placing instead of mixing with these. On failure none
// is left in place, nor a folder made here.
bool placePictures(const fs::path& from, const fs::path& toPattern, int count, std::string& error) {
  // Only the file name is used as a pattern, so a percent sign in a folder's name is left alone.
  const std::string pattern = toPattern.filename().string();
  const fs::path folder = toPattern.parent_path().empty() ? fs::path(".") : toPattern.parent_path();
  std::error_code ec;
  // False without an error when the folder is there already. undo relies on this to remove only a
  // folder made by this call.
  const bool made = fs::create_directory(folder, ec);
  if (ec) {
    error = "the folder " + folder.string() + " cannot be made: " + ec.message();
    return false;
  }
  // Holds only pictures this call has put in place, so undo does not touch a file of the same name
  // that another program wrote.
  std::vector<fs::path> placed;
  auto undo = [&] {
    std::error_code ignored;
    // The files go first, because remove takes a folder away only when it is empty.
    for (const fs::path& file : placed) fs::remove(file, ignored);
    if (made) fs::remove(folder, ignored);
  };
  // checkMovieOutput saw the folder empty before the render, which may have taken long, so it is
  // looked at again.
  if (!made && !fs::is_empty(folder, ec)) {
    error = "the folder " + folder.string() + " is not empty any more (another program wrote into it)";
    return false;
  }
  // Every picture is copied before the first one is placed: a copy that fails, for instance on a
  // full disk, then finds no picture in place yet.
  std::vector<StagedFile> staged;
  // Numbers start at 1, so three frames named by %05d.png are 00001.png to 00003.png. Source and
  // destination names agree because the render was given the same file name pattern.
  for (int i = 1; i <= count; ++i) {
    const std::string name = pictureName(pattern, i);
    auto file = stage(from / name, folder / name, error);
    if (!file) {
      undo();
      return false;
    }
    staged.push_back(std::move(*file));
    if (isExportInterrupted()) {
      error = "interrupted";
      undo();
      return false;
    }
  }
  for (StagedFile& file : staged) {
    const fs::path destination = file.destination();
    // commitNew reports a name that is taken as Exists, which gets its own message; for other
    // failures the error it set is kept.
    const Claim claim = file.commitNew(destination, error);
    if (claim != Claim::Taken) {
      if (claim == Claim::Exists) error = destination.string() + " was written meanwhile by another program";
      undo();
      return false;
    }
    placed.push_back(destination);
  }
  return true;
}

}  // namespace

namespace {

// A GIF as the output: made from the silent movie, then put in place.
int finishGifOnly(const MovieRequest& request, const fs::path& silent, const fs::path& work) {
  // The movie is only a step here, so both it and the helper picture are removed whether or not
  // the GIF was made.
  Progress progress("Making GIF", 2, "passes", request.quiet);
  const fs::path png = work / "out.png";
  const fs::path gifWork = work / "out.gif";
  std::string why;
  const bool made = saveGIF(request.gifWidth, silent, png, gifWork, &why);
  std::error_code ec;
  fs::remove(png, ec);
  fs::remove(silent, ec);
  // Asked before looking at made, so that a GIF stopped by Ctrl-C is reported as interrupted and
  // not as a failed conversion.
  if (isExportInterrupted()) {
    fs::remove(gifWork, ec);
    sayError("interrupted; nothing was written");
    return kFailure;
  }
  if (!made) {
    if (why.find("No space left") != std::string::npos) why = "the temporary folder " + diskFullMessage(work, 0);
    sayError(request.output.string() + ": the GIF could not be made (" + why + ")");
    return kFailure;
  }
  progress.finish();
  std::string error;
  // From here the staged copy is what counts, so the work file can go before the commit.
  auto gif = stage(gifWork, request.output, error);
  fs::remove(gifWork, ec);
  if (!gif || !gif->commit(error)) {
    sayError(request.output.string() + ": cannot be written: " + error);
    return kFailure;
  }
  say(request.quiet, "Wrote " + request.output.string());
  return kOk;
}

}  // namespace

// Returns kOk, kUsage for a size of the wrong shape, or kFailure, with a message for each failure.
// request.project must be set, and request.summary is filled only on full success.
int renderMovie(const MovieRequest& request) {
  const fs::path work = paths::tempDir();
  const MovieFormat& format = request.format;
  const bool pictures = format.container == MovieContainer::Pictures;
  const bool gifOnly = format.container == MovieContainer::Gif;
  // The silent movie in the container of the result, or the numbered pictures.
  const fs::path picturesDir = work / "frames";
  // For pictures this is a pattern inside the work folder, not one file: its last part is the
  // output's own file name with the number field.
  const fs::path silent =
      pictures ? picturesDir / request.output.filename() : work / ("video" + workExtension(format.container));
  if (pictures) {
    std::error_code ec;
    // Leftovers must go first: create_directory returns false for a folder that exists, which
    // would be taken as a failure below.
    fs::remove_all(picturesDir, ec);
    if (!fs::create_directory(picturesDir, ec)) {
      sayError("the temporary folder " + work.string() + " cannot be written: " + ec.message());
      return kFailure;
    }
  }

  auto size = frameSizeFor(request, request.settings.screenMode);
  if (!size) return kUsage;
  auto faces = std::make_shared<FaceList>(request.project->faces);
  FrameRenderer renderer(faces, request.settings, *size, format.fps);
  renderer.setEase(format.ease);
  const float duration = renderer.duration();
  // Tested before the conversion to int, which is undefined for infinity and for values that are
  // not numbers.
  if (!std::isfinite(duration) || duration <= 0.0f) {
    sayError("the movie has no length: the faces' keep and morph times are zero or not numbers");
    return kFailure;
  }
  // Adding a half rounds to the nearest frame: 2.5 s at 25 frames a second is 62.5, plus 0.5 is 63
  // frames.
  const int frames = static_cast<int>(duration * static_cast<float>(format.fps) + 0.5f);
  // A rough size of the silent movie, for messages about a full disk.
  const std::uint64_t movieGuess = static_cast<std::uint64_t>(frames) *
                                   static_cast<std::uint64_t>(renderer.outputWidth()) *
                                   static_cast<std::uint64_t>(renderer.outputHeight()) / 10;

  // 1. The morph into the silent movie.
  auto stageStart = std::chrono::steady_clock::now();
  MovieResult rendered;
  // Set by the writer's completion callback. The callbacks hold references to these locals, so the
  // function has to wait for it below before going on.
  bool renderDone = false;
  {
    Progress progress("Rendering", frames, "frames", request.quiet);
    MovieWriter writer;
    writer.settings = encoderSettings(format);
    writer.fps = format.fps;
    // Returning 0 on an interruption ends the frames early. The texture callback given to
    // startWrite does the same, so the run stops whichever of the two the writer draws with.
    writer.yuvFn = [&renderer](YuvFrame& out, int frame, bool previousDrawn) {
      return isExportInterrupted() ? 0 : renderer.drawMovieFrame(out, frame, previousDrawn);
    };
    writer.startWrite(
        silent, renderer.outputWidth(), renderer.outputHeight(),
        [&renderer](std::uint32_t texture, int frame) {
          return isExportInterrupted() ? 0 : renderer.renderToTexture(texture, frame);
        },
        [&](const MovieResult& r) {
          rendered = r;
          renderDone = true;
        },
        [&](float fraction) { progress.updateFraction(fraction); }, duration);
    dispatch::runMainUntil([&] { return renderDone; }, std::chrono::hours(24));
    if (rendered.ok) progress.finish();
  }
  // Comes before the test of rendered.ok, because an interrupted render has merely run out of
  // frames and its result should not decide the message.
  if (isExportInterrupted()) {
    sayError("interrupted; nothing was written");
    return kFailure;
  }
  if (!rendered.ok) {
    // A face's picture that cannot be read is named, not the frame it stopped.
    const std::string problem = renderer.pictureProblem();
    // The guess for a full disk is a tenth of a byte for each pixel: 300 frames of 1080x1920 come
    // to 62208000 bytes.
    sayError("rendering failed: " + (problem.empty() ? failureText(rendered.error, work, movieGuess) : problem) +
             "; nothing was written");
    return kFailure;
  }

  if (request.timings) {
    printTiming("render+encode", since(stageStart));
    std::fprintf(stderr, "timing frames %d %dx%d\n", rendered.frames, renderer.outputWidth(), renderer.outputHeight());
  }

  // Pictures and a GIF alone have no sound: they go into place from here.
  if (pictures) {
    std::string error;
    // The count is the number of frames the writer reports, not the one computed from the
    // duration, so only pictures that were written are looked for.
    const bool placed = placePictures(picturesDir, request.output, rendered.frames, error);
    std::error_code ec;
    fs::remove_all(picturesDir, ec);
    if (!placed) {
      sayError(isExportInterrupted() ? std::string("interrupted; no picture was written")
                                     : request.output.string() + ": the pictures cannot be written: " + error +
                                           "; none was written");
      return kFailure;
    }
    say(request.quiet, "Wrote " + std::to_string(rendered.frames) + " pictures " + request.output.string());
    if (request.summary) {
      *request.summary = {rendered.frames, static_cast<double>(rendered.frames) / format.fps, renderer.outputWidth(),
                          renderer.outputHeight()};
    }
    return kOk;
  }
  if (gifOnly) {
    const int status = finishGifOnly(request, silent, work);
    if (status == kOk && request.summary) {
      *request.summary = {rendered.frames, static_cast<double>(rendered.frames) / format.fps, renderer.outputWidth(),
                          renderer.outputHeight()};
    }
    return status;
  }

  // 2. The music mixed under it, the video stream copied unchanged.
  stageStart = std::chrono::steady_clock::now();
  // Declared before the pipeline that is given it, so that it is destroyed after it.
  NullUi ui;
  auto pipeline = MoviePipeline::create(request.project, ui, [&request] { return request.settings; });
  pipeline->silentMovie = silent;
  // Has to run before hasMusic is read below, both for the warning and for the progress line.
  pipeline->updateHasMusic();
  if (request.project->music && !pipeline->hasMusic) {
    // Not progress: the user hears about it even with --quiet.
    say(false, "The music cannot be played; the movie is made without it.");
  }
  const fs::path exported = work / ("out_cli" + workExtension(format.container));
  bool exportDone = false;
  std::optional<media::MediaError> exportError;
  {
    // Without playable music the line is kept quiet, but the export still runs: it makes the file
    // that the later steps deliver.
    Progress progress("Mixing music", 100, "", request.quiet || !pipeline->hasMusic);
    exportMovie(
        pipeline->vitem(), exported,
        [&](int state, const std::optional<media::MediaError>& error, float fraction) {
          if (state == kExportProgress) progress.updateFraction(fraction);
          // Progress reports leave the wait running; only the two end states finish it.
          // exportError is set for a failure alone, so its absence means success from here on.
          if (state == kExportFinished || state == kExportFailed) {
            if (state == kExportFailed) exportError = error;
            exportDone = true;
          }
        },
        exportFileType(format.container));
    dispatch::runMainUntil([&] { return exportDone; }, std::chrono::hours(24));
    if (!exportError) progress.finish();
  }
  if (request.timings) printTiming("audio+mux", since(stageStart));
  std::error_code ec;
  fs::remove(silent, ec);
  if (exportError) {
    fs::remove(exported, ec);
    sayError(isExportInterrupted() || exportError->code == exportCancelError().code
                 ? std::string("interrupted; nothing was written")
                 : "the movie could not be finished: " +
                       failureText(exportError->localizedDescription, work, 2 * fileSize(silent) + (1u << 20)));
    return kFailure;
  }

  // 3. The GIF, from the finished movie (a GIF that cannot be made does not
  // cost the movie: it is still delivered, and the run reports the failure).
  std::optional<std::string> gifFailure;
  const fs::path gifWork = work / "out.gif";
  if (request.gif) {
    Progress progress("Making GIF", 2, "passes", request.quiet);
    const fs::path png = work / "out.png";
    std::string why;
    if (isExportInterrupted()) {
      sayError("interrupted; nothing was written");
      return kFailure;
    }
    // Made from the finished movie, not the silent one. A failure is kept in gifFailure and told
    // after the movie is in place, while an interruption gives up both.
    bool made = saveGIF(request.gifWidth, exported, png, gifWork, &why);
    fs::remove(png, ec);
    if (isExportInterrupted()) {
      sayError("interrupted; nothing was written");
      return kFailure;
    }
    if (made) {
      progress.finish();
    } else {
      if (why.find("No space left") != std::string::npos) why = "the temporary folder " + diskFullMessage(work, 0);
      gifFailure = request.gif->string() + ": the GIF could not be made (" + why + ")";
    }
  }

  // 4. Into place: both copied beside their destinations first, then renamed,
  // so that a failure leaves every existing file as it was.
  std::string error;
  auto movie = stage(exported, request.output, error);
  if (!movie) {
    // A full destination disk is described anew with the size of the finished movie, which is
    // known exactly by now.
    sayError(request.output.string() + ": cannot be written: " +
             (error.find(" is full") != std::string::npos
                  ? diskFullMessage(request.output.parent_path().empty() ? fs::path(".") : request.output.parent_path(),
                                    fileSize(exported))
                  : error));
    return kFailure;
  }
  std::optional<StagedFile> gif;
  // Staged before the movie is committed, so a GIF that cannot be copied stops the run while both
  // destinations are still untouched.
  if (request.gif && !gifFailure) {
    gif = stage(gifWork, *request.gif, error);
    if (!gif) {
      sayError(request.gif->string() + ": cannot be written: " + error + "; nothing was written");
      return kFailure;
    }
  }
  if (!movie->commit(error) || (gif && !gif->commit(error))) {
    sayError(error);
    return kFailure;
  }
  // The movie is there and is announced, yet the status is kFailure so that a calling script
  // notices the missing GIF.
  if (gifFailure) {
    say(request.quiet, "Wrote " + request.output.string());
    sayError(*gifFailure);
    return kFailure;
  }
  say(request.quiet, "Wrote " + request.output.string() + (request.gif ? " and " + request.gif->string() : ""));
  if (request.summary) {
    *request.summary = {rendered.frames, static_cast<double>(rendered.frames) / format.fps, renderer.outputWidth(),
                        renderer.outputHeight()};
  }
  return kOk;
}

}  // namespace fyrnel::cli
