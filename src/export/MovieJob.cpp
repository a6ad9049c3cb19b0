/*
 * Runs a morph from its list of faces to files in their final place. A job draws its frames into a
 * private folder, through MovieWriter or, for a GIF alone, in its own loop on a worker; then it
 * mixes the music, finishes the GIF and places the outputs together. Each stage hands over to the
 * next by a posted call or callback that holds the job, so the job lives until the last one is
 * done. A stop sets one shared flag, which is looked at between steps, and cancels a running mix.
 * Success, failure and cancellation all leave through end().
 */
#include "export/MovieJob.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "export/MovieMix.h"
#include "export/OutputPlacing.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"
#include "platform/media/ExportSession.h"
#include "platform/media/GifWriter.h"
#include "render/FrameRenderer.h"
#include "render/MovieWriter.h"

namespace fyrnel {
namespace fs = std::filesystem;

namespace {

// A bare file name has an empty parent path; "." stands for it, so that the message about a full
// disk has a folder to name.
fs::path folderOf(const fs::path& p) { return p.parent_path().empty() ? fs::path(".") : p.parent_path(); }

// Gives 0 when the size cannot be read, which is enough here because the sizes only feed the
// amounts in error messages.
std::uint64_t fileSize(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// Failures arrive here as text, so a full disk is recognised by its wording; the match is
// case-sensitive.
bool saysDiskFull(const std::string& error) {
  return error.find("No space left") != std::string::npos || error.find("quota exceeded") != std::string::npos ||
         error.find(" is full") != std::string::npos;
}

// A failure in the job's work folder: a full disk names the folder and what
// the job needs there.
std::string workFailure(const std::string& error, const fs::path& work, std::uint64_t needed) {
  return saysDiskFull(error) ? "the temporary folder " + diskFullMessage(work, needed) : error;
}

// A failure putting an output in place.
std::string placeFailure(const fs::path& output, const std::string& error, std::uint64_t needed) {
  return output.string() + ": cannot be written: " +
         (saysDiskFull(error) ? diskFullMessage(folderOf(output), needed) : error);
}

// The job's own folder inside the work folder, removed with what is in it.
class JobFolder {
 public:
  // mkdtemp() fills in the X's of `tmpl` in place. When it fails, dir_ stays empty, which start()
  // checks before anything is written.
  explicit JobFolder(const fs::path& parent) {
    std::string tmpl = (parent / "job-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
  }
  ~JobFolder() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;
  const fs::path& dir() const { return dir_; }
  // dir_ keeps its value afterwards, so the destructor tries again; removing a folder that is gone
  // does nothing.
  void remove() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
};

// Must be owned by a shared_ptr, since the posted steps take shared_from_this().
class Job : public std::enable_shared_from_this<Job> {
 public:
  Job(MovieJobRequest request, std::stop_token token, JobProgress progress, JobDone done)
      : req_(std::move(request)), token_(std::move(token)), progress_(std::move(progress)), done_(std::move(done)),
        folder_(req_.workDir.empty() ? paths::tempDir() : req_.workDir) {}

  void start();

 private:
  // Everything after the frames: on a worker.
  void finishOnWorker();
  void renderGifAlone();
  void rendered(const MovieResult& rendered);
  void end(JobEnd how, std::string error = {});
  void report(JobStage stage, float fraction);
  bool stopped() const { return stopped_.load(); }
  bool tapFrame(const YuvFrame* yuv, const std::uint8_t* rgba, std::string* error);
  std::optional<std::string> mixMusic(const fs::path& exported);
  // Stages and places every output; an error text (nothing placed) when it cannot.
  std::optional<std::string> placeOutputs(const fs::path& finished);

  MovieJobRequest req_;
  std::stop_token token_;
  JobProgress progress_;
  JobDone done_;
  JobFolder folder_;
  // Set on whichever thread asks for the stop and read by the worker and the writer, hence atomic.
  std::atomic<bool> stopped_{false};
  // Its callback uses a bare `this`, and the mutex and session declared below are destroyed before
  // it, so end() resets it while the whole job still exists.
  std::optional<std::stop_callback<std::function<void()>>> onStop_;
  std::mutex sessionMutex_;
  std::shared_ptr<media::ExportSession> session_;  // the running mix, cancelled by a stop

  std::shared_ptr<FaceList> faces_;
  std::unique_ptr<FrameRenderer> renderer_;
  std::unique_ptr<MovieWriter> writer_;
  std::unique_ptr<media::GifWriter> gif_;
  fs::path silent_, framesDir_, gifWork_;
  bool pictures_ = false, gifAlone_ = false, hasMusic_ = false;
  // An estimate for the progress fraction and the disk space message; the real count comes from
  // the frames drawn.
  int expectedFrames_ = 0;
  std::chrono::steady_clock::time_point stageStart_;
  MovieJobResult result_;
};

void Job::report(JobStage stage, float fraction) {
  if (!progress_) return;
  if (dispatch::isMainThread()) {
    progress_(stage, fraction);
  } else {
    dispatch::postMain([self = shared_from_this(), stage, fraction] { self->progress_(stage, fraction); });
  }
}

// May be called on the main thread or a worker. The folder is emptied right here, but the teardown
// and the done callback run on the main thread, at once when already there.
void Job::end(JobEnd how, std::string error) {
  result_.end = how;
  result_.error = std::move(error);
  // Nothing of the job is left once it has said how it ended.
  gif_.reset();
  folder_.remove();
  if (how == JobEnd::Done) logLine("movie job done: %d frames", result_.frames);
  else if (how == JobEnd::Cancelled) logLine("movie job stopped");
  else logLine("movie job failed: %s", result_.error.c_str());
  auto finish = [self = shared_from_this()] {
    // The renderer lives and dies on the main thread, with its GL objects.
    self->writer_.reset();
    self->renderer_.reset();
    self->gif_.reset();
    // From here no stop can reach the job: destroying a stop_callback waits for a call still
    // running on another thread.
    self->onStop_.reset();
    // Moved out and then cleared explicitly, because a moved-from std::function is left in an
    // unspecified state.
    JobDone done = std::move(self->done_);
    self->done_ = nullptr;
    if (done) done(self->result_);
  };
  if (dispatch::isMainThread()) finish();
  else dispatch::postMain(std::move(finish));
}

void Job::start() {
  // If the stop was requested before the job began, this callback runs inside emplace(), on this
  // thread, and the check that follows ends the job before any work.
  onStop_.emplace(token_, std::function<void()>([this] {
                    stopped_.store(true);
                    std::lock_guard lock(sessionMutex_);
                    if (session_) session_->cancelExport();
                  }));
  if (stopped()) return end(JobEnd::Cancelled);
  if (folder_.dir().empty()) {
    return end(JobEnd::Failed, "the temporary folder " + (req_.workDir.empty() ? paths::tempDir() : req_.workDir).string() +
                                   " cannot be written");
  }
  if (req_.faces.size() < 2) return end(JobEnd::Failed, "at least two faces are needed for a morph");
  const MovieFormat& format = req_.format;
  pictures_ = format.container == MovieContainer::Pictures;
  gifAlone_ = format.container == MovieContainer::Gif;
  const fs::path work = folder_.dir();
  framesDir_ = work / "frames";
  // For pictures this is the numbered name inside the frames folder, otherwise a single file
  // without sound.
  silent_ = pictures_ ? framesDir_ / req_.output.filename() : work / ("video" + workExtension(format.container));
  gifWork_ = work / "out.gif";
  if (pictures_) {
    std::error_code ec;
    if (!fs::create_directory(framesDir_, ec)) {
      return end(JobEnd::Failed, "the temporary folder " + work.string() + " cannot be written: " + ec.message());
    }
  }

  // The renderer: the faces at the movie's size and rate, or the GIF's when
  // the GIF is all there is.
  faces_ = std::make_shared<FaceList>(req_.faces);
  const FrameSize movieSize =
      format.size.width > 0 ? format.size : defaultFrameSize(req_.settings.screenMode);
  // A GIF alone is drawn at its final size and rate, so every frame drawn is a GIF frame.
  // movieSize only gives it its shape; for a movie, format.size goes to the renderer as it is,
  // even when it has no pixels.
  const FrameSize drawn = gifAlone_ ? gifFrameSize(movieSize, req_.gifWidth) : format.size;
  const int rate = gifAlone_ ? media::kGifRate : format.fps;
  renderer_ = std::make_unique<FrameRenderer>(faces_, req_.settings, drawn, rate);
  renderer_->setEase(format.ease);
  const float duration = renderer_->duration();
  // The isfinite() test is needed because NaN passes the comparison with zero, and converting it
  // to int below would be undefined.
  if (!std::isfinite(duration) || duration <= 0.0f) {
    return end(JobEnd::Failed, "the movie has no length: the faces' keep and morph times are zero or not numbers");
  }
  // Rounds to the nearest frame: 3.99 s at 25 frames per second is 99.75, which gives 100.
  expectedFrames_ = static_cast<int>(duration * static_cast<float>(rate) + 0.5f);
  result_.width = renderer_->outputWidth();
  result_.height = renderer_->outputHeight();
  if (req_.music && !gifAlone_ && !pictures_) {  // only a movie has sound
    // Music that yields no track for this duration does not fail the job: the movie is finished
    // without sound and the result says so.
    hasMusic_ = req_.music->fullass(duration) != nullptr;
    result_.musicLeftOut = !hasMusic_;
  }
  stageStart_ = std::chrono::steady_clock::now();
  report(JobStage::Rendering, 0.0f);
  if (gifAlone_) {
    dispatch::postGlobal([self = shared_from_this()] { self->renderGifAlone(); });
    return;
  }

  writer_ = std::make_unique<MovieWriter>();
  writer_->settings = encoderSettings(format);
  writer_->fps = format.fps;
  writer_->stop = &stopped_;
  FrameRenderer* renderer = renderer_.get();
  // The writer belongs to the job, so these functions can hold bare pointers to it. After a stop
  // they return 0, the value renderGifAlone() reads as the end of the frames.
  writer_->yuvFn = [this, renderer](YuvFrame& out, int frame, bool previousDrawn) {
    return stopped() ? 0 : renderer->drawMovieFrame(out, frame, previousDrawn);
  };
  if (req_.gif) {
    writer_->tap = [this](const YuvFrame* yuv, const std::uint8_t* rgba, std::string* error) {
      return tapFrame(yuv, rgba, error);
    };
  }
  // The end callback holds the job strongly, so it outlives the caller's pointer while frames are
  // being written; the progress callback holds it weakly and does nothing once the job is gone.
  auto self = shared_from_this();
  writer_->startWrite(
      silent_, renderer_->outputWidth(), renderer_->outputHeight(),
      [this, renderer](std::uint32_t texture, int frame) {
        return stopped() ? 0 : renderer->renderToTexture(texture, frame);
      },
      [self](const MovieResult& r) { self->rendered(r); },
      [weak = weak_from_this()](float fraction) {
        if (auto s = weak.lock()) s->report(JobStage::Rendering, fraction);
      },
      duration);
}

// Takes each movie frame for the GIF made alongside. The GIF is opened on the first call, because
// only then is it known whether frames come as YUV or RGBA. Both pointers null means the previous
// frame again, which is an error when there is none. Error texts begin with the GIF's path and a
// colon, which rendered() looks for.
bool Job::tapFrame(const YuvFrame* yuv, const std::uint8_t* rgba, std::string* error) {
  std::string why;
  if (!gif_) {
    if (yuv == nullptr && rgba == nullptr) {
      *error = "the GIF has no first frame";
      return false;
    }
    gif_ = media::GifWriter::open(gifWork_, result_.width, result_.height,
                                  yuv != nullptr ? media::GifInput::Yuv420 : media::GifInput::Rgba, req_.format.fps,
                                  req_.gifWidth, &why);
    if (!gif_) {
      *error = req_.gif->string() + ": the GIF could not be made (" + why + ")";
      return false;
    }
  }
  const bool ok = yuv != nullptr    ? gif_->addFrame(yuv->y(), yuv->u(), yuv->v(), &why)
                  : rgba != nullptr ? gif_->addFrame(rgba, &why)
                                    : gif_->repeatFrame(&why);
  if (!ok) *error = req_.gif->string() + ": the GIF could not be made (" + why + ")";
  return ok;
}

void Job::renderGifAlone() {
  const int width = renderer_->outputWidth(), height = renderer_->outputHeight();
  std::string why;
  gif_ = media::GifWriter::open(gifWork_, width, height, media::GifInput::Yuv420, media::kGifRate, req_.gifWidth,
                                &why);
  if (!gif_) return end(JobEnd::Failed, req_.output.string() + ": the GIF could not be made (" + why + ")");
  YuvFrame frame;
  frame.allocate(width, height);
  int drawn = 0;
  for (int k = 0;; ++k) {
    if (stopped()) return end(JobEnd::Cancelled);
    // 0 ends the movie, a negative value is a failure, 2 means the picture is the same as the last
    // one, and any other value is a new picture in `frame`.
    const int r = renderer_->drawMovieFrame(frame, k, k > 0);
    if (r == 0) break;
    if (r < 0) {
      const std::string problem = renderer_->pictureProblem();
      return end(JobEnd::Failed,
                 "rendering failed: " + (problem.empty() ? "frame " + std::to_string(k) + " cannot be drawn" : problem));
    }
    const bool ok = r == 2 ? gif_->repeatFrame(&why) : gif_->addFrame(frame.y(), frame.u(), frame.v(), &why);
    if (!ok) return end(JobEnd::Failed, req_.output.string() + ": the GIF could not be made (" + why + ")");
    ++drawn;
    // Reported on every fourth frame: with 40 expected, k = 8 gives 0.2. The cap is there because
    // the expected count is rounded and the loop may run past it.
    if (expectedFrames_ > 0 && k % 4 == 0) report(JobStage::Rendering, std::min(1.0f, float(k) / expectedFrames_));
  }
  result_.frames = drawn;
  result_.seconds = static_cast<double>(drawn) / media::kGifRate;
  result_.renderSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - stageStart_).count();
  finishOnWorker();
}

// The counts and times are filled in first, so a cancelled or failed result carries them too. The
// stop is checked before r.ok, so that a write cut short by the user counts as cancelled and not
// as failed.
void Job::rendered(const MovieResult& r) {
  result_.frames = r.frames;
  result_.seconds = static_cast<double>(r.frames) / req_.format.fps;
  result_.renderSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - stageStart_).count();
  if (stopped()) return end(JobEnd::Cancelled);
  if (!r.ok) {
    // A face's picture that cannot be read is named, not the frame it stopped at;
    // a failed GIF frame names the GIF.
    const std::string problem = renderer_->pictureProblem();
    if (!problem.empty()) return end(JobEnd::Failed, "rendering failed: " + problem);
    if (req_.gif && r.error.rfind(req_.gif->string() + ":", 0) == 0) return end(JobEnd::Failed, r.error);
    // A rough size of a tenth of a byte per pixel: 300 frames of 1920x1080 give about 62 MB. The
    // factors are widened first, as the product can exceed 32 bits.
    const std::uint64_t guess = static_cast<std::uint64_t>(expectedFrames_) *
                                static_cast<std::uint64_t>(result_.width) *
                                static_cast<std::uint64_t>(result_.height) / 10;
    return end(JobEnd::Failed, "rendering failed: " + workFailure(r.error, folder_.dir(), guess));
  }
  // The remaining steps block, in mixMusic() above all, so they leave the thread this callback
  // came on.
  dispatch::postGlobal([self = shared_from_this()] { self->finishOnWorker(); });
}

// Runs the export session and blocks until it ends. A movie without music takes this way too, with
// null music and no progress reports. Returns nothing on success; the caller checks stopped()
// before using the text.
std::optional<std::string> Job::mixMusic(const fs::path& exported) {
  auto item = movieWithMusic(silent_, hasMusic_ ? &*req_.music : nullptr);
  auto session = media::ExportSession::create(item->ass, media::ExportPreset::HighestQuality);
  if (!session) return std::string("the movie could not be finished: there is no movie to export");
  session->outputURL = exported;
  session->outputFileType = exportFileType(req_.format.container);
  session->shouldOptimizeForNetworkUse = true;
  session->audioMix = item->audioMix;
  {
    std::lock_guard lock(sessionMutex_);
    session_ = session;
  }
  // The stop callback sets the flag before it takes the lock. So either it finds the session just
  // stored and cancels it, or this check sees the flag; a stop between the two is not lost.
  if (stopped()) session->cancelExport();
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;
  // The callback refers to locals of this function, so the wait below may not give up before it
  // has run. Notifying under the lock keeps `cv` alive until notify_all() has returned.
  session->exportAsynchronously([&] {
    std::lock_guard lock(mutex);
    finished = true;
    cv.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    // Each 100 ms timeout with `finished` still false gives one progress report; a spurious
    // wake-up gives none.
    while (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; })) {
      if (hasMusic_) report(JobStage::Mixing, session->progress());
    }
  }
  {
    std::lock_guard lock(sessionMutex_);
    session_.reset();
  }
  if (session->status() == media::ExportStatus::Completed) return std::nullopt;
  if (stopped() || session->status() == media::ExportStatus::Cancelled) return std::string("stopped");
  const auto error = session->error();
  // The silent movie and the mixed one lie in the folder together, hence twice the size plus 1
  // MiB: a 50 MiB movie asks for 101 MiB.
  return "the movie could not be finished: " +
         workFailure(error ? error->localizedDescription : std::string("the export failed"), folder_.dir(),
                     2 * fileSize(silent_) + (1u << 20));
}

void Job::finishOnWorker() {
  const fs::path work = folder_.dir();
  // 2. The music under the movie.
  fs::path finished = silent_;
  // Pictures and a GIF alone skip the mix; placeOutputs() then takes the frames folder or the
  // GIF's work file and leaves `finished` unused.
  if (!pictures_ && !gifAlone_) {
    const auto mixStart = std::chrono::steady_clock::now();
    report(JobStage::Mixing, 0.0f);
    finished = work / ("out" + workExtension(req_.format.container));
    if (auto failure = mixMusic(finished)) {
      std::error_code ec;
      fs::remove(finished, ec);
      return stopped() ? end(JobEnd::Cancelled) : end(JobEnd::Failed, *failure);
    }
    std::error_code ec;
    // The mixed file now holds the video, so the silent one is dropped to free its space before
    // the outputs are copied.
    fs::remove(silent_, ec);
    result_.mixSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mixStart).count();
    report(JobStage::Mixing, 1.0f);
  }
  if (stopped()) return end(JobEnd::Cancelled);

  // 3. The GIF's palette and frames.
  if (gif_) {
    report(JobStage::Gif, 0.0f);
    std::string why;
    const fs::path& gifOut = gifAlone_ ? req_.output : *req_.gif;
    if (!gif_->finish(&why)) {
      return end(JobEnd::Failed, gifOut.string() + ": the GIF could not be made (" + workFailure(why, work, 0) + ")");
    }
    gif_.reset();
    // A GIF was asked for but tapFrame() never opened one, so no frame reached it.
    report(JobStage::Gif, 1.0f);
  } else if (req_.gif) {
    return end(JobEnd::Failed, req_.gif->string() + ": the GIF could not be made (no frames)");
  }
  if (stopped()) return end(JobEnd::Cancelled);

  // 4. Everything in place together.
  report(JobStage::Placing, 0.0f);
  // A stop that comes after this has succeeded no longer changes the outcome: the outputs are in
  // place and the job ends as done.
  if (auto failure = placeOutputs(finished)) return stopped() ? end(JobEnd::Cancelled) : end(JobEnd::Failed, *failure);
  report(JobStage::Placing, 1.0f);
  end(JobEnd::Done);
}

// Every output is staged before the first is committed, so a failed copy of the GIF, say, is found
// before the movie is put in place.
std::optional<std::string> Job::placeOutputs(const fs::path& finished) {
  OutputPlacing placing;
  std::string error;
  if (pictures_) {
    if (!placing.stagePictures(framesDir_, req_.output, result_.frames, error)) {
      return req_.output.string() + ": the pictures cannot be written: " + error;
    }
  } else {
    const fs::path& made = gifAlone_ ? gifWork_ : finished;
    if (!placing.stageCopy(made, req_.output, error)) return placeFailure(req_.output, error, fileSize(made));
    if (req_.gif && !placing.stageCopy(gifWork_, *req_.gif, error)) {
      return placeFailure(*req_.gif, error, fileSize(gifWork_));
    }
  }
  if (stopped()) return std::string("stopped");
  if (!placing.commit(error)) return error;
  // Runs between commit() and keep(), so its failure can still take the placed outputs back; it
  // gets the token to notice a stop itself.
  if (req_.alongside) {
    if (auto failure = req_.alongside(token_)) return failure;  // the placing goes back with `placing`
  }
  placing.keep();
  return std::nullopt;
}

}  // namespace

// Rounds both sides up to even numbers: width 500 for a 1920x1080 movie gives 281.25, then 281,
// then 282. A movie without a size gives a square, and a very flat one at least 2 rows.
FrameSize gifFrameSize(FrameSize movie, int gifWidth) {
  const int width = gifWidth + gifWidth % 2;
  if (movie.width <= 0 || movie.height <= 0) return FrameSize{width, width};
  int height = static_cast<int>(std::lround(static_cast<double>(width) * movie.height / movie.width));
  height += height % 2;
  return FrameSize{width, std::max(2, height)};
}

// The job keeps itself alive through its callbacks once start() returns. When start() fails early
// on the main thread, `done` is called before this function returns.
void startMovieJob(MovieJobRequest request, std::stop_token stop, JobProgress progress, JobDone done) {
  auto job = std::make_shared<Job>(std::move(request), std::move(stop), std::move(progress), std::move(done));
  job->start();
}

MovieJobResult runMovieJob(MovieJobRequest request, std::stop_token stop, JobProgress progress) {
  std::optional<MovieJobResult> result;
  startMovieJob(std::move(request), std::move(stop), std::move(progress),
                [&result](const MovieJobResult& r) { result = r; });
  // Runs the main loop here, because the steps and the done callback are posted to it; simply
  // blocking would leave them waiting. A job that failed at once has already set `result`.
  dispatch::runMainUntil([&] { return result.has_value(); }, std::chrono::hours(24));
  if (!result) {
    MovieJobResult failed;
    failed.error = "the job did not end";
    return failed;
  }
  return *result;
}

}  // namespace fyrnel
