#include "render/MovieWriter.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/gl/GLContext.h"
#include "render/RenderCore.h"
#include "render/RenderTargets.h"

namespace fyrnel {

// The frame loop's state, shared with the queued tasks so it outlives the
// writer object if need be.
struct MovieWriter::Loop {
  std::filesystem::path path;
  int width = 0, height = 0;
  MovieFrameFunc fn = nullptr;
  MovieYuvFrameFunc yuvFn = nullptr;
  const std::atomic<bool>* stop = nullptr;
  FrameTap tap;
  bool cpu = false;  // frames drawn by yuvFn into yuv[], else by fn into GL
  Completion completion;
  Progress prog;
  float duration = 1;
  int fps = 30;
  H264Mp4Writer writer;
  // The frame's render target: its texture is what the callback draws into,
  // read back top row first into a buffer for the encoder.
  FrameBufferObject* videoTextureCache = nullptr;
  std::atomic<int> k{0};

  // Read-back frames go to an encoding thread through two buffers, so that
  // rendering frame k + 1 overlaps colour conversion and encoding of frame k.
  // A frame identical to the one before (a face held still) goes as a repeat
  // of the encoder's last picture, without conversion (slot -1).
  struct Pending {
    int slot;
    std::int64_t pts;
  };
  int lastSlot = -1;  // the buffer holding the last frame read back
  std::vector<std::uint8_t> buffers[2];
  YuvFrame yuv[2];
  bool slotBusy[2] = {false, false};
  std::deque<Pending> queue;
  bool closing = false;
  bool encodeFailed = false;
  std::string encodeError;
  std::mutex mutex;
  std::condition_variable cv;

  void encodeLoop() {
    for (;;) {
      Pending p{};
      {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return closing || !queue.empty(); });
        if (queue.empty()) return;
        p = queue.front();
        queue.pop_front();
      }
      std::string error;
      bool ok = false;
      if (!encodeFailed) {
        if (p.slot < 0) {
          ok = writer.repeatFrame(p.pts, &error);
        } else if (cpu) {
          const YuvFrame& f = yuv[p.slot];
          ok = writer.addYuvFrame(f.y(), f.u(), f.v(), p.pts, &error);
        } else {
          ok = writer.addFrame(buffers[p.slot].data(), p.pts, &error);
        }
        if (ok && tap) {
          ok = p.slot < 0 ? tap(nullptr, nullptr, &error)
               : cpu      ? tap(&yuv[p.slot], nullptr, &error)
                          : tap(nullptr, buffers[p.slot].data(), &error);
        }
      }
      std::lock_guard lock(mutex);
      if (p.slot >= 0) slotBusy[p.slot] = false;
      if (!ok && !encodeFailed) {
        encodeFailed = true;
        encodeError = error;
      }
      cv.notify_all();
    }
  }

  // Waits for a free buffer other than the one holding the last frame; -1
  // once encoding has failed.
  int takeSlot() {
    std::unique_lock lock(mutex);
    auto usable = [&](int i) { return !slotBusy[i] && i != lastSlot; };
    cv.wait(lock, [&] { return encodeFailed || usable(0) || usable(1); });
    if (encodeFailed) return -1;
    int slot = usable(0) ? 0 : 1;
    slotBusy[slot] = true;
    return slot;
  }

  void releaseSlot(int slot) {
    std::lock_guard lock(mutex);
    slotBusy[slot] = false;
    cv.notify_all();
  }

  void submit(int slot, std::int64_t pts) {
    std::lock_guard lock(mutex);
    queue.push_back(Pending{slot, pts});
    cv.notify_all();
  }

  // Lets the encoding thread finish what is queued; false when encoding failed.
  bool drainEncoder(std::thread& t, std::string* error) {
    {
      std::lock_guard lock(mutex);
      closing = true;
      cv.notify_all();
    }
    t.join();
    if (encodeFailed && error != nullptr) *error = encodeError;
    return !encodeFailed;
  }

  ~Loop() {
    if (videoTextureCache != nullptr) {
      GLLock lock;
      releaseOffscreenTarget(videoTextureCache);
    }
  }

  bool setupRenderContext() {
    GLLock lock;
    if (!hasSharedGLContext()) {
      logLine("Error at CVOpenGLESTextureCacheCreate %d", -1);
      return false;
    }
    videoTextureCache = createOffscreenTarget(width, height);
    if (videoTextureCache == nullptr) {
      logLine("Error at CVOpenGLESTextureCacheCreate %d", static_cast<int>(glGetError()));
      return false;
    }
    return true;
  }

  // The texture the frame is rendered into (0 when none can be made).
  std::uint32_t textureForPixelBuffer() {
    if (videoTextureCache == nullptr) {
      logLine("No video texture cache");
      return 0;
    }
    glBindTexture(GL_TEXTURE_2D, videoTextureCache->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return videoTextureCache->texture;
  }

  // Copies the rendered frame into the buffer: texture row 0 (the top row) first.
  void readFrame(std::vector<std::uint8_t>& buffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, videoTextureCache->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  void postProgress(const std::shared_ptr<Loop>& self) {
    dispatch::postMain([self] { self->prog(static_cast<float>(self->k.load()) / static_cast<float>(self->fps) / self->duration); });
  }

  void finishWith(const std::shared_ptr<Loop>& self, MovieResult result) {
    if (!result.ok) {
      writer.abandon();
      std::error_code ec;
      std::filesystem::remove(path, ec);
      logLine("movie not written: %s", result.error.c_str());
    }
    if (!completion) return;
    dispatch::postMain([self, result] {
      // The callbacks are let go once the movie is done: they often hold
      // their owner, which holds this writer.
      Completion done = std::move(self->completion);
      self->completion = nullptr;
      self->prog = [](float) {};
      done(result);
    });
  }

  static std::string cannotDraw(int frame) { return "frame " + std::to_string(frame) + " cannot be drawn"; }

  // One frame through the YUV callback; its result. written turns false when
  // encoding failed or the callback broke its contract.
  int drawOnCpu(int frame, bool& written) {
    const int slot = takeSlot();
    if (slot < 0) {
      written = false;
      return 0;
    }
    const int more = yuvFn(yuv[slot], frame, frame > 0 && lastSlot >= 0);
    const auto pts = static_cast<std::int64_t>(frame) * 10;
    if (more <= 0) {
      releaseSlot(slot);
      if (more < 0) written = false;
    } else if (more == 2) {
      releaseSlot(slot);
      if (lastSlot < 0) {
        logLine("movie frame %d: repeat asked for without a frame before it", frame);
        written = false;
        return 0;
      }
      submit(-1, pts);
    } else {
      lastSlot = slot;
      submit(slot, pts);
    }
    return more;
  }

  void run(const std::shared_ptr<Loop>& self) {
    std::string error;
    std::thread encoder([this] { encodeLoop(); });
    bool written = true;
    for (;;) {
      const int frame = k.load();
      if (cpu) {
        const int more = drawOnCpu(frame, written);
        if (more < 0) error = cannotDraw(frame);
        k.fetch_add(1);
        postProgress(self);
        if (more == 0 || !written) break;
        continue;
      }
      std::uint32_t name = 0;
      {
        GLLock lock;
        name = textureForPixelBuffer();
      }
      int more = fn(name, frame);
      if (more < 0) {
        written = false;
        error = cannotDraw(frame);
      } else if (more != 0) {
        int slot = takeSlot();
        if (slot < 0) {
          written = false;
        } else {
          {
            GLLock lock;
            glFinish();
            readFrame(buffers[slot]);
          }
          // 10 units of 1/(10 fps) s per frame: frame k at k / fps s.
          const auto pts = static_cast<std::int64_t>(frame) * 10;
          // The last frame's buffer is never handed out for reading back,
          // so it still holds that frame while the encoder reads it.
          if (lastSlot >= 0 && buffers[slot] == buffers[lastSlot]) {
            releaseSlot(slot);
            submit(-1, pts);
          } else {
            lastSlot = slot;
            submit(slot, pts);
          }
        }
      }
      k.fetch_add(1);
      postProgress(self);
      // The frame the callback refused is not encoded: the movie ends after
      // the last rendered frame, K frames lasting K / fps s.
      if (more == 0 || !written) break;
    }
    const int frames = k.load() - 1;
    if (!drainEncoder(encoder, &error) || !written) {
      finishWith(self, MovieResult{false, frames, error});
      return;
    }
    if (stop != nullptr && stop->load()) {
      // Stopped: the encoder's buffered frames are not flushed into a movie
      // nobody will keep.
      finishWith(self, MovieResult{false, frames, "stopped"});
      return;
    }
    debugLine("finishWritingWithCompletionHandler");
    if (!writer.finish(&error)) {
      finishWith(self, MovieResult{false, frames, error});
      return;
    }
    finishWith(self, MovieResult{true, frames, {}});
  }
};

bool drawsMovieOnCpu(MovieRenderer renderer, const std::string& glRenderer, bool hasYuvCallback) {
  if (!hasYuvCallback) return false;
  switch (renderer) {
    case MovieRenderer::Cpu: return true;
    case MovieRenderer::Gl: return false;
    case MovieRenderer::Automatic: break;
  }
  return isSoftwareRasteriser(glRenderer);
}

MovieWriter::~MovieWriter() = default;

bool MovieWriter::drawsOnCpu() const { return loop_ && loop_->cpu; }

void MovieWriter::startWrite(const std::filesystem::path& path, int width, int height, MovieFrameFunc frames,
                           Completion completion, Progress progress, float duration) {
  auto loop = std::make_shared<Loop>();
  loop->path = path;
  loop->width = width;
  loop->height = height;
  loop->fn = std::move(frames);
  loop->yuvFn = yuvFn;
  loop->stop = stop;
  loop->tap = tap;
  loop->completion = std::move(completion);
  loop->prog = progress ? std::move(progress) : Progress([](float) {});
  loop->duration = duration == 0.0f ? 1.0f : duration;
  loop->fps = fps;

  auto fail = [&](const std::string& why) { loop->finishWith(loop, MovieResult{false, 0, why}); };
  if (loop_) return fail("a movie writer makes one movie");
  loop_ = loop;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  loop->cpu = drawsMovieOnCpu(renderer, renderer == MovieRenderer::Automatic ? glRendererName() : std::string(),
                              yuvFn != nullptr);
  if (!loop->cpu && loop->fn == nullptr) return fail("no frame callback");
  if (fps <= 0 || fps > 240) return fail("the frame rate must be 1 to 240 frames per second");
  std::string error;
  if (!loop->writer.open(path, width, height, 10 * fps, 10, settings, &error)) return fail(error);
  debugLine("movie frames drawn by %s", loop->cpu ? "the CPU" : "GL");
  if (loop->cpu) {
    if (width % 2 != 0 || height % 2 != 0) return fail("the CPU renderer needs an even frame size");
    for (auto& f : loop->yuv) f.allocate(width, height);
  } else {
    if (!loop->setupRenderContext()) return fail("no GL context for rendering frames");
    for (auto& b : loop->buffers) b.assign(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height), 0);
  }
  dispatch::postGlobal([loop] { loop->run(loop); });
}

}  // namespace fyrnel
