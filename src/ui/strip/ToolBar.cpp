/*
 * Turns a table of entries into a row of buttons and keeps their geometry, look and selection in
 * step with it. setEntries works out the cell width, copies the table and calls reloadData, which
 * creates the buttons; configureButton then fills each one from its entry. Scrolling, resizing and
 * the setters all come back through refreshShownCells. Taps go to buttonClicked, while selection
 * from code goes through selectItem, which takes a different path for entries out of view. Call
 * setMargin before setEntries, because it neither recomputes the cell width nor touches existing
 * buttons.
 */
#include "strip/ToolBar.h"

#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Paths.h"
#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/WindowMetrics.h"

namespace {
constexpr qreal kScrollBackLeft = 230;
constexpr qreal kScrollBackRight = 80;

// A picture or folder name taken from a table: one path component only.
bool plainName(const QString& name) {
  return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}
}  // namespace

// The width set here is provisional, since setEntries replaces it through spreadOver. H_ is
// assigned nowhere else, so cells keep this frame's height through later resizes.
ToolBar* ToolBar::createTabBar(const QRectF& frame, qreal ind, QWidget* parent) {
  auto* bar = new ToolBar(parent);
  bar->setGeometry(frame.toRect());
  qreal h = frame.height();
  bar->W_ = h - ind > 0 ? h - ind : h;
  bar->H_ = h;
  bar->curItem_ = -1;
  return bar;
}

ToolBar::ToolBar(QWidget* parent) : StripScrollView(parent) { setObjectName("ToolBar"); }

void ToolBar::setMargin(const QRectF& margin, const QSizeF& imagesize, int type) {
  leftmargin_ = margin.x();
  topmargin_ = margin.y();
  rightmargin_ = margin.width();
  fontsize_ = margin.height();
  baseLeft_ = leftmargin_;
  baseRight_ = rightmargin_;
  picw_ = imagesize.width();
  pich_ = imagesize.height();
  type_ = type;
}

void ToolBar::setEntries(const std::vector<ToolBarItem>& table) {
  setEntries(table.data(), static_cast<int>(std::min<std::size_t>(table.size(), kMaxItems)));
}

// A null table gives count 0, so the copy range is empty and the bar ends up without buttons. The
// width must be settled before reloadData, which places cells with W_. The screen width serves as
// a first value; resizeEvent repeats the sum with the bar's own width.
void ToolBar::setEntries(const ToolBarItem* table, int itemNum) {
  int count = table ? std::clamp(itemNum, 0, kMaxItems) : 0;
  itemnum_ = count;
  spreadOver(WindowMetrics::screenRect().width());
  std::copy(table, table + count, pinfo_);
  reloadData();
}

// Starts again from the base margins, so repeated calls do not add up. Both the int cast and the
// halving truncate: 8 cells of 40 over 376 give 47 - 40 = 7, then 3 per side, so W_ is 46 and 8
// pixels stay unused.
void ToolBar::spreadOver(qreal width) {
  leftmargin_ = baseLeft_;
  rightmargin_ = baseRight_;
  const qreal cell = picw_ + leftmargin_ + rightmargin_;
  if (tabalign_ == 0 && itemnum_ > 0 && cell * itemnum_ < width - 10) {
    int extra = static_cast<int>(width / itemnum_ - cell) / 2;
    leftmargin_ += extra;
    rightmargin_ += extra;
  }
  W_ = picw_ + leftmargin_ + rightmargin_;
}

void ToolBar::resizeEvent(QResizeEvent* event) {
  const qreal before = W_;
  if (tabalign_ == 0 && itemnum_ > 0 && width() > 0) spreadOver(width());
  if (W_ != before) {
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(cellFrame(i).toRect());
    setContentWidth(W_ * itemnum_);
    // Every cell is filled again, not just new ones, because the picture area, title and dot
    // positions derive from the margins that just changed.
    refreshShownCells(true);
  }
  StripScrollView::resizeEvent(event);
}

QRectF ToolBar::cellFrame(int index) const { return QRectF(W_ * index, 0, W_, H_); }

void ToolBar::reloadData() {
  qDeleteAll(buttons_);
  buttons_.clear();
  // A selection that still fits the new count survives the rebuild by index, even if another entry
  // now sits there.
  if (curItem_ >= itemnum_) curItem_ = -1;
  for (int i = 0; i < itemnum_; ++i) {
    auto* button = new ToolBarButton(contentView());
    button->setGeometry(cellFrame(i).toRect());
    connect(button, &ToolBarButton::tapped, this, [this, button] { buttonClicked(button, 1); });
    watchControl(button);
    buttons_.append(button);
  }
  setContentWidth(W_ * itemnum_);
  refreshShownCells(true);
  // Child widgets added to a parent that is already visible stay hidden until shown.
  for (ToolBarButton* button : buttons_) button->show();
}

ToolBarButton* ToolBar::buttonAt(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

// Sources in order: the picture set for this index, the bundle file, then uiImage. The computed
// size goes to uiImage only; other pictures keep their own size and are fitted when painted.
QPixmap ToolBar::pictureFor(int index) {
  if (index < iconar_.size() && !iconar_[index].isNull()) return iconar_[index];
  QString icon = QString::fromStdString(pinfo_[index].icon);
  int w = std::max(1, static_cast<int>(std::lround(picw_ - 2 * iconmargin_)));
  int h = std::max(1, static_cast<int>(std::lround(pich_ - 2 * iconmargin_)));
  // A name that fails the check skips only the bundle lookup; the icon name still goes to uiImage.
  if (!bundle_.isEmpty() && plainName(bundle_) && plainName(icon)) {
    auto path = fyrnel::paths::resourceDir() / (bundle_ + ".bundle").toStdString() / icon.toStdString();
    QPixmap picture(QString::fromStdString(path.string()));
    if (!picture.isNull()) return picture;
    // A picture missing from the bundle falls back to the same name below.
  }
  return ui::uiImage(icon, w, h);
}

// The order matters: setTitle places its label from the picture area, and applyMarks recolours
// that label, so it has to follow setTitle.
void ToolBar::configureButton(int index) {
  ToolBarButton* button = buttonAt(index);
  if (!button) return;
  const ToolBarItem& entry = pinfo_[index];
  button->setType(type_);
  button->setPtr(entry.tag);
  button->setTag(index);
  button->setPictureArea(QRectF(leftmargin_, topmargin_, picw_, pich_), iconmargin_);
  button->setPicture(pictureFor(index));
  button->setTitle(ui::L(QString::fromStdString(entry.title)), fontsize_,
                   txtColor_.isValid() ? txtColor_ : ColorConfig::normalColor());
  applyMarks(index);
  button->setMode(index == curItem_ ? 1 : 0);
}

void ToolBar::applyMarks(int index) {
  ToolBarButton* button = buttonAt(index);
  if (!button) return;
  QColor titleColour = txtColor_.isValid() ? txtColor_ : ColorConfig::normalColor();
  bool marked = selTxtColor_.isValid() && index == marked_;
  if (marked) {
    titleColour = selTxtColor_;
    // Centres the 4-wide dot over the picture: with margin 13 and width 25 it starts at 23.5 and
    // its middle is at 25.5.
    button->setDot(QPointF(leftmargin_ + picw_ / 2 - 2, 1), selTxtColor_);
  } else {
    button->setDot(QPointF(), QColor());
  }
  if (QLabel* label = button->label()) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, titleColour);
    label->setPalette(pal);
  }
}

void ToolBar::refreshMarks() {
  for (int i = 0; i < itemnum_; ++i) applyMarks(i);
}

void ToolBar::setMarkedEntry(int index) {
  if (index == marked_) return;
  marked_ = index;
  refreshMarks();
}

// The last cell uses ceil - 1 so that a cell merely touching the right edge is left out. With W_
// 46 and a view from 100 to 475, the range is 2 to 10, then clamped to the entries. An empty bar
// stores 0 to -1, which makes every cell count as new next time.
void ToolBar::refreshShownCells(bool all) {
  int first = 0, last = -1;
  if (W_ > 0 && itemnum_ > 0) {
    QRectF visible = visibleRect();
    first = std::clamp(static_cast<int>(std::floor(visible.left() / W_)), 0, itemnum_ - 1);
    last = std::clamp(static_cast<int>(std::ceil(visible.right() / W_)) - 1, 0, itemnum_ - 1);
  }
  for (int i = first; i <= last; ++i)
    if (all || i < shownFirst_ || i > shownLast_) configureButton(i);
  if (all) {
    // Cells off screen are made now too, so that every button is usable; they
    // are asked again when they come into view.
    for (int i = 0; i < itemnum_; ++i)
      if (i < first || i > last) configureButton(i);
  }
  shownFirst_ = first;
  shownLast_ = last;
}

void ToolBar::offsetChanged() { refreshShownCells(false); }

bool ToolBar::isOnScreen(int index) const {
  QRectF frame = cellFrame(index);
  QRectF visible = visibleRect();
  return frame.right() > visible.left() && frame.left() < visible.right();
}

// A button cut off on the left lands 230 from the view's left edge, or less near the start. One
// cut off on the right has its right edge brought to 80 from the left edge, unless the content
// ends first: right edge 506 gives offset 426.
void ToolBar::scrollButtonIntoView(const QRectF& frame) {
  QRectF visible = visibleRect();
  if (frame.left() < visible.left()) {
    setContentOffset(std::max<qreal>(frame.left() - kScrollBackLeft, 0), true);
  } else if (frame.right() > visible.right()) {
    setContentOffset(std::min(frame.right() - kScrollBackRight, contentWidth() - visible.width()), true);
  }
}

void ToolBar::buttonClicked(ToolBarButton* button, int act) {
  if (!button) return;
  int index = button->tag();
  qint64 ptr = button->ptr();
  bool selected = index == curItem_;
  if (!selected) {
    scrollButtonIntoView(QRectF(button->geometry()));
    if (ToolBarButton* old = buttonAt(curItem_)) old->setMode(0);
    button->setMode(1);
    curItem_ = index;
  }
  bool report = nocheck_ == 1 || !selected || ptr == 511 || ptr == 767;
  // The button is the selected one whatever the listener does (it may even
  // rebuild the bar).
  button->setMode(1);
  // Keep this last and use only the copied values: a listener that rebuilds the bar deletes the
  // button.
  if (act && report) emit entryTapped(ptr, index);
}

// The two paths report differently: buttonClicked can suppress a repeat of the current entry,
// whereas dummyClicked reports whenever act is nonzero.
void ToolBar::selectItem(int index, int act) {
  if (index < 0 || index >= itemnum_) return;
  if (!isOnScreen(index)) {
    dummyClicked(index, act);
    return;
  }
  buttonClicked(buttons_[index], act);
}

void ToolBar::dummyClicked(int index, int act) {
  if (index < 0 || index >= itemnum_) return;
  if (index != curItem_) {
    if (ToolBarButton* old = buttonAt(curItem_)) old->setMode(0);
    curItem_ = index;
    if (ToolBarButton* button = buttonAt(index)) button->setMode(1);
    scrollRectToVisible(cellFrame(index), false);
  }
  if (act) emit entryTapped(pinfo_[index].tag, index);
}

// Only the first entry with the tag is selected, while updateItemPtr refreshes every match.
void ToolBar::selectItemPtr(qint64 tag, int act) {
  for (int i = 0; i < itemnum_; ++i) {
    if (pinfo_[i].tag == tag) {
      selectItem(i, act);
      return;
    }
  }
}

void ToolBar::selectItemSpec(int index, int act) {
  // Steps forward once only. If the 511 entry is the last one, the index becomes itemnum_ and
  // selectItem ignores it.
  if (index >= 0 && index < itemnum_ && pinfo_[index].tag == 511) ++index;
  selectItem(index, act);
}

void ToolBar::updateItemPtr(qint64 tag) {
  for (int i = 0; i < itemnum_; ++i)
    if (pinfo_[i].tag == tag) configureButton(i);
}

// curItem_ stays as it is, so the next tap on this button lights it again but counts as a repeat,
// and any full refresh restores mode 1.
void ToolBar::deSelect() {
  if (ToolBarButton* button = buttonAt(curItem_)) button->setMode(0);
}

void ToolBar::setIconmargin(qreal margin) {
  iconmargin_ = margin;
  refreshShownCells(true);
}

void ToolBar::setTxtColor(const QColor& colour) {
  txtColor_ = colour;
  refreshShownCells(true);
}

void ToolBar::setSelTxtColor(const QColor& colour) {
  selTxtColor_ = colour;
  refreshShownCells(true);
}

void ToolBar::setBundle(const QString& bundle) {
  bundle_ = bundle;
  refreshShownCells(true);
}

// The list may be shorter than the table; a missing or null picture falls back to the entry's icon
// name.
void ToolBar::setIconar(const QList<QPixmap>& pictures) {
  iconar_ = pictures;
  refreshShownCells(true);
}
