#pragma once
// The morph player: plays an ordered list of faces as one continuous morph at
// exactly 30 frames per second on screen; movie frames are numbered at the
// movie's own rate (setMovieRate), on the same timeline in seconds. A frame is both faces of the current pair
// warped onto the interpolated mesh and cross-dissolved. On screen it is drawn
// at the view's size in one pass and presented through a PresentHook; at the
// output size of the screen mode it is drawn only when asked for: capture, or
// the movie writer's renderToTexture, which renders any frame into a texture of its
// own.
//
// Lives on the main thread; every GL step takes the GL lock. The screen mode
// (output size) and the repeat mode (timeline) come from the settings it is
// given.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "face/FaceItem.h"
#include "render/FrameTicker.h"
#include "render/GLDelegate.h"
#include "render/GLPrograms.h"
#include "render/CpuMorph.h"
#include "render/Ease.h"
#include "render/OutputSize.h"
#include "render/PixelBuffers.h"
#include "render/PreparedPictures.h"
#include "render/PresentHook.h"
#include "render/YuvFrame.h"
#include "settings/Settings.h"

namespace fyrnel {

using FaceList = std::vector<FaceRef>;

// The view's rectangle in logical (device-independent) pixels.
struct ViewFrame {
  float x = 0, y = 0, width = 0, height = 0;
};

class MorphPlayer {
 public:
  // The view's size in pixels is the frame's size times `scale`. Without a
  // ticker the tick comes from the main queue; without a clock the steady
  // clock. Starts at once, in the settings' screen mode.
  MorphPlayer(const ViewFrame& frame, const MorphSettings& settings, int scale = 1,
             std::unique_ptr<FrameTicker> ticker = nullptr, MonotonicClock clock = nullptr);
  ~MorphPlayer();
  MorphPlayer(const MorphPlayer&) = delete;
  MorphPlayer& operator=(const MorphPlayer&) = delete;

  // The settings the player follows: the repeat mode at once (call
  // updateDuration after a change), the screen mode at the next start().
  void setSettings(const MorphSettings& settings) { settings_ = settings; }
  const MorphSettings& settings() const { return settings_; }
  // The output size (movies, captures) from the next start(); a size with no
  // pixels means the screen mode's usual one (defaultFrameSize). Even sizes only.
  void setOutputSize(FrameSize size) { outputSize_ = size; }
  // Frames per second of the movie frames renderToTexture and drawMovieFrame number
  // (30 unless set): frame k shows the timeline at k / rate seconds.
  void setMovieRate(int fps) { movieRate_ = fps > 0 ? fps : 30; }
  int movieRate() const { return movieRate_; }
  // The pace of every transition from now on (Linear unless set).
  void setEase(Ease ease) { ease_ = ease; }

  // Lifecycle and layout.
  void start();
  void end();
  void reframe(const ViewFrame& frame);

  // Content. The list and the faces are held weakly.
  float playInit(std::weak_ptr<const FaceList> list);
  void updateDuration();
  void faceInit(const FaceRef& fromFace, const FaceRef& toFace);
  void updateMesh();
  void clearCache(const FaceRef& face);

  // Timeline.
  float duration() const;
  float currentTime() const { return static_cast<float>(count) / 30.0f; }
  void seek(float seconds);
  // 0 when the frame was drawn, 1 when it lies past the end.
  int seekFrame(int frame);
  void seekIndex(const FaceRef& face);
  void showStill(int index);
  void showTransition(int index, float ratio);
  void show(float ratio);

  // Playback.
  void play();
  void pause();
  bool isPlaying() const { return isplaying != 0; }
  void updateDraw();

  // Output.
  void redraw();
  Image capture();
  // Renders the frame into the texture (output size, top row of the frame in
  // texture row 0). 1 when rendered, 0 past the end (the texture is untouched),
  // -1 when a picture of the frame's faces cannot be read (pictureProblem).
  //
  // The frame is drawn straight into the texture in one pass (both warps and
  // the dissolve together); the view's own frame texture is brought up to
  // date only when something asks for it (redraw, capture). When the texture
  // was given for the previous frame number and the new frame shows the same
  // picture (a face held still), the texture already holds it and is left as
  // it is: callers that draw into the texture themselves between frames must
  // not count on that, the movie writer does not.
  int renderToTexture(std::uint32_t tex, int count);
  // Draws the frame on the CPU straight into `out` (resized to the output
  // size; YUV 4:2:0), the same picture renderToTexture draws: 0 past the end, 1 drawn,
  // 2 when previousDrawn and the frame shows the picture of the frame before,
  // drawn here last (out is left as it is), -1 when a picture of the frame's
  // faces cannot be read (pictureProblem). The movie writer's YUV callback;
  // it runs on the writer's thread and holds the GL lock only while it looks
  // the frame up, not while it draws.
  int drawMovieFrame(YuvFrame& out, int frame, bool previousDrawn);
  // How drawMovieFrame's sources are made from the crop pictures (by
  // default the decoded picture converted, with half-size chroma for a
  // JPEG; MorphSource::fromPixels). Tests
  // and benchmarks put in a slower or a counting one. Before the first
  // movie frame.
  void setSourcePreparer(PreparedPictures<MorphSource>::Prepare prepare);
  int outputWidth() const { return outputwidth_; }
  int outputHeight() const { return outputheight_; }
  // Why the last movie frame refused by renderToTexture or drawMovieFrame could not
  // be drawn: the picture file of a face that is gone or changed since the
  // face was made, named with the reason. Any thread (takes the GL lock).
  std::string pictureProblem() const;

  // Gestures, as plain calls from the widget.
  void handleTap(int touches = 1);
  void handleSwipeLeft();
  void handleSwipeRight();
  void handleSwipeUp();
  void handleSwipeDown();

  void setDelegate(GLDelegate* d) { delegate = d; }  // not owned; clear before it dies
  void setPresentHook(PresentHook* hook) { hook_ = hook; }          // not owned

  // The loaded pair (none when forgotten or gone).
  std::pair<FaceRef, FaceRef> loadedPair() const { return {fromFace_.lock(), toFace_.lock()}; }
  int viewWidth() const { return width_; }
  int viewHeight() const { return height_; }

 private:
  // The timeline at frame / fps seconds.
  int seekFrameAtRate(int frame, int fps = 30);
  // Draws the frame of the loaded pair at the ratio into tex_.
  void renderFrame(float ratio);
  // Draws the frame straight into the texture renderToTexture was given; false when
  // it cannot (no one-pass program), and nothing was done.
  bool renderDirect(float ratio);
  // Brings tex_ up to date after frames were drawn only at the view's size
  // or for renderToTexture.
  void refreshFrame();
  // Draws the frame of the loaded pair at the ratio into the view-size target
  // in one pass; false when it cannot (no one-pass program), and nothing was done.
  bool drawView(float ratio);
  // Both warps and the dissolve into the bound target, at its viewport.
  void drawOnePass(float ratio, bool topRowFirst);
  bool createFramebuffer();
  void destroyFramebuffer();
  std::shared_ptr<const FaceList> faces() const { return array.lock(); }
  // The face the morph turns to after the loaded pair's second face (none
  // at the end of a movie that ends on the last face).
  FaceRef faceAfterPair() const;
  float lengthFraction(float seconds) const;

  std::weak_ptr<const FaceList> array;
  std::weak_ptr<FaceItem> fromFace_, toFace_;
  int toIndex_ = -1;  // the second face's place in the list
  std::uint32_t fromPicture_ = 0, toPicture_ = 0;
  std::uint64_t fromPictureId_ = 0, toPictureId_ = 0;  // the crop pictures the textures hold
  trimesh fromMesh_{}, toMesh_{};
  std::int32_t outputwidth_ = 0, outputheight_ = 0;
  std::uint32_t fromWarp_ = 0, toWarp_ = 0;
  FrameBufferObject* warpTarget_ = nullptr;
  BlendStage* blend_ = nullptr;
  TextureProgram* mesh_ = nullptr;
  TextureProgram* pan_ = nullptr;
  std::uint32_t tex_ = 0;
  FrameBufferObject* view_ = nullptr;  // the view-size target frames are presented from
  std::int32_t cs_ = 1;
  std::int32_t width_ = 0, height_ = 0;
  std::int32_t count = 0;
  float dur = 0;
  std::int32_t isplaying = 0;
  std::uint64_t starttick = 0;
  std::int32_t startcount = 0;
  std::atomic<std::int32_t> disableredraw{0};
  GLDelegate* delegate = nullptr;
  PresentHook* hook_ = nullptr;
  std::unique_ptr<FrameTicker> timer;
  MonotonicClock clock_;
  MorphSettings settings_;
  FrameSize outputSize_{};
  int movieRate_ = 30;
  Ease ease_ = Ease::Linear;
  trimesh work_{};  // the interpolated mesh of the frame being drawn

  // Rendering straight into a movie frame (renderToTexture). All guarded by the GL lock.
  MorphProgram* morph_ = nullptr;
  std::uint32_t direct_ = 0;  // the texture while renderToTexture runs, else 0
  int directFrame_ = -1;
  bool directDrawn_ = false;
  // tex_ lags behind: it should show the loaded pair at staleRatio_.
  bool texStale_ = false;
  float staleRatio_ = 0;
  // The ratio of the frame shown last, and whether view_ holds it.
  float shownRatio_ = 0;
  bool viewCurrent_ = false;
  // What was drawn last into a renderToTexture texture; pictures and meshes count
  // through contentGeneration_, which every change of them bumps.
  struct DirectFrame {
    std::uint32_t texture = 0;
    int frame = -1;
    std::uint32_t fromPicture = 0, toPicture = 0;
    float ratio = 0;
    std::uint64_t generation = 0;
  };
  DirectFrame lastDirect_{};
  std::uint64_t contentGeneration_ = 1;
  // Why a picture of the loaded pair's textures could not be read (they
  // then show white), or empty; and the reason of the last refused movie
  // frame. Guarded by the GL lock.
  std::string pairProblem_;
  std::string pictureProblem_;

  // Drawing movie frames on the CPU (drawMovieFrame). All guarded by the GL lock.
  bool cpuFrame_ = false;  // while drawMovieFrame seeks: show() only notes the frame
  struct CpuFrame {
    int frame = -1;
    std::uint64_t fromPicture = 0, toPicture = 0;  // crop picture ids
    float ratio = 0;
    std::uint64_t generation = 0;
  };
  CpuFrame lastCpu_{};
  // The crop pictures prepared for drawing, the face after the pair prepared
  // ahead on a worker while the pair plays: for the CPU renderer the pair
  // and the next face, for GL textures the decoded pixels of the next face
  // (the pair is in its textures). Thread-safe themselves.
  static std::shared_ptr<const MorphSource> prepareSource(const Image& picture);
  static std::shared_ptr<const PixelBuffer> preparePixels(const Image& picture);
  // The threads that draw CPU movie frames, made with the first frame.
  std::unique_ptr<WorkerPool> cpuWorkers_;
  std::unique_ptr<PreparedPictures<MorphSource>> cpuSources_ =
      std::make_unique<PreparedPictures<MorphSource>>(3, &MorphPlayer::prepareSource);
  PreparedPictures<PixelBuffer> glPixels_{2, &MorphPlayer::preparePixels};
  std::uint32_t uploadPicture(const Image& picture);
};

}  // namespace fyrnel
