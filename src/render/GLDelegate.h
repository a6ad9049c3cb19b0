#pragma once
// What the morph player tells its owner (the editor).
namespace fyrnel {

class GLDelegate {
 public:
  virtual ~GLDelegate() = default;
  virtual void doubleTapped() = 0;  // never sent by the player
  virtual void tapped() = 0;
  virtual void leftSwipe() = 0;
  virtual void rightSwipe() = 0;
  virtual void upSwipe() = 0;
  virtual void downSwipe() = 0;
  // The position changed; fraction of the total length (may pass 1 slightly
  // on the tick that finds the end).
  virtual void notifyPosition(float fraction) = 0;
  virtual void notifyEnd() = 0;
};

}  // namespace fyrnel
