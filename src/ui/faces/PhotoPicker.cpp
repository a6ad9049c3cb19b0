/*
 * Runs a file dialog without blocking and reports its outcome through one of two callbacks. Dialog
 * signals and the calls choose and cancelPicking all meet in finishWith, which acts once, closes
 * the dialog and schedules the picker's own deletion. current_ tracks the open picker, so that
 * opening another cancels the one before it.
 */
#include "faces/PhotoPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "faces/PickedPhotos.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "widgets/Texts.h"
#include "widgets/WindowMetrics.h"

// A QPointer, so it turns null by itself if the picker is destroyed along with its parent window.
QPointer<PhotoPicker> PhotoPicker::current_;

namespace {

// The folder photos were last picked from while it exists, else the
// desktop's pictures folder, else the home folder.
QString startFolder(const fyrnel::Preferences& prefs) {
  const QString last = QString::fromStdString(prefs.stringForKey(PhotoPicker::kLastFolderKey));
  // The remembered folder may have been removed or unmounted since, so it is tested before use.
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString pictures = QString::fromStdString(fyrnel::paths::userDir("XDG_PICTURES_DIR", "Pictures").string());
  return QDir(pictures).exists() ? pictures : QDir::homePath();
}

void rememberFolder(fyrnel::Preferences& prefs, const QStringList& files) {
  if (files.isEmpty()) return;
  // The first file stands for the whole selection when the folder is remembered.
  const QString folder = QFileInfo(files.front()).absolutePath();
  if (!QFileInfo(folder).isDir()) return;
  prefs.setString(PhotoPicker::kLastFolderKey, folder.toStdString());
  prefs.synchronize();
}

}  // namespace

PhotoPicker::PhotoPicker(QWidget* window, fyrnel::Preferences& prefs, PickedHandler picked,
                         std::function<void()> cancelled)
    : QObject(window), prefs_(prefs), picked_(std::move(picked)), cancelled_(std::move(cancelled)) {
  setObjectName("PhotoPicker");
  // Not a subclass: only a QFileDialog itself can become the desktop's dialog.
  dialog_ = new QFileDialog(window);
  dialog_->setObjectName("PhotoPickerDialog");
  // The dialog can therefore vanish before the picker does; dialog_ is a QPointer and is tested
  // before use in close.
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  dialog_->setWindowTitle(ui::L("Add face photos"));
  dialog_->setFileMode(QFileDialog::ExistingFiles);
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  dialog_->setNameFilters({facesui::pictureNameFilter(), ui::L("All files") + " (*)"});
  dialog_->setDirectory(startFolder(prefs_));
  dialog_->setLabelText(QFileDialog::Accept, ui::L("Import ->"));
  connect(dialog_, &QFileDialog::filesSelected, this, [this](const QStringList& files) { finishWith(files, true); });
  connect(dialog_, &QDialog::rejected, this, [this] { finishWith({}, false); });
}

PhotoPicker* PhotoPicker::open(QWidget* over, fyrnel::Preferences& prefs, PickedHandler picked,
                               std::function<void()> cancelled) {
  QWidget* window = over ? over->window() : WindowMetrics::window();
  // The earlier picker's cancelled callback runs here, before the new picker exists.
  if (current_) current_->cancelPicking();
  auto* picker = new PhotoPicker(window, prefs, std::move(picked), std::move(cancelled));
  current_ = picker;
  // open() shows the dialog window-modal and returns at once, unlike exec().
  picker->dialog_->open();
  return picker;
}

PhotoPicker* PhotoPicker::current() { return current_.data(); }

void PhotoPicker::choose(const QStringList& files) {
  close();
  finishWith(files, true);
}

void PhotoPicker::cancelPicking() {
  close();
  finishWith({}, false);
}

void PhotoPicker::close() {
  if (dialog_) {
    dialog_->hide();
    dialog_->deleteLater();
  }
}

void PhotoPicker::finishWith(const QStringList& files, bool accepted) {
  // Closing can be reported by more than one route, such as a direct call and a dialog signal; the
  // flag lets the first one win, so one callback runs at most once.
  if (finished_) return;
  finished_ = true;
  // Cleared before the callbacks, so that a callback which opens a new picker does not cancel this
  // one again.
  if (current_ == this) current_ = nullptr;
  close();
  // Deferred deletion keeps the picker and its stored callbacks alive until the current call has
  // returned.
  deleteLater();
  if (accepted) {
    rememberFolder(prefs_, files);
    if (picked_) picked_(files);
  } else {
    fyrnel::debugLine("photo picker cancelled");
    if (cancelled_) cancelled_();
  }
}
