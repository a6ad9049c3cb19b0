// The editor's projects: blank work, saving, loading projects and samples,
// and going to the background.
#include <QPointer>

#include <filesystem>

#include "editor/CaptureViewController.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "editor/ProjectSaving.h"
#include "export/ExportCommon.h"
#include "export/VShare.h"
#include "face/SampleFaces.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "settings/Settings.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

namespace {

// A built-in track as the project's music: volume 1, everything else 0.
fyrnel::MusicObj builtInMusic(const char* name) {
  fyrnel::MusicObj m;
  m.musicurl = std::string(name);
  m.musictype = 0;
  m.mode = 0;
  m.vol = 1.0f;
  return m;
}

}  // namespace

// Empties the project record in place instead of replacing it, because the list that faceList()
// hands to the player points into that record. The saved mark and the project name are left alone,
// so the caller has to set them.
void CaptureViewController::blankProj() {
  pause();
  prj->ar.clear();
  playInit();
  curitem.reset();
  tabbar->removeAllItem();
  if (audioplayer != nullptr) {
    audioplayer->deleteLater();
    audioplayer = nullptr;
  }
  hasaudio = 0;
  glView->player().clearCache(nullptr);
  glView->player().seek(0);
  glView->update();
  setPositionUI(0, glView->player().duration());
  showTip(1);
}

// psaved is 1 when nothing waits to be written, and then this returns true at once. An empty
// project counts as saved although nothing is written for it.
bool CaptureViewController::saveProject() {
  if (psaved == 1) return true;
  fyrnel::logLine("Begin save project");
  psaved = 1;
  bool ok = true;
  if (!prj->ar.empty()) {
    std::optional<std::string> name = editor::writeProject(prj, projname, settings_);
    ok = name.has_value();
    if (ok) {
      // Only the first save gives the project its name; later saves pass that name in and keep it.
      if (!projname) projname = name;
      emit projectSaved(QString::fromStdString(*projname));
    } else {
      // Nothing was written: keep the work marked unsaved so the next save
      // (at the latest on leaving) tries again.
      psaved = 0;
    }
  }
  fyrnel::logLine("End save project");
  return ok;
}

// An empty item asks for a new blank project. With unsaved faces the actual opening moves into the
// alert's callback, so this returns before anything has been loaded.
void CaptureViewController::loadProject(const std::optional<std::string>& item) {
  dismissModal();
  if (psaved == 0 && !prj->ar.empty()) {
    // Unsaved work is never dropped silently, for another project or a new
    // one: ask first.
    QPointer<CaptureViewController> self(this);
    Alert::show(this, QString(), ui::L("Would you like to save current project before loading?"),
                {ui::L("YES"), ui::L("NO")}, [self, item](int button) {
                  if (!self) return;
                  if (button == 0) {
                    // Opening waits for the save to report back, since it overwrites the project
                    // record. The editor may be gone by then, hence the second check of self.
                    self->saveInBackground([self, item] {
                      if (self) self->openProjectOrBlank(item);
                    });
                  } else {
                    self->openProjectOrBlank(item);
                  }
                });
    return;
  }
  openProjectOrBlank(item);
}

void CaptureViewController::openProjectOrBlank(const std::optional<std::string>& item) {
  if (item) {
    // When the store cannot load the project, the current one stays as it is, with its name and
    // saved mark.
    if (auto stored = fyrnel::ProjectStore(fyrnel::paths::documentsDir()).load(*item, settings_)) {
      loadItem(*item, stored);
    }
    return;
  }
  // Without a name the next save creates a new project instead of writing over the one that was
  // open before.
  psaved = 1;
  projname.reset();
  blankProj();
}

// Copies the stored project into the existing record. The modes are set first, because the re-crop
// below reads them from settings_, and setting them also writes them to the preferences.
void CaptureViewController::loadItem(const std::string& name, const std::shared_ptr<fyrnel::FaceProj>& item) {
  if (!item) return;
  pause();
  const fyrnel::FaceProj& stored = *item;
  setModes(fyrnel::faceModeFromStored(stored.facemode), stored.screenmode);
  prj->ar = stored.ar;
  prj->muobj = stored.muobj;
  prj->screenmode = stored.screenmode;
  prj->facemode = stored.facemode;
  // The faces were decoded under the modes the editor had before; re-crop
  // them under the project's modes with the crop ratios the project stored.
  notifyMode(1, 1, 0, true);
  // The editor now matches what is stored, so leaving it without a change asks nothing and saves
  // nothing.
  psaved = 1;
  upVsaved(0);
  showTip(prj->ar.empty() ? 1 : 0);
  projname = name;
  // The player gets the new list before the strip is filled, because a selection reported by the
  // strip makes the player seek to that face.
  playInit();
  refillStrip();
  reAudio();
  showSelected();
}

void CaptureViewController::loadsample(int flag) {
  if (psaved == 0 && !prj->ar.empty()) {
    QPointer<CaptureViewController> self(this);
    Alert::show(this, QString(), ui::L("Would you like to save current project before loading?"),
                {ui::L("YES"), ui::L("NO")}, [self, flag](int button) {
                  if (!self) return;
                  if (button == 0) {
                    self->saveInBackground([self, flag] {
                      if (self) self->openSample(flag);
                    });
                  } else {
                    self->openSample(flag);
                  }
                });
    return;
  }
  openSample(flag);
}

// With flag 1 this opens the bundled sample project, with any other value the loose sample faces.
// Either way the result has no name and counts as saved, so an untouched sample is replaced later
// without a question.
void CaptureViewController::openSample(int flag) {
  pause();
  psaved = 1;
  projname.reset();
  curitem.reset();
  tabbar->removeAllItem();
  if (flag == 1) {
    auto item = fyrnel::ProjectStore(fyrnel::paths::resourceDir() / "newui.bundle").load(kSampleProjectName, settings_);
    if (item) {
      loadItem(kSampleProjectName, item);
      // A sample is not a project of the user's until it is changed.
      projname.reset();
      prj->muobj = builtInMusic("A06_Morning Snowflake.mp4");
      showTip(prj->ar.empty() ? 1 : 0);
      hasaudio = 1;
      // loadItem has already set up the music stored with the sample; this second call swaps it
      // for the built-in track.
      reAudio();
    } else {
      fyrnel::logLine("the sample project is missing from %s", fyrnel::paths::resourceDir().c_str());
      blankProj();
    }
  } else {
    hasaudio = 0;
    // The modes come before the faces, because the sample faces are loaded under settings_.
    setModes(2, 2);
    std::vector<fyrnel::FaceRef> faces = fyrnel::loadSampleFaces(settings_, nullptr, nullptr);
    if (faces.empty()) {
      blankProj();
      showTip(1);
    } else {
      prj->ar = std::move(faces);
      syncProjectModes();
      playInit();
      refillStrip();
      prj->muobj = builtInMusic("A02_Landra's Dream.mp4");
      showTip(0);
      hasaudio = 1;
      reAudio();
    }
  }
  // The screen mode may have changed, so the morph view takes its new shape before the selected
  // face is drawn again.
  reframeGL();
  glView->player().clearCache(nullptr);
  showSelected();
  glView->player().updateDuration();
  updateModeBtn();
  dismissModal();
}

void CaptureViewController::enterBackground() {
  pause();
  // A running export stops at its next progress report.
  fyrnel::setExportInterrupted(true);
  // This save runs directly, not through saveInBackground, so it is finished when the method
  // returns.
  if (psaved == 0) saveProject();
}

void CaptureViewController::removeTmpFile() { fyrnel::paths::clearTempDir(); }

void CaptureViewController::scanDir() {
  std::error_code ec;
  // Given an error code, the iterator's constructor does not throw for a directory it cannot open
  // but yields the end, and the loop logs nothing.
  for (const auto& entry : std::filesystem::directory_iterator(fyrnel::paths::tempDir(), ec)) {
    fyrnel::logLine("%s\n", entry.path().filename().c_str());
  }
}
