/*
 * Draws a list of equally high rows by placing MusicCell widgets over the viewport for the current
 * scroll value. The owner supplies a count and a configure callback and calls reloadData when its
 * data changes. Reloads, resizes and scrolling all end in layoutRows, which moves cells between
 * shown_ (keyed by row) and spare_. Taps and the handled keys only go out as signals; no selection
 * is kept here.
 */
#include "music/MusicTableView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

#include "music/MusicCell.h"
#include "widgets/ColorConfig.h"
#include "widgets/KitAnimation.h"

MusicTableView::MusicTableView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, ColorConfig::mainColor());
  viewport()->setPalette(pal);
  verticalScrollBar()->setSingleStep(MusicCell::kRowHeight / 3);
  verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px; }"
      "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 2px; min-height: 30px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
}

void MusicTableView::updateScrollRange() {
  const int total = rowCount() * MusicCell::kRowHeight;
  verticalScrollBar()->setPageStep(viewport()->height());
  const int max = std::max(0, total - viewport()->height());
  verticalScrollBar()->setRange(0, max);
  setVerticalScrollBarPolicy(max > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// The range comes first: a shorter list can pull the scroll value down, and layoutRows places the
// rows by that value.
void MusicTableView::reloadData() {
  updateScrollRange();
  layoutRows(true);
}

int MusicTableView::rowAt(int y) const {
  // With the bar at 100 and y at 70, 170 / 82 gives row 2.
  const int row = (y + verticalScrollBar()->value()) / MusicCell::kRowHeight;
  return row >= 0 && row < rowCount() ? row : -1;
}

MusicCell* MusicTableView::cellForRow(int row) const { return shown_.value(row, nullptr); }

void MusicTableView::layoutRows(bool reconfigure) {
  const int n = rowCount();
  const int top = verticalScrollBar()->value();
  const int first = std::max(0, top / MusicCell::kRowHeight);
  // With a scroll value of 100 and a viewport 400 high, rows 1 to 6 are shown. An empty list gives
  // last = -1, so the loop below hides the cells still shown and no row is laid out.
  const int last = std::min(n - 1, (top + viewport()->height()) / MusicCell::kRowHeight);
  // Cells that left the view become spare.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (it.key() < first || it.key() > last || it.key() >= n) {
      it.value()->hide();
      spare_.append(it.value());
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int row = first; row <= last; ++row) {
    MusicCell* cell = shown_.value(row, nullptr);
    bool fresh = false;
    if (cell == nullptr) {
      if (!spare_.isEmpty()) {
        cell = spare_.takeLast();
      } else {
        cell = new MusicCell(viewport());
        // Connected once, at creation. A reused cell keeps its connection, and connecting it again
        // would emit rowTapped twice per tap.
        connect(cell, &MusicCell::tapped, this, &MusicTableView::rowTapped);
      }
      shown_.insert(row, cell);
      fresh = true;
    }
    cell->setGeometry(0, row * MusicCell::kRowHeight - top, viewport()->width(), MusicCell::kRowHeight);
    // A spare cell still holds another row's content, so it is configured even when the caller
    // only wants new positions.
    if ((fresh || reconfigure) && configure_) configure_(cell, row);
    cell->show();
  }
}

void MusicTableView::scrollToRowMiddle(int row, bool animated) {
  if (row < 0 || row >= rowCount()) return;
  QScrollBar* bar = verticalScrollBar();
  // Row 10 in a viewport 400 high gives 820 + 41 - 200 = 661, which is then held within the bar's
  // range.
  const int target = std::clamp(row * MusicCell::kRowHeight + MusicCell::kRowHeight / 2 - viewport()->height() / 2,
                                bar->minimum(), bar->maximum());
  // An animation still running would go on overwriting the bar's value, even after a direct jump.
  if (scrollAnim_) scrollAnim_->stop();
  if (!animated || !ui::animationsEnabled()) {
    bar->setValue(target);
    return;
  }
  auto* anim = new QVariantAnimation(this);
  anim->setStartValue(bar->value());
  anim->setEndValue(target);
  anim->setDuration(300);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  scrollAnim_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MusicTableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRange();
  layoutRows(false);
}

// The deltas are not needed, as layoutRows works out the positions from the bar's value.
void MusicTableView::scrollContentsBy(int, int) { layoutRows(false); }

bool MusicTableView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), ColorConfig::mainColor());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void MusicTableView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up: emit moveSelection(-1); return;
    case Qt::Key_Down: emit moveSelection(1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit activated(); return;
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}
