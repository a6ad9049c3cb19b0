#pragma once
// The application's launch steps with the real editor (main.cpp, and the
// launch test). Header only, so that the shell's own code stays free of the
// editor and can be tested with stand-ins.
#include <QPointer>

#include "detect/LandmarkDetector.h"
#include "detect/LandmarkModel.h"
#include "editor/AboutBox.h"
#include "editor/CaptureViewController.h"
#include "export/ExportCommon.h"
#include "export/GifTool.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "shell/AppDelegate.h"
#include "shell/HomeScreen.h"

// The preference that keeps the window's size and place (base64 of
// QWidget::saveGeometry).
inline constexpr const char* kWindowGeometryKey = "windowGeometry";

// `editor` follows the editor the steps create (null once it is gone); it
// must outlive the application.
inline LaunchSteps editorLaunchSteps(QPointer<CaptureViewController>* editor) {
  LaunchSteps steps;
  steps.loadSettings = [] {
    // The editor reads its settings from this store when it is made.
    fyrnel::Preferences::setStandard(fyrnel::Preferences::fromFile(fyrnel::paths::preferencesFile()));
  };
  steps.startLandmarkModel = [](std::function<void(bool)> loaded) {
    fyrnel::startLoadingLandmarkModel([loaded = std::move(loaded)](bool ok) {
      fyrnel::dispatch::postMain([loaded, ok] { loaded(ok); });
    });
  };
  steps.initRenderCore = [](std::string* error) { return fyrnel::initRenderCore(error); };
  steps.initTool = [] { return fyrnel::initTool(); };
  steps.createMain = [editor] {
    *editor = new CaptureViewController;
    shell::attachHome(editor->data());
    return static_cast<Screen*>(editor->data());
  };
  steps.loadWindowGeometry = [] {
    const std::string stored = fyrnel::Preferences::standard().stringForKey(kWindowGeometryKey);
    return QByteArray::fromBase64(QByteArray::fromStdString(stored));
  };
  steps.saveWindowGeometry = [](const QByteArray& geometry) {
    fyrnel::Preferences& prefs = fyrnel::Preferences::standard();
    prefs.setString(kWindowGeometryKey, geometry.toBase64().toStdString());
    prefs.synchronize();
  };
  steps.showHelp = [](QWidget* over) { editor::showAbout(over); };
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
