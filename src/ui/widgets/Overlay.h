#pragma once
// Base of everything the kit shows over a window: alerts, action sheets,
// pop-up menus, bottom panels, the progress overlay.
//
// An overlay covers the whole window of the widget it is shown over and
// follows the window's size. While it shows, nothing under it gets mouse or
// keyboard input (window shortcuts included); keys go to the overlay. Overlays
// are registered per window so that screens and tests can find the one
// showing (`newest<Alert>(window)`).
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class Overlay : public QWidget {
  Q_OBJECT
 public:
  ~Overlay() override;

  // Overlays showing in the window of `any`, oldest first (closing ones are
  // no longer listed).
  static QList<Overlay*> showing(QWidget* any);
  // The newest overlay of type T showing in the window of `any`.
  template <class T>
  static T* newest(QWidget* any) {
    const QList<Overlay*> list = showing(any);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (T* found = qobject_cast<T*>(*it)) return found;
    return nullptr;
  }
  // True while an overlay shows in the window of `any`: the screens under it
  // must not act on keys or timers meant for the user.
  static bool isBlocking(QWidget* any);
  // Puts the window's overlays back above its other children (after a new
  // modal stack was put over the window).
  static void raiseAll(QWidget* window);

  // The window the overlay covers.
  QWidget* hostWindow() const { return host_; }
  bool isClosing() const { return closing_; }

 protected:
  // Covers the window of `over` (or, without one, the device window; without
  // that, the overlay is a window of its own). `dim` fills the area outside
  // the content.
  Overlay(QWidget* over, const QColor& dim);

  // Shows the overlay (fading or sliding in when animations are on) and
  // takes the keyboard focus.
  void present();
  // Removes the overlay at once from the window's list and from input, calls
  // `after`, and deletes the overlay once its closing animation is done.
  void dismissOverlay(std::function<void()> after = {});

  // Places the content after the window was resized (and before showing).
  virtual void layoutContent() {}
  // The content's area; a press outside it calls tappedOutside().
  virtual QRect contentRect() const { return childrenRect(); }
  virtual void tappedOutside() {}
  virtual void escapePressed() {}
  // The widget that takes focus when shown (default: the overlay).
  virtual QWidget* initialFocus() { return this; }
  // Entrance and exit animations; the default fades. Called only when
  // animations are on.
  virtual void animateIn();
  virtual void animateOut(std::function<void()> done);

  void setDimColor(const QColor& dim) { dim_ = dim; update(); }

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QPointer<QWidget> host_;
  // The widget the overlay was shown over (it takes the focus back when what
  // had it is gone).
  QPointer<QWidget> over_;
  QPointer<QWidget> previousFocus_;
  QColor dim_;
  bool closing_ = false;
  bool pressedOutside_ = false;
};
