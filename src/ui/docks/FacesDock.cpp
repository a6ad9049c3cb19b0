/*
 * Shows the document's faces as wrapping icons and keeps the view's current row and the document's
 * selected face the same. A new current row selects that face in the document; a selection made
 * elsewhere comes back through showSelection, which moves the current row. The following_ flag is
 * set meanwhile and makes the currentChanged handler return early, which keeps the two from
 * answering each other. Several rows may be highlighted, but just the current one is passed to the
 * document.
 */
#include "docks/FacesDock.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>

#include "docks/FaceListModel.h"
#include "document/ProjectDocument.h"
#include "editor/EditorActions.h"
#include "widgets/Texts.h"

FacesDock::FacesDock(ProjectDocument& document, EditorActions& actions, QWidget* parent)
    : QDockWidget(ui::L("Faces"), parent), doc_(document) {
  setObjectName("facesDock");
  model_ = new FaceListModel(document, this);
  view_ = new QListView(this);
  view_->setObjectName("faceList");
  view_->setAccessibleName(ui::L("Faces"));
  view_->setAccessibleDescription(ui::L("The faces of the movie in playing order; drag a face to move it"));
  view_->setModel(model_);
  view_->setViewMode(QListView::IconMode);
  view_->setFlow(QListView::LeftToRight);
  view_->setWrapping(true);
  view_->setResizeMode(QListView::Adjust);
  view_->setMovement(QListView::Snap);
  view_->setIconSize(QSize(96, 96));
  view_->setSpacing(4);
  view_->setUniformItemSizes(true);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setDragDropMode(QAbstractItemView::InternalMove);
  view_->setDefaultDropAction(Qt::MoveAction);
  view_->setDragEnabled(true);
  view_->setAcceptDrops(true);
  view_->setDropIndicatorShown(true);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  setWidget(view_);
  // Space plays the morph from the list too (the view would take it to
  // select the current face).
  view_->installEventFilter(this);

  // The current row is the document's selected face, both ways.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (following_ || !current.isValid()) return;
    const fyrnel::FaceRef face = model_->faceAt(current.row());
    if (face && face != doc_.selected()) doc_.select(face);
  });
  connect(&doc_, &ProjectDocument::selectionChanged, this, &FacesDock::showSelection);
  connect(model_, &QAbstractItemModel::rowsMoved, this, &FacesDock::showSelection);
  // A reset leaves the view without a current row, so it is set again from the document.
  connect(model_, &QAbstractItemModel::modelReset, this, &FacesDock::showSelection);

  using Id = EditorActions::Id;
  connect(view_, &QListView::customContextMenuRequested, this, [this, &actions](const QPoint& at) {
    const QModelIndex index = view_->indexAt(at);
    // A right click on a row that is already selected keeps a multiple selection; any other row
    // becomes current first, so the document is told of the face before the menu opens.
    if (index.isValid() && !view_->selectionModel()->isSelected(index)) {
      view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    QMenu menu(this);
    for (Id id : {Id::EditPoints, Id::Mirror, Id::Crop, Id::Timing}) menu.addAction(actions.action(id));
    menu.addSeparator();
    for (Id id : {Id::MoveToStart, Id::MoveToEnd}) menu.addAction(actions.action(id));
    menu.addSeparator();
    menu.addAction(actions.action(Id::DeleteFace));
    menu.addSeparator();
    menu.addAction(actions.action(Id::AddPhotos));
    menu.exec(view_->viewport()->mapToGlobal(at));
  });
  showSelection();
}

bool FacesDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      // An ignored override lets the key go on to the shortcuts; returning true keeps the view
      // from claiming it.
      event->ignore();
      return true;
    }
  }
  return QDockWidget::eventFilter(watched, event);
}

void FacesDock::showSelection() {
  const int row = model_->rowOf(doc_.selected());
  following_ = true;
  // Setting the current row again would reduce a multiple selection to it, so nothing is done when
  // it already matches.
  if (row >= 0 && view_->currentIndex().row() != row) {
    view_->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
  }
  following_ = false;
}
