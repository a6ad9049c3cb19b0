#pragma once
// The movie pipeline of a share: render the project's morph into the silent
// movie "video.mp4" in the temporary folder, compose it with the project's
// processed music (vitem), export it and, for library targets, add it to the
// video library (ShareExporter), then hand the result to the share target.
//
// The editor screen and the command-line tool own one of these beside the
// project. Each render makes a frame renderer of its own from the project's
// faces and the settings asked for then (the preview is left alone).
// Everything runs on the main thread; the movie writer renders on a worker
// and answers on the main loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "audio/VideoItem.h"
#include "export/ExportUi.h"
#include "export/MovieFormat.h"
#include "export/ShareExporter.h"
#include "project/Project.h"
#include "render/MovieWriter.h"
#include "render/FrameRenderer.h"

namespace fyrnel {

// Share targets that come through the movie pipeline.
enum ShareTarget : std::int32_t {
  kShareInstagram = 1,
  kShareChat = 2,  // "Wechat" or "Facebook"
  kShareEmail = 3,
  kSharePhotos = 4,
  kShareMore = 5,
  kShareGif = 6,
  kShareJoinVideo = 8,
  kShareSaveFile = 9,  // the movie file, for the caller to put where the user chose
};

class MoviePipeline : public std::enable_shared_from_this<MoviePipeline> {
 public:
  // The result for target `index`: a library identifier for Instagram,
  // Photos and Join Video, else the exported file's path. Called only when
  // the pipeline succeeded.
  using SaveIndex = std::function<void(std::int32_t index, const std::string& result)>;

  // The settings the movie follows, asked for at each render.
  using SettingsSource = std::function<MorphSettings()>;
  // The user interface must outlive the pipeline. pausePreview (may be
  // empty) stops the preview before the share menu opens.
  static std::shared_ptr<MoviePipeline> create(std::shared_ptr<Project> project, ExportUi& ui,
                                               SettingsSource settings, std::function<void()> pausePreview = nullptr);

  std::shared_ptr<ShareExporter> exporter;
  // 1 when the project has playable music (the editor keeps it up to date;
  // updateHasMusic works it out from the project).
  bool hasMusic = false;
  std::filesystem::path silentMovie;  // "video.mp4" in the temporary folder
  SaveIndex saveIndex;
  // What the next export writes (set before startExport): today's H.264 MP4
  // unless changed. Its size is in pixels of the settings' screen mode (none:
  // the mode's usual size). The silent movie takes the container's ending
  // (silentMovie's is changed to it). A GIF or pictures are rendered silent and
  // handed over as they are (the movie for a GIF, the numbered pictures' name
  // pattern "%05d.png" in the folder "frames" beside silentMovie for pictures);
  // the caller finishes them. An export in another format than the last one
  // renders again.
  MovieFormat format;

  // The share button: with at least two faces pauses the preview and opens
  // the share menu; otherwise asks the user to load faces ("Load now" runs
  // loadFacePop).
  void share(const std::function<void()>& openShareMenu, const std::function<void()>& loadFacePop);

  // Runs the pipeline for share target `index`.
  void startExport(std::int32_t index);
  // Stages 2 to 4 and the hand-over; hasvideo 1 when the movie was just rendered.
  void finishExport(std::int32_t index, std::int32_t hasvideo);
  // The composition to export: the silent movie with the music cut at its end.
  std::shared_ptr<VideoItem> vitem() const;

  // Marks the last export out of date (after any change of the project).
  void setExportCurrent(bool value) { exporter->setCurrent(value); }
  void updateHasMusic();

  // Frames rendered by the last completed render (for diagnostics).
  int lastRenderedFrames() const { return lastFrames_; }

 private:
  MoviePipeline(std::shared_ptr<Project> project, ExportUi& ui, SettingsSource settings,
                std::function<void()> pausePreview);
  void renderFinished(std::int32_t index, const MovieResult& result);

  std::shared_ptr<Project> project_;
  ExportUi& ui_;
  SettingsSource settings_;
  std::function<void()> pausePreview_;
  std::shared_ptr<FrameRenderer> renderer_;  // the render under way
  std::unique_ptr<MovieWriter> writer_;
  int lastFrames_ = 0;
  MovieFormat lastFormat_;
  std::filesystem::path rendering_;  // the silent movie (or the pictures' pattern) being rendered
};

}  // namespace fyrnel
