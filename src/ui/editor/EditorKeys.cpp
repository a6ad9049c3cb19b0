// The editor's keyboard: Space plays and pauses, Left and Right select the
// previous and next face, Delete asks to delete the selected face, Ctrl+S
// saves, Ctrl+O opens the projects, Ctrl+E saves the movie, F1 shows the
// About box, Ctrl+Z undoes the last edit, Ctrl+Shift+Z and Ctrl+Y redo it.
#include <QKeySequence>
#include <QShortcut>

#include "editor/AboutBox.h"
#include "editor/EditorScreen.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/Overlay.h"
#include "widgets/Texts.h"

bool EditorScreen::shortcutsLive() const {
  if (!isVisible()) return false;
  // Only while the editor is what the user sees: not under a pushed or a
  // presented screen, nor under an alert, sheet or panel.
  NavigationStack* stack = navigationStack();
  if (stack != nullptr && (stack->topScreen() != this || stack->presentedStack() != nullptr)) return false;
  return !Overlay::isBlocking(const_cast<EditorScreen*>(this));
}

void EditorScreen::buildShortcuts() {
  struct Key {
    QKeySequence keys;
    std::function<void()> action;
  };
  const Key keys[] = {
      {QKeySequence(Qt::Key_Space), [this] { tapped(); }},
      {QKeySequence(Qt::Key_Left), [this] { selectNeighbour(-1); }},
      {QKeySequence(Qt::Key_Right), [this] { selectNeighbour(1); }},
      {QKeySequence(Qt::Key_Delete), [this] {
         pause();
         askDeleteFace();
       }},
      {QKeySequence::Save, [this] {
         pause();
         if (!saveProject()) {
           Alert::show(this, ui::L("Saving"), ui::L("The project could not be saved."), {ui::L("OK")});
         }
       }},
      {QKeySequence::Open, [this] { loadproj(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_E), [this] { saveMovie(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoOrRedo(true); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { undoOrRedo(false); }},
      {QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { undoOrRedo(false); }},
      {QKeySequence(Qt::Key_F1), [this] { showAbout(); }},
  };
  for (const Key& key : keys) {
    auto* shortcut = new QShortcut(key.keys, this);
    // Only while the focus is in the editor: the screens over it (the music
    // editor's Space, the trim screen's arrows) have keys of their own.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    std::function<void()> action = key.action;
    connect(shortcut, &QShortcut::activated, this, [this, action] {
      if (shortcutsLive()) action();
    });
  }
}

void EditorScreen::showAbout() { editor::showAbout(this); }

void EditorScreen::undoOrRedo(bool undo) {
  QUndoStack& history = doc_->undoStack();
  if (undo ? !history.canUndo() : !history.canRedo()) return;
  pause();
  if (undo) history.undo();
  else history.redo();
  // As after the edit itself: the project on disk follows.
  if (!saveProject()) {
    Alert::show(this, ui::L("Saving"), ui::L("The project could not be saved."), {ui::L("OK")});
  }
}
