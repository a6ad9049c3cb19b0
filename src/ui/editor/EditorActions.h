#pragma once
// Every function of the editor as one QAction, made here and nowhere else:
// the menus, the tool bar, the face list's context menu and the keys all use
// these same actions. Each has its standard key where the desktop has one
// (New, Open, Save, Save As, Undo and Redo from the document's undo stack,
// Delete, Quit, Preferences, HelpContents) and the editor's own keys (Space,
// Left and Right, Ctrl+E, Ctrl+Shift+E for the GIF). The keys are window
// shortcuts: they work wherever the focus is in the window, not only after a
// click on the morph. Whether an action is enabled follows the document
// (faces, selection, music, undo history) through refresh().
//
// Main thread only; owned by the editor.
#include <QHash>
#include <QList>
#include <QObject>

class EditorScreen;
class QAction;
class QMenu;

class EditorActions : public QObject {
  Q_OBJECT
 public:
  enum class Id {
    NewPortrait, NewLandscape, NewHeadshot, Open, Save, SaveAs, Rename, Duplicate, DeleteProject,
    AddPhotos, FromCamera, FromGallery, ExportMovie, ExportGif, ExportFrames, Share, Quit,
    Undo, Redo, DeleteFace, Mirror, Crop, Timing, EditPoints, MoveToStart, MoveToEnd, SortByDate,
    AverageFace, CaptureFrame, ChooseMusic, EditMusic, RemoveMusic, MovieOptions, Preferences,
    PortraitMode, LandscapeMode, HeadshotMode, FaceMode,
    PlayPause, PreviousFace, NextFace,
    KeyboardShortcuts, About,
  };

  explicit EditorActions(EditorScreen& editor);

  QAction* action(Id id) const { return actions_.value(id); }
  // Every action in the order they were made (menus' order).
  QList<QAction*> all() const { return order_; }
  // Enabled or not for the document's state now (called on every change).
  void refresh();

  // Quit asks the window to close (which asks about unsaved work); set by
  // the window that shows the editor. Without one the editor's window closes.
  void setQuitTarget(QObject* window);

 private:
  QAction* make(Id id, const QString& text, const QString& name, const QString& tip = {});
  void build();

  EditorScreen& editor_;
  QHash<Id, QAction*> actions_;
  QList<QAction*> order_;
};

inline size_t qHash(EditorActions::Id id, size_t seed = 0) { return ::qHash(static_cast<int>(id), seed); }
