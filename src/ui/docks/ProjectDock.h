#pragma once
// The Project dock: the screen and face mode (one choice of the four the
// editor offers), "Align eyes" and whether the movie repeats. The modes and
// the alignment are edits of the document; the repeat mode is a setting.
#include <QDockWidget>

class EditorScreen;
class QCheckBox;
class QComboBox;

class ProjectDock : public QDockWidget {
  Q_OBJECT
 public:
  explicit ProjectDock(EditorScreen& editor, QWidget* parent = nullptr);

  QComboBox* modeBox() const { return mode_; }
  QCheckBox* alignEyesBox() const { return align_; }
  QCheckBox* repeatBox() const { return repeat_; }

 private:
  void showProject();

  EditorScreen& editor_;
  QComboBox* mode_;
  QCheckBox* align_;
  QCheckBox* repeat_;
  bool showing_ = false;
};
