#pragma once
// A horizontally scrolling view without scroll indicators: the face strip and
// the tool bar lay their cells out on contentView() and scroll it.
//
// The mouse wheel scrolls; dragging with the mouse anywhere that no control
// keeps for itself pans the content. A press on a control that then moves
// further than the drag distance is handed to scrolling and the control's
// touch is cancelled (touches "may be cancelled by scrolling").
#include <QColor>
#include <QRectF>
#include <QWidget>

class QPropertyAnimation;
class StripTouchControl;

class StripScrollView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal contentOffset READ contentOffset WRITE applyOffset)
 public:
  explicit StripScrollView(QWidget* parent = nullptr);

  QWidget* contentView() const { return content_; }

  // The bar's background (the strip is black, the tool bar grey).
  void setBackgroundColor(const QColor& colour);
  QColor backgroundColor() const;

  // Horizontal scroll position (0 .. maxOffset()).
  qreal contentOffset() const { return offset_; }
  // Moves to x (clamped); animated moves take 0.3 s.
  void setContentOffset(qreal x, bool animated);
  void setContentOffsetNow(qreal x) { setContentOffset(x, false); }
  // Where the offset ends up once a running animation finishes.
  qreal targetOffset() const;
  bool isScrollAnimating() const;

  qreal contentWidth() const { return contentWidth_; }
  void setContentWidth(qreal width);
  qreal maxOffset() const;

  // The visible part of the content, in content coordinates.
  QRectF visibleRect() const;
  // Scrolls by the least amount that brings the rectangle (content
  // coordinates) into view; nothing when it is already in view.
  void scrollRectToVisible(const QRectF& rect, bool animated);

  // Lets presses on the control pan the view once they move far enough.
  void watchControl(StripTouchControl* control);

 signals:
  void contentOffsetChanged(qreal offset);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Called after every change of the offset.
  virtual void offsetChanged() {}

 private:
  void applyOffset(qreal x);
  void updateContentGeometry();

  QWidget* content_;
  qreal offset_ = 0;
  qreal contentWidth_ = 0;
  QPropertyAnimation* animation_ = nullptr;
  // Panning with the mouse.
  bool pressed_ = false;
  bool panning_ = false;
  QPointF pressPos_;        // global
  qreal pressOffset_ = 0;
  StripTouchControl* pressedControl_ = nullptr;
};
