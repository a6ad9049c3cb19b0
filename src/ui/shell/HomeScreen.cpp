#include "shell/HomeScreen.h"

#include <QPointer>

#include "editor/CaptureViewController.h"
#include "shell/CoverViewController.h"

namespace shell {

void attachHome(CaptureViewController* editor) {
  QObject::connect(editor, &CaptureViewController::homeRequested, editor, [editor] { showHome(editor); });
}

CoverViewController* showHome(CaptureViewController* editor) {
  auto* home = new CoverViewController;
  QPointer<CoverViewController> shown(home);
  QObject::connect(home, &CoverViewController::entryChosen, editor, [editor, shown](int entry) {
    editor->setInd(entry);
    switch (entry) {
      case CoverViewController::kPortrait:
      case CoverViewController::kLandscape:
      case CoverViewController::kHeadshot:
        // The picker over the home screen, for new work in the entry's modes.
        editor->pickPhotos(entry, shown.data());
        break;
      case CoverViewController::kProjects:
        editor->doproj(shown.data());
        break;
      case CoverViewController::kSample1:
        editor->loadsample(0);
        break;
      case CoverViewController::kSample2:
        editor->loadsample(1);
        break;
      default:
        break;
    }
  });
  editor->presentModal(home);
  return home;
}

}  // namespace shell
