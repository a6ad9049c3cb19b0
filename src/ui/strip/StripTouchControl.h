#pragma once
// A control of the face strip and the tool bar: mouse press, release and
// cancel play the role of touch down, touch up inside / outside and touch
// cancel. A press starts tracking only inside touchArea().
#include <QWidget>

class QPropertyAnimation;

class StripTouchControl : public QWidget {
  Q_OBJECT
 public:
  explicit StripTouchControl(QWidget* parent = nullptr);

  // 1 selected (or pressed), 0 normal.
  int mode() const { return mode_; }
  void setMode(int mode);
  // The mode before the current touch.
  int oldmode() const { return oldmode_; }

  // Whether presses start a touch at all (blank cells are not touchable).
  bool touchable() const { return touchable_; }
  void setTouchable(bool touchable);

  // True between touch down and the end of that touch.
  bool isTracking() const { return tracking_; }
  // Ends the current touch as a touch cancel (used when the press turns into
  // scrolling or a drag). Nothing happens when no touch is tracked.
  void cancelTouch();

  // The part of the control that reacts to presses (the whole control unless
  // a subclass says otherwise), in the control's coordinates.
  virtual QRect touchArea() const { return rect(); }

  // The tap feedback: opacity 0.2, back to 1.0 over 0.3 s.
  void flashOpacity();
  // Current opacity (1.0 when no feedback runs).
  qreal opacity() const;

 protected:
  // Touch handlers; the default behaviour is the plain control's:
  // down stores oldmode and selects, up outside and cancel restore oldmode.
  virtual void touchDown();
  virtual void touchUpInside() = 0;
  virtual void touchUpOutside();
  virtual void touchCancel();
  virtual void modeChanged() { update(); }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  void setOldmode(int oldmode) { oldmode_ = oldmode; }

 private:
  int mode_ = 0;
  int oldmode_ = 0;
  bool touchable_ = true;
  bool tracking_ = false;
  QPropertyAnimation* flash_ = nullptr;
};
