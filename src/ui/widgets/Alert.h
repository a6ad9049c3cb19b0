#pragma once
// Alerts: a title, a message and buttons over the window, with a completion
// that receives the tapped button's index. Shown at once, never blocking the
// event loop; input to everything under the alert is blocked while it shows.
//
// Keys: Return / Enter taps the focused button (the "Cancel" / "NO" button
// when there is one, otherwise the last); Escape taps the "Cancel" / "NO"
// button, or the only button.
#include <QString>
#include <QStringList>

#include <functional>

#include "widgets/Overlay.h"

class QPushButton;

class Alert : public Overlay {
  Q_OBJECT
 public:
  // Shows the alert over the top-level window of `over`. With no buttons, a
  // single localised "OK" is shown.
  static Alert* show(QWidget* over, const QString& title, const QString& message,
                     const QStringList& buttons = {}, std::function<void(int)> done = {});
  // The alert showing in the window of `over`, if any (the newest one).
  static Alert* current(QWidget* over);

  ~Alert() override;

  QString title() const;
  QString message() const;
  QStringList buttons() const;
  // The button widget at index (for tests driving real clicks).
  QPushButton* buttonWidget(int index) const;
  // Acts as if the button at index had been tapped: closes the alert, then
  // calls the completion. An index outside the buttons does nothing.
  void tap(int index);

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  QWidget* initialFocus() override;
  void escapePressed() override;

 private:
  Alert(QWidget* window, const QString& title, const QString& message,
        const QStringList& buttons, std::function<void(int)> done);
  int cancelIndex() const;
  struct Private;
  Private* d_;
};
