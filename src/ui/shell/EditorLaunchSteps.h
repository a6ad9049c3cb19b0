#pragma once
// The application's launch steps with the real editor (main.cpp, and the
// launch test). Header only, so that the shell's own code stays free of the
// editor and can be tested with stand-ins.
#include <QPointer>
#include <QStringList>

#include "detect/LandmarkDetector.h"
#include "detect/LandmarkModel.h"
#include "editor/CaptureViewController.h"
#include "export/ExportCommon.h"
#include "export/GifTool.h"
#include "faces/FaceAdder.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "shell/AppDelegate.h"
#include "shell/HomeScreen.h"

// `editor` follows the editor the steps create (null once it is gone); it
// must outlive the application.
inline LaunchSteps editorLaunchSteps(QPointer<CaptureViewController>* editor) {
  LaunchSteps steps;
  steps.loadSettings = [] {
    // The editor reads its settings from this store when it is made.
    fyrnel::Preferences::setStandard(fyrnel::Preferences::fromFile(fyrnel::paths::preferencesFile()));
  };
  steps.loadLandmarkModel = [](std::string* problem) {
    if (fyrnel::loadLandmarkModel()) return true;
    *problem = fyrnel::landmarkModelProblem();
    return false;
  };
  steps.initRenderCore = [](std::string* error) { return fyrnel::initRenderCore(error); };
  steps.initTool = [] { return fyrnel::initTool(); };
  steps.createMain = [editor] {
    *editor = new CaptureViewController;
    shell::attachHome(editor->data());
    return static_cast<Screen*>(editor->data());
  };
  steps.removeTmpFile = [] { CaptureViewController::removeTmpFile(); };
  steps.enterBackground = [editor] {
    if (*editor) (*editor)->enterBackground();
  };
  steps.enterForeground = [editor] {
    if (*editor) (*editor)->enterForeground();
  };
  steps.stopWork = [editor] {
    if (*editor) (*editor)->pause();
    fyrnel::setExportInterrupted(true);
  };
  steps.hasUnsavedWork = [editor] { return *editor && (*editor)->document().isModified(); };
  return steps;
}

// Starts a new portrait project from photos named on the command line, as
// the home screen's "Portrait" entry does with the photos picked there:
// faces detected with progress, the project saved, photos that cannot be
// read reported. Nothing happens without photos or editor. Main thread.
inline void openLaunchPhotos(CaptureViewController* editor, const QStringList& photos) {
  constexpr int kPortraitEntry = 0;
  if (editor == nullptr || photos.isEmpty() || editor->faceAdder() == nullptr) return;
  editor->setInd(kPortraitEntry);
  editor->faceAdder()->pickerResult(photos, kPortraitEntry);
}
