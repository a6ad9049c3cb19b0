#pragma once
// Sliders whose value jumps to where the groove is clicked (and then follow
// the drag), as media players' position bars do, instead of moving one page
// step towards the click. The slider reports the jump as a SliderMove action
// (actionTriggered) and valueChanged; sliderMoved follows while it is dragged.
// Main thread only.
class QSlider;

namespace ui {

// The slider keeps its style sheet; the style that makes it jump is owned by it.
void makeClickJump(QSlider* slider);

}  // namespace ui
