#pragma once
// What the morph player tells its owner (the editor).
//
// Every call comes on the main thread, the player's thread, synchronously and
// never with the GL lock held: the position from a tick, a seek or a change of
// length, the end from a tick, the tap from the call the widget makes. The owner sets
// itself with MorphPlayer::setDelegate and clears it before it goes away.
namespace fyrnel {

class GLDelegate {
 public:
  virtual ~GLDelegate() = default;
  // The view was tapped (clicked).
  virtual void tapped() = 0;
  // The position changed; fraction of the total length (may pass 1 slightly
  // on the tick that finds the end).
  virtual void notifyPosition(float fraction) = 0;
  virtual void notifyEnd() = 0;
};

}  // namespace fyrnel
