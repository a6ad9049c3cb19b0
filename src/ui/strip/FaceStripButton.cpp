/*
 * Paints a picture cell and turns the touch callbacks of StripTouchControl into a pop-out effect
 * and the tapped() signal. A press on a draggable cell enlarges pictureFrame_, and the three ways
 * a touch can end put it back through restorePicture(). Painting reads that frame, image_, the
 * look and the mode, so the setters here store a value and ask for a repaint. The widget and
 * renderedPicture() share drawPicture(), which keeps both renderings alike.
 */
#include "strip/FaceStripButton.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {

// Look 2: corner radius of the picture and the width of the selection border.
constexpr qreal kCornerRadius = 3;
constexpr qreal kBorderWidth = 2;
// A pressed draggable picture pops out by this much on every side.
constexpr qreal kPopOut = 10;

// Where a picture of that size lands when scaled to fit the frame.
QRectF fitted(const QSizeF& picture, const QRectF& frame) {
  if (picture.isEmpty() || frame.isEmpty()) return frame;
  // The spare space is split evenly: a 200 x 100 picture in a 55 x 55 frame becomes 55 x 27.5 and
  // starts 13.75 below the frame's top.
  QSizeF s = picture.scaled(frame.size(), Qt::KeepAspectRatio);
  return QRectF(frame.center().x() - s.width() / 2, frame.center().y() - s.height() / 2, s.width(), s.height());
}

// The picture scaled to fit the frame, clipped to rounded corners, with a
// white border drawn inside the frame when asked for.
void drawPicture(QPainter& p, const QPixmap& picture, const QRectF& frame, qreal radius, bool border) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  QPainterPath clip;
  if (radius > 0) clip.addRoundedRect(frame, radius, radius);
  else clip.addRect(frame);
  p.setClipPath(clip);
  if (!picture.isNull()) {
    QSizeF logical = picture.deviceIndependentSize();
    // The target is in logical units but the source rectangle is in the pixmap's own pixels, so a
    // high-density picture is drawn whole.
    p.drawPixmap(fitted(logical, frame), picture, QRectF(QPointF(0, 0), QSizeF(picture.size())));
  }
  // Clipping ends before the border is drawn, otherwise the rounded clip would also trim the
  // stroke at the corners.
  p.setClipping(false);
  if (border) {
    QPen pen(Qt::white, kBorderWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen paints half its width on either side of the path, so moving the path in by 1 keeps the
    // 2-wide border inside the frame.
    QRectF inside = frame.adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    if (radius > 0) p.drawRoundedRect(inside, radius, radius);
    else p.drawRect(inside);
  }
  p.restore();
}

}  // namespace

FaceStripButton::FaceStripButton(const QRectF& frame, const QRectF& imagerc, const QPixmap& image,
                                   const QString& title, float fontsize, int type, QWidget* parent)
    : StripTouchControl(parent),
      type_(type),
      imagerc_(imagerc),
      pictureFrame_(imagerc),
      originimage_(image),
      image_(image) {
  setGeometry(frame.toRect());
  if (fontsize > 0.1f) {
    label_ = new QLabel(title, this);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label_->font();
    // Qt needs a pixel size above 0; a font size of 0.3 rounds to 0 and is raised to 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontsize))));
    label_->setFont(font);
    label_->setGeometry(QRectF(imagerc.x() - 20, imagerc.bottom(), imagerc.width() + 40,
                               std::max<qreal>(0, frame.height() - imagerc.bottom()))
                            .toRect());
    setTitleColor(Qt::white);
  }
}

void FaceStripButton::setType(int type) {
  type_ = type;
  update();
}

void FaceStripButton::setImage(const QPixmap& image) {
  image_ = image;
  update();
}

void FaceStripButton::setTitleColor(const QColor& colour) {
  if (!label_ || !colour.isValid()) return;
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, colour);
  label_->setPalette(pal);
}

QPixmap FaceStripButton::renderedPicture(const QSize& size, qreal radius, bool border) const {
  qreal dpr = devicePixelRatioF();
  // The pixmap has size * dpr real pixels (55 becomes 110 at a ratio of 2). Its ratio is set
  // before the painter opens, so drawPicture() can work in logical units.
  QPixmap out(size * dpr);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  drawPicture(p, image_, QRectF(QPointF(0, 0), QSizeF(size)), radius, border);
  return out;
}

void FaceStripButton::touchDown() {
  StripTouchControl::touchDown();
  if (bdragable_) {
    // A 55 x 55 picture at (10, 25) is drawn 75 x 75 at (0, 15). imagerc_ stays as it was, so the
    // touch area does not grow with the picture.
    pictureFrame_ = imagerc_.adjusted(-kPopOut, -kPopOut, kPopOut, kPopOut);
    raise();  // the popped-out picture reaches into the neighbours' margins
    update();
  }
}

void FaceStripButton::restorePicture() {
  if (pictureFrame_ == imagerc_) return;
  pictureFrame_ = imagerc_;
  update();
}

void FaceStripButton::touchUpOutside() {
  restorePicture();
  StripTouchControl::touchUpOutside();
}

void FaceStripButton::touchCancel() {
  restorePicture();
  StripTouchControl::touchCancel();
}

void FaceStripButton::touchUpInside() {
  restorePicture();
  // The picture is back in its frame before the tap is reported, so a listener never sees the
  // enlarged state.
  flashOpacity();
  emit tapped();
}

void FaceStripButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  bool rounded = type_ == 2;
  drawPicture(p, image_, pictureFrame_, rounded ? kCornerRadius : 0, rounded && mode() == 1);
}
