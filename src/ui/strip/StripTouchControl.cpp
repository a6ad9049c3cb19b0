/*
 * Tracks one left-button touch at a time and turns it into calls of the touch handlers. A press
 * inside touchArea() starts tracking, and a release or cancelTouch() ends it; whichever comes
 * first clears tracking_, so a touch has one ending. The mode from before the touch is kept in
 * oldmode_ so that an abandoned touch can restore it.
 */
#include "strip/StripTouchControl.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include "widgets/KitAnimation.h"

StripTouchControl::StripTouchControl(QWidget* parent) : QWidget(parent) {}

void StripTouchControl::setMode(int mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  modeChanged();
}

void StripTouchControl::setTouchable(bool touchable) {
  touchable_ = touchable;
  // Presses on an untouchable control fall through to the widget beneath it, and a touch still
  // running is cancelled.
  setAttribute(Qt::WA_TransparentForMouseEvents, !touchable);
  if (!touchable) cancelTouch();
}

void StripTouchControl::cancelTouch() {
  if (!tracking_) return;
  tracking_ = false;
  touchCancel();
}

void StripTouchControl::touchDown() {
  oldmode_ = mode_;
  setMode(1);
}

void StripTouchControl::touchUpOutside() { setMode(oldmode_); }

void StripTouchControl::touchCancel() { setMode(oldmode_); }

void StripTouchControl::flashOpacity() {
  if (!ui::animationsEnabled()) return;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
  }
  // Stopping early does not emit finished(), so the effect found above stays in place for the new
  // run.
  if (flash_) flash_->stop();
  flash_ = new QPropertyAnimation(effect, "opacity", this);
  flash_->setDuration(300);
  flash_->setStartValue(0.2);
  flash_->setEndValue(1.0);
  connect(flash_, &QPropertyAnimation::finished, this, [this] {
    flash_ = nullptr;
    setGraphicsEffect(nullptr);  // deletes the effect; plain painting again
  });
  flash_->start(QAbstractAnimation::DeleteWhenStopped);
}

qreal StripTouchControl::opacity() const {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

void StripTouchControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !touchable_ || tracking_ ||
      !touchArea().contains(event->position().toPoint())) {
    event->ignore();
    return;
  }
  tracking_ = true;
  event->accept();
  touchDown();
}

void StripTouchControl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) {
    event->ignore();
    return;
  }
  tracking_ = false;
  event->accept();
  // Tracking is already over when the handlers run. After touchUpInside() the mode is left to the
  // subclass; the other way restores oldmode_.
  if (touchArea().contains(event->position().toPoint())) touchUpInside();
  else touchUpOutside();
}
