#pragma once
// One thumbnail of the face gallery: the picture filling the cell and a black
// overlay (topView) that darkens to 0.5 while the cell is pressed.
//
// A press released on the cell is a tap; a press held for 0.8 s (or a
// right-click) is a long press, which leaves the overlay dark until
// setDarkened(false).
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class GalleryThumbnail : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLongPressMs = 800;

  explicit GalleryThumbnail(QWidget* parent = nullptr);

  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }
  int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  // The overlay's opacity: 0 or 0.5.
  double overlayOpacity() const { return overlay_; }
  void setDarkened(bool dark);

 signals:
  void tapped(GalleryThumbnail* cell);
  void longPressed(GalleryThumbnail* cell);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void cancelTouch();

  QPixmap picture_;
  int row_ = -1;
  double overlay_ = 0;
  bool pressed_ = false;
  bool heldLong_ = false;
  QTimer longPress_;
};
