/*
 * Keeps what the navigation bar shows for one screen and signals changes to it with
 * navItemChanged. Modal requests are passed to the stack in stack_, or go over a window when there
 * is none. The event override claims plain keys ahead of shortcuts.
 */
#include "widgets/Screen.h"

#include <QKeyEvent>

#include "widgets/NavigationStack.h"
#include "widgets/WindowMetrics.h"

Screen::Screen(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
}

Screen::~Screen() {
  // The title view may be showing in a bar: it goes with its screen.
  if (titleView_ && titleView_->parent() != this) delete titleView_.data();
}

void Screen::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  emit navItemChanged();
}

void Screen::setTitleView(QWidget* view) {
  if (view == titleView_) return;
  // The screen owns its title view, so the replaced one is deleted here and callers must not keep
  // a pointer to it.
  if (titleView_) delete titleView_.data();
  titleView_ = view;
  if (view != nullptr) {
    // Kept with the screen while the bar does not show it.
    view->setParent(this);
    view->hide();
  }
  emit navItemChanged();
}

void Screen::setLeftButton(BarButton button) {
  // A std::function cannot be compared, so unlike setTitle this signals on every call.
  left_ = std::move(button);
  emit navItemChanged();
}

void Screen::setRightButton(BarButton button) {
  right_ = std::move(button);
  emit navItemChanged();
}

void Screen::setBarHidden(bool hidden) {
  if (hidden == barHidden_) return;
  barHidden_ = hidden;
  emit navItemChanged();
}

NavigationStack* Screen::navigationStack() const { return stack_.data(); }

NavigationStack* Screen::presentModal(Screen* screen) {
  if (screen == nullptr) return nullptr;
  if (stack_) return stack_->topmostStack()->present(screen);
  // Not in a stack: present over the window this screen is in (or the
  // application's window).
  QWidget* window = isWindow() && !isVisible() ? WindowMetrics::window() : this->window();
  if (window == nullptr) window = WindowMetrics::window();
  return NavigationStack::presentOver(window, screen);
}

void Screen::dismissModal(std::function<void()> completion) {
  // The presented stack comes first: a modal screen that has itself presented another closes that
  // one and stays.
  if (stack_ && stack_->presentedStack()) {
    stack_->dismissPresented(std::move(completion));
  } else if (stack_ && stack_->isModal()) {
    stack_->dismiss(std::move(completion));
  } else if (completion) {
    completion();
  }
}

bool Screen::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && takesPlainKeys_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in the mask, so Shift with an arrow still counts as plain.
    const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    switch (key->key()) {
      case Qt::Key_Space: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
      case Qt::Key_Delete: case Qt::Key_Backspace: case Qt::Key_Return: case Qt::Key_Enter:
        if (plain) {
          // Accepting a ShortcutOverride makes Qt send the key as an ordinary key press instead of
          // triggering a shortcut.
          event->accept();
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QWidget::event(event);
}
