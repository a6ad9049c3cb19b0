#pragma once
// The size class of the application's one window, and its bounds and pixel
// ratio, which the screens lay themselves out by. All sizes are in logical
// (device-independent) pixels.
#include <QRect>

class QWidget;

class WindowMetrics {
 public:
  // 2 on a tablet-sized window (both sides at least 700), otherwise 1 when the
  // window is at most 500 high, otherwise 0.
  static int devType();
  // The screen's device pixel ratio as an integer (1 when unknown).
  static int scale();
  // The window's bounds (origin 0, 0).
  static QRect screenRect();

  // The window the helpers measure. Set once by the application shell (and by
  // the tests); without one, the default window size 430 x 932 is reported.
  static void setWindow(QWidget* window);
  static QWidget* window();
};
