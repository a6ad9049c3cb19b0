#include "faces/PhotoPicker.h"

#include <QDir>

#include "faces/PickedPhotos.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "widgets/Texts.h"
#include "widgets/Vel1Device.h"

QPointer<PhotoPicker> PhotoPicker::current_;

PhotoPicker::PhotoPicker(QWidget* parent, PickedHandler picked, std::function<void()> cancelled)
    : QFileDialog(parent), picked_(std::move(picked)), cancelled_(std::move(cancelled)) {
  setObjectName("PhotoPicker");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ui::L("Add face photos"));
  setFileMode(QFileDialog::ExistingFiles);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilter(facesui::pictureNameFilter());
  // The desktop's pictures folder, or the home folder when there is none.
  const QString pictures = QString::fromStdString(fyrnel::paths::userDir("XDG_PICTURES_DIR", "Pictures").string());
  setDirectory(QDir(pictures).exists() ? pictures : QDir::homePath());
  setLabelText(QFileDialog::Accept, ui::L("Import ->"));
  connect(this, &QFileDialog::filesSelected, this, [this](const QStringList& files) { finishWith(files, true); });
  connect(this, &QDialog::rejected, this, [this] { finishWith({}, false); });
}

PhotoPicker* PhotoPicker::open(QWidget* over, PickedHandler picked, std::function<void()> cancelled) {
  QWidget* window = over ? over->window() : Vel1Device::window();
  if (current_) current_->cancelPicking();
  auto* picker = new PhotoPicker(window, std::move(picked), std::move(cancelled));
  current_ = picker;
  picker->QFileDialog::open();
  return picker;
}

PhotoPicker* PhotoPicker::current() { return current_.data(); }

void PhotoPicker::choose(const QStringList& files) {
  hide();
  deleteLater();
  finishWith(files, true);
}

void PhotoPicker::cancelPicking() {
  hide();
  deleteLater();
  finishWith({}, false);
}

void PhotoPicker::finishWith(const QStringList& files, bool accepted) {
  if (finished_) return;
  finished_ = true;
  if (current_ == this) current_ = nullptr;
  if (accepted) {
    if (picked_) picked_(files);
  } else {
    fyrnel::debugLine("photo picker cancelled");
    if (cancelled_) cancelled_();
  }
}
