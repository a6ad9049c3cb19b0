#pragma once
// The application's command line: `fyrnel [PHOTO...]`, `--help`, `--version`.
// Photos given (what the desktop's "Open with" passes) start a new project
// the way the album picker does (openLaunchPhotos in EditorLaunchSteps.h).
// Any thread: nothing here touches the screens.
#include <QString>
#include <QStringList>

struct LaunchCommand {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  QStringList photos;  // absolute paths, in the order given
  QString error;       // for Error: what was wrong
};

// Reads the arguments after the program's name. Options are --help (-h) and
// --version (-v); "--" ends them; everything else is a photo. Qt's own options
// must have been taken out (QApplication does) unless only Help and Version
// matter. Relative paths are taken from the current folder.
LaunchCommand parseLaunchCommand(const QStringList& args);

// The texts for --help and --version (help2man reads both for the manual page).
QString launchHelp();
QString launchVersion();
