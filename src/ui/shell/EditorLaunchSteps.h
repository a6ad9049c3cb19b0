#pragma once
// The application's launch steps with the real editor (main.cpp, and the
// launch test). Header only, so that the shell's own code stays free of the
// editor and can be tested with stand-ins.
#include <QPointer>
#include <QStringList>

#include <memory>

#include "detect/LandmarkDetector.h"
#include "detect/LandmarkModel.h"
#include "editor/AboutBox.h"
#include "editor/EditorScreen.h"
#include "faces/FaceAdder.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/StoredNames.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "shell/AppShell.h"
#include "shell/HomeScreen.h"

// The preference that keeps the window's size and place (base64 of
// QWidget::saveGeometry).
inline constexpr const char* kWindowGeometryKey = fyrnel::stored::kWindowGeometryPref;

// `editor` follows the editor the steps create (null once it is gone); it
// must outlive the application. The user's preferences are loaded by the
// settings step and held by the steps, which outlive the window and so the
// editor that uses them.
inline LaunchSteps editorLaunchSteps(QPointer<EditorScreen>* editor) {
  LaunchSteps steps;
  auto prefs = std::make_shared<std::shared_ptr<fyrnel::Preferences>>();
  // The store, read from the user's file the first time a step needs it.
  auto store = [prefs]() -> fyrnel::Preferences& {
    if (!*prefs) *prefs = fyrnel::Preferences::fromFile(fyrnel::paths::preferencesFile());
    return **prefs;
  };
  steps.loadSettings = [prefs] { *prefs = fyrnel::Preferences::fromFile(fyrnel::paths::preferencesFile()); };
  steps.startLandmarkModel = [](std::function<void(bool, const std::string&)> loaded) {
    fyrnel::startLoadingLandmarkModel([loaded = std::move(loaded)](bool ok) {
      std::string problem = ok ? std::string() : fyrnel::landmarkModelProblem();
      fyrnel::dispatch::postMain([loaded, ok, problem] { loaded(ok, problem); });
    });
  };
  steps.initRenderCore = [](std::string* error) { return fyrnel::initRenderCore(error); };
  steps.createMain = [editor, store] {
    *editor = new EditorScreen(store());
    shell::attachHome(editor->data());
    return static_cast<Screen*>(editor->data());
  };
  steps.loadWindowGeometry = [store] {
    const std::string stored = store().stringForKey(kWindowGeometryKey);
    return QByteArray::fromBase64(QByteArray::fromStdString(stored));
  };
  steps.saveWindowGeometry = [store](const QByteArray& geometry) {
    fyrnel::Preferences& prefs = store();
    prefs.setString(kWindowGeometryKey, geometry.toBase64().toStdString());
    prefs.synchronize();
  };
  steps.showHelp = [](QWidget* over) { editor::showAbout(over); };
  steps.removeTmpFile = [] { EditorScreen::removeTmpFile(); };
  steps.enterBackground = [editor] {
    if (*editor) (*editor)->enterBackground();
  };
  steps.enterForeground = [editor] {
    if (*editor) (*editor)->enterForeground();
  };
  steps.stopWork = [editor] {
    if (*editor) {
      (*editor)->pause();
      (*editor)->stopJobs();
    }
  };
  steps.hasUnsavedWork = [editor] { return *editor && (*editor)->document().isModified(); };
  return steps;
}

// Starts a new portrait project from photos named on the command line, as
// the home screen's "Portrait" entry does with the photos picked there:
// faces detected with progress, the project saved, photos that cannot be
// read reported. Nothing happens without photos or editor. Main thread.
inline void openLaunchPhotos(EditorScreen* editor, const QStringList& photos) {
  constexpr int kPortraitEntry = 0;
  if (editor == nullptr || photos.isEmpty() || editor->faceAdder() == nullptr) return;
  editor->setInd(kPortraitEntry);
  editor->faceAdder()->pickerResult(photos, kPortraitEntry);
}
