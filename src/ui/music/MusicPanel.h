#pragma once
// The music editor's pop-up panel: a rounded card (white at half opacity,
// corner radius 10) in the middle of the window over a transparent cover.
// It opens growing from 0.05 of its size and fading in, and closes growing
// to 5 times its size and fading out, 0.3 s each; a tap outside the card or
// Escape asks the owner to close it.
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

#include "widgets/Overlay.h"

class MusicPanel : public Overlay {
  Q_OBJECT
 public:
  static constexpr int kAnimationMs = 300;

  static MusicPanel* show(QWidget* over, const QSize& size);

  // Holds the panel's controls (coordinates inside the card).
  QWidget* card() const { return card_; }
  // Animates out, removes the panel, then calls `closed`.
  void close(std::function<void()> closed);
  bool isClosing() const { return closingPanel_; }
  bool isAnimating() const { return anim_ && anim_->state() == QAbstractAnimation::Running; }
  // The drawn scale and opacity of the card while animating (1 otherwise).
  double shownScale() const { return scale_; }
  double shownOpacity() const { return opacity_; }

 signals:
  void closeRequested();

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void tappedOutside() override { emit closeRequested(); }
  void escapePressed() override { emit closeRequested(); }
  void animateIn() override;
  void animateOut(std::function<void()> done) override { done(); }
  void paintEvent(QPaintEvent* event) override;

 private:
  MusicPanel(QWidget* over, const QSize& size);
  void run(double fromScale, double toScale, double fromOpacity, double toOpacity, std::function<void()> finished);

  QWidget* card_;
  QSize size_;
  QPixmap snapshot_;
  QPointer<QVariantAnimation> anim_;
  double scale_ = 1;
  double opacity_ = 1;
  bool closingPanel_ = false;
};
