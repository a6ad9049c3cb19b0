/*
 * Draws the switch from one number, the knob position between 0 and 1, which sets both the knob's
 * place and the blend of the track colour. Checked state and knob are separate: Qt's hooks call
 * moveKnob after a change, which jumps for setChecked and slides for a click. A slide writes the
 * "knob" property, and each write repaints.
 */
#include "widgets/ToggleSwitch.h"

#include <QPainter>
#include <QPropertyAnimation>

#include "widgets/KitAnimation.h"
#include "widgets/KitStyle.h"

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(51, 31);
}

void ToggleSwitch::setKnob(qreal at) {
  knob_ = at;
  update();
}

void ToggleSwitch::checkStateSet() { moveKnob(false); }

void ToggleSwitch::nextCheckState() {
  QAbstractButton::nextCheckState();
  moveKnob(true);
}

void ToggleSwitch::moveKnob(bool animated) {
  const qreal target = isChecked() ? 1.0 : 0.0;
  if (!animated || !ui::animationsEnabled() || !isVisible()) {
    setKnob(target);
    return;
  }
  // Starting from the current position rather than from 0 or 1 lets a click in mid-slide turn the
  // knob round without a jump.
  auto* a = new QPropertyAnimation(this, "knob", this);
  a->setDuration(ui::kTransitionMs * 3 / 4);
  a->setStartValue(knob_);
  a->setEndValue(target);
  a->setEasingCurve(QEasingCurve::OutCubic);
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor off(255, 255, 255, 50);
  QColor on = kit::tintColor();
  QColor fill(off.red() + (on.red() - off.red()) * knob_, off.green() + (on.green() - off.green()) * knob_,
              off.blue() + (on.blue() - off.blue()) * knob_, off.alpha() + (on.alpha() - off.alpha()) * knob_);
  if (!isEnabled()) fill.setAlpha(fill.alpha() / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // At 51 x 31 the track is 50 x 30 and the knob 26 wide, so its left edge travels 20 pixels, from
  // 2.5 to 22.5.
  const qreal d = track.height() - 4;
  const qreal x = track.left() + 2 + (track.width() - 4 - d) * knob_;
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(QRectF(x, track.top() + 3, d, d));
  p.setBrush(isDown() ? QColor(235, 235, 240) : QColor(Qt::white));
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(on.lighter(140), 1.5));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  }
}
