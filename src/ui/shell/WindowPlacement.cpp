#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace shell {

QSize fittedWindowSize(QSize preferred, QSize minimum, QSize available) {
  if (preferred.isEmpty()) return minimum;
  const QSize room(available.width(), available.height() - kTitleBarAllowance);
  if (room.width() <= 0 || room.height() <= 0) return preferred;
  const double scale = std::min({1.0, static_cast<double>(room.width()) / preferred.width(),
                                 static_cast<double>(room.height()) / preferred.height()});
  QSize fitted(static_cast<int>(preferred.width() * scale), static_cast<int>(preferred.height() * scale));
  return fitted.expandedTo(minimum);
}

void placeWindow(QWidget* window, QSize preferred, const QByteArray& stored) {
  if (!stored.isEmpty() && window->restoreGeometry(stored)) {
    // Qt keeps a restored window on a screen; a window larger than the
    // screen it is on now (a smaller monitor since) is fitted again.
    const QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (screen != nullptr) {
      const QRect area = screen->availableGeometry();
      if (window->width() <= area.width() && window->height() <= area.height()) return;
    }
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    window->resize(preferred);
    return;
  }
  const QRect area = screen->availableGeometry();
  const QSize size = fittedWindowSize(preferred, window->minimumSize(), area.size());
  window->resize(size);
  // A window's position is that of its frame: the title bar goes below it.
  const int framedHeight = size.height() + kTitleBarAllowance;
  window->move(area.left() + std::max(0, (area.width() - size.width()) / 2),
               area.top() + std::max(0, (area.height() - framedHeight) / 2));
}

}  // namespace shell
