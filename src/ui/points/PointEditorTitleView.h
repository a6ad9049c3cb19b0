#pragma once
// The middle of the point editor's navigation bar: the title centred and,
// at its right edge, the button of the points menu ("Export points…",
// "Import points…").
#include <QWidget>

class QLabel;
class QToolButton;

class PointEditorTitleView : public QWidget {
  Q_OBJECT
 public:
  explicit PointEditorTitleView(const QString& title, QWidget* parent = nullptr);

  QToolButton* menuButton() const { return menu_; }
  QLabel* titleLabel() const { return title_; }
  QSize sizeHint() const override;

 signals:
  void menuTapped();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* menu_;
  QLabel* title_;
};
