/*
 * Keeps a table of entries and a row of buttons that mirrors it index for index. setItems2()
 * copies the table, works out the cell width W_ and has reloadData() build the buttons;
 * configureButton() then fills each one from its entry, the settings and the selection. Scrolling
 * fills in cells that come into view, while a changed setting refreshes them all. Taps and
 * selections by code update curItem_ and the button modes first and emit entryTapped() last.
 */
#include "strip/SLDTabBar.h"

#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Paths.h"
#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"
#include "widgets/Vel1Device.h"

namespace {
constexpr qreal kScrollBackLeft = 230;
constexpr qreal kScrollBackRight = 80;

QString fieldText(const char* field, std::size_t capacity) {
  // The length is bounded by the array size, so a field without a terminator is not read past its
  // end.
  return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, capacity)));
}

// A picture or folder name taken from a table: one path component only.
bool plainName(const QString& name) {
  return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}
}  // namespace

SLDTabBar* SLDTabBar::createTabBar(const QRectF& frame, qreal ind, QWidget* parent) {
  auto* bar = new SLDTabBar(parent);
  bar->setGeometry(frame.toRect());
  qreal h = frame.height();
  // With a height of 60 and ind 10 the cells start 50 wide; setItems2() later replaces W_ with the
  // picture width plus both side margins.
  bar->W_ = h - ind > 0 ? h - ind : h;
  bar->H_ = h;
  bar->curItem_ = -1;
  return bar;
}

SLDTabBar::SLDTabBar(QWidget* parent) : StripScrollView(parent) { setObjectName("SLDTabBar"); }

void SLDTabBar::setMargin(const QRectF& margin, const QSizeF& imagesize, int type) {
  m_leftmargin = margin.x();
  m_topmargin = margin.y();
  m_rightmargin = margin.width();
  m_fontsize = margin.height();
  // spreadOver() starts from these copies each time, so the widening of one pass is not added to
  // the next. W_ is left alone here and follows at the next spread.
  baseLeft_ = m_leftmargin;
  baseRight_ = m_rightmargin;
  m_picw = imagesize.width();
  m_pich = imagesize.height();
  m_type = type;
}

void SLDTabBar::setItems2(const std::vector<SLDItemInfo>& table) {
  // The limit is applied while the count is still a size_t, so a huge size cannot wrap in the cast
  // to int.
  setItems2(table.data(), static_cast<int>(std::min<std::size_t>(table.size(), kMaxItems)));
}

void SLDTabBar::setItems2(const SLDItemInfo* table, int itemNum) {
  int count = table ? std::clamp(itemNum, 0, kMaxItems) : 0;
  // The count must be set before spreadOver(), which divides by it, and W_ must be ready before
  // reloadData() places the cells. The screen width serves as a first guess; resizeEvent() spreads
  // again over the bar's real width.
  itemnum_ = count;
  spreadOver(Vel1Device::screenRect().width());
  std::copy(table, table + count, m_pinfo);
  for (int i = 0; i < count; ++i) {  // the texts are terminated whatever was handed in
    m_pinfo[i].title[sizeof m_pinfo[i].title - 1] = '\0';
    m_pinfo[i].icon[sizeof m_pinfo[i].icon - 1] = '\0';
  }
  reloadData();
}

void SLDTabBar::spreadOver(qreal width) {
  m_leftmargin = baseLeft_;
  m_rightmargin = baseRight_;
  const qreal cell = m_picw + m_leftmargin + m_rightmargin;
  if (tabalign_ == 0 && itemnum_ > 0 && cell * itemnum_ < width - 10) {
    // Both the cast and the halving drop fractions, so the row never outgrows the width: 375 / 8 -
    // 40 = 6.875 becomes 6, each margin gains 3, and eight cells of 46 take 368.
    int extra = static_cast<int>(width / itemnum_ - cell) / 2;
    m_leftmargin += extra;
    m_rightmargin += extra;
  }
  W_ = m_picw + m_leftmargin + m_rightmargin;
}

void SLDTabBar::resizeEvent(QResizeEvent* event) {
  const qreal before = W_;
  if (tabalign_ == 0 && itemnum_ > 0 && width() > 0) spreadOver(width());
  if (W_ != before) {
    // The margins changed along with W_, so moving the cells is not enough: the refresh below also
    // hands each button its new picture area.
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(cellFrame(i).toRect());
    setContentWidth(W_ * itemnum_);
    refreshShownCells(true);
  }
  StripScrollView::resizeEvent(event);
}

QRectF SLDTabBar::cellFrame(int index) const { return QRectF(W_ * index, 0, W_, H_); }

void SLDTabBar::reloadData() {
  qDeleteAll(buttons_);
  buttons_.clear();
  // The selection is kept by index, not by tag. With entry 5 selected, a new table of three
  // entries clears it, while one of eight leaves its own entry 5 selected.
  if (curItem_ >= itemnum_) curItem_ = -1;
  for (int i = 0; i < itemnum_; ++i) {
    auto* button = new SLDButtonItem(contentView());
    button->setGeometry(cellFrame(i).toRect());
    connect(button, &SLDButtonItem::tapped, this, [this, button] { buttonClicked(button, 1); });
    watchControl(button);
    buttons_.append(button);
  }
  setContentWidth(W_ * itemnum_);
  refreshShownCells(true);
  for (SLDButtonItem* button : buttons_) button->show();
}

SLDButtonItem* SLDTabBar::buttonAt(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

QPixmap SLDTabBar::pictureFor(int index) {
  // Sources are tried in order: the picture set for this index, the file in the bundle folder,
  // then the built-in image of that name. A list shorter than the table, or a null picture in it,
  // just moves on to the names.
  if (index < iconar_.size() && !iconar_[index].isNull()) return iconar_[index];
  QString icon = fieldText(m_pinfo[index].icon, sizeof m_pinfo[index].icon);
  // The icon margin counts on both sides, so a 25-wide picture with margin 2 asks for 21; the
  // floor of 1 covers margins that use up the whole picture.
  int w = std::max(1, static_cast<int>(std::lround(m_picw - 2 * iconmargin_)));
  int h = std::max(1, static_cast<int>(std::lround(m_pich - 2 * iconmargin_)));
  if (!bundle_.isEmpty() && plainName(bundle_) && plainName(icon)) {
    auto path = fyrnel::paths::resourceDir() / (bundle_ + ".bundle").toStdString() / icon.toStdString();
    QPixmap picture(QString::fromStdString(path.string()));
    if (!picture.isNull()) return picture;
    // A picture missing from the bundle falls back to the same name below.
  }
  return ui::uiImage(icon, w, h);
}

void SLDTabBar::configureButton(int index) {
  SLDButtonItem* button = buttonAt(index);
  if (!button) return;
  const SLDItemInfo& entry = m_pinfo[index];
  button->setType(m_type);
  // ptr carries the entry's tag and tag carries its index; buttonClicked() reads both back to know
  // which entry was tapped.
  button->setPtr(entry.tag);
  button->setTag(index);
  button->setPictureArea(QRectF(m_leftmargin, m_topmargin, m_picw, m_pich), iconmargin_);
  button->setPicture(pictureFor(index));
  button->setTitle(ui::L(fieldText(entry.title, sizeof entry.title)), m_fontsize,
                   txtColor_.isValid() ? txtColor_ : ColorConfig::normalColor());
  // Comes after setTitle(), which was given the plain colour, so that the colour of a marked entry
  // wins.
  applyMarks(index);
  button->setMode(index == curItem_ ? 1 : 0);
}

void SLDTabBar::applyMarks(int index) {
  SLDButtonItem* button = buttonAt(index);
  if (!button) return;
  QColor titleColour = txtColor_.isValid() ? txtColor_ : ColorConfig::normalColor();
  // The mark is separate from the selection: it needs a valid selTxtColor_ and follows marked_,
  // not curItem_.
  bool marked = selTxtColor_.isValid() && index == marked_;
  if (marked) {
    titleColour = selTxtColor_;
    button->setDot(QPointF(m_leftmargin + m_picw / 2 - 2, 1), selTxtColor_);
  } else {
    button->setDot(QPointF(), QColor());
  }
  if (QLabel* label = button->label()) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, titleColour);
    label->setPalette(pal);
  }
}

void SLDTabBar::refreshMarks() {
  for (int i = 0; i < itemnum_; ++i) applyMarks(i);
}

void SLDTabBar::setMarkedEntry(int index) {
  if (index == marked_) return;
  // An index that matches no entry, such as -1, removes the mark. Only colours and dots are
  // redone, so no picture is loaded again.
  marked_ = index;
  refreshMarks();
}

void SLDTabBar::refreshShownCells(bool all) {
  int first = 0, last = -1;
  if (W_ > 0 && itemnum_ > 0) {
    QRectF visible = visibleRect();
    // With W_ 46 and 100 to 475 visible, first is floor(2.17) = 2 and last is ceil(10.33) - 1 =
    // 10. A cell that merely touches the right edge is not counted. For an empty bar the range
    // stays 0 to -1 and the loops do nothing.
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

void SLDTabBar::offsetChanged() { refreshShownCells(false); }

bool SLDTabBar::isOnScreen(int index) const {
  QRectF frame = cellFrame(index);
  QRectF visible = visibleRect();
  // A partly visible cell counts as on screen; one that only touches an edge does not.
  return frame.right() > visible.left() && frame.left() < visible.right();
}

void SLDTabBar::scrollButtonIntoView(const QRectF& frame) {
  QRectF visible = visibleRect();
  if (frame.left() < visible.left()) {
    // Places the cell up to 230 from the view's left edge, so earlier entries show too: a cell at
    // 300 gives offset 70. Near the start the offset stops at 0.
    setContentOffset(std::max<qreal>(frame.left() - kScrollBackLeft, 0), true);
  } else if (frame.right() > visible.right()) {
    // The cell's right edge ends up 80 from the view's left edge, which brings later entries into
    // view, unless the end of the content stops the scroll sooner.
    setContentOffset(std::min(frame.right() - kScrollBackRight, contentWidth() - visible.width()), true);
  }
}

void SLDTabBar::buttonClicked(SLDButtonItem* button, int act) {
  if (!button) return;
  // Index and ptr are read before the signal goes out, so nothing is needed from the button once a
  // listener has run.
  int index = button->tag();
  qint64 ptr = button->ptr();
  bool selected = index == curItem_;
  if (!selected) {
    scrollButtonIntoView(QRectF(button->geometry()));
    if (SLDButtonItem* old = buttonAt(curItem_)) old->setMode(0);
    button->setMode(1);
    curItem_ = index;
  }
  // Tapping the selected entry again is reported only with nocheck 1 or for tags 511 and 767.
  // Setting mode 1 again still matters then, because deSelect() may have switched the button off.
  bool report = nocheck_ == 1 || !selected || ptr == 511 || ptr == 767;
  // The button is the selected one whatever the listener does (it may even
  // rebuild the bar).
  button->setMode(1);
  if (act && report) emit entryTapped(ptr, index);
}

void SLDTabBar::selectItem(int index, int act) {
  if (index < 0 || index >= itemnum_) return;
  if (!isOnScreen(index)) {
    dummyClicked(index, act);
    return;
  }
  buttonClicked(buttons_[index], act);
}

void SLDTabBar::dummyClicked(int index, int act) {
  if (index < 0 || index >= itemnum_) return;
  if (index != curItem_) {
    if (SLDButtonItem* old = buttonAt(curItem_)) old->setMode(0);
    curItem_ = index;
    if (SLDButtonItem* button = buttonAt(index)) button->setMode(1);
    scrollRectToVisible(cellFrame(index), false);
  }
  // Unlike buttonClicked(), this reports with a non-zero act even when the entry was already
  // selected.
  if (act) emit entryTapped(m_pinfo[index].tag, index);
}

void SLDTabBar::selectItemPtr(qint64 tag, int act) {
  for (int i = 0; i < itemnum_; ++i) {
    // The first entry with the tag wins if several share it; updateItemPtr() handles all of them.
    if (m_pinfo[i].tag == tag) {
      selectItem(i, act);
      return;
    }
  }
}

void SLDTabBar::selectItemSpec(int index, int act) {
  // Moves on by one entry only. If the 511 entry is the last one, the index falls out of range and
  // selectItem() does nothing.
  if (index >= 0 && index < itemnum_ && m_pinfo[index].tag == 511) ++index;
  selectItem(index, act);
}

void SLDTabBar::updateItemPtr(qint64 tag) {
  for (int i = 0; i < itemnum_; ++i)
    if (m_pinfo[i].tag == tag) configureButton(i);
}

void SLDTabBar::deSelect() {
  // curItem_ is kept, so the entry still counts as selected for the next tap.
  if (SLDButtonItem* button = buttonAt(curItem_)) button->setMode(0);
}

void SLDTabBar::setIconmargin(qreal margin) {
  // Both the picture area and the size asked for in pictureFor() depend on the margin, so every
  // button is configured again.
  iconmargin_ = margin;
  refreshShownCells(true);
}

void SLDTabBar::setTxtColor(const QColor& colour) {
  txtColor_ = colour;
  refreshShownCells(true);
}

void SLDTabBar::setSelTxtColor(const QColor& colour) {
  selTxtColor_ = colour;
  refreshShownCells(true);
}

void SLDTabBar::setBundle(const QString& bundle) {
  bundle_ = bundle;
  refreshShownCells(true);
}

void SLDTabBar::setIconar(const QList<QPixmap>& pictures) {
  iconar_ = pictures;
  refreshShownCells(true);
}
