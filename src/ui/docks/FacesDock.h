#pragma once
// The Faces dock: the document's faces in a list view over FaceListModel
// (thumbnails, several selected at once, dragged to a new place), the
// selection kept with the document's, and a context menu of the editor's own
// actions (Edit points, Mirror, Crop, Delete, Move to start / end).
#include <QDockWidget>

class EditorActions;
class FaceListModel;
class ProjectDocument;
class QListView;

class FacesDock : public QDockWidget {
  Q_OBJECT
 public:
  FacesDock(ProjectDocument& document, EditorActions& actions, QWidget* parent = nullptr);

  QListView* view() const { return view_; }
  FaceListModel* model() const { return model_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showSelection();

  ProjectDocument& doc_;
  FaceListModel* model_;
  QListView* view_;
  bool following_ = false;
};
