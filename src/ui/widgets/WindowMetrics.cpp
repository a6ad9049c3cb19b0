/*
 * Measures the registered window, or a fixed size when there is none. A QPointer holds it, so a
 * destroyed window counts as none.
 */
#include "widgets/WindowMetrics.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {
QPointer<QWidget>& mainWindow() {
  static QPointer<QWidget> window;
  return window;
}
}  // namespace

void WindowMetrics::setWindow(QWidget* window) { mainWindow() = window; }
QWidget* WindowMetrics::window() { return mainWindow().data(); }

QRect WindowMetrics::screenRect() {
  if (QWidget* w = mainWindow().data()) return QRect(0, 0, w->width(), w->height());
  return QRect(0, 0, 430, 932);
}

int WindowMetrics::devType() {
  QRect r = screenRect();
  // 800 x 720 gives 2, 932 x 430 gives 1 and 430 x 932 gives 0.
  if (r.width() >= 700 && r.height() >= 700) return 2;
  return r.height() <= 500 ? 1 : 0;
}

int WindowMetrics::scale() {
  qreal ratio = 0;
  if (QWidget* w = mainWindow().data()) ratio = w->devicePixelRatioF();
  else if (QScreen* s = QGuiApplication::primaryScreen()) ratio = s->devicePixelRatio();
  // A ratio of 1.5 rounds to 2, and 1.25 to 1.
  int whole = static_cast<int>(std::lround(ratio));
  return whole >= 1 ? whole : 1;
}
