#pragma once
// SIGINT, SIGTERM and SIGHUP as a stop request: while an InterruptWatch
// lives, each of these signals asks its stop source to stop, and the job
// holding its token ends at its next step (its work folder and half-written
// files are removed, nothing is put in place). The handler only writes a
// byte into a pipe (async-signal-safe); a watching thread turns it into the
// request. One at a time, on the main thread.
#include <stop_token>
#include <thread>

namespace fyrnel::cli {

// The exit status of the signal a watch caught (130 SIGINT, 143 SIGTERM,
// 129 SIGHUP, as a shell says), 0 when none was caught since the last watch
// began. The handler keeps the number for it; nothing else is shared.
int interruptedStatus();

class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();  // the signals' usual handling back
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  std::stop_token token() const { return source_.get_token(); }
  bool interrupted() const { return source_.stop_requested(); }

 private:
  std::stop_source source_;
  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace fyrnel::cli
