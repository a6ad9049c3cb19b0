#pragma once
// A segmented control: a rounded row of titles, one of them selected.
// selectedIndexChanged is emitted for the user's choices only (clicks, arrow
// keys, tap); setSelectedIndex changes the selection silently.
#include <QColor>
#include <QStringList>
#include <QWidget>

class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentedControl(const QStringList& titles = {}, QWidget* parent = nullptr);

  void setTitles(const QStringList& titles);
  QStringList titles() const { return titles_; }
  int count() const { return static_cast<int>(titles_.size()); }
  // -1 when nothing is selected.
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  // Acts as the user choosing the segment.
  void tap(int index);
  // The segment's rectangle in the control.
  QRect segmentRect(int index) const;

  void setFontPixelSize(int size);
  void setFullyRounded(bool on);  // ends are half circles (default: 7-point corners)
  void setColors(const QColor& background, const QColor& selected, const QColor& text, const QColor& selectedText);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void selectedIndexChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int indexAt(QPoint pos) const;
  QStringList titles_;
  int selected_ = -1;
  int pressed_ = -1;
  int fontSize_ = 13;
  bool fullyRounded_ = false;
  QColor background_;
  QColor selectedColour_;
  QColor text_;
  QColor selectedText_;
};
