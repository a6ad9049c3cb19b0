#pragma once
// An action sheet: an optional title and a column of buttons sliding up from
// the bottom of the window, with a separate cancel button. The completion gets
// the tapped button's index, or ActionSheet::kCancelled for the cancel button,
// a tap outside the sheet or Escape.
#include <QString>
#include <QStringList>

#include <functional>

#include "widgets/SheetOverlay.h"

class QPushButton;

class ActionSheet : public SheetOverlay {
  Q_OBJECT
 public:
  static constexpr int kCancelled = -1;

  // `destructive` marks the button at that index in red (-1: none).
  static ActionSheet* show(QWidget* over, const QString& title, const QStringList& buttons,
                           const QString& cancel, std::function<void(int)> done = {}, int destructive = -1);
  static ActionSheet* current(QWidget* over);

  QString title() const { return title_; }
  QStringList buttons() const { return buttons_; }
  QString cancelTitle() const { return cancel_; }
  int destructiveIndex() const { return destructive_; }
  QPushButton* buttonWidget(int index) const;
  QPushButton* cancelWidget() const { return cancelButton_; }

  // Acts as a tap on the button at index (kCancelled: the cancel button):
  // closes the sheet, then calls the completion.
  void tap(int index);
  void cancel() { tap(kCancelled); }

 protected:
  void tappedOutside() override { cancel(); }
  void escapePressed() override { cancel(); }
  QWidget* initialFocus() override;

 private:
  ActionSheet(QWidget* over, const QString& title, const QStringList& buttons, const QString& cancel,
              std::function<void(int)> done, int destructive);
  QString title_;
  QStringList buttons_;
  QString cancel_;
  int destructive_;
  std::function<void(int)> done_;
  QList<QPushButton*> buttonWidgets_;
  QPushButton* cancelButton_ = nullptr;
};
