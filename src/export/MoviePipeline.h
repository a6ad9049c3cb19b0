#pragma once
// The movie of a share: the application's front end of the movie job
// (MovieJob). It builds the job's request from the project and the player's
// settings, shows the job's progress with its Cancel, and ends with the
// export state (ShareExporter): the exported movie, for library targets
// added to the video library, handed to the share target; or, for a file the
// user chose, the movie, GIF or pictures written there directly.
//
// The editor screen owns one of these beside the project. Each job draws
// with a frame renderer of its own from the project's faces and the settings
// asked for then (the preview is left alone). Everything runs on the main
// thread; the job works on workers and answers on the main loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "export/ExportUi.h"
#include "export/MovieFormat.h"
#include "export/MovieJob.h"
#include "export/ShareExporter.h"
#include "project/Project.h"
#include "settings/Settings.h"

namespace fyrnel {

// Share targets that come through the movie pipeline.
enum ShareTarget : std::int32_t {
  kShareChat = 2,  // "Wechat" or "Facebook"
  kShareEmail = 3,
  kSharePhotos = 4,
  kShareMore = 5,
  kShareGif = 6,
  kShareJoinVideo = 8,
  kShareSaveFile = 9,  // written where the user chose (destination)
};

class MoviePipeline : public std::enable_shared_from_this<MoviePipeline> {
 public:
  // The result for target `index`: a library identifier for Photos and Join
  // Video, else the exported file's path. Called only when the pipeline
  // succeeded.
  using SaveIndex = std::function<void(std::int32_t index, const std::string& result)>;

  // The settings the movie follows, asked for at each job.
  using SettingsSource = std::function<MorphSettings()>;
  // The user interface must outlive the pipeline. pausePreview (may be
  // empty) stops the preview before the share menu opens.
  static std::shared_ptr<MoviePipeline> create(std::shared_ptr<Project> project, ExportUi& ui,
                                               SettingsSource settings, std::function<void()> pausePreview = nullptr);

  std::shared_ptr<ShareExporter> exporter;
  // True when the project has playable music (updateHasMusic works it out).
  bool hasMusic = false;
  SaveIndex saveIndex;
  // What the next export writes (set before startExport): today's H.264 MP4
  // unless changed. Its size is in pixels of the settings' screen mode (none:
  // the mode's usual size). An export in another format than the last one
  // renders again.
  MovieFormat format;
  // kShareSaveFile's destination (set before startExport): the movie, the
  // GIF (format.container Gif, gifWidth wide) or the pictures' name pattern.
  std::filesystem::path destination;
  int gifWidth = 200;

  // The share button: with at least two faces pauses the preview and opens
  // the share menu; otherwise asks the user to load faces ("Load now" runs
  // loadFacePop).
  void share(const std::function<void()>& openShareMenu, const std::function<void()>& loadFacePop);

  // Runs the pipeline for share target `index`.
  void startExport(std::int32_t index);
  // Stops the running job (the progress indicator's Cancel, the application
  // leaving); it ends cancelled, with nothing handed over.
  void cancel();
  bool running() const { return running_; }

  // The job request for the project in the current settings, writing `output`.
  MovieJobRequest jobRequest(const std::filesystem::path& output) const;

  // Marks the last export out of date (after any change of the project).
  void setExportCurrent(bool value) { exporter->setCurrent(value); }
  void updateHasMusic();

  // Frames rendered by the last completed job (for diagnostics).
  int lastRenderedFrames() const { return lastFrames_; }

 private:
  MoviePipeline(std::shared_ptr<Project> project, ExportUi& ui, SettingsSource settings,
                std::function<void()> pausePreview);
  void jobDone(std::int32_t index, const std::filesystem::path& output, const MovieJobResult& result);
  void deliver(std::int32_t index);

  std::shared_ptr<Project> project_;
  ExportUi& ui_;
  SettingsSource settings_;
  std::function<void()> pausePreview_;
  std::stop_source stop_;
  bool running_ = false;
  int lastFrames_ = 0;
  MovieFormat lastFormat_;
};

}  // namespace fyrnel
