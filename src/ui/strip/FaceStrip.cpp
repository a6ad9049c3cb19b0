/*
 * Lays out a scrolling row of face cells followed by an add button and blank cells, and handles
 * selection, removal and reordering by drag. viewarray_ holds the faces in display order, and
 * itemnum_ must match its size, since the add button, the blanks, the content width and the drop
 * slots are computed from it. Taps and selections from code meet in buttonClicked, which updates
 * curItem_ and emits the signals. Set the margins and call initItem before adding faces, as that
 * derives the cell width from them.
 */
#include "strip/FaceStrip.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "strip/FacePixmap.h"
#include "strip/StripDragController.h"
#include "widgets/ButtonTips.h"
#include "widgets/UiImages.h"

namespace {
// Cells scrolled past on the left are brought back this far from the edge;
// on the right the item ends this far from the left edge.
constexpr qreal kScrollBackLeft = 230;
constexpr qreal kScrollBackRight = 80;
// The insertion marker: 20 wide, 10 from the top and bottom.
constexpr qreal kMarkerWidth = 20;
constexpr qreal kMarkerInset = 10;
// The drag-follow step while the mouse rests.
constexpr int kFollowIntervalMs = 50;
}  // namespace

FaceStrip* FaceStrip::createTabBar(const QRectF& frame, qreal ind, QWidget* parent) {
  auto* bar = new FaceStrip(parent);
  bar->setGeometry(frame.toRect());
  qreal h = frame.height();
  // A height of 100 with `ind` 20 gives cells 80 wide; an `ind` as large as the height or larger
  // falls back to square cells.
  bar->W_ = h - ind > 0 ? h - ind : h;
  bar->H_ = h;
  bar->curw = 0;
  bar->posview_->resize(static_cast<int>(h / 2), static_cast<int>(h));
  bar->updateContentSize();
  return bar;
}

FaceStrip::FaceStrip(QWidget* parent) : StripScrollView(parent) {
  setObjectName("FaceStrip");
  posview_ = new QLabel(contentView());
  posview_->setObjectName("posview");
  posview_->setScaledContents(true);
  posview_->setAttribute(Qt::WA_TransparentForMouseEvents);
  posview_->hide();
  drag_ = new StripDragController(this);
  timer_ = new QTimer(this);
  timer_->setInterval(kFollowIntervalMs);
  connect(timer_, &QTimer::timeout, this, &FaceStrip::followDrag);
}

FaceStrip::~FaceStrip() { timer_->stop(); }

// The rectangle only carries four numbers: x is the left margin, y the top one, width the right
// one and height the font size. Cells made later use them; the cell width follows in initItem.
void FaceStrip::setMargin(const QRectF& margin, const QSizeF& imagesize, int type) {
  leftmargin_ = margin.x();
  topmargin_ = margin.y();
  rightmargin_ = margin.width();
  fontsize_ = margin.height();
  picw_ = imagesize.width();
  pich_ = imagesize.height();
  type_ = type;
}

FaceStripButton* FaceStrip::makeCell(int cell, const QPixmap& picture, qint64 tag) {
  // Content coordinates: the cell's place depends on its index, not on how far the strip is
  // scrolled.
  QRectF frame(rightmargin_ + W_ * cell, 0, W_, H_);
  QRectF picArea(leftmargin_, topmargin_, picw_, pich_);
  // Faces carry no title; the add button and blanks have an empty one.
  float fontsize = tag == FaceStripItem::kAddButtonTag || tag == FaceStripItem::kBlankTag
                       ? static_cast<float>(fontsize_)
                       : 0.f;
  auto* item = new FaceStripButton(frame, picArea, picture, QString(), fontsize, type_, contentView());
  item->setPtr(tag);
  item->setTag(tag);
  item->setTitleColor(txtColor_);
  item->show();
  return item;
}

void FaceStrip::initItem() {
  // Comes before makeCell, which places and sizes cells by W_. A picture 60 wide with margins of 5
  // gives 70.
  W_ = picw_ + leftmargin_ + rightmargin_;
  delete addButton_;
  qDeleteAll(blankarray_);
  blankarray_.clear();

  int pw = static_cast<int>(picw_), ph = static_cast<int>(pich_);
  addButton_ = makeCell(itemnum_, ui::uiImage("plus.png", pw, ph), FaceStripItem::kAddButtonTag);
  addButton_->setObjectName("addButton");
  addButton_->setToolTip(ui::pictureTip("plus.png"));
  addButton_->setBdragable(0);
  listenToTaps(addButton_);
  watchControl(addButton_);

  QPixmap blank = ui::uiImage("blank.png", pw, ph);
  for (int i = 1; i <= kBlankCount; ++i) {
    FaceStripButton* cell = makeCell(itemnum_ + i, blank, FaceStripItem::kBlankTag);
    cell->setBdragable(0);
    cell->setTouchable(false);
    blankarray_.append(cell);
  }
  updateContentSize();
}

void FaceStrip::updateContentSize() {
  // Counts the faces and the add button but not the blanks. With 3 faces, cells 70 wide and
  // margins of 5 this is 5 + 280 + 5 = 290.
  qreal used = rightmargin_ + W_ * (itemnum_ + 1) + leftmargin_;
  // At least one pixel wider than the view, even for an empty strip.
  setContentWidth(std::max<qreal>(width() + 1, used));
}

void FaceStrip::resizeEvent(QResizeEvent* event) {
  StripScrollView::resizeEvent(event);
  updateContentSize();
}

// Moves only the cells after the faces; call it whenever itemnum_ has changed.
void FaceStrip::reposItem() {
  if (addButton_) addButton_->move(static_cast<int>(rightmargin_ + W_ * itemnum_), 0);
  for (int i = 0; i < blankarray_.size(); ++i)
    blankarray_[i]->move(static_cast<int>(rightmargin_ + W_ * (itemnum_ + 1 + i)), 0);
}

void FaceStrip::setTxtColor(const QColor& colour) {
  txtColor_ = colour;
  for (FaceStripButton* item : viewarray_) item->setTitleColor(colour);
  if (addButton_) addButton_->setTitleColor(colour);
  for (FaceStripButton* item : blankarray_) item->setTitleColor(colour);
}

void FaceStrip::addItem(const std::shared_ptr<FaceStripItem>& info) {
  if (!info) return;
  // The new face takes the slot the add button holds now; reposItem moves the button on once
  // itemnum_ has grown.
  FaceStripButton* item = makeCell(itemnum_, info->icon, info->tag);
  item->setInfo(info);
  item->setBdragable(1);
  listenToTaps(item);
  watchControl(item);
  drag_->registerSource(item);  // after watchControl: drags are seen before panning
  viewarray_.append(item);
  ++itemnum_;
  updateContentSize();
  reposItem();
  // The first face becomes the selection, which also emits faceTapped. It must already be in
  // viewarray_, where selectItem looks it up.
  if (!curItem_) selectItem(info->tag);
  if (addButton_) scrollRectToVisible(QRectF(addButton_->geometry()), true);
}

void FaceStrip::removeItem(const std::shared_ptr<void>& obj) {
  FaceStripButton* item = itemForObject(obj);
  if (!item) return;
  int index = viewarray_.indexOf(item);
  bool wasSelected = curItem_ == item;
  for (int i = index + 1; i < viewarray_.size(); ++i)
    viewarray_[i]->move(viewarray_[i]->x() - static_cast<int>(W_), 0);
  // A drag of this cell ends before the cell is unregistered and taken out of the list.
  if (dragcell_ == item) drag_->cancel();
  drag_->unregisterSource(item);
  viewarray_.removeAt(index);
  --itemnum_;
  // Cleared before the next selection, so that buttonClicked does not touch the mode of the cell
  // being removed.
  if (wasSelected) curItem_ = nullptr;
  item->hide();
  item->deleteLater();  // it may be in the middle of handling its own event
  updateContentSize();
  reposItem();
  if (!wasSelected) return;
  if (itemnum_ == 0) {
    emit selectionCleared();
    return;
  }
  // The following face has moved into `index` and is selected; after the last one is removed, its
  // predecessor is. Removing 4 of 0 to 4 leaves four faces, so min(4, 3) selects 3.
  selectItem(viewarray_[std::min(index, itemnum_ - 1)]->tag());
}

// Unlike removeItem, this emits no signal: callers must handle the lost selection themselves.
void FaceStrip::removeAllItem() {
  if (drag_->isDragging()) drag_->cancel();
  for (FaceStripButton* item : viewarray_) {
    drag_->unregisterSource(item);
    item->hide();
    item->deleteLater();
  }
  viewarray_.clear();
  itemnum_ = 0;
  curItem_ = nullptr;
  updateContentSize();
  reposItem();
}

void FaceStrip::updateItem(const QPixmap& image, const std::shared_ptr<void>& obj) {
  if (FaceStripButton* item = itemForObject(obj)) item->setImage(image);
}

void FaceStrip::updateItem(const fyrnel::Image& image, const std::shared_ptr<void>& obj) {
  updateItem(ui::iconFromImage(image), obj);
}

FaceStripButton* FaceStrip::itemAt(int index) const {
  return index >= 0 && index < viewarray_.size() ? viewarray_[index] : nullptr;
}

// Finds faces first, then the add button; blanks are not searched.
FaceStripButton* FaceStrip::itemForTag(qint64 tag) const {
  for (FaceStripButton* item : viewarray_)
    if (item->tag() == tag) return item;
  if (addButton_ && addButton_->tag() == tag) return addButton_;
  return nullptr;
}

// Matches by identity of the shared object, not by its contents.
FaceStripButton* FaceStrip::itemForObject(const std::shared_ptr<void>& obj) const {
  if (!obj) return nullptr;
  for (FaceStripButton* item : viewarray_)
    if (item->info() && item->info()->obj == obj) return item;
  return nullptr;
}

int FaceStrip::curIndex() const { return curItem_ ? viewarray_.indexOf(curItem_.data()) : -1; }

void FaceStrip::listenToTaps(FaceStripButton* item) {
  connect(item, &FaceStripButton::tapped, this, [this, item] {
    // The listeners may change the strip (and even remove this item).
    QPointer<FaceStripButton> guard(item);
    int answer = buttonClicked(item);
    if (guard) item->setMode(answer);
  });
}

// Takes the same path as a tap, so listeners get faceTapped, or addTapped for the add button's
// tag.
void FaceStrip::selectItem(qint64 tag) {
  FaceStripButton* item = itemForTag(tag);
  if (!item) return;
  QPointer<FaceStripButton> guard(item);
  int answer = buttonClicked(item);
  if (guard) item->setMode(answer);
}

void FaceStrip::scrollItemIntoView(FaceStripButton* item) {
  QRectF frame(item->geometry());
  QRectF visible = visibleRect();
  if (frame.left() - rightmargin_ < visible.left()) {
    // A cell at 700 scrolls to offset 470, which shows some of its left neighbours; near the start
    // the offset stops at 0.
    setContentOffset(std::max<qreal>(frame.left() - kScrollBackLeft, 0), true);
  } else if (frame.right() + leftmargin_ > visible.right()) {
    // Capped so that the view does not scroll past the end of the content.
    setContentOffset(std::min(frame.right() - kScrollBackRight, contentWidth() - visible.width()), true);
  }
}

// Returns the mode the caller then sets on the cell: 1 for a face, 0 for the add button, which
// never becomes curItem_. Tapping the current face again changes no selection but still emits
// faceTapped.
int FaceStrip::buttonClicked(FaceStripButton* item) {
  if (!item) return 0;
  bool isAdd = item->tag() == FaceStripItem::kAddButtonTag;
  if (item != curItem_) {
    scrollItemIntoView(item);
    if (!isAdd) {
      if (curItem_) curItem_->setMode(0);
      curItem_ = item;
      item->setMode(1);
    }
  }
  if (isAdd) {
    emit addTapped();
  } else {
    // The local pointer keeps the object alive while listeners run, even if one of them removes
    // the cell.
    std::shared_ptr<void> obj = item->info() ? item->info()->obj : nullptr;
    emit faceTapped(obj, item->tag());
  }
  return isAdd ? 0 : 1;
}

// --- Files from outside ---

namespace {
// Web addresses are skipped; missing data or data without URLs gives an empty list.
QStringList localFiles(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  return paths;
}
}  // namespace

void FaceStrip::setAcceptsFileDrops(bool accept) {
  acceptFiles_ = accept;
  setAcceptDrops(accept);
}

void FaceStrip::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptFiles_ && !localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
  else event->ignore();
}

void FaceStrip::dropEvent(QDropEvent* event) {
  // Checked again, as the drop brings its own data and acceptance may have been switched off since
  // the drag entered.
  QStringList paths = localFiles(event->mimeData());
  if (!acceptFiles_ || paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit filesDropped(paths);
}

// --- Drag and drop ---

int FaceStrip::slotAt(qreal contentX) const {
  // Avoids dividing by zero before a cell width is set. With cells 70 wide and 3 faces, x = 150
  // gives slot 2, and x = 500 gives 7, clamped to 3, the place after the last face.
  if (W_ <= 0) return 0;
  int d = static_cast<int>(contentX / W_);
  return std::clamp(d, 0, itemnum_);
}

bool FaceStrip::isFollowingDrag() const { return timer_->isActive(); }

void FaceStrip::dragStart(FaceStripButton* item) { dragcell_ = item; }

void FaceStrip::dragMove(const QPointF& contentPos) {
  // Kept relative to the view, so that followDrag can add the current offset: a mouse resting at
  // 300 points to 500 at offset 200 and to 560 once the strip has scrolled to 260.
  lastDragPos_ = QPointF(contentPos.x() - contentOffset(), contentPos.y());
  if (!timer_->isActive()) timer_->start();
  followDrag();
}

void FaceStrip::followDrag() {
  qreal x = lastDragPos_.x() + contentOffset();
  int d = slotAt(x);
  QRect marker = QRectF(W_ * d, kMarkerInset, kMarkerWidth, H_ - 2 * kMarkerInset).toRect();
  // The timer comes here every 50 ms; the marker's picture is fetched again only when its geometry
  // changes or it has none yet.
  if (posview_->geometry() != marker || posview_->pixmap().isNull()) {
    posview_->setGeometry(marker);
    posview_->setPixmap(ui::uiImage("tabline.png", marker.width(), marker.height()));
  }
  posview_->raise();
  posview_->show();
  // Asks for two cells on either side of the mouse, so resting near an edge keeps the strip
  // scrolling step by step.
  scrollRectToVisible(QRectF(x - 2 * W_, 0, 4 * W_, W_), true);
}

// dragcell_ stays set, so a drag that comes back can go on; dragCancel forgets it.
void FaceStrip::dragExit() {
  timer_->stop();
  posview_->hide();
}

void FaceStrip::dragDrop(const QPointF& contentPos) {
  timer_->stop();
  posview_->hide();
  QPointer<FaceStripButton> item = dragcell_;
  // Forgotten before any signal goes out, so listeners find no drag in progress.
  dragcell_ = nullptr;
  if (!item) return;
  int b = viewarray_.indexOf(item.data());
  if (b < 0) return;
  int e = slotAt(contentPos.x());
  // The gaps just before and just after the cell both mean its present place.
  if (e == b || e == b + 1) return;
  // Taking the cell out shifts later ones left. Moving A in A B C D to slot 3 gives index 2: B C A
  // D.
  int to = e > b ? e - 1 : e;
  viewarray_.move(b, to);
  for (int i = 0; i < viewarray_.size(); ++i)
    viewarray_[i]->move(static_cast<int>(rightmargin_ + W_ * i), 0);
  // Emitted once the list and the cells agree, with both indices as positions in the list. A
  // listener may delete the cell, hence the check before selecting it.
  emit faceMoved(b, to);
  if (item) selectItem(item->tag());
}

void FaceStrip::dragCancel() {
  timer_->stop();
  posview_->hide();
  dragcell_ = nullptr;
}
