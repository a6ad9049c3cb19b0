// The editor inside the application shell: closing the window saves an
// unsaved project before the application goes.
#include <QTest>

#include "EditorTestSupport.h"
#include "editor/EditorScreen.h"
#include "export/ExportCommon.h"
#include "render/RenderCore.h"
#include "settings/Settings.h"
#include "shell/AppShell.h"
#include "shell/HomeScreen.h"
#include "support/UiTestSupport.h"
#include "widgets/NavigationStack.h"
#include "widgets/WindowMetrics.h"

// Runs one case against a whole AppShell with a real EditorScreen inside. The LaunchSteps hooks
// stand between the two: the shell reaches the editor through them.
class EditorShellTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (!edtest::startGL()) QSKIP("no GL context on this machine");
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    QVERIFY2(edtest::galleryFaces(2).size() >= 2, "the sample gallery is missing: the build makes it from resources/photos");
  }


  // The editor gets two faces and starts playing, then the window is closed. Afterwards it must
  // still exist, be paused and hold a named, unmodified project that loads back with both faces.
  void closingTheWindowSavesUnsavedWork() {
    edtest::resetModes(fyrnel::FaceMode::WholePhoto, fyrnel::ScreenMode::Portrait);
    // The hooks capture this pointer by reference, so it is declared before the shell and outlives
    // it. QPointer turns null when the editor is deleted, which the hooks test before they use it.
    QPointer<EditorScreen> editor;
    LaunchSteps steps;
    steps.loadSettings = [] {};  // the test's preferences are in place already
    // Reports success before it returns, so the launch needs no model and no wait.
    steps.startLandmarkModel = [](std::function<void(bool, const std::string&)> loaded) { loaded(true, {}); };
    steps.initRenderCore = [](std::string* error) { return fyrnel::initRenderCore(error); };
    steps.createMain = [&editor] {
      editor = new EditorScreen(uitest::preferences());
      shell::attachHome(editor.data());
      return editor.data();
    };
    steps.removeTmpFile = [] { EditorScreen::removeTmpFile(); };
    steps.enterBackground = [&editor] {
      if (editor) editor->enterBackground();
    };
    steps.enterForeground = [&editor] {
      if (editor) editor->enterForeground();
    };
    steps.stopWork = [&editor] {
      if (!editor) return;
      editor->pause();
      editor->stopJobs();
    };
    steps.hasUnsavedWork = [&editor] { return editor && editor->document().isModified(); };
    steps.showLaunchError = [](const QString&, const QString&) {};
    auto delegate = std::make_unique<AppShell>(std::move(steps));
    QVERIFY(delegate->didFinishLaunching());
    QVERIFY(editor);
    QApplication::processEvents();
    // The home screen shows over the editor at start; the work is begun
    // from the editor here.
    QVERIFY(delegate->mynav->presentedStack() != nullptr);
    delegate->mynav->dismissPresented({}, false);
    edtest::giveFaces(editor, edtest::galleryFaces(2));
    editor->play();
    // The name is an optional: none yet means the project has never been saved, so a name after
    // closing can only come from the save on close.
    QVERIFY(!editor->document().name());

    QVERIFY(delegate->window->close());
    QVERIFY(editor);
    QVERIFY(!editor->document().isModified());
    QVERIFY(!editor->isPlaying());
    QVERIFY(editor->document().name().has_value());
    const auto stored = edtest::storedProject(*editor->document().name());
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->faces.size(), std::size_t(2));
    delegate.reset();
    // Leaves WindowMetrics without a window for whatever test runs next, as the EditorWindow
    // destructor does.
    WindowMetrics::setWindow(nullptr);
  }
};

int runEditorShellTests(int argc, char** argv) {
  EditorShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditorShellTest.moc"
