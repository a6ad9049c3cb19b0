#pragma once
// "Project": the saved projects, the most recently saved first, each as a
// ProjectCell. A row (or its edit button) opens the project; "+" (or
// "+ Create a project" when there is none) starts a new one; a row's "more"
// button offers "Rename project", "Duplicate project" and "Delete project".
//
// The choice is reported with projectChosen (the name of the project to
// open) or newProjectRequested (a new, empty project); the receiver (the
// editor's loadProject) closes the browser. GUI thread only.
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "widgets/Screen.h"

class ProjectCell;

class ProjectBrowserScreen : public Screen {
  Q_OBJECT
 public:
  explicit ProjectBrowserScreen(QWidget* parent = nullptr);

  // The names shown, in display order.
  const std::vector<std::string>& ar() const { return ar_; }
  int bStart() const { return bStart_; }
  QScrollArea* tab() const { return tab_; }
  QPushButton* createButton() const { return create_; }
  // The rows in display order.
  QList<ProjectCell*> cells() const;

  // Close button: dismisses the browser.
  void oncancel();
  // New project: reported with newProjectRequested.
  void onedit();
  // Opens the project of that name.
  void onselectcell(const std::string& name);
  // The row's "more" button: "Rename project", "Duplicate project",
  // "Delete project", "Cancel".
  void ondelcell(const std::string& name);
  // Asks for the new name (a text field filled with the name as shown).
  void askRename(const std::string& name);
  // Renames the stored project; a name that cannot be used is explained in
  // an alert and nothing changes. True when renamed.
  bool dorenamecell(const std::string& name, const QString& newname);
  void docopycell(const std::string& name);
  void dodelcell(const std::string& name);

 signals:
  // The user chose the project of that name to open.
  void projectChosen(const QString& name);
  // The user asked for a new, empty project.
  void newProjectRequested();
  // The project of that name was deleted from the store.
  void projectDeleted(const QString& name);
  // The project `name` is now stored as `newname`.
  void projectRenamed(const QString& name, const QString& newname);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reloadData();
  void layoutArea();
  ProjectCell* makeCell(const std::string& name);

  std::vector<std::string> ar_;
  QScrollArea* tab_;
  QWidget* rows_;
  QVBoxLayout* rowsLayout_;
  QPushButton* create_;
  int bStart_ = 0;
};
