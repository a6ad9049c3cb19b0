// The application as it starts: the real launch steps and the real editor,
// the home screen over it, closing the home screen, a sample from the home
// screen, and closing the window with unsaved work (asked, then saved).
#include <QAbstractButton>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

#include <filesystem>

#include "editor/EditorScreen.h"
#include "editor/MorphPlayerView.h"
#include "platform/Log.h"
#include "shell/AppShell.h"
#include "shell/StartScreen.h"
#include "shell/EditorLaunchSteps.h"
#include "support/UiTestSupport.h"
#include "widgets/KitAnimation.h"
#include "widgets/NavigationBar.h"
#include "widgets/NavigationStack.h"

namespace {
// Null means either that the window has no stack or that the topmost stack's root is another
// screen, such as the editor. Tests can therefore poll this until the home screen is up.
StartScreen* homeIn(QWidget* window) {
  NavigationStack* top = NavigationStack::topmostIn(window);
  return top ? qobject_cast<StartScreen*>(top->rootScreen()) : nullptr;
}

// Both the constructor and increment get an error code, so a missing or unreadable folder turns
// the iterator into the end iterator. The answer is then false and nothing is thrown.
bool hasProjectFile() {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(fyrnel::paths::documentsDir(), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".dat") return true;
  }
  return false;
}
}  // namespace

class AppLaunchTest : public QObject {
  Q_OBJECT

  QPointer<EditorScreen> editor;
  // Made in initTestCase and deleted in cleanupTestCase, so it outlives every test slot.
  AppShell* app = nullptr;

 private slots:
  void initTestCase() {
    ui::setAnimationsEnabled(false);
    app = new AppShell(editorLaunchSteps(&editor));
    QVERIFY(app->didFinishLaunching());
    QVERIFY(QTest::qWaitForWindowExposed(app->window));
  }
  void cleanupTestCase() { delete app; }

  void opensOnTheHomeScreenOverTheEditor() {
    QCOMPARE(app->mynav->rootScreen(), static_cast<Screen*>(editor.data()));
    QCOMPARE(app->rootScreen, static_cast<Screen*>(editor.data()));
    QVERIFY(uitest::waitFor([&] { return homeIn(app->window) != nullptr; }, 5000));
    StartScreen* home = homeIn(app->window);
    QCOMPARE(home->tiles().size(), 6);
    // In the window's centre, beside the docks, under the menus.
    QCOMPARE(home->navigationStack()->geometry(), app->mynav->geometry());
    QVERIFY(app->window->menuBar()->isVisible());
    for (auto* tile : home->tiles()) QVERIFY(home->rect().contains(tile->geometry()));
    uitest::saveScreenshot(app->window, "app-home");
  }

  void closingTheHomeScreenLeavesTheEditorAsItWas() {
    StartScreen* home = homeIn(app->window);
    QVERIFY(home != nullptr);
    const int ind = editor->startEntry();
    const size_t faces = editor->document().recordPtr()->faces.size();
    QVERIFY(home->navigationStack()->bar()->tapRight());
    QVERIFY(app->mynav->presentedStack() == nullptr);
    QCOMPARE(NavigationStack::topmostIn(app->window), app->mynav);
    QCOMPARE(editor->startEntry(), ind);
    QCOMPARE(editor->document().recordPtr()->faces.size(), faces);
    QVERIFY(!editor->document().isModified());
  }

  void sampleOneFromTheHomeScreenFillsTheEditor() {
    editor->loadcover();
    QVERIFY(uitest::waitFor([&] { return homeIn(app->window) != nullptr; }, 5000));
    StartScreen* home = homeIn(app->window);
    StartTileView* tile = home->tiles()[4];
    QTest::mouseClick(app->window->windowHandle(), Qt::LeftButton, {},
                      tile->mapTo(app->window, tile->rect().center()));
    QVERIFY(uitest::waitFor([&] { return app->mynav->presentedStack() == nullptr; }, 10000));
    QCOMPARE(editor->startEntry(), 4);
    QVERIFY(editor->document().recordPtr()->faces.size() >= 2);
  }

  // Playing prints nothing unless debug lines were asked for (--verbose,
  // FYRNEL_DEBUG=1); then the frames' trace shows.
  void playingIsQuietUnlessDebugLinesAreOn() {
    QVERIFY(editor->document().faces().size() >= 2);
    QStringList lines;
    // Diagnostics that need attention still show (this machine has no sound card).
    fyrnel::setLogSink([&lines](std::string_view line) {
      const QString text = QString::fromUtf8(line.data(), static_cast<int>(line.size()));
      if (!text.startsWith("no audio output device")) lines << text;
    });
    // A failing QVERIFY returns from the slot at once, so the reset sits in a destructor. It is
    // declared after lines and destroyed before it, so the sink never holds a reference to a dead
    // list.
    struct Restore {
      ~Restore() {
        fyrnel::setDebugLines(false);
        fyrnel::setLogSink({});
      }
    } restore;
    for (bool debug : {false, true}) {
      lines.clear();
      fyrnel::setDebugLines(debug);
      // A tap on the morph plays it, a second one pauses.
      QWidget* morph = editor->morphView();
      QTest::mouseClick(morph, Qt::LeftButton, {}, morph->rect().center());
      QVERIFY(editor->isPlaying());
      // Gives playback time to show some frames, without which the debug round would have no trace
      // to find.
      QTest::qWait(700);
      QTest::mouseClick(morph, Qt::LeftButton, {}, morph->rect().center());
      QVERIFY(!editor->isPlaying());
      if (debug) QVERIFY2(!lines.isEmpty(), "the trace should show with debug lines on");
      else QVERIFY2(lines.isEmpty(), qPrintable(lines.mid(0, 5).join("")));
    }
  }

  void closingTheWindowSavesUnsavedWork() {
    const fyrnel::FaceRef first = editor->document().faces().front();
    editor->document().setKeepTime(first, first->keepTime + 1.0f);
    QVERIFY(editor->document().isModified());
    QVERIFY(!hasProjectFile());
    // The window asks first: "Save" writes the work, then the window goes.
    QVERIFY(!app->window->close());
    QMessageBox* box = app->window->findChild<QMessageBox*>("saveChanges");
    QVERIFY(box != nullptr && box->isVisible());
    box->button(QMessageBox::Save)->click();
    QVERIFY(uitest::waitFor([&] { return !app->window->isVisible(); }));
    QVERIFY(!editor->document().isModified());
    QVERIFY(hasProjectFile());
  }
};

FYRNEL_UI_TEST_MAIN(AppLaunchTest)
#include "AppLaunchTest.moc"
