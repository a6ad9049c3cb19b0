/*
 * Paints a picture fitted into an area given by the owner, plus an optional dot, and keeps the
 * title in a child label. Changing the look or picture rebuilds the active image, and painting
 * picks between the two images by mode. Call setPictureArea before setTitle, which positions the
 * label from that area.
 */
#include "strip/ToolBarButton.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "widgets/ColorConfig.h"
#include "widgets/UiImages.h"

namespace {
// The look every tool bar uses: no selected state for the picture.
constexpr int kPlainLook = 7;
}  // namespace

ToolBarButton::ToolBarButton(QWidget* parent) : StripTouchControl(parent) {}

void ToolBarButton::setType(int type) {
  if (type_ == type) return;
  type_ = type;
  makeActiveImage();
  update();
}

void ToolBarButton::setPictureArea(const QRectF& outview, qreal iconmargin) {
  outview_ = outview;
  iconmargin_ = iconmargin;
  update();
}

QRectF ToolBarButton::pictureRect() const {
  QRectF area = outview_.adjusted(iconmargin_, iconmargin_, -iconmargin_, -iconmargin_);
  if (normalimage_.isNull() || area.isEmpty()) return area;
  // Keeps the proportions and centres the result: a 50 x 20 picture in a 25 x 25 area becomes 25 x
  // 10, starting 7.5 below the area's top.
  QSizeF s = normalimage_.deviceIndependentSize().scaled(area.size(), Qt::KeepAspectRatio);
  return QRectF(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height());
}

void ToolBarButton::setPicture(const QPixmap& picture) {
  originimage_ = picture;
  normalimage_ = picture;
  makeActiveImage();
  update();
}

// The tint is made here, not on each paint, so a later change of the active colour shows only
// after a new picture or look is set.
void ToolBarButton::makeActiveImage() {
  if (type_ == kPlainLook || normalimage_.isNull()) {
    activeimage_ = normalimage_;
    return;
  }
  activeimage_ = ui::tinted(normalimage_, ColorConfig::activeColor());
}

const QPixmap& ToolBarButton::shownImage() const { return mode() == 1 ? activeimage_ : normalimage_; }

void ToolBarButton::setTitle(const QString& title, qreal fontsize, const QColor& colour) {
  if (fontsize <= 0.1) {
    delete label_;
    label_ = nullptr;
    return;
  }
  if (!label_) {
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Lets presses on the title reach the button underneath.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->show();
  }
  label_->setText(title);
  QFont font = label_->font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontsize))));
  label_->setFont(font);
  // Reaches 20 beyond the picture area on both sides, leaving room for titles wider than the
  // picture. The height is what remains below the area, never negative.
  label_->setGeometry(QRectF(outview_.x() - 20, outview_.bottom(), outview_.width() + 40,
                             std::max<qreal>(0, height() - outview_.bottom()))
                          .toRect());
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, colour);
  label_->setPalette(pal);
}

void ToolBarButton::setDot(const QPointF& topLeft, const QColor& colour) {
  dotPos_ = topLeft;
  dotColor_ = colour;
  update();
}

void ToolBarButton::touchUpInside() {
  flashOpacity();
  emit tapped();
}

void ToolBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QPixmap& picture = shownImage();
  // The source rectangle is in the pixmap's own pixels, unlike the logical size used for fitting,
  // so high-density pictures are drawn whole.
  if (!picture.isNull()) p.drawPixmap(pictureRect(), picture, QRectF(QPointF(0, 0), QSizeF(picture.size())));
  if (dotColor_.isValid()) {
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor_);
    p.drawRoundedRect(dotRect(), 2, 2);
  }
}
