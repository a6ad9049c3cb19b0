/*
 * Builds a scrollable two-column grid of tiles and turns clicks and keys into one signal. A click
 * on a tile's button passes through tileChosen, which checks the entry's number and emits
 * entryChosen. Key presses reach navigate from keyPressEvent while the screen has the focus, or
 * from eventFilter while a tile's button has it. The layout is computed at construction and again
 * on each resize.
 */
#include "shell/StartScreen.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "widgets/LayoutMetrics.h"
#include "widgets/Texts.h"
#include "widgets/WindowMetrics.h"

namespace {
constexpr int kColumns = 2;
}  // namespace

StartScreen::StartScreen(QWidget* parent) : Screen(parent) {
  setTakesPlainKeys(true);
  setObjectName("startScreen");
  setTitle(ui::L("Fyrnel"));
  setStyleSheet("#startScreen { background: black; }");
  setRightButton(BarButton{QString(), "cancel.png", [this] { btnapply(); }});

  grid_ = new QScrollArea(this);
  grid_->setObjectName("coverGrid");
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setStyleSheet(
      "#coverGrid, #coverGrid > QWidget { background: black; }"
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px; }"
      "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 2px; min-height: 30px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  content_ = new QWidget;
  content_->setObjectName("coverContent");
  content_->setStyleSheet("#coverContent { background: black; }");
  // The content follows the viewport's size but keeps at least the minimum height set in
  // layoutTiles, which is what lets the grid scroll.
  grid_->setWidgetResizable(true);
  grid_->setWidget(content_);
  for (const StartTile& item : StartTile::homeEntries()) {
    auto* tile = new StartTileView(item, content_);
    connect(tile, &StartTileView::chosen, this, &StartScreen::tileChosen);
    tile->button()->installEventFilter(this);
    tiles_.append(tile);
  }
  setFocusPolicy(Qt::StrongFocus);
  layoutTiles();
}

QSize StartScreen::tileSize(int width, int screenHeight) {
  // A width of 430 gives (430 - 30) / 2 = 200.
  const int w = (width - 3 * kMargin) / kColumns;
  // Three rows need four gaps. The 3 is fixed while layoutTiles counts rows from the tiles, so a
  // seventh entry would add a row without shrinking the others.
  const int h = (screenHeight - layout::statusBarHeight() - layout::bottomInset() - layout::navBarHeight() -
                 4 * kMargin) / 3;
  return QSize(std::max(0, w), std::max(0, h));
}

void StartScreen::layoutTiles() {
  grid_->setGeometry(rect());
  const QSize tile = tileSize(width(), WindowMetrics::screenRect().height());
  for (int i = 0; i < tiles_.size(); ++i) {
    const int row = i / kColumns;
    const int col = i % kColumns;
    tiles_[i]->setGeometry(kMargin + col * (tile.width() + kMargin), kMargin + row * (tile.height() + kMargin),
                           tile.width(), tile.height());
  }
  // Rounds up, so a last row with one tile counts: 5 and 6 tiles both give 3.
  const int rows = (static_cast<int>(tiles_.size()) + kColumns - 1) / kColumns;
  const int contentHeight = kMargin + rows * (tile.height() + kMargin);
  content_->setMinimumHeight(contentHeight);
  // A scroll bar only when the grid does not fit (small windows).
  grid_->setVerticalScrollBarPolicy(contentHeight > height() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void StartScreen::resizeEvent(QResizeEvent*) { layoutTiles(); }

void StartScreen::viewDidAppear() {
  // Keys go to the home screen from the start; the first arrow key puts
  // the focus on a tile.
  setFocus(Qt::OtherFocusReason);
}

// Clicks the real button, so the choice takes the same path as a user's; an unknown ind does
// nothing.
void StartScreen::tap(int ind) {
  for (StartTileView* tile : tiles_) {
    if (tile->obj().ind == ind) {
      tile->button()->click();
      return;
    }
  }
}

void StartScreen::tileChosen(const StartTile& item) {
  // The cast relies on Entry running from 0 to 5 without gaps; other numbers are dropped.
  if (item.ind >= kPortrait && item.ind <= kSample2) emit entryChosen(static_cast<Entry>(item.ind));
}

void StartScreen::btnapply() { dismissModal(); }

void StartScreen::keyPressEvent(QKeyEvent* event) {
  if (!navigate(event->key())) Screen::keyPressEvent(event);
}

bool StartScreen::eventFilter(QObject* watched, QEvent* event) {
  // The tiles' buttons would walk the focus chain on arrows; the grid moves
  // by rows and columns instead.
  if (event->type() == QEvent::KeyPress && navigate(static_cast<QKeyEvent*>(event)->key())) return true;
  return Screen::eventFilter(watched, event);
}

bool StartScreen::navigate(int key) {
  int at = -1;
  for (int i = 0; i < tiles_.size(); ++i)
    if (tiles_[i]->button()->hasFocus()) at = i;
  int to = at;
  switch (key) {
    case Qt::Key_Escape:
      btnapply();
      return true;
    // Left and Right stay within the row: Left from tile 2 remains there instead of going to 1.
    case Qt::Key_Left: to = at < 0 ? 0 : (at % kColumns == 0 ? at : at - 1); break;
    case Qt::Key_Right: to = at < 0 ? 0 : (at % kColumns == kColumns - 1 ? at : at + 1); break;
    // Up from tile 1 gives -1 and Down from 4 gives 6; the range check below drops both.
    case Qt::Key_Up: to = at < 0 ? 0 : at - kColumns; break;
    case Qt::Key_Down: to = at < 0 ? 0 : at + kColumns; break;
    default:
      return false;
  }
  if (to >= 0 && to < tiles_.size()) {
    tiles_[to]->button()->setFocus(Qt::TabFocusReason);
    grid_->ensureWidgetVisible(tiles_[to], 0, kMargin);
  }
  // An arrow counts as handled even when the focus stays put, so the button never sees it.
  return true;
}
