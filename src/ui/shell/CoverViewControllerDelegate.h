#pragma once
// What the home screen asks of the editor when an entry is chosen. The editor
// (CaptureViewController) implements it; the home screen is given it when the
// editor shows the home screen over itself:
//
//   presentModal(new CoverViewController(this));
class Screen;

class CoverViewControllerDelegate {
 public:
  virtual ~CoverViewControllerDelegate() = default;
  // The editor's `ind`: which home entry started the current work (0 to 5).
  virtual void setInd(int ind) = 0;
  // Entries 0 to 2: the multi-photo picker, presented by the home screen, for
  // a new project in that entry's modes.
  virtual void pickPhotos(int entry, Screen* presenter) = 0;
  // Entry 3: the project browser, presented by the home screen.
  virtual void doproj(Screen* presenter) = 0;
  // Entries 4 and 5: the built-in sample faces (0) or the sample project (1).
  virtual void loadsample(int flag) = 0;
};
