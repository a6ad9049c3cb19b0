#pragma once
// The document's faces as a list model, one row per face in playing order,
// for the Faces dock's list view (and any other view of them). Rows follow
// the document: a face added, removed or moved is announced as rows
// inserted, removed or moved; other changes of the list reset the model.
// Every change made through the model (a drag in the view) is an edit of the
// document, with its undo. Main thread only.
#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>

#include <vector>

#include "face/FaceItem.h"

class ProjectDocument;

class FaceListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The face itself (QVariant of fyrnel::FaceRef).
  static constexpr int FaceRole = Qt::UserRole + 1;
  static constexpr const char* kMimeType = "application/x-fyrnel-face-rows";

  explicit FaceListModel(ProjectDocument& document, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override { return {kMimeType}; }
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // The row of the face, -1 when it is not in the list.
  int rowOf(const fyrnel::FaceRef& face) const;
  fyrnel::FaceRef faceAt(int row) const;

  // Moves the faces of `rows` (any order) together to before `target` (a
  // row of the list before the move; rowCount() for the end), keeping their
  // order: one edit of the document per face moved.
  void moveRows(std::vector<int> rows, int target);

 private:
  // The list shown takes the document's faces, announcing the difference.
  void follow();
  void faceChanged(const fyrnel::FaceRef& face);
  QPixmap thumbnail(const fyrnel::FaceRef& face) const;

  ProjectDocument& doc_;
  std::vector<fyrnel::FaceRef> shown_;
  mutable QHash<const fyrnel::FaceItem*, QPixmap> thumbs_;
};
