/*
 * Builds a bottom sheet from two rounded cards, one holding the optional title and the choices,
 * the other the cancel button, and reports a single result. Every way out, whether a choice, the
 * cancel button, an outside tap or Escape, goes through tap(), which starts the closing and hands
 * over the completion. show() creates the sheet and then presents it.
 */
#include "widgets/ActionSheet.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/KitStyle.h"
#include "widgets/Texts.h"

namespace {

constexpr int kRowHeight = 56;

QString buttonStyle(const QColor& colour, int weight) {
  return QString("QPushButton { color: %1; background: transparent; border: none; font-size: 19px; font-weight: %2; }"
                 "QPushButton:hover { background: rgba(255,255,255,10); }"
                 "QPushButton:pressed { background: rgba(255,255,255,30); }"
                 "QPushButton:focus { background: rgba(255,255,255,18); }")
      .arg(colour.name(), QString::number(weight));
}

// The style is tied to the object name so that only the card gets the background and rounding; a
// bare rule would also reach the label, lines and buttons inside it.
QFrame* card(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setObjectName("sheetCard");
  f->setStyleSheet(QString("#sheetCard { background: %1; border-radius: 14px; }").arg(kit::surfaceColor().name()));
  return f;
}

// HexArgb keeps the colour's alpha, which a plain name() would drop.
QFrame* hairline(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QString("background: %1; border: none;").arg(kit::separatorColor().name(QColor::HexArgb)));
  return line;
}

}  // namespace

ActionSheet::ActionSheet(QWidget* over, const QString& title, const QStringList& buttons, const QString& cancel,
                         std::function<void(int)> done, int destructive)
    : SheetOverlay(over, QColor(0, 0, 0, 120), 8, 8),
      title_(title),
      buttons_(buttons),
      cancel_(cancel.isEmpty() ? ui::L("Cancel") : cancel),
      destructive_(destructive),
      done_(std::move(done)) {
  setObjectName("actionSheet");
  auto* column = new QVBoxLayout(sheet());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  QFrame* group = card(sheet());
  auto* rows = new QVBoxLayout(group);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  if (!title.isEmpty()) {
    auto* t = new QLabel(title, group);
    t->setObjectName("sheetTitle");
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    t->setContentsMargins(16, 14, 16, 14);
    t->setFont(kit::font(13, QFont::DemiBold));
    t->setStyleSheet(QString("color: %1; background: transparent;").arg(kit::secondaryTextColor().name(QColor::HexArgb)));
    rows->addWidget(t);
  }
  for (int i = 0; i < buttons.size(); ++i) {
    // A line goes above each row except a first row with no title over it: three buttons get two
    // lines without a title and three with one.
    if (i > 0 || !title.isEmpty()) rows->addWidget(hairline(group));
    auto* b = new QPushButton(buttons[i], group);
    b->setFixedHeight(kRowHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(true);
    // A destructive index of -1 equals no i, so no button turns red.
    b->setStyleSheet(buttonStyle(i == destructive ? kit::destructiveColor() : kit::textColor(), 400));
    connect(b, &QPushButton::clicked, this, [this, i] { tap(i); });
    buttonWidgets_.append(b);
    rows->addWidget(b);
  }
  // Without title or buttons the group must be deleted, since it is already a child of the sheet
  // and would stay there outside the layout.
  if (!buttons.isEmpty() || !title.isEmpty()) column->addWidget(group);
  else delete group;

  QFrame* cancelCard = card(sheet());
  auto* cancelBox = new QVBoxLayout(cancelCard);
  cancelBox->setContentsMargins(0, 0, 0, 0);
  cancelButton_ = new QPushButton(cancel_, cancelCard);
  cancelButton_->setObjectName("sheetCancel");
  cancelButton_->setFixedHeight(kRowHeight);
  cancelButton_->setCursor(Qt::PointingHandCursor);
  cancelButton_->setAutoDefault(true);
  cancelButton_->setStyleSheet(buttonStyle(kit::tintColor(), 600));
  // The explicit this-> is needed because the constructor's cancel parameter hides the method of
  // that name.
  connect(cancelButton_, &QPushButton::clicked, this, [this] { this->cancel(); });
  cancelBox->addWidget(cancelButton_);
  column->addWidget(cancelCard);
}

ActionSheet* ActionSheet::show(QWidget* over, const QString& title, const QStringList& buttons, const QString& cancel,
                               std::function<void(int)> done, int destructive) {
  auto* sheet = new ActionSheet(over, title, buttons, cancel, std::move(done), destructive);
  sheet->present();
  return sheet;
}

ActionSheet* ActionSheet::current(QWidget* over) { return Overlay::newest<ActionSheet>(over); }

QPushButton* ActionSheet::buttonWidget(int index) const { return buttonWidgets_.value(index, nullptr); }

// Focus starts on cancel, so Return pressed straight away picks none of the choices.
QWidget* ActionSheet::initialFocus() { return cancelButton_; }

// Ignores an index that is neither a button nor kCancelled, and any tap once closing has begun.
// The completion is moved out and cleared first, so it can be handed on only once; the lambda
// holds its own copy and does not rely on the sheet's members.
void ActionSheet::tap(int index) {
  if (isClosing() || (index != kCancelled && (index < 0 || index >= buttons_.size()))) return;
  auto done = std::move(done_);
  done_ = nullptr;
  dismissOverlay([done, index] {
    if (done) done(index);
  });
}
