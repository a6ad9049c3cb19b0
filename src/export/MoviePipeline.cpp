#include "export/MoviePipeline.h"

#include <algorithm>
#include <system_error>

#include "export/ExportCommon.h"
#include "platform/Localize.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"

namespace fyrnel {
namespace fs = std::filesystem;
using media::MediaKind;

namespace {
// Insertion times are counted in nanoseconds.
constexpr std::int32_t kCompositionTimeScale = 1000000000;
}  // namespace

std::shared_ptr<MoviePipeline> MoviePipeline::create(std::shared_ptr<Project> project, ExportUi& ui,
                                                     SettingsSource settings, std::function<void()> pausePreview) {
  return std::shared_ptr<MoviePipeline>(
      new MoviePipeline(std::move(project), ui, std::move(settings), std::move(pausePreview)));
}

MoviePipeline::MoviePipeline(std::shared_ptr<Project> project, ExportUi& ui, SettingsSource settings,
                             std::function<void()> pausePreview)
    : exporter(ShareExporter::create(ui)), silentMovie(paths::tempDir() / "video.mp4"), project_(std::move(project)),
      ui_(ui), settings_(std::move(settings)), pausePreview_(std::move(pausePreview)) {}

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

void MoviePipeline::startExport(std::int32_t index) {
  setExportInterrupted(false);
  ui_.beginIgnoringInteraction();
  if (format != lastFormat_) exporter->setCurrent(false);
  lastFormat_ = format;
  const bool silent = format.container == MovieContainer::Gif || format.container == MovieContainer::Pictures;
  if (exporter->isCurrent && !silent) {
    finishExport(index, 0);
    return;
  }
  ui_.showProgress(localized("Rendering..."));
  if (format.container == MovieContainer::Pictures) {
    std::error_code ec;
    const fs::path folder = silentMovie.parent_path() / "frames";
    fs::remove_all(folder, ec);
    fs::create_directory(folder, ec);
    rendering_ = folder / "%05d.png";
  } else {
    silentMovie.replace_extension(workExtension(format.container));
    rendering_ = silentMovie;
  }
  // The project's faces at the format's size, rate and pace.
  renderer_ = std::make_shared<FrameRenderer>(std::shared_ptr<const FaceList>(project_, &project_->faces), settings_(),
                                              format.size, format.fps);
  renderer_->setEase(format.ease);
  writer_ = std::make_unique<MovieWriter>();
  writer_->settings = encoderSettings(format);
  writer_->fps = format.fps;
  // The frame sources hold the renderer until the writer lets them go; a stop
  // ends the movie at the next frame.
  writer_->yuvFn = [renderer = renderer_](YuvFrame& out, int frame, bool previousDrawn) {
    return isExportInterrupted() ? 0 : renderer->drawMovieFrame(out, frame, previousDrawn);
  };
  writer_->stop = exportInterruptedFlag();
  auto self = shared_from_this();  // alive until the writer has finished
  writer_->startWrite(
      rendering_, renderer_->outputWidth(), renderer_->outputHeight(),
      [renderer = renderer_](std::uint32_t texture, int frame) {
        return isExportInterrupted() ? 0 : renderer->renderToTexture(texture, frame);
      },
      [self, index](const MovieResult& result) { self->renderFinished(index, result); },
      [weak = weak_from_this(), silent](float fraction) {
        if (auto p = weak.lock()) p->ui_.setProgress(silent ? fraction : 0.5f * fraction);
      },
      renderer_->duration());
}

void MoviePipeline::renderFinished(std::int32_t index, const MovieResult& result) {
  lastFrames_ = result.frames;
  // The movie is over: its renderer and GL targets go.
  const std::string problem = renderer_ ? renderer_->pictureProblem() : std::string();
  renderer_.reset();
  // A stop asked for during rendering ends the movie early but whole: it is
  // not this project's movie, so it goes, and the stop is reported.
  if (isExportInterrupted()) {
    setExportInterrupted(false);
    std::error_code ec;
    if (format.container == MovieContainer::Pictures) fs::remove_all(rendering_.parent_path(), ec);
    else fs::remove(rendering_, ec);
    exporter->saveFinish(std::nullopt, 1, exportCancelError(), nullptr);
    return;
  }
  if (result.ok && (format.container == MovieContainer::Gif || format.container == MovieContainer::Pictures)) {
    // No sound to mix: handed over as rendered.
    ui_.hideProgress();
    ui_.endIgnoringInteraction();
    if (saveIndex) saveIndex(index, rendering_.string());
    return;
  }
  if (result.ok) {
    finishExport(index, 1);
    return;
  }
  // Without a movie there is nothing to export: end here, as a failed export
  // would, so no target is handed a file. A stop asked for by the
  // interruption flag was reported above. A face's picture that cannot be
  // read is named; the pictures rendered before it go.
  if (format.container == MovieContainer::Pictures) {
    std::error_code ec;
    fs::remove_all(rendering_.parent_path(), ec);
  }
  const media::MediaError error{media::kMediaErrorDomain, -11800,
                                "The movie could not be rendered: " + (problem.empty() ? result.error : problem)};
  exporter->saveFinish(std::nullopt, 1, error, nullptr);
}

void MoviePipeline::finishExport(std::int32_t index, std::int32_t hasvideo) {
  if (index == kSharePhotos) exporter->invalidLocal();  // every save to Photos adds an item
  exporter->fileType = exportFileType(format.container);
  exporter->extension = workExtension(format.container);
  std::shared_ptr<const VideoItem> item = hasvideo == 1 ? vitem() : nullptr;
  const bool islocal = index == kShareInstagram || index == kSharePhotos || index == kShareJoinVideo;
  std::weak_ptr<MoviePipeline> weak = weak_from_this();
  exporter->doSave(item, islocal,
                 [weak, index](const std::optional<std::string>& result, std::int32_t,
                               const std::optional<media::MediaError>& error) {
                   auto self = weak.lock();
                   if (!self || error || !result) return;
                   if (self->saveIndex) self->saveIndex(index, *result);
                 });
}

std::shared_ptr<VideoItem> MoviePipeline::vitem() const {
  auto item = std::make_shared<VideoItem>();
  std::shared_ptr<media::FileAsset> movie = media::FileAsset::open(silentMovie);
  if (!hasMusic || !project_ || !project_->music) {
    item->ass = movie ? media::Composition::plainCopy(*movie) : std::make_shared<media::Composition>();
    return item;
  }
  const MusicSetting& music = *project_->music;
  auto processed = music.fullass(kNoLengthLimit);
  auto comp = std::make_shared<media::Composition>();
  const double movieLength = movie ? movie->duration() : 0.0;
  const media::TimeRange whole = media::TimeRange::fromSeconds(0, movieLength, kCompositionTimeScale);
  const media::MediaTime start{0, kCompositionTimeScale};
  if (processed && processed->ass) {
    if (const media::AssetTrack* audio = processed->ass->firstTrack(MediaKind::Audio)) {
      std::int32_t track = comp->addMutableTrack(MediaKind::Audio);
      comp->insertTimeRange(track, whole, *audio, start);
    }
  }
  if (movie) {
    if (const media::AssetTrack* video = movie->firstTrack(MediaKind::Video)) {
      std::int32_t track = comp->addMutableTrack(MediaKind::Video);
      comp->insertTimeRange(track, whole, *video, start);
    }
  }
  const media::AssetTrack* first = comp->firstTrack(MediaKind::Audio);
  const std::int32_t trackID = first ? first->trackID : 0;
  item->ass = comp;
  if (trackID != 0) {
    const double musicLength = processed->ass->duration();
    item->audioMix = music.recreateMix(trackID, static_cast<float>(std::min(musicLength, movieLength - 0.1)));
  }
  return item;
}

}  // namespace fyrnel
