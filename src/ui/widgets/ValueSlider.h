#pragma once
// A horizontal slider over a real range that shows its value in a small
// bubble above the thumb while it is being moved (or always, on request).
//
// valueChanged is emitted for the user's changes only (dragging, clicking the
// track, arrow keys, moveTo); setValue changes the value silently.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QAbstractSlider;

class ValueSlider : public QWidget {
  Q_OBJECT
 public:
  explicit ValueSlider(QWidget* parent = nullptr);
  ~ValueSlider() override;

  void setRange(double minimum, double maximum);
  double minimum() const { return min_; }
  double maximum() const { return max_; }
  double value() const { return value_; }
  void setValue(double value);
  // Acts as the user moving the thumb to the value (emits valueChanged).
  void moveTo(double value);

  // printf-style format of the shown value ("%.1f" by default), or a
  // function that makes the text.
  void setFormat(const QString& format);
  void setFormatter(std::function<QString(double)> formatter);
  QString valueText() const;

  void setShowsValueWhileMoving(bool on) { popUp_ = on; }
  void setAlwaysShowsValue(bool on);
  bool isShowingValue() const;

  void setMinimumTrackColor(const QColor& colour);
  void setMaximumTrackColor(const QColor& colour);
  // The thumb's picture (a UiImages name); a white disc by default.
  void setThumbImage(const QString& name);

  // The track (mouse and keys act on it).
  QAbstractSlider* slider() const;
  QSize sizeHint() const override;

 signals:
  void valueChanged(double value);
  void sliderPressed();
  void sliderReleased();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void fromSlider(int position);
  int toSlider(double value) const;
  void updateBubble();

  class Track;
  Track* slider_;
  QPointer<QLabel> bubble_;
  double min_ = 0;
  double max_ = 1;
  double value_ = 0;
  bool settingSlider_ = false;
  bool popUp_ = true;
  bool always_ = false;
  QString format_ = "%.1f";
  std::function<QString(double)> formatter_;
};
