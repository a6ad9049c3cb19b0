/*
 * Draws a centred card that opens and closes as a scaled picture of itself. Opening and closing
 * both go through run(), which hides the real card, animates scale and opacity, and hands over to
 * a callback at the end. While a snapshot exists paintEvent draws it; otherwise the card widget
 * shows itself.
 */
#include "music/MusicPanel.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/KitAnimation.h"

namespace {

// The card's own look: white at half opacity with rounded corners.
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 128));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

}  // namespace

MusicPanel* MusicPanel::show(QWidget* over, const QSize& size) {
  auto* panel = new MusicPanel(over, size);
  panel->present();
  return panel;
}

MusicPanel::MusicPanel(QWidget* over, const QSize& size) : Overlay(over, QColor(0, 0, 0, 0)), size_(size) {
  card_ = new Card(this);
  card_->resize(size);
}

void MusicPanel::layoutContent() {
  card_->setGeometry(QRect(QPoint((width() - size_.width()) / 2, (height() - size_.height()) / 2), size_));
}

QRect MusicPanel::contentRect() const { return card_->geometry(); }

void MusicPanel::run(double fromScale, double toScale, double fromOpacity, double toOpacity,
                     std::function<void()> finished) {
  // The card is drawn from a picture of itself while it grows or shrinks.
  snapshot_ = card_->grab();
  // Hidden only after the grab, so the live controls are not drawn beside the scaled picture.
  card_->hide();
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(kAnimationMs);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->setEasingCurve(QEasingCurve::InOutQuad);
  connect(anim, &QVariantAnimation::valueChanged, this, [this, fromScale, toScale, fromOpacity, toOpacity](const QVariant& v) {
    const double f = v.toDouble();
    scale_ = fromScale + (toScale - fromScale) * f;
    opacity_ = fromOpacity + (toOpacity - fromOpacity) * f;
    update();
  });
  // The snapshot goes before the callback, so a card shown by it is not painted twice.
  connect(anim, &QVariantAnimation::finished, this, [this, finished] {
    scale_ = 1;
    opacity_ = 1;
    snapshot_ = QPixmap();
    if (finished) finished();
  });
  anim_ = anim;
  scale_ = fromScale;
  opacity_ = fromOpacity;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MusicPanel::animateIn() {
  run(0.05, 1.0, 0.0, 1.0, [this] { card_->show(); });
}

void MusicPanel::close(std::function<void()> closed) {
  // A second close is ignored and its callback is never called.
  if (closingPanel_) return;
  closingPanel_ = true;
  auto remove = [self = QPointer<MusicPanel>(this), closed] {
    if (self) self->dismissOverlay();
    if (closed) closed();
  };
  // Stopping midway does not emit finished, so the opening's callback cannot show the card again
  // during the closing.
  if (anim_) anim_->stop();
  if (ui::animationsEnabled() && isVisible()) {
    run(1.0, 5.0, 1.0, 0.0, remove);
  } else {
    remove();
  }
}

void MusicPanel::paintEvent(QPaintEvent* event) {
  Overlay::paintEvent(event);
  if (snapshot_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(std::clamp(opacity_, 0.0, 1.0));
  // Scaled about the card's centre: halfway through closing the scale is 3, so a 200 by 100 card
  // is drawn 600 by 300 at opacity 0.5.
  const QPointF c = QRectF(card_->geometry()).center();
  const QSizeF s = QSizeF(size_) * scale_;
  p.drawPixmap(QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height()), snapshot_,
               QRectF(snapshot_.rect()));
}
