#pragma once
// Turns a rendered morph into a silent H.264 movie (MPEG-4). Frames are
// pulled one by one from a frame callback that renders frame k into a GL
// texture, or from a YUV callback that draws it on the CPU (see
// MovieRenderer; FrameRenderer gives both); frame k is stamped k / fps s (10k units of 1/(10 fps) s;
// 30 frames per second unless asked otherwise). The loop
// runs on a global queue; progress and completion are posted to the main
// queue. Frames are converted (GL's) and encoded on a thread of their own
// while the next frame renders; a frame identical to the one before is
// encoded again from the encoder's last picture.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/video/H264Mp4Writer.h"
#include "render/YuvFrame.h"

namespace fyrnel {

// Renders frame `frame` into `texture` (the movie's size; texture row 0 is
// the top row of the video frame); frame k is the moment k / fps s. Returns a
// positive number when the frame was rendered and more may follow, 0 when
// there is no such frame (past the end, or stop), a negative number when the
// frame cannot be drawn (the movie then fails, "frame N cannot be drawn"; the
// callback's owner knows why). Called on the writer's thread, one frame at a
// time; the callable is kept (and so what it holds) until the movie ends.
using MovieFrameFunc = std::function<int(std::uint32_t texture, int frame)>;

// Draws frame `frame` on the CPU straight into `out` (allocated at the
// movie's size, in the encoder's layout). previousDrawn: frame - 1 was drawn
// by this callback for this movie. Returns 0 when there is no such frame
// (past the end, or stop), 1 when drawn, 2 when the frame shows the same
// picture as frame - 1 (only when previousDrawn; out is left as it is and the
// encoder's last picture is used again), a negative number when the frame
// cannot be drawn (the movie fails, as for MovieFrameFunc).
using MovieYuvFrameFunc = std::function<int(YuvFrame& out, int frame, bool previousDrawn)>;

// Who draws the movie's frames: GL through the frame callback, or the CPU
// through the YUV callback. Automatic takes the CPU when GL itself draws on
// the CPU (a software rasteriser such as Mesa's llvmpipe), where the CPU
// renderer costs about 0.4 of the CPU time of GL's drawing and read-back,
// before GL's colour conversion (bench/export); with a GPU it takes GL.
enum class MovieRenderer { Automatic, Gl, Cpu };

// Whether the frames are drawn on the CPU: the renderer asked for, given the
// GL implementation's renderer string (glRendererName) and whether a YUV
// callback is there (without one, GL draws). Pure; any thread.
bool drawsMovieOnCpu(MovieRenderer renderer, const std::string& glRenderer, bool hasYuvCallback);

// How the movie ended. On failure no file is left at the path.
struct MovieResult {
  bool ok = false;
  int frames = 0;  // frames in the movie
  std::string error;
};

class MovieWriter {
 public:
  using Completion = std::function<void(const MovieResult&)>;
  using Progress = std::function<void(float fraction)>;

  MovieWriter() = default;
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Deletes a file at the path, sets up the track and returns at once; the
  // frames are produced on a global queue. A duration of 0 counts as 1. One
  // writer makes one movie; later calls report failure through completion.
  void startWrite(const std::filesystem::path& path, int width, int height, MovieFrameFunc frames,
                  Completion completion, Progress progress, float duration);

  // Encoder settings and frame rate (before startWrite).
  H264Settings settings;
  int fps = 30;
  // The CPU drawing of the frames and the choice of renderer (before startWrite).
  MovieYuvFrameFunc yuvFn = nullptr;
  MovieRenderer renderer = MovieRenderer::Automatic;
  // Read after the last frame (before startWrite; any thread may set it):
  // when set, the movie is abandoned (result not ok, no file) instead of
  // finished, so a stop does not wait for the encoder's buffered frames.
  const std::atomic<bool>* stop = nullptr;
  // Sees every frame once the encoder has taken it, on the encoding thread
  // (before startWrite): the picture drawn on the CPU (yuv) or by GL (rgba,
  // packed, top row first), or neither for a frame that shows the picture of
  // the one before. False fails the movie with `error`.
  using FrameTap = std::function<bool(const YuvFrame* yuv, const std::uint8_t* rgba, std::string* error)>;
  FrameTap tap;
  // After startWrite: true when the frames are drawn by the YUV callback.
  bool drawsOnCpu() const;

 private:
  struct Loop;
  std::shared_ptr<Loop> loop_;
};

}  // namespace fyrnel
