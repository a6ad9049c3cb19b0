// Where the editor opens the screens of the other areas (faces, point
// editor, music, sharing, projects, home) and takes their results: one
// function per screen.
#include <QPointer>

#include "editor/CaptureViewController.h"
#include "editor/FaceSettingViewController.h"
#include "editor/MorphPlayerView.h"
#include "faces/CropViewController.h"
#include "faces/ResultViewController.h"  // completes FaceAdder.h
#include "faces/FaceAdder.h"
#include "faces/FaceLibViewController.h"
#include "faces/Slow1ViewController.h"
#include "music/MuEditController.h"
#include "music/MusicController.h"
#include "music/MusicScreens.h"
#include "points/PointEditorViewController.h"
#include "platform/Preferences.h"
#include "projects/ProjectViewController.h"
#include "settings/Settings.h"
#include "share/ShareController.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/Texts.h"

// ---- adding faces: the add-faces sheet, picker, camera, gallery, detection ----

void CaptureViewController::makeFaceAdder() {
  // The host gives the adder the document, the preferences and callbacks into this controller, so
  // pausing, starting new work and saving all run here.
  FaceAdder::Host host;
  host.editor = this;
  host.document = doc_;
  host.prefs = &prefs_;
  host.pause = [this] { pause(); };
  // The order matters: saving has to come before blankProj, which empties the document and would
  // leave nothing to write.
  host.startNew = [this] {
    // New work from a home entry; unsaved work is written first, never dropped.
    if (doc_->isModified()) saveProject();
    // No faces, no music, no name, in the entry's modes.
    blankProj();
    // The document keeps one record object for its whole life, so the player gets no new pointer
    // when the work is replaced. The frame, the cache and the duration are therefore brought up to
    // date here, after the project has been emptied.
    reframeGL();
    glView_->player().clearCache(nullptr);
    glView_->player().updateDuration();
    updateModeBtn();
  };
  host.saveProject = [this] { saveProject(); };
  adder_ = new FaceAdder(host, this);
  adder_->installDropTarget(this);
}

void CaptureViewController::loadFacePop() {
  pause();
  adder_->loadFacePop();
}

void CaptureViewController::pickPhotos(int entry, Screen* presenter) {
  // Set before the adder is called, so a callback it makes into this controller already finds the
  // new entry.
  ind_ = entry;
  adder_->pickPhotos(entry, presenter);
}

void CaptureViewController::showPointView(int flag) {
  // Locking the weak reference keeps the face alive for this call; when the face is gone, nothing
  // opens and playback is not paused.
  const fyrnel::FaceRef face = pointitem_.lock();
  if (!face) return;
  pause();
  adder_->setPointitem(face);
  adder_->showPointView(flag);
}

// ---- per-face tools: crop and time panels ----------------------------------------

void CaptureViewController::openCropTool() {
  // The face is needed only for the panel's starting value; with none selected, the panel starts
  // at the crop ratio of the settings.
  const fyrnel::FaceRef face = selectedFace();
  auto* tool = CropViewController::showPanel(this, face ? face->cropratio : doc_->settings().face.cropratio,
                                                 doc_->settings().face);
  // The selection is read again at each change, so the ratio goes to the face selected at that
  // moment, not the one selected when the panel opened.
  connect(tool, &CropViewController::ratioChanged, this, [this](float ratio) {
    const fyrnel::FaceRef selected = selectedFace();
    if (!selected) return;
    doc_->setCropRatio(selected, ratio);
    saveProject();
  });
  connect(tool, &CropViewController::done, this, &CaptureViewController::closePanel);
}

void CaptureViewController::openTimeTool() {
  // Only the starting values come from the selected face. With faces kept for 1, 2 and 3 seconds
  // and the second selected, the panel opens at 2, and choosing 4 sets all three to 4.
  const fyrnel::FaceRef face = selectedFace();
  auto* tool = Slow1ViewController::showPanel(this, face ? face->stillTime : doc_->settings().keepTime,
                                              face ? face->translateTime : doc_->settings().transTime);
  // A time set here is every face's time.
  connect(tool, &Slow1ViewController::keepTimeChanged, this, [this](float seconds) {
    // The selected face serves only as a condition here: without one the change is ignored, though
    // the time would go to every face.
    if (!selectedFace()) return;
    doc_->setAllKeepTimes(seconds);
    saveProject();
  });
  connect(tool, &Slow1ViewController::transformTimeChanged, this, [this](float seconds) {
    if (!selectedFace()) return;
    doc_->setAllTransformTimes(seconds);
    saveProject();
  });
  connect(tool, &Slow1ViewController::done, this, &CaptureViewController::closePanel);
}

// ---- music screens -------------------------------------------------------------------

void CaptureViewController::openMusicScreens(int which) {
  // A value of 1 opens the editor on the shared record; any other value opens the list, which is
  // given only the current music setting.
  pause();
  auto close = [](Screen* screen) { music::closeMusicScreen(screen); };
  if (which == 1) {
    MuEditController* editor = music::openMusicEditor(this, doc_->recordPtr());
    // The setting is a reference supplied by the emitting screen, so it is stored and saved before
    // that screen is closed.
    connect(editor, &MuEditController::musicEdited, this, [this, editor, close](const fyrnel::MusicObj& setting) {
      doc_->setMusic(setting);
      saveProject();
      close(editor);
    });
    // Cancelling closes the screen without touching the document, so there is no edit to undo and
    // no save.
    connect(editor, &MuEditController::cancelled, editor, [editor, close] { close(editor); });
  } else {
    MusicController* list = music::openMusicList(this, doc_->record().muobj);
    connect(list, &MusicController::musicChosen, this, [this, list, close](const fyrnel::MusicObj& setting) {
      doc_->setMusic(setting);
      saveProject();
      close(list);
    });
    connect(list, &MusicController::cancelled, list, [list, close] { close(list); });
  }
}

// ---- sharing ---------------------------------------------------------------------------

void CaptureViewController::askForMoreFaces() {
  // The answer may come after this controller has been destroyed; the guarded pointer is then null
  // and the callback does nothing.
  QPointer<CaptureViewController> self(this);
  Alert::show(this, QString(), ui::L("Load at leat 2 faces to make fyrnel."), {ui::L("Cancel"), ui::L("Load now")},
              [self](int button) {
                if (self && button == 1) self->loadFacePop();
              });
}

void CaptureViewController::share() {
  pause();
  // A morph runs between two faces, so 0 or 1 leads to the prompt and 2 is the first count that
  // goes on to sharing.
  if (doc_->faceCount() <= 1) {
    askForMoreFaces();
    return;
  }
  shareController()->shareact();
}

void CaptureViewController::saveMovie() {
  pause();
  if (doc_->faceCount() <= 1) {
    askForMoreFaces();
    return;
  }
  shareController()->saveMovie();
}

ShareController* CaptureViewController::shareController() {
  // Created at first use and then kept, so the signals below are connected once and a request is
  // not handled twice.
  if (share_ == nullptr) {
    // The document is a QObject and cannot be copied: the share controller works on this very one,
    // which has to outlive it.
    share_ = new ShareController(this, *doc_, glView_->player());
    share_->preferences = &prefs_;
    connect(share_, &ShareController::addFacesRequested, this, &CaptureViewController::loadFacePop);
    connect(share_, &ShareController::pauseRequested, this, &CaptureViewController::pause);
  }
  return share_;
}

// ---- project browser -----------------------------------------------------------------------

void CaptureViewController::doproj(Screen* presenter) {
  // With a null presenter the browser is shown over this controller.
  pause();
  auto* browser = new ProjectViewController;
  QPointer<CaptureViewController> self(this);
  connect(browser, &ProjectViewController::projectChosen, this,
          [self](const QString& name) { if (self) self->loadProject(name.toStdString()); });
  // An empty optional in place of a name asks loadProject for new work.
  connect(browser, &ProjectViewController::newProjectRequested, this,
          [self] { if (self) self->loadProject(std::nullopt); });
  // Deleting the open project leaves new, empty work: it is never written again.
  connect(browser, &ProjectViewController::projectDeleted, this, [self](const QString& name) {
    // Every deletion is passed on unfiltered, because forgetDeleted itself acts only when the name
    // is this document's.
    if (self) self->document().forgetDeleted(name.toStdString());
  });
  // Renaming the open project: it is saved under the new name from now on.
  connect(browser, &ProjectViewController::projectRenamed, this, [self](const QString& name, const QString& newname) {
    // Work that was never written has no name, and an empty optional equals no actual name, so
    // renaming some other project leaves it unnamed.
    if (self && self->document().name() == std::optional<std::string>(name.toStdString()))
      self->document().setName(newname.toStdString());
  });
  (presenter != nullptr ? presenter : this)->presentModal(browser);
}

void CaptureViewController::loadproj() { doproj(this); }

// ---- home screen ---------------------------------------------------------------------------

void CaptureViewController::loadcover() {
  // Playback stops even when the check below finds a home screen already showing.
  pause();
  // Once: a home screen already showing stays.
  if (navigationStack() != nullptr && navigationStack()->presentedStack() != nullptr) return;
  // The screen is not built here; whoever listens to this signal opens it.
  emit homeRequested();
}

void CaptureViewController::loadback() { loadcover(); }

// ---- settings screen (this area) -----------------------------------------------------------

void CaptureViewController::openSettings() {
  // Checked before the screen is created, since without a stack nothing would show it or take it
  // over.
  if (navigationStack() == nullptr) return;
  auto* settings = new FaceSettingViewController(doc_->settings());
  // Ordinary settings go straight to the document, which takes them without re-cropping. Screen
  // and face modes take the separate route through changeModes, because a change of mode needs
  // every face cropped again.
  connect(settings, &FaceSettingViewController::settingsChanged, doc_, &ProjectDocument::setSettings);
  connect(settings, &FaceSettingViewController::modesSaved, this, &CaptureViewController::changeModes);
  // The repeat mode affects how long the movie plays, so the player works out its duration again.
  connect(settings, &FaceSettingViewController::repeatModeChanged, this,
          [this] { glView_->player().updateDuration(); });
  navigationStack()->push(settings);
}
