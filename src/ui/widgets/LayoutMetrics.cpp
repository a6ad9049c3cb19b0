/*
 * Answers size questions with constants or a once-computed result, and colours a bar through its
 * palette.
 */
#include "widgets/LayoutMetrics.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

#include "widgets/ColorConfig.h"
#include "widgets/WindowMetrics.h"

namespace layout {

bool isTallSize(double width, double height) {
  if (width <= 0 || height <= 0) return false;
  // 1000 by 1800 gives 1.8, not tall; 1000 by 1900 gives 1.9, tall.
  double ratio = std::max(width, height) / std::min(width, height);
  return ratio > 1.85;
}

bool isTallScreen() {
  static const bool tall = [] {
    QRect r = WindowMetrics::screenRect();
    return isTallSize(r.width(), r.height());
  }();
  return tall;
}

int statusBarHeight() { return 0; }
int bottomInset() { return 0; }

// 20 and 100 are kept; 19 and 101 both become 44.
int sanitizedBarHeight(int reported) { return (reported < 20 || reported > 100) ? 44 : reported; }

int navBarHeight() {
  static const int height = sanitizedBarHeight(44);
  return height;
}

void applyBarAppearance(QWidget* bar) {
  if (bar == nullptr) return;
  QPalette pal = bar->palette();
  pal.setColor(QPalette::Window, ColorConfig::topBarColor());
  pal.setColor(QPalette::WindowText, ColorConfig::topBarTintColor());
  pal.setColor(QPalette::ButtonText, ColorConfig::topBarTintColor());
  bar->setPalette(pal);
  // A plain child widget does not paint its Window colour without this.
  bar->setAutoFillBackground(true);
}

}  // namespace layout
