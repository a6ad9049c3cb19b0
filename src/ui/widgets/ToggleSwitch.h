#pragma once
// An on/off switch (51 x 31, sky blue when on). A checkable button: `clicked`
// and `toggled` report the user's changes, setChecked changes it silently for
// `clicked` (toggled follows every change, as with any checkable button).
#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(qreal knob READ knob WRITE setKnob)
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(51, 31); }
  qreal knob() const { return knob_; }
  void setKnob(qreal at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  void checkStateSet() override;
  void nextCheckState() override;

 private:
  void moveKnob(bool animated);
  qreal knob_ = 0;  // 0 off, 1 on
};
