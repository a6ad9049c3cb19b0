#pragma once
// A vertically scrolling list of MusicCell rows, 82 high. Only the rows in
// view have cells (reused while scrolling), so a long song list costs no
// more than a screenful, and lengths are measured only for rows shown.
#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class MusicCell;
class QVariantAnimation;

class MusicTableView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit MusicTableView(QWidget* parent = nullptr);

  // How many rows, and how a cell shows row i.
  void setRowCount(std::function<int()> count) { count_ = std::move(count); }
  void setConfigure(std::function<void(MusicCell*, int)> configure) { configure_ = std::move(configure); }
  // Shows the rows again (after the list or the selection changed).
  void reloadData();
  // Scrolls so that the row sits in the middle (as far as the list allows).
  void scrollToRowMiddle(int row, bool animated);
  // The cell showing row i, when the row is in view.
  MusicCell* cellForRow(int row) const;
  int rowCount() const { return count_ ? count_() : 0; }
  int rowAt(int y) const;

 signals:
  void rowTapped(int row);
  // Up / Down / Return.
  void moveSelection(int step);
  void activated();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void updateScrollRange();
  void layoutRows(bool reconfigure);

  std::function<int()> count_;
  std::function<void(MusicCell*, int)> configure_;
  QHash<int, MusicCell*> shown_;
  QList<MusicCell*> spare_;
  QPointer<QVariantAnimation> scrollAnim_;
};
