// fyrnel: the desktop application.
#include <malloc.h>

#include <cstdlib>

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

#include "music/MediaDevices.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "shell/AppShell.h"
#include "shell/EditorLaunchSteps.h"
#include "shell/LaunchCommand.h"
#include "shell/StartupProbe.h"
#include "widgets/QtMainLoop.h"
#include "widgets/Texts.h"

namespace {
int answer(const QString& text, FILE* to, int status) {
  std::fputs(text.toLocal8Bit().constData(), to);
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without a display, before Qt starts.
  QStringList raw;
  for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
  const LaunchCommand early = parseLaunchCommand(raw);
  if (early.action == LaunchCommand::Action::Help) return answer(launchHelp(), stdout, 0);
  if (early.action == LaunchCommand::Action::Version) return answer(launchVersion(), stdout, 0);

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
  QApplication::setDesktopFileName("io.github.fyrnel.Fyrnel");  // the desktop file and AppStream id
  QApplication::setWindowIcon(QIcon::fromTheme(
      "fyrnel", QIcon(QString::fromStdString((fyrnel::paths::resourceDir() / "fyrnel.svg").string()))));
  // What is left once Qt took its own options: photos to start with.
  const LaunchCommand command = parseLaunchCommand(QApplication::arguments().mid(1));
  if (command.action == LaunchCommand::Action::Error) {
    return answer("fyrnel: " + command.error + "\nTry 'fyrnel --help' for more information.\n", stderr, 1);
  }
  ui::installQtMainLoop();

  // Texts: the application's own table for the user's language, and Qt's.
  QTranslator own;
  const QString translations = QString::fromStdString((fyrnel::paths::resourceDir() / "translations").string());
  if (own.load(QLocale(), "fyrnel", "_", translations)) QApplication::installTranslator(&own);
  QTranslator qt;
  if (qt.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt);
  ui::installQtTranslator();

  QPointer<EditorScreen> editor;
  AppShell delegate(editorLaunchSteps(&editor));
  if (!delegate.didFinishLaunching()) return 1;
  if (shell::startupProbeWanted()) shell::watchFirstPaint(delegate.window);
  // After the home screen the editor showed on starting: the photos' new
  // project goes over it, as when the album entry is used there.
  if (!command.photos.isEmpty()) {
    fyrnel::dispatch::postMain([&editor, photos = command.photos] { openLaunchPhotos(editor.data(), photos); });
  }
  return QApplication::exec();
}
