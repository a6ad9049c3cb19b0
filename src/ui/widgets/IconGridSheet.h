#pragma once
// A sheet with a title, a grid of icon buttons with titles and a cancel
// button, sliding up from the bottom of the window. The completion gets the
// tapped item's index, or IconGridSheet::kCancelled (cancel button, a tap
// outside, Escape).
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "widgets/SheetOverlay.h"

class QAbstractButton;
class QPushButton;

struct IconGridItem {
  QString title;
  QString image;  // a picture name (UiImages)
};

class IconGridSheet : public SheetOverlay {
  Q_OBJECT
 public:
  static constexpr int kCancelled = -1;

  static IconGridSheet* show(QWidget* over, const QString& title, const QList<IconGridItem>& items,
                             const QString& cancel, std::function<void(int)> done = {}, int columns = 4);
  static IconGridSheet* current(QWidget* over);

  QString title() const { return title_; }
  QStringList itemTitles() const;
  QList<IconGridItem> items() const { return items_; }
  int columns() const { return columns_; }
  QAbstractButton* itemWidget(int index) const;
  QPushButton* cancelWidget() const { return cancelButton_; }

  void tap(int index);
  void cancel() { tap(kCancelled); }

 protected:
  void tappedOutside() override { cancel(); }
  void escapePressed() override { cancel(); }
  QWidget* initialFocus() override;

 private:
  IconGridSheet(QWidget* over, const QString& title, const QList<IconGridItem>& items, const QString& cancel,
                std::function<void(int)> done, int columns);
  QString title_;
  QList<IconGridItem> items_;
  int columns_;
  std::function<void(int)> done_;
  QList<QAbstractButton*> itemWidgets_;
  QPushButton* cancelButton_ = nullptr;
};
