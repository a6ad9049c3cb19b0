#pragma once
// A number with a slider beside its spin box: the slider jumps to a click and
// the value can be typed; both show the same value. `edited` is sent for the
// user's changes only (not for setValue).
#include <QWidget>

class QDoubleSpinBox;
class QSlider;

class ValueField : public QWidget {
  Q_OBJECT
 public:
  ValueField(const QString& name, const QString& description, double minimum, double maximum, double step,
             const QString& suffix, QWidget* parent = nullptr);
  double value() const;
  void setValue(double value);
  QDoubleSpinBox* spinBox() const { return spin_; }
  QSlider* slider() const { return slider_; }

 signals:
  void edited(double value);

 private:
  QDoubleSpinBox* spin_;
  QSlider* slider_;
  double step_;
  bool setting_ = false;
};
