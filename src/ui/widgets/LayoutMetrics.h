#pragma once
// Layout metrics every screen sizes itself with.
//
// The desktop window has no status bar and no home indicator, so the status
// bar height and the bottom inset are 0; the navigation bar is 44 high.
class QWidget;

namespace layout {

// True when the window's long side exceeds 1.85 times its short side. Computed
// once, on first use.
bool isTallScreen();
// The pure rule behind isTallScreen, for any size.
bool isTallSize(double width, double height);
int statusBarHeight();
int bottomInset();
// The height a navigation bar reports, or 44 when that is below 20 or above 100.
int navBarHeight();
int sanitizedBarHeight(int reported);
// Opaque bar: the bar tint as background, the tint colour for the title.
void applyBarAppearance(QWidget* navigationBar);

}  // namespace layout
