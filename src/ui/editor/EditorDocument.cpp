// The editor's document actions: new work, adding faces, Save, Save As,
// Rename, Duplicate, Delete, the export kinds, moving a face to either end,
// and the question before unsaved work is replaced or closed.
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <filesystem>
#include <iterator>

#include "editor/EditorScreen.h"
#include "editor/ProjectTrash.h"
#include "export/MovieFormat.h"
#include "faces/FaceAdder.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "share/ShareController.h"
#include "widgets/Alert.h"
#include "widgets/Texts.h"

namespace {

// Carries out the editor's document commands, from starting new work to exporting it. Most pause
// playback first and return early when the document can't take the command: no faces for saving,
// no name for rename, duplicate and delete, fewer than two faces for export. Renaming and trashing
// go through a ProjectStore on the documents folder, and doc_ learns of them only after they
// succeeded. askToKeepChanges passes its answer to a callback, which newWork uses to go on to the
// photo picker. outputTypeOf gives exportAs the first entry of kOutputTypes with a file ending, or
// -1.
int outputTypeOf(const char* ending) {
  for (std::size_t i = 0; i < std::size(fyrnel::kOutputTypes); ++i)
    if (fyrnel::typeHasExtension(fyrnel::kOutputTypes[i], ending)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Calls then with true when the work may be replaced and with false on cancel. When nothing is
// modified or there are no faces, that happens before this function returns; otherwise it waits
// for the box, so whatever depends on the answer belongs inside then.
void EditorScreen::askToKeepChanges(std::function<void(bool go)> then) {
  if (!doc_->isModified() || doc_->faces().empty()) {
    then(true);
    return;
  }
  pause();
  auto* box = new QMessageBox(QMessageBox::Warning, ui::L("Fyrnel"),
                              ui::L("Save the changes to \"%1\"?").arg(doc_->displayName()),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box->setObjectName("saveChanges");
  box->setInformativeText(ui::L("Your changes are lost if you don't save them."));
  box->setDefaultButton(QMessageBox::Save);
  box->setWindowModality(Qt::WindowModal);
  // open() below doesn't wait for the answer, so the box has to outlive this function: it is made
  // on the heap and frees itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<EditorScreen> self(this);
  connect(box, &QMessageBox::finished, this, [self, box, then](int) {
    if (!self) return;
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    if (answer == QMessageBox::Save) {
      // The callback is handed on to saveInBackground instead of being called here, so the work
      // isn't replaced while the save has yet to run.
      self->saveInBackground([then] { then(true); });
    } else if (answer == QMessageBox::Discard) {
      then(true);
    } else {
      // Cancel and closing the box without a choice both end here, and the work stays open.
      then(false);
    }
  });
  box->open();
}

// The answer can come long after this call returned, so the editor is held by a guarded pointer
// and checked again before the picker opens over it.
void EditorScreen::newWork(int entry) {
  QPointer<EditorScreen> self(this);
  askToKeepChanges([self, entry](bool go) {
    if (self && go) self->pickPhotos(entry, self);
  });
}

void EditorScreen::addFacesFrom(int source) {
  pause();
  adder_->load(source);
}

void EditorScreen::saveFromMenu() {
  pause();
  if (doc_->faces().empty()) return;
  // Save writes the project even when nothing changed since (a sample becomes a project).
  QPointer<EditorScreen> self(this);
  if (!doc_->isModified() && doc_->name()) return;
  // Unmodified work gets this far only without a name; it is saved under one from newProjectName,
  // while modified work goes to saveProject below.
  if (!doc_->isModified()) {
    std::string why;
    const fyrnel::ProjectStore store(fyrnel::paths::documentsDir());
    if (!doc_->saveAs(store.newProjectName(), &why))
      Alert::show(this, ui::L("Saving"), QString::fromStdString(why), {ui::L("OK")});
    return;
  }
  if (!saveProject()) Alert::show(this, ui::L("Saving"), ui::L("The project could not be saved."), {ui::L("OK")});
}

void EditorScreen::saveProjectAs() {
  pause();
  if (doc_->faces().empty()) return;
  QInputDialog dialog(this);
  dialog.setObjectName("saveAsDialog");
  dialog.setWindowTitle(ui::L("Save As"));
  dialog.setLabelText(ui::L("Project name:"));
  // A project shown as "Trip" is offered as "Trip copy"; work without a name starts with an empty
  // field.
  dialog.setTextValue(doc_->name() ? doc_->displayName() + ui::L(" copy") : QString());
  dialog.setOkButtonText(ui::L("Save"));
  if (dialog.exec() != QDialog::Accepted) return;
  std::string why;
  if (!doc_->saveAs(dialog.textValue().trimmed().toStdString(), &why))
    Alert::show(this, ui::L("Save As"), QString::fromStdString(why), {ui::L("OK")});
}

void EditorScreen::renameProject() {
  pause();
  if (!doc_->name()) return;
  const std::string name = *doc_->name();
  QInputDialog dialog(this);
  dialog.setObjectName("renameProjectDialog");
  dialog.setWindowTitle(ui::L("Rename project"));
  dialog.setLabelText(ui::L("New name:"));
  dialog.setTextValue(doc_->displayName());
  dialog.setOkButtonText(ui::L("Rename"));
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string to = dialog.textValue().toStdString();
  // Typing the stored name or the form shown to the user counts as no change, so the store isn't
  // asked to rename a project to itself.
  if (to == name || to == fyrnel::ProjectStore::displayName(name)) return;
  std::string why;
  if (!fyrnel::ProjectStore(fyrnel::paths::documentsDir()).rename(name, to, &why)) {
    Alert::show(this, ui::L("Rename project"), QString::fromStdString(why), {ui::L("OK")});
    return;
  }
  // Comes last, since a failed rename has returned above and the document must then keep the name
  // still on disk.
  doc_->setName(to);
}

void EditorScreen::duplicateProject() {
  pause();
  if (!doc_->name()) return;
  // The copy is the project as it is now (unsaved changes included), under
  // "… copy", listed with its summary; the open project stays this one.
  const fyrnel::ProjectStore store(fyrnel::paths::documentsDir());
  // The store copies by name from what is on disk, so edits held only in memory must be written
  // first or the copy would lack them.
  if (doc_->isModified() && !saveProject()) {
    Alert::show(this, ui::L("Saving"), ui::L("The project could not be saved."), {ui::L("OK")});
    return;
  }
  QString base = doc_->displayName() + ui::L(" copy");
  QString copy = base;
  // If "Trip copy" is taken, "Trip copy 2" is tried, then "Trip copy 3", until a free name turns
  // up.
  for (int n = 2; store.exists(copy.toStdString()); ++n) copy = QString("%1 %2").arg(base).arg(n);
  store.duplicate(*doc_->name(), copy.toStdString());
  // The name was free a moment ago, so its existence now shows that the copy was made.
  if (!store.exists(copy.toStdString())) {
    fyrnel::logLine("project %s could not be duplicated", doc_->name()->c_str());
    Alert::show(this, {}, ui::L("The project could not be duplicated."), {ui::L("OK")});
  }
}

void EditorScreen::deleteProject() {
  pause();
  if (!doc_->name()) return;
  const std::string name = *doc_->name();
  QMessageBox box(QMessageBox::Question, ui::L("Delete project"),
                  ui::L("Move \"%1\" to the trash?").arg(doc_->displayName()), QMessageBox::Cancel, this);
  box.setObjectName("deleteProject");
  box.setInformativeText(ui::L("It can be restored from the desktop's trash."));
  QPushButton* del = box.addButton(ui::L("Move to Trash"), QMessageBox::DestructiveRole);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  // Only a click on the trash button goes on; Cancel, Escape and closing the box leave the project
  // alone.
  if (box.clickedButton() != static_cast<QAbstractButton*>(del)) return;
  QString why;
  if (!editor::moveProjectToTrash(fyrnel::ProjectStore(fyrnel::paths::documentsDir()), name, &why)) {
    Alert::show(this, ui::L("Delete project"), why, {ui::L("OK")});
    return;
  }
  doc_->forgetDeleted(name);
}

void EditorScreen::exportAs(Export kind) {
  pause();
  if (doc_->faceCount() <= 1) {
    askForMoreFaces();
    return;
  }
  const int type = kind == Export::Gif ? outputTypeOf("gif") : kind == Export::Frames ? outputTypeOf("png") : -1;
  shareController()->saveMovie(type);
}

void EditorScreen::moveSelected(bool toStart) {
  const fyrnel::FaceRef face = selectedFace();
  const int from = doc_->indexOf(face);
  if (from < 0) return;
  pause();
  // With five faces the end is index 4. A face already there returns below, before an edit or a
  // save is made.
  const int to = toStart ? 0 : doc_->faceCount() - 1;
  if (from == to) return;
  doc_->moveFace(from, to);
  saveProject();
}
