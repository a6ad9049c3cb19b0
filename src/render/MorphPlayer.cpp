/*
 * Turns a playback position into a picture and a progress report. During playback the ticker calls
 * updateDraw, which draws the current frame through seekFrame and then derives the next one from
 * the clock. Each newly shown place ends in redraw, which renders into the view-size target if
 * needed and hands it to the present hook. These calls nest while holding GLLock, so the lock has
 * to be re-entrant.
 */
#include "render/MorphPlayer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <optional>

#include "platform/Log.h"
#include "platform/gl/GLContext.h"

namespace fyrnel {

MorphPlayer::MorphPlayer(const ViewFrame& frame, const MorphSettings& settings, int pixelScale,
                         std::unique_ptr<FrameTicker> ticker, MonotonicClock clock)
    : renderer_(std::weak_ptr<const FaceList>(), settings),
      ticker_(ticker ? std::move(ticker) : std::make_unique<MainLoopTicker>()),
      clock_(clock ? std::move(clock) : steadyClock()) {
  pixelScale_ = std::max(1, pixelScale);
  setViewSize(frame);
  makeView();  // the renderer started itself
}

// The tick captures this, so the ticker stops before the targets it draws with are released.
MorphPlayer::~MorphPlayer() {
  if (ticker_) ticker_->stop();
  end();
}

// ---- lifecycle ------------------------------------------------------------

void MorphPlayer::setViewSize(const ViewFrame& frame) {
  viewWidth_ = static_cast<std::int32_t>(frame.width * static_cast<float>(pixelScale_));
  viewHeight_ = static_cast<std::int32_t>(frame.height * static_cast<float>(pixelScale_));
}

// Overwrites view_, so an earlier target must already be released. An empty view leaves it null,
// and redraw then does nothing.
void MorphPlayer::makeView() {
  GLLock lock;
  view_ = viewWidth_ > 0 && viewHeight_ > 0 ? createOffscreenTarget(viewWidth_, viewHeight_) : nullptr;
  if (view_ == nullptr) logLine("failed to make complete framebuffer object %x", GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
  viewVersion_ = 0;
}

void MorphPlayer::start() {
  GLLock lock;
  // Started again without an end: what the first start made goes first.
  if (view_ != nullptr) end();
  makeView();
  renderer_.start();
}

void MorphPlayer::end() {
  GLLock lock;
  renderer_.end();
  releaseOffscreenTarget(view_);
  view_ = nullptr;
  viewVersion_ = 0;
}

// The size comes first because start builds the target from it; end leaves view_ null, so start
// does not end again.
void MorphPlayer::reframe(const ViewFrame& frame) {
  setViewSize(frame);
  end();
  start();
  clearCache(nullptr);
}

// ---- content --------------------------------------------------------------

float MorphPlayer::playInit(std::weak_ptr<const FaceList> list) {
  renderer_.setFaces(std::move(list));
  knownLength_ = duration();
  return knownLength_;
}

// The 0.1 s floor avoids dividing by zero on an empty timeline: 1 s of 4 s gives 0.25.
float MorphPlayer::lengthFraction(float seconds) const { return seconds / std::max(knownLength_, 0.1f); }

void MorphPlayer::updateDuration() {
  knownLength_ = duration();
  if (delegate_ != nullptr) delegate_->notifyPosition(lengthFraction(currentTime()));
}

// ---- timeline -------------------------------------------------------------

void MorphPlayer::seek(float seconds) {
  frame_ = static_cast<std::int32_t>(seconds * 30.0f);
  seekFrame(frame_);
}

int MorphPlayer::seekFrame(int frame) {
  GLLock lock;
  const std::optional<TimelinePlace> place = renderer_.timeline().placeAtFrame(frame, 30);
  // Past the end or without faces the earlier picture stays; updateDraw takes the 1 as the end of
  // playback.
  if (!place) return 1;
  renderer_.show(*place);
  redraw();
  return 0;
}

void MorphPlayer::seekIndex(const FaceRef& face) {
  const std::optional<MorphTimeline::Start> start = renderer_.timeline().startOf(face);
  if (!start) return;
  frame_ = static_cast<std::int32_t>(start->seconds * 30.0f);
  {
    GLLock lock;
    // The place comes from the index, not the truncated frame: a keep starting at 2.05 s gives
    // frame 61, or 2.033 s, just before that keep.
    if (const auto place = renderer_.timeline().heldPlace(start->index)) {
      renderer_.show(*place);
      redraw();
    }
  }
  if (delegate_ != nullptr) delegate_->notifyPosition(lengthFraction(start->seconds));
}

// ---- playback -------------------------------------------------------------

void MorphPlayer::play() {
  if (playing_) return;
  playing_ = true;
  // Frame and clock reading form the origin that ticks count from, so play after pause goes on
  // from the same frame.
  playStartFrame_ = frame_;
  playStartTime_ = clock_();
  ticker_->start(1.0 / 30.0, [this] { updateDraw(); });
}

void MorphPlayer::updateDraw() {
  const int r = seekFrame(frame_);
  if (r == 0) redraw();
  if (delegate_ != nullptr) delegate_->notifyPosition(lengthFraction(currentTime()));
  const std::uint64_t now = clock_();
  // Frames that wall-clock time has reached: elapsed ns * 30 / 1e9, in integers
  // (elapsed * 3e-8 in floating point lands one frame short on exact boundaries).
  const std::uint64_t elapsed = now >= playStartTime_ ? now - playStartTime_ : 0;
  // Counting from the origin makes late ticks skip frames instead of slowing the movie: 100 ms
  // after starting at frame 12 gives frame 15.
  frame_ = playStartFrame_ + static_cast<std::int32_t>(elapsed * 30u / 1'000'000'000u);
  if (r == 1) {
    // Playback is marked as over before the delegate is told, so that a play() called from
    // notifyEnd is not ignored.
    ticker_->stop();
    playing_ = false;
    seek(0);
    if (delegate_ != nullptr) {
      delegate_->notifyPosition(0);
      delegate_->notifyEnd();
    }
  }
}

void MorphPlayer::pause() {
  if (!playing_) return;
  playing_ = false;
  ticker_->stop();
}

// ---- output ---------------------------------------------------------------

void MorphPlayer::redraw() {
  GLLock lock;
  if (view_ == nullptr) return;
  // An equal version means the target already holds the shown frame, so only the presenting is
  // repeated.
  if (viewVersion_ != renderer_.shownVersion()) {
    renderer_.drawShown(*view_);
    viewVersion_ = renderer_.shownVersion();
  }
  if (hook_ != nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer);
    hook_->present(*view_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

// ---- gestures -------------------------------------------------------------

void MorphPlayer::handleTap() {
  debugLine("view tapped");
  if (delegate_ != nullptr) delegate_->tapped();
}

}  // namespace fyrnel
