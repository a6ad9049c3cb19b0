#pragma once
// The trim screen's full-width strip of the whole source: previews, the
// range between its handles, and the play head, all draggable.
//
// Time t lies at x = (width - 20) * t / duration + 10; a drag of dx moves a
// time by duration * dx / (width - 20). N = floor((width - 20) / height) + 1
// previews sit side by side, each (width - 20) / N wide. A drag ends with
// startMoved, playHeadMoved, endMoved or, for the whole range, rangeMoved.
#include "music/ScrubberBase.h"

class TrimOverviewStrip : public ScrubberBase {
  Q_OBJECT
 public:
  enum class Part { None, Start, End, PlayHead, Range };

  explicit TrimOverviewStrip(QWidget* parent = nullptr);

  double xForTime(double t) const override;
  double timeForDx(double dx) const;
  int N() const;
  double W() const;
  // The play head picture's width: height * 120 / 275.
  double playHeadWidth() const { return height() * 120.0 / 275.0; }
  std::vector<double> previewTimes() const override;
  QSize waveformSize() const override;
  // What a press at x would drag.
  Part partAt(double x) const;
  // True while a drag is on (outside changes of the play head then wait).
  bool bstop() const { return dragging_ != Part::None; }

  void setPlayTime(float t) override;

 signals:
  void startMoved(float seconds);
  void playHeadMoved(float seconds);
  void endMoved(float seconds);
  void rangeMoved(float start, float end);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Part dragging_ = Part::None;
  double pressX_ = 0;
  float pressSt_ = 0, pressEt_ = 0, pressPlay_ = 0;
};
