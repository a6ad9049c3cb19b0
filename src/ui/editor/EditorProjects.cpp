// The editor's projects: blank work, saving, loading projects and samples,
// and going to the background.
#include <QPointer>

#include <filesystem>

#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "editor/ProcessedMusicPlayer.h"
#include "export/ShareExporter.h"
#include "face/SampleFaces.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StoredNames.h"
#include "project/ProjectStore.h"
#include "share/ShareController.h"
#include "settings/Settings.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

namespace {

// A built-in track as the project's music: volume 1, everything else 0.
fyrnel::MusicSetting builtInMusic(const char* name) {
  fyrnel::MusicSetting m;
  m.musicurl = std::string(name);
  m.musictype = 0;
  m.mode = fyrnel::MusicRangeMode::Keep;
  m.vol = 1.0f;
  return m;
}

}  // namespace

void EditorScreen::blankProj() {
  // Playback stops before the document is emptied, and the position label and the hint are set by
  // hand at the end, so the screen matches the empty project without waiting for the player to
  // report a position.
  pause();
  doc_->reset();
  glView_->player().clearCache(nullptr);
  glView_->player().seek(0);
  glView_->update();
  setPositionUI(0, glView_->player().duration());
  showTip(1);
}

bool EditorScreen::saveProject() { return doc_->save(); }

void EditorScreen::loadProject(const std::optional<std::string>& item) {
  dismissModal();
  // Both conditions must hold: a changed project whose faces have all been deleted is replaced
  // without a question. Whether the project has a name plays no part.
  if (doc_->isModified() && !doc_->faces().empty()) {
    // Unsaved work is never dropped silently, for another project or a new
    // one: ask first.
    QPointer<EditorScreen> self(this);
    // The answer arrives later, so the callback holds a guarded pointer to the editor and its own
    // copy of the item. Button indexes follow the list: 0 is YES, and every other value opens the
    // item without saving.
    Alert::show(this, QString(), ui::L("Would you like to save current project before loading?"),
                {ui::L("YES"), ui::L("NO")}, [self, item](int button) {
                  if (!self) return;
                  if (button == 0) {
                    // Opening is the continuation of the save, so the old project is written
                    // before the document is replaced. The editor is checked again because it may
                    // have been destroyed while the save was running.
                    self->saveInBackground([self, item] {
                      if (self) self->openProjectOrBlank(item);
                    });
                  } else {
                    self->openProjectOrBlank(item);
                  }
                });
    // The question is still open at this point; going on to the call below would replace the
    // document before the user has answered.
    return;
  }
  openProjectOrBlank(item);
}

void EditorScreen::openProjectOrBlank(const std::optional<std::string>& name) {
  if (!name) {
    blankProj();
    return;
  }
  std::shared_ptr<fyrnel::Project> stored =
      fyrnel::ProjectStore(fyrnel::paths::documentsDir()).load(*name, doc_->settings());
  // Nothing has been paused or replaced yet, so a project that cannot be read leaves the current
  // work on screen as it was.
  if (!stored) {
    fyrnel::logLine("project %s could not be read", name->c_str());
    return;
  }
  pause();
  doc_->load(*name, *stored);
  showSelected();
}

const fyrnel::MorphSettings& EditorScreen::morphSettings() const { return doc_->settings(); }

void EditorScreen::setMorphSettings(const fyrnel::MorphSettings& settings) { doc_->setSettings(settings); }

void EditorScreen::loadsample(int flag) {
  // The same question as in loadProject, with the sample's number carried through the callbacks in
  // place of a project name.
  if (doc_->isModified() && !doc_->faces().empty()) {
    QPointer<EditorScreen> self(this);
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

void EditorScreen::openSample(int flag) {
  pause();
  if (flag == 1) {
    // The same store class reads the sample, but from a folder in the application's resources
    // instead of the documents folder.
    auto item = fyrnel::ProjectStore(fyrnel::paths::resourceDir() / fyrnel::stored::kSampleProjectBundle)
                    .load(kSampleProjectName, doc_->settings());
    if (item) {
      // A sample is not a project of the user's until it is changed.
      fyrnel::Project sample = *item;
      sample.music = builtInMusic("A06_Morning Snowflake.mp4");
      // Loaded without a name, so the document is not tied to the bundled project it was read
      // from.
      doc_->load(std::nullopt, sample);
    } else {
      fyrnel::logLine("the sample project is missing from %s", fyrnel::paths::resourceDir().c_str());
      blankProj();
    }
  } else {
    fyrnel::Project sample;
    sample.screenmode = fyrnel::ScreenMode::Portrait;
    sample.setFaceMode(fyrnel::FaceMode::WholePhoto);
    // The sample faces are made under the sample's modes, their eyes not
    // aligned (the sample does not ask for it).
    fyrnel::MorphSettings settings = doc_->settings();
    // Only the local copy is changed here; the document keeps its own settings while the faces are
    // being made, and still has them if no face could be loaded.
    settings.setFaceMode(fyrnel::FaceMode::WholePhoto);
    settings.screenMode = fyrnel::ScreenMode::Portrait;
    settings.face.alignEyes = sample.aligneyes;
    settings.face.edge = sample.edge;
    sample.faces = fyrnel::loadSampleFaces(settings, nullptr, nullptr);
    if (sample.faces.empty()) {
      blankProj();
    } else {
      sample.music = builtInMusic("A02_Landra's Dream.mp4");
      // Already cropped as the set says.
      doc_->load(std::nullopt, sample, false);
    }
  }
  // This has to follow the load, because playerRect() reads the screen mode from the document's
  // settings. It also runs when a blank project was the result.
  reframeGL();
  glView_->player().clearCache(nullptr);
  showSelected();
  glView_->player().updateDuration();
  updateModeBtn();
  dismissModal();
}

void EditorScreen::enterBackground() {
  // Playback and movie jobs are stopped before the save. There is no question here: changed work
  // is written directly, and unchanged work is not written again.
  pause();
  stopJobs();
  if (doc_->isModified()) saveProject();
}

void EditorScreen::stopJobs() {
  // Each running movie job stops at its next frame or step.
  if (share_ != nullptr) share_->cancelJobs();
}

void EditorScreen::removeTmpFile() { fyrnel::paths::clearTempDir(); }

void EditorScreen::scanDir() {
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
  // an exception.
  for (const auto& entry : std::filesystem::directory_iterator(fyrnel::paths::tempDir(), ec)) {
    fyrnel::debugLine("%s\n", entry.path().filename().c_str());
  }
}
