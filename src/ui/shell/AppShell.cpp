#include "shell/AppShell.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "shell/WindowPlacement.h"
#include "widgets/Alert.h"
#include "widgets/NavigationStack.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Screen.h"
#include "widgets/Texts.h"
#include "widgets/WindowMetrics.h"

// ---- window --------------------------------------------------------------------

AppWindow::AppWindow(AppShell* delegate) : QWidget(nullptr), delegate_(delegate) {
  setObjectName("fyrnelWindow");
  setWindowTitle(ui::L("Fyrnel"));
  setMinimumSize(320, 480);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
  // Keys no screen took. F1: the help; Ctrl+Q: quitting is closing the
  // window, which saves unsaved work first.
  if (event->matches(QKeySequence::HelpContents) && delegate_ != nullptr) {
    delegate_->showHelp();
    return;
  }
  if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AppWindow::setStack(NavigationStack* stack) {
  stack_ = stack;
  if (stack_) stack_->setGeometry(rect());
}

void AppWindow::resizeEvent(QResizeEvent*) {
  if (stack_) stack_->setGeometry(rect());
}

void AppWindow::closeEvent(QCloseEvent* event) {
  if (delegate_ == nullptr || delegate_->windowShouldClose()) {
    if (delegate_ != nullptr) delegate_->windowClosing();
    event->accept();
  } else {
    event->ignore();
  }
}

void AppWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && delegate_ != nullptr) {
    delegate_->windowMinimized(windowState() & Qt::WindowMinimized);
  }
  QWidget::changeEvent(event);
}

// ---- delegate ------------------------------------------------------------------

AppShell::AppShell(LaunchSteps steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {
  if (!steps_.showLaunchError) {
    steps_.showLaunchError = [](const QString& title, const QString& message) {
      QMessageBox::critical(nullptr, title, message);
    };
  }
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Losing the focus (Inactive) is not going to the background on a desktop.
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) applicationDidEnterBackground();
    else if (state == Qt::ApplicationActive && inBackground_ && window && !window->isMinimized())
      applicationWillEnterForeground();
  });
}

AppShell::~AppShell() {
  if (WindowMetrics::window() == window) WindowMetrics::setWindow(nullptr);
  delete window;
}

bool AppShell::didFinishLaunching() {
  // 1. The window, 430 x 932 in proportion (a tall, narrow window).
  window = new AppWindow(this);
  window->resize(kDefaultWidth, kDefaultHeight);
  WindowMetrics::setWindow(window);
  // 2. Settings, and with them where the window was.
  if (steps_.loadSettings) steps_.loadSettings();
  shell::placeWindow(window, QSize(kDefaultWidth, kDefaultHeight),
                     steps_.loadWindowGeometry ? steps_.loadWindowGeometry() : QByteArray());
  // 3. (The landmark model is loaded once the window shows.)
  // 4. The shared GL context and its lock.
  std::string glError;
  if (steps_.initRenderCore && !steps_.initRenderCore(&glError)) {
    QString message = ui::L("Fyrnel cannot start because OpenGL ES is not available on this system.");
    if (!glError.empty()) message += "\n\n" + QString::fromStdString(glError);
    message += "\n\n" + ui::L("Install Mesa's EGL and OpenGL ES libraries (see scripts/setup-deps) and try again.");
    steps_.showLaunchError(ui::L("Fyrnel"), message);
    return false;
  }
  // 5. Nothing for GIFs: they are made in-process, with the FFmpeg libraries.
  // 6. No remote configuration on the desktop.
  // 7. The editor as the root of the one navigation stack.
  createMain();
  // 8. An empty private temporary folder.
  if (steps_.removeTmpFile) steps_.removeTmpFile();
  // 9. Show the window.
  window->show();
  if (QWindow* handle = window->windowHandle()) {
    connect(handle, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
      if (v == QWindow::Minimized) windowMinimized(true);
    });
  }
  // 10. The landmark model, on a worker: the window is there first.
  if (steps_.startLandmarkModel) {
    QPointer<AppWindow> w = window;
    steps_.startLandmarkModel([w](bool loaded, const std::string& problem) {
      if (loaded || !w) return;
      QString message = ui::L("The face landmark model could not be loaded, so faces cannot be found on photos.");
      if (!problem.empty()) message += "\n\n" + QString::fromStdString(problem);
      Alert::show(w, ui::L("Face detection unavailable"), message);
    });
  }
  return true;
}

void AppShell::windowClosing() {
  if (window != nullptr && steps_.saveWindowGeometry) steps_.saveWindowGeometry(window->saveGeometry());
}

void AppShell::showHelp() {
  if (window == nullptr || !steps_.showHelp || Alert::current(window) != nullptr) return;
  steps_.showHelp(window);
}

void AppShell::createMain() {
  rootScreen = steps_.createMain ? steps_.createMain() : nullptr;
  mynav = new NavigationStack(rootScreen, window);
  mynav->setObjectName("mynav");
  window->setStack(mynav);
}

void AppShell::applicationDidEnterBackground() {
  if (inBackground_) return;
  inBackground_ = true;
  fyrnel::logLine("enter background now");
  auto hook = steps_.enterBackground;
  if (hook) fyrnel::dispatch::postMain(hook);
}

void AppShell::applicationWillEnterForeground() {
  if (!inBackground_) return;
  inBackground_ = false;
  fyrnel::logLine("enter foreground now");
  if (steps_.enterForeground) steps_.enterForeground();
}

void AppShell::windowMinimized(bool minimized) {
  if (minimized) applicationDidEnterBackground();
  else applicationWillEnterForeground();
}

bool AppShell::windowShouldClose() {
  if (closeConfirmed_) return true;
  // Work in progress (saving, rendering): stop it and close once it is over.
  if (ProgressOverlay* hud = ProgressOverlay::current(window)) {
    if (!closeWaiting_) {
      closeWaiting_ = true;
      if (steps_.stopWork) steps_.stopWork();
      connect(hud, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { closeAfterOverlay(); }); });
    }
    return false;
  }
  // Going to the background saves unsaved work, at once, before the window goes.
  fyrnel::logLine("enter background now");
  if (steps_.enterBackground) steps_.enterBackground();
  if (steps_.hasUnsavedWork && steps_.hasUnsavedWork()) {
    askCloseWithoutSaving();
    return false;
  }
  return true;
}

void AppShell::closeAfterOverlay() {
  closeWaiting_ = false;
  if (window) window->close();
}

void AppShell::askCloseWithoutSaving() {
  if (Alert::current(window) != nullptr && Alert::current(window)->objectName() == "closeUnsaved") return;
  QPointer<AppShell> self = this;
  Alert* alert = Alert::show(window, ui::L("The project could not be saved"),
                             ui::L("Your changes are still open in Fyrnel. Close anyway and lose them?"),
                             {ui::L("Cancel"), ui::L("Close")}, [self](int button) {
                               if (!self || button != 1) return;
                               self->closeConfirmed_ = true;
                               if (self->window) self->window->close();
                             });
  alert->setObjectName("closeUnsaved");
}
