#pragma once
// The multi-photo picker: a file dialog for pictures with multiple selection,
// opening in the desktop's pictures folder, its accept button titled
// "Import ->". It never blocks: the choice comes back through callbacks.
#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class PhotoPicker : public QFileDialog {
  Q_OBJECT
 public:
  using PickedHandler = std::function<void(const QStringList& files)>;

  // Opens a picker window-modal over the window of `over` (the default
  // window without one). `picked` gets the chosen files in their order;
  // `cancelled` runs when the picker is closed without a choice. The picker
  // deletes itself when closed.
  static PhotoPicker* open(QWidget* over, PickedHandler picked, std::function<void()> cancelled = {});
  // The picker showing now, if any.
  static PhotoPicker* current();

  // Acts as if these files had been selected and "Import ->" tapped.
  void choose(const QStringList& files);
  // Acts as "Cancel".
  void cancelPicking();

 private:
  PhotoPicker(QWidget* parent, PickedHandler picked, std::function<void()> cancelled);
  void finishWith(const QStringList& files, bool accepted);

  PickedHandler picked_;
  std::function<void()> cancelled_;
  bool finished_ = false;
  static QPointer<PhotoPicker> current_;
};
