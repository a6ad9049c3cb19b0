#pragma once
// A screen of the application: a widget shown by a NavigationStack, with the
// navigation bar's contents (title or title view, left and right buttons) and
// the appear / disappear notifications.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class NavigationStack;

// A button of the navigation bar: a text or a picture name (UiImages).
struct BarButton {
  QString text;
  QString image;
  std::function<void()> action;
  bool enabled = true;
  bool isSet() const { return !text.isEmpty() || !image.isEmpty(); }
};

class Screen : public QWidget {
  Q_OBJECT
 public:
  explicit Screen(QWidget* parent = nullptr);
  ~Screen() override;

  // Navigation bar contents; the stack's bar follows every change.
  QString title() const { return title_; }
  void setTitle(const QString& title);
  QWidget* titleView() const { return titleView_; }
  void setTitleView(QWidget* view);  // the bar takes the view; null removes it
  const BarButton& leftButton() const { return left_; }
  const BarButton& rightButton() const { return right_; }
  void setLeftButton(BarButton button);
  void setRightButton(BarButton button);
  void setBarHidden(bool hidden);
  bool barHidden() const { return barHidden_; }

  // The stack showing this screen (null when not shown).
  NavigationStack* navigationStack() const;
  // Presents a screen modally in a stack of its own over the whole window
  // (the screen is the root of the new stack). The stack takes ownership.
  NavigationStack* presentModal(Screen* screen);
  // Dismisses the modal stack this screen is in (or the one it presented).
  void dismissModal(std::function<void()> completion = {});

  // A screen with keys of its own (Space, arrows, Delete, Return without
  // Ctrl or Alt) takes them before the window's shortcuts while the focus is
  // in it.
  void setTakesPlainKeys(bool takes) { takesPlainKeys_ = takes; }

  virtual void viewWillAppear() {}
  virtual void viewDidAppear() {}
  virtual void viewWillDisappear() {}
  virtual void viewDidDisappear() {}

 signals:
  void navItemChanged();

 protected:
  bool event(QEvent* event) override;

 private:
  friend class NavigationStack;
  QString title_;
  QPointer<QWidget> titleView_;
  BarButton left_;
  BarButton right_;
  bool barHidden_ = false;
  bool takesPlainKeys_ = false;
  QPointer<NavigationStack> stack_;
};
