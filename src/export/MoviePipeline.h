#pragma once
// The movie of a share: the application's front end of the movie job
// (MovieJob). It builds the job's request from the project and the player's
// settings, shows the job's progress with its Cancel, and ends with the
// export state (ShareExporter): the exported movie, for library targets
// added to the video library, handed to the share target; or, for a file the
// user chose, the movie, GIF or pictures written there directly.
//
// The editor screen owns one of these beside the player and the project.
// Everything runs on the main thread; the job works on workers and answers
// on the main loop.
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
#include "render/MorphPlayer.h"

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

  // The player, the project and the user interface must outlive the pipeline.
  static std::shared_ptr<MoviePipeline> create(MorphPlayer& view, std::shared_ptr<Project> project, ExportUi& ui);

  std::shared_ptr<ShareExporter> exporter;
  // True when the project has playable music (updateHasMusic works it out).
  bool hasMusic = false;
  SaveIndex saveIndex;
  // What the next export writes (set before startExport): today's H.264 MP4
  // unless changed. Its size is in pixels of the player's screen mode (none:
  // the mode's usual size). An export in another format than the last one
  // renders again.
  MovieFormat format;
  // kShareSaveFile's destination (set before startExport): the movie, the
  // GIF (format.container Gif, gifWidth wide) or the pictures' name pattern.
  std::filesystem::path destination;
  int gifWidth = 200;

  // The share button: with at least two faces pauses the player and opens
  // the share menu; otherwise asks the user to load faces ("Load now" runs
  // loadFacePop).
  void share(const std::function<void()>& openShareMenu, const std::function<void()>& loadFacePop);

  // Runs the pipeline for share target `index`.
  void startExport(std::int32_t index);
  // Stops the running job (the progress indicator's Cancel, the application
  // leaving); it ends cancelled, with nothing handed over.
  void cancel();
  bool running() const { return running_; }

  // The job request for the project as the player shows it, writing `output`.
  MovieJobRequest jobRequest(const std::filesystem::path& output) const;

  // Marks the last export out of date (after any change of the project).
  void setExportCurrent(bool value) { exporter->setCurrent(value); }
  void updateHasMusic();

  // Frames rendered by the last completed job (for diagnostics).
  int lastRenderedFrames() const { return lastFrames_; }

 private:
  MoviePipeline(MorphPlayer& view, std::shared_ptr<Project> project, ExportUi& ui);
  void jobDone(std::int32_t index, const std::filesystem::path& output, const MovieJobResult& result);
  void deliver(std::int32_t index);

  MorphPlayer& view_;
  std::shared_ptr<Project> project_;
  ExportUi& ui_;
  std::stop_source stop_;
  bool running_ = false;
  int lastFrames_ = 0;
  MovieFormat lastFormat_;
};

}  // namespace fyrnel
