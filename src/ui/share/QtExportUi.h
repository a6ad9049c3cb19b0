#pragma once
// The export pipeline's user interface on the screens: the progress overlay
// ("Rendering..." with the render and export halves of the fraction), the
// input block over the whole application while the pipeline runs (all but
// the overlay's Cancel button and Escape, which stop the export), and its
// alerts.
#include <QObject>
#include <QPointer>

#include <functional>

#include "export/ExportUi.h"

#include "widgets/ProgressOverlay.h"
class QWidget;

class QtExportUi : public QObject, public fyrnel::ExportUi {
  Q_OBJECT
 public:
  // `over`: a widget of the window to show the overlay and alerts in.
  // `openFolder` opens a folder in the file manager (the "Setting" button).
  QtExportUi(QWidget* over, std::function<void()> openLibrarySettings, QObject* parent = nullptr);
  ~QtExportUi() override;

  void showProgress(const std::string& text) override;
  void setProgress(float fraction) override;
  void hideProgress() override;
  void beginIgnoringInteraction() override;
  void endIgnoringInteraction() override;
  void showAlert(const fyrnel::ExportAlert& alert) override;
  void openSettings() override;
  // A short notice, not an alert: the editor is usable at once.
  void exportCancelled() override;

  bool isIgnoringInteraction() const { return ignoring_ > 0; }
  ProgressOverlay* progress() const { return progress_.data(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool reachesProgress(QObject* watched) const;

 private:
  QPointer<QWidget> over_;
  std::function<void()> openLibrarySettings_;
  QPointer<ProgressOverlay> progress_;
  int ignoring_ = 0;
};
