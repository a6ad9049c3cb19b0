#pragma once
// How the screens write times.
#include <QString>

namespace ui {

// "%d:%02d" of whole seconds (truncated), minutes and seconds: 75.9 -> "1:15".
QString clockText(float seconds);
// "%d.%d s" of t / 10 and t % 10 with t = trunc(v * 10 + 0.1): 0.35 -> "0.3 s",
// 2.25 -> "2.2 s", 4.0 -> "4.0 s".
QString tenthsText(float seconds);

}  // namespace ui
