/*
 * Builds a scrolling settings-style list of sections, each a header, a rounded card of rows and a
 * footer stacked in one column. Callers add a section, then rows to it, and use the returned
 * indexes for later reads and changes, which go through cellAt() and do nothing or return an empty
 * value when the row does not exist. Each cell keeps its row's data, paints its own highlight,
 * marks and separator, and runs the row's action on a click or key. Clearing the table makes
 * earlier indexes and widget pointers invalid.
 */
#include "widgets/GroupedTable.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "widgets/ColorConfig.h"
#include "widgets/KitStyle.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/UiImages.h"

namespace {
constexpr int kRowHeight = 50;
constexpr int kSide = 16;
constexpr int kRadius = 12;
constexpr int kIcon = 24;
}  // namespace

// One row, which holds the TableRow and keeps it in step with its labels and accessory. It has to
// be told its place in the card through setEdges(), because the corners and the separator depend
// on it.
class GroupedTable::Cell : public QWidget {
 public:
  Cell(TableRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
    setMinimumHeight(kRowHeight);
    // The group paints the row's background, whatever style sheet the
    // screen around the table has.
    setObjectName("tableCell");
    setStyleSheet("#tableCell { background: transparent; }");
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(kSide, 0, kSide, 0);
    line->setSpacing(12);
    if (!row_.image.isEmpty()) {
      icon_ = new QLabel(this);
      icon_->setPixmap(ui::tinted(ui::uiImage(row_.image, kIcon), kit::textColor()));
      icon_->setFixedSize(kIcon, kIcon);
      line->addWidget(icon_);
    }
    title_ = new QLabel(row_.title, this);
    title_->setFont(kit::font(16));
    title_->setStyleSheet("color: white; background: transparent;");
    line->addWidget(title_, 1);
    detail_ = new QLabel(row_.detail, this);
    detail_->setFont(kit::font(16));
    detail_->setStyleSheet(
        QString("color: %1; background: transparent;").arg(kit::secondaryTextColor().name(QColor::HexArgb)));
    // Hidden when empty, so that it takes no width or spacing from the title.
    detail_->setVisible(!row_.detail.isEmpty());
    line->addWidget(detail_);
    switch (row_.accessory) {
      case TableRow::Accessory::Switch: {
        auto* s = new ToggleSwitch(this);
        s->setChecked(row_.checked);
        accessory_ = s;
        break;
      }
      case TableRow::Accessory::Widget:
        accessory_ = row_.widget;
        // The cell becomes the parent of the caller's widget, which is therefore deleted along
        // with the row.
        if (accessory_) accessory_->setParent(this);
        break;
      case TableRow::Accessory::Disclosure:
      case TableRow::Accessory::Checkmark:
        // Painted; keep room for it.
        line->addSpacing(14);
        break;
      case TableRow::Accessory::None:
        break;
    }
    if (accessory_) line->addWidget(accessory_);
    // Only rows with an action or a checkmark take the focus and show the hand cursor; the others
    // stay plain text to the user.
    if (row_.onTap || row_.accessory == TableRow::Accessory::Checkmark) {
      setFocusPolicy(Qt::StrongFocus);
      setCursor(Qt::PointingHandCursor);
    }
  }

  TableRow& row() { return row_; }
  const TableRow& row() const { return row_; }
  void setDetail(const QString& text) {
    row_.detail = text;
    detail_->setText(text);
    detail_->setVisible(!text.isEmpty());
  }
  // Stores the state for the painted checkmark and passes it to the switch if there is one;
  // update() is what redraws the mark.
  void setChecked(bool on) {
    row_.checked = on;
    if (auto* s = qobject_cast<ToggleSwitch*>(accessory_)) s->setChecked(on);
    update();
  }
  // A switch can be flipped by the user without row_.checked hearing of it, so its own state is
  // the one to report.
  bool checked() const {
    if (auto* s = qobject_cast<ToggleSwitch*>(accessory_)) return s->isChecked();
    return row_.checked;
  }
  QWidget* accessory() const { return accessory_; }
  void setEdges(bool first, bool last) {
    first_ = first;
    last_ = last;
    update();
  }
  void tap() {
    // Runs a copy, so the callable stays alive even if the action replaces or removes the row that
    // holds it.
    auto action = row_.onTap;
    if (action) action();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight runs clockwise from the left edge, rounding only those corners that meet the
    // card's: a first row of several has a top radius of 12 and square bottom corners. Without
    // this, the fill would stick out past the card's rounding.
    if (pressed_ || hasFocus()) {
      QPainterPath path;
      QRectF r = rect();
      qreal top = first_ ? kRadius : 0, bottom = last_ ? kRadius : 0;
      path.moveTo(r.left(), r.top() + top);
      if (top > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
      path.lineTo(r.right() - top, r.top());
      if (top > 0) path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
      path.lineTo(r.right(), r.bottom() - bottom);
      if (bottom > 0) path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
      path.lineTo(r.left() + bottom, r.bottom());
      if (bottom > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
      path.closeSubpath();
      p.fillPath(path, pressed_ ? kit::pressedColor() : QColor(255, 255, 255, 14));
    }
    const int cy = height() / 2;
    // The marks are drawn leftwards from the inner margin. In a cell 300 wide x is 284 and the
    // tick covers 270 to 284, just the 14 pixels the constructor set aside.
    const int x = width() - kSide;
    if (row_.accessory == TableRow::Accessory::Disclosure) {
      p.setPen(QPen(QColor(255, 255, 255, 110), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(x - 7, cy - 6), QPointF(x - 1, cy), QPointF(x - 7, cy + 6)}));
    } else if (row_.accessory == TableRow::Accessory::Checkmark && row_.checked) {
      p.setPen(QPen(kit::tintColor(), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(x - 14, cy), QPointF(x - 9, cy + 5), QPointF(x, cy - 6)}));
    }
    if (!last_) {
      // The separator starts under the title: at 16 without an icon, and at 16 + 24 + 12 = 52 with
      // one.
      int left = kSide + (icon_ ? kIcon + 12 : 0);
      p.fillRect(QRect(left, height() - 1, width() - left, 1), kit::separatorColor());
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Ignoring other buttons passes the event on to the parent widget.
    if (e->button() != Qt::LeftButton) return e->ignore();
    pressed_ = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    bool was = pressed_;
    pressed_ = false;
    update();
    // Counts as a tap only if the press began on this row and the pointer is still over it, so
    // dragging off cancels. The pressed state is cleared first and tap() comes last, leaving the
    // cell untouched after the action.
    if (was && rect().contains(e->position().toPoint())) tap();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // On a switch row the keys flip the switch and do not run onTap.
      if (auto* s = qobject_cast<ToggleSwitch*>(accessory_)) s->click();
      else tap();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  TableRow row_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* detail_ = nullptr;
  // Stays null for the painted accessories and for none.
  QWidget* accessory_ = nullptr;
  bool pressed_ = false;
  bool first_ = false;
  bool last_ = false;
};

// Bookkeeping for one section. Deleting it frees only the record; the widgets belong to the
// content widget and the cells to the card.
struct GroupedTable::Section {
  QString header;
  QString footer;
  QFrame* card = nullptr;
  QVBoxLayout* rows = nullptr;
  QList<Cell*> cells;
  QList<QWidget*> widgets;  // header, card, footer
};

GroupedTable::GroupedTable(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ColorConfig::mainColor());
  setPalette(pal);
  setAutoFillBackground(true);
  // The viewport is left unfilled so that the table's own background shows through.
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px; }"
      "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 2px; min-height: 30px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
  content_ = new QWidget;
  content_->setObjectName("tableContent");
  content_->setStyleSheet("#tableContent { background: transparent; }");
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(16, 8, 16, 24);
  column->setSpacing(0);
  // The stretch stays last in the column and takes the spare height, which keeps short tables at
  // the top.
  column->addStretch(1);
  setWidget(content_);
}

// Only the records need freeing here, as the widgets go with their parents.
GroupedTable::~GroupedTable() { qDeleteAll(sections_); }

int GroupedTable::addSection(const QString& header, const QString& footer) {
  auto* column = static_cast<QVBoxLayout*>(content_->layout());
  auto* s = new Section;
  s->header = header;
  s->footer = footer;
  // The first section finds only the stretch and goes in at 0 to 2; with two sections there are
  // seven items, so the third goes in at 6 to 8.
  const int at = column->count() - 1;  // before the stretch
  auto* top = new QLabel(header.toUpper(), content_);
  top->setObjectName("tableHeader");
  top->setFont(kit::font(13));
  top->setContentsMargins(kSide, 20, kSide, 7);
  top->setStyleSheet(QString("color: %1; background: transparent;").arg(ColorConfig::settingColor().name(QColor::HexArgb)));
  // An empty header still leaves a gap of 20 between cards, since the column has no spacing of its
  // own.
  if (header.isEmpty()) top->setFixedHeight(20);
  s->card = new QFrame(content_);
  s->card->setObjectName("tableCard");
  s->card->setStyleSheet(
      QString("#tableCard { background: %1; border-radius: %2px; }").arg(kit::raisedColor().name()).arg(kRadius));
  s->rows = new QVBoxLayout(s->card);
  s->rows->setContentsMargins(0, 0, 0, 0);
  s->rows->setSpacing(0);
  s->card->hide();  // until it has rows
  auto* bottom = new QLabel(footer, content_);
  bottom->setObjectName("tableFooter");
  bottom->setWordWrap(true);
  bottom->setFont(kit::font(13));
  bottom->setContentsMargins(kSide, 7, kSide, 0);
  bottom->setStyleSheet(QString("color: %1; background: transparent;").arg(kit::secondaryTextColor().name(QColor::HexArgb)));
  bottom->setVisible(!footer.isEmpty());
  column->insertWidget(at, top);
  column->insertWidget(at + 1, s->card);
  column->insertWidget(at + 2, bottom);
  s->widgets = {top, s->card, bottom};
  sections_.append(s);
  return static_cast<int>(sections_.size()) - 1;
}

// Returns the new row's index, or -1 for an unknown section.
int GroupedTable::addRow(int section, TableRow row) {
  if (section < 0 || section >= sections_.size()) return -1;
  Section* s = sections_[section];
  auto* cell = new Cell(std::move(row), s->card);
  s->rows->addWidget(cell);
  s->cells.append(cell);
  s->card->show();
  // All cells are told again, because the row that was last until now loses its rounded bottom and
  // gains a separator.
  restyleCells(section);
  return static_cast<int>(s->cells.size()) - 1;
}

void GroupedTable::restyleCells(int section) {
  const QList<Cell*>& cells = sections_[section]->cells;
  // A lone row is both first and last, so all four of its corners are rounded.
  for (int i = 0; i < cells.size(); ++i) cells[i]->setEdges(i == 0, i + 1 == cells.size());
}

void GroupedTable::clear() {
  // Deleting a card also deletes its cells. The widgets must go before the records that list them,
  // and the column's stretch remains, so addSection() can count from it again.
  for (Section* s : sections_) qDeleteAll(s->widgets);
  qDeleteAll(sections_);
  sections_.clear();
}

int GroupedTable::sectionCount() const { return static_cast<int>(sections_.size()); }

int GroupedTable::rowCount(int section) const {
  return section >= 0 && section < sections_.size() ? static_cast<int>(sections_[section]->cells.size()) : 0;
}

QString GroupedTable::sectionHeader(int section) const {
  return section >= 0 && section < sections_.size() ? sections_[section]->header : QString();
}

QString GroupedTable::sectionFooter(int section) const {
  return section >= 0 && section < sections_.size() ? sections_[section]->footer : QString();
}

// Checks the section itself and leaves the row to value(), which gives null for an index out of
// range, negative ones included.
GroupedTable::Cell* GroupedTable::cellAt(int section, int row) const {
  if (section < 0 || section >= sections_.size()) return nullptr;
  return sections_[section]->cells.value(row, nullptr);
}

QString GroupedTable::rowTitle(int section, int row) const {
  Cell* c = cellAt(section, row);
  return c ? c->row().title : QString();
}

QString GroupedTable::detailText(int section, int row) const {
  Cell* c = cellAt(section, row);
  return c ? c->row().detail : QString();
}

void GroupedTable::setDetailText(int section, int row, const QString& text) {
  if (Cell* c = cellAt(section, row)) c->setDetail(text);
}

// A missing row reads as unchecked.
bool GroupedTable::isChecked(int section, int row) const {
  Cell* c = cellAt(section, row);
  return c != nullptr && c->checked();
}

void GroupedTable::setChecked(int section, int row, bool checked) {
  if (Cell* c = cellAt(section, row)) c->setChecked(checked);
}

// A row outside the section, such as -1, clears every check.
void GroupedTable::checkOnly(int section, int row) {
  for (int i = 0; i < rowCount(section); ++i) setChecked(section, i, i == row);
}

ToggleSwitch* GroupedTable::rowSwitch(int section, int row) const {
  Cell* c = cellAt(section, row);
  // The cast gives null for other accessories, but also finds a ToggleSwitch that the caller
  // supplied as the row's widget.
  return c ? qobject_cast<ToggleSwitch*>(c->accessory()) : nullptr;
}

QWidget* GroupedTable::accessoryWidget(int section, int row) const {
  Cell* c = cellAt(section, row);
  return c ? c->accessory() : nullptr;
}

QWidget* GroupedTable::cell(int section, int row) const { return cellAt(section, row); }

// Runs the row's action as a click would, without flipping a switch. The result says whether the
// row exists, so it is true even for a row with no action.
bool GroupedTable::tap(int section, int row) {
  Cell* c = cellAt(section, row);
  if (c == nullptr) return false;
  c->tap();
  return true;
}
