/*
 * Opens a new start screen over the editor on each homeRequested and routes the entry chosen there
 * to the matching editor call.
 */
#include "shell/HomeScreen.h"

#include <QPointer>

#include "editor/EditorScreen.h"
#include "shell/StartScreen.h"

namespace shell {

void attachHome(EditorScreen* editor) {
  // The editor is also the context object, so the connection ends with it and the captured pointer
  // cannot dangle.
  QObject::connect(editor, &EditorScreen::homeRequested, editor, [editor] { showHome(editor); });
}

StartScreen* showHome(EditorScreen* editor) {
  auto* home = new StartScreen;
  home->setProperty(EditorScreen::kStartPageProperty, true);
  // A QPointer turns null once the screen is deleted, unlike a plain pointer.
  QPointer<StartScreen> shown(home);
  QObject::connect(home, &StartScreen::entryChosen, editor, [editor, shown](int entry) {
    editor->setInd(entry);
    switch (entry) {
      case StartScreen::kPortrait:
      case StartScreen::kLandscape:
      case StartScreen::kHeadshot:
        // The picker over the home screen, for new work in the entry's modes.
        editor->pickPhotos(entry, shown.data());
        break;
      case StartScreen::kProjects:
        editor->doproj(shown.data());
        break;
      case StartScreen::kSample1:
        // Entries 4 and 5 become samples 0 and 1.
        editor->loadsample(0);
        break;
      case StartScreen::kSample2:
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
