/*
 * Shows the whole source across the strip and lets the mouse drag the start, the end, the play
 * head or the range between them. A press records the part hit and the values at that moment,
 * moves work out new values from these, and the release sends a single signal. The zoom strip and
 * the player therefore follow on release, not during the drag.
 */
#include "music/TrimOverviewStrip.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kHandleWidth = 10;
constexpr double kSlop = 6;
}

TrimOverviewStrip::TrimOverviewStrip(QWidget* parent) : ScrubberBase(parent) { setCursor(Qt::PointingHandCursor); }

// The margin of 10 on each side leaves room for the handles, which lie outside the range. At a
// width of 420 and a length of 100 s, 25 s lies at 110.
double TrimOverviewStrip::xForTime(double t) const { return (width() - 20) * t / duration_ + 10; }

// Converts a distance, not a position, so the margin is not added: in that strip 40 pixels are 10
// s.
double TrimOverviewStrip::timeForDx(double dx) const {
  const double span = width() - 20;
  return span > 0 ? duration_ * dx / span : 0.0;
}

int TrimOverviewStrip::N() const {
  const int h = std::max(1, height());
  // Slots come out no wider than the strip is high: 400 / 44 + 1 gives 10 slots of 40 pixels.
  return std::max(1, (width() - 20) / h + 1);
}

double TrimOverviewStrip::W() const { return (width() - 20) / static_cast<double>(N()); }

std::vector<double> TrimOverviewStrip::previewTimes() const {
  std::vector<double> times;
  const int n = N();
  // Each time is the start of its slot, so 100 s in 10 slots gives 0, 10 and so on to 90.
  for (int i = 0; i < n; ++i) times.push_back(duration_ * i / n);
  return times;
}

QSize TrimOverviewStrip::waveformSize() const { return QSize(std::max(1, width() - 20), std::max(1, height())); }

void TrimOverviewStrip::setPlayTime(float t) {
  // Player reports must not move the play head while the user holds it.
  if (dragging_ == Part::PlayHead) return;
  ScrubberBase::setPlayTime(t);
}

TrimOverviewStrip::Part TrimOverviewStrip::partAt(double x) const {
  const double xs = xForTime(st_), xe = xForTime(et_), xp = xForTime(playt_);
  // The handles themselves first, so a play head resting on one does not
  // hide it; then the play head, then a little room around the handles.
  if (x >= xs - kHandleWidth && x <= xs) return Part::Start;
  if (x >= xe && x <= xe + kHandleWidth) return Part::End;
  if (std::abs(x - xp) <= playHeadWidth() / 2 + 2) return Part::PlayHead;
  // With the start at 110 this catches 94 to 113, reaching only 3 pixels into the range.
  if (x >= xs - kHandleWidth - kSlop && x <= xs + kSlop / 2) return Part::Start;
  if (x >= xe - kSlop / 2 && x <= xe + kHandleWidth + kSlop) return Part::End;
  if (x > xs && x < xe) return Part::Range;
  return Part::None;
}

void TrimOverviewStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(60, 60, 64));
  drawPreviews(p, 10, width() - 20, W());
  drawRange(p);
  drawPlayHead(p, xForTime(playt_), playHeadWidth());
}

void TrimOverviewStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressX_ = event->position().x();
  dragging_ = partAt(pressX_);
  // Moves are measured from these values, so clamping at an end does not shift the part against
  // the pointer when it comes back.
  pressSt_ = st_;
  pressEt_ = et_;
  pressPlay_ = playt_;
}

void TrimOverviewStrip::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ == Part::None) return;
  const float dt = static_cast<float>(timeForDx(event->position().x() - pressX_));
  switch (dragging_) {
    case Part::Start: st_ = std::clamp(pressSt_ + dt, 0.0f, et_); break;
    case Part::End: et_ = std::clamp(pressEt_ + dt, st_, duration_); break;
    case Part::PlayHead: playt_ = std::clamp(pressPlay_ + dt, 0.0f, duration_); break;
    // One clamped shift for both ends keeps the range's length: 20 to 50 of 100 s can move by -20
    // to 50.
    case Part::Range: {
      // Start not below 0, end not above the length, moved together.
      const float d = std::clamp(dt, -pressSt_, duration_ - pressEt_);
      st_ = pressSt_ + d;
      et_ = pressEt_ + d;
      break;
    }
    case Part::None: break;
  }
  update();
}

void TrimOverviewStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || dragging_ == Part::None) return;
  mouseMoveEvent(event);
  const Part part = dragging_;
  // Cleared before the signals, because the screen answers playHeadMoved with setPlayTime, which
  // is ignored during a drag.
  dragging_ = Part::None;
  switch (part) {
    case Part::Start: emit startMoved(st_); break;
    case Part::PlayHead: emit playHeadMoved(playt_); break;
    case Part::End: emit endMoved(et_); break;
    case Part::Range: emit rangeMoved(st_, et_); break;
    case Part::None: break;
  }
}
