#pragma once
// The main window around the editor: the menus File, Edit, View, Music,
// Help and the tool bar, all of the editor's actions (EditorActions), and
// the docks Faces, Face, Project and History (the document's undo stack in a
// QUndoView), each with its toggle in View. Where the docks and the tool bar
// are is kept in the preferences (QMainWindow::saveState) when the window
// closes and restored when it is furnished.
#include <QByteArray>

class EditorScreen;
class FaceDock;
class FacesDock;
class ProjectDock;
class QDockWidget;
class QMainWindow;
class QToolBar;

namespace docks {

struct Furniture {
  FacesDock* faces = nullptr;
  FaceDock* face = nullptr;
  ProjectDock* project = nullptr;
  QDockWidget* history = nullptr;
  QToolBar* toolBar = nullptr;
};

// Builds everything on `window` for `editor` (which must already be the
// window's central widget or inside it); `state` is a saved state to restore
// (empty: the default layout).
Furniture furnishMainWindow(QMainWindow& window, EditorScreen& editor, const QByteArray& state);

}  // namespace docks
