/*
 * Keeps a list of screens under a bar and links stacks into a presentation chain through
 * presented_ and presenting_. push, pop, present and dismiss share one shape: end the running
 * transition, change the lists and links, call the "will" hooks, then build a finish closure that
 * hides or deletes what left and calls the "did" hooks. The closure runs at once, or goes through
 * runTransition and finishTransition when the change is animated. live_ records whether the top
 * screen has appeared, so show and hide events don't repeat hooks that these methods already
 * called.
 */
#include "widgets/NavigationStack.h"

#include <QEvent>
#include <QKeyEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include "widgets/KitAnimation.h"
#include "widgets/LayoutMetrics.h"
#include "widgets/NavigationBar.h"
#include "widgets/Overlay.h"
#include "widgets/Screen.h"
#include "widgets/WindowMetrics.h"

namespace {

// Moves w to the start position before returning, so it isn't painted at its end position before
// the first animation step. The animation is neither started nor given a parent here: it has to go
// to a group or to runTransition, which see to its deletion.
QPropertyAnimation* slide(QWidget* w, QPoint from, QPoint to, QEasingCurve::Type curve = QEasingCurve::OutCubic) {
  auto* a = new QPropertyAnimation(w, "pos");
  a->setDuration(ui::kTransitionMs);
  a->setStartValue(from);
  a->setEndValue(to);
  a->setEasingCurve(curve);
  w->move(from);
  return a;
}

}  // namespace

NavigationStack::NavigationStack(Screen* root, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setFocusPolicy(Qt::StrongFocus);
  bar_ = new NavigationBar(this);
  connect(bar_, &NavigationBar::backTapped, this, [this] { pop(); });
  if (root != nullptr) {
    adopt(root);
    screens_.append(root);
    updateBar();
  }
}

// Clearing the presenter's link lets its hooks and focus handling work again even when this stack
// is deleted without dismiss.
NavigationStack::~NavigationStack() {
  if (presenting_ && presenting_->presented_ == this) presenting_->presented_ = nullptr;
  if (host_) host_->removeEventFilter(this);
  // The bar hands the top screen's title view back before the screens go.
  bar_->showItems(nullptr, false);
}

Screen* NavigationStack::rootScreen() const {
  QList<Screen*> list = screens();
  return list.isEmpty() ? nullptr : list.first();
}

Screen* NavigationStack::topScreen() const {
  QList<Screen*> list = screens();
  return list.isEmpty() ? nullptr : list.last();
}

// The entries are guarded pointers, so a screen deleted elsewhere leaves a null in screens_. Nulls
// are skipped here, which makes depth(), rootScreen() and topScreen() count live screens only,
// while screens_ itself may be longer.
QList<Screen*> NavigationStack::screens() const {
  QList<Screen*> out;
  for (const QPointer<Screen>& s : screens_)
    if (s) out.append(s.data());
  return out;
}

QRect NavigationStack::contentRect() const {
  int top = bar_->height();
  return QRect(0, top, width(), std::max(0, height() - top));
}

QRect NavigationStack::screenRect(const Screen* screen) const {
  if (screen != nullptr && screen->barHidden()) return rect();
  return contentRect();
}

void NavigationStack::adopt(Screen* screen) {
  screen->setParent(this);
  screen->stack_ = this;
  screen->hide();
  // Only the top screen's items are in the bar, so a change in a covered screen is ignored; its
  // items are read when it becomes the top again.
  connect(screen, &Screen::navItemChanged, this, [this, s = QPointer<Screen>(screen)] {
    if (s && s == topScreen()) updateBar();
  });
}

void NavigationStack::updateBar() {
  Screen* top = topScreen();
  bar_->setGeometry(0, 0, width(), layout::navBarHeight());
  bar_->showItems(top, depth() > 1);
  bar_->setVisible(top == nullptr || !top->barHidden());
  bar_->raise();
  // During a slide the animation owns the position, so setting the geometry here would make the
  // screen jump.
  if (top != nullptr && !inTransition()) top->setGeometry(screenRect(top));
}

void NavigationStack::relayout() {
  bar_->setGeometry(0, 0, width(), layout::navBarHeight());
  for (Screen* s : screens()) s->setGeometry(screenRect(s));
}

// While another stack covers this one its screens aren't seen, so changes to them must stay
// silent.
bool NavigationStack::hooksLive() const { return live_ && !presented_; }

bool NavigationStack::inTransition() const { return static_cast<bool>(finishTransition_); }

// Any earlier transition must be ended first, because its finish closure would be overwritten and
// lost. A stored closure is also what inTransition() tests for.
void NavigationStack::runTransition(QAbstractAnimation* animation, std::function<void()> finish) {
  transition_ = animation;
  finishTransition_ = std::move(finish);
  connect(animation, &QAbstractAnimation::finished, this, [this] { finishTransition(); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationStack::finishTransition() {
  if (transition_) {
    QAbstractAnimation* a = transition_;
    transition_ = nullptr;
    // Jumping to the end emits finished, which would re-enter this method; disconnecting first
    // prevents that.
    a->disconnect(this);
    // Jump to the end state before stopping.
    a->setCurrentTime(a->totalDuration());
    a->stop();
    a->deleteLater();
  }
  if (finishTransition_) {
    // The closure is taken out and the member cleared before the call, so inTransition() is
    // already false inside it, and a hook that starts another transition doesn't have its closure
    // wiped afterwards.
    auto finish = std::move(finishTransition_);
    finishTransition_ = nullptr;
    finish();
  }
}

void NavigationStack::push(Screen* screen, bool animated) {
  if (screen == nullptr || screens().contains(screen)) return;
  finishTransition();
  QPointer<Screen> old = topScreen();
  adopt(screen);
  screens_.append(screen);
  // Sampled once, so that each "will" hook gets its matching "did" hook even if the stack is
  // hidden or covered during the slide.
  const bool hooks = hooksLive();
  if (hooks && old) old->viewWillDisappear();
  if (hooks) screen->viewWillAppear();
  updateBar();
  screen->setGeometry(screenRect(screen));
  screen->show();
  screen->raise();
  bar_->raise();
  QPointer<Screen> incoming = screen;
  auto finish = [this, old, incoming, hooks] {
    if (old && old != topScreen()) old->hide();
    // The slide left the old screen a third of the width to the left, so it is put back for the
    // next pop. With a width of 900, the new screen goes from x = 900 to 0 and the old one from 0
    // to -300.
    if (old) old->move(screenRect(old).topLeft());
    if (hooks && old) old->viewDidDisappear();
    if (hooks && incoming) incoming->viewDidAppear();
    if (hooks) focusTop();
    emit topScreenChanged(topScreen());
  };
  if (animated && ui::animationsEnabled() && isVisible() && old) {
    auto* group = new QParallelAnimationGroup(this);
    QRect to = screenRect(screen);
    group->addAnimation(slide(screen, to.topLeft() + QPoint(width(), 0), to.topLeft()));
    QRect from = screenRect(old);
    group->addAnimation(slide(old, from.topLeft(), from.topLeft() - QPoint(width() / 3, 0)));
    runTransition(group, finish);
  } else {
    finish();
  }
}

Screen* NavigationStack::pop(bool animated) {
  finishTransition();
  if (depth() <= 1) return nullptr;
  while (!screens_.isEmpty() && !screens_.last()) screens_.removeLast();
  // Null entries at the end were dropped just above, so this takes the live top screen; the depth
  // check guarantees that there is one.
  QPointer<Screen> leaving = screens_.takeLast().data();
  QPointer<Screen> top = topScreen();
  const bool hooks = hooksLive();
  if (hooks && leaving) leaving->viewWillDisappear();
  if (hooks && top) top->viewWillAppear();
  updateBar();
  if (top) {
    top->setGeometry(screenRect(top));
    top->show();
  }
  // The leaving screen has to lie above the uncovered one to be seen sliding off it.
  if (leaving) leaving->raise();
  bar_->raise();
  auto finish = [this, leaving, top, hooks] {
    if (leaving) {
      leaving->hide();
      if (hooks) leaving->viewDidDisappear();
      leaving->stack_ = nullptr;
      // Deletion is deferred, so the pointer pop() returns is still valid for the caller even when
      // finish ran before the return.
      leaving->deleteLater();
    }
    if (top) top->move(screenRect(top).topLeft());
    if (hooks && top) top->viewDidAppear();
    if (hooks) focusTop();
    emit topScreenChanged(topScreen());
  };
  if (animated && ui::animationsEnabled() && isVisible() && leaving && top) {
    auto* group = new QParallelAnimationGroup(this);
    QRect from = screenRect(leaving);
    group->addAnimation(slide(leaving, from.topLeft(), from.topLeft() + QPoint(width(), 0), QEasingCurve::InOutCubic));
    QRect to = screenRect(top);
    group->addAnimation(slide(top, to.topLeft() - QPoint(width() / 3, 0), to.topLeft(), QEasingCurve::InOutCubic));
    runTransition(group, finish);
  } else {
    finish();
  }
  return leaving.data();
}

void NavigationStack::popToRoot(bool animated) {
  finishTransition();
  QList<Screen*> list = screens();
  if (list.size() <= 1) return;
  // The screens between the root and the top go without a transition.
  for (int i = 1; i + 1 < list.size(); ++i) {
    // With screens R, A, B, T this removes A and B without calling hooks; the pop below then takes
    // T off and uncovers R, so only those two get hooks.
    screens_.removeAll(list[i]);
    list[i]->stack_ = nullptr;
    list[i]->hide();
    list[i]->deleteLater();
  }
  pop(animated);
}

NavigationStack* NavigationStack::topmostStack() {
  NavigationStack* s = this;
  while (s->presented_) s = s->presented_;
  return s;
}

// Presented stacks are skipped in the search because they are reached from their presenter through
// topmostStack(). The window is added by hand since findChildren leaves out the object it is
// called on. isHidden() is false for a stack whose window isn't shown yet, so such a stack still
// counts.
NavigationStack* NavigationStack::topmostIn(QWidget* any) {
  QWidget* window = any != nullptr ? any->window() : WindowMetrics::window();
  if (window == nullptr) return nullptr;
  QList<NavigationStack*> all = window->findChildren<NavigationStack*>();
  if (auto* self = qobject_cast<NavigationStack*>(window)) all.prepend(self);
  NavigationStack* base = nullptr;
  for (NavigationStack* s : all) {
    if (s->presenting_ || s->isHidden()) continue;
    base = s;  // the last independent one is the newest
  }
  return base != nullptr ? base->topmostStack() : nullptr;
}

NavigationStack* NavigationStack::present(Screen* root, bool animated) {
  if (root == nullptr) return nullptr;
  if (presented_) return topmostStack()->present(root, animated);
  finishTransition();
  // Must be read before presented_ is set, because hooksLive() is false from then on.
  const bool hooks = hooksLive();
  // Over the area the screens are laid out in (the main window's centre),
  // so that the window's menus and docks stay in reach; else the window.
  // In the window, over the area the screens are laid out in (the main
  // window's centre), so that the window's menus and docks stay in reach.
  QWidget* win = window();
  QWidget* host = WindowMetrics::window();
  if (host == nullptr || !(host == this || host->isAncestorOf(this))) host = win;
  auto* modal = new NavigationStack(root, win);
  modal->modal_ = true;
  modal->presenting_ = this;
  modal->host_ = host;
  presented_ = modal;
  modal->followHost();
  host->installEventFilter(modal);

  QPointer<Screen> old = topScreen();
  if (hooks && old) old->viewWillDisappear();
  live_ = false;
  const bool modalHooks = win->isVisible();
  // Set before show(), so that showEvent doesn't call the appearance hooks a second time. In a
  // window that isn't visible it stays false, and showEvent calls them once the window shows.
  modal->live_ = modalHooks;
  if (modalHooks) root->viewWillAppear();
  modal->show();
  root->show();
  modal->raise();
  // The new stack was just raised above everything in the window, so alerts and panels are brought
  // back over it.
  Overlay::raiseAll(win);
  modal->setFocus(Qt::OtherFocusReason);
  QPointer<Screen> shown = root;
  QPointer<NavigationStack> over = modal;
  auto finish = [old, shown, over, hooks, modalHooks] {
    // eventFilter ignores the host's moves and resizes during the slide, so the geometry is caught
    // up here.
    if (over) over->followHost();  // where the host is now (it may have moved meanwhile)
    if (hooks && old) old->viewDidDisappear();
    if (modalHooks && shown) shown->viewDidAppear();
    if (modalHooks && over) over->focusTop();
  };
  if (animated && ui::animationsEnabled() && modalHooks) {
    const QPoint at = modal->pos();
    modal->runTransition(slide(modal, at + QPoint(0, win->height()), at), finish);
  } else {
    finish();
  }
  return modal;
}

void NavigationStack::followHost() {
  QWidget* parent = parentWidget();
  if (!host_ || parent == nullptr) return;
  // A host that is the parent is covered from (0, 0); another host's corner is first mapped into
  // the parent's coordinates.
  setGeometry(host_ == parent ? parent->rect() : QRect(host_->mapTo(parent, QPoint(0, 0)), host_->size()));
}

NavigationStack* NavigationStack::presentOver(QWidget* window, Screen* root, bool animated) {
  if (root == nullptr) return nullptr;
  if (NavigationStack* top = topmostIn(window)) return top->present(root, animated);
  if (window == nullptr) {
    // No window at all: the stack is a window of its own.
    auto* alone = new NavigationStack(root);
    alone->modal_ = true;
    alone->resize(WindowMetrics::screenRect().size());
    return alone;
  }
  // presenting_ stays null here, so topmostIn finds this stack as a base, and dismissing it
  // uncovers no other stack.
  auto* modal = new NavigationStack(root, window);
  modal->modal_ = true;
  modal->host_ = window;
  modal->followHost();
  window->installEventFilter(modal);
  modal->live_ = false;
  modal->show();  // the first showing calls the appearance hooks
  root->show();
  modal->raise();
  Overlay::raiseAll(window);
  return modal;
}

// The completion runs even when nothing is presented, so callers can rely on it for their next
// step.
void NavigationStack::dismissPresented(std::function<void()> completion, bool animated) {
  if (presented_) presented_->dismiss(std::move(completion), animated);
  else if (completion) completion();
}

void NavigationStack::dismiss(std::function<void()> completion, bool animated) {
  if (!modal_) {
    if (completion) completion();
    return;
  }
  QList<QPointer<NavigationStack>> chain;
  for (NavigationStack* s = this; s != nullptr; s = s->presented_) {
    // Pending pushes and pops are completed first, so the top screens read below are the final
    // ones.
    s->finishTransition();
    chain.append(s);
  }
  QPointer<NavigationStack> top = chain.last();
  QPointer<NavigationStack> below = presenting_;
  QPointer<Screen> leaving = top->topScreen();
  QPointer<Screen> uncovered = below ? below->topScreen() : nullptr;
  const bool hooksTop = top->live_;
  const bool hooksBelow = below && below->isVisible();
  // Cleared before any stack is hidden; otherwise hideEvent would call the disappearance hooks
  // again.
  for (const auto& s : chain) s->live_ = false;
  if (hooksTop && leaving) leaving->viewWillDisappear();
  if (hooksBelow && uncovered) uncovered->viewWillAppear();
  // Unlinked before finish runs, because focusTop() does nothing on a stack that still has a
  // presented one.
  if (below) below->presented_ = nullptr;
  // Stacks between this one and the top are covered by the top: they go at once.
  for (const auto& s : chain)
    if (s != top) s->hide();

  auto finish = [chain, top, below, leaving, uncovered, hooksTop, hooksBelow, completion] {
    if (top) top->hide();
    if (hooksTop && leaving) leaving->viewDidDisappear();
    for (const auto& s : chain) {
      if (!s) continue;
      s->presenting_ = nullptr;
      // Deferred because finish can be running inside the top stack's own finishTransition().
      s->deleteLater();
    }
    if (hooksBelow && below) {
      below->live_ = true;
      if (uncovered) uncovered->viewDidAppear();
      below->focusTop();
    }
    if (completion) completion();
  };
  if (animated && ui::animationsEnabled() && top->isVisible()) {
    top->runTransition(slide(top, top->pos(), top->pos() + QPoint(0, top->height()), QEasingCurve::InCubic), finish);
  } else {
    finish();
  }
}

void NavigationStack::resizeEvent(QResizeEvent*) { relayout(); }

void NavigationStack::showEvent(QShowEvent* event) {
  // Spontaneous events come from the window system, for example when the window is minimised or
  // restored, and don't count as appearing or disappearing.
  if (event->spontaneous()) return;
  if (!live_ && !presented_) appearTop();
}

void NavigationStack::hideEvent(QHideEvent* event) {
  if (event->spontaneous()) return;
  if (live_) disappearTop();
}

void NavigationStack::appearTop() {
  live_ = true;
  if (Screen* top = topScreen()) {
    top->setGeometry(screenRect(top));
    top->show();
    top->viewWillAppear();
    top->viewDidAppear();
  }
  focusTop();
}

void NavigationStack::focusTop() {
  // A covered stack must not take the keys from the stack above it.
  if (presented_ || !isVisible()) return;
  QWidget* target = topScreen();
  if (target == nullptr) target = this;
  QWidget* current = window()->focusWidget();
  // The screen may have put the focus on one of its own widgets (a list),
  // and an alert or panel over the screens keeps its keys.
  if (current != nullptr && (current == target || target->isAncestorOf(current))) return;
  for (QWidget* w = current; w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<Overlay*>(w) != nullptr) return;
  }
  target->setFocus(Qt::OtherFocusReason);
}

void NavigationStack::disappearTop() {
  live_ = false;
  if (Screen* top = topScreen()) {
    top->viewWillDisappear();
    top->viewDidDisappear();
  }
}

bool NavigationStack::eventFilter(QObject* watched, QEvent* event) {
  // During a transition the animation drives the position, so following the host then would fight
  // it.
  if (modal_ && watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
      !inTransition()) {
    followHost();
  }
  return QWidget::eventFilter(watched, event);
}

void NavigationStack::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && escape()) return;
  QWidget::keyPressEvent(event);
}

bool NavigationStack::escape() {
  // A pushed screen goes back, as the back button would.
  if (!bar_->isHidden() && bar_->tapBack()) return true;
  // A pushed screen with a button of its own in the back button's place
  // (Cancel), and the first screen of a presented stack, close with the
  // button that closes them: the left one, or the right one when the left is
  // unused (the home screen and the face gallery put their Cancel there).
  Screen* top = topScreen();
  // The root of a stack that isn't modal has nothing to close, so Escape is passed on to the
  // parent widget.
  if (top == nullptr || (!modal_ && depth() <= 1) || bar_->isHidden()) return false;
  if (top->leftButton().isSet()) return bar_->tapLeft();
  return bar_->tapRight();
}
