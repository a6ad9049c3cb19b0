/*
 * Lays thumbnails out in rows inside a scroll area and keeps their row numbers equal to their
 * positions. The placement is worked out by free functions that touch no widgets; relayout applies
 * their frames to the cells and sizes the content to match. Changes of cells, cell side or widget
 * size all end in relayout.
 */
#include "faces/GalleryGrid.h"

#include <QResizeEvent>
#include <QScrollBar>

#include "faces/GalleryThumbnail.h"

namespace facesui {

// Truncates so that the cells do not outgrow the row: a width of 320 gives 300 / 4 = 75, and a
// width of 768 with devType 2 gives 740 / 6 = 123.
int galleryCellSide(int screenWidth, int devType) {
  if (devType == 2) return static_cast<int>((screenWidth - 28) / 6.0);
  return static_cast<int>((screenWidth - 20) / 4.0);
}

QVector<QRect> galleryCellFrames(int count, int side, int width) {
  QVector<QRect> frames;
  if (count <= 0 || side <= 0) return frames;
  // A row of n cells has n - 1 spacings, hence one spacing is added to the width. For width 320
  // and side 75 this is 322 / 77 = 4 cells, and the gap becomes 20 / 3, about 6.67.
  const int perRow = std::max(1, (width + kGalleryItemSpacing) / (side + kGalleryItemSpacing));
  const double gap = perRow > 1 ? static_cast<double>(width - perRow * side) / (perRow - 1) : 0.0;
  frames.reserve(count);
  for (int i = 0; i < count; ++i) {
    const int row = i / perRow;
    const int column = i % perRow;
    // Each x is rounded from the exact gap, so errors do not add up: in that example 0, 82, 163
    // and 245, the last cell ending at 320. A single column is centred.
    const int x = perRow > 1 ? static_cast<int>(column * (side + gap) + 0.5) : (width - side) / 2;
    frames.push_back(QRect(x, row * (side + kGalleryLineSpacing), side, side));
  }
  return frames;
}

}  // namespace facesui

GalleryGrid::GalleryGrid(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  setObjectName("collectionView");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // relayout sizes the content itself; a resizable widget would be fitted to the viewport instead.
  setWidgetResizable(false);
  content_->setObjectName("galleryContent");
  content_->setAutoFillBackground(false);
  setStyleSheet("#collectionView, #galleryContent { background: white; }"
                "QScrollBar:vertical { width: 4px; background: transparent; }"
                "QScrollBar::handle:vertical { background: rgba(0,0,0,90); border-radius: 2px; }"
                "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }");
  setWidget(content_);
}

void GalleryGrid::setCellSide(int side) {
  side_ = side;
  relayout();
}

void GalleryGrid::setCells(const QVector<GalleryThumbnail*>& cells) {
  // The old cells are deleted first, so the new list must not contain any of them.
  qDeleteAll(cells_);
  cells_ = cells;
  for (int i = 0; i < cells_.size(); ++i) {
    cells_[i]->setParent(content_);
    cells_[i]->setRow(i);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so each cell
    // is shown explicitly.
    cells_[i]->show();
  }
  relayout();
}

void GalleryGrid::removeCell(int row) {
  if (row < 0 || row >= cells_.size()) return;
  GalleryThumbnail* cell = cells_.takeAt(row);
  cell->hide();
  // Deletion is deferred so that a call chain begun by the cell's own signal can return first;
  // hiding it removes it from view at once.
  cell->deleteLater();
  for (int i = row; i < cells_.size(); ++i) cells_[i]->setRow(i);
  relayout();
}

GalleryThumbnail* GalleryGrid::cellAt(int row) const { return row >= 0 && row < cells_.size() ? cells_[row] : nullptr; }

GalleryThumbnail* GalleryGrid::cellUnder(const QPoint& viewportPoint) const {
  // Mapping into the content takes the scroll position into account.
  const QPoint p = content_->mapFrom(viewport(), viewportPoint);
  for (GalleryThumbnail* cell : cells_) {
    if (cell->geometry().contains(p)) return cell;
  }
  return nullptr;
}

void GalleryGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

void GalleryGrid::relayout() {
  const int width = viewport()->width();
  const QVector<QRect> frames = facesui::galleryCellFrames(static_cast<int>(cells_.size()), side_, width);
  int bottom = 0;
  for (int i = 0; i < cells_.size(); ++i) {
    cells_[i]->setGeometry(frames[i]);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the height
    // needed.
    bottom = std::max(bottom, frames[i].bottom() + 1);
  }
  content_->resize(width, std::max(bottom, viewport()->height()));
}
