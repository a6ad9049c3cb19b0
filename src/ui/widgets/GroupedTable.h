#pragma once
// A grouped table in the dark style of the settings screen: sections with an
// optional header and footer, each a rounded group of rows. A row has a title,
// optional picture and detail text, and an accessory: none, a disclosure
// chevron, a checkmark (shown while the row is checked), an on/off switch or a
// widget of the caller's. Tapping a row (click, or Space / Return when it has
// the focus) calls its onTap.
#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>

class ToggleSwitch;

struct TableRow {
  enum class Accessory { None, Disclosure, Checkmark, Switch, Widget };
  QString title;
  QString detail;
  QString image;  // a picture name (UiImages), shown white at the left
  Accessory accessory = Accessory::None;
  bool checked = false;       // Checkmark rows: whether the mark shows; Switch rows: the switch's state
  QWidget* widget = nullptr;  // Widget rows: the accessory (the table takes it)
  std::function<void()> onTap;
};

class GroupedTable : public QScrollArea {
  Q_OBJECT
 public:
  explicit GroupedTable(QWidget* parent = nullptr);
  ~GroupedTable() override;

  // Returns the new section's index.
  int addSection(const QString& header = {}, const QString& footer = {});
  // Returns the new row's index in its section (-1 for an unknown section).
  int addRow(int section, TableRow row);
  void clear();

  int sectionCount() const;
  int rowCount(int section) const;
  QString sectionHeader(int section) const;
  QString sectionFooter(int section) const;
  QString rowTitle(int section, int row) const;
  QString detailText(int section, int row) const;
  void setDetailText(int section, int row, const QString& text);
  bool isChecked(int section, int row) const;
  void setChecked(int section, int row, bool checked);
  // Puts the checkmark on one row of the section and takes it off the others.
  void checkOnly(int section, int row);
  // The row's switch (Switch rows) or accessory widget (Widget rows).
  ToggleSwitch* rowSwitch(int section, int row) const;
  QWidget* accessoryWidget(int section, int row) const;
  // The row's cell, for clicking it in tests or scrolling to it.
  QWidget* cell(int section, int row) const;
  // Acts as a tap on the row; false for an unknown row.
  bool tap(int section, int row);

 private:
  class Cell;
  struct Section;
  Cell* cellAt(int section, int row) const;
  void restyleCells(int section);
  QWidget* content_;
  QList<Section*> sections_;
};
