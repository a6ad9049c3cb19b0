#pragma once
// The multi-photo picker: a plain QFileDialog (so that the desktop may show
// its own dialog, or the portal's in a sandbox) for pictures with multiple
// selection, opening in the folder photos were last picked from (the
// desktop's pictures folder the first time), its accept button titled
// "Import ->". It never blocks: the choice comes back through callbacks.
// Main thread only.
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "platform/StoredNames.h"

class QWidget;
namespace fyrnel {
class Preferences;
}

class PhotoPicker : public QObject {
  Q_OBJECT
 public:
  using PickedHandler = std::function<void(const QStringList& files)>;

  // Opens a picker window-modal over the window of `over` (the default
  // window without one), in the last folder `prefs` holds; the folder of a
  // choice is kept there (`prefs` must outlive the picker). `picked` gets the
  // chosen files in their order; `cancelled` runs when the picker is closed
  // without a choice. The picker and its dialog delete themselves when closed.
  static PhotoPicker* open(QWidget* over, fyrnel::Preferences& prefs, PickedHandler picked,
                           std::function<void()> cancelled = {});
  // The picker showing now, if any.
  static PhotoPicker* current();

  // The dialog shown (owned by the picker's window; gone once closed).
  QFileDialog* dialog() const { return dialog_.data(); }

  // Acts as if these files had been selected and "Import ->" tapped.
  void choose(const QStringList& files);
  // Acts as "Cancel".
  void cancelPicking();

  // Preference key of the folder photos were last picked from.
  static constexpr const char* kLastFolderKey = fyrnel::stored::kLastPhotoFolderPref;

 private:
  PhotoPicker(QWidget* window, fyrnel::Preferences& prefs, PickedHandler picked, std::function<void()> cancelled);
  void finishWith(const QStringList& files, bool accepted);
  void close();

  QPointer<QFileDialog> dialog_;
  fyrnel::Preferences& prefs_;
  PickedHandler picked_;
  std::function<void()> cancelled_;
  bool finished_ = false;
  static QPointer<PhotoPicker> current_;
};
