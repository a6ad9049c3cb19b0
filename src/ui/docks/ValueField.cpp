/*
 * Keeps a slider and a spin box on one value. The spin box holds the value itself; the slider
 * counts whole steps, so its position times step_ is the value. Whichever the user moves sets the
 * other under setting_, which stops the echo, and then sends edited once.
 */
#include "docks/ValueField.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSlider>

#include <cmath>

namespace {
// A click on the groove puts the handle there (not a page further).
class JumpSlider : public QSlider {
 public:
  using QSlider::QSlider;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      QStyleOptionSlider option;
      initStyleOption(&option);
      const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
      if (!handle.contains(event->position().toPoint())) {
        const int span = width() - handle.width();
        // Half the handle is taken off so that it lands centred under the pointer. With a width of
        // 200 and a handle of 20, a click at x = 110 gives 100 of a span of 180.
        const int at = static_cast<int>(event->position().x()) - handle.width() / 2;
        setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), at, span, option.upsideDown));
      }
    }
    // The handle is now under the pointer, so the same press can go on as a drag.
    QSlider::mousePressEvent(event);
  }
};
}  // namespace

ValueField::ValueField(const QString& name, const QString& description, double minimum, double maximum, double step,
                       const QString& suffix, QWidget* parent)
    : QWidget(parent), step_(step) {
  spin_ = new QDoubleSpinBox(this);
  spin_->setRange(minimum, maximum);
  spin_->setSingleStep(step);
  spin_->setDecimals(step < 0.1 ? 2 : 1);
  spin_->setSuffix(suffix);
  spin_->setAccessibleName(name);
  spin_->setAccessibleDescription(description);
  slider_ = new JumpSlider(Qt::Horizontal, this);
  // Rounded, not cut off: 0.3 / 0.1 comes out just below 3 in floating point.
  slider_->setRange(static_cast<int>(std::lround(minimum / step)), static_cast<int>(std::lround(maximum / step)));
  slider_->setAccessibleName(name);
  slider_->setAccessibleDescription(description);
  slider_->setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(slider_, 1);
  row->addWidget(spin_);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    if (setting_) return;
    setting_ = true;
    spin_->setValue(v * step_);
    setting_ = false;
    emit edited(spin_->value());
  });
  connect(spin_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (setting_) return;
    setting_ = true;
    // A typed value between two steps stays as typed: with a step of 0.5, 1.2 puts the slider on 2
    // and setting_ keeps 1.0 from being written back.
    slider_->setValue(static_cast<int>(std::lround(v / step_)));
    setting_ = false;
    emit edited(v);
  });
}

double ValueField::value() const { return spin_->value(); }

void ValueField::setValue(double value) {
  setting_ = true;
  spin_->setValue(value);
  // Read back from the spin box, which has limited the value to its range.
  slider_->setValue(static_cast<int>(std::lround(spin_->value() / step_)));
  setting_ = false;
}
