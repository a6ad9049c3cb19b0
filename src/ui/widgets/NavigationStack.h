#pragma once
// A stack of screens under a navigation bar, and modal presentation.
//
// The top screen fills the area under the 44-high bar (or the whole stack
// when it hides the bar). Pushing slides the new screen in from the right,
// popping slides it back; presenting puts a new stack (with the presented
// screen as its root) over the whole window, sliding up from the bottom;
// dismissing slides it down and deletes it. Without animations (the offscreen
// platform, see KitAnimation.h) every change is complete when the call
// returns and the completion runs before it returns.
//
// Appearance hooks, in this order:
//   push:     old top viewWillDisappear, new viewWillAppear,
//             old viewDidDisappear, new viewDidAppear
//   pop:      the same with the popped screen as the old top
//   present:  presenting top viewWillDisappear, presented viewWillAppear,
//             presenting top viewDidDisappear, presented viewDidAppear
//   dismiss:  presented top viewWillDisappear, presenting top viewWillAppear,
//             presented top viewDidDisappear, presenting top viewDidAppear,
//             then the completion
// A stack's first showing calls viewWillAppear / viewDidAppear on its top
// screen.
//
// Keys: the screen the user sees has the keyboard focus (after its
// viewDidAppear, unless it put the focus on a widget of its own, or an alert
// or panel holds it), so its keys work without a click first; keys it leaves
// come to its stack. Escape goes back from a pushed screen and closes a
// presented one, as its Cancel (or close) button in the bar would. Changes made while a stack is hidden or covered by a presented stack
// call no hooks (the top then appears when it is uncovered).
//
// The stack owns its screens: a popped screen is deleted once its transition
// is over, and dismissing a modal stack deletes it with its screens.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class NavigationBar;
class QAbstractAnimation;
class Screen;

class NavigationStack : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationStack(Screen* root, QWidget* parent = nullptr);
  ~NavigationStack() override;

  NavigationBar* bar() const { return bar_; }
  Screen* rootScreen() const;
  Screen* topScreen() const;
  QList<Screen*> screens() const;
  int depth() const { return static_cast<int>(screens().size()); }
  // The area the top screen gets when the bar shows (below the bar).
  QRect contentRect() const;

  void push(Screen* screen, bool animated = true);
  // Pops the top screen (nothing at the root); returns it (deleted later).
  Screen* pop(bool animated = true);
  void popToRoot(bool animated = true);

  // Presents a new modal stack with `root` over the whole window.
  NavigationStack* present(Screen* root, bool animated = true);
  // Presents over a window that has no stack of its own.
  static NavigationStack* presentOver(QWidget* window, Screen* root, bool animated = true);
  NavigationStack* presentedStack() const { return presented_; }
  NavigationStack* presentingStack() const { return presenting_; }
  bool isModal() const { return modal_; }
  // The newest stack of the presentation chain that starts here.
  NavigationStack* topmostStack();
  // The newest stack showing in the window of `any` (the one the user sees).
  static NavigationStack* topmostIn(QWidget* any);

  // Dismisses this modal stack (and any it presented).
  void dismiss(std::function<void()> completion = {}, bool animated = true);
  // Dismisses the stack this one presented (and any above it).
  void dismissPresented(std::function<void()> completion = {}, bool animated = true);

  // Ends a running transition at once.
  void finishTransition();
  bool inTransition() const;

 signals:
  void topScreenChanged(Screen* top);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void adopt(Screen* screen);
  void relayout();
  void updateBar();
  QRect screenRect(const Screen* screen) const;
  bool hooksLive() const;
  void runTransition(QAbstractAnimation* animation, std::function<void()> finish);
  void appearTop();
  void disappearTop();
  // Gives the top screen the keyboard focus (see the keys note above).
  void focusTop();
  // Escape: back, or the bar's closing button; false when neither applies.
  bool escape();

  NavigationBar* bar_;
  QList<QPointer<Screen>> screens_;
  QPointer<NavigationStack> presented_;
  QPointer<NavigationStack> presenting_;
  bool modal_ = false;
  // What a presented stack covers (its parent, or the area in it the
  // screens are laid out in), followed as it moves and resizes.
  QPointer<QWidget> host_;
  void followHost();
  bool live_ = false;  // shown, and its top screen has appeared
  QPointer<QAbstractAnimation> transition_;
  std::function<void()> finishTransition_;
};
