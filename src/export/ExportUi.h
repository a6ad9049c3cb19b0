#pragma once
// What the export pipeline shows the user, as calls the screens implement
// (and tests record): the modal progress indicator, the interaction block
// and alerts. Every call arrives on the main thread.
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

  // The modal progress indicator in fraction mode with a status text.
  virtual void showProgress(const std::string& text) = 0;
  virtual void setProgress(float fraction) = 0;
  virtual void hideProgress() = 0;

  // Nested: interaction comes back when every begin has had its end.
  virtual void beginIgnoringInteraction() = 0;
  virtual void endIgnoringInteraction() = 0;

  virtual void showAlert(const ExportAlert& alert) = 0;

  // The export was stopped before it ended (the user's Cancel, or the
  // application leaving the screen); nothing was handed over. The screens
  // say so without holding the user up; the plain form is an alert.
  virtual void exportCancelled() {
    showAlert(ExportAlert{"", "The export was cancelled.", {"OK"}, nullptr});
  }

  // Shows where the user can give Fyrnel access to the video library (the
  // "Setting" button of the access alert).
  virtual void openSettings() = 0;
};

}  // namespace fyrnel
