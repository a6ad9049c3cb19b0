#pragma once
// The morph player's 1/30 s tick on the GUI thread's event loop.
//
// Ticks fall half an interval after each frame boundary counted from start(),
// so the frame number that wall-clock time has reached at a tick is stable
// against a few milliseconds of timer jitter; a late tick moves on to the next
// boundary instead of firing twice.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

#include "render/FrameTicker.h"

class QtFrameTicker : public QObject, public fyrnel::FrameTicker {
  Q_OBJECT
 public:
  QtFrameTicker();
  ~QtFrameTicker() override;

  void start(double intervalSeconds, std::function<void()> tick) override;
  void stop() override;
  bool isRunning() const { return running_; }

 private:
  void fire();
  void scheduleNext();

  QTimer timer_;
  QElapsedTimer clock_;
  std::function<void()> tick_;
  qint64 intervalNs_ = 0;
  qint64 nextIndex_ = 0;
  bool running_ = false;
};
