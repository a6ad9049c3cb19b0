#pragma once
// One movie job, the same for the command-line tool and the application:
// faces, settings, music and the outputs in, a result out. The stages:
//   1. render: the morph drawn frame by frame into the silent movie (or the
//      numbered pictures); a GIF asked for beside it takes the same frames as
//      they are encoded. A GIF alone is drawn at its own size and rate, and
//      no movie is encoded at all;
//   2. mix: the music mixed under the movie, the video stream copied;
//   3. GIF: its palette made and every frame mapped onto it;
//   4. place: every output staged beside its destination, then all put in
//      place together. Nothing is placed unless everything succeeded: when
//      one output (or the step run alongside) cannot be put in place, those
//      already placed are taken back and the files they replaced restored.
//
// Each job has its own stop token: a stop asked for ends that job at its next
// frame or step (result Cancelled, nothing written); other jobs of the
// process go on. Progress and the end are reported on the main queue.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "audio/MusicSetting.h"
#include "export/MovieFormat.h"
#include "face/FaceItem.h"
#include "settings/Settings.h"

namespace fyrnel {

struct MovieJobRequest {
  std::vector<FaceRef> faces;   // at least two
  MorphSettings settings;       // in the faces' modes
  std::optional<MusicSetting> music;
  // What is written: format.container chooses a movie, a GIF (the GIF alone)
  // or numbered pictures (`output` is then the name pattern, "%05d.png").
  MovieFormat format;
  std::filesystem::path output;
  std::optional<std::filesystem::path> gif;  // a GIF beside the movie
  int gifWidth = 200;
  // The job's private work folder (exists; nobody else writes there).
  std::filesystem::path workDir;
  // Run once every output is in place, before the job ends; an error text
  // takes every output back (and the job fails with it). The command line
  // saves the project here, so the project and the outputs are kept together.
  std::function<std::optional<std::string>(std::stop_token)> alongside;
};

enum class JobStage { Rendering, Mixing, Gif, Placing };
enum class JobEnd { Done, Cancelled, Failed };

struct MovieJobResult {
  JobEnd end = JobEnd::Failed;
  // Failed: what went wrong, naming the file or folder and the reason. Nothing
  // was written (every output is as it was before the job).
  std::string error;
  int frames = 0;  // in the movie (or pictures, or the GIF alone)
  double seconds = 0;
  int width = 0, height = 0;  // of the movie's frames
  bool musicLeftOut = false;  // music was given but cannot be played: the movie is silent
  double renderSeconds = 0, mixSeconds = 0;  // how long the stages took
  bool ok() const { return end == JobEnd::Done; }
};

// The fraction (0..1) of the stage done; on the main queue.
using JobProgress = std::function<void(JobStage stage, float fraction)>;
using JobDone = std::function<void(const MovieJobResult& result)>;

// Starts the job on the main thread and returns at once; `done` comes once,
// on the main queue.
void startMovieJob(MovieJobRequest request, std::stop_token stop, JobProgress progress, JobDone done);

// The whole job on the calling thread, which runs the built-in main loop
// (the command-line tool's). Progress arrives on this thread.
MovieJobResult runMovieJob(MovieJobRequest request, std::stop_token stop, JobProgress progress = nullptr);

// The frame size the GIF alone is drawn at: `gifWidth` wide (made even), the
// height keeping the shape of `movie` (made even).
FrameSize gifFrameSize(FrameSize movie, int gifWidth);

}  // namespace fyrnel
