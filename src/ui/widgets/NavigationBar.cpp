/*
 * Shows one screen's title, title view and buttons, and keeps them in step with it. showItems
 * attaches the screen and listens for its navItemChanged; each change runs refresh, which borrows
 * the title view, fills the buttons and ends in layoutItems, as a resize does. The screen is held
 * weakly, so it may be destroyed while attached. A borrowed title view is the bar's child while
 * shown and goes back to its screen when another one is attached.
 */
#include "widgets/NavigationBar.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "widgets/ButtonTips.h"
#include "widgets/ColorConfig.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/Screen.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"

namespace {

constexpr int kSideMargin = 8;
constexpr int kIconSize = 24;

// A "<" chevron in the bar's tint colour.
QIcon backChevron(const QColor& colour) {
  const qreal dpr = 2.0;
  // 28 by 48 real pixels with a ratio of 2, so the path below is drawn in 14 by 24 units and stays
  // sharp on dense displays.
  QPixmap pm(QSize(14, 24) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath path;
  path.moveTo(11, 3);
  path.lineTo(3, 12);
  path.lineTo(11, 21);
  p.drawPath(path);
  return QIcon(pm);
}

// A title view keeps a fixed size when it has one, else its size hint, else
// the size it was given.
QSize titleViewSize(const QWidget* view) {
  // setFixedSize makes the two limits equal, which is how a fixed size is recognised.
  if (view->minimumSize() == view->maximumSize()) return view->minimumSize();
  QSize hint = view->sizeHint();
  return hint.isValid() ? hint : view->size();
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(layout::navBarHeight());
  layout::applyBarAppearance(this);
  // Promises Qt that the bar paints its whole area itself, so paintEvent has to fill the full
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent, true);

  title_ = new QLabel(this);
  title_->setAlignment(Qt::AlignCenter);
  QFont f = title_->font();
  f.setPixelSize(17);
  f.setWeight(QFont::DemiBold);
  title_->setFont(f);
  QPalette pal = title_->palette();
  pal.setColor(QPalette::WindowText, ColorConfig::topBarTintColor());
  title_->setPalette(pal);

  left_ = makeButton();
  right_ = makeButton();
  back_ = makeButton();
  back_->setIcon(backChevron(ColorConfig::topBarTintColor()));
  back_->setIconSize(QSize(14, 24));
  back_->setText(ui::L("Back"));
  back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  back_->setObjectName("navBackButton");
  connect(back_, &QToolButton::clicked, this, [this] { emit backTapped(); });
  connect(left_, &QToolButton::clicked, this, [this] {
    if (!screen_) return;
    // Looked up at the click, so it is the screen's current action. The local copy stays alive
    // even if the action replaces the button or removes the screen.
    auto action = screen_->leftButton().action;
    if (action) action();
  });
  connect(right_, &QToolButton::clicked, this, [this] {
    if (!screen_) return;
    auto action = screen_->rightButton().action;
    if (action) action();
  });
  left_->setObjectName("navLeftButton");
  right_->setObjectName("navRightButton");
  // Hidden explicitly, since the layout and the button getters go by isHidden.
  left_->hide();
  right_->hide();
  back_->hide();
}

// Without this the bar would delete a borrowed title view along with its own children.
NavigationBar::~NavigationBar() { releaseTitleView(); }

QToolButton* NavigationBar::makeButton() {
  auto* b = new QToolButton(this);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  // Clicking a bar button leaves the keyboard focus where it was in the screen.
  b->setFocusPolicy(Qt::NoFocus);
  QFont f = b->font();
  f.setPixelSize(17);
  b->setFont(f);
  b->setStyleSheet(
      "QToolButton { color: white; background: transparent; border: none; padding: 4px 6px; }"
      "QToolButton:pressed { color: rgba(255,255,255,120); }"
      "QToolButton:disabled { color: rgba(255,255,255,110); }");
  return b;
}

// With a picture, the text becomes a label beside it; without one, the button shows text alone.
void NavigationBar::fillButton(QToolButton* button, const BarButton& item) {
  button->setVisible(item.isSet());
  button->setEnabled(item.enabled);
  if (!item.image.isEmpty()) {
    QPixmap pm = ui::uiImage(item.image, kIconSize);
    button->setIcon(QIcon(ui::tinted(pm, ColorConfig::topBarTintColor())));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setText(item.text);
    button->setToolButtonStyle(item.text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setToolTip(item.text.isEmpty() ? ui::pictureTip(item.image) : item.text);
  } else {
    button->setIcon(QIcon());
    button->setText(item.text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  button->adjustSize();
}

void NavigationBar::showItems(Screen* screen, bool canGoBack) {
  if (screen_ && screen_ != screen) disconnect(screen_, nullptr, this, nullptr);
  // Has to run before screen_ changes, because the view is returned to the screen that screen_
  // still names.
  if (screen_ != screen) releaseTitleView();
  screen_ = screen;
  canGoBack_ = canGoBack;
  // Showing the same screen again must not add a second connection, or one change would refresh
  // twice.
  if (screen_) connect(screen_, &Screen::navItemChanged, this, &NavigationBar::refresh, Qt::UniqueConnection);
  refresh();
}

void NavigationBar::releaseTitleView() {
  if (!titleView_) return;
  // The view goes back to its screen, hidden.
  QWidget* view = titleView_;
  titleView_ = nullptr;
  QObject* owner = screen_ ? static_cast<QObject*>(screen_.data()) : nullptr;
  // Handed back only if the screen still exists and still names this view as its own.
  if (owner != nullptr && screen_->titleView() == view) {
    view->hide();
    view->setParent(screen_);
  }
}

void NavigationBar::refresh() {
  if (!screen_) {
    releaseTitleView();
    title_->clear();
    left_->hide();
    right_->hide();
    back_->hide();
    return;
  }
  if (titleView_ && titleView_ != screen_->titleView()) {
    // No longer the screen's view: not ours to keep either.
    titleView_->hide();
    // A screen that swaps its title view while shown loses the old one here, so it must not use
    // that view again.
    titleView_->deleteLater();
    titleView_ = nullptr;
  }
  if (QWidget* view = screen_->titleView(); view != nullptr && view != titleView_) {
    titleView_ = view;
    view->setParent(this);
    // setParent hides a widget, so it has to be shown again.
    view->show();
  }
  title_->setText(screen_->title());
  title_->setVisible(!titleView_);
  fillButton(left_, screen_->leftButton());
  fillButton(right_, screen_->rightButton());
  // The screen's own left button takes the back button's place.
  back_->setVisible(canGoBack_ && !screen_->leftButton().isSet());
  back_->adjustSize();
  layoutItems();
}

void NavigationBar::layoutItems() {
  const int h = height();
  int leftEdge = kSideMargin;
  int rightEdge = width() - kSideMargin;
  // After refresh at most one of these two is showing, so both can use the same position.
  for (QToolButton* b : {left_, back_}) {
    if (b->isHidden()) continue;
    QSize s = b->sizeHint();
    b->setGeometry(kSideMargin - 4, (h - s.height()) / 2, s.width(), s.height());
    leftEdge = b->geometry().right() + 4;
  }
  if (!right_->isHidden()) {
    QSize s = right_->sizeHint();
    right_->setGeometry(width() - kSideMargin + 4 - s.width(), (h - s.height()) / 2, s.width(), s.height());
    rightEdge = right_->geometry().left() - 4;
  }
  // The middle item is centred on the bar, narrowed to stay clear of the buttons.
  int half = std::max(0, std::min(width() / 2 - leftEdge, rightEdge - width() / 2));
  // In a bar 400 wide with a left edge of 87 and no right button, half is min(200 - 87, 392 - 200)
  // = 113, so the middle item can span 226 from x 87.
  QWidget* middle = titleView_ ? titleView_.data() : static_cast<QWidget*>(title_);
  QSize want = titleView_ ? titleViewSize(titleView_) : QSize(2 * half, h);
  int w = std::min(2 * half, want.width());
  int mh = std::min(h, std::max(want.height(), 1));
  middle->setGeometry(width() / 2 - w / 2, (h - mh) / 2, w, mh);
  if (!titleView_) {
    // Shortened from the screen's full title each time, not from the label's text, so the title
    // grows back when the bar widens.
    title_->setText(title_->fontMetrics().elidedText(screen_ ? screen_->title() : QString(), Qt::ElideRight, w));
  }
}

QString NavigationBar::titleText() const { return screen_ ? screen_->title() : QString(); }
QWidget* NavigationBar::titleView() const { return titleView_; }
// isHidden tells whether the button itself was hidden, so the answer holds even while the window
// is not on screen.
QToolButton* NavigationBar::leftButton() const { return left_->isHidden() ? nullptr : left_; }
QToolButton* NavigationBar::rightButton() const { return right_->isHidden() ? nullptr : right_; }
QToolButton* NavigationBar::backButton() const { return back_->isHidden() ? nullptr : back_; }

namespace {
// The result tells the caller whether a click happened; NavigationStack::escape relies on it to
// know if the key was used.
bool click(QToolButton* b) {
  if (b == nullptr || b->isHidden() || !b->isEnabled()) return false;
  b->click();
  return true;
}
}  // namespace

bool NavigationBar::tapLeft() { return click(leftButton()); }
bool NavigationBar::tapRight() { return click(rightButton()); }
bool NavigationBar::tapBack() { return click(backButton()); }

void NavigationBar::resizeEvent(QResizeEvent*) { layoutItems(); }

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
}
