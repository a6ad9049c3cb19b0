/*
 * Keeps a sheet at the window's bottom and slides it in and out vertically. sheetRect() takes its
 * height from sheetHeight(), layoutContent() applies it, and the animations move between that
 * resting place and the overlay's lower edge.
 */
#include "widgets/SheetOverlay.h"

#include <QLayout>
#include <QPropertyAnimation>

#include <algorithm>

#include "widgets/KitAnimation.h"
#include "widgets/LayoutMetrics.h"

SheetOverlay::SheetOverlay(QWidget* over, const QColor& dim, int sideMargin, int bottomMargin)
    : Overlay(over, dim), sheet_(new QWidget(this)), sideMargin_(sideMargin), bottomMargin_(bottomMargin) {
  sheet_->setObjectName("sheet");
}

int SheetOverlay::sheetHeight(int width) const {
  int h = 0;
  if (QLayout* l = sheet_->layout()) {
    // Brings a pending layout up to date before its height is read.
    l->activate();
    h = l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
  } else {
    h = sheet_->sizeHint().height();
  }
  return std::clamp(h, 0, std::max(0, height() - 40));
}

QRect SheetOverlay::sheetRect() const {
  int w = std::max(0, width() - 2 * sideMargin_);
  int h = sheetHeight(w);
  // With height 800, margin 10 and inset 34 the sheet ends at 756; a height of 300 puts its top at
  // 456.
  int bottom = height() - bottomMargin_ - layout::bottomInset();
  return QRect(sideMargin_, bottom - h, w, h);
}

void SheetOverlay::layoutContent() { sheet_->setGeometry(sheetRect()); }

QRect SheetOverlay::contentRect() const { return sheet_->geometry(); }

void SheetOverlay::animateIn() {
  auto* a = new QPropertyAnimation(sheet_, "pos", this);
  // The current position is taken as the resting place, so the sheet must be laid out before this
  // runs.
  QPoint end = sheet_->pos();
  a->setStartValue(QPoint(end.x(), height()));
  a->setEndValue(end);
  a->setDuration(ui::kTransitionMs);
  a->setEasingCurve(QEasingCurve::OutCubic);
  sheet_->move(end.x(), height());
  a->start(QAbstractAnimation::DeleteWhenStopped);
}

void SheetOverlay::animateOut(std::function<void()> done) {
  setDimColor(Qt::transparent);
  auto* a = new QPropertyAnimation(sheet_, "pos", this);
  a->setStartValue(sheet_->pos());
  a->setEndValue(QPoint(sheet_->x(), height()));
  a->setDuration(ui::kTransitionMs * 4 / 5);
  a->setEasingCurve(QEasingCurve::InCubic);
  // Completion waits until the sheet has slid fully out.
  connect(a, &QPropertyAnimation::finished, this, [done] { done(); });
  a->start(QAbstractAnimation::DeleteWhenStopped);
}
