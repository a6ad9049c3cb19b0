/*
 * Turns mouse events of registered items into a drag and reports it to the strip. The event filter
 * remembers a press, begin() lifts the picture once the mouse has moved far enough, move() passes
 * positions on, and finish() or cancel() ends the drag. The strip hears dragStart() first, then
 * dragMove() or dragExit(), and at the end either dragDrop() or dragCancel(). Positions are handed
 * over in content coordinates, that is with the strip's scroll offset added.
 */
#include "strip/StripDragController.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include <algorithm>

#include "strip/FaceStrip.h"
#include "strip/FaceStripButton.h"
#include "widgets/KitAnimation.h"

namespace {
// The lifted picture: corner radius 5, white border, fading over 0.2 s.
constexpr qreal kDragCornerRadius = 5;
constexpr int kFadeMs = 200;

// The effect and the animation are children of the view and go with it. With animations off the
// view stays as it is, fully opaque, or is deleted from the event loop when deleteAfter is set.
void fade(QWidget* view, qreal from, qreal to, bool deleteAfter) {
  if (!ui::animationsEnabled()) {
    if (deleteAfter) view->deleteLater();
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(view);
  effect->setOpacity(from);
  view->setGraphicsEffect(effect);
  auto* animation = new QPropertyAnimation(effect, "opacity", view);
  animation->setDuration(kFadeMs);
  animation->setStartValue(from);
  animation->setEndValue(to);
  if (deleteAfter) QObject::connect(animation, &QPropertyAnimation::finished, view, &QObject::deleteLater);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
}  // namespace

StripDragController::StripDragController(FaceStrip* strip) : QObject(strip), strip_(strip) {}

StripDragController::~StripDragController() {
  if (dragging_) qApp->removeEventFilter(this);
  // The lifted picture is a child of the window, not of this object, so it has to be deleted here.
  // The QPointer is null if the window deleted it first.
  delete dragView_.data();
}

void StripDragController::registerSource(FaceStripButton* item) {
  if (!item || sources_.contains(item)) return;
  sources_.append(item);
  item->installEventFilter(this);
  // An item that is destroyed without being unregistered drops out of the list by itself. The
  // pointer is just compared here, as the item is already half destroyed.
  connect(item, &QObject::destroyed, this, [this, item] { sources_.removeAll(item); });
}

void StripDragController::unregisterSource(FaceStripButton* item) {
  if (!sources_.removeAll(item)) return;
  item->removeEventFilter(this);
  if (pressed_ == item) pressed_ = nullptr;
}

bool StripDragController::isRegistered(const FaceStripButton* item) const {
  return sources_.contains(const_cast<FaceStripButton*>(item));
}

bool StripDragController::eventFilter(QObject* watched, QEvent* event) {
  // Tested before the source check because during a drag this filter also sits on the application,
  // and the key goes to whichever widget has the focus.
  if (dragging_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    cancel();
    return true;
  }
  auto* item = qobject_cast<FaceStripButton*>(watched);
  if (!item || !sources_.contains(item)) return QObject::eventFilter(watched, event);

  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton && item->touchable() &&
          item->touchArea().contains(e->position().toPoint())) {
        pressed_ = item;
        pressGlobal_ = e->globalPosition();
      }
      return false;  // the item still sees its touch down
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // During a drag the application filter sees the move before the item's own filter does.
      // Returning true stops it there, so one move is not handled twice.
      if (dragging_) {
        move(e->globalPosition());
        return true;
      }
      // isTracking() turns false once the touch has been cancelled, for instance because the strip
      // began to pan, and then no drag starts. The distance is the sum of both axes: 6 across and
      // 4 down count as 10.
      if (pressed_ == item && (e->buttons() & Qt::LeftButton) && item->isTracking() &&
          (e->globalPosition() - pressGlobal_).manhattanLength() >= QApplication::startDragDistance()) {
        begin(item, e->globalPosition());
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      pressed_ = nullptr;
      if (dragging_) {
        finish(e->globalPosition());
        return true;
      }
      return false;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

void StripDragController::begin(FaceStripButton* item, const QPointF& globalPos) {
  dragging_ = true;
  qApp->installEventFilter(this);  // Escape cancels
  // Has to come before renderedPicture() below, so that the copy is taken after the item has left
  // its pressed state.
  item->cancelTouch();             // the picture goes back to its place and look
  strip_->dragStart(item);

  QWidget* window = strip_->window();
  QRect picture = item->imagerc().toAlignedRect();
  auto* view = new QLabel(window);
  view->setObjectName("dragView");
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  view->setPixmap(item->renderedPicture(picture.size(), kDragCornerRadius, true));
  view->resize(picture.size());
  QPoint topLeft = window->mapFromGlobal(item->mapToGlobal(picture.topLeft()));
  // Measured from the press, not from the current position, so the picture stays under the point
  // where it was grabbed. With its corner at (100, 10) and a press at (112, 30) the offset is (12,
  // 20); a mouse at (200, 40) then puts the corner at (188, 20).
  grabOffset_ = window->mapFromGlobal(pressGlobal_) - QPointF(topLeft);
  view->move(topLeft);
  view->show();
  view->raise();
  dragView_ = view;
  fade(view, 0.0, 1.0, false);
  move(globalPos);
}

void StripDragController::move(const QPointF& globalPos) {
  if (QLabel* view = dragView_.data()) {
    QWidget* window = view->parentWidget();
    view->move((window->mapFromGlobal(globalPos) - grabOffset_).toPoint());
  }
  // Over the strip's band (left and right beyond its ends count as its
  // edges, so the strip keeps scrolling there) the strip follows the mouse.
  QPointF p = strip_->mapFromGlobal(globalPos);
  if (p.y() < 0 || p.y() >= strip_->height()) {
    strip_->dragExit();
    return;
  }
  // In a strip 400 wide, a mouse at x 450 counts as 399; with a scroll offset of 120 the strip is
  // told 519.
  qreal x = std::clamp<qreal>(p.x(), 0, std::max(0, strip_->width() - 1));
  strip_->dragMove(QPointF(x + strip_->contentOffset(), p.y()));
}

void StripDragController::finish(const QPointF& globalPos) {
  QPointF p = strip_->mapFromGlobal(globalPos);
  // Stricter than move(): beyond the left or right end the strip still scrolls, but a release
  // there cancels.
  if (!strip_->rect().contains(p.toPoint())) {
    cancel();
    return;
  }
  // The drag is closed before the strip is told, so code that runs during dragDrop() finds
  // isDragging() false and no lifted picture.
  dragging_ = false;
  qApp->removeEventFilter(this);
  delete dragView_.data();
  strip_->dragDrop(QPointF(p.x() + strip_->contentOffset(), p.y()));
}

void StripDragController::cancel() {
  if (!dragging_) return;
  dragging_ = false;
  // Without this, further moves with the button still held could start a new drag from the old
  // press.
  pressed_ = nullptr;
  qApp->removeEventFilter(this);
  strip_->dragCancel();
  fadeOutDragView();
}

void StripDragController::fadeOutDragView() {
  QLabel* view = dragView_.data();
  // Let go of before the fade, so that a new drag can set its own picture while the old one fades
  // and deletes itself.
  dragView_ = nullptr;
  if (!view) return;
  if (!ui::animationsEnabled()) {
    delete view;
    return;
  }
  fade(view, 1.0, 0.0, true);
}
