/*
 * Passes a running export's progress to a callback, and runs a timer whose own thread waits
 * between ticks but posts each tick to the main loop, sharing a mutex-guarded stopped flag with
 * the posted work.
 */
#include "export/VideoProgress.h"

#include "platform/Dispatch.h"

namespace fyrnel {

void VideoProgress::updateProgress(media::ExportSession& session, const std::stop_token& stop) {
  if (perfunc) perfunc(session.progress());
  if (stop.stop_requested()) session.cancelExport();
}

MainLoopTimer::MainLoopTimer(std::chrono::milliseconds interval, std::function<void()> tick)
    : state_(std::make_shared<State>()) {
  auto state = state_;
  thread_ = std::thread([state, interval, tick = std::move(tick)]() {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->cv.wait_for(lock, interval, [&] { return state->stopped; })) {
      // Posting takes the main loop's lock: never while holding ours.
      lock.unlock();
      dispatch::postMain([state, tick]() {
        {
          // A tick posted before stop() may still be queued, so the flag is read again here; state
          // is held by shared pointer and outlives the timer.
          std::lock_guard<std::mutex> l(state->mutex);
          if (state->stopped) return;
        }
        tick();
      });
      lock.lock();
    }
  });
}

MainLoopTimer::~MainLoopTimer() { stop(); }

void MainLoopTimer::stop() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopped = true;
  }
  state_->cv.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace fyrnel
