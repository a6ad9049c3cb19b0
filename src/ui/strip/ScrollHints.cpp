/*
 * Shows an arrow over the left and right end of a bar while more content lies on that side. The
 * constructor connects the bar's offset signal and filters events of the bar and its content view.
 * Both lead to update(), which reads the bar's state afresh, so no scroll position is kept here. A
 * tap runs through page(), which moves the bar.
 */
#include "strip/ScrollHints.h"

#include <QEvent>
#include <QToolButton>

#include "strip/StripScrollView.h"
#include "widgets/Texts.h"

namespace {
constexpr int kHintWidth = 24;
constexpr qreal kPageShare = 0.8;  // of the bar's width per tap

QToolButton* makeHint(StripScrollView* bar, const QString& arrow, bool leftEdge) {
  auto* b = new QToolButton(bar);
  b->setObjectName(leftEdge ? "scrollHintLeft" : "scrollHintRight");
  b->setText(arrow);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setToolTip(leftEdge ? ui::L("More tools to the left") : ui::L("More tools to the right"));
  // The colour is read once, when the hint is made. A later setBackgroundColor() does not reach
  // this style sheet, so the bar needs its colour before its hints.
  const QColor bg = bar->backgroundColor();
  const QString solid = QString("rgba(%1,%2,%3,255)").arg(bg.red()).arg(bg.green()).arg(bg.blue());
  const QString clear = QString("rgba(%1,%2,%3,0)").arg(bg.red()).arg(bg.green()).arg(bg.blue());
  b->setStyleSheet(QString("QToolButton { color: white; font-size: 20px; font-weight: bold; border: none;"
                           " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
                       .arg(leftEdge ? solid : clear, leftEdge ? clear : solid));
  b->hide();
  return b;
}
}  // namespace

ScrollHints::ScrollHints(StripScrollView* bar)
    : QObject(bar), bar_(bar), left_(makeHint(bar, QStringLiteral("‹"), true)),
      right_(makeHint(bar, QStringLiteral("›"), false)) {
  connect(left_, &QToolButton::clicked, this, [this] { page(-1); });
  connect(right_, &QToolButton::clicked, this, [this] { page(1); });
  connect(bar, &StripScrollView::contentOffsetChanged, this, [this] { update(); });
  bar->installEventFilter(this);
  // The content view is resized when the cells change.
  bar->contentView()->installEventFilter(this);
  update();
}

bool ScrollHints::eventFilter(QObject* watched, QEvent* event) {
  const bool watchedBar = bar_ && (watched == bar_ || watched == bar_->contentView());
  if (watchedBar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
                          event->type() == QEvent::Show))
    update();
  return QObject::eventFilter(watched, event);
}

void ScrollHints::update() {
  if (!bar_) return;
  const int h = bar_->height();
  left_->setGeometry(0, 0, kHintWidth, h);
  right_->setGeometry(bar_->width() - kHintWidth, 0, kHintWidth, h);
  const qreal offset = bar_->contentOffset();
  // Half a pixel of slack hides an arrow for a mere rounding remainder: with a maximum of 600,
  // offsets 0.3 and 599.7 count as the ends.
  left_->setVisible(offset > 0.5);
  right_->setVisible(offset < bar_->maxOffset() - 0.5);
  left_->raise();
  right_->raise();
}

void ScrollHints::page(int direction) {
  if (!bar_) return;
  // Counting from the target makes a tap during an animated move add to where that move ends. A
  // bar 500 wide at offset 100 goes to 500; setContentOffset() clamps at the ends.
  bar_->setContentOffset(bar_->targetOffset() + direction * bar_->width() * kPageShare, false);
  update();
}
