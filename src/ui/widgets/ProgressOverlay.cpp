/*
 * Shows a dark card that spins, reports a percentage with a bar, or ends on a success or error
 * mark. The setters store their value and go through refresh(), which picks the visible labels,
 * runs or stops the spinner timer, and lays out and repaints the card. The card keeps only its
 * spin angle and reads everything else from its owner while painting. Both mark endings pass
 * through finishWith() and then dismiss(), so the mark stays up for the delay before the overlay
 * goes.
 */
#include "widgets/ProgressOverlay.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "widgets/KitStyle.h"
#include "widgets/Texts.h"

namespace {
constexpr int kCardMin = 150;
constexpr int kCardMaxWidth = 260;
constexpr int kGraphic = 56;

// Wrapped labels grow taller as the card narrows, so the height is asked for the given width
// whenever the layout supports it.
int textHeight(QLayout* layout, int width) {
  return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}
}  // namespace

// The card: a rounded dark box whose top part draws the spinner, the
// percentage with its bar, or the success / error mark.
class ProgressOverlay::Card : public QWidget {
 public:
  explicit Card(ProgressOverlay* owner) : QWidget(owner), owner_(owner) {}
  // Degrees, stepped by 30 and wrapped at 360 by the owner's timer.
  int angle = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 30, 38, 240));
    p.drawRoundedRect(rect(), 14, 14);
    // The graphic's square starts 20 below the card's top; the layout's top margin of 20 + 56 + 12
    // = 88 keeps the labels clear of it.
    const QRect g(width() / 2 - kGraphic / 2, 20, kGraphic, kGraphic);
    const QColor white = kit::textColor();
    switch (owner_->state()) {
      case State::Success: {
        p.setPen(QPen(kit::tintColor(), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(g.adjusted(2, 2, -2, -2));
        QPainterPath tick;
        tick.moveTo(g.left() + 16, g.top() + 29);
        tick.lineTo(g.left() + 25, g.top() + 38);
        tick.lineTo(g.left() + 41, g.top() + 20);
        p.setPen(QPen(white, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        break;
      }
      case State::Error: {
        p.setPen(QPen(kit::destructiveColor(), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(g.adjusted(2, 2, -2, -2));
        p.setPen(QPen(white, 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(g.topLeft() + QPoint(19, 19), g.bottomRight() - QPoint(19, 19));
        p.drawLine(QPoint(g.right() - 19, g.top() + 19), QPoint(g.left() + 19, g.bottom() - 19));
        break;
      }
      case State::Working:
        if (owner_->showsFraction()) {
          p.setPen(white);
          p.setFont(kit::font(26, QFont::DemiBold));
          p.drawText(QRect(0, g.top(), width(), 38), Qt::AlignCenter, owner_->percentText());
          const QRectF bar(20, g.top() + 46, width() - 40, 5);
          p.setPen(Qt::NoPen);
          p.setBrush(QColor(255, 255, 255, 40));
          p.drawRoundedRect(bar, 2.5, 2.5);
          p.setBrush(kit::tintColor());
          // The fraction is already clamped to 0..1, so the fill cannot run past its track.
          p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * owner_->fraction(), bar.height()), 2.5, 2.5);
        } else {
          // Twelve spokes fading behind the leading one.
          p.translate(g.center());
          for (int i = 0; i < 12; ++i) {
            // At angle 0 spoke 0 gets 255, spoke 1 gets 237 and spoke 11 gets 57; at angle 30 the
            // 255 moves to spoke 1. Adding 12 keeps the remainder from going negative.
            int alpha = 255 - ((12 + i - angle / 30) % 12) * 18;
            p.setPen(QPen(QColor(255, 255, 255, std::max(40, alpha)), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -14), QPointF(0, -25));
            p.rotate(30);
          }
        }
        break;
    }
  }

 private:
  ProgressOverlay* owner_;
};

ProgressOverlay::ProgressOverlay(QWidget* over) : Overlay(over, QColor(0, 0, 0, 70)) {
  setObjectName("progressOverlay");
  card_ = new Card(this);
  auto* box = new QVBoxLayout(card_);
  box->setContentsMargins(16, 20 + kGraphic + 12, 16, 18);
  box->setSpacing(4);
  title_ = new QLabel(card_);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  title_->setFont(kit::font(16, QFont::DemiBold));
  title_->setStyleSheet("color: white; background: transparent;");
  status_ = new QLabel(card_);
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  status_->setFont(kit::font(14));
  status_->setStyleSheet("color: rgba(255,255,255,215); background: transparent;");
  box->addWidget(title_);
  box->addWidget(status_);
  spin_ = new QTimer(this);
  // Twelve steps of 80 ms make one turn in 960 ms.
  spin_->setInterval(80);
  connect(spin_, &QTimer::timeout, this, [this] {
    card_->angle = (card_->angle + 30) % 360;
    card_->update();
  });
  // Must come last: refresh() uses the labels, the timer and the card's layout.
  refresh();
}

ProgressOverlay::~ProgressOverlay() = default;

ProgressOverlay* ProgressOverlay::show(QWidget* over, const QString& status, const QString& title) {
  auto* hud = new ProgressOverlay(over);
  hud->title_->setText(title);
  hud->status_->setText(status);
  // The texts were set on the labels directly, so the card is sized once here, before it is
  // presented.
  hud->refresh();
  hud->present();
  return hud;
}

ProgressOverlay* ProgressOverlay::current(QWidget* over) { return Overlay::newest<ProgressOverlay>(over); }

QString ProgressOverlay::status() const { return status_->text(); }
QString ProgressOverlay::title() const { return title_->text(); }

void ProgressOverlay::setStatus(const QString& status) {
  status_->setText(status);
  refresh();
}

void ProgressOverlay::setTitle(const QString& title) {
  title_->setText(title);
  refresh();
}

void ProgressOverlay::setFraction(double fraction) {
  // NaN would pass through the clamp unchanged, and converting it to an int for the percentage is
  // undefined.
  if (std::isnan(fraction)) fraction = 0;
  fraction_ = std::clamp(fraction, 0.0, 1.0);
  showsFraction_ = true;
  refresh();
}

QString ProgressOverlay::percentText() const {
  if (!showsFraction_) return {};
  // Rounds down, so 0.999 reads 99% and not 100%. The small addition absorbs binary error: 0.29 *
  // 100 comes out just under 29 and would otherwise read 28%.
  return QString("%1%").arg(static_cast<int>(std::floor(fraction_ * 100 + 1e-9)));
}

void ProgressOverlay::dismiss(int delayMs, std::function<void()> done) {
  if (isClosing()) return;
  // Set even without a delay and not cleared again; from here on finishWith() ignores further
  // results.
  scheduled_ = true;
  auto go = [this, done = std::move(done)]() mutable { dismissOverlay(std::move(done)); };
  // With the overlay as the timer's context, the call is dropped if the overlay is destroyed
  // before the delay ends.
  if (delayMs <= 0) go();
  else QTimer::singleShot(delayMs, this, std::move(go));
}

void ProgressOverlay::dismissWithSuccess(const QString& text, int delayMs, std::function<void()> done) {
  finishWith(State::Success, text, delayMs, std::move(done));
}

void ProgressOverlay::dismissWithError(const QString& text, int delayMs, std::function<void()> done) {
  finishWith(State::Error, text, delayMs, std::move(done));
}

void ProgressOverlay::finishWith(State state, const QString& text, int delayMs, std::function<void()> done) {
  // The first outcome wins: a later success or error changes neither the mark nor the text, and
  // its completion is not run.
  if (isClosing() || scheduled_) return;
  state_ = state;
  title_->setText(text);
  status_->clear();
  refresh();
  dismiss(delayMs, std::move(done));
}

void ProgressOverlay::refresh() {
  title_->setVisible(!title_->text().isEmpty());
  status_->setVisible(!status_->text().isEmpty());
  if (state_ == State::Working && !showsFraction_) {
    // Restarting a running timer would reset its interval, so status updates arriving faster than
    // every 80 ms would freeze the spinner.
    if (!spin_->isActive()) spin_->start();
  } else {
    spin_->stop();
  }
  layoutContent();
  // A new fraction or state may leave the geometry unchanged, so the repaint is requested
  // explicitly.
  card_->update();
}

void ProgressOverlay::layoutContent() {
  int textWidth = 0;
  // isHidden() reports only an explicit hide, so the texts are measured correctly even before the
  // overlay is on screen. The 32 covers the two side margins of 16.
  for (QLabel* l : {title_, status_})
    if (!l->isHidden()) textWidth = std::max(textWidth, l->fontMetrics().horizontalAdvance(l->text()) + 32);
  // In a window 240 wide the upper limit is 200, so a text needing 300 wraps at 200. The inner
  // maximum keeps that limit from dropping below 150, as the clamp requires.
  int w = std::clamp(textWidth, kCardMin, std::min(kCardMaxWidth, std::max(kCardMin, width() - 40)));
  // With neither text nor button the card shrinks to 20 + 56 + 22 = 98 high; a button alone still
  // needs the layout's height.
  const bool noText = title_->isHidden() && status_->isHidden() && cancel_ == nullptr;
  int h = noText ? 20 + kGraphic + 22 : std::max(130, textHeight(card_->layout(), w));
  card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

QRect ProgressOverlay::contentRect() const { return card_->geometry(); }

void ProgressOverlay::setCancelAction(std::function<void()> cancel) {
  cancelAction_ = std::move(cancel);
  // A new action re-arms cancelling, even after an earlier request.
  cancelRequested_ = false;
  if (!cancelAction_) {
    delete cancel_;
    cancel_ = nullptr;
    refresh();
    return;
  }
  if (cancel_ == nullptr) {
    cancel_ = new QPushButton(ui::L("Cancel"), card_);
    cancel_->setObjectName("progressCancel");
    cancel_->setCursor(Qt::PointingHandCursor);
    cancel_->setFocusPolicy(Qt::StrongFocus);
    cancel_->setMinimumHeight(34);
    cancel_->setFont(kit::font(15, QFont::DemiBold));
    cancel_->setStyleSheet(QString("QPushButton { color: white; background: rgba(255,255,255,38); border: none;"
                                   " border-radius: 8px; padding: 4px 18px; }"
                                   " QPushButton:pressed { background: rgba(255,255,255,70); }"
                                   " QPushButton:disabled { color: rgba(255,255,255,110); }"));
    auto* box = static_cast<QVBoxLayout*>(card_->layout());
    box->addSpacing(8);
    box->addWidget(cancel_, 0, Qt::AlignHCenter);
    // Clicks take the same path as Escape, so both share one guard against repeated requests.
    connect(cancel_, &QPushButton::clicked, this, [this] { escapePressed(); });
  }
  cancel_->setEnabled(true);
  cancel_->show();
  refresh();
}

void ProgressOverlay::escapePressed() {
  if (!cancelAction_ || cancelRequested_ || state_ != State::Working) return;
  // Recorded before the action runs, so another Escape during it is ignored.
  cancelRequested_ = true;
  if (cancel_) cancel_->setEnabled(false);
  // Runs a copy, because the action may replace cancelAction_ while it is still executing.
  std::function<void()> cancel = cancelAction_;
  cancel();
}
