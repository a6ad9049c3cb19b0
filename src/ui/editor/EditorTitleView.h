#pragma once
// The middle of the editor's navigation bar: the mode button at its left
// edge (next to the projects button) and the title centred.
#include <QWidget>

class QLabel;
class QToolButton;

class EditorTitleView : public QWidget {
  Q_OBJECT
 public:
  explicit EditorTitleView(const QString& title, QWidget* parent = nullptr);

  void setModePicture(const QString& name);
  QString modePicture() const { return picture_; }
  QToolButton* modeButton() const { return mode_; }
  QLabel* titleLabel() const { return title_; }
  QSize sizeHint() const override;

 signals:
  void modeTapped();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* mode_;
  QLabel* title_;
  QString picture_;
};
