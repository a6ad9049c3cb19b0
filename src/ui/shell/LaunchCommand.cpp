/*
 * Turns the argument list into one LaunchCommand and supplies the help and version texts. main
 * parses twice: first the raw arguments, acting only on Help and Version, then what QApplication
 * leaves, when Error and photos count too.
 */
#include "shell/LaunchCommand.h"

#include <QFileInfo>

#include "platform/Version.h"

LaunchCommand parseLaunchCommand(const QStringList& args) {
  LaunchCommand command;
  bool options = true;
  for (const QString& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      // Returns at once, dropping photos and any earlier error: "-x --help" gives Help.
      return {LaunchCommand::Action::Help, {}, {}};
    } else if (options && (arg == "--version" || arg == "-v")) {
      return {LaunchCommand::Action::Version, {}, {}};
    } else if (options && arg == "--verbose") {
      // The trace on the console (main.cpp turns it on).
    } else if (options && arg.startsWith('-') && arg.size() > 1) {
      // The loop goes on, so a later --help still wins; with "-x -y" the error names -y.
      command.action = LaunchCommand::Action::Error;
      command.error = "unknown option " + arg;
    } else {
      // A lone "-" lands here, as does everything after the first "--", even a second one. Whether
      // the file exists is not checked.
      command.photos << QFileInfo(arg).absoluteFilePath();
    }
  }
  if (command.action == LaunchCommand::Action::Error) command.photos.clear();
  return command;
}

QString launchHelp() {
  return "Usage: fyrnel [OPTION]... [PHOTO]...\n"
         "Turn a series of face photos into a morphing video with music.\n"
         "\n"
         "Without photos the application opens on its home screen. Given photos\n"
         "(JPEG, PNG, HEIC/HEIF, AVIF, WebP, TIFF, JPEG XL, BMP, GIF, PGM or PPM), it\n"
         "starts a new portrait project\n"
         "from them as the album picker does: the face of each photo is found, and\n"
         "photos that cannot be read are reported.\n"
         "\n"
         "Options:\n"
         "  -h, --help       display this help and exit\n"
         "  -v, --version    output version information and exit\n"
         "      --verbose    print the step-by-step trace (also FYRNEL_DEBUG=1)\n"
         "\n"
         "Qt's own options (-platform, -style, -reverse, ...) are also accepted.\n"
         "For scripts and batch work see fyrnel-cli(1).\n";
}

QString launchVersion() {
  return QString("fyrnel ") + fyrnel::versionText() + "\n" + fyrnel::kLicenceNotice;
}

