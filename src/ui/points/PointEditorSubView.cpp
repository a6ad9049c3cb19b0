/*
 * Edits landmark points over a photo and keeps one transform, view_, that maps photo coordinates
 * to widget coordinates. Mouse and touch events are reduced to the same begin, move and end
 * handlers, wheel and pinch input to zooming, and arrow keys to nudges. These change arrpoint_ or
 * view_ and end in redisplay(), which passes the photo's rectangle and the magnifier to the photo
 * view and schedules a repaint of the overlay. Drags, pans and pinches are computed from values
 * saved when they began, so the begin step has to come first. pointselected_ lasts for one drag,
 * while nudgeTarget_ outlives it for the keyboard.
 */
#include "points/PointEditorSubView.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "points/ContourPath.h"
#include "points/PointGLView.h"
#include "points/PointLayout.h"
#include "widgets/ColorConfig.h"

namespace {

// The magnifier: a 120-point circle whose centre lies 100 points above the
// finger, showing the photo at 1.5 times the current zoom.
constexpr double kMagnifierSide = 120;
constexpr double kMagnifierLift = 100;
constexpr float kMagnification = 1.5f;
constexpr double kPointDiameter = 6;

const QColor kPointFill = QColor::fromRgbF(0.3f, 0.6f, 0.7f, 1.0f);
const QColor kPointOutline = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f);
const QColor kSelectedFill = QColor::fromRgbF(0.7f, 0.3f, 0.3f, 1.0f);

// The scale is checked as a float too, because view_.scale stores a float and other code divides
// by it. A double such as 1e-60 is above zero but becomes 0 once narrowed.
bool usableScale(double s) { return std::isfinite(s) && s > 0 && std::isfinite(static_cast<float>(s)) && static_cast<float>(s) > 0; }

}  // namespace

// Touch events and hover moves reach a widget only when asked for, hence the touch attribute and
// mouse tracking. With no background of its own, the overlay lets the photo view beneath show
// through.
PointEditorSubView::PointEditorSubView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  grabGesture(Qt::PinchGesture);
  setCursor(Qt::OpenHandCursor);
}

// ---- content ----------------------------------------------------------------

void PointEditorSubView::setImage(const fyrnel::Image& image) {
  image_ = image;
  // A null image gives size zero, which makes both fit functions leave the transform as it is.
  iw = image ? static_cast<float>(image.width()) : 0.0f;
  ih = image ? static_cast<float>(image.height()) : 0.0f;
  needsFit_ = true;
  fitImage();
  redisplay();
}

void PointEditorSubView::fitImage() {
  if (iw <= 0 || ih <= 0 || sw <= 0 || sh <= 0) return;
  // The smaller ratio wins so that the whole photo fits. A photo of 800 x 400 in a view of 400 x
  // 300 gives 0.5 against 0.75, so the scale is 0.5, offx is 0 and offy is (300 - 200) / 2 = 50.
  if (sw / iw < sh / ih) {
    view_.scale = sw / iw;
    view_.offx = 0;
    view_.offy = (sh - ih * view_.scale) / 2;
  } else {
    view_.scale = sh / ih;
    view_.offx = (sw - iw * view_.scale) / 2;
    view_.offy = 0;
  }
}

void PointEditorSubView::updateFaceRect(const QRectF& r) {
  facerect = r;
  needsFit_ = true;
  fitFaceRect();
  redisplay();
}

void PointEditorSubView::fitFaceRect() {
  const QRectF& r = facerect;
  if (sw <= 0 || sh <= 0) return;
  // Cleared before the box is checked, so that an empty box also ends the fitting phase. The
  // transform then stays as it was, and later resizes only keep the centre in place.
  needsFit_ = false;
  if (iw == 0 || r.width() == 0 || r.height() == 0) return;
  // For a view of 400 x 300 and a box at (100, 100) of 200 x 100, the scale is min(2, 3) = 2. The
  // box centre (200, 150) must land on (200, 150), so the offsets are -200 and -150.
  view_.scale = static_cast<float>(std::min(sw / r.width(), sh / r.height()));
  view_.offx = static_cast<float>(sw / 2 - (r.x() + r.width() / 2) * view_.scale);
  view_.offy = static_cast<float>(sh / 2 - (r.y() + r.height() / 2) * view_.scale);
}

void PointEditorSubView::useMovePoint(const QPointF& p) {
  hasMovePoint_ = 1;
  movepoint_ = p;
  redisplay();
}

void PointEditorSubView::setArrpoint(const PointList& points) {
  arrpoint_ = points;
  // The drag snapshot and both indices refer to the old list, so they are dropped with it. A drag
  // still in progress has no further effect.
  moveArray.clear();
  pointselected_ = kNone;
  nudgeTarget_ = kNone;
  redisplay();
}

void PointEditorSubView::replacePoints(const PointList& points) {
  setArrpoint(points);
  ischanged_ = 1;
  emit pointsMoved();
}

void PointEditorSubView::setMode(int mode) {
  mode_ = mode;
  redisplay();
}

void PointEditorSubView::setGlview(PointGLView* view) {
  glview_ = view;
  redisplay();
}

void PointEditorSubView::setViewTransform(float scale, float offx, float offy) {
  // An unusable scale rejects the whole call; the offsets are not taken over either.
  if (!usableScale(scale)) return;
  view_.scale = scale;
  view_.offx = offx;
  view_.offy = offy;
  needsFit_ = false;
  redisplay();
}

QPointF PointEditorSubView::realtoscreen(const cv::Point2d& p) const {
  const cv::Point2d s = view_.realtoscreen(p);
  return {s.x, s.y};
}

cv::Point2d PointEditorSubView::screentoreal(const QPointF& p) const { return view_.screentoreal({p.x(), p.y()}); }

// ---- touches ------------------------------------------------------------------

void PointEditorSubView::touchesBegan(const QPointF& q, int touches) {
  fyrnel::debugLine("touches began");
  // With several fingers down no point is picked, and an earlier selection is left alone.
  if (touches >= 2) {
    pinEnabled_ = panEnabled_ = true;
    return;
  }
  const cv::Point2d at(q.x(), q.y());
  double nearest = 0;
  const int found = pointedit::pickPoint(arrpoint_, view_, at, &nearest);
  const cv::Point2d handle(movepoint_.x(), movepoint_.y());
  // The handle wins only when it is strictly nearer on screen than the distance pickPoint
  // reported; on a tie with a point the point is taken. Both distances are squared, so no root is
  // needed.
  if (hasMovePoint_ != 0 && pointedit::screenDistanceSquared(view_, handle, at) < nearest) {
    pointselected_ = kMoveHandle;
    ptstart = q;
    realptstart = handle;
    moveArray = arrpoint_;
    nudgeTarget_ = kMoveHandle;
  } else if (found < 0) {
    // nudgeTarget_ is kept here, so after a press on empty space the arrow keys still move the
    // last picked point.
    pointselected_ = kNone;
    pinEnabled_ = panEnabled_ = true;
  } else {
    pointselected_ = found;
    ptstart = q;
    realptstart = arrpoint_[static_cast<std::size_t>(found)];
    // Each move of the drag starts again from this copy and the total offset, so rounding errors
    // do not add up over many small moves.
    moveArray = arrpoint_;
    nudgeTarget_ = found;
    // The drag moves the point, not the photo.
    pinEnabled_ = panEnabled_ = false;
  }
  redisplay();
}

void PointEditorSubView::touchesMoved(const QPointF& q, int touches) {
  fyrnel::debugLine("touches moved");
  // Moves with more fingers are skipped but the selection survives, so the drag can go on when one
  // finger is reported again.
  if (touches != 1) return;
  const int s = pointselected_;
  if (s >= 0 && static_cast<std::size_t>(s) < arrpoint_.size()) {
    const float ox = static_cast<float>(q.x() - ptstart.x());
    const float oy = static_cast<float>(q.y() - ptstart.y());
    // The offset goes in as screen pixels together with the scale, and moveArray supplies the
    // positions at the press. mode_ decides whether other points follow.
    pointedit::moveSelectedPoint(arrpoint_, moveArray, s, ox, oy, view_.scale, mode_);
    ischanged_ = 1;
    redisplay();
    fyrnel::debugLine("point selected:%d\n", s);
    emit pointsMoved();
  } else if (s == kMoveHandle && hasMovePoint_ != 0) {
    // Screen distance becomes photo distance: 30 pixels at scale 1.5 are 20 photo pixels. The
    // handle and the whole list shift by this same amount, whatever the mode.
    const double dx = static_cast<float>((q.x() - ptstart.x()) / view_.scale);
    const double dy = static_cast<float>((q.y() - ptstart.y()) / view_.scale);
    movepoint_ = QPointF(realptstart.x + dx, realptstart.y + dy);
    for (std::size_t i = 0; i < arrpoint_.size() && i < moveArray.size(); ++i) {
      arrpoint_[i] = {moveArray[i].x + dx, moveArray[i].y + dy};
    }
    ischanged_ = 1;
    redisplay();
    emit pointsMoved();
  }
}

void PointEditorSubView::touchesEnded() {
  fyrnel::debugLine("touches end");
  // Clearing the selection also removes the magnifier, since magnifierRect() is then empty.
  // nudgeTarget_ stays for the arrow keys.
  pointselected_ = kNone;
  pinEnabled_ = panEnabled_ = true;
  redisplay();
}

void PointEditorSubView::touchesCancelled() {
  fyrnel::debugLine("touches cancelled");
  pointselected_ = kNone;
  redisplay();
}

// ---- zoom and pan -----------------------------------------------------------------

void PointEditorSubView::scale(Qt::GestureState state, const QPointF& centroid, double gestureScale, int touches) {
  fyrnel::debugLine("scale,count=%d\n", touches);
  const float cx = static_cast<float>(centroid.x());
  const float cy = static_cast<float>(centroid.y());
  if (state == Qt::GestureStarted) {
    // When pinching is disabled the start is refused, and as pinching_ is not set here, the
    // updates that follow are dropped as well.
    if (!pinEnabled_) return;
    pinching_ = true;
    pinptstart = QPointF(cx, cy);
    pinstartoffx = view_.offx;
    pinstartoffy = view_.offy;
    pinscale = view_.scale;
    return;
  }
  if (state == Qt::GestureFinished || state == Qt::GestureCanceled) {
    pinching_ = false;
    return;
  }
  if (state != Qt::GestureUpdated || !pinching_ || touches < 2) return;
  // gestureScale counts from the start of the pinch, so it multiplies the saved scale. Using the
  // current scale would compound it with every update.
  const double next = gestureScale * pinscale;
  // Any scale is accepted; only one that is no number or not above zero is not.
  if (!usableScale(next)) return;
  view_.scale = static_cast<float>(next);
  // The photo point that lay under the centroid at the start is put under the centroid now, so one
  // gesture both zooms and pans. From scale 1 and offset 0, a start at x = 100 that moves to 120
  // at scale 2 gives 120 - 2 * 100 = -80.
  view_.offx = static_cast<float>(cx - view_.scale * ((pinptstart.x() - pinstartoffx) / pinscale));
  view_.offy = static_cast<float>(cy - view_.scale * ((pinptstart.y() - pinstartoffy) / pinscale));
  needsFit_ = false;
  redisplay();
}

void PointEditorSubView::zoomAt(const QPointF& centre, double factor) {
  const double next = view_.scale * factor;
  if (!usableScale(next)) return;
  // The photo point under the centre has to be found with the old scale, before it is replaced
  // below. With scale 1, offset 0, centre 100 and factor 2 the new offset is 100 - 100 * 2 = -100.
  const double rx = (centre.x() - view_.offx) / view_.scale;
  const double ry = (centre.y() - view_.offy) / view_.scale;
  view_.scale = static_cast<float>(next);
  view_.offx = static_cast<float>(centre.x() - rx * view_.scale);
  view_.offy = static_cast<float>(centre.y() - ry * view_.scale);
  needsFit_ = false;
  redisplay();
}

void PointEditorSubView::move(Qt::GestureState state, const QPointF& translation) {
  fyrnel::debugLine("move");
  if (state == Qt::GestureStarted) {
    panptstart = translation;
    panstartoffx = view_.offx;
    panstartoffy = view_.offy;
    return;
  }
  // Finishing or cancelling changes nothing: the photo stays where the last update put it.
  if (state != Qt::GestureUpdated) return;
  view_.offx = static_cast<float>(panstartoffx + (translation.x() - panptstart.x()));
  view_.offy = static_cast<float>(panstartoffy + (translation.y() - panptstart.y()));
  needsFit_ = false;
  redisplay();
}

// ---- keyboard -------------------------------------------------------------------------

void PointEditorSubView::nudge(double dx, double dy) {
  // The handle carries the whole list with it, as it does in a drag.
  if (nudgeTarget_ == kMoveHandle && hasMovePoint_ != 0) {
    movepoint_ += QPointF(dx, dy);
    for (auto& p : arrpoint_) p += cv::Point2d(dx, dy);
  } else if (nudgeTarget_ >= 0 && static_cast<std::size_t>(nudgeTarget_) < arrpoint_.size()) {
    // A drag by exactly (dx, dy) photo pixels: offset and scale 1.
    const PointList before = arrpoint_;
    pointedit::moveSelectedPoint(arrpoint_, before, nudgeTarget_, static_cast<float>(dx), static_cast<float>(dy), 1.0f,
                                 mode_);
  } else {
    // Without a valid target nothing is marked as changed and no signal is sent.
    return;
  }
  ischanged_ = 1;
  redisplay();
  emit pointsMoved();
}

void PointEditorSubView::keyPressEvent(QKeyEvent* event) {
  // Steps are photo pixels, so one key press moves a point further on screen the more the photo is
  // zoomed in.
  const double step = (event->modifiers() & Qt::ShiftModifier) ? 10.0 : 1.0;
  double dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    // The base class ignores keys it has no use for, so they travel on to the parent widget.
    default: QWidget::keyPressEvent(event); return;
  }
  // Keys are also refused during a drag: the next move recomputes the positions from the snapshot
  // and would wipe out the nudge.
  if (nudgeTarget_ == kNone || pointselected_ != kNone) {
    event->ignore();
    return;
  }
  nudge(dx, dy);
  event->accept();
}

void PointEditorSubView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The ring around the nudge target is drawn only with focus, so gaining or losing focus needs a
  // repaint.
  update();
}

void PointEditorSubView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// ---- mouse, wheel, touch and gestures ---------------------------------------------------

void PointEditorSubView::mousePressEvent(QMouseEvent* event) {
  const QPointF q = event->position();
  if (event->button() == Qt::MiddleButton && !panning_ && pointselected_ == kNone) {
    // The middle button pans from anywhere, points included.
    panning_ = true;
    panPress_ = q;
    move(Qt::GestureStarted, {0, 0});
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  // A left press during a middle-button pan is ignored, so it cannot pick a point halfway through.
  if (event->button() != Qt::LeftButton || panning_) return;
  touchesBegan(q, 1);
  // touchesBegan() runs first because it decides whether a point or the handle was hit; only a
  // miss turns the press into a pan.
  if (pointselected_ == kNone && panEnabled_) {
    panning_ = true;
    panPress_ = q;
    move(Qt::GestureStarted, {0, 0});
    setCursor(Qt::ClosedHandCursor);
  }
}

void PointEditorSubView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF q = event->position();
  if (panning_) {
    move(Qt::GestureUpdated, q - panPress_);
    return;
  }
  if (event->buttons() & Qt::LeftButton) {
    touchesMoved(q, 1);
    return;
  }
  updateCursor(q);
}

void PointEditorSubView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF q = event->position();
  if (panning_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    move(Qt::GestureFinished, q - panPress_);
    panning_ = false;
    // Only the left button's press went through touchesBegan(), so only its release is passed on
    // as the end of a touch.
    if (event->button() == Qt::LeftButton) touchesEnded();
    updateCursor(q);
    return;
  }
  if (event->button() == Qt::LeftButton) {
    touchesEnded();
    updateCursor(q);
  }
}

void PointEditorSubView::updateCursor(const QPointF& q) {
  const cv::Point2d at(q.x(), q.y());
  double nearest = 0;
  // This repeats the hit test of touchesBegan(), so the pointing hand appears exactly where a
  // press would pick something up. The two tests must be changed together.
  const bool overPoint = pointedit::pickPoint(arrpoint_, view_, at, &nearest) >= 0 ||
                         (hasMovePoint_ != 0 &&
                          pointedit::screenDistanceSquared(view_, {movepoint_.x(), movepoint_.y()}, at) < nearest);
  setCursor(overPoint ? Qt::PointingHandCursor : Qt::OpenHandCursor);
}

void PointEditorSubView::wheelEvent(QWheelEvent* event) {
  // The delta is used as an exponent, so the result does not depend on how it is split: two events
  // of 60 zoom as much as one of 120, and -120 undoes 120.
  const int steps = event->angleDelta().y();
  if (steps == 0 || pointselected_ != kNone) {
    event->ignore();
    return;
  }
  // One notch (120) zooms by about a fifth.
  zoomAt(event->position(), std::pow(1.0015, steps));
  event->accept();
}

bool PointEditorSubView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return handleTouch(event);
    case QEvent::Gesture:
      return handleGesture(event);
    case QEvent::NativeGesture:
      return handleNativeGesture(event);
    default:
      return QWidget::event(event);
  }
}

bool PointEditorSubView::handleTouch(QEvent* event) {
  auto* touch = static_cast<QTouchEvent*>(event);
  const auto& pts = touch->points();
  const int count = static_cast<int>(pts.size());
  // An event without points yields (0, 0), which avoids reading from an empty list.
  const QPointF first = count > 0 ? pts.front().position() : QPointF();
  switch (event->type()) {
    case QEvent::TouchBegin:
      touchesBegan(first, count);
      if (count == 1 && pointselected_ == kNone && panEnabled_) {
        panning_ = true;
        panPress_ = first;
        move(Qt::GestureStarted, {0, 0});
      }
      break;
    case QEvent::TouchUpdate:
      if (count >= 2) {
        // A second finger: zooming takes over from panning.
        if (panning_) move(Qt::GestureFinished, first - panPress_);
        panning_ = false;
        // While a point is held the flags stay off, so a second finger cannot start a pinch in the
        // middle of a drag.
        if (pointselected_ == kNone) pinEnabled_ = panEnabled_ = true;
      } else if (panning_) {
        move(Qt::GestureUpdated, first - panPress_);
      } else {
        // After a second finger has ended a pan, the remaining finger arrives here with nothing
        // selected and does nothing; panning resumes with a new touch.
        touchesMoved(first, count);
      }
      break;
    case QEvent::TouchEnd:
      if (panning_) move(Qt::GestureFinished, first - panPress_);
      panning_ = false;
      touchesEnded();
      break;
    default:
      panning_ = false;
      touchesCancelled();
      break;
  }
  // Qt delivers the updates and the end of a touch only to a widget that accepted its beginning.
  event->accept();
  return true;
}

bool PointEditorSubView::handleGesture(QEvent* event) {
  auto* gestures = static_cast<QGestureEvent*>(event);
  auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture));
  if (pinch == nullptr) return QWidget::event(event);
  // The pinch centre comes in global coordinates, whereas scale() works in those of the widget.
  const QPointF centre = mapFromGlobal(pinch->centerPoint());
  scale(pinch->state(), centre, pinch->totalScaleFactor(), 2);
  gestures->accept(pinch);
  return true;
}

bool PointEditorSubView::handleNativeGesture(QEvent* event) {
  auto* gesture = static_cast<QNativeGestureEvent*>(event);
  const QPointF at = gesture->position();
  switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      nativeScale_ = 1;
      scale(Qt::GestureStarted, at, 1, 2);
      break;
    case Qt::ZoomNativeGesture:
      // A zoom may arrive without a begin event, or after a begin that was refused, so the pinch
      // is started here when none is running.
      if (!pinching_) {
        nativeScale_ = 1;
        scale(Qt::GestureStarted, at, 1, 2);
      }
      // Each event carries only the change since the previous one, while scale() expects the
      // total. Two events of 0.1 give 1.1 * 1.1 = 1.21.
      nativeScale_ *= 1.0 + gesture->value();
      scale(Qt::GestureUpdated, at, nativeScale_, 2);
      break;
    case Qt::EndNativeGesture:
      scale(Qt::GestureFinished, at, nativeScale_, 2);
      break;
    default:
      return QWidget::event(event);
  }
  event->accept();
  return true;
}

// ---- layout and drawing ---------------------------------------------------------------

void PointEditorSubView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const float oldw = sw, oldh = sh;
  sw = static_cast<float>(width());
  sh = static_cast<float>(height());
  if (needsFit_) {
    // The order matters: the face box, if there is one, overrides the fit of the whole photo, and
    // without one that fit remains.
    fitImage();
    fitFaceRect();
  } else {
    // Keep what was in the middle in the middle.
    view_.offx += (sw - oldw) / 2;
    // Half the growth goes to each side: a view that grows from 400 to 500 in height moves the
    // photo down by 50.
    view_.offy += (sh - oldh) / 2;
  }
  redisplay();
}

QRectF PointEditorSubView::magnifierBox(const QPointF& p) const {
  // For a point at (30, 50) the top is 50 - 100 - 60 = -110, so the box moves below the point, to
  // 50 + 100 - 60 = 90. Its left edge, 30 - 60 = -30, is then clamped to 0.
  QRectF box(p.x() - kMagnifierSide / 2, p.y() - kMagnifierLift - kMagnifierSide / 2, kMagnifierSide, kMagnifierSide);
  // Near the top edge the circle would leave the view: show it below the point.
  if (box.top() < 0) box.moveTop(p.y() + kMagnifierLift - kMagnifierSide / 2);
  // std::clamp needs its lower bound not to exceed the upper one, so a view narrower than the
  // magnifier is left out.
  if (sw >= kMagnifierSide) box.moveLeft(std::clamp(box.left(), 0.0, static_cast<double>(sw) - kMagnifierSide));
  return box;
}

QRectF PointEditorSubView::magnifierRect() const {
  const int s = pointselected_;
  // An empty rectangle tells the callers that there is no magnifier. That includes dragging the
  // handle, whose value is negative.
  if (s < 0 || static_cast<std::size_t>(s) >= arrpoint_.size()) return {};
  return magnifierBox(realtoscreen(arrpoint_[static_cast<std::size_t>(s)]));
}

pointedit::ViewTransform PointEditorSubView::magnifiedTransform(const QRectF& box) const {
  // The index is not checked here, so call this only with a box that magnifierRect() returned as
  // non-empty.
  const cv::Point2d at = arrpoint_[static_cast<std::size_t>(pointselected_)];
  pointedit::ViewTransform t;
  t.scale = view_.scale * kMagnification;
  // The offsets put the held point at the centre of the circle. At view scale 2 the magnified
  // scale is 3, so a point at x = 100 and a centre at 200 give 200 - 300 = -100.
  t.offx = static_cast<float>(box.center().x() - at.x * t.scale);
  t.offy = static_cast<float>(box.center().y() - at.y * t.scale);
  return t;
}

void PointEditorSubView::updatePhotoView() {
  // glview_ is a QPointer, so it turns null by itself when the photo view is destroyed.
  if (!glview_) return;
  glview_->setPhotoRect(QRectF(view_.offx, view_.offy, iw * view_.scale, ih * view_.scale), QRectF(0, 0, 1, 1),
                     image_ ? 0 : 1);
  const QRectF box = magnifierRect();
  if (box.isEmpty()) {
    glview_->makeRectType(0);
  } else {
    const pointedit::ViewTransform t = magnifiedTransform(box);
    glview_->setLensRect(box);
    // The same transform draws the points inside the circle, which keeps them aligned with the
    // magnified photo.
    glview_->setZoomedPhotoRect(QRectF(t.offx, t.offy, iw * t.scale, ih * t.scale));
    glview_->makeRectType(1);
  }
  glview_->redraw();
}

void PointEditorSubView::redisplay() {
  // The photo view and the overlay must be refreshed together; otherwise the points would be drawn
  // away from the photo they belong to.
  updatePhotoView();
  update();
}

void PointEditorSubView::drawClip(QPainter& p, const pointedit::ViewTransform& t) {
  auto screenOf = [&](int i) {
    const cv::Point2d s = t.realtoscreen(arrpoint_[static_cast<std::size_t>(i)]);
    return QPointF(s.x, s.y);
  };
  QPen dashed(Qt::white, 1);
  dashed.setDashPattern({3, 3, 3, 3});
  dashed.setDashOffset(0);
  p.setPen(dashed);
  p.setBrush(Qt::NoBrush);
  for (const auto& group : pointedit::contourGroups()) {
    std::vector<QPointF> line;
    for (int i : group.points) {
      // A list shorter than the group expects cuts the contour off at the first index that does
      // not exist.
      if (i < 0 || static_cast<std::size_t>(i) >= arrpoint_.size()) break;
      line.push_back(screenOf(i));
    }
    p.drawPath(pointedit::smoothCurve(line, group.closed));
  }

  p.setPen(QPen(kPointOutline, 1));
  // The radius is in widget pixels and does not pass through the transform, so points keep their
  // size at any zoom and inside the magnifier.
  const double r = kPointDiameter / 2;
  for (std::size_t i = 0; i < arrpoint_.size(); ++i) {
    const int index = static_cast<int>(i);
    QColor fill = kPointFill;
    if (mode_ == 1 && pointedit::isKeyPoint(index)) fill = Qt::yellow;
    // Tested last, so that a held key point shows the selection colour instead of yellow.
    if (index == pointselected_) fill = kSelectedFill;
    p.setBrush(fill);
    p.drawEllipse(screenOf(index), r, r);
  }
  if (hasMovePoint_ != 0) {
    const cv::Point2d h = t.realtoscreen({movepoint_.x(), movepoint_.y()});
    p.setBrush(Qt::yellow);
    p.drawEllipse(QPointF(h.x, h.y), r, r);
  }
  // The point the arrow keys move, while the keyboard is on this view.
  if (hasFocus() && pointselected_ == kNone && nudgeTarget_ != kNone) {
    QPointF at;
    if (nudgeTarget_ == kMoveHandle) {
      const cv::Point2d h = t.realtoscreen({movepoint_.x(), movepoint_.y()});
      at = QPointF(h.x, h.y);
    } else if (static_cast<std::size_t>(nudgeTarget_) < arrpoint_.size()) {
      at = screenOf(nudgeTarget_);
    }
    p.setPen(QPen(ColorConfig::activeColor(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, r + 3, r + 3);
  }
}

void PointEditorSubView::drawAnother(QPainter& p, const QRectF& box) {
  QPainterPath circle;
  circle.addEllipse(box);
  // This replaces the clip set by paintEvent(), which excludes exactly this circle.
  p.setClipPath(circle);
  drawClip(p, magnifiedTransform(box));
  // The pen is centred on the circle's edge and the clip cuts away its outer half, so about 2.5 of
  // the 5 pixels remain visible.
  p.setPen(QPen(Qt::white, 5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(box);
}

void PointEditorSubView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(rect());
  const QRectF box = magnifierRect();
  if (!box.isEmpty()) {
    // The magnifier's circle stays clear of the overlay at the normal zoom:
    // the photo view's magnified photo shows there.
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath circle;
    circle.addEllipse(box);
    p.setClipPath(outside.subtracted(circle));
  }
  drawClip(p, view_);
  // Drawn last, because it changes the painter's clip and does not restore it.
  if (!box.isEmpty()) drawAnother(p, box);
}
