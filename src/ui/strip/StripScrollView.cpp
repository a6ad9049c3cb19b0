/*
 * Scrolls a wide content widget sideways behind a fixed view. Wheel, panning, animation and range
 * changes all end in applyOffset(), which clamps, shifts the content widget, calls offsetChanged()
 * and then emits contentOffsetChanged(). Panning has two entrances: the view's own mouse handlers
 * for presses that reach it, and the event filter for presses on controls given to watchControl().
 * Both share the press position, the offset at the press and the panning flag.
 */
#include "strip/StripScrollView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "strip/StripTouchControl.h"
#include "widgets/KitAnimation.h"

namespace {
// Content moved per wheel notch.
constexpr qreal kWheelStep = 60;
}  // namespace

StripScrollView::StripScrollView(QWidget* parent) : QWidget(parent), content_(new QWidget(this)) {
  setAutoFillBackground(true);
  setBackgroundColor(Qt::black);
  content_->setObjectName("content");
  updateContentGeometry();
}

void StripScrollView::setBackgroundColor(const QColor& colour) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, colour);
  setPalette(pal);
}

QColor StripScrollView::backgroundColor() const { return palette().color(QPalette::Window); }

void StripScrollView::setContentWidth(qreal width) {
  contentWidth_ = std::max<qreal>(0, width);
  // The content widget is resized before the offset is corrected. If the content shrinks from 1000
  // to 600 in a view 400 wide, the maximum falls from 600 to 200, and a running move towards 500
  // is redirected to 200.
  updateContentGeometry();
  // Keep the offset inside the new range (also the end of a running move).
  if (isScrollAnimating() && targetOffset() > maxOffset()) setContentOffset(maxOffset(), true);
  else if (offset_ > maxOffset()) setContentOffset(maxOffset(), false);
}

qreal StripScrollView::maxOffset() const { return std::max<qreal>(0, contentWidth_ - width()); }

QRectF StripScrollView::visibleRect() const { return QRectF(offset_, 0, width(), height()); }

bool StripScrollView::isScrollAnimating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

// Relative moves start from here, so that steps made during an animation add up instead of being
// counted from a position halfway.
qreal StripScrollView::targetOffset() const {
  return isScrollAnimating() ? animation_->endValue().toReal() : offset_;
}

void StripScrollView::setContentOffset(qreal x, bool animated) {
  x = std::clamp<qreal>(x, 0, maxOffset());
  // Two animations must not drive the offset at once. Stopping also schedules the old one for
  // deletion, so the pointer is dropped right away.
  if (animation_) {
    animation_->stop();
    animation_ = nullptr;
  }
  if (!animated || !ui::animationsEnabled() || std::abs(x - offset_) < 0.5) {
    applyOffset(x);
    return;
  }
  animation_ = new QPropertyAnimation(this, "contentOffset", this);
  animation_->setDuration(300);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  animation_->setStartValue(offset_);
  animation_->setEndValue(x);
  // The old animation is destroyed later, from the event loop, when animation_ may already hold
  // its successor. The comparison keeps that one from being cleared.
  connect(animation_, &QObject::destroyed, this, [this, a = animation_] {
    if (animation_ == a) animation_ = nullptr;
  });
  animation_->start(QAbstractAnimation::DeleteWhenStopped);
}

void StripScrollView::applyOffset(qreal x) {
  // Called by the animation as well: clamp against the current range only.
  x = std::clamp<qreal>(x, 0, maxOffset());
  // An unchanged offset sends no signal, which also ends any echo from listeners that set the
  // offset again.
  if (x == offset_) return;
  offset_ = x;
  // The widget sits on whole pixels while offset_ keeps its fraction: 10.6 puts it at -11, and the
  // next step still counts from 10.6.
  content_->move(-static_cast<int>(std::lround(offset_)), 0);
  offsetChanged();
  emit contentOffsetChanged(offset_);
}

void StripScrollView::scrollRectToVisible(const QRectF& rect, bool animated) {
  // Judged against the end of a running move, not the current position. In a view 400 wide with
  // target 100, a rectangle from 450 to 550 gives 150. One at least as wide as the view is aligned
  // by its left edge.
  qreal target = targetOffset();
  qreal w = width();
  if (rect.width() >= w || rect.left() < target) target = rect.left();
  else if (rect.right() > target + w) target = rect.right() - w;
  else return;
  setContentOffset(target, animated);
}

void StripScrollView::watchControl(StripTouchControl* control) { control->installEventFilter(this); }

void StripScrollView::updateContentGeometry() {
  // The content widget is never narrower than the view, even when the cells fill less of it.
  int w = std::max(static_cast<int>(std::ceil(contentWidth_)), width());
  content_->setGeometry(-static_cast<int>(std::lround(offset_)), 0, w, height());
}

void StripScrollView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateContentGeometry();
  // Widening the view shrinks the range: with content 1000 wide, going from 400 to 600 lowers the
  // maximum from 600 to 400, and an offset of 500 jumps there.
  if (offset_ > maxOffset()) setContentOffset(maxOffset(), false);
}

void StripScrollView::wheelEvent(QWheelEvent* event) {
  QPoint pixels = event->pixelDelta();
  QPoint angle = event->angleDelta();
  qreal delta;
  // Pixel deltas are used as they come. Otherwise the angle counts, where 120 is one notch, so 240
  // moves the content by 120. The larger axis wins, which lets a vertical wheel scroll sideways.
  if (!pixels.isNull()) {
    delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
  } else {
    int a = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
    delta = a / 120.0 * kWheelStep;
  }
  // With nothing to scroll the event is ignored, so that a parent can use it.
  if (delta == 0 || maxOffset() <= 0) {
    event->ignore();
    return;
  }
  setContentOffset(targetOffset() - delta, false);
  event->accept();
}

void StripScrollView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = true;
  panning_ = false;
  pressPos_ = event->globalPosition();
  // Panning is computed from this fixed start, not step by step, so running into an end leaves no
  // drift. A press at x 300 with offset 50, moved to 260, gives 90.
  pressOffset_ = offset_;
  pressedControl_ = nullptr;
  event->accept();
}

void StripScrollView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  QPointF d = event->globalPosition() - pressPos_;
  if (!panning_ && d.manhattanLength() >= QApplication::startDragDistance()) panning_ = true;
  if (panning_) setContentOffset(pressOffset_ - d.x(), false);
}

void StripScrollView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  panning_ = false;
}

bool StripScrollView::eventFilter(QObject* watched, QEvent* event) {
  auto* control = qobject_cast<StripTouchControl*>(watched);
  if (!control) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        pressedControl_ = control;
        panning_ = false;
        pressPos_ = e->globalPosition();
        pressOffset_ = offset_;
      }
      // The press goes on to the control, which starts its touch as usual. It is taken away later,
      // if the mouse moves far enough.
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (pressedControl_ != control || !(e->buttons() & Qt::LeftButton)) break;
      QPointF d = e->globalPosition() - pressPos_;
      // A control whose touch has already ended or been cancelled, for instance by a drag that
      // lifted its picture, does not start a pan.
      if (!panning_ && control->isTracking() &&
          d.manhattanLength() >= QApplication::startDragDistance()) {
        panning_ = true;
        control->cancelTouch();
      }
      if (panning_) {
        setContentOffset(pressOffset_ - d.x(), false);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton || pressedControl_ != control) break;
      pressedControl_ = nullptr;
      // The touch was cancelled when panning began, so the release is swallowed and does not reach
      // the control as the end of a tap.
      if (panning_) {
        panning_ = false;
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
