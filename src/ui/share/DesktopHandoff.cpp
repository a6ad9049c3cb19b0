#include "share/DesktopHandoff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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

QString askWithFileDialog(QWidget* parent, const QString& title, const QString& suggested, const QString& filter) {
  QFileDialog dialog(parent, title);
  dialog.setObjectName("saveFileDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  const QFileInfo start(suggested);
  dialog.setDefaultSuffix(start.suffix());
  dialog.setDirectory(start.absolutePath());
  dialog.selectFile(start.fileName());
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

bool showWithFileManager(const QString& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // A file manager answers at once; none registered answers with an error.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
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
  d.askSaveFile = askWithFileDialog;
  d.showInFolder = showWithFileManager;
  return d;
}
