// The editor's menus, sheets and progress: the mode menu (with "Sort by
// date"), the music menu, capturing a frame, saving behind the progress
// overlay, the pop-up panel.
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "editor/EditorScreen.h"
#include "editor/EditorTitleView.h"
#include "editor/MorphPlayerView.h"
#include "editor/PhotoAlbum.h"
#include "editor/ProcessedMusicPlayer.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "widgets/ActionSheet.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/Notice.h"
#include "widgets/PopupMenu.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"

void EditorScreen::updateModeBtn() {
  // Does nothing while the title view is missing or of another type, so it can be called at any
  // time after a mode change.
  if (auto* view = qobject_cast<EditorTitleView*>(titleView())) view->setModePicture(modePictureName());
}

void EditorScreen::facemode() {
  // The menu hangs from the mode button when the title view is shown, otherwise from the editor
  // itself.
  QWidget* anchor = this;
  if (auto* view = qobject_cast<EditorTitleView*>(titleView()); view != nullptr && view->isVisible()) {
    anchor = view->modeButton();
  }
  QPointer<EditorScreen> self(this);
  // Turns a method of the editor into a menu callback: run(&EditorScreen::portrait) gives a
  // function that calls portrait() if the editor still exists. The guarded pointer is copied into
  // each callback, so it outlives this call.
  auto run = [self](void (EditorScreen::*action)()) {
    return [self, action] {
      if (self) (self.data()->*action)();
    };
  };
  PopupMenu::show(anchor, {
                              {ui::L("Portrait mode"), "portrait.png", QColor(), run(&EditorScreen::portrait)},
                              {ui::L("Landscape mode"), "landscape.png", Qt::black, run(&EditorScreen::landscape)},
                              {ui::L("Headshot mode"), "face1.png", Qt::black, run(&EditorScreen::chooseHeadshotMode)},
                              {ui::L("Face mode"), "face2.png", Qt::black, run(&EditorScreen::chooseFaceMode)},
                              {ui::L("Movie options…"), "settings.png", Qt::black,
                               run(&EditorScreen::showExportOptions)},
                              {ui::L("Make average face"), "gallery.png", Qt::black,
                               run(&EditorScreen::makeAverageFace)},
                              {ui::L("Sort by date"), "slow.png", Qt::black, run(&EditorScreen::sortByDate)},
                          });
}

void EditorScreen::sortByDate() {
  pause();
  // True means the order changed, and only then is the project saved. False has two causes, told
  // apart below.
  if (doc_->sortByDate()) {
    saveProject();
    return;
  }
  const auto& faces = doc_->faces();
  // One dated face is enough for the "already in order" message. An empty list, or faces without
  // dates, gives the other one; null entries are skipped.
  const bool anyDate = std::any_of(faces.begin(), faces.end(), [](const fyrnel::FaceRef& f) {
    return f && f->origin.taken.has_value();
  });
  Notice::show(this, anyDate ? ui::L("The faces are already in the order their photos were taken.")
                             : ui::L("No face has a date: the date is taken from the photo a face is added from."));
}

void EditorScreen::showMusicMenu() {
  // Without prepared music there is nothing to edit or remove, so the menu is skipped and the
  // music list opens directly.
  if (!doc_->musicReady()) {
    openMusicScreens(0);
    return;
  }
  QPointer<EditorScreen> self(this);
  ActionSheet::show(this, QString(), {ui::L("Edit music"), ui::L("Select new music"), ui::L("Remove music")},
                    ui::L("Cancel"), [self](int index) {
                      if (!self) return;
                      // The index follows the order of the titles above; any other value leaves
                      // the music as it is.
                      if (index == 0) self->openMusicScreens(1);
                      else if (index == 1) self->openMusicScreens(0);
                      else if (index == 2) self->removeMusic();
                    });
}

void EditorScreen::removeMusic() {
  // An empty setting is how the document is told to have no music.
  doc_->setMusic(std::nullopt);
  saveProject();
}

void EditorScreen::captureFrame() {
  ProgressOverlay* hud = ProgressOverlay::show(this, ui::L("Capturing"));
  // The frame is taken here, before the worker starts, and copied into its callback, so the worker
  // does not touch the player.
  const fyrnel::Image frame = glView_->player().capture();
  QPointer<ProgressOverlay> progress(hud);
  // Encoding and writing the picture happen off the main thread.
  fyrnel::dispatch::postGlobal([progress, frame] {
    const bool ok = editor::savePictureToAlbum(frame, kAlbumTitle).has_value();
    // Widgets may only be used on the main thread, so the result is brought back before the
    // overlay is touched.
    fyrnel::dispatch::postMain([progress, ok] {
      // When the overlay is already gone the result is not shown, though the picture may have been
      // written.
      if (!progress) return;
      // The mark with the title "Capture" and the message under it, for 0.5 s.
      if (ok) progress->dismissWithSuccess(ui::L("Capture"), 500);
      else progress->dismissWithError(ui::L("Capture"), 500);
      progress->setStatus(ok ? ui::L("Saved to Photo Album") : ui::L("Error while saving to Photo Album"));
    });
  });
}

// The callback runs after a successful save, or at once when there is nothing to save. It does not
// run when writing failed or when the editor has gone meanwhile, so callers must not rely on it
// for clean-up.
void EditorScreen::saveInBackground(std::function<void()> then) {
  pause();
  // A project without faces takes this short way even when it is modified: no overlay appears, and
  // the callback runs before this function returns.
  if (!doc_->isModified() || doc_->faces().empty()) {
    doc_->saveInBackground({});
    if (then) then();
    return;
  }
  // The overlay blocks the window, so nothing changes the project meanwhile.
  QPointer<ProgressOverlay> progress(ProgressOverlay::show(this, ui::L("Saving")));
  QPointer<EditorScreen> self(this);
  doc_->saveInBackground([self, progress, then](bool ok) {
    // The overlay goes first, whatever the outcome, so it neither stays on the screen after a
    // failure nor covers the alert.
    if (progress) progress->dismiss();
    if (!self) return;
    if (!ok) {
      // Nothing is loaded over work that could not be written.
      Alert::show(self, ui::L("Saving"), ui::L("The project could not be saved."), {ui::L("OK")});
      return;
    }
    if (then) then();
  });
}

void EditorScreen::closePanel() {
  // Takes whichever panel is open over the editor, so the crop and time panels share it; with none
  // open it does nothing.
  if (BottomPanel* panel = BottomPanel::current(this)) panel->dismiss();
}
