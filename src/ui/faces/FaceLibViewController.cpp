/*
 * Presents the sample and recent faces as a grid of MyCell thumbnails, following the same path as
 * FaceGalleryScreen. The segment sets seltype_, currentList() returns the matching array, and
 * reloadData builds one cell per entry. Taps go through curindex_ to facePicked. Long presses go
 * through spath_ and an action sheet to deleteChosen, which removes an entry from the stored
 * faces, array0_ and the grid together. Those three have to change in the same call, or a row
 * would refer to different faces in each.
 */
#include "faces/FaceLibViewController.h"

#include <QLabel>

#include "faces/GalleryGrid.h"
#include "faces/MyCell.h"
#include "platform/Log.h"
#include "strip/FacePixmap.h"
#include "widgets/ActionSheet.h"
#include "widgets/Alert.h"
#include "widgets/SegmentedControl.h"
#include "widgets/Texts.h"
#include "widgets/Vel1Device.h"

FaceLibViewController::FaceLibViewController(QWidget* parent)
    : Screen(parent), collectionView_(new GalleryGrid(this)), segFB_(new SegmentedControl({ui::L("Sample"), ui::L("Recent")})) {
  // The object name has to equal the selector in the style sheet below, otherwise the white
  // background does not apply.
  setObjectName("FaceLibViewController");
  setStyleSheet("#FaceLibViewController { background: white; }");
  seltype_ = 1;
  // array0_ and array1_ are numbered like seltype_, so array0_ holds the set that deletions work
  // on.
  array0_ = fyrnel::FaceItem::enumFaces(0);
  array1_ = fyrnel::FaceItem::enumFaces(1);

  setTitle(ui::L("Face Gallery"));
  setRightButton(BarButton{ui::L("Cancel"), {}, [this] { dismissModal(); }});

  segFB_->setObjectName("segFB");
  segFB_->setFontPixelSize(10);
  segFB_->setFullyRounded(true);
  segFB_->setColors(QColor(128, 128, 128), QColor(255, 255, 255, 70), QColor(235, 235, 235), Qt::white);
  segFB_->setSelectedIndex(0);
  segFB_->setGeometry(0, 50, 150, 24);
  segFB_->setFixedSize(150, 24);
  // The slot ends in reloadData, which needs empty_; connecting after setSelectedIndex keeps the
  // initial selection from reaching it too early.
  connect(segFB_, &SegmentedControl::selectedIndexChanged, this, &FaceLibViewController::segChanged2);
  setTitleView(segFB_);

  empty_ = new QLabel(ui::L("No faces yet"), this);
  empty_->setObjectName("emptyGallery");
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet("color: rgb(150,150,150); font-size: 15px; background: transparent;");

  const QRect screen = Vel1Device::screenRect();
  collectionView_->setCellSide(facesui::galleryCellSide(screen.width(), Vel1Device::devType()));
  reloadData();
}

void FaceLibViewController::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // Leaves a strip of 2 pixels above the grid; the maximum keeps the height from going negative
  // while the screen is less than 2 high.
  collectionView_->setGeometry(0, 2, width(), std::max(0, height() - 2));
  // The label covers the upper half and centres its text there, so the message sits about a
  // quarter of the way down.
  empty_->setGeometry(0, 0, width(), height() / 2);
}

void FaceLibViewController::segChanged2(int segment) {
  // Segment 0 is the sample set, whose seltype_ is 1, so the two numbers are swapped here.
  seltype_ = segment == 0 ? 1 : 0;
  reloadData();
}

void FaceLibViewController::reloadData() {
  const std::vector<std::string>& list = currentList();
  QVector<MyCell*> cells;
  cells.reserve(static_cast<int>(list.size()));
  for (std::size_t row = 0; row < list.size(); ++row) {
    auto* cell = new MyCell;
    cell->setPicture(ui::pixmapFromImage(fyrnel::FaceItem::loadThumb(list, row, seltype_)));
    connect(cell, &MyCell::tapped, this, [this](MyCell* c) { tapRow(c->row()); });
    connect(cell, &MyCell::longPressed, this, [this](MyCell* c) { longPressRow(c->row()); });
    cells.push_back(cell);
  }
  collectionView_->setCells(cells);
  // Runs on each reload, so switching from an empty set to a filled one hides the message again.
  empty_->setVisible(list.empty());
  empty_->raise();
}

void FaceLibViewController::tapRow(int row) {
  // A row beyond the current list is ignored and leaves the earlier pick in place.
  if (row < 0 || row >= static_cast<int>(currentList().size())) return;
  curindex_ = row;
  emit facePicked(curFaceItem(settings_));
}

fyrnel::FaceRef FaceLibViewController::curFaceItem(const fyrnel::MorphSettings& settings) const {
  const std::vector<std::string>& list = currentList();
  if (curindex_ < 0 || curindex_ >= static_cast<int>(list.size())) return nullptr;
  return fyrnel::FaceItem::loadFromFile(list, static_cast<std::size_t>(curindex_), seltype_, settings);
}

void FaceLibViewController::longPressRow(int row) {
  if (row < 0 || row >= static_cast<int>(currentList().size())) return;
  spath_ = row;
  if (MyCell* cell = collectionView_->cellAt(row)) cell->setDarkened(true);
  // Index 0 is the single "Delete" entry; another index counts as a cancel.
  ActionSheet::show(
      this, {}, {ui::L("Delete")}, ui::L("Cancel"), [this](int index) { deleteChosen(index == 0); }, 0);
}

void FaceLibViewController::endDeletion() {
  if (MyCell* cell = collectionView_->cellAt(spath_)) cell->setDarkened(false);
}

void FaceLibViewController::deleteChosen(bool remove) {
  if (spath_ < 0 || spath_ >= static_cast<int>(currentList().size())) return;
  if (!remove) {
    endDeletion();
    return;
  }
  // Sample faces are refused before the name is looked up, because spath_ then indexes the sample
  // list and not array0_.
  if (seltype_ == 1) {
    Alert::show(this, {}, ui::L("This is in sample face gallery. Please do not remove it."), {ui::L("OK")});
    endDeletion();
    return;
  }
  // Copied out of the array, so the name does not depend on the entry that is erased below.
  const std::string name = array0_[static_cast<std::size_t>(spath_)];
  if (isUsed_ && isUsed_(name)) {
    Alert::show(this, {}, ui::L("This item is currently in use, it cannot be deleted now."), {ui::L("OK")});
    endDeletion();
    return;
  }
  fyrnel::FaceItem::removeItem(array0_, static_cast<std::size_t>(spath_), 0);
  array0_.erase(array0_.begin() + spath_);
  collectionView_->removeCell(spath_);
  empty_->setVisible(array0_.empty());
  // A pick behind the deleted row moves up by one: with 4 picked, deleting row 1 leaves curindex_
  // at 3.
  if (curindex_ == spath_) curindex_ = -1;
  else if (curindex_ > spath_) --curindex_;
  spath_ = -1;
}
