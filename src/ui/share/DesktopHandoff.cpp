#include "share/DesktopHandoff.h"

#include <QDesktopServices>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include "platform/ChildProcess.h"

namespace {

bool schemeHasHandler(const QString& scheme) {
  // Only plain scheme names reach xdg-mime.
  static const QRegularExpression plain("^[a-z][a-z0-9+.-]*$");
  if (!plain.match(scheme).hasMatch()) return false;
  if (fyrnel::findProgram("xdg-mime").empty()) return false;
  fyrnel::ProcessResult result =
      fyrnel::runProcess({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme.toStdString()});
  return result.succeeded() && !QString::fromStdString(result.output).trimmed().isEmpty();
}

}  // namespace

DesktopHandoff DesktopHandoff::system() {
  DesktopHandoff d;
  d.canOpenScheme = schemeHasHandler;
  d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  d.canSendMail = [] { return !fyrnel::findProgram("xdg-email").empty(); };
  d.mailWithAttachment = [](const QString& file) {
    return QProcess::startDetached(QString::fromStdString(fyrnel::findProgram("xdg-email")), {"--attach", file});
  };
  d.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
  return d;
}
