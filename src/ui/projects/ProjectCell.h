#pragma once
// One row of the project browser: the cover, the length under it, the time
// of last change (or the photo count), the project's name as the user sees
// it, and the "more" and edit buttons. GUI thread only.
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include <string>

#include "projects/ProjectCellText.h"

class ProjectCover;

class ProjectCell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 152;

  explicit ProjectCell(int screenWidth, QWidget* parent = nullptr);

  // Fills the row from the project store.
  void setName(const std::string& name);
  const std::string& name() const { return name_; }

  const QPixmap& cover() const;
  QLabel* lab() const { return lab_; }
  QLabel* dateLabel() const { return dateLabel_; }
  QLabel* durationLabel() const { return durationLabel_; }
  // The project's name as the user sees it (elided in the middle when long).
  QLabel* nameLabel() const { return nameLabel_; }
  QToolButton* btn() const { return btn_; }
  QToolButton* delbtn() const { return delbtn_; }
  bool isHighlighted() const { return texts_.highlighted; }

 signals:
  // The row itself was tapped (not one of its buttons).
  void rowTapped(ProjectCell* cell);
  // The edit button was tapped: open the project of that name.
  void projectChosen(const QString& name);
  // The "more" button was tapped (duplicate or delete the project).
  void moreTapped(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutRow();
  void styleLabels();

  std::string name_;
  QString shownName_;  // the name as the user sees it, before eliding
  ProjectCover* imv_;
  QLabel* lab_;
  QLabel* dateLabel_;
  QLabel* durationLabel_;
  QLabel* nameLabel_;
  QToolButton* btn_;
  QToolButton* delbtn_;
  projectsui::ProjectCellText texts_;
  bool selected_ = false;
};
