#pragma once
// What sharing asks of the desktop: whether another application handles a
// URL scheme, opening URLs and files with their default application, mail
// with an attachment (xdg-email), the user's preferred languages, where to
// save a file (the file dialog) and showing a file in the file manager. Each
// is a function so that tests can stand in for the desktop. Main thread only.
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

#include <functional>

struct DesktopHandoff {
  // True when an application is registered for "<scheme>://" URLs.
  std::function<bool(const QString& scheme)> canOpenScheme;
  // Opens a URL (or a local file) with the desktop's default application.
  std::function<bool(const QUrl& url)> openUrl;
  // True when a mail composer can be started.
  std::function<bool()> canSendMail;
  // Starts the mail composer with the file attached; true when it started.
  std::function<bool(const QString& file)> mailWithAttachment;
  // The user's preferred languages, most preferred first (BCP 47 tags).
  std::function<QStringList()> preferredLanguages;

  // Asks where to save, starting at `suggested` (a full path) and offering
  // files matching `filter` ("Movies (*.mp4)", or several types separated by
  // ";;"); the chosen path, or empty when the user cancelled. A file chosen
  // that exists has been confirmed. With several types, `selectedFilter`
  // (when given) names the type selected at first and receives the one the
  // user chose, as QFileDialog::getSaveFileName does.
  std::function<QString(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                        QString* selectedFilter)>
      askSaveFile;
  // Shows the file selected in the file manager; true when something opened.
  std::function<bool(const QString& file)> showInFolder;

  // The real desktop: xdg-mime, QDesktopServices (xdg-open), xdg-email,
  // QLocale, QFileDialog, the file manager's org.freedesktop.FileManager1
  // ShowItems over D-Bus (else its folder opened).
  static DesktopHandoff system();
};
