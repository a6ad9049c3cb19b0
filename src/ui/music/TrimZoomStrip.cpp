/*
 * Scrolls a row of previews under a fixed centre line and turns the scroll position into a time.
 * Drags and wheel turns move offset_ and derive playt_ from it; setPlayTime goes the other way,
 * from a time to an offset. While the user scrolls, dragging_ is set and setPlayTime leaves the
 * offset alone, so playback and hand do not fight.
 */
#include "music/TrimZoomStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "widgets/KitAnimation.h"

TrimZoomStrip::TrimZoomStrip(QWidget* parent) : ScrubberBase(parent) {
  setCursor(Qt::OpenHandCursor);
  // A wheel has no release event, so 200 ms without a further step counts as the end of the
  // scroll.
  wheelEnd_.setSingleShot(true);
  wheelEnd_.setInterval(200);
  connect(&wheelEnd_, &QTimer::timeout, this, [this] {
    dragging_ = false;
    emit scrollEnded(currentTime());
  });
}

int TrimZoomStrip::N() const {
  // Rounded down, then held in 1..100: 7.9 s gives 7 previews, 0.5 s gives 1, 250 s gives 100.
  const int whole = static_cast<int>(std::floor(duration_));
  return std::clamp(whole, 1, 100);
}

double TrimZoomStrip::xForTime(double t) const { return nW() + maxOffset() * t / duration_ - offset_; }

float TrimZoomStrip::currentTime() const {
  const double span = maxOffset();
  return span > 0 ? static_cast<float>(offset_ * duration_ / span) : 0.0f;
}

std::vector<double> TrimZoomStrip::previewTimes() const {
  std::vector<double> times;
  const int n = N();
  for (int i = 0; i < n; ++i) times.push_back(duration_ * i / n);
  return times;
}

QSize TrimZoomStrip::waveformSize() const { return QSize(std::max(1, N() * H()), std::max(1, H())); }

void TrimZoomStrip::setOffset(double offset) {
  offset_ = std::clamp(offset, 0.0, maxOffset());
  update();
}

void TrimZoomStrip::setPlayTime(float t) {
  ScrubberBase::setPlayTime(t);
  if (dragging_) return;
  const double target = maxOffset() * playt_ / duration_;
  // A scroll still running is stopped first, or two animations would both write the offset.
  if (scrollAnim_) scrollAnim_->stop();
  if (!ui::animationsEnabled() || !isVisible()) {
    setOffset(target);
    return;
  }
  auto* anim = new QVariantAnimation(this);
  anim->setStartValue(offset_);
  anim->setEndValue(target);
  anim->setDuration(120);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
  scrollAnim_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TrimZoomStrip::timesChanged() {
  // A new duration can change N and with it the largest offset, so the old offset is clamped
  // again.
  setOffset(offset_);
  update();
}

void TrimZoomStrip::resizeEvent(QResizeEvent* event) {
  ScrubberBase::resizeEvent(event);
  // The height sets the scale, so the offset is worked out anew from playt_ to keep the same time
  // under the line.
  setOffset(maxOffset() * playt_ / duration_);
}

void TrimZoomStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(60, 60, 64));
  drawPreviews(p, nW() - offset_, maxOffset(), H());
  drawRange(p);
  // The centre line marks the time that plays.
  const double cx = width() / 2.0;
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(QPointF(cx, 0), QPointF(cx, height()));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  QPolygonF tri;
  tri << QPointF(cx - 6, 0) << QPointF(cx + 6, 0) << QPointF(cx, 7);
  p.drawPolygon(tri);
}

void TrimZoomStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (scrollAnim_) scrollAnim_->stop();
  dragging_ = true;
  pressX_ = event->position().x();
  pressOffset_ = offset_;
  setCursor(Qt::ClosedHandCursor);
  emit draggingBegan();
}

void TrimZoomStrip::mouseMoveEvent(QMouseEvent* event) {
  // During a wheel scroll dragging_ is set without a press, so pressX_ and pressOffset_ may be
  // stale; such moves are ignored.
  if (!dragging_ || wheelEnd_.isActive()) return;
  setOffset(pressOffset_ - (event->position().x() - pressX_));
  playt_ = currentTime();
}

void TrimZoomStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  mouseMoveEvent(event);
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  emit scrollEnded(currentTime());
}

void TrimZoomStrip::wheelEvent(QWheelEvent* event) {
  const QPoint d = event->angleDelta();
  // The larger axis counts. One notch (120) scrolls half a preview: with H = 60 that is 30 pixels,
  // towards the start when positive.
  const double step = (std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y()) / 120.0 * H() / 2;
  if (step == 0) return;
  if (!dragging_) {
    dragging_ = true;
    emit draggingBegan();
  }
  setOffset(offset_ - step);
  playt_ = currentTime();
  wheelEnd_.start();
  event->accept();
}
