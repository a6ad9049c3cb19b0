// The application shell with stand-ins for the launch steps and the editor:
// the launch order, a GL failure, going to the background and back, and
// closing the window with and without unsaved work.
#include <QPointer>
#include <QWidget>

#include <string>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "shell/AppShell.h"
#include "support/UiTestSupport.h"
#include "widgets/Alert.h"
#include "widgets/KitAnimation.h"
#include "widgets/NavigationStack.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Screen.h"
#include "widgets/WindowMetrics.h"

// Tests the shell alone: makeSteps() supplies launch steps that mostly just write their names into
// a list, and each test compares that list with the calls it expects, in order. The flags for
// unsaved work, failing saves and working GL are set by a test to steer those steps. Each test
// builds its own shell as a local object, while init() resets the shared lists and flags and
// installs a log sink that cleanup() removes.
class AppShellTest : public QObject {
  Q_OBJECT

  QStringList steps;   // launch steps and editor hooks, in the order they ran
  // Holds only the lines that begin with "enter "; the sink set in init() drops the rest.
  QStringList logged;  // console lines
  QStringList errors;  // launch errors shown
  bool unsaved = false;
  bool saveFails = false;
  bool glWorks = true;
  QPointer<Screen> editor;

  LaunchSteps makeSteps() {
    LaunchSteps s;
    s.loadSettings = [this] { steps << "loadSettings"; };
    // Answers at once with success, so the ordinary tests need no waiting. If the window is not
    // visible yet, a different name is recorded and the comparison of the launch order fails.
    s.startLandmarkModel = [this](std::function<void(bool, const std::string&)> loaded) {
      // The model is loaded behind a window that already shows.
      steps << (WindowMetrics::window() && WindowMetrics::window()->isVisible() ? "startLandmarkModel"
                                                                          : "startLandmarkModel before the window");
      loaded(true, {});
    };
    s.initRenderCore = [this](std::string* error) {
      steps << "initRenderCore";
      // The reason is written only if the caller passed a place for it; the false result is what
      // reports the failure.
      if (!glWorks && error != nullptr) *error = "no EGL display";
      return glWorks;
    };
    s.createMain = [this] {
      steps << "createMain";
      editor = new Screen;
      editor->setTitle("Editor");
      return editor.data();
    };
    s.removeTmpFile = [this] { steps << "removeTmpFile"; };
    s.enterBackground = [this] {
      steps << "enterBackground";
      // Stands for saving: the unsaved flag is cleared unless the save is set to fail. The shell
      // can then learn the outcome through hasUnsavedWork.
      if (unsaved && !saveFails) unsaved = false;
    };
    s.enterForeground = [this] { steps << "enterForeground"; };
    s.stopWork = [this] { steps << "stopWork"; };
    s.hasUnsavedWork = [this] { return unsaved; };
    // The + binds tighter than <<, so each error becomes a single "title: message" entry and the
    // list's size is the number of errors.
    s.showLaunchError = [this](const QString& title, const QString& message) { errors << title + ": " + message; };
    return s;
  }

 private slots:
  // Qt Test runs all test functions on the same object, so whatever one test recorded or set would
  // otherwise reach the next.
  void init() {
    ui::setAnimationsEnabled(false);
    steps.clear();
    logged.clear();
    errors.clear();
    unsaved = saveFails = false;
    glWorks = true;
    // A string_view need not end in a null character, so its length is passed along. Trimming
    // removes a line ending that would spoil the exact comparisons.
    fyrnel::setLogSink([this](std::string_view line) {
      QString text = QString::fromUtf8(line.data(), static_cast<int>(line.size())).trimmed();
      if (text.startsWith("enter ")) logged << text;
    });
  }
  // The sink captures this object, so it must not stay installed after the test.
  void cleanup() { fyrnel::setLogSink({}); }

  void launchRunsTheStepsInOrderAndShowsTheEditor() {
    AppShell app(makeSteps());
    QVERIFY(app.didFinishLaunching());
    QCOMPARE(steps, QStringList({"loadSettings", "initRenderCore", "createMain", "removeTmpFile",
                                 "startLandmarkModel"}));
    QVERIFY(app.window->isVisible());
    QCOMPARE(app.window->size(), QSize(430, 932));
    QCOMPARE(WindowMetrics::window(), app.window);
    QCOMPARE(app.rootScreen, editor.data());
    QCOMPARE(app.mynav->rootScreen(), editor.data());
    QCOMPARE(app.mynav->geometry(), app.window->rect());
    // The editor starts 44 below the top of the stack and gets the remaining height: 932 - 44 =
    // 888.
    QCOMPARE(editor->geometry(), QRect(0, 44, 430, 888));
    // The window can be resized; the stack follows.
    app.window->resize(600, 800);
    QCOMPARE(app.mynav->geometry(), QRect(0, 0, 600, 800));
    QCOMPARE(WindowMetrics::screenRect(), QRect(0, 0, 600, 800));
    QVERIFY(errors.isEmpty());
  }

  void withoutGLTheLaunchStopsWithAClearError() {
    glWorks = false;
    AppShell app(makeSteps());
    QVERIFY(!app.didFinishLaunching());
    QCOMPARE(steps, QStringList({"loadSettings", "initRenderCore"}));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains("OpenGL ES"));
    QVERIFY(errors[0].contains("no EGL display"));
    // The launch stopped before createMain, so there is no navigation stack; the window object
    // exists but was never shown.
    QVERIFY(app.mynav == nullptr);
    QVERIFY(!app.window->isVisible());
  }

  void missingModelIsReportedAndTheAppStillRuns() {
    LaunchSteps s = makeSteps();
    // The answer comes later, on the main thread, with the reason.
    s.startLandmarkModel = [](std::function<void(bool, const std::string&)> loaded) {
      // The callback is captured by copy because the parameter is gone by the time the posted
      // function runs.
      fyrnel::dispatch::postMain([loaded] {
        loaded(false, "the landmark model /usr/share/dlib/x.dat is missing (libdlib-data)");
      });
    };
    AppShell app(std::move(s));
    QVERIFY(app.didFinishLaunching());
    QVERIFY(uitest::waitFor([&] { return Alert::current(app.window) != nullptr; }, 2000));
    QVERIFY(Alert::current(app.window)->message().contains("landmark model could not be loaded"));
    // The reason names the file and its package.
    QVERIFY(Alert::current(app.window)->message().contains("/usr/share/dlib/x.dat is missing (libdlib-data)"));
  }

  void minimisingGoesToTheBackgroundAndRestoringComesBack() {
    AppShell app(makeSteps());
    QVERIFY(app.didFinishLaunching());
    steps.clear();
    app.window->showMinimized();
    QVERIFY(app.inBackground());
    // The log line is there as soon as the window is minimised, while the editor's step is only
    // waited for below.
    QCOMPARE(logged, QStringList({"enter background now"}));
    // The editor is told on the main loop.
    QVERIFY(uitest::waitFor([&] { return steps.contains("enterBackground"); }, 2000));
    app.window->showMinimized();  // again: nothing more
    app.window->showNormal();
    QVERIFY(!app.inBackground());
    QCOMPARE(logged, QStringList({"enter background now", "enter foreground now"}));
    // Exactly one entry for each direction shows that the second showMinimized() did not repeat
    // the step.
    QCOMPARE(steps, QStringList({"enterBackground", "enterForeground"}));
  }

  void closingSavesUnsavedWorkFirst() {
    AppShell app(makeSteps());
    QVERIFY(app.didFinishLaunching());
    unsaved = true;
    steps.clear();
    QVERIFY(app.window->close());
    QCOMPARE(steps, QStringList({"enterBackground"}));  // before the window went
    QVERIFY(!unsaved);
    QVERIFY(!app.window->isVisible());
    QCOMPARE(logged, QStringList({"enter background now"}));
  }

  void closingWhenSavingFailsAsksFirst() {
    AppShell app(makeSteps());
    QVERIFY(app.didFinishLaunching());
    // With both flags set, enterBackground leaves the work unsaved, so the close is refused and
    // the alert appears.
    unsaved = saveFails = true;
    QVERIFY(!app.window->close());
    QVERIFY(app.window->isVisible());
    Alert* alert = Alert::current(app.window);
    QVERIFY(alert != nullptr);
    QCOMPARE(alert->buttons(), QStringList({"Cancel", "Close"}));
    alert->tap(0);  // keep the window
    QVERIFY(app.window->isVisible());
    // Cancelling must not count as an answer for later: the next close is refused and asks again.
    QVERIFY(!app.window->close());
    Alert::current(app.window)->tap(1);  // close and lose the changes
    QVERIFY(!app.window->isVisible());
  }

  void closingWaitsForWorkInProgress() {
    AppShell app(makeSteps());
    QVERIFY(app.didFinishLaunching());
    ProgressOverlay* hud = ProgressOverlay::show(app.window, "Saving");
    steps.clear();
    QVERIFY(!app.window->close());
    QVERIFY(app.window->isVisible());
    // Only the stop was requested; saving has to wait until the work in progress has ended.
    QCOMPARE(steps, QStringList({"stopWork"}));
    QVERIFY(!app.window->close());  // asked again: still waiting, stopped once
    QCOMPARE(steps, QStringList({"stopWork"}));
    hud->dismissWithSuccess("Project Saved", 0);
    // Nobody calls close() again here: the refused close is carried out by the shell once the
    // overlay is gone.
    QVERIFY(uitest::waitFor([&] { return !app.window->isVisible(); }, 2000));
    QCOMPARE(steps, QStringList({"stopWork", "enterBackground"}));
  }
};

FYRNEL_UI_TEST_MAIN(AppShellTest)
#include "AppShellTest.moc"
