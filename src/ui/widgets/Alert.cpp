/*
 * Shows a fixed-width card centred over the window, with texts above and buttons below, and passes
 * the chosen index to a completion. The constructor builds all widgets once; layoutContent() then
 * sizes and centres the card, shortening the message area when the window is low. cancelIndex()
 * decides which button is bold, which Escape taps and which gets the first focus. Clicks and
 * Escape both end in tap(), which closes the alert before the completion runs.
 */
#include "widgets/Alert.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/ColorConfig.h"
#include "widgets/Texts.h"

namespace {
constexpr int kWidth = 280;
constexpr int kButtonHeight = 46;
// 280 less 18 on either side gives 244, the width at which the message wraps. It must match the
// side margins of the texts layout, or the measured message height will be wrong.
constexpr int kTextWidth = kWidth - 2 * 18;  // inside the texts' margins
constexpr int kWindowMargin = 16;            // kept free around the card
constexpr int kMinMessageHeight = 40;

QFrame* hairline(QWidget* parent, bool vertical) {
  auto* line = new QFrame(parent);
  line->setStyleSheet("background: rgba(255,255,255,38); border: none;");
  if (vertical) line->setFixedWidth(1);
  else line->setFixedHeight(1);
  return line;
}
}  // namespace

// The alert owns this record, but not the widgets it points to: those are children of the alert
// and go with it.
struct Alert::Private {
  QString title;
  QString message;
  QStringList buttons;
  std::function<void(int)> done;
  QFrame* card = nullptr;
  QLabel* messageLabel = nullptr;
  QScrollArea* messageScroll = nullptr;
  QList<QPushButton*> buttonWidgets;
};

Alert::Alert(QWidget* window, const QString& title, const QString& message, const QStringList& buttons,
             std::function<void(int)> done)
    : Overlay(window, QColor(0, 0, 0, 110)), d_(new Private) {
  d_->title = title;
  d_->message = message;
  // Filled before the buttons are built, because cancelIndex() and the loop below read this list
  // and not the parameter.
  d_->buttons = buttons.isEmpty() ? QStringList{ui::L("OK")} : buttons;
  d_->done = std::move(done);
  setObjectName("alert");

  d_->card = new QFrame(this);
  d_->card->setObjectName("alertCard");
  d_->card->setStyleSheet("#alertCard { background: rgb(40,43,54); border-radius: 14px; }");
  auto* box = new QVBoxLayout(d_->card);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(18, 20, 18, 18);
  texts->setSpacing(6);
  if (!title.isEmpty()) {
    auto* t = new QLabel(title, d_->card);
    t->setObjectName("alertTitle");
    t->setWordWrap(true);
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet("color: white; background: transparent; font-size: 17px; font-weight: 600;");
    texts->addWidget(t);
  }
  if (!message.isEmpty()) {
    auto* m = new QLabel(message, d_->card);
    m->setObjectName("alertMessage");
    m->setWordWrap(true);
    m->setAlignment(Qt::AlignCenter);
    m->setStyleSheet("color: rgba(255,255,255,200); background: transparent; font-size: 13px;");
    m->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long message (the About box's credits) scrolls inside the card
    // rather than running off a small window.
    auto* scroll = new QScrollArea(d_->card);
    scroll->setObjectName("alertScroll");
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab moves between the buttons
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(m);
    d_->messageLabel = m;
    d_->messageScroll = scroll;
    texts->addWidget(scroll);
  }
  box->addLayout(texts);

  // Exactly two buttons share one row with an upright line between them; one button, or three and
  // more, are stacked with a line above each.
  const bool sideBySide = d_->buttons.size() == 2;
  QBoxLayout* row = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
  row->setSpacing(0);
  row->setContentsMargins(0, 0, 0, 0);
  const int cancel = cancelIndex();
  for (int i = 0; i < d_->buttons.size(); ++i) {
    // Side by side, only the first pass adds the line across, which then spans both buttons.
    if (!sideBySide || i == 0) box->addWidget(hairline(d_->card, false));
    if (sideBySide && i == 1) row->addWidget(hairline(d_->card, true));
    auto* b = new QPushButton(d_->buttons[i], d_->card);
    b->setFixedHeight(kButtonHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoDefault(true);  // Return taps the focused button
    const QString weight = i == cancel ? "600" : "400";
    b->setStyleSheet(QString("QPushButton { color: %1; background: transparent; border: none; font-size: 17px;"
                             " font-weight: %2; padding: 0 8px; }"
                             "QPushButton:hover { background: rgba(255,255,255,14); }"
                             "QPushButton:pressed { background: rgba(255,255,255,34); }"
                             "QPushButton:focus { background: rgba(255,255,255,22); }")
                         .arg(ColorConfig::mainTintColor().name(), weight));
    connect(b, &QPushButton::clicked, this, [this, i] { tap(i); });
    d_->buttonWidgets.append(b);
    // Equal stretch gives both buttons the same share of the width, whatever their text lengths.
    if (sideBySide) row->addWidget(b, 1);
    else box->addWidget(b);
  }
  // An unused row was never given a parent, so nothing else would free it.
  if (sideBySide) box->addLayout(row);
  else delete row;
  d_->card->setFixedWidth(kWidth);
}

Alert::~Alert() { delete d_; }

Alert* Alert::show(QWidget* over, const QString& title, const QString& message, const QStringList& buttons,
                   std::function<void(int)> done) {
  auto* alert = new Alert(over, title, message, buttons, std::move(done));
  alert->present();
  return alert;
}

Alert* Alert::current(QWidget* over) { return Overlay::newest<Alert>(over); }

QString Alert::title() const { return d_->title; }
QString Alert::message() const { return d_->message; }
QStringList Alert::buttons() const { return d_->buttons; }

QPushButton* Alert::buttonWidget(int index) const {
  return index >= 0 && index < d_->buttonWidgets.size() ? d_->buttonWidgets[index] : nullptr;
}

// The isClosing() test and the cleared completion make the first tap the only one that counts,
// even if a second click arrives while the alert is closing. The index is checked against the
// stored list, so the substituted OK button answers to 0.
void Alert::tap(int index) {
  if (index < 0 || index >= d_->buttons.size() || isClosing()) return;
  auto done = std::move(d_->done);
  d_->done = nullptr;
  dismissOverlay([done, index] {
    if (done) done(index);
  });
}

// Tries the words in list order, not button order, each first localised and then in English. With
// "OK" and "Cancel" the result is 1, because "Cancel" is looked for before "OK". A single button
// counts as the cancel button whatever it says; otherwise no match gives -1.
int Alert::cancelIndex() const {
  static const QStringList cancels = {"Cancel", "NO", "No", "Close", "OK"};
  for (const QString& c : cancels) {
    int at = static_cast<int>(d_->buttons.indexOf(ui::L(c.toUtf8().constData())));
    if (at < 0) at = static_cast<int>(d_->buttons.indexOf(c));
    if (at >= 0) return at;
  }
  return d_->buttons.size() == 1 ? 0 : -1;
}

void Alert::layoutContent() {
  if (d_->messageScroll != nullptr) {
    // The whole message when it fits; otherwise as much as leaves the card
    // inside the window, the rest under the scroll bar.
    const int natural = d_->messageLabel->heightForWidth(kTextWidth);
    // The full height is set first because the card's size hint has to include the whole message;
    // a height left by an earlier, smaller window would falsify it.
    d_->messageScroll->setFixedHeight(natural);
    d_->card->adjustSize();
    const int over = d_->card->sizeHint().height() - (height() - 2 * kWindowMargin);
    // In a window 400 high the card may take 368. If it wants 500, it is 132 over, and a message
    // of 300 is cut to 168. A message of 150 would be left with 18 and is held at 40 instead.
    if (over > 0) d_->messageScroll->setFixedHeight(std::max(kMinMessageHeight, natural - over));
  }
  d_->card->adjustSize();
  QSize s = d_->card->sizeHint();
  s.setWidth(kWidth);
  d_->card->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

QRect Alert::contentRect() const { return d_->card->geometry(); }

QWidget* Alert::initialFocus() {
  int cancel = cancelIndex();
  // Without a cancel button the last one gets the focus.
  int i = cancel >= 0 ? cancel : static_cast<int>(d_->buttonWidgets.size()) - 1;
  return d_->buttonWidgets.value(i, nullptr);
}

void Alert::escapePressed() {
  int cancel = cancelIndex();
  // With several buttons and no cancel word among them, Escape does nothing and the user has to
  // choose.
  if (cancel >= 0) tap(cancel);
}
