#pragma once
// The trim screen's magnified strip: N = min(whole seconds, 100) previews,
// each as wide as the strip is high (H), side by side after a leading pad of
// half the strip's width, scrolled horizontally under a fixed centre line.
// Time t lies at content x = pad + N * H * t / duration; the time under the
// centre line is offset * duration / (N * H).
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "music/ScrubberBase.h"

class TrimZoomStrip : public ScrubberBase {
  Q_OBJECT
 public:
  explicit TrimZoomStrip(QWidget* parent = nullptr);

  int N() const;
  // Leading pad: half the strip's width.
  double nW() const { return width() / 2.0; }
  double contentWidth() const { return N() * static_cast<double>(H()) + width(); }
  double offset() const { return offset_; }
  // Scrolls without telling anyone (as the screen's own moves do).
  void setOffset(double offset);
  // The time under the centre line.
  float currentTime() const;
  // Plays head = t, scrolled (animated when animations are on) so that t
  // lies under the centre line.
  void setPlayTime(float t) override;
  bool isDragging() const { return dragging_; }

  double xForTime(double t) const override;
  std::vector<double> previewTimes() const override;
  QSize waveformSize() const override;

 signals:
  // The user started scrolling (the player pauses).
  void draggingBegan();
  // The user's scrolling ended at that time under the centre line.
  void scrollEnded(float t);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timesChanged() override;

 private:
  double maxOffset() const { return N() * static_cast<double>(H()); }

  double offset_ = 0;
  bool dragging_ = false;
  double pressX_ = 0;
  double pressOffset_ = 0;
  QPointer<QVariantAnimation> scrollAnim_;
  QTimer wheelEnd_;
};
