#pragma once
// The export pipeline's user interface on the screens: the progress overlay
// ("Rendering..." with the render and export halves of the fraction) with the
// input block over the whole application while it shows (all but the
// overlay's Cancel button and Escape, which stop the job), and its alerts.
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
  explicit QtExportUi(QWidget* over, QObject* parent = nullptr);
  ~QtExportUi() override;

  void showProgress(const std::string& text, std::function<void()> cancel) override;
  void setProgress(float fraction) override;
  void hideProgress() override;
  void showAlert(const fyrnel::ExportAlert& alert) override;
  // A short notice, not an alert: the editor is usable at once.
  void exportCancelled() override;

  bool isIgnoringInteraction() const { return ignoring_ > 0; }
  ProgressOverlay* progress() const { return progress_.data(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool reachesProgress(QObject* watched) const;
  void block(bool on);

 private:
  QPointer<QWidget> over_;
  QPointer<ProgressOverlay> progress_;
  int ignoring_ = 0;
};
