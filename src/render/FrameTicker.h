#pragma once
// The player's repeating tick and its clock, replaceable so that tests (and
// the desktop widget) can drive them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fyrnel {

// Monotonic clock reading in nanoseconds.
using MonotonicClock = std::function<std::uint64_t()>;
MonotonicClock steadyClock();

// A repeating timer. start() replaces any running tick; stop() cancels it, and
// no tick runs after stop() returns on the thread that runs the ticks.
class FrameTicker {
 public:
  virtual ~FrameTicker() = default;
  virtual void start(double intervalSeconds, std::function<void()> tick) = 0;
  virtual void stop() = 0;
};

// Ticks on the main queue (dispatch::postMain). A tick is not posted again
// while the previous one still waits, so a slow main loop skips ticks rather
// than piling them up.
class MainLoopTicker : public FrameTicker {
 public:
  ~MainLoopTicker() override;
  void start(double intervalSeconds, std::function<void()> tick) override;
  void stop() override;

 private:
  struct Run {
    std::atomic<bool> live{true};
    std::atomic<bool> pending{false};
  };
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread thread_;
  std::shared_ptr<Run> run_;
};

}  // namespace fyrnel
