/*
 * Holds the times, mode and previews of a strip and paints them. The setters clamp their input and
 * ask for a repaint, through timesChanged when the length or range is set so that a subclass can
 * react. Subclasses supply xForTime, which places the range drawing. Their paint code should draw
 * previews, range and play head in that order, since each covers the one before.
 */
#include "music/ScrubberBase.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// TrimOverviewStrip has its own constant of this value for hit tests; the two must agree, or
// clicks would miss the drawn handles.
constexpr double kHandleWidth = 10;
}

QColor ScrubberBase::sccolor() { return QColor(236, 64, 122); }

ScrubberBase::ScrubberBase(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background, so a subclass must paint its whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScrubberBase::setDuration(float duration) {
  duration_ = duration < 0.1f ? 1.0f : duration;
  // Each bound rests on the one before: length, then end, then start. Shortening 10 s to 8 turns a
  // range of 5 to 10 into 5 to 8; lengthening does not move the end.
  et_ = std::min(et_, duration_);
  st_ = std::clamp(st_, 0.0f, et_);
  playt_ = std::clamp(playt_, 0.0f, duration_);
  timesChanged();
}

void ScrubberBase::setStartTime(float t) {
  st_ = std::clamp(t, 0.0f, et_);
  timesChanged();
}

void ScrubberBase::setEndTime(float t) {
  et_ = std::clamp(t, st_, duration_);
  timesChanged();
}

void ScrubberBase::setTimes(float st, float et) {
  // The end goes first because the start is clamped to it. Going from 10-20 to 30-40 with
  // setStartTime and then setEndTime would stop the start at 20.
  et_ = std::min(et, duration_);
  st_ = std::clamp(st, 0.0f, et_);
  timesChanged();
}

void ScrubberBase::setPlayTime(float t) {
  playt_ = std::clamp(t, 0.0f, duration_);
  update();
}

void ScrubberBase::setMode(int mode) {
  mode_ = mode == 1 ? 1 : 0;
  update();
}

void ScrubberBase::setPreviewFrames(const std::vector<QImage>& frames) {
  frames_ = frames;
  // drawPreviews prefers a waveform, so an old one would hide the new frames.
  waveform_ = QImage();
  update();
}

void ScrubberBase::setWaveform(const QImage& waveform) {
  waveform_ = waveform;
  frames_.clear();
  update();
}

void ScrubberBase::drawPreviews(QPainter& p, double x0, double span, double fw) const {
  if (!waveform_.isNull()) {
    p.drawImage(QRectF(x0, 0, span, height()), waveform_, QRectF(waveform_.rect()));
    return;
  }
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const QImage& f = frames_[i];
    const QRectF slot(x0 + fw * static_cast<double>(i), 0, fw, height());
    // A null frame is skipped but still uses up its index, so later frames stay at their times.
    if (slot.right() < 0 || slot.left() > width() || f.isNull()) continue;
    // Filled into its slot, centred.
    QSizeF s = QSizeF(f.size()).scaled(slot.size(), Qt::KeepAspectRatioByExpanding);
    // Maps the slot back into the frame's own pixels: a 160 x 90 frame in a 44 x 44 slot shows its
    // middle 90 x 90.
    QRectF src((s.width() - slot.width()) / 2 * f.width() / s.width(), (s.height() - slot.height()) / 2 * f.height() / s.height(),
               slot.width() * f.width() / s.width(), slot.height() * f.height() / s.height());
    p.drawImage(slot, f, src);
  }
}

void ScrubberBase::drawRange(QPainter& p) const {
  const double xs = xForTime(st_), xe = xForTime(et_);
  const double h = height();
  const QColor shade(0, 0, 0, 128);
  QPen outline(sccolor(), 3);
  outline.setJoinStyle(Qt::MiterJoin);
  if (mode_ == 0) {
    p.fillRect(QRectF(-1, 0, xs - kHandleWidth + 1, h), shade);
    p.fillRect(QRectF(xe + kHandleWidth, 0, width() - xe - kHandleWidth + 1, h), shade);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    // The inset of 1.5 is half the pen width, which keeps the stroke inside the strip.
    p.drawRect(QRectF(xs, 1.5, xe - xs, h - 3));
  } else {
    p.fillRect(QRectF(xs, 0, xe - xs, h), shade);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    // The outer edges lie 2 pixels beyond the widget, so the outline stays open at the strip's
    // ends.
    p.drawRect(QRectF(-2, 1.5, xs - kHandleWidth + 2, h - 3));
    p.drawRect(QRectF(xe + kHandleWidth, 1.5, width() - xe - kHandleWidth + 2, h - 3));
  }
  // Handles: the left one ends at the start, the right one begins at the end.
  p.setPen(Qt::NoPen);
  p.setBrush(sccolor());
  QPainterPath left, right;
  left.addRoundedRect(QRectF(xs - kHandleWidth, 0, kHandleWidth, h), 3, 3);
  right.addRoundedRect(QRectF(xe, 0, kHandleWidth, h), 3, 3);
  p.drawPath(left);
  p.drawPath(right);
  p.setPen(QPen(QColor(255, 255, 255, 220), 1.5, Qt::SolidLine, Qt::RoundCap));
  for (double x : {xs - kHandleWidth / 2, xe + kHandleWidth / 2}) p.drawLine(QPointF(x, h * 0.32), QPointF(x, h * 0.68));
}

void ScrubberBase::drawPlayHead(QPainter& p, double x, double w) const {
  const double h = height();
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(x - w / 2, -1, w, h + 2), w / 2, w / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(sccolor());
  p.drawRect(QRectF(x - 0.75, 3, 1.5, h - 6));
}

QImage drawWaveformImage(const std::vector<float>& levels, const QSize& size, const QColor& colour) {
  // No size gives a null image, while missing levels give a transparent one; loadPreviews tells
  // these apart with isNull.
  if (size.isEmpty()) return {};
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  if (levels.empty()) return img;
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const double mid = size.height() / 2.0;
  const double colw = static_cast<double>(size.width()) / static_cast<double>(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // At a height of 44, a level of 0.5 gives 0.5 * 20 = 10 each way. The minimum of 0.5 keeps
    // silence visible as a thin line.
    const double half = std::max(0.5, levels[i] * (mid - 2));
    p.drawRect(QRectF(colw * static_cast<double>(i), mid - half, std::max(1.0, colw), 2 * half));
  }
  return img;
}
