// fyrnel: the desktop application.
#include <malloc.h>

#include <cstdlib>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "music/MediaDevices.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "shell/AppDelegate.h"
#include "shell/EditorLaunchSteps.h"
#include "shell/StartupProbe.h"
#include "widgets/QtMainLoop.h"
#include "widgets/Texts.h"

int main(int argc, char** argv) {
  // Decoded pictures (megabytes each) go back to the system when freed: with
  // glibc's self-raising threshold they would come from the heap instead and
  // keep it grown, so memory would climb with the number of faces.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Quiet unless asked: the step-by-step trace is for --verbose or FYRNEL_DEBUG=1.
  fyrnel::setDebugLines(fyrnel::debugLinesWanted(argc, argv, std::getenv("FYRNEL_DEBUG")));
  // Qt Multimedia's backend is picked when it is first used.
  music::ensureMediaBackend();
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
  AppDelegate delegate(editorLaunchSteps(&editor));
  if (!delegate.didFinishLaunching()) return 1;
  if (shell::startupProbeWanted()) shell::watchFirstPaint(delegate.window);
  return QApplication::exec();
}
