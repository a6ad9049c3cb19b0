/*
 * Builds the editor's menu and key commands as QActions and keeps them enabled or disabled to
 * match the document. build() makes the actions and ties each trigger to an EditorScreen method
 * through one of two guards, which decide at trigger time whether the call may run. refresh() then
 * reads faces, selection, name, modes and music from the ProjectDocument and sets the enabled
 * states again whenever the document signals a change. The actions hold no project state of their
 * own. Undo and Redo are the exception to this scheme: the undo stack makes them and keeps their
 * enabled state.
 */
#include "editor/EditorActions.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoStack>
#include <QWidget>

#include "document/ProjectDocument.h"
#include "editor/EditorScreen.h"
#include "editor/ProcessedMusicPlayer.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

// build() has to run first, because refresh() looks actions up by id. The closing refresh() gives
// the states for the document as it is now, before any signal has arrived.
EditorActions::EditorActions(EditorScreen& editor) : QObject(&editor), editor_(editor) {
  build();
  ProjectDocument& doc = editor_.document();
  // One loop can serve these four because they share a type, a signal without arguments. The three
  // below carry arguments of different types and so are connected one by one.
  for (auto signal : {&ProjectDocument::facesChanged, &ProjectDocument::musicChanged,
                      &ProjectDocument::modesChanged, &ProjectDocument::projectReplaced}) {
    connect(&doc, signal, this, &EditorActions::refresh);
  }
  // Qt drops the signal's argument for a slot that takes none; refresh() asks the document for the
  // current selection instead.
  connect(&doc, &ProjectDocument::selectionChanged, this, &EditorActions::refresh);
  connect(&doc, &ProjectDocument::nameChanged, this, &EditorActions::refresh);
  connect(&doc, &ProjectDocument::modifiedChanged, this, &EditorActions::refresh);
  refresh();
}

// Creates an action owned by this object and registers it under its id, which the later action(id)
// calls in build() and refresh() rely on. The key is set by the caller afterwards.
QAction* EditorActions::make(Id id, const QString& text, const QString& name, const QString& tip) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  // Keys work wherever the focus is in the window (the morph, a dock, the tool bar).
  action->setShortcutContext(Qt::WindowShortcut);
  // Without a tip, Qt derives the tool tip from the action's text.
  if (!tip.isEmpty()) {
    action->setToolTip(tip);
    action->setStatusTip(tip);
  }
  // actions_ serves the lookup by id, while order_ keeps the order of creation, so moving a block
  // in build() changes that order.
  actions_.insert(id, action);
  order_.append(action);
  // The editor carries every action so that its keys work in any window that shows it.
  editor_.addAction(action);
  return action;
}

// Each entry is made first and given its key afterwards, since action(id) finds an action once
// make() has registered it. Undo and Redo do not come from make() and repeat its registration by
// hand.
void EditorActions::build() {
  EditorScreen* e = &editor_;
  // Nothing happens while another screen, an alert or a panel is over the
  // editor; the start page gives way to the action.
  // (Not for the plain keys of playing and choosing faces, which the start
  // page uses itself.)
  auto on = [e](QAction* action, auto&& f) {
    // The action is also the connection's context object, so the connection ends with it.
    QObject::connect(action, &QAction::triggered, action, [e, f, action] {
      // Tested at trigger time, because the shortcut is set after the connection is made. Space is
      // one key without a modifier and counts as plain; Ctrl+E does not. An action without a
      // shortcut has count 0, which also stops the test before it reads element 0. The action's
      // key decides, not how it was triggered, so choosing Delete Face from a menu counts as plain
      // too.
      const bool plainKey = action->shortcut().count() == 1 &&
                            action->shortcut()[0].keyboardModifiers() == Qt::NoModifier;
      // The order matters: leaveStartPage() is called just when the shortcuts are not live and the
      // key is not plain, and f runs if it returns true. With shortcuts not live, Space does
      // nothing, while Ctrl+E first tries to leave the start page.
      if (e->shortcutsLive() || (!plainKey && e->leaveStartPage())) f();
    });
  };
  // The window's own: on every screen (not over an alert).
  auto always = [e](QAction* action, auto&& f) {
    QObject::connect(action, &QAction::triggered, action, [e, f] {
      if (Alert::current(e) == nullptr) f();
    });
  };
  using T = EditorScreen::Tool;

  // --- File -------------------------------------------------------------------
  on(make(Id::NewPortrait, ui::L("Portrait"), "actionNewPortrait", ui::L("New portrait movie from photos")),
     [e] { e->newWork(0); });
  action(Id::NewPortrait)->setShortcut(QKeySequence::New);
  on(make(Id::NewLandscape, ui::L("Landscape"), "actionNewLandscape", ui::L("New landscape movie from photos")),
     [e] { e->newWork(1); });
  on(make(Id::NewHeadshot, ui::L("Headshot"), "actionNewHeadshot", ui::L("New headshot movie from photos")),
     [e] { e->newWork(2); });
  on(make(Id::Open, ui::L("Open…"), "actionOpen", ui::L("Open a saved project")), [e] { e->loadproj(); });
  action(Id::Open)->setShortcut(QKeySequence::Open);
  on(make(Id::Save, ui::L("Save"), "actionSave", ui::L("Save the project")), [e] { e->saveFromMenu(); });
  action(Id::Save)->setShortcut(QKeySequence::Save);
  on(make(Id::SaveAs, ui::L("Save As…"), "actionSaveAs", ui::L("Save the project under a new name")),
     [e] { e->saveProjectAs(); });
  action(Id::SaveAs)->setShortcut(QKeySequence::SaveAs);
  on(make(Id::Rename, ui::L("Rename…"), "actionRename", ui::L("Rename the project")), [e] { e->renameProject(); });
  on(make(Id::Duplicate, ui::L("Duplicate"), "actionDuplicate", ui::L("Save a copy of the project")),
     [e] { e->duplicateProject(); });
  on(make(Id::DeleteProject, ui::L("Delete…"), "actionDeleteProject", ui::L("Move the project to the trash")),
     [e] { e->deleteProject(); });
  on(make(Id::AddPhotos, ui::L("Add Photos…"), "actionAddPhotos", ui::L("Add faces from photo files")),
     [e] { e->addFacesFrom(0); });
  action(Id::AddPhotos)->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  on(make(Id::FromCamera, ui::L("From Camera…"), "actionFromCamera", ui::L("Add a face taken with the camera")),
     [e] { e->addFacesFrom(1); });
  on(make(Id::FromGallery, ui::L("From Gallery…"), "actionFromGallery", ui::L("Add a face from the face gallery")),
     [e] { e->addFacesFrom(2); });
  on(make(Id::ExportMovie, ui::L("Export Movie…"), "actionExportMovie", ui::L("Save the movie to a file")),
     [e] { e->exportAs(EditorScreen::Export::Movie); });
  action(Id::ExportMovie)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  on(make(Id::ExportGif, ui::L("Export GIF…"), "actionExportGif", ui::L("Save the movie as an animated GIF")),
     [e] { e->exportAs(EditorScreen::Export::Gif); });
  action(Id::ExportGif)->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  on(make(Id::ExportFrames, ui::L("Export Frames…"), "actionExportFrames",
          ui::L("Save every frame of the movie as a PNG picture")),
     [e] { e->exportAs(EditorScreen::Export::Frames); });
  on(make(Id::Share, ui::L("Share…"), "actionShare", ui::L("Mail the movie or open it in another application")),
     [e] { e->share(); });
  // Closes the window instead of ending the application directly, so the window still gets its
  // close event.
  always(make(Id::Quit, ui::L("Quit"), "actionQuit", ui::L("Close the window")), [e] {
    if (QWidget* window = e->window()) window->close();
  });
  action(Id::Quit)->setShortcut(QKeySequence::Quit);
  // On macOS the menu role moves the entry to the application menu.
  action(Id::Quit)->setMenuRole(QAction::QuitRole);

  // --- Edit -------------------------------------------------------------------
  QUndoStack& history = editor_.document().undoStack();
  // The stack enables this action when there is something to undo and adds the command's name to
  // its text, so refresh() leaves Undo and Redo alone.
  QAction* undo = history.createUndoAction(this, ui::L("Undo"));
  undo->setObjectName("actionUndo");
  undo->setShortcuts({QKeySequence::Undo});
  QAction* redo = history.createRedoAction(this, ui::L("Redo"));
  redo->setObjectName("actionRedo");
  // Two fixed keys for redo, independent of the platform's standard one.
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  for (auto [id, a] : {std::pair{Id::Undo, undo}, std::pair{Id::Redo, redo}}) {
    // The stack's own triggering is replaced by the editor's, which pauses and
    // saves afterwards as after the edit itself.
    disconnect(a, &QAction::triggered, nullptr, nullptr);
    a->setShortcutContext(Qt::WindowShortcut);
    actions_.insert(id, a);
    order_.append(a);
    editor_.addAction(a);
  }
  // Must follow the disconnect above, which removes every receiver of triggered and would take
  // these connections with it.
  on(undo, [e] { e->undoOrRedo(true); });
  on(redo, [e] { e->undoOrRedo(false); });
  on(make(Id::DeleteFace, ui::L("Delete Face"), "actionDeleteFace", ui::L("Remove the selected face from the movie")),
     [e] { e->useTool(T::Delete); });
  // Delete has no modifier, so the plain key rule applies and it does not dismiss the start page.
  action(Id::DeleteFace)->setShortcut(QKeySequence::Delete);
  on(make(Id::Mirror, ui::L("Mirror"), "actionMirror", ui::L("Mirror the selected face")),
     [e] { e->useTool(T::Flip); });
  on(make(Id::Crop, ui::L("Crop…"), "actionCrop", ui::L("Crop the selected face closer or wider")),
     [e] { e->useTool(T::Crop); });
  on(make(Id::Timing, ui::L("Timing…"), "actionTiming", ui::L("Keep and transform time of the selected face")),
     [e] { e->useTool(T::Slow); });
  on(make(Id::EditPoints, ui::L("Edit Points…"), "actionEditPoints", ui::L("Move the face's points by hand")),
     [e] { e->useTool(T::Edit); });
  action(Id::EditPoints)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  on(make(Id::MoveToStart, ui::L("Move to Start"), "actionMoveToStart", ui::L("Make the selected face the first")),
     [e] { e->moveSelected(true); });
  action(Id::MoveToStart)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
  on(make(Id::MoveToEnd, ui::L("Move to End"), "actionMoveToEnd", ui::L("Make the selected face the last")),
     [e] { e->moveSelected(false); });
  action(Id::MoveToEnd)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
  on(make(Id::SortByDate, ui::L("Sort by date"), "actionSortByDate",
          ui::L("Put the faces in the order their photos were taken")),
     [e] { e->sortByDate(); });
  on(make(Id::AverageFace, ui::L("Make average face"), "actionAverageFace",
          ui::L("Add the average of the project's faces as a new face")),
     [e] { e->makeAverageFace(); });
  on(make(Id::CaptureFrame, ui::L("Capture Frame"), "actionCaptureFrame",
          ui::L("Save the frame shown as a picture in the Pictures folder's Fyrnel folder")),
     [e] { e->useTool(T::Capture); });
  on(make(Id::ChooseMusic, ui::L("Select new music"), "actionChooseMusic", ui::L("Choose the movie's music")),
     [e] { e->openMusicScreens(0); });
  on(make(Id::EditMusic, ui::L("Edit music"), "actionEditMusic", ui::L("Trim, speed, volume and fades")),
     [e] { e->openMusicScreens(1); });
  on(make(Id::RemoveMusic, ui::L("Remove music"), "actionRemoveMusic", ui::L("The movie without music")),
     [e] { e->removeMusic(); });
  on(make(Id::MovieOptions, ui::L("Movie options…"), "actionMovieOptions",
          ui::L("Size, frame rate, quality and transitions of saved movies")),
     [e] { e->showExportOptions(); });
  on(make(Id::Preferences, ui::L("Preferences…"), "actionPreferences", ui::L("Modes, times and repeat")),
     [e] { e->useTool(T::Setting); });
  // A platform may define no standard key for this; the sequence is then empty and the action has
  // no shortcut.
  action(Id::Preferences)->setShortcut(QKeySequence::Preferences);
  action(Id::Preferences)->setMenuRole(QAction::PreferencesRole);

  // --- Modes ------------------------------------------------------------------
  on(make(Id::PortraitMode, ui::L("Portrait mode"), "actionPortraitMode", ui::L("9:16, the whole photo")),
     [e] { e->portrait(); });
  on(make(Id::LandscapeMode, ui::L("Landscape mode"), "actionLandscapeMode", ui::L("16:9, the whole photo")),
     [e] { e->landscape(); });
  on(make(Id::HeadshotMode, ui::L("Headshot mode"), "actionHeadshotMode", ui::L("Square, head and shoulders")),
     [e] { e->chooseHeadshotMode(); });
  on(make(Id::FaceMode, ui::L("Face mode"), "actionFaceMode", ui::L("Square, the face alone")),
     [e] { e->chooseFaceMode(); });

  // --- Playback ---------------------------------------------------------------
  on(make(Id::PlayPause, ui::L("Play/Pause"), "actionPlayPause", ui::L("Play or pause the morph")),
     [e] { e->tapped(); });
  action(Id::PlayPause)->setShortcut(QKeySequence(Qt::Key_Space));
  on(make(Id::PreviousFace, ui::L("Previous Face"), "actionPreviousFace", ui::L("Select the face before")),
     [e] { e->selectNeighbour(-1); });
  action(Id::PreviousFace)->setShortcut(QKeySequence(Qt::Key_Left));
  on(make(Id::NextFace, ui::L("Next Face"), "actionNextFace", ui::L("Select the face after")),
     [e] { e->selectNeighbour(1); });
  action(Id::NextFace)->setShortcut(QKeySequence(Qt::Key_Right));

  // --- Help -------------------------------------------------------------------
  always(make(Id::KeyboardShortcuts, ui::L("Keyboard Shortcuts"), "actionKeyboardShortcuts",
          ui::L("The keys of every function")),
     [e] { e->showKeyboardShortcuts(); });
  always(make(Id::About, ui::L("About Fyrnel"), "actionAbout", ui::L("Version, licence and credits")),
     [e] { e->showAbout(); });
  // Where this key is F1 it has no modifier, yet it works on the start page because About is bound
  // through always, which tests for an alert alone.
  action(Id::About)->setShortcut(QKeySequence::HelpContents);
  action(Id::About)->setMenuRole(QAction::AboutRole);
}

// Recomputes everything from the document, so it can run after any signal and in any order.
// Disabling an action also silences its key. Actions not set here, such as Open, Add Photos and
// Play/Pause, keep their state.
void EditorActions::refresh() {
  const ProjectDocument& doc = editor_.document();
  // With one face, saving and frame capture are on; exporting, sharing, averaging and sorting need
  // two.
  const int faces = doc.faceCount();
  const bool selected = static_cast<bool>(doc.selected());
  // A project has no name until it is first written, and a loaded sample has none either, so there
  // is no stored project to rename, copy or delete.
  const bool named = doc.name().has_value();
  // In this mode the crop is the whole picture, so there is no ratio to choose and Crop is off.
  const bool whole = doc.settings().faceMode() == fyrnel::FaceMode::WholePhoto;
  // Position in playing order, or -1 without a selection. Of three faces, index 0 allows moving to
  // the end and going to the next, index 1 allows all four moves and steps, and index 2 allows
  // moving to the start and going to the previous.
  const int index = selected ? doc.indexOf(doc.selected()) : -1;
  auto set = [this](Id id, bool enabled) { action(id)->setEnabled(enabled); };
  set(Id::Save, faces > 0);
  set(Id::SaveAs, faces > 0);
  set(Id::Rename, named);
  set(Id::Duplicate, named);
  set(Id::DeleteProject, named);
  // (Play with fewer than two faces says why it cannot.)
  for (Id id : {Id::ExportMovie, Id::ExportGif, Id::ExportFrames, Id::Share, Id::AverageFace, Id::SortByDate})
    set(id, faces >= 2);
  for (Id id : {Id::DeleteFace, Id::Mirror, Id::Timing, Id::EditPoints}) set(id, selected);
  set(Id::Crop, selected && !whole);
  set(Id::MoveToStart, selected && index > 0);
  set(Id::MoveToEnd, selected && index >= 0 && index < faces - 1);
  set(Id::PreviousFace, selected && index > 0);
  set(Id::NextFace, selected && index < faces - 1);
  set(Id::CaptureFrame, faces > 0);
  // A music setting without a musicurl counts as no music. The setting itself is tested first, as
  // its member can be read only when it exists.
  const bool music = doc.record().music && doc.record().music->musicurl.value_or("") != "";
  set(Id::EditMusic, music);
  set(Id::RemoveMusic, music);
}
