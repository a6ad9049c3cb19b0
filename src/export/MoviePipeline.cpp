/*
 * Takes a share from the button to its target. startExport either hands over the export that is
 * still current or starts a job; jobDone sorts the job's end into cancelled, failed, saved file or
 * shared movie, and deliver passes a shared movie through the exporter to saveIndex. running_
 * spans the job alone, and the callbacks hold weak pointers, so a pipeline that is gone by then is
 * skipped.
 */
#include "export/MoviePipeline.h"

#include <system_error>

#include "platform/Localize.h"
#include "platform/Log.h"

namespace fyrnel {
namespace fs = std::filesystem;

// The constructor is private, so make_shared cannot reach it. A shared owner is required, since
// weak_from_this gives the callbacks nothing to lock without one.
std::shared_ptr<MoviePipeline> MoviePipeline::create(std::shared_ptr<Project> project, ExportUi& ui,
                                                     SettingsSource settings, std::function<void()> pausePreview) {
  return std::shared_ptr<MoviePipeline>(
      new MoviePipeline(std::move(project), ui, std::move(settings), std::move(pausePreview)));
}

MoviePipeline::MoviePipeline(std::shared_ptr<Project> project, ExportUi& ui, SettingsSource settings,
                             std::function<void()> pausePreview)
    : exporter(ShareExporter::create(ui)), project_(std::move(project)), ui_(ui), settings_(std::move(settings)),
      pausePreview_(std::move(pausePreview)) {}

// The answer is stored and jobRequest reads it as it stands, so call this again after the music
// changes, or the next movie follows the old answer.
void MoviePipeline::updateHasMusic() {
  hasMusic = project_ && project_->music && project_->music->fullass(project_->totalLen(settings_().repeatMode));
}

void MoviePipeline::share(const std::function<void()>& openShareMenu, const std::function<void()>& loadFacePop) {
  if (project_ && project_->faces.size() > 1) {
    if (pausePreview_) pausePreview_();
    if (openShareMenu) openShareMenu();
    return;
  }
  ui_.showAlert(ExportAlert{"",
                            localized("Load at leat 2 faces to make fyrnel."),
                            {localized("Cancel"), localized("Load now")},
                            [loadFacePop](int button) {
                              if (button == 1 && loadFacePop) loadFacePop();
                            }});
}

// The list of faces is copied, so adding or removing faces in the project later does not change a
// request already built. No GIF beside the movie and no alongside step are asked for.
MovieJobRequest MoviePipeline::jobRequest(const fs::path& output) const {
  MovieJobRequest request;
  if (project_) request.faces = project_->faces;
  request.settings = settings_();
  if (hasMusic && project_) request.music = project_->music;
  request.format = format;
  request.output = output;
  request.gifWidth = gifWidth;
  return request;
}

void MoviePipeline::cancel() { stop_.request_stop(); }

void MoviePipeline::startExport(std::int32_t index) {
  if (running_) return;  // one job at a time: the progress indicator blocks the screen meanwhile
  const bool toFile = index == kShareSaveFile;
  // Clearing the export here forgets its path, so the shortcut below cannot hand over a movie in
  // the former format.
  if (format != lastFormat_) exporter->setCurrent(false);
  lastFormat_ = format;
  if (index == kSharePhotos) exporter->invalidLocal();  // every save to Photos adds an item
  // Only the library copy was dropped above, so a second save to Photos skips the rendering and
  // still adds an item. Saving to a file does not take this shortcut.
  if (!toFile && exporter->isCurrent && exporter->path) {
    deliver(index);
    return;
  }
  fs::path output = destination;
  if (!toFile) {
    ShareExporter::removeOutFile();
    // The generated name ends in .mp4; the container decides the extension it really gets.
    output = fs::path(ShareExporter::newOutputPath()).replace_extension(workExtension(format.container));
  }
  // A stop once requested cannot be withdrawn, so each job needs a new source; with the old one, a
  // job after a cancelled one would start already stopped.
  stop_ = std::stop_source();
  running_ = true;
  std::weak_ptr<MoviePipeline> weak = weak_from_this();
  ui_.showProgress(localized("Rendering..."), [weak] {
    if (auto self = weak.lock()) self->cancel();
  });
  startMovieJob(
      jobRequest(output), stop_.get_token(),
      [weak](JobStage stage, float fraction) {
        auto self = weak.lock();
        if (!self) return;
        // Rendering is the first half of the bar, the rest the second.
        const float later = static_cast<float>(stage) - 1.0f;  // mixing, GIF, placing: 0, 1, 2
        // The last three stages share the second half equally, in the order of JobStage: the GIF
        // stage half done gives 0.5 + 0.5 * (1 + 0.5) / 3 = 0.75. Reordering the enum would break
        // this.
        self->ui_.setProgress(stage == JobStage::Rendering ? 0.5f * fraction : 0.5f + 0.5f * (later + fraction) / 3.0f);
      },
      [weak, index, output](const MovieJobResult& result) {
        if (auto self = weak.lock()) self->jobDone(index, output, result);
      });
}

void MoviePipeline::jobDone(std::int32_t index, const fs::path& output, const MovieJobResult& result) {
  // Cleared before anything is reported, so that a saveIndex handler may start the next export at
  // once instead of being turned away.
  running_ = false;
  lastFrames_ = result.frames;
  if (result.end == JobEnd::Cancelled) {
    exporter->cancelled();
    return;
  }
  if (result.end == JobEnd::Failed && index == kShareSaveFile) {
    // A file the user chose: named with the reason; nothing was written there.
    ui_.hideProgress();
    ui_.showAlert(ExportAlert{localized("Not saved"), result.error, {localized("OK")}, nullptr});
    return;
  }
  if (result.end == JobEnd::Failed) {
    logLine("save error");
    // The exporter hides the progress and shows the alert; with an error it does not mark the
    // export current.
    exporter->saveFinish(std::nullopt, 1, media::MediaError{media::kMediaErrorDomain, -11800, result.error}, nullptr);
    return;
  }
  debugLine("save done");
  if (index == kShareSaveFile) {
    ui_.hideProgress();
    if (saveIndex) saveIndex(index, output.string());
    return;
  }
  // deliver reads the path, so it is set first. The library identifier belonged to an earlier
  // movie; left in place, it would be handed to Photos or Join Video instead of the new one.
  exporter->path = output.string();
  exporter->localId.reset();
  deliver(index);
}

void MoviePipeline::deliver(std::int32_t index) {
  const bool islocal = index == kSharePhotos || index == kShareJoinVideo;
  std::weak_ptr<MoviePipeline> weak = weak_from_this();
  // The exporter has already shown an alert or is about to when an error comes back, so this
  // callback just drops it.
  exporter->deliver(islocal, [weak, index](const std::optional<std::string>& result, std::int32_t,
                                           const std::optional<media::MediaError>& error) {
    auto self = weak.lock();
    if (!self || error || !result) return;
    if (self->saveIndex) self->saveIndex(index, *result);
  });
}

}  // namespace fyrnel
