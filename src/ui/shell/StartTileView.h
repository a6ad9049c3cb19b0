#pragma once
// One tile of the home screen: the entry's picture (white, centred, not
// scaled) above its title, on white at 0.15; a click anywhere on the tile
// reports the entry with chosen(). GUI thread only.
#include <QWidget>

#include "shell/StartTile.h"

class QLabel;
class QPushButton;

class StartTileView : public QWidget {
  Q_OBJECT
 public:
  // Height of the title area at the bottom of the tile.
  static constexpr int kTitleHeight = 40;
  // Size at which the pictures are drawn (their design size).
  static constexpr int kPictureSize = 96;

  explicit StartTileView(const StartTile& item, QWidget* parent = nullptr);

  const StartTile& obj() const { return obj_; }
  QLabel* lab() const { return lab_; }
  QLabel* imgv() const { return imgv_; }
  // The transparent button over the whole tile.
  QPushButton* button() const { return button_; }

 signals:
  // The tile was clicked (or its button pressed with a key).
  void chosen(const StartTile& item);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  StartTile obj_;
  QLabel* lab_;
  QLabel* imgv_;
  QPushButton* button_;
};
