#pragma once
// Where the one window goes: its first size fits the screen's available area
// (the desktop without its panels) with the 430 x 932 proportions kept,
// scaled down but never up; later runs get back the size and place the window
// had when it was closed, as long as that still fits a screen. Main thread only.
#include <QByteArray>
#include <QRect>
#include <QSize>

class QWidget;

namespace shell {

// Room kept free above the window for the window manager's title bar, which
// is not known before the window shows.
constexpr int kTitleBarAllowance = 40;

// `preferred` scaled down (proportions kept, rounded down) so that it and a
// title bar fit in `available`; never below `minimum` nor above `preferred`.
QSize fittedWindowSize(QSize preferred, QSize minimum, QSize available);

// Sizes and places `window` before it first shows: the stored geometry
// (QWidget::saveGeometry bytes) when there is one and it fits the screen it
// names, otherwise `preferred` fitted to the primary screen's available area
// and centred on it.
void placeWindow(QWidget* window, QSize preferred, const QByteArray& stored);

}  // namespace shell
