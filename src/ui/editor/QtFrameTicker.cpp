/*
 * Ticks on a fixed grid using a single-shot timer that is set anew after each tick. Delays do not
 * add up, and points missed by a slow tick are skipped.
 */
#include "editor/QtFrameTicker.h"

#include <cmath>

QtFrameTicker::QtFrameTicker() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &QtFrameTicker::fire);
}

QtFrameTicker::~QtFrameTicker() { stop(); }

void QtFrameTicker::start(double intervalSeconds, std::function<void()> tick) {
  timer_.stop();
  tick_ = std::move(tick);
  intervalNs_ = std::max<qint64>(1'000'000, static_cast<qint64>(std::llround(intervalSeconds * 1e9)));
  nextIndex_ = 0;
  running_ = true;
  clock_.start();
  scheduleNext();
}

void QtFrameTicker::stop() {
  running_ = false;
  timer_.stop();
}

void QtFrameTicker::scheduleNext() {
  const qint64 now = clock_.nsecsElapsed();
  // The next mid-interval point that still lies ahead.
  qint64 index = std::max(nextIndex_, now / intervalNs_);
  // At 40 ms intervals, a call at 50 ms waits for 60; one at 65 ms waits for 100.
  qint64 due = index * intervalNs_ + intervalNs_ / 2;
  if (due <= now) {
    ++index;
    due += intervalNs_;
  }
  nextIndex_ = index + 1;
  // Rounded up so the timer does not aim before the due point.
  const qint64 waitMs = (due - now + 999'999) / 1'000'000;
  timer_.start(static_cast<int>(waitMs));
}

void QtFrameTicker::fire() {
  if (!running_) return;
  // The tick may stop or restart the ticker; keep the function alive meanwhile.
  std::function<void()> tick = tick_;
  if (tick) tick();
  // A tick that restarted the ticker has already set the timer.
  if (running_ && !timer_.isActive()) scheduleNext();
}
