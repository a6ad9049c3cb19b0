#include "cli/MovieJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cctype>
#include <chrono>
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
#include "render/GLtoMovie.h"
#include "render/Vel2GLView.h"
#include "settings/Settings.h"

namespace fyrnel::cli {
namespace fs = std::filesystem;

namespace {

// Ctrl-C stops the work the way going to the background stops the
// application's export: the frame source ends and a running export cancels.
void onInterrupt(int) { setExportInterrupted(true); }

int renderFrame(std::uint32_t texture, int, int, void* object, long, int frame, float, float) {
  if (isExportInterrupted()) return 0;
  return static_cast<Vel2GLView*>(object)->getgltex(texture, frame);
}

int renderYuvFrame(YuvFrame& out, void* object, int frame, bool previousDrawn) {
  if (isExportInterrupted()) return 0;
  return static_cast<Vel2GLView*>(object)->drawMovieFrame(out, frame, previousDrawn);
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
  auto staged = StagedFile::create(to, error);
  if (!staged) return std::nullopt;
  if (!staged->copyFrom(from, error) || !staged->finish(error)) return std::nullopt;
  return staged;
}

// The render's failure in words: a full disk names the folder and what the
// job needs there.
std::string failureText(const std::string& error, const fs::path& folder, std::uint64_t needed) {
  if (error.find("No space left") != std::string::npos || error.find("quota exceeded") != std::string::npos) {
    return "the temporary folder " + diskFullMessage(folder, needed);
  }
  return error;
}

std::uint64_t fileSize(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// The same file (one inode, through any name or link), or one name for a file
// that does not exist yet.
bool sameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::error_code ea, eb;
  return fs::weakly_canonical(a, ea) == fs::weakly_canonical(b, eb) && !ea && !eb;
}

std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

void printTiming(const char* stage, double seconds) { std::fprintf(stderr, "timing %s %.3f s\n", stage, seconds); }

namespace {
double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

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
  return kOk;
}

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

bool checkOutputTargets(const MovieRequest& request, const std::vector<fs::path>& inputs) {
  for (const fs::path& input : inputs) {
    for (const fs::path* out : {&request.output, request.gif ? &*request.gif : nullptr}) {
      if (out && sameFile(*out, input)) {
        sayError(out->string() + ": is one of the inputs (" + input.string() + "); choose another output name");
        return false;
      }
    }
  }
  if (request.gif && sameFile(*request.gif, request.output)) {
    sayError(request.output.string() + ": the movie and the GIF cannot be the same file");
    return false;
  }
  const std::string ext = lowerExtension(request.output);
  if (!ext.empty() && ext != ".mp4" && ext != ".m4v") {
    sayError(request.output.string() + ": fyrnel-cli writes MP4 movies only (H.264 with AAC); give a name "
             "ending in .mp4, not " + request.output.extension().string());
    return false;
  }
  return true;
}

void catchInterrupts() {
  setExportInterrupted(false);
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  std::signal(SIGHUP, onInterrupt);
}

int renderMovie(const MovieRequest& request) {
  const fs::path work = paths::tempDir();
  const fs::path silent = work / "video.mp4";

  auto faces = std::make_shared<FaceList>(request.project->ar);
  Vel2GLView player(ViewFrame{0, 0, 16, 16}, request.settings);  // started by its constructor
  const float duration = player.playInit(faces);
  if (!std::isfinite(duration) || duration <= 0.0f) {
    sayError("the movie has no length: the faces' keep and morph times are zero or not numbers");
    return kFailure;
  }
  const int frames = static_cast<int>(duration * 30.0f + 0.5f);
  // A rough size of the silent movie, for messages about a full disk.
  const std::uint64_t movieGuess = static_cast<std::uint64_t>(frames) *
                                   static_cast<std::uint64_t>(player.getoutwidth()) *
                                   static_cast<std::uint64_t>(player.getoutheight()) / 10;

  // 1. The morph into the silent movie.
  auto stageStart = std::chrono::steady_clock::now();
  MovieResult rendered;
  bool renderDone = false;
  {
    Progress progress("Rendering", frames, "frames", request.quiet);
    GLtoMovie writer;
    writer.obj = &player;
    writer.yuvFn = renderYuvFrame;
    writer.startWrite(
        silent, player.getoutwidth(), player.getoutheight(), renderFrame,
        [&](const MovieResult& r) {
          rendered = r;
          renderDone = true;
        },
        [&](float fraction) { progress.updateFraction(fraction); }, duration);
    dispatch::runMainUntil([&] { return renderDone; }, std::chrono::hours(24));
    if (rendered.ok) progress.finish();
  }
  if (isExportInterrupted()) {
    sayError("interrupted; nothing was written");
    return kFailure;
  }
  if (!rendered.ok) {
    sayError("rendering failed: " + failureText(rendered.error, work, movieGuess));
    return kFailure;
  }

  if (request.timings) {
    printTiming("render+encode", since(stageStart));
    std::fprintf(stderr, "timing frames %d %dx%d\n", rendered.frames, player.getoutwidth(), player.getoutheight());
  }

  // 2. The music mixed under it, the video stream copied unchanged.
  stageStart = std::chrono::steady_clock::now();
  NullUi ui;
  auto pipeline = MoviePipeline::create(player, request.project, ui);
  pipeline->outvideo = silent;
  pipeline->updateHasaudio();
  if (request.project->muobj && !pipeline->hasaudio) {
    // Not progress: the user hears about it even with --quiet.
    say(false, "The music cannot be played; the movie is made without it.");
  }
  const fs::path exported = work / "out_cli.mp4";
  bool exportDone = false;
  std::optional<media::MediaError> exportError;
  {
    Progress progress("Mixing music", 100, "", request.quiet || !pipeline->hasaudio);
    exportMovie(pipeline->vitem(), exported,
                [&](int state, const std::optional<media::MediaError>& error, float fraction) {
                  if (state == kExportProgress) progress.updateFraction(fraction);
                  if (state == kExportFinished || state == kExportFailed) {
                    if (state == kExportFailed) exportError = error;
                    exportDone = true;
                  }
                });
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
    sayError(request.output.string() + ": cannot be written: " +
             (error.find(" is full") != std::string::npos
                  ? diskFullMessage(request.output.parent_path().empty() ? fs::path(".") : request.output.parent_path(),
                                    fileSize(exported))
                  : error));
    return kFailure;
  }
  std::optional<StagedFile> gif;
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
  if (gifFailure) {
    say(false, "Wrote " + request.output.string());
    sayError(*gifFailure);
    return kFailure;
  }
  say(false, "Wrote " + request.output.string() + (request.gif ? " and " + request.gif->string() : ""));
  if (request.summary) {
    *request.summary = {rendered.frames, rendered.frames / 30.0, player.getoutwidth(), player.getoutheight()};
  }
  return kOk;
}

}  // namespace fyrnel::cli
