#pragma once
// The application shell: creates the one window, runs the launch steps in
// order, puts the editor at the root of the one navigation stack, and tells
// the editor when the application goes to the background and comes back.
//
// On the desktop, minimising the window (or the session hiding or suspending
// the application) is going to the background; restoring it is coming back.
// Closing the window also goes to the background first, so that the editor
// pauses, stops a running export and saves unsaved work before the
// application quits. When the work could not be saved the window stays open
// and the user is asked; while a progress overlay shows (saving, rendering)
// the close waits until it has gone.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class NavigationStack;
class Screen;
class AppShell;

// The launch steps and the editor's hooks, so that the shell can be started
// with the real editor (main.cpp) or with stand-ins (tests).
struct LaunchSteps {
  std::function<void()> loadSettings;
  // Starts loading the landmark model (on a worker: it takes seconds) once
  // the window shows, and returns at once; `loaded` is later called on the
  // main thread, with false and the reason (the missing file and what
  // provides it) when the model cannot be loaded: faces cannot be found,
  // which the user is then told. Detection waits for the model.
  std::function<void(std::function<void(bool loaded, const std::string& problem)> loaded)> startLandmarkModel;
  // False (with the reason) when OpenGL ES cannot start: the launch stops.
  std::function<bool(std::string* error)> initRenderCore;
  std::function<Screen*()> createMain;
  std::function<void()> removeTmpFile;
  // The editor's enterBackground / enterForeground.
  std::function<void()> enterBackground;
  std::function<void()> enterForeground;
  // Pauses playback and stops a running export without saving (while a
  // progress overlay shows, saving may be under way already).
  std::function<void()> stopWork;
  // True while the editor holds changes that are not saved.
  std::function<bool()> hasUnsavedWork;
  // The window's size and place when it was last closed (the bytes of
  // QWidget::saveGeometry; empty the first time), and keeping them when it
  // closes. Read after loadSettings.
  std::function<QByteArray()> loadWindowGeometry;
  std::function<void(const QByteArray& geometry)> saveWindowGeometry;
  // Shows the help (the About box) over the window: F1 on any screen.
  std::function<void(QWidget* over)> showHelp;
  // Shows a launch error (default: a message box).
  std::function<void(const QString& title, const QString& message)> showLaunchError;
};

// The one window: tall and narrow (430 x 932 in proportion) and fitted to the screen's
// available area (WindowPlacement.h), resizable, hosting the stack; its size
// and place are kept between runs.
// Keys on every screen: Ctrl+Q closes the window (which saves, as closing
// does) and F1 shows the help; a screen's own F1 comes first.
class AppWindow : public QWidget {
  Q_OBJECT
 public:
  explicit AppWindow(AppShell* delegate);
  void setStack(NavigationStack* stack);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AppShell* delegate_;
  QPointer<NavigationStack> stack_;
};

class AppShell : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultWidth = 430;
  static constexpr int kDefaultHeight = 932;

  explicit AppShell(LaunchSteps steps, QObject* parent = nullptr);
  ~AppShell() override;

  // application:didFinishLaunchingWithOptions:. Returns false when the
  // application cannot run (the reason has been shown).
  bool didFinishLaunching();

  AppWindow* window = nullptr;
  Screen* rootScreen = nullptr;
  NavigationStack* mynav = nullptr;

  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  bool inBackground() const { return inBackground_; }

  // Called by the window when the user closes it; true lets it close.
  bool windowShouldClose();
  // Called by the window as it closes: its geometry is kept.
  void windowClosing();
  // F1: the help over the window (nothing while an alert shows).
  void showHelp();
  // Called by the window when it is minimised (true) or restored (false).
  void windowMinimized(bool minimized);

 private:
  void createMain();
  void closeAfterOverlay();
  void askCloseWithoutSaving();

  LaunchSteps steps_;
  bool inBackground_ = false;
  bool closeConfirmed_ = false;
  bool closeWaiting_ = false;
};
