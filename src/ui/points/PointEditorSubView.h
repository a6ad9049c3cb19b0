#pragma once
// The layer above the photo: the contour lines and the points, the move
// handle, the magnifier's overlay, and all input (drag a point, drag the
// move handle, pan on empty space, zoom with the wheel or a pinch, nudge the
// last picked point with the arrow keys).
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "platform/Image.h"
#include "points/PointMoves.h"

class PointGLView;
class QPainter;

class PointEditorSubView : public QWidget {
  Q_OBJECT
 public:
  using PointList = pointedit::PointList;
  // pointselected values besides a point index.
  static constexpr int kNone = -1;
  static constexpr int kMoveHandle = -2;

  explicit PointEditorSubView(QWidget* parent = nullptr);

  // The photo; the view shows it whole, centred.
  void setImage(const fyrnel::Image& image);
  // Zooms so that the face box (photo coordinates) fills the view, centred.
  void updateFaceRect(const QRectF& r);
  // The move handle (photo coordinates).
  void useMovePoint(const QPointF& p);
  void setArrpoint(const PointList& points);
  // Every point at once (points read from a file), as a drag changes them:
  // marked changed and announced by pointsMoved.
  void replacePoints(const PointList& points);
  const PointList& arrpoint() const { return arrpoint_; }
  // 1: key-point mode (followers move with key points); 0: every point alone.
  void setMode(int mode);
  int mode() const { return mode_; }
  // 1 once any point has been moved.
  int ischanged() const { return ischanged_; }
  void setGlview(PointGLView* view);

  // View transform: screen = real x scale + (offx, offy).
  const pointedit::ViewTransform& viewTransform() const { return view_; }
  void setViewTransform(float scale, float offx, float offy);
  QPointF realtoscreen(const cv::Point2d& p) const;
  cv::Point2d screentoreal(const QPointF& p) const;
  double realxtoscreen(double x) const { return view_.realxtoscreen(x); }
  double realytoscreen(double y) const { return view_.realytoscreen(y); }
  double screenxtoreal(double x) const { return view_.screenxtoreal(x); }
  double screenytoreal(double y) const { return view_.screenytoreal(y); }

  int pointselected() const { return pointselected_; }
  bool hasMovePoint() const { return hasMovePoint_ != 0; }
  QPointF movepoint() const { return movepoint_; }
  bool pinchEnabled() const { return pinEnabled_; }
  bool panEnabled() const { return panEnabled_; }
  // The magnifier's circle box while a point is held (logical pixels of the view), else empty.
  QRectF magnifierRect() const;
  // The point (or kMoveHandle) the arrow keys move: the last one picked.
  int nudgeTarget() const { return nudgeTarget_; }

  // Touch handlers; mouse and touch input arrive here with the number of
  // touches down.
  void touchesBegan(const QPointF& q, int touches);
  void touchesMoved(const QPointF& q, int touches);
  void touchesEnded();
  void touchesCancelled();
  // Pinch: the touches' centroid and the gesture's scale since it began.
  void scale(Qt::GestureState state, const QPointF& centroid, double gestureScale, int touches);
  // Pan: the gesture's translation since it began.
  void move(Qt::GestureState state, const QPointF& translation);
  // Zooms by the factor keeping the photo point under `centre` in place.
  void zoomAt(const QPointF& centre, double factor);
  // Moves the nudge target by (dx, dy) photo pixels, as a drag would.
  void nudge(double dx, double dy);

 signals:
  void pointsMoved();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void redisplay();
  void fitImage();
  void fitFaceRect();
  void updatePhotoView();
  void updateCursor(const QPointF& q);
  void drawClip(QPainter& p, const pointedit::ViewTransform& t);
  void drawAnother(QPainter& p, const QRectF& box);
  QRectF magnifierBox(const QPointF& p) const;
  pointedit::ViewTransform magnifiedTransform(const QRectF& box) const;
  bool handleTouch(QEvent* event);
  bool handleGesture(QEvent* event);
  bool handleNativeGesture(QEvent* event);

  pointedit::ViewTransform view_;
  float sw = 0, sh = 0;  // view size, points
  float iw = 0, ih = 0;  // photo size, image points
  int pointselected_ = kNone;
  QPointF ptstart;
  cv::Point2d realptstart;
  QPointF panptstart;
  float panstartoffx = 0, panstartoffy = 0;
  QPointF pinptstart;
  float pinstartoffx = 0, pinstartoffy = 0, pinscale = 1;
  QRectF facerect;
  int hasMovePoint_ = 0;
  QPointF movepoint_;
  int ischanged_ = 0;
  int mode_ = 1;
  fyrnel::Image image_;
  PointList arrpoint_;
  PointList moveArray;
  QPointer<PointGLView> glview_;
  bool pinEnabled_ = true;
  bool panEnabled_ = true;

  // Desktop input state.
  bool needsFit_ = false;
  bool panning_ = false;
  QPointF panPress_;
  bool pinching_ = false;
  double nativeScale_ = 1;
  int nudgeTarget_ = kNone;
};
