#pragma once
// What sharing asks of the desktop: whether another application handles a
// URL scheme, opening URLs and files with their default application, mail
// with an attachment (xdg-email), and the user's preferred languages. Each is
// a function so that tests can stand in for the desktop.
#include <QString>
#include <QStringList>
#include <QUrl>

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

  // The real desktop: xdg-mime, QDesktopServices, xdg-email, QLocale.
  static DesktopHandoff system();
};
