#pragma once
// The Face dock: the selected face's keep and transform times, its crop (how
// close, as a number) and mirroring; "Apply to all" gives a time to every
// face. Each change is one edit of the document (a drag of a slider merges
// into one), followed by `edited` so that the owner keeps the project saved.
#include <QDockWidget>

class EditorActions;
class ProjectDocument;
class QCheckBox;
class QToolButton;
class ValueField;

class FaceDock : public QDockWidget {
  Q_OBJECT
 public:
  FaceDock(ProjectDocument& document, EditorActions& actions, QWidget* parent = nullptr);

  ValueField* keepField() const { return keep_; }
  ValueField* transformField() const { return transform_; }
  ValueField* cropField() const { return crop_; }
  QCheckBox* applyToAll() const { return all_; }

 signals:
  void edited();

 private:
  void showFace();

  ProjectDocument& doc_;
  ValueField* keep_;
  ValueField* transform_;
  ValueField* crop_;
  QCheckBox* all_;
  QToolButton* mirror_;
};
