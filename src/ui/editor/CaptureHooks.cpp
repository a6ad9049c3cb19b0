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
#include "music/MusicScreens.h"
#include "points/PointEditorViewController.h"
#include "projects/ProjectViewController.h"
#include "settings/Settings.h"
#include "share/ShareController.h"
#include "shell/CoverViewController.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/Texts.h"

facetools::SubEventHandler CaptureViewController::hardlink() {
  QPointer<CaptureViewController> self(this);
  return [self](QObject* sender, int index) {
    if (self) self->subevent(sender, index);
  };
}

// ---- adding faces: the add-faces sheet, picker, camera, gallery, detection ----

void CaptureViewController::makeFaceAdder() {
  FaceAdder::Host host;
  host.editor = this;
  host.project = [this] { return prj; };
  host.pause = [this] { pause(); };
  host.settings = [this] { return settings_; };
  host.setModes = [this](int faceMode, int screenMode) { setModes(faceMode, screenMode); };
  host.startNew = [this] {
    // New work from a home entry; unsaved work is written first, never dropped.
    if (psaved == 0) saveProject();
    blankProj();
    psaved = 0;
    projname.reset();
    syncProjectModes();
    reframeGL();
    glView->player().clearCache(nullptr);
    glView->player().updateDuration();
    updateModeBtn();
  };
  host.addFaces = [this](const std::vector<fyrnel::FaceRef>& faces) {
    for (const fyrnel::FaceRef& face : faces) {
      if (face) prj->ar.push_back(face);
    }
    markChanged();
  };
  host.saveProject = [this] { saveProject(); };
  host.refresh = [this](const std::vector<fyrnel::FaceRef>& faces) {
    playInit();
    for (const fyrnel::FaceRef& face : faces) {
      if (face) tabbar->addItem(TabAddItemInfo::createWith(face));
    }
    showSelected();
  };
  host.subevent = hardlink();
  adder_ = new FaceAdder(host, this);
  adder_->installDropTarget(this);
}

void CaptureViewController::loadFacePop() {
  pause();
  adder_->loadFacePop();
}

void CaptureViewController::pickPhotos(int entry, Screen* presenter) {
  ind = entry;
  adder_->pickPhotos(entry, presenter);
}

void CaptureViewController::showPointView(int flag) {
  const fyrnel::FaceRef face = pointitem.lock();
  if (!face) return;
  pause();
  adder_->setPointitem(face);
  adder_->showPointView(flag);
}

void CaptureViewController::takeGalleryFace(QObject* sender) {
  auto* gallery = qobject_cast<FaceLibViewController*>(sender);
  if (gallery == nullptr) return;
  const fyrnel::FaceRef face = gallery->curFaceItem(settings_);
  QPointer<CaptureViewController> self(this);
  gallery->dismissModal([self, face] {
    if (!self || !face) return;  // a face that cannot be loaded adds nothing
    self->fixItem(face);
    self->appendFace(face);
    self->markChanged();
    self->showSelected();
    self->saveProject();
  });
}

// ---- per-face tools: crop and time panels ----------------------------------------

void CaptureViewController::openCropTool() {
  const fyrnel::FaceRef face = selectedFace();
  CropViewController::showPanel(this, hardlink(), face ? face->cropratio : settings_.face.cropratio,
                                settings_.face);
}

void CaptureViewController::openTimeTool() {
  const fyrnel::FaceRef face = selectedFace();
  Slow1ViewController::showPanel(this, hardlink(), face ? face->stillTime : settings_.keepTime,
                                 face ? face->translateTime : settings_.transTime);
}

// ---- music screens -------------------------------------------------------------------

void CaptureViewController::openMusicScreens(int which) {
  pause();
  if (which == 1) music::openMusicEditor(this, this, prj);
  else music::openMusicList(this, prj->muobj, this);
}

void CaptureViewController::bardone(QObject* sender, int kind) {
  markChanged();
  if (kind == music::kMusicChosen) {
    if (std::optional<fyrnel::MusicObj> chosen = music::chosenMusic(sender)) prj->muobj = *chosen;
    reAudio();
  } else if (kind == music::kMusicEdited) {
    reAudio();
  }
  saveProject();
  music::closeMusicScreen(sender);
}

void CaptureViewController::barcancel(QObject* sender) { music::closeMusicScreen(sender); }

// ---- sharing ---------------------------------------------------------------------------

void CaptureViewController::share() {
  pause();
  if (prj->ar.size() <= 1) {
    QPointer<CaptureViewController> self(this);
    Alert::show(this, QString(), ui::L("Load at leat 2 faces to make fyrnel."), {ui::L("Cancel"), ui::L("Load now")},
                [self](int button) {
                  if (self && button == 1) self->loadFacePop();
                });
    return;
  }
  ShareController::of(this)->shareact();
}

void CaptureViewController::shareGif(QObject* sender, int index) {
  Q_UNUSED(sender);
  ShareController::of(this)->gifDestination(index);
}

// ---- project browser -----------------------------------------------------------------------

void CaptureViewController::doproj(Screen* presenter) {
  pause();
  auto* browser = new ProjectViewController;
  QPointer<CaptureViewController> self(this);
  browser->setDelegate([self](const std::optional<std::string>& name) {
    if (self) self->loadProject(name);
  });
  (presenter != nullptr ? presenter : this)->presentModal(browser);
}

void CaptureViewController::loadproj() { doproj(this); }

// ---- home screen ---------------------------------------------------------------------------

void CaptureViewController::loadcover() {
  pause();
  // Once: a home screen already showing stays.
  if (navigationStack() != nullptr && navigationStack()->presentedStack() != nullptr) return;
  presentModal(new CoverViewController(this));
}

void CaptureViewController::loadback() { loadcover(); }

// ---- settings screen (this area) -----------------------------------------------------------

void CaptureViewController::openSettings() {
  if (navigationStack() == nullptr) return;
  navigationStack()->push(new FaceSettingViewController);
}
