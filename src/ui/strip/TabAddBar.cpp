/*
 * Keeps a row of equally wide cells: the faces in the order of m_viewarray, then the add button,
 * then the blanks. A cell's place follows from its index, so m_itemnum has to match the array, and
 * reposItem() has to run when it changes. setMargin() comes before initItem(), which derives the
 * cell width from it, and faces are added after that. Taps and selectItem() both go through
 * buttonClicked(). StripDragController calls the drag methods at the end, which show the marker
 * and reorder the row.
 */
#include "strip/TabAddBar.h"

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

TabAddBar* TabAddBar::createTabBar(const QRectF& frame, qreal ind, QWidget* parent) {
  auto* bar = new TabAddBar(parent);
  bar->setGeometry(frame.toRect());
  qreal h = frame.height();
  // A first cell width, until initItem() computes one from the margins. A height of 80 with ind 20
  // gives 60; ind 90 would leave nothing, so the full 80 is taken.
  bar->W_ = h - ind > 0 ? h - ind : h;
  bar->H_ = h;
  bar->curw = 0;
  bar->posview_->resize(static_cast<int>(h / 2), static_cast<int>(h));
  bar->updateContentSize();
  return bar;
}

TabAddBar::TabAddBar(QWidget* parent) : StripScrollView(parent) {
  setObjectName("TabAddBar");
  posview_ = new QLabel(contentView());
  posview_->setObjectName("posview");
  posview_->setScaledContents(true);
  posview_->setAttribute(Qt::WA_TransparentForMouseEvents);
  posview_->hide();
  drag_ = new StripDragController(this);
  timer_ = new QTimer(this);
  timer_->setInterval(kFollowIntervalMs);
  connect(timer_, &QTimer::timeout, this, &TabAddBar::followDrag);
}

TabAddBar::~TabAddBar() { timer_->stop(); }

// The rectangle serves as four plain numbers: x is the left margin, y the top margin, width the
// right margin and height the font size.
void TabAddBar::setMargin(const QRectF& margin, const QSizeF& imagesize, int type) {
  m_leftmargin = margin.x();
  m_topmargin = margin.y();
  m_rightmargin = margin.width();
  m_fontsize = margin.height();
  m_picw = imagesize.width();
  m_pich = imagesize.height();
  m_type = type;
}

TabAddButtonItem* TabAddBar::makeCell(int cell, const QPixmap& picture, qint64 tag) {
  // The row starts after m_rightmargin. With 5 and a cell width of 70, cell 2 begins at 145.
  QRectF frame(m_rightmargin + W_ * cell, 0, W_, H_);
  QRectF picArea(m_leftmargin, m_topmargin, m_picw, m_pich);
  // Faces carry no title; the add button and blanks have an empty one.
  float fontsize = tag == TabAddItemInfo::kAddButtonTag || tag == TabAddItemInfo::kBlankTag
                       ? static_cast<float>(m_fontsize)
                       : 0.f;
  auto* item = new TabAddButtonItem(frame, picArea, picture, QString(), fontsize, m_type, contentView());
  item->setPtr(tag);
  item->setTag(tag);
  item->setTitleColor(txtColor_);
  item->show();
  return item;
}

// Can be called again: the add button and the blanks are rebuilt behind the current faces. Faces
// already in the row keep the size they were made with.
void TabAddBar::initItem() {
  W_ = m_picw + m_leftmargin + m_rightmargin;
  delete addButton_;
  qDeleteAll(m_blankarray);
  m_blankarray.clear();

  int pw = static_cast<int>(m_picw), ph = static_cast<int>(m_pich);
  addButton_ = makeCell(m_itemnum, ui::uiImage("plus.png", pw, ph), TabAddItemInfo::kAddButtonTag);
  addButton_->setObjectName("addButton");
  addButton_->setToolTip(ui::pictureTip("plus.png"));
  addButton_->setBdragable(0);
  listenToTaps(addButton_);
  watchControl(addButton_);

  QPixmap blank = ui::uiImage("blank.png", pw, ph);
  for (int i = 1; i <= kBlankCount; ++i) {
    TabAddButtonItem* cell = makeCell(m_itemnum + i, blank, TabAddItemInfo::kBlankTag);
    cell->setBdragable(0);
    // Presses on a blank fall through to the view, so the content can be panned there.
    cell->setTouchable(false);
    m_blankarray.append(cell);
  }
  updateContentSize();
}

void TabAddBar::updateContentSize() {
  // Counts the faces and the add button, but not the blanks. Three faces of width 70 with margins
  // of 5 need 5 + 280 + 5 = 290. The minimum is one more than the view's width, so maxOffset() is
  // never 0 and the wheel stays with the bar.
  qreal used = m_rightmargin + W_ * (m_itemnum + 1) + m_leftmargin;
  setContentWidth(std::max<qreal>(width() + 1, used));
}

void TabAddBar::resizeEvent(QResizeEvent* event) {
  StripScrollView::resizeEvent(event);
  // The minimum content width depends on the view's width, so it is worked out again after each
  // resize.
  updateContentSize();
}

void TabAddBar::reposItem() {
  if (addButton_) addButton_->move(static_cast<int>(m_rightmargin + W_ * m_itemnum), 0);
  for (int i = 0; i < m_blankarray.size(); ++i)
    m_blankarray[i]->move(static_cast<int>(m_rightmargin + W_ * (m_itemnum + 1 + i)), 0);
}

void TabAddBar::setTxtColor(const QColor& colour) {
  txtColor_ = colour;
  for (TabAddButtonItem* item : m_viewarray) item->setTitleColor(colour);
  if (addButton_) addButton_->setTitleColor(colour);
  for (TabAddButtonItem* item : m_blankarray) item->setTitleColor(colour);
}

void TabAddBar::addItem(const std::shared_ptr<TabAddItemInfo>& info) {
  if (!info) return;
  // The new face takes the place of the add button, which reposItem() moves one cell on once the
  // count has gone up.
  TabAddButtonItem* item = makeCell(m_itemnum, info->icon, info->tag);
  item->setInfo(info);
  item->setBdragable(1);
  listenToTaps(item);
  watchControl(item);
  drag_->registerSource(item);  // after watchControl: drags are seen before panning
  m_viewarray.append(item);
  ++m_itemnum;
  updateContentSize();
  reposItem();
  // The first face selects itself, with the same signals as a tap. The scroll to the add button
  // comes afterwards and so decides where the strip ends up.
  if (!curItem_) selectItem(info->tag);
  if (addButton_) scrollRectToVisible(QRectF(addButton_->geometry()), true);
}

void TabAddBar::removeItem(const std::shared_ptr<void>& obj) {
  TabAddButtonItem* item = itemForObject(obj);
  if (!item) return;
  int index = m_viewarray.indexOf(item);
  bool wasSelected = curItem_ == item;
  for (int i = index + 1; i < m_viewarray.size(); ++i)
    m_viewarray[i]->move(m_viewarray[i]->x() - static_cast<int>(W_), 0);
  // The drag is cancelled while the item is still registered and in the row, so the strip drops
  // its pointer to it before it goes.
  if (dragcell_ == item) drag_->cancel();
  drag_->unregisterSource(item);
  m_viewarray.removeAt(index);
  --m_itemnum;
  // Cleared before the next selection, so that buttonClicked() does not touch the mode of the
  // removed item.
  if (wasSelected) curItem_ = nullptr;
  item->hide();
  item->deleteLater();  // it may be in the middle of handling its own event
  updateContentSize();
  reposItem();
  if (!wasSelected) return;
  if (m_itemnum == 0) {
    emit selectionCleared();
    return;
  }
  // The face that moved into the gap is selected, or the new last one. Removing index 3 of four
  // leaves three, and min(3, 2) picks index 2.
  selectItem(m_viewarray[std::min(index, m_itemnum - 1)]->tag());
}

// Empties the row but keeps the add button and the blanks. No signal is emitted, unlike when
// removeItem() takes the last selected face.
void TabAddBar::removeAllItem() {
  if (drag_->isDragging()) drag_->cancel();
  for (TabAddButtonItem* item : m_viewarray) {
    drag_->unregisterSource(item);
    item->hide();
    item->deleteLater();
  }
  m_viewarray.clear();
  m_itemnum = 0;
  curItem_ = nullptr;
  updateContentSize();
  reposItem();
}

void TabAddBar::updateItem(const QPixmap& image, const std::shared_ptr<void>& obj) {
  if (TabAddButtonItem* item = itemForObject(obj)) item->setImage(image);
}

void TabAddBar::updateItem(const fyrnel::Image& image, const std::shared_ptr<void>& obj) {
  updateItem(ui::iconFromImage(image), obj);
}

TabAddButtonItem* TabAddBar::itemAt(int index) const {
  return index >= 0 && index < m_viewarray.size() ? m_viewarray[index] : nullptr;
}

// Faces are searched before the add button, and the first match wins if tags repeat.
TabAddButtonItem* TabAddBar::itemForTag(qint64 tag) const {
  for (TabAddButtonItem* item : m_viewarray)
    if (item->tag() == tag) return item;
  if (addButton_ && addButton_->tag() == tag) return addButton_;
  return nullptr;
}

// Matches the very same object, not an equal one. Null finds nothing, so faces without an object
// cannot be reached this way.
TabAddButtonItem* TabAddBar::itemForObject(const std::shared_ptr<void>& obj) const {
  if (!obj) return nullptr;
  for (TabAddButtonItem* item : m_viewarray)
    if (item->info() && item->info()->obj == obj) return item;
  return nullptr;
}

int TabAddBar::curIndex() const { return curItem_ ? m_viewarray.indexOf(curItem_.data()) : -1; }

void TabAddBar::listenToTaps(TabAddButtonItem* item) {
  connect(item, &TabAddButtonItem::tapped, this, [this, item] {
    // The listeners may change the strip (and even remove this item).
    QPointer<TabAddButtonItem> guard(item);
    int answer = buttonClicked(item);
    if (guard) item->setMode(answer);
  });
}

// Works like a tap, signals included; the add button's tag therefore emits addTapped() and selects
// nothing.
void TabAddBar::selectItem(qint64 tag) {
  TabAddButtonItem* item = itemForTag(tag);
  if (!item) return;
  QPointer<TabAddButtonItem> guard(item);
  int answer = buttonClicked(item);
  if (guard) item->setMode(answer);
}

void TabAddBar::scrollItemIntoView(TabAddButtonItem* item) {
  QRectF frame(item->geometry());
  QRectF visible = visibleRect();
  // Scrolls further than needed, so that neighbours come into view too. With the view at 300 and a
  // face at 290, the new offset is 60. On the right, a face ending at 700 asks for 620, but
  // content 900 wide in a view of 400 allows 500.
  if (frame.left() - m_rightmargin < visible.left()) {
    setContentOffset(std::max<qreal>(frame.left() - kScrollBackLeft, 0), true);
  } else if (frame.right() + m_leftmargin > visible.right()) {
    setContentOffset(std::min(frame.right() - kScrollBackRight, contentWidth() - visible.width()), true);
  }
}

// Returns the mode the item should have afterwards: 0 for the add button, which is never the
// current item, and 1 for a face. A tap on the current face skips the scrolling and the mode
// change but still emits faceTapped().
int TabAddBar::buttonClicked(TabAddButtonItem* item) {
  if (!item) return 0;
  bool isAdd = item->tag() == TabAddItemInfo::kAddButtonTag;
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
    // The local copy keeps the object alive through the signal, even if a listener removes the
    // face.
    std::shared_ptr<void> obj = item->info() ? item->info()->obj : nullptr;
    emit faceTapped(obj, item->tag());
  }
  return isAdd ? 0 : 1;
}

// --- Files from outside ---

namespace {
QStringList localFiles(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  // Web addresses and other links that are not local files are left out, so a drop with nothing
  // else gives an empty list.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  return paths;
}
}  // namespace

void TabAddBar::setAcceptsFileDrops(bool accept) {
  acceptFiles_ = accept;
  setAcceptDrops(accept);
}

void TabAddBar::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptFiles_ && !localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
  else event->ignore();
}

void TabAddBar::dropEvent(QDropEvent* event) {
  QStringList paths = localFiles(event->mimeData());
  if (!acceptFiles_ || paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit filesDropped(paths);
}

// --- Drag and drop ---

int TabAddBar::slotAt(qreal contentX) const {
  // Slots are the gaps between faces, from 0 before the first to m_itemnum after the last. With
  // cells of 70 and three faces, 150 gives slot 2 and 1000 gives 3. A cell width of 0 would divide
  // by zero.
  if (W_ <= 0) return 0;
  int d = static_cast<int>(contentX / W_);
  return std::clamp(d, 0, m_itemnum);
}

bool TabAddBar::isFollowingDrag() const { return timer_->isActive(); }

void TabAddBar::dragStart(TabAddButtonItem* item) { dragcell_ = item; }

void TabAddBar::dragMove(const QPointF& contentPos) {
  // Kept relative to the view, because the content moves on under a resting mouse. At view
  // position 390, offset 100 means content position 490, and offset 160 means 550.
  lastDragPos_ = QPointF(contentPos.x() - contentOffset(), contentPos.y());
  if (!timer_->isActive()) timer_->start();
  followDrag();
}

void TabAddBar::followDrag() {
  qreal x = lastDragPos_.x() + contentOffset();
  int d = slotAt(x);
  QRect marker = QRectF(W_ * d, kMarkerInset, kMarkerWidth, H_ - 2 * kMarkerInset).toRect();
  // This runs on every timer tick, so the picture is fetched again just when the marker has moved
  // or has none yet.
  if (posview_->geometry() != marker || posview_->pixmap().isNull()) {
    posview_->setGeometry(marker);
    posview_->setPixmap(ui::uiImage("tabline.png", marker.width(), marker.height()));
  }
  posview_->raise();
  posview_->show();
  // Keeps two cells on either side of the mouse in view, which scrolls the strip when the mouse
  // nears an edge. With cells of 70, the mouse at 490 and the view showing 100 to 500, the range
  // 350 to 630 moves the offset towards 230.
  scrollRectToVisible(QRectF(x - 2 * W_, 0, 4 * W_, W_), true);
}

// dragcell_ is kept, since the drag goes on outside and may come back over the strip.
void TabAddBar::dragExit() {
  timer_->stop();
  posview_->hide();
}

void TabAddBar::dragDrop(const QPointF& contentPos) {
  timer_->stop();
  posview_->hide();
  QPointer<TabAddButtonItem> item = dragcell_;
  dragcell_ = nullptr;
  if (!item) return;
  int b = m_viewarray.indexOf(item.data());
  if (b < 0) return;
  int e = slotAt(contentPos.x());
  // The slots directly before and after the face are where it already lies, so nothing moves and
  // no signal is emitted.
  if (e == b || e == b + 1) return;
  // Taking the face out shifts those behind it by one. Moving A of A B C D to slot 3 gives index 2
  // and B C A D; moving D to slot 1 needs no correction and gives A D B C.
  int to = e > b ? e - 1 : e;
  m_viewarray.move(b, to);
  for (int i = 0; i < m_viewarray.size(); ++i)
    m_viewarray[i]->move(static_cast<int>(m_rightmargin + W_ * i), 0);
  emit faceMoved(b, to);
  // Checked again because a listener of faceMoved() may have removed the face.
  if (item) selectItem(item->tag());
}

void TabAddBar::dragCancel() {
  timer_->stop();
  posview_->hide();
  dragcell_ = nullptr;
}
