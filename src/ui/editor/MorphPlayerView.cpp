/*
 * Shows the morph player's frames in a widget and turns clicks into taps. present() only notes
 * which target holds the newest frame and asks for a repaint; the paint event then copies that
 * target's pixels into frame_ and draws it. pending_ joins the two halves: it is a borrowed
 * pointer to one of the player's targets, so it is cleared before the player rebuilds or frees
 * them.
 */
#include "editor/MorphPlayerView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

#include "editor/QtFrameTicker.h"
#include "platform/gl/GLContext.h"

namespace {

fyrnel::ViewFrame viewFrame(const QRect& r) {
  return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
          static_cast<float>(r.height())};
}

// Whether the GL can hand pixels over in the byte order of Qt's native
// premultiplied format, which paints without a per-pixel conversion.
bool canReadBgra() {
  fyrnel::GLLock lock;
  const auto* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return ext != nullptr && std::strstr(ext, "GL_EXT_read_format_bgra") != nullptr;
}

}  // namespace

MorphPlayerView::MorphPlayerView(const QRect& frame, int scale, const fyrnel::MorphSettings& settings, QWidget* parent)
    : QWidget(parent) {
  scale_ = std::max(1, scale);
  setGeometry(frame);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  auto ticker = std::make_unique<QtFrameTicker>();
  // The raw pointer is taken before the move, because ticker is empty once the player owns the
  // object.
  ticker_ = ticker.get();
  player_ = std::make_unique<fyrnel::MorphPlayer>(viewFrame(frame), settings, scale_, std::move(ticker));
  player_->setPresentHook(this);
  bgraRead_ = canReadBgra();
}

MorphPlayerView::~MorphPlayerView() {
  pending_ = nullptr;
  player_->setPresentHook(nullptr);
  player_->setDelegate(nullptr);
  player_.reset();
}

void MorphPlayerView::reframe(const QRect& frame) {
  pending_ = nullptr;
  setGeometry(frame);
  player_->reframe(viewFrame(frame));
  update();
}

void MorphPlayerView::resetStats() {
  stats_ = {};
  // With -1 the next read-back only sets the starting point and counts nothing as painted or
  // skipped.
  shownFrame_ = -1;
}

void MorphPlayerView::present(const fyrnel::FrameBufferObject& view) {
  // The player may present the same frame twice in one tick; the read-back
  // waits for the paint, so each painted frame is read once.
  pending_ = &view;
  // Rounding keeps float error from dropping a frame number: 0.0999 s gives 2.997 and so frame 3,
  // where truncation would give 2.
  pendingFrame_ = static_cast<int>(std::lround(player_->currentTime() * 30.0f));
  pendingWhilePlaying_ = player_->isPlaying();
  ++stats_.presents;
  update();
}

void MorphPlayerView::readBack() {
  const fyrnel::FrameBufferObject* view = pending_;
  pending_ = nullptr;
  if (view == nullptr || view->width == 0 || view->height == 0) return;
  const int w = static_cast<int>(view->width);
  const int h = static_cast<int>(view->height);
  const QImage::Format format = bgraRead_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGBA8888_Premultiplied;
  if (frame_.width() != w || frame_.height() != h || frame_.format() != format) {
    frame_ = QImage(w, h, format);
    frame_.setDevicePixelRatio(scale_);
  }
  {
    fyrnel::GLLock lock;
    glBindFramebuffer(GL_FRAMEBUFFER, view->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Both formats take four bytes a pixel, so an image row is exactly w * 4 bytes and GL's rows
    // fill bits() without gaps.
    glReadPixels(0, 0, w, h, bgraRead_ ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, frame_.bits());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // GL rows run bottom to top.
  frame_.mirror(false, true);
  ++stats_.readbacks;
  if (pendingWhilePlaying_ && shownFrame_ >= 0 && pendingFrame_ > shownFrame_) {
    ++stats_.painted;
    // Going from frame 10 to 13 adds one painted and two skipped, 11 and 12. A repeated frame or a
    // jump back adds to neither.
    stats_.skipped += pendingFrame_ - shownFrame_ - 1;
  }
  shownFrame_ = pendingFrame_;
}

void MorphPlayerView::paintEvent(QPaintEvent*) {
  if (pending_ != nullptr) readBack();
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!frame_.isNull()) p.drawImage(QPointF(0, 0), frame_);
}

void MorphPlayerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  pressPos_ = event->position().toPoint();
  event->accept();
}

void MorphPlayerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  pressed_ = false;
  event->accept();
  const QPoint d = event->position().toPoint() - pressPos_;
  // A move of exactly kTapSlop on either axis still counts, and the release must also fall inside
  // the widget.
  if (std::abs(d.x()) <= kTapSlop && std::abs(d.y()) <= kTapSlop && rect().contains(event->position().toPoint())) {
    player_->handleTap();
  }
}
