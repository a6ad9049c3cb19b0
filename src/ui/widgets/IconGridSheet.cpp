/*
 * Builds a bottom sheet holding a card of picture buttons and a separate cancel card, and reports
 * one choice. The constructor lays out both cards and gives each grid button its list position as
 * its index. A click on an item, the cancel button, a tap outside and Escape all end in tap, which
 * takes the completion out of the sheet and hands it to dismissOverlay. Positions in items_, in
 * itemWidgets_ and in the reported result are therefore the same numbers.
 */
#include "widgets/IconGridSheet.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/KitStyle.h"
#include "widgets/Texts.h"
#include "widgets/UiImages.h"

namespace {

constexpr int kTile = 58;
constexpr int kIcon = 30;
// 58 for the tile plus 34 for the gap above it and the title below, 92 in total.
constexpr int kItemHeight = kTile + 34;

// One grid entry: a rounded tile with the picture, the title under it.
class GridItemButton : public QAbstractButton {
 public:
  GridItemButton(const IconGridItem& item, QWidget* parent) : QAbstractButton(parent) {
    setText(item.title);
    setToolTip(item.title);
    // Tinted once here, so painting just draws the stored pixmap.
    picture_ = ui::tinted(ui::uiImage(item.image, kIcon), kit::textColor());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(kTile + 8, kItemHeight);
  }
  QSize sizeHint() const override { return QSize(kTile + 16, kItemHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile keeps its size and stays centred when the grid makes the button wider.
    QRect tile(width() / 2 - kTile / 2, 4, kTile, kTile);
    QColor fill = isDown() ? kit::pressedColor() : kit::raisedColor();
    // The button paints itself completely, so this lighter fill is what marks the keyboard focus.
    if (hasFocus()) fill = fill.lighter(125);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, 15, 15);
    if (!picture_.isNull()) {
      QSize s = picture_.deviceIndependentSize().toSize();
      // QRect::center rounds down for an even size, hence the + 1: in a tile at x 0, 58 wide, the
      // centre is 28, and a picture 30 wide starts at 28 - 15 + 1 = 14, leaving 14 on both sides.
      p.drawPixmap(tile.center().x() - s.width() / 2 + 1, tile.center().y() - s.height() / 2 + 1, picture_);
    }
    p.setPen(kit::textColor());
    p.setFont(kit::font(12));
    // At the minimum height of 92 the tile ends at 61, so the title gets the 25 pixels from 67
    // down.
    QRect label(0, tile.bottom() + 6, width(), height() - tile.bottom() - 6);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
               fontMetrics().elidedText(text(), Qt::ElideRight, width()));
  }

 private:
  QPixmap picture_;
};

}  // namespace

// A column count below 1 becomes 1, because the grid divides by it.
IconGridSheet::IconGridSheet(QWidget* over, const QString& title, const QList<IconGridItem>& items,
                             const QString& cancel, std::function<void(int)> done, int columns)
    : SheetOverlay(over, QColor(0, 0, 0, 120), 8, 8),
      title_(title),
      items_(items),
      columns_(std::max(1, columns)),
      done_(std::move(done)) {
  setObjectName("iconGridSheet");
  auto* column = new QVBoxLayout(sheet());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* group = new QFrame(sheet());
  group->setObjectName("gridCard");
  group->setStyleSheet(QString("#gridCard { background: %1; border-radius: 14px; }").arg(kit::surfaceColor().name()));
  auto* box = new QVBoxLayout(group);
  box->setContentsMargins(10, 14, 10, 12);
  box->setSpacing(12);
  if (!title.isEmpty()) {
    auto* t = new QLabel(title, group);
    t->setObjectName("sheetTitle");
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    t->setFont(kit::font(13, QFont::DemiBold));
    t->setStyleSheet(QString("color: %1; background: transparent;").arg(kit::secondaryTextColor().name(QColor::HexArgb)));
    box->addWidget(t);
  }
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(10);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new GridItemButton(items[i], group);
    connect(b, &QAbstractButton::clicked, this, [this, i] { tap(i); });
    itemWidgets_.append(b);
    // Fills row by row: with 4 columns, item 5 lands in row 1, column 1.
    grid->addWidget(b, i / columns_, i % columns_);
  }
  // Columns that a short list leaves empty get the same stretch, so two items stay at the left
  // instead of spreading over the sheet.
  for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
  box->addLayout(grid);
  column->addWidget(group);

  auto* cancelCard = new QFrame(sheet());
  cancelCard->setObjectName("gridCancelCard");
  cancelCard->setStyleSheet(
      QString("#gridCancelCard { background: %1; border-radius: 14px; }").arg(kit::surfaceColor().name()));
  auto* cancelBox = new QVBoxLayout(cancelCard);
  cancelBox->setContentsMargins(0, 0, 0, 0);
  cancelButton_ = new QPushButton(cancel.isEmpty() ? ui::L("Cancel") : cancel, cancelCard);
  cancelButton_->setFixedHeight(56);
  cancelButton_->setCursor(Qt::PointingHandCursor);
  cancelButton_->setAutoDefault(true);
  cancelButton_->setStyleSheet(
      QString("QPushButton { color: %1; background: transparent; border: none; font-size: 19px; font-weight: 600; }"
              "QPushButton:pressed { background: rgba(255,255,255,30); }"
              "QPushButton:focus { background: rgba(255,255,255,18); }")
          .arg(kit::tintColor().name()));
  // The constructor's text parameter hides the method of the same name, so this-> is needed.
  connect(cancelButton_, &QPushButton::clicked, this, [this] { this->cancel(); });
  cancelBox->addWidget(cancelButton_);
  column->addWidget(cancelCard);
}

IconGridSheet* IconGridSheet::show(QWidget* over, const QString& title, const QList<IconGridItem>& items,
                                   const QString& cancel, std::function<void(int)> done, int columns) {
  auto* sheet = new IconGridSheet(over, title, items, cancel, std::move(done), columns);
  sheet->present();
  return sheet;
}

IconGridSheet* IconGridSheet::current(QWidget* over) { return Overlay::newest<IconGridSheet>(over); }

QStringList IconGridSheet::itemTitles() const {
  QStringList out;
  for (const IconGridItem& item : items_) out.append(item.title);
  return out;
}

// Null for an index outside the grid.
QAbstractButton* IconGridSheet::itemWidget(int index) const { return itemWidgets_.value(index, nullptr); }

QWidget* IconGridSheet::initialFocus() { return cancelButton_; }

// With 3 items the accepted values are -1 to 2; others are ignored, as is a tap while the sheet is
// closing.
void IconGridSheet::tap(int index) {
  if (isClosing() || (index != kCancelled && (index < 0 || index >= items_.size()))) return;
  // Moved out and cleared, so the sheet no longer holds the completion once it starts to close.
  auto done = std::move(done_);
  done_ = nullptr;
  dismissOverlay([done, index] {
    if (done) done(index);
  });
}
