/*
 * Keeps a copy of the document's face list and shows it to views. A drop becomes row numbers,
 * moveRows works out the wanted order and asks the document to move faces, and the document's
 * signals bring the result back through follow, which compares the copy with the new list and
 * announces the difference. After construction the copy changes nowhere else, so row numbers agree
 * with what views were last told. Thumbnails are cached by face address and dropped when the face
 * or the way it is drawn changes.
 */
#include "docks/FaceListModel.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

#include "document/ProjectDocument.h"
#include "strip/FacePixmap.h"
#include "widgets/Texts.h"

FaceListModel::FaceListModel(ProjectDocument& document, QObject* parent)
    : QAbstractListModel(parent), doc_(document), shown_(document.faces()) {
  connect(&doc_, &ProjectDocument::facesChanged, this, &FaceListModel::follow);
  connect(&doc_, &ProjectDocument::projectReplaced, this, &FaceListModel::follow);
  connect(&doc_, &ProjectDocument::modesChanged, this, [this] {
    thumbs_.clear();
    // An empty list has no first or last index to announce.
    if (!shown_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
  });
  connect(&doc_, &ProjectDocument::alignEyesChanged, this, [this] {
    thumbs_.clear();
    if (!shown_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
  });
  connect(&doc_, &ProjectDocument::faceChanged, this, &FaceListModel::faceChanged);
}

int FaceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

fyrnel::FaceRef FaceListModel::faceAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return shown_[static_cast<std::size_t>(row)];
}

int FaceListModel::rowOf(const fyrnel::FaceRef& face) const {
  auto it = std::find(shown_.begin(), shown_.end(), face);
  return it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin());
}

QPixmap FaceListModel::thumbnail(const fyrnel::FaceRef& face) const {
  // The key is a bare address that keeps no face alive, so an entry has to go when its face leaves
  // the list; otherwise a later face at the same address could get the old picture.
  auto it = thumbs_.find(face.get());
  if (it != thumbs_.end()) return *it;
  // Drawn at the screen's density, so that the picture stays sharp at a
  // scale of 2 (the view shows it at its size in device-independent pixels).
  QPixmap icon = ui::iconFromImage(face->cropImage);
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  icon.setDevicePixelRatio(std::max<qreal>(1.0, ratio * icon.height() / 96.0));
  thumbs_.insert(face.get(), icon);
  return icon;
}

QVariant FaceListModel::data(const QModelIndex& index, int role) const {
  const fyrnel::FaceRef face = faceAt(index.row());
  if (!face) return {};
  switch (role) {
    case Qt::DisplayRole:
      // Its times (not its place, which a move elsewhere would renumber).
      return ui::L("%1 s · %2 s").arg(face->keepTime, 0, 'f', 1).arg(face->transformTime, 0, 'f', 1);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
      return ui::L("Face %1: kept %2 s, transformed %3 s%4")
          .arg(index.row() + 1)
          .arg(face->keepTime, 0, 'f', 1)
          .arg(face->transformTime, 0, 'f', 1)
          .arg(face->flipped ? ui::L(", mirrored") : QString());
    case Qt::DecorationRole:
      return thumbnail(face);
    case FaceRole:
      return QVariant::fromValue(face);
    default:
      return {};
  }
}

Qt::ItemFlags FaceListModel::flags(const QModelIndex& index) const {
  // Faces are dragged within the list; a drop lands between faces.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QMimeData* FaceListModel::mimeData(const QModelIndexList& indexes) const {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  for (const QModelIndex& index : indexes)
    if (index.isValid()) out << index.row();
  auto* data = new QMimeData;
  data->setData(kMimeType, bytes);
  return data;
}

bool FaceListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent) {
  if (action != Qt::MoveAction || data == nullptr || !data->hasFormat(kMimeType)) return false;
  QByteArray bytes = data->data(kMimeType);
  QDataStream in(&bytes, QIODevice::ReadOnly);
  std::vector<int> rows;
  while (!in.atEnd()) {
    int r = -1;
    in >> r;
    rows.push_back(r);
  }
  // A drop between rows gives the row itself, one on a face gives that face's row, and one on
  // empty space goes to the end.
  const int target = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount());
  moveRows(std::move(rows), target);
  // The move is done here: the view must not remove the dragged rows itself.
  return false;
}

void FaceListModel::moveRows(std::vector<int> rows, int target) {
  // Sorted order serves both the duplicate removal here and the binary search below.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= rowCount(); }),
             rows.end());
  if (rows.empty()) return;
  target = std::clamp(target, 0, rowCount());
  // The order wanted: the other faces as they are, the moved ones together
  // where the target row was, in their order.
  std::vector<fyrnel::FaceRef> moved, after;
  for (int r : rows) moved.push_back(faceAt(r));
  // The loop runs one past the last row so that a target at the end is met as well. With A B C D,
  // rows 0 and 2 and target 3, it builds B A C D.
  for (int r = 0; r <= rowCount(); ++r) {
    if (r == target) after.insert(after.end(), moved.begin(), moved.end());
    if (r < rowCount() && !std::binary_search(rows.begin(), rows.end(), r)) after.push_back(faceAt(r));
  }
  // Faces dropped where they already are leave no entry in the history.
  if (after == doc_.faces()) return;
  doc_.undoStack().beginMacro(moved.size() == 1 ? ui::L("Move face") : ui::L("Move %1 faces").arg(moved.size()));
  for (int i = 0; i < static_cast<int>(after.size()); ++i) {
    // Places before i are already right, so a face moves towards the front or not at all: A B C D
    // becomes B A C D by moving B from 1 to 0. The plan is a separate list, unaffected when follow
    // replaces shown_ meanwhile.
    const int from = doc_.indexOf(after[static_cast<std::size_t>(i)]);
    if (from != i) doc_.moveFace(from, i);
  }
  doc_.undoStack().endMacro();
}

void FaceListModel::faceChanged(const fyrnel::FaceRef& face) {
  thumbs_.remove(face.get());
  const int row = rowOf(face);
  if (row >= 0) emit dataChanged(index(row), index(row));
}

void FaceListModel::follow() {
  const std::vector<fyrnel::FaceRef>& now = doc_.faces();
  if (now == shown_) return;
  const auto n = static_cast<int>(shown_.size());
  const auto m = static_cast<int>(now.size());
  // The common start and end tell what happened in between.
  int head = 0;
  while (head < n && head < m && shown_[head] == now[head]) ++head;
  // The bounds stop the tail from counting a row the head already has.
  int tail = 0;
  while (tail < n - head && tail < m - head && shown_[n - 1 - tail] == now[m - 1 - tail]) ++tail;
  const int removed = n - head - tail;
  const int added = m - head - tail;
  if (removed == 0 && added > 0) {
    // Views act on the end call, so the copy has to change between the begin and end calls.
    beginInsertRows({}, head, head + added - 1);
    shown_ = now;
    endInsertRows();
  } else if (added == 0 && removed > 0) {
    beginRemoveRows({}, head, head + removed - 1);
    // Taken from the old copy before it is replaced, since the new list no longer has these faces.
    for (int i = head; i < head + removed; ++i) thumbs_.remove(shown_[i].get());
    shown_ = now;
    endRemoveRows();
  } else if (n == m && removed >= 2 && now[head] == shown_[head + removed - 1] &&
             std::equal(now.begin() + head + 1, now.begin() + head + removed, shown_.begin() + head)) {
    // The last of the changed span came first: it moved up.
    beginMoveRows({}, head + removed - 1, head + removed - 1, {}, head);
    // For A B C D becoming A D B C, head is 1 and removed is 3, so row 3 is announced as moving to
    // row 1.
    shown_ = now;
    endMoveRows();
  } else if (n == m && removed >= 2 && shown_[head] == now[head + removed - 1] &&
             std::equal(shown_.begin() + head + 1, shown_.begin() + head + removed, now.begin() + head)) {
    // The first of the changed span went last: it moved down.
    beginMoveRows({}, head, head, {}, head + removed);
    // The destination counts rows as they were before the move: for A B C D becoming B C D A, row
    // 0 goes before row 4, not to row 3.
    shown_ = now;
    endMoveRows();
  } else {
    beginResetModel();
    shown_ = now;
    thumbs_.clear();
    endResetModel();
  }
}
