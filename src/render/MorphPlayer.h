#pragma once
// The morph on screen: plays the timeline at exactly 30 frames per second,
// drawing each frame at the view's size through its own frame renderer and
// handing it to the view's PresentHook; tells its owner (GLDelegate) where
// it is and when it ended.
//
// Threads: the main thread only. The ticks come on the main thread (the
// ticker's contract), every GL step takes the GL lock, and the delegate is
// called on the main thread without the lock held.
//
// Ownership: the player owns its frame renderer, its view-size target and
// its ticker. The delegate and the present hook are not owned: their owner
// clears them before they go. The face list is held weakly (playInit).
#include <cstdint>
#include <memory>
#include <utility>

#include "face/FaceItem.h"
#include "render/FrameRenderer.h"
#include "render/FrameTicker.h"
#include "render/GLDelegate.h"
#include "render/MorphTimeline.h"
#include "render/PresentHook.h"
#include "settings/Settings.h"

namespace fyrnel {

// The view's rectangle in logical (device-independent) pixels.
struct ViewFrame {
  float x = 0, y = 0, width = 0, height = 0;
};

class MorphPlayer {
 public:
  // The view's size in pixels is the frame's size times `pixelScale`.
  // Without a ticker the tick comes from the main queue; without a clock the
  // steady clock. Starts at once, in the settings' screen mode.
  MorphPlayer(const ViewFrame& frame, const MorphSettings& settings, int pixelScale = 1,
              std::unique_ptr<FrameTicker> ticker = nullptr, MonotonicClock clock = nullptr);
  ~MorphPlayer();
  MorphPlayer(const MorphPlayer&) = delete;
  MorphPlayer& operator=(const MorphPlayer&) = delete;

  // The settings the player follows: the repeat mode at once (call
  // updateDuration after a change), the screen mode at the next start().
  void setSettings(const MorphSettings& settings) { renderer_.setSettings(settings); }
  const MorphSettings& settings() const { return renderer_.settings(); }
  // The pace of every transition from now on (Linear unless set).
  void setEase(Ease ease) { renderer_.setEase(ease); }

  // Lifecycle and layout: start makes the GL targets (the output size of the
  // screen mode, the view's size), end releases them, reframe does both for
  // a new view rectangle and forgets the loaded pair.
  void start();
  void end();
  void reframe(const ViewFrame& frame);

  // Content. The list and the faces are held weakly. playInit returns the length.
  float playInit(std::weak_ptr<const FaceList> list);
  void updateDuration();
  void updateMesh() { renderer_.updateMesh(); }
  // Forgets a loaded face (none: both), so that it is loaded afresh.
  void clearCache(const FaceRef& face) { renderer_.forget(face); }

  // Timeline, in frames of 1/30 s.
  float duration() const { return renderer_.duration(); }
  float currentTime() const { return static_cast<float>(frame_) / 30.0f; }
  void seek(float seconds);
  // 0 when the frame was drawn, 1 when it lies past the end.
  int seekFrame(int frame);
  // Shows the keep of the face (nothing for a face not in the list).
  void seekIndex(const FaceRef& face);

  // Playback.
  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  // One tick: the frame wall-clock time has reached since play().
  void updateDraw();

  // Output: the shown frame presented again; the shown frame at output size.
  void redraw();
  Image capture() { return renderer_.capture(); }
  int outputWidth() const { return renderer_.outputWidth(); }
  int outputHeight() const { return renderer_.outputHeight(); }

  // A tap on the view, as a plain call from the widget.
  void handleTap();

  void setDelegate(GLDelegate* d) { delegate_ = d; }        // not owned; clear before it dies
  void setPresentHook(PresentHook* hook) { hook_ = hook; }  // not owned

  // The loaded pair (none when forgotten or gone).
  std::pair<FaceRef, FaceRef> loadedPair() const { return renderer_.loadedPair(); }
  int viewWidth() const { return viewWidth_; }
  int viewHeight() const { return viewHeight_; }

 private:
  void setViewSize(const ViewFrame& frame);
  void makeView();
  float lengthFraction(float seconds) const;

  FrameRenderer renderer_;
  FrameBufferObject* view_ = nullptr;  // the view-size target frames are presented from
  std::uint64_t viewVersion_ = 0;      // the renderer's shownVersion view_ holds
  std::int32_t pixelScale_ = 1;
  std::int32_t viewWidth_ = 0, viewHeight_ = 0;
  std::int32_t frame_ = 0;    // the current frame (1/30 s)
  float knownLength_ = 0;     // the length as of playInit or updateDuration
  bool playing_ = false;
  std::uint64_t playStartTime_ = 0;  // clock reading and frame at play()
  std::int32_t playStartFrame_ = 0;
  GLDelegate* delegate_ = nullptr;
  PresentHook* hook_ = nullptr;
  std::unique_ptr<FrameTicker> ticker_;
  MonotonicClock clock_;
};

}  // namespace fyrnel
