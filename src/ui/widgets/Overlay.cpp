/*
 * Covers a window with a widget that takes its input, and keeps a process-wide list that tells
 * which windows are covered. Construction lists the overlay and hooks the host's resizes;
 * present() lays it out, shows it and moves the focus; dismissOverlay() undoes this in a fixed
 * order and leaves the deletion to the event loop. Mouse and key events stop at the overlay by
 * being accepted, while shortcuts need an application-wide filter that consults the same list.
 */
#include "widgets/Overlay.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcutEvent>

#include "widgets/KitAnimation.h"
#include "widgets/WindowMetrics.h"

namespace {

// Oldest first, across all windows. The entries are QPointers, so one whose overlay is gone reads
// as null.
QList<QPointer<Overlay>>& registry() {
  static QList<QPointer<Overlay>> list;
  return list;
}

QWidget* windowOf(QWidget* any) {
  if (any != nullptr) return any->window();
  return WindowMetrics::window();
}

// Swallows window shortcuts (QShortcut / QAction) of windows covered by an
// overlay, whatever has the focus.
class ShortcutBlocker : public QObject {
 public:
  static void install() {
    static ShortcutBlocker* blocker = nullptr;
    if (blocker == nullptr && qApp != nullptr) {
      blocker = new ShortcutBlocker(qApp);
      qApp->installEventFilter(blocker);
    }
  }

 protected:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut || registry().isEmpty()) return false;
    QObject* owner = watched;
    while (owner != nullptr && !owner->isWidgetType()) owner = owner->parent();
    // A shortcut's target need not be a widget, so the nearest widget among its parents decides
    // the window; without one, the active window does.
    QWidget* window = owner != nullptr ? static_cast<QWidget*>(owner)->window() : QApplication::activeWindow();
    if (window == nullptr) return false;
    for (Overlay* o : Overlay::showing(window)) {
      // Shortcuts that belong to the overlay itself still work.
      if (owner != nullptr && (owner == o || o->isAncestorOf(static_cast<QWidget*>(owner)))) return false;
    }
    // Returning true here drops the event before its target sees it.
    return Overlay::isBlocking(window);
  }
};

}  // namespace

Overlay::Overlay(QWidget* over, const QColor& dim) : QWidget(nullptr), dim_(dim) {
  over_ = over;
  host_ = windowOf(over);
  if (host_) {
    setParent(host_);
    setGeometry(host_->rect());
    host_->installEventFilter(this);
  } else {
    resize(WindowMetrics::screenRect().size());
  }
  setAttribute(Qt::WA_StyledBackground, false);
  setFocusPolicy(Qt::StrongFocus);
  // An explicit hide keeps the host from showing this child along with itself before present() is
  // called.
  hide();
  registry().append(this);
  ShortcutBlocker::install();
}

// Needed for an overlay deleted without dismissOverlay(), for example along with its host window;
// after a dismissal it finds nothing to remove.
Overlay::~Overlay() { registry().removeAll(this); }

QList<Overlay*> Overlay::showing(QWidget* any) {
  QWidget* window = windowOf(any);
  QList<Overlay*> out;
  for (const QPointer<Overlay>& o : registry()) {
    if (o && !o->closing_ && o->host_ == window) out.append(o.data());
  }
  return out;
}

bool Overlay::isBlocking(QWidget* any) { return !showing(any).isEmpty(); }

// Raising oldest first leaves the newest on top.
void Overlay::raiseAll(QWidget* window) {
  for (Overlay* o : showing(window)) o->raise();
}

// The layout happens here and not in the constructor, where a subclass's layoutContent() could not
// be reached yet. The old focus has to be read before initialFocus() takes it.
void Overlay::present() {
  if (host_) setGeometry(host_->rect());
  layoutContent();
  previousFocus_ = QApplication::focusWidget();
  show();
  raise();
  if (QWidget* f = initialFocus()) f->setFocus(Qt::OtherFocusReason);
  if (ui::animationsEnabled()) animateIn();
}

// A second call does nothing, and its `after` is dropped. The overlay leaves the list first, so
// `after` already finds the window unblocked and the focus returned, and may show another overlay.
// It does not wait for the exit animation.
void Overlay::dismissOverlay(std::function<void()> after) {
  if (closing_) return;
  closing_ = true;
  registry().removeAll(this);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  if (previousFocus_ && previousFocus_->isVisible()) {
    previousFocus_->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* under = over_ ? over_.data() : host_.data(); under != nullptr && under->isVisible()) {
    // What had the focus is gone (a closed file dialog, an overlay before this
    // one): the screen underneath takes it, so its keys work again at once.
    under->setFocus(Qt::OtherFocusReason);
  }
  // The guarded pointer makes a late call harmless if the overlay was deleted during its
  // animation.
  auto finish = [self = QPointer<Overlay>(this)] {
    if (self) {
      self->hide();
      self->deleteLater();
    }
  };
  if (ui::animationsEnabled() && isVisible()) animateOut(finish);
  else finish();
  if (after) after();
}

void Overlay::animateIn() {
  auto* effect = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(effect);
  auto* anim = new QPropertyAnimation(effect, "opacity", this);
  anim->setDuration(ui::kTransitionMs * 3 / 4);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  connect(anim, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// An override has to call `done` in the end, since that is what hides and deletes the overlay.
void Overlay::animateOut(std::function<void()> done) {
  auto* effect = new QGraphicsOpacityEffect(this);
  setGraphicsEffect(effect);
  auto* anim = new QPropertyAnimation(effect, "opacity", this);
  anim->setDuration(ui::kTransitionMs * 3 / 4);
  anim->setStartValue(1.0);
  anim->setEndValue(0.0);
  connect(anim, &QPropertyAnimation::finished, this, [done] { done(); });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

bool Overlay::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Keys typed while the overlay shows are the overlay's, never a
      // shortcut of the screens under it.
      event->accept();
      return true;
    // An ignored wheel event would travel on to the parent, which is the covered window.
    case QEvent::Wheel:
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) {
    setGeometry(host_->rect());
    layoutContent();
  }
  return QWidget::eventFilter(watched, event);
}

void Overlay::paintEvent(QPaintEvent*) {
  if (dim_.alpha() == 0) return;
  QPainter p(this);
  p.fillRect(rect(), dim_);
}

void Overlay::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // A tap outside needs both press and release outside the content, so a drag that starts on the
  // content and ends beside it does not count.
  pressedOutside_ = !contentRect().contains(event->position().toPoint());
}

void Overlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  bool outside = pressedOutside_ && !contentRect().contains(event->position().toPoint());
  pressedOutside_ = false;
  if (outside) tappedOutside();
}

void Overlay::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (event->key() == Qt::Key_Escape) escapePressed();
}

bool Overlay::focusNextPrevChild(bool next) {
  // Tab moves between the overlay's own controls only.
  QList<QWidget*> chain;
  // The focus chain is a ring through the whole window, so the walk ends when it is back at the
  // overlay.
  for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain.append(w);
  }
  // True without a move keeps the focus from leaving for the widgets underneath.
  if (chain.isEmpty()) return true;
  int at = chain.indexOf(QApplication::focusWidget());
  int n = static_cast<int>(chain.size());
  // Adding n - 1 steps back without going negative: with three controls, back from 0 gives (0 + 2)
  // % 3 = 2. With none focused, Tab starts at the first and Backtab at the last.
  int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}
