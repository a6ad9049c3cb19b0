/*
 * Draws one picture cell and sorts mouse input into taps and long presses. A left press darkens
 * the cell and starts a timer; whichever comes first, release, timeout or leaving the cell,
 * decides the outcome. pressed_ says a press is still live, and heldLong_ that it has already been
 * reported as long.
 */
#include "faces/GalleryThumbnail.h"

#include <QMouseEvent>
#include <QPainter>

GalleryThumbnail::GalleryThumbnail(QWidget* parent) : QWidget(parent) {
  setObjectName("acell");
  setCursor(Qt::PointingHandCursor);
  longPress_.setSingleShot(true);
  longPress_.setInterval(kLongPressMs);
  connect(&longPress_, &QTimer::timeout, this, [this] {
    if (!pressed_) return;
    // Set before the signal, so that a release or leave arriving while the receiver runs is
    // already treated as part of a long press.
    heldLong_ = true;
    emit longPressed(this);
  });
}

void GalleryThumbnail::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void GalleryThumbnail::setDarkened(bool dark) {
  overlay_ = dark ? 0.5 : 0.0;
  update();
}

void GalleryThumbnail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (picture_.isNull()) {
    p.fillRect(rect(), QColor(225, 225, 230));
  } else {
    // Fills the cell, keeping the picture's shape (the sides are cut).
    QSize scaled = picture_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The overflow is split evenly by a negative offset: a 200x100 picture in a 75 pixel cell
    // scales to 150x75 and starts at x = -37.
    QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.setClipRect(rect());
    p.drawPixmap(target, picture_);
  }
  if (overlay_ > 0) p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(overlay_ * 255)));
}

void GalleryThumbnail::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // Ends a pending left press first, so its timer cannot report a second long press. It may also
    // lift the overlay, so the darkening has to follow.
    cancelTouch();
    setDarkened(true);
    emit longPressed(this);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  heldLong_ = false;
  setDarkened(true);
  longPress_.start();
}

void GalleryThumbnail::mouseReleaseEvent(QMouseEvent* event) {
  // A press that was cancelled has cleared pressed_, so its release is not a tap.
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  longPress_.stop();
  if (heldLong_) return;  // the long press keeps the overlay for its sheet
  setDarkened(false);
  if (rect().contains(event->position().toPoint())) emit tapped(this);
}

void GalleryThumbnail::mouseMoveEvent(QMouseEvent* event) {
  // Qt keeps sending moves to the pressed widget outside its bounds. Coming back inside does not
  // revive the press.
  if (pressed_ && !heldLong_ && !rect().contains(event->position().toPoint())) cancelTouch();
}

void GalleryThumbnail::leaveEvent(QEvent*) {
  if (pressed_ && !heldLong_) cancelTouch();
}

void GalleryThumbnail::cancelTouch() {
  pressed_ = false;
  longPress_.stop();
  // After a long press the overlay stays for whoever handles the signal to clear.
  if (!heldLong_) setDarkened(false);
}
