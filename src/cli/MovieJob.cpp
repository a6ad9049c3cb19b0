#include "cli/MovieJob.h"

#include <unistd.h>

#include <csignal>
#include <chrono>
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

// Copies a finished file next to its destination and renames it into place.
bool deliver(const fs::path& from, const fs::path& to) { return copyFileAtomic(from, to); }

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

int renderMovie(const MovieRequest& request) {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
  setExportInterrupted(false);
  const fs::path work = paths::tempDir();
  const fs::path silent = work / "video.mp4";

  auto faces = std::make_shared<FaceList>(request.project->ar);
  Vel2GLView player(ViewFrame{0, 0, 16, 16});  // started by its constructor
  const float duration = player.playInit(faces);
  const int frames = static_cast<int>(duration * 30.0f + 0.5f);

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
    sayError("rendering failed: " + rendered.error);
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
                 : "the movie could not be finished: " + exportError->localizedDescription);
    return kFailure;
  }

  // 3. The GIF, from the finished movie.
  if (request.gif) {
    Progress progress("Making GIF", 2, "passes", request.quiet);
    const fs::path png = work / "out.png", gifWork = work / "out.gif";
    bool made = saveGIF(request.gifWidth, exported, png, gifWork);
    fs::remove(png, ec);
    if (!made || !deliver(gifWork, *request.gif)) {
      fs::remove(gifWork, ec);
      fs::remove(exported, ec);
      sayError(request.gif->string() + ": the GIF could not be made" +
               (made ? " (the file cannot be written)" : " (is ffmpeg installed?)"));
      return kFailure;
    }
    fs::remove(gifWork, ec);
    progress.finish();
  }

  // 4. Into place.
  bool delivered = deliver(exported, request.output);
  fs::remove(exported, ec);
  if (!delivered) {
    if (request.gif) fs::remove(*request.gif, ec);
    sayError(request.output.string() + ": cannot be written (disk full or no permission)");
    return kFailure;
  }
  say(false, "Wrote " + request.output.string() + (request.gif ? " and " + request.gif->string() : ""));
  if (request.summary) {
    *request.summary = {rendered.frames, rendered.frames / 30.0, player.getoutwidth(), player.getoutheight()};
  }
  return kOk;
}

}  // namespace fyrnel::cli
