#pragma once
// A pop-up menu with icons, pointing at the widget it was opened from: a light
// rounded card with an arrow, below the anchor (above it when there is no room
// below). Tapping an entry closes the menu, runs the entry's action and then
// the completion with its index; a tap outside or Escape closes it with
// PopupMenu::kCancelled.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "widgets/Overlay.h"

class QAbstractButton;

struct PopupMenuItem {
  QString title;
  QString image;              // a picture name (UiImages); empty for none
  QColor tint;                // the picture's colour (default: the menu's text colour)
  std::function<void()> action;
};

class PopupMenu : public Overlay {
  Q_OBJECT
 public:
  static constexpr int kCancelled = -1;

  static PopupMenu* show(QWidget* anchor, const QList<PopupMenuItem>& items, std::function<void(int)> done = {});
  static PopupMenu* current(QWidget* over);

  QStringList itemTitles() const;
  QAbstractButton* itemWidget(int index) const;
  // The anchor's rectangle in the overlay, and whether the menu opened below it.
  QRect anchorRect() const { return anchorRect_; }
  bool opensBelow() const { return below_; }
  QRect menuRect() const;

  void tap(int index);
  void cancel() { tap(kCancelled); }

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void tappedOutside() override { cancel(); }
  void escapePressed() override { cancel(); }
  QWidget* initialFocus() override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PopupMenu(QWidget* anchor, const QList<PopupMenuItem>& items, std::function<void(int)> done);
  QPointer<QWidget> anchor_;
  QList<PopupMenuItem> items_;
  std::function<void(int)> done_;
  QWidget* card_;
  QList<QAbstractButton*> itemWidgets_;
  QRect anchorRect_;
  bool below_ = true;
  int arrowX_ = 0;
};
