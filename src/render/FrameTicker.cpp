/*
 * A worker thread keeps the schedule and posts ticks to the main queue, where the callback runs.
 * The thread and its posted calls share one Run, through which stop() silences calls still queued.
 */
#include "render/FrameTicker.h"

#include <chrono>

#include "platform/Dispatch.h"

namespace fyrnel {

MonotonicClock steadyClock() {
  return [] {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
}

MainLoopTicker::~MainLoopTicker() { stop(); }

void MainLoopTicker::start(double intervalSeconds, std::function<void()> tick) {
  stop();
  auto run = std::make_shared<Run>();
  run_ = run;
  stopping_ = false;
  auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(intervalSeconds));
  thread_ = std::thread([this, run, interval, tick = std::move(tick)] {
    auto next = std::chrono::steady_clock::now() + interval;
    std::unique_lock lock(mutex_);
    while (!cv_.wait_until(lock, next, [this] { return stopping_; })) {
      // Stepping from the planned time, not from now, keeps late wake-ups from adding up to drift.
      next += interval;
      if (run->pending.exchange(true)) continue;
      dispatch::postMain([run, tick] {
        run->pending = false;
        if (run->live) tick();
      });
    }
  });
}

void MainLoopTicker::stop() {
  // Cleared first: a call already posted holds this Run and stays silent even after start() makes
  // a new one.
  if (run_) run_->live = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  run_.reset();
}

}  // namespace fyrnel
