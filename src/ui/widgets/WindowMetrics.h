#pragma once
// What kind of screen the application runs on, read from its one window.
//
// On the desktop the "screen" is the main window: its size in logical pixels
// plays the role of the phone's screen in points.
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
