#pragma once
// Whether the widget kit animates its transitions (pushes, modal
// presentations, sheets sliding in, fades). Off on the offscreen platform so
// that tests see every change at once; on otherwise.
namespace ui {

bool animationsEnabled();
void setAnimationsEnabled(bool enabled);
// Length of the kit's transitions in milliseconds.
constexpr int kTransitionMs = 250;

}  // namespace ui
