#pragma once
// One cell of the face strip: a face, the add button or a blank cell.
//
// The picture sits at imagerc inside the cell (the touchable area, also the
// drag source). Look 2: rounded corners of radius 3, and a white border 2 wide
// while the item is selected or pressed. A draggable item's picture pops out
// by 10 on every side while it is pressed. A tap is reported with tapped(); the
// owner (the strip) decides the item's mode. GUI thread only.
#include <QPixmap>
#include <QRectF>

#include <memory>

#include "strip/StripTouchControl.h"
#include "strip/FaceStripItem.h"

class QLabel;

class FaceStripButton : public StripTouchControl {
  Q_OBJECT
 public:
  // A cell at `frame` (in its parent) showing `image` at `imagerc`, with a
  // title label under the picture when fontsize is above 0.1.
  FaceStripButton(const QRectF& frame, const QRectF& imagerc, const QPixmap& image,
                   const QString& title, float fontsize, int type, QWidget* parent = nullptr);

  int type() const { return type_; }
  void setType(int type);
  // 1 for face items: pop-out on touch, draggable.
  int bdragable() const { return bdragable_; }
  void setBdragable(int dragable) { bdragable_ = dragable; }

  const std::shared_ptr<FaceStripItem>& info() const { return info_; }
  void setInfo(std::shared_ptr<FaceStripItem> info) { info_ = std::move(info); }
  // The value reported as ptr: the info's tag, 4096 or 1048576.
  qint64 ptr() const { return ptr_; }
  void setPtr(qint64 ptr) { ptr_ = ptr; }
  qint64 tag() const { return tag_; }
  void setTag(qint64 tag) { tag_ = tag; }

  // Where the picture sits inside the cell.
  QRectF imagerc() const { return imagerc_; }
  // Where the picture is drawn now (imagerc, or enlarged while pressed).
  QRectF pictureFrame() const { return pictureFrame_; }
  QRect touchArea() const override { return imagerc_.toAlignedRect(); }

  // The picture handed in, and the one shown (updateItem changes only the latter).
  const QPixmap& originimage() const { return originimage_; }
  const QPixmap& image() const { return image_; }
  void setImage(const QPixmap& image);

  // The title label; none when the font size is 0.1 or less.
  QLabel* label() const { return label_; }
  void setTitleColor(const QColor& colour);

  // The picture as it is drawn (rounded corners), at the given size, for the
  // dragged copy.
  QPixmap renderedPicture(const QSize& size, qreal radius, bool border) const;

 signals:
  // A tap ended inside the picture.
  void tapped();

 protected:
  void touchDown() override;
  void touchUpInside() override;
  void touchUpOutside() override;
  void touchCancel() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void restorePicture();

  int type_;
  int bdragable_ = 0;
  std::shared_ptr<FaceStripItem> info_;
  qint64 ptr_ = 0;
  qint64 tag_ = 0;
  QRectF imagerc_;
  QRectF pictureFrame_;
  QPixmap originimage_;
  QPixmap image_;
  QLabel* label_ = nullptr;
};
