#pragma once
// One tool-bar button: a picture area with an optional title under it.
//
// Look 7 (every tool bar here) gives the picture no selected state; other
// looks show the picture tinted with the active colour while selected. A
// selected entry is marked by the bar with the title colour and a small dot
// above the picture when its owner marks it. A tap is reported with tapped();
// the owner (the bar) decides the button's mode. GUI thread only.
#include <QColor>
#include <QPixmap>
#include <QRectF>

#include "strip/StripTouchControl.h"

class QLabel;

class ToolBarButton : public StripTouchControl {
  Q_OBJECT
 public:
  explicit ToolBarButton(QWidget* parent = nullptr);

  int type() const { return type_; }
  void setType(int type);
  qint64 ptr() const { return ptr_; }
  void setPtr(qint64 ptr) { ptr_ = ptr; }
  // The entry index.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Picture area inside the button, and the inset of the picture in it.
  void setPictureArea(const QRectF& outview, qreal iconmargin);
  QRectF outview() const { return outview_; }
  // Where the picture is drawn: the area inset by iconmargin, fitted.
  QRectF pictureRect() const;

  void setPicture(const QPixmap& picture);
  const QPixmap& originimage() const { return originimage_; }
  const QPixmap& normalimage() const { return normalimage_; }
  const QPixmap& activeimage() const { return activeimage_; }
  // The picture drawn now (depends on the look and the mode).
  const QPixmap& shownImage() const;

  // Title under the picture area (none until set with a font size above 0.1).
  void setTitle(const QString& title, qreal fontsize, const QColor& colour);
  QLabel* label() const { return label_; }

  // The selection dot (4 x 4, corner radius 2); invalid colour = no dot.
  void setDot(const QPointF& topLeft, const QColor& colour);
  QColor dotColor() const { return dotColor_; }
  QRectF dotRect() const { return QRectF(dotPos_, QSizeF(4, 4)); }

 signals:
  // A tap ended inside the button.
  void tapped();

 protected:
  void touchUpInside() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void makeActiveImage();

  int type_ = 7;
  qint64 ptr_ = 0;
  int tag_ = 0;
  QRectF outview_;
  qreal iconmargin_ = 0;
  QPixmap originimage_, normalimage_, activeimage_;
  QLabel* label_ = nullptr;
  QColor dotColor_;
  QPointF dotPos_;
};
