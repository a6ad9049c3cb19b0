// fyrnel: the desktop application.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "detect/LandmarkDetector.h"
#include "editor/CaptureViewController.h"
#include "export/ExportCommon.h"
#include "export/GifTool.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "shell/AppDelegate.h"
#include "widgets/QtMainLoop.h"
#include "widgets/Texts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("fyrnel");
  QApplication::setApplicationDisplayName("Fyrnel");
  QApplication::setDesktopFileName("fyrnel");
  ui::installQtMainLoop();

  // Texts: the application's own table for the user's language, and Qt's.
  QTranslator own;
  const QString translations = QString::fromStdString((fyrnel::paths::resourceDir() / "translations").string());
  if (own.load(QLocale(), "fyrnel", "_", translations)) QApplication::installTranslator(&own);
  QTranslator qt;
  if (qt.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt);
  ui::installQtTranslator();

  QPointer<CaptureViewController> editor;
  LaunchSteps steps;
  steps.loadSettings = [] {
    fyrnel::Preferences::setStandard(fyrnel::Preferences::fromFile(fyrnel::paths::preferencesFile()));
    fyrnel::loadSettings();
  };
  steps.loadLandmarkModel = [] { return fyrnel::loadLandmarkModel(); };
  steps.initRenderCore = [](std::string* error) { return fyrnel::initRenderCore(error); };
  steps.initTool = [] { return fyrnel::initTool(); };
  steps.createMain = [&editor] {
    editor = new CaptureViewController;
    return editor.data();
  };
  steps.removeTmpFile = [] { CaptureViewController::removeTmpFile(); };
  steps.enterBackground = [&editor] {
    if (editor) editor->enterBackground();
  };
  steps.enterForeground = [&editor] {
    if (editor) editor->enterForeground();
  };
  steps.stopWork = [&editor] {
    if (editor) editor->pause();
    fyrnel::setExportInterrupted(true);
  };
  steps.hasUnsavedWork = [&editor] { return editor && editor->psaved == 0; };

  AppDelegate delegate(std::move(steps));
  if (!delegate.didFinishLaunching()) return 1;
  return QApplication::exec();
}
