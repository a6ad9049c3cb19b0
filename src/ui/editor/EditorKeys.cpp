// The editor's keys are those of its actions (EditorActions): Space plays
// and pauses, Left and Right select the previous and next face, Delete asks
// to delete the selected face, Ctrl+S saves, Ctrl+O opens the projects,
// Ctrl+E saves the movie, F1 shows the About box, Ctrl+Z undoes the last
// edit, Ctrl+Shift+Z and Ctrl+Y redo it.
#include <QAction>
#include <QMessageBox>

#include "editor/AboutBox.h"
#include "editor/EditorActions.h"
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

bool EditorScreen::leaveStartPage() {
  NavigationStack* stack = navigationStack();
  if (stack == nullptr || stack->topScreen() != this) return false;
  NavigationStack* over = stack->presentedStack();
  if (over == nullptr || over->presentedStack() != nullptr || over->topScreen() != over->rootScreen()) return false;
  Screen* page = over->rootScreen();
  if (page == nullptr || !page->property(kStartPageProperty).toBool()) return false;
  stack->dismissPresented({}, false);
  return shortcutsLive();
}

void EditorScreen::showAbout() { editor::showAbout(this); }

void EditorScreen::showKeyboardShortcuts() {
  QString rows;
  for (QAction* action : actions_->all()) {
    if (action->shortcuts().isEmpty()) continue;
    QStringList keys;
    for (const QKeySequence& k : action->shortcuts()) keys << k.toString(QKeySequence::NativeText).toHtmlEscaped();
    rows += QString("<tr><td>%1</td><td>&nbsp;&nbsp;<b>%2</b></td></tr>")
                .arg(action->text().remove('&').toHtmlEscaped(), keys.join(", "));
  }
  QMessageBox box(QMessageBox::NoIcon, ui::L("Keyboard Shortcuts"), "<table>" + rows + "</table>", QMessageBox::Close,
                  this);
  box.setObjectName("keyboardShortcuts");
  box.setTextFormat(Qt::RichText);
  box.exec();
}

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
