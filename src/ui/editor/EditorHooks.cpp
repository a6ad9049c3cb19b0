// Where the editor opens the screens of the other areas (faces, point
// editor, music, sharing, projects, home) and takes their results: one
// function per screen.
#include <QPointer>

#include "editor/EditorScreen.h"
#include "editor/SettingsScreen.h"
#include "editor/MorphPlayerView.h"
#include "faces/CropPanel.h"
#include "faces/DetectionProgressScreen.h"  // completes FaceAdder.h
#include "faces/FaceAdder.h"
#include "faces/FaceGalleryScreen.h"
#include "faces/TimingPanel.h"
#include "music/MusicEditScreen.h"
#include "music/MusicListScreen.h"
#include "music/MusicScreens.h"
#include "points/PointEditorScreen.h"
#include "platform/Preferences.h"
#include "projects/ProjectBrowserScreen.h"
#include "settings/Settings.h"
#include "share/ShareController.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/Texts.h"

// ---- adding faces: the add-faces sheet, picker, camera, gallery, detection ----

void EditorScreen::makeFaceAdder() {
  // Gives the adder the editor, its document and preferences, and callbacks to pause, begin blank
  // work and save, so those steps stay defined by the editor.
  FaceAdder::Host host;
  host.editor = this;
  host.document = doc_;
  host.prefs = &prefs_;
  host.pause = [this] { pause(); };
  host.startNew = [this] {
    // New work from a home entry; unsaved work is written first, never dropped.
    if (doc_->isModified()) saveProject();
    // No faces, no music, no name, in the entry's modes.
    blankProj();
    // These follow blankProj because the view, the player's cache and its duration must be brought
    // in line with the document once it has been emptied.
    reframeGL();
    glView_->player().clearCache(nullptr);
    glView_->player().updateDuration();
    updateModeBtn();
  };
  host.saveProject = [this] { saveProject(); };
  adder_ = new FaceAdder(host, this);
  adder_->installDropTarget(this);
}

void EditorScreen::loadFacePop() {
  pause();
  adder_->loadFacePop();
}

void EditorScreen::pickPhotos(int entry, Screen* presenter) {
  // The entry is stored before the adder runs, so ind_ already holds it when the adder calls back
  // into the editor.
  ind_ = entry;
  adder_->pickPhotos(entry, presenter);
}

void EditorScreen::showPointView(int flag) {
  // pointitem_ doesn't keep its face alive. lock() gives null once the face is gone, and then
  // nothing opens; otherwise the local reference holds the face until this function returns.
  const fyrnel::FaceRef face = pointitem_.lock();
  if (!face) return;
  pause();
  adder_->setPointitem(face);
  adder_->showPointView(flag);
}

// ---- per-face tools: crop and time panels ----------------------------------------

void EditorScreen::openCropTool() {
  const fyrnel::FaceRef face = selectedFace();
  // The panel starts from the selected face's ratio, or from the settings' ratio when no face is
  // selected.
  auto* tool = CropPanel::showPanel(this, face ? face->cropRatio : doc_->settings().face.cropRatio,
                                                 doc_->settings().face);
  connect(tool, &CropPanel::ratioChanged, this, [this](float ratio) {
    // The selection is looked up again for each change, so the ratio goes to the face selected
    // now, which need not be the one the panel was opened with. With none selected the change is
    // dropped.
    const fyrnel::FaceRef selected = selectedFace();
    if (!selected) return;
    doc_->setCropRatio(selected, ratio);
    saveProject();
  });
  connect(tool, &CropPanel::done, this, &EditorScreen::closePanel);
}

void EditorScreen::openTimeTool() {
  const fyrnel::FaceRef face = selectedFace();
  // The selected face supplies the starting values, with the settings' times as the fallback.
  auto* tool = TimingPanel::showPanel(this, face ? face->keepTime : doc_->settings().keepTime,
                                              face ? face->transformTime : doc_->settings().transTime);
  // A time set here is every face's time.
  connect(tool, &TimingPanel::keepTimeChanged, this, [this](float seconds) {
    // A selection is needed for the change to count at all, even though the new time then goes to
    // all faces.
    if (!selectedFace()) return;
    doc_->setAllKeepTimes(seconds);
    saveProject();
  });
  connect(tool, &TimingPanel::transformTimeChanged, this, [this](float seconds) {
    if (!selectedFace()) return;
    doc_->setAllTransformTimes(seconds);
    saveProject();
  });
  connect(tool, &TimingPanel::done, this, &EditorScreen::closePanel);
}

// ---- music screens -------------------------------------------------------------------

void EditorScreen::openMusicScreens(int which) {
  pause();
  // Captures nothing and is copied into the handlers below, so it stays usable after this function
  // has returned.
  auto close = [](Screen* screen) { music::closeMusicScreen(screen); };
  // 1 opens the editor for the current music; any other value opens the list to choose from.
  if (which == 1) {
    MusicEditScreen* editor = music::openMusicEditor(this, doc_->recordPtr());
    connect(editor, &MusicEditScreen::musicEdited, this, [this, editor, close](const fyrnel::MusicSetting& setting) {
      // The new setting is stored and saved before the screen closes. The reference belongs to the
      // signal's sender, so it is used up before that screen is told to go.
      doc_->setMusic(setting);
      saveProject();
      close(editor);
    });
    // Cancelling only closes the screen and leaves the document's music as it was. The screen is
    // its own context here, so the connection ends with it.
    connect(editor, &MusicEditScreen::cancelled, editor, [editor, close] { close(editor); });
  } else {
    MusicListScreen* list = music::openMusicList(this, doc_->record().music);
    connect(list, &MusicListScreen::musicChosen, this, [this, list, close](const fyrnel::MusicSetting& setting) {
      doc_->setMusic(setting);
      saveProject();
      close(list);
    });
    connect(list, &MusicListScreen::cancelled, list, [list, close] { close(list); });
  }
}

// ---- sharing ---------------------------------------------------------------------------

void EditorScreen::askForMoreFaces() {
  QPointer<EditorScreen> self(this);
  Alert::show(this, QString(), ui::L("Load at leat 2 faces to make fyrnel."), {ui::L("Cancel"), ui::L("Load now")},
              [self](int button) {
                // Buttons are numbered in the order of the list above: 0 is Cancel, 1 is "Load
                // now".
                if (self && button == 1) self->loadFacePop();
              });
}

void EditorScreen::share() {
  pause();
  // A morph needs two faces, so with none or one the user is asked to load more and the controller
  // isn't even created.
  if (doc_->faceCount() <= 1) {
    askForMoreFaces();
    return;
  }
  shareController()->shareact();
}

void EditorScreen::saveMovie() {
  pause();
  if (doc_->faceCount() <= 1) {
    askForMoreFaces();
    return;
  }
  shareController()->saveMovie();
}

ShareController* EditorScreen::shareController() {
  // Made on first use and then kept. The connections belong inside this branch: made on each call,
  // they would pile up and one request would open the add-faces sheet several times.
  if (share_ == nullptr) {
    share_ = new ShareController(this, *doc_, glView_->player());
    share_->preferences = &prefs_;
    connect(share_, &ShareController::addFacesRequested, this, &EditorScreen::loadFacePop);
    connect(share_, &ShareController::pauseRequested, this, &EditorScreen::pause);
  }
  return share_;
}

// ---- project browser -----------------------------------------------------------------------

void EditorScreen::doproj(Screen* presenter) {
  pause();
  auto* browser = new ProjectBrowserScreen;
  QPointer<EditorScreen> self(this);
  // A chosen project is loaded by its name, while the request for a new one below passes no name
  // at all.
  connect(browser, &ProjectBrowserScreen::projectChosen, this,
          [self](const QString& name) { if (self) self->loadProject(name.toStdString()); });
  connect(browser, &ProjectBrowserScreen::newProjectRequested, this,
          [self] { if (self) self->loadProject(std::nullopt); });
  // Deleting the open project leaves new, empty work: it is never written again.
  connect(browser, &ProjectBrowserScreen::projectDeleted, this, [self](const QString& name) {
    if (self) self->document().forgetDeleted(name.toStdString());
  });
  // Renaming the open project: it is saved under the new name from now on.
  connect(browser, &ProjectBrowserScreen::projectRenamed, this, [self](const QString& name, const QString& newname) {
    // Compared as optionals, so open work without a name never matches and can't take on the name
    // of some other project that was renamed.
    if (self && self->document().name() == std::optional<std::string>(name.toStdString()))
      self->document().setName(newname.toStdString());
  });
  (presenter != nullptr ? presenter : this)->presentModal(browser);
}

void EditorScreen::loadproj() { doproj(this); }

// ---- home screen ---------------------------------------------------------------------------

void EditorScreen::loadcover() {
  pause();
  // Once: a home screen already showing stays.
  if (navigationStack() != nullptr && navigationStack()->presentedStack() != nullptr) return;
  // Showing the home screen is left to whoever is connected to this signal. It is also emitted
  // when the editor has no navigation stack, since the check above only stops when a stack already
  // presents something.
  emit homeRequested();
}

void EditorScreen::loadback() { loadcover(); }

// ---- settings screen (this area) -----------------------------------------------------------

void EditorScreen::openSettings() {
  // Checked before the screen is created, because without a stack there would be nothing to push
  // it on.
  if (navigationStack() == nullptr) return;
  auto* settings = new SettingsScreen(doc_->settings());
  connect(settings, &SettingsScreen::settingsChanged, doc_, &ProjectDocument::setSettings);
  connect(settings, &SettingsScreen::placementSaved, this, &EditorScreen::changePlacement);
  // Unlike the general settings, which go straight to the document's slot, an edge change also
  // pauses playback and saves the project at once.
  connect(settings, &SettingsScreen::edgeSaved, this, [this](const fyrnel::EdgeFill& edge) {
    pause();
    doc_->setEdge(edge);
    saveProject();
  });
  // The length of the morph depends on the repeat mode, as reAudio's call to totalLen shows, so
  // the player has to work out its duration again.
  connect(settings, &SettingsScreen::repeatModeChanged, this,
          [this] { glView_->player().updateDuration(); });
  navigationStack()->push(settings);
}
