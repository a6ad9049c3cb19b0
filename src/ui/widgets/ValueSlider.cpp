/*
 * Maps a real range onto an integer Qt slider and keeps the exact value beside it. User input
 * moves the inner Track, whose valueChanged signal goes through fromSlider to value_, the bubble
 * and the public signal. Values set by code go the other way through setValue, with settingSlider_
 * raised so that the rounded slider position does not come back and replace the exact value. The
 * bubble is a child of the window, not of this widget, so it has to be placed, hidden and deleted
 * by hand.
 */
#include "widgets/ValueSlider.h"

#include <QAbstractSlider>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "widgets/KitStyle.h"
#include "widgets/UiImages.h"

namespace {
constexpr int kSteps = 10000;
constexpr int kThumb = 26;
}  // namespace

// The track and thumb: a press anywhere puts the thumb there and drags it.
class ValueSlider::Track : public QAbstractSlider {
 public:
  explicit Track(QWidget* parent) : QAbstractSlider(parent) {
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(kThumb + 4);
  }
  QColor minTrack = kit::tintColor();
  QColor maxTrack = QColor(255, 255, 255, 60);
  QPixmap thumb;

  // The centre stays half a thumb away from both ends. With width 200 the span is 174, so position
  // 5000 of 10000 gives 13 + 87 = 100.
  int thumbCentre() const {
    const int span = std::max(1, width() - kThumb);
    const double f = maximum() > minimum() ? double(sliderPosition() - minimum()) / (maximum() - minimum()) : 0;
    return kThumb / 2 + static_cast<int>(std::lround(span * f));
  }
  QSize sizeHint() const override { return QSize(200, kThumb + 8); }

 protected:
  // Inverse of thumbCentre: x is taken as the wanted thumb centre, and a point beyond either end
  // is clamped to that end.
  int positionAt(int x) const {
    const int span = std::max(1, width() - kThumb);
    const double f = std::clamp(double(x - kThumb / 2) / span, 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(f * (maximum() - minimum())));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return e->ignore();
    // The slider goes down before it moves, so sliderPressed comes before the first valueChanged
    // and the bubble already counts as dragging.
    setSliderDown(true);
    setSliderPosition(positionAt(qRound(e->position().x())));
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!isSliderDown()) return e->ignore();
    setSliderPosition(positionAt(qRound(e->position().x())));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!isSliderDown()) return e->ignore();
    // The last position is applied while the slider is still down, so the final valueChanged comes
    // before sliderReleased.
    setSliderPosition(positionAt(qRound(e->position().x())));
    setSliderDown(false);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cy = height() / 2;
    const int cx = thumbCentre();
    p.setPen(Qt::NoPen);
    p.setBrush(maxTrack);
    p.drawRoundedRect(QRectF(kThumb / 2 - 2, cy - 2, width() - kThumb + 4, 4), 2, 2);
    p.setBrush(isEnabled() ? minTrack : minTrack.darker(160));
    p.drawRoundedRect(QRectF(kThumb / 2 - 2, cy - 2, cx - kThumb / 2 + 2, 4), 2, 2);
    const QRect knob(cx - kThumb / 2, cy - kThumb / 2, kThumb, kThumb);
    if (!thumb.isNull()) {
      p.drawPixmap(knob, thumb);
    } else {
      p.setBrush(QColor(0, 0, 0, 50));
      p.drawEllipse(knob.translated(0, 1).adjusted(-1, -1, 1, 1));
      p.setBrush(isSliderDown() ? QColor(230, 230, 235) : QColor(Qt::white));
      p.drawEllipse(knob);
    }
    if (hasFocus()) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(kit::tintColor().lighter(130), 2));
      p.drawEllipse(knob.adjusted(-2, -2, 2, 2));
    }
  }
};

ValueSlider::ValueSlider(QWidget* parent) : QWidget(parent) {
  slider_ = new Track(this);
  slider_->setRange(0, kSteps);
  slider_->setSingleStep(kSteps / 100);
  slider_->setPageStep(kSteps / 10);
  slider_->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(slider_);
  connect(slider_, &QAbstractSlider::valueChanged, this, [this](int position) {
    if (!settingSlider_) fromSlider(position);
  });
  connect(slider_, &QAbstractSlider::sliderPressed, this, [this] {
    updateBubble();
    emit sliderPressed();
  });
  connect(slider_, &QAbstractSlider::sliderReleased, this, [this] {
    updateBubble();
    emit sliderReleased();
  });
}

// The window would otherwise keep the bubble. If the window was destroyed first, the QPointer is
// null and the delete does nothing.
ValueSlider::~ValueSlider() { delete bubble_.data(); }

QAbstractSlider* ValueSlider::slider() const { return slider_; }

QSize ValueSlider::sizeHint() const { return QSize(200, kThumb + 8); }

void ValueSlider::setRange(double minimum, double maximum) {
  // Written as a negation so that NaN bounds are caught too. It keeps the divisor in toSlider
  // above zero: a range of 5 to 5 becomes 5 to 6.
  if (!(maximum > minimum)) maximum = minimum + 1;
  min_ = minimum;
  max_ = maximum;
  setValue(value_);
}

int ValueSlider::toSlider(double value) const {
  // In a range of 0 to 2, the value 0.5 gives 0.25 * 10000 = 2500.
  return static_cast<int>(std::lround((value - min_) / (max_ - min_) * kSteps));
}

void ValueSlider::setValue(double value) {
  if (std::isnan(value)) value = min_;
  value_ = std::clamp(value, min_, max_);
  // Without the flag, fromSlider would store the value rounded to a step and emit valueChanged. In
  // a range of 0 to 1, 0.33333 would turn into 0.3333.
  settingSlider_ = true;
  slider_->setValue(toSlider(value_));
  settingSlider_ = false;
  updateBubble();
}

void ValueSlider::moveTo(double value) {
  setValue(value);
  emit valueChanged(value_);
}

void ValueSlider::fromSlider(int position) {
  value_ = min_ + (max_ - min_) * position / kSteps;
  updateBubble();
  emit valueChanged(value_);
}

void ValueSlider::setFormat(const QString& format) {
  format_ = format;
  // A formatter takes precedence in valueText, so it must go for the new format to show.
  formatter_ = nullptr;
  updateBubble();
}

void ValueSlider::setFormatter(std::function<QString(double)> formatter) {
  formatter_ = std::move(formatter);
  updateBubble();
}

QString ValueSlider::valueText() const {
  if (formatter_) return formatter_(value_);
  // The format must hold a single conversion that takes a double, because value_ is the one
  // argument passed.
  return QString::asprintf(format_.toUtf8().constData(), value_);
}

void ValueSlider::setAlwaysShowsValue(bool on) {
  always_ = on;
  updateBubble();
}

bool ValueSlider::isShowingValue() const { return bubble_ && !bubble_->isHidden(); }

void ValueSlider::setMinimumTrackColor(const QColor& colour) {
  slider_->minTrack = colour;
  slider_->update();
}

void ValueSlider::setMaximumTrackColor(const QColor& colour) {
  slider_->maxTrack = colour;
  slider_->update();
}

void ValueSlider::setThumbImage(const QString& name) {
  slider_->thumb = name.isEmpty() ? QPixmap() : ui::uiImage(name, kThumb);
  slider_->update();
}

void ValueSlider::updateBubble() {
  const bool show = isVisible() && (always_ || (popUp_ && slider_->isSliderDown()));
  if (!show) {
    if (bubble_) bubble_->hide();
    return;
  }
  QWidget* host = window();
  // The bubble is rebuilt when this widget has moved to another top-level window, since it has to
  // be a child of the window it is drawn in.
  if (!bubble_ || bubble_->parentWidget() != host) {
    delete bubble_.data();
    bubble_ = new QLabel(host);
    bubble_->setAlignment(Qt::AlignCenter);
    bubble_->setFont(kit::font(13, QFont::DemiBold));
    bubble_->setStyleSheet(QString("background: %1; color: white; border-radius: 6px; padding: 3px 8px;")
                               .arg(kit::tintColor().name()));
    bubble_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  bubble_->setText(valueText());
  bubble_->adjustSize();
  // Above the thumb's centre.
  const int x = slider_->x() + slider_->thumbCentre();
  // The bubble's position is in window coordinates, so the thumb's place in this widget is mapped
  // to the window first.
  QPoint at = mapTo(host, QPoint(x, slider_->y()));
  bubble_->move(at.x() - bubble_->width() / 2, at.y() - bubble_->height() - 4);
  bubble_->show();
  bubble_->raise();
}

void ValueSlider::resizeEvent(QResizeEvent*) { updateBubble(); }
void ValueSlider::moveEvent(QMoveEvent*) { updateBubble(); }
void ValueSlider::hideEvent(QHideEvent*) {
  if (bubble_) bubble_->hide();
}
