/*
 * Shows one of two face lists as a grid of thumbnails and turns taps and long presses into a pick
 * or a deletion. seltype_ chooses the list that currentList() returns, so loading, picking and
 * deleting all work on the set on screen. A tap stores the row in curindex_ and emits the loaded
 * face. A long press stores its row in spath_, which deleteChosen reads once the sheet is
 * answered. The rows of the list and of the grid must stay in step, because cells report nothing
 * but their row.
 */
#include "faces/FaceGalleryScreen.h"

#include <QLabel>

#include "faces/GalleryGrid.h"
#include "faces/GalleryThumbnail.h"
#include "platform/Log.h"
#include "strip/FacePixmap.h"
#include "widgets/ActionSheet.h"
#include "widgets/Alert.h"
#include "widgets/SegmentedControl.h"
#include "widgets/Texts.h"
#include "widgets/WindowMetrics.h"

FaceGalleryScreen::FaceGalleryScreen(QWidget* parent)
    : Screen(parent), collectionView_(new GalleryGrid(this)), segFB_(new SegmentedControl({ui::L("Sample"), ui::L("Recent")})) {
  setObjectName("FaceGalleryScreen");
  setStyleSheet("#FaceGalleryScreen { background: white; }");
  seltype_ = 1;
  // The argument uses the same numbering as seltype_: 0 for recent, 1 for sample.
  recentFaces_ = fyrnel::FaceItem::enumFaces(0);
  sampleFaces_ = fyrnel::FaceItem::enumFaces(1);

  setTitle(ui::L("Face Gallery"));
  setRightButton(BarButton{ui::L("Cancel"), {}, [this] { dismissModal(); }});

  segFB_->setObjectName("segFB");
  segFB_->setFontPixelSize(10);
  segFB_->setFullyRounded(true);
  segFB_->setColors(QColor(128, 128, 128), QColor(255, 255, 255, 70), QColor(235, 235, 235), Qt::white);
  segFB_->setSelectedIndex(0);
  segFB_->setGeometry(0, 50, 150, 24);
  segFB_->setFixedSize(150, 24);
  // Connected after the initial selection, because the slot reloads and reloadData uses empty_,
  // which is created further down.
  connect(segFB_, &SegmentedControl::selectedIndexChanged, this, &FaceGalleryScreen::sourceSegmentChanged);
  setTitleView(segFB_);

  empty_ = new QLabel(ui::L("No faces yet"), this);
  empty_->setObjectName("emptyGallery");
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet("color: rgb(150,150,150); font-size: 15px; background: transparent;");

  const QRect screen = WindowMetrics::screenRect();
  // Set before the first reloadData so that the cells are laid out once at their final size.
  collectionView_->setCellSide(facesui::galleryCellSide(screen.width(), WindowMetrics::devType()));
  reloadData();
}

void FaceGalleryScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  collectionView_->setGeometry(0, 2, width(), std::max(0, height() - 2));
  empty_->setGeometry(0, 0, width(), height() / 2);
}

void FaceGalleryScreen::sourceSegmentChanged(int segment) {
  // The segment order is the reverse of seltype_: segment 0 gives 1, segment 1 gives 0.
  seltype_ = segment == 0 ? 1 : 0;
  reloadData();
}

void FaceGalleryScreen::reloadData() {
  const std::vector<std::string>& list = currentList();
  QVector<GalleryThumbnail*> cells;
  cells.reserve(static_cast<int>(list.size()));
  for (std::size_t row = 0; row < list.size(); ++row) {
    auto* cell = new GalleryThumbnail;
    cell->setPicture(ui::pixmapFromImage(fyrnel::FaceItem::loadThumb(list, row, seltype_)));
    // The row is read when the signal arrives, not captured here, since removeCell renumbers the
    // cells behind a deleted one.
    connect(cell, &GalleryThumbnail::tapped, this, [this](GalleryThumbnail* c) { tapRow(c->row()); });
    connect(cell, &GalleryThumbnail::longPressed, this, [this](GalleryThumbnail* c) { longPressRow(c->row()); });
    cells.push_back(cell);
  }
  collectionView_->setCells(cells);
  empty_->setVisible(list.empty());
  empty_->raise();
}

void FaceGalleryScreen::tapRow(int row) {
  if (row < 0 || row >= static_cast<int>(currentList().size())) return;
  curindex_ = row;
  // The face may be null when loading fails, so receivers of facePicked have to accept that.
  emit facePicked(curFaceItem(settings_));
}

fyrnel::FaceRef FaceGalleryScreen::curFaceItem(const fyrnel::MorphSettings& settings) const {
  const std::vector<std::string>& list = currentList();
  // curindex_ is -1 until the first tap and again after the picked face is deleted.
  if (curindex_ < 0 || curindex_ >= static_cast<int>(list.size())) return nullptr;
  return fyrnel::FaceItem::loadFromFile(list, static_cast<std::size_t>(curindex_), seltype_, settings);
}

void FaceGalleryScreen::longPressRow(int row) {
  if (row < 0 || row >= static_cast<int>(currentList().size())) return;
  // Stored before the sheet opens, because the answer comes back as a plain yes or no without a
  // row.
  spath_ = row;
  if (GalleryThumbnail* cell = collectionView_->cellAt(row)) cell->setDarkened(true);
  ActionSheet::show(
      this, {}, {ui::L("Delete")}, ui::L("Cancel"), [this](int index) { deleteChosen(index == 0); }, 0);
}

void FaceGalleryScreen::endDeletion() {
  if (GalleryThumbnail* cell = collectionView_->cellAt(spath_)) cell->setDarkened(false);
}

void FaceGalleryScreen::deleteChosen(bool remove) {
  // Also stops a repeated answer after a deletion, which leaves spath_ at -1.
  if (spath_ < 0 || spath_ >= static_cast<int>(currentList().size())) return;
  if (!remove) {
    endDeletion();
    return;
  }
  if (seltype_ == 1) {
    Alert::show(this, {}, ui::L("This is in sample face gallery. Please do not remove it."), {ui::L("OK")});
    endDeletion();
    return;
  }
  const std::string name = recentFaces_[static_cast<std::size_t>(spath_)];
  // Without a check installed, a face counts as not in use.
  if (isUsed_ && isUsed_(name)) {
    Alert::show(this, {}, ui::L("This item is currently in use, it cannot be deleted now."), {ui::L("OK")});
    endDeletion();
    return;
  }
  // Runs before the erase, since it is given the list and an index that must still point at this
  // entry.
  fyrnel::FaceItem::removeItem(recentFaces_, static_cast<std::size_t>(spath_), 0);
  recentFaces_.erase(recentFaces_.begin() + spath_);
  collectionView_->removeCell(spath_);
  empty_->setVisible(recentFaces_.empty());
  // Keeps curindex_ on the same face: with 5 picked, deleting row 3 makes it 4, deleting row 5
  // clears it to -1, and deleting row 7 leaves it alone.
  if (curindex_ == spath_) curindex_ = -1;
  else if (curindex_ > spath_) --curindex_;
  spath_ = -1;
}
