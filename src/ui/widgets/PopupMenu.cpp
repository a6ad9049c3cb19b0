/*
 * Shows a card of rows with an arrow pointing at an anchor widget, and reports the picked row
 * once. The constructor builds one row per item; layoutContent() then sizes the card, chooses the
 * side of the anchor and stores the arrow's position for paintEvent(). Clicks and the Return key
 * both end in tap(), which closes the overlay and then runs the item's action followed by the
 * callback.
 */
#include "widgets/PopupMenu.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/KitStyle.h"
#include "widgets/UiImages.h"

namespace {

constexpr int kRowHeight = 46;
// The arrow's height, and so also the gap between anchor and card.
constexpr int kArrow = 9;
constexpr int kMargin = 8;
constexpr int kIcon = 22;
const QColor kCardColor(248, 248, 250);
const QColor kTextColor(28, 28, 32);

class MenuRow : public QAbstractButton {
 public:
  MenuRow(const PopupMenuItem& item, bool last, QWidget* parent) : QAbstractButton(parent), last_(last) {
    setText(item.title);
    if (!item.image.isEmpty()) {
      // Pictures without a tint of their own take the text colour, so that
      // the white line pictures show on the light card.
      picture_ = ui::tinted(ui::uiImage(item.image, kIcon), item.tint.isValid() ? item.tint : kTextColor);
    }
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kRowHeight);
  }
  // Has to agree with paintEvent(): 16 before the content, 34 for a picture with its gap, 24 after
  // the text. A text 100 wide with a picture asks for 174.
  int preferredWidth() const {
    return 16 + (picture_.isNull() ? 0 : kIcon + 12) + QFontMetrics(kit::font(16)).horizontalAdvance(text()) + 24;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over focused, with the darker of the two shades.
    if (isDown() || hasFocus()) p.fillRect(rect(), QColor(0, 0, 0, isDown() ? 28 : 14));
    int x = 16;
    if (!picture_.isNull()) {
      p.drawPixmap(x, (height() - kIcon) / 2, picture_);
      x += kIcon + 12;
    }
    p.setPen(kTextColor);
    p.setFont(kit::font(16));
    p.drawText(QRect(x, 0, width() - x - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!last_) p.fillRect(QRect(16, height() - 1, width() - 16, 1), QColor(0, 0, 0, 26));
  }

 private:
  QPixmap picture_;
  bool last_;
};

}  // namespace

PopupMenu::PopupMenu(QWidget* anchor, const QList<PopupMenuItem>& items, std::function<void(int)> done)
    : Overlay(anchor, QColor(0, 0, 0, 40)), anchor_(anchor), items_(items), done_(std::move(done)) {
  setObjectName("popupMenu");
  card_ = new QWidget(this);
  card_->setObjectName("popupCard");
  card_->setStyleSheet("#popupCard { background: transparent; }");
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(0, 6, 0, 6);
  column->setSpacing(0);
  for (int i = 0; i < items.size(); ++i) {
    auto* row = new MenuRow(items[i], i + 1 == items.size(), card_);
    // The index is captured by value, so each row reports its own place in items_.
    connect(row, &QAbstractButton::clicked, this, [this, i] { tap(i); });
    itemWidgets_.append(row);
    column->addWidget(row);
  }
}

PopupMenu* PopupMenu::show(QWidget* anchor, const QList<PopupMenuItem>& items, std::function<void(int)> done) {
  auto* menu = new PopupMenu(anchor, items, std::move(done));
  menu->present();
  return menu;
}

PopupMenu* PopupMenu::current(QWidget* over) { return Overlay::newest<PopupMenu>(over); }

QStringList PopupMenu::itemTitles() const {
  QStringList out;
  for (const PopupMenuItem& item : items_) out.append(item.title);
  return out;
}

// An index out of range gives null.
QAbstractButton* PopupMenu::itemWidget(int index) const { return itemWidgets_.value(index, nullptr); }

QRect PopupMenu::menuRect() const { return card_->geometry(); }

// The anchor is measured anew on each layout, so the menu follows it when the window is resized.
// Once the anchor is gone, its last known place is used.
void PopupMenu::layoutContent() {
  if (anchor_ && anchor_->window() == window()) {
    anchorRect_ = QRect(anchor_->mapTo(window(), QPoint(0, 0)), anchor_->size());
    if (parentWidget() != nullptr) anchorRect_.translate(-pos());
  } else if (anchorRect_.isNull()) {
    // A rectangle of zero size still counts as null, so this centre is worked out again after each
    // resize.
    anchorRect_ = QRect(width() / 2, height() / 2, 0, 0);
  }
  int w = 170;
  for (QAbstractButton* b : itemWidgets_) w = std::max(w, static_cast<MenuRow*>(b)->preferredWidth());
  w = std::min(w, width() - 2 * kMargin);
  // The 12 is the column's margin of 6 above and below the rows.
  int h = static_cast<int>(itemWidgets_.size()) * kRowHeight + 12;
  const int roomBelow = height() - anchorRect_.bottom() - kArrow - kMargin;
  const int roomAbove = anchorRect_.top() - kArrow - kMargin;
  // Below is preferred if the card fits there or has at least as much room as above. In an
  // 800-high window, three rows need 150; an anchor from 660 to 699 leaves 84 below and 643 above,
  // so the card goes above at y = 501.
  below_ = roomBelow >= h || roomBelow >= roomAbove;
  int y = below_ ? anchorRect_.bottom() + 1 + kArrow : anchorRect_.top() - kArrow - h;
  // The inner max keeps the upper bound from falling under the lower one, which std::clamp
  // requires; a card too tall for the window starts at the top margin.
  y = std::clamp(y, kMargin, std::max(kMargin, height() - kMargin - h));
  int x = std::clamp(anchorRect_.center().x() - w / 2, kMargin, std::max(kMargin, width() - kMargin - w));
  card_->setGeometry(x, y, w, h);
  // The arrow follows the anchor even where the card was pushed in from the edge, but stays 16
  // inside the card's sides. In a 400-wide window with a 170-wide card and the anchor's centre at
  // 380, the card starts at 222 and the arrow points at 376.
  arrowX_ = std::clamp(anchorRect_.center().x(), x + 16, x + w - 16);
  update();
}

QRect PopupMenu::contentRect() const { return card_->geometry(); }

// The menu itself takes the focus, so no row is highlighted at first.
QWidget* PopupMenu::initialFocus() { return this; }

void PopupMenu::paintEvent(QPaintEvent* event) {
  Overlay::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF card = card_->geometry();
  QPainterPath path;
  path.addRoundedRect(card, 12, 12);
  QPainterPath arrow;
  if (below_) {
    arrow.moveTo(arrowX_ - kArrow - 1, card.top() + 1);
    arrow.lineTo(arrowX_, card.top() - kArrow);
    arrow.lineTo(arrowX_ + kArrow + 1, card.top() + 1);
  } else {
    arrow.moveTo(arrowX_ - kArrow - 1, card.bottom() - 1);
    arrow.lineTo(arrowX_, card.bottom() + kArrow);
    arrow.lineTo(arrowX_ + kArrow + 1, card.bottom() - 1);
  }
  arrow.closeSubpath();
  // The arrow's base reaches 1 into the card, so the two merge into one outline and the shadow
  // shows no seam.
  path = path.united(arrow);
  // A soft shadow, then the card.
  for (int i = 1; i <= 4; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 14));
    p.drawPath(path.translated(0, i));
  }
  p.setBrush(kCardColor);
  p.drawPath(path);
}

// Without a focused row `at` is -1: Down then starts at the first entry, Up at the last, and
// Return picks nothing. Movement wraps, so with three entries Up from 0 gives (0 + 2) % 3 = 2.
void PopupMenu::keyPressEvent(QKeyEvent* event) {
  // Up and Down move between the entries; Return picks the focused one.
  int at = static_cast<int>(itemWidgets_.indexOf(qobject_cast<QAbstractButton*>(focusWidget())));
  const int n = static_cast<int>(itemWidgets_.size());
  if (n > 0 && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
    int to = at < 0 ? (event->key() == Qt::Key_Down ? 0 : n - 1)
                    : (at + (event->key() == Qt::Key_Down ? 1 : n - 1)) % n;
    itemWidgets_[to]->setFocus(Qt::TabFocusReason);
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && at >= 0) {
    tap(at);
    return;
  }
  // The base accepts the remaining keys and turns Escape into escapePressed().
  Overlay::keyPressEvent(event);
}

void PopupMenu::tap(int index) {
  if (isClosing() || (index != kCancelled && (index < 0 || index >= items_.size()))) return;
  // Callback and action are taken out of the menu beforehand, so the closure passed on holds its
  // own copies and does not read the menu's members.
  auto done = std::move(done_);
  done_ = nullptr;
  // A negative index has no item, so only the callback hears of it.
  std::function<void()> action = index >= 0 ? items_[index].action : nullptr;
  dismissOverlay([done, action, index] {
    if (action) action();
    if (done) done(index);
  });
}
