#pragma once
// Placement of the face gallery's thumbnails: square cells in rows, at least
// 2 apart within a row (the free width is shared out evenly between the
// cells, the first and last touching the sides) and rows 4 apart.
#include <QRect>
#include <QScrollArea>
#include <QVector>

class GalleryThumbnail;

namespace facesui {

inline constexpr int kGalleryItemSpacing = 2;
inline constexpr int kGalleryLineSpacing = 4;

// Side of a cell for a window `screenWidth` wide: trunc((W - 28) / 6) on a
// tablet (devType 2), trunc((W - 20) / 4) otherwise.
int galleryCellSide(int screenWidth, int devType);
// Frames of `count` cells of side `side` in a grid `width` wide.
QVector<QRect> galleryCellFrames(int count, int side, int width);

}  // namespace facesui

// The scrolling grid of cells.
class GalleryGrid : public QScrollArea {
  Q_OBJECT
 public:
  explicit GalleryGrid(QWidget* parent = nullptr);

  void setCellSide(int side);
  int cellSide() const { return side_; }
  // Replaces the cells (the grid owns them).
  void setCells(const QVector<GalleryThumbnail*>& cells);
  // Takes the cell at the row out (deleted); later rows move up.
  void removeCell(int row);
  const QVector<GalleryThumbnail*>& cells() const { return cells_; }
  GalleryThumbnail* cellAt(int row) const;
  // The cell under a point of the grid's viewport, or null (between cells).
  GalleryThumbnail* cellUnder(const QPoint& viewportPoint) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  QWidget* content_;
  QVector<GalleryThumbnail*> cells_;
  int side_ = 88;
};
