#pragma once
// The modal progress indicator: a card in the middle of the window with a
// spinner (or, once a fraction is set, the percentage and a bar), an optional
// title and a status text. It blocks every input to the window while it shows,
// including while a success or error mark is shown before it goes. It may
// offer a "Cancel" button, which Escape also presses.
//
//   auto* hud = ProgressOverlay::show(this, ui::L("Saving"));
//   ... hud->setFraction(0.4) ...
//   hud->dismissWithSuccess(ui::L("Project Saved"), 500);
#include <QString>

#include <functional>

#include "widgets/Overlay.h"

class QLabel;
class QPushButton;
class QTimer;

class ProgressOverlay : public Overlay {
  Q_OBJECT
 public:
  enum class State { Working, Success, Error };

  static ProgressOverlay* show(QWidget* over, const QString& status = {}, const QString& title = {});
  // The newest progress overlay showing in the window of `over`.
  static ProgressOverlay* current(QWidget* over);

  QString status() const;
  void setStatus(const QString& status);
  QString title() const;
  void setTitle(const QString& title);

  // Shows the fraction (clamped to 0..1) as a percentage and a bar from now on.
  void setFraction(double fraction);
  double fraction() const { return fraction_; }
  bool showsFraction() const { return showsFraction_; }
  // "42%" in fraction mode, empty otherwise.
  QString percentText() const;
  State state() const { return state_; }

  // Goes after `delayMs` (at once for 0); `done` runs when it has gone.
  void dismiss(int delayMs = 0, std::function<void()> done = {});
  // Shows a success (or error) mark with the text, then goes after the delay.
  void dismissWithSuccess(const QString& text, int delayMs = 500, std::function<void()> done = {});
  void dismissWithError(const QString& text, int delayMs = 500, std::function<void()> done = {});
  bool dismissScheduled() const { return scheduled_; }

  // Offers a "Cancel" button under the texts; it (and Escape) calls `cancel`
  // once and is then disabled, while the overlay stays until its owner
  // dismisses it. None removes the button.
  void setCancelAction(std::function<void()> cancel);
  QPushButton* cancelButton() const { return cancel_; }
  bool cancelRequested() const { return cancelRequested_; }

  ~ProgressOverlay() override;

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void escapePressed() override;

 private:
  explicit ProgressOverlay(QWidget* over);
  void finishWith(State state, const QString& text, int delayMs, std::function<void()> done);
  void refresh();

  class Card;
  Card* card_;
  QLabel* title_;
  QLabel* status_;
  QTimer* spin_;
  QPushButton* cancel_ = nullptr;
  std::function<void()> cancelAction_;
  bool cancelRequested_ = false;
  double fraction_ = 0;
  bool showsFraction_ = false;
  bool scheduled_ = false;
  State state_ = State::Working;
};
