/*
 * Shows the stored projects as rows and carries out renaming, copying and deleting, while opening
 * and creating are only signalled to the receiver. The names are read from the store once, in the
 * constructor; after that each action changes the store, ar_ and the rows itself. The row at
 * layout index i must belong to ar_[i], because copying and deleting use one index for both. With
 * no names left, the create button takes the list's place.
 */
#include "projects/ProjectBrowserScreen.h"

#include <QInputDialog>

#include <algorithm>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "projects/ProjectCell.h"
#include "widgets/ActionSheet.h"
#include "widgets/Alert.h"
#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"
#include "widgets/WindowMetrics.h"

namespace {

// Made anew for each use; the screen keeps no store object, only the names in ar_.
fyrnel::ProjectStore store() { return fyrnel::ProjectStore(fyrnel::paths::documentsDir()); }

}  // namespace

ProjectBrowserScreen::ProjectBrowserScreen(QWidget* parent)
    : Screen(parent), tab_(new QScrollArea(this)), rows_(new QWidget), create_(new QPushButton(this)) {
  setObjectName("ProjectBrowserScreen");
  setStyleSheet(QString("#ProjectBrowserScreen { background: %1; }").arg(ColorConfig::mainColor().name()));
  setLeftButton(BarButton{{}, "sacancel.png", [this] { oncancel(); }});
  setRightButton(BarButton{{}, "saadd.png", [this] { onedit(); }});
  setTitle(ui::L("Project"));

  tab_->setObjectName("tab");
  tab_->setFrameShape(QFrame::NoFrame);
  tab_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tab_->setWidgetResizable(true);
  tab_->setStyleSheet("QScrollArea#tab, QWidget#projectRows { background: transparent; }"
                      "QScrollBar:vertical { width: 4px; background: transparent; }"
                      "QScrollBar::handle:vertical { background: rgba(255,255,255,80); border-radius: 2px; }"
                      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }");
  tab_->viewport()->setAutoFillBackground(false);
  rows_->setObjectName("projectRows");
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // The stretch stays the last item and pushes a short list to the top; rows are inserted before
  // it.
  rowsLayout_->addStretch(1);
  tab_->setWidget(rows_);

  create_->setObjectName("createButton");
  create_->setText(ui::L("+ Create a project"));
  create_->setCursor(Qt::PointingHandCursor);
  create_->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
                                 " font-size: 16px; }"
                                 "QPushButton:pressed { background: %2; }")
                             .arg(ColorConfig::mainTintColor().name(), ColorConfig::mainTintColor().darker(130).name()));
  connect(create_, &QPushButton::clicked, this, [this] { onedit(); });

  // rowsLayout_ must exist by now, since reloadData() inserts into it.
  ar_ = store().list();
  reloadData();
  layoutArea();
}

QList<ProjectCell*> ProjectBrowserScreen::cells() const {
  QList<ProjectCell*> list;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    // The stretch has no widget, so the cast gives null and it is left out.
    if (auto* cell = qobject_cast<ProjectCell*>(rowsLayout_->itemAt(i)->widget())) list << cell;
  }
  return list;
}

// Builds a row but does not place it; the caller inserts it at the index its name has in ar_. The
// edit button and a tap on the row lead to the same onselectcell().
ProjectCell* ProjectBrowserScreen::makeCell(const std::string& name) {
  auto* cell = new ProjectCell(WindowMetrics::screenRect().width(), rows_);
  cell->setFixedHeight(ProjectCell::kRowHeight);
  cell->setName(name);
  connect(cell, &ProjectCell::projectChosen, this, [this](const QString& n) { onselectcell(n.toStdString()); });
  connect(cell, &ProjectCell::moreTapped, this, [this](const QString& n) { ondelcell(n.toStdString()); });
  connect(cell, &ProjectCell::rowTapped, this, [this](ProjectCell* c) { onselectcell(c->name()); });
  return cell;
}

void ProjectBrowserScreen::reloadData() {
  // cells() returns a list of its own, so rows can be taken from the layout and deleted during the
  // loop.
  for (ProjectCell* cell : cells()) {
    rowsLayout_->removeWidget(cell);
    delete cell;
  }
  // Inserting at 0, 1, 2 and so on puts each row before the stretch and at the index of its name.
  for (std::size_t i = 0; i < ar_.size(); ++i) rowsLayout_->insertWidget(static_cast<int>(i), makeCell(ar_[i]));
  const bool empty = ar_.empty();
  tab_->setVisible(!empty);
  create_->setVisible(empty);
}

void ProjectBrowserScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  layoutArea();
}

void ProjectBrowserScreen::layoutArea() {
  const QRect screen = WindowMetrics::screenRect();
  // The list fills the screen under the bar; the window has no status bar,
  // so the described screen height less 64 is the height under the bar here.
  const int w = width() > 0 ? width() : screen.width();
  // Before the widget has a size, the screen's measurements stand in for it.
  const int h = height() > 0 ? height() : screen.height() - 64;
  tab_->setGeometry(0, 0, w, h);
  // Centres the 200 by 50 button: at w 400 and h 650 it starts at (100, 300).
  create_->setGeometry((w - 200) / 2, (h - 50) / 2, 200, 50);
}

void ProjectBrowserScreen::oncancel() { dismissModal(); }

void ProjectBrowserScreen::onedit() {
  emit newProjectRequested();
}

void ProjectBrowserScreen::onselectcell(const std::string& name) {
  emit projectChosen(QString::fromStdString(name));
}

void ProjectBrowserScreen::ondelcell(const std::string& name) {
  ActionSheet::show(
      this, {}, {ui::L("Rename project"), ui::L("Duplicate project"), ui::L("Delete project")}, ui::L("Cancel"),
      [this, name](int index) {
        if (index == 0) askRename(name);
        else if (index == 1) docopycell(name);
        else if (index == 2) dodelcell(name);
      },
      2);
}

void ProjectBrowserScreen::askRename(const std::string& name) {
  QInputDialog dialog(this);
  dialog.setObjectName("renameProjectDialog");
  dialog.setWindowTitle(ui::L("Rename project"));
  dialog.setLabelText(ui::L("New name:"));
  // The field starts with the display name, which may differ from the stored one; dorenamecell()
  // compares the answer with both.
  dialog.setTextValue(QString::fromStdString(fyrnel::ProjectStore::displayName(name)));
  dialog.setOkButtonText(ui::L("Rename"));
  // exec() waits for the answer, and a cancelled dialog changes nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  dorenamecell(name, dialog.textValue());
}

// The store is renamed first, and ar_ and the row follow only on success, so a refusal leaves all
// three as they were. The row keeps its place in the list.
bool ProjectBrowserScreen::dorenamecell(const std::string& name, const QString& newname) {
  auto it = std::find(ar_.begin(), ar_.end(), name);
  if (it == ar_.end()) return false;
  const std::string to = newname.toStdString();
  // Confirming the dialog without editing ends here, with no alert and no signal.
  if (to == name || to == fyrnel::ProjectStore::displayName(name)) return false;  // unchanged
  std::string why;
  if (!store().rename(name, to, &why)) {
    Alert::show(this, ui::L("Rename project"), QString::fromStdString(why), {ui::L("OK")});
    return false;
  }
  *it = to;
  for (ProjectCell* cell : cells())
    if (cell->name() == name) cell->setName(to);
  // Sent last, so a receiver that asks ar() or cells() already finds the new name.
  emit projectRenamed(QString::fromStdString(name), newname);
  return true;
}

void ProjectBrowserScreen::docopycell(const std::string& name) {
  auto it = std::find(ar_.begin(), ar_.end(), name);
  if (it == ar_.end()) return;
  // The position is kept as a number, since inserting into ar_ makes the iterator invalid.
  const auto row = it - ar_.begin();
  const fyrnel::ProjectStore projects = store();
  // A name from the local time that no project has yet, so a copy made within
  // the same second as another never lands on it.
  const std::string newname = projects.newProjectName();
  projects.duplicate(name, newname);
  // Success is judged by whether the new project is in the store; without it no row is added.
  if (!projects.exists(newname)) {
    fyrnel::logLine("project %s could not be duplicated", name.c_str());
    Alert::show(this, {}, ui::L("The project could not be duplicated."), {ui::L("OK")});
    return;
  }
  // The copy takes the original's index and pushes it down by one: copying row 2 puts the copy at
  // 2 and the original at 3. The same index goes to the layout, which keeps the two in step. The
  // list was not empty before, so its visibility need not change.
  ar_.insert(ar_.begin() + row, newname);
  rowsLayout_->insertWidget(static_cast<int>(row), makeCell(newname));
}

// Takes the name out of ar_ and the store, then removes the row. A name that is not in the list is
// ignored.
void ProjectBrowserScreen::dodelcell(const std::string& name) {
  auto it = std::find(ar_.begin(), ar_.end(), name);
  if (it == ar_.end()) return;
  const auto row = static_cast<int>(it - ar_.begin());
  ar_.erase(it);
  store().remove(name);
  // At this moment ar() no longer has the name, but cells() still includes its row.
  emit projectDeleted(QString::fromStdString(name));
  // The row still sits at its old index, because only ar_ has been shortened so far.
  if (QLayoutItem* item = rowsLayout_->itemAt(row)) {
    QWidget* cell = item->widget();
    rowsLayout_->removeWidget(cell);
    // removeWidget() only takes the row out of the layout; the widget would otherwise stay as a
    // child of rows_.
    delete cell;
  }
  // The same switch as in reloadData(), which is not run here, so the other rows are kept.
  if (ar_.empty()) {
    tab_->hide();
    create_->show();
  }
}
