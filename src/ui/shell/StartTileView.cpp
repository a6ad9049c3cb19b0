/*
 * Builds a tile from a picture label, a title label and a transparent button, created last so that
 * it lies above both and takes the input. Its click is passed on as chosen() with the stored
 * entry. The tile paints its own rounded background beneath them.
 */
#include "shell/StartTileView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "widgets/KitStyle.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"

StartTileView::StartTileView(const StartTile& item, QWidget* parent) : QWidget(parent), obj_(item) {
  setObjectName("coverItem");
  imgv_ = new QLabel(this);
  imgv_->setAlignment(Qt::AlignCenter);
  imgv_->setStyleSheet("background: transparent;");
  imgv_->setPixmap(ui::tinted(ui::uiImage(item.image, kPictureSize), Qt::white));
  lab_ = new QLabel(ui::L(item.title), this);
  lab_->setAlignment(Qt::AlignCenter);
  lab_->setFont(kit::font(16, QFont::Medium));
  lab_->setStyleSheet("color: white; background: transparent;");
  button_ = new QPushButton(this);
  button_->setObjectName("coverItemButton");
  // The button has no text of its own, so this name is what a screen reader can announce.
  button_->setAccessibleName(ui::L(item.title));
  button_->setCursor(Qt::PointingHandCursor);
  button_->setStyleSheet(
      "#coverItemButton { background: transparent; border: none; border-radius: 10px; }"
      "#coverItemButton:hover { background: rgba(255,255,255,14); }"
      "#coverItemButton:pressed { background: rgba(255,255,255,40); }"
      "#coverItemButton:focus { border: 2px solid rgba(52,152,219,200); }");
  connect(button_, &QPushButton::clicked, this, [this] { emit chosen(obj_); });
}

void StartTileView::resizeEvent(QResizeEvent*) {
  // A tile 240 high gives the picture 200 and the title 40; below 40 the picture gets nothing and
  // the title the whole height.
  const int pictureHeight = std::max(0, height() - kTitleHeight);
  imgv_->setGeometry(0, 0, width(), pictureHeight);  // the label clips the picture
  lab_->setGeometry(0, pictureHeight, width(), std::min(kTitleHeight, height()));
  button_->setGeometry(rect());
}

void StartTileView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 10, 10);
  // Alpha 38 of 255 is about 0.15.
  p.fillPath(path, QColor(255, 255, 255, 38));
}
