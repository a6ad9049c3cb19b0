#pragma once
// Progress of a running export: every 0.1 s on the main loop the exporter's
// fraction goes to `perfunc`, and a stop asked for cancels the exporter.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/media/ExportSession.h"

namespace fyrnel {

class VideoProgress {
 public:
  std::function<void(float)> perfunc;

  void updateProgress(media::ExportSession& session, const std::stop_token& stop);
};

// A repeating timer whose ticks run on the main loop. stop() (or the
// destructor) ends it; no tick runs after stop() returns on the main thread.
class MainLoopTimer {
 public:
  MainLoopTimer(std::chrono::milliseconds interval, std::function<void()> tick);
  ~MainLoopTimer();
  MainLoopTimer(const MainLoopTimer&) = delete;
  MainLoopTimer& operator=(const MainLoopTimer&) = delete;

  void stop();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool stopped = false;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace fyrnel
