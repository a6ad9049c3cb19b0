#pragma once
// What the share steps show the user, as calls the screens implement (and
// tests record): the progress indicator with its Cancel, and alerts. Every
// call arrives on the main thread.
#include <functional>
#include <string>
#include <vector>

namespace fyrnel {

// An alert with fixed texts. `buttons` lists the cancel button first (empty
// text for none); `action` is told which button was pressed (its index in
// `buttons`), or is empty when no button does anything.
struct ExportAlert {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  std::function<void(int button)> action;
};

class ExportUi {
 public:
  virtual ~ExportUi() = default;

  // The progress indicator in fraction mode with a status text; the screen
  // stays blocked while it shows. `cancel` (when given) is what the
  // indicator's Cancel does: it asks the running job to stop.
  virtual void showProgress(const std::string& text, std::function<void()> cancel) = 0;
  virtual void setProgress(float fraction) = 0;
  virtual void hideProgress() = 0;

  virtual void showAlert(const ExportAlert& alert) = 0;

  // The export was stopped before it ended (the user's Cancel, or the
  // application leaving the screen); nothing was handed over. The screens
  // say so without holding the user up; the plain form is an alert.
  virtual void exportCancelled() {
    showAlert(ExportAlert{"", "The export was cancelled.", {"OK"}, nullptr});
  }
};

}  // namespace fyrnel
