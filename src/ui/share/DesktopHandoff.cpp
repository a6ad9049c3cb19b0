/*
 * Connects the sharing functions to the real desktop. system() fills a DesktopHandoff with small
 * functions that ask helper programs, Qt's desktop services or D-Bus when they are called, so a
 * program installed later is found without building a new object. The save dialog and the file
 * manager call block their caller until they are answered, cancelled or timed out.
 */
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
  // Without xdg-mime there is no way to ask, and the scheme counts as having no handler.
  if (fyrnel::findProgram("xdg-mime").empty()) return false;
  fyrnel::ProcessResult result =
      fyrnel::runProcess({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme.toStdString()});
  // Success alone is not enough: the output must also name an application, so blank output means
  // no handler.
  return result.succeeded() && !QString::fromStdString(result.output).trimmed().isEmpty();
}

QString askWithFileDialog(QWidget* parent, const QString& title, const QString& suggested, const QString& filter,
                          QString* selectedFilter) {
  QFileDialog dialog(parent, title);
  dialog.setObjectName("saveFileDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  const QFileInfo start(suggested);
  // The dialog adds this ending to a name typed without one; the handler below changes it along
  // with the type.
  dialog.setDefaultSuffix(start.suffix());
  dialog.setDirectory(start.absolutePath());
  dialog.selectFile(start.fileName());
  if (selectedFilter != nullptr && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
  // Another type chosen: the name takes its first ending (and a name typed
  // without one gets it).
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
    static const QRegularExpression firstPattern(R"(\(\*\.([A-Za-z0-9]+))");
    const QRegularExpressionMatch match = firstPattern.match(chosen);
    if (!match.hasMatch()) return;
    const QString suffix = match.captured(1);
    dialog.setDefaultSuffix(suffix);
    const QStringList current = dialog.selectedFiles();
    if (current.isEmpty()) return;
    const QFileInfo name(current.front());
    if (name.fileName().isEmpty() || name.isDir()) return;
    // Only an ending one of the types has is replaced: "15.23" is part of a name.
    const QString all = dialog.nameFilters().join(' ');
    const QString pattern = "*." + name.suffix().toLower();
    // The bracket or space after the pattern stops "*.mp" from matching "*.mp4". With *.mov and
    // *.mp4 offered and the second chosen, "clip.mov" becomes "clip.mp4", while "Take 15.23" keeps
    // its number and becomes "Take 15.23.mp4".
    const bool typed = !name.suffix().isEmpty() && (all.contains(pattern + ")") || all.contains(pattern + " "));
    dialog.selectFile((typed ? name.completeBaseName() : name.fileName()) + "." + suffix);
  });
  if (dialog.exec() != QDialog::Accepted) return {};
  // Written only after acceptance, so cancelling leaves the caller's filter as it was.
  if (selectedFilter != nullptr) *selectedFilter = dialog.selectedNameFilter();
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
  // Reached without a session bus or after any reply but success. It opens the folder that holds
  // the file, with nothing selected in it.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace

DesktopHandoff DesktopHandoff::system() {
  DesktopHandoff d;
  d.canOpenScheme = schemeHasHandler;
  d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  d.canSendMail = [] { return !fyrnel::findProgram("xdg-email").empty(); };
  // True means that the composer was started, not that a mail was sent; the detached process can
  // outlive the application.
  d.mailWithAttachment = [](const QString& file) {
    return QProcess::startDetached(QString::fromStdString(fyrnel::findProgram("xdg-email")), {"--attach", file});
  };
  d.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
  d.askSaveFile = askWithFileDialog;
  d.showInFolder = showWithFileManager;
  return d;
}
